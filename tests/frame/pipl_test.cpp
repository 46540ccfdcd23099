// The PiPL bytes of every effect, and the host reading them back from a plug-in.
#include <array>
#include <fstream>
#include <vector>

#include "frame/pipl.h"
#include "host/host.h"
#include "host/pipl_reader.h"
#include "tests/support/test_support.h"

namespace {

using qz::pipl::build;
using qz::pipl::totalSize;

// The builder needs the total size as a template argument. Copying the result into a vector gives
// every name the same type, so results of different lengths can be compared and changed freely.
template <std::size_t N>
std::vector<std::uint8_t> piplOf(std::string_view name, qz::pipl::Rendering rendering = qz::pipl::kRendering) {
  const auto bytes = build<N>(name, rendering);
  return {bytes.begin(), bytes.end()};
}

// The name is used twice, once inside a template argument, so it must be a constant expression
// such as a string literal. __VA_OPT__ adds the comma only when a rendering is given; without one
// the default of piplOf applies.
#define PIPL(name, ...) piplOf<totalSize(name)>(name __VA_OPT__(, ) __VA_ARGS__)

// Takes ints so that byte lists can be written without casts; each value must fit in 0 to 255 or
// it is cut to its low byte.
std::vector<std::uint8_t> hex(std::initializer_list<int> v) { return {v.begin(), v.end()}; }

// The two forms, written out by hand from the resource layout, so a mistake
// in the builder cannot also hide in the expectation: threaded rendering with
// effect spec version 13.25, and the form of hosts before multi-frame
// rendering (13.20, no threaded-rendering bit), which differ in those two
// properties alone.
struct RenderingForm {
  const char* what;
  qz::pipl::Rendering rendering;
  // Both are stored low byte first. 0D 00 19 00 is major 13 and minor 25, and 49 14 00 08 is the
  // number 0x08001449 kept in outFlags2Value.
  std::vector<std::uint8_t> specVersion, outFlags2;
  std::uint32_t outFlags2Value;
};
// The order matters: effectsForm() and the table of built plug-ins further down pick the forms by
// index, 0 for threaded and 1 for serial.
const RenderingForm kForms[] = {
    {"threaded", qz::pipl::kThreadedRendering, hex({0x0D, 0x00, 0x19, 0x00}), hex({0x49, 0x14, 0x00, 0x08}),
     0x08001449u},
    {"serial", qz::pipl::kSerialRendering, hex({0x0D, 0x00, 0x14, 0x00}), hex({0x49, 0x14, 0x00, 0x00}), 0x00001449u},
};
// The form the effects were built with.
const RenderingForm& effectsForm() { return kForms[QZ_EFFECTS_THREADED_RENDERING ? 0 : 1]; }

std::vector<std::uint8_t> scrollBytes(const RenderingForm& form) {
  // Ten header bytes: a two-byte version 1, four zero bytes and a four-byte property count, 0x0C
  // for the twelve prop() calls below. Adding a property means raising this count.
  std::vector<std::uint8_t> want = hex({0x01, 0x00, 0, 0, 0, 0, 0x0C, 0, 0, 0});
  // Appends one property: a 16-byte head, then the data. Vendor and key are stored reversed, so
  // "8BIM" appears as "MIB8". The length is passed separately because it can differ from the data
  // size, as for eINF, which declares 2 but occupies 4. Only its low byte is written, so it must
  // stay below 256.
  auto prop = [&](const char* key, std::vector<std::uint8_t> data, std::uint32_t length) {
    const std::uint8_t head[] = {'M', 'I', 'B', '8', std::uint8_t(key[3]), std::uint8_t(key[2]), std::uint8_t(key[1]),
                                 std::uint8_t(key[0]), 0, 0, 0, 0, std::uint8_t(length), 0, 0, 0};
    want.insert(want.end(), std::begin(head), std::end(head));
    want.insert(want.end(), data.begin(), data.end());
  };
  // A length byte, the characters, then zeros up to size. "QZ_Scroll_01_" has 13 characters, so 14
  // bytes are padded to 16. A size that is too small would cut the text.
  auto pascal = [](std::string s, std::size_t size) {
    std::vector<std::uint8_t> d{std::uint8_t(s.size())};
    d.insert(d.end(), s.begin(), s.end());
    d.resize(size, 0);
    return d;
  };
  prop("kind", hex({'T', 'K', 'F', 'e'}), 4);
  prop("name", pascal("QZ_Scroll_01_", 16), 16);
  prop("catg", pascal("-+-QZ Effects-+-", 20), 20);
  // Unlike the names, this string has no length byte: 14 characters and two zeros make 16 bytes.
  std::vector<std::uint8_t> entry{'E', 'n', 't', 'r', 'y', 'P', 'o', 'i', 'n', 't', 'F', 'u', 'n', 'c', 0, 0};
  prop("8664", entry, 16);
  prop("ePVR", hex({0x02, 0x00, 0x00, 0x00}), 4);
  prop("eSVR", form.specVersion, 4);
  prop("eVER", hex({0x01, 0x00, 0x18, 0x00}), 4);
  prop("eINF", hex({0, 0, 0, 0}), 2);
  prop("eGLO", hex({0x40, 0x06, 0x00, 0x02}), 4);
  prop("eGL2", form.outFlags2, 4);
  prop("eMNA", pascal("QZ_Scroll_01_", 16), 16);
  prop("aeFL", hex({0, 0, 0, 0}), 4);
  return want;
}

TEST(Pipl, ScrollBytesInFullInBothForms) {
  for (const RenderingForm& form : kForms) {
    SCOPED_TRACE(form.what);
    const auto want = scrollBytes(form);
    EXPECT_EQ(PIPL("QZ_Scroll_01_", form.rendering), want);
    // 10 header bytes, 12 heads of 16 bytes and 100 bytes of data make 302.
    EXPECT_EQ(want.size(), 302u);
  }
  EXPECT_EQ(qz::pipl::kThreadedRendering.outFlags2,
            qz::pipl::kSerialRendering.outFlags2 | PF_OutFlag2_SUPPORTS_THREADED_RENDERING);
}

struct NameCase {
  std::string_view name;
  // Length byte plus characters, rounded up to a multiple of four: "QZ_Smoothing_02_" has 16
  // characters, so 17 becomes 20.
  std::size_t propertyLength;
};

class PiplName : public ::testing::TestWithParam<NameCase> {};

TEST_P(PiplName, SizeAndNameProperty) {
  const auto [name, length] = GetParam();
  // The name is stored twice, under "name" and "eMNA", hence the factor two; 270 is everything
  // else. For the 13 characters of "QZ_Scroll_01_" the length is 16 and the total 270 + 32 = 302.
  EXPECT_EQ(totalSize(name), 270 + 2 * length);
  EXPECT_EQ(qz::pipl::pascalLength(name), length);
}

INSTANTIATE_TEST_SUITE_P(
    AllEffects, PiplName,
    ::testing::Values(NameCase{"QZ_Smoothing_02_", 20}, NameCase{"QZ_Diffusion_01_", 20},
                      NameCase{"QZ_Gradation_01_", 20}, NameCase{"QZ_PseudoShading_02_", 24},
                      NameCase{"QZ_ColorChange_01_", 20}, NameCase{"QZ_Keying_01_", 16},
                      NameCase{"QZ_NoiseCut_01_", 16}, NameCase{"QZ_ExpandRegion_01_", 20},
                      NameCase{"QZ_BandingReducer_01_", 24}, NameCase{"QZ_CustomMask_01_", 20},
                      NameCase{"QZ_Scroll_01_", 16}, NameCase{"QZ_Blur_01_", 12}));

TEST(Pipl, TotalSizesOfTheLongestAndShortestNames) {
  EXPECT_EQ(PIPL("QZ_Blur_01_").size(), 294u);
  // 20 and 21 characters both round up to 24, so these two names give the same total of 270 + 48.
  EXPECT_EQ(PIPL("QZ_PseudoShading_02_").size(), 318u);
  EXPECT_EQ(PIPL("QZ_BandingReducer_01_").size(), 318u);
}

TEST(Pipl, NamesThatFillTheirWordsExactlyGetNoPadding) {
  // 1 length byte + 15 or 19 characters is already a multiple of four.
  const auto noise = PIPL("QZ_NoiseCut_01_");
  // The offsets skip the 10-byte header and the 20-byte "kind" property (a head of 16 and 4 of
  // data). Within a property the length starts at 12 and the data at 16.
  EXPECT_EQ(noise[10 + 20 + 12], 16);  // name property length
  EXPECT_EQ(noise[10 + 20 + 16], 15);  // its length byte
  EXPECT_EQ(noise[10 + 20 + 16 + 15], '_');
  EXPECT_EQ(noise[10 + 20 + 32 + 4], 'g');  // next property's key follows at once ("catg" stored reversed)
  const auto expand = PIPL("QZ_ExpandRegion_01_");
  EXPECT_EQ(expand[10 + 20 + 12], 20);
  EXPECT_EQ(expand[10 + 20 + 16 + 19], '_');
}

TEST(Pipl, ReaderRoundTripsEveryName) {
  for (const RenderingForm& form : kForms) {
    SCOPED_TRACE(form.what);
    const auto info = qz::host::parsePipl(PIPL("QZ_BandingReducer_01_", form.rendering));
    EXPECT_EQ(info.name, "QZ_BandingReducer_01_");
    EXPECT_EQ(info.matchName, "QZ_BandingReducer_01_");
    EXPECT_EQ(info.category, "-+-QZ Effects-+-");
    EXPECT_EQ(info.entryPoint, "EntryPointFunc");
    EXPECT_EQ(info.piplVersion, (qz::host::PiplInfo::Version{2, 0}));
    // Element 2 is the low byte of the minor version, 25 or 20 depending on the form; the high
    // byte is zero in both.
    EXPECT_EQ(info.specVersion, (qz::host::PiplInfo::Version{13, std::uint16_t(form.specVersion[2])}));
    EXPECT_EQ(info.effectVersion, 0x00180001u);
    EXPECT_EQ(info.outFlags, 0x02000640u);
    EXPECT_EQ(info.outFlags2, form.outFlags2Value);
  }
}

TEST(Pipl, ReaderRejectsMalformedBytesWithAReason) {
  const auto good = PIPL("QZ_Keying_01_");
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    const char* mentions;
  };
  // Works on a copy, so each case has exactly one wrong byte and cannot be rejected for another
  // case's reason.
  auto mutate = [&](std::size_t at, std::uint8_t v) {
    auto b = good;
    b[at] = v;
    return b;
  };
  // Offset 10 starts the first property's vendor and 10 + 16 its data. 10 + 20 + 15 is the top
  // byte of the name's length, which makes it larger than 0x7F000000, and 10 + 20 + 16 is the
  // string's own length byte, where 200 exceeds the 16-byte property around it.
  std::vector<Case> cases = {
      {"empty", {}, "truncated"},
      {"cut short", std::vector<std::uint8_t>(good.begin(), good.begin() + 100), "truncated"},
      {"wrong resource version", mutate(0, 2), "version"},
      {"wrong vendor", mutate(10, 'X'), "vendor"},
      {"not an effect", mutate(10 + 16, 'X'), "kind"},
      {"huge property length", mutate(10 + 20 + 15, 0x7F), "truncated"},
      {"string overruns", mutate(10 + 20 + 16, 200), "overruns"},
  };
  for (const auto& c : cases) {
    try {
      qz::host::parsePipl(c.bytes);
      // Records the failure without leaving the loop, so the remaining cases still run.
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const qz::host::PiplError& e) {
      EXPECT_NE(std::string(e.what()).find(c.mentions), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

TEST(Pipl, HostReadsTheSectionOfABuiltPlugin) {
  const auto file = qz::test::plugin("Scroll")->file();
  EXPECT_EQ(qz::host::readPiplBytes(file), scrollBytes(effectsForm()));
}

// The built effects in the form the build chose, the two probes in one form
// each whatever the build: the resource, global setup and the host's check
// of one against the other agree in both forms.
TEST(Pipl, ResourceVersionAndFlagsAreWhatGlobalSetupWritesInBothForms) {
  struct Built {
    std::shared_ptr<qz::host::Plugin> plugin;
    // Refers to an element of kForms, which has static storage and so outlives the table.
    const RenderingForm& form;
    bool concurrent;
  };
  const Built built[] = {
      {qz::test::plugin("Scroll"), effectsForm(), QZ_EFFECTS_THREADED_RENDERING == 1},
      {qz::test::testPlugin("QZ_ProbeThreaded"), kForms[0], true},
      {qz::test::testPlugin("QZ_Probe"), kForms[1], false},
  };
  for (const Built& b : built) {
    SCOPED_TRACE(b.plugin->file().filename().string());
    const auto& pipl = b.plugin->pipl();
    EXPECT_EQ(pipl.outFlags2, b.form.outFlags2Value);
    EXPECT_EQ(pipl.specVersion, (qz::host::PiplInfo::Version{13, std::uint16_t(b.form.specVersion[2])}));
    EXPECT_EQ(b.plugin->rendersConcurrently(), b.concurrent);
    auto effect = std::make_unique<qz::host::EffectInstance>(b.plugin);
    ASSERT_EQ(effect->globalSetup(), PF_Err_NONE);
    EXPECT_EQ(effect->outData().my_version, pipl.effectVersion);
    // The host's flag fields are cast to unsigned so that they compare with the PiPL values bit
    // for bit.
    EXPECT_EQ(static_cast<std::uint32_t>(effect->outData().out_flags), pipl.outFlags);
    EXPECT_EQ(static_cast<std::uint32_t>(effect->outData().out_flags2), pipl.outFlags2);
    // Runs the complete setup on a second, fresh instance, because the one above has already been
    // through globalSetup.
    EXPECT_NO_THROW(qz::host::EffectInstance(b.plugin).setUp());
  }
}

// The host counts the threaded-rendering flag only where a current host
// does: with effect spec version 13.25 or later.
TEST(Pipl, TheFlagCountsFromSpecVersion13_25) {
  struct Case {
    std::uint16_t minor;
    std::uint32_t flags2;
    bool concurrent;
  };
  // The flag and the version are both needed: 13.24 with the flag is just below the limit, and
  // 13.28 without it is refused too.
  const Case cases[] = {{25, qz::pipl::kThreadedRendering.outFlags2, true},
                        {28, qz::pipl::kThreadedRendering.outFlags2, true},
                        {24, qz::pipl::kThreadedRendering.outFlags2, false},
                        {20, qz::pipl::kThreadedRendering.outFlags2, false},
                        {28, qz::pipl::kSerialRendering.outFlags2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "13." << c.minor << " flags 0x" << std::hex << c.flags2);
    // The rendering can be a run-time value here, because the size passed as a template argument
    // depends on the name alone.
    const auto pipl = qz::host::parsePipl(PIPL("QZ_Scroll_01_", (qz::pipl::Rendering{c.flags2, {13, c.minor}})));
    EXPECT_EQ(qz::host::declaresConcurrentRenders(pipl), c.concurrent);
  }
}

TEST(Pipl, HostRefusesAFileWithoutAValidSection) {
  const auto dir = std::filesystem::temp_directory_path() / "qz_pipl_test";
  std::filesystem::create_directories(dir);
  const auto file = dir / "QZ_Broken.so";
  {
    // The inner block closes the stream before the load, so the bytes are on disk when the file is
    // read.
    std::ofstream out(file, std::ios::binary);
    out << "not a library at all";
  }
  try {
    qz::host::Plugin::load(file);
    ADD_FAILURE() << "loaded a broken file";
  } catch (const std::exception& e) {
    // The error has to name the file, so that a user with many plug-ins can tell which one was
    // refused.
    EXPECT_NE(std::string(e.what()).find("QZ_Broken.so"), std::string::npos) << e.what();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace

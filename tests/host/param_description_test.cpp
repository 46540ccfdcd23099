// The parameter description embedded in every plug-in: the host reads it
// without running the plug-in, refuses a file without one, and refuses one that
// is malformed or no longer matches what the plug-in declares when an instance
// is set up. Copies of the test plug-in with bytes of
// its description changed in place stand for a stale or broken build.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using qz::host::DescriptionError;
using qz::host::EffectInstance;
using qz::host::HostError;
using qz::host::Plugin;

// Reads in binary mode, since newline translation would damage a library's bytes on Windows. A
// file that cannot be opened gives an empty string, which then fails the searches in editedCopy.
std::string readFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A folder of the test's own (tests run side by side, in processes of their
// own), removed with everything in it.
struct Scratch {
  // The random number separates two runs of the same test. current_test_info() is null while no
  // test runs, so a Scratch may only be made inside a test body.
  fs::path dir = fs::temp_directory_path() / ("qz_description_test_" + std::to_string(std::random_device{}()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
  Scratch() { fs::create_directories(dir); }
  ~Scratch() {
    std::error_code ec;
    // The error_code form reports a failure without throwing, which a destructor must not do.
    // Removal can fail, for example on Windows while a library in the folder is still loaded.
    fs::remove_all(dir, ec);
  }
};

using Edit = std::pair<std::string, std::string>;

// A copy of the test plug-in with each `from` (found once in the file) turned
// into the `to` of the same length.
fs::path editedCopy(const Scratch& scratch, const std::string& name, const std::vector<Edit>& edits) {
  std::string bytes = readFile(qz::test::testPlugin("QZ_Probe")->file());
  for (const auto& [from, to] : edits) {
    // A change of length would shift everything behind it and invalidate the offsets the binary
    // stores, so a mismatch fails here and the edit is skipped below.
    EXPECT_EQ(from.size(), to.size()) << from;
    const auto at = bytes.find(from);
    EXPECT_NE(at, std::string::npos) << "not in the plug-in: " << from;
    // A second match would make it unclear which one the host reads. If the first search failed,
    // `at + 1` wraps to 0 and this one finds nothing again, so just the line above reports it.
    EXPECT_EQ(bytes.find(from, at + 1), std::string::npos) << "more than once in the plug-in: " << from;
    if (at != std::string::npos && from.size() == to.size()) bytes.replace(at, from.size(), to);
  }
  const fs::path file = scratch.dir / (name + qz::host::pluginExtension());
  // The stream is a temporary, closed at the end of this statement, so the file is completely
  // written before the caller loads it.
  std::ofstream(file, std::ios::binary) << bytes;
  return file;
}

// Takes the text through the host's own reader, so it is exactly what the host would parse,
// without the rest of the file.
std::string probeDescription() {
  const auto bytes = qz::host::readParamDescriptionBytes(qz::test::testPlugin("QZ_Probe")->file());
  return {bytes.begin(), bytes.end()};
}

// The last entry of the probe's description, as written: "  {"index": 10, … }".
std::string lastEntry() {
  const std::string text = probeDescription();
  // Begins at the comma that ends entry 9. Blanking from there leaves a valid list of nine
  // entries; blanking from the brace would leave a trailing comma, which is not JSON.
  const auto begin = text.find(",\n  {\"index\": 10,");
  const auto end = text.find("}\n]}");
  // `end` is the position of the entry's closing brace, and the + 1 takes the brace in. An empty
  // result means a marker was not found, which the caller has to check.
  return begin == std::string::npos || end == std::string::npos ? std::string() : text.substr(begin, end + 1 - begin);
}

TEST(ParamDescription, EveryBuiltPluginIsDescribedAndDeclaresWhatItsDescriptionSays) {
  std::vector<std::string> names(std::begin(qz::test::kEffects), std::end(qz::test::kEffects));
  for (const auto& name : names) {
    const auto plugin = qz::test::plugin(name);
    EXPECT_EQ(plugin->paramDescription().effect, plugin->pipl().matchName) << name;
    EffectInstance effect(plugin);
    EXPECT_NO_THROW(effect.setUp()) << name;
    // The instance also counts parameter 0, the input layer, which the description leaves out as
    // its entries start at 1.
    EXPECT_EQ(effect.paramCount() - 1, static_cast<int>(plugin->paramDescription().params.size())) << name;
  }
  // The probe is not in the list of effects, yet the tests below edit copies of it; it must set up
  // unedited, or their failures would prove nothing.
  EffectInstance probe(qz::test::testPlugin("QZ_Probe"));
  EXPECT_NO_THROW(probe.setUp());
}

TEST(ParamDescription, AStaleDescriptionFailsSetUpNamingTheFileAndTheParameter) {
  const std::string entry = lastEntry();
  ASSERT_FALSE(entry.empty());
  // Each edit keeps the byte length: three kanji replace three, five kana give way to five kanji
  // of three bytes each, and "group" is followed by three more spaces to fill the room of
  // "checkbox". The last case overwrites entry 10 with spaces, leaving nine described against ten
  // declared.
  struct Case {
    const char* what;
    // The edited text stays a well-formed description, such as a default of 3 within -3 to 3, so
    // it is the comparison with the declared parameters that must fail, not the parsing.
    std::vector<Edit> edits;
    // A part of the message that names the parameter or property that differs, so a case cannot
    // pass on some other error.
    const char* says;
  } cases[] = {
      {"a default", {{R"j("slider": [-3, 3], "default": 2)j", R"j("slider": [-3, 3], "default": 3)j"}}, "parameter 1 (count)"},
      {"a name", {{R"j("ja": "許容値", "en": "Tolerance (%)")j", R"j("ja": "許容差", "en": "Tolerance [%]")j"}}, "the name"},
      {"a slider range", {{R"j("slider": [0, 50])j", R"j("slider": [0, 40])j"}}, "the slider maximum"},
      {"popup entries",
       {{R"j("スクリーン"], "en": ["Normal", "Multiply", "Screen"])j", R"j("加算加算加"], "en": ["Normal", "Multiply", "Screan"])j"}},
       "the entries"},
      {"a colour", {{R"j("default": [10, 128, 255])j", R"j("default": [10, 128, 254])j"}}, "parameter 7"},
      {"a kind", {{R"j("kind": "checkbox", "group": 0, "name": {"ja": "unread")j", R"j("kind": "group",    "group": 0, "name": {"ja": "unread")j"}}, "the kind checkbox"},
      {"the count", {{entry, std::string(entry.size(), ' ')}}, "declares 10 parameters but its description 9"},
  };
  Scratch scratch;
  int n = 0;
  for (const auto& c : cases) {
    // A name of its own for each case: the message is searched for it, and a new path keeps the
    // system's loader from handing back a library it already has.
    const std::string name = "QZ_Stale" + std::to_string(++n);
    const fs::path file = editedCopy(scratch, name, c.edits);
    try {
      EffectInstance effect(Plugin::load(file));
      effect.setUp();
      // Reached only when nothing was thrown. Exceptions other than HostError are not caught here
      // and fail the test as well.
      ADD_FAILURE() << c.what << ": set up with a stale description";
    } catch (const HostError& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(name), std::string::npos) << c.what << ": " << message;
      EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
      EXPECT_NE(message.find("stale"), std::string::npos) << c.what << ": " << message;
    }
  }
}

// A missing description fails the load; a broken one fails the first use of
// it, which setting up an instance makes.
TEST(ParamDescription, AMissingOrBrokenDescriptionIsAnErrorNamingTheFile) {
#if defined(_WIN32)
  // The resource type's name, as the resource directory keeps it.
  const std::string section(reinterpret_cast<const char*>(u"QZPARAMS"), 16);
  // Eight UTF-16 units are 16 bytes. The length is given because every second byte of these ASCII
  // letters is zero, and a length found by searching for a zero would stop after the first letter.
  const std::string renamed(reinterpret_cast<const char*>(u"QZPARAMZ"), 16);
#else
  // Nine characters and the terminating zero, so only a name that ends there matches. The explicit
  // 10 keeps that zero in the string.
  const std::string section(".qzparams\0", 10), renamed(".qzparamz\0", 10);
#endif
  struct Case {
    const char* what;
    // One edit per case, again of equal length: "colour" and "slider" both have six letters, but
    // the entry then lacks what a slider needs.
    Edit edit;
    const char* says;
  } cases[] = {
      {"no description", {section, renamed}, "cannot read its parameter description"},
      {"not JSON", {R"j("params": [)j", R"j("params": ()j"}, "not valid JSON"},
      {"another format", {R"j({"format": "qz-param-description")j", R"j({"format": "qz-param-descriptiom")j"}, "format"},
      {"another version", {R"j("version": 1,)j", R"j("version": 2,)j"}, "version"},
      {"another effect", {R"j("effect": "QZ_Probe_01_")j", R"j("effect": "QZ_Probe_02_")j"}, "is of QZ_Probe_02_, not of QZ_Probe_01_"},
      {"a broken entry", {R"j({"index": 7, "kind": "colour")j", R"j({"index": 7, "kind": "slider")j"}, "entry 7"},
  };
  Scratch scratch;
  int n = 0;
  for (const auto& c : cases) {
    const std::string name = "QZ_Broken" + std::to_string(++n);
    const fs::path file = editedCopy(scratch, name, {c.edit});
    try {
      // The renamed section already fails in Plugin::load, the others later in setUp. One try
      // block covers both steps, and the message decides whether the right check spoke.
      EffectInstance effect(Plugin::load(file));
      effect.setUp();
      ADD_FAILURE() << c.what << ": set up";
    } catch (const std::exception& e) {
      const std::string message = e.what();
      EXPECT_NE(message.find(name), std::string::npos) << c.what << ": " << message;
      EXPECT_NE(message.find(c.says), std::string::npos) << c.what << ": " << message;
    }
  }
}

TEST(ParamDescription, MalformedEntriesAreRefused) {
  // These cases edit the text in memory and call the parser directly, so unlike the edits in a
  // binary they may change its length or remove a field.
  const std::string good = probeDescription();
  // The unedited text must pass first, so that each refusal below is due to its edit.
  ASSERT_NO_THROW(qz::host::parseParamDescription(std::span(reinterpret_cast<const std::uint8_t*>(good.data()), good.size())));
  struct Case {
    const char* what;
    // Only the first match is replaced. Where a fragment such as "default": 2 occurs in several
    // entries, `from` runs on into the Japanese sentence behind it to reach the intended one.
    std::string from, to;
    // The part of the message that shows which rule refused the text. A popup default, for
    // instance, counts from 1, so with three entries 2 is taken and 4 is not; a group must be a
    // group entry that comes earlier.
    const char* says;
  } cases[] = {
      {"an index out of order", R"j({"index": 3,)j", R"j({"index": 4,)j", "entry 3 index"},
      {"an unknown kind", R"j("kind": "group end")j", R"j("kind": "group-end")j", "unknown kind"},
      {"a group that is none", R"j("group": 2, "name": {"ja": "許容値")j", R"j("group": 1, "name": {"ja": "許容値")j", "which is no group"},
      {"a group after the entry", R"j({"index": 2, "kind": "group", "group": 0)j", R"j({"index": 2, "kind": "group", "group": 5)j", "entry 2 group"},
      {"popups of two lengths", R"j("en": ["Normal", "Multiply", "Screen"])j", R"j("en": ["Normal", "Multiply"])j", "different counts"},
      {"a popup default past its entries", R"j("default": 2, "about": {"ja": "日本語)j", R"j("default": 4, "about": {"ja": "日本語)j", "entry 5 default"},
      {"a colour channel past 255", R"j("default": [10, 128, 255])j", R"j("default": [10, 128, 256])j", "entry 7 default"},
      {"a fractional integer slider", R"j("default": 2, "about": {"ja": "整数)j", R"j("default": 2.5, "about": {"ja": "整数)j", "integer slider"},
      {"a range running backwards", R"j("valid": [-5, 5])j", R"j("valid": [5, -5])j", "runs backwards"},
      {"no name", R"j("name": {"ja": "実行", "en": "Apply"}, )j", "", "entry 4 has no \"name\""},
      {"a name in one language", R"j("name": {"ja": "実行", "en": "Apply"})j", R"j("name": {"ja": "実行"})j", "name\" has no \"en\""},
      {"no sentence", R"j(, "about": {"ja": "色。", "en": "A colour."})j", "", "entry 7 has no \"about\""},
      {"a checkbox default of 2", R"j("default": 1, "about": {"ja": "チェック)j", R"j("default": 2, "about": {"ja": "チェック)j", "entry 4 default"},
      {"params that are no list", R"j("params": [)j", R"j("params": {"a": [)j", "not valid JSON"},
  };
  for (const auto& c : cases) {
    std::string text = good;
    const auto at = text.find(c.from);
    // Ends the test at once, because replace() at npos would throw. It also notices when the
    // probe's description has changed and a case no longer fits.
    ASSERT_NE(at, std::string::npos) << c.what;
    text.replace(at, c.from.size(), c.to);
    try {
      // The span only views the bytes, so `text` has to live until the parser returns.
      qz::host::parseParamDescription(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
      ADD_FAILURE() << c.what << ": accepted";
    } catch (const DescriptionError& e) {
      EXPECT_NE(std::string(e.what()).find(c.says), std::string::npos) << c.what << ": " << e.what();
    }
  }
}

}  // namespace

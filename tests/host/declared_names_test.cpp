// The names every plug-in declares in parameter setup. Where the system's ANSI
// code page is 932 (Japanese Windows) and on Linux: exactly the Shift-JIS bytes
// they always declared, so that nothing a Japanese user sees changes. On any
// other Windows code page: the English names, in ASCII. The Windows build runs
// this program twice under wine, with the locales that give code pages 932 and
// 1252 (tests/CMakeLists.txt).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

#include "tests/support/test_support.h"

#if defined(_WIN32)
#include "frame/windows_system.h"
#endif

namespace {

using qz::host::DescribedParam;
using qz::host::EffectInstance;

// Stated here on its own, apart from the frame's rule, so that a rule turned
// round fails this test rather than agreeing with itself.
bool japaneseSystem() {
#if defined(_WIN32)
  return GetACP() == 932;
#else
  return true;
#endif
}

const char* declaredText(const PF_ParamDef& def) {
  if (def.param_type == PF_Param_CHECKBOX) return def.u.bd.u.nameptr;
  if (def.param_type == PF_Param_POPUP) return def.u.pd.u.namesptr;
  return nullptr;
}

// FNV-1a over every entry's kind, name and checkbox label or popup entries,
// each text with its terminating zero.
std::uint64_t declaredDigest(const EffectInstance& effect) {
  std::uint64_t h = 1469598103934665603ull;
  auto add = [&](const char* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) h = (h ^ static_cast<unsigned char>(bytes[i])) * 1099511628211ull;
  };
  for (int i = 1; i < effect.paramCount(); ++i) {
    const PF_ParamDef& def = effect.param(i);
    const char kind = static_cast<char>(def.param_type);
    add(&kind, 1);
    add(def.name, strnlen(def.name, sizeof def.name) + 1);
    const char* text = declaredText(def);
    add(text ? text : "", text ? std::strlen(text) + 1 : 1);
  }
  return h;
}

bool printableAscii(const std::string& s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

std::string joined(const std::vector<std::string>& entries) {
  std::string out;
  for (const auto& e : entries) out += (out.empty() ? "" : "|") + e;
  return out;
}

TEST(DeclaredNames, TheProcessHasTheCodePageItsRunIsFor) {
#if defined(_WIN32)
  const char* wanted = std::getenv("QZ_EXPECT_CODE_PAGE");
  if (!wanted) GTEST_SKIP() << "QZ_EXPECT_CODE_PAGE is not set";
  EXPECT_EQ(GetACP(), static_cast<UINT>(std::atoi(wanted))) << "wine did not take the code page from LC_ALL";
#else
  GTEST_SKIP() << "the ANSI code page is a Windows matter";
#endif
}

TEST(DeclaredNames, OnAJapaneseSystemEveryPluginDeclaresTheBytesItAlwaysDid) {
  if (!japaneseSystem()) GTEST_SKIP() << "the system's code page is not 932";
  // Taken from the plug-ins before they had English names.
  const std::map<std::string, std::uint64_t> digests = {
      {"BandingReducer", 0x56446e783ce633cf}, {"Blur", 0x393213e31be68ee4},
      {"ColorChange", 0xfe8f469ffaf824e3},    {"CustomMask", 0x1952c2b21ac96309},
      {"Diffusion", 0xba6cdd36f96267fe},      {"ExpandRegion", 0x6ab6eaccce6443ab},
      {"Gradation", 0x27c84ceb68aa9c89},      {"Keying", 0xd8568e1955131fcf},
      {"NoiseCut", 0xbdd30a13a743dd41},       {"PseudoShading", 0xb0739c2df169eaa8},
      {"Scroll", 0xe79694eab96ffd09},         {"Smoothing", 0x33af9e5c1618e522}};
  for (const char* name : qz::test::kEffects) {
    const auto effect = qz::test::openEffect(name);
    EXPECT_EQ(declaredDigest(*effect), digests.at(name))
        << name << ": the declared names, labels or popup entries are not the ones it always declared";
  }
}

TEST(DeclaredNames, ElsewhereEveryPluginDeclaresItsEnglishNames) {
  if (japaneseSystem()) GTEST_SKIP() << "the system's code page is 932";
  for (const char* name : qz::test::kEffects) {
    const auto effect = qz::test::openEffect(name);
    const auto& described = effect->plugin().paramDescription().params;
    ASSERT_EQ(effect->paramCount() - 1, static_cast<int>(described.size())) << name;
    for (const DescribedParam& d : described) {
      const PF_ParamDef& def = effect->param(d.index);
      const std::string where = std::string(name) + " parameter " + std::to_string(d.index);
      const std::string declared(def.name, strnlen(def.name, sizeof def.name));
      EXPECT_TRUE(printableAscii(declared)) << where;
      if (d.kind != PF_Param_GROUP_END) {
        EXPECT_EQ(declared, d.name.en) << where;
      }
      const std::string text = declaredText(def) ? declaredText(def) : "";
      EXPECT_TRUE(printableAscii(text)) << where;
      if (d.kind == PF_Param_CHECKBOX) {
        EXPECT_EQ(text, d.label.en) << where;
      } else if (d.kind == PF_Param_POPUP) {
        EXPECT_EQ(text, joined(d.entriesEn)) << where;
      }
    }
  }
}

}  // namespace

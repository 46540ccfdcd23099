// The bundle's plug-ins as a host reads them before any instance: the effect
// descriptors, the clips, and every parameter against the effect's table, its
// name and its words in both languages.
#include <array>
#include <cstdlib>
#include <fstream>
#include <map>
#include <optional>
#include <set>
#include <sstream>

#include "ofx/label_language.h"
#include "ofx/script_names.h"
#include "tests/ofx/ofx_fixture.h"
#include "tests/support/test_support.h"

#if defined(_WIN32)
#include "frame/windows_system.h"
#endif

namespace {

using namespace qz::ofxtest;
using qz::NameLanguage;
using qz::ParamEntry;

const char* nameOf(NameLanguage l) { return l == NameLanguage::Japanese ? "Japanese" : "English"; }

// The languages this process can describe in, and a host prepared in one.
// On Linux the bundle goes by the environment, which the test sets for each
// description. On Windows it goes by the user's UI language, which a process
// cannot change: the one its run is for (QZ_EXPECT_LABELS, set where
// tests/CMakeLists.txt runs the program under wine in each locale), or else
// the system's, stated here on its own apart from the bundle's rule.
#if !defined(_WIN32)
class ScopedLocale {
 public:
  // Reads the three variables before changing any of them, so the destructor can put back what the
  // process started with. A null argument means the variable is to be absent, which differs from
  // an empty string. The environment belongs to the whole process, so the change reaches the
  // bundle too.
  ScopedLocale(const char* lcAll, const char* lcMessages, const char* lang) {
    for (const char* name : kNames) {
      // The value is copied into a string because a pointer from getenv may not survive the setenv
      // calls below. An absent variable is kept as nullopt, so that it is not restored as an empty
      // one.
      const char* v = std::getenv(name);
      saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    put("LC_ALL", lcAll), put("LC_MESSAGES", lcMessages), put("LANG", lang);
  }
  // Variables that were absent at the start are unset again; the others get their old text back,
  // an empty one included.
  ~ScopedLocale() {
    for (const auto& [name, v] : saved_) put(name.c_str(), v ? v->c_str() : nullptr);
  }
  // A copy would restore the environment a second time, perhaps in the middle of another scope.
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

 private:
  // Null removes the variable. The last argument of setenv makes it replace a value that is
  // already there.
  static void put(const char* name, const char* v) {
    if (v) setenv(name, v, 1);
    else unsetenv(name);
  }
  // These must be the variables the constructor sets: one that is set but not listed here would
  // keep its test value after the scope.
  static constexpr const char* kNames[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
  std::map<std::string, std::optional<std::string>> saved_;
};

std::vector<NameLanguage> describableLanguages() { return {NameLanguage::English, NameLanguage::Japanese}; }

// LC_ALL alone is enough, as it outranks the other two, which are removed. The locale object lives
// until the host has been prepared and returned; after that the environment is restored while the
// host keeps the words it was described with.
std::unique_ptr<TestHost> hostIn(const std::string& effect, NameLanguage language) {
  const ScopedLocale locale(language == NameLanguage::Japanese ? "ja_JP.UTF-8" : "C", nullptr, nullptr);
  return preparedHost(effect);
}
#else
// Gives just one language, since the process cannot switch. An unset or empty variable falls
// through to the system's UI language; a set one means Japanese only when it is exactly
// "japanese", and English otherwise.
std::vector<NameLanguage> describableLanguages() {
  const char* wanted = std::getenv("QZ_EXPECT_LABELS");
  if (wanted && *wanted) return {std::string(wanted) == "japanese" ? NameLanguage::Japanese : NameLanguage::English};
  return {PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? NameLanguage::Japanese : NameLanguage::English};
}

// The language is ignored here because the caller has it from describableLanguages(), which offers
// only the one the process runs in.
std::unique_ptr<TestHost> hostIn(const std::string& effect, NameLanguage) { return preparedHost(effect); }
#endif

// Cuts at each bar and keeps empty parts: "a||b" gives "a", "" and "b", and an empty string gives
// one empty part. There is thus one part more than there are bars.
std::vector<std::string> split(const std::string& joined) {
  std::vector<std::string> parts;
  for (std::size_t s = 0, bar;; s = bar + 1) {
    bar = joined.find('|', s);
    parts.push_back(joined.substr(s, bar == std::string::npos ? std::string::npos : bar - s));
    if (bar == std::string::npos) return parts;
  }
}

// What a host should show for an entry in a language: the name, the table's
// sentence and the name in the other language where it differs, the entries.
struct Words {
  std::string label, hint;
  std::vector<std::string> options;
};
// Builds the expected words straight from the table entry, without asking the bundle. Japanese
// names and popup texts go through fromSjis first, while the English ones are used as they are.
Words wordsOf(const ParamEntry& e, NameLanguage language) {
  const bool japanese = language == NameLanguage::Japanese;
  const std::string ja = qz::test::fromSjis(e.names.japanese.data()), en = e.names.english.data();
  Words w;
  w.label = japanese ? ja : en;
  const char* about = japanese ? e.aboutJapanese : e.aboutEnglish;
  w.hint = about ? about : "";
  // The line break is added only after a sentence from the table. With names "A" and "B" and no
  // sentence, the English hint is just "Japanese name: B"; with a sentence, that text stands on a
  // second line. Equal names add nothing.
  if (ja != en) w.hint += (w.hint.empty() ? "" : "\n") + (japanese ? "英語名: " + en : "Japanese name: " + ja);
  if (e.kind == PF_Param_POPUP) w.options = japanese ? split(qz::test::fromSjis(e.text)) : split(e.englishText);
  return w;
}

// An OpenFX identifier: an ASCII letter, then letters, digits and '_'.
bool identifier(const std::string& s) {
  // The ranges are written out so that the answer does not depend on the C locale, and bytes
  // beyond ASCII count as neither letter nor digit.
  auto letter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The empty check has to come first, because front() on an empty string is undefined.
  if (s.empty() || !letter(s.front())) return false;
  for (char c : s)
    if (!letter(c) && !digit(c) && c != '_') return false;
  return true;
}

// tests/ofx/param_names.txt: each effect's names by table index.
const std::map<std::string, std::map<int, std::string>>& listedNames() {
  // Read once, at the first call, and shared by the tests after it. If the file cannot be opened
  // the map is empty, and NamesAreTheListedOnes then fails on its first check of the list.
  static const auto names = [] {
    std::map<std::string, std::map<int, std::string>> n;
    std::ifstream file(std::string(QZ_SOURCE_DIR) + "/tests/ofx/param_names.txt");
    for (std::string line; std::getline(file, line);) {
      if (line.empty() || line[0] == '#') continue;
      std::istringstream in(line);
      std::string effect, name;
      int index = 0;
      // A line counts only if all three fields can be read; text after the name is ignored. If an
      // effect and index come twice, the later name replaces the earlier.
      if (in >> effect >> index >> name) n[effect][index] = name;
    }
    return n;
  }();
  return names;
}

// The parameter is an effect's name, so each TEST_P below runs once for every name in kEffects.
class Declarations : public ::testing::TestWithParam<const char*> {};

// A slider's limits, slider range and default, as the table gives them.
template <class T>
void expectRanges(const PropertySet& q, const ParamEntry& e) {
  // Picks the getter by type, so that an integer slider is read through the int property and a
  // float slider through the double one. The table's values are cast to the same type before they
  // are compared.
  auto at = [&](const char* name) {
    if constexpr (std::is_same_v<T, int>) return q.intAt(name);
    else return q.doubleAt(name);
  };
  EXPECT_EQ(at("OfxParamPropMin"), static_cast<T>(e.valid.min));
  EXPECT_EQ(at("OfxParamPropMax"), static_cast<T>(e.valid.max));
  EXPECT_EQ(at("OfxParamPropDisplayMin"), static_cast<T>(e.slider.min));
  EXPECT_EQ(at("OfxParamPropDisplayMax"), static_cast<T>(e.slider.max));
  EXPECT_EQ(at("OfxParamPropDefault"), static_cast<T>(e.dflt));
}

TEST(Bundle, ListsTheTwelveEffectsAsImageEffectPlugins) {
  ASSERT_EQ(bundle().count(), 12);
  std::set<std::string> ids;
  for (int i = 0; i < bundle().count(); ++i) {
    const OfxPlugin* p = bundle().plugin(i);
    ASSERT_NE(p, nullptr) << i;
    EXPECT_STREQ(p->pluginApi, "OfxImageEffectPluginAPI");
    EXPECT_EQ(p->apiVersion, 1);
    EXPECT_EQ(p->pluginVersionMajor, 3u);
    EXPECT_EQ(p->pluginVersionMinor, 0u);
    ASSERT_NE(p->setHost, nullptr);
    ASSERT_NE(p->mainEntry, nullptr);
    // The set folds repeated identifiers into one, so the lookups below prove that each expected
    // name is present, whatever the order of the plug-ins.
    ids.insert(p->pluginIdentifier);
  }
  for (const char* e : qz::test::kEffects) EXPECT_EQ(ids.count(std::string("org.qzeffects.") + e), 1u) << e;
  // The index just past the end and a negative one must both give null rather than a plug-in.
  EXPECT_EQ(bundle().plugin(12), nullptr);
  EXPECT_EQ(bundle().plugin(-1), nullptr);
}

TEST_P(Declarations, EffectDescriptor) {
  const std::string effect = GetParam();
  auto host = preparedHost(effect);
  const PropertySet& d = host->descriptor().props;
  EXPECT_EQ(d.stringAt("OfxPropLabel"), effect);
  EXPECT_EQ(d.stringAt("OfxImageEffectPluginPropGrouping"), "QZ Effects");
  // The same 3 and 0 as the major and minor version in the OfxPlugin struct, which the Bundle test
  // checks.
  EXPECT_EQ(d.ints("OfxPropVersion"), (std::vector<int>{3, 0}));
  EXPECT_EQ(d.strings("OfxImageEffectPropSupportedContexts"),
            (std::vector<std::string>{"OfxImageEffectContextFilter", "OfxImageEffectContextGeneral"}));
  EXPECT_EQ(d.strings("OfxImageEffectPropSupportedPixelDepths"),
            (std::vector<std::string>{"OfxBitDepthByte", "OfxBitDepthShort", "OfxBitDepthFloat"}));
  EXPECT_EQ(d.stringAt("OfxImageEffectPluginRenderThreadSafety"), "OfxImageEffectRenderFullySafe");
  EXPECT_EQ(d.intAt("OfxImageEffectPluginPropHostFrameThreading"), 0);
  EXPECT_EQ(d.intAt("OfxImageEffectPropSupportsTiles"), 0);
  EXPECT_EQ(d.intAt("OfxImageEffectPropMultipleClipDepths"), 0);
  EXPECT_EQ(d.intAt("OfxImageEffectPropTemporalClipAccess"), 0);
  // preparedHost has already described the filter context, so only the general one is described
  // here before its descriptor is read.
  for (const char* context : {kFilter, kGeneral}) {
    if (std::string(context) == kGeneral) {
      ASSERT_EQ(host->describeInContext(kGeneral), kOfxStatOK);
    }
    const EffectObject& c = host->contextDescriptor(context);
    ASSERT_EQ(c.clips.size(), 2u) << context;
    for (const char* clip : {"Source", "Output"}) {
      const ClipObject* k = c.clip(clip);
      ASSERT_NE(k, nullptr) << clip;
      EXPECT_EQ(k->props.strings("OfxImageEffectPropSupportedComponents"),
                std::vector<std::string>{"OfxImageComponentRGBA"})
          << clip;
      EXPECT_EQ(k->props.intAt("OfxImageEffectPropSupportsTiles"), 0) << clip;
    }
  }
  // A context that is not among the supported ones above must be turned down with this status.
  EXPECT_EQ(host->describeInContext("OfxImageEffectContextTransition"), kOfxStatErrMissingHostFeature);
  // Unloading comes before the look at the refusals, so that anything refused during unload is
  // counted as well.
  EXPECT_EQ(host->unload(), kOfxStatOK);
  EXPECT_TRUE(host->refusals().empty()) << describeRefusals(*host);
}

// Each entry's declaration: its type, ranges, default, precision, group and words.
TEST_P(Declarations, ParametersFollowTheTable) {
  const std::string effect = GetParam();
  auto host = preparedHost(effect);
  const auto& kind = kindOf(effect);
  const auto& declared = host->contextDescriptor(kFilter).params.params;
  std::set<std::string> names;
  // The groups open at this point of the table, innermost last. The pointers refer to objects the
  // host owns, so the host must outlive them.
  std::vector<const ParamObject*> groups;
  // Two positions run side by side: "at" counts declared parameters from 0, "index" counts table
  // entries from 1. They drift apart at each group end, which takes an index but declares nothing.
  std::size_t at = 0;
  int index = 0;
  for (const ParamEntry& e : kind.table) {
    ++index;
    // The end of a group only closes the innermost open one. The assertion guards pop_back, which
    // is undefined on an empty vector.
    if (e.kind == PF_Param_GROUP_END) {
      ASSERT_FALSE(groups.empty()) << index;
      groups.pop_back();
      continue;
    }
    ASSERT_LT(at, declared.size()) << "entry " << index << " not declared";
    const ParamObject& p = *declared[at++];
    const PropertySet& q = p.props;
    SCOPED_TRACE("entry " + std::to_string(index) + " (" + p.name + ")");
    // Names: ASCII identifiers, unique; the script name is the name.
    EXPECT_TRUE(identifier(p.name)) << p.name;
    EXPECT_TRUE(names.insert(p.name).second) << "twice: " << p.name;
    EXPECT_EQ(q.stringAt("OfxParamPropScriptName"), p.name);
    // This runs before a group start is pushed below, so a nested group is checked against the
    // group around it and not against itself. A missing parent property reads as "", which is what
    // is expected outside any group.
    EXPECT_EQ(q.stringAt("OfxParamPropParent").value_or(""), groups.empty() ? "" : groups.back()->name);
    switch (e.kind) {
      case PF_Param_SLIDER:
        EXPECT_EQ(p.type, "OfxParamTypeInteger");
        expectRanges<int>(q, e);
        break;
      case PF_Param_FLOAT_SLIDER:
        EXPECT_EQ(p.type, "OfxParamTypeDouble");
        expectRanges<double>(q, e);
        EXPECT_EQ(q.intAt("OfxParamPropDigits"), 1);
        EXPECT_EQ(q.doubleAt("OfxParamPropIncrement"), 0.1);
        break;
      case PF_Param_CHECKBOX:
        EXPECT_EQ(p.type, "OfxParamTypeBoolean");
        // Any default other than zero counts as ticked.
        EXPECT_EQ(q.intAt("OfxParamPropDefault"), e.dflt != 0 ? 1 : 0);
        break;
      case PF_Param_POPUP:
        EXPECT_EQ(p.type, "OfxParamTypeChoice");
        // Only the number of options is compared here; their words depend on the language and are
        // checked in WordsAreInTheLanguageOfTheProcess.
        EXPECT_EQ(static_cast<int>(q.strings("OfxParamPropChoiceOption").size()), qz::popupChoices(e.text));
        // The table counts popup choices from 1 and OpenFX from 0, so a default of 1 in the table
        // is option 0 here.
        EXPECT_EQ(q.intAt("OfxParamPropDefault"), e.dflt - 1);
        break;
      case PF_Param_COLOR:
        EXPECT_EQ(p.type, "OfxParamTypeRGB");
        // Channels from 0 to 255 become 0 to 1, so 255 gives 1.0 and 51 gives 0.2. The comparison
        // is exact, with no tolerance.
        EXPECT_EQ(q.doubles("OfxParamPropDefault"),
                  (std::vector<double>{e.colour.red / 255.0, e.colour.green / 255.0, e.colour.blue / 255.0}));
        break;
      case PF_Param_GROUP_START:
        EXPECT_EQ(p.type, "OfxParamTypeGroup");
        EXPECT_EQ(q.intAt("OfxParamPropGroupOpen"), 0);  // every group of the tables starts folded
        groups.push_back(&p);
        break;
      default: ADD_FAILURE() << "a kind no table holds";
    }
  }
  // Every group start must have met its end by the close of the table.
  EXPECT_TRUE(groups.empty());
  EXPECT_EQ(at, declared.size()) << "more parameters than entries";
  EXPECT_TRUE(host->refusals().empty()) << describeRefusals(*host);
}

// Hosts keep values under the names: every name is the one listed, and
// every entry that declares a parameter is listed.
TEST_P(Declarations, NamesAreTheListedOnes) {
  const std::string effect = GetParam();
  auto host = preparedHost(effect);
  const auto& kind = kindOf(effect);
  const auto& declared = host->contextDescriptor(kFilter).params.params;
  // An assertion and not an expectation, because at() on the next line throws for an effect that
  // is not listed.
  ASSERT_EQ(listedNames().count(effect), 1u) << "tests/ofx/param_names.txt lists no " << effect;
  const auto& listed = listedNames().at(effect);
  std::size_t at = 0;
  for (std::size_t i = 0; i < kind.table.size(); ++i) {
    if (kind.table[i].kind == PF_Param_GROUP_END) continue;
    // Group ends are skipped but still use up a number: if entry 6 ends a group, the entry after
    // it is listed as 7. Adding or removing any entry therefore shifts the numbers in the list.
    const int index = static_cast<int>(i) + 1;
    ASSERT_LT(at, declared.size());
    const auto it = listed.find(index);
    ASSERT_NE(it, listed.end()) << effect << " entry " << index << " (" << declared[at]->name << ") is not listed";
    EXPECT_EQ(declared[at++]->name, it->second) << effect << " entry " << index;
  }
  // Each declared parameter was found in the list above, so a longer list can only hold indices
  // that declare nothing.
  EXPECT_EQ(at, listed.size()) << "the list names entries " << effect << " does not declare";
}

// Labels, hints and popup entries in each language the process can run in.
TEST_P(Declarations, WordsAreInTheLanguageOfTheProcess) {
  const std::string effect = GetParam();
  const auto& kind = kindOf(effect);
  for (const NameLanguage language : describableLanguages()) {
    SCOPED_TRACE(nameOf(language));
    // A fresh host for each language, because the words are fixed when the effect is described.
    auto host = hostIn(effect, language);
    const auto& declared = host->contextDescriptor(kFilter).params.params;
    std::size_t at = 0;
    for (std::size_t i = 0; i < kind.table.size(); ++i) {
      const ParamEntry& e = kind.table[i];
      if (e.kind == PF_Param_GROUP_END) continue;
      ASSERT_LT(at, declared.size());
      const PropertySet& q = declared[at++]->props;
      SCOPED_TRACE("entry " + std::to_string(i + 1));
      const Words w = wordsOf(e, language);
      EXPECT_EQ(q.stringAt("OfxPropLabel"), w.label);
      // A missing hint and an empty one are treated alike.
      EXPECT_EQ(q.stringAt("OfxParamPropHint").value_or(""), w.hint);
      if (e.kind == PF_Param_POPUP) {
        EXPECT_EQ(q.strings("OfxParamPropChoiceOption"), w.options);
      }
    }
    EXPECT_TRUE(host->refusals().empty()) << describeRefusals(*host);
  }
}

// The general context declares the same parameters.
TEST_P(Declarations, BothContextsDeclareTheSameParameters) {
  auto host = preparedHost(GetParam());
  ASSERT_EQ(host->describeInContext(kGeneral), kOfxStatOK);
  const auto& a = host->contextDescriptor(kFilter).params.params;
  const auto& b = host->contextDescriptor(kGeneral).params.params;
  ASSERT_EQ(a.size(), b.size());
  // Compared by position, so the order must agree as well as the names and types.
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i]->name, b[i]->name);
    EXPECT_EQ(a[i]->type, b[i]->type);
  }
}

INSTANTIATE_TEST_SUITE_P(Effects, Declarations, ::testing::ValuesIn(qz::test::kEffects));

// The words of one English name, as script_names.h says.
TEST(ScriptNames, AnEnglishNameBecomesAnIdentifier) {
  // Text in brackets is dropped, nested brackets included, and other punctuation only parts words.
  // Capitals inside a word stay: "Edge threshold (%) max" gives edge, threshold and max, hence
  // "edgeThresholdMax". A leading digit gets "param" in front, and a name with nothing left
  // becomes "param".
  const std::pair<const char*, const char*> cases[] = {
      {"Tolerance (%)", "tolerance"},         {"Key colour 0", "keyColour0"},
      {"Blur size (px)", "blurSize"},         {"Alpha-AnthiAlias", "alphaAnthiAlias"},
      {"blur-channel 7", "blurChannel7"},     {"shiftX", "shiftX"},
      {"regionColor", "regionColor"},         {"Use ignore colour 15", "useIgnoreColour15"},
      {"Edge threshold (%) max", "edgeThresholdMax"},
      {"Nested (a (b) c) end", "nestedEnd"},  {"odd) close", "oddClose"},
      {"3D depth", "param3DDepth"},           {"(%)", "param"},
      {"", "param"},                          {"  spaced   out  ", "spacedOut"},
      {"snake_case name", "snakeCaseName"},
  };
  for (const auto& [english, expected] : cases) EXPECT_EQ(qz::ofx::identifierOf(english), expected) << english;
}

// Names that repeat take their group's identifier; where that is not enough,
// their table index.
TEST(ScriptNames, RepeatedNamesTakeTheirGroupThenTheirIndex) {
  // Sets just the kind and the name; the other fields keep whatever ParamEntry starts with.
  const auto entry = [](PF_ParamType kind, const char* name) {
    ParamEntry e;
    e.kind = kind, e.names = qz::names(name);
    return e;
  };
  const std::vector<ParamEntry> table = {
      entry(PF_Param_FLOAT_SLIDER, "Amount (px)"),  // 1: alone, though "amount" repeats in the groups
      entry(PF_Param_GROUP_START, "Slot 0"),        // 2
      entry(PF_Param_CHECKBOX, "Enable"),           // 3
      entry(PF_Param_FLOAT_SLIDER, "Amount"),       // 4
      entry(PF_Param_COLOR, "Colour"),              // 5: the only colour
      entry(PF_Param_GROUP_END, ""),                // 6
      entry(PF_Param_GROUP_START, "Slot 1"),        // 7
      entry(PF_Param_CHECKBOX, "Enable"),           // 8
      entry(PF_Param_FLOAT_SLIDER, "Amount"),       // 9
      entry(PF_Param_FLOAT_SLIDER, "Amount (%)"),   // 10: alike in its own group too
      entry(PF_Param_GROUP_END, ""),                // 11
      entry(PF_Param_POPUP, "Mode"),                // 12
      entry(PF_Param_POPUP, "mode"),                // 13: alike outside any group
  };
  // One name per table entry, with "" for group ends so that positions still match the indices.
  // Entry 4 becomes "slot0_amount" because "amount" repeats. Entries 9 and 10 would both be
  // "slot1_amount", so each adds its index. Entries 12 and 13 have no group to take and go
  // straight to the index.
  const std::vector<std::string> expected = {
      "amount",     "slot0",       "slot0_enable",    "slot0_amount", "colour",  "",      "slot1",
      "slot1_enable", "slot1_amount_9", "slot1_amount_10", "",          "mode_12", "mode_13"};
  EXPECT_EQ(qz::ofx::paramNames(table), expected);
}

// The POSIX order of the locale of messages, and what counts as Japanese.
TEST(LabelLanguage, TheLocaleOfMessagesDecides) {
  struct Case {
    const char *lcAll, *lcMessages, *lang;
    NameLanguage expected;
  };
  const auto ja = NameLanguage::Japanese, en = NameLanguage::English;
  // The first variable that is neither null nor empty decides alone, even when it names a third
  // language: zh_CN in LC_ALL gives English although LC_MESSAGES says ja_JP. The language part
  // must be "ja" as a whole, so "jam" does not match.
  const Case cases[] = {
      {nullptr, nullptr, nullptr, en},             // no locale: the POSIX one
      {"", "", "", en},                            // set but empty counts as not set
      {"C", nullptr, nullptr, en},
      {"POSIX", nullptr, "ja_JP.UTF-8", en},       // LC_ALL first
      {"C.UTF-8", nullptr, nullptr, en},
      {"ja_JP.UTF-8", nullptr, nullptr, ja},
      {"ja_JP.eucJP", "en_US.UTF-8", "en_US.UTF-8", ja},
      {"en_US.UTF-8", "ja_JP.UTF-8", "ja_JP.UTF-8", en},
      {nullptr, "ja_JP.UTF-8", "en_GB.UTF-8", ja},  // then LC_MESSAGES
      {"", "ja_JP", "en_US", ja},
      {nullptr, nullptr, "ja", ja},                 // then LANG
      {nullptr, "", "ja_JP.SJIS", ja},
      {nullptr, nullptr, "ja_JP@cjknarrow", ja},
      {"japanese", nullptr, nullptr, ja},           // the alias
      {"Japanese_Japan.932", nullptr, nullptr, ja},
      {"en_JP.UTF-8", nullptr, nullptr, en},        // English as spoken in Japan
      {"jv_ID.UTF-8", nullptr, nullptr, en},        // Javanese
      {"jam", nullptr, nullptr, en},
      {"zh_CN.UTF-8", "ja_JP.UTF-8", nullptr, en},
  };
  for (const Case& c : cases)
    EXPECT_EQ(qz::ofx::languageOfLocale(c.lcAll, c.lcMessages, c.lang), c.expected)
        << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " " << (c.lang ? c.lang : "-");
}

TEST(LabelLanguage, TheProcessHasTheDisplayLanguageItsRunIsFor) {
#if defined(_WIN32)
  const char* wanted = std::getenv("QZ_EXPECT_LABELS");
  if (!wanted || !*wanted) GTEST_SKIP() << "QZ_EXPECT_LABELS is not set";
  // Compares two yes-or-no answers, so the test passes when both say Japanese or when neither
  // does.
  EXPECT_EQ(PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE, std::string(wanted) == "japanese")
      << "wine did not take the display language from LC_ALL";
#else
  GTEST_SKIP() << "the display language is a Windows matter";
#endif
}

#if !defined(_WIN32)
// The bundle reads the environment as the rule says: LC_MESSAGES where
// LC_ALL is empty, over LANG.
TEST(LabelLanguage, TheBundleDescribesInTheLanguageOfTheEnvironment) {
  // Each array holds LC_ALL, LC_MESSAGES and LANG in that order, with null for unset. In the
  // second case "C" in LC_MESSAGES is a real choice and keeps LANG from being asked.
  const std::pair<std::array<const char*, 3>, const char*> cases[] = {
      {{"", "ja_JP.UTF-8", "en_US.UTF-8"}, "許容範囲(%)"},
      {{nullptr, "C", "ja_JP.UTF-8"}, "Tolerance (%)"},
      {{nullptr, nullptr, "ja_JP.UTF-8"}, "許容範囲(%)"},
  };
  for (const auto& [env, label] : cases) {
    // Declared outside the inner block so that it outlives the locale. The label is read after the
    // environment is restored, which shows that it was settled during the description.
    std::unique_ptr<TestHost> host;
    {
      const ScopedLocale locale(env[0], env[1], env[2]);
      host = preparedHost("Keying");
    }
    // The script name comes from the English words, so the same lookup works whichever language
    // the label is in.
    const ParamObject* p = host->contextDescriptor(kFilter).params.find("keyColour0_tolerance");
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->props.stringAt("OfxPropLabel"), label);
  }
}
#endif

}  // namespace

// The bundle's plug-ins as a host reads them before any instance: the effect
// descriptors, the clips, and every parameter against the effect's table.
#include <cctype>
#include <set>

#include "tests/ofx/ofx_fixture.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz::ofxtest;
using qz::ParamEntry;

class Declarations : public ::testing::TestWithParam<const char*> {};

// A slider's limits, slider range and default, as the table gives them.
template <class T>
void expectRanges(const PropertySet& q, const ParamEntry& e) {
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
    ids.insert(p->pluginIdentifier);
  }
  for (const char* e : qz::test::kEffects) EXPECT_EQ(ids.count(std::string("org.qzeffects.") + e), 1u) << e;
  EXPECT_EQ(bundle().plugin(12), nullptr);
  EXPECT_EQ(bundle().plugin(-1), nullptr);
}

TEST_P(Declarations, EffectDescriptor) {
  const std::string effect = GetParam();
  auto host = preparedHost(effect);
  const PropertySet& d = host->descriptor().props;
  EXPECT_EQ(d.stringAt("OfxPropLabel"), effect);
  EXPECT_EQ(d.stringAt("OfxImageEffectPluginPropGrouping"), "QZ Effects");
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
  EXPECT_EQ(host->describeInContext("OfxImageEffectContextTransition"), kOfxStatErrMissingHostFeature);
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
  std::vector<const ParamObject*> groups;
  std::size_t at = 0;
  int index = 0;
  for (const ParamEntry& e : kind.table) {
    ++index;
    if (e.kind == PF_Param_GROUP_END) {
      ASSERT_FALSE(groups.empty()) << index;
      groups.pop_back();
      continue;
    }
    ASSERT_LT(at, declared.size()) << "entry " << index << " not declared";
    const ParamObject& p = *declared[at++];
    const PropertySet& q = p.props;
    SCOPED_TRACE("entry " + std::to_string(index) + " (" + p.name + ")");
    // Names: ASCII, printable, no spaces, unique; the script name is the name.
    for (const char c : p.name) EXPECT_TRUE(c > ' ' && c < 0x7F) << p.name;
    EXPECT_TRUE(names.insert(p.name).second) << "twice: " << p.name;
    EXPECT_EQ(q.stringAt("OfxParamPropScriptName"), p.name);
    EXPECT_EQ(q.stringAt("OfxPropLabel"), qz::test::fromSjis(e.names.japanese.data()));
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
        EXPECT_EQ(q.intAt("OfxParamPropDefault"), e.dflt != 0 ? 1 : 0);
        EXPECT_EQ(q.stringAt("OfxParamPropHint"), qz::test::fromSjis(e.text));
        break;
      case PF_Param_POPUP: {
        EXPECT_EQ(p.type, "OfxParamTypeChoice");
        const std::string joined = qz::test::fromSjis(e.text);
        std::vector<std::string> entries;
        for (std::size_t s = 0, bar;; s = bar + 1) {
          bar = joined.find('|', s);
          entries.push_back(joined.substr(s, bar == std::string::npos ? std::string::npos : bar - s));
          if (bar == std::string::npos) break;
        }
        EXPECT_EQ(q.strings("OfxParamPropChoiceOption"), entries);
        EXPECT_EQ(static_cast<int>(entries.size()), qz::popupChoices(e.text));
        EXPECT_EQ(q.intAt("OfxParamPropDefault"), e.dflt - 1);
        break;
      }
      case PF_Param_COLOR:
        EXPECT_EQ(p.type, "OfxParamTypeRGB");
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
  EXPECT_TRUE(groups.empty());
  EXPECT_EQ(at, declared.size()) << "more parameters than entries";
  EXPECT_TRUE(host->refusals().empty()) << describeRefusals(*host);
}

// The general context declares the same parameters.
TEST_P(Declarations, BothContextsDeclareTheSameParameters) {
  auto host = preparedHost(GetParam());
  ASSERT_EQ(host->describeInContext(kGeneral), kOfxStatOK);
  const auto& a = host->contextDescriptor(kFilter).params.params;
  const auto& b = host->contextDescriptor(kGeneral).params.params;
  ASSERT_EQ(a.size(), b.size());
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i]->name, b[i]->name);
    EXPECT_EQ(a[i]->type, b[i]->type);
  }
}

INSTANTIATE_TEST_SUITE_P(Effects, Declarations, ::testing::ValuesIn(qz::test::kEffects));

}  // namespace

/*
 * Plays an OpenFX host inside the test process, so that a plug-in bundle can be loaded, described
 * and rendered with no real application. LoadedBundle opens the binary. A TestHost then has to
 * load, describe and describe in context before createInstance copies that descriptor into a
 * TestInstance, which sends the per-instance actions. The plug-in calls back through the suite
 * tables, whose handles are plain object addresses looked up in one registry, State, shared by the
 * hosts alive at once. Calls that a well-behaved plug-in would not make are recorded there as
 * refusals, for tests to read afterwards.
 */
#include "tests/ofx/test_host.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <set>
#include <stdexcept>

namespace qz::ofxtest {
namespace {

// ---- what the host knows ----------------------------------------------------------

// Every property a host of this standard knows, by type; a name not here is
// refused. Spelt out here, not taken from the bundle's declarations, so a
// misspelt name on the bundle's side shows.
const std::map<std::string, PropType>& knownProperties() {
  // Built once, on the first call, and never changed after that. The language makes the first call
  // safe between threads, so the lookups in typeOf need no lock.
  static const std::map<std::string, PropType> known = [] {
    std::map<std::string, PropType> k;
    for (const char* n :
         {"OfxPropAPIVersion", "OfxImageEffectHostPropIsBackground", "OfxImageEffectPropSupportsOverlays",
          "OfxImageEffectPropSupportsMultiResolution", "OfxImageEffectPropSupportsTiles",
          "OfxImageEffectPropTemporalClipAccess", "OfxImageEffectPropMultipleClipDepths",
          "OfxImageEffectPropSupportsMultipleClipPARs", "OfxImageEffectPropSetableFrameRate",
          "OfxImageEffectPropSetableFielding", "OfxImageEffectInstancePropSequentialRender",
          "OfxParamHostPropSupportsCustomInteract", "OfxParamHostPropSupportsStringAnimation",
          "OfxParamHostPropSupportsChoiceAnimation", "OfxParamHostPropSupportsBooleanAnimation",
          "OfxParamHostPropSupportsCustomAnimation", "OfxParamHostPropMaxParameters", "OfxParamHostPropMaxPages",
          "OfxParamHostPropPageRowColumnCount", "OfxPropVersion", "OfxImageEffectPluginPropHostFrameThreading",
          "OfxImageEffectPluginPropSingleInstance", "OfxImageEffectPluginPropFieldRenderTwiceAlways",
          "OfxImageClipPropOptional", "OfxImageClipPropIsMask", "OfxImageClipPropConnected",
          "OfxImageClipPropContinuousSamples", "OfxImageEffectFrameVarying", "OfxPropIsInteractive",
          "OfxImagePropBounds", "OfxImagePropRegionOfDefinition", "OfxImagePropRowBytes",
          "OfxImageEffectPropRenderWindow", "OfxImageEffectPropSequentialRenderStatus",
          "OfxImageEffectPropInteractiveRenderStatus", "OfxParamPropDigits", "OfxParamPropGroupOpen",
          "OfxParamPropAnimates", "OfxParamPropEvaluateOnChange", "OfxParamPropPersistant", "OfxParamPropCanUndo",
          "OfxParamPropSecret", "OfxParamPropEnabled", "OfxPropParamSetNeedsSyncing"})
      k[n] = PropType::Int;
    // A value such as OfxPropTime has to be set through the double entry points: propSetInt on it
    // is recorded as a refusal and gets kOfxStatErrValue, as nothing is converted.
    for (const char* n :
         {"OfxImageEffectPropRenderScale", "OfxImageEffectPropProjectSize", "OfxImageEffectPropProjectOffset",
          "OfxImageEffectPropProjectExtent", "OfxImageEffectPropPixelAspectRatio", "OfxImageEffectPropFrameRate",
          "OfxImageEffectPropFrameRange", "OfxImagePropPixelAspectRatio", "OfxPropTime",
          "OfxImageEffectPropRegionOfInterest", "OfxImageEffectPropRegionOfDefinition", "OfxParamPropIncrement",
          "OfxImageEffectInstancePropEffectDuration", "OfxImageEffectPropFrameStep"})
      k[n] = PropType::Double;
    for (const char* n :
         {"OfxPropType", "OfxPropName", "OfxPropLabel", "OfxPropShortLabel", "OfxPropLongLabel",
          "OfxPropPluginDescription", "OfxPropVersionLabel", "OfxImageEffectPluginPropGrouping",
          "OfxImageEffectPropSupportedContexts", "OfxImageEffectPropSupportedPixelDepths",
          "OfxImageEffectPropSupportedComponents", "OfxImageEffectPluginRenderThreadSafety",
          "OfxImageEffectPropContext", "OfxImageEffectPropPixelDepth", "OfxImageEffectPropComponents",
          "OfxImageClipPropUnmappedPixelDepth", "OfxImageClipPropUnmappedComponents",
          "OfxImageEffectPropPreMultiplication", "OfxImageClipPropFieldExtraction", "OfxImageClipPropFieldOrder",
          "OfxImagePropField", "OfxImagePropUniqueIdentifier", "OfxImageEffectPropFieldToRender", "OfxParamPropHint",
          "OfxParamPropScriptName", "OfxParamPropParent", "OfxParamPropChoiceOption", "OfxParamPropDoubleType",
          "OfxParamPropDefaultCoordinateSystem", "OfxParamPropDimensionLabel", "OfxParamPropType",
          "OfxPluginPropFilePath", "OfxImageEffectPropClipPreferencesSlaveParam", "OfxParamPropCacheInvalidation"})
      k[n] = PropType::String;
    for (const char* n : {"OfxPropInstanceData", "OfxImagePropData", "OfxPropHostOSHandle",
                          "OfxImageEffectPropPluginHandle", "OfxParamPropDataPtr"})
      k[n] = PropType::Pointer;
    return k;
  }();
  return known;
}

// Per clip: the clip's name follows the prefix.
std::optional<PropType> prefixedProperty(const std::string& name) {
  // OfxImageClipPropDepth_Source matches the third prefix and is a string. The bare prefix with no
  // clip name behind it matches nothing, because the name has to be longer than the prefix. The
  // clip name itself is not checked against the clips that exist.
  static const std::pair<const char*, PropType> prefixes[] = {{"OfxImageClipPropRoI_", PropType::Double},
                                                               {"OfxImageClipPropComponents_", PropType::String},
                                                               {"OfxImageClipPropDepth_", PropType::String},
                                                               {"OfxImageClipPropPAR_", PropType::Double}};
  for (const auto& [prefix, type] : prefixes)
    if (name.rfind(prefix, 0) == 0 && name.size() > std::strlen(prefix)) return type;
  return std::nullopt;
}

// A parameter's value properties take the type of its value.
const char* const kValueProperties[] = {"OfxParamPropDefault", "OfxParamPropMin", "OfxParamPropMax",
                                        "OfxParamPropDisplayMin", "OfxParamPropDisplayMax"};

// The types paramDefine accepts. A type added here also needs a look at valueCount and
// doubleValued: unless they name it, it counts as one integer value.
const std::set<std::string> kParamTypes = {
    "OfxParamTypeInteger", "OfxParamTypeDouble",     "OfxParamTypeBoolean", "OfxParamTypeChoice",
    "OfxParamTypeRGB",     "OfxParamTypeRGBA",       "OfxParamTypeGroup",   "OfxParamTypePage",
    "OfxParamTypeString",  "OfxParamTypePushButton", "OfxParamTypeInteger2D", "OfxParamTypeDouble2D"};

// How many numbers a parameter holds. This sizes ParamObject::value and is also how many pointers
// getValues takes from the caller's variable arguments, so it has to agree with what a plug-in
// passes: three for RGB, four for RGBA. Groups, pages and push buttons hold none.
int valueCount(const std::string& type) {
  if (type == "OfxParamTypeRGB") return 3;
  if (type == "OfxParamTypeRGBA") return 4;
  if (type == "OfxParamTypeInteger2D" || type == "OfxParamTypeDouble2D") return 2;
  if (type == "OfxParamTypeGroup" || type == "OfxParamTypePage" || type == "OfxParamTypePushButton") return 0;
  return 1;
}
// Decides two things that have to stay in step: the type in which default, minimum and maximum are
// declared, and whether getValues writes through a double pointer or an int pointer.
bool doubleValued(const std::string& type) {
  return type == "OfxParamTypeDouble" || type == "OfxParamTypeRGB" || type == "OfxParamTypeRGBA" ||
         type == "OfxParamTypeDouble2D";
}

// ---- the host's registry of live objects ----------------------------------------------

struct State {
  // Not recursive: refuse, live, enrol and the making or ending of a PropertySet take it
  // themselves, so none of them may run while it is held.
  std::mutex lock;
  std::set<const PropertySet*> sets;
  std::set<const EffectObject*> effects;
  std::set<const ParamSetObject*> paramSets;
  std::set<const ParamObject*> params;
  std::set<const ClipObject*> clips;
  // Keyed by the address of the very set it owns, so the handle a plug-in gives back is enough to
  // find the entry.
  std::map<const PropertySet*, std::unique_ptr<PropertySet>> images;  // fetched, not yet released
  std::vector<std::string> refusals;
  std::vector<Message> messages;
  // By effect address. Setting a message replaces the one before it, so an effect has one at a
  // time, while the list above keeps the whole sequence.
  std::map<const void*, std::vector<Message>> persistent;
  // Holds the properties whose type depends on the object they are on, such as a parameter's
  // default. Keyed by address, so an entry has to go when its set does, or a later set at the same
  // address would inherit it.
  std::map<const PropertySet*, std::map<std::string, PropType>> typed;  // per-set property types
  // Read by fetchSuite, a plain C callback that has no TestHost to ask.
  HostOptions options;
  int hosts = 0;
};

// Made on first use, so it is there for whichever object registers first, whatever the order in
// which other statics are made.
State& state() {
  static State s;
  return s;
}

// Takes the registry lock, so a caller that already holds it has to add to the list directly, as
// clipReleaseImage does.
void refuse(const std::string& what) {
  const std::lock_guard lock(state().lock);
  state().refusals.push_back(what);
}

// Compares the address and never reads through it, so a stale or made-up handle can be asked
// about.
template <class T>
bool live(const std::set<const T*>& set, const T* p) {
  const std::lock_guard lock(state().lock);
  return set.count(p) != 0;
}

// The object behind a handle, or null where it is none of the live ones.
template <class T, class Handle>
T* liveObject(const std::set<const T*>& set, Handle h) {
  // The cast reads nothing. The pointer is given out for use only after the registry has confirmed
  // it.
  auto* o = reinterpret_cast<T*>(h);
  return live(set, static_cast<const T*>(o)) ? o : nullptr;
}
EffectObject* effectOf(OfxImageEffectHandle h) { return liveObject(state().effects, h); }
ParamSetObject* paramSetOf(OfxParamSetHandle h) { return liveObject(state().paramSets, h); }
ParamObject* paramOf(OfxParamHandle h) { return liveObject(state().params, h); }
ClipObject* clipOf(OfxImageClipHandle h) { return liveObject(state().clips, h); }

// The set's own types come first, then the general table, then the per-clip prefixes.
// OfxParamPropDefault is thus an integer on a choice parameter and a double on an RGB one, while
// on a clip it has no type at all and setProp refuses it.
std::optional<PropType> typeOf(const PropertySet& set, const std::string& name) {
  {
    const std::lock_guard lock(state().lock);
    auto t = state().typed.find(&set);
    if (t != state().typed.end()) {
      auto it = t->second.find(name);
      if (it != t->second.end()) return it->second;
    }
  }
  auto it = knownProperties().find(name);
  if (it != knownProperties().end()) return it->second;
  return prefixedProperty(name);
}

// ---- property suite ----------------------------------------------------------------

template <class T>
std::vector<T>& slot(Property& p);
// These four are the only definitions of slot: the general template is just declared, so a use
// with another type fails to build instead of picking a wrong vector.
template <>
std::vector<int>& slot<int>(Property& p) { return p.ints; }
template <>
std::vector<double>& slot<double>(Property& p) { return p.doubles; }
template <>
std::vector<std::string>& slot<std::string>(Property& p) { return p.strings; }
template <>
std::vector<void*>& slot<void*>(Property& p) { return p.pointers; }

// Whatever is not int, double or string counts as a pointer, so a new value type needs a branch of
// its own before the last one.
template <class T>
constexpr PropType typeFor() {
  if constexpr (std::is_same_v<T, int>) return PropType::Int;
  else if constexpr (std::is_same_v<T, double>) return PropType::Double;
  else if constexpr (std::is_same_v<T, std::string>) return PropType::String;
  else return PropType::Pointer;
}

// The plug-in's way to write a property. The handle is checked first, then name and index, then
// the type; only after that is anything stored, so a refused call leaves the set as it was. An
// unknown name and a wrong type are recorded as refusals, while a bad handle or index is only
// answered with its status.
template <class T>
OfxStatus setProp(OfxPropertySetHandle h, const char* name, int index, T value) {
  PropertySet* set = PropertySet::from(h);
  if (!set) return kOfxStatErrBadHandle;
  if (!name || index < 0) return kOfxStatErrBadIndex;
  const auto type = typeOf(*set, name);
  if (!type) {
    refuse("unknown property " + std::string(name) + " set on " + set->what);
    return kOfxStatErrUnknown;
  }
  // Doubles may be given as integers where a host converts; a plug-in of ours never should.
  if (*type != typeFor<T>()) {
    refuse("property " + std::string(name) + " of " + set->what + " set with the wrong type");
    return kOfxStatErrValue;
  }
  // Taken after typeOf and refuse have finished with the registry lock, so the two locks are not
  // held together here.
  const std::lock_guard lock(set->lock);
  Property& p = set->values[name];
  p.type = *type;
  auto& v = slot<T>(p);
  // Writing past the end grows the property and fills the gap with zeros, nulls or empty strings:
  // index 2 on a property of one value leaves index 1 filled in that way. It never shrinks, so
  // writing two values over three keeps the third.
  if (static_cast<std::size_t>(index) >= v.size()) v.resize(static_cast<std::size_t>(index) + 1);
  v[static_cast<std::size_t>(index)] = std::move(value);
  return kOfxStatOK;
}

// The plug-in's way to read a property. A name that was never set gives kOfxStatErrUnknown and is
// not recorded as a refusal, so a plug-in may ask for optional properties freely. The type has to
// be the one stored; a double is not read as an int.
template <class T, class Out>
OfxStatus getProp(OfxPropertySetHandle h, const char* name, int index, Out* out) {
  PropertySet* set = PropertySet::from(h);
  if (!set) return kOfxStatErrBadHandle;
  if (!name || !out) return kOfxStatErrBadIndex;
  const std::lock_guard lock(set->lock);
  auto it = set->values.find(name);
  if (it == set->values.end()) return kOfxStatErrUnknown;
  if (it->second.type != typeFor<T>()) return kOfxStatErrValue;
  auto& v = slot<T>(it->second);
  if (index < 0 || static_cast<std::size_t>(index) >= v.size()) return kOfxStatErrBadIndex;
  // Hands out a pointer into the set's own string without copying. It holds only until the
  // property is set again or the set ends; for an image, that is its release.
  if constexpr (std::is_same_v<T, std::string>) *out = v[static_cast<std::size_t>(index)].data();
  else *out = v[static_cast<std::size_t>(index)];
  return kOfxStatOK;
}

OfxStatus propSetPointer(OfxPropertySetHandle h, const char* n, int i, void* v) { return setProp<void*>(h, n, i, v); }
OfxStatus propSetString(OfxPropertySetHandle h, const char* n, int i, const char* v) {
  // A std::string must not be built from a null pointer, so null is replaced before the
  // conversion.
  return setProp<std::string>(h, n, i, v ? v : "");
}
OfxStatus propSetDouble(OfxPropertySetHandle h, const char* n, int i, double v) { return setProp<double>(h, n, i, v); }
OfxStatus propSetInt(OfxPropertySetHandle h, const char* n, int i, int v) { return setProp<int>(h, n, i, v); }
// Goes through setProp one value at a time and stops at the first failure; the values before it
// stay written. This counts on kOfxStatOK being zero, so that any other status is true in the
// condition. A count of zero succeeds and does not create the property.
template <class T, class In>
OfxStatus setN(OfxPropertySetHandle h, const char* n, int count, const In* v) {
  if (count < 0 || (count > 0 && !v)) return kOfxStatErrBadIndex;
  for (int i = 0; i < count; ++i)
    if (const OfxStatus s = setProp<T>(h, n, i, T(v[i]))) return s;
  return kOfxStatOK;
}
OfxStatus propSetPointerN(OfxPropertySetHandle h, const char* n, int c, void* const* v) { return setN<void*>(h, n, c, v); }
OfxStatus propSetStringN(OfxPropertySetHandle h, const char* n, int c, const char* const* v) {
  return setN<std::string>(h, n, c, v);
}
OfxStatus propSetDoubleN(OfxPropertySetHandle h, const char* n, int c, const double* v) { return setN<double>(h, n, c, v); }
OfxStatus propSetIntN(OfxPropertySetHandle h, const char* n, int c, const int* v) { return setN<int>(h, n, c, v); }
OfxStatus propGetPointer(OfxPropertySetHandle h, const char* n, int i, void** v) { return getProp<void*>(h, n, i, v); }
OfxStatus propGetString(OfxPropertySetHandle h, const char* n, int i, char** v) { return getProp<std::string>(h, n, i, v); }
OfxStatus propGetDouble(OfxPropertySetHandle h, const char* n, int i, double* v) { return getProp<double>(h, n, i, v); }
OfxStatus propGetInt(OfxPropertySetHandle h, const char* n, int i, int* v) { return getProp<int>(h, n, i, v); }
// Reads until the first failure, leaving the earlier values in the caller's array. Asking for
// three values of a property that holds two writes two and returns kOfxStatErrBadIndex.
template <class T, class Out>
OfxStatus getN(OfxPropertySetHandle h, const char* n, int count, Out* v) {
  if (count < 0 || (count > 0 && !v)) return kOfxStatErrBadIndex;
  for (int i = 0; i < count; ++i)
    if (const OfxStatus s = getProp<T>(h, n, i, v + i)) return s;
  return kOfxStatOK;
}
OfxStatus propGetPointerN(OfxPropertySetHandle h, const char* n, int c, void** v) { return getN<void*>(h, n, c, v); }
OfxStatus propGetStringN(OfxPropertySetHandle h, const char* n, int c, char** v) { return getN<std::string>(h, n, c, v); }
OfxStatus propGetDoubleN(OfxPropertySetHandle h, const char* n, int c, double* v) { return getN<double>(h, n, c, v); }
OfxStatus propGetIntN(OfxPropertySetHandle h, const char* n, int c, int* v) { return getN<int>(h, n, c, v); }
// Nothing is reset. On a live set the attempt is recorded, with a placeholder where the name is
// null.
OfxStatus propReset(OfxPropertySetHandle h, const char* n) {
  PropertySet* set = PropertySet::from(h);
  if (!set) return kOfxStatErrBadHandle;
  refuse(std::string("propReset of ") + (n ? n : "?") + " on " + set->what);
  return kOfxStatErrUnsupported;
}
// A property that was never set is unknown here, not of dimension zero; one that the host set to
// an empty list does give zero.
OfxStatus propGetDimension(OfxPropertySetHandle h, const char* n, int* count) {
  PropertySet* set = PropertySet::from(h);
  if (!set) return kOfxStatErrBadHandle;
  if (!n || !count) return kOfxStatErrBadIndex;
  const Property* p = set->find(n);
  if (!p) return kOfxStatErrUnknown;
  *count = p->dimension();
  return kOfxStatOK;
}

// Filled by position, so the order has to be that of the fields in OfxPropertySuiteV1.
const OfxPropertySuiteV1 kPropertySuite{propSetPointer,  propSetString,  propSetDouble,   propSetInt,
                                        propSetPointerN, propSetStringN, propSetDoubleN,  propSetIntN,
                                        propGetPointer,  propGetString,  propGetDouble,   propGetInt,
                                        propGetPointerN, propGetStringN, propGetDoubleN,  propGetIntN,
                                        propReset,       propGetDimension};

// ---- image effect suite -------------------------------------------------------------

// The property set of one of the host's objects, for each kind of handle.
template <class Object, class Handle, Object* (*find)(Handle)>
OfxStatus propertiesOf(Handle h, OfxPropertySetHandle* out) {
  // The lookup is a template argument and not a function argument, so each instantiation has
  // exactly the two-argument signature that the suite tables ask for.
  Object* o = find(h);
  if (!o || !out) return kOfxStatErrBadHandle;
  *out = o->props.handle();
  return kOfxStatOK;
}

// Serves descriptors and instances alike. The handle is the address of a member of the effect, so
// it is live for as long as the effect is.
OfxStatus getParamSet(OfxImageEffectHandle h, OfxParamSetHandle* out) {
  EffectObject* e = effectOf(h);
  if (!e || !out) return kOfxStatErrBadHandle;
  *out = reinterpret_cast<OfxParamSetHandle>(&e->params);
  return kOfxStatOK;
}
OfxStatus clipDefine(OfxImageEffectHandle h, const char* name, OfxPropertySetHandle* out) {
  EffectObject* e = effectOf(h);
  if (!e || !name || !out) return kOfxStatErrBadHandle;
  // Lets through only a descriptor made by describeInContext: an instance has another OfxPropType,
  // and the descriptor used for the plain describe action carries no context.
  if (e->props.stringAt("OfxPropType") != "OfxTypeImageEffect" || !e->props.stringAt("OfxImageEffectPropContext")) {
    refuse(std::string("clipDefine of ") + name + " outside describe in context");
    return kOfxStatErrBadHandle;
  }
  // A second clip of the same name gets a status but no refusal, unlike a second parameter in
  // paramDefine.
  if (e->clip(name)) return kOfxStatErrExists;
  e->clips.push_back(std::make_unique<ClipObject>(name));
  ClipObject& c = *e->clips.back();
  c.props.setStrings("OfxPropType", {"OfxTypeClip"});
  c.props.setStrings("OfxPropName", {name});
  *out = c.props.handle();
  return kOfxStatOK;
}
OfxStatus clipGetHandle(OfxImageEffectHandle h, const char* name, OfxImageClipHandle* clip, OfxPropertySetHandle* props) {
  EffectObject* e = effectOf(h);
  if (!e || !name || !clip) return kOfxStatErrBadHandle;
  // The opposite of the check in clipDefine: clips are defined on descriptors and fetched from
  // instances. An instance has its own copies, made by createInstance.
  if (e->props.stringAt("OfxPropType") != "OfxTypeImageEffectInstance") {
    refuse(std::string("clipGetHandle of ") + name + " on a descriptor");
    return kOfxStatErrBadHandle;
  }
  ClipObject* c = e->clip(name);
  if (!c) return kOfxStatErrUnknown;
  *clip = reinterpret_cast<OfxImageClipHandle>(c);
  if (props) *props = c->props.handle();
  return kOfxStatOK;
}
// A region of definition set on the image wins; otherwise the image is taken to be defined over
// exactly its bounds.
OfxRectI rodOf(const TestImage& image) { return image.rod ? *image.rod : image.bounds; }

// One per thread, so that several renders of one instance at once each find their own output,
// although they share the Output clip. It is seen only on the thread that called render: another
// thread fetching Output gets the image connected to the clip.
thread_local TestImage* tRenderOutput = nullptr;  // the output of the render call on this thread

// Makes a new property set for each fetch, so fetching a clip twice needs two releases. The region
// asked for is ignored and the whole image is described.
OfxStatus clipGetImage(OfxImageClipHandle h, OfxTime time, const OfxRectD*, OfxPropertySetHandle* out) {
  ClipObject* c = clipOf(h);
  if (!c || !out) return kOfxStatErrBadHandle;
  *out = nullptr;
  // The render's own output goes before the connected image, but only for the clip named Output.
  // With neither there, the fetch fails and the caller's handle is already null.
  TestImage* chosen = c->name == "Output" && tRenderOutput ? tRenderOutput : c->image;
  if (!chosen) return kOfxStatFailed;
  const TestImage& img = *chosen;
  auto image = std::make_unique<PropertySet>("image of " + c->name);
  image->setStrings("OfxPropType", {"OfxTypeImage"});
  // Points at the pixels of the TestImage itself, so a plug-in writes straight into the test's
  // buffer, and the TestImage has to outlive the fetched image.
  image->setPointer("OfxImagePropData", img.data);
  image->setInts("OfxImagePropBounds", {img.bounds.x1, img.bounds.y1, img.bounds.x2, img.bounds.y2});
  const OfxRectI r = rodOf(img);
  image->setInts("OfxImagePropRegionOfDefinition", {r.x1, r.y1, r.x2, r.y2});
  // Negative where rows are stored from the top down; data then points at the last stored row,
  // which is the one at y1.
  image->setInts("OfxImagePropRowBytes", {img.rowBytes});
  image->setStrings("OfxImageEffectPropPixelDepth", {img.depth});
  image->setStrings("OfxImageEffectPropComponents", {img.components});
  image->setStrings("OfxImageEffectPropPreMultiplication", {img.premultiplication});
  const double scale = c->scale;
  image->setDoubles("OfxImageEffectPropRenderScale", {scale, scale});
  image->setDoubles("OfxImagePropPixelAspectRatio", {1.0});
  image->setStrings("OfxImagePropField", {"OfxFieldNone"});
  image->setStrings("OfxImagePropUniqueIdentifier", {c->name + "@" + std::to_string(time)});
  *out = image->handle();
  // Taken this late because making the PropertySet above takes the same lock.
  const std::lock_guard lock(state().lock);
  // The key is read before ownership moves: std::move is only a cast, and the pointer is moved
  // when the map builds its entry, after both arguments have been evaluated.
  state().images.emplace(image.get(), std::move(image));
  return kOfxStatOK;
}
// The handle is looked up as an address before anything is read through it, so releasing twice, or
// releasing something that is not an image, is recorded and harms nothing.
OfxStatus clipReleaseImage(OfxPropertySetHandle h) {
  // Declared outside the locked block so that the set ends after the lock is let go: its
  // destructor takes the same lock and would otherwise wait for itself.
  std::unique_ptr<PropertySet> gone;
  {
    const std::lock_guard lock(state().lock);
    auto it = state().images.find(reinterpret_cast<const PropertySet*>(h));
    if (it == state().images.end()) {
      // Added directly instead of through refuse, which would take the lock that is already held
      // here.
      state().refusals.push_back("release of an image not held");
      return kOfxStatErrBadHandle;
    }
    gone = std::move(it->second);
    state().images.erase(it);
  }
  return kOfxStatOK;
}
OfxStatus clipGetRegionOfDefinition(OfxImageClipHandle h, OfxTime, OfxRectD* out) {
  ClipObject* c = clipOf(h);
  if (!c || !out) return kOfxStatErrBadHandle;
  // Only the connected image counts here; the output handed to render is not looked at.
  if (!c->image) return kOfxStatFailed;
  // Canonical coordinates: pixels at the scale the clip renders at.
  const double s = c->scale;
  // An image 30 pixels wide on a clip whose scale is 0.5 is reported as 60 wide, since 30 / 0.5 =
  // 60. The scale therefore must not be zero.
  const OfxRectI r = rodOf(*c->image);
  *out = {r.x1 / s, r.y1 / s, r.x2 / s, r.y2 / s};
  return kOfxStatOK;
}
// Zero tells the plug-in to carry on, so no render is cut short by the host.
int abortRender(OfxImageEffectHandle) { return 0; }
OfxStatus imageMemoryAlloc(OfxImageEffectHandle, size_t, OfxImageMemoryHandle*) {
  refuse("imageMemoryAlloc called");
  return kOfxStatErrUnsupported;
}
// Fills two places in the suite, free and unlock, which have the same signature.
OfxStatus imageMemoryOther(OfxImageMemoryHandle) {
  refuse("image memory called");
  return kOfxStatErrBadHandle;
}
OfxStatus imageMemoryLock(OfxImageMemoryHandle, void**) {
  refuse("imageMemoryLock called");
  return kOfxStatErrBadHandle;
}

// Filled by position in the order of OfxImageEffectSuiteV1. The entries for an effect's and a
// clip's properties are the same template with different lookups.
const OfxImageEffectSuiteV1 kImageEffectSuite{propertiesOf<EffectObject, OfxImageEffectHandle, effectOf>,
                                              getParamSet, clipDefine, clipGetHandle,
                                              propertiesOf<ClipObject, OfxImageClipHandle, clipOf>, clipGetImage,
                                              clipReleaseImage, clipGetRegionOfDefinition, abortRender,
                                              imageMemoryAlloc, imageMemoryOther, imageMemoryLock,
                                              imageMemoryOther};

// ---- parameter suite --------------------------------------------------------------

OfxStatus paramDefine(OfxParamSetHandle h, const char* type, const char* name, OfxPropertySetHandle* out) {
  ParamSetObject* set = paramSetOf(h);
  if (!set || !type || !name) return kOfxStatErrBadHandle;
  // A type this host does not have is only answered with a status; the plug-in is expected to look
  // at it.
  if (!kParamTypes.count(type)) return kOfxStatErrUnknown;
  if (set->find(name)) {
    refuse(std::string("parameter ") + name + " defined twice");
    return kOfxStatErrExists;
  }
  // Parameters keep the order in which they were defined, which createInstance copies and paramAt
  // counts by. Each is held by pointer, so handles already given out stay good when the vector
  // grows.
  set->params.push_back(std::make_unique<ParamObject>(type, name));
  ParamObject& p = *set->params.back();
  if (out) *out = p.props.handle();
  return kOfxStatOK;
}
OfxStatus paramGetHandle(OfxParamSetHandle h, const char* name, OfxParamHandle* param, OfxPropertySetHandle* props) {
  ParamSetObject* set = paramSetOf(h);
  if (!set || !name || !param) return kOfxStatErrBadHandle;
  ParamObject* p = set->find(name);
  if (!p) return kOfxStatErrUnknown;
  *param = reinterpret_cast<OfxParamHandle>(p);
  if (props) *props = p->props.handle();
  return kOfxStatOK;
}
// Shared by both public getters. No time means the plain value, with any keys ignored; a time goes
// through valueAt. Types without a value are answered like a bad handle.
OfxStatus getValues(OfxParamHandle h, const std::optional<OfxTime>& time, va_list ap) {
  ParamObject* p = paramOf(h);
  if (!p) return kOfxStatErrBadHandle;
  const int n = valueCount(p->type);
  if (n == 0) return kOfxStatErrBadHandle;
  // Refers to the parameter's own vector, either the plain value or that of a key, so nothing is
  // copied.
  const std::vector<double>& values = time ? p->valueAt(*time) : p->value;
  for (int i = 0; i < n; ++i) {
    const double v = values[static_cast<std::size_t>(i)];
    // Each va_arg uses up one pointer from the caller and has to name its real type. Values are
    // all held as doubles; integers, booleans and choices are cut towards zero on the way out, so
    // 2.7 would come out as 2.
    if (doubleValued(p->type)) *va_arg(ap, double*) = v;
    else *va_arg(ap, int*) = static_cast<int>(v);
  }
  return kOfxStatOK;
}
OfxStatus paramGetValue(OfxParamHandle h, ...) {
  va_list ap;
  va_start(ap, h);
  const OfxStatus s = getValues(h, std::nullopt, ap);
  va_end(ap);
  return s;
}
OfxStatus paramGetValueAtTime(OfxParamHandle h, OfxTime time, ...) {
  va_list ap;
  va_start(ap, time);
  const OfxStatus s = getValues(h, time, ap);
  va_end(ap);
  return s;
}
// Entries no plug-in of the bundle should call.
OfxStatus unexpected(OfxParamHandle h) {
  // Recorded before the handle is checked, so a call on a handle that is gone shows as well.
  refuse("an unexpected parameter call");
  return paramOf(h) ? kOfxStatErrUnsupported : kOfxStatErrBadHandle;
}
// One function for each shape of signature in the suite. The variable arguments are never read, so
// the caller's pointers stay untouched.
OfxStatus paramUnexpected(OfxParamHandle h, ...) { return unexpected(h); }
OfxStatus paramUnexpectedAt(OfxParamHandle h, OfxTime, ...) { return unexpected(h); }
OfxStatus paramUnexpectedAt2(OfxParamHandle h, OfxTime, OfxTime, ...) { return unexpected(h); }
OfxStatus paramGetNumKeys(OfxParamHandle h, unsigned int* n) {
  const ParamObject* p = paramOf(h);
  if (!p || !n) return kOfxStatErrBadHandle;
  *n = static_cast<unsigned int>(p->keys.size());
  return kOfxStatOK;
}
// Keys are held in a map ordered by time, so the nth key is the nth in time, whatever the order in
// which they were added. The index starts at zero.
OfxStatus paramGetKeyTime(OfxParamHandle h, unsigned int nth, OfxTime* time) {
  const ParamObject* p = paramOf(h);
  if (!p || !time) return kOfxStatErrBadHandle;
  if (nth >= p->keys.size()) return kOfxStatErrBadIndex;
  *time = std::next(p->keys.begin(), nth)->first;
  return kOfxStatOK;
}
OfxStatus paramGetKeyIndex(OfxParamHandle, OfxTime, int, int* index) {
  if (index) *index = -1;
  return kOfxStatFailed;
}
OfxStatus paramDeleteKey(OfxParamHandle h, OfxTime) { return unexpected(h); }
OfxStatus paramDeleteAllKeys(OfxParamHandle h) { return unexpected(h); }
// The refusal is charged to the parameter that would be written to; the source handle is not
// looked at.
OfxStatus paramCopy(OfxParamHandle to, OfxParamHandle, OfxTime, const OfxRangeD*) { return unexpected(to); }
OfxStatus paramEditBegin(OfxParamSetHandle, const char*) {
  refuse("paramEditBegin called");
  return kOfxStatErrUnsupported;
}
OfxStatus paramEditEnd(OfxParamSetHandle) {
  refuse("paramEditEnd called");
  return kOfxStatErrUnsupported;
}

// Filled by position. The four refused entries after paramGetValueAtTime are derivative, integral,
// set value and set value at time, so a plug-in that writes its own parameters is recorded.
const OfxParameterSuiteV1 kParameterSuite{paramDefine, paramGetHandle,
                                          propertiesOf<ParamSetObject, OfxParamSetHandle, paramSetOf>,
                                          propertiesOf<ParamObject, OfxParamHandle, paramOf>,
                                          paramGetValue,    paramGetValueAtTime,
                                          paramUnexpectedAt, paramUnexpectedAt2, paramUnexpected,
                                          paramUnexpectedAt, paramGetNumKeys,   paramGetKeyTime,
                                          paramGetKeyIndex, paramDeleteKey,     paramDeleteAllKeys,
                                          paramCopy,        paramEditBegin,     paramEditEnd};

// ---- message suite ----------------------------------------------------------------

std::string formatted(const char* format, va_list ap) {
  // Longer text is cut to 1023 characters and the closing zero, which vsnprintf always writes into
  // a buffer of this size.
  char text[1024];
  std::vsnprintf(text, sizeof text, format ? format : "", ap);
  return text;
}
OfxStatus message(void* handle, const char* type, const char* id, const char* format, ...) {
  va_list ap;
  va_start(ap, format);
  // Formatted before the lock is taken. The last field marks the message as persistent or not; the
  // handle plays no part in what is recorded.
  Message m{type ? type : "", id ? id : "", formatted(format, ap), false};
  va_end(ap);
  (void)handle;
  const std::lock_guard lock(state().lock);
  state().messages.push_back(std::move(m));
  return kOfxStatOK;
}
OfxStatus setPersistentMessage(void* handle, const char* type, const char* id, const char* format, ...) {
  // Needs a live effect, unlike message. live takes and frees the registry lock by itself, so it
  // has to come before the lock further down.
  if (!handle || !live(state().effects, static_cast<const EffectObject*>(handle))) return kOfxStatErrBadHandle;
  va_list ap;
  va_start(ap, format);
  Message m{type ? type : "", id ? id : "", formatted(format, ap), true};
  va_end(ap);
  const std::lock_guard lock(state().lock);
  // Recorded twice: here in the sequence of all messages, and below as the effect's current one,
  // replacing any before it.
  state().messages.push_back(m);
  state().persistent[handle] = {m};
  return kOfxStatOK;
}
OfxStatus clearPersistentMessage(void* handle) {
  if (!handle || !live(state().effects, static_cast<const EffectObject*>(handle))) return kOfxStatErrBadHandle;
  const std::lock_guard lock(state().lock);
  // Takes away only the current message; messages still tells that it was once set. Clearing where
  // none is set succeeds too.
  state().persistent.erase(handle);
  return kOfxStatOK;
}

const OfxMessageSuiteV2 kMessageSuite{message, setPersistentMessage, clearPersistentMessage};

// Any live property set passes as the host, so both the one given to OfxSetHost and the full host
// descriptor work. A suite that is switched off, unknown or of another version gives null and no
// refusal, so a plug-in may try for suites it can do without.
const void* fetchSuite(OfxPropertySetHandle host, const char* name, int version) {
  if (!PropertySet::from(host) || !name) return nullptr;
  const HostOptions& o = state().options;
  const std::string n = name;
  if (n == "OfxPropertySuite" && version == 1 && o.propertySuite) return &kPropertySuite;
  if (n == "OfxImageEffectSuite" && version == 1 && o.imageEffectSuite) return &kImageEffectSuite;
  if (n == "OfxParameterSuite" && version == 1 && o.parameterSuite) return &kParameterSuite;
  // Version 1 gets the version 2 table as well, which works because its first entry, message, is
  // the whole of version 1. With messageSuiteVersion at 1, a request for version 2 gives null; at
  // 0 the suite is not offered at all.
  if (n == "OfxMessageSuite" && version >= 1 && version <= o.messageSuiteVersion) return &kMessageSuite;
  return nullptr;
}

}  // namespace

// ---- the objects ----------------------------------------------------------------

int Property::dimension() const {
  // Counts only the vector that the current type points to. Values left in another vector by an
  // earlier set of a different type do not show.
  switch (type) {
    case PropType::Int: return static_cast<int>(ints.size());
    case PropType::Double: return static_cast<int>(doubles.size());
    case PropType::String: return static_cast<int>(strings.size());
    case PropType::Pointer: return static_cast<int>(pointers.size());
  }
  return 0;
}

// From here on the address is a valid handle, until the destructor takes it out again.
PropertySet::PropertySet(std::string w) : what(std::move(w)) {
  const std::lock_guard l(state().lock);
  state().sets.insert(this);
}
PropertySet::~PropertySet() {
  const std::lock_guard l(state().lock);
  state().sets.erase(this);
  // Without this, a new set placed at the same address would take over the value types of a
  // parameter that is gone.
  state().typed.erase(this);
}
// Null for a handle that is not a live set, which callers turn into kOfxStatErrBadHandle. The lock
// covers only the lookup, so the set has to outlive the caller's use of it.
PropertySet* PropertySet::from(OfxPropertySetHandle h) {
  auto* p = reinterpret_cast<PropertySet*>(h);
  const std::lock_guard l(state().lock);
  return state().sets.count(p) ? p : nullptr;
}
// The host's own setters replace the whole list and check neither name nor type, so
// knownProperties binds the plug-in and not the tests. setProp, in contrast, changes a single
// index and leaves the rest.
void PropertySet::setInts(const std::string& name, std::vector<int> v) {
  const std::lock_guard l(lock);
  Property& p = values[name];
  p.type = PropType::Int, p.ints = std::move(v);
}
void PropertySet::setDoubles(const std::string& name, std::vector<double> v) {
  const std::lock_guard l(lock);
  Property& p = values[name];
  p.type = PropType::Double, p.doubles = std::move(v);
}
void PropertySet::setStrings(const std::string& name, std::vector<std::string> v) {
  const std::lock_guard l(lock);
  Property& p = values[name];
  p.type = PropType::String, p.strings = std::move(v);
}
void PropertySet::setPointer(const std::string& name, void* v) {
  const std::lock_guard l(lock);
  Property& p = values[name];
  p.type = PropType::Pointer, p.pointers = {v};
}
// The pointer stays good while other properties are added, since a std::map does not move its
// entries. Copying another map over values, as createInstance does, would end that.
const Property* PropertySet::find(const std::string& name) const {
  const std::lock_guard l(lock);
  auto it = values.find(name);
  return it == values.end() ? nullptr : &it->second;
}
// Nothing for a missing property, one of another type, or an index past its end; a caller that
// needs to tell these apart has to use find.
std::optional<int> PropertySet::intAt(const std::string& name, int index) const {
  const Property* p = find(name);
  if (!p || p->type != PropType::Int || index >= static_cast<int>(p->ints.size())) return std::nullopt;
  return p->ints[static_cast<std::size_t>(index)];
}
std::optional<double> PropertySet::doubleAt(const std::string& name, int index) const {
  const Property* p = find(name);
  if (!p || p->type != PropType::Double || index >= static_cast<int>(p->doubles.size())) return std::nullopt;
  return p->doubles[static_cast<std::size_t>(index)];
}
std::optional<std::string> PropertySet::stringAt(const std::string& name, int index) const {
  const Property* p = find(name);
  if (!p || p->type != PropType::String || index >= static_cast<int>(p->strings.size())) return std::nullopt;
  return p->strings[static_cast<std::size_t>(index)];
}
// A missing property and one of another type both give an empty list, the same as a property set
// to no values.
std::vector<std::string> PropertySet::strings(const std::string& name) const {
  const Property* p = find(name);
  return p && p->type == PropType::String ? p->strings : std::vector<std::string>{};
}
std::vector<double> PropertySet::doubles(const std::string& name) const {
  const Property* p = find(name);
  return p && p->type == PropType::Double ? p->doubles : std::vector<double>{};
}
std::vector<int> PropertySet::ints(const std::string& name) const {
  const Property* p = find(name);
  return p && p->type == PropType::Int ? p->ints : std::vector<int>{};
}

// The name of the property set is built from the member name and not from the argument, which has
// been moved from by then; this needs name to be declared before props.
ParamObject::ParamObject(std::string t, std::string n) : type(std::move(t)), name(std::move(n)), props("parameter " + name) {
  props.setStrings("OfxPropType", {"OfxTypeParameter"});
  props.setStrings("OfxParamPropType", {type});
  props.setStrings("OfxPropName", {name});
  const PropType valueType = doubleValued(type) ? PropType::Double : PropType::Int;
  {
    // Gives the five value properties their type on this set alone, before any plug-in can have
    // the handle. The parameter is enrolled in the same block by hand, since enrol would take the
    // lock a second time.
    const std::lock_guard l(state().lock);
    auto& typed = state().typed[&props];
    for (const char* v : kValueProperties) typed[v] = valueType;
    state().params.insert(this);
  }
  // Starts at zeros, three of them for RGB and none for a group. createInstance then writes the
  // described defaults over them.
  value.assign(static_cast<std::size_t>(valueCount(type)), 0.0);
}

// Holds each key's value until the next one, without blending. With 97 at time 0 and 60 at time 1,
// time 0.5 gives 97, because upper_bound finds the key at 1 and the one before it is taken. Time 1
// gives 60, and so does any later time. A time before the first key gives the first key's value.
const std::vector<double>& ParamObject::valueAt(double time) const {
  if (keys.empty()) return value;
  auto after = keys.upper_bound(time);
  return after == keys.begin() ? after->second : std::prev(after)->second;
}

// Objects are live from their making to their end: a handle of one that is
// gone is refused.
template <class T>
void enrol(std::set<const T*>& set, const T* p, bool in) {
  // Callers must not hold the registry lock. Adding an address that is already there, or taking
  // out one that is not, changes nothing.
  const std::lock_guard l(state().lock);
  if (in) set.insert(p);
  else set.erase(p);
}
// A search in order with exact comparison, giving the first match or null. The result is still
// owned by the vector.
template <class T>
T* byName(const std::vector<std::unique_ptr<T>>& objects, const std::string& name) {
  for (const auto& o : objects)
    if (o->name == name) return o.get();
  return nullptr;
}

// Runs before the members end, so the handle is refused before its properties go. The types
// declared for its set go with the set itself.
ParamObject::~ParamObject() { enrol(state().params, this, false); }

ParamSetObject::ParamSetObject() : props("parameter set") { enrol(state().paramSets, this, true); }
ParamSetObject::~ParamSetObject() { enrol(state().paramSets, this, false); }
ParamObject* ParamSetObject::find(const std::string& name) const { return byName(params, name); }

// As with ParamObject, the set's description reads the member name, so name has to be declared
// before props.
ClipObject::ClipObject(std::string n) : name(std::move(n)), props("clip " + name) { enrol(state().clips, this, true); }
ClipObject::~ClipObject() { enrol(state().clips, this, false); }

EffectObject::EffectObject(std::string w) : props(std::move(w)) { enrol(state().effects, this, true); }
EffectObject::~EffectObject() { enrol(state().effects, this, false); }
ClipObject* EffectObject::clip(const std::string& name) const { return byName(clips, name); }

TestImage::TestImage(int x1, int y1, int x2, int y2, std::string d, bool topDown, int padding)
    : depth(std::move(d)), bounds{x1, y1, x2, y2} {
  // Room for four components whatever the components field says later, so a one-component image
  // uses only part of each row. Padding is in bytes and comes after the pixels of each row.
  const int stride = (x2 - x1) * 4 * bytesPerSample() + padding;
  const int rows = y2 - y1;
  // Starts as 0xCD and not as zero, so a pixel a render left unwritten does not look like a black
  // one. No rows, or a negative number of them, gives empty storage.
  storage.assign(static_cast<std::size_t>(stride) * static_cast<std::size_t>(rows > 0 ? rows : 0), 0xCD);
  if (topDown) {
    // Row y1 is put last in storage, and going up a row steps back in memory. For 24 by 18 at two
    // bytes per sample without padding, the stride is 24 * 4 * 2 = 192 and data starts 17 * 192 =
    // 3264 bytes in.
    rowBytes = -stride;
    data = storage.data() + static_cast<std::size_t>(stride) * static_cast<std::size_t>(rows > 0 ? rows - 1 : 0);
  } else {
    rowBytes = stride;
    data = storage.data();
  }
}
// Any depth other than short and float counts as one byte per sample. The constructor calls this
// for the stride, so depth has to be set before the constructor's body runs.
int TestImage::bytesPerSample() const {
  if (depth == "OfxBitDepthShort") return 2;
  if (depth == "OfxBitDepthFloat") return 4;
  return 1;
}
int TestImage::componentCount() const { return components == "OfxImageComponentAlpha" ? 1 : 4; }
// Takes coordinates in the image's own system, so the pixel at (x1, y1) is at data itself. With
// four short components, two to the right adds 2 * 4 * 2 = 16 bytes. The signed row step makes one
// formula serve both row orders. Nothing is checked against the bounds.
unsigned char* TestImage::pixel(int x, int y) {
  return data + static_cast<std::ptrdiff_t>(y - bounds.y1) * rowBytes +
         static_cast<std::ptrdiff_t>(x - bounds.x1) * componentCount() * bytesPerSample();
}
// The cast is sound because the other overload only computes an address and changes nothing.
const unsigned char* TestImage::pixel(int x, int y) const { return const_cast<TestImage*>(this)->pixel(x, y); }

// ---- loading ----------------------------------------------------------------------

const char* LoadedBundle::archFolder() {
#if defined(_WIN32)
  return "Win64";
#else
  return "Linux-x86-64";
#endif
}

LoadedBundle::LoadedBundle(const std::filesystem::path& bundle) {
  const std::string name = bundle.stem().string();  // "QZEffects.ofx" of "QZEffects.ofx.bundle"
  // On Windows this gives QZEffects.ofx.bundle/Contents/Win64/QZEffects.ofx. The function pointers
  // taken below lead into this library, so it has to stay open for as long as they are used.
  library_ = host::openLibrary(bundle / "Contents" / archFolder() / name);
  count_ = reinterpret_cast<int (*)()>(library_->symbol("OfxGetNumberOfPlugins"));
  plugin_ = reinterpret_cast<OfxPlugin* (*)(int)>(library_->symbol("OfxGetPlugin"));
  if (!count_ || !plugin_) throw std::runtime_error("the bundle's binary lacks OfxGetNumberOfPlugins or OfxGetPlugin");
  // Optional; where it is there, a host calls it first.
  setHost_ = reinterpret_cast<OfxStatus (*)(const OfxHost*)>(library_->symbol("OfxSetHost"));
}
int LoadedBundle::count() const { return count_(); }
OfxPlugin* LoadedBundle::plugin(int nth) const { return plugin_(nth); }

// ---- the host ------------------------------------------------------------------------

TestHost::TestHost(const LoadedBundle& bundle, int nth, HostOptions options) : options_(options) {
  {
    // The lock is let go at the end of this block, as the property sets made further down take it
    // to register.
    const std::lock_guard l(state().lock);
    // Hosts alive at once share what they record and offer (the first one's options).
    if (state().hosts++ == 0) {
      state().options = options;
      state().refusals.clear();
      state().messages.clear();
      state().persistent.clear();
    }
  }
  // The host's own description before anything else of the plug-in runs.
  if (bundle.setHost_) {
    // Left without properties: it only has to be live for fetchSuite to accept it. It and the
    // struct are members, because the plug-in may keep the pointer after the call returns.
    hostForSetHost_ = std::make_unique<PropertySet>("host descriptor for OfxSetHost");
    setHostStruct_ = {hostForSetHost_->handle(), fetchSuite};
    bundle.setHost_(&setHostStruct_);
  }
  // Asked for only after the host has been set, since a bundle may decide what it offers by the
  // host it sees.
  plugin_ = bundle.plugin(nth);
  if (!plugin_) throw std::runtime_error("OfxGetPlugin(" + std::to_string(nth) + ") gave nothing");
  hostProps_ = std::make_unique<PropertySet>("host descriptor");
  PropertySet& h = *hostProps_;
  h.setStrings("OfxPropType", {"OfxTypeImageEffectHost"});
  h.setStrings("OfxPropName", {"org.qzeffects.testhost"});
  h.setStrings("OfxPropLabel", {"QZ Effects test host"});
  h.setInts("OfxPropAPIVersion", {1, 4});
  h.setInts("OfxImageEffectHostPropIsBackground", {1});
  h.setInts("OfxImageEffectPropSupportsMultiResolution", {1});
  h.setInts("OfxImageEffectPropSupportsTiles", {1});
  h.setInts("OfxImageEffectPropTemporalClipAccess", {0});
  h.setInts("OfxImageEffectPropMultipleClipDepths", {0});
  h.setInts("OfxImageEffectPropSupportsMultipleClipPARs", {0});
  h.setStrings("OfxImageEffectPropSupportedComponents", {"OfxImageComponentRGBA", "OfxImageComponentAlpha"});
  h.setStrings("OfxImageEffectPropSupportedContexts", {"OfxImageEffectContextFilter", "OfxImageEffectContextGeneral"});
  h.setStrings("OfxImageEffectPropSupportedPixelDepths", {"OfxBitDepthByte", "OfxBitDepthShort", "OfxBitDepthFloat"});
  // By the OpenFX standard, -1 stands for no limit on the number of parameters.
  h.setInts("OfxParamHostPropMaxParameters", {-1});
  host_.host = h.handle();
  host_.fetchSuite = fetchSuite;
  // Has no context property, which is how clipDefine tells it from a descriptor in context.
  descriptor_ = std::make_unique<EffectObject>("effect descriptor");
  descriptor_->props.setStrings("OfxPropType", {"OfxTypeImageEffect"});
}

TestHost::~TestHost() {
  // The plug-in may still use the host and its descriptors while it unloads, so this comes before
  // any of them is let go.
  if (loaded_) unload();
  contexts_.clear();
  descriptor_.reset();
  hostProps_.reset();
  const std::lock_guard l(state().lock);
  if (--state().hosts == 0) state().images.clear();
}

// The path the actions of hosts and instances take to the plug-in. An action without arguments or
// results passes null for that set, not an empty one.
OfxStatus TestHost::call(const char* action, const void* handle, PropertySet* in, PropertySet* out) {
  return plugin_->mainEntry(action, handle, in ? in->handle() : nullptr, out ? out->handle() : nullptr);
}

OfxStatus TestHost::load() {
  // Has to come before the load action, in which a plug-in usually fetches its suites through this
  // pointer.
  plugin_->setHost(&host_);
  const OfxStatus s = call("OfxActionLoad", nullptr, nullptr, nullptr);
  // Only kOfxStatOK counts as loaded; after any other answer the destructor sends no unload.
  loaded_ = s == kOfxStatOK;
  return s;
}
OfxStatus TestHost::describe() { return call("OfxActionDescribe", descriptor_->handle(), nullptr, nullptr); }
OfxStatus TestHost::describeInContext(const std::string& context) {
  auto d = std::make_unique<EffectObject>("effect descriptor in " + context);
  d->props.setStrings("OfxPropType", {"OfxTypeImageEffect"});
  // On the descriptor this is what lets clipDefine through; the argument set below tells the
  // plug-in the same context in the action itself.
  d->props.setStrings("OfxImageEffectPropContext", {context});
  PropertySet in("describe-in-context arguments");
  in.setStrings("OfxImageEffectPropContext", {context});
  const OfxStatus s = call("OfxImageEffectActionDescribeInContext", d->handle(), &in, nullptr);
  // Kept whatever the status, so a test can look at what was described before a failure.
  // Describing the same context again replaces the earlier descriptor and ends its handles.
  contexts_[context] = std::move(d);
  return s;
}
bool TestHost::prepare(const std::string& context) {
  // Stops at the first step that fails, so no later action is sent to a plug-in that refused an
  // earlier one.
  return load() == kOfxStatOK && describe() == kOfxStatOK && describeInContext(context) == kOfxStatOK;
}
OfxStatus TestHost::unload() {
  // Cleared before the call, so the destructor does not send a second unload even where this one
  // fails.
  loaded_ = false;
  return call("OfxActionUnload", nullptr, nullptr, nullptr);
}

const EffectObject& TestHost::contextDescriptor(const std::string& context) const {
  auto it = contexts_.find(context);
  if (it == contexts_.end()) throw std::logic_error("not described in " + context);
  return *it->second;
}

// Builds the instance as copies of the descriptor's clips and parameters, then lets the plug-in
// set itself up on them. Throws where the context has not been described; a refusal by the plug-in
// gives null with its answer in status.
std::unique_ptr<TestInstance> TestHost::createInstance(const std::string& context, OfxStatus& status) {
  const EffectObject& d = contextDescriptor(context);
  auto e = std::make_unique<EffectObject>("effect instance");
  e->props.setStrings("OfxPropType", {"OfxTypeImageEffectInstance"});
  e->props.setStrings("OfxImageEffectPropContext", {context});
  e->props.setPointer("OfxPropInstanceData", nullptr);
  e->props.setInts("OfxPropIsInteractive", {0});
  e->props.setDoubles("OfxImageEffectPropProjectSize", {1920, 1080});
  e->props.setDoubles("OfxImageEffectPropPixelAspectRatio", {1});
  e->props.setDoubles("OfxImageEffectPropFrameRate", {24});
  for (const auto& c : d.clips) {
    e->clips.push_back(std::make_unique<ClipObject>(c->name));
    ClipObject& clip = *e->clips.back();
    // Copies just the values: the new set keeps its own lock, description and place in the
    // registry. The format set below stands until an image is connected.
    clip.props.values = c->props.values;
    clip.props.setStrings("OfxImageEffectPropComponents", {"OfxImageComponentRGBA"});
    clip.props.setStrings("OfxImageEffectPropPixelDepth", {"OfxBitDepthByte"});
    clip.props.setStrings("OfxImageEffectPropPreMultiplication", {"OfxImageAlphaUnPremultiplied"});
    clip.props.setInts("OfxImageClipPropConnected", {1});
  }
  // Parameters as the host makes them: from their descriptions, holding the defaults.
  for (const auto& p : d.params.params) {
    e->params.params.push_back(std::make_unique<ParamObject>(p->type, p->name));
    ParamObject& q = *e->params.params.back();
    q.props.values = p->props.values;
    // Written after the copy, which brought the descriptor's type with it.
    q.props.setStrings("OfxPropType", {"OfxTypeParameterInstance"});
    // Values without a described default stay at zero: an RGB default of two numbers fills the
    // first two and leaves the third. Integer defaults are widened to double, the form in which
    // values are held.
    const auto dflt = p->props.find("OfxParamPropDefault");
    for (std::size_t i = 0; dflt && i < q.value.size(); ++i) {
      if (dflt->type == PropType::Double && i < dflt->doubles.size()) q.value[i] = dflt->doubles[i];
      if (dflt->type == PropType::Int && i < dflt->ints.size()) q.value[i] = dflt->ints[i];
    }
  }
  status = call("OfxActionCreateInstance", e->handle(), nullptr, nullptr);
  // Without kOfxStatOK there is no instance on the plug-in's side, so the effect is dropped
  // without a destroy action.
  if (status != kOfxStatOK) return nullptr;
  return std::unique_ptr<TestInstance>(new TestInstance(*this, std::move(e)));
}

std::vector<std::string> TestHost::refusals() const {
  // Copies the list under the lock, so the result does not change while the test reads it. The
  // list is shared, so it includes refusals caused through other hosts alive at the same time.
  const std::lock_guard l(state().lock);
  return state().refusals;
}
std::vector<Message> TestHost::messages() const {
  const std::lock_guard l(state().lock);
  return state().messages;
}
std::vector<Message> TestHost::persistentMessages(const EffectObject& effect) const {
  const std::lock_guard l(state().lock);
  auto it = state().persistent.find(&effect);
  return it == state().persistent.end() ? std::vector<Message>{} : it->second;
}
// Counts images fetched through any host and not yet released, so zero after a render means the
// plug-in gave back what it took.
int TestHost::imagesHeld() const {
  const std::lock_guard l(state().lock);
  return static_cast<int>(state().images.size());
}

std::string describeRefusals(const TestHost& host) {
  std::string s;
  for (const auto& r : host.refusals()) s += (s.empty() ? "" : "; ") + r;
  return s;
}

// ---- instances ----------------------------------------------------------------------

TestInstance::TestInstance(TestHost& host, std::unique_ptr<EffectObject> effect)
    : host_(host), effect_(std::move(effect)) {}

TestInstance::~TestInstance() {
  // Runs before the effect is let go, so the plug-in still finds a live handle. The host is held
  // by reference and has to outlive its instances.
  if (!destroyed_) destroy();
}

OfxStatus TestInstance::destroy() {
  // Marked first, so a test that calls destroy itself does not get a second action from the
  // destructor.
  destroyed_ = true;
  return host_.call("OfxActionDestroyInstance", effect_->handle(), nullptr, nullptr);
}

ParamObject& TestInstance::param(const std::string& name) {
  ParamObject* p = effect_->params.find(name);
  // Throws instead of giving null, so a misspelt name stops the test where it happens.
  if (!p) throw std::logic_error("no parameter " + name);
  return *p;
}
ParamObject& TestInstance::paramAt(std::size_t nth) {
  // Counts in the order of definition, with groups and pages included.
  if (nth >= effect_->params.params.size()) throw std::logic_error("no parameter #" + std::to_string(nth));
  return *effect_->params.params[nth];
}

namespace {
// A clip connected to an image takes its format.
void connect(ClipObject& c, TestImage* image) {
  // The image is not owned and has to stay alive while connected. Null disconnects it, after which
  // fetching the clip fails, but the last format stays on the clip.
  c.image = image;
  if (!image) return;
  c.props.setStrings("OfxImageEffectPropComponents", {image->components});
  c.props.setStrings("OfxImageEffectPropPixelDepth", {image->depth});
  c.props.setStrings("OfxImageEffectPropPreMultiplication", {image->premultiplication});
}
}  // namespace

// Needs the effect to have defined a clip named Source, as the result of the lookup is used
// directly.
void TestInstance::setSource(TestImage* image) { connect(*effect_->clip("Source"), image); }
void TestInstance::setOutput(TestImage* image) { connect(*effect_->clip("Output"), image); }

OfxStatus TestInstance::clipPreferences(PropertySet& out) {
  // The answers are filled in beforehand with what the host would choose, each clip keeping its
  // own format, so out is complete even where the plug-in changes nothing. A clip Source holding
  // short samples gives OfxImageClipPropDepth_Source the value OfxBitDepthShort.
  for (const auto& c : effect_->clips) {
    out.setStrings("OfxImageClipPropComponents_" + c->name, {c->props.stringAt("OfxImageEffectPropComponents").value_or("")});
    out.setStrings("OfxImageClipPropDepth_" + c->name, {c->props.stringAt("OfxImageEffectPropPixelDepth").value_or("")});
    out.setDoubles("OfxImageClipPropPAR_" + c->name, {1.0});
  }
  out.setStrings("OfxImageEffectPropPreMultiplication", {"OfxImageAlphaUnPremultiplied"});
  out.setInts("OfxImageClipPropContinuousSamples", {0});
  out.setInts("OfxImageEffectFrameVarying", {0});
  return host_.call("OfxImageEffectActionGetClipPreferences", effect_->handle(), nullptr, &out);
}

OfxStatus TestInstance::regionsOfInterest(const OfxRectD& wanted, double scale, PropertySet& out) {
  // Set before the call because clipGetRegionOfDefinition divides by it when the plug-in asks for
  // a clip's extent.
  for (const auto& c : effect_->clips) c->scale = scale;
  PropertySet in("regions-of-interest arguments");
  in.setDoubles("OfxPropTime", {0});
  in.setDoubles("OfxImageEffectPropRenderScale", {scale, scale});
  in.setDoubles("OfxImageEffectPropRegionOfInterest", {wanted.x1, wanted.y1, wanted.x2, wanted.y2});
  // Starts as the region wanted, so an effect that needs no more than its own output area may
  // leave it alone.
  out.setDoubles("OfxImageClipPropRoI_Source", {wanted.x1, wanted.y1, wanted.x2, wanted.y2});
  return host_.call("OfxImageEffectActionGetRegionsOfInterest", effect_->handle(), &in, &out);
}

OfxStatus TestInstance::render(const OfxRectI& window, double scale, OfxTime time, TestImage* output) {
  // Puts the output in place for this thread and takes it away again on every way out, so a later
  // fetch outside a render does not find an image that may be gone. With a null output, the image
  // connected to Output is used.
  struct Override {
    explicit Override(TestImage* o) { tRenderOutput = o; }
    ~Override() { tRenderOutput = nullptr; }
  } override(output);
  for (const auto& c : effect_->clips) c->scale = scale;
  // Belongs to this call alone, so renders at the same time do not see each other's time or
  // window.
  PropertySet in("render arguments");
  in.setDoubles("OfxPropTime", {time});
  in.setStrings("OfxImageEffectPropFieldToRender", {"OfxFieldNone"});
  in.setInts("OfxImageEffectPropRenderWindow", {window.x1, window.y1, window.x2, window.y2});
  in.setDoubles("OfxImageEffectPropRenderScale", {scale, scale});
  in.setInts("OfxImageEffectPropSequentialRenderStatus", {0});
  in.setInts("OfxImageEffectPropInteractiveRenderStatus", {0});
  return host_.call("OfxImageEffectActionRender", effect_->handle(), &in, nullptr);
}

}  // namespace qz::ofxtest

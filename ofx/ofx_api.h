// The OpenFX image-effect interface as a plug-in binary sees it: handles,
// structures, suites and the strings of the actions and properties this
// bundle uses, written here from the published facts of the standard. Field
// order and sizes are the standard's; the asserts below pin them.
#pragma once

#include <climits>
#include <cstddef>

extern "C" {

typedef int OfxStatus;
// Counted in frames; a double, so a time between two frames can be given.
typedef double OfxTime;

// The structs behind these handles are never defined here, so a handle can only be stored and
// passed back to the host. Their distinct types let the compiler refuse a clip handle where a
// parameter handle is wanted.
typedef struct OfxPropertySetStruct* OfxPropertySetHandle;
typedef struct OfxImageEffectStruct* OfxImageEffectHandle;
typedef struct OfxImageClipStruct* OfxImageClipHandle;
typedef struct OfxImageMemoryStruct* OfxImageMemoryHandle;
typedef struct OfxParamStruct* OfxParamHandle;
typedef struct OfxParamSetStruct* OfxParamSetHandle;
typedef struct OfxMutex* OfxMutexHandle;

typedef struct OfxRangeI { int min, max; } OfxRangeI;
typedef struct OfxRangeD { double min, max; } OfxRangeD;
typedef struct OfxPointI { int x, y; } OfxPointI;
typedef struct OfxPointD { double x, y; } OfxPointD;
// Half open: x1 and y1 are inside, x2 and y2 just outside, so {0, 0, 10, 5} holds 10 by 5 pixels.
typedef struct OfxRectI { int x1, y1, x2, y2; } OfxRectI;
// Used for regions in canonical coordinates, which do not change with the render scale, unlike the
// pixel coordinates of OfxRectI.
typedef struct OfxRectD { double x1, y1, x2, y2; } OfxRectD;

typedef struct OfxHost {
  // The host's own property set, and the first argument fetchSuite takes.
  OfxPropertySetHandle host;
  // Gives null where the host lacks that suite at that version. The result is untyped, so the
  // structure it is cast to must match both the name and the version asked for.
  const void* (*fetchSuite)(OfxPropertySetHandle host, const char* suiteName, int suiteVersion);
} OfxHost;

// A function type, not a pointer type, hence the star at OfxPlugin::mainEntry. What `handle`
// points to depends on the action: an effect descriptor or instance for most, nothing for load and
// unload.
typedef OfxStatus(OfxPluginEntryPoint)(const char* action, const void* handle, OfxPropertySetHandle inArgs,
                                       OfxPropertySetHandle outArgs);

// The host receives a pointer to this record, so the record and the strings it points to must
// outlive the call; bundle.cpp keeps them in a function's static object.
typedef struct OfxPlugin {
  const char* pluginApi;
  int apiVersion;
  const char* pluginIdentifier;
  unsigned int pluginVersionMajor;
  unsigned int pluginVersionMinor;
  void (*setHost)(OfxHost* host);
  OfxPluginEntryPoint* mainEntry;
} OfxPlugin;

// The host fills this table and callers find functions by position, so entries the bundle does not
// call must stay, in this order. `index` counts a property's values from 0: in a colour's default,
// 0 is red and 2 is blue.
typedef struct OfxPropertySuiteV1 {
  OfxStatus (*propSetPointer)(OfxPropertySetHandle, const char* property, int index, void* value);
  OfxStatus (*propSetString)(OfxPropertySetHandle, const char* property, int index, const char* value);
  OfxStatus (*propSetDouble)(OfxPropertySetHandle, const char* property, int index, double value);
  OfxStatus (*propSetInt)(OfxPropertySetHandle, const char* property, int index, int value);
  // The N forms pass `count` values in one call, starting at index 0.
  OfxStatus (*propSetPointerN)(OfxPropertySetHandle, const char* property, int count, void* const* value);
  OfxStatus (*propSetStringN)(OfxPropertySetHandle, const char* property, int count, const char* const* value);
  OfxStatus (*propSetDoubleN)(OfxPropertySetHandle, const char* property, int count, const double* value);
  OfxStatus (*propSetIntN)(OfxPropertySetHandle, const char* property, int count, const int* value);
  OfxStatus (*propGetPointer)(OfxPropertySetHandle, const char* property, int index, void** value);
  // Hands out a pointer to the host's own string, not a copy: it is not the caller's to free, and
  // text needed later must be copied.
  OfxStatus (*propGetString)(OfxPropertySetHandle, const char* property, int index, char** value);
  OfxStatus (*propGetDouble)(OfxPropertySetHandle, const char* property, int index, double* value);
  OfxStatus (*propGetInt)(OfxPropertySetHandle, const char* property, int index, int* value);
  OfxStatus (*propGetPointerN)(OfxPropertySetHandle, const char* property, int count, void** value);
  OfxStatus (*propGetStringN)(OfxPropertySetHandle, const char* property, int count, char** value);
  OfxStatus (*propGetDoubleN)(OfxPropertySetHandle, const char* property, int count, double* value);
  OfxStatus (*propGetIntN)(OfxPropertySetHandle, const char* property, int count, int* value);
  OfxStatus (*propReset)(OfxPropertySetHandle, const char* property);
  // The number of values the property holds now, for properties whose length is not fixed.
  OfxStatus (*propGetDimension)(OfxPropertySetHandle, const char* property, int* count);
} OfxPropertySuiteV1;

typedef struct OfxImageEffectSuiteV1 {
  // One handle type serves descriptors and instances, so this works both while describing and
  // afterwards.
  OfxStatus (*getPropertySet)(OfxImageEffectHandle, OfxPropertySetHandle* propHandle);
  OfxStatus (*getParamSet)(OfxImageEffectHandle, OfxParamSetHandle* paramSet);
  // For describing in context; on an instance, clipGetHandle finds the clip by the same name.
  OfxStatus (*clipDefine)(OfxImageEffectHandle, const char* name, OfxPropertySetHandle* propertySet);
  // `propertySet` may be null where the clip's properties are not wanted, as in Instance's
  // constructor.
  OfxStatus (*clipGetHandle)(OfxImageEffectHandle, const char* name, OfxImageClipHandle* clip,
                             OfxPropertySetHandle* propertySet);
  OfxStatus (*clipGetPropertySet)(OfxImageClipHandle, OfxPropertySetHandle* propHandle);
  // The image comes as a property set that holds its pointer, bounds and row step (see viewOf).
  // What is fetched here must go back through clipReleaseImage, which FetchedImage does in its
  // destructor.
  OfxStatus (*clipGetImage)(OfxImageClipHandle, OfxTime time, const OfxRectD* region, OfxPropertySetHandle* image);
  OfxStatus (*clipReleaseImage)(OfxPropertySetHandle image);
  OfxStatus (*clipGetRegionOfDefinition)(OfxImageClipHandle, OfxTime time, OfxRectD* bounds);
  // Returns a plain int, not a status: nonzero means the host wants the render abandoned, so
  // comparing it with kOfxStatOK would mislead.
  int (*abort)(OfxImageEffectHandle);
  OfxStatus (*imageMemoryAlloc)(OfxImageEffectHandle instanceHandle, size_t nBytes, OfxImageMemoryHandle* memory);
  OfxStatus (*imageMemoryFree)(OfxImageMemoryHandle);
  // Memory has an address only while locked: allocate, lock, use the pointer, unlock, free.
  OfxStatus (*imageMemoryLock)(OfxImageMemoryHandle, void** returnedPtr);
  OfxStatus (*imageMemoryUnlock)(OfxImageMemoryHandle);
} OfxImageEffectSuiteV1;

typedef struct OfxParameterSuiteV1 {
  // `name` is the key that paramGetHandle looks up later; the label the user reads is a property
  // set through `props`.
  OfxStatus (*paramDefine)(OfxParamSetHandle, const char* paramType, const char* name, OfxPropertySetHandle* props);
  OfxStatus (*paramGetHandle)(OfxParamSetHandle, const char* name, OfxParamHandle* param, OfxPropertySetHandle* props);
  OfxStatus (*paramSetGetPropertySet)(OfxParamSetHandle, OfxPropertySetHandle* props);
  OfxStatus (*paramGetPropertySet)(OfxParamHandle, OfxPropertySetHandle* props);
  // The compiler cannot check what follows the handle. It must be pointers that fit the declared
  // type: one int* for integer, boolean and choice, one double* for double, three double* for RGB.
  OfxStatus (*paramGetValue)(OfxParamHandle, ...);
  OfxStatus (*paramGetValueAtTime)(OfxParamHandle, OfxTime time, ...);
  OfxStatus (*paramGetDerivative)(OfxParamHandle, OfxTime time, ...);
  OfxStatus (*paramGetIntegral)(OfxParamHandle, OfxTime time1, OfxTime time2, ...);
  // Setters take the values themselves where getters take pointers.
  OfxStatus (*paramSetValue)(OfxParamHandle, ...);
  OfxStatus (*paramSetValueAtTime)(OfxParamHandle, OfxTime time, ...);
  OfxStatus (*paramGetNumKeys)(OfxParamHandle, unsigned int* numberOfKeys);
  OfxStatus (*paramGetKeyTime)(OfxParamHandle, unsigned int nthKey, OfxTime* time);
  OfxStatus (*paramGetKeyIndex)(OfxParamHandle, OfxTime time, int direction, int* index);
  OfxStatus (*paramDeleteKey)(OfxParamHandle, OfxTime time);
  OfxStatus (*paramDeleteAllKeys)(OfxParamHandle);
  // The destination comes first, and a null `frameRange` means the keys are not limited to a
  // range.
  OfxStatus (*paramCopy)(OfxParamHandle paramTo, OfxParamHandle paramFrom, OfxTime dstOffset, const OfxRangeD* frameRange);
  // Begin and end bracket several changes so that the host can treat them as one edit; a begin
  // needs its end.
  OfxStatus (*paramEditBegin)(OfxParamSetHandle, const char* name);
  OfxStatus (*paramEditEnd)(OfxParamSetHandle);
} OfxParameterSuiteV1;

// Version 2 begins with version 1's one entry, so one structure serves both.
typedef struct OfxMessageSuiteV2 {
  // `format` works as in printf, so a percent sign in it starts a conversion; text that may hold
  // one belongs in an argument to "%s".
  OfxStatus (*message)(void* handle, const char* messageType, const char* messageId, const char* format, ...);
  // Stays on show until cleared, which is why Instance keeps showingError. A version 1 table ends
  // after `message`, so this entry and the next may be read only from version 2.
  OfxStatus (*setPersistentMessage)(void* handle, const char* messageType, const char* messageId, const char* format,
                                    ...);
  OfxStatus (*clearPersistentMessage)(void* handle);
} OfxMessageSuiteV2;

}  // extern "C"

// True where pointers take 8 bytes: pluginApi fills 0 to 7, apiVersion 8 to 11, and 4 bytes of
// padding put the identifier at 16. The two version numbers fill 24 to 31, leaving setHost at 32
// and mainEntry at 40. A 32-bit build stops here.
static_assert(sizeof(OfxPlugin) == 48 && offsetof(OfxPlugin, pluginIdentifier) == 16 &&
              offsetof(OfxPlugin, pluginVersionMajor) == 24 && offsetof(OfxPlugin, setHost) == 32 &&
              offsetof(OfxPlugin, mainEntry) == 40);
static_assert(sizeof(OfxHost) == 16);
// Eight bytes an entry: 18 entries make 144, 13 make 104, 3 make 24. This catches an entry added
// or lost, but not two that changed places.
static_assert(sizeof(OfxPropertySuiteV1) == 144 && sizeof(OfxImageEffectSuiteV1) == 104 &&
              sizeof(OfxParameterSuiteV1) == 144 && sizeof(OfxMessageSuiteV2) == 24);
static_assert(sizeof(OfxRectI) == 16 && sizeof(OfxRectD) == 32 && sizeof(OfxRangeD) == 16);

// Status codes.
inline constexpr OfxStatus kOfxStatOK = 0;
// From clipGetImage this means there is no image at that time, which FetchedImage does not treat
// as an error.
inline constexpr OfxStatus kOfxStatFailed = 1;
inline constexpr OfxStatus kOfxStatErrFatal = 2;
inline constexpr OfxStatus kOfxStatErrUnknown = 3;
// The answer of describeInContext to a context other than filter or general.
inline constexpr OfxStatus kOfxStatErrMissingHostFeature = 4;
inline constexpr OfxStatus kOfxStatErrUnsupported = 5;
inline constexpr OfxStatus kOfxStatErrExists = 6;
inline constexpr OfxStatus kOfxStatErrFormat = 7;
// The one failure that require passes on under its own code; others reach the host as
// kOfxStatFailed.
inline constexpr OfxStatus kOfxStatErrMemory = 8;
inline constexpr OfxStatus kOfxStatErrBadHandle = 9;
inline constexpr OfxStatus kOfxStatErrBadIndex = 10;
inline constexpr OfxStatus kOfxStatErrValue = 11;
// The three replies are answers, not errors, yet they differ from kOfxStatOK, so require would
// throw on them.
inline constexpr OfxStatus kOfxStatReplyYes = 12;
inline constexpr OfxStatus kOfxStatReplyNo = 13;
inline constexpr OfxStatus kOfxStatReplyDefault = 14;
// General codes stay below 1000; this one belongs to the image-effect interface.
inline constexpr OfxStatus kOfxStatErrImageFormat = 1000;

// Markers for a range without an end, not numbers to compute with: adding 1 to INT_MAX overflows.
inline constexpr int kOfxFlagInfiniteMin = INT_MIN;
inline constexpr int kOfxFlagInfiniteMax = INT_MAX;

// The strings below are the standard's, one name each as it spells them.
namespace qz::ofx {

inline constexpr const char* kImageEffectPluginApi = "OfxImageEffectPluginAPI";
inline constexpr int kImageEffectPluginApiVersion = 1;

namespace suite {
// Suite names carry no version; it is a separate argument of fetchSuite.
inline constexpr const char* kProperty = "OfxPropertySuite";
inline constexpr const char* kImageEffect = "OfxImageEffectSuite";
inline constexpr const char* kParameter = "OfxParameterSuite";
inline constexpr const char* kMessage = "OfxMessageSuite";
}  // namespace suite

namespace action {
// Actions arrive as text at an address of the host's choosing, so compare the characters, not the
// pointers.
inline constexpr const char* kLoad = "OfxActionLoad";
inline constexpr const char* kUnload = "OfxActionUnload";
inline constexpr const char* kDescribe = "OfxActionDescribe";
inline constexpr const char* kDescribeInContext = "OfxImageEffectActionDescribeInContext";
inline constexpr const char* kCreateInstance = "OfxActionCreateInstance";
inline constexpr const char* kDestroyInstance = "OfxActionDestroyInstance";
inline constexpr const char* kGetRegionsOfInterest = "OfxImageEffectActionGetRegionsOfInterest";
inline constexpr const char* kGetClipPreferences = "OfxImageEffectActionGetClipPreferences";
inline constexpr const char* kRender = "OfxImageEffectActionRender";
}  // namespace action

namespace prop {
inline constexpr const char* kType = "OfxPropType";
inline constexpr const char* kName = "OfxPropName";
inline constexpr const char* kLabel = "OfxPropLabel";
inline constexpr const char* kShortLabel = "OfxPropShortLabel";
inline constexpr const char* kLongLabel = "OfxPropLongLabel";
inline constexpr const char* kPluginDescription = "OfxPropPluginDescription";
inline constexpr const char* kVersion = "OfxPropVersion";
inline constexpr const char* kVersionLabel = "OfxPropVersionLabel";
inline constexpr const char* kTime = "OfxPropTime";
// A pointer the plug-in hangs on an instance and the host merely keeps; instanceOf reads it back.
inline constexpr const char* kInstanceData = "OfxPropInstanceData";
inline constexpr const char* kGrouping = "OfxImageEffectPluginPropGrouping";
inline constexpr const char* kSupportedContexts = "OfxImageEffectPropSupportedContexts";
inline constexpr const char* kSupportedPixelDepths = "OfxImageEffectPropSupportedPixelDepths";
inline constexpr const char* kSupportedComponents = "OfxImageEffectPropSupportedComponents";
// The string has no "Prop" in it, unlike its neighbours. Making it regular would name a property
// that hosts do not know.
inline constexpr const char* kRenderThreadSafety = "OfxImageEffectPluginRenderThreadSafety";
inline constexpr const char* kHostFrameThreading = "OfxImageEffectPluginPropHostFrameThreading";
// The constant says Supports but the string does not, while the one for PARs below has it in both.
// That is the standard's spelling and must stay.
inline constexpr const char* kSupportsMultipleClipDepths = "OfxImageEffectPropMultipleClipDepths";
inline constexpr const char* kSupportsMultipleClipPARs = "OfxImageEffectPropSupportsMultipleClipPARs";
inline constexpr const char* kSupportsTiles = "OfxImageEffectPropSupportsTiles";
inline constexpr const char* kSupportsMultiResolution = "OfxImageEffectPropSupportsMultiResolution";
inline constexpr const char* kTemporalClipAccess = "OfxImageEffectPropTemporalClipAccess";
inline constexpr const char* kContext = "OfxImageEffectPropContext";
// Two doubles, x then y: a render at half size has 0.5 and 0.5.
inline constexpr const char* kRenderScale = "OfxImageEffectPropRenderScale";
// Four ints in pixels, while the region of interest below is four doubles in canonical
// coordinates.
inline constexpr const char* kRenderWindow = "OfxImageEffectPropRenderWindow";
inline constexpr const char* kRegionOfInterest = "OfxImageEffectPropRegionOfInterest";
inline constexpr const char* kPixelDepth = "OfxImageEffectPropPixelDepth";
inline constexpr const char* kComponents = "OfxImageEffectPropComponents";
inline constexpr const char* kPreMultiplication = "OfxImageEffectPropPreMultiplication";
inline constexpr const char* kImageData = "OfxImagePropData";
// Four ints in the order x1, y1, x2, y2: the pixels in memory, which may be fewer than the region
// of definition covers.
inline constexpr const char* kImageBounds = "OfxImagePropBounds";
inline constexpr const char* kImageRegionOfDefinition = "OfxImagePropRegionOfDefinition";
// The byte distance from one row to the next one up. It may include padding or be negative, so
// rows are reached by this step and not by the width.
inline constexpr const char* kImageRowBytes = "OfxImagePropRowBytes";
inline constexpr const char* kClipOptional = "OfxImageClipPropOptional";
inline constexpr const char* kClipConnected = "OfxImageClipPropConnected";
// Per clip, the clip's name appended.
inline constexpr const char* kClipRoIPrefix = "OfxImageClipPropRoI_";
// For the clip "Source" the full name is "OfxImageClipPropComponents_Source".
inline constexpr const char* kClipComponentsPrefix = "OfxImageClipPropComponents_";

inline constexpr const char* kParamHint = "OfxParamPropHint";
inline constexpr const char* kParamScriptName = "OfxParamPropScriptName";
// Holds the parent group's name as given to paramDefine, not its label.
inline constexpr const char* kParamParent = "OfxParamPropParent";
inline constexpr const char* kParamGroupOpen = "OfxParamPropGroupOpen";
inline constexpr const char* kParamDefault = "OfxParamPropDefault";
// Min and Max limit the value itself, DisplayMin and DisplayMax the reach of the slider.
inline constexpr const char* kParamMin = "OfxParamPropMin";
inline constexpr const char* kParamMax = "OfxParamPropMax";
inline constexpr const char* kParamDisplayMin = "OfxParamPropDisplayMin";
inline constexpr const char* kParamDisplayMax = "OfxParamPropDisplayMax";
inline constexpr const char* kParamIncrement = "OfxParamPropIncrement";
inline constexpr const char* kParamDigits = "OfxParamPropDigits";
inline constexpr const char* kParamDoubleType = "OfxParamPropDoubleType";
// One string an option; an option's index, from 0, is the parameter's value, so reordering options
// changes what stored values mean.
inline constexpr const char* kParamChoiceOption = "OfxParamPropChoiceOption";
inline constexpr const char* kParamAnimates = "OfxParamPropAnimates";
inline constexpr const char* kParamDimensionLabel = "OfxParamPropDimensionLabel";
}  // namespace prop

namespace value {
// A filter has one required input, "Source", and an output; the general context leaves the inputs
// to the effect.
inline constexpr const char* kContextFilter = "OfxImageEffectContextFilter";
inline constexpr const char* kContextGeneral = "OfxImageEffectContextGeneral";
// Samples run 0 ... 255 as bytes and 0 ... 65535 as shorts; in float, 1.0 is nominal white and
// values may pass it.
inline constexpr const char* kBitDepthByte = "OfxBitDepthByte";
inline constexpr const char* kBitDepthShort = "OfxBitDepthShort";
inline constexpr const char* kBitDepthFloat = "OfxBitDepthFloat";
inline constexpr const char* kComponentRGBA = "OfxImageComponentRGBA";
inline constexpr const char* kComponentAlpha = "OfxImageComponentAlpha";
inline constexpr const char* kRenderFullySafe = "OfxImageEffectRenderFullySafe";
// The only one of these three that viewOf looks for; the two below both lead to colour taken as it
// stands.
inline constexpr const char* kPreMultiplied = "OfxImageAlphaPremultiplied";
inline constexpr const char* kUnPreMultiplied = "OfxImageAlphaUnPremultiplied";
inline constexpr const char* kOpaque = "OfxImageOpaque";
// Clip names are fixed by the standard for the filter context; hosts look for exactly these.
inline constexpr const char* kOutputClip = "Output";
inline constexpr const char* kSourceClip = "Source";
inline constexpr const char* kMessageError = "OfxMessageError";
// A bare number, without the meaning of an angle, scale or time that a host might convert or show
// differently.
inline constexpr const char* kDoubleTypePlain = "OfxParamDoubleTypePlain";
}  // namespace value

namespace param_type {
inline constexpr const char* kInteger = "OfxParamTypeInteger";
inline constexpr const char* kDouble = "OfxParamTypeDouble";
inline constexpr const char* kBoolean = "OfxParamTypeBoolean";
inline constexpr const char* kChoice = "OfxParamTypeChoice";
// Three doubles of 0 ... 1 with no alpha; RGBA below has four.
inline constexpr const char* kRGB = "OfxParamTypeRGB";
inline constexpr const char* kRGBA = "OfxParamTypeRGBA";
// Holds no value; it exists for other parameters to name as their parent.
inline constexpr const char* kGroup = "OfxParamTypeGroup";
}  // namespace param_type

}  // namespace qz::ofx

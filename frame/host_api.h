// The compositing host's effect interface, laid out byte for byte as the host
// lays it out for a 64-bit plug-in.
//
// Written for this project from the host's published binary facts; the names are
// the host's own so that effect code reads like any other effect of that host.
// Every structure that crosses the boundary is complete, reserved fields
// included, and every callback and suite table has all its entries in the
// host's order: the plug-ins read these structures from the real host, and the
// project's host builds them, so a short or reordered table here would pass
// every test and crash there. host_abi_check.h pins every size and offset.
//
// It is the only header that both the plug-ins and the project's host include.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32)
// C linkage keeps the exported name unmangled, so it can be looked up by its plain spelling. On
// Windows a function leaves the DLL's export table unless it is exported, by this attribute or
// some other means.
#define QZ_ENTRY_EXPORT extern "C" __declspec(dllexport)
#else
// Default visibility keeps the symbol exported even when the rest of the library is built with
// hidden visibility.
#define QZ_ENTRY_EXPORT extern "C" __attribute__((visibility("default")))
#endif

extern "C" {

// ---- basic types --------------------------------------------------------------------

using A_long = std::int32_t;
using A_u_long = std::uint32_t;
using A_short = std::int16_t;
using A_u_short = std::uint16_t;
using A_char = char;
using A_u_char = std::uint8_t;
using A_Boolean = std::uint8_t;
using A_FpLong = double;
using A_FpShort = float;
using A_Err = A_long;
using A_u_longlong = std::uint64_t;
using A_HandleSize = A_u_longlong;
using A_intptr_t = std::int64_t;

using PF_Err = A_long;
// The host's boolean is a plain char on Windows (one byte everywhere).
using PF_Boolean = A_char;
using PF_FpLong = A_FpLong;
using PF_FpShort = A_FpShort;
using PF_Fixed = A_long;  // 16.16 fixed point
using PF_UFixed = A_u_long;
using PF_ParamIndex = A_long;
using PF_ParamValue = A_long;
// This type is deliberately incomplete. Effects hold only a pointer to it and pass that back to
// the callbacks, so its contents stay the host's business.
struct PF_ProgressInfo;
using PF_ProgPtr = PF_ProgressInfo*;
using PF_Handle = void**;
using PF_PixelPtr = void*;
using SPErr = std::int32_t;
using SPBoolean = std::int32_t;

using PF_Quality = A_long;
using PF_ModeFlags = A_long;
using PF_WorldFlags = A_long;
using PF_OutFlags = A_long;
using PF_OutFlags2 = A_long;
using PF_InFlags = A_long;
using PF_ParamType = A_long;
using PF_ParamFlags = A_long;
using PF_ParamUIFlags = A_long;
using PF_ChangeFlags = A_long;
using PF_Field = A_long;
using PF_ChannelMask = A_long;
using PF_TransferMode = A_long;
using PF_XferMode = PF_TransferMode;
using PF_PixelFormat = A_long;
using PF_GPU_Framework = A_long;
using PF_ValueDisplayFlags = A_short;
using PF_RenderOutputFlags = short;
using PF_FSliderFlags = A_u_long;
using PF_SampleEdgeBehav = A_u_long;
using PF_KernelFlags = A_u_long;
using PF_NewWorldFlags = A_long;
using PF_CallbackID = A_long;
using PF_PlatDataID = A_long;
using PF_SoundChannels = A_short;
using PF_SoundFormat = A_short;
using PF_SoundSampleSize = A_short;
using PF_SndSamplePtr = void*;

// ---- constants ------------------------------------------------------------------------

enum : PF_Err {
  // Zero means success, so a result can be tested simply for being non-zero. After 4 the values
  // jump to 512 and then run without gaps to 518.
  PF_Err_NONE = 0,
  PF_Err_OUT_OF_MEMORY = 4,
  PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
  PF_Err_INVALID_INDEX = 513,
  PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
  PF_Err_INVALID_CALLBACK = 515,
  PF_Err_BAD_CALLBACK_PARAM = 516,
  // A cancelled render travels in the same integer as the errors and is non-zero too. Code that
  // reports failures to the user has to single this value out first.
  PF_Interrupt_CANCEL = 517,
  PF_Err_CANNOT_PARSE_KEYFRAME_TEXT = 518,
};

using PF_Cmd = A_long;
enum : PF_Cmd {
  // Each value is what the entry point receives as its cmd argument. The numbers are part of the
  // binary interface, so the unused and reserved ones keep their places and new ones can't be
  // inserted between them.
  PF_Cmd_ABOUT = 0,
  PF_Cmd_GLOBAL_SETUP = 1,
  PF_Cmd_UNUSED_0 = 2,
  PF_Cmd_GLOBAL_SETDOWN = 3,
  PF_Cmd_PARAMS_SETUP = 4,
  PF_Cmd_SEQUENCE_SETUP = 5,
  PF_Cmd_SEQUENCE_RESETUP = 6,
  PF_Cmd_SEQUENCE_FLATTEN = 7,
  PF_Cmd_SEQUENCE_SETDOWN = 8,
  PF_Cmd_DO_DIALOG = 9,
  PF_Cmd_FRAME_SETUP = 10,
  PF_Cmd_RENDER = 11,
  PF_Cmd_FRAME_SETDOWN = 12,
  PF_Cmd_USER_CHANGED_PARAM = 13,
  PF_Cmd_UPDATE_PARAMS_UI = 14,
  PF_Cmd_EVENT = 15,
  PF_Cmd_GET_EXTERNAL_DEPENDENCIES = 16,
  PF_Cmd_COMPLETELY_GENERAL = 17,
  PF_Cmd_QUERY_DYNAMIC_FLAGS = 18,
  PF_Cmd_AUDIO_RENDER = 19,
  PF_Cmd_AUDIO_SETUP = 20,
  PF_Cmd_AUDIO_SETDOWN = 21,
  PF_Cmd_ARBITRARY_CALLBACK = 22,
  // The two smart render steps belong together. The first receives a PF_PreRenderExtra through the
  // entry point's extra pointer, and the second a PF_SmartRenderExtra.
  PF_Cmd_SMART_PRE_RENDER = 23,
  PF_Cmd_SMART_RENDER = 24,
  PF_Cmd_RESERVED1 = 25,
  PF_Cmd_RESERVED2 = 26,
  PF_Cmd_RESERVED3 = 27,
  PF_Cmd_GET_FLATTENED_SEQUENCE_DATA = 28,
  PF_Cmd_TRANSLATE_PARAMS_TO_PREFS = 29,
  PF_Cmd_RESERVED4 = 30,
  PF_Cmd_SMART_RENDER_GPU = 31,
  PF_Cmd_GPU_DEVICE_SETUP = 32,
  PF_Cmd_GPU_DEVICE_SETDOWN = 33,
  // This is a count and not a command. A table indexed by command needs this many entries, 0 to
  // 33.
  PF_Cmd_NUM_CMDS = 34,
};

enum : PF_WorldFlags {
  // World flags are single bits, to be tested with a mask. DEEP marks 16-bit pixels; the world
  // suite's PF_GetPixelFormat names the format outright, float included.
  PF_WorldFlag_DEEP = 1 << 0,
  PF_WorldFlag_WRITEABLE = 1 << 1,
};

// One quality is negative, so the value must stay signed and can't be used directly as an array
// index.
enum : PF_Quality { PF_Quality_DRAWING_AUDIO = -1, PF_Quality_LO = 0, PF_Quality_HI = 1 };
enum : PF_ModeFlags { PF_MF_Alpha_PREMUL = 0, PF_MF_Alpha_STRAIGHT = 1 };
enum : PF_Field { PF_Field_FRAME = 0, PF_Field_UPPER = 1, PF_Field_LOWER = 2 };

// A pixel format is four characters packed with the first one in the low byte
// (so 'argb' is 0x62677261, not the big-endian reading of the letters).
constexpr PF_PixelFormat PF_MakeFourCC(const char (&c)[5]) {
  // Each character passes through an 8-bit unsigned type first. Where char is signed, a byte of
  // 0x80 or more would otherwise be sign-extended and overwrite the bytes above it. The parameter
  // is a reference to exactly five chars, so a literal that isn't four characters plus its
  // terminator doesn't compile. For "argb", 0x61 stays low, 0x72 moves up 8 bits, 0x67 up 16 and
  // 0x62 up 24.
  return static_cast<PF_PixelFormat>(std::uint32_t(std::uint8_t(c[0])) | (std::uint32_t(std::uint8_t(c[1])) << 8) |
                                     (std::uint32_t(std::uint8_t(c[2])) << 16) |
                                     (std::uint32_t(std::uint8_t(c[3])) << 24));
}
// The number in the name counts bits per pixel: 32 is four 8-bit channels, the layout of
// PF_Pixel8. The 64 and 128 forms go with PF_Pixel16 and PF_PixelFloat.
constexpr PF_PixelFormat PF_PixelFormat_ARGB32 = PF_MakeFourCC("argb");
constexpr PF_PixelFormat PF_PixelFormat_ARGB64 = PF_MakeFourCC("ae16");
constexpr PF_PixelFormat PF_PixelFormat_ARGB128 = PF_MakeFourCC("ae32");
// Blue comes first in this format, so its bytes don't match the alpha-first pixel records below,
// although both take 4 bytes.
constexpr PF_PixelFormat PF_PixelFormat_BGRA32 = PF_MakeFourCC("bgra");
constexpr PF_PixelFormat PF_PixelFormat_VUYA32 = PF_MakeFourCC("vuya");
constexpr PF_PixelFormat PF_PixelFormat_INVALID = PF_MakeFourCC("badf");

// The limits for names and messages leave out the terminating zero. The arrays in the records add
// one, which gives 32, 32 and 256 bytes.
constexpr int PF_MAX_EFFECT_PARAM_NAME_LEN = 31;
constexpr int PF_MAX_EFFECT_NAME_LEN = 31;
constexpr int PF_MAX_EFFECT_MSG_LEN = 255;
constexpr int PF_MAX_CHAN8 = 255;
// 16384 is exactly half of 32768. An 8-bit channel has no such exact middle, since 255 is odd.
constexpr int PF_HALF_CHAN16 = 16384;
constexpr int PF_MAX_CHAN16 = 32768;
constexpr int AEGP_MAX_PLUGIN_NAME_SIZE = 32;

enum : PF_ParamType {
  // This number says which member of PF_ParamDefUnion holds the data: a layer uses ld, a slider
  // sd, a checkbox bd, a colour cd, a popup pd and a float slider fs_d. Reading another member
  // would reinterpret the same bytes.
  PF_Param_LAYER = 0,
  PF_Param_SLIDER = 1,
  PF_Param_FIX_SLIDER = 2,
  PF_Param_ANGLE = 3,
  PF_Param_CHECKBOX = 4,
  PF_Param_COLOR = 5,
  PF_Param_POINT = 6,
  PF_Param_POPUP = 7,
  PF_Param_CUSTOM = 8,
  PF_Param_NO_DATA = 9,
  PF_Param_FLOAT_SLIDER = 10,
  PF_Param_ARBITRARY_DATA = 11,
  PF_Param_PATH = 12,
  PF_Param_GROUP_START = 13,
  PF_Param_GROUP_END = 14,
  PF_Param_BUTTON = 15,
  PF_Param_RESERVED2 = 16,
  PF_Param_RESERVED3 = 17,
  PF_Param_POINT_3D = 18,
};

enum : PF_ParamFlags {
  // Flags are bits to be combined with OR, and their values leave gaps. They aren't a running
  // sequence.
  PF_ParamFlag_CANNOT_TIME_VARY = 0x2,
  PF_ParamFlag_COLLAPSE_TWIRLY = 0x20,
  PF_ParamFlag_START_COLLAPSED = 0x20,  // the same bit, under its setup-time name
  PF_ParamFlag_SUPERVISE = 0x40,
};

enum : PF_OutFlags {
  // Bits 3, 14 and 16 have no name here, so the shifts jump at those places. A new flag should not
  // be given a gap's bit just because it looks free: the meaning of each bit belongs to the host.
  PF_OutFlag_NONE = 0,
  PF_OutFlag_KEEP_RESOURCE_OPEN = 1 << 0,
  PF_OutFlag_WIDE_TIME_INPUT = 1 << 1,
  PF_OutFlag_NON_PARAM_VARY = 1 << 2,
  PF_OutFlag_SEQUENCE_DATA_NEEDS_FLATTENING = 1 << 4,
  PF_OutFlag_I_DO_DIALOG = 1 << 5,
  PF_OutFlag_USE_OUTPUT_EXTENT = 1 << 6,
  PF_OutFlag_SEND_DO_DIALOG = 1 << 7,
  PF_OutFlag_DISPLAY_ERROR_MESSAGE = 1 << 8,
  PF_OutFlag_I_EXPAND_BUFFER = 1 << 9,
  PF_OutFlag_PIX_INDEPENDENT = 1 << 10,
  PF_OutFlag_I_WRITE_INPUT_BUFFER = 1 << 11,
  PF_OutFlag_I_SHRINK_BUFFER = 1 << 12,
  PF_OutFlag_WORKS_IN_PLACE = 1 << 13,
  PF_OutFlag_CUSTOM_UI = 1 << 15,
  PF_OutFlag_REFRESH_UI = 1 << 17,
  PF_OutFlag_NOP_RENDER = 1 << 18,
  PF_OutFlag_I_USE_SHUTTER_ANGLE = 1 << 19,
  PF_OutFlag_I_USE_AUDIO = 1 << 20,
  PF_OutFlag_I_AM_OBSOLETE = 1 << 21,
  PF_OutFlag_FORCE_RERENDER = 1 << 22,
  PF_OutFlag_PiPL_OVERRIDES_OUTDATA_OUTFLAGS = 1 << 23,
  PF_OutFlag_I_HAVE_EXTERNAL_DEPENDENCIES = 1 << 24,
  PF_OutFlag_DEEP_COLOR_AWARE = 1 << 25,
  PF_OutFlag_SEND_UPDATE_PARAMS_UI = 1 << 26,
  PF_OutFlag_AUDIO_FLOAT_ONLY = 1 << 27,
  PF_OutFlag_AUDIO_IIR = 1 << 28,
  PF_OutFlag_I_SYNTHESIZE_AUDIO = 1 << 29,
  PF_OutFlag_AUDIO_EFFECT_TOO = 1 << 30,
  // 1u << 31 is 2147483648, too large for the signed 32-bit type, and an enumerator doesn't accept
  // that narrowing without a cast. The result is negative, so a test for this flag must compare
  // with zero for inequality and not for "greater than".
  PF_OutFlag_AUDIO_EFFECT_ONLY = static_cast<A_long>(1u << 31),
};

enum : PF_OutFlags2 {
  // This is a separate word from PF_OutFlags, and the same bit means something else in each: 1 <<
  // 10 is PIX_INDEPENDENT there and SUPPORTS_SMART_RENDER here. Both enums are plain integers, so
  // the compiler doesn't catch a flag put into the wrong word.
  PF_OutFlag2_NONE = 0,
  PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS = 1 << 0,
  PF_OutFlag2_I_USE_3D_CAMERA = 1 << 1,
  PF_OutFlag2_I_USE_3D_LIGHTS = 1 << 2,
  PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 1 << 3,
  PF_OutFlag2_I_AM_THREADSAFE = 1 << 4,
  PF_OutFlag2_CAN_COMBINE_WITH_DESTINATION = 1 << 5,
  PF_OutFlag2_DOESNT_NEED_EMPTY_PIXELS = 1 << 6,
  PF_OutFlag2_REVEALS_ZERO_ALPHA = 1 << 7,
  PF_OutFlag2_PRESERVES_FULLY_OPAQUE_PIXELS = 1 << 8,
  PF_OutFlag2_SUPPORTS_SMART_RENDER = 1 << 10,
  PF_OutFlag2_FLOAT_COLOR_AWARE = 1 << 12,
  PF_OutFlag2_I_USE_COLORSPACE_ENUMERATION = 1 << 13,
  PF_OutFlag2_I_AM_DEPRECATED = 1 << 14,
  PF_OutFlag2_PPRO_DO_NOT_CLONE_SEQUENCE_DATA_FOR_RENDER = 1 << 15,
  PF_OutFlag2_AUTOMATIC_WIDE_TIME_INPUT = 1 << 17,
  PF_OutFlag2_I_USE_TIMECODE = 1 << 18,
  PF_OutFlag2_DEPENDS_ON_UNREFERENCED_MASKS = 1 << 19,
  PF_OutFlag2_OUTPUT_IS_WATERMARKED = 1 << 20,
  PF_OutFlag2_I_MIX_GUID_DEPENDENCIES = 1 << 21,
  PF_OutFlag2_AE13_5_THREADSAFE = 1 << 22,
  PF_OutFlag2_SUPPORTS_GET_FLATTENED_SEQUENCE_DATA = 1 << 23,
  PF_OutFlag2_CUSTOM_UI_ASYNC_MANAGER = 1 << 24,
  PF_OutFlag2_SUPPORTS_GPU_RENDER_F32 = 1 << 25,
  PF_OutFlag2_SUPPORTS_THREADED_RENDERING = 1 << 27,
  PF_OutFlag2_MUTABLE_RENDER_SEQUENCE_DATA_SLOWER = 1 << 28,
};

// ---- pixels, rectangles and worlds -------------------------------------------------------

// Channels are alpha, red, green, blue at every depth.
struct PF_Pixel8 {
  // Arithmetic on these channels is promoted to int, so a sum of two can reach 510. It has to be
  // brought back to 0 ... 255 before it is stored, or it wraps.
  A_u_char alpha, red, green, blue;
};
using PF_Pixel = PF_Pixel8;
using PF_UnionablePixel = PF_Pixel8;

struct PF_Pixel16 {
  // The type could hold 65535, but full scale is PF_MAX_CHAN16, 32768. Scaling from 8 bits
  // therefore maps 255 to 32768, and a plain shift by 8 would give only 65280 >> 1 = 32640 after
  // halving.
  A_u_short alpha, red, green, blue;
};

struct PF_PixelFloat {
  // Float channels use 1.0 as full scale and aren't limited to it by their type, so values outside
  // 0 ... 1 and NaN are possible input.
  PF_FpShort alpha, red, green, blue;
};
using PF_Pixel32 = PF_PixelFloat;

struct PF_LRect {
  A_long left, top, right, bottom;
};
using PF_Rect = PF_LRect;
using PF_UnionableRect = PF_LRect;

struct PF_Point {
  // The horizontal coordinate comes first. Swapping the two changes neither size nor type, so only
  // the offset checks would notice.
  A_long h, v;
};

struct PF_RationalScale {
  A_long num;
  A_u_long den;
};

struct PF_SpecVersion {
  A_short major;
  A_short minor;
};

// One record describes an image both as a render buffer and as a layer parameter's value, which is
// why it carries the aliases PF_EffectWorld and PF_World and also a member of the parameter union.
struct PF_LayerDef {
  void* reserved0;
  void* reserved1;
  PF_WorldFlags world_flags;
  // The pixels have no type here. The same pointer serves all depths, so the format has to be
  // known before it is cast to a pixel record.
  PF_PixelPtr data;
  // The distance between rows is in bytes and may exceed width times the pixel size. To reach row
  // y, step y * rowbytes from data as a byte pointer, and cast after that.
  A_long rowbytes;
  A_long width;
  A_long height;
  PF_LRect extent_hint;
  void* platform_ref;
  A_long reserved_long1;
  void* reserved_long4;
  PF_RationalScale pix_aspect_ratio;
  void* reserved_long2;
  A_long origin_x;
  A_long origin_y;
  A_long reserved_long3;
  A_long dephault;
};
using PF_EffectWorld = PF_LayerDef;
using PF_World = PF_LayerDef;

// Opacity appears twice, as 8 bits and as 16 bits in opacitySu. Their scales differ, so one can't
// be copied into the other.
struct PF_CompositeMode {
  PF_TransferMode xfer;
  A_long rand_seed;
  A_u_char opacity;
  PF_Boolean rgb_only;
  A_u_short opacitySu;
};

// This type and the next appear only behind pointers in callback signatures, so a declaration
// without a body is enough for a caller that never builds one.
struct PF_MaskWorld;
struct PF_FloatMatrix;

// ---- sound (present in the records, never used by these effects) -------------------------

struct PF_SoundFormatInfo {
  PF_FpLong rateF;
  PF_SoundChannels num_channels;
  PF_SoundFormat format;
  PF_SoundSampleSize sample_size;
};

struct PF_SoundWorld {
  PF_SoundFormatInfo fi;
  A_long num_samples;
  // The samples are untyped. The format record in the same structure has to be consulted before
  // they can be read.
  void* dataP;
};

using PF_LayerAudio = void**;

// ---- parameters ----------------------------------------------------------------------

struct PF_SliderDef {
  // The value and its limits are integers of the same type, so they compare directly. The float
  // slider's value is a double and its limits are floats.
  PF_ParamValue value;
  A_char value_str[32];
  A_char value_desc[32];
  PF_ParamValue valid_min, valid_max;
  PF_ParamValue slider_min, slider_max;
  PF_ParamValue dephault;
};

struct PF_FloatSliderDef {
  // A double value is compared with float limits after these are widened. A limit of 0.1 is then
  // about 0.1000000015, so a value of exactly 0.1 counts as slightly below it.
  PF_FpLong value;
  PF_FpLong phase;
  A_char value_desc[32];
  PF_FpShort valid_min, valid_max;
  PF_FpShort slider_min, slider_max;
  PF_FpShort dephault;
  A_short precision;
  PF_ValueDisplayFlags display_flags;
  PF_FSliderFlags fs_flags;
  PF_FpShort curve_tolerance;
  // A one-byte boolean between two floats: the compiler adds 3 bytes behind it, and this padding
  // is part of the layout.
  PF_Boolean useExponent;
  PF_FpShort exponent;
};

struct PF_CheckBoxDef {
  PF_ParamValue value;
  PF_Boolean dephault;
  // The two reserved fields spell out the bytes between the default and the pointer, and so keep a
  // named place in the record.
  A_char reserved;
  A_short reserved1;
  union {
    // The union has a single member, so u.nameptr is the only way to reach it. The pointer is
    // stored, not the text, and the string has to stay alive for as long as anyone reads the
    // definition.
    const A_char* nameptr;
  } u;
};

struct PF_ColorDef {
  // The colour is held at 8 bits per channel whatever the depth of the image. PF_ColorParamSuite1
  // is the way to get it as floats.
  PF_Pixel8 value;
  PF_Pixel8 dephault;
};

struct PF_PopupDef {
  PF_ParamValue value;
  A_short num_choices;
  A_short dephault;
  union {
    // All the choices are in one string behind this pointer, and num_choices beside it tells how
    // many to expect. The two have to be changed together.
    const A_char* namesptr;
  } u;
};

// Kinds of parameter these effects never declare: only their size and alignment
// matter here, since they share the definition's union.
struct PF_FixedSliderDef {
  A_long layout[23];
};
struct PF_AngleDef {
  A_long layout[4];
};
struct PF_PointDef {
  A_long layout[5];
};
struct PF_ArbitraryDef {
  // Four pointers give 32 bytes at alignment 8. Eight A_longs would have the same size but only
  // alignment 4.
  void* layout[4];
};
struct PF_PathDef {
  A_long layout[3];
};
struct PF_ButtonDef {
  void* layout[2];
};
struct PF_Point3DDef {
  // Eight doubles give 64 bytes, again with 8-byte alignment.
  A_FpLong layout[8];
};

// All kinds of parameter share this storage. Its size is that of the largest member, the 120-byte
// layer record, so a new kind that is larger would lengthen every PF_ParamDef.
union PF_ParamDefUnion {
  PF_LayerDef ld;
  PF_SliderDef sd;
  PF_FixedSliderDef fd;
  PF_AngleDef ad;
  PF_CheckBoxDef bd;
  PF_ColorDef cd;
  PF_PointDef td;
  PF_PopupDef pd;
  PF_FloatSliderDef fs_d;
  PF_ArbitraryDef arb_d;
  PF_PathDef path_d;
  PF_ButtonDef button_d;
  PF_Point3DDef point3d_d;
};

struct PF_ParamDef {
  union {
    // The id and the change flags are the same four bytes, so writing one destroys the other.
    // Which of them is valid depends on when the definition is read.
    A_long id;
    PF_ChangeFlags change_flags;
  } uu;
  PF_ParamUIFlags ui_flags;
  A_short ui_width;
  A_short ui_height;
  PF_ParamType param_type;
  // A name of 31 characters fills the array with its terminator. Longer ones have to be cut before
  // the copy.
  A_char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
  PF_ParamFlags flags;
  A_long unused;
  PF_ParamDefUnion u;
};
using PF_ParamDefPtr = PF_ParamDef*;
using PF_ParamList = PF_ParamDef**;

// ---- the basic suite ---------------------------------------------------------------------

struct SPBasicSuite {
  // Acquiring a suite writes an untyped pointer to a table. The name and version given are the
  // only guide to which record it may be cast to.
  SPErr (*AcquireSuite)(const char* name, std::int32_t version, const void** suite);
  // A release takes the same name and version as the acquire and not the table pointer, so the
  // caller has to remember the pair. Each successful acquire needs one release.
  SPErr (*ReleaseSuite)(const char* name, std::int32_t version);
  SPBoolean (*IsEqual)(const char* token1, const char* token2);
  SPErr (*AllocateBlock)(std::size_t size, void** block);
  SPErr (*FreeBlock)(void* block);
  // The resized block is returned through a separate pointer, since it may move. After success the
  // old address must not be used.
  SPErr (*ReallocateBlock)(void* block, std::size_t new_size, void** new_block);
  SPErr (*Undefined)(void);
};

// ---- interaction and utility callbacks ------------------------------------------------------

struct PF_CustomUIInfo;

struct PF_InteractCallbacks {
  // The caller supplies the storage for the definition and the host fills it in. Times are
  // integers in units of 1 / time_scale second, so 50 at a scale of 25 is two seconds.
  PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                           A_u_long time_scale, PF_ParamDef* param);
  // Every successful checkout_param needs this call with the same definition, on error paths too.
  PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
  PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDefPtr def);
  // A non-zero result asks the effect to stop. Pass it on as the effect's own result, since it can
  // be the cancel code rather than an error.
  PF_Err (*abort)(PF_ProgPtr effect_ref);
  PF_Err (*progress)(PF_ProgPtr effect_ref, A_long current, A_long total);
  PF_Err (*register_ui)(PF_ProgPtr effect_ref, PF_CustomUIInfo* info);
  PF_Err (*checkout_layer_audio)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long start_time,
                                 A_long duration, A_u_long time_scale, PF_UFixed rate, A_long bytes_per_sample,
                                 A_long num_channels, A_long fmt_signed, PF_LayerAudio* audio);
  PF_Err (*checkin_layer_audio)(PF_ProgPtr effect_ref, PF_LayerAudio audio);
  PF_Err (*get_audio_data)(PF_ProgPtr effect_ref, PF_LayerAudio audio, PF_SndSamplePtr* data,
                           A_long* num_samples, PF_UFixed* rate, A_long* bytes_per_sample, A_long* num_channels,
                           A_long* fmt_signed);
  // Reserved pointers keep the table at its full 176 bytes. PF_InData embeds it by value, so
  // dropping them would move every later field of that record.
  void* reserved_str[3];
  void* reserved[10];
};

struct PF_ANSICallbacks {
  A_FpLong (*atan)(A_FpLong);
  A_FpLong (*atan2)(A_FpLong y, A_FpLong x);
  A_FpLong (*ceil)(A_FpLong);
  A_FpLong (*cos)(A_FpLong);
  A_FpLong (*exp)(A_FpLong);
  A_FpLong (*fabs)(A_FpLong);
  A_FpLong (*floor)(A_FpLong);
  A_FpLong (*fmod)(A_FpLong x, A_FpLong y);
  A_FpLong (*hypot)(A_FpLong x, A_FpLong y);
  A_FpLong (*log)(A_FpLong);
  A_FpLong (*log10)(A_FpLong);
  A_FpLong (*pow)(A_FpLong x, A_FpLong y);
  A_FpLong (*sin)(A_FpLong);
  A_FpLong (*sqrt)(A_FpLong);
  A_FpLong (*tan)(A_FpLong);
  // This entry is variadic, so the compiler can't check the arguments against the format. It takes
  // no buffer size either, and the caller has to provide enough room.
  int (*sprintf)(A_char* buffer, const A_char* format, ...);
  A_char* (*strcpy)(A_char* dest, const A_char* src);
  A_FpLong (*asin)(A_FpLong);
  A_FpLong (*acos)(A_FpLong);
  A_long ansi_procs[1];
};

struct PF_ColorCallbacks {
  // HLS and YIQ values are 16.16 fixed point, 65536 for 1.0, while the RGB side is an 8-bit pixel.
  // The reverse functions keep the order of source before destination.
  PF_Err (*RGBtoHLS)(PF_ProgPtr effect_ref, PF_Pixel* rgb, PF_Fixed* hls);
  PF_Err (*HLStoRGB)(PF_ProgPtr effect_ref, PF_Fixed* hls, PF_Pixel* rgb);
  PF_Err (*RGBtoYIQ)(PF_ProgPtr effect_ref, PF_Pixel* rgb, PF_Fixed* yiq);
  PF_Err (*YIQtoRGB)(PF_ProgPtr effect_ref, PF_Fixed* yiq, PF_Pixel* rgb);
  PF_Err (*Luminance)(PF_ProgPtr effect_ref, PF_Pixel* rgb, A_long* lum100);
  PF_Err (*Hue)(PF_ProgPtr effect_ref, PF_Pixel* rgb, A_long* hue);
  PF_Err (*Lightness)(PF_ProgPtr effect_ref, PF_Pixel* rgb, A_long* lightness);
  PF_Err (*Saturation)(PF_ProgPtr effect_ref, PF_Pixel* rgb, A_long* saturation);
};

struct PF_SampPB;
// Declared early because of a circle: the callbacks below take a pointer to PF_InData, and
// PF_InData holds a pointer to the callbacks.
struct PF_InData;
using PF_IteratePixel8Func = PF_Err (*)(void* refcon, A_long x, A_long y, PF_Pixel* in, PF_Pixel* out);
using PF_IteratePixel16Func = PF_Err (*)(void* refcon, A_long x, A_long y, PF_Pixel16* in, PF_Pixel16* out);
using PF_CallbackFunc = void* (*)(void);

struct PF_UtilCallbacks {
  PF_Err (*begin_sampling)(PF_ProgPtr effect_ref, PF_Quality qual, PF_ModeFlags mf, PF_SampPB* params);
  // Sample positions are 16.16 fixed point, so half a pixel is 32768. Coordinates beyond 32767
  // pixels don't fit.
  PF_Err (*subpixel_sample)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* params,
                            PF_Pixel* dst_pixel);
  PF_Err (*area_sample)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* params,
                        PF_Pixel* dst_pixel);
  // No signature is given, so the entry can't be called by accident without a cast.
  void* get_batch_func_is_deprecated;
  PF_Err (*end_sampling)(PF_ProgPtr effect_ref, PF_Quality qual, PF_ModeFlags mf, PF_SampPB* params);
  PF_Err (*composite_rect)(PF_ProgPtr effect_ref, PF_Rect* src_rect, A_long src_opacity,
                           PF_EffectWorld* source_wld, A_long dest_x, A_long dest_y, PF_Field field_rdr,
                           PF_XferMode xfer_mode, PF_EffectWorld* dest_wld);
  PF_Err (*blend)(PF_ProgPtr effect_ref, const PF_EffectWorld* src1, const PF_EffectWorld* src2, PF_Fixed ratio,
                  PF_EffectWorld* dst);
  PF_Err (*convolve)(PF_ProgPtr effect_ref, PF_EffectWorld* src, const PF_Rect* area, PF_KernelFlags flags,
                     A_long kernel_size, void* a_kernel, void* r_kernel, void* g_kernel, void* b_kernel,
                     PF_EffectWorld* dst);
  PF_Err (*copy)(PF_ProgPtr effect_ref, PF_EffectWorld* src, PF_EffectWorld* dst, PF_Rect* src_r, PF_Rect* dst_r);
  PF_Err (*fill)(PF_ProgPtr effect_ref, const PF_Pixel* color, const PF_Rect* dst_rect, PF_EffectWorld* world);
  PF_Err (*gaussian_kernel)(PF_ProgPtr effect_ref, A_FpLong k_radius, PF_KernelFlags flags, A_FpLong multiplier,
                            A_long* diameter, void* kernel);
  // Unlike most entries, the iterate family takes the whole PF_InData and not just effect_ref. The
  // refcon is handed unchanged to every call of the pixel function, which may run on several
  // threads, so anything written through it needs protection.
  PF_Err (*iterate)(PF_InData* in_data, A_long progress_base, A_long progress_final, PF_EffectWorld* src,
                    const PF_Rect* area, void* refcon, PF_IteratePixel8Func pix_fn, PF_EffectWorld* dst);
  PF_Err (*premultiply)(PF_ProgPtr effect_ref, A_long forward, PF_EffectWorld* dst);
  PF_Err (*premultiply_color)(PF_ProgPtr effect_ref, PF_EffectWorld* src, const PF_Pixel* color, A_long forward,
                              PF_EffectWorld* dst);
  PF_Err (*new_world)(PF_ProgPtr effect_ref, A_long width, A_long height, PF_NewWorldFlags flags,
                      PF_EffectWorld* world);
  // This is the counterpart of new_world, and each world made there is released here once.
  PF_Err (*dispose_world)(PF_ProgPtr effect_ref, PF_EffectWorld* world);
  PF_Err (*iterate_origin)(PF_InData* in_data, A_long progress_base, A_long progress_final, PF_EffectWorld* src,
                           const PF_Rect* area, const PF_Point* origin, void* refcon, PF_IteratePixel8Func pix_fn,
                           PF_EffectWorld* dst);
  PF_Err (*iterate_lut)(PF_InData* in_data, A_long progress_base, A_long progress_final, PF_EffectWorld* src,
                        const PF_Rect* area, A_u_char* a_lut, A_u_char* r_lut, A_u_char* g_lut, A_u_char* b_lut,
                        PF_EffectWorld* dst);
  PF_Err (*transfer_rect)(PF_ProgPtr effect_ref, PF_Quality quality, PF_ModeFlags m_flags, PF_Field field,
                          const PF_Rect* src_rec, const PF_EffectWorld* src_world, const PF_CompositeMode* comp_mode,
                          const PF_MaskWorld* mask_world, A_long dest_x, A_long dest_y, PF_EffectWorld* dst_world);
  PF_Err (*transform_world)(PF_ProgPtr effect_ref, PF_Quality quality, PF_ModeFlags m_flags, PF_Field field,
                            const PF_EffectWorld* src_world, const PF_CompositeMode* comp_mode,
                            const PF_MaskWorld* mask_world, const PF_FloatMatrix* matrices, A_long num_matrices,
                            PF_Boolean src2dst_matrix, const PF_Rect* dest_rect, PF_EffectWorld* dst_world);
  PF_Handle (*host_new_handle)(A_u_longlong size);
  // A handle is a pointer to a pointer, and the address of the block comes from this call. Use it
  // only until the matching unlock.
  void* (*host_lock_handle)(PF_Handle handle);
  void (*host_unlock_handle)(PF_Handle handle);
  void (*host_dispose_handle)(PF_Handle handle);
  PF_Err (*get_callback_addr)(PF_ProgPtr effect_ref, PF_Quality quality, PF_ModeFlags mode_flags,
                              PF_CallbackID which_callback, PF_CallbackFunc* fn_ptr);
  PF_Err (*app)(PF_ProgPtr effect_ref, A_long selector, ...);
  // These two tables are members and not pointers, so they are reached as utils->ansi.sin with a
  // dot. Their sizes are part of this table's layout.
  PF_ANSICallbacks ansi;
  PF_ColorCallbacks colorCB;
  PF_Err (*get_platform_data)(PF_ProgPtr effect_ref, PF_PlatDataID which, void* data);
  A_u_longlong (*host_get_handle_size)(PF_Handle handle);
  PF_Err (*iterate_origin_non_clip_src)(PF_InData* in_data, A_long progress_base, A_long progress_final,
                                        PF_EffectWorld* src, const PF_Rect* area, const PF_Point* origin,
                                        void* refcon, PF_IteratePixel8Func pix_fn, PF_EffectWorld* dst);
  // The inner function receives a thread index besides the iteration number. That lets it use one
  // scratch buffer per thread instead of locking, where the iteration number alone would not tell
  // which buffer is free.
  PF_Err (*iterate_generic)(A_long iterationsL, void* refconPV,
                            PF_Err (*fn_func)(void* refconPV, A_long thread_indexL, A_long i, A_long iterationsL));
  // The new size comes first, and the handle is passed by address because resizing may replace it.
  // Other copies of the handle are then stale.
  PF_Err (*host_resize_handle)(A_u_longlong new_sizeL, PF_Handle* handlePH);
  PF_Err (*subpixel_sample16)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* params,
                              PF_Pixel16* dst_pixel);
  PF_Err (*area_sample16)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* params,
                          PF_Pixel16* dst_pixel);
  PF_Err (*fill16)(PF_ProgPtr effect_ref, const PF_Pixel16* color, const PF_Rect* dst_rect, PF_EffectWorld* world);
  PF_Err (*premultiply_color16)(PF_ProgPtr effect_ref, PF_EffectWorld* src, const PF_Pixel16* color,
                                A_long forward, PF_EffectWorld* dst);
  PF_Err (*iterate16)(PF_InData* in_data, A_long progress_base, A_long progress_final, PF_EffectWorld* src,
                      const PF_Rect* area, void* refcon, PF_IteratePixel16Func pix_fn, PF_EffectWorld* dst);
  PF_Err (*iterate_origin16)(PF_InData* in_data, A_long progress_base, A_long progress_final,
                             PF_EffectWorld* src, const PF_Rect* area, const PF_Point* origin, void* refcon,
                             PF_IteratePixel16Func pix_fn, PF_EffectWorld* dst);
  PF_Err (*iterate_origin_non_clip_src16)(PF_InData* in_data, A_long progress_base, A_long progress_final,
                                          PF_EffectWorld* src, const PF_Rect* area, const PF_Point* origin,
                                          void* refcon, PF_IteratePixel16Func pix_fn, PF_EffectWorld* dst);
  PF_Err (*get_pixel_data8)(PF_EffectWorld* world, PF_PixelPtr pixels, PF_Pixel8** pixPP);
  PF_Err (*get_pixel_data16)(PF_EffectWorld* world, PF_PixelPtr pixels, PF_Pixel16** pixPP);
  A_long reserved[1];
};

// ---- in and out data ---------------------------------------------------------------------

struct PF_InData {
  // Reached as in_data->inter.abort, with a dot, because the table is embedded. The utility
  // callbacks are behind a pointer, in_data->utils->copy.
  PF_InteractCallbacks inter;
  PF_UtilCallbacks* utils;
  PF_ProgPtr effect_ref;
  PF_Quality quality;
  PF_SpecVersion version;
  A_long serial_num;
  A_long appl_id;
  A_long num_params;
  A_long reserved;
  A_long what_cpu;
  A_long what_fpu;
  A_long current_time;
  A_long time_step;
  A_long total_time;
  A_long local_time_step;
  // The scale is unsigned while the times above are signed. Dividing a negative time by it in
  // integers would convert the time to a huge positive number, so convert to double first.
  A_u_long time_scale;
  PF_Field field;
  PF_Fixed shutter_angle;
  A_long width;
  A_long height;
  PF_LRect extent_hint;
  A_long output_origin_x;
  A_long output_origin_y;
  // The scale is a ratio, num / den, separately for each axis. At half resolution it is 1/2, and a
  // length given in full-size pixels has to be multiplied by it to match the buffer.
  PF_RationalScale downsample_x;
  PF_RationalScale downsample_y;
  PF_RationalScale pixel_aspect_ratio;
  PF_InFlags in_flags;
  // The three handles hold effect data of different lifetimes: the whole session, one applied
  // effect, and one frame. PF_OutData has fields of the same names for handing them back.
  PF_Handle global_data;
  PF_Handle sequence_data;
  PF_Handle frame_data;
  A_long start_sampL;
  A_long dur_sampL;
  A_long total_sampL;
  PF_SoundWorld src_snd;
  // The starting point for every named suite further down: AcquireSuite is called through this
  // pointer.
  SPBasicSuite* pica_basicP;
  A_long pre_effect_source_origin_x;
  A_long pre_effect_source_origin_y;
  PF_Fixed shutter_phase;
};

struct PF_OutData {
  A_u_long my_version;
  A_char name[PF_MAX_EFFECT_NAME_LEN + 1];
  PF_Handle global_data;
  A_long num_params;
  PF_Handle sequence_data;
  A_long flat_sdata_size;
  PF_Handle frame_data;
  A_long width;
  A_long height;
  PF_Point origin;
  PF_OutFlags out_flags;
  // Room for 255 characters and a terminator. The text goes together with
  // PF_OutFlag_DISPLAY_ERROR_MESSAGE in out_flags.
  A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
  A_long start_sampL;
  A_long dur_sampL;
  PF_SoundWorld dest_snd;
  PF_OutFlags2 out_flags2;
};

// ---- smart render ------------------------------------------------------------------------

struct PF_RenderRequest {
  PF_LRect rect;
  PF_Field field;
  PF_ChannelMask channel_mask;
  PF_Boolean preserve_rgb_of_zero_alpha;
  char unused[3];
  A_long reserved[4];
};

struct PF_CheckoutResult {
  // result_rect describes what this checkout yields, and max_result_rect the largest area the
  // layer could give. The first may be empty, so check it before dividing by or allocating from
  // its size.
  PF_LRect result_rect;
  PF_LRect max_result_rect;
  PF_RationalScale par;
  PF_Boolean solid;
  PF_Boolean reservedB[3];
  A_long ref_width;
  A_long ref_height;
  A_long reserved[6];
};

struct PF_PreRenderInput {
  PF_RenderRequest output_request;
  // Bits per channel: 8, 16 or 32. This is the number that picks among the three pixel records.
  short bitdepth;
  const void* gpu_data;
  PF_GPU_Framework what_gpu;
  A_u_long device_index;
};

using PF_DeletePreRenderDataFunc = void (*)(void* pre_render_data);

struct PF_PreRenderOutput {
  PF_LRect result_rect;
  PF_LRect max_result_rect;
  PF_Boolean solid;
  PF_Boolean reserved;
  PF_RenderOutputFlags flags;
  // Data made in the pre-render step is left here and comes back as pre_render_data of
  // PF_SmartRenderInput. The function stored beside it frees it, so it must match the way the data
  // was allocated. A pointer to a local variable would be dead by then.
  void* pre_render_data;
  PF_DeletePreRenderDataFunc delete_pre_render_data_func;
};

struct PF_PreRenderCallbacks {
  // The effect chooses checkout_id, and the render step uses that number, not the parameter index,
  // to fetch the pixels. Two checkouts of one layer at different times therefore need different
  // ids.
  PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_id,
                           const PF_RenderRequest* req, A_long what_time, A_long time_step, A_u_long time_scale,
                           PF_CheckoutResult* result);
  // The bytes of the buffer are mixed into the identity of the cached frame. Padding bytes in a
  // struct count as well, so clear them, or equal settings would look different.
  PF_Err (*GuidMixInPtr)(PF_ProgPtr effect_ref, A_u_long buf_sizeLu, const void* buf);
};

struct PF_PreRenderExtra {
  PF_PreRenderInput* input;
  PF_PreRenderOutput* output;
  PF_PreRenderCallbacks* cb;
};

struct PF_SmartRenderInput {
  PF_RenderRequest output_request;
  short bitdepth;
  void* pre_render_data;
  const void* gpu_data;
  PF_GPU_Framework what_gpu;
  A_u_long device_index;
};

struct PF_SmartRenderCallbacks {
  // The id must be one used with checkout_layer in the pre-render step. The result is a pointer to
  // a world and not a copy of one.
  PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_id, PF_EffectWorld** pixels);
  // Pixels are returned by id, and the world pointer must not be used afterwards.
  PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_id);
  PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld** output);
};

struct PF_SmartRenderExtra {
  PF_SmartRenderInput* input;
  PF_SmartRenderCallbacks* cb;
};

// ---- PF suites -----------------------------------------------------------------------------

#define kPFHandleSuite "PF Handle Suite"
// The 64-bit handle suite: its version number is 2, its record keeps the name 1.
#define kPFHandleSuiteVersion1 2
// The six entries repeat the handle functions of PF_UtilCallbacks with the same signatures, but
// here they are contiguous. There the size query and the resize lie apart from the other four.
struct PF_HandleSuite1 {
  PF_Handle (*host_new_handle)(A_HandleSize size);
  void* (*host_lock_handle)(PF_Handle handle);
  void (*host_unlock_handle)(PF_Handle handle);
  void (*host_dispose_handle)(PF_Handle handle);
  A_HandleSize (*host_get_handle_size)(PF_Handle handle);
  PF_Err (*host_resize_handle)(A_HandleSize new_size, PF_Handle* handle);
};

#define kPFWorldSuite "PF World Suite"
// Both versions share the suite's name, so the number alone decides which table comes back.
// Version 1 goes with PF_WorldSuite1, version 2 with PF_WorldSuite2.
#define kPFWorldSuiteVersion1 1
#define kPFWorldSuiteVersion2 2
struct PF_WorldSuite1 {
  PF_Err (*new_world)(PF_ProgPtr effect_ref, A_long width, A_long height, PF_NewWorldFlags flags,
                      PF_EffectWorld* world);
  PF_Err (*dispose_world)(PF_ProgPtr effect_ref, PF_EffectWorld* world);
};
struct PF_WorldSuite2 {
  // The fourth argument is a clear flag here but a set of flags in version 1, and a pixel format
  // follows. A call through the wrong record would pass the world pointer in the format's place.
  PF_Err (*PF_NewWorld)(PF_ProgPtr effect_ref, A_long width, A_long height, PF_Boolean clear_pix,
                        PF_PixelFormat pixel_format, PF_EffectWorld* world);
  PF_Err (*PF_DisposeWorld)(PF_ProgPtr effect_ref, PF_EffectWorld* world);
  PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld* world, PF_PixelFormat* pixel_format);
};

#define kPFColorParamSuite "PF ColorParamSuite"
#define kPFColorParamSuiteVersion1 1
struct PF_ColorParamSuite1 {
  // It takes the whole parameter definition, not its PF_ColorDef, and writes a float pixel
  // supplied by the caller.
  PF_Err (*PF_GetFloatingPointColorFromColorDef)(PF_ProgPtr effect_ref, const PF_ParamDef* color_def,
                                                 PF_PixelFloat* fp_color);
};

// One parameter block serves all three depths: src and mask0 don't say how deep their pixels are,
// and the caller has to choose the sampling suite that fits.
struct PF_SampPB {
  PF_Fixed x_radius;
  PF_Fixed y_radius;
  PF_Fixed area;
  PF_EffectWorld* src;
  PF_SampleEdgeBehav samp_behave;
  A_long allow_asynch;
  A_long motion_blur;
  PF_CompositeMode comp_mode;
  PF_PixelPtr mask0;
  A_u_char* fcm_table;
  A_u_char* fcd_table;
  A_long reserved[8];
};

#define kPFSampling8Suite "PF Sampling8 Suite"
#define kPFSampling16Suite "PF Sampling16 Suite"
#define kPFSamplingFloatSuite "PF SamplingFloat Suite"
// All three sampling suites use this version number and differ by name. Their tables have equal
// shape, so a mixed-up name would compile and write pixels of the wrong size.
#define kPFSamplingSuiteVersion1 1
struct PF_Sampling8Suite1 {
  PF_Err (*nn_sample)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* params,
                      PF_Pixel* dst_pixel);
  PF_Err (*subpixel_sample)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* params,
                            PF_Pixel* dst_pixel);
  PF_Err (*area_sample)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* params,
                        PF_Pixel* dst_pixel);
};
struct PF_Sampling16Suite1 {
  PF_Err (*nn_sample16)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* params,
                        PF_Pixel16* dst_pixel);
  PF_Err (*subpixel_sample16)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* params,
                              PF_Pixel16* dst_pixel);
  PF_Err (*area_sample16)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* params,
                          PF_Pixel16* dst_pixel);
};
struct PF_SamplingFloatSuite1 {
  PF_Err (*nn_sample_float)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* params,
                            PF_PixelFloat* dst_pixel);
  PF_Err (*subpixel_sample_float)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* params,
                                  PF_PixelFloat* dst_pixel);
  PF_Err (*area_sample_float)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* params,
                              PF_PixelFloat* dst_pixel);
};

// ---- AEGP suites -----------------------------------------------------------------------------

using AEGP_PluginID = A_long;
// The leading types here stay incomplete. Worlds are double pointers to such types, so a world
// handle can't be mistaken for a PF_EffectWorld pointer without a cast.
struct _AEGP_GlobalRefcon;
using AEGP_GlobalRefcon = _AEGP_GlobalRefcon*;
struct _AEGP_World;
using AEGP_WorldH = _AEGP_World**;
struct _AEGP_PlatformWorld;
using AEGP_PlatformWorldH = _AEGP_PlatformWorld**;
struct AEGP_ErrReportState;

// Records that only appear in utility entries these effects never call; the host
// defines functions of those signatures, so they need a complete type.
struct AEGP_ColorVal {
  A_FpLong alpha, red, green, blue;
};
// This record is passed by value in AEGP_ConvertHSFRatioToFpLong, so its size and field types also
// decide how the argument travels, not just how it lies in memory.
struct A_Ratio {
  A_long num;
  A_u_long den;
};

using AEGP_WorldType = A_long;
enum : AEGP_WorldType {
  // The values are a running number and not a bit depth: 16-bit worlds are type 2. A depth has to
  // be translated before it is passed on.
  AEGP_WorldType_NONE = 0,
  AEGP_WorldType_8 = 1,
  AEGP_WorldType_16 = 2,
  AEGP_WorldType_32 = 3,
};

#define kAEGPUtilitySuite "AEGP Utility Suite"
// Version 7 of the utility suite is the record named 3.
#define kAEGPUtilitySuiteVersion3 7
// Entries are found by position alone. The ones that are never called still have to stand here, or
// those behind them, such as the two log writers at the end, would shift.
struct AEGP_UtilitySuite3 {
  A_Err (*AEGP_ReportInfo)(AEGP_PluginID plugin_id, const A_char* info);
  A_Err (*AEGP_GetDriverPluginInitFuncVersion)(A_short* major, A_short* minor);
  A_Err (*AEGP_GetDriverImplementationVersion)(A_short* major, A_short* minor);
  A_Err (*AEGP_StartQuietErrors)(AEGP_ErrReportState* state);
  A_Err (*AEGP_EndQuietErrors)(A_Boolean report_quieted, AEGP_ErrReportState* state);
  A_Err (*AEGP_StartUndoGroup)(const A_char* undo_name);
  A_Err (*AEGP_EndUndoGroup)(void);
  A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon global_refcon, const A_char* plugin_name,
                                 AEGP_PluginID* plugin_id);
  A_Err (*AEGP_GetMainHWND)(void* main_hwnd);
  A_Err (*AEGP_ShowHideAllFloaters)(A_Boolean include_tool_pal);
  A_Err (*AEGP_PaintPalGetForeColor)(AEGP_ColorVal* fore_color);
  A_Err (*AEGP_PaintPalGetBackColor)(AEGP_ColorVal* back_color);
  A_Err (*AEGP_PaintPalSetForeColor)(const AEGP_ColorVal* fore_color);
  A_Err (*AEGP_PaintPalSetBackColor)(const AEGP_ColorVal* back_color);
  A_Err (*AEGP_CharPalGetFillColor)(A_Boolean* is_defined, AEGP_ColorVal* fill_color);
  A_Err (*AEGP_CharPalGetStrokeColor)(A_Boolean* is_defined, AEGP_ColorVal* stroke_color);
  A_Err (*AEGP_CharPalSetFillColor)(const AEGP_ColorVal* fill_color);
  A_Err (*AEGP_CharPalSetStrokeColor)(const AEGP_ColorVal* stroke_color);
  A_Err (*AEGP_CharPalIsFillColorUIFrontmost)(A_Boolean* is_frontmost);
  A_Err (*AEGP_ConvertFpLongToHSFRatio)(A_FpLong number, A_Ratio* ratio);
  // The ratio goes in by value and the number comes out through the pointer, the reverse of the
  // entry before it.
  A_Err (*AEGP_ConvertHSFRatioToFpLong)(A_Ratio ratio, A_FpLong* number);
  A_Err (*AEGP_CauseIdleRoutinesToBeCalled)(void);
  A_Err (*AEGP_GetSuppressInteractiveUI)(A_Boolean* ui_is_suppressed);
  A_Err (*AEGP_WriteToOSConsole)(const A_char* text);
  A_Err (*AEGP_WriteToDebugLog)(const A_char* subsystem, const A_char* event_type, const A_char* info);
};

#define kAEGPWorldSuite "AEGP World Suite"
#define kAEGPWorldSuiteVersion2 2
struct AEGP_WorldSuite2 {
  A_Err (*AEGP_New)(AEGP_PluginID plugin_id, AEGP_WorldType type, A_long width, A_long height,
                    AEGP_WorldH* world);
  A_Err (*AEGP_Dispose)(AEGP_WorldH world);
  A_Err (*AEGP_GetType)(AEGP_WorldH world, AEGP_WorldType* type);
  A_Err (*AEGP_GetSize)(AEGP_WorldH world, A_long* width, A_long* height);
  // The row length is unsigned here but signed in PF_LayerDef. Convert it before using it in
  // pointer arithmetic with negative row numbers.
  A_Err (*AEGP_GetRowBytes)(AEGP_WorldH world, A_u_long* row_bytes);
  // There are base address entries for 8 and 16 bits and none for float. AEGP_FillOutPFEffectWorld
  // gives an ordinary world record for the handle instead.
  A_Err (*AEGP_GetBaseAddr8)(AEGP_WorldH world, PF_Pixel8** base_addr);
  A_Err (*AEGP_GetBaseAddr16)(AEGP_WorldH world, PF_Pixel16** base_addr);
  A_Err (*AEGP_FillOutPFEffectWorld)(AEGP_WorldH world, PF_EffectWorld* pf_world);
  A_Err (*AEGP_FastBlur)(A_FpLong radius, PF_ModeFlags mode, PF_Quality quality, AEGP_WorldH world);
  A_Err (*AEGP_NewPlatformWorld)(AEGP_PluginID plugin_id, AEGP_WorldType type, A_long width, A_long height,
                                 AEGP_PlatformWorldH* world);
  A_Err (*AEGP_DisposePlatformWorld)(AEGP_PlatformWorldH world);
  A_Err (*AEGP_NewReferenceFromPlatformWorld)(AEGP_PluginID plugin_id, AEGP_PlatformWorldH platform_world,
                                              AEGP_WorldH* world);
};

// ---- the one export -----------------------------------------------------------------------

using PF_EntryPointFunc = PF_Err (*)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamList params,
                                     PF_LayerDef* output, void* extra);

}  // extern "C"

// The host's version word: major version in bits 19..21 and, above 7, 26..29.
#define PF_VERSION(vers, subvers, bugvers, stage, build)                                                      \
  ((((unsigned(vers)) & 0x7u) << 19) | ((((unsigned(vers)) >> 3) & 0xFu) << 26) |                            \
   (((unsigned(subvers)) & 0xFu) << 15) | (((unsigned(bugvers)) & 0xFu) << 11) | (((unsigned(stage)) & 0x3u) << 9) | \
   ((unsigned(build)) & 0x1FFu))
enum { PF_Stage_DEVELOP = 0, PF_Stage_ALPHA = 1, PF_Stage_BETA = 2, PF_Stage_RELEASE = 3 };

#include "frame/host_abi_check.h"

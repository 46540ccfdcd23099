// The compositing host's effect interface, as far as the QZ plug-ins use it.
//
// Written for this project from the interface the plug-ins rely on; the names are
// the host's own so that effect code reads like any other effect of that host. It
// is the only header that both the plug-ins and the project's host include.
#pragma once

#include <cstdint>

#if defined(_WIN32)
#define QZ_ENTRY_EXPORT extern "C" __declspec(dllexport)
#else
#define QZ_ENTRY_EXPORT extern "C" __attribute__((visibility("default")))
#endif

extern "C" {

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
using A_HandleSize = std::uint64_t;

using PF_Err = A_long;
using PF_Boolean = A_Boolean;
using PF_FpLong = A_FpLong;
using PF_FpShort = A_FpShort;
using PF_Fixed = A_long;  // 16.16 fixed point
using PF_ParamIndex = A_long;
using PF_ParamValue = A_long;
using PF_ProgPtr = void*;
using PF_Handle = void**;
using SPErr = A_long;

enum : PF_Err {
  PF_Err_NONE = 0,
  PF_Err_OUT_OF_MEMORY = 4,
  PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
  PF_Err_INVALID_INDEX = 513,
  PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
  PF_Err_INVALID_CALLBACK = 515,
  PF_Err_BAD_CALLBACK_PARAM = 516,
};

using PF_Cmd = A_long;
enum : PF_Cmd {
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
  PF_Cmd_SMART_PRE_RENDER = 23,
  PF_Cmd_SMART_RENDER = 24,
  PF_Cmd_QUERY_DYNAMIC_FLAGS = 30,
};

// ---- pixels and worlds ------------------------------------------------------

struct PF_Pixel8 {
  A_u_char alpha, red, green, blue;
};
using PF_Pixel = PF_Pixel8;

struct PF_Pixel16 {
  A_u_short alpha, red, green, blue;
};

struct PF_PixelFloat {
  PF_FpShort alpha, red, green, blue;
};

struct PF_LRect {
  A_long left, top, right, bottom;
};
using PF_Rect = PF_LRect;

struct PF_Point {
  A_long h, v;
};

using PF_WorldFlags = A_long;
enum : PF_WorldFlags {
  PF_WorldFlag_DEEP = 1 << 0,
  PF_WorldFlag_WRITEABLE = 1 << 1,
};

struct PF_EffectWorld {
  PF_WorldFlags world_flags;
  void* data;
  A_long rowbytes;
  A_long width;
  A_long height;
  PF_LRect extent_hint;
  void* platform_ref;
};
using PF_LayerDef = PF_EffectWorld;

using PF_PixelFormat = A_long;
constexpr PF_PixelFormat fourCharCode(const char (&c)[5]) {
  return static_cast<PF_PixelFormat>((std::uint32_t(std::uint8_t(c[0])) << 24) |
                                     (std::uint32_t(std::uint8_t(c[1])) << 16) |
                                     (std::uint32_t(std::uint8_t(c[2])) << 8) |
                                     std::uint32_t(std::uint8_t(c[3])));
}
constexpr PF_PixelFormat PF_PixelFormat_ARGB32 = fourCharCode("argb");
constexpr PF_PixelFormat PF_PixelFormat_ARGB64 = fourCharCode("ae16");
constexpr PF_PixelFormat PF_PixelFormat_ARGB128 = fourCharCode("ae32");
constexpr PF_PixelFormat PF_PixelFormat_INVALID = fourCharCode("badf");

using PF_Quality = A_long;
enum : PF_Quality { PF_Quality_LO = 0, PF_Quality_HI = 1 };

using PF_ModeFlags = A_long;
enum : PF_ModeFlags { PF_MF_Alpha_PREMUL = 0, PF_MF_Alpha_STRAIGHT = 1 };

// ---- parameters ---------------------------------------------------------------

constexpr int PF_MAX_EFFECT_PARAM_NAME_LEN = 31;
constexpr int PF_MAX_EFFECT_MSG_LEN = 255;

using PF_ParamType = A_long;
enum : PF_ParamType {
  PF_Param_LAYER = 0,
  PF_Param_SLIDER = 1,
  PF_Param_CHECKBOX = 4,
  PF_Param_COLOR = 5,
  PF_Param_POPUP = 7,
  PF_Param_FLOAT_SLIDER = 10,
  PF_Param_GROUP_START = 13,
  PF_Param_GROUP_END = 14,
};

using PF_ParamFlags = A_long;
enum : PF_ParamFlags { PF_ParamFlag_START_COLLAPSED = 0x20 };

struct PF_SliderDef {
  PF_ParamValue value;
  A_char value_str[32];
  A_char value_desc[32];
  PF_ParamValue valid_min, valid_max;
  PF_ParamValue slider_min, slider_max;
  PF_ParamValue dephault;
};

struct PF_FloatSliderDef {
  PF_FpLong value;
  PF_FpLong phase;
  A_char value_desc[32];
  PF_FpShort valid_min, valid_max;
  PF_FpShort slider_min, slider_max;
  PF_FpShort dephault;
  A_short precision;
  A_short display_flags;
  A_u_long fs_flags;
  PF_FpShort curve_tolerance;
};

struct PF_CheckBoxDef {
  PF_ParamValue value;
  PF_Boolean dephault;
  A_char reserved[3];
  union {
    const A_char* nameptr;
  } u;
};

struct PF_ColorDef {
  PF_Pixel8 value;
  PF_Pixel8 dephault;
};

struct PF_PopupDef {
  PF_ParamValue value;
  A_short num_choices;
  A_short dephault;
  union {
    const A_char* namesptr;
  } u;
};

union PF_ParamDefUnion {
  PF_LayerDef ld;
  PF_SliderDef sd;
  PF_FloatSliderDef fs_d;
  PF_CheckBoxDef bd;
  PF_ColorDef cd;
  PF_PopupDef pd;
};

struct PF_ParamDef {
  union {
    A_long id;
  } uu;
  PF_ParamType param_type;
  A_char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
  A_long ui_flags;
  A_short ui_width;
  A_short ui_height;
  PF_ParamFlags flags;
  PF_ParamDefUnion u;
};
using PF_ParamList = PF_ParamDef**;

// ---- callbacks and suites -----------------------------------------------------

struct SPBasicSuite {
  SPErr (*AcquireSuite)(const char* name, A_long version, const void** suite);
  SPErr (*ReleaseSuite)(const char* name, A_long version);
};

struct PF_InteractCallbacks {
  PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time,
                           A_long time_step, A_u_long time_scale, PF_ParamDef* param);
  PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
  PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDef* def);
};

struct PF_ANSICallbacks {
  A_long (*sprintf)(A_char* buffer, const A_char* format, ...);
  A_char* (*strcpy)(A_char* dest, const A_char* src);
};

struct PF_UtilCallbacks {
  PF_Err (*copy)(PF_ProgPtr effect_ref, PF_EffectWorld* src, PF_EffectWorld* dst,
                 PF_Rect* src_r, PF_Rect* dst_r);
  PF_ANSICallbacks ansi;
};

struct PF_SpecVersion {
  A_short major;
  A_short minor;
};

struct PF_InData {
  PF_InteractCallbacks inter;
  PF_UtilCallbacks* utils;
  PF_ProgPtr effect_ref;
  PF_Quality quality;
  PF_SpecVersion version;
  A_long serial_num;
  A_long appl_id;
  A_long num_params;
  A_long current_time;
  A_long time_step;
  A_long total_time;
  A_u_long time_scale;
  A_long width, height;
  PF_Handle global_data;
  PF_Handle sequence_data;
  PF_Handle frame_data;
  SPBasicSuite* pica_basicP;
};

using PF_OutFlags = A_long;
using PF_OutFlags2 = A_long;
enum : PF_OutFlags {
  PF_OutFlag_USE_OUTPUT_EXTENT = 1 << 6,
  PF_OutFlag_I_EXPAND_BUFFER = 1 << 9,
  PF_OutFlag_PIX_INDEPENDENT = 1 << 10,
  PF_OutFlag_DISPLAY_ERROR_MESSAGE = 1 << 15,
  PF_OutFlag_DEEP_COLOR_AWARE = 1 << 25,
};
enum : PF_OutFlags2 {
  PF_OutFlag2_SUPPORTS_QUERY_DYNAMIC_FLAGS = 1 << 0,
  PF_OutFlag2_PARAM_GROUP_START_COLLAPSED_FLAG = 1 << 3,
  PF_OutFlag2_DOESNT_NEED_EMPTY_PIXELS = 1 << 6,
  PF_OutFlag2_SUPPORTS_SMART_RENDER = 1 << 10,
  PF_OutFlag2_FLOAT_COLOR_AWARE = 1 << 12,
};

struct PF_OutData {
  A_u_long my_version;
  A_char name[32];
  PF_Handle global_data;
  A_long num_params;
  PF_Handle sequence_data;
  A_long flat_sdata_size;
  PF_Handle frame_data;
  A_long width, height;
  PF_Point origin;
  PF_OutFlags out_flags;
  A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
  PF_OutFlags2 out_flags2;
};

// ---- smart render ---------------------------------------------------------------

struct PF_RenderRequest {
  PF_LRect rect;
  A_long field;
  A_long channel_mask;
  PF_Boolean preserve_rgb_of_zero_alpha;
  A_char unused[3];
  A_long reserved[4];
};

struct PF_RationalScale {
  A_long num;
  A_u_long den;
};

struct PF_CheckoutResult {
  PF_LRect result_rect;
  PF_LRect max_result_rect;
  PF_RationalScale par;
  A_long solid;
  PF_Boolean reservedB[3];
  A_long ref_width;
  A_long ref_height;
};

struct PF_PreRenderInput {
  PF_RenderRequest output_request;
  A_short bitdepth;
};

using PF_DeletePreRenderDataFunc = void (*)(void* pre_render_data);

struct PF_PreRenderOutput {
  PF_LRect result_rect;
  PF_LRect max_result_rect;
  PF_Boolean solid;
  PF_Boolean reserved;
  A_short flags;
  void* pre_render_data;
  PF_DeletePreRenderDataFunc delete_pre_render_data_func;
};

struct PF_PreRenderCallbacks {
  PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_id,
                           const PF_RenderRequest* req, A_long what_time, A_long time_step,
                           A_u_long time_scale, PF_CheckoutResult* result);
};

struct PF_PreRenderExtra {
  PF_PreRenderInput* input;
  PF_PreRenderOutput* output;
  PF_PreRenderCallbacks* cb;
};

struct PF_SmartRenderInput {
  PF_RenderRequest output_request;
  A_short bitdepth;
  void* pre_render_data;
};

struct PF_SmartRenderCallbacks {
  PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_id,
                                  PF_EffectWorld** pixels);
  PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_id);
  PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld** output);
};

struct PF_SmartRenderExtra {
  PF_SmartRenderInput* input;
  PF_SmartRenderCallbacks* cb;
};

// ---- suites ---------------------------------------------------------------------

#define kPFHandleSuite "PF Handle Suite"
#define kPFHandleSuiteVersion2 2
struct PF_HandleSuite2 {
  PF_Handle (*host_new_handle)(A_HandleSize size);
  void* (*host_lock_handle)(PF_Handle handle);
  void (*host_unlock_handle)(PF_Handle handle);
  void (*host_dispose_handle)(PF_Handle handle);
  A_HandleSize (*host_get_handle_size)(PF_Handle handle);
};

#define kPFWorldSuite "PF World Suite"
#define kPFWorldSuiteVersion2 2
struct PF_WorldSuite2 {
  PF_Err (*PF_GetPixelFormat)(const PF_EffectWorld* world, PF_PixelFormat* format);
};

#define kPFColorParamSuite "PF ColorParamSuite"
#define kPFColorParamSuiteVersion1 1
struct PF_ColorParamSuite1 {
  PF_Err (*PF_GetFloatingPointColorFromColorDef)(PF_ProgPtr effect_ref, const PF_ParamDef* color_def,
                                                 PF_PixelFloat* fp_color);
};

struct PF_SampPB {
  PF_Fixed x_radius;
  PF_Fixed y_radius;
  PF_Fixed area;
  PF_EffectWorld* src;
  A_long samp_behave;
  A_long allow_asynch;
  A_long motion_blur;
  A_long comp_mode;
  void* comp_pixel;
  A_long reserved[8];
};

#define kPFSampling8Suite "PF Sampling8 Suite"
#define kPFSampling16Suite "PF Sampling16 Suite"
#define kPFSamplingFloatSuite "PF SamplingFloat Suite"
#define kPFSamplingSuiteVersion1 1
struct PF_Sampling8Suite1 {
  PF_Err (*subpixel_sample)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y, const PF_SampPB* params,
                            PF_Pixel8* dst_pixel);
};
struct PF_Sampling16Suite1 {
  PF_Err (*subpixel_sample16)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y,
                              const PF_SampPB* params, PF_Pixel16* dst_pixel);
};
struct PF_SamplingFloatSuite1 {
  PF_Err (*subpixel_sample_float)(PF_ProgPtr effect_ref, PF_Fixed x, PF_Fixed y,
                                  const PF_SampPB* params, PF_PixelFloat* dst_pixel);
};

using AEGP_PluginID = A_long;
using AEGP_GlobalRefcon = void*;
struct _AEGP_WorldRec;
using AEGP_WorldH = _AEGP_WorldRec*;

using AEGP_WorldType = A_long;
enum : AEGP_WorldType {
  AEGP_WorldType_NONE = 0,
  AEGP_WorldType_8 = 1,
  AEGP_WorldType_16 = 2,
  AEGP_WorldType_32 = 3,
};

#define kAEGPUtilitySuite "AEGP Utility Suite"
#define kAEGPUtilitySuiteVersion7 7
struct AEGP_UtilitySuite7 {
  A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon global_refcon, const A_char* plugin_name,
                                 AEGP_PluginID* plugin_id);
};

#define kAEGPWorldSuite "AEGP World Suite"
#define kAEGPWorldSuiteVersion2 2
struct AEGP_WorldSuite2 {
  A_Err (*AEGP_New)(AEGP_PluginID plugin_id, AEGP_WorldType type, A_long width, A_long height,
                    AEGP_WorldH* world);
  A_Err (*AEGP_Dispose)(AEGP_WorldH world);
  A_Err (*AEGP_FillOutPFEffectWorld)(AEGP_WorldH world, PF_EffectWorld* pf_world);
  A_Err (*AEGP_FastBlur)(A_FpLong radius, PF_ModeFlags mode, PF_Quality quality, AEGP_WorldH world);
};

// ---- the one export -----------------------------------------------------------------

using PF_EntryPointFunc = PF_Err (*)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                     PF_ParamDef* params[], PF_LayerDef* output, void* extra);

}  // extern "C"

#define PF_VERSION(vers, subvers, bugvers, stage, build)                                        \
  ((((vers)&0x7u) << 19) | (((subvers)&0xFu) << 15) | (((bugvers)&0xFu) << 11) | (((stage)&0x3u) << 9) | \
   ((build)&0x1FFu))
enum { PF_Stage_DEVELOP = 0, PF_Stage_ALPHA = 1, PF_Stage_BETA = 2, PF_Stage_RELEASE = 3 };

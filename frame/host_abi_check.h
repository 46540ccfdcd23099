// The host's binary layout, pinned: every size, alignment and field offset of
// the records that cross the boundary, and the constants whose values matter.
// A change of layout fails the build on every platform, the Windows one too.
// The numbers are the host's own for a 64-bit plug-in.
#pragma once

#include <cstddef>

#include "frame/host_api.h"

// Compares the plug-in's view of the host's records with literal numbers while compiling, and
// leaves no code or data behind, so including the header is enough to run the check. One macro
// tests a record's size and alignment and the other a field's offset. Records that sit inside
// others by value are tested separately, so a nested size can be followed into its container: the
// 176 bytes of PF_InteractCallbacks are why utils comes at 176 in PF_InData. Plain asserts on
// basic types and constants close the list. Both macros are undefined at the end, so new checks
// belong above that point.
#define QZ_ABI_SIZE(type, size, align)                                     \
  static_assert(sizeof(type) == (size), #type " must be " #size " bytes"); \
  static_assert(alignof(type) == (align), #type " must be aligned to " #align)
// The offset is pasted into the message as text, so a plain literal reads best there. The
// expansion has no final semicolon; the line that uses it supplies one.
#define QZ_ABI_AT(type, field, offset) \
  static_assert(offsetof(type, field) == (offset), #type "." #field " must be at byte " #offset)

// PF_InData
QZ_ABI_SIZE(PF_InData, 408, 8);
// The callback table is embedded by value, not pointed to, which is why paramsSetup writes
// in->inter.add_param but about writes in->utils->ansi. Any growth of the table would push every
// later field along.
QZ_ABI_AT(PF_InData, inter, 0);
QZ_ABI_AT(PF_InData, utils, 176);
QZ_ABI_AT(PF_InData, effect_ref, 184);
QZ_ABI_AT(PF_InData, quality, 192);
QZ_ABI_AT(PF_InData, version, 196);
QZ_ABI_AT(PF_InData, serial_num, 200);
QZ_ABI_AT(PF_InData, appl_id, 204);
QZ_ABI_AT(PF_InData, num_params, 208);
QZ_ABI_AT(PF_InData, reserved, 212);
QZ_ABI_AT(PF_InData, what_cpu, 216);
QZ_ABI_AT(PF_InData, what_fpu, 220);
QZ_ABI_AT(PF_InData, current_time, 224);
QZ_ABI_AT(PF_InData, time_step, 228);
QZ_ABI_AT(PF_InData, total_time, 232);
QZ_ABI_AT(PF_InData, local_time_step, 236);
QZ_ABI_AT(PF_InData, time_scale, 240);
QZ_ABI_AT(PF_InData, field, 244);
QZ_ABI_AT(PF_InData, shutter_angle, 248);
QZ_ABI_AT(PF_InData, width, 252);
QZ_ABI_AT(PF_InData, height, 256);
QZ_ABI_AT(PF_InData, extent_hint, 260);
QZ_ABI_AT(PF_InData, output_origin_x, 276);
QZ_ABI_AT(PF_InData, output_origin_y, 280);
// Two-integer ratios need only 4-byte alignment, so this one may start at 284, which is no
// multiple of 8. Eight bytes each take the three ratios through 292 and 300 to in_flags at 308.
QZ_ABI_AT(PF_InData, downsample_x, 284);
QZ_ABI_AT(PF_InData, downsample_y, 292);
QZ_ABI_AT(PF_InData, pixel_aspect_ratio, 300);
QZ_ABI_AT(PF_InData, in_flags, 308);
QZ_ABI_AT(PF_InData, global_data, 312);
QZ_ABI_AT(PF_InData, sequence_data, 320);
QZ_ABI_AT(PF_InData, frame_data, 328);
QZ_ABI_AT(PF_InData, start_sampL, 336);
QZ_ABI_AT(PF_InData, dur_sampL, 340);
QZ_ABI_AT(PF_InData, total_sampL, 344);
// total_sampL ends at 348, but the embedded sound record needs 8-byte alignment, so four bytes of
// padding come first. Its 32 bytes then end at 384, where pica_basicP starts.
QZ_ABI_AT(PF_InData, src_snd, 352);
QZ_ABI_AT(PF_InData, pica_basicP, 384);
QZ_ABI_AT(PF_InData, pre_effect_source_origin_x, 392);
QZ_ABI_AT(PF_InData, pre_effect_source_origin_y, 396);
// The last field ends at 404 and the record is padded to 408, so a 4-byte field added after it
// would leave the total size unchanged. The size check alone would not notice that.
QZ_ABI_AT(PF_InData, shutter_phase, 400);
// PF_InteractCallbacks
QZ_ABI_SIZE(PF_InteractCallbacks, 176, 8);
QZ_ABI_AT(PF_InteractCallbacks, checkout_param, 0);
QZ_ABI_AT(PF_InteractCallbacks, checkin_param, 8);
// paramsSetup registers each parameter through this slot. A table shifted by one entry would still
// compile at the call but jump to a neighbouring function, such as checkin_param at 8.
QZ_ABI_AT(PF_InteractCallbacks, add_param, 16);
QZ_ABI_AT(PF_InteractCallbacks, abort, 24);
QZ_ABI_AT(PF_InteractCallbacks, progress, 32);
QZ_ABI_AT(PF_InteractCallbacks, register_ui, 40);
QZ_ABI_AT(PF_InteractCallbacks, checkout_layer_audio, 48);
QZ_ABI_AT(PF_InteractCallbacks, checkin_layer_audio, 56);
QZ_ABI_AT(PF_InteractCallbacks, get_audio_data, 64);
QZ_ABI_AT(PF_InteractCallbacks, reserved_str, 72);
QZ_ABI_AT(PF_InteractCallbacks, reserved, 96);
// PF_UtilCallbacks
QZ_ABI_SIZE(PF_UtilCallbacks, 552, 8);
QZ_ABI_AT(PF_UtilCallbacks, begin_sampling, 0);
QZ_ABI_AT(PF_UtilCallbacks, subpixel_sample, 8);
QZ_ABI_AT(PF_UtilCallbacks, area_sample, 16);
// The slot has to keep its eight bytes whether or not it is called, because end_sampling and
// everything after it are found by position.
QZ_ABI_AT(PF_UtilCallbacks, get_batch_func_is_deprecated, 24);
QZ_ABI_AT(PF_UtilCallbacks, end_sampling, 32);
QZ_ABI_AT(PF_UtilCallbacks, composite_rect, 40);
QZ_ABI_AT(PF_UtilCallbacks, blend, 48);
QZ_ABI_AT(PF_UtilCallbacks, convolve, 56);
QZ_ABI_AT(PF_UtilCallbacks, copy, 64);
QZ_ABI_AT(PF_UtilCallbacks, fill, 72);
QZ_ABI_AT(PF_UtilCallbacks, gaussian_kernel, 80);
QZ_ABI_AT(PF_UtilCallbacks, iterate, 88);
QZ_ABI_AT(PF_UtilCallbacks, premultiply, 96);
QZ_ABI_AT(PF_UtilCallbacks, premultiply_color, 104);
QZ_ABI_AT(PF_UtilCallbacks, new_world, 112);
QZ_ABI_AT(PF_UtilCallbacks, dispose_world, 120);
QZ_ABI_AT(PF_UtilCallbacks, iterate_origin, 128);
QZ_ABI_AT(PF_UtilCallbacks, iterate_lut, 136);
QZ_ABI_AT(PF_UtilCallbacks, transfer_rect, 144);
QZ_ABI_AT(PF_UtilCallbacks, transform_world, 152);
QZ_ABI_AT(PF_UtilCallbacks, host_new_handle, 160);
QZ_ABI_AT(PF_UtilCallbacks, host_lock_handle, 168);
QZ_ABI_AT(PF_UtilCallbacks, host_unlock_handle, 176);
QZ_ABI_AT(PF_UtilCallbacks, host_dispose_handle, 184);
QZ_ABI_AT(PF_UtilCallbacks, get_callback_addr, 192);
QZ_ABI_AT(PF_UtilCallbacks, app, 200);
// The whole ANSI table is embedded here: 208 + 160 = 368, where the 64-byte colour table starts,
// and 368 + 64 = 432 gives get_platform_data. The size checks of those two tables therefore
// support the offsets that follow.
QZ_ABI_AT(PF_UtilCallbacks, ansi, 208);
QZ_ABI_AT(PF_UtilCallbacks, colorCB, 368);
QZ_ABI_AT(PF_UtilCallbacks, get_platform_data, 432);
QZ_ABI_AT(PF_UtilCallbacks, host_get_handle_size, 440);
QZ_ABI_AT(PF_UtilCallbacks, iterate_origin_non_clip_src, 448);
QZ_ABI_AT(PF_UtilCallbacks, iterate_generic, 456);
QZ_ABI_AT(PF_UtilCallbacks, host_resize_handle, 464);
// From here the 16-bit calls form their own group and do not sit beside the 8-bit ones:
// subpixel_sample is at 8, its 16-bit partner at 472. No fixed distance leads from one depth to
// the other.
QZ_ABI_AT(PF_UtilCallbacks, subpixel_sample16, 472);
QZ_ABI_AT(PF_UtilCallbacks, area_sample16, 480);
QZ_ABI_AT(PF_UtilCallbacks, fill16, 488);
QZ_ABI_AT(PF_UtilCallbacks, premultiply_color16, 496);
QZ_ABI_AT(PF_UtilCallbacks, iterate16, 504);
QZ_ABI_AT(PF_UtilCallbacks, iterate_origin16, 512);
QZ_ABI_AT(PF_UtilCallbacks, iterate_origin_non_clip_src16, 520);
QZ_ABI_AT(PF_UtilCallbacks, get_pixel_data8, 528);
QZ_ABI_AT(PF_UtilCallbacks, get_pixel_data16, 536);
QZ_ABI_AT(PF_UtilCallbacks, reserved, 544);
// PF_ANSICallbacks
QZ_ABI_SIZE(PF_ANSICallbacks, 160, 8);
QZ_ABI_AT(PF_ANSICallbacks, atan, 0);
QZ_ABI_AT(PF_ANSICallbacks, atan2, 8);
QZ_ABI_AT(PF_ANSICallbacks, ceil, 16);
QZ_ABI_AT(PF_ANSICallbacks, cos, 24);
QZ_ABI_AT(PF_ANSICallbacks, exp, 32);
QZ_ABI_AT(PF_ANSICallbacks, fabs, 40);
QZ_ABI_AT(PF_ANSICallbacks, floor, 48);
QZ_ABI_AT(PF_ANSICallbacks, fmod, 56);
QZ_ABI_AT(PF_ANSICallbacks, hypot, 64);
QZ_ABI_AT(PF_ANSICallbacks, log, 72);
QZ_ABI_AT(PF_ANSICallbacks, log10, 80);
QZ_ABI_AT(PF_ANSICallbacks, pow, 88);
QZ_ABI_AT(PF_ANSICallbacks, sin, 96);
QZ_ABI_AT(PF_ANSICallbacks, sqrt, 104);
QZ_ABI_AT(PF_ANSICallbacks, tan, 112);
// about formats its message through this slot, which lies 208 + 120 = 328 bytes into
// PF_UtilCallbacks.
QZ_ABI_AT(PF_ANSICallbacks, sprintf, 120);
QZ_ABI_AT(PF_ANSICallbacks, strcpy, 128);
QZ_ABI_AT(PF_ANSICallbacks, asin, 136);
QZ_ABI_AT(PF_ANSICallbacks, acos, 144);
QZ_ABI_AT(PF_ANSICallbacks, ansi_procs, 152);
// PF_ColorCallbacks
QZ_ABI_SIZE(PF_ColorCallbacks, 64, 8);
QZ_ABI_AT(PF_ColorCallbacks, RGBtoHLS, 0);
QZ_ABI_AT(PF_ColorCallbacks, HLStoRGB, 8);
QZ_ABI_AT(PF_ColorCallbacks, RGBtoYIQ, 16);
QZ_ABI_AT(PF_ColorCallbacks, YIQtoRGB, 24);
QZ_ABI_AT(PF_ColorCallbacks, Luminance, 32);
QZ_ABI_AT(PF_ColorCallbacks, Hue, 40);
QZ_ABI_AT(PF_ColorCallbacks, Lightness, 48);
QZ_ABI_AT(PF_ColorCallbacks, Saturation, 56);
// PF_OutData
QZ_ABI_SIZE(PF_OutData, 408, 8);
QZ_ABI_AT(PF_OutData, my_version, 0);
QZ_ABI_AT(PF_OutData, name, 4);
QZ_ABI_AT(PF_OutData, global_data, 40);
// paramsSetup starts its index at 1 and stores the index left after the loop, so the count
// includes the input layer at index 0: three table entries give 4.
QZ_ABI_AT(PF_OutData, num_params, 48);
QZ_ABI_AT(PF_OutData, sequence_data, 56);
QZ_ABI_AT(PF_OutData, flat_sdata_size, 64);
QZ_ABI_AT(PF_OutData, frame_data, 72);
QZ_ABI_AT(PF_OutData, width, 80);
QZ_ABI_AT(PF_OutData, height, 84);
QZ_ABI_AT(PF_OutData, origin, 88);
QZ_ABI_AT(PF_OutData, out_flags, 96);
// There are 256 bytes from here to start_sampL. about needs at most 63 for the name, 2 for the
// line break, 53 for the notice and 1 for the terminator, 119 in all; a longer notice has to stay
// within the rest.
QZ_ABI_AT(PF_OutData, return_msg, 100);
QZ_ABI_AT(PF_OutData, start_sampL, 356);
QZ_ABI_AT(PF_OutData, dur_sampL, 360);
QZ_ABI_AT(PF_OutData, dest_snd, 368);
// The second flag word lies 304 bytes after the first, behind the message and the sound record.
// globalSetup fills both, and each needs its own check because they are not neighbours.
QZ_ABI_AT(PF_OutData, out_flags2, 400);
// PF_SpecVersion
QZ_ABI_SIZE(PF_SpecVersion, 4, 2);
QZ_ABI_AT(PF_SpecVersion, major, 0);
QZ_ABI_AT(PF_SpecVersion, minor, 2);
// PF_LayerDef
QZ_ABI_SIZE(PF_LayerDef, 120, 8);
QZ_ABI_AT(PF_LayerDef, reserved0, 0);
QZ_ABI_AT(PF_LayerDef, reserved1, 8);
QZ_ABI_AT(PF_LayerDef, world_flags, 16);
// row() adds y times rowbytes to this pointer, so both fields decide every pixel address. The
// pointer's 8-byte alignment leaves a gap after the 4-byte world_flags at 16.
QZ_ABI_AT(PF_LayerDef, data, 24);
// A 4-byte count of bytes, not pixels. row() widens y before multiplying because the product can
// pass 32 bits: 30000 rows of 480000 bytes reach 14.4 billion.
QZ_ABI_AT(PF_LayerDef, rowbytes, 32);
QZ_ABI_AT(PF_LayerDef, width, 36);
QZ_ABI_AT(PF_LayerDef, height, 40);
// processedExtent takes only the differences of these edges: left 10 and right 110 ask for a width
// of 100, which is then clipped to the width of both worlds.
QZ_ABI_AT(PF_LayerDef, extent_hint, 44);
QZ_ABI_AT(PF_LayerDef, platform_ref, 64);
QZ_ABI_AT(PF_LayerDef, reserved_long1, 72);
QZ_ABI_AT(PF_LayerDef, reserved_long4, 80);
QZ_ABI_AT(PF_LayerDef, pix_aspect_ratio, 88);
QZ_ABI_AT(PF_LayerDef, reserved_long2, 96);
QZ_ABI_AT(PF_LayerDef, origin_x, 104);
QZ_ABI_AT(PF_LayerDef, origin_y, 108);
QZ_ABI_AT(PF_LayerDef, reserved_long3, 112);
QZ_ABI_AT(PF_LayerDef, dephault, 116);
// PF_Pixel
QZ_ABI_SIZE(PF_Pixel, 4, 1);
// Alpha comes first at all three depths, so code that copies or compares pixels as raw bytes must
// expect the order alpha, red, green, blue.
QZ_ABI_AT(PF_Pixel, alpha, 0);
QZ_ABI_AT(PF_Pixel, red, 1);
QZ_ABI_AT(PF_Pixel, green, 2);
QZ_ABI_AT(PF_Pixel, blue, 3);
// PF_Pixel16
QZ_ABI_SIZE(PF_Pixel16, 8, 2);
QZ_ABI_AT(PF_Pixel16, alpha, 0);
QZ_ABI_AT(PF_Pixel16, red, 2);
QZ_ABI_AT(PF_Pixel16, green, 4);
QZ_ABI_AT(PF_Pixel16, blue, 6);
// PF_PixelFloat
QZ_ABI_SIZE(PF_PixelFloat, 16, 4);
// Four 4-byte channels without padding make 16 bytes, exactly one of the vector stores in
// fillPixels; the same store covers two 16-bit pixels or four 8-bit ones. Padding in any pixel
// type would break that packing.
QZ_ABI_AT(PF_PixelFloat, alpha, 0);
QZ_ABI_AT(PF_PixelFloat, red, 4);
QZ_ABI_AT(PF_PixelFloat, green, 8);
QZ_ABI_AT(PF_PixelFloat, blue, 12);
// PF_LRect
QZ_ABI_SIZE(PF_LRect, 16, 4);
QZ_ABI_AT(PF_LRect, left, 0);
QZ_ABI_AT(PF_LRect, top, 4);
QZ_ABI_AT(PF_LRect, right, 8);
QZ_ABI_AT(PF_LRect, bottom, 12);
// PF_Point
QZ_ABI_SIZE(PF_Point, 8, 4);
QZ_ABI_AT(PF_Point, h, 0);
QZ_ABI_AT(PF_Point, v, 4);
// PF_RationalScale
QZ_ABI_SIZE(PF_RationalScale, 8, 4);
QZ_ABI_AT(PF_RationalScale, num, 0);
QZ_ABI_AT(PF_RationalScale, den, 4);
// PF_ParamDef
QZ_ABI_SIZE(PF_ParamDef, 176, 8);
QZ_ABI_AT(PF_ParamDef, uu, 0);
QZ_ABI_AT(PF_ParamDef, ui_flags, 4);
QZ_ABI_AT(PF_ParamDef, ui_width, 8);
QZ_ABI_AT(PF_ParamDef, ui_height, 10);
// This field tells which member of the union at 56 is in use; the union itself carries no such
// mark.
QZ_ABI_AT(PF_ParamDef, param_type, 12);
QZ_ABI_AT(PF_ParamDef, name, 16);
QZ_ABI_AT(PF_ParamDef, flags, 48);
QZ_ABI_AT(PF_ParamDef, unused, 52);
// The union's 120 bytes complete the record: 56 + 120 = 176. Every parameter takes that full size,
// even a colour that uses only 8 bytes of it.
QZ_ABI_AT(PF_ParamDef, u, 56);
// PF_ParamDefUnion
QZ_ABI_SIZE(PF_ParamDefUnion, 120, 8);
// Members of a union start at byte 0 by the rules of the language, so these checks fail only if
// the type stops being a union or a member is renamed. The layer record, at 120 bytes, is the
// largest member and sets the union's size.
QZ_ABI_AT(PF_ParamDefUnion, ld, 0);
QZ_ABI_AT(PF_ParamDefUnion, sd, 0);
QZ_ABI_AT(PF_ParamDefUnion, fd, 0);
QZ_ABI_AT(PF_ParamDefUnion, ad, 0);
QZ_ABI_AT(PF_ParamDefUnion, bd, 0);
QZ_ABI_AT(PF_ParamDefUnion, cd, 0);
QZ_ABI_AT(PF_ParamDefUnion, td, 0);
QZ_ABI_AT(PF_ParamDefUnion, pd, 0);
QZ_ABI_AT(PF_ParamDefUnion, fs_d, 0);
QZ_ABI_AT(PF_ParamDefUnion, arb_d, 0);
QZ_ABI_AT(PF_ParamDefUnion, path_d, 0);
QZ_ABI_AT(PF_ParamDefUnion, button_d, 0);
QZ_ABI_AT(PF_ParamDefUnion, point3d_d, 0);
// PF_SliderDef
QZ_ABI_SIZE(PF_SliderDef, 88, 4);
QZ_ABI_AT(PF_SliderDef, value, 0);
QZ_ABI_AT(PF_SliderDef, value_str, 4);
QZ_ABI_AT(PF_SliderDef, value_desc, 36);
QZ_ABI_AT(PF_SliderDef, valid_min, 68);
QZ_ABI_AT(PF_SliderDef, valid_max, 72);
QZ_ABI_AT(PF_SliderDef, slider_min, 76);
QZ_ABI_AT(PF_SliderDef, slider_max, 80);
QZ_ABI_AT(PF_SliderDef, dephault, 84);
// PF_FixedSliderDef
QZ_ABI_SIZE(PF_FixedSliderDef, 92, 4);
// PF_AngleDef
QZ_ABI_SIZE(PF_AngleDef, 16, 4);
// PF_PointDef
QZ_ABI_SIZE(PF_PointDef, 20, 4);
// PF_ArbitraryDef
QZ_ABI_SIZE(PF_ArbitraryDef, 32, 8);
// PF_PathDef
QZ_ABI_SIZE(PF_PathDef, 12, 4);
// PF_ButtonDef
QZ_ABI_SIZE(PF_ButtonDef, 16, 8);
// PF_Point3DDef
QZ_ABI_SIZE(PF_Point3DDef, 64, 8);
// PF_FloatSliderDef
QZ_ABI_SIZE(PF_FloatSliderDef, 88, 8);
// The value is 8 bytes wide, while the limits and the default from 48 on are 4 bytes each. A
// default such as 0.1 is therefore rounded to float before it is ever widened to a value.
QZ_ABI_AT(PF_FloatSliderDef, value, 0);
QZ_ABI_AT(PF_FloatSliderDef, phase, 8);
QZ_ABI_AT(PF_FloatSliderDef, value_desc, 16);
QZ_ABI_AT(PF_FloatSliderDef, valid_min, 48);
QZ_ABI_AT(PF_FloatSliderDef, valid_max, 52);
QZ_ABI_AT(PF_FloatSliderDef, slider_min, 56);
QZ_ABI_AT(PF_FloatSliderDef, slider_max, 60);
QZ_ABI_AT(PF_FloatSliderDef, dephault, 64);
QZ_ABI_AT(PF_FloatSliderDef, precision, 68);
QZ_ABI_AT(PF_FloatSliderDef, display_flags, 70);
QZ_ABI_AT(PF_FloatSliderDef, fs_flags, 72);
QZ_ABI_AT(PF_FloatSliderDef, curve_tolerance, 76);
// A one-byte flag followed by three bytes of padding, since the exponent needs a multiple of 4.
// Widening the flag to four bytes would move nothing, so these offsets would not reveal it.
QZ_ABI_AT(PF_FloatSliderDef, useExponent, 80);
QZ_ABI_AT(PF_FloatSliderDef, exponent, 84);
// PF_CheckBoxDef
QZ_ABI_SIZE(PF_CheckBoxDef, 16, 8);
QZ_ABI_AT(PF_CheckBoxDef, value, 0);
QZ_ABI_AT(PF_CheckBoxDef, dephault, 4);
QZ_ABI_AT(PF_CheckBoxDef, reserved, 5);
QZ_ABI_AT(PF_CheckBoxDef, reserved1, 6);
QZ_ABI_AT(PF_CheckBoxDef, u, 8);
// PF_ColorDef
QZ_ABI_SIZE(PF_ColorDef, 8, 1);
// Value and default are 8-bit pixels of four bytes each, so this record cannot hold a colour more
// finely than 1/255 per channel. The float colour comes from the call in PF_ColorParamSuite1.
QZ_ABI_AT(PF_ColorDef, value, 0);
QZ_ABI_AT(PF_ColorDef, dephault, 4);
// PF_PopupDef
QZ_ABI_SIZE(PF_PopupDef, 16, 8);
QZ_ABI_AT(PF_PopupDef, value, 0);
QZ_ABI_AT(PF_PopupDef, num_choices, 4);
QZ_ABI_AT(PF_PopupDef, dephault, 6);
QZ_ABI_AT(PF_PopupDef, u, 8);
// PF_RenderRequest
QZ_ABI_SIZE(PF_RenderRequest, 44, 4);
QZ_ABI_AT(PF_RenderRequest, rect, 0);
QZ_ABI_AT(PF_RenderRequest, field, 16);
QZ_ABI_AT(PF_RenderRequest, channel_mask, 20);
QZ_ABI_AT(PF_RenderRequest, preserve_rgb_of_zero_alpha, 24);
QZ_ABI_AT(PF_RenderRequest, unused, 25);
QZ_ABI_AT(PF_RenderRequest, reserved, 28);
// PF_CheckoutResult
QZ_ABI_SIZE(PF_CheckoutResult, 76, 4);
QZ_ABI_AT(PF_CheckoutResult, result_rect, 0);
QZ_ABI_AT(PF_CheckoutResult, max_result_rect, 16);
QZ_ABI_AT(PF_CheckoutResult, par, 32);
QZ_ABI_AT(PF_CheckoutResult, solid, 40);
QZ_ABI_AT(PF_CheckoutResult, reservedB, 41);
QZ_ABI_AT(PF_CheckoutResult, ref_width, 44);
QZ_ABI_AT(PF_CheckoutResult, ref_height, 48);
QZ_ABI_AT(PF_CheckoutResult, reserved, 52);
// PF_PreRenderInput
QZ_ABI_SIZE(PF_PreRenderInput, 64, 8);
QZ_ABI_AT(PF_PreRenderInput, output_request, 0);
// The request before it is 44 bytes with 4-byte alignment, so the depth follows at once. The
// pointer after it then has to wait for 48.
QZ_ABI_AT(PF_PreRenderInput, bitdepth, 44);
QZ_ABI_AT(PF_PreRenderInput, gpu_data, 48);
QZ_ABI_AT(PF_PreRenderInput, what_gpu, 56);
QZ_ABI_AT(PF_PreRenderInput, device_index, 60);
// PF_PreRenderOutput
QZ_ABI_SIZE(PF_PreRenderOutput, 56, 8);
QZ_ABI_AT(PF_PreRenderOutput, result_rect, 0);
QZ_ABI_AT(PF_PreRenderOutput, max_result_rect, 16);
QZ_ABI_AT(PF_PreRenderOutput, solid, 32);
QZ_ABI_AT(PF_PreRenderOutput, reserved, 33);
// This holds only while the flags type is two bytes wide. At four bytes the field would move to 36
// and end at 40, leaving pre_render_data and the total of 56 as they are, so only this check and
// the sizeof test near the end would fail.
QZ_ABI_AT(PF_PreRenderOutput, flags, 34);
// What the pre-render step stores here comes back in PF_SmartRenderInput, at 48 there and not at
// 40. The function pointer after it is how the host releases the data.
QZ_ABI_AT(PF_PreRenderOutput, pre_render_data, 40);
QZ_ABI_AT(PF_PreRenderOutput, delete_pre_render_data_func, 48);
// PF_PreRenderCallbacks
QZ_ABI_SIZE(PF_PreRenderCallbacks, 16, 8);
QZ_ABI_AT(PF_PreRenderCallbacks, checkout_layer, 0);
QZ_ABI_AT(PF_PreRenderCallbacks, GuidMixInPtr, 8);
// PF_PreRenderExtra
QZ_ABI_SIZE(PF_PreRenderExtra, 24, 8);
// dispatch receives this record as void* and casts it by command number, so the compiler cannot
// compare the types. These offsets stand in for that comparison.
QZ_ABI_AT(PF_PreRenderExtra, input, 0);
QZ_ABI_AT(PF_PreRenderExtra, output, 8);
QZ_ABI_AT(PF_PreRenderExtra, cb, 16);
// PF_SmartRenderInput
QZ_ABI_SIZE(PF_SmartRenderInput, 72, 8);
QZ_ABI_AT(PF_SmartRenderInput, output_request, 0);
QZ_ABI_AT(PF_SmartRenderInput, bitdepth, 44);
// Up to bitdepth this record matches PF_PreRenderInput, but here byte 48 holds pre_render_data
// where the other has gpu_data. Reading one record as the other would yield a valid-looking but
// wrong pointer.
QZ_ABI_AT(PF_SmartRenderInput, pre_render_data, 48);
QZ_ABI_AT(PF_SmartRenderInput, gpu_data, 56);
QZ_ABI_AT(PF_SmartRenderInput, what_gpu, 64);
QZ_ABI_AT(PF_SmartRenderInput, device_index, 68);
// PF_SmartRenderCallbacks
QZ_ABI_SIZE(PF_SmartRenderCallbacks, 24, 8);
QZ_ABI_AT(PF_SmartRenderCallbacks, checkout_layer_pixels, 0);
QZ_ABI_AT(PF_SmartRenderCallbacks, checkin_layer_pixels, 8);
QZ_ABI_AT(PF_SmartRenderCallbacks, checkout_output, 16);
// PF_SmartRenderExtra
QZ_ABI_SIZE(PF_SmartRenderExtra, 16, 8);
QZ_ABI_AT(PF_SmartRenderExtra, input, 0);
// The callbacks are the second pointer here but the third in PF_PreRenderExtra, because this
// record has no output member. The output world is obtained through checkout_output instead.
QZ_ABI_AT(PF_SmartRenderExtra, cb, 8);
// PF_SampPB
QZ_ABI_SIZE(PF_SampPB, 104, 8);
QZ_ABI_AT(PF_SampPB, x_radius, 0);
QZ_ABI_AT(PF_SampPB, y_radius, 4);
QZ_ABI_AT(PF_SampPB, area, 8);
QZ_ABI_AT(PF_SampPB, src, 16);
QZ_ABI_AT(PF_SampPB, samp_behave, 24);
QZ_ABI_AT(PF_SampPB, allow_asynch, 28);
QZ_ABI_AT(PF_SampPB, motion_blur, 32);
// An embedded PF_CompositeMode: its 12 bytes from 36 end at 48, where the mask pointer can start
// without padding.
QZ_ABI_AT(PF_SampPB, comp_mode, 36);
QZ_ABI_AT(PF_SampPB, mask0, 48);
QZ_ABI_AT(PF_SampPB, fcm_table, 56);
QZ_ABI_AT(PF_SampPB, fcd_table, 64);
QZ_ABI_AT(PF_SampPB, reserved, 72);
// PF_CompositeMode
QZ_ABI_SIZE(PF_CompositeMode, 12, 4);
QZ_ABI_AT(PF_CompositeMode, xfer, 0);
QZ_ABI_AT(PF_CompositeMode, rand_seed, 4);
// The one-byte opacity and the separate opacitySu at 10 are distinct fields, with rgb_only between
// them, so setting one leaves the other unchanged.
QZ_ABI_AT(PF_CompositeMode, opacity, 8);
QZ_ABI_AT(PF_CompositeMode, rgb_only, 9);
QZ_ABI_AT(PF_CompositeMode, opacitySu, 10);
// PF_SoundWorld
QZ_ABI_SIZE(PF_SoundWorld, 32, 8);
QZ_ABI_AT(PF_SoundWorld, fi, 0);
QZ_ABI_AT(PF_SoundWorld, num_samples, 16);
QZ_ABI_AT(PF_SoundWorld, dataP, 24);
// PF_SoundFormatInfo
QZ_ABI_SIZE(PF_SoundFormatInfo, 16, 8);
QZ_ABI_AT(PF_SoundFormatInfo, rateF, 0);
QZ_ABI_AT(PF_SoundFormatInfo, num_channels, 8);
QZ_ABI_AT(PF_SoundFormatInfo, format, 10);
QZ_ABI_AT(PF_SoundFormatInfo, sample_size, 12);
// SPBasicSuite
QZ_ABI_SIZE(SPBasicSuite, 56, 8);
// Suites are tables of function pointers fetched at run time by name and version. The caller casts
// the result to a table type, so a wrong slot order shows up only as a call to the wrong function.
QZ_ABI_AT(SPBasicSuite, AcquireSuite, 0);
QZ_ABI_AT(SPBasicSuite, ReleaseSuite, 8);
QZ_ABI_AT(SPBasicSuite, IsEqual, 16);
QZ_ABI_AT(SPBasicSuite, AllocateBlock, 24);
QZ_ABI_AT(SPBasicSuite, FreeBlock, 32);
QZ_ABI_AT(SPBasicSuite, ReallocateBlock, 40);
QZ_ABI_AT(SPBasicSuite, Undefined, 48);
// PF_HandleSuite1
QZ_ABI_SIZE(PF_HandleSuite1, 48, 8);
// The same six calls as in PF_UtilCallbacks, but contiguous: there the first four run from 160 to
// 184, and the size and resize calls sit apart at 440 and 464. The two tables cannot share
// offsets.
QZ_ABI_AT(PF_HandleSuite1, host_new_handle, 0);
QZ_ABI_AT(PF_HandleSuite1, host_lock_handle, 8);
QZ_ABI_AT(PF_HandleSuite1, host_unlock_handle, 16);
QZ_ABI_AT(PF_HandleSuite1, host_dispose_handle, 24);
QZ_ABI_AT(PF_HandleSuite1, host_get_handle_size, 32);
QZ_ABI_AT(PF_HandleSuite1, host_resize_handle, 40);
// PF_WorldSuite1
QZ_ABI_SIZE(PF_WorldSuite1, 16, 8);
QZ_ABI_AT(PF_WorldSuite1, new_world, 0);
QZ_ABI_AT(PF_WorldSuite1, dispose_world, 8);
// PF_WorldSuite2
QZ_ABI_SIZE(PF_WorldSuite2, 24, 8);
QZ_ABI_AT(PF_WorldSuite2, PF_NewWorld, 0);
QZ_ABI_AT(PF_WorldSuite2, PF_DisposeWorld, 8);
QZ_ABI_AT(PF_WorldSuite2, PF_GetPixelFormat, 16);
// PF_ColorParamSuite1
QZ_ABI_SIZE(PF_ColorParamSuite1, 8, 8);
QZ_ABI_AT(PF_ColorParamSuite1, PF_GetFloatingPointColorFromColorDef, 0);
// PF_Sampling8Suite1
QZ_ABI_SIZE(PF_Sampling8Suite1, 24, 8);
QZ_ABI_AT(PF_Sampling8Suite1, nn_sample, 0);
QZ_ABI_AT(PF_Sampling8Suite1, subpixel_sample, 8);
QZ_ABI_AT(PF_Sampling8Suite1, area_sample, 16);
// PF_Sampling16Suite1
QZ_ABI_SIZE(PF_Sampling16Suite1, 24, 8);
QZ_ABI_AT(PF_Sampling16Suite1, nn_sample16, 0);
QZ_ABI_AT(PF_Sampling16Suite1, subpixel_sample16, 8);
QZ_ABI_AT(PF_Sampling16Suite1, area_sample16, 16);
// PF_SamplingFloatSuite1
QZ_ABI_SIZE(PF_SamplingFloatSuite1, 24, 8);
QZ_ABI_AT(PF_SamplingFloatSuite1, nn_sample_float, 0);
QZ_ABI_AT(PF_SamplingFloatSuite1, subpixel_sample_float, 8);
QZ_ABI_AT(PF_SamplingFloatSuite1, area_sample_float, 16);
// AEGP_UtilitySuite3
QZ_ABI_SIZE(AEGP_UtilitySuite3, 200, 8);
// A table of 25 pointers, 25 * 8 = 200 bytes. An offset divided by 8 gives the slot:
// AEGP_RegisterWithAEGP at 56 is slot 7, counting from 0.
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_ReportInfo, 0);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_GetDriverPluginInitFuncVersion, 8);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_GetDriverImplementationVersion, 16);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_StartQuietErrors, 24);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_EndQuietErrors, 32);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_StartUndoGroup, 40);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_EndUndoGroup, 48);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_RegisterWithAEGP, 56);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_GetMainHWND, 64);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_ShowHideAllFloaters, 72);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_PaintPalGetForeColor, 80);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_PaintPalGetBackColor, 88);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_PaintPalSetForeColor, 96);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_PaintPalSetBackColor, 104);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_CharPalGetFillColor, 112);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_CharPalGetStrokeColor, 120);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_CharPalSetFillColor, 128);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_CharPalSetStrokeColor, 136);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_CharPalIsFillColorUIFrontmost, 144);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_ConvertFpLongToHSFRatio, 152);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_ConvertHSFRatioToFpLong, 160);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_CauseIdleRoutinesToBeCalled, 168);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_GetSuppressInteractiveUI, 176);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_WriteToOSConsole, 184);
QZ_ABI_AT(AEGP_UtilitySuite3, AEGP_WriteToDebugLog, 192);
// AEGP_WorldSuite2
QZ_ABI_SIZE(AEGP_WorldSuite2, 96, 8);
QZ_ABI_AT(AEGP_WorldSuite2, AEGP_New, 0);
QZ_ABI_AT(AEGP_WorldSuite2, AEGP_Dispose, 8);
QZ_ABI_AT(AEGP_WorldSuite2, AEGP_GetType, 16);
QZ_ABI_AT(AEGP_WorldSuite2, AEGP_GetSize, 24);
QZ_ABI_AT(AEGP_WorldSuite2, AEGP_GetRowBytes, 32);
QZ_ABI_AT(AEGP_WorldSuite2, AEGP_GetBaseAddr8, 40);
QZ_ABI_AT(AEGP_WorldSuite2, AEGP_GetBaseAddr16, 48);
// Follows the 8- and 16-bit address calls directly; this table has no such call for float, so
// slots cannot be worked out from a list of three depths.
QZ_ABI_AT(AEGP_WorldSuite2, AEGP_FillOutPFEffectWorld, 56);
QZ_ABI_AT(AEGP_WorldSuite2, AEGP_FastBlur, 64);
QZ_ABI_AT(AEGP_WorldSuite2, AEGP_NewPlatformWorld, 72);
QZ_ABI_AT(AEGP_WorldSuite2, AEGP_DisposePlatformWorld, 80);
QZ_ABI_AT(AEGP_WorldSuite2, AEGP_NewReferenceFromPlatformWorld, 88);

// Basic types.
static_assert(sizeof(A_long) == 4 && sizeof(A_short) == 2 && sizeof(PF_Boolean) == 1 && sizeof(A_Boolean) == 1);
static_assert(sizeof(PF_Fixed) == 4 && sizeof(PF_Handle) == 8 && sizeof(A_HandleSize) == 8 && sizeof(PF_ProgPtr) == 8);
// SPBoolean is four bytes but PF_Boolean only one, so the two must not be swapped in a record or a
// callback signature.
static_assert(sizeof(SPErr) == 4 && sizeof(SPBoolean) == 4 && sizeof(PF_RenderOutputFlags) == 2);

// Constants that differ from a naive reading of their names.
static_assert(PF_PixelFormat_ARGB32 == 0x62677261, "first character in the low byte");
// The number in the name counts bits per pixel, not per channel: Depth<PF_Pixel16> uses this
// format, 4 * 16 = 64, and the float depth uses ARGB128, 4 * 32.
static_assert(PF_PixelFormat_ARGB64 == 0x36316561);
static_assert(PF_PixelFormat_ARGB128 == 0x32336561);
static_assert(PF_PixelFormat_INVALID == 0x66646162);
static_assert(PF_PixelFormat_BGRA32 == 0x61726762);
static_assert(PF_OutFlag_DISPLAY_ERROR_MESSAGE == 1 << 8);
// dispatch switches on 23 and 24 to reach the smart render steps. 18 has no case there and falls
// to the default, which reports success.
static_assert(PF_Cmd_QUERY_DYNAMIC_FLAGS == 18 && PF_Cmd_SMART_PRE_RENDER == 23 && PF_Cmd_SMART_RENDER == 24);
static_assert(PF_Cmd_NUM_CMDS == 34);
static_assert(PF_Err_BAD_CALLBACK_PARAM == 516 && PF_Err_INTERNAL_STRUCT_DAMAGED == 512);
// Full scale at 16 bits is 32768, not 65535, as in Depth<PF_Pixel16>::max. It fits an unsigned
// 16-bit channel but overflows a signed one.
static_assert(PF_MAX_CHAN16 == 32768);
// The major number starts at bit 19: 3 << 19 is 0x00180000, the develop stage adds nothing, and
// the build number 1 fills the lowest bit.
static_assert(PF_VERSION(3, 0, 0, PF_Stage_DEVELOP, 1) == 0x00180001u);
// A major version above 7 is split: of 9, the low three bits (1) go to bit 19 and the remainder (9
// >> 3 = 1) to bit 26. A plain 9 << 19 would set bits 19 and 22 instead. Minor 1 is bit 15 and the
// release stage is 3 << 9.
static_assert(PF_VERSION(9, 1, 0, PF_Stage_RELEASE, 0) == ((1u << 19) | (1u << 26) | (1u << 15) | (3u << 9)));
// The digit in a suite's name is not always the version to request: handle suite 1 is version 2
// and utility suite 3 is version 7. Passing the digit from the name would ask for a different
// table.
static_assert(kPFHandleSuiteVersion1 == 2 && kAEGPUtilitySuiteVersion3 == 7 && kAEGPWorldSuiteVersion2 == 2);
static_assert(kPFWorldSuiteVersion2 == 2 && kPFColorParamSuiteVersion1 == 1 && kPFSamplingSuiteVersion1 == 1);

#undef QZ_ABI_SIZE
#undef QZ_ABI_AT

/*
 * Turns a host error code into words followed by its number.
 */
#include "host/error_names.h"

namespace qz::host {
namespace {

const char* nameOf(PF_Err err) {
  switch (err) {
    case PF_Err_OUT_OF_MEMORY: return "out of memory";
    case PF_Err_INTERNAL_STRUCT_DAMAGED: return "internal structure damaged";
    case PF_Err_INVALID_INDEX: return "invalid index";
    case PF_Err_UNRECOGNIZED_PARAM_TYPE: return "unrecognised parameter type";
    case PF_Err_INVALID_CALLBACK: return "invalid callback";
    case PF_Err_BAD_CALLBACK_PARAM: return "a host service was unavailable";
    case PF_Interrupt_CANCEL: return "cancelled";
    case PF_Err_CANNOT_PARSE_KEYFRAME_TEXT: return "keyframe text not understood";
    // The number that describeError appends identifies a code with no case of its own: 9999 gives
    // "error (9999)". Success has no case either, so this suits failures only.
    default: return "error";
  }
}

}  // namespace

std::string describeError(PF_Err err) { return std::string(nameOf(err)) + " (" + std::to_string(err) + ")"; }

}  // namespace qz::host

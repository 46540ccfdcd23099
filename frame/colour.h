// Colour forms shared by the effects that take colour parameters.
#pragma once

#include "frame/host_api.h"

namespace qz {

// The host's 8-bit to 16-bit rule: (v * 32768 + 128) / 255, truncated.
constexpr A_u_short convert8To16(A_u_char v) { return static_cast<A_u_short>((v * 32768u + 128u) / 255u); }

constexpr PF_Pixel16 convert8To16(PF_Pixel8 p) {
  return {convert8To16(p.alpha), convert8To16(p.red), convert8To16(p.green), convert8To16(p.blue)};
}

}  // namespace qz

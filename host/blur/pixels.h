// The pixels a blur changes in place: the rows of a world in one of the host's
// three pixel formats. The blur needs no more of an image than this, and knows
// nothing of whose image it is.
#pragma once

#include <cstddef>

#include "frame/host_api.h"

namespace qz::host::blur {

struct Pixels {
  unsigned char* data = nullptr;
  std::size_t rowBytes = 0;
  long width = 0, height = 0;
  // PF_PixelFormat_ARGB32, ARGB64 or ARGB128: PF_Pixel8, PF_Pixel16 or PF_PixelFloat.
  PF_PixelFormat format = PF_PixelFormat_ARGB32;

  unsigned char* rowData(long y) const { return data + static_cast<std::size_t>(y) * rowBytes; }
  std::size_t pixelBytes() const {
    return format == PF_PixelFormat_ARGB128 ? sizeof(PF_PixelFloat)
           : format == PF_PixelFormat_ARGB64 ? sizeof(PF_Pixel16)
                                             : sizeof(PF_Pixel8);
  }
};

}  // namespace qz::host::blur

/*
 * Returns at radius 0 and throws std::runtime_error for every other radius.
 */
#include <stdexcept>

#include "host/context.h"

namespace qz::host {

void fastBlur(Image&, double radius, PF_Quality) {
  if (radius == 0) return;
  throw std::runtime_error("the fast blur is not available in this host yet");
}

}  // namespace qz::host

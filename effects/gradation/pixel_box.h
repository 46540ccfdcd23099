// A rectangle of pixels: columns left ... right - 1, rows top ... bottom - 1.
#pragma once

namespace qz::gradation {

struct PixelBox {
  int left = 0, top = 0, right = 0, bottom = 0;

  int width() const { return right - left; }
  int height() const { return bottom - top; }

  // Grown to hold pixel (x, y).
  void include(int x, int y) {
    if (x < left) left = x;
    if (x >= right) right = x + 1;
    if (y < top) top = y;
    if (y >= bottom) bottom = y + 1;
  }
};

}  // namespace qz::gradation

// Writes the sample artwork as a PNG: qz_make_sample OUTPUT [WIDTH HEIGHT].
#include <cstdlib>
#include <iostream>
#include <string>

#include "cli/image/image_file.h"
#include "cli/image/picture.h"
#include "samples/artwork.h"

int main(int argc, char** argv) {
  // argc counts the program name: 2 is OUTPUT alone, 4 adds both sizes. A width without a height
  // is refused.
  if (argc != 2 && argc != 4) {
    std::cerr << "usage: qz_make_sample OUTPUT.png [WIDTH HEIGHT]\n";
    return 2;
  }
  const int width = argc == 4 ? std::atoi(argv[2]) : 640;
  const int height = argc == 4 ? std::atoi(argv[3]) : 360;
  // atoi gives 0 for text that does not start with a number, so "abc" is refused here as well,
  // while "12x" passes as 12.
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) {
    std::cerr << "qz_make_sample: the size must be 1 ... 16384 pixels each way\n";
    return 2;
  }
  try {
    const auto image = qz::samples::artwork(width, height);
    qz::cli::writePicture(qz::cli::fromRender(image, qz::cli::FileDepth::U8), argv[1]);
  } catch (const std::exception& e) {
    std::cerr << "qz_make_sample: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

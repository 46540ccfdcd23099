// How large a picture qzfx reads. A file's header can claim any size; the
// claim is checked before any memory is set aside for it, so a damaged or
// hostile file gives an error instead of exhausting memory. The limit leaves
// room for the several copies a render holds (file samples, input, output).
#pragma once

#include <cstdint>
#include <string>

#include "cli/error.h"

namespace qz::cli {

// 8192 x 8192 pixels, or any other shape of as many.
inline constexpr std::uint64_t kMostPixels = std::uint64_t{1} << 26;
// Samples in the file's own layout: four channels of kMostPixels.
inline constexpr std::uint64_t kMostSamples = kMostPixels * 4;

// Throws CliError naming `name` when width x height pixels of `channels`
// samples each are more than qzfx reads.
inline void checkPictureSize(std::uint64_t width, std::uint64_t height, std::uint64_t channels, const std::string& name) {
  // In this order no product can pass 2^64: each factor is bounded before it is multiplied.
  const bool tooMany = width > kMostPixels || height > kMostPixels || width * height > kMostPixels ||
                       channels > kMostSamples || width * height * channels > kMostSamples;
  if (tooMany)
    throw CliError("cannot read " + name + ": " + std::to_string(width) + " x " + std::to_string(height) + " pixels" +
                   (channels > 4 ? " of " + std::to_string(channels) + " channels" : std::string()) +
                   " are more than qzfx reads (at most " + std::to_string(kMostPixels) + " pixels, as 8192 x 8192)");
}

}  // namespace qz::cli

// How much memory reading a file takes, decided from its header before any
// pixel is read, and the most qzfx spends on it. A header can declare any
// size; what a few hundred bytes make the reader set aside must stay small.
// Counted are the picture qzfx holds (four channels at its sample size), the
// rows it reads at once before they join the picture, and the image
// library's own buffers: a chunk of rows (or a tile) of every channel as the
// file stores it, at the size the header declares even where the picture has
// fewer rows, and the library's table of chunks.
#pragma once

#include <cstdint>
#include <string>

namespace qz::cli {

struct ReadLayout {
  std::uint64_t width = 0, height = 0, channels = 0;
  std::uint64_t pixelBytes = 0;   // one pixel as the file stores it, every channel
  std::uint64_t sampleBytes = 1;  // one sample as qzfx holds it: 1, 2 or 4
  std::uint64_t chunkRows = 1;    // rows the library decodes together
  std::uint64_t tileWidth = 0, tileHeight = 0;  // tiled files: read a tile at a time
  std::uint64_t bandRows = 0;     // scanline files: rows read at once beside the picture; 0: straight into it
  std::uint64_t chunks = 0;       // entries of the library's table of chunks
};

// 8192 x 8192 float RGBA (1024 MB as qzfx holds it) with room for the
// library's largest chunks at that width: OpenEXR's DWAB compression decodes
// 256 rows at a time, which for RGBA and two more float channels is 1264 MB
// in all. A 642-byte file that declares 6160377 x 2 half RGBA pixels in
// 16-row chunks would need 3290 MB.
inline constexpr std::uint64_t kReadBudget = std::uint64_t{1280} << 20;

// What reading a file of this layout takes at most, in bytes (saturating).
std::uint64_t bytesToRead(const ReadLayout& layout);

// Throws CliError, "cannot read NAME: it declares W x H pixels in C channels,
// ... which needs N MB to read; qzfx reads at most 1280 MB", for a layout over
// the budget.
void checkReadBudget(const ReadLayout& layout, const std::string& name);

}  // namespace qz::cli

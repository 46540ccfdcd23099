#include "cli/image/exr_header.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <system_error>

#include "cli/error.h"
#include "cli/image/oiio_module.h"
#include "cli/platform/c_file.h"

namespace qz::cli {

namespace fs = std::filesystem;

namespace {

constexpr unsigned char kMagic[4] = {0x76, 0x2f, 0x31, 0x01};
// Bits of the version field.
constexpr std::uint32_t kTiled = 0x200, kNonImage = 0x800, kMultipart = 0x1000;
// Names are at most 255 bytes even with long names allowed.
constexpr std::size_t kLongestName = 255;

// The file as a stream of header bytes: every length it declares is checked
// against what the file holds before anything is read or skipped, so a header
// sets nothing aside but what its own bytes hold.
class Reader {
 public:
  Reader(std::FILE* f, std::uint64_t size, std::string failing) : f_(f), size_(size), failing_(std::move(failing)) {}

  [[noreturn]] void damaged(const std::string& why) const { throw CliError(failing_ + ": its OpenEXR header " + why); }

  void bytes(void* to, std::uint64_t n) {
    if (n > size_ - at_ || std::fread(to, 1, static_cast<std::size_t>(n), f_) != n) damaged("is cut short");
    at_ += n;
  }
  void skip(std::uint64_t n) {
    if (n > size_ - at_ || std::fseek(f_, static_cast<long>(at_ + n), SEEK_SET) != 0) damaged("is cut short");
    at_ += n;
  }
  std::uint32_t u32() {
    unsigned char b[4];
    bytes(b, 4);
    return std::uint32_t(b[0]) | std::uint32_t(b[1]) << 8 | std::uint32_t(b[2]) << 16 | std::uint32_t(b[3]) << 24;
  }
  std::int32_t i32() {
    const std::uint32_t u = u32();
    std::int32_t v;
    std::memcpy(&v, &u, sizeof v);
    return v;
  }
  // A name up to its terminating zero; empty for the zero that ends a list.
  std::string name() {
    std::string s;
    for (;;) {
      char c;
      bytes(&c, 1);
      if (c == '\0') return s;
      if (s.size() == kLongestName) damaged("holds a name longer than " + std::to_string(kLongestName) + " bytes");
      s += c;
    }
  }

 private:
  std::FILE* f_;
  std::uint64_t size_, at_ = 0;
  std::string failing_;
};

// One part's header: the attributes that shape reading it.
struct Part {
  bool haveWindow = false, haveChannels = false, haveTiles = false;
  std::int32_t window[4] = {};  // xMin, yMin, xMax, yMax
  std::uint64_t channels = 0, pixelBytes = 0;
  int compression = 0;
  std::uint32_t tileWidth = 0, tileHeight = 0;
  int levels = 0;  // 0 one level, 1 mipmaps, 2 ripmaps
  std::string type;
  std::int64_t chunkCount = -1;
};

// The channel list: per channel its name, sample type, linearity, three
// reserved bytes and its sampling in x and y; a lone zero ends it.
void readChannels(Reader& r, std::uint64_t size, Part& part) {
  std::uint64_t used = 0;
  for (;;) {
    const std::string n = r.name();
    used += n.size() + 1;
    if (n.empty()) break;
    const std::int32_t type = r.i32();
    r.skip(4);
    r.i32(), r.i32();
    used += 16;
    if (type < 0 || type > 2) r.damaged("names a channel type it does not define");
    ++part.channels;
    part.pixelBytes += type == 1 ? 2 : 4;  // half; unsigned int and float
    if (used > size) break;
  }
  if (used != size) r.damaged("has a channel list of the wrong length");
}

void readAttribute(Reader& r, const std::string& name, const std::string& type, std::uint64_t size, Part& part) {
  auto expect = [&](const char* t, std::uint64_t bytes) {
    if (type != t || size != bytes) r.damaged("has a '" + name + "' that is not a " + t);
  };
  if (name == "channels") {
    if (type != "chlist") r.damaged("has channels that are not a channel list");
    readChannels(r, size, part);
    part.haveChannels = true;
  } else if (name == "compression") {
    expect("compression", 1);
    unsigned char c;
    r.bytes(&c, 1);
    part.compression = c;
  } else if (name == "dataWindow") {
    expect("box2i", 16);
    for (std::int32_t& v : part.window) v = r.i32();
    part.haveWindow = true;
  } else if (name == "tiles") {
    expect("tiledesc", 9);
    part.tileWidth = r.u32(), part.tileHeight = r.u32();
    unsigned char mode;
    r.bytes(&mode, 1);
    part.levels = mode & 0x0F;
    part.haveTiles = true;
  } else if (name == "type" && type == "string") {
    part.type.resize(static_cast<std::size_t>(std::min<std::uint64_t>(size, 32)));
    r.bytes(part.type.data(), part.type.size());
    r.skip(size - part.type.size());
  } else if (name == "chunkCount" && type == "int" && size == 4) {
    part.chunkCount = r.i32();
  } else {
    r.skip(size);
  }
}

// Attributes up to the empty name that ends a header.
Part readPart(Reader& r) {
  Part part;
  for (std::string name = r.name(); !name.empty(); name = r.name()) {
    const std::string type = r.name();
    if (type.empty()) r.damaged("has an attribute without a type");
    const std::int32_t size = r.i32();
    if (size < 0) r.damaged("has an attribute of negative size");
    readAttribute(r, name, type, static_cast<std::uint64_t>(size), part);
  }
  return part;
}

std::uint64_t roundUpDivide(std::uint64_t a, std::uint64_t b) { return a / b + (a % b != 0); }

ReadLayout layoutOf(const Part& part, bool tiled, const Reader& r, const std::string& failing) {
  if (!part.haveWindow || !part.haveChannels) r.damaged("lacks its data window or channel list");
  const std::int64_t width = std::int64_t{part.window[2]} - part.window[0] + 1;
  const std::int64_t height = std::int64_t{part.window[3]} - part.window[1] + 1;
  if (width <= 0 || height <= 0 || part.channels == 0) throw CliError(failing + ": it holds no pixels");
  ReadLayout l;
  l.width = static_cast<std::uint64_t>(width), l.height = static_cast<std::uint64_t>(height);
  l.channels = part.channels, l.pixelBytes = part.pixelBytes;
  l.sampleBytes = sizeof(float);  // the library's half, float and unsigned samples all come as floats
  const int rows = qzfxExrChunkRows(part.compression);
  if (rows == 0) r.damaged("names a compression it does not define");
  l.chunkRows = static_cast<std::uint64_t>(rows);
  if (tiled) {
    if (!part.haveTiles || part.tileWidth == 0 || part.tileHeight == 0) r.damaged("lacks the size of its tiles");
    l.tileWidth = part.tileWidth, l.tileHeight = part.tileHeight;
    // Smaller levels add at most three times the first one's tiles, and a tile or two per level.
    const std::uint64_t tiles = roundUpDivide(l.width, l.tileWidth) * roundUpDivide(l.height, l.tileHeight);
    l.chunks = part.levels == 0 ? tiles : 4 * tiles + 32 * 32;
  } else {
    l.bandRows = static_cast<std::uint64_t>(qzfxBandRows(rows));
    l.chunks = roundUpDivide(l.height, l.chunkRows);
  }
  if (part.chunkCount > 0 && static_cast<std::uint64_t>(part.chunkCount) > l.chunks)
    l.chunks = static_cast<std::uint64_t>(part.chunkCount);
  return l;
}

}  // namespace

bool hasExrSignature(const fs::path& file) {
  const CFile f = openFile(file, false);
  unsigned char head[sizeof kMagic];
  return f && std::fread(head, 1, sizeof head, f.get()) == sizeof head && std::memcmp(head, kMagic, sizeof head) == 0;
}

std::vector<ReadLayout> readExrLayouts(const fs::path& file, const std::string& name) {
  const std::string failing = "cannot read " + name;
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(file, ec);
  const CFile f = openFile(file, false);
  if (ec || !f) throw CliError(failing + ": " + (ec ? ec.message() : std::generic_category().message(errno)));
  Reader r(f.get(), size, failing);
  r.skip(4);
  const std::uint32_t version = r.u32();
  if ((version & 0xFF) != 2) r.damaged("has version " + std::to_string(version & 0xFF) + ", not 2");
  if (version & kNonImage) throw CliError(failing + ": deep images are not supported");
  std::vector<ReadLayout> layouts;
  if (!(version & kMultipart)) {
    const Part part = readPart(r);
    if (part.type.rfind("deep", 0) == 0) throw CliError(failing + ": deep images are not supported");
    layouts.push_back(layoutOf(part, (version & kTiled) != 0, r, failing));
    return layouts;
  }
  // Headers one after another, an empty one after the last.
  for (;;) {
    const Part part = readPart(r);
    if (!part.haveWindow && !part.haveChannels && part.type.empty()) break;
    if (part.type.rfind("deep", 0) == 0) throw CliError(failing + ": deep images are not supported");
    layouts.push_back(layoutOf(part, part.type == "tiledimage", r, failing));
  }
  if (layouts.empty()) r.damaged("holds no parts");
  return layouts;
}

}  // namespace qz::cli

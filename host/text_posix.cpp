/*
 * Decodes one code page 932 character to UTF-8 through an iconv descriptor, opened by the
 * constructor and closed by the destructor. Check available() first: decode uses the descriptor
 * untested.
 */
#include <iconv.h>

#include "host/text_system.h"

namespace qz::host {
namespace {

// What iconv_open returns on failure, instead of null.
const iconv_t kNone = reinterpret_cast<iconv_t>(-1);

}  // namespace

SystemSjisDecoder::SystemSjisDecoder() {
  const iconv_t cd = iconv_open("UTF-8", "CP932");
  available_ = cd != kNone;
  converter_ = available_ ? cd : nullptr;
}

SystemSjisDecoder::~SystemSjisDecoder() {
  if (available_) iconv_close(static_cast<iconv_t>(converter_));
}

bool SystemSjisDecoder::decode(std::string_view character, std::string& out) {
  const auto cd = static_cast<iconv_t>(converter_);
  char in[2];
  char utf8[8];
  const std::size_t size = character.copy(in, sizeof in);
  char* ip = in;
  char* op = utf8;
  std::size_t il = size, ol = sizeof utf8;
  // Input left over is a failure too. Nothing has been appended yet, so out stays as it was.
  if (iconv(cd, &ip, &il, &op, &ol) == static_cast<std::size_t>(-1) || il != 0) {
    iconv(cd, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    return false;
  }
  out.append(utf8, static_cast<std::size_t>(op - utf8));
  return true;
}

}  // namespace qz::host

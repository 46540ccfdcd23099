/*
 * Converts text between code page 932 and UTF-8 with one iconv call per string.
 */
#include <iconv.h>

#include <stdexcept>

#include "host/text.h"

namespace qz::host {
namespace {

std::string convert(std::string_view bytes, const char* to, const char* from) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) throw std::runtime_error(std::string("no converter from ") + from);
  // The output must fit in one go, hence four bytes per input byte: a half-width katakana byte
  // already becomes three in UTF-8.
  std::string in(bytes), out(bytes.size() * 4 + 4, '\0');
  char* ip = in.data();
  char* op = out.data();
  std::size_t il = in.size(), ol = out.size();
  const auto r = iconv(cd, &ip, &il, &op, &ol);
  // Closed before the result is tested, so the throw does not leak the converter.
  iconv_close(cd);
  if (r == static_cast<std::size_t>(-1)) throw std::runtime_error(std::string("text is not valid ") + from);
  out.resize(out.size() - ol);
  return out;
}

}  // namespace

std::string sjisToUtf8(std::string_view bytes) { return convert(bytes, "UTF-8", "CP932"); }
std::string utf8ToSjis(std::string_view text) { return convert(text, "CP932", "UTF-8"); }

}  // namespace qz::host

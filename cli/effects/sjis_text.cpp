/*
 * Decodes code page 932 bytes to UTF-8, on Windows through UTF-16 with the system's conversion
 * calls and elsewhere with iconv. The iconv version opens and closes a descriptor per call, so no
 * conversion state carries over between texts.
 */
#include "cli/effects/sjis_text.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <cerrno>
#include <iconv.h>
#endif

#include "cli/error.h"

namespace qz::cli {

#ifdef _WIN32

std::string utf8FromSjis(std::string_view bytes) {
  if (bytes.empty()) return {};
  const int n = static_cast<int>(bytes.size());
  // Given no buffer, the first call just returns the length needed; the second fills a string of
  // that size. The same pairing follows for UTF-8.
  const int wide = MultiByteToWideChar(932, 0, bytes.data(), n, nullptr, 0);
  std::wstring w(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(932, 0, bytes.data(), n, w.data(), wide);
  const int narrow = WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(narrow), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), wide, out.data(), narrow, nullptr, nullptr);
  return out;
}

#else

namespace {
struct Converter {
  iconv_t cd;
  Converter() : cd(iconv_open("UTF-8", "CP932")) {
    if (cd == reinterpret_cast<iconv_t>(-1)) throw CliError("this system's iconv cannot decode Shift-JIS (CP932)");
  }
  ~Converter() { iconv_close(cd); }
  // A copy would close the same descriptor twice.
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
};
}  // namespace

std::string utf8FromSjis(std::string_view bytes) {
  Converter conv;
  std::string in(bytes), out;
  char* ip = in.data();
  std::size_t il = in.size();
  char buffer[256];
  while (il > 0) {
    char* op = buffer;
    std::size_t ol = sizeof buffer;
    const std::size_t r = iconv(conv.cd, &ip, &il, &op, &ol);
    out.append(buffer, static_cast<std::size_t>(op - buffer));
    // E2BIG only means the 256-byte buffer is full; its bytes are appended above and the loop goes
    // on from where `ip` now stands.
    if (r == static_cast<std::size_t>(-1) && errno != E2BIG) {
      // An invalid or cut-off sequence: mark it and go on after the byte.
      out += "\xEF\xBF\xBD";
      ++ip, --il;
      iconv(conv.cd, nullptr, nullptr, nullptr, nullptr);
    }
  }
  return out;
}

#endif

}  // namespace qz::cli

/*
 * Converts between code page 932 and UTF-8 by way of UTF-16, the form Win32 conversions go
 * through. Each half runs twice, first to measure and then to fill.
 */
#include <windows.h>

#include <stdexcept>

#include "host/text.h"

namespace qz::host {
namespace {

std::string convert(std::string_view bytes, UINT from, UINT to) {
  // MultiByteToWideChar fails on a zero length, which would be reported as invalid text.
  if (bytes.empty()) return {};
  const int n = static_cast<int>(bytes.size());
  // The flag makes malformed bytes fail here instead of being replaced silently.
  const int wide = MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, bytes.data(), n, nullptr, 0);
  if (wide <= 0) throw std::runtime_error("text is not valid in its code page");
  std::wstring w(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(from, MB_ERR_INVALID_CHARS, bytes.data(), n, w.data(), wide);
  const int len = WideCharToMultiByte(to, 0, w.data(), wide, nullptr, 0, nullptr, nullptr);
  if (len <= 0) throw std::runtime_error("text cannot be converted");
  std::string out(static_cast<std::size_t>(len), '\0');
  WideCharToMultiByte(to, 0, w.data(), wide, out.data(), len, nullptr, nullptr);
  return out;
}

}  // namespace

std::string sjisToUtf8(std::string_view bytes) { return convert(bytes, 932, CP_UTF8); }
std::string utf8ToSjis(std::string_view text) { return convert(text, CP_UTF8, 932); }

}  // namespace qz::host

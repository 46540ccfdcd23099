/*
 * Decodes one code page 932 character to UTF-8 by way of UTF-16, with no converter handle to keep,
 * so converter_ stays null.
 */
#include <windows.h>

#include "host/text_system.h"

namespace qz::host {

SystemSjisDecoder::SystemSjisDecoder() : available_(IsValidCodePage(932) != 0) {}
SystemSjisDecoder::~SystemSjisDecoder() = default;

bool SystemSjisDecoder::decode(std::string_view character, std::string& out) {
  wchar_t wide[4];
  // The flag makes invalid bytes fail with 0 instead of becoming a substitute character.
  const int n = MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, character.data(), static_cast<int>(character.size()),
                                    wide, 4);
  if (n <= 0) return false;
  char utf8[16];
  const int length = WideCharToMultiByte(CP_UTF8, 0, wide, n, utf8, sizeof utf8, nullptr, nullptr);
  if (length <= 0) return false;
  out.append(utf8, static_cast<std::size_t>(length));
  return true;
}

}  // namespace qz::host

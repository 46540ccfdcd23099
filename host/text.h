// Parameter names arrive as code page 932 (Shift-JIS) bytes; people read UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace qz::host {

// Throws std::runtime_error when the bytes are not valid code page 932.
std::string sjisToUtf8(std::string_view bytes);
std::string utf8ToSjis(std::string_view text);

}  // namespace qz::host

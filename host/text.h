// Parameter names, checkbox labels, popup entries and a plug-in's messages
// arrive as code page 932 (Shift-JIS) bytes; people read UTF-8. Everything of
// this program that shows or compares such text decodes it here.
#pragma once

#include <string>
#include <string_view>

namespace qz::host {

// Bytes that are no code page 932 character become U+FFFD, one for the first
// byte of them, and decoding goes on after it: a damaged name still prints,
// and never equals the name it was meant to be. Decoded by the system's
// converter; on a system that has none, by the table the plug-ins' names are
// made with (frame/sjis.h), which holds every character they use.
std::string utf8FromSjis(std::string_view bytes);

}  // namespace qz::host

// The tables' texts (parameter names, checkbox labels, popup entries) are code
// page 932 bytes made at compile time from UTF-8; OpenFX hosts take UTF-8.
// Decoded with the frame's own table, the one the bytes were made with, so no
// system converter is needed and a name comes back exactly as it was written.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace qz::ofx {

// A byte pair the table does not hold becomes U+FFFD.
std::string utf8FromSjis(std::string_view bytes);

// The entries of a popup, given joined by '|'.
std::vector<std::string> popupEntries(const char* joined);

}  // namespace qz::ofx

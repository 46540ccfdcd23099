// The tables' texts (parameter names, checkbox labels, popup entries) are code
// page 932 bytes; OpenFX hosts take UTF-8. Decoded by the host's decoder, the
// one every part of this program uses.
#pragma once

#include <string>
#include <vector>

#include "host/text.h"

namespace qz::ofx {

using host::utf8FromSjis;

// The entries of a popup, given joined by '|'.
std::vector<std::string> popupEntries(const char* joined);

}  // namespace qz::ofx

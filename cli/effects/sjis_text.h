// Parameter names, checkbox labels and popup entries arrive as code page 932
// bytes; users read and type them as UTF-8.
#pragma once

#include <string>
#include <string_view>

namespace qz::cli {

// A byte the code page cannot decode becomes U+FFFD, so a damaged name still prints.
std::string utf8FromSjis(std::string_view bytes);

}  // namespace qz::cli

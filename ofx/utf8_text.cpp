#include "ofx/utf8_text.h"

namespace qz::ofx {

std::vector<std::string> popupEntries(const char* joined) {
  // Split after decoding: in code page 932 a '|' byte can be the second byte
  // of a character, in UTF-8 never.
  const std::string all = utf8FromSjis(joined ? joined : "");
  std::vector<std::string> entries;
  std::size_t start = 0;
  for (std::size_t bar; (bar = all.find('|', start)) != std::string::npos; start = bar + 1)
    entries.push_back(all.substr(start, bar - start));
  entries.push_back(all.substr(start));
  return entries;
}

}  // namespace qz::ofx

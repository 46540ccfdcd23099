/*
 * Picks Japanese or English for the parameter labels, from the Windows UI language or, elsewhere,
 * from the locale variables of the environment.
 */
#include "ofx/label_language.h"

#include <cstdlib>
#include <string_view>

#if defined(_WIN32)
#include "frame/windows_system.h"
#endif

namespace qz::ofx {
namespace {

bool set(const char* v) { return v && *v; }

bool sameLetters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // Folds ASCII letters by hand, so the result does not depend on the C locale as tolower would.
    const auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

}  // namespace

NameLanguage languageOfLocale(const char* lcAll, const char* lcMessages, const char* lang) {
  const char* locale = set(lcAll) ? lcAll : set(lcMessages) ? lcMessages : set(lang) ? lang : "";
  // language[_territory][.codeset][@modifier]
  std::string_view name(locale);
  // "ja_JP.UTF-8" is cut to "ja"; with no mark found, npos keeps the whole name.
  name = name.substr(0, name.find_first_of("_.@"));
  // "ja" must match in case, the alias need not: "Japanese" is accepted, "JA" gives English.
  return name == "ja" || sameLetters(name, "japanese") ? NameLanguage::Japanese : NameLanguage::English;
}

NameLanguage processLanguage() {
#if defined(_WIN32)
  return PRIMARYLANGID(GetUserDefaultUILanguage()) == LANG_JAPANESE ? NameLanguage::Japanese : NameLanguage::English;
#else
  return languageOfLocale(std::getenv("LC_ALL"), std::getenv("LC_MESSAGES"), std::getenv("LANG"));
#endif
}

}  // namespace qz::ofx

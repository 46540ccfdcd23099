// What a parameter table must hold for both languages to serve: English names
// a host on any code page shows as they are, one English name for each
// Japanese one, popups with as many English entries as Japanese ones, and a
// sentence on every entry. The build refuses a table that breaks one of these
// (cmake/params_gen.cpp), so no plug-in ships with it; nothing in a plug-in
// calls this.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/params.h"

namespace qz {

namespace param_checks_detail {

// Printable ASCII, the characters every ANSI code page shows alike.
inline bool printableAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return false;
  return true;
}

inline bool ascii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

// Two lists of the same things in two languages name them alike: a pair of
// them is the same in one language exactly when it is the same in the other.
template <class List, class Note>
void sameAlike(const List& japanese, const List& english, Note note) {
  for (std::size_t i = 0; i < japanese.size(); ++i)
    for (std::size_t j = i + 1; j < japanese.size(); ++j)
      if ((japanese[i] == japanese[j]) != (english[i] == english[j])) note(i, j);
}

}  // namespace param_checks_detail

// The faults of a table, one sentence each, naming the entry by its index.
template <class Rec, std::size_t Capacity>
std::vector<std::string> tableProblems(const ParamTable<Rec, Capacity>& table) {
  using namespace param_checks_detail;
  std::vector<std::string> problems;
  if (table.overflowed()) problems.push_back("the table holds more than " + std::to_string(Capacity) + " entries");
  std::vector<std::string_view> japanese, english;
  std::vector<std::size_t> named;  // table positions of the entries with names
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ParamEntry& e = table[i];
    const std::string where = "entry " + std::to_string(i + 1);
    auto problem = [&](const std::string& what) { problems.push_back(where + ": " + what); };
    if (e.kind == PF_Param_GROUP_END) continue;
    const std::string_view ja = nameText(e.names.japanese), en = nameText(e.names.english);
    if (e.names.cut) problem("a name is longer than " + std::to_string(PF_MAX_EFFECT_PARAM_NAME_LEN) + " bytes");
    std::string decoded;
    if (ja.empty() || !utf8FromSjis(ja, decoded)) problem("the Japanese name is empty or not code page 932");
    if (en.empty() || !printableAscii(en)) problem("the English name '" + std::string(en) + "' is empty or not printable ASCII");
    if (ascii(ja) && ja != en) problem("the name '" + std::string(ja) + "' is ASCII, so its English is the same");
    if (!e.aboutJapanese || !*e.aboutJapanese || !e.aboutEnglish || !*e.aboutEnglish)
      problem("says nothing of what it changes in one of the languages");
    if (e.kind == PF_Param_CHECKBOX && (!e.text || !e.englishText || !printableAscii(e.englishText)))
      problem("the checkbox label is missing or its English is not printable ASCII");
    if (e.kind == PF_Param_POPUP) {
      const auto jaEntries = popupEntries(e.text), enEntries = popupEntries(e.englishText);
      if (!e.text || !e.englishText || jaEntries.size() != enEntries.size()) {
        problem("the popup has " + std::to_string(jaEntries.size()) + " Japanese entries but " +
                std::to_string(enEntries.size()) + " English ones");
      } else {
        for (const auto& entry : enEntries)
          if (entry.empty() || !printableAscii(entry)) problem("the popup entry '" + std::string(entry) + "' is empty or not printable ASCII");
        sameAlike(jaEntries, enEntries, [&](std::size_t a, std::size_t b) {
          problem("popup entries " + std::to_string(a + 1) + " and " + std::to_string(b + 1) +
                  " are named alike in one language only");
        });
      }
    }
    japanese.push_back(ja), english.push_back(en), named.push_back(i);
  }
  sameAlike(japanese, english, [&](std::size_t a, std::size_t b) {
    problems.push_back("entries " + std::to_string(named[a] + 1) + " and " + std::to_string(named[b] + 1) +
                       " are named alike in one language only ('" + std::string(english[a]) + "', '" +
                       std::string(english[b]) + "')");
  });
  return problems;
}

}  // namespace qz

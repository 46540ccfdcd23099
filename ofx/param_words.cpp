/*
 * Builds the label, hint and options of one table entry, with the Japanese name converted to UTF-8
 * first so that both names can be compared and joined.
 */
#include "ofx/param_words.h"

#include "ofx/utf8_text.h"

namespace qz::ofx {

ParamWords paramWords(const ParamEntry& entry, NameLanguage language) {
  const bool japanese = language == NameLanguage::Japanese;
  const std::string ja = utf8FromSjis(nameText(entry.names.japanese));
  const std::string en(nameText(entry.names.english));
  ParamWords w;
  w.label = japanese ? ja : en;
  const char* about = japanese ? entry.aboutJapanese : entry.aboutEnglish;
  if (about) w.hint = about;
  if (ja != en) {
    // Without a sentence before it, the name must not start on a second line.
    if (!w.hint.empty()) w.hint += "\n";
    w.hint += japanese ? "英語名: " + en : "Japanese name: " + ja;
  }
  if (entry.kind == PF_Param_POPUP) w.options = popupEntries(japanese ? entry.text : entry.englishText);
  return w;
}

}  // namespace qz::ofx

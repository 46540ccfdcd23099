#include "ofx/param_words.h"

#include "ofx/utf8_text.h"

namespace qz::ofx {

ParamWords paramWords(const ParamEntry& entry, int index) {
  ParamWords w;
  // The index is what stays fixed when a name is reworded: projects that
  // stored a value under it keep it.
  w.name = "p" + std::to_string(index);
  w.label = utf8FromSjis(entry.names.japanese.data());
  if (entry.kind == PF_Param_CHECKBOX && entry.text) w.hint = utf8FromSjis(entry.text);
  if (entry.kind == PF_Param_POPUP) w.options = popupEntries(entry.text);
  return w;
}

}  // namespace qz::ofx

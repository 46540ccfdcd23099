// What a host shows for one parameter, in the language the user reads: every
// word of a declared parameter comes from here, read from the effect's table
// entry, so that the words a user reads are decided in one place. (The names
// hosts store come from script_names.h.)
#pragma once

#include <string>
#include <vector>

#include "frame/name_language.h"
#include "frame/params.h"

namespace qz::ofx {

struct ParamWords {
  std::string label;  // UTF-8
  // UTF-8, may be empty: the table's sentence on the entry in the label's
  // language, then the entry's name in the other language where it differs.
  std::string hint;
  std::vector<std::string> options;  // a popup's entries, UTF-8
};

ParamWords paramWords(const ParamEntry& entry, NameLanguage language);

}  // namespace qz::ofx

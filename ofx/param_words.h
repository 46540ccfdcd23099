// What a host shows and stores for one parameter: every text of a declared
// parameter comes from here, read from the effect's table entry, so that the
// names a project stores and the words a user reads are decided in one place.
#pragma once

#include <string>
#include <vector>

#include "frame/params.h"

namespace qz::ofx {

struct ParamWords {
  std::string name;    // ASCII, unique in the effect: the parameter's name and script name
  std::string label;   // UTF-8
  std::string hint;    // UTF-8, may be empty
  std::vector<std::string> options;  // a popup's entries, UTF-8
};

// `index` is the entry's position in the table, counted from 1 as the
// compositing host counts it.
ParamWords paramWords(const ParamEntry& entry, int index);

}  // namespace qz::ofx

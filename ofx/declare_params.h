// The effect's parameter table declared as OpenFX parameters, entry by entry
// in table order: each kind as its OpenFX type with the table's ranges,
// default and precision, groups as groups, named as script_names.h says and
// worded in the language given. A group's end is no parameter of its own; it
// closes the group.
#pragma once

#include <vector>

#include "frame/name_language.h"
#include "frame/params.h"
#include "ofx/effect_kind.h"
#include "ofx/suites.h"

namespace qz::ofx {

void declareParams(const Suites& suites, OfxParamSetHandle set, const EffectKind& kind, NameLanguage language);

// The OpenFX type an entry is declared as, or nullptr for a group's end.
const char* paramTypeOf(const ParamEntry& entry);

}  // namespace qz::ofx

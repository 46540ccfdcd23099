// The names an effect's parameters go by in OpenFX hosts: one ASCII identifier
// per declared entry, both the parameter's name (what hosts store values under
// in projects) and its script name (what expressions and scripts use). Made
// from the tables' English names, so a project or a script reads
// "keyColour0_tolerance" where it would otherwise read an index. A host keeps
// values by these names, so once released they never change: the tests hold
// the full list of every effect.
//
// The rule, applied to the English name of each entry:
//   1. Parenthesised parts go ("Tolerance (%)" -> "Tolerance "): they are units.
//   2. The rest splits into words at every character that is not an ASCII
//      letter or digit ("Alpha-AnthiAlias" -> "Alpha", "AnthiAlias").
//   3. The words join in lower camel case: the first word's first letter in
//      lower case, every later word's first letter in upper case, the other
//      letters as they stand ("Key colour 0" -> "keyColour0"; "shiftX" and
//      "regionColor" stay as they are). A result that is empty or starts with
//      a digit gets "param" in front.
//   4. Where two entries of the effect come out alike, each of them gets the
//      identifier of its innermost group (steps 1 to 3) and "_" in front
//      ("keyColour0_tolerance", "shadeSettings_lineGrowth"). An entry outside
//      any group keeps its identifier for this step.
//   5. Where entries are still alike after that, each of them gets "_" and its
//      table index (from 1) after it.
// Steps 1 to 3 never make a "_", so a name qualified in step 4 or 5 can never
// equal one that is not.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "frame/params.h"

namespace qz::ofx {

// Steps 1 to 3 of the rule: the identifier of one English name.
std::string identifierOf(std::string_view english);

// The name of every entry of the table, by table position; empty for a
// group's end, which declares no parameter.
std::vector<std::string> paramNames(const std::vector<ParamEntry>& table);

}  // namespace qz::ofx

// Columns lined up for a terminal, counting East Asian wide characters as two cells.
#pragma once

#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace qz::cli {

// Terminal cells taken by UTF-8 text.
std::size_t displayWidth(std::string_view utf8);

// Writes the rows with columns two spaces apart; the last column is not padded.
void printTable(std::ostream& out, const std::vector<std::vector<std::string>>& rows);

}  // namespace qz::cli

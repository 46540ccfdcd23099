// The header of an OpenEXR file, as far as it decides what reading the file
// costs, read by qzfx itself: the image library sets aside its buffers for
// the chunks a header declares as it opens the file, before anyone can look
// at the header through it.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "cli/image/read_budget.h"

namespace qz::cli {

// True when the file starts with OpenEXR's magic number.
bool hasExrSignature(const std::filesystem::path& file);

// The layout of every part of the file (one for most files), as the image
// library and the module read it: every channel at its stored size, the
// chunks the compression decodes together, the samples held as floats.
// Throws CliError naming `name` for a header that is cut short or damaged,
// declares no pixels, or holds deep samples.
std::vector<ReadLayout> readExrLayouts(const std::filesystem::path& file, const std::string& name);

}  // namespace qz::cli

// qzfx --version: the project's version and, where the build knew it, the commit.
#pragma once

namespace qz::cli {

// One line, without its newline; generated at build time.
extern const char* const kVersionText;

}  // namespace qz::cli

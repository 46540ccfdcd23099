// qzfx: runs the effects on image files, without the compositing host.
#include <iostream>
#include <string>
#include <vector>

#include "cli/commands/commands.h"
#include "cli/platform/sanitizer_hooks.h"
#include "cli/platform/utf8_args.h"
#include "cli/version.h"

int main(int argc, char** argv) {
  qz::cli::useUtf8Arguments(argc, argv);
  return qz::cli::runQzfx(std::vector<std::string>(argv + 1, argv + argc), qz::cli::kVersionText, std::cout, std::cerr);
}

// Writes the option table for the man page (tools/readme_man.py), so that the
// page lists the options qzfx takes, each as its usage says it.
#include <iostream>

#include "cli/args/usage.h"

int main() {
  std::cout << qz::cli::optionsPage();
  return std::cout.good() ? 0 : 1;
}

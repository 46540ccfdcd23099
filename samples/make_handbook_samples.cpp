// Writes the handbook's sample pictures as PNG files into a folder:
// qz_make_handbook_samples FOLDER [NAME...]   (all of them without names)
// qz_make_handbook_samples --list              (their names and purposes)
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "cli/image/image_file.h"
#include "cli/image/picture.h"
#include "samples/handbook.h"

int main(int argc, char** argv) {
  using namespace qz::samples;
  // Drops the program name: args[0] is the folder or an option, and sample names start at args[1].
  const std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--list") {
    for (const HandbookSample& s : handbookSamples()) std::cout << s.name << '\t' << s.purpose << '\n';
    return 0;
  }
  // A leading dash is always read as an option, so a folder called -x has to be given as ./-x.
  if (args.empty() || args[0].starts_with("-")) {
    std::cerr << "usage: qz_make_handbook_samples FOLDER [NAME...] | --list\n";
    return 2;
  }
  // Looks up every name before anything is written, so one unknown name ends the run with code 2
  // and no folder made. The pointers stay valid because they point into the static sample table.
  std::vector<const HandbookSample*> chosen;
  for (std::size_t i = 1; i < args.size(); ++i) {
    const HandbookSample* s = findHandbookSample(args[i]);
    if (!s) {
      std::cerr << "qz_make_handbook_samples: no sample called " << args[i] << " (--list names them)\n";
      return 2;
    }
    chosen.push_back(s);
  }
  if (chosen.empty())
    for (const HandbookSample& s : handbookSamples()) chosen.push_back(&s);
  try {
    const std::filesystem::path folder = args[0];
    // Creates missing parents too, and accepts a folder that already exists.
    std::filesystem::create_directories(folder);
    for (const HandbookSample* s : chosen)
      qz::cli::writePicture(qz::cli::fromRender(s->make(), qz::cli::FileDepth::U8),
                            folder / (std::string(s->name) + ".png"));
  } catch (const std::exception& e) {
    std::cerr << "qz_make_handbook_samples: " << e.what() << '\n';
    return 1;
  }
  return 0;
}

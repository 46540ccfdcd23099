// Every example runs: each command of the README's qzfx and render farm
// sections (which the man page is made of, tools/readme_man.py) is run as a
// user would type it, on the sample artwork, and must succeed. So are the
// presets the text shows inline. qzfx farm slurm needs a cluster, so its
// examples run with --dry-run, which checks all that a submission would.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "cli/args/options.h"
#include "cli/effects/effect_chain.h"
#include "cli/effects/preset.h"
#include "cli/image/image_file.h"
#include "cli/platform/sanitizer_hooks.h"
#include "tests/cli/cli_files.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using qz::clitest::readText;

// The text of the README section headed `title`, up to the next one.
std::string section(const std::string& readme, const std::string& title) {
  const std::string head = "\n## " + title + "\n";
  const std::size_t start = readme.find(head);
  if (start == std::string::npos) return {};
  const std::size_t end = readme.find("\n## ", start + head.size());
  return readme.substr(start + head.size(), end == std::string::npos ? std::string::npos : end - start - head.size());
}

// The commands of the section's ```sh blocks, continuation lines joined.
std::vector<std::string> commandsOf(const std::string& text) {
  std::vector<std::string> commands;
  std::istringstream lines(text);
  std::string line, command;
  bool inBlock = false;
  while (std::getline(lines, line)) {
    if (line.rfind("```", 0) == 0) {
      inBlock = !inBlock && line == "```sh";
      continue;
    }
    if (!inBlock) continue;
    const bool continued = !line.empty() && line.back() == '\\';
    command += continued ? line.substr(0, line.size() - 1) : line;
    if (continued) continue;
    if (command.find_first_not_of(' ') != std::string::npos) commands.push_back(command);
    command.clear();
  }
  return commands;
}

// The inline presets the section shows: `{"...}` spans.
std::vector<std::string> presetsOf(const std::string& text) {
  std::vector<std::string> presets;
  std::string flat = text;
  for (char& c : flat)
    if (c == '\n') c = ' ';
  const std::regex span("`(\\{\"[^`]*\\})`");
  for (std::sregex_iterator it(flat.begin(), flat.end(), span), end; it != end; ++it) {
    std::string preset = (*it)[1];
    // A span broken over lines in the README has its indent in it.
    preset = std::regex_replace(preset, std::regex(" {2,}"), " ");
    presets.push_back(preset);
  }
  return presets;
}

class Examples : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the examples are commands for a POSIX shell";
#endif
    readme_ = readText(fs::path(QZ_SOURCE_DIR) / "README.md");
    ASSERT_FALSE(readme_.empty());
  }

  // The sample artwork as every file the examples read: in.png, in.exr and
  // the frames of shot.####.png (links to one file: they are many).
  void putFiles(const fs::path& folder, int frames) {
    const fs::path artwork = fs::path(QZ_SOURCE_DIR) / "samples" / "artwork.png";
    fs::copy_file(artwork, folder / "in.png");
    qz::cli::writePicture(qz::cli::readPicture(artwork), folder / "in.exr");
    for (int f = 1; f <= frames; ++f) {
      char name[32];
      std::snprintf(name, sizeof name, "shot.%04d.png", f);
      fs::create_hard_link(folder / "in.png", folder / name);
    }
  }

  // Runs each command in `folder` with this build's qzfx first on PATH.
  void runAll(const std::vector<std::string>& commands, const fs::path& folder) {
#ifdef _WIN32
    (void)commands, (void)folder;  // SetUp skips the tests there
#else
    const std::string bin = fs::path(QZFX_PATH).parent_path().string();
    for (std::string command : commands) {
      SCOPED_TRACE(command);
      ASSERT_EQ(command.rfind("qzfx ", 0), 0u) << "an example that is not a qzfx command";
      if (command.rfind("qzfx farm slurm ", 0) == 0 && command.find("--dry-run") == std::string::npos) {
        const std::size_t comment = command.find(" #");
        command.insert(comment == std::string::npos ? command.size() : comment, " --dry-run");
      }
      const std::string shell = "cd " + qz::clitest::shellQuoted(folder.string()) + " && PATH=" +
                                qz::clitest::shellQuoted(bin) + ":\"$PATH\" " + command + " >example.out 2>example.err";
      const int status = std::system(shell.c_str());
      EXPECT_EQ(status, 0) << readText(folder / "example.err");
      EXPECT_EQ(readText(folder / "example.err"), "");
    }
#endif
  }

  std::string readme_;
  qz::clitest::TempFolder folder_;
};

TEST_F(Examples, EveryCommandOfTheQzfxSectionRuns) {
  const std::vector<std::string> commands = commandsOf(section(readme_, "qzfx"));
  ASSERT_FALSE(commands.empty());
  putFiles(folder_.path(), 24);
  runAll(commands, folder_.path());
}

TEST_F(Examples, EveryCommandOfTheRenderFarmSectionRunsAsADryRun) {
  const std::vector<std::string> commands = commandsOf(section(readme_, "On a render farm"));
  ASSERT_FALSE(commands.empty());
  putFiles(folder_.path(), 2400);
  runAll(commands, folder_.path());
}

// The README's synopsis (the man page's too) names every option users give;
// the option table is where they are, and each command's --help.
TEST_F(Examples, TheSynopsisNamesEveryOption) {
  const std::string text = section(readme_, "qzfx");
  const std::size_t start = text.find("```\n"), end = text.find("\n```", start + 4);
  ASSERT_NE(end, std::string::npos);
  const std::string synopsis = text.substr(start, end - start);
  for (const qz::cli::Option& o : qz::cli::options()) {
    if (o.scope == qz::cli::kCheckOption || o.name == "--help") continue;  // farm's own, and the usage's
    EXPECT_NE(synopsis.find(std::string(o.name) + (o.value.empty() ? "" : " " + std::string(o.value))), std::string::npos)
        << o.name << " is missing from\n" << synopsis;
  }
}

// The presets the text shows are presets of the effects they name.
TEST_F(Examples, EveryPresetShownIsOne) {
  const std::vector<std::string> presets = presetsOf(section(readme_, "qzfx"));
  ASSERT_FALSE(presets.empty());
  for (const std::string& preset : presets) {
    SCOPED_TRACE(preset);
    try {
      const qz::cli::EffectChain chain(qz::cli::parsePreset(preset, "README.md"));
      EXPECT_FALSE(chain.asSet().empty());
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
    }
  }
}

}  // namespace

// Small inputs that once bought a lot of work: an OpenEXR file of 642 bytes
// that declares 6160377 x 2 pixels, and frame lists of millions of frames.
// Each is answered at a cost that is bounded whatever it declares; the bounds
// are far above what an answer takes and far below what the inputs used to
// cost (1.48 GB and 3.2 s; 21.6 s), not measures of speed.
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

#include "cli/args/frame_pattern.h"
#include "cli/error.h"
#include "cli/image/image_file.h"
#include "cli/platform/sanitizer_hooks.h"
#include "cli/render/frame_files.h"
#include "tests/cli/cli_files.h"
#include "tests/cli/error_of.h"
#include "tests/support/test_support.h"

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace {

using namespace qz::cli;
using qz::clitest::errorOf;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

const fs::path kFoundFile = fs::path(QZ_SOURCE_DIR) / "fuzz/corpus/image/exr-6160377x2-half-zip.exr";

double secondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

TEST(BoundedWork, TheFoundFileIsRefusedQuicklyAndInLittleMemory) {
  ASSERT_EQ(fs::file_size(kFoundFile), 642u);
  qz::clitest::TempFolder folder;
#ifdef _WIN32
  // The Windows build reads PNG only and refuses the file at once.
  const auto r = qz::clitest::runQzfx({"render", "Keying", kFoundFile.string(), (folder.path() / "out.png").string()},
                                      folder.path());
  EXPECT_EQ(r.exitCode, 1) << r.err;
#else
  const std::string program = QZFX_PATH, in = kFoundFile.string(), out = (folder.path() / "out.png").string(),
                    err = (folder.path() / "err.txt").string();
  posix_spawn_file_actions_t files;
  posix_spawn_file_actions_init(&files);
  posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const char* argv[] = {program.c_str(), "render", "Keying", in.c_str(), out.c_str(), nullptr};
  const auto start = Clock::now();
  pid_t child = 0;
  ASSERT_EQ(posix_spawn(&child, program.c_str(), &files, nullptr, const_cast<char* const*>(argv), environ), 0);
  posix_spawn_file_actions_destroy(&files);
  int status = 0;
  rusage used{};
  ASSERT_EQ(wait4(child, &status, 0, &used), child);
  const double seconds = secondsSince(start);
  const double megabytes = static_cast<double>(used.ru_maxrss) / 1024.0;  // kilobytes on Linux

  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  const std::string said = qz::clitest::readText(err);
  EXPECT_EQ(said, "qzfx: cannot read " + in +
                      ": it declares 6160377 x 2 pixels in 4 channels, decoded 16 rows at a time, which needs 3290 MB "
                      "to read; qzfx reads at most 1280 MB\n");
  EXPECT_FALSE(fs::exists(out));
  EXPECT_LT(seconds, 0.5);
  EXPECT_LT(megabytes, 256.0);
#endif
}

// Each list answered in less than 0.1 s, before any file is looked at where
// the list itself is too long.
TEST(BoundedWork, FrameListsOfMillionsAreAnsweredAtOnce) {
  qz::clitest::TempFolder folder;
  writePicture(Picture(2, 2, FileDepth::U8), folder.path() / "in.0001.png");
  const std::string in = (folder.path() / "in.####.png").string(), out = (folder.path() / "out.####.png").string();
  // A folder that does not exist: any file looked for in it would be missing.
  const std::string nowhere = (folder.path() / "nowhere/in.####.png").string();
  struct Case {
    const char* what;
    std::function<void()> answer;
    std::string says;
  };
  const Case cases[] = {
      // The input the fuzzer found: 7.7 million frames in 24 bytes.
      {"found list", [] { parseFrameList("0-07713130,1-073,011221"); }, "it names more than 1000000 frames"},
      {"one frame on disk, 7.7 million listed", [&] { frameFiles(nowhere, out, "1-7713130"); },
       "it names more than 1000000 frames, more than any shot has"},
      {"ranges that add up", [&] { frameFiles(nowhere, out, "0-600000,0-600000"); }, "it names more than 1000000 frames"},
      {"a million, one on disk", [&] { frameFiles(in, out, "1-1000000"); },
       "missing frames 2, 3, 4 and 253 more: no " + (folder.path() / "in.0002.png").string() +
           " (qzfx stopped looking there; 999743 more listed frames were not looked for)"},
      {"a million, none on disk", [&] { frameFiles(nowhere, out, "0-999999"); },
       "missing frames 0, 1, 2 and 253 more"},
  };
  for (const Case& c : cases) {
    const auto start = Clock::now();
    const std::string error = errorOf(c.answer);
    const double seconds = secondsSince(start);
    EXPECT_NE(error.find(c.says), std::string::npos) << c.what << ": " << error;
    EXPECT_LT(seconds, 0.1) << c.what;
  }
  // A list of exactly the most frames is still a list.
  EXPECT_EQ(parseFrameList("1-1000000").size(), 1000000u);
}

}  // namespace

// qzfx started as a process, as scripts start it: the time per start of
// listing the effects, and of rendering one 1080p 8-bit PNG through Keying
// into a PNG. Loading the program and its libraries is most of the first and
// a good part of the second.
#if QZ_HAVE_QZFX

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>
#include <vector>

#ifndef _WIN32
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
extern char** environ;
#endif

#include "bench/qzfx_bench_files.h"
#include "cli/image/image_file.h"
#include "cli/image/picture.h"
#include "samples/artwork.h"

namespace {

#ifdef _WIN32
// cmd.exe in between: the time includes its start, small next to a program's.
int runQzfx(const std::vector<std::string>& args) {
  std::string command = "\"\"" QZFX_PATH "\"";
  for (const std::string& a : args) command += " \"" + a + "\"";
  command += " >NUL 2>&1\"";
  return std::system(command.c_str());
}
#else
// Output to the null device: the time is the program's, not a terminal's.
class QuietOutput {
 public:
  QuietOutput() {
    posix_spawn_file_actions_init(&actions_);
    posix_spawn_file_actions_addopen(&actions_, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions_, 2, "/dev/null", O_WRONLY, 0);
  }
  ~QuietOutput() { posix_spawn_file_actions_destroy(&actions_); }
  QuietOutput(const QuietOutput&) = delete;
  QuietOutput& operator=(const QuietOutput&) = delete;
  const posix_spawn_file_actions_t* actions() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

// Started directly, without a shell; the exit status, or -1.
int runQzfx(const std::vector<std::string>& args) {
  std::vector<std::string> words{QZFX_PATH};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  const QuietOutput quiet;
  pid_t pid = 0;
  if (posix_spawn(&pid, QZFX_PATH, quiet.actions(), nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
#endif

void starts(benchmark::State& state, const std::vector<std::string>& args) {
  qz::bench::pluginsFromTheBuild();
  for (auto _ : state)
    if (runQzfx(args) != 0) {
      state.SkipWithError("qzfx failed");
      break;
    }
}

void QzfxStartList(benchmark::State& state) { starts(state, {"list"}); }

void QzfxStartRender(benchmark::State& state) {
  static const qz::bench::ScratchFolder folder("qzfx-start-bench-");
  static const std::string in = [] {
    const auto file = folder.path("in.png");
    qz::cli::writePicture(qz::cli::fromRender(qz::samples::artwork(1920, 1080), qz::cli::FileDepth::U8), file);
    return file.string();
  }();
  // The sky and the ribbon keyed out, as on the sample page.
  starts(state, {"render", "Keying", in, folder.path("out.png").string(), "--set", "2=on", "--set", "3=#87ceeb",
                 "--set", "4=5", "--set", "7=on"});
}

BENCHMARK(QzfxStartList)->Name("Qzfx/start/list")->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(QzfxStartRender)->Name("Qzfx/start/render1080p")->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

#endif

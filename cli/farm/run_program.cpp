/*
 * Starts a program directly, waits for it, and returns its exit status and everything it printed.
 * The three standard streams are scratch files: input is written in full before the start, and
 * output is read back after the end, so neither side can block the other. Builds for Windows get a
 * version of the same function that throws.
 */
#include "cli/farm/run_program.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>

#include "cli/error.h"

#ifndef _WIN32
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

namespace qz::cli {

#ifdef _WIN32

std::optional<ProgramResult> runProgram(const std::vector<std::string>& argv, const std::string&) {
  throw CliError("cannot start " + (argv.empty() ? std::string("a program") : argv[0]) + ": qzfx starts other programs on Linux only");
}

#else

namespace {

using File = std::unique_ptr<std::FILE, int (*)(std::FILE*)>;

// Unnamed files rather than pipes: the program may write any amount before
// it reads, and nothing here has to interleave reading and writing.
File scratchFile() {
  File f(std::tmpfile(), &std::fclose);
  if (!f) throw CliError(std::string("cannot make a temporary file: ") + std::strerror(errno));
  return f;
}

// Rewinds first because the child wrote through a duplicate of this descriptor, which shares its
// file offset and so leaves it at the end.
std::string everything(std::FILE* f) {
  std::rewind(f);
  std::string text;
  char buffer[4096];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text.append(buffer, n);
  return text;
}

class SpawnActions {
 public:
  SpawnActions() { posix_spawn_file_actions_init(&actions_); }
  ~SpawnActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnActions(const SpawnActions&) = delete;
  SpawnActions& operator=(const SpawnActions&) = delete;
  void redirect(std::FILE* from, int to) { posix_spawn_file_actions_adddup2(&actions_, fileno(from), to); }
  const posix_spawn_file_actions_t* get() const { return &actions_; }

 private:
  posix_spawn_file_actions_t actions_;
};

}  // namespace

std::optional<ProgramResult> runProgram(const std::vector<std::string>& argv, const std::string& input) {
  if (argv.empty()) throw CliError("no program to start");
  File in = scratchFile(), out = scratchFile(), err = scratchFile();
  // The flush matters: the child sees the descriptor, not this process's stdio buffer.
  if (std::fwrite(input.data(), 1, input.size(), in.get()) != input.size() || std::fflush(in.get()) != 0)
    throw CliError(std::string("cannot write a temporary file: ") + std::strerror(errno));
  // The shared offset must be back at zero, or the child would read end of file at once.
  std::rewind(in.get());

  SpawnActions actions;
  actions.redirect(in.get(), 0);
  actions.redirect(out.get(), 1);
  actions.redirect(err.get(), 2);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  // The pointers borrow from argv, which outlives the call; the null ends the list.
  args.push_back(nullptr);
  pid_t pid = 0;
  const int started = posix_spawnp(&pid, argv[0].c_str(), actions.get(), nullptr, args.data(), environ);
  // posix_spawnp returns its error number instead of setting errno.
  if (started == ENOENT) return std::nullopt;
  if (started != 0) throw CliError("cannot start " + argv[0] + ": " + std::strerror(started));

  int status = 0;
  // A signal can interrupt the wait while the child still runs, so EINTR waits again.
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) throw CliError("lost " + argv[0] + ": " + std::strerror(errno));
  }
  ProgramResult r;
  // Exit code 3 stays 3; death by signal 9 gives 137.
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : WIFSIGNALED(status) ? 128 + WTERMSIG(status) : 1;
  r.out = everything(out.get());
  r.err = everything(err.get());
  return r;
}

#endif

}  // namespace qz::cli

// Any words as a command line (the input split at NUL bytes): qzfx reads them
// through the option table into a command or throws CliError with one line,
// and a render's words, given back as a farm task's (the option table's
// words for tasks), read as the same options again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "cli/args/command_line.h"
#include "cli/args/options.h"
#include "cli/error.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words(1);
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) words.emplace_back();
    else words.back() += static_cast<char>(data[i]);
  }
  qz::cli::CommandLine line;
  try {
    line = qz::cli::readCommandLine(words);
  } catch (const qz::cli::CliError& e) {
    // One line, but for the words it quotes, which may hold line breaks of their own.
    const std::string message = e.what();
    const bool breaks = std::string(reinterpret_cast<const char*>(data), size).find('\n') != std::string::npos;
    if (message.empty() || (!breaks && message.find('\n') != std::string::npos)) std::abort();
    return 0;
  }
  if (line.help || line.command != qz::cli::Command::Render) return 0;
  const qz::cli::RenderArgs& asked = line.farm.render;
  std::vector<std::string> task;
  for (const qz::cli::Option& o : qz::cli::options())
    if (o.forTasks) o.forTasks(o, asked, task);
  task.insert(task.end(), {"--preset", "-", "--", asked.input, asked.output});
  const qz::cli::RenderArgs back = qz::cli::parseRenderArgs(task);  // throws nothing: the words are qzfx's own
  if (back.depth != asked.depth || back.legacy != asked.legacy || back.keepGoing != asked.keepGoing ||
      back.fastPng != asked.fastPng || back.quiet != asked.quiet || back.input != asked.input ||
      back.output != asked.output)
    std::abort();
  return 0;
}

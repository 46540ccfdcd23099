/*
 * Builds the help texts and the man page's option list from the tables in options.cpp. listedFor
 * picks the options for a command, synopsisOf forms the left column, and described sets the help
 * text beside it and wraps it.
 */
#include "cli/args/usage.h"

#include <algorithm>
#include <string_view>

#include "cli/args/options.h"

namespace qz::cli {
namespace {

constexpr std::size_t kHelpColumn = 21;  // where descriptions start

std::string synopsisOf(const Option& o) {
  std::string s = o.alias.empty() ? "" : std::string(o.alias) + ", ";
  s += o.name;
  if (!o.value.empty()) s += " " + std::string(o.value);
  return s;
}

// The options a command's usage lists: farm slurm's own (its render options
// are render's), each command's otherwise; --help goes without saying.
bool listedFor(const Option& o, Command command) {
  // `farm slurm` also accepts the render options, but narrowing the scope here keeps them out of
  // its list.
  const unsigned scope = command == Command::FarmSlurm ? unsigned{kSlurmOption} : commandInfo(command).scope;
  return (o.scope & scope) != 0 && o.name != "--help";
}

// `head` and then `text` from `at` on, in lines that fit a terminal of 80 columns.
std::string described(const std::string& head, std::string_view text, std::size_t at = kHelpColumn) {
  constexpr std::size_t kWidth = 80;
  std::string s = "  " + head;
  // Leaves at least two spaces after the head. `-j, --jobs N` with its indent is 14 wide and gets
  // 7 spaces to reach column 21; a head of 19 or more characters puts the text on the next line.
  s += s.size() + 1 < at ? std::string(at - s.size(), ' ') : "\n" + std::string(at, ' ');
  std::size_t column = at;
  while (!text.empty()) {
    const std::size_t space = text.find(' ');
    const std::string_view word = text.substr(0, space);
    // A line may fill all 80 columns. The test on `at` lets a word too long for a line stand alone
    // instead of leaving an empty line before it.
    if (column > at && column + 1 + word.size() > kWidth) {
      s += "\n" + std::string(at, ' ');
      column = at;
    } else if (column > at) {
      s += ' ';
      ++column;
    }
    s += word;
    column += word.size();
    text.remove_prefix(space == std::string_view::npos ? text.size() : space + 1);
  }
  return s + "\n";
}

}  // namespace

std::string mainUsage() {
  constexpr std::size_t kSummaryColumn = 33;
  std::string s = "usage:\n";
  for (const CommandInfo& c : commands()) {
    if (c.command == Command::FarmCheck) continue;  // what farm's own jobs run
    const std::string synopsis = std::string(c.words) + (c.operands.empty() ? "" : " ") + std::string(c.operands);
    s += described("qzfx " + synopsis, c.summary, kSummaryColumn);
  }
  s += described("qzfx --version", "the version and the commit it was built from", kSummaryColumn);
  s += "qzfx COMMAND --help shows what a command takes.\n";
  return s;
}

std::string commandUsage(Command command) {
  // These two have no row in the command table, so they must not reach commandInfo.
  if (command == Command::None || command == Command::Version) return mainUsage();
  const CommandInfo& info = commandInfo(command);
  std::string s = "usage: qzfx " + std::string(info.words) + (info.operands.empty() ? "" : " ") +
                  std::string(info.operands) + "\n";
  if (!info.about.empty()) s += std::string(info.about) + "\n";
  for (const Option& o : options())
    if (listedFor(o, command)) s += described(synopsisOf(o), o.help);
  if (!info.notes.empty()) s += std::string(info.notes) + "\n";
  return s;
}

std::string optionsPage() {
  std::string s;
  for (const Command command : {Command::Params, Command::Render, Command::FarmSlurm})
    for (const Option& o : options()) {
      if (!listedFor(o, command)) continue;
      // One line per option, with tabs between command, synopsis and help, so none of the three
      // may contain a tab or a line break.
      s += std::string(commandInfo(command).words) + "\t" + synopsisOf(o) + "\t" + std::string(o.help) + "\n";
    }
  return s;
}

}  // namespace qz::cli

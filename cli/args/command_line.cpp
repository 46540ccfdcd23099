/*
 * Turns the words of a command line into a CommandLine in three stages. commandOf picks the
 * command from the leading words, sortWords divides the rest into options and operands, and the
 * reader chosen by readerOf runs each option's setter on the CommandLine and then checks what the
 * command requires. A problem at any stage is thrown as a CliError, which readCommandLine throws
 * again with a hint naming the fitting --help. parseRenderArgs and parseFarmArgs put the command
 * words in front and take the same path, so they follow the same rules.
 */
#include "cli/args/command_line.h"

#include <string_view>
#include <utility>

#include "cli/args/frame_pattern.h"
#include "cli/args/options.h"
#include "cli/args/words.h"
#include "cli/error.h"

namespace qz::cli {
namespace {

// An option word with its value, in the order given.
struct Given {
  const Option* option;
  std::string value;  // empty for switches and a bare --depth
};

// Each list keeps the order of the command line, but their order relative to each other is lost.
// That is why readRender has to place the positional effect itself.
struct Words {
  std::vector<Given> options;
  std::vector<std::string> operands;
};

// Sorts `args` into options (by the table, so that each takes as many words
// as it should) and operands. Reading ends at --help.
Words sortWords(const std::vector<std::string>& args, std::size_t from, unsigned scope, bool& help) {
  Words words;
  bool options = true;
  for (std::size_t i = from; i < args.size(); ++i) {
    const std::string& word = args[i];
    // A lone "-" and an empty word count as operands. After "--" so does every word, a second "--"
    // included.
    if (!options || word.size() < 2 || word[0] != '-') {
      words.operands.push_back(word);
      continue;
    }
    if (word == "--") {
      options = false;
      continue;
    }
    std::string name = word;
    std::optional<std::string> attached;
    // The split is at the first '=', so `--set=2=on` gives the name --set and the value "2=on".
    // Words with a single dash are looked up whole.
    if (const auto eq = word.find('='); eq != std::string::npos && word.rfind("--", 0) == 0) {
      attached = word.substr(eq + 1);
      name.resize(eq);
    }
    const Option* option = findOption(name, scope);
    if (!option) throw CliError("unknown option " + name);
    std::string value;
    switch (option->arity) {
      case Arity::Switch:
        // `--name=` is refused for a switch too: `attached` then holds an empty string, which
        // still counts as given.
        if (attached) throw CliError(name + " takes no value");
        break;
      case Arity::Value:
        // The next word is taken whatever it looks like, so a value may start with '-' and even
        // "--" is consumed here as a value.
        if (attached) value = *attached;
        else if (i + 1 < args.size()) value = args[++i];
        else throw CliError(name + " needs a value");
        break;
      case Arity::OptionalNumber:
        // The next word is taken only if it is a number: `--depth 16 in.png` reads 16, while
        // `--depth in.png` leaves in.png as an operand and the value empty.
        if (attached) value = *attached;
        else if (i + 1 < args.size() && isWholeNumber(args[i + 1])) value = args[++i];
        break;
    }
    // A null setter is what marks the help option, so any other table entry without one would also
    // end the reading here. The words returned are those sorted so far.
    if (!option->set) {  // --help: the usage, whatever else the words say
      help = true;
      return words;
    }
    words.options.push_back({option, std::move(value)});
  }
  return words;
}

const char* const kRenderOperands =
    "render takes INPUT and OUTPUT, with EFFECT before them unless --effect or --preset names it";

// The render part of render and farm slurm: the positional EFFECT heads the
// chain wherever it stands, then the options apply in order.
void readRender(CommandLine& line, const Words& words) {
  // Both render and farm slurm keep their render settings here, so the option setters work alike
  // for the two.
  RenderArgs& r = line.farm.render;
  const auto& operands = words.operands;
  // This must come before the setters run, because they add links to the chain and a --set needs
  // the link it belongs to. Any other operand count is refused below, after the options have had
  // the chance to report their own errors.
  if (operands.size() == 3) r.chain.push_back({operands[0], {}, {}});
  for (const Given& g : words.options) g.option->set(line, g.value);
  if (operands.size() < 2 || operands.size() > 3) throw CliError(kRenderOperands);
  // Counting from the end serves both forms: with two operands these are 0 and 1, with three they
  // are 1 and 2.
  r.input = operands[operands.size() - 2];
  r.output = operands.back();
  if (r.chain.empty()) throw CliError("render needs an effect: EFFECT before INPUT, --effect NAME or --preset FILE");
}

void readFarmSlurm(CommandLine& line, const Words& words) {
  readRender(line, words);
  const FarmArgs& f = line.farm;
  // Zero is the field's default and stands for "not given".
  if (f.chunk == 0) throw CliError("farm slurm needs --chunk N, the frames each task renders");
  if (!parseFramePattern(f.render.output).sequence || !parseFramePattern(f.render.input).sequence)
    throw CliError("farm renders frame sequences: INPUT and OUTPUT must be frame patterns (e.g. shot.####.png)");
}

void readFarmCheck(CommandLine& line, const Words& words) {
  for (const Given& g : words.options) g.option->set(line, g.value);
  if (words.operands.size() != 1 || line.job.empty() || !line.farm.render.frames || line.farm.chunk == 0)
    throw CliError("farm check takes --job ID --frames LIST --chunk N and OUTPUT");
}

void readList(CommandLine&, const Words& words) {
  if (!words.operands.empty()) throw CliError("list takes nothing more, not '" + words.operands[0] + "'");
}

void readParams(CommandLine& line, const Words& words) {
  for (const Given& g : words.options) g.option->set(line, g.value);
  if (words.operands.size() != 1)
    throw CliError(words.operands.empty() ? "params needs the EFFECT whose parameters it lists (qzfx list shows them)"
                                          : "params takes one EFFECT, not '" + words.operands[1] + "' as well");
  line.effect = words.operands[0];
}

// How each command's own words are read once they are sorted.
using Reader = void (*)(CommandLine&, const Words&);

// The default covers None and Version, for which readCommandLine returns before it calls a reader.
// A new command needs a case here, or the call goes through a null pointer.
Reader readerOf(Command command) {
  switch (command) {
    case Command::List: return readList;
    case Command::Params: return readParams;
    case Command::Render: return readRender;
    case Command::FarmSlurm: return readFarmSlurm;
    case Command::FarmCheck: return readFarmCheck;
    default: return nullptr;
  }
}

// Whether `args` start with the words `words` ("farm slurm").
bool startsWith(const std::vector<std::string>& args, std::string_view words, std::size_t& count) {
  // `count` is written even when the match fails, so the caller may rely on it only after true.
  // For "farm slurm" against farm, slurm, in.png it ends at 2, the index of in.png. Words are
  // compared whole, so "lists" does not match "list".
  count = 0;
  while (!words.empty()) {
    const std::size_t space = words.find(' ');
    if (count >= args.size() || args[count] != words.substr(0, space)) return false;
    ++count;
    words.remove_prefix(space == std::string_view::npos ? words.size() : space + 1);
  }
  return true;
}

// Which command the first words name (the command table's words); `next` is
// where its own words start.
Command commandOf(const std::vector<std::string>& args, std::size_t& next, bool& help) {
  next = 1;
  if (args.empty()) return Command::None;
  const std::string& first = args[0];
  if (first == "--version") return Command::Version;
  if (first == "--help" || first == "-h") {
    help = true;
    return Command::None;
  }
  for (const CommandInfo& c : commands())
    if (startsWith(args, c.words, next)) return c.command;
  if (first == "farm") {
    // farm --help is farm slurm's: check is what farm's own jobs run.
    const std::string kind = args.size() > 1 ? args[1] : "";
    // Set again because the failed tries in the loop above have overwritten it.
    next = 2;
    if (kind == "--help" || kind == "-h") {
      help = true;
      return Command::FarmSlurm;
    }
    throw CliError(kind.empty() ? "farm needs the scheduler to submit to: qzfx farm slurm ..."
                                : "farm takes slurm, the scheduler it submits to, not '" + kind + "'");
  }
  // An empty first word is reported as an unknown command: indexing an empty string at 0 gives the
  // null character, not '-'.
  throw CliError((first[0] == '-' ? "unknown option " : "unknown command ") + first +
                 "; the commands are list, params, render and farm");
}

}  // namespace

int checkedDepth(int bits) {
  if (bits != 8 && bits != 16 && bits != 32) throw CliError("--depth takes 8, 16 or 32, not '" + std::to_string(bits) + "'");
  return bits;
}

CommandLine readCommandLine(const std::vector<std::string>& args) {
  CommandLine line;
  std::size_t next = 0;
  // Two try blocks, because the hint differs: until the command is known it can only name qzfx or
  // qzfx farm, afterwards it names the command itself. Reading args[0] in the handler is valid
  // because with no words commandOf returns None and nothing is thrown.
  try {
    line.command = commandOf(args, next, line.help);
    if (line.command == Command::Version && next < args.size())
      throw CliError("--version takes nothing more, not '" + args[next] + "'");
  } catch (const CliError& e) {
    throw CliError(std::string(e.what()) + " (qzfx" + (args[0] == "farm" ? " farm" : "") + " --help shows the usage)");
  }
  if (line.help || line.command == Command::None || line.command == Command::Version) return line;
  try {
    const Words words = sortWords(args, next, commandInfo(line.command).scope, line.help);
    line.operands = words.operands;
    // With --help the reader is skipped, so missing operands or options are not reported and no
    // setter has run.
    if (!line.help) readerOf(line.command)(line, words);
  } catch (const CliError& e) {
    throw CliError(std::string(e.what()) + " (qzfx " + std::string(commandInfo(line.command).words) +
                   " --help shows the usage)");
  }
  return line;
}

RenderArgs parseRenderArgs(const std::vector<std::string>& args) {
  std::vector<std::string> line{"render"};
  line.insert(line.end(), args.begin(), args.end());
  return readCommandLine(line).farm.render;
}

FarmArgs parseFarmArgs(const std::vector<std::string>& args) {
  std::vector<std::string> line{"farm", "slurm"};
  line.insert(line.end(), args.begin(), args.end());
  return readCommandLine(line).farm;
}

// The initialisers follow the field order of FarmCheckArgs: job, frames, output, chunk. Absent
// frames or operands become empty strings instead of throwing, so the completeness check is
// readFarmCheck's.
FarmCheckArgs farmCheckOf(const CommandLine& line) {
  return {line.job, line.farm.render.frames.value_or(""), line.operands.empty() ? "" : line.operands[0], line.farm.chunk};
}

}  // namespace qz::cli

// The option table and what is made of it: every command line read through
// it, the usage texts, the words farm tasks are given, Slurm's value formats.
#include <set>

#include "cli/args/command_line.h"
#include "cli/args/options.h"
#include "cli/args/slurm_values.h"
#include "cli/args/usage.h"
#include "tests/cli/error_of.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz::cli;
using qz::clitest::errorOf;

TEST(OptionTable, EachOptionOnceAndInEveryUsageOfItsCommands) {
  // Names and aliases go into the same set, so an alias that equals another option's name fails
  // here just as a repeated name does.
  std::set<std::string_view> names;
  for (const Option& o : options()) {
    SCOPED_TRACE(std::string(o.name));
    // rfind with position 0 can match at the start of the string and nowhere else, so this is a
    // starts-with test.
    EXPECT_EQ(o.name.rfind("--", 0), 0u);
    EXPECT_TRUE(names.insert(o.name).second);
    if (!o.alias.empty()) {
      EXPECT_TRUE(names.insert(o.alias).second);
    }
    // The scope is a bit mask of the command groups that take the option. A zero mask would leave
    // the option in the table with no command accepting it.
    EXPECT_NE(o.scope, 0u);
    // The value word is what a usage prints after the name. A switch must have none and an option
    // that takes a value must have one, and the single comparison checks both directions.
    EXPECT_EQ(o.value.empty(), o.arity == Arity::Switch);
    EXPECT_EQ(o.help.find('\n'), std::string_view::npos);
    // Compares addresses, so the lookup has to return this very entry and not an equal copy or
    // another option that shares the name. The whole mask is passed, which may hold the bits of
    // several commands.
    EXPECT_EQ(findOption(o.name, o.scope), &o);
    if (!o.alias.empty()) {
      EXPECT_EQ(findOption(o.alias, o.scope), &o);
    }
    if (o.forTasks) {
      EXPECT_NE(o.scope & kRenderOption, 0u) << "only render options go to farm tasks";
    }
    // The help option is held to the table rules above but not to the usage and man page layout
    // checked below.
    if (o.name == "--help") continue;
    // As the option's own line of a usage shows it.
    const std::string synopsis = "\n  " + (o.alias.empty() ? "" : std::string(o.alias) + ", ") + std::string(o.name) +
                                 (o.value.empty() ? "" : " " + std::string(o.value)) + " ";
    // The synopsis begins with a newline and two spaces and ends with a space, so it matches a
    // whole entry: a name that is the beginning of a longer one does not match it, nor does a
    // mention in running text. For the quiet switch it is a newline, two spaces, "-q, --quiet" and
    // a space.
    for (const auto& [command, scope] : {std::pair{Command::Params, kParamsOption}, {Command::Render, kRenderOption},
                                         {Command::FarmSlurm, kSlurmOption}, {Command::FarmCheck, kCheckOption}}) {
      const std::string usage = commandUsage(command);
      // Both sides are booleans, so the test also fails when a usage shows an option that its
      // command does not take.
      EXPECT_EQ((o.scope & scope) != 0, usage.find(synopsis) != std::string::npos) << usage;
    }
    // The man page lists the options of the commands users run (farm check is farm's).
    const std::string entry = "\t" + synopsis.substr(3, synopsis.size() - 4) + "\t";
    // The substr above drops the newline, the two leading spaces and the trailing space, four
    // characters in all, and tabs take their place: "-q, --quiet" stands between two tabs. An
    // option shared by farm check and another command has more than the check bit in its scope, so
    // the page must list it.
    EXPECT_EQ(optionsPage().find(entry) != std::string::npos, o.scope != kCheckOption) << optionsPage();
  }
}

TEST(OptionTable, UsageTextsSayWhatANewUserNeeds) {
  EXPECT_NE(commandUsage(Command::Render).find("qzfx params EFFECT"), std::string::npos);
  EXPECT_NE(commandUsage(Command::Render).find("qzfx list"), std::string::npos);
  EXPECT_NE(commandUsage(Command::FarmSlurm).find("qzfx render --help"), std::string::npos);
  // The trailing space after "render" and "farm slurm" asks for a synopsis with arguments behind
  // the command, not just its name.
  for (const char* command : {"qzfx list", "qzfx params EFFECT", "qzfx render ", "qzfx farm slurm ", "qzfx --version"})
    EXPECT_NE(mainUsage().find(command), std::string::npos) << command;
  for (const Command command : {Command::None, Command::List, Command::Params, Command::Render, Command::FarmSlurm,
                                Command::FarmCheck}) {
    // Walks the text newline by newline. The difference end - start leaves the newline out, so 84
    // is the longest line allowed, counted in bytes.
    std::size_t start = 0;
    const std::string text = commandUsage(command);
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      EXPECT_LE(end - start, 84u) << text.substr(start, end - start);
  }
}

TEST(CommandLine, EveryCommandIsReadTheSameWay) {
  struct Case {
    std::vector<std::string> args;
    Command command;
    bool help;
  };
  // Help wins over whatever else is wrong with the line: the render case with an unknown --wobble
  // after --help must still come back as a request for help, and params with --help does not miss
  // its EFFECT. A bare farm --help is read as farm slurm. The last case mixes --job=7 with --chunk
  // 3, the two ways to give a value, and uses -- to end the options.
  const Case cases[] = {
      {{}, Command::None, false},
      {{"--help"}, Command::None, true},
      {{"--version"}, Command::Version, false},
      {{"list"}, Command::List, false},
      {{"list", "-h"}, Command::List, true},
      {{"params", "Keying", "--json"}, Command::Params, false},
      {{"params", "--help"}, Command::Params, true},
      {{"render", "--help"}, Command::Render, true},
      {{"render", "Scroll", "a.png", "b.png", "--help", "--wobble"}, Command::Render, true},
      {{"farm", "--help"}, Command::FarmSlurm, true},
      {{"farm", "slurm", "--help"}, Command::FarmSlurm, true},
      {{"farm", "check", "--help"}, Command::FarmCheck, true},
      {{"farm", "check", "--job=7", "--frames=1-9", "--chunk", "3", "--", "out.####.png"}, Command::FarmCheck, false},
  };
  for (const Case& c : cases) {
    const std::string text = c.args.empty() ? "(nothing)" : c.args[0] + (c.args.size() > 1 ? " " + c.args[1] : "");
    const CommandLine line = readCommandLine(c.args);
    EXPECT_EQ(line.command, c.command) << text;
    EXPECT_EQ(line.help, c.help) << text;
  }
  const CommandLine params = readCommandLine({"params", "Keying", "--json"});
  EXPECT_EQ(params.effect, "Keying");
  EXPECT_TRUE(params.json);
  // The job and the frames stay text as typed, while the chunk is turned into a number.
  const FarmCheckArgs check = farmCheckOf(readCommandLine({"farm", "check", "--job=7", "--frames=1-9", "--chunk", "3", "--",
                                                           "out.####.png"}));
  EXPECT_EQ(check.job, "7");
  EXPECT_EQ(check.frames, "1-9");
  EXPECT_EQ(check.chunk, 3);
  EXPECT_EQ(check.output, "out.####.png");
}

TEST(CommandLine, MistakesNameTheWordAndWhereTheUsageIs) {
  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  // An option is looked up within its command's scope, so --chunk is as unknown to render as a
  // misspelt word would be, although farm check takes it. A switch refuses a value even when it is
  // joined on with an equals sign.
  const Case cases[] = {
      {{"wobble"}, "unknown command wobble; the commands are list, params, render and farm (qzfx --help"},
      {{"list", "x"}, "list takes nothing more, not 'x' (qzfx list --help shows the usage)"},
      {{"params"}, "params needs the EFFECT whose parameters it lists (qzfx list shows them) (qzfx params --help"},
      {{"params", "a", "b"}, "params takes one EFFECT, not 'b' as well"},
      {{"params", "a", "--json=1"}, "--json takes no value"},
      {{"params", "a", "--jobs", "2"}, "unknown option --jobs (qzfx params --help"},
      {{"render", "Scroll", "a.png", "b.png", "--chunk", "2"}, "unknown option --chunk (qzfx render --help"},
      {{"render", "Scroll", "a.png", "b.png", "--set", "shiftX"}, "--set expects KEY=VALUE, not 'shiftX'"},
      {{"farm"}, "farm needs the scheduler to submit to: qzfx farm slurm ... (qzfx farm --help"},
      {{"farm", "pbs"}, "farm takes slurm, the scheduler it submits to, not 'pbs'"},
      {{"farm", "check", "--job", "7", "--chunk", "3", "out.####.png"}, "farm check takes --job ID --frames LIST"},
      {{"farm", "check", "--job", "7", "--frames", "1", "--chunk", "3", "--effect", "Blur", "o"}, "unknown option --effect"},
  };
  for (const Case& c : cases) {
    const std::string error = errorOf([&] { readCommandLine(c.args); });
    EXPECT_NE(error.find(c.says), std::string::npos) << c.says << ": " << error;
    // The message has to stay on one line, even where it points to the usage.
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
}

// A farm task is given the render options as they were given, in words it
// reads back as the same options; the chain, frames and jobs it gets otherwise.
TEST(CommandLine, TaskWordsReadBackAsTheSameOptions) {
  // Mixes options that are passed on to a task with some that are not: --jobs, --frames,
  // --skip-existing and --set must leave no word behind.
  const RenderArgs asked = parseRenderArgs({"Blur", "a.####.png", "b.####.png", "--depth", "16", "--legacy",
                                            "--keep-going", "--fast-png", "-q", "--jobs", "3", "--frames", "1-4",
                                            "--skip-existing", "--set", "1=2"});
  std::vector<std::string> words;
  for (const Option& o : options())
    if (o.forTasks) o.forTasks(o, asked, words);
  // The words come in the order of the table, because the loop above walks it, and under the long
  // names: -q was typed and --quiet comes out.
  EXPECT_EQ(words, (std::vector<std::string>{"--depth", "16", "--legacy", "--keep-going", "--fast-png", "--quiet"}));
  // With --preset there is no effect word, so the two words left over are the input and the
  // output.
  words.insert(words.end(), {"--preset", "-", "a.####.png", "b.####.png"});
  const RenderArgs task = parseRenderArgs(words);
  EXPECT_EQ(task.depth, asked.depth);
  EXPECT_EQ(task.legacy, asked.legacy);
  EXPECT_EQ(task.keepGoing, asked.keepGoing);
  EXPECT_EQ(task.fastPng, asked.fastPng);
  EXPECT_EQ(task.quiet, asked.quiet);
  // These three were set in the asked options, so finding them at their unset values shows that
  // they did not travel along.
  EXPECT_EQ(task.jobs, 0);
  EXPECT_FALSE(task.frames);
  EXPECT_FALSE(task.skipExisting);
  // Options left at their defaults must add nothing to the words.
  std::vector<std::string> none;
  for (const Option& o : options())
    if (o.forTasks) o.forTasks(o, parseRenderArgs({"Blur", "a.png", "b.png"}), none);
  EXPECT_TRUE(none.empty());
}

TEST(SlurmValues, TimeAndMemoryInTheFormsSbatchTakes) {
  struct Case {
    const char* value;
    bool time, memory;
  };
  // A bare number such as 90 passes as a time and as a memory size; colons or a day part make it a
  // time, a unit letter makes it memory. Every field needs its digits, so ":30" and "10:" fail,
  // the unit is a single letter, so "8GB" fails, and fractions are refused. The ten digits of
  // 1234567890 are refused by both.
  const Case cases[] = {
      {"90", true, true},          {"10:00", true, false},     {"2:00:00", true, false},   {"1-12", true, false},
      {"1-12:30", true, false},    {"1-12:30:15", true, false}, {"INFINITE", true, false},  {"unlimited", true, false},
      {"16G", false, true},        {"512m", false, true},      {"2T", false, true},        {"0", true, true},
      {"banana", false, false},    {"lots", false, false},     {"1:2:3:4", false, false},  {"1-2-3", false, false},
      {"-5", false, false},        {":30", false, false},      {"10:", false, false},      {"8GB", false, false},
      {"G", false, false},         {"1.5G", false, false},     {"", false, false},         {"1234567890", false, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(isSlurmTime(c.value), c.time) << c.value;
    EXPECT_EQ(isSlurmMemory(c.value), c.memory) << c.value;
  }
}

}  // namespace

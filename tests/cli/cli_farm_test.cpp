// qzfx farm without a cluster: frames split into chunks, farm's arguments,
// the job scripts run by the shell as Slurm would run them, the closing
// check's report, and submission through a stand-in for sbatch.
#include <fstream>

#include "cli/args/frame_pattern.h"
#include "cli/chain.h"
#include "cli/effects/effect_chain.h"
#include "cli/effects/preset.h"
#include "cli/error.h"
#include "cli/farm/farm.h"
#include "cli/farm/farm_check.h"
#include "cli/farm/frame_chunks.h"
#include "cli/farm/shell_words.h"
#include "cli/image/image_file.h"
#include "cli/image/picture.h"
#include "cli/platform/utf8_args.h"
#include "cli/render/plan.h"
#include "tests/cli/cli_files.h"
#include "tests/cli/error_of.h"
#include "tests/support/test_support.h"

namespace {

using namespace qz::cli;
namespace fs = std::filesystem;
using qz::clitest::errorOf;
using qz::clitest::readText;

// A chunk counts frames, not the span they cover: 1-24x2 holds twelve frames, so chunks of five
// give 1-9x2, 11-19x2 and the two left over, 21,23. The expected texts also fix how a list is
// written: two frames stay a comma pair ("9,10"), while three or more at an even step become a
// range, with xN when the step is not 1.
TEST(FarmChunks, SplitInOrderAndNamedAsFrameLists) {
  struct Case {
    const char* frames;
    int chunk;
    std::vector<std::string> lists;
  };
  const Case cases[] = {
      {"1-24", 6, {"1-6", "7-12", "13-18", "19-24"}},
      {"1-10", 4, {"1-4", "5-8", "9,10"}},
      {"1-24x2", 5, {"1-9x2", "11-19x2", "21,23"}},
      {"1,2,3,5,7,9,20", 7, {"1-3,5-9x2,20"}},
      {"0,100", 1, {"0", "100"}},
      {"7", 3, {"7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.frames);
    const std::vector<int> frames = parseFrameList(c.frames);
    std::vector<std::string> lists;
    std::vector<int> back;
    // Three round trips guard the split: a chunk's text parses back to that chunk, the chunks laid
    // end to end give the original frames with none lost, repeated or moved, and the undivided
    // list survives the same conversion.
    for (const auto& chunk : chunksOf(frames, c.chunk)) {
      lists.push_back(frameListText(chunk));
      EXPECT_EQ(parseFrameList(lists.back()), chunk);
      back.insert(back.end(), chunk.begin(), chunk.end());
    }
    EXPECT_EQ(lists, c.lists);
    EXPECT_EQ(back, frames);
    EXPECT_EQ(parseFrameList(frameListText(frames)), frames);
  }
}

// Farm's options stand between the render's positional arguments, both as two words and joined by
// '='. The --wait=1 after --set is the trap: it must be consumed as that option's value, giving
// the key --wait, while the bare --wait at the end sets the farm flag. --jobs passes through to
// the render.
TEST(FarmArgs, FarmOptionsAreTakenOutAndTheRestIsARender) {
  const FarmArgs f = parseFarmArgs({"Keying", "in.####.png", "--chunk", "6", "out.####.png", "--set", "--wait=1",
                                    "--partition=render", "--time", "1:00:00", "--mem", "8G", "--jobs", "4", "--wait"});
  EXPECT_EQ(f.chunk, 6);
  EXPECT_EQ(f.partition, "render");
  EXPECT_EQ(f.time, "1:00:00");
  EXPECT_EQ(f.mem, "8G");
  EXPECT_TRUE(f.wait);
  EXPECT_FALSE(f.dryRun);
  ASSERT_EQ(f.render.chain.size(), 1u);
  ASSERT_EQ(f.render.chain[0].settings.size(), 1u);  // a --set's value, not farm's option
  EXPECT_EQ(f.render.chain[0].settings[0].key, "--wait");
  EXPECT_EQ(f.render.chain[0].settings[0].value, "1");
  EXPECT_EQ(f.render.jobs, 4);
  EXPECT_EQ(f.render.output, "out.####.png");
}

// The messages are matched as substrings, so a case holds only the part that identifies its
// mistake. The values meant for #SBATCH lines must be one word: a line break in --time would
// otherwise begin another directive in the job script, and -8G is turned down although it contains
// no space.
TEST(FarmArgs, MistakesAreNamed) {
  struct Case {
    std::vector<std::string> args;
    const char* message;
  };
  const Case cases[] = {
      {{"Keying", "a.####.png", "b.####.png"}, "farm slurm needs --chunk N"},
      {{"Keying", "a.####.png", "b.####.png", "--chunk", "0"}, "--chunk takes a number of frames from 1 up, not '0'"},
      {{"Keying", "a.####.png", "b.####.png", "--chunk", "x"}, "not 'x'"},
      {{"Keying", "a.png", "b.png", "--chunk", "4"}, "farm renders frame sequences"},
      {{"Keying", "a.####.png", "b.####.png", "--chunk", "4", "--partition", "a b"}, "--partition takes one word"},
      {{"Keying", "a.####.png", "b.####.png", "--chunk", "4", "--time", "1:00\n#SBATCH --x"}, "--time takes one word"},
      {{"Keying", "a.####.png", "b.####.png", "--chunk", "4", "--mem", "-8G"}, "--mem takes one word"},
      {{"Keying", "a.####.png", "b.####.png", "--chunk", "4", "--wait=1"}, "--wait takes no value"},
      {{"Keying", "a.####.png", "b.####.png", "--chunk"}, "--chunk needs a value"},
      {{"Keying", "a.####.png", "b.####.png", "--chunk", "4", "--time", "banana"}, "--time takes a time limit as sbatch does"},
      {{"Keying", "a.####.png", "b.####.png", "--chunk", "4", "--time", "1:2:3:4"}, "not '1:2:3:4'"},
      {{"Keying", "a.####.png", "b.####.png", "--chunk", "4", "--mem", "lots"}, "--mem takes a memory size as sbatch does"},
      {{"Keying", "a.####.png", "b.####.png", "--chunk", "4", "--mem", "8GB"}, "not '8GB'"},
  };
  for (const Case& c : cases) {
    const std::string message = errorOf([&] { parseFarmArgs(c.args); });
    EXPECT_NE(message.find(c.message), std::string::npos) << message;
  }
}

class FarmFolder : public ::testing::Test {
 protected:
  // Destroyed with the fixture, so each test begins with an empty folder and leaves no frames
  // behind.
  qz::clitest::TempFolder folder;
  // Test names are UTF-8 and go through pathFromUtf8 here; name() turns the full path back into
  // UTF-8 text, the form in which arguments and expected messages are compared.
  fs::path at(const std::string& name) const { return folder.path() / pathFromUtf8(name); }
  std::string name(const std::string& n) const { return qz::cli::utf8Of(at(n)); }
  // Writes frames 1 to count. The pattern must include its folder, as name() gives it, and that
  // folder must already exist.
  void writeFrames(const std::string& pattern, int count) {
    const FramePattern p = parseFramePattern(pattern);
    for (int f = 1; f <= count; ++f) {
      Picture picture(5, 3, FileDepth::U8);
      // One flat value per frame, ten times its number: frame 3 is filled with 30. The byte holds
      // this up to frame 25; frame 26 would wrap from 260 to 4.
      picture.u8.assign(picture.u8.size(), static_cast<std::uint8_t>(f * 10));
      writePicture(picture, pathFromUtf8(p.path(f)));
    }
  }
};

#ifndef _WIN32
// The arguments a program was given, as the stand-in below records them.
std::vector<std::string> argumentsOf(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  // A NUL ends an argument rather than separating two, so an empty argument is kept: "a\0\0" gives
  // "a" and "". Text after the last NUL is dropped.
  for (std::size_t end; (end = text.find('\0', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}
#endif

// Names with spaces, quotes, '$' and Japanese text reach the program on the
// node byte for byte, and the chain as planned, presets and --set overrides
// included, reaches it as the preset it reads on its standard input: the
// script is run by bash, with a stand-in for qzfx that records its
// arguments and what it was given to read.
TEST_F(FarmFolder, ScriptsCarryTheChainAndNamesExactly) {
#ifdef _WIN32
  GTEST_SKIP() << "the job scripts are run by bash on Linux nodes";
#else
  fs::create_directories(at("shot $HOME 'q' 日本"));
  const std::string input = name("shot $HOME 'q' 日本/in \"x\".####.png");
  writeFrames(input, 5);
  const std::string preset = name("プリセット it's.json");
  // Keys come both as Japanese parameter names and as an index, "2", so the planned chain has to
  // bring them to one form. The temporary stream closes at the end of the statement, which leaves
  // the file complete before planning reads it.
  std::ofstream(at("プリセット it's.json"), std::ios::binary)
      << R"({"effect": "Keying", "settings": {"透過色0/適用": true, "透過色0/透過基準色": [135, 206, 235], "2": "on"}})";
  // The first --set follows the preset and overrides its colour; --effect then starts a second
  // link, which the next --set belongs to.
  FarmArgs args = parseFarmArgs({"--preset", preset, "--set", "透過色0/透過基準色=40,220,90", "--effect", "Blur", "--set",
                                 "1=2.5", input, name("shot $HOME 'q' 日本/out `ls`.####.png"), "--chunk", "2",
                                 "--depth", "16", "--keep-going", "--fast-png", "--jobs", "3", "--partition", "render"});
  const SlurmJob job = planSlurmJob(args, name("fake qzfx's"), name("shot $HOME 'q' 日本"));
  // Five frames in chunks of two make three tasks, numbered 0 to 2; the last has a single frame.
  EXPECT_EQ(job.chunks, (std::vector<std::string>{"1,2", "3,4", "5"}));

  // The fake program writes its working folder and plugin path to RECORD.where, its arguments to
  // RECORD with a NUL after each, since a name may contain spaces or quotes, and its standard
  // input to RECORD.stdin.
  std::ofstream(at("fake qzfx's")) << "#!/bin/sh\n{ pwd; printf '%s\\n' \"$QZ_PLUGIN_PATH\"; } > \"$RECORD.where\"\n"
                                      "printf '%s\\0' \"$@\" > \"$RECORD\"\ncat > \"$RECORD.stdin\"\n";
  // A newly written file has no execute permission, and the job script starts this one as a
  // program.
  fs::permissions(at("fake qzfx's"), fs::perms::owner_all);
  std::ofstream(at("job.sh"), std::ios::binary) << renderScript(job);
  std::ofstream(at("check.sh"), std::ios::binary) << checkScript(job, "77");
  // Starting in / proves that the script itself changes to the job's folder. Each run overwrites
  // the same record files, so the arguments and the folder are read before returning; record.stdin
  // is left for the caller to read before the next run.
  const auto runScript = [&](const std::string& script, const std::string& task) {
    const std::string record = name("record");
    const std::string command = "cd / && RECORD=" + shellQuoted(record) + " SLURM_ARRAY_TASK_ID=" + task +
                                " SLURM_CPUS_ON_NODE=3 SLURM_ARRAY_JOB_ID=77 bash " + shellQuoted(name(script));
    EXPECT_EQ(std::system(command.c_str()), 0) << command;
    return std::make_pair(argumentsOf(readText(at("record"))), readText(at("record.where")));
  };

  // Task numbers count from zero, so task 2 takes the third chunk, frame 5.
  const auto [task, where] = runScript("job.sh", "2");
  const char* plugins = std::getenv("QZ_PLUGIN_PATH");
  // An unset QZ_PLUGIN_PATH is recorded as an empty line, the same as an empty one.
  EXPECT_EQ(where, name("shot $HOME 'q' 日本") + "\n" + (plugins ? plugins : "") + "\n");
  // Must stop the test here: with fewer than eight arguments, task.end() - 8 below would point
  // before the start of the vector.
  ASSERT_GE(task.size(), 8u);
  EXPECT_EQ(std::vector<std::string>(task.end() - 8, task.end()),
            (std::vector<std::string>{"--frames", "5", "--skip-existing", "--jobs", "3", "--", input,
                                      name("shot $HOME 'q' 日本/out `ls`.####.png")}))
      << "trailing arguments";
  // Read back, the arguments are the options that were asked for, and the
  // preset on standard input sets the chain that was asked for.
  const RenderArgs back = parseRenderArgs(std::vector<std::string>(task.begin() + 1, task.end()));
  EXPECT_EQ(task[0], "render");
  EXPECT_EQ(back.depth, 16);
  // --skip-existing was not among the farm arguments; the script adds it, so submitting again
  // renders only what is missing. The other two were asked for.
  EXPECT_TRUE(back.keepGoing && back.skipExisting && back.fastPng);
  EXPECT_FALSE(back.legacy || back.quiet);
  EXPECT_EQ(back.frames, "5");
  ASSERT_EQ(back.chain.size(), 1u);
  EXPECT_EQ(back.chain[0].preset, "-");
  // Read now, because running check.sh below replaces this file.
  const std::string given = readText(at("record.stdin"));
  EXPECT_EQ(given, job.preset);
  const Chain got = parsePreset(given, "-");
  ASSERT_EQ(got.size(), 2u);
  EXPECT_EQ(got[0].effect, "QZ_Keying_01_");
  EXPECT_EQ(got[1].effect, "QZ_Blur_01_");
  const auto settingsOf = [](const ChainLink& link) {
    std::vector<std::pair<std::string, std::string>> s;
    for (const Setting& setting : link.settings) s.emplace_back(setting.key, setting.value);
    return s;
  };
  // The preset's Japanese keys and the --set that overrode one of them, by index, last value.
  using Settings = std::vector<std::pair<std::string, std::string>>;
  // Three preset keys and one override end as two settings: the name and the index of parameter 2
  // fall together, and 40,220,90 replaces the preset's colour, written in hex as 28, dc, 5a.
  EXPECT_EQ(settingsOf(got[0]), (Settings{{"2", "on"}, {"3", "#28dc5a"}}));
  EXPECT_EQ(settingsOf(got[1]), (Settings{{"1", "2.5"}}));
  // Compares the chains once loaded as effects, so a setting that changed meaning on its way
  // through the script would show even if its text looked right.
  EXPECT_EQ(presetText(EffectChain(got).asSet()), presetText(EffectChain(readPresets(args.render.chain)).asSet()));

  // The check is not an array task, hence the empty task number. It gets the whole frame list with
  // the chunk size, which together tell it the task a missing frame belonged to.
  const auto [check, checkWhere] = runScript("check.sh", "");
  EXPECT_EQ(check, (std::vector<std::string>{"farm", "check", "--job", "77", "--frames", "1-5", "--chunk", "2", "--",
                                             name("shot $HOME 'q' 日本/out `ls`.####.png")}));
  const std::string script = readText(at("job.sh"));
  // The line breaks on both sides make the search match a whole directive: --array=0-20 would not
  // pass for 0-2.
  EXPECT_NE(script.find("\n#SBATCH --array=0-2\n"), std::string::npos) << script;
  EXPECT_NE(script.find("\n#SBATCH --cpus-per-task=3\n"), std::string::npos) << script;
  EXPECT_NE(script.find("\n#SBATCH --partition=render\n"), std::string::npos) << script;
#endif
}

TEST_F(FarmFolder, MistakesFailBeforeAnythingIsSubmitted) {
  writeFrames(name("in.####.png"), 3);
  // Plans with frames 1 to 3 on disk and returns the error text. Only the extra options differ
  // between calls, so a failure comes from them.
  const auto plan = [&](std::vector<std::string> extra) {
    std::vector<std::string> args{name("in.####.png"), name("out.####.png"), "--chunk", "2"};
    args.insert(args.end(), extra.begin(), extra.end());
    return errorOf([&] { planSlurmJob(parseFarmArgs(args), "qzfx", name("")); });
  };
  EXPECT_NE(plan({"--effect", "NoSuchEffect"}).find("NoSuchEffect"), std::string::npos);
  EXPECT_NE(plan({"--effect", "Blur", "--set", "nothing=1"}).find("nothing"), std::string::npos);
  EXPECT_NE(plan({"--effect", "Blur", "--frames", "1-4"}).find("missing frame 4"), std::string::npos);
  // A key with '=' is judged as qzfx render judges it: it names no parameter of Blur.
  std::ofstream(at("eq.json")) << R"({"effect": "Blur", "settings": {"a=b": 1}})";
  const std::string withEquals = plan({"--preset", name("eq.json")});
  EXPECT_NE(withEquals.find("effect Blur, key 'a=b': unknown parameter 'a=b'; the parameters are: "), std::string::npos)
      << withEquals;
  // The farm must give word for word the message of a plain render, so a user sees one explanation
  // for one mistake.
  EXPECT_EQ(withEquals, errorOf([&] {
              planRender(parseFarmArgs({name("in.####.png"), name("out.####.png"), "--chunk", "2", "--preset",
                                        name("eq.json")}).render);
            }));
  // The control case: with a known effect and existing frames the same call succeeds.
  EXPECT_EQ(plan({"--effect", "Blur"}), "(no error)");
}

TEST_F(FarmFolder, CheckNamesTheMissingFramesByTask) {
  const std::string out = name("out.####.png");
  writeFrames(out, 8);
  for (const char* gone : {"out.0003.png", "out.0004.png", "out.0006.png"}) fs::remove(at(gone));
  // Frames 3, 4 and 6 are gone, but this job never asked for them, so it is complete.
  const FarmReport complete = checkFarmJob({"12", "1-2,5", out, 2});
  EXPECT_TRUE(complete.complete);
  EXPECT_EQ(complete.line, "qzfx farm: job 12: all 3 frames of " + out + " written");
  const FarmReport partial = checkFarmJob({"12", "1-8", out, 2});
  EXPECT_FALSE(partial.complete);
  // A frame's task is its position in the list divided by the chunk size: 3 and 4 are at positions
  // 2 and 3, so task 1; 6 is at position 5, so task 2.
  EXPECT_EQ(partial.line, "qzfx farm: job 12: 3 of 8 frames of " + out +
                              " missing: task 1 (frames 3,4, see slurm-12_1.out), task 2 (frames 6, see slurm-12_2.out); "
                              "the same qzfx farm command again renders only those");
  // Removing a frame that is already gone is no error. With chunks of one, eight tasks now miss
  // their frame; the report names three and counts the other five.
  for (int f = 1; f <= 8; ++f) fs::remove(at("out.000" + std::to_string(f) + ".png"));
  EXPECT_NE(checkFarmJob({"12", "1-8", out, 1}).line.find("task 2 (frames 3, see slurm-12_2.out) and 5 more tasks;"),
            std::string::npos);
}

#ifndef _WIN32
// sbatch stood in for by a script: what qzfx hands it, and how it reports a
// missing or refusing sbatch.
class FakeSbatch : public FarmFolder {
 protected:
  void SetUp() override {
    fs::create_directories(at("bin"));
    // The fake sbatch numbers its calls by the args files already present, then saves its
    // arguments and the script from standard input. Only after that does it refuse, if REFUSE or
    // SAYS is set. Otherwise it answers as --parsable does on a named cluster: "41;cluster" for
    // the first call, "42;cluster" for the second.
    std::ofstream(at("bin/sbatch")) << "#!/bin/sh\nn=$(ls \"$FAKE\" | grep -c '^args')\n"
                                       "printf '%s\\n' \"$@\" > \"$FAKE/args$n\"; cat > \"$FAKE/script$n\"\n"
                                       "[ -z \"$REFUSE\" ] || { echo \"sbatch: error: $REFUSE\" >&2; exit 1; }\n"
                                       "[ -z \"$SAYS\" ] || { printf '%s' \"$SAYS\" >&2; exit 1; }\n"
                                       "echo \"$((41 + n));cluster\"\n";
    fs::permissions(at("bin/sbatch"), fs::perms::owner_all);
    fs::create_directories(at("calls"));
    writeFrames(name("in.####.png"), 4);
  }
  // Four frames in chunks of three, hence two tasks: 1-3 and 4.
  FarmArgs args(std::vector<std::string> extra = {}) {
    std::vector<std::string> a{"Blur", name("in.####.png"), name("out.####.png"), "--chunk", "3"};
    a.insert(a.end(), extra.begin(), extra.end());
    return parseFarmArgs(a);
  }
  std::ostringstream out, err;
  // These two members need the base class's folder, which is constructed first. They are in place
  // before SetUp creates the directories they name.
  qz::clitest::ScopedEnv fake{"FAKE", name("calls").c_str()};
  // The fake's folder leads, so it wins over an installed sbatch; the system folders stay because
  // the fake itself needs ls, grep and cat.
  qz::clitest::ScopedEnv path{"PATH", (name("bin") + ":/usr/bin:/bin").c_str()};
};

TEST_F(FakeSbatch, SubmitsTheJobThenItsCheck) {
  EXPECT_EQ(farmSlurm(args(), out, err), 0);
  // Only the number before the ';' of sbatch's answer is the job's id.
  EXPECT_EQ(out.str(), "qzfx: submitted job 41: 2 tasks of up to 3 frames; their logs are slurm-41_0.out and on\n"
                       "qzfx: job 42 checks every frame once job 41 has ended; its report goes to slurm-42.out\n");
  EXPECT_EQ(readText(at("calls/args0")), "--parsable\n");
  // With afterany the check starts however the tasks ended, so failed ones are reported too. The
  // order of submission is fixed: the check needs the first job's id both here and in its script.
  EXPECT_EQ(readText(at("calls/args1")), "--parsable\n--dependency=afterany:41\n");
  EXPECT_NE(readText(at("calls/script0")).find("chunks=(\n  '1-3' '4'\n)\n"), std::string::npos);
  EXPECT_NE(readText(at("calls/script1")).find(" farm check --job '41' --frames '1-4' --chunk 3 -- "), std::string::npos);
}

TEST_F(FakeSbatch, RefusalsAndAMissingSbatchAreOneLine) {
  {
    // The block ends the variable's life, so the next case is not refused for this reason.
    qz::clitest::ScopedEnv refuse("REFUSE", "Batch job submission failed: Invalid partition name specified");
    EXPECT_EQ(errorOf([&] { farmSlurm(args({"--partition", "nope"}), out, err); }),
              "sbatch refused the job: sbatch: error: Batch job submission failed: Invalid partition name specified");
  }
  {
    // What sbatch says on a machine that belongs to no cluster.
    qz::clitest::ScopedEnv says("SAYS", "sbatch: error: resolve_ctls_from_dns_srv: res_nsearch error: Unknown host\n"
                                        "sbatch: error: fetch_config: DNS SRV lookup failed\n"
                                        "sbatch: error: _establish_config_source: failed to fetch config\n"
                                        "sbatch: fatal: Could not establish a configuration source\n");
    // Four lines from sbatch must become a single line that gives the cause and points to
    // --dry-run.
    const std::string error = errorOf([&] { farmSlurm(args(), out, err); });
    EXPECT_EQ(error.rfind("sbatch refused the job: no Slurm cluster is reachable from this machine: ", 0), 0u) << error;
    EXPECT_NE(error.find("--dry-run"), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
  }
  // This folder exists but contains no program called sbatch.
  qz::clitest::ScopedEnv nowhere("PATH", name("calls").c_str());
  EXPECT_EQ(errorOf([&] { farmSlurm(args(), out, err); }).rfind("sbatch not found: ", 0), 0u);
  // The stream is shared by the three attempts, so none of them announced a job.
  EXPECT_EQ(out.str(), "");
}

TEST_F(FakeSbatch, DryRunSubmitsNothing) {
  EXPECT_EQ(farmSlurm(args({"--dry-run"}), out, err), 0);
  EXPECT_EQ(out.str().rfind("#!/bin/bash\n", 0), 0u);
  // Nothing was submitted, so there is no id yet and the word JOB takes its place in the printed
  // check script.
  EXPECT_NE(out.str().find("farm check --job 'JOB'"), std::string::npos);
  // The fake saves its files here whenever it runs, so an empty folder proves it was never called.
  EXPECT_EQ(qz::clitest::fileCount(at("calls")), 0);
}
#endif

}  // namespace

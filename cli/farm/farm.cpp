#include "cli/farm/farm.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/chain.h"
#include "cli/effects/effect_chain.h"
#include "cli/error.h"
#include "cli/farm/frame_chunks.h"
#include "cli/render/frame_files.h"
#include "cli/args/frame_pattern.h"
#include "cli/image/image_file.h"
#include "cli/farm/run_program.h"
#include "cli/platform/program_folder.h"
#include "cli/platform/utf8_args.h"

namespace qz::cli {

namespace fs = std::filesystem;

namespace {

// The chain with each preset read into it, so the tasks get the settings as
// they were at submission, and as plain arguments.
std::vector<std::string> chainArgs(const std::vector<ChainStep>& steps) {
  std::vector<std::string> args;
  for (const ChainStep& step : steps) {
    args.insert(args.end(), {"--effect", step.effect});
    for (const StepSetting& s : step.settings) {
      // --set splits at the first '='; such a key would reach the node as another one.
      if (s.key.find('=') != std::string::npos)
        throw CliError((s.preset.empty() ? "" : "preset " + s.preset + ": ") + "effect " + step.effect + ", key '" +
                       s.key + "': a key with '=' cannot be passed to the tasks; use the parameter's index");
      args.insert(args.end(), {"--set", s.key + "=" + s.value});
    }
  }
  return args;
}

std::string firstLine(const std::string& text) {
  std::size_t start = 0;
  while (start < text.size()) {
    const std::size_t end = text.find('\n', start);
    const std::string line = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    if (line.find_first_not_of(" \t\r") != std::string::npos) return line;
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return "(it printed nothing)";
}

// sbatch --parsable prints "ID" or "ID;CLUSTER".
std::string jobIdOf(const std::string& out) {
  std::size_t n = 0;
  while (n < out.size() && out[n] >= '0' && out[n] <= '9') ++n;
  return out.substr(0, n);
}

ProgramResult sbatch(std::vector<std::string> args, const std::string& script) {
  args.insert(args.begin(), {"sbatch", "--parsable"});
  const auto r = runProgram(args, script);
  if (!r)
    throw CliError("sbatch not found: qzfx farm slurm submits through Slurm's client commands; "
                   "put them on PATH (Debian: slurm-client)");
  return *r;
}

std::string readTextFile(const std::string& name) {
  std::ifstream in(pathFromUtf8(name), std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string thisProgram() {
  const fs::path self = programFile();
  if (self.empty()) throw CliError("cannot tell where this qzfx is, for the tasks to run it");
  return utf8Of(self);
}

}  // namespace

SlurmJob planSlurmJob(const FarmArgs& args, const std::string& qzfx, const std::string& folder) {
  const RenderArgs& r = args.render;
  if (r.legacy && r.depth == 32) throw CliError("--legacy renders at 8 and 16 bits only");
  outputDepthFor(pathFromUtf8(parseFramePattern(r.output).path(0)), host::PixelDepth::U8);
  const std::vector<ChainStep> steps = buildChain(r.chain);
  const EffectChain loaded(steps);
  std::vector<int> frames;
  for (const FrameFiles& f : frameFiles(r.input, r.output, r.frames)) frames.push_back(f.frame);

  SlurmJob job;
  job.qzfx = qzfx, job.folder = folder;
  if (const char* plugins = std::getenv("QZ_PLUGIN_PATH"); plugins && *plugins) job.pluginPath = plugins;
  job.renderArgs = chainArgs(steps);
  if (r.depth) job.renderArgs.insert(job.renderArgs.end(), {"--depth", std::to_string(*r.depth)});
  if (r.legacy) job.renderArgs.push_back("--legacy");
  if (r.keepGoing) job.renderArgs.push_back("--keep-going");
  if (r.fastPng) job.renderArgs.push_back("--fast-png");
  if (r.quiet) job.renderArgs.push_back("--quiet");
  job.input = r.input, job.output = r.output;
  for (const auto& chunk : chunksOf(frames, args.chunk)) job.chunks.push_back(frameListText(chunk));
  job.frames = frameListText(frames);
  job.chunk = args.chunk;
  if (r.jobs > 0) job.cpus = r.jobs;
  job.partition = args.partition, job.time = args.time, job.mem = args.mem;
  return job;
}

int farmSlurm(const FarmArgs& args, std::ostream& out, std::ostream& err) {
  const SlurmJob job = planSlurmJob(args, thisProgram(), utf8Of(fs::current_path()));
  if (args.dryRun) {
    out << renderScript(job) << "\n# Submitted once the job above has ended (--dependency=afterany:JOB):\n"
        << checkScript(job, "JOB");
    return 0;
  }

  const ProgramResult submitted = sbatch({}, renderScript(job));
  const std::string id = jobIdOf(submitted.out);
  if (submitted.status != 0 || id.empty()) throw CliError("sbatch refused the job: " + firstLine(submitted.err));
  out << "qzfx: submitted job " << id << ": " << job.chunks.size() << " tasks of up to " << job.chunk
      << " frames; their logs are " << taskLogName(id, 0) << " and on\n"
      << std::flush;

  std::vector<std::string> checkArgs{"--dependency=afterany:" + id};
  if (args.wait) checkArgs.push_back("--wait");
  const ProgramResult check = sbatch(checkArgs, checkScript(job, id));
  const std::string checkId = jobIdOf(check.out);
  if (checkId.empty())
    throw CliError("job " + id + " was submitted, but sbatch refused its check: " + firstLine(check.err));
  const std::string log = jobLogName(checkId);
  if (!args.wait) {
    out << "qzfx: job " << checkId << " checks every frame once job " << id << " has ended; its report goes to "
        << log << '\n';
    return 0;
  }
  // The check's report is one line; without it, its exit code is all there is to tell.
  std::string report = readTextFile(log);
  if (report.empty())
    report = "qzfx farm: job " + id + ": its check, job " + checkId + ", ended with status " +
             std::to_string(check.status) + " and no report in " + log;
  if (report.back() == '\n') report.pop_back();
  (check.status == 0 ? out : err) << report << '\n';
  return check.status;
}

FarmReport checkFarmJob(const FarmCheckArgs& args) {
  const FramePattern pattern = parseFramePattern(args.output);
  const std::vector<int> frames = parseFrameList(args.frames);
  const auto chunks = chunksOf(frames, args.chunk);
  int missing = 0, failedTasks = 0;
  std::string tasks;
  for (std::size_t task = 0; task < chunks.size(); ++task) {
    std::vector<int> absent;
    for (const int f : chunks[task]) {
      std::error_code ec;
      if (!fs::exists(pathFromUtf8(pattern.path(f)), ec)) absent.push_back(f);
    }
    if (absent.empty()) continue;
    missing += static_cast<int>(absent.size());
    if (++failedTasks <= 3)
      tasks += std::string(failedTasks == 1 ? "" : ", ") + "task " + std::to_string(task) + " (frames " +
               frameListText(absent) + ", see " + taskLogName(args.job, static_cast<int>(task)) + ")";
  }
  const std::string head = "qzfx farm: job " + args.job + ": ";
  const std::string total = std::to_string(frames.size());
  if (missing == 0) return {true, head + "all " + total + " frames of " + args.output + " written"};
  if (failedTasks > 3) tasks += " and " + std::to_string(failedTasks - 3) + " more tasks";
  return {false, head + std::to_string(missing) + " of " + total + " frames of " + args.output + " missing: " + tasks +
                     "; the same qzfx farm command again renders only those"};
}

}  // namespace qz::cli

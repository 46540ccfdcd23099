/*
 * Plans a render, turns it into a Slurm array job and submits that along with a second job that
 * checks the result. planSlurmJob fills a SlurmJob without submitting anything; farmSlurm prints
 * the scripts on a dry run, or else submits the array job and then the check. That order is fixed,
 * because the check's script and its dependency both need the id of the first job.
 */
#include "cli/farm/farm.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "cli/args/options.h"
#include "cli/error.h"
#include "cli/farm/frame_chunks.h"
#include "cli/farm/sbatch.h"
#include "cli/platform/program_folder.h"
#include "cli/platform/utf8_args.h"
#include "cli/render/plan.h"

namespace qz::cli {

namespace fs = std::filesystem;

namespace {

// A file that can't be opened gives an empty string, which farmSlurm takes as no report.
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
  // Every frame of the shot is the job's; each task leaves alone those already written.
  RenderArgs whole = args.render;
  whole.skipExisting = false;
  const RenderPlan plan = planRender(whole);

  SlurmJob job;
  job.qzfx = qzfx, job.folder = folder;
  if (const char* plugins = std::getenv("QZ_PLUGIN_PATH"); plugins && *plugins) job.pluginPath = plugins;
  job.preset = presetText(plan.chain.asSet());
  // Options are taken from args.render as the user gave them, not from `whole` with its changed
  // skipExisting.
  for (const Option& o : options())
    if (o.forTasks) o.forTasks(o, args.render, job.options);
  job.input = args.render.input, job.output = args.render.output;
  std::vector<int> frames;
  frames.reserve(plan.frames.size());
  for (const FrameFiles& f : plan.frames) frames.push_back(f.frame);
  for (const auto& chunk : chunksOf(frames, args.chunk)) job.chunks.push_back(frameListText(chunk));
  job.frames = frameListText(frames);
  job.chunk = args.chunk;
  // Without a positive job count, cpus keeps the default set by SlurmJob.
  if (args.render.jobs > 0) job.cpus = args.render.jobs;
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
  if (submitted.status != 0 || id.empty()) throw CliError("sbatch refused the job: " + refusalOf(submitted));
  // Flushed because with --wait the next sbatch call blocks until the check has ended.
  out << "qzfx: submitted job " << id << ": " << job.chunks.size() << " tasks of up to " << job.chunk
      << " frames; their logs are " << taskLogName(id, 0) << " and on\n"
      << std::flush;

  // afterany starts the check however the tasks ended, as failed tasks are what it has to report.
  std::vector<std::string> checkArgs{"--dependency=afterany:" + id};
  if (args.wait) checkArgs.push_back("--wait");
  const ProgramResult check = sbatch(checkArgs, checkScript(job, id));
  const std::string checkId = jobIdOf(check.out);
  // Only the id tells whether sbatch accepted the check: with --wait its exit status is that of
  // the check itself, so a nonzero status need not mean a refusal.
  if (checkId.empty())
    throw CliError("job " + id + " was submitted, but sbatch refused its check: " + refusalOf(check));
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
  // The fallback above leaves no empty report, so back() is valid.
  if (report.back() == '\n') report.pop_back();
  (check.status == 0 ? out : err) << report << '\n';
  return check.status;
}

}  // namespace qz::cli

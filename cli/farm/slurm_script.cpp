#include "cli/farm/slurm_script.h"

#include "cli/farm/shell_words.h"

namespace qz::cli {
namespace {

// Ends the preset in the script. A preset's lines are JSON, each starting
// with a bracket, a brace, a quote or a space, so none of them can be this.
constexpr const char* kPresetEnd = "QZFX_PRESET";

std::string header(const SlurmJob& job, const std::string& name) {
  std::string s = "#!/bin/bash\n";
  s += "#SBATCH --job-name=" + name + "\n";
  if (job.partition) s += "#SBATCH --partition=" + *job.partition + "\n";
  return s;
}

// Relative names in the arguments start where the command was given.
std::string setting(const SlurmJob& job) {
  std::string s = "cd -- " + shellQuoted(job.folder) + " || exit 1\n";
  if (job.pluginPath) s += "export QZ_PLUGIN_PATH=" + shellQuoted(*job.pluginPath) + "\n";
  return s;
}

}  // namespace

std::string taskLogName(const std::string& jobId, int task) { return "slurm-" + jobId + "_" + std::to_string(task) + ".out"; }
std::string jobLogName(const std::string& jobId) { return "slurm-" + jobId + ".out"; }

std::string renderScript(const SlurmJob& job) {
  std::string s = header(job, "qzfx");
  s += "#SBATCH --array=0-" + std::to_string(job.chunks.size() - 1) + "\n";
  s += "#SBATCH --output=slurm-%A_%a.out\n";
  // A task lost with its node runs again; --skip-existing makes it finish only what is missing.
  s += "#SBATCH --requeue\n";
  if (job.cpus) s += "#SBATCH --cpus-per-task=" + std::to_string(*job.cpus) + "\n";
  if (job.time) s += "#SBATCH --time=" + *job.time + "\n";
  if (job.mem) s += "#SBATCH --mem=" + *job.mem + "\n";
  s += "# qzfx farm: " + std::to_string(job.chunks.size()) + " tasks of up to " + std::to_string(job.chunk) +
       " frames each, frames " + job.frames + "\n";
  s += setting(job);
  s += "chunks=(";
  for (std::size_t i = 0; i < job.chunks.size(); ++i) s += (i % 8 == 0 ? "\n  " : " ") + shellQuoted(job.chunks[i]);
  s += "\n)\n";
  s += "frames=${chunks[$SLURM_ARRAY_TASK_ID]}\n";
  s += shellQuoted(job.qzfx) + " render --preset -";
  for (const std::string& a : job.options) s += " " + shellQuoted(a);
  s += " \\\n  --frames \"$frames\" --skip-existing --jobs \"${SLURM_CPUS_ON_NODE:-1}\" -- " + shellQuoted(job.input) +
       " " + shellQuoted(job.output) + " <<'" + kPresetEnd + "'\n";
  s += job.preset;
  if (!job.preset.empty() && job.preset.back() != '\n') s += '\n';
  s += std::string(kPresetEnd) + "\n";
  s += "status=$?\n";
  s += "[ \"$status\" -eq 0 ] || echo \"qzfx farm: job ${SLURM_ARRAY_JOB_ID} task ${SLURM_ARRAY_TASK_ID}"
       " (frames $frames) failed with status $status\" >&2\n";
  s += "exit \"$status\"\n";
  return s;
}

std::string checkScript(const SlurmJob& job, const std::string& jobId) {
  std::string s = header(job, "qzfx-check");
  s += "#SBATCH --output=slurm-%j.out\n";
  s += "#SBATCH --time=5:00\n";
  s += "# qzfx farm: checks that job " + jobId + " wrote every frame\n";
  s += setting(job);
  s += "exec " + shellQuoted(job.qzfx) + " farm check --job " + shellQuoted(jobId) + " --frames " +
       shellQuoted(job.frames) + " --chunk " + std::to_string(job.chunk) + " -- " + shellQuoted(job.output) + "\n";
  return s;
}

}  // namespace qz::cli

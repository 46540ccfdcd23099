// The batch scripts of a farm job: an array job whose tasks each render one
// chunk of frames, and the closing task that checks every frame is there.
// Everything a task needs (program, folder, the planned chain, options) is
// written into the script, so the tasks render what was asked at submission
// whatever changes in the submitting shell or in preset files afterwards: the
// words quoted, the chain as a preset the task reads on its standard input,
// so every key and value reaches it exactly.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace qz::cli {

struct SlurmJob {
  std::string qzfx;                        // the program, by its full path
  std::string folder;                      // where relative names start
  std::optional<std::string> pluginPath;   // QZ_PLUGIN_PATH, where it was set
  std::string preset;                      // the chain as planned (presetText)
  std::vector<std::string> options;        // render options as given, but no chain, frames or jobs
  std::string input, output;               // frame patterns
  std::vector<std::string> chunks;         // each task's frames, as --frames reads them
  std::string frames;                      // all of them
  int chunk = 1;
  std::optional<int> cpus;                 // processors per task; absent: the cluster's default
  std::optional<std::string> partition, time, mem;
};

// The array job: task i renders chunks[i], leaving frames already written alone.
std::string renderScript(const SlurmJob& job);

// The closing task, run once array job `jobId` has ended however it ended.
std::string checkScript(const SlurmJob& job, const std::string& jobId);

// Where Slurm writes what a task prints; the scripts ask for these names.
std::string taskLogName(const std::string& jobId, int task);
std::string jobLogName(const std::string& jobId);

}  // namespace qz::cli

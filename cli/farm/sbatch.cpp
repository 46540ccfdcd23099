/*
 * Submits a script by feeding it to sbatch's standard input, then interprets what came back. A
 * missing program throws, while a refusal by sbatch is returned as an ordinary result: the caller
 * looks at its status, then takes the id from the output or the explanation from the error text.
 */
#include "cli/farm/sbatch.h"

#include "cli/error.h"

namespace qz::cli {
namespace {

bool says(const std::string& text, const char* phrase) { return text.find(phrase) != std::string::npos; }

// Skips blank lines, so "\n  \nerror: x\n" gives "error: x"; the line found keeps its own leading
// spaces.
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

}  // namespace

ProgramResult sbatch(std::vector<std::string> args, const std::string& script) {
  // Both words go in front, so the caller's arguments follow as options of sbatch.
  args.insert(args.begin(), {"sbatch", "--parsable"});
  const auto r = runProgram(args, script);
  if (!r)
    throw CliError("sbatch not found: qzfx farm slurm submits through Slurm's client commands; "
                   "put them on PATH (Debian: slurm-client)");
  return *r;
}

// Stops at the first character that is no digit: "1234;alpha" gives "1234", and text starting
// otherwise gives an empty id.
std::string jobIdOf(const std::string& out) {
  std::size_t n = 0;
  while (n < out.size() && out[n] >= '0' && out[n] <= '9') ++n;
  return out.substr(0, n);
}

std::string refusalOf(const ProgramResult& result) {
  const std::string& err = result.err;
  // Without a slurm.conf, sbatch asks DNS for a cluster and names only the
  // lookup that failed, which says nothing to whoever is not its admin.
  if (says(err, "Could not establish a configuration source") || says(err, "fetch_config") ||
      says(err, "resolve_ctls_from_dns_srv"))
    return "no Slurm cluster is reachable from this machine: sbatch found no slurm.conf (/etc/slurm/slurm.conf, or "
           "SLURM_CONF) and no cluster announced in DNS. Run qzfx farm on a machine that submits to the cluster "
           "(where sinfo lists its partitions), or add --dry-run to see the job scripts";
  // The original line is kept here, with the hint added in parentheses.
  if (says(err, "Unable to contact slurm controller"))
    return firstLine(err) + " (the cluster's controller does not answer: is slurmctld running, and can this machine "
                            "reach it? sinfo shows the same)";
  return firstLine(err);
}

}  // namespace qz::cli

// qzfx: runs the effects on image files, without the compositing host.
#include <CLI/CLI.hpp>

#include <iostream>

#include "cli/commands/commands.h"
#include "cli/error.h"
#include "cli/farm/farm.h"
#include "cli/render/interrupt.h"
#include "cli/platform/sanitizer_hooks.h"
#include "cli/platform/utf8_args.h"
#include "cli/version.h"

namespace {

// render reads its own arguments: a --set belongs to the --effect before it,
// which takes the order of different options into account.
int renderCommand(const std::vector<std::string>& args) {
  using namespace qz::cli;
  RenderArgs request;
  try {
    request = parseRenderArgs(args);
  } catch (const CliError& e) {
    std::cerr << "qzfx: " << e.what() << " (qzfx render --help shows the usage)\n";
    return 1;
  }
  if (request.help) {
    std::cout << kRenderUsage;
    return 0;
  }
  stopOnInterrupt();
  try {
    Progress progress(progressStyleFor(request.quiet), std::cout, std::cerr);
    const FrameOutcome outcome = renderFiles(request, progress, interruptRequested());
    if (outcome.interrupted) {
      std::cerr << "qzfx: interrupted; " << outcome.written << " file(s) written whole, nothing half written\n";
      return kInterruptedStatus;
    }
    if (outcome.failed > 0) {
      std::cerr << "qzfx: " << outcome.failed << " of " << outcome.failed + outcome.written << " frames failed\n";
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "qzfx: " << e.what() << '\n';
    return interruptRequested() ? kInterruptedStatus : 1;
  }
}

// farm reads its own arguments too: they are a render's, and a few of its own.
int farmCommand(const std::vector<std::string>& args) {
  using namespace qz::cli;
  const std::string kind = args.empty() ? "" : args[0];
  const std::vector<std::string> rest(args.begin() + (args.empty() ? 0 : 1), args.end());
  try {
    if (kind == "check") {
      const FarmReport report = checkFarmJob(parseFarmCheckArgs(rest));
      std::cout << report.line << '\n';
      return report.complete ? 0 : 1;
    }
    if (kind != "slurm") {
      if (kind == "--help" || kind == "-h") {
        std::cout << kFarmUsage;
        return 0;
      }
      throw CliError(kind.empty() ? "farm needs the scheduler to submit to: qzfx farm slurm ... (qzfx farm --help)"
                                  : "farm takes slurm, the scheduler it submits to, not '" + kind + "'");
    }
    const FarmArgs farm = parseFarmArgs(rest);
    if (farm.help) {
      std::cout << kFarmUsage;
      return 0;
    }
    return farmSlurm(farm, std::cout, std::cerr);
  } catch (const std::exception& e) {
    std::cerr << "qzfx: " << e.what() << '\n';
    return 1;
  }
}

}  // namespace

int main(int argc, char** argv) {
  qz::cli::useUtf8Arguments(argc, argv);
  if (argc >= 2 && std::string(argv[1]) == "render") return renderCommand(std::vector<std::string>(argv + 2, argv + argc));
  if (argc >= 2 && std::string(argv[1]) == "farm") return farmCommand(std::vector<std::string>(argv + 2, argv + argc));

  CLI::App app{"qzfx: renders image files through the QZ effects"};
  app.require_subcommand(1);
  app.set_version_flag("--version", qz::cli::kVersionText, "the version and the commit it was built from");
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return "qzfx: " + std::string(e.what()) + " (qzfx --help shows the usage)\n";
  });

  app.add_subcommand("list", "the effects found, with their names");

  std::string paramsEffect;
  bool json = false;
  auto* params = app.add_subcommand("params", "index, group, name, kind, range and default of each parameter");
  params->add_option("EFFECT", paramsEffect, "short name (Keying, any case) or effect name (QZ_Keying_01_)")->required();
  params->add_flag("--json", json, "the defaults as a preset for render --preset");

  // Listed here for --help; its arguments are read above (qzfx render --help).
  app.add_subcommand("render", "renders INPUT through effects into OUTPUT: files or frame sequences")->allow_extras();
  app.add_subcommand("farm", "renders a frame sequence as a Slurm array job (qzfx farm slurm --help)")->allow_extras();

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }

  try {
    if (app.got_subcommand("list")) return qz::cli::listEffects(std::cout, std::cerr) ? 0 : 1;
    if (json) qz::cli::printParamsJson(paramsEffect, std::cout);
    else qz::cli::printParams(paramsEffect, std::cout);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "qzfx: " << e.what() << '\n';
    return 1;
  }
}

// qzfx: runs the effects on image files, without the compositing host.
#include <CLI/CLI.hpp>

#include <iostream>

#include "cli/commands.h"
#include "cli/sanitizer_hooks.h"

int main(int argc, char** argv) {
  CLI::App app{"qzfx: renders image files through the QZ effects"};
  app.require_subcommand(1);
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return "qzfx: " + std::string(e.what()) + " (qzfx --help shows the usage)\n";
  });

  app.add_subcommand("list", "the effects found, with their names");

  std::string paramsEffect;
  auto* params = app.add_subcommand("params", "index, group, name, kind, range and default of each parameter");
  params->add_option("EFFECT", paramsEffect, "short name (Keying, any case) or effect name (QZ_Keying_01_)")->required();

  qz::cli::RenderRequest request;
  std::string input, output;
  auto* render = app.add_subcommand("render", "renders INPUT through EFFECT into OUTPUT (.png, .tif, .exr)");
  render->add_option("EFFECT", request.effect, "short name (Keying, any case) or effect name (QZ_Keying_01_)")->required();
  render->add_option("INPUT", input, "image file to read")->required();
  render->add_option("OUTPUT", output, "image file to write; replaced only once complete")->required();
  auto* depth = render->add_option("--depth", "render depth 8, 16 or 32 (default: the input file's)")
                    ->check(CLI::IsMember({"8", "16", "32"}))
                    ->expected(0, 1);
  render->add_flag("--legacy", request.legacy, "use the single-call render (8 and 16 bits only)");
  render->add_option("--set", request.settings, "KEY=VALUE: a parameter by index, name or group/name")
      ->allow_extra_args(false);

  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return app.exit(e);
  }

  try {
    if (app.got_subcommand("list")) return qz::cli::listEffects(std::cout, std::cerr) ? 0 : 1;
    if (app.got_subcommand("params")) {
      qz::cli::printParams(paramsEffect, std::cout);
      return 0;
    }
    if (depth->count() > 0 && !depth->results().empty() && !depth->results().front().empty())
      request.depth = std::stoi(depth->results().front());
    request.input = input;
    request.output = output;
    qz::cli::render(request);
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "qzfx: " << e.what() << '\n';
    return 1;
  }
}

#include <algorithm>

#include "host/host.h"

namespace qz::host {

std::shared_ptr<Plugin> Plugin::load(const std::filesystem::path& file) {
  std::shared_ptr<Plugin> p(new Plugin);
  p->file_ = file;
  try {
    p->pipl_ = parsePipl(readPiplBytes(file));
  } catch (const PiplError& e) {
    throw PiplError(file.string() + ": " + e.what());
  } catch (const LoadError& e) {
    throw LoadError(file.string() + ": cannot read its PiPL: " + e.what());
  }
  try {
    p->descriptionBytes_ = readParamDescriptionBytes(file);
  } catch (const LoadError& e) {
    throw LoadError(file.string() + ": cannot read its parameter description: " + e.what());
  }
  p->library_ = openLibrary(file);
  p->entry_ = reinterpret_cast<PF_EntryPointFunc>(p->library_->symbol(p->pipl_.entryPoint));
  if (!p->entry_) throw LoadError(file.string() + ": no export named '" + p->pipl_.entryPoint + "'");
  return p;
}

const ParamDescription& Plugin::paramDescription() const {
  const std::lock_guard lock(descriptionMutex_);
  if (descriptionParsed_) return description_;
  ParamDescription d;
  try {
    d = parseParamDescription(descriptionBytes_);
  } catch (const DescriptionError& e) {
    throw DescriptionError(file_.string() + ": " + e.what());
  }
  if (d.effect != pipl_.matchName)
    throw DescriptionError(file_.string() + ": its parameter description is of " + d.effect + ", not of " +
                           pipl_.matchName);
  description_ = std::move(d);
  descriptionParsed_ = true;
  return description_;
}

std::string Plugin::shortName() const {
  std::string n = pipl_.matchName;
  if (n.rfind("QZ_", 0) == 0) n.erase(0, 3);
  // Drop a trailing "_NN_" version.
  if (n.size() > 4 && n.back() == '_') {
    const auto cut = n.find_last_of('_', n.size() - 2);
    if (cut != std::string::npos) n.erase(cut);
  }
  return n;
}

std::vector<std::filesystem::path> findPlugins(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
    if (entry.is_regular_file(ec) && entry.path().extension() == pluginExtension()) found.push_back(entry.path());
  std::sort(found.begin(), found.end());
  return found;
}

std::string Leaks::describe() const {
  std::string s;
  auto add = [&](int n, const char* what) {
    if (n) s += (s.empty() ? "" : ", ") + std::to_string(n) + " " + what;
  };
  add(handles, "handle(s) not disposed of");
  add(lockedHandles, "handle(s) left locked");
  add(worlds, "world(s) not disposed of");
  add(suites, "suite(s) not released");
  add(layers, "layer(s) not checked in");
  return s.empty() ? "no leaks" : s;
}

}  // namespace qz::host

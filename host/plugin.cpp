/*
 * Loads an effect from a file and governs how its renders overlap. Plugin::load reads the PiPL and
 * the description bytes before it opens the library, then finds the entry point and takes the gate
 * shared under that address. A RenderTurn built on the Plugin joins the gate's list and leaves it
 * when destroyed. The list and the peaks stay under the gate's lock, while a separate atomic
 * counts renders across all gates.
 */
#include <algorithm>
#include <atomic>
#include <map>

#include "frame/host_api.h"
#include "host/render_gate.h"

namespace qz::host {

std::shared_ptr<RenderGate> renderGateOf(PF_EntryPointFunc entry) {
  static std::mutex lock;
  static std::map<PF_EntryPointFunc, std::weak_ptr<RenderGate>> gates;
  const std::lock_guard hold(lock);
  // A new slot and an expired one both lock to null, and a gate is made. The map holds weak
  // pointers, so a gate dies with its last holder.
  std::weak_ptr<RenderGate>& slot = gates[entry];
  std::shared_ptr<RenderGate> gate = slot.lock();
  if (!gate) {
    gate = std::make_shared<RenderGate>();
    slot = gate;
  }
  return gate;
}

namespace {
constinit std::atomic<int> gRendersUnderWay{0};
}  // namespace

int rendersUnderWay() { return gRendersUnderWay.load(std::memory_order_relaxed); }

RenderTurn::RenderTurn(const Plugin& plugin) : gate_(*plugin.gate_) {
  // The turn comes before the lock: a render waiting here with the lock held would block the
  // running render's destructor, which needs the lock to leave, and neither could go on.
  if (!plugin.concurrent_) turn_ = std::unique_lock(gate_.turn);
  const std::lock_guard hold(gate_.lock);
  gate_.under.push_back(this);
  gRendersUnderWay.fetch_add(1, std::memory_order_relaxed);
  const int now = static_cast<int>(gate_.under.size());
  // Renders already under way count the newcomer too: when B joins A, both hold 2.
  for (RenderTurn* t : gate_.under) t->most_ = std::max(t->most_, now);
  gate_.most = std::max(gate_.most, now);
}

// The member turn_ is released after this body, so a render waiting for it starts only once this
// one is off the list.
RenderTurn::~RenderTurn() {
  {
    const std::lock_guard hold(gate_.lock);
    gate_.under.erase(std::find(gate_.under.begin(), gate_.under.end(), this));
  }
  gRendersUnderWay.fetch_sub(1, std::memory_order_relaxed);
}

int RenderTurn::mostAtOnce() const {
  const std::lock_guard hold(gate_.lock);
  return most_;
}

int Plugin::rendersInFlight() const {
  const std::lock_guard hold(gate_->lock);
  return static_cast<int>(gate_->under.size());
}

int Plugin::mostRendersAtOnce() const {
  const std::lock_guard hold(gate_->lock);
  return gate_->most;
}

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
  p->concurrent_ = declaresConcurrentRenders(p->pipl_);
  p->gate_ = renderGateOf(p->entry_);
  return p;
}

// Parsed on first use, under the mutex. A failed parse or name check throws before the flag is
// set, so the next call tries again.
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
    // The search starts before the final underscore: QZ_Glow_01_ is Glow_01_ by now, the
    // underscore at index 4 is found, and Glow remains.
    const auto cut = n.find_last_of('_', n.size() - 2);
    if (cut != std::string::npos) n.erase(cut);
  }
  return n;
}

std::vector<std::filesystem::path> findPlugins(const std::filesystem::path& folder) {
  std::vector<std::filesystem::path> found;
  std::error_code ec;
  // A folder that cannot be opened gives the end iterator, hence an empty list.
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

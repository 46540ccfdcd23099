// A plug-in that is not a library of its own but code of the calling program,
// such as the effects of a bundle that carries the host inside it. The PiPL is
// checked as a file's is, so the host treats both kinds alike.
#include "host/render_gate.h"

namespace qz::host {

std::shared_ptr<Plugin> Plugin::inProcess(PF_EntryPointFunc entry, std::span<const std::uint8_t> pipl,
                                          const std::string& label) {
  std::shared_ptr<Plugin> p(new Plugin);
  p->file_ = label;
  p->linkedIn_ = true;
  try {
    p->pipl_ = parsePipl(pipl);
  } catch (const PiplError& e) {
    throw PiplError(label + ": " + e.what());
  }
  if (!entry) throw PiplError(label + ": no entry point");
  p->entry_ = entry;
  p->concurrent_ = declaresConcurrentRenders(p->pipl_);
  p->gate_ = renderGateOf(entry);
  return p;
}

}  // namespace qz::host

// Linked into every test program: each host instance a test makes guards and
// poisons what it hands over and checks what the plug-in wrote.
#include "host/host.h"

namespace {
const bool gChecksOn = (qz::host::setBoundaryChecksByDefault(true), true);
}  // namespace

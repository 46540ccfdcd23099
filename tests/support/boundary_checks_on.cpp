// Linked into every test program: each host instance made in it, by a test or
// by the code a test drives, has checks attached (host/check/checks.h) that
// count its calls, can make them fail, guard and poison what it hands over and
// note what the plug-in wrote where it may not.
#include "host/testing.h"

namespace {
const bool gChecksOn = (qz::host::testing::checkEveryNewInstance(true), true);
}  // namespace

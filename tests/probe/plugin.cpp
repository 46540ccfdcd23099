/*
 * Turns the test-only probe effect into a plug-in through QZ_PLUGIN.
 */
#include "frame/entry.h"
#include "tests/probe/probe.h"

QZ_PLUGIN(qz::Probe)

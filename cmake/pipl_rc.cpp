// Prints a plug-in's PiPL as a resource script; see QZ_PLUGIN in frame/entry.h.
#define QZ_PIPL_RC_GENERATOR
#include QZ_PLUGIN_SOURCE

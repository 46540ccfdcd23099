// The language of the words an OpenFX host shows for the parameters (labels,
// hints, popup entries). OpenFX takes them as UTF-8, so either language can be
// shown anywhere; the question is only which one the user reads, and the
// effects' Japanese names are for those whose host runs in Japanese.
//
// On Linux: the locale of messages, as POSIX has a program find it in its
// environment: LC_ALL, else LC_MESSAGES, else LANG, the first that is set and
// not empty. Japanese where that locale's language is "ja" ("ja_JP.UTF-8",
// "ja", "ja_JP@...") or the alias "japanese"; English for anything else,
// "C" and "POSIX" and no locale at all among them.
//
// On Windows: the user's UI language (GetUserDefaultUILanguage), Japanese
// where its primary language is Japanese. Not the ANSI code page, which the
// compositing-host plug-ins go by because that host reads their names in it:
// UTF-8 labels do not depend on it, and it says little of what the user reads
// (an English system may run code page 932 for old Japanese programs, and a
// Japanese one set to use UTF-8 for them runs 65001).
#pragma once

#include "frame/name_language.h"

namespace qz::ofx {

// The rule for the three variables, each null where it is not set.
NameLanguage languageOfLocale(const char* lcAll, const char* lcMessages, const char* lang);

// The language of the process as the host runs it now.
NameLanguage processLanguage();

}  // namespace qz::ofx

// Functions for the entries of the host's tables that no QZ plug-in should call.
//
// The real host fills every entry, so a plug-in that calls one works there; ours
// must not crash on it either, nor pretend to serve it. Each entry tells the
// command's watch of a call "unexpected call of NAME" (a checked instance's
// call log keeps it: check/) and fails with
// PF_Err_INTERNAL_STRUCT_DAMAGED (or returns nothing, null or zero where the
// entry's result is not an error code).
#pragma once

#include <algorithm>
#include <cstddef>
#include <type_traits>

#include "frame/host_api.h"

namespace qz::host {

// Tells the watch of the command running on this thread, if any, of the call.
void reportUnexpected(const char* name);

template <std::size_t N>
struct EntryName {
  char text[N];
  constexpr EntryName(const char (&s)[N]) { std::copy_n(s, N, text); }
};

template <class R>
R unexpectedResult() {
  if constexpr (std::is_void_v<R>) return;
  else if constexpr (std::is_integral_v<R>) return static_cast<R>(PF_Err_INTERNAL_STRUCT_DAMAGED);
  else return R{};
}

template <EntryName name, class Fn>
struct Unexpected;
template <EntryName name, class R, class... A>
struct Unexpected<name, R (*)(A...)> {
  static R call(A...) {
    reportUnexpected(name.text);
    return unexpectedResult<R>();
  }
};
template <EntryName name, class R, class... A>
struct Unexpected<name, R (*)(A..., ...)> {
  static R call(A..., ...) {
    reportUnexpected(name.text);
    return unexpectedResult<R>();
  }
};

}  // namespace qz::host

// Fills table.entry with its "unexpected call" function.
#define QZ_UNEXPECTED(table, entry) \
  (table).entry = ::qz::host::Unexpected<#entry, decltype((table).entry)>::call
// The "unexpected call" function for entry of the table type Table.
#define QZ_UNEXPECTED_FN(Table, entry) ::qz::host::Unexpected<#entry, decltype(Table::entry)>::call

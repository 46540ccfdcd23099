// One option word of a command line as typed: `--name=value`, or `--name`
// followed by its value in the next word. The readers of `render` and `farm`
// share it, so that both split and refuse option words the same way.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cli/error.h"

namespace qz::cli {

class OptionWord {
 public:
  // Reads args[i]; a value taken from the next word moves i past it.
  OptionWord(const std::vector<std::string>& args, std::size_t& i) : args_(args), i_(i), name_(args[i]) {
    if (const auto eq = name_.find('='); eq != std::string::npos && name_.rfind("--", 0) == 0) {
      attached_ = name_.substr(eq + 1);
      name_.resize(eq);
    }
  }

  const std::string& name() const { return name_; }
  const std::optional<std::string>& attached() const { return attached_; }

  // The option's value: the part after `=`, else the next word.
  std::string value() {
    if (attached_) return *attached_;
    if (i_ + 1 >= args_.size()) throw CliError(name_ + " needs a value");
    return args_[++i_];
  }

  // For an option that is a switch: `--name=value` is refused.
  void noValue() const {
    if (attached_) throw CliError(name_ + " takes no value");
  }

 private:
  const std::vector<std::string>& args_;
  std::size_t& i_;
  std::string name_;
  std::optional<std::string> attached_;
};

// Up to nine decimal digits and nothing else, so that it fits an int.
inline bool isWholeNumber(std::string_view s) {
  if (s.empty() || s.size() > 9) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

}  // namespace qz::cli

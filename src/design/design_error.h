#ifndef VELMORA_DESIGN_DESIGN_ERROR_H_
#define VELMORA_DESIGN_DESIGN_ERROR_H_

#include <stdexcept>
#include <string>
#include <string_view>

#include "support/failure.h"

/// A fault in a design file, thrown from deep inside its reader and turned
/// into a Failure at the reader's entry.
class DesignError : public std::runtime_error {
  public:
    explicit DesignError(Failure failure)
        : std::runtime_error(failure.reason), failure_(std::move(failure)) {}
    const Failure& failure() const { return failure_; }

  private:
    Failure failure_;
};

/// `word` in single quotes, for messages.
inline std::string quoted(std::string_view word) {
    std::string text(1, '\'');
    text.append(word);
    text.push_back('\'');
    return text;
}

#endif  // VELMORA_DESIGN_DESIGN_ERROR_H_

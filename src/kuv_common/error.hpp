// Error values that cross component boundaries: a message with an ordered
// chain of causes, returned (never thrown) and rendered as one text when a
// request fails. Syntax errors travel separately, as diagnostics.
#pragma once

#include <expected>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace kuv_common {

class Error {
 public:
  explicit Error(std::string message) : message_(std::move(message)) {}
  Error(std::string message, std::vector<std::string> causes)
      : message_(std::move(message)), causes_(std::move(causes)) {}

  // An error whose cause is `cause`: the cause's message and then its own
  // causes follow in the chain, in that order.
  static Error with_cause(std::string message, Error cause);
  // The same as with_cause(message, *this): wraps this error in a context
  // such as "failed to emit module".
  Error context(std::string message) &&;
  Error context(std::string message) const&;

  const std::string& message() const { return message_; }
  // Causes, outermost first.
  const std::vector<std::string>& causes() const { return causes_; }
  // The message followed by every cause.
  std::vector<std::string_view> chain() const;

  // The text a rejected request carries:
  //   the message;
  //   with causes, a blank line and "Caused by:";
  //   one cause: its text indented by four spaces;
  //   several: each as its index right-aligned in five columns, ": " and
  //   its text.
  // Further lines of a multi-line cause are indented to line up with its
  // first line (four or seven spaces).
  std::string render() const;

  bool operator==(const Error&) const = default;

 private:
  std::string message_;
  std::vector<std::string> causes_;
};

template <class T>
using Result = std::expected<T, Error>;

// The system's description of an error number, as file operations report
// it: "No such file or directory (os error 2)".
std::string os_error_text(int err);

// Whether a path holds a NUL byte. The system reads a path only up to its
// first NUL, so such a path would name another file than the one given:
// file operations refuse it as an invalid argument (EINVAL).
inline bool holds_nul(std::string_view path) {
  return path.find('\0') != std::string_view::npos;
}

// Shorthand for returning a failure: `return kuv_common::fail("...")`.
inline std::unexpected<Error> fail(std::string message) {
  return std::unexpected(Error(std::move(message)));
}
inline std::unexpected<Error> fail(Error error) { return std::unexpected(std::move(error)); }

}  // namespace kuv_common

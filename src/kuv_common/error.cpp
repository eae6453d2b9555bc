/*
 * Builds errors with flat cause lists and renders them as text. Both context overloads go through
 * with_cause, which puts the wrapped error's message ahead of its own causes, so wrapping never
 * nests objects. The chain and render methods then read that list in order.
 */
#include "kuv_common/error.hpp"

#include <cstring>

namespace kuv_common {

std::string os_error_text(int err) {
  char buf[256];
  // The GNU variant may return a static text instead of filling buf.
  const char* text = ::strerror_r(err, buf, sizeof buf);
  return std::string(text) + " (os error " + std::to_string(err) + ")";
}

Error Error::with_cause(std::string message, Error cause) {
  std::vector<std::string> causes;
  causes.reserve(cause.causes_.size() + 1);
  causes.push_back(std::move(cause.message_));
  for (auto& c : cause.causes_) causes.push_back(std::move(c));
  return Error(std::move(message), std::move(causes));
}

Error Error::context(std::string message) && {
  return with_cause(std::move(message), std::move(*this));
}

Error Error::context(std::string message) const& {
  return with_cause(std::move(message), Error(*this));
}

// The views point into this error's own strings, so they hold only while it lives unchanged.
std::vector<std::string_view> Error::chain() const {
  std::vector<std::string_view> out;
  out.reserve(causes_.size() + 1);
  out.emplace_back(message_);
  for (const auto& c : causes_) out.emplace_back(c);
  return out;
}

namespace {

// Appends `text`, putting `indent` after every line break so that further
// lines stay under the first.
void append_indented(std::string& out, std::string_view text, std::string_view indent) {
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    if (nl == std::string_view::npos) {
      out.append(text.substr(start));
      return;
    }
    // The newline is copied too, so a text ending in one leaves a bare indent as its last line.
    out.append(text.substr(start, nl + 1 - start));
    out.append(indent);
    start = nl + 1;
  }
}

}  // namespace

std::string Error::render() const {
  std::string out = message_;
  if (causes_.empty()) return out;
  out += "\n\nCaused by:";
  if (causes_.size() == 1) {
    out += "\n    ";
    append_indented(out, causes_.front(), "    ");
    return out;
  }
  for (size_t i = 0; i < causes_.size(); ++i) {
    std::string index = std::to_string(i);
    out += '\n';
    // Index 0 gets four spaces, and with ": " the prefix is seven columns wide, matching the
    // indent passed below.
    if (index.size() < 5) out.append(5 - index.size(), ' ');
    out += index;
    out += ": ";
    append_indented(out, causes_[i], "       ");
  }
  return out;
}

}  // namespace kuv_common

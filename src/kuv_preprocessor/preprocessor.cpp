#include "kuv_preprocessor/preprocessor.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

#include "kuv_common/debug_text.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/source_input.hpp"
#include "kuv_common/utf8.hpp"
#include "kuv_common/white_space.hpp"

namespace kuv_preprocessor {
namespace {

// Command lines are trimmed of Unicode white space (the White_Space
// property); lines have been checked to be UTF-8 by then.
std::string_view trim_start(std::string_view s) {
  return kuv_common::trim_white_space_start(s, kuv_common::WhiteSpace::Unicode);
}

std::string_view trim(std::string_view s) {
  return kuv_common::trim_white_space(s, kuv_common::WhiteSpace::Unicode);
}

std::string_view strip_terminator(std::string_view line) {
  if (line.ends_with("\r\n"))
    line.remove_suffix(2);
  else if (line.ends_with('\n'))
    line.remove_suffix(1);
  return line;
}

// The system's description of an error number.
std::string os_error(int err) {
  char buf[256];
  return std::string(::strerror_r(err, buf, sizeof buf));
}

}  // namespace

bool has_vue_extension(std::string_view path) {
  size_t slash = path.rfind('/');
  std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  size_t dot = name.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  return name.substr(dot + 1) == "vue";
}

std::string Error::to_string() const {
  return std::visit(
      [](const auto& v) -> std::string {
        using T = std::decay_t<decltype(v)>;
        if constexpr (std::is_same_v<T, InvalidCommand>) {
          return "InvalidCommand { command_name: " + kuv_common::debug_string(v.command_name) +
                 " }";
        } else if constexpr (std::is_same_v<T, TooManyParameters>) {
          return "TooManyParameters { command: " + kuv_common::debug_string(v.command) + " }";
        } else if constexpr (std::is_same_v<T, IoError>) {
          return "IoError(" + v.description + ")";
        } else if constexpr (std::is_same_v<T, FromUtf8Error>) {
          return "FromUtf8Error(" + v.description + ")";
        } else {
          return "FileError { filename: " + kuv_common::debug_string(v.filename) +
                 ", line: " + std::to_string(v.line) + ", error: " + v.error->to_string() + " }";
        }
      },
      kind);
}

bool is_defined(std::string_view condition, const Context& context) {
  if (condition.find("||") != std::string_view::npos) {
    size_t start = 0;
    for (;;) {
      size_t sep = condition.find("||", start);
      std::string_view piece =
          trim(condition.substr(start, sep == std::string_view::npos ? sep : sep - start));
      if (is_defined(piece, context)) return true;
      if (sep == std::string_view::npos) return false;
      start = sep + 2;
    }
  }
  return context.defines.find(condition) != context.defines.end();
}

Result<std::string> process_ifdef(std::string_view argument, Context& context) {
  if (context.skip_depth > 0)
    ++context.skip_depth;
  else if (!is_defined(argument, context))
    context.skip_depth = 1;
  return std::string();
}

Result<std::string> process_ifndef(std::string_view argument, Context& context) {
  if (context.skip_depth > 0)
    ++context.skip_depth;
  else if (is_defined(argument, context))
    context.skip_depth = 1;
  return std::string();
}

Result<std::string> process_endif(std::string_view argument, Context& context) {
  if (!argument.empty()) return std::unexpected(Error{TooManyParameters{"endif"}});
  if (context.skip_depth > 0) --context.skip_depth;
  return std::string();
}

// Appends what one line becomes to `out`: the line and its newline, or only
// the newline for a command or a line in a skipped block. Writing into the
// result directly spares a string per line.
Result<void> line_into(std::string_view line, Context& context, std::string& out) {
  line = strip_terminator(line);
  std::string_view rest = trim_start(line);
  if (rest.starts_with("//")) {
    rest = trim_start(rest.substr(2));
    if (rest.starts_with('#')) {
      rest = trim_start(rest.substr(1));
      size_t space = rest.find(' ');
      std::string_view command = rest.substr(0, space);
      std::string_view argument =
          space == std::string_view::npos ? std::string_view() : trim(rest.substr(space + 1));
      using Handler = Result<std::string> (*)(std::string_view, Context&);
      static constexpr std::pair<std::string_view, Handler> kCommands[] = {
          {"ifdef", process_ifdef}, {"ifndef", process_ifndef}, {"endif", process_endif}};
      for (const auto& [name, handler] : kCommands) {
        if (command == name) {
          auto r = handler(argument, context);
          if (!r) return std::unexpected(std::move(r.error()));
          out += '\n';
          return {};
        }
      }
    }
  }
  if (context.skip_depth == 0) out += line;
  out += '\n';
  return {};
}

Result<std::string> process_line(std::string_view line, Context& context) {
  std::string out;
  if (auto r = line_into(line, context, out); !r) return std::unexpected(std::move(r.error()));
  return out;
}

std::string process_vue_line(std::string_view line, bool& in_script) {
  line = strip_terminator(line);
  std::string_view lead = trim_start(line);
  if (in_script) {
    if (!lead.starts_with("</script")) return std::string(line) + "\n";
    in_script = false;
  } else if (lead.starts_with("<script")) {
    in_script = true;
  }
  if (line.find("<slot") != std::string_view::npos) return "// " + std::string(line) + "\n";
  return "\n";
}

namespace {

// Turns lines, handed over without their '\n', into the processed text.
class Lines {
 public:
  // `valid_utf8`: the whole text is known to be well-formed, so no line is
  // checked again.
  Lines(std::string_view filename, Defines defines, bool vue, size_t size_hint,
        bool valid_utf8 = false)
      : filename_(filename), context_{std::move(defines), 0}, vue_(vue), valid_utf8_(valid_utf8) {
    // The text keeps its length unless it is a component, whose lines
    // outside the script mostly become empty.
    if (!vue) result_.reserve(size_hint + 1);
  }

  Result<void> feed(std::string_view line) {
    if (line.ends_with('\r')) line.remove_suffix(1);
    if (!valid_utf8_ && !kuv_common::is_valid_utf8(line)) {
      return std::unexpected(Error{IoError{"stream did not contain valid UTF-8"}});
    }
    if (vue_) {
      vue_line_ = process_vue_line(line, in_script_);
      line = std::string_view(vue_line_).substr(0, vue_line_.size() - 1);
    }
    if (auto out = line_into(line, context_, result_); !out) {
      return std::unexpected(Error{FileError{
          std::string(filename_), index_, std::make_shared<const Error>(std::move(out.error()))}});
    }
    ++index_;
    return {};
  }

  std::string take() { return std::move(result_); }

 private:
  std::string_view filename_;
  Context context_;
  bool vue_;
  bool valid_utf8_;
  bool in_script_ = false;
  std::string vue_line_, result_;
  uint64_t index_ = 0;
};

// Splits as `std::getline` does: a last line without '\n' is a line, a
// text ending in '\n' has no empty line after it.
Result<std::string> process_view(std::string_view text, std::string_view filename,
                                 Defines defines, bool vue) {
  // One check of the whole text costs less than one per line. Line breaks
  // are ASCII, never inside a sequence: the text is well-formed exactly
  // when every line is. A text that is not keeps the check per line, so a
  // command error on an earlier line still comes first.
  const bool valid_utf8 = kuv_common::is_valid_utf8(text);
  // A command starts with `#`, and only a '\r' before a line's end is
  // dropped: a well-formed text with neither (most sources) comes out as it
  // is, its last line ended by '\n', without the walk line by line.
  if (!vue && valid_utf8 && text.find('#') == std::string_view::npos &&
      text.find('\r') == std::string_view::npos) {
    std::string out;
    out.reserve(text.size() + 1);
    out.assign(text);
    if (!text.empty() && text.back() != '\n') out += '\n';
    return out;
  }
  Lines lines(filename, std::move(defines), vue, text.size(), valid_utf8);
  for (size_t pos = 0; pos < text.size();) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    if (auto r = lines.feed(text.substr(pos, end - pos)); !r) return std::unexpected(r.error());
    pos = end + 1;
  }
  return lines.take();
}

}  // namespace

Result<std::string> process_buf(std::istream& input, std::string_view filename, Defines defines,
                                bool vue) {
  Lines lines(filename, std::move(defines), vue, 0);
  std::string line;
  while (std::getline(input, line)) {
    if (auto r = lines.feed(line); !r) return std::unexpected(r.error());
  }
  if (input.bad()) return std::unexpected(Error{IoError{"read failed"}});
  return lines.take();
}

Result<std::string> process_text(std::string_view text, std::string_view filename,
                                 Defines defines, bool vue) {
  return process_view(text, filename, std::move(defines), vue);
}

// The whole file is read first: a source is at most a few megabytes, and
// splitting it in place spares copying every line out of a stream.
Result<std::string> process_filepath(std::string_view path, Defines defines) {
  auto input = kuv_common::SourceInput::open(path);
  if (!input) return std::unexpected(Error{IoError{input.error().text(os_error)}});
  std::string text;
  // One byte past the size seen at opening shows the end without a second
  // read when the file has not grown since.
  text.resize(input->size() + 1);
  size_t filled = 0;
  for (;;) {
    if (filled == text.size()) text.resize(text.size() * 2);
    auto n = input->read(text.data() + filled, text.size() - filled);
    if (!n) return std::unexpected(Error{IoError{n.error().text(os_error)}});
    if (*n == 0) break;
    filled += *n;
  }
  text.resize(filled);
  return process_view(text, path, std::move(defines), has_vue_extension(path));
}

}  // namespace kuv_preprocessor

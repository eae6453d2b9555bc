#include "kuv_preprocessor/preprocessor.hpp"

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <spanstream>
#include <streambuf>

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

// Reads a source file through a fixed buffer.
class SourceBuf : public std::streambuf {
 public:
  explicit SourceBuf(kuv_common::SourceInput input) : input_(std::move(input)) {}
  // The read failure that ended the text early, if one did.
  const std::optional<kuv_common::InputFailure>& error() const { return error_; }

 protected:
  int_type underflow() override {
    auto n = input_.read(buffer_.data(), buffer_.size());
    if (!n) error_ = std::move(n).error();
    if (!n || *n == 0) return traits_type::eof();
    setg(buffer_.data(), buffer_.data(), buffer_.data() + *n);
    return traits_type::to_int_type(buffer_[0]);
  }

 private:
  kuv_common::SourceInput input_;
  std::optional<kuv_common::InputFailure> error_;
  std::array<char, 8192> buffer_;
};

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

Result<std::string> process_line(std::string_view line, Context& context) {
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
          if (!r) return r;
          return std::string("\n");
        }
      }
    }
  }
  if (context.skip_depth > 0) return std::string("\n");
  std::string out(line);
  out += '\n';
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

Result<std::string> process_buf(std::istream& input, std::string_view filename, Defines defines,
                                bool vue) {
  Context context{std::move(defines), 0};
  bool in_script = false;
  std::string result, line;
  uint64_t index = 0;
  while (std::getline(input, line)) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (!kuv_common::is_valid_utf8(line)) {
      return std::unexpected(Error{IoError{"stream did not contain valid UTF-8"}});
    }
    std::string vue_line;
    std::string_view text = line;
    if (vue) {
      vue_line = process_vue_line(line, in_script);
      text = std::string_view(vue_line).substr(0, vue_line.size() - 1);
    }
    auto out = process_line(text, context);
    if (!out) {
      return std::unexpected(Error{FileError{
          std::string(filename), index, std::make_shared<const Error>(std::move(out.error()))}});
    }
    result += *out;
    ++index;
  }
  if (input.bad()) return std::unexpected(Error{IoError{"read failed"}});
  return result;
}

Result<std::string> process_text(std::string_view text, std::string_view filename,
                                 Defines defines, bool vue) {
  std::ispanstream input(std::span<const char>(text.data(), text.size()));
  return process_buf(input, filename, std::move(defines), vue);
}

Result<std::string> process_filepath(std::string_view path, Defines defines) {
  auto input = kuv_common::SourceInput::open(path);
  if (!input) return std::unexpected(Error{IoError{input.error().text(os_error)}});
  SourceBuf buffer(std::move(*input));
  std::istream input_stream(&buffer);
  auto result = process_buf(input_stream, path, std::move(defines), has_vue_extension(path));
  if (buffer.error()) return std::unexpected(Error{IoError{buffer.error()->text(os_error)}});
  return result;
}

}  // namespace kuv_preprocessor

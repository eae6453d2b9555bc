// Line-based conditional compilation. Directives are line comments of the
// form `// #ifdef NAME`, `// #ifndef A || B`, `// #endif`, evaluated against
// the defined platform names before a file reaches the parser. Output has
// exactly one line per input line, each ended by a line feed, so positions
// keep their line numbers. `.vue` files first keep only their script block.
#pragma once

#include <cstdint>
#include <expected>
#include <istream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <variant>

namespace kuv_preprocessor {

using Defines = std::map<std::string, std::string, std::less<>>;

struct Context {
  Defines defines;
  // Open conditional blocks from the outermost failed one inward; lines are
  // copied only while it is 0.
  uint32_t skip_depth = 0;
};

struct Error;

struct InvalidCommand {
  std::string command_name;
};
struct TooManyParameters {
  std::string command;
};
// An I/O failure, described as the system describes it.
struct IoError {
  std::string description;
};
struct FromUtf8Error {
  std::string description;
};
struct FileError {
  std::string filename;
  uint64_t line;  // zero-based
  std::shared_ptr<const Error> error;
};

struct Error {
  std::variant<InvalidCommand, TooManyParameters, IoError, FromUtf8Error, FileError> kind;
  // The text form: the variant name and its fields, e.g.
  // FileError { filename: "a.kuv", line: 4, error: TooManyParameters { command: "endif" } }
  std::string to_string() const;
};

template <typename T>
using Result = std::expected<T, Error>;

Result<std::string> process_filepath(std::string_view path, Defines defines);
Result<std::string> process_buf(std::istream& input, std::string_view filename, Defines defines,
                                bool vue);
// The same for a text already in memory; `filename` names it in errors.
Result<std::string> process_text(std::string_view text, std::string_view filename,
                                 Defines defines, bool vue);
// Whether a path names a `.vue` file, whose script block alone is kept.
bool has_vue_extension(std::string_view path);
Result<std::string> process_line(std::string_view line, Context& context);
std::string process_vue_line(std::string_view line, bool& in_script);
bool is_defined(std::string_view condition, const Context& context);

Result<std::string> process_ifdef(std::string_view argument, Context& context);
Result<std::string> process_ifndef(std::string_view argument, Context& context);
Result<std::string> process_endif(std::string_view argument, Context& context);

}  // namespace kuv_preprocessor

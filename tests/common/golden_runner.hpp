// The one golden-file runner of every component's suites.
//
// A golden suite is a folder of cases. A case is an input file (`<case><input_ext>`, e.g.
// `fail_unclosed.ts`) beside one expected file per kind of output it produces
// (`<case>.json`, `<case>.err`, `<case>.tokens`, later `.kt`, `.swift`, `.map`); a suite whose
// inputs are built in code names its cases instead and keeps only expected files in its folder.
// The suite supplies a function from the case to its actual output of each kind; a kind the case
// does not produce (missing or empty) expects no file. An input file may open with a header of
// options for the suite and, where the suite allows, be split into several files (see "Case
// files" below); the suite gets the files, each with its own text, and the options.
//
// A case fails when an expected file differs from the actual output (the failure shows a
// line-based diff), when a file exists for output the case does not produce, or, in suites with a
// notion of failure, when the `fail_` prefix of its name disagrees with the outcome. The folder
// fails on any file that is neither a case's input nor the expected output of an existing case
// (the failure names it): a renamed or deleted case must take its expectations with it.
//
// KUV_UPDATE_GOLDEN=1 rewrites the expected files from the actual output instead (and removes
// those of outputs a case no longer produces); review the result with `git diff`. Unused files
// are not removed: they still fail until deleted by hand.
//
// Layouts. Text kinds are stored as they are produced. Tree kinds (the tree's JSON) are produced
// compact and stored in the tree layout, one node a line, and the comparison is text against the
// actual output put into that layout, so that a diff shows the node that changed:
//   - flat values are scalars (strings, numbers, booleans, null), empty lists and objects, lists
//     of scalars, and objects of scalars that are not nodes (spans); a node is an object with a
//     "type" member;
//   - an object keeps its members in order. Flat members stay on the current line; each other
//     member (a child node, a list of nodes) starts its own line (unless it is the first member),
//     indented two spaces deeper than the line its object starts on, and flat members after it
//     continue on a new line at that indentation;
//   - a list that is not flat has each element on its own line, one level deeper than the line
//     the list starts on;
//   - a leaf, an object whose members are all flat (an identifier, a literal, an empty block),
//     is written on one line;
//   - closing brackets end the line of the last member or element; the file ends with a line
//     break. Removing the line breaks and indentation gives the compact text back.
//
// Use: a suite's test file builds its `Suite` once and declares its tests with
// `KUV_GOLDEN_SUITE(ExprGolden, expr_suite)` (see the end of this file):
//   const Suite& expr_suite() {
//     static const Suite suite{.dir = ..., .kinds = {json_tree_kind(), text_kind(".err")},
//                              .run = parse_expr_case, .input_ext = ".ts", .names = {},
//                              .negative = negative_with(".err")};
//     return suite;
//   }
//
// Example of the tree layout (spans shortened):
//   {"type":"BlockStatement","span":{...},
//     "stmts":[
//       {"type":"ExpressionStatement","span":{...},
//         "expression":{"type":"Identifier","span":{...},"value":"x","optional":false}}]}
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace kuv_test::golden {

// How an output kind is stored in its expected file.
enum class Layout {
  Text,      // as produced
  JsonTree,  // produced compact, stored in the tree layout above
};

// One kind of output: the extension of its expected files and their layout.
struct Kind {
  std::string ext;
  Layout layout = Layout::Text;
};

inline Kind text_kind(std::string ext) {
  return Kind{.ext = std::move(ext), .layout = Layout::Text};
}
inline Kind json_tree_kind(std::string ext = ".json") {
  return Kind{.ext = std::move(ext), .layout = Layout::JsonTree};
}

// The types of the values a case's options header may give.
enum class OptionType {
  Bool,     // true or false
  String,   // a JSON string
  Strings,  // a list of JSON strings
};

using OptionValue = std::variant<bool, std::string, std::vector<std::string>>;

// The values of a case's options header, each of the type its suite declares for it; an option
// the header leaves out reads as false, none, or the empty list.
class CaseOptions {
 public:
  bool flag(std::string_view name) const {
    const auto* v = find<bool>(name);
    return v != nullptr && *v;
  }
  std::optional<std::string> string(std::string_view name) const {
    const auto* v = find<std::string>(name);
    return v != nullptr ? std::optional<std::string>(*v) : std::nullopt;
  }
  std::vector<std::string> strings(std::string_view name) const {
    const auto* v = find<std::vector<std::string>>(name);
    return v != nullptr ? *v : std::vector<std::string>{};
  }
  bool has(std::string_view name) const { return values_.contains(name); }
  bool empty() const { return values_.empty(); }

  void set(std::string name, OptionValue value) { values_[std::move(name)] = std::move(value); }

 private:
  template <class T>
  const T* find(std::string_view name) const {
    const auto it = values_.find(name);
    return it == values_.end() ? nullptr : std::get_if<T>(&it->second);
  }
  std::map<std::string, OptionValue, std::less<>> values_;
};

// One file of a case: its path relative to the suite's folder (the case file's own name when the
// case is not split) and its text, which starts on line `line` of the case file.
struct CaseFile {
  std::string path;
  std::string text;
  size_t line = 1;
};

struct Case {
  std::string name;   // the file name without the input extension, e.g. "fail_x", "a.script"
  std::string input;  // the text of the case's first file; empty for cases built in code
  std::vector<CaseFile> files;  // none for cases built in code
  CaseOptions options;          // from the case's header
};

// The actual output of a case, by the extension of its kind.
using Outputs = std::map<std::string, std::string, std::less<>>;

struct Suite {
  std::filesystem::path dir;
  std::vector<Kind> kinds;
  std::function<Outputs(const Case&)> run;
  // Cases are the files with this extension; when empty, `names` lists them instead.
  std::string input_ext = ".ts";
  std::vector<std::string> names;
  // When set: whether the outcome is a failure, which a case named `fail_*` must be and any
  // other case must not be.
  std::function<bool(const Outputs&)> negative;
  // The options a case's header may give, by name; a suite without any takes no header.
  std::map<std::string, OptionType, std::less<>> options = {};
  // Whether a case may be split into several files.
  bool multi_file = false;
};

// Negative when the case produces no output of kind `ext` (e.g. no tree: the parse failed).
inline std::function<bool(const Outputs&)> negative_without(std::string ext) {
  return [ext = std::move(ext)](const Outputs& out) {
    const auto it = out.find(ext);
    return it == out.end() || it->second.empty();
  };
}

// Negative when the case produces output of kind `ext` (e.g. errors).
inline std::function<bool(const Outputs&)> negative_with(std::string ext) {
  return [without = negative_without(std::move(ext))](const Outputs& out) { return !without(out); };
}

inline bool update_requested() {
  const char* update = std::getenv("KUV_UPDATE_GOLDEN");
  return update != nullptr && std::string_view(update) == "1";
}

inline std::optional<std::string> read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Writes `text`, or removes the file when there is nothing to expect.
inline void write_or_remove(const std::filesystem::path& path, const std::string& text) {
  if (text.empty()) {
    std::filesystem::remove(path);
    return;
  }
  std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

// Drops white space outside strings.
inline std::string minify(std::string_view text) {
  std::string out;
  bool in_str = false;
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_str) {
      out.push_back(c);
      if (c == '\\' && i + 1 < text.size()) {
        out.push_back(text[++i]);
      } else if (c == '"') {
        in_str = false;
      }
    } else if (c == '"') {
      in_str = true;
      out.push_back(c);
    } else if (c != ' ' && c != '\n' && c != '\t' && c != '\r') {
      out.push_back(c);
    }
  }
  return out;
}

namespace detail {

// A JSON value as slices of the compact text it was read from.
struct JsonValue {
  enum class Shape { Scalar, Object, Array } shape = Shape::Scalar;
  std::string_view text;                                        // the whole value
  std::vector<std::pair<std::string_view, JsonValue>> members;  // keys with their quotes
  std::vector<JsonValue> elems;
};

class JsonReader {
 public:
  explicit JsonReader(std::string_view text) : text_(text) {}

  std::optional<JsonValue> read_all() {
    auto v = read();
    if (!v || pos_ != text_.size()) return std::nullopt;
    return v;
  }

 private:
  std::optional<std::string_view> read_string() {
    const size_t start = pos_;
    if (pos_ >= text_.size() || text_[pos_] != '"') return std::nullopt;
    for (++pos_; pos_ < text_.size(); ++pos_) {
      if (text_[pos_] == '\\') {
        ++pos_;
      } else if (text_[pos_] == '"') {
        ++pos_;
        return text_.substr(start, pos_ - start);
      }
    }
    return std::nullopt;
  }

  std::optional<JsonValue> read() {
    if (pos_ >= text_.size()) return std::nullopt;
    const size_t start = pos_;
    JsonValue v;
    const char c = text_[pos_];
    if (c == '{' || c == '[') {
      v.shape = c == '{' ? JsonValue::Shape::Object : JsonValue::Shape::Array;
      const char close = c == '{' ? '}' : ']';
      ++pos_;
      if (pos_ < text_.size() && text_[pos_] == close) {
        ++pos_;
      } else {
        for (;;) {
          if (v.shape == JsonValue::Shape::Object) {
            auto key = read_string();
            if (!key || pos_ >= text_.size() || text_[pos_] != ':') return std::nullopt;
            ++pos_;
            auto member = read();
            if (!member) return std::nullopt;
            v.members.emplace_back(*key, std::move(*member));
          } else {
            auto elem = read();
            if (!elem) return std::nullopt;
            v.elems.push_back(std::move(*elem));
          }
          if (pos_ >= text_.size()) return std::nullopt;
          if (text_[pos_] == close) {
            ++pos_;
            break;
          }
          if (text_[pos_] != ',') return std::nullopt;
          ++pos_;
        }
      }
    } else if (c == '"') {
      if (!read_string()) return std::nullopt;
    } else {
      while (pos_ < text_.size() && text_[pos_] != ',' && text_[pos_] != '}' &&
             text_[pos_] != ']' && text_[pos_] != ':')
        ++pos_;
      if (pos_ == start) return std::nullopt;
    }
    v.text = text_.substr(start, pos_ - start);
    return v;
  }

  std::string_view text_;
  size_t pos_ = 0;
};

inline bool is_scalar(const JsonValue& v) { return v.members.empty() && v.elems.empty(); }

// A scalar, or a list of scalars, or an object of scalars that is not a node (a span).
inline bool is_flat(const JsonValue& v) {
  return std::all_of(v.members.begin(), v.members.end(),
                     [](const auto& m) { return is_scalar(m.second) && m.first != "\"type\""; }) &&
         std::all_of(v.elems.begin(), v.elems.end(), is_scalar);
}

// Written on one line: flat, or an object of flat members and a "type" (a leaf node).
inline bool is_leaf(const JsonValue& v) {
  return is_flat(v) ||
         (v.elems.empty() && std::all_of(v.members.begin(), v.members.end(),
                                         [](const auto& m) { return is_flat(m.second); }));
}

inline void write_tree(const JsonValue& v, int level, std::string& out) {
  if (is_leaf(v)) {
    out += v.text;
    return;
  }
  auto new_line = [&] {
    out.push_back('\n');
    out.append(static_cast<size_t>(level + 1) * 2, ' ');
  };
  if (v.shape == JsonValue::Shape::Array) {
    out.push_back('[');
    for (size_t i = 0; i < v.elems.size(); ++i) {
      if (i > 0) out.push_back(',');
      new_line();
      write_tree(v.elems[i], level + 1, out);
    }
    out.push_back(']');
    return;
  }
  out.push_back('{');
  bool after_node = false;
  for (size_t i = 0; i < v.members.size(); ++i) {
    const auto& [key, member] = v.members[i];
    if (i > 0) out.push_back(',');
    const bool node = !is_flat(member);
    if (i > 0 && (node || after_node)) new_line();
    out += key;
    out.push_back(':');
    write_tree(member, level + 1, out);
    after_node = node;
  }
  out.push_back('}');
}

struct Lines {
  std::vector<std::string_view> lines;
  bool final_break = false;
};

inline Lines split_lines(std::string_view text) {
  Lines out;
  out.final_break = text.ends_with('\n');
  if (out.final_break) text.remove_suffix(1);
  if (text.empty() && !out.final_break) return out;
  size_t start = 0;
  for (;;) {
    const size_t end = text.find('\n', start);
    out.lines.push_back(text.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  return out;
}

}  // namespace detail

// The compact JSON `compact` in the tree layout (see above); text that is not JSON is returned
// as it is, so that the comparison shows it.
inline std::string json_tree_layout(std::string_view compact) {
  const std::string min = minify(compact);
  const auto value = detail::JsonReader(min).read_all();
  if (!value) return std::string(compact);
  std::string out;
  detail::write_tree(*value, 0, out);
  out.push_back('\n');
  return out;
}

// A readable account of how `actual` differs from `expected`: the changed lines with two lines
// of context, `-` for expected and `+` for actual, under `@@ line <n> @@` headers (expected's
// numbering). Long differences are cut; very large ones show the first differing line only.
inline std::string describe_difference(std::string_view expected, std::string_view actual) {
  if (expected == actual) return "";
  const detail::Lines want = detail::split_lines(expected);
  const detail::Lines got = detail::split_lines(actual);
  const auto& a = want.lines;
  const auto& b = got.lines;
  size_t prefix = 0;
  while (prefix < a.size() && prefix < b.size() && a[prefix] == b[prefix]) ++prefix;
  size_t suffix = 0;
  while (suffix < a.size() - prefix && suffix < b.size() - prefix &&
         a[a.size() - 1 - suffix] == b[b.size() - 1 - suffix])
    ++suffix;
  if (prefix == a.size() && prefix == b.size()) {
    return want.final_break ? "the actual output lacks the final line break\n"
                            : "the actual output has a final line break the expected file lacks\n";
  }
  const size_t n = a.size() - prefix - suffix;
  const size_t m = b.size() - prefix - suffix;
  std::ostringstream out;
  if (n * m > 4'000'000) {
    out << "first difference at line " << prefix + 1 << ":\n";
    if (prefix < a.size()) out << "-" << a[prefix] << "\n";
    if (prefix < b.size()) out << "+" << b[prefix] << "\n";
    return out.str();
  }
  // Longest common subsequence of the differing middle, then the edit script.
  std::vector<std::vector<unsigned>> lcs(n + 1, std::vector<unsigned>(m + 1, 0));
  for (size_t i = n; i-- > 0;) {
    for (size_t j = m; j-- > 0;) {
      lcs[i][j] = a[prefix + i] == b[prefix + j] ? lcs[i + 1][j + 1] + 1
                                                 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
    }
  }
  struct Edit {
    char op;      // ' ', '-', '+'
    size_t line;  // in expected (for ' ' and '-') or actual ('+'), from 0
  };
  std::vector<Edit> edits;
  for (size_t i = 0; i < prefix; ++i) edits.push_back({' ', i});
  size_t i = 0;
  size_t j = 0;
  while (i < n || j < m) {
    if (i < n && j < m && a[prefix + i] == b[prefix + j]) {
      edits.push_back({' ', prefix + i});
      ++i;
      ++j;
    } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
      edits.push_back({'-', prefix + i});
      ++i;
    } else {
      edits.push_back({'+', prefix + j});
      ++j;
    }
  }
  for (size_t k = 0; k < suffix; ++k) edits.push_back({' ', a.size() - suffix + k});
  // Show each change with two lines of context around it.
  constexpr size_t kContext = 2;
  constexpr size_t kMaxLines = 80;
  std::vector<bool> show(edits.size(), false);
  for (size_t k = 0; k < edits.size(); ++k) {
    if (edits[k].op == ' ') continue;
    for (size_t s = k >= kContext ? k - kContext : 0; s <= k + kContext && s < edits.size(); ++s)
      show[s] = true;
  }
  size_t written = 0;
  size_t expected_line = 0;  // lines of expected before edit k
  for (size_t k = 0; k < edits.size(); ++k) {
    if (show[k]) {
      if (k == 0 || !show[k - 1]) out << "@@ line " << expected_line + 1 << " @@\n";
      if (written++ == kMaxLines) {
        out << "... (difference cut)\n";
        return out.str();
      }
      out << edits[k].op << (edits[k].op == '+' ? b[edits[k].line] : a[edits[k].line]) << "\n";
    }
    if (edits[k].op != '+') ++expected_line;
  }
  if (want.final_break != got.final_break) {
    out << (want.final_break
                ? "(the actual output lacks the final line break)\n"
                : "(the actual output has a final line break the expected file lacks)\n");
  }
  return out.str();
}

// Case files. A case is one file, which may open with a header line of options for the suite,
//   // OPTIONS: {"plugin": true, "imports": ["a.B"]}
// (a JSON object whose members are options the suite declares, of their declared types) and, in
// suites that take several files a case, may be split into files by marker lines,
//   // --- lib/util.kuv
// each naming the path of the file that starts on the line after it (relative to the suite's
// folder, without ".", ".." or empty parts; each path once). The header and the markers belong to
// no file, so a file's positions and maps are its own: they count from its own first line, as if
// it were compiled alone. Text before the first marker would belong to no file either: only blank
// lines and comment lines (`//`, a note on what the case shows) may stand there. A case without
// markers is one file under the case file's own name.
namespace detail {

// A JSON value of a case's header.
struct HeaderJson {
  enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
  bool boolean = false;
  std::string text;               // a string's value
  std::vector<HeaderJson> items;  // an array's elements, an object's values
  std::vector<std::string> keys;  // an object's keys, beside its values
};

// Strict JSON from `start` of `line` to its end; a failure names the column of the line where
// the text stops being JSON.
class StrictJsonReader {
 public:
  StrictJsonReader(std::string_view line, size_t start) : text_(line), pos_(start) {}

  std::expected<HeaderJson, std::string> read_all() {
    auto v = value(0);
    if (v) {
      skip_space();
      if (pos_ != text_.size()) return fail("text after the value");
    }
    return v;
  }

 private:
  static constexpr int kMaxDepth = 32;

  std::unexpected<std::string> fail(std::string_view what) const {
    return std::unexpected("column " + std::to_string(pos_ + 1) + ": " + std::string(what));
  }
  void skip_space() {
    while (pos_ < text_.size() && (text_[pos_] == ' ' || text_[pos_] == '\t' ||
                                   text_[pos_] == '\n' || text_[pos_] == '\r'))
      ++pos_;
  }
  bool take(char c) {
    skip_space();
    if (pos_ >= text_.size() || text_[pos_] != c) return false;
    ++pos_;
    return true;
  }
  bool digits() {
    const size_t start = pos_;
    while (pos_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[pos_])) != 0)
      ++pos_;
    return pos_ > start;
  }

  static void append_utf8(std::string& out, uint32_t cp) {
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
      out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
  }

  std::optional<uint32_t> hex4() {
    if (text_.size() - pos_ < 4) return std::nullopt;
    uint32_t unit = 0;
    for (int i = 0; i < 4; ++i) {
      const char h = text_[pos_++];
      const int d = h >= '0' && h <= '9'   ? h - '0'
                    : h >= 'a' && h <= 'f' ? h - 'a' + 10
                    : h >= 'A' && h <= 'F' ? h - 'A' + 10
                                           : -1;
      if (d < 0) return std::nullopt;
      unit = unit * 16 + static_cast<uint32_t>(d);
    }
    return unit;
  }

  std::expected<std::string, std::string> string() {
    skip_space();
    if (pos_ >= text_.size() || text_[pos_] != '"') return fail("expected a string");
    std::string out;
    for (++pos_; pos_ < text_.size(); ++pos_) {
      const char c = text_[pos_];
      if (c == '"') {
        ++pos_;
        return out;
      }
      if (static_cast<unsigned char>(c) < 0x20) return fail("a control character in a string");
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      if (++pos_ >= text_.size()) break;
      constexpr std::string_view kEscapes = "\"\\/bfnrt";
      constexpr std::string_view kEscaped = "\"\\/\b\f\n\r\t";
      if (const size_t k = kEscapes.find(text_[pos_]); k != std::string_view::npos) {
        out.push_back(kEscaped[k]);
        continue;
      }
      if (text_[pos_] != 'u') return fail("an unknown escape");
      ++pos_;
      auto unit = hex4();
      if (!unit) return fail("a malformed \\u escape");
      uint32_t cp = *unit;
      if (cp >= 0xD800 && cp < 0xDC00 && text_.substr(pos_).starts_with("\\u")) {
        pos_ += 2;
        auto low = hex4();
        if (!low || *low < 0xDC00 || *low >= 0xE000) return fail("a lone surrogate");
        cp = 0x10000 + ((cp - 0xD800) << 10) + (*low - 0xDC00);
      } else if (cp >= 0xD800 && cp < 0xE000) {
        return fail("a lone surrogate");
      }
      append_utf8(out, cp);
      --pos_;  // the loop steps past the escape's last digit
    }
    return fail("an unterminated string");
  }

  std::expected<HeaderJson, std::string> value(int depth) {
    if (depth > kMaxDepth) return fail("nesting too deep");
    skip_space();
    HeaderJson v;
    const std::string_view rest = text_.substr(pos_);
    if (rest.empty()) return fail("expected a value");
    if (rest[0] == '{' || rest[0] == '[') {
      const bool object = rest[0] == '{';
      const char close = object ? '}' : ']';
      v.type = object ? HeaderJson::Type::Object : HeaderJson::Type::Array;
      ++pos_;
      if (take(close)) return v;
      do {
        if (object) {
          auto key = string();
          if (!key) return std::unexpected(key.error());
          if (!take(':')) return fail("expected ':'");
          v.keys.push_back(std::move(*key));
        }
        auto item = value(depth + 1);
        if (!item) return item;
        v.items.push_back(std::move(*item));
      } while (take(','));
      if (!take(close)) return fail(object ? "expected ',' or '}'" : "expected ',' or ']'");
      return v;
    }
    if (rest[0] == '"') {
      auto s = string();
      if (!s) return std::unexpected(s.error());
      v.type = HeaderJson::Type::String;
      v.text = std::move(*s);
      return v;
    }
    for (const std::string_view word : {"true", "false", "null"}) {
      if (rest.starts_with(word)) {
        pos_ += word.size();
        v.type = word == "null" ? HeaderJson::Type::Null : HeaderJson::Type::Bool;
        v.boolean = word == "true";
        return v;
      }
    }
    if (rest[0] == '-' || std::isdigit(static_cast<unsigned char>(rest[0])) != 0) {
      v.type = HeaderJson::Type::Number;
      if (text_[pos_] == '-') ++pos_;
      if (pos_ < text_.size() && text_[pos_] == '0') {
        ++pos_;
      } else if (!digits()) {
        return fail("a malformed number");
      }
      if (pos_ < text_.size() && text_[pos_] == '.' && (++pos_, !digits()))
        return fail("a malformed number");
      if (pos_ < text_.size() && (text_[pos_] == 'e' || text_[pos_] == 'E')) {
        ++pos_;
        if (pos_ < text_.size() && (text_[pos_] == '+' || text_[pos_] == '-')) ++pos_;
        if (!digits()) return fail("a malformed number");
      }
      return v;
    }
    return fail("expected a value");
  }

  std::string_view text_;
  size_t pos_;
};

// What a value of the type is, in the order of OptionType.
inline const char* option_type_text(OptionType type) {
  constexpr const char* kTexts[] = {"true or false", "a string", "a list of strings"};
  return kTexts[static_cast<size_t>(type)];
}

// The options of a header line, checked against the suite's declarations.
inline std::expected<CaseOptions, std::string> read_options(std::string_view line, size_t start,
                                                            const Suite& suite) {
  auto json = StrictJsonReader(line, start).read_all();
  if (!json) return std::unexpected("the options header is not JSON (" + json.error() + ")");
  if (json->type != HeaderJson::Type::Object)
    return std::unexpected(std::string("the options header must be a JSON object"));
  CaseOptions options;
  for (size_t i = 0; i < json->keys.size(); ++i) {
    const std::string& key = json->keys[i];
    const HeaderJson& v = json->items[i];
    const auto declared = suite.options.find(key);
    if (declared == suite.options.end()) {
      std::string known;
      for (const auto& [name, type] : suite.options) known += (known.empty() ? "" : ", ") + name;
      return std::unexpected("option \"" + key + "\" is not one this suite takes (it takes " +
                             (known.empty() ? "none" : known) + ")");
    }
    if (options.has(key)) return std::unexpected("option \"" + key + "\" is given twice");
    const bool strings = v.type == HeaderJson::Type::Array &&
                         std::all_of(v.items.begin(), v.items.end(), [](const HeaderJson& item) {
                           return item.type == HeaderJson::Type::String;
                         });
    switch (declared->second) {
      case OptionType::Bool:
        if (v.type == HeaderJson::Type::Bool) options.set(key, v.boolean);
        break;
      case OptionType::String:
        if (v.type == HeaderJson::Type::String) options.set(key, v.text);
        break;
      case OptionType::Strings:
        if (strings) {
          std::vector<std::string> texts;
          for (const HeaderJson& item : v.items) texts.push_back(item.text);
          options.set(key, std::move(texts));
        }
        break;
    }
    if (!options.has(key)) {
      return std::unexpected("option \"" + key + "\" must be " +
                             option_type_text(declared->second));
    }
  }
  return options;
}

// A path of a file below the suite's folder, in the one spelling that names it.
inline bool plain_relative_path(std::string_view path) {
  if (path.empty() || path.starts_with('/')) return false;
  for (size_t start = 0;;) {
    const size_t end = path.find('/', start);
    const std::string_view part =
        path.substr(start, end == std::string_view::npos ? end : end - start);
    if (part.empty() || part == "." || part == "..") return false;
    if (end == std::string_view::npos) return true;
    start = end + 1;
  }
}

}  // namespace detail

// A case's files and options (see above).
struct SplitCase {
  std::vector<CaseFile> files;
  CaseOptions options;
};

// Splits the text of the case file `path` (relative to the suite's folder) into its files and
// options; a failure is "line <n>: <what is wrong>".
inline std::expected<SplitCase, std::string> split_case(std::string_view text,
                                                        std::string_view path, const Suite& suite) {
  constexpr std::string_view kHeader = "// OPTIONS:";
  constexpr std::string_view kMarker = "// ---";
  auto at = [](size_t line, const std::string& what) {
    return std::unexpected("line " + std::to_string(line) + ": " + what);
  };
  SplitCase out;
  size_t body = 0;  // where the text after the header starts
  size_t body_line = 1;
  size_t stray_line = 0;                              // the first line of text before any marker
  std::map<std::string, size_t, std::less<>> marked;  // path -> its marker's line
  size_t open_start = 0;  // where the text of the last marked file starts
  size_t line = 1;
  for (size_t pos = 0; pos < text.size(); ++line) {
    const size_t end = std::min(text.find('\n', pos), text.size());
    const size_t next = end == text.size() ? end : end + 1;
    std::string_view content = text.substr(pos, end - pos);
    if (content.ends_with('\r')) content.remove_suffix(1);
    if (content.starts_with(kHeader)) {
      if (line != 1) return at(line, "the options header must be the case's first line");
      auto options = detail::read_options(content, kHeader.size(), suite);
      if (!options) return at(line, options.error());
      out.options = std::move(*options);
      body = next;
      body_line = 2;
    } else if (content == kMarker || content.starts_with(std::string(kMarker) + " ")) {
      std::string_view file = content.substr(kMarker.size());
      while (file.starts_with(' ') || file.starts_with('\t')) file.remove_prefix(1);
      while (file.ends_with(' ') || file.ends_with('\t')) file.remove_suffix(1);
      if (file.empty()) return at(line, "a file marker needs a path: \"// --- <path>\"");
      if (!suite.multi_file)
        return at(line, "this suite takes one file a case, but a file marker splits it");
      if (!detail::plain_relative_path(file)) {
        return at(line, "the file path \"" + std::string(file) +
                            "\" must be relative, without \".\", \"..\" or empty parts");
      }
      if (const auto seen = marked.find(file); seen != marked.end()) {
        return at(line, "the file " + std::string(file) + " is given twice (first on line " +
                            std::to_string(seen->second) + ")");
      }
      if (marked.empty() && stray_line != 0)
        return at(stray_line, "text before the first file marker belongs to no file");
      if (!marked.empty()) out.files.back().text = text.substr(open_start, pos - open_start);
      marked.emplace(file, line);
      out.files.push_back(CaseFile{.path = std::string(file), .text = "", .line = line + 1});
      open_start = next;
    } else if (marked.empty() && stray_line == 0 && !content.starts_with("//") &&
               content.find_first_not_of(" \t") != std::string_view::npos) {
      stray_line = line;
    }
    pos = next;
  }
  if (marked.empty()) {
    out.files.push_back(CaseFile{
        .path = std::string(path), .text = std::string(text.substr(body)), .line = body_line});
  } else {
    out.files.back().text = text.substr(open_start);
  }
  return out;
}

// The text the expected file of `kind` holds for `actual` (empty: no file).
inline std::string expected_text(const Kind& kind, std::string_view actual) {
  if (actual.empty()) return "";
  if (kind.layout == Layout::JsonTree) return json_tree_layout(actual);
  return std::string(actual);
}

// The cases of `suite`, sorted.
inline std::vector<std::string> case_names(const Suite& suite) {
  std::vector<std::string> names = suite.names;
  if (!suite.input_ext.empty()) {
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(suite.dir, ec)) {
      const std::string file = entry.path().filename().string();
      if (entry.is_regular_file() && file.size() > suite.input_ext.size() &&
          file.ends_with(suite.input_ext))
        names.push_back(file.substr(0, file.size() - suite.input_ext.size()));
    }
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Runs one case and compares its output with the expected files, or rewrites them when
// `update` is set. Failures are reported to the running test.
inline void check_case(const Suite& suite, const std::string& name, bool update) {
  Case c{.name = name, .input = "", .files = {}, .options = {}};
  if (!suite.input_ext.empty()) {
    const auto input = read_file(suite.dir / (name + suite.input_ext));
    if (!input) {
      ADD_FAILURE() << "cannot read the input of case " << name << " in " << suite.dir.string();
      return;
    }
    auto split = split_case(*input, name + suite.input_ext, suite);
    if (!split) {
      ADD_FAILURE() << "case " << name << ", " << split.error();
      return;
    }
    c.files = std::move(split->files);
    c.options = std::move(split->options);
    c.input = c.files.front().text;
  }
  const Outputs actual = suite.run(c);
  for (const auto& [ext, text] : actual) {
    const bool declared = std::any_of(suite.kinds.begin(), suite.kinds.end(),
                                      [&](const Kind& k) { return k.ext == ext; });
    if (!declared)
      ADD_FAILURE() << "case " << name << " produced output of undeclared kind " << ext;
  }
  for (const Kind& kind : suite.kinds) {
    const auto it = actual.find(kind.ext);
    const std::string_view got = it == actual.end() ? std::string_view() : it->second;
    if (kind.layout == Layout::JsonTree && minify(got) != got) {
      ADD_FAILURE() << "the " << kind.ext << " output of case " << name << " is not compact JSON:\n"
                    << got;
    }
    const std::string want = expected_text(kind, got);
    const std::filesystem::path path = suite.dir / (name + kind.ext);
    if (update) {
      write_or_remove(path, want);
      continue;
    }
    const std::optional<std::string> have = read_file(path);
    if (!have && !want.empty()) {
      ADD_FAILURE() << path.string() << " is missing; the case produces:\n" << want;
    } else if (have && want.empty()) {
      ADD_FAILURE() << path.string() << " exists, but the case produces no " << kind.ext
                    << " output";
    } else if (have && *have != want) {
      ADD_FAILURE() << path.string() << " differs from the actual output (- expected, + actual):\n"
                    << describe_difference(*have, want)
                    << "KUV_UPDATE_GOLDEN=1 rewrites it; review with git diff";
    }
  }
  if (suite.negative) {
    const bool negative = suite.negative(actual);
    if (name.starts_with("fail_") != negative) {
      ADD_FAILURE() << "case " << name
                    << (negative ? " fails but is not named fail_*"
                                 : " is named fail_* but passes");
    }
  }
}

inline void check_case(const Suite& suite, const std::string& name) {
  check_case(suite, name, update_requested());
}

// The files of the suite's folder that are neither a case's input nor the expected output of an
// existing case, sorted. Subfolders belong to other suites.
inline std::vector<std::string> unused_files(const Suite& suite) {
  const std::vector<std::string> names = case_names(suite);
  const std::set<std::string, std::less<>> cases(names.begin(), names.end());
  std::vector<std::string> unused;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(suite.dir, ec)) {
    if (entry.is_directory()) continue;
    const std::string file = entry.path().filename().string();
    auto is_case_file = [&](std::string_view ext) {
      return !ext.empty() && file.size() > ext.size() && file.ends_with(ext) &&
             cases.contains(std::string_view(file).substr(0, file.size() - ext.size()));
    };
    const bool used = is_case_file(suite.input_ext) ||
                      std::any_of(suite.kinds.begin(), suite.kinds.end(),
                                  [&](const Kind& k) { return is_case_file(k.ext); });
    if (!used) unused.push_back(file);
  }
  std::sort(unused.begin(), unused.end());
  return unused;
}

// Fails on every unused file of the suite's folder, and on a folder without cases.
inline void check_folder(const Suite& suite) {
  EXPECT_FALSE(case_names(suite).empty()) << "no golden cases in " << suite.dir.string();
  for (const std::string& file : unused_files(suite)) {
    ADD_FAILURE() << "golden file " << (suite.dir / file).string()
                  << " is used by no case: delete it, or restore its case";
  }
}

// A test name for a case: characters other than letters and digits become `_`.
inline std::string test_name(const ::testing::TestParamInfo<std::string>& info) {
  std::string out;
  for (const char c : info.param) out += std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
  return out;
}

}  // namespace kuv_test::golden

// Declares the tests of a golden suite: `<Name>.Matches/<case>` for each case and
// `<Name>Folder.HasNoUnusedFile`. `suite_fn` is a function returning the `const Suite&`
// (built once: the case list is read when the tests are registered).
#define KUV_GOLDEN_SUITE(Name, suite_fn)                                                    \
  class Name : public ::testing::TestWithParam<std::string> {};                             \
  TEST_P(Name, Matches) { ::kuv_test::golden::check_case(suite_fn(), GetParam()); }         \
  INSTANTIATE_TEST_SUITE_P(Cases, Name,                                                     \
                           ::testing::ValuesIn(::kuv_test::golden::case_names(suite_fn())), \
                           ::kuv_test::golden::test_name);                                  \
  TEST(Name##Folder, HasNoUnusedFile) { ::kuv_test::golden::check_folder(suite_fn()); }

// The one golden-file runner of every component's suites.
//
// A golden suite is a folder of cases. A case is an input file (`<case><input_ext>`, e.g.
// `fail_unclosed.ts`) beside one expected file per kind of output it produces
// (`<case>.json`, `<case>.err`, `<case>.tokens`, later `.kt`, `.swift`, `.map`); a suite whose
// inputs are built in code names its cases instead and keeps only expected files in its folder.
// The suite supplies a function from the case to its actual output of each kind; a kind the case
// does not produce (missing or empty) expects no file.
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
#include <cstdlib>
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

struct Case {
  std::string name;   // the file name without the input extension, e.g. "fail_x", "a.script"
  std::string input;  // the input file's text; empty for cases built in code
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
  Case c{.name = name, .input = ""};
  if (!suite.input_ext.empty()) {
    const auto input = read_file(suite.dir / (name + suite.input_ext));
    if (!input) {
      ADD_FAILURE() << "cannot read the input of case " << name << " in " << suite.dir.string();
      return;
    }
    c.input = *input;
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

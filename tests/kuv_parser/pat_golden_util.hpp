// Golden fixtures of object literals, patterns, parameter lists and
// parenthesized expressions: each `<name>.ts` under golden/expr2/<area>/ is
// parsed, and the outcome is compared with `<name>.json` (the tree, when the
// parse succeeds) and `<name>.err` (the fatal error and the recorded errors,
// one per line as "<kind>: <message> @<lo>..<hi>", offsets into the fixture;
// no file when there are none). Negative fixtures are named `fail_*`.
//
// Leading `// @` lines choose how a fixture is read:
//   // @es            ECMAScript syntax (TypeScript otherwise)
//   // @module        module code (strict), through `parse_expr`
//   // @params        a formal parameter list up to its `)`
//   // @ctor          a constructor parameter list up to its `)`
//   // @binding       one binding element
//
// Setting KUV_UPDATE_GOLDEN=1 rewrites the expectations (review the diff).
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "core_harness.hpp"

namespace kuv_parser::test {

struct GoldenOutcome {
  std::string json;  // empty when the parse failed
  std::string err;   // fatal line first, then the recorded errors
};

inline std::string golden_error_line(const Error& e) {
  std::string out(e.kind().name());
  out.append(": ");
  out.append(e.msg().view());
  out.append(" @");
  out.append(std::to_string(e.span().lo.value - kFileStart));
  out.append("..");
  out.append(std::to_string(e.span().hi.value - kFileStart));
  return out;
}

inline std::string read_golden_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

inline void write_file(const std::filesystem::path& path, std::string_view text) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
}

struct GoldenDirectives {
  bool es = false;
  bool module = false;
  std::string mode = "expr";
};

inline GoldenDirectives read_directives(std::string_view text) {
  GoldenDirectives d;
  size_t pos = 0;
  while (text.substr(pos).starts_with("// @")) {
    size_t end = text.find('\n', pos);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(pos + 4, end - pos - 4);
    if (line == "es") {
      d.es = true;
    } else if (line == "module") {
      d.module = true;
    } else if (line == "params" || line == "ctor" || line == "binding") {
      d.mode = std::string(line);
    } else {
      ADD_FAILURE() << "unknown fixture directive: // @" << line;
    }
    pos = end + 1;
    if (pos >= text.size()) break;
  }
  return d;
}

template <class T>
std::string json_list(const std::vector<T>& nodes) {
  std::string out = "[";
  for (size_t i = 0; i < nodes.size(); ++i) {
    if (i > 0) out += ",";
    kuv_ast::serialize(nodes[i], out);
  }
  return out + "]";
}

// Runs `read` (a `(Parser&) -> PResult<std::string>` giving the JSON) and
// collects the errors.
template <class Read>
GoldenOutcome run_on_parser(Parser& p, Read&& read) {
  GoldenOutcome out;
  PResult<std::string> json = read(p);
  if (json) {
    out.json = std::move(*json);
  } else {
    out.err = "fatal " + golden_error_line(json.error()) + "\n";
  }
  for (const Error& e : p.input().iter().take_errors()) out.err += golden_error_line(e) + "\n";
  return out;
}

inline GoldenOutcome run_golden(const std::string& text, const GoldenDirectives& d) {
  Source src(text);
  const Syntax syntax = d.es ? Syntax::ecma_script() : Syntax::type_script();
  if (d.mode == "expr" && !d.module) {
    std::vector<Error> recorded;
    auto result =
        parse_file_as_expr(*src.file, syntax, kuv_ast::EsVersion::latest(), nullptr, recorded);
    GoldenOutcome out;
    if (result) {
      kuv_ast::serialize(**result, out.json);
    } else {
      out.err = "fatal " + golden_error_line(result.error()) + "\n";
    }
    for (const Error& e : recorded) out.err += golden_error_line(e) + "\n";
    return out;
  }
  Parser p = src.parser(syntax, d.module ? module_ctx() : Context{});
  if (d.mode == "params") {
    return run_on_parser(p, [](Parser& p) -> PResult<std::string> {
      auto params = p.parse_formal_params();
      if (!params) return std::unexpected(std::move(params.error()));
      if (auto close = p.expect(TokenKind::RParen); !close)
        return std::unexpected(std::move(close.error()));
      return json_list(*params);
    });
  }
  if (d.mode == "ctor") {
    return run_on_parser(p, [](Parser& p) -> PResult<std::string> {
      auto params = p.parse_constructor_params();
      if (!params) return std::unexpected(std::move(params.error()));
      if (auto close = p.expect(TokenKind::RParen); !close)
        return std::unexpected(std::move(close.error()));
      return json_list(*params);
    });
  }
  if (d.mode == "binding") {
    return run_on_parser(p, [](Parser& p) -> PResult<std::string> {
      auto pat = p.parse_binding_element();
      if (!pat) return std::unexpected(std::move(pat.error()));
      std::string out;
      kuv_ast::serialize(*pat, out);
      return out;
    });
  }
  return run_on_parser(p, [](Parser& p) -> PResult<std::string> {
    auto expr = p.parse_expr();
    if (!expr) return std::unexpected(std::move(expr.error()));
    std::string out;
    kuv_ast::serialize(**expr, out);
    return out;
  });
}

inline std::vector<std::string> golden_cases(std::string_view area) {
  std::vector<std::string> names;
  const std::filesystem::path dir = std::filesystem::path(KUV_TEST_DIR) / "golden" / "expr2" / area;
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) {
    if (entry.path().extension() == ".ts") names.push_back(entry.path().stem().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Compares one fixture with its expectations (or rewrites them).
inline void check_golden(std::string_view area, const std::string& name) {
  const std::filesystem::path dir = std::filesystem::path(KUV_TEST_DIR) / "golden" / "expr2" / area;
  const std::string text = read_golden_file(dir / (name + ".ts"));
  const GoldenDirectives d = read_directives(text);
  const GoldenOutcome got = run_golden(text, d);
  const std::filesystem::path json_path = dir / (name + ".json");
  const std::filesystem::path err_path = dir / (name + ".err");
  const char* update = std::getenv("KUV_UPDATE_GOLDEN");
  if (update != nullptr && std::string_view(update) == "1") {
    std::filesystem::remove(json_path);
    std::filesystem::remove(err_path);
    if (!got.json.empty()) write_file(json_path, got.json + "\n");
    if (!got.err.empty()) write_file(err_path, got.err);
    return;
  }
  const std::string want_json =
      std::filesystem::exists(json_path) ? read_golden_file(json_path) : "";
  const std::string want_err = std::filesystem::exists(err_path) ? read_golden_file(err_path) : "";
  EXPECT_EQ(got.json.empty() ? "" : got.json + "\n", want_json) << "tree of " << name;
  EXPECT_EQ(got.err, want_err) << "errors of " << name;
  EXPECT_TRUE(!want_json.empty() || !want_err.empty()) << name << " has no expectation";
  EXPECT_EQ(name.starts_with("fail_"), got.json.empty())
      << "fail_ prefix must match a failed parse: " << name;
}

inline std::string golden_test_name(const testing::TestParamInfo<std::string>& info) {
  std::string out;
  for (char c : info.param) out += (std::isalnum(static_cast<unsigned char>(c)) != 0) ? c : '_';
  return out;
}

}  // namespace kuv_parser::test

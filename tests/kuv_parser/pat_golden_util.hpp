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
// The golden runner (golden_runner.hpp) compares and updates the expectations.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core_harness.hpp"
#include "golden_runner.hpp"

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

// The suite of the fixtures under golden/expr2/<area>/: negative fixtures fail to parse.
inline kuv_test::golden::Suite expr2_suite(std::string_view area) {
  return kuv_test::golden::Suite{
      .dir = std::filesystem::path(KUV_TEST_DIR) / "golden" / "expr2" / area,
      .kinds = {kuv_test::golden::json_tree_kind(), kuv_test::golden::text_kind(".err")},
      .run =
          [](const kuv_test::golden::Case& c) {
            GoldenOutcome got = run_golden(c.input, read_directives(c.input));
            return kuv_test::golden::Outputs{{".json", std::move(got.json)},
                                             {".err", std::move(got.err)}};
          },
      .input_ext = ".ts",
      .names = {},
      .negative = kuv_test::golden::negative_without(".json"),
  };
}

}  // namespace kuv_parser::test

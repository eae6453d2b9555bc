// Test helpers of the expression grammar: parse a text as one expression and
// describe the outcome compactly.
//
// `shape` writes a tree as a small S-expression, so that a table row states
// the grouping, nesting and kinds a case is about without the noise of
// spans:
//   (+ a b)  binary       (- a) (typeof a)  unary     (++x a) (x++ a)  update
//   (= a b) (+= a b)      (? t c a)   (, a b c)       (. o p) (. o #p) ([] o e)
//   (call f a b) (call<> f a)   (new C) no list, (new C ()) empty list
//   (?. base)  optional chain   (! e) non-null      (inst e)  instantiation
//   [a _ ...b]  array with a hole and a spread      (tpl "a" e "b")
//   (yield) (yield e) (yield* e) (await e)          super, import, new.target
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core_harness.hpp"

namespace kuv_parser::test {

struct ExprRun {
  kuv_ast::Box<kuv_ast::Expr> expr;  // meaningful when `ok`
  bool ok = false;
  // On failure: the user-facing message and the span, "<message> @lo..hi".
  std::string fatal;
  // The recorded errors, one "<message> @lo..hi" per line.
  std::string recorded;
};

inline std::string message_line(const Error& e) { return e.msg().str() + " " + rel_span(e.span()); }

inline std::string message_lines(const std::vector<Error>& errors) {
  std::string out;
  for (const Error& e : errors) out += message_line(e) + "\n";
  return out;
}

// Through the expression entry point (script code, not strict).
inline ExprRun run_expr(std::string_view text, Syntax syntax = Syntax::type_script()) {
  Source src(text);
  std::vector<Error> recorded;
  auto result =
      parse_file_as_expr(*src.file, syntax, kuv_ast::EsVersion::latest(), nullptr, recorded);
  ExprRun run;
  run.ok = result.has_value();
  if (result) {
    run.expr = std::move(*result);
  } else {
    run.fatal = message_line(result.error());
  }
  run.recorded = message_lines(recorded);
  return run;
}

// Through `parse_expr` on a parser with the given context (for flags that no
// entry point sets, such as `in_async` or `in_generator`).
inline ExprRun run_expr_in(std::string_view text, Context ctx,
                           Syntax syntax = Syntax::type_script()) {
  Source src(text);
  Parser parser = src.parser(syntax, ctx);
  auto result = parser.parse_expr();
  ExprRun run;
  run.ok = result.has_value();
  if (result) {
    run.expr = std::move(*result);
  } else {
    run.fatal = message_line(result.error());
  }
  run.recorded = message_lines(parser.input().iter().take_errors());
  return run;
}

std::string shape(const kuv_ast::Expr& expr);

}  // namespace kuv_parser::test

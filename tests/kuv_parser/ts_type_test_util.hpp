// Test helpers of the type grammar: parse a text as one type (or annotation,
// type-parameter list, type-argument list) on a parser in type context, and
// describe a type as a compact S-expression so that a table row states the
// grouping a case is about without the noise of spans:
//   number  this  Foo  a.b.c  Foo<A,B>        keyword types, references
//   (| A B)  (& A B)  (? C E T F)             unions, intersections, conditionals
//   (fn <T> (a:T ...r) R)  (new ...)  (abstract new ...)
//   (keyof T) (unique T) (readonly T) (infer U) (infer U C)
//   T[]  ([] T K)  (paren T)                  arrays, indexed access
//   [A (opt B) (rest C) a:D ...r:E b?:F]      tuples and their labels
//   "s" 1 -1 true 2n (tpl "a" T "b")          literal types (raw texts)
//   (is x T) (asserts x) (asserts x T)        predicates (this for `this`)
//   (typeof a.b <T>) (import "m" q.r <T>)
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "core_harness.hpp"

namespace kuv_parser::test {

struct TypeRun {
  bool ok = false;
  std::string shape;     // when ok
  std::string fatal;     // "<message> @lo..hi" when not ok
  std::string recorded;  // one "<message> @lo..hi" per line
  std::string rest;      // debug text of the token after the type, or "<eof>"
  kuv_ast::Box<kuv_ast::TsType> type;
};

inline std::string msg_line(const Error& e) { return e.msg().str() + " " + rel_span(e.span()); }

inline std::string msg_lines(const std::vector<Error>& errors) {
  std::string out;
  for (const Error& e : errors) out += msg_line(e) + "\n";
  return out;
}

inline Context type_ctx() {
  Context c;
  c.in_type = true;
  return c;
}

std::string shape(const kuv_ast::TsType& type);
std::string shape(const kuv_ast::TsEntityName& name);
std::string shape(const kuv_ast::TsTypeParamInstantiation& args);
std::string shape(const kuv_ast::TsTypeParamDecl& params);
std::string shape(const kuv_ast::Pat& pat);

// `parse_ts_type` over `text` in type context; `rest` tells where it stopped.
inline TypeRun run_type(std::string_view text) {
  Source src(text);
  Parser parser = src.parser(Syntax::type_script(), type_ctx());
  auto result = parser.parse_ts_type();
  TypeRun run;
  run.ok = result.has_value();
  if (result) {
    run.shape = shape(**result);
    run.type = std::move(*result);
    run.rest = parser.input().dump_cur();
  } else {
    run.fatal = msg_line(result.error());
  }
  run.recorded = msg_lines(parser.input().iter().take_errors());
  return run;
}

}  // namespace kuv_parser::test

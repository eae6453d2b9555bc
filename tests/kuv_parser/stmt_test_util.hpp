// Test helpers for the statement grammar: whole files through the module and
// script entry points, with the outcome rendered as text.
//
// Errors are rendered one per line as
//   <variant>: <message> @<lo>..<hi>
// with positions as offsets into the source text.
#pragma once

#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "core_harness.hpp"

namespace kuv_parser::stmt_test {

using kuv_parser::test::kFileStart;
using kuv_parser::test::rel_span;

enum class Mode { Module, Script };

inline Syntax ts() { return Syntax::type_script(); }
inline Syntax es() { return Syntax::ecma_script(); }

inline std::string message_line(const Error& e) {
  return std::string(e.kind().name()) + ": " + e.msg().str() + " " + rel_span(e.span());
}

struct Parsed {
  std::optional<kuv_ast::Module> module;
  std::optional<kuv_ast::Script> script;
  std::optional<Error> fatal;
  std::vector<Error> recorded;

  // The top-level statements of a successful parse (module items that are
  // statements, or the script's body).
  std::vector<const kuv_ast::Stmt*> stmts() const {
    std::vector<const kuv_ast::Stmt*> out;
    if (module) {
      for (const auto& item : module->body) {
        if (const auto* stmt = std::get_if<kuv_ast::Stmt>(&item.base())) out.push_back(stmt);
      }
    } else if (script) {
      for (const auto& stmt : script->body) out.push_back(&stmt);
    }
    return out;
  }

  bool ok() const { return !fatal.has_value(); }

  // "fatal: <line>" (if the parse failed) followed by the recorded errors,
  // each on its own line.
  std::string errors() const {
    std::string out;
    if (fatal) out += "fatal: " + message_line(*fatal) + "\n";
    for (const Error& e : recorded) out += message_line(e) + "\n";
    return out;
  }

  // The module's JSON; for a script, its statements as a JSON array.
  std::string json() const {
    std::string out;
    if (module) {
      kuv_ast::serialize(*module, out);
    } else if (script) {
      out = "[";
      for (size_t i = 0; i < script->body.size(); ++i) {
        if (i > 0) out += ",";
        kuv_ast::serialize(script->body[i], out);
      }
      out += "]";
    }
    return out;
  }
};

inline Parsed parse(std::string_view text, Mode mode = Mode::Module, Syntax syntax = ts(),
                    kuv_ast::EsVersion target = kuv_ast::EsVersion::latest()) {
  test::Source source(text);
  Parsed out;
  if (mode == Mode::Module) {
    auto result = parse_file_as_module(*source.file, syntax, target, nullptr, out.recorded);
    if (result) {
      out.module = std::move(*result);
    } else {
      out.fatal = std::move(result.error());
    }
  } else {
    auto result = parse_file_as_script(*source.file, syntax, target, nullptr, out.recorded);
    if (result) {
      out.script = std::move(*result);
    } else {
      out.fatal = std::move(result.error());
    }
  }
  return out;
}

}  // namespace kuv_parser::stmt_test

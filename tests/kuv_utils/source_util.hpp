// Trees for the utility tests written as source text. The text is parsed as a
// module, then its identifiers get hygiene contexts the way name resolution
// gives them in such small programs: a name the module declares anywhere is a
// local binding (kLocal), every other name refers to a global (kGlobal, the
// unresolved context of `ctx()`).
#pragma once

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "build_util.hpp"
#include "kuv_parser/parse.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_utils_test {

struct MarkContexts : kuv_visit::VisitMut<MarkContexts> {
  const std::unordered_set<std::string>* declared;
  void visit_mut_ident(Ident& i) {
    i.span.ctxt = declared->contains(i.sym.str()) ? kLocal : kGlobal;
  }
};

// The parsed module with contexts given, or nothing (with a test failure
// naming the error) when the text does not parse cleanly.
inline std::optional<Module> parse_source(std::string_view text) {
  kuv_common::SourceFileEntry file(kuv_common::FileName::anon(), SharedStr(text), BytePosition(1));
  std::vector<kuv_parser::Error> recovered;
  auto result = kuv_parser::parse_file_as_module(file, kuv_parser::Syntax::type_script(),
                                                 kuv_ast::EsVersion::latest(), nullptr, recovered);
  if (!result) {
    ADD_FAILURE() << "parse error in `" << text << "`: " << result.error().msg().str();
    return std::nullopt;
  }
  for (const auto& e : recovered)
    ADD_FAILURE() << "recovered error in `" << text << "`: " << e.msg().str();
  kuv_utils::DeclaredIdCollector<kuv_ast::IdentKey> collector;
  kuv_visit::visit_with(*result, collector);
  std::unordered_set<std::string> declared;
  for (const auto& key : collector.found) declared.insert(key.sym.str());
  MarkContexts mark;
  mark.declared = &declared;
  kuv_visit::visit_mut_with(*result, mark);
  return std::move(*result);
}

// The top-level statements of a module.
inline std::vector<const Stmt*> top_stmts(const Module& m) {
  std::vector<const Stmt*> out;
  for (const ModuleItem& item : m.body) {
    if (const auto* s = std::get_if<Stmt>(&item.base())) out.push_back(s);
  }
  return out;
}

// The expression of the module's last top-level expression statement, with
// the parentheses around it taken off.
inline const Expr* last_expr(const Module& m) {
  const Expr* found = nullptr;
  for (const Stmt* s : top_stmts(m)) {
    if (const auto* e = std::get_if<ExprStmt>(&s->base())) found = e->expr.get();
  }
  while (found != nullptr && found->kind() == Expr::Kind::Paren) {
    found = std::get<ParenExpr>(found->base()).expr.get();
  }
  if (found == nullptr) ADD_FAILURE() << "no expression statement";
  return found;
}

}  // namespace kuv_utils_test

// Helpers shared by the statement grammar files: the statement terminator
// rule, context tweaks for one sub-parse, and small tests on parsed nodes.
#pragma once

#include <expected>
#include <optional>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

#include "kuv_parser/parser/expr_util.hpp"
#include "kuv_parser/parser/parser.hpp"

namespace kuv_parser::parser::stmt_detail {

using kuv_ast::Box;
using kuv_ast::Expr;
using kuv_ast::Stmt;

// The terminator of a statement: a `;` is consumed; a `}`, the end of the
// input or a line break before the current token end the statement without
// being consumed. Answers whether the rule was satisfied.
inline bool eat_terminator(Parser& p) {
  if (p.eat(TokenKind::Semi)) return true;
  const Token* token = p.input().cur_token();
  if (token == nullptr) return true;
  if (token->is(TokenKind::RBrace)) return true;
  return p.input().had_line_break_before_cur();
}

// The terminator where the statement requires it: anything else fails with
// `Expected` naming ";".
inline PResult<void> expect_terminator(Parser& p) {
  if (eat_terminator(p)) return {};
  return fail(p.input().cur_span(), SyntaxError::expected(";", p.input().dump_cur()));
}

// The current context with the loop flags set, for a loop body.
inline Context loop_body_ctx(Context ctx) {
  ctx.continue_allowed = true;
  ctx.break_allowed = true;
  return ctx;
}

// The current context with `include_in` set and `ignore_else_clause` clear:
// how heads of statements are read.
inline Context head_ctx(Context ctx) {
  ctx.include_in = true;
  ctx.ignore_else_clause = false;
  return ctx;
}

// The lexing error of an error token at the current position, if it is one.
inline std::optional<Error> lexing_error_here(Parser& p) {
  const Token* token = p.input().cur_token();
  if (token == nullptr || !token->is(TokenKind::Error)) return std::nullopt;
  auto failed = p.cur_required();
  return std::move(failed.error());
}

// Eats the punctuation `kind` or fails: with the lexing error of an error
// token, else with `Expected` naming it.
inline PResult<void> expect_punct(Parser& p, TokenKind kind) {
  if (auto error = lexing_error_here(p)) return std::unexpected(std::move(*error));
  return p.expect(kind);
}

// Eats the contextual word `text` or fails like `expect_punct`.
inline PResult<void> expect_word(Parser& p, KnownWord text) {
  if (p.eat_ident_text(text)) return {};
  if (auto error = lexing_error_here(p)) return std::unexpected(std::move(*error));
  return fail(p.input().cur_span(), SyntaxError::expected(text.text(), p.input().dump_cur()));
}

// A stand-in for the value `make()` returns, made where it is converted: given
// to `emplace_back` or to an in-place constructor, the value is built in its
// final slot instead of being built and then moved there. Tree unions move
// by their kind, through a call, so each move saved on a list entry or a
// result counts.
template <class Make>
struct BuiltBy {
  Make make;
  operator std::invoke_result_t<Make&>() { return make(); }
};
template <class Make>
BuiltBy(Make) -> BuiltBy<Make>;

// A successful result holding the tree union `Union` with the node `make()`
// returns as its variant, built in place: neither the node nor the union is
// made first and moved into the result.
template <class Union, class Make>
PResult<Union> union_result_with(Make&& make) {
  using Node = std::invoke_result_t<Make&>;
  constexpr size_t index = expr_detail::union_index<Union, Node>();
  return PResult<Union>(std::in_place, std::in_place_index<index>,
                        BuiltBy{std::forward<Make>(make)});
}

// Appends to a list of tree unions the node `make()` returns, built in its
// slot: neither the node nor its union is made first and moved in.
template <class Union, class Make>
Union& emplace_union_with(std::vector<Union>& list, Make&& make) {
  using Node = std::invoke_result_t<Make&>;
  constexpr size_t index = expr_detail::union_index<Union, Node>();
  return list.emplace_back(std::in_place_index<index>, BuiltBy{std::forward<Make>(make)});
}

// Whether the current token is the identifier word `of`.
inline bool is_of_word(Parser& p) { return p.is_ident_text("of"); }

// An expression statement holding an `Invalid` expression over `span`: what
// the recoveries leave in place of a statement they could not read.
inline Stmt invalid_stmt(SourceSpan span) {
  return Stmt(
      kuv_ast::ExprStmt{.span = span, .expr = Box<Expr>(Expr(kuv_ast::Invalid{.span = span}))});
}

// The string literal of `stmt` when it is an expression statement holding
// one.
inline const kuv_ast::Str* str_lit_stmt(const Stmt& stmt) {
  const auto* expr_stmt = std::get_if<kuv_ast::ExprStmt>(&stmt.base());
  if (expr_stmt == nullptr) return nullptr;
  const auto* lit = expr_detail::get<Expr::Kind::Lit>(*expr_stmt->expr);
  if (lit == nullptr) return nullptr;
  return std::get_if<kuv_ast::Str>(&lit->base());
}

// Whether `stmt` is a "use strict" directive: a string literal statement
// whose raw text, quotes included, is exactly "use strict" in either quote
// style. Escapes or a missing raw text do not count.
inline bool is_use_strict(const Stmt& stmt) {
  const kuv_ast::Str* str = str_lit_stmt(stmt);
  if (str == nullptr || !str->raw) return false;
  const std::string_view raw = str->raw->view();
  return raw == "\"use strict\"" || raw == "'use strict'";
}

// The annotation slot of a pattern (identifier, array, rest, object and
// assignment patterns have one); null for the other kinds.
inline std::optional<Box<kuv_ast::TsTypeAnn>>* type_ann_slot(kuv_ast::Pat& pat) {
  return std::visit(
      [](auto& node) -> std::optional<Box<kuv_ast::TsTypeAnn>>* {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, kuv_ast::BindingIdent> ||
                      std::is_same_v<T, kuv_ast::ArrayPat> || std::is_same_v<T, kuv_ast::RestPat> ||
                      std::is_same_v<T, kuv_ast::ObjectPat> ||
                      std::is_same_v<T, kuv_ast::AssignPat>) {
          return &node.type_ann;
        } else {
          return nullptr;
        }
      },
      pat.base());
}

inline bool has_type_ann(const kuv_ast::Pat& pat) {
  return std::visit(
      [](const auto& node) {
        using T = std::decay_t<decltype(node)>;
        if constexpr (std::is_same_v<T, kuv_ast::BindingIdent> ||
                      std::is_same_v<T, kuv_ast::ArrayPat> || std::is_same_v<T, kuv_ast::RestPat> ||
                      std::is_same_v<T, kuv_ast::ObjectPat> ||
                      std::is_same_v<T, kuv_ast::AssignPat>) {
          return node.type_ann.has_value();
        } else {
          return false;
        }
      },
      pat.base());
}

inline bool is_ident_pat(const kuv_ast::Pat& pat) {
  return std::holds_alternative<kuv_ast::BindingIdent>(pat.base());
}

// Items collected in chunks, so no item moves while the list grows; the
// chunks are joined into one list of exactly the right size at the end.
// Each item is parsed straight into its chunk, result and all, so the join
// is the only move an item makes.
// Most bodies are short blocks, so the first chunk is taken from a small
// per-thread pool of spare chunks and given back at the end, and the tree
// does not keep a kilobyte of unused room per block. The first chunk is held
// in the collector itself: a body that fits in it allocates nothing but its
// final list.
template <class Item>
class ItemCollector {
 public:
  ItemCollector() {
    std::vector<std::vector<Slot>>& pool = spare_chunks();
    if (pool.empty()) {
      first_.reserve(first_chunk());
    } else {
      first_ = std::move(pool.back());
      pool.pop_back();
    }
  }

  ItemCollector(const ItemCollector&) = delete;
  ItemCollector& operator=(const ItemCollector&) = delete;

  // A collector dropped by a failed parse gives its first chunk back too.
  ~ItemCollector() { recycle(std::move(first_)); }

  // The result of `parse()`, made in the next slot of the list. A failed
  // result must end the collection: `finish` takes only successful ones.
  template <class Parse>
  PResult<Item>& parse_next(Parse&& parse) {
    std::vector<Slot>* last = more_.empty() ? &first_ : &more_.back();
    if (last->size() == last->capacity()) {
      const size_t next = last->capacity() * 2;
      last = &more_.emplace_back();
      last->reserve(next);
    }
    return last->emplace_back(BuiltBy{std::forward<Parse>(parse)});
  }

  std::vector<Item> finish() && {
    size_t total = first_.size();
    for (const auto& chunk : more_) total += chunk.size();
    std::vector<Item> out;
    out.reserve(total);
    for (Slot& slot : first_) out.push_back(std::move(*slot));
    for (auto& chunk : more_) {
      for (Slot& slot : chunk) out.push_back(std::move(*slot));
    }
    return out;
  }

 private:
  using Slot = PResult<Item>;

  // About one KiB of items, at least a few.
  static constexpr size_t first_chunk() {
    constexpr size_t n = 1024 / sizeof(Slot);
    return n < 4 ? 4 : n;
  }

  // Spare first chunks, emptied, with their room kept. Bounded by the
  // nesting of bodies being collected at once, plus a few.
  static std::vector<std::vector<Slot>>& spare_chunks() {
    thread_local std::vector<std::vector<Slot>> pool;
    return pool;
  }

  static void recycle(std::vector<Slot> chunk) {
    std::vector<std::vector<Slot>>& pool = spare_chunks();
    if (chunk.capacity() != first_chunk() || pool.size() >= kMaxSpare) return;
    chunk.clear();
    pool.push_back(std::move(chunk));
  }

  static constexpr size_t kMaxSpare = 64;
  std::vector<Slot> first_;
  // The chunks after the first, each twice the size of the one before.
  std::vector<std::vector<Slot>> more_;
};

}  // namespace kuv_parser::parser::stmt_detail

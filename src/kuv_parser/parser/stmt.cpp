// Statement lists and statement dispatch: the item loop of every module,
// script, block and function body with its directive prologue, the choice of
// the grammar for each statement by its first tokens, expression statements
// with their terminator, `break`, `continue`, `debugger` and blocks.
#include <algorithm>
#include <type_traits>
#include <utility>

#include "kuv_parser/parser/class_and_fn.hpp"
#include "kuv_parser/parser/stmt_util.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::Expr;
using kuv_ast::ModuleItem;
using kuv_ast::Stmt;
using namespace parser::stmt_detail;

namespace {

bool is_directive(const Stmt& stmt) { return is_use_strict(stmt); }

bool is_directive(const ModuleItem& item) {
  const auto* stmt = std::get_if<Stmt>(&item.base());
  return stmt != nullptr && is_use_strict(*stmt);
}

// A module item made in place from a statement or declaration result.
template <class Part>
PResult<ModuleItem> wrap_item(PResult<Part>&& part) {
  if (!part) return std::unexpected(std::move(part.error()));
  return PResult<ModuleItem>(std::in_place, std::move(*part));
}

// `import(` and `import.` begin expressions, not declarations.
bool import_starts_expr(Parser& p) {
  const Token* next = p.input().peek();
  return next != nullptr && (next->is(TokenKind::LParen) || next->is(TokenKind::Dot));
}

}  // namespace

// ---- Statement lists -----------------------------------------------------------

template <class Item>
PResult<std::vector<Item>> Parser::parse_block_body(bool allow_directives, bool top_level,
                                                    std::optional<Token> end) {
  // A "use strict" directive lasts until this body ends; the guard puts the
  // context of the enclosing code back on every exit.
  WithCtx guard(*this, ctx());
  const Context saved = guard.saved();
  ItemCollector<Item> items;
  bool prologue = allow_directives;
  for (;;) {
    const Token* token = input_.cur_token();
    if (token == nullptr) {
      if (end) {
        emit_err(input_.prev_span(), SyntaxError::expected(token_kind_text(end->kind()), "<eof>"));
      }
      break;
    }
    if (token->is(TokenKind::Error)) {
      TokenAndSpan bad = input_.bump();
      return std::unexpected(std::move(bad.token.get_if<tok::LexError>()->error));
    }
    if (end && token->kind() == end->kind() && *token == *end) break;
    const size_t cover_inits = state_.cover_inits.size();
    // The item is parsed into its place in the list: an item moves by its
    // kind, and a statement list is where most of them pass.
    PResult<Item>& item = items.parse_next([&] { return parse_stmt_like<Item>(true, top_level); });
    if (!item) return std::unexpected(std::move(item.error()));
    // Nearly no statement leaves an entry unreported: the report is a call
    // only when one is pending.
    if (state_.cover_inits.size() > cover_inits) [[unlikely]]
      report_cover_inits(cover_inits);
    if (prologue) {
      // Only the first item can be the directive.
      prologue = false;
      if (is_directive(*item)) {
        Context strict = saved;
        strict.strict = true;
        set_ctx(strict);
      }
    }
  }
  if (end && input_.cur_token() != nullptr) input_.advance();
  return std::move(items).finish();
}

namespace {

// The decorators read before a statement, handed on: none is an empty list.
std::vector<kuv_ast::Decorator> take_decorators(std::vector<kuv_ast::Decorator>* decorators) {
  return decorators != nullptr ? std::move(*decorators) : std::vector<kuv_ast::Decorator>();
}

// An item that may start with decorators, `import` or `export`.
template <class Item>
[[gnu::noinline]] PResult<Item> parse_item_at_head(Parser& p, bool include_decl, bool top_level) {
  const BytePosition start = p.cur_pos();
  std::vector<kuv_ast::Decorator> decorators;
  KUV_TRY_VOID(p.parse_decorators_into(decorators, true));
  // `import` and `export` are told by the first token, read once.
  const Token* first = p.input().cur_token();
  const Word* word = first != nullptr ? first->word() : nullptr;
  const bool is_import = word != nullptr && word->is_keyword(Keyword::Import);
  const bool is_export = word != nullptr && word->is_keyword(Keyword::Export);
  if (!is_import && !is_export) {
    if constexpr (std::is_same_v<Item, ModuleItem>) {
      // The statement is moved once, into the item made in place in the
      // result.
      return wrap_item(p.parse_stmt_internal(start, include_decl, top_level, &decorators));
    } else {
      return p.parse_stmt_internal(start, include_decl, top_level, &decorators);
    }
  }
  // `import(` and `import.` begin expression statements wherever they stand;
  // only a `;` that is literally there ends them.
  if (is_import && import_starts_expr(p)) {
    KUV_TRY(Box<Expr> expr, p.parse_expr());
    p.eat(TokenKind::Semi);
    return Item(Stmt(kuv_ast::ExprStmt{.span = p.span(start), .expr = std::move(expr)}));
  }
  if constexpr (std::is_same_v<Item, ModuleItem>) {
    // Each part is moved once, into the item made in place in the result.
    if (is_import) return p.parse_import();
    return p.parse_export(std::move(decorators));
  } else {
    // Declarations of imports and exports stand only at the module's top
    // level.
    return fail(p.input().cur_span(), SyntaxError::ImportExportInScript);
  }
}

}  // namespace

template <class Item>
PResult<Item> Parser::parse_stmt_like(bool include_decl, bool top_level) {
  // Nearly every item starts with neither a decorator nor `import` or
  // `export`: a statement, read at once and without a decorator list.
  const Token* first = input_.cur_token();
  if (first != nullptr && !first->is(TokenKind::At)) [[likely]] {
    const Word* word = first->word();
    if (word == nullptr ||
        (!word->is_keyword(Keyword::Import) && !word->is_keyword(Keyword::Export))) {
      if constexpr (std::is_same_v<Item, ModuleItem>) {
        // The statement is moved once, into the item made in place in the
        // result.
        return wrap_item(parse_stmt_internal(cur_pos(), include_decl, top_level, nullptr));
      } else {
        return parse_stmt_internal(cur_pos(), include_decl, top_level, nullptr);
      }
    }
  }
  return parse_item_at_head<Item>(*this, include_decl, top_level);
}

template PResult<std::vector<ModuleItem>> Parser::parse_block_body<ModuleItem>(
    bool, bool, std::optional<Token>);
template PResult<std::vector<Stmt>> Parser::parse_block_body<Stmt>(bool, bool,
                                                                   std::optional<Token>);
template PResult<ModuleItem> Parser::parse_stmt_like<ModuleItem>(bool, bool);
template PResult<Stmt> Parser::parse_stmt_like<Stmt>(bool, bool);

PResult<kuv_ast::BlockStmt> Parser::parse_block(bool allow_directives) {
  KUV_TRY(DepthGuard depth, enter_nesting());
  const BytePosition start = cur_pos();
  KUV_TRY_VOID(expect(TokenKind::LBrace));
  KUV_TRY(auto stmts,
          parse_block_body<Stmt>(allow_directives, false, Token::punct(TokenKind::RBrace)));
  return kuv_ast::BlockStmt{.span = span(start), .stmts = std::move(stmts)};
}

// ---- Dispatch --------------------------------------------------------------------

namespace {

// Out of line, like the statements below: the dispatch's frame stays small.
[[gnu::noinline]] PResult<Stmt> parse_break_continue(Parser& p, BytePosition start) {
  const bool is_break = p.is_keyword(Keyword::Break);
  p.advance();
  std::optional<kuv_ast::Ident> label;
  if (!eat_terminator(p)) {
    const Context ctx = p.ctx();
    KUV_TRY(kuv_ast::Ident id, p.parse_ident(!ctx.in_generator, !ctx.in_async));
    label = std::move(id);
    KUV_TRY_VOID(expect_terminator(p));
  }
  const SourceSpan sp = p.span(start);
  const Context ctx = p.ctx();
  const auto& labels = p.state().labels;
  const bool label_known =
      !label || std::find(labels.begin(), labels.end(), label->sym) != labels.end();
  if (is_break) {
    if (!label_known) {
      p.emit_err(sp, SyntaxError::TS1116);
    } else if (!ctx.break_allowed) {
      p.emit_err(sp, SyntaxError::TS1105);
    }
    return union_result_with<Stmt>(
        [&] { return kuv_ast::BreakStmt{.span = sp, .label = std::move(label)}; });
  }
  if (!ctx.continue_allowed) {
    p.emit_err(sp, SyntaxError::TS1115);
  } else if (!label_known) {
    p.emit_err(sp, SyntaxError::TS1107);
  }
  return union_result_with<Stmt>(
      [&] { return kuv_ast::ContinueStmt{.span = sp, .label = std::move(label)}; });
}

// A declaration statement made in the result from the declaration in
// `decl`: a declaration moves by its kind, so it moves once, into place.
PResult<Stmt> decl_stmt(PResult<kuv_ast::Decl>&& decl) {
  if (!decl) return std::unexpected(std::move(decl.error()));
  return union_result_with<Stmt>([&] { return std::move(*decl); });
}

// A `catch` or `finally` with no `try`: reported, read and dropped, so the
// statements after it still parse.
[[gnu::noinline]] Stmt recover_stray_handler(Parser& p) {
  const SourceSpan keyword = p.input().cur_span();
  p.emit_err(keyword, SyntaxError::TS1005);
  if (p.is_keyword(Keyword::Catch)) {
    auto handler = p.parse_catch_clause();
    (void)handler;
  }
  auto finalizer = p.parse_finally_block();
  (void)finalizer;
  return invalid_stmt(keyword);
}

// Whether a word follows the current word on the same line.
bool word_then_word_on_line(Parser& p) {
  const Token* next = p.input().peek();
  return next != nullptr && next->is_word() && !p.input().has_linebreak_between_cur_and_peeked();
}

// The statement kinds below each get a function of their own, so the frame
// of the dispatch, which sits on the stack once per level of nested
// statements, stays small.

[[gnu::noinline]] PResult<Stmt> parse_top_level_await(Parser& p, BytePosition start) {
  const SourceSpan await_span = p.input().cur_span();
  if (p.target() < kuv_ast::EsVersion::Es2017) p.emit_err(await_span, SyntaxError::TopLevelAwait);
  if (!p.ctx().can_be_module) p.emit_err(await_span, SyntaxError::TopLevelAwaitInScript);
  KUV_TRY(Box<Expr> awaited, p.parse_await_expr());
  auto read_full = [&] {
    WithCtx guard = p.include_in_expr(true);
    return p.parse_bin_op_recursively(std::move(awaited), 0);
  };
  KUV_TRY(Box<Expr> expr, read_full());
  p.eat(TokenKind::Semi);
  return union_result_with<Stmt>(
      [&] { return kuv_ast::ExprStmt{.span = p.span(start), .expr = std::move(expr)}; });
}

// `enum` (`is_enum`) or `interface` at the current word, which is consumed;
// `start` is where the declaration begins.
[[gnu::noinline]] PResult<Stmt> parse_ts_type_decl(Parser& p, BytePosition start, bool is_enum,
                                                   bool is_const) {
  if (is_enum) {
    KUV_TRY(auto decl, p.parse_ts_enum_decl(start, is_const));
    return union_result_with<Stmt>([&] { return kuv_ast::Decl(std::move(decl)); });
  }
  KUV_TRY(auto decl, p.parse_ts_interface_decl(start));
  return union_result_with<Stmt>([&] { return kuv_ast::Decl(std::move(decl)); });
}

[[gnu::noinline]] PResult<Stmt> parse_block_stmt(Parser& p) {
  PResult<kuv_ast::BlockStmt> block = p.parse_block(false);
  if (!block) return std::unexpected(std::move(block.error()));
  return union_result_with<Stmt>([&] { return std::move(*block); });
}

[[gnu::noinline]] PResult<Stmt> parse_debugger_stmt(Parser& p, BytePosition start) {
  p.advance();
  KUV_TRY_VOID(expect_terminator(p));
  return union_result_with<Stmt>([&] { return kuv_ast::DebuggerStmt{.span = p.span(start)}; });
}

[[gnu::noinline]] PResult<Stmt> parse_fn_or_class_decl(
    Parser& p, BytePosition start, bool include_decl, std::vector<kuv_ast::Decorator>* decorators) {
  const bool is_fn = p.is_keyword(Keyword::Function);
  if (!include_decl) p.emit_err(p.input().cur_span(), SyntaxError::DeclNotAllowed);
  return decl_stmt(is_fn ? parser::class_and_fn::parse_fn_decl(p, take_decorators(decorators))
                         : parser::class_and_fn::parse_class_decl(
                               p, start, start, take_decorators(decorators), false));
}

[[gnu::noinline]] PResult<Stmt> parse_var_decl_stmt(Parser& p) {
  PResult<Box<kuv_ast::VarDecl>> decl = p.parse_var_stmt(false);
  if (!decl) return std::unexpected(std::move(decl.error()));
  constexpr size_t kVar = parser::expr_detail::union_index<kuv_ast::Decl, kuv_ast::VarDecl>();
  return union_result_with<Stmt>(
      [&] { return kuv_ast::Decl(std::in_place_index<kVar>, std::move(*decl)); });
}

[[gnu::noinline]] PResult<Stmt> parse_async_fn_decl_stmt(
    Parser& p, std::vector<kuv_ast::Decorator>* decorators) {
  return decl_stmt(p.parse_async_fn_decl(take_decorators(decorators)));
}

// Where no keyword decided the statement: an expression statement, a label,
// or a TypeScript declaration introduced by a contextual word.
[[gnu::noinline]] PResult<Stmt> parse_expr_or_labelled_stmt(
    Parser& p, BytePosition start, std::vector<kuv_ast::Decorator>* decorators) {
  const bool ts = p.syntax().typescript();
  // The expression is read into its result: a box declared first would make
  // a placeholder node only to drop it.
  auto read_expr = [&p] {
    WithCtx guard = p.include_in_expr(true);
    return p.parse_expr();
  };
  KUV_TRY(Box<Expr> expr, read_expr());
  Buffer& input = p.input();

  if (const auto* ident = parser::expr_detail::get<Expr::Kind::Ident>(*expr)) {
    if (p.eat(TokenKind::Colon)) return p.parse_labelled_stmt(*ident);
    const InternedStr& name = ident->sym;
    if (KnownWord("interface").is(name) &&
        (input.cur_token() == nullptr || input.had_line_break_before_cur())) {
      p.emit_strict_mode_err(ident->span, SyntaxError::invalid_ident_in_strict(ident->sym));
      p.eat(TokenKind::Semi);
      return union_result_with<Stmt>(
          [&] { return kuv_ast::ExprStmt{.span = p.span(start), .expr = std::move(expr)}; });
    }
    if (ts) {
      // The contextual declaration words (`type`, `abstract`, `declare`,
      // `global`, ...) are decided by the type grammar.
      PResult<std::optional<kuv_ast::Decl>> decl =
          p.parse_ts_expr_stmt(take_decorators(decorators), *ident);
      if (!decl) return std::unexpected(std::move(decl.error()));
      if (*decl) return union_result_with<Stmt>([&] { return std::move(**decl); });
    }
    if (KnownWord("interface").is(name) || KnownWord("enum").is(name)) {
      p.emit_strict_mode_err(ident->span, SyntaxError::invalid_ident_in_strict(ident->sym));
    }
    if (ts &&
        (KnownWord("static").is(name) || KnownWord("abstract").is(name) ||
         KnownWord("public").is(name)) &&
        p.is_ident_text("interface")) {
      p.refuse_escaped_word();
      input.bump();
      p.emit_err(ident->span, SyntaxError::TS2427);
      KUV_TRY(auto decl, p.parse_ts_interface_decl(start));
      return union_result_with<Stmt>([&] { return kuv_ast::Decl(std::move(decl)); });
    }
  }

  if (!eat_terminator(p)) {
    const Token* next = input.cur_token();
    if (next != nullptr && next->is(TokenKind::BinOp)) {
      p.emit_err(input.cur_span(), SyntaxError::TS1005);
      WithCtx guard = p.include_in_expr(true);
      KUV_TRY(Box<Expr> joined, p.parse_bin_op_recursively(std::move(expr), 0));
      expr = std::move(joined);
    } else if (next != nullptr && next->is(TokenKind::Error)) {
      TokenAndSpan bad = input.bump();
      return std::unexpected(std::move(bad.token.get_if<tok::LexError>()->error));
    } else {
      return fail(input.cur_span(), SyntaxError::expected_semi_for_expr_stmt(expr->span()));
    }
  }
  return union_result_with<Stmt>(
      [&] { return kuv_ast::ExprStmt{.span = p.span(start), .expr = std::move(expr)}; });
}

}  // namespace

PResult<Stmt> Parser::parse_stmt_internal(BytePosition start, bool include_decl, bool top_level,
                                          std::vector<kuv_ast::Decorator>* decorators) {
  // The statement is chosen by the kind of its first token, then by the
  // keyword or contextual word it is; everything else is an expression
  // statement or a label.
  // The token is taken without holding its result: a result alive to the
  // end would be checked for an error to drop on every return.
  const Token* token = input_.cur_token();
  if (token == nullptr || token->is(TokenKind::Error)) [[unlikely]] {
    auto required = cur_required_slow();
    if (!required) return std::unexpected(std::move(required.error()));
    token = *required;
  }
  switch (token->kind()) {
    case TokenKind::LBrace:
      return parse_block_stmt(*this);
    case TokenKind::Semi:
      advance();
      return union_result_with<Stmt>([&] { return kuv_ast::EmptyStmt{.span = span(start)}; });
    case TokenKind::Word:
      break;
    default:
      return parse_expr_or_labelled_stmt(*this, start, decorators);
  }

  const bool ts = syntax().typescript();
  const Word& word = *token->word();
  if (word.is_keyword()) {
    switch (word.as_keyword().value()) {
      case Keyword::Await:
        if (top_level) return parse_top_level_await(*this, start);
        break;
      case Keyword::Break:
      case Keyword::Continue:
        return parse_break_continue(*this, start);
      case Keyword::Debugger:
        return parse_debugger_stmt(*this, start);
      case Keyword::Catch:
      case Keyword::Finally:
        return recover_stray_handler(*this);
      case Keyword::Do:
        return parse_do_stmt();
      case Keyword::For:
        return parse_for_stmt();
      case Keyword::If:
        return parse_if_stmt();
      case Keyword::Return:
        return parse_return_stmt();
      case Keyword::Switch:
        return parse_switch_stmt();
      case Keyword::Throw:
        return parse_throw_stmt();
      case Keyword::Try:
        return parse_try_stmt();
      case Keyword::While:
        return parse_while_stmt();
      case Keyword::With:
        return parse_with_stmt();
      case Keyword::Function:
      case Keyword::Class:
        return parse_fn_or_class_decl(*this, start, include_decl, decorators);
      case Keyword::Var:
        return parse_var_decl_stmt(*this);
      case Keyword::Let: {
        const Token* next = include_decl ? input_.peek() : nullptr;
        if (next != nullptr && next->follows_keyword_let()) return parse_var_decl_stmt(*this);
        break;
      }
      case Keyword::Const:
        if (ts) {
          const Token* next = input_.peek();
          if (next != nullptr && next->word() != nullptr &&
              KnownWord("enum").is_ident(*next->word())) {
            input_.advance();
            input_.advance();
            return parse_ts_type_decl(*this, start, true, true);
          }
        }
        if (include_decl) return parse_var_decl_stmt(*this);
        break;
      default:
        break;
    }
  } else if (word.is_ident()) {
    const InternedStr& text = word.cow();
    if (ts) {
      const bool is_enum = KnownWord("enum").is(text);
      if ((is_enum || KnownWord("interface").is(text)) && word_then_word_on_line(*this)) {
        const BytePosition decl_start = cur_pos();
        refuse_escaped_word();
        input_.advance();
        return parse_ts_type_decl(*this, decl_start, is_enum, false);
      }
    }
    if (KnownWord("async").is(text)) {
      const Token* next = input_.peek();
      if (next != nullptr && next->is_keyword(Keyword::Function) &&
          !input_.has_linebreak_between_cur_and_peeked()) {
        return parse_async_fn_decl_stmt(*this, decorators);
      }
    }
  }
  return parse_expr_or_labelled_stmt(*this, start, decorators);
}

}  // namespace kuv_parser

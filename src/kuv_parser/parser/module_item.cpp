// Imports and exports: every static `import` form (side-effect, default,
// namespace and named imports with renaming, string names, the `type`
// modifier and assertions) and every `export` form (exported declarations,
// `export default`, export lists, re-exports, `export =`, `export as
// namespace`), with the source clause they share.
//
// The first static import or export turns the rest of the file into module
// code; nothing undoes that.
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kuv_parser/parser/class_and_fn.hpp"
#include "kuv_parser/parser/stmt_util.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::Expr;
using kuv_ast::Ident;
using kuv_ast::ModuleDecl;
using kuv_ast::ModuleExportName;
using kuv_ast::ObjectLit;
using kuv_ast::Str;
using parser::stmt_detail::expect_punct;
using parser::stmt_detail::expect_terminator;
using parser::stmt_detail::expect_word;
using parser::stmt_detail::lexing_error_here;
using parser::stmt_detail::union_result_with;

namespace {

namespace cf = parser::class_and_fn;

using Asserts = std::optional<Box<ObjectLit>>;

// The source of an import or export and its assertions.
struct FromClause {
  Box<Str> src;
  Asserts asserts;
};

void enter_module_code(Parser& p) {
  Context ctx = p.ctx();
  if (ctx.module && ctx.strict) return;
  ctx.module = true;
  ctx.strict = true;
  p.set_ctx(ctx);
}

// Fails like `expect_punct` unless the current token is `kind`, which stays
// current.
PResult<void> expect_punct_kept(Parser& p, TokenKind kind) {
  if (p.is(kind)) return {};
  if (auto error = lexing_error_here(p)) return std::unexpected(std::move(*error));
  return fail(p.input().cur_span(),
              SyntaxError::expected(Parser::token_kind_text(kind), p.input().dump_cur()));
}

bool next_is(Parser& p, TokenKind kind) {
  const Token* next = p.input().peek();
  return next != nullptr && next->is(kind);
}

bool next_is_keyword(Parser& p, Keyword kw) {
  const Token* next = p.input().peek();
  return next != nullptr && next->is_keyword(kw);
}

bool next_is_ident_text(Parser& p, KnownWord text) {
  const Token* next = p.input().peek();
  const Word* word = next != nullptr ? next->word() : nullptr;
  return word != nullptr && text.is_ident(*word);
}

bool is_unreserved_word(Parser& p, const Token* token) {
  const Word* word = token != nullptr ? token->word() : nullptr;
  return word != nullptr && !p.ctx().is_reserved_word(word->cow());
}

// `async function` with no line break between the two words.
bool at_async_function(Parser& p) {
  return p.is_ident_text("async") && next_is_keyword(p, Keyword::Function) &&
         !p.input().has_linebreak_between_cur_and_peeked();
}

// The module specifier: a string literal.
PResult<Box<Str>> parse_source(Parser& p) {
  KUV_TRY(const Token* token, p.cur_required());
  if (!token->is(TokenKind::Str)) return std::unexpected(p.unexpected("a string literal"));
  KUV_TRY(kuv_ast::Lit lit, p.parse_lit());
  return Box<Str>(std::move(std::get<Str>(lit)));
}

// `assert { ... }` on the line of the source.
PResult<Asserts> parse_asserts(Parser& p) {
  if (!p.syntax().typescript() && !p.syntax().import_assertions()) return Asserts();
  if (!p.is_ident_text("assert") || p.input().had_line_break_before_cur()) return Asserts();
  p.refuse_escaped_word();
  p.advance();
  // The object grammar starts at its `{`.
  KUV_TRY_VOID(expect_punct_kept(p, TokenKind::LBrace));
  KUV_TRY(Box<Expr> object, p.parse_object());
  auto* lit = parser::expr_detail::get<Expr::Kind::Object>(*object);
  if (lit == nullptr) return std::unexpected(p.unexpected("an object literal"));
  return Asserts(Box<ObjectLit>(std::move(*lit)));
}

// `from "source"`, the optional assertions and the end of the statement.
PResult<FromClause> parse_from_clause(Parser& p) {
  KUV_TRY_VOID(expect_word(p, "from"));
  KUV_TRY(Box<Str> src, parse_source(p));
  KUV_TRY(Asserts asserts, parse_asserts(p));
  KUV_TRY_VOID(expect_terminator(p));
  return FromClause{std::move(src), std::move(asserts)};
}

// ---- Imports ---------------------------------------------------------------------

// The local name of a default or namespace import, judged as outside async
// and generator code; an annotation read with it is dropped.
PResult<Ident> parse_imported_binding(Parser& p) {
  Context ctx = p.ctx();
  ctx.in_async = false;
  ctx.in_generator = false;
  WithCtx guard(p, ctx);
  KUV_TRY(kuv_ast::BindingIdent binding, p.parse_binding_ident());
  return std::move(binding.id);
}

PResult<Ident> parse_local_binding(Parser& p) {
  KUV_TRY(kuv_ast::BindingIdent binding, p.parse_binding_ident());
  return std::move(binding.id);
}

// A named import made in the result: a specifier moves by its kind.
PResult<kuv_ast::ImportSpecifier> named_import(SourceSpan span, Ident local,
                                               std::optional<ModuleExportName> imported,
                                               bool is_type_only) {
  return union_result_with<kuv_ast::ImportSpecifier>([&] {
    return kuv_ast::ImportNamedSpecifier{.span = span,
                                         .local = std::move(local),
                                         .imported = std::move(imported),
                                         .is_type_only = is_type_only};
  });
}

// One entry of `import { ... }`. `type_only` tells whether the whole
// declaration is `import type`.
PResult<kuv_ast::ImportSpecifier> parse_import_specifier(Parser& p, bool type_only) {
  const BytePosition start = p.cur_pos();
  KUV_TRY(ModuleExportName orig, p.parse_module_export_name());

  if (auto* str = std::get_if<Str>(&orig)) {
    if (!p.eat_ident_text("as"))
      return fail(str->span, SyntaxError::import_binding_is_string(str->value));
    KUV_TRY(Ident local, parse_local_binding(p));
    return named_import(p.span(start), std::move(local), std::move(orig), false);
  }

  Ident name = std::move(std::get<Ident>(orig));
  bool is_type_only = false;
  if (p.syntax().typescript() && KnownWord("type").is(name.sym) && p.is_word()) {
    const SourceSpan type_span = name.span;
    const SourceSpan up_to_type(start, type_span.hi);
    KUV_TRY(Ident second, p.parse_ident_name());
    if (!KnownWord("as").is(second.sym)) {
      // `type a` or `type a as b`
      p.refuse_escaped_word_at(type_span, "type");
      if (type_only) p.emit_err(type_span, SyntaxError::TS2206);
      name = std::move(second);
      is_type_only = true;
    } else if (!p.is_word()) {
      // `type as`: the type named `as`.
      if (p.ctx().is_reserved_word(KnownWord("as").sym()))
        return fail(second.span, SyntaxError::ReservedWordInImport);
      p.refuse_escaped_word_at(type_span, "type");
      if (type_only) p.emit_err(type_span, SyntaxError::TS2206);
      return named_import(p.span(start), std::move(second), std::nullopt, true);
    } else {
      KUV_TRY(Ident third, parse_local_binding(p));
      if (KnownWord("as").is(third.sym) && p.is_word()) {
        // `type as as local`: the type `as` under another name.
        p.refuse_escaped_word_at(type_span, "type");
        p.refuse_escaped_word_at(third.span, "as");
        KUV_TRY(Ident local, parse_local_binding(p));
        if (type_only) p.emit_err(type_span, SyntaxError::TS2206);
        return named_import(up_to_type, std::move(local), ModuleExportName(std::move(second)),
                            true);
      }
      p.refuse_escaped_word_at(second.span, "as");
      if (KnownWord("as").is(third.sym)) {
        // `type as as`: the value `type` under the name `as`.
        const SourceSpan span(start, third.span.hi);
        return named_import(span, std::move(third), ModuleExportName(std::move(name)), false);
      }
      // `type as local`: the value `type` under another name.
      return named_import(up_to_type, std::move(third), ModuleExportName(std::move(name)), false);
    }
  }

  if (p.eat_ident_text("as")) {
    KUV_TRY(Ident local, parse_local_binding(p));
    return named_import(p.span(start), std::move(local), ModuleExportName(std::move(name)),
                        is_type_only);
  }
  if (p.ctx().is_reserved_word(name.sym)) return fail(name.span, SyntaxError::ReservedWordInImport);
  return named_import(p.span(start), std::move(name), std::nullopt, is_type_only);
}

// ---- Exports ---------------------------------------------------------------------

// One entry of `export { ... }`. `type_only` tells whether the whole
// declaration is `export type`.
PResult<kuv_ast::ExportNamedSpecifier> parse_named_export_specifier(Parser& p, bool type_only) {
  const BytePosition start = p.cur_pos();
  KUV_TRY(ModuleExportName orig, p.parse_module_export_name());
  bool is_type_only = false;

  const auto* first = std::get_if<Ident>(&orig);
  if (first != nullptr && p.syntax().typescript() && KnownWord("type").is(first->sym) &&
      p.is_word()) {
    const SourceSpan type_span = first->span;
    const SourceSpan up_to_type(start, type_span.hi);
    KUV_TRY(Ident second, p.parse_ident_name());
    if (!KnownWord("as").is(second.sym)) {
      // `type a` or `type a as b`
      p.refuse_escaped_word_at(type_span, "type");
      if (type_only) p.emit_err(type_span, SyntaxError::TS2207);
      orig = ModuleExportName(std::move(second));
      is_type_only = true;
    } else if (!p.is_word()) {
      // `type as`: the type named `as`.
      p.refuse_escaped_word_at(type_span, "type");
      if (type_only) p.emit_err(type_span, SyntaxError::TS2207);
      return kuv_ast::ExportNamedSpecifier{.span = p.span(start),
                                           .orig = ModuleExportName(std::move(second)),
                                           .exported = std::nullopt,
                                           .is_type_only = true};
    } else {
      KUV_TRY(Ident third, p.parse_ident_name());
      if (KnownWord("as").is(third.sym) && p.is_word()) {
        // `type as as b`: the type `as` exported as `b`.
        p.refuse_escaped_word_at(type_span, "type");
        p.refuse_escaped_word_at(third.span, "as");
        KUV_TRY(Ident exported, p.parse_ident_name());
        if (type_only) p.emit_err(type_span, SyntaxError::TS2207);
        return kuv_ast::ExportNamedSpecifier{.span = up_to_type,
                                             .orig = ModuleExportName(std::move(second)),
                                             .exported = ModuleExportName(std::move(exported)),
                                             .is_type_only = true};
      }
      // `type as as` and `type as b`: the value `type` under another name.
      p.refuse_escaped_word_at(second.span, "as");
      return kuv_ast::ExportNamedSpecifier{.span = up_to_type,
                                           .orig = std::move(orig),
                                           .exported = ModuleExportName(std::move(third)),
                                           .is_type_only = false};
    }
  }

  std::optional<ModuleExportName> exported;
  if (p.eat_ident_text("as")) {
    KUV_TRY(ModuleExportName name, p.parse_module_export_name());
    exported = std::move(name);
  }
  return kuv_ast::ExportNamedSpecifier{.span = p.span(start),
                                       .orig = std::move(orig),
                                       .exported = std::move(exported),
                                       .is_type_only = is_type_only};
}

// A module item holding the module declaration `make()` returns, built in
// the result: neither the node nor its two unions are made first and moved.
template <class Make>
PResult<kuv_ast::ModuleItem> module_decl_item_with(Make&& make) {
  using Node = std::invoke_result_t<Make&>;
  constexpr size_t kModuleDecl =
      parser::expr_detail::union_index<kuv_ast::ModuleItem, ModuleDecl>();
  constexpr size_t kNode = parser::expr_detail::union_index<ModuleDecl, Node>();
  return PResult<kuv_ast::ModuleItem>(std::in_place, std::in_place_index<kModuleDecl>,
                                      std::in_place_index<kNode>,
                                      parser::stmt_detail::BuiltBy{std::forward<Make>(make)});
}

// An export list of names from the module `from` names, made in the result.
PResult<kuv_ast::ModuleItem> named_export_from(SourceSpan span,
                                               std::vector<kuv_ast::ExportSpecifier>&& specifiers,
                                               bool type_only, FromClause&& from) {
  return module_decl_item_with([&] {
    return kuv_ast::NamedExport{.span = span,
                                .specifiers = std::move(specifiers),
                                .src = std::move(from.src),
                                .type_only = type_only,
                                .asserts = std::move(from.asserts)};
  });
}

// `export` and a declaration, made in the result: a declaration moves by
// its kind, so it moves once, into place.
PResult<kuv_ast::ModuleItem> export_decl(SourceSpan span, kuv_ast::Decl&& decl) {
  return module_decl_item_with(
      [&] { return kuv_ast::ExportDecl{.span = span, .decl = std::move(decl)}; });
}

// The same for a declaration still in its result; the span runs from
// `start` to the end of the declaration.
PResult<kuv_ast::ModuleItem> export_parsed_decl(Parser& p, BytePosition start,
                                                PResult<kuv_ast::Decl>&& decl) {
  if (!decl) return std::unexpected(std::move(decl.error()));
  return export_decl(p.span(start), std::move(*decl));
}

// The TypeScript declarations that a word after `export` may begin.
bool may_start_ts_export_decl(const Word& word) {
  const InternedStr& text = word.cow();
  return word.is_ident() && (KnownWord("abstract").is(text) || KnownWord("enum").is(text) ||
                             KnownWord("interface").is(text) || KnownWord("type").is(text));
}

// Whether the declaration word at the current token is certainly followed by
// its declaration: `abstract class` on one line, or `enum`, `interface` or
// `type` and a name. No other export form can start that way, so the
// declaration is parsed for real and its own errors are the ones reported
// (an attempt that failed would leave only a confusing "Expected '{'" at
// the word).
bool ts_export_decl_certain(Parser& p, const InternedStr& word) {
  const Token* next = p.input().peek();
  if (KnownWord("abstract").is(word)) {
    return next != nullptr && next->is_keyword(Keyword::Class) &&
           !p.input().has_linebreak_between_cur_and_peeked();
  }
  return is_unreserved_word(p, next);
}

}  // namespace

// ---- Imports ---------------------------------------------------------------------

PResult<kuv_ast::ModuleItem> Parser::parse_import() {
  const BytePosition start = cur_pos();
  // `import(` and `import.` are expression statements: the item loop routes
  // them to the expression grammar, and never here.
  enter_module_code(*this);
  KUV_TRY(const Token* keyword, cur_required());
  (void)keyword;
  KUV_TRY_VOID(expect_keyword(Keyword::Import));

  const bool ts = syntax().typescript();
  if (ts && is_unreserved_word(*this, input_.cur_token())) {
    const Token* next = input_.peek();
    if (next != nullptr && next->is_assign_op(kuv_ast::AssignOp::Assign))
      return parse_ts_import_equals_decl(start);
  }

  kuv_ast::ImportDecl decl;
  if (is(TokenKind::Str)) {
    KUV_TRY(Box<Str> src, parse_source(*this));
    KUV_TRY(Asserts asserts, parse_asserts(*this));
    KUV_TRY_VOID(expect_terminator(*this));
    decl.span = span(start);
    decl.src = std::move(src);
    decl.asserts = std::move(asserts);
    return module_decl_item_with([&] { return std::move(decl); });
  }
  // Any other import names its bindings, most often one or two.
  decl.specifiers.reserve(2);

  if (ts && is_ident_text("type")) {
    const Token* next = input_.peek();
    const Word* next_word = next != nullptr ? next->word() : nullptr;
    const bool names_type_itself =
        next != nullptr && (next->is(TokenKind::Comma) ||
                            (next_word != nullptr && KnownWord("from").is_ident(*next_word)));
    if (!names_type_itself) {
      refuse_escaped_word();
      advance();
      decl.type_only = true;
    }
  }

  if (is_unreserved_word(*this, input_.cur_token())) {
    KUV_TRY(Ident local, parse_imported_binding(*this));
    if (!is_ident_text("from")) KUV_TRY_VOID(expect_punct(*this, TokenKind::Comma));
    const SourceSpan local_span = local.span;
    decl.specifiers.emplace_back(
        kuv_ast::ImportDefaultSpecifier{.span = local_span, .local = std::move(local)});
  }

  const BytePosition specifier_start = cur_pos();
  if (is_bin_op(BinOpToken::Mul)) {
    advance();
    KUV_TRY_VOID(expect_word(*this, "as"));
    KUV_TRY(Ident local, parse_imported_binding(*this));
    decl.specifiers.emplace_back(
        kuv_ast::ImportStarAsSpecifier{.span = span(specifier_start), .local = std::move(local)});
  } else if (eat(TokenKind::LBrace)) {
    while (input_.cur_token() != nullptr && !is(TokenKind::RBrace)) {
      PResult<kuv_ast::ImportSpecifier> specifier = parse_import_specifier(*this, decl.type_only);
      if (!specifier) return std::unexpected(std::move(specifier.error()));
      decl.specifiers.push_back(std::move(*specifier));
      if (is(TokenKind::RBrace)) break;
      KUV_TRY_VOID(expect_punct(*this, TokenKind::Comma));
    }
    KUV_TRY_VOID(expect_punct(*this, TokenKind::RBrace));
  }

  KUV_TRY(FromClause from, parse_from_clause(*this));
  decl.span = span(start);
  decl.src = std::move(from.src);
  decl.asserts = std::move(from.asserts);
  return module_decl_item_with([&] { return std::move(decl); });
}

// ---- Exports ---------------------------------------------------------------------

PResult<kuv_ast::ModuleItem> Parser::parse_export(std::vector<kuv_ast::Decorator> decorators) {
  enter_module_code(*this);
  const BytePosition start = cur_pos();
  KUV_TRY_VOID(expect_keyword(Keyword::Export));
  KUV_TRY(const Token* first, cur_required());
  const bool ts = syntax().typescript();

  // Enums, interfaces, type aliases and abstract classes, tried on a copy.
  if (ts) {
    if (const Word* word = first->word(); word != nullptr && may_start_ts_export_decl(*word)) {
      const InternedStr text = word->cow();
      if (ts_export_decl_certain(*this, text)) {
        const BytePosition decl_start = cur_pos();
        PResult<std::optional<kuv_ast::Decl>> decl =
            parse_ts_decl(decl_start, std::move(decorators), text, true);
        if (!decl) return std::unexpected(std::move(decl.error()));
        if (*decl) return export_decl(span(start), std::move(**decl));
        // Not reached: with the word consumed for it, the grammar always
        // yields a declaration or an error.
        return fail(input_.cur_span(), SyntaxError::expected("{", input_.dump_cur()));
      }
      KUV_TRY(auto decl, try_parse_ts_export_decl(decorators, text));
      if (decl) return export_decl(span(start), std::move(*decl));
    }

    if (eat_keyword(Keyword::Import)) {
      if (is_ident_text("type")) {
        const Token* next = input_.peek();
        if (is_unreserved_word(*this, next)) {
          refuse_escaped_word();
          advance();
        }
      }
      return parse_ts_import_equals_decl(start);
    }
    if (const Token* token = input_.cur_token();
        token != nullptr && token->is_assign_op(kuv_ast::AssignOp::Assign)) {
      advance();
      KUV_TRY(Box<Expr> expr, parse_expr());
      KUV_TRY_VOID(expect_terminator(*this));
      return module_decl_item_with([&] {
        return kuv_ast::TsExportAssignment{.span = span(start), .expr = std::move(expr)};
      });
    }
    if (eat_ident_text("as")) {
      KUV_TRY_VOID(expect_word(*this, "namespace"));
      KUV_TRY(Ident id, parse_ident(false, false));
      KUV_TRY_VOID(expect_terminator(*this));
      return module_decl_item_with(
          [&] { return kuv_ast::TsNamespaceExportDecl{.span = span(start), .id = std::move(id)}; });
    }
  }

  const BytePosition namespace_start = cur_pos();
  bool type_only = false;
  SourceSpan type_only_span;
  if (ts && is_ident_text("type")) {
    refuse_escaped_word();
    advance();
    type_only = true;
    type_only_span = span(start);
  }

  std::optional<Ident> default_name;
  if (!type_only && is_keyword(Keyword::Default)) {
    const SourceSpan default_span = input_.cur_span();
    advance();
    if (ts && is_ident_text("abstract")) {
      if (next_is_keyword(*this, Keyword::Class) &&
          !input_.has_linebreak_between_cur_and_peeked()) {
        const BytePosition class_start = cur_pos();
        refuse_escaped_word();
        advance();
        KUV_TRY(kuv_ast::ExportDefaultDecl decl,
                cf::parse_default_class(*this, start, class_start, std::move(decorators), true));
        return module_decl_item_with([&] { return std::move(decl); });
      }
      if (next_is_ident_text(*this, "interface")) {
        emit_err(input_.cur_span(), SyntaxError::TS1242);
        advance();
      }
    }
    if (ts && is_ident_text("interface")) {
      const BytePosition interface_start = cur_pos();
      refuse_escaped_word();
      advance();
      KUV_TRY(Box<kuv_ast::TsInterfaceDecl> decl, parse_ts_interface_decl(interface_start));
      return module_decl_item_with([&] {
        return kuv_ast::ExportDefaultDecl{.span = span(start),
                                          .decl = kuv_ast::DefaultDecl(std::move(decl))};
      });
    }
    if (is_keyword(Keyword::Class)) {
      KUV_TRY(kuv_ast::ExportDefaultDecl decl,
              cf::parse_default_class(*this, start, cur_pos(), std::move(decorators), false));
      return module_decl_item_with([&] { return std::move(decl); });
    }
    if (at_async_function(*this)) {
      KUV_TRY(kuv_ast::ExportDefaultDecl decl,
              cf::parse_default_async_fn(*this, start, std::move(decorators)));
      return module_decl_item_with([&] { return std::move(decl); });
    }
    if (is_keyword(Keyword::Function)) {
      KUV_TRY(kuv_ast::ExportDefaultDecl decl,
              cf::parse_default_fn(*this, start, std::move(decorators)));
      return module_decl_item_with([&] { return std::move(decl); });
    }
    const bool default_from = !ts && syntax().export_default_from() &&
                              (is_ident_text("from") ||
                               (is(TokenKind::Comma) && (next_is(*this, TokenKind::LBrace) || [&] {
                                  const Token* next = input_.peek();
                                  return next != nullptr && next->is_bin_op(BinOpToken::Mul);
                                }())));
    if (!default_from) {
      auto read_expr = [this] {
        WithCtx guard = include_in_expr(true);
        return parse_assignment_expr();
      };
      KUV_TRY(Box<Expr> expr, read_expr());
      KUV_TRY_VOID(expect_terminator(*this));
      return module_decl_item_with(
          [&] { return kuv_ast::ExportDefaultExpr{.span = span(start), .expr = std::move(expr)}; });
    }
    default_name =
        Ident{.span = default_span, .sym = KnownWord("default").sym(), .optional = false};
  }

  if (!type_only && !default_name) {
    // Each declaration stays in its result until it moves into the export.
    if (is_keyword(Keyword::Class)) {
      return export_parsed_decl(
          *this, start,
          cf::parse_class_decl(*this, start, cur_pos(), std::move(decorators), false));
    }
    if (at_async_function(*this)) {
      return export_parsed_decl(*this, start, parse_async_fn_decl(std::move(decorators)));
    }
    if (is_keyword(Keyword::Function)) {
      return export_parsed_decl(*this, start, cf::parse_fn_decl(*this, std::move(decorators)));
    }
    if (ts && is_keyword(Keyword::Const) && next_is_ident_text(*this, "enum")) {
      const BytePosition const_start = cur_pos();
      advance();
      KUV_TRY(const Token* enum_word, cur_required());
      (void)enum_word;
      refuse_escaped_word();
      advance();
      KUV_TRY(Box<kuv_ast::TsEnumDecl> parsed, parse_ts_enum_decl(const_start, true));
      return export_decl(span(start), kuv_ast::Decl(std::move(parsed)));
    }
    if (is_keyword(Keyword::Var) || is_keyword(Keyword::Const) ||
        (is_keyword(Keyword::Let) && input_.peek() != nullptr &&
         input_.peek()->follows_keyword_let())) {
      KUV_TRY(Box<kuv_ast::VarDecl> parsed, parse_var_stmt(false));
      // The declaration is made in the export, in the result.
      constexpr size_t kVar = parser::expr_detail::union_index<kuv_ast::Decl, kuv_ast::VarDecl>();
      return module_decl_item_with([&] {
        return kuv_ast::ExportDecl{
            .span = span(start),
            .decl = kuv_ast::Decl(std::in_place_index<kVar>, std::move(parsed))};
      });
    }
  }

  // ---- Export lists ----
  if (!default_name && !ts && syntax().export_default_from() && is_word()) {
    const Context ctx = this->ctx();
    KUV_TRY(Ident name, parse_ident(!ctx.in_generator, !ctx.in_async));
    default_name = std::move(name);
  }
  if (ts && type_only && !is(TokenKind::LBrace)) emit_err(type_only_span, SyntaxError::TS1383);

  if (!default_name && is_bin_op(BinOpToken::Mul) && !next_is_ident_text(*this, "as")) {
    advance();
    KUV_TRY(FromClause from, parse_from_clause(*this));
    return module_decl_item_with([&] {
      return kuv_ast::ExportAll{
          .span = span(start), .src = std::move(from.src), .asserts = std::move(from.asserts)};
    });
  }

  std::vector<kuv_ast::ExportSpecifier> specifiers;
  bool has_namespace = false;
  if (default_name) {
    specifiers.emplace_back(kuv_ast::ExportDefaultSpecifier{.exported = *default_name});
    if (is(TokenKind::Comma)) {
      const Token* next = input_.peek();
      if (next != nullptr && next->is_bin_op(BinOpToken::Mul)) {
        advance();
        has_namespace = true;
      }
    }
  } else {
    has_namespace = is_bin_op(BinOpToken::Mul);
  }
  if (has_namespace) {
    advance();
    KUV_TRY_VOID(expect_word(*this, "as"));
    KUV_TRY(ModuleExportName name, parse_module_export_name());
    specifiers.emplace_back(
        kuv_ast::ExportNamespaceSpecifier{.span = span(namespace_start), .name = std::move(name)});
  }
  if (default_name || has_namespace) {
    if (is_ident_text("from")) {
      KUV_TRY(FromClause from, parse_from_clause(*this));
      return named_export_from(span(start), std::move(specifiers), type_only, std::move(from));
    }
    if (ts || !syntax().export_default_from()) KUV_TRY_VOID(expect_word(*this, "from"));
    KUV_TRY_VOID(expect_punct(*this, TokenKind::Comma));
  }

  KUV_TRY_VOID(expect_punct(*this, TokenKind::LBrace));
  std::optional<SourceSpan> string_orig;
  // Without `from`, each name before `as` refers to a local binding, which a
  // reserved word cannot name.
  std::optional<SourceSpan> reserved_orig;
  while (input_.cur_token() != nullptr && !is(TokenKind::RBrace)) {
    KUV_TRY(kuv_ast::ExportNamedSpecifier specifier,
            parse_named_export_specifier(*this, type_only));
    if (const auto* str = std::get_if<Str>(&specifier.orig)) string_orig = str->span;
    if (const auto* id = std::get_if<Ident>(&specifier.orig);
        id != nullptr && !reserved_orig && ctx().is_reserved_word(id->sym)) {
      reserved_orig = id->span;
    }
    specifiers.emplace_back(std::move(specifier));
    if (is(TokenKind::RBrace)) break;
    KUV_TRY_VOID(expect_punct(*this, TokenKind::Comma));
  }
  KUV_TRY_VOID(expect_punct(*this, TokenKind::RBrace));

  if (is_ident_text("from")) {
    KUV_TRY(FromClause from, parse_from_clause(*this));
    return named_export_from(span(start), std::move(specifiers), type_only, std::move(from));
  }
  eat(TokenKind::Semi);
  if (default_name || has_namespace)
    return fail(span(start), SyntaxError::ExportDefaultWithOutFrom);
  if (string_orig) return fail(*string_orig, SyntaxError::ExportBindingIsString);
  if (reserved_orig) return fail(*reserved_orig, SyntaxError::ExpectedIdent);
  return module_decl_item_with([&] {
    return kuv_ast::NamedExport{.span = span(start),
                                .specifiers = std::move(specifiers),
                                .src = std::nullopt,
                                .type_only = type_only,
                                .asserts = std::nullopt};
  });
}

}  // namespace kuv_parser

// Classes: declarations, expressions and the class of `export default`, the
// class head (name, type parameters, `extends`, `implements`), decorators and
// the loop over the class body. The members themselves are read in
// class_member.cpp.
#include <array>
#include <expected>
#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_parser/parser/class_and_fn.hpp"
#include "kuv_parser/parser/class_member.hpp"
#include "kuv_parser/parser/stmt_util.hpp"

namespace kuv_parser {

using kuv_ast::Box;
using kuv_ast::Class;
using kuv_ast::ClassMember;
using kuv_ast::Expr;
using kuv_ast::Ident;

namespace parser::class_and_fn {

namespace {

// Names that a class cannot take under TypeScript: they are the built-in
// type keywords.
constexpr std::array<std::string_view, 12> kReservedClassNames = {
    "any",    "boolean", "bigint", "intrinsic", "never",   "null",
    "number", "object",  "string", "symbol",    "unknown", "void",
};

// The match is exact and case-sensitive, so `class any {}` is refused while `class Any {}` passes.
bool is_reserved_class_name(std::string_view name) {
  for (std::string_view reserved : kReservedClassNames) {
    if (name == reserved) return true;
  }
  return false;
}

// Policy type for parse_class_as: `Value` is the node it yields, `ident_required` goes to
// parse_class_inner, and finish_class wraps the parsed parts. The span argument is ignored here;
// the class keeps the span that parse_class_inner gave it.
struct ClassDeclOutput {
  using Value = kuv_ast::Decl;
  static constexpr bool ident_required = true;
  static PResult<Value> finish_class(Parser& p, SourceSpan, std::optional<Ident> ident,
                                     Box<Class> cls) {
    // A declaration node holds a plain Ident, so this check must come before the dereference
    // below.
    if (!ident) return fail(span_for_refusal(p), SyntaxError::ExpectedIdent);
    return stmt_detail::union_result_with<kuv_ast::Decl>([&] {
      return kuv_ast::ClassDecl{
          .ident = std::move(*ident), .declare = false, .class_ = std::move(cls)};
    });
  }
};

// The name stays optional all the way into the node, so `(class {})` gives a ClassExpr with an
// empty `ident`.
struct ClassExprOutput {
  using Value = Box<Expr>;
  static constexpr bool ident_required = false;
  static PResult<Value> finish_class(Parser& p, SourceSpan, std::optional<Ident> ident,
                                     Box<Class> cls) {
    return expr_detail::boxed_with(
        p, [&] { return kuv_ast::ClassExpr{.ident = std::move(ident), .class_ = std::move(cls)}; });
  }
};

// The one policy that uses the span: in `export default class A {}` at offset 0, the export node
// starts at 0 and the class itself at 15. The name may be absent, and the class is stored as a
// class expression.
struct ClassDefaultOutput {
  using Value = kuv_ast::ExportDefaultDecl;
  static constexpr bool ident_required = false;
  static PResult<Value> finish_class(Parser&, SourceSpan span, std::optional<Ident> ident,
                                     Box<Class> cls) {
    return default_export_with(span, [&] {
      return kuv_ast::ClassExpr{.ident = std::move(ident), .class_ = std::move(cls)};
    });
  }
};

// Common path of the three entry points: read the class with `in_class` set, check its members
// against `is_abstract`, then let `Out` build the node. `start` only shapes the span handed to
// finish_class, while `class_start` begins the class's own span.
template <class Out>
PResult<typename Out::Value> parse_class_as(Parser& p, BytePosition start, BytePosition class_start,
                                            std::vector<kuv_ast::Decorator> decorators,
                                            bool is_abstract) {
  // A lambda, so that the guard ends with it and `in_class` does not leak into the member check or
  // finish_class.
  auto read_parts = [&] {
    Context class_ctx = p.ctx();
    class_ctx.in_class = true;
    WithCtx guard(p, class_ctx);
    return p.parse_class_inner(class_start, std::move(decorators), Out::ident_required);
  };
  KUV_TRY(auto parts, read_parts());
  Class& cls = *parts.second;
  if (is_abstract) {
    cls.is_abstract = true;
  } else {
    // Only methods and properties are looked at. The error is recorded rather than returned, so a
    // plain class with two abstract members gets two errors and still yields its node.
    for (const ClassMember& member : cls.body) {
      const auto* method = std::get_if<kuv_ast::ClassMethod>(&member.base());
      const auto* prop = std::get_if<kuv_ast::ClassProp>(&member.base());
      if ((method != nullptr && method->is_abstract) || (prop != nullptr && prop->is_abstract)) {
        p.emit_err(member.span(), SyntaxError::TS1244);
      }
    }
  }
  // Built in the result: the node does not move on the way out.
  return Out::finish_class(p, p.span(start), std::move(parts.first), std::move(parts.second));
}

// The expression after `extends`, with the type arguments of `Base<T>`
// whether the expression grammar read them or left them.
PResult<std::pair<Box<Expr>, std::optional<Box<kuv_ast::TsTypeParamInstantiation>>>>
parse_super_class(Parser& p) {
  using Result = std::pair<Box<Expr>, std::optional<Box<kuv_ast::TsTypeParamInstantiation>>>;
  KUV_TRY(Box<Expr> expr, p.parse_lhs_expr());
  // When the expression grammar has already taken `<T>`, the instantiation node is split again, so
  // `extends Base<T>` gives the superclass `Base` and separate arguments on both paths.
  if (auto* inst = expr_detail::get<Expr::Kind::TsInstantiation>(*expr)) {
    Box<Expr> inner = std::move(inst->expr);
    Box<kuv_ast::TsTypeParamInstantiation> args = std::move(inst->type_args);
    return Result(std::move(inner),
                  std::optional<Box<kuv_ast::TsTypeParamInstantiation>>(std::move(args)));
  }
  if (p.syntax().typescript() && p.is_type_args_open()) {
    KUV_TRY(auto args, p.parse_ts_type_args());
    return Result(std::move(expr),
                  std::optional<Box<kuv_ast::TsTypeParamInstantiation>>(std::move(args)));
  }
  return Result(std::move(expr), std::nullopt);
}

}  // namespace

PResult<kuv_ast::Decl> parse_class_decl(Parser& p, BytePosition start, BytePosition class_start,
                                        std::vector<kuv_ast::Decorator> decorators,
                                        bool is_abstract) {
  return parse_class_as<ClassDeclOutput>(p, start, class_start, std::move(decorators), is_abstract);
}

// There is no abstract form here: passing false means that abstract methods and properties in a
// class expression are reported.
PResult<Box<Expr>> parse_class_expr(Parser& p, BytePosition start, BytePosition class_start,
                                    std::vector<kuv_ast::Decorator> decorators) {
  return parse_class_as<ClassExprOutput>(p, start, class_start, std::move(decorators), false);
}

PResult<kuv_ast::ExportDefaultDecl> parse_default_class(Parser& p, BytePosition start,
                                                        BytePosition class_start,
                                                        std::vector<kuv_ast::Decorator> decorators,
                                                        bool is_abstract) {
  return parse_class_as<ClassDefaultOutput>(p, start, class_start, std::move(decorators),
                                            is_abstract);
}

}  // namespace parser::class_and_fn

// Reads from the `class` keyword through the closing brace and returns the name apart from the
// class, since the name belongs to the node that the caller builds. Misplaced or repeated heritage
// clauses are recorded as errors and parsing goes on; a failure inside a clause ends the parse.
PResult<std::pair<std::optional<Ident>, Box<Class>>> Parser::parse_class_inner(
    BytePosition class_start, std::vector<kuv_ast::Decorator> decorators, bool name_required) {
  using parser::class_and_fn::parse_super_class;
  // Held until the function returns, so classes nested in one another's bodies or heritage each
  // add to the nesting depth.
  KUV_TRY(DepthGuard depth, enter_nesting());
  // The whole class, name and heritage included, is strict code.
  Context strict_ctx = ctx();
  strict_ctx.strict = true;
  WithCtx strict_guard(*this, strict_ctx);
  const bool ts = syntax().typescript();

  KUV_TRY_VOID(expect_keyword(Keyword::Class));
  KUV_TRY(std::optional<Ident> ident, parse_maybe_opt_binding_ident(name_required));
  if (ts && ident && parser::class_and_fn::is_reserved_class_name(ident->sym.view())) {
    emit_err(ident->span, SyntaxError::TS2414);
  }

  Class cls;
  cls.decorators = std::move(decorators);
  if (ts && is_bin_op(BinOpToken::Lt)) {
    KUV_TRY(auto type_params, parse_ts_type_params(true, true));
    cls.type_params = std::move(type_params);
  }

  if (eat_keyword(Keyword::Extends)) {
    KUV_TRY(auto super, parse_super_class(*this));
    cls.super_class = std::move(super.first);
    cls.super_type_params = std::move(super.second);
    // In `class A extends B, C {}` the list after the comma is parsed to get past it: `C` is
    // reported and left out of the tree, and `B` stays the superclass.
    if (ts && eat(TokenKind::Comma)) {
      KUV_TRY(auto extra, parse_ts_delimited_list_inner());
      for (const kuv_ast::TsExprWithTypeArgs& e : extra) emit_err(e.span, SyntaxError::TS1174);
    }
  }
  // Reached with `extends` current only after one clause was read, as in `extends B extends C`.
  // The second clause is parsed and thrown away, with or without TypeScript.
  if (is_keyword(Keyword::Extends)) {
    emit_err(bump().span, SyntaxError::TS1172);
    KUV_TRY(auto ignored, parse_super_class(*this));
    (void)ignored;
  }
  if (ts && is_ident_text("implements")) {
    // Runs before advance(), while `implements` is still the current token.
    refuse_escaped_word();
    advance();
    KUV_TRY(auto implements, parse_ts_delimited_list_inner());
    cls.implements = std::move(implements);
  }
  // A repeated `implements` list is consumed but not merged; the class keeps the first list.
  if (ts && is_ident_text("implements")) {
    emit_err(bump().span, SyntaxError::TS1175);
    KUV_TRY(auto ignored, parse_ts_delimited_list_inner());
    (void)ignored;
  }
  if (ts && is_keyword(Keyword::Extends)) {
    emit_err(bump().span, SyntaxError::TS1173);
    KUV_TRY(auto super, parse_super_class(*this));
    if (!cls.super_class) {
      cls.super_class = std::move(super.first);
      // Type arguments are taken only together with their own superclass, so an earlier base never
      // ends up with the arguments of a later one.
      if (super.second) cls.super_type_params = std::move(super.second);
    }
  }

  KUV_TRY_VOID(expect(TokenKind::LBrace));
  {
    Context body_ctx = ctx();
    // Set only after all the heritage clauses, because a late `extends` can still supply the
    // superclass. It is assigned in both cases, so a class without a base inside the body of a
    // derived class does not inherit true.
    body_ctx.has_super_class = cls.super_class.has_value();
    WithCtx body_guard(*this, body_ctx);
    KUV_TRY(auto body, parse_class_body());
    cls.body = std::move(body);
  }
  // At the end of the input the missing brace is only recorded, and the class is returned with the
  // members read so far. With a token present, a failed expect() is fatal.
  if (input_.cur_token() == nullptr) {
    emit_err(input_.prev_span(), SyntaxError::expected("}", "<eof>"));
  } else {
    KUV_TRY_VOID(expect(TokenKind::RBrace));
  }
  cls.span = span(class_start);
  return std::pair<std::optional<Ident>, Box<Class>>(std::move(ident), Box<Class>(std::move(cls)));
}

// Stops before `}` or at the end of the input and leaves both cases to parse_class_inner, which
// consumes the brace or reports its absence.
PResult<std::vector<ClassMember>> Parser::parse_class_body() {
  std::vector<ClassMember> members;
  bool has_constructor_with_body = false;
  for (;;) {
    const Token* token = input_.cur_token();
    if (token == nullptr) break;
    // Checked before the token is taken for a member, so that a failure from cur_required() is
    // returned from here.
    if (token->is(TokenKind::Error)) {
      KUV_TRY_VOID(cur_required());
    }
    if (token->is(TokenKind::RBrace)) break;
    // Stray semicolons are kept as members: `{ ;; }` gives two EmptyStmt entries.
    if (token->is(TokenKind::Semi)) {
      members.emplace_back(kuv_ast::EmptyStmt{.span = bump().span});
      continue;
    }
    // Built anew for each member and undone at the end of each pass, so `direct_super_allowed`
    // does not outlive the member.
    Context member_ctx = ctx();
    member_ctx.direct_super_allowed = true;
    WithCtx guard(*this, member_ctx);
    // A member moves by its kind, and members are large: it moves once, out
    // of its result into the list.
    PResult<ClassMember> member = parser::class_member::parse_class_member(*this);
    if (!member) return std::unexpected(std::move(member.error()));
    if (!ctx().in_declare) {
      // Only constructors with a body count, so the overloads `constructor(a); constructor(b) {}`
      // pass. Each body after the first is reported, and its constructor still joins the list.
      // Under `in_declare` nothing is checked.
      if (const auto* ctor = std::get_if<kuv_ast::Constructor>(&member->base());
          ctor != nullptr && ctor->body) {
        if (has_constructor_with_body) emit_err(ctor->span, SyntaxError::DuplicateConstructor);
        has_constructor_with_body = true;
      }
    }
    members.push_back(std::move(*member));
  }
  return members;
}

// Expects the current token to be the block's `{`; `start` lies earlier, where the member began,
// and gives the node its span.
PResult<ClassMember> Parser::parse_static_block(BytePosition start) {
  Context block_ctx = ctx();
  block_ctx.in_class_field = true;
  WithCtx guard(*this, block_ctx);
  KUV_TRY(kuv_ast::BlockStmt body, parse_block(false));
  return ClassMember(kuv_ast::StaticBlock{.span = span(start), .body = std::move(body)});
}

// Reads a run of decorators, possibly empty. With the syntax option off it returns at once and
// leaves any `@` unread.
PResult<std::vector<kuv_ast::Decorator>> Parser::parse_decorators_at(bool allow_export) {
  std::vector<kuv_ast::Decorator> decorators;
  if (!syntax().decorators()) return decorators;
  while (is(TokenKind::At)) {
    const BytePosition start = cur_pos();
    advance();
    // Two starts are kept: for `@dec(1)` at offset 0 the decorator's span begins at 0 and the
    // call's at 1.
    const BytePosition expr_start = cur_pos();
    // A placeholder that both branches below replace before it is used.
    Box<Expr> expr = Box<Expr>(Expr(kuv_ast::Invalid{.span = SourceSpan(expr_start, expr_start)}));
    // `@(expr)` admits a full comma expression, and the parentheses leave no node of their own.
    // The other form must begin with an identifier.
    if (eat(TokenKind::LParen)) {
      KUV_TRY(Box<Expr> inner, parse_expr());
      KUV_TRY_VOID(expect(TokenKind::RParen));
      expr = std::move(inner);
    } else {
      KUV_TRY(Ident id, parse_ident(false, false));
      KUV_TRY(expr, parse_subscript_chain(expr_start, Box<Expr>(Expr(std::move(id))), false));
    }
    std::optional<Box<kuv_ast::TsTypeParamInstantiation>> type_args;
    if (syntax().typescript() && is_bin_op(BinOpToken::Lt)) {
      KUV_TRY(auto args, parse_ts_type_args());
      type_args = std::move(args);
    }
    // Type arguments commit to a call: once they are read, parse_args() runs whatever the current
    // token is. Without them, a decorator with no `(` stays a bare expression such as `@dec`.
    if (type_args || is(TokenKind::LParen)) {
      KUV_TRY(auto args, parse_args(false));
      expr = Box<Expr>(Expr(kuv_ast::CallExpr{.span = span(expr_start),
                                              .callee = kuv_ast::Callee(std::move(expr)),
                                              .args = std::move(args),
                                              .type_args = std::move(type_args)}));
    }
    decorators.push_back(kuv_ast::Decorator{.span = span(start), .expr = std::move(expr)});
  }
  // Applies only when a decorator was read, so a plain `export` passes through. `@dec export class
  // A {}` fails at `export` unless the caller allows that order.
  if (!decorators.empty() && !allow_export && is_keyword(Keyword::Export)) {
    return fail(input_.cur_span(), SyntaxError::ExportNotAllowed);
  }
  return decorators;
}

}  // namespace kuv_parser

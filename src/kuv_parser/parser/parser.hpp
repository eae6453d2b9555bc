// The parser: one recursive-descent parser over one lexer over the text of
// one source file. Every grammar (expressions, patterns, objects, templates,
// statements, classes and functions, TypeScript types, JSX) is a set of
// operations on this one object, spread over the files of this directory by
// grammar area; they read tokens through the same buffer, run under the same
// context flags and report errors the same way.
//
// Error rules shared by every grammar:
//  - a fatal error is returned up the call chain and ends the parse;
//  - a recorded error goes through `emit_err` (or the strict-mode and lexer
//    variants) and the parse goes on;
//  - the context changes only through `WithCtx` guards, which put the
//    previous context back on every exit path;
//  - every grammar operation that nests (parentheses, brackets, braces,
//    functions, classes, templates, unary chains, right-recursive operators,
//    nested types) enters a `DepthGuard` first, so that input nested deeper
//    than `kMaxNestingDepth` fails with a syntax error instead of exhausting
//    the stack;
//  - a chain read in a loop costs the parse no stack, and what its links
//    hold is read one level below the chain (`ChainLinks`). The links of an
//    expression chain (`a.b(c)[d]!`, `x as T as U`) and of an `else if`
//    chain do not count: every walk over those spines is safe at any
//    length, as over a chain of binary operators. The links of a type chain
//    (`T[][]`) and of a JSX tag name (`a.b.c`) count against the limit,
//    which there bounds the height of the finished tree.
//  - a speculative attempt that meets the nesting limit ends the parse with
//    the same error, at the same token, as that nesting read outright: the
//    text does nest past the limit in one of its readings, and falling back
//    to another reading would make every later token that begins the same
//    attempt read as far as the limit again.
#pragma once

#include <algorithm>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_parser/context.hpp"
#include "kuv_parser/error.hpp"
#include "kuv_parser/known_words.hpp"
#include "kuv_parser/lexer/lexer.hpp"
#include "kuv_parser/parser/input.hpp"
#include "kuv_parser/parser/state.hpp"
#include "kuv_parser/syntax.hpp"
#include "kuv_parser/token.hpp"

namespace kuv_parser {

namespace parser {
class Speculation;
}

namespace parser::expr {
// An item of a parenthesized list before the arrow-or-parentheses decision.
struct PatOrExprOrSpread;
// The role in which an expression becomes a pattern.
enum class PatternRole : uint8_t;
}  // namespace parser::expr

// What the JSX grammar returns where an element and a fragment may stand.
using JSXElementOrFragment = std::variant<kuv_ast::JSXFragment, kuv_ast::Box<kuv_ast::JSXElement>>;
using JSXOpeningElementOrFragment =
    std::variant<kuv_ast::JSXOpeningFragment, kuv_ast::JSXOpeningElement>;
using JSXClosingElementOrFragment =
    std::variant<kuv_ast::JSXClosingFragment, kuv_ast::JSXClosingElement>;

// The text by which JSX tags are matched: `a`, `a:b`, `a.b.c`.
InternedStr get_qualified_jsx_name(const kuv_ast::JSXElementName& name);

// How deeply the grammar may nest before it refuses the input. Every nesting
// construct counts one level; 1,000 levels of any one kind parse.
inline constexpr uint32_t kMaxNestingDepth = 1024;

class Parser;

// Installs a context for its lifetime and puts the previous one back when it
// ends, also when the guarded parse fails.
class [[nodiscard]] WithCtx {
 public:
  // Inline (defined after `Parser`): a guard is one word saved and two
  // stored, and guards run several times a token.
  WithCtx(Parser& parser, Context ctx);
  ~WithCtx();
  WithCtx(const WithCtx&) = delete;
  WithCtx& operator=(const WithCtx&) = delete;

  Parser& parser() { return parser_; }
  Context saved() const { return saved_; }

 private:
  Parser& parser_;
  Context saved_;
};

// One level of nesting, held while a nested construct is parsed.
class [[nodiscard]] DepthGuard {
 public:
  DepthGuard(DepthGuard&& other) noexcept : depth_(std::exchange(other.depth_, nullptr)) {}
  DepthGuard(const DepthGuard&) = delete;
  DepthGuard& operator=(const DepthGuard&) = delete;
  DepthGuard& operator=(DepthGuard&&) = delete;
  ~DepthGuard() {
    if (depth_) --*depth_;
  }

 private:
  friend class Parser;
  explicit DepthGuard(uint32_t* depth) : depth_(depth) { ++*depth_; }
  uint32_t* depth_;
};

class Parser {
 public:
  // Makes a parser over `lexer`; no token is read yet. A TypeScript
  // declaration file starts in ambient code.
  static Parser new_from(Lexer lexer);

  // ---- Buffer, context, syntax --------------------------------------------
  Buffer& input() { return input_; }
  const Buffer& input() const { return input_; }
  parser::State& state() { return state_; }
  const parser::State& state() const { return state_; }

  Context ctx() const { return input_.iter().ctx(); }
  // Prefer a `WithCtx` guard; this is for the entry points and speculation.
  void set_ctx(Context ctx) { input_.iter().set_ctx(ctx); }
  Syntax syntax() const { return input_.syntax(); }
  kuv_ast::EsVersion target() const { return input_.target(); }

  WithCtx with_ctx(Context ctx) { return WithCtx(*this, ctx); }
  // The current context with `in_type` set.
  WithCtx in_type() {
    Context ctx = this->ctx();
    ctx.in_type = true;
    return WithCtx(*this, ctx);
  }
  // The current context with `include_in` set to `value`.
  WithCtx include_in_expr(bool value) {
    Context ctx = this->ctx();
    ctx.include_in = value;
    return WithCtx(*this, ctx);
  }

  // Enters one level of nesting; fails at the current token once the limit is
  // passed.
  PResult<DepthGuard> enter_nesting() {
    state_.failed_attempts.note_depth(depth_ + 1);
    if (depth_ >= kMaxNestingDepth) [[unlikely]]
      return std::unexpected(nesting_too_deep());
    peak_ = std::max(peak_, depth_ + 1);
    return DepthGuard(&depth_);
  }
  uint32_t nesting_depth() const { return depth_; }

  // ---- Positions ----------------------------------------------------------
  BytePosition cur_pos() { return input_.cur_pos(); }
  BytePosition last_pos() const { return input_.last_pos(); }
  SourceSpan span(BytePosition start) const { return input_.span(start); }

  // ---- Token tests --------------------------------------------------------
  // The current token, which must exist: `Eof` at the end of the input; a
  // lexing-error token is consumed and fails with the error it carries.
  // Inline: the grammars ask for it several times a token, and nearly always
  // find an ordinary token.
  PResult<const Token*> cur_required() {
    const Token* token = input_.cur_token();
    if (token && !token->is(TokenKind::Error)) [[likely]]
      return token;
    return cur_required_slow();
  }
  // Whether the current token is T (false at the end and for error tokens).
  // These three run several times a token: they are inline.
  [[gnu::always_inline]] bool is(TokenKind kind) {
    const Token* token = input_.cur_token();
    return token && kind != TokenKind::Error && token->is(kind);
  }
  [[gnu::always_inline]] bool is_keyword(Keyword kw) {
    const Token* token = input_.cur_token();
    return token && token->is_keyword(kw);
  }
  [[gnu::always_inline]] bool is_bin_op(BinOpToken op) {
    const Token* token = input_.cur_token();
    return token && token->is_bin_op(op);
  }
  // Whether a type-argument list may open at the current token: `<`, or a
  // `<<` whose first `<` opens one before a generic function type
  // (`f<<T>(x: T) => T>(g)`); `parse_ts_type_args` splits such a `<<`.
  [[gnu::always_inline]] bool is_type_args_open() {
    const Token* token = input_.cur_token();
    const auto* op = token ? token->get_if<tok::BinOp>() : nullptr;
    return op && (op->op == BinOpToken::Lt || op->op == BinOpToken::LShift);
  }
  // An identifier word with exactly this text (contextual words): one
  // comparison of interned handles.
  [[gnu::always_inline]] bool is_ident_text(KnownWord text) {
    const Token* token = input_.cur_token();
    const Word* word = token ? token->word() : nullptr;
    return word && text.is_ident(*word);
  }
  // `is_ident_text` for a text known only at run time, compared by bytes.
  bool is_ident_spelled(std::string_view text) {
    const Token* token = input_.cur_token();
    const Word* word = token ? token->word() : nullptr;
    return word && word->is_ident(text);
  }
  bool is_word();
  // The tests are inline (most calls find another token); consuming is not.
  bool eat(TokenKind kind) { return is(kind) && consume(); }
  bool eat_keyword(Keyword kw) { return is_keyword(kw) && consume(); }
  bool eat_bin_op(BinOpToken op) { return is_bin_op(op) && consume(); }
  // Eats a contextual word taken as a keyword: one written with an escape is
  // recorded as an error (see `refuse_escaped_word`).
  bool eat_ident_text(KnownWord text);
  // Records `EscapeInReservedWord` on the current word if it was written with
  // an escape. Called where the grammar has decided that the current
  // identifier word is a contextual keyword: spelled with an escape it is only
  // ever a name.
  void refuse_escaped_word();
  // The same for a word already read, the identifier `text` found at `span`.
  void refuse_escaped_word_at(SourceSpan span, std::string_view text);
  // Eats T or fails with `Expected(T, found)` on the current span.
  PResult<void> expect(TokenKind kind) {
    if (eat(kind)) [[likely]]
      return {};
    return expected_failure(token_kind_text(kind));
  }
  PResult<void> expect_keyword(Keyword kw) {
    if (eat_keyword(kw)) [[likely]]
      return {};
    return expected_failure(kw.text());
  }
  PResult<void> expect_bin_op(BinOpToken op) {
    if (eat_bin_op(op)) [[likely]]
      return {};
    return expected_failure(bin_op_text(op));
  }
  // Fails with `Unexpected { got, expected }` on the current span.
  Error unexpected(std::string_view expected);
  // Consumes the current token (which the caller has examined).
  TokenAndSpan bump() { return input_.bump(); }
  // Consumes the current token without handing it out (`Buffer::advance`).
  void advance() { input_.advance(); }

  // The debug text of a payload-free token kind, as `Expected` shows it.
  static std::string_view token_kind_text(TokenKind kind);

  // ---- Errors -------------------------------------------------------------
  // Records a recoverable error; dropped under `ignore_errors` and with
  // TypeScript's `skip_recoverable_errors`.
  void emit_err(SourceSpan span, SyntaxError kind);
  void emit_error(Error error);
  // Records an error that counts only in strict or module code; dropped under
  // `ignore_errors` only.
  void emit_strict_mode_err(SourceSpan span, SyntaxError kind);
  // The error for nesting deeper than `kMaxNestingDepth`, at the current
  // token. Inside an attempt it is also kept until the attempts around
  // have ended (see `too_deep_in_attempt`).
  Error nesting_too_deep();
  static bool is_nesting_too_deep(const Error& error) {
    return error.kind().kind() == SyntaxError::NestingTooDeep;
  }
  // A shorthand entry with a default (`{ a = 1 }`) read in an object literal,
  // and one taken by a pattern (or already reported).
  void note_cover_init(SourceSpan span);
  void settle_cover_init(SourceSpan span);
  // Reports the entries noted since `mark` that nothing has taken: they stood
  // in expressions that never became patterns.
  void report_cover_inits(size_t mark);

  // ---- Identifiers and names ----------------------------------------------
  PResult<kuv_ast::Ident> parse_ident_name();
  PResult<kuv_ast::Ident> parse_ident(bool incl_yield, bool incl_await);
  PResult<kuv_ast::PrivateName> parse_private_name();
  PResult<kuv_ast::ModuleExportName> parse_module_export_name();

  // ---- Literals -----------------------------------------------------------
  PResult<kuv_ast::Lit> parse_lit();

  // ---- Conditionals ---------------------------------------------------------
  // The consequent a conditional is reading: where it starts and in what
  // context, whether the alternative would allow `in`, and the alternative
  // when the consequent's own reading of `(x): T => body` as an arrow failed
  // for want of the conditional's `:` after the body. That body is then
  // the body of the alternative `T => body`, read once.
  struct ConsSlot {
    BytePosition start;
    Context ctx;
    bool alt_include_in = false;
    std::optional<kuv_ast::Box<kuv_ast::Expr>> alt;
  };
  ConsSlot* cons_slot = nullptr;
  // A colon was met where the reading depends on
  // `Context::colon_from_cons_arrow`.
  bool inherited_colon_read = false;

  // ---- Speculation ----------------------------------------------------------
  // Runs `attempt` (a callable `(Parser&) -> PResult<std::optional<T>>`) on
  // this parser from a checkpoint. A value keeps what the attempt did (with
  // its recorded errors and buffered comments); failure or no value puts the
  // parser back exactly as it was, and the answer is none. An attempt that
  // met the nesting limit, even in an attempt of its own that it went on
  // from, is no failure but that error, returned. Under ECMAScript syntax
  // nothing runs and the answer is none.
  template <class F>
  auto try_parse_ts(F&& attempt);
  // The same speculation without the TypeScript test, for the grammars that
  // speculate inline.
  template <class F>
  auto speculate(F&& attempt);
  // `speculate` for an attempt that may read a whole nested construct: an
  // attempt at `site` that failed before at this token, in the same context,
  // depth, open brackets and token contexts, is not run again (its answer is
  // none), and a failure is remembered. This keeps nested attempts that are
  // reread after an enclosing attempt fails from costing twice per level.
  template <class F>
  auto speculate_once(parser::FailedAttempts::Site site, F&& attempt);
  // Whether an attempt at `site` that would start here is known to fail (see
  // `speculate_once`); if so, the depth it reached is noted as though it had
  // run again.
  bool known_to_fail(parser::FailedAttempts::Site site);
  // Remembers that an attempt at `site` fails here, nesting `extent` levels
  // below the current depth.
  void remember_failure(parser::FailedAttempts::Site site, uint32_t extent);
  // After an attempt at `site` failed here: an attempt at `other` fails here
  // too, as far (it would have begun with the read that failed).
  void share_failure(parser::FailedAttempts::Site site, parser::FailedAttempts::Site other);
  // Runs `read` (a grammar rule that starts at the current token) and,
  // inside an attempt, records its failure as a failure of `site` here, for
  // the attempts that later begin with the same rule at this token.
  // Outside attempts a failure ends the parse, and nothing is recorded.
  template <class F>
  auto remembering_failure(parser::FailedAttempts::Site site, F&& read);
  // `try_parse_ts` through `speculate_once`.
  template <class F>
  auto try_parse_ts_once(parser::FailedAttempts::Site site, F&& attempt);
  // `attempt`: `(Parser&) -> PResult<std::optional<bool>>`; only yes is kept.
  template <class F>
  PResult<bool> try_parse_ts_bool(F&& attempt);
  // After an attempt run on a `parser::Speculation` of its own has ended:
  // the nesting error it met, if it met the limit. Once no attempt is
  // running the error is handed over and no longer kept.
  std::optional<Error> too_deep_in_attempt() {
    if (!too_deep_in_attempt_) [[likely]]
      return std::nullopt;
    return hand_over_too_deep();
  }
  // Runs `op` (`(Parser&) -> PResult<T>`) as though no bracket were open (the
  // token-context stack cut down to its bottom entry); what was open is put
  // back whatever happens.
  template <class F>
  auto ts_in_no_context(F&& op);

  // ======================================================================
  // Grammar operations defined by the grammar files. Each group names the
  // file that defines it.
  // ======================================================================

  // ---- Expressions (expr.cpp, expr_ops.cpp) -----------------------------
  PResult<kuv_ast::Box<kuv_ast::Expr>> parse_expr();
  PResult<kuv_ast::Box<kuv_ast::Expr>> parse_assignment_expr();
  PResult<kuv_ast::Box<kuv_ast::Expr>> parse_assignment_expr_base();
  PResult<kuv_ast::Box<kuv_ast::Expr>> finish_assignment_expr(BytePosition start,
                                                              kuv_ast::Box<kuv_ast::Expr> left);
  void check_assign_target(const kuv_ast::Expr& expr, bool deny_call);
  PResult<kuv_ast::Box<kuv_ast::Expr>> parse_bin_expr();
  PResult<kuv_ast::Box<kuv_ast::Expr>> parse_bin_op_recursively(kuv_ast::Box<kuv_ast::Expr> left,
                                                                uint8_t min_prec);
  PResult<kuv_ast::Box<kuv_ast::Expr>> parse_unary_expr();
  PResult<kuv_ast::Box<kuv_ast::Expr>> parse_await_expr();
  PResult<bool> is_start_of_expr();
  PResult<kuv_ast::Box<kuv_ast::Expr>> parse_primary_expr();
  PResult<kuv_ast::Box<kuv_ast::Expr>> parse_lhs_expr();
  // `call_type_args`, when given, receives the type arguments that end the
  // expression when a call's `(` follows them (`f<T>(...)`, `a.b<T>(...)`):
  // they are read once, and the caller makes the call with them.
  PResult<kuv_ast::Box<kuv_ast::Expr>> parse_member_expr_or_new_expr(
      std::optional<kuv_ast::Box<kuv_ast::TsTypeParamInstantiation>>* call_type_args = nullptr);
  PResult<kuv_ast::Box<kuv_ast::Expr>> parse_subscripts(kuv_ast::Box<kuv_ast::Expr> callee,
                                                        bool no_call, bool no_computed_member);
  // The suffixes after `callee` (which starts at `start`) but computed
  // members, read by the general step one at a time: the names of
  // decorators and heritage lists.
  PResult<kuv_ast::Box<kuv_ast::Expr>> parse_subscript_chain(BytePosition start,
                                                             kuv_ast::Box<kuv_ast::Expr> callee,
                                                             bool no_call);
  PResult<std::vector<kuv_ast::ExprOrSpread>> parse_args(bool is_dynamic_import);
  PResult<kuv_ast::ExprOrSpread> parse_expr_or_spread();
  PResult<kuv_ast::Box<kuv_ast::Expr>> parse_paren_expr_or_arrow_fn(
      bool can_be_arrow, std::optional<SourceSpan> async_span);
  PResult<std::pair<std::vector<parser::expr::PatOrExprOrSpread>, std::optional<SourceSpan>>>
  parse_args_or_pats_inner();

  // ---- Templates (expr_tpl.cpp) -------------------------------------------
  PResult<kuv_ast::Tpl> parse_tpl(bool tagged);
  PResult<kuv_ast::TplElement> parse_tpl_element(bool tagged);
  PResult<kuv_ast::TaggedTpl> parse_tagged_tpl(
      kuv_ast::Box<kuv_ast::Expr> tag,
      std::optional<kuv_ast::Box<kuv_ast::TsTypeParamInstantiation>> type_params);

  // ---- Objects and property names (object.cpp) ----------------------------
  PResult<kuv_ast::Box<kuv_ast::Expr>> parse_object();
  PResult<kuv_ast::PropOrSpread> parse_object_prop();
  PResult<kuv_ast::PropName> parse_prop_name();

  // ---- Patterns and parameters (pat.cpp) ------------------------------------
  // `this_param`: the binding is a whole formal parameter, where TypeScript's
  // `this` parameter may stand; `this` names no other binding.
  PResult<kuv_ast::BindingIdent> parse_binding_ident(bool this_param = false);
  PResult<kuv_ast::Pat> parse_binding_pat_or_ident(bool this_param = false);
  PResult<kuv_ast::Pat> parse_binding_element(bool this_param = false);
  // Eats an accessibility or `readonly` word standing as a modifier, and
  // answers whether one stood there. Every parameter, type name and
  // property asks and nearly none has one: any other word is refused inline.
  PResult<bool> eat_any_ts_modifier() {
    const Token* token = input_.cur_token();
    if (token != nullptr && token->is_word()) {
      const Word& word = *token->word();
      if (!word.is_ident()) return false;
      const InternedStr& name = word.cow();
      if (!KnownWord("public").is(name) && !KnownWord("protected").is(name) &&
          !KnownWord("private").is(name) && !KnownWord("readonly").is(name)) {
        return false;
      }
    }
    return eat_any_ts_modifier_at();
  }
  // `eat_any_ts_modifier` past the inline test.
  PResult<bool> eat_any_ts_modifier_at();
  PResult<kuv_ast::Pat> parse_formal_param_pat();
  PResult<std::vector<kuv_ast::Param>> parse_formal_params();
  PResult<std::vector<kuv_ast::ParamOrTsParamProp>> parse_constructor_params();
  bool pat_is_valid_argument_in_strict(const kuv_ast::Pat& pat);
  PResult<kuv_ast::Pat> reparse_expr_as_pat(parser::expr::PatternRole role,
                                            kuv_ast::Box<kuv_ast::Expr> expr);
  PResult<std::vector<kuv_ast::Pat>> parse_paren_items_as_params(
      std::vector<parser::expr::PatOrExprOrSpread> items,
      const std::optional<SourceSpan>& trailing_comma);

  // ---- Statements (stmt.cpp, stmt_*.cpp) --------------------------------------
  // The item list of a module (`kuv_ast::ModuleItem`) or of a script or block
  // (`kuv_ast::Stmt`), up to `end` (left unconsumed) or the end of the input.
  template <class Item>
  PResult<std::vector<Item>> parse_block_body(bool allow_directives, bool top_level,
                                              std::optional<Token> end);
  // One item of a block body (a statement, or in a module an import or export).
  template <class Item>
  PResult<Item> parse_stmt_like(bool include_decl, bool top_level);
  // `decorators`: those read before the statement, handed on to the
  // declaration they belong to; null where none were.
  PResult<kuv_ast::Stmt> parse_stmt_internal(BytePosition start, bool include_decl, bool top_level,
                                             std::vector<kuv_ast::Decorator>* decorators);
  PResult<kuv_ast::BlockStmt> parse_block(bool allow_directives);
  PResult<kuv_ast::Stmt> parse_if_stmt();
  PResult<kuv_ast::Stmt> parse_return_stmt();
  PResult<kuv_ast::Stmt> parse_switch_stmt();
  PResult<kuv_ast::Stmt> parse_throw_stmt();
  PResult<kuv_ast::Stmt> parse_try_stmt();
  PResult<std::optional<kuv_ast::CatchClause>> parse_catch_clause();
  PResult<std::optional<kuv_ast::BlockStmt>> parse_finally_block();
  PResult<kuv_ast::Stmt> parse_do_stmt();
  PResult<kuv_ast::Stmt> parse_while_stmt();
  PResult<kuv_ast::Stmt> parse_with_stmt();
  PResult<kuv_ast::Stmt> parse_labelled_stmt(kuv_ast::Ident label);
  PResult<kuv_ast::Stmt> parse_for_stmt();
  PResult<kuv_ast::Box<kuv_ast::VarDecl>> parse_var_stmt(bool for_loop);
  PResult<kuv_ast::ModuleItem> parse_import();
  PResult<kuv_ast::ModuleItem> parse_export(std::vector<kuv_ast::Decorator> decorators);

  // ---- Functions and classes (class_and_fn.cpp) -----------------------------
  // The function-expression form; declarations and exports have their own.
  PResult<kuv_ast::Box<kuv_ast::Expr>> parse_fn(std::optional<BytePosition> start_of_output,
                                                std::optional<BytePosition> start_of_async,
                                                std::vector<kuv_ast::Decorator> decorators);
  PResult<kuv_ast::Box<kuv_ast::Expr>> parse_async_fn_expr();
  PResult<kuv_ast::Decl> parse_async_fn_decl(std::vector<kuv_ast::Decorator> decorators);
  PResult<std::optional<kuv_ast::Ident>> parse_maybe_opt_binding_ident(bool required);
  // `parse_params` is the parameter-list routine, run with `in_parameters`
  // set and `in_function` cleared.
  template <class P>
  PResult<kuv_ast::Box<kuv_ast::Function>> parse_fn_args_body(
      std::vector<kuv_ast::Decorator> decorators, BytePosition start, P&& parse_params,
      bool is_async, bool is_generator);
  // Arrow form: a block or an expression body.
  PResult<kuv_ast::BlockStmtOrExpr> parse_fn_body_arrow(bool is_async,
                                                        bool is_simple_parameter_list);
  // Block form: the body of a function, method or constructor.
  PResult<std::optional<kuv_ast::BlockStmt>> parse_fn_body_block(bool is_async, bool is_generator,
                                                                 bool is_simple_parameter_list);
  PResult<std::pair<std::optional<kuv_ast::Ident>, kuv_ast::Box<kuv_ast::Class>>> parse_class_inner(
      BytePosition class_start, std::vector<kuv_ast::Decorator> decorators, bool name_required);
  PResult<std::vector<kuv_ast::ClassMember>> parse_class_body();
  PResult<kuv_ast::ClassMember> parse_static_block(BytePosition start);
  // The decorators in front of a statement, class, member or parameter.
  // Every statement and every identifier or class expression asks, and
  // nearly none has any: without an `@` the empty list is made inline.
  PResult<std::vector<kuv_ast::Decorator>> parse_decorators(bool allow_export) {
    if (!is(TokenKind::At)) [[likely]]
      return std::vector<kuv_ast::Decorator>();
    return parse_decorators_at(allow_export);
  }
  // `parse_decorators` into a list the caller holds, left as it is without an
  // `@`: the common empty list is not moved out of a result.
  PResult<void> parse_decorators_into(std::vector<kuv_ast::Decorator>& out, bool allow_export) {
    if (!is(TokenKind::At)) [[likely]]
      return {};
    PResult<std::vector<kuv_ast::Decorator>> read = parse_decorators_at(allow_export);
    if (!read) return std::unexpected(std::move(read.error()));
    out = std::move(*read);
    return {};
  }
  // `parse_decorators` at an `@`.
  PResult<std::vector<kuv_ast::Decorator>> parse_decorators_at(bool allow_export);
  PResult<std::optional<kuv_ast::Accessibility>> parse_access_modifier();
  // Reads `word` again while it stands as a modifier, reporting each repeat;
  // the modifier counts once.
  PResult<void> eat_repeated_modifier(KnownWord word);

  // ---- TypeScript (typescript*.cpp) --------------------------------------------
  PResult<std::optional<kuv_ast::Box<kuv_ast::ArrowExpr>>> try_parse_ts_generic_async_arrow_fn(
      BytePosition start);
  PResult<kuv_ast::Box<kuv_ast::TsType>> parse_ts_type();
  PResult<kuv_ast::Box<kuv_ast::TsType>> next_then_parse_ts_type();
  PResult<kuv_ast::Box<kuv_ast::TsType>> parse_ts_non_conditional_type();
  PResult<kuv_ast::Box<kuv_ast::TsType>> parse_ts_intersection_type_or_higher();
  PResult<kuv_ast::Box<kuv_ast::TsType>> parse_ts_type_operator_or_higher();
  PResult<kuv_ast::Box<kuv_ast::TsType>> parse_ts_non_array_type();
  // `parse_ts_non_array_type` where no plain type name starts the type
  // (`asserts this`, a literal, an object, mapped, tuple, parenthesized,
  // `this`, `typeof` or import type, or an error): out of line, so the
  // common path keeps a small frame.
  [[gnu::noinline]] PResult<kuv_ast::Box<kuv_ast::TsType>> parse_ts_non_array_type_slow();
  PResult<kuv_ast::Box<kuv_ast::TsTypeParamInstantiation>> parse_ts_type_args();
  // `parse_ts_type_args` without recording its failure.
  PResult<kuv_ast::Box<kuv_ast::TsTypeParamInstantiation>> read_ts_type_args();
  PResult<kuv_ast::Box<kuv_ast::TsTypeParamDecl>> parse_ts_type_params(bool permit_in_out,
                                                                       bool permit_const);
  PResult<std::optional<kuv_ast::Box<kuv_ast::TsTypeParamDecl>>> try_parse_ts_type_params(
      bool permit_in_out, bool permit_const);
  PResult<kuv_ast::Box<kuv_ast::TsTypeAnn>> parse_ts_type_ann(bool eat_colon, BytePosition start);
  PResult<std::optional<kuv_ast::Box<kuv_ast::TsTypeAnn>>> try_parse_ts_type_ann();
  // `return_token` is the token kind that introduces the annotation (`:` or
  // `=>`).
  PResult<kuv_ast::Box<kuv_ast::TsTypeAnn>> parse_ts_type_or_type_predicate_ann(
      TokenKind return_token);
  PResult<std::optional<kuv_ast::Box<kuv_ast::TsTypeAnn>>>
  try_parse_ts_type_or_type_predicate_ann();
  PResult<std::optional<kuv_ast::Box<kuv_ast::TsType>>> eat_then_parse_ts_type(TokenKind kind);
  PResult<kuv_ast::Box<kuv_ast::TsType>> expect_then_parse_ts_type(TokenKind kind);
  // The consumed modifier (one of `allowed`), or none. The words are told
  // apart by their interned texts, not by their spelling.
  PResult<std::optional<KnownWord>> parse_ts_modifier(std::span<const KnownWord> allowed,
                                                      bool stop_on_start_of_class_static_block);
  PResult<std::vector<kuv_ast::TsExprWithTypeArgs>> parse_ts_delimited_list_inner();
  PResult<kuv_ast::TsFnOrConstructorType> parse_ts_fn_or_constructor_type(bool is_fn_type);
  PResult<std::vector<kuv_ast::TsTypeElement>> parse_ts_object_type_members();
  PResult<void> parse_ts_type_member_semicolon();
  // `[name: T]: U` at the current `[`, or none when the bracket opens a
  // computed key; serves type members and class bodies alike.
  PResult<std::optional<kuv_ast::TsIndexSignature>> try_parse_ts_index_signature(BytePosition start,
                                                                                 bool readonly,
                                                                                 bool is_static);
  PResult<kuv_ast::Box<kuv_ast::TsType>> parse_ts_type_ref();
  PResult<kuv_ast::TsEntityName> parse_ts_entity_name(bool allow_reserved_words);
  PResult<kuv_ast::TsThisType> parse_ts_this_type_node();
  PResult<kuv_ast::TsTypeQuery> parse_ts_type_query();
  PResult<kuv_ast::TsImportType> parse_ts_import_type();
  PResult<kuv_ast::TsMappedType> parse_ts_mapped_type();
  PResult<std::vector<kuv_ast::TsFnParam>> parse_ts_binding_list_for_signature();
  PResult<std::optional<kuv_ast::Decl>> parse_ts_expr_stmt(
      std::vector<kuv_ast::Decorator> decorators, kuv_ast::Ident expr);
  PResult<std::optional<kuv_ast::Decl>> parse_ts_decl(BytePosition start,
                                                      std::vector<kuv_ast::Decorator> decorators,
                                                      InternedStr value, bool next);
  PResult<std::optional<kuv_ast::Decl>> try_parse_ts_export_decl(
      std::vector<kuv_ast::Decorator> decorators, InternedStr value);
  PResult<kuv_ast::Box<kuv_ast::TsEnumDecl>> parse_ts_enum_decl(BytePosition start, bool is_const);
  PResult<kuv_ast::Box<kuv_ast::TsInterfaceDecl>> parse_ts_interface_decl(BytePosition start);
  PResult<kuv_ast::ModuleDecl> parse_ts_import_equals_decl(BytePosition start);

  // ---- JSX (jsx.cpp) ------------------------------------------------------
  // At a JSX tag start or a `<`: the element or fragment as an expression.
  PResult<kuv_ast::Box<kuv_ast::Expr>> parse_jsx_element();
  PResult<JSXElementOrFragment> parse_jsx_element_at(BytePosition start);
  // After the `<`; after the `</`.
  PResult<JSXOpeningElementOrFragment> parse_jsx_opening_element_at(BytePosition start);
  PResult<JSXClosingElementOrFragment> parse_jsx_closing_element_at(BytePosition start);
  PResult<kuv_ast::JSXElementName> parse_jsx_element_name();
  PResult<kuv_ast::JSXAttrName> parse_jsx_namespaced_name();
  PResult<kuv_ast::Ident> parse_jsx_ident();
  PResult<kuv_ast::JSXExprContainer> parse_jsx_expr_container();
  PResult<kuv_ast::JSXText> parse_jsx_text();

  // The node cursor of the thread that made the parser (a parser, like its
  // lexer, is used on that thread only), where the grammar's expression and
  // type boxes are made: held here, it is a field's load instead of a
  // thread-local lookup (a call in a loaded module) in every function that
  // makes a node.
  kuv_ast::detail::RegionCursor& node_cursor() { return *node_cursor_; }

 private:
  explicit Parser(Lexer lexer);

  // The recording step shared by `emit_err` and `emit_error`.
  void record(Error error);
  // The rare paths of the inline token tests: the current token is missing
  // or a lexing error; `Expected` for the `expect` family.
  PResult<const Token*> cur_required_slow();
  std::unexpected<Error> expected_failure(std::string_view expected);
  // Consumes a token the caller has just matched (always true). Inline: the
  // match has already loaded the token, so this is two stores.
  bool consume() {
    input_.advance();
    return true;
  }

  friend class parser::Speculation;
  friend class HeightScope;
  friend class ChainLinks;

  parser::FailedAttempts::Run open_remembered_run(parser::FailedAttempts::Site site);
  std::optional<Error> hand_over_too_deep();

  parser::State state_;
  kuv_ast::detail::RegionCursor* node_cursor_ = &kuv_ast::detail::tl_region;
  Buffer input_;
  uint32_t depth_ = 0;
  // The deepest level reached since the construct being measured began (see
  // `HeightScope`): a construct read at depth d makes a tree at most
  // `peak_ - d` levels high. Never below `depth_`.
  uint32_t peak_ = 0;
  // A speculative attempt is running on this parser: its lexer keeps its
  // comments instead of delivering them.
  bool speculative_ = false;
  // The nesting error met inside the running attempts, which ends the parse
  // whatever the grammar inside them makes of it.
  std::unique_ptr<Error> too_deep_in_attempt_;
};

// Measures the construct read while it lives from the current depth, so that
// a chain that follows it counts the construct's own height and not that of
// what was read before it; the enclosing construct's peak takes in what this
// one reached.
class [[nodiscard]] HeightScope {
 public:
  explicit HeightScope(Parser& parser)
      : parser_(parser), outer_(std::exchange(parser.peak_, parser.depth_)) {}
  ~HeightScope() { parser_.peak_ = std::max(parser_.peak_, outer_); }
  HeightScope(const HeightScope&) = delete;
  HeightScope& operator=(const HeightScope&) = delete;

 private:
  Parser& parser_;
  uint32_t outer_;
};

// The links of a chain read in a loop.
//
// `Counted` chains (`T[]`, `T[K]`, the JSX tag name `a.b.c`) are counted
// against the nesting limit as the finished tree nests them: each link wraps
// the chain before it, so the last link is the root, and what link i reads
// (an index type) ends up below every link after it. Link i's parts are read
// one level below link i-1's (at start + i); if they reach e_i levels below
// that, they end N - i + e_i levels below the chain's root. With the first
// operand's height as e_0, the chain's height is N + max(0, e_i - i over all
// i), and the chain fails once its start depth plus that height passes the
// limit (at the token after the link that passes it); afterwards the peak is
// the chain's top, so that an enclosing counted chain counts it likewise.
//
// `Uncounted` chains (member accesses, calls, indexes, `!`, optional links,
// tagged templates, `as` and `satisfies`): the links themselves take no
// level, since every walk over such a spine is safe at any length; what a
// link holds (arguments, an index, a type) is read one level below the
// chain's start, so brackets nested inside links still count.
class [[nodiscard]] ChainLinks {
 public:
  enum class Order : uint8_t { Counted, Uncounted };

  explicit ChainLinks(Parser& parser, Order order)
      : parser_(parser),
        start_(parser.depth_),
        reach_(static_cast<int64_t>(parser.peak_) - parser.depth_),
        order_(order) {}
  ~ChainLinks() {
    parser_.depth_ = start_;
    if (order_ == Order::Counted) parser_.peak_ = start_ + height();
  }
  ChainLinks(const ChainLinks&) = delete;
  ChainLinks& operator=(const ChainLinks&) = delete;

  // Before the next link's parts are read.
  void begin_link() {
    if (order_ == Order::Uncounted) {
      parser_.depth_ = start_ + 1;
      parser_.peak_ = std::max(parser_.peak_, parser_.depth_);
      return;
    }
    parser_.depth_ = start_ + static_cast<uint32_t>(links_) + 1;
    outer_peak_ = std::exchange(parser_.peak_, parser_.depth_);
  }
  // The link begun is read; `made`: it wrapped the chain (a step that ends
  // the chain may have or not). Fails at the current token once a counted
  // chain is too high.
  PResult<void> end_link(bool made = true) {
    if (order_ == Order::Uncounted) {
      parser_.depth_ = start_;
      return {};
    }
    if (made) {
      ++links_;
      reach_ = std::max(reach_, static_cast<int64_t>(parser_.peak_) - start_ - 2 * links_);
    }
    parser_.peak_ = std::max(parser_.peak_, outer_peak_);
    if (start_ + height() > kMaxNestingDepth) [[unlikely]]
      return std::unexpected(parser_.nesting_too_deep());
    return {};
  }

 private:
  int64_t height() const { return links_ + std::max<int64_t>(0, reach_); }

  Parser& parser_;
  uint32_t start_;
  int64_t links_ = 0;
  int64_t reach_;
  uint32_t outer_peak_ = 0;
  Order order_;
};

// ---- Expression helpers --------------------------------------------------

struct ExprExt {
  // Whether `expr` may be the target of a simple assignment or update.
  static bool is_valid_simple_assignment_target(const kuv_ast::Expr& expr, bool strict);
};

inline WithCtx::WithCtx(Parser& parser, Context ctx) : parser_(parser), saved_(parser.ctx()) {
  parser_.input().iter().switch_ctx(ctx);
}

inline WithCtx::~WithCtx() { parser_.input().iter().switch_ctx(saved_); }

// ---- Speculation ---------------------------------------------------------

namespace parser {

// One speculative attempt, run on the parser itself from a checkpoint: its
// errors go into lists of their own, it delivers no comments, and it shares
// the trailing-comma table under a rollback mark. `commit` keeps what the
// attempt did; otherwise the destructor puts the checkpoint back and undoes
// what the attempt wrote to shared tables.
class Speculation {
 public:
  explicit Speculation(Parser& parser);
  ~Speculation();
  Speculation(const Speculation&) = delete;
  Speculation& operator=(const Speculation&) = delete;

  Parser& parser() { return parser_; }
  void commit();

  // What the attempt may change, as it was when the attempt began. It lives
  // outside the attempt's stack frame: attempts stand in recursive grammar
  // functions, whose frames must stay small for deeply nested input.
  struct Checkpoint;

 private:
  Parser& parser_;
  Checkpoint* saved_;
  bool committed_ = false;
};

template <class R>
struct OptionalValue;
template <class T>
struct OptionalValue<PResult<std::optional<T>>> {
  using type = T;
};

}  // namespace parser

template <class F>
auto Parser::speculate(F&& attempt) {
  using R = std::invoke_result_t<F&, Parser&>;
  using T = typename parser::OptionalValue<R>::type;
  PResult<std::optional<T>> value;
  {
    parser::Speculation scope(*this);
    R result = attempt(scope.parser());
    if (result && *result && !too_deep_in_attempt_) {
      value->emplace(std::move(**result));
      scope.commit();
    }
  }
  if (std::optional<Error> too_deep = too_deep_in_attempt()) [[unlikely]]
    return PResult<std::optional<T>>(std::unexpect, std::move(*too_deep));
  return value;
}

template <class F>
auto Parser::speculate_once(parser::FailedAttempts::Site site, F&& attempt) {
  using R = std::invoke_result_t<F&, Parser&>;
  using T = typename parser::OptionalValue<R>::type;
  if (known_to_fail(site)) return PResult<std::optional<T>>();
  const uint32_t depth = depth_;
  parser::FailedAttempts& failed = state_.failed_attempts;
  const uint32_t outer_deepest = failed.deepest();
  failed.set_deepest(depth);
  PResult<std::optional<T>> value = speculate(std::forward<F>(attempt));
  const uint32_t reached = failed.deepest();
  failed.set_deepest(std::max(outer_deepest, reached));
  // An abandoned attempt has put the parser back where it started; one
  // that met the limit has ended the parse.
  if (value && !*value) remember_failure(site, reached - depth);
  return value;
}

template <class F>
auto Parser::remembering_failure(parser::FailedAttempts::Site site, F&& read) {
  if (!speculative_) [[likely]]
    return read(*this);
  const parser::FailedAttempts::Run run = open_remembered_run(site);
  auto result = read(*this);
  state_.failed_attempts.close_run(run, !result, kMaxNestingDepth);
  return result;
}

template <class F>
auto Parser::try_parse_ts(F&& attempt) {
  using R = std::invoke_result_t<F&, Parser&>;
  using T = typename parser::OptionalValue<R>::type;
  if (!syntax().typescript()) return PResult<std::optional<T>>();
  return speculate(std::forward<F>(attempt));
}

template <class F>
auto Parser::try_parse_ts_once(parser::FailedAttempts::Site site, F&& attempt) {
  using R = std::invoke_result_t<F&, Parser&>;
  using T = typename parser::OptionalValue<R>::type;
  if (!syntax().typescript()) return PResult<std::optional<T>>();
  return speculate_once(site, std::forward<F>(attempt));
}

template <class F>
PResult<bool> Parser::try_parse_ts_bool(F&& attempt) {
  if (!syntax().typescript()) return false;
  bool kept = false;
  {
    parser::Speculation scope(*this);
    PResult<std::optional<bool>> result = attempt(scope.parser());
    kept = result && *result && **result && !too_deep_in_attempt_;
    if (kept) scope.commit();
  }
  if (std::optional<Error> too_deep = too_deep_in_attempt()) [[unlikely]]
    return std::unexpected(std::move(*too_deep));
  return kept;
}

template <class F>
auto Parser::ts_in_no_context(F&& op) {
  Lexer::SavedBrackets saved = input_.iter().enter_bracket_free();
  auto result = op(*this);
  input_.iter().restore_brackets(std::move(saved));
  return result;
}

}  // namespace kuv_parser

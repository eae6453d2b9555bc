#include "kuv_kotlin_codegen/helpers.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "kuv_common/number_text.hpp"
#include "kuv_common/utf8.hpp"

namespace kuv_kotlin_codegen {

namespace {

using namespace kuv_ast;

void append_u_escape(std::string& out, uint32_t unit) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "\\u%04X", unit & 0xFFFF);
  out += buf;
}

// Appends `c` the way a Kotlin string literal ("...") holds it.
void append_escaped(std::string& out, char32_t c) {
  switch (c) {
    case '\\':
      out += "\\\\";
      return;
    case '"':
      out += "\\\"";
      return;
    case '$':
      out += "\\$";
      return;
    case '\n':
      out += "\\n";
      return;
    case '\r':
      out += "\\r";
      return;
    case '\t':
      out += "\\t";
      return;
    case '\b':
      out += "\\b";
      return;
    default:
      break;
  }
  if (c < 0x20 || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF)) {
    append_u_escape(out, c);
  } else {
    kuv_common::append_utf8(out, c);
  }
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The lexer keeps an escape of a lone surrogate as its text, `\uD83D` or
// `\u{D83D}`. At `text[i] == '\\'`: the surrogate and the escape's length.
std::optional<std::pair<uint32_t, size_t>> lone_surrogate_escape(std::string_view text, size_t i) {
  if (i + 1 >= text.size() || text[i + 1] != 'u') return std::nullopt;
  const bool braces = i + 2 < text.size() && text[i + 2] == '{';
  size_t j = i + (braces ? 3 : 2);
  uint32_t value = 0;
  size_t digits = 0;
  while (j < text.size() && digits < (braces ? 6u : 4u) && hex_value(text[j]) >= 0) {
    value = value * 16 + static_cast<uint32_t>(hex_value(text[j]));
    ++j;
    ++digits;
  }
  if (digits == 0 || (!braces && digits != 4)) return std::nullopt;
  if (braces) {
    if (j >= text.size() || text[j] != '}') return std::nullopt;
    ++j;
  }
  if (value < 0xD800 || value > 0xDFFF) return std::nullopt;
  return std::pair{value, j - i};
}

std::string quote(std::string_view text, bool surrogate_markers) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  size_t i = 0;
  while (i < text.size()) {
    if (surrogate_markers && text[i] == '\\') {
      if (const auto lone = lone_surrogate_escape(text, i)) {
        append_u_escape(out, lone->first);
        i += lone->second;
        continue;
      }
    }
    const auto ch = kuv_common::decode_utf8(text, i);
    append_escaped(out, ch.ok ? ch.c : kuv_common::kReplacementChar);
    i += ch.len;
  }
  out += '"';
  return out;
}

// A Kotlin raw string cannot hold these as themselves: they go into a
// `${"..."}` hole.
bool needs_hole(char32_t c) {
  return (c < 0x20 && c != '\n' && c != '\t') || c == 0x7F || (c >= 0xD800 && c <= 0xDFFF);
}

// Appends one character of a template's value to raw-string text.
struct RawStringText {
  std::string& out;
  bool ascii_only;
  int quote_run = 0;  // quotes written as themselves just before

  void hole(char32_t c) {
    out += "${\"";
    if (c > 0xFFFF) {
      const char32_t v = c - 0x10000;
      append_u_escape(out, 0xD800 + (v >> 10));
      append_u_escape(out, 0xDC00 + (v & 0x3FF));
    } else if (c >= 0x80) {
      append_u_escape(out, c);
    } else {
      append_escaped(out, c);
    }
    out += "\"}";
    quote_run = 0;
  }

  void put(char32_t c) {
    if (c == '$') {
      out += "${'$'}";
      quote_run = 0;
    } else if (c == '"') {
      // A third quote in a row would end the raw string.
      if (quote_run == 2) {
        out += "${'\"'}";
        quote_run = 0;
      } else {
        out += '"';
        ++quote_run;
      }
    } else if (needs_hole(c) || (ascii_only && c >= 0x80)) {
      hole(c);
    } else {
      kuv_common::append_utf8(out, c);
      quote_run = 0;
    }
  }
};

}  // namespace

std::string get_quoted_utf16(std::string_view text, kuv_ast::EsVersion /*target*/) {
  return quote(text, true);
}

std::string get_double_quoted(std::string_view text) { return quote(text, false); }

std::string get_template_element_from_raw(std::string_view raw, bool ascii_only) {
  std::string out;
  out.reserve(raw.size());
  RawStringText sink{.out = out, .ascii_only = ascii_only};
  size_t i = 0;
  auto next = [&]() -> char32_t {
    const auto ch = kuv_common::decode_utf8(raw, i);
    i += ch.len;
    return ch.ok ? ch.c : kuv_common::kReplacementChar;
  };
  // `count` hexadecimal digits (exactly), or nullopt without consuming.
  auto hex_digits = [&](size_t count) -> std::optional<uint32_t> {
    if (i + count > raw.size()) return std::nullopt;
    uint32_t v = 0;
    for (size_t k = 0; k < count; ++k) {
      const int d = hex_value(raw[i + k]);
      if (d < 0) return std::nullopt;
      v = v * 16 + static_cast<uint32_t>(d);
    }
    i += count;
    return v;
  };
  while (i < raw.size()) {
    char32_t c = next();
    if (c == '\r') {
      // The template's value normalizes CR and CR LF to LF.
      if (i < raw.size() && raw[i] == '\n') ++i;
      sink.put('\n');
      continue;
    }
    if (c != '\\') {
      sink.put(c);
      continue;
    }
    if (i >= raw.size()) {
      sink.put('\\');
      break;
    }
    c = next();
    switch (c) {
      case 'n':
        sink.put('\n');
        break;
      case 't':
        sink.put('\t');
        break;
      case 'r':
        sink.put('\r');
        break;
      case 'b':
        sink.put('\b');
        break;
      case 'f':
        sink.put('\f');
        break;
      case 'v':
        sink.put('\v');
        break;
      case '0':
        sink.put(U'\0');
        break;
      // Line continuations stand for nothing.
      case '\r':
        if (i < raw.size() && raw[i] == '\n') ++i;
        break;
      case '\n':
      case 0x2028:
      case 0x2029:
        break;
      case 'x':
        if (const auto v = hex_digits(2)) {
          sink.put(*v);
        } else {
          sink.put('x');
        }
        break;
      case 'u': {
        std::optional<uint32_t> v;
        if (i < raw.size() && raw[i] == '{') {
          const size_t close = raw.find('}', i);
          if (close != std::string_view::npos && close > i + 1 && close - i - 1 <= 6) {
            ++i;
            v = hex_digits(close - i);
            if (v) ++i;  // the `}`
          }
        } else {
          v = hex_digits(4);
          // A surrogate pair written as two escapes is one character.
          if (v && *v >= 0xD800 && *v <= 0xDBFF && i + 6 <= raw.size() && raw[i] == '\\' &&
              raw[i + 1] == 'u') {
            const size_t save = i;
            i += 2;
            const auto low = hex_digits(4);
            if (low && *low >= 0xDC00 && *low <= 0xDFFF) {
              v = 0x10000 + ((*v - 0xD800) << 10) + (*low - 0xDC00);
            } else {
              i = save;
            }
          }
        }
        if (v && *v <= 0x10FFFF) {
          sink.put(*v);
        } else {
          sink.put('u');
        }
        break;
      }
      default:
        // `\\`, `` \` ``, `\$`, `\{`, `\'`, `\"` and every other escaped
        // character stand for the character itself.
        sink.put(c);
        break;
    }
  }
  return out;
}

std::string handle_invalid_unicodes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\0') ++i;
  }
  return out;
}

std::string minify_number(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-Infinity" : "Infinity";
  std::array<char, 64> buf;
  auto [end, ec] = std::to_chars(buf.data(), buf.data() + buf.size(), value);
  std::string text(buf.data(), end);
  // Integral values within the 64-bit range: hexadecimal when shorter. The
  // bound is checked before the cast, which is undefined out of range.
  if (std::trunc(value) == value && std::fabs(value) < 9223372036854775808.0) {
    const auto magnitude = static_cast<uint64_t>(std::fabs(value));
    char hex[32];
    std::snprintf(hex, sizeof hex, "%s0x%llx", value < 0 ? "-" : "",
                  static_cast<unsigned long long>(magnitude));
    if (std::string_view(hex).size() < text.size()) text = hex;
  }
  if (text.starts_with("0.")) {
    text.erase(0, 1);
  } else if (text.starts_with("-0.")) {
    text.erase(1, 1);
  }
  size_t zeros = 0;
  while (zeros < text.size() && text[text.size() - 1 - zeros] == '0') ++zeros;
  if (zeros >= 3 && text.find_first_of(".ex") == std::string::npos) {
    text.resize(text.size() - zeros);
    text += "e" + std::to_string(zeros);
  }
  return text;
}

bool is_kotlin_hard_keyword(std::string_view name) {
  static constexpr std::array<std::string_view, 28> kWords = {
      "as",     "break",     "class",  "continue", "do",        "else",  "false",
      "for",    "fun",       "if",     "in",       "interface", "is",    "null",
      "object", "package",   "return", "super",    "this",      "throw", "true",
      "try",    "typealias", "typeof", "val",      "var",       "when",  "while"};
  for (const std::string_view w : kWords) {
    if (w == name) return true;
  }
  return false;
}

// ---- spacing tests ----

bool starts_with_alpha_num(const Expr& e) {
  const Expr* cur = &e;
  while (true) {
    switch (cur->kind()) {
      case Expr::Kind::Array:
      case Expr::Kind::Object:
      case Expr::Kind::Tpl:
      case Expr::Kind::Paren:
      case Expr::Kind::JSXEmpty:
      case Expr::Kind::JSXElement:
      case Expr::Kind::JSXFragment:
      case Expr::Kind::TsTypeAssertion:
      case Expr::Kind::PrivateName:
        return false;
      case Expr::Kind::Unary: {
        const auto op = std::get<UnaryExpr>(*cur).op;
        return op == UnaryOp::TypeOf || op == UnaryOp::Void || op == UnaryOp::Delete;
      }
      case Expr::Kind::Update: {
        const auto& u = std::get<UpdateExpr>(*cur);
        if (u.prefix) return false;
        cur = &*u.arg;
        break;
      }
      case Expr::Kind::Bin:
        cur = &*std::get<BinExpr>(*cur).left;
        break;
      case Expr::Kind::Cond:
        cur = &*std::get<CondExpr>(*cur).test;
        break;
      case Expr::Kind::Assign: {
        const auto& left = std::get<AssignExpr>(*cur).left;
        if (const auto* expr = std::get_if<Box<Expr>>(&left)) {
          cur = &**expr;
          break;
        }
        return starts_with_alpha_num(*std::get<Box<Pat>>(left));
      }
      case Expr::Kind::Member:
        cur = &*std::get<MemberExpr>(*cur).obj;
        break;
      case Expr::Kind::TaggedTpl:
        cur = &*std::get<TaggedTpl>(*cur).tag;
        break;
      case Expr::Kind::TsNonNull:
        cur = &*std::get<TsNonNullExpr>(*cur).expr;
        break;
      case Expr::Kind::TsAs:
        cur = &*std::get<TsAsExpr>(*cur).expr;
        break;
      case Expr::Kind::TsConstAssertion:
        cur = &*std::get<TsConstAssertion>(*cur).expr;
        break;
      case Expr::Kind::TsInstantiation:
        cur = &*std::get<TsInstantiation>(*cur).expr;
        break;
      case Expr::Kind::TsSatisfies:
        cur = &*std::get<TsSatisfiesExpr>(*cur).expr;
        break;
      case Expr::Kind::OptChain: {
        const auto& base = std::get<OptChainExpr>(*cur).base;
        if (const auto* m = std::get_if<MemberExpr>(&base)) {
          cur = &*m->obj;
        } else {
          cur = &*std::get<OptCall>(base).callee;
        }
        break;
      }
      case Expr::Kind::Call: {
        const auto& callee = std::get<CallExpr>(*cur).callee;
        if (const auto* expr = std::get_if<Box<Expr>>(&callee)) {
          cur = &**expr;
          break;
        }
        return true;
      }
      case Expr::Kind::Seq: {
        const auto& exprs = std::get<SeqExpr>(*cur).exprs;
        if (exprs.empty()) return false;
        cur = &*exprs.front();
        break;
      }
      case Expr::Kind::Lit: {
        const auto kind = std::get<Lit>(*cur).kind();
        return kind != Lit::Kind::Str && kind != Lit::Kind::Regex && kind != Lit::Kind::JSXText;
      }
      case Expr::Kind::Arrow: {
        const auto& arrow = std::get<ArrowExpr>(*cur);
        if (arrow.is_async) return true;
        return arrow.params.size() == 1 && starts_with_alpha_num(arrow.params.front());
      }
      default:
        return true;
    }
  }
}

bool starts_with_alpha_num(const Pat& p) {
  const Pat* cur = &p;
  while (true) {
    switch (cur->kind()) {
      case Pat::Kind::Assign:
        cur = &*std::get<AssignPat>(*cur).left;
        break;
      case Pat::Kind::Ident:
      case Pat::Kind::Invalid:
        return true;
      case Pat::Kind::Expr:
        return starts_with_alpha_num(*std::get<Box<Expr>>(*cur));
      default:
        return false;
    }
  }
}

bool starts_with_alpha_num(const Stmt& s) {
  switch (s.kind()) {
    case Stmt::Kind::Block:
    case Stmt::Kind::Empty:
      return false;
    case Stmt::Kind::Expr:
      return starts_with_alpha_num(*std::get<ExprStmt>(s).expr);
    default:
      return true;
  }
}

bool starts_with_alpha_num(const PropName& n) {
  return n.kind() == PropName::Kind::Ident || n.kind() == PropName::Kind::Num ||
         n.kind() == PropName::Kind::BigInt;
}

bool ends_with_alpha_num(const Expr& e) {
  switch (e.kind()) {
    case Expr::Kind::Array:
    case Expr::Kind::Object:
    case Expr::Kind::Paren:
      return false;
    case Expr::Kind::Member:
      return std::get<MemberExpr>(e).prop.kind() != MemberProp::Kind::Computed;
    case Expr::Kind::Lit:
      return std::get<Lit>(e).kind() != Lit::Kind::Str;
    default:
      return true;
  }
}

bool ends_with_alpha_num(const Pat& p) {
  const Pat* cur = &p;
  while (true) {
    switch (cur->kind()) {
      case Pat::Kind::Array:
      case Pat::Kind::Object:
        return false;
      case Pat::Kind::Rest:
        cur = &*std::get<RestPat>(*cur).arg;
        break;
      case Pat::Kind::Assign:
        return ends_with_alpha_num(*std::get<AssignPat>(*cur).right);
      case Pat::Kind::Expr:
        return ends_with_alpha_num(*std::get<Box<Expr>>(*cur));
      default:
        return true;
    }
  }
}

bool ends_with_alpha_num(const VarDeclOrPat& h) {
  if (const auto* pat = std::get_if<Box<Pat>>(&h)) return ends_with_alpha_num(**pat);
  const auto& decls = std::get<Box<VarDecl>>(h)->decls;
  if (decls.empty()) return true;
  const auto& last = decls.back();
  return last.init ? ends_with_alpha_num(**last.init) : ends_with_alpha_num(last.name);
}

namespace {

bool is_negative_number(const Expr& e) {
  const auto* lit = std::get_if<Lit>(&e);
  if (lit == nullptr) return false;
  const auto* num = std::get_if<Number>(lit);
  return num != nullptr && std::signbit(num->value);
}

}  // namespace

bool should_emit_whitespace_before_operand(const UnaryExpr& unary) {
  const Expr& arg = *unary.arg;
  switch (unary.op) {
    case UnaryOp::TypeOf:
    case UnaryOp::Void:
    case UnaryOp::Delete:
      return starts_with_alpha_num(arg);
    default:
      break;
  }
  if (const auto* inner = std::get_if<UnaryExpr>(&arg)) {
    if ((unary.op == UnaryOp::Minus && inner->op == UnaryOp::Minus) ||
        (unary.op == UnaryOp::Plus && inner->op == UnaryOp::Plus))
      return true;
  }
  if (const auto* update = std::get_if<UpdateExpr>(&arg)) {
    if (update->prefix && ((unary.op == UnaryOp::Minus && update->op == UpdateOp::MinusMinus) ||
                           (unary.op == UnaryOp::Plus && update->op == UpdateOp::PlusPlus)))
      return true;
  }
  return unary.op == UnaryOp::Minus && is_negative_number(arg);
}

bool require_space_before_rhs(const Expr& rhs, BinaryOp op) {
  const Expr* cur = &rhs;
  while (const auto* bin = std::get_if<BinExpr>(cur)) cur = &*bin->left;
  const bool sub = op == BinaryOp::Sub;
  const bool add = op == BinaryOp::Add;
  if (sub && is_negative_number(*cur)) return true;
  if (const auto* update = std::get_if<UpdateExpr>(cur)) {
    return update->prefix && ((sub && update->op == UpdateOp::MinusMinus) ||
                              (add && update->op == UpdateOp::PlusPlus));
  }
  if (const auto* unary = std::get_if<UnaryExpr>(cur)) {
    if ((sub && unary->op == UnaryOp::Minus) || (add && unary->op == UnaryOp::Plus)) return true;
    if (unary->op == UnaryOp::Bang && (op == BinaryOp::Lt || op == BinaryOp::LShift)) {
      const auto* inner = std::get_if<UpdateExpr>(&*unary->arg);
      return inner != nullptr && inner->prefix && inner->op == UpdateOp::MinusMinus;
    }
  }
  return false;
}

bool is_empty_comments(kuv_common::SourceSpan span, const kuv_common::CommentStore* comments) {
  return span.is_dummy() || span.lo.value >= 0xFFFEFFFF || comments == nullptr ||
         !comments->has_leading(span.hi - 1);
}

bool is_bin_bit_op(std::string_view op) {
  return op == "&" || op == "|" || op == "^" || op == "<<" || op == ">>" || op == ">>>";
}

bool is_assign_bit_op(std::string_view op) {
  return op == "&=" || op == "|=" || op == "^=" || op == "<<=" || op == ">>=" || op == ">>>=";
}

bool is_ignore_decorator(const Decorator& decorator) {
  const auto* ident = std::get_if<Ident>(&*decorator.expr);
  return ident != nullptr && ident->sym.view() == "throws";
}

// A quoted Kotlin string with every character outside ASCII as `\uXXXX`
// (a pair of them above U+FFFF); the escapes already present stay.
std::string ascii_only_escapes(std::string_view quoted) {
  std::string out;
  out.reserve(quoted.size());
  size_t i = 0;
  while (i < quoted.size()) {
    const auto b = static_cast<unsigned char>(quoted[i]);
    if (b < 0x80) {
      out += quoted[i++];
      continue;
    }
    const auto ch = kuv_common::decode_utf8(quoted, i);
    const char32_t c = ch.ok ? ch.c : kuv_common::kReplacementChar;
    i += ch.len;
    if (c > 0xFFFF) {
      const char32_t v = c - 0x10000;
      append_u_escape(out, 0xD800 + (v >> 10));
      append_u_escape(out, 0xDC00 + (v & 0x3FF));
    } else {
      append_u_escape(out, c);
    }
  }
  return out;
}

}  // namespace kuv_kotlin_codegen

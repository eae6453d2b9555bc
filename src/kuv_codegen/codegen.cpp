/*
 * Supports printing a syntax tree back to JavaScript and TypeScript text. The sink appends pieces
 * to one output string and keeps a running line and column, counted in UTF-16 units, so that
 * source positions can be paired with output locations. Line and column are kept up only while a
 * position list is attached, and that list relies on the output growing in order. The free
 * functions answer questions asked while printing: whether two neighbouring tokens would merge
 * without a space, what a template or escape stands for, and whether a comment or comma in the
 * source affects the layout. The spacing predicates follow the left or right edge of a node down
 * to the token that touches its neighbour.
 */
#include "kuv_codegen/codegen.hpp"

#include <cmath>
#include <cstring>

#include "kuv_common/number_text.hpp"
#include "kuv_common/utf8.hpp"
#include "kuv_common/white_space.hpp"

namespace kuv_codegen {

using namespace kuv_ast;

// Returns the number of line breaks and the byte offset just past the last one. "a\r\nb" gives {1,
// 3}; text without a break gives {0, 0}, so a substring taken from the offset is then the whole
// text.
std::pair<size_t, size_t> compute_line_starts(std::string_view text) {
  size_t count = 0;
  size_t last = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++count;
      last = i + 1;
    } else if (text[i] == '\r') {
      ++count;
      // CR LF is one break, so its LF is stepped over here and not counted again.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
      last = i + 1;
    }
  }
  return {count, last};
}

// Writes a number without an exponent. The digits are read as a fraction scaled by ten to the
// power of `point`: digits "15" with point 1 is 1.5.
std::string plain_decimal(double value) {
  if (std::isnan(value)) return "NaN";
  const kuv_common::ShortestDigits d = kuv_common::shortest_digits(value);
  std::string out;
  if (d.negative) out += '-';
  const std::string_view digits(d.digits, d.count);
  // The value lies below 1, so -point zeros separate the decimal point from the digits. For 0.001
  // the digits are "1" and point is -2, which gives "0." + "00" + "1".
  if (d.point <= 0) {
    out += "0.";
    out.append(static_cast<size_t>(-d.point), '0');
    out += digits;
  } else if (static_cast<size_t>(d.point) >= digits.size()) {
    out += digits;
    // An integer: 1200 has digits "12" and point 4, so two zeros are added. When point equals the
    // digit count nothing is added, and no decimal point is printed.
    out.append(static_cast<size_t>(d.point) - digits.size(), '0');
  } else {
    out += digits.substr(0, static_cast<size_t>(d.point));
    out += '.';
    out += digits.substr(static_cast<size_t>(d.point));
  }
  return out;
}

// Counted from the lead bytes, so malformed input never reads past the end.
size_t utf16_length(std::string_view text) {
  size_t n = 0;
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    // Continuation bytes (10xxxxxx) add nothing. A lead byte from 0xF0 up starts a four-byte
    // sequence, a character above U+FFFF that takes a surrogate pair, hence 2.
    if ((b & 0xC0) != 0x80) n += b >= 0xF0 ? 2 : 1;
  }
  return n;
}

namespace {

// Whether `text` holds no line break and no byte above 0x7F: then it moves
// the column by its length in bytes. Most printed pieces are such (names,
// punctuation, short literals): one pass, eight bytes a step, instead of a
// count of breaks and then of UTF-16 units.
bool is_one_line_of_ascii(std::string_view text) {
  size_t i = 0;
  for (uint64_t w; i + 8 <= text.size(); i += 8) {
    // Copying through memcpy allows a read at an unaligned address, which a pointer cast would
    // not.
    std::memcpy(&w, text.data() + i, 8);
    constexpr uint64_t kOnes = 0x0101010101010101u, kHighs = 0x8080808080808080u;
    // The XOR turns a byte equal to LF or CR into zero. Subtracting one from every byte and
    // masking with the complement then leaves a high bit set exactly when some byte was zero, and
    // or-ing in `w` adds the bytes above 0x7F, so one test covers all three cases.
    const uint64_t lf = w ^ (kOnes * '\n'), cr = w ^ (kOnes * '\r');
    if (((((lf - kOnes) & ~lf) | ((cr - kOnes) & ~cr) | w) & kHighs) != 0) return false;
  }
  // The last zero to seven bytes, too few for a full word.
  for (; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (c == '\n' || c == '\r' || c >= 0x80) return false;
  }
  return true;
}

}  // namespace

void TextSink::record(BytePosition pos) {
  // Position 0 means there is nothing to map, and without a position list recording is off.
  if (pos.value == 0 || positions_ == nullptr) return;
  const PositionEntry entry{.pos = pos.value,
                            .line = static_cast<uint32_t>(line_),
                            .column = static_cast<uint32_t>(column_)};
  // The output only grows, so entries are recorded in the order of their
  // output location: a duplicate can only stand among the entries recorded at
  // this same line and column, the end of the list.
  for (size_t i = positions_->size(); i > first_own_entry_; --i) {
    const PositionEntry& prev = (*positions_)[i - 1];
    if (prev.line != entry.line || prev.column != entry.column) break;
    if (prev.pos == entry.pos) return;
  }
  positions_->push_back(entry);
}

void TextSink::write(const std::optional<SourceSpan>& span, std::string_view text) {
  // Returning before the indentation keeps an empty piece from leaving spaces on an otherwise
  // empty line, and a pending position goes on waiting for real text.
  if (text.empty()) return;
  // Indentation is delayed until the line gets its first text. It must come before any position is
  // recorded, so that the recorded column is that of the text and not of the margin.
  if (at_line_start_) {
    for (size_t i = 0; i < indent_; ++i) out_.append("    ");
    if (positions_ != nullptr) column_ += 4 * indent_;
    at_line_start_ = false;
    // The pending position is cleared as it is taken, so it is recorded once, ahead of the span's
    // own start.
    if (pending_position_) record(*std::exchange(pending_position_, std::nullopt));
  }
  if (span) record(span->lo);
  out_.append(text);
  if (positions_ != nullptr) {
    if (is_one_line_of_ascii(text)) {
      column_ += text.size();
    } else {
      const auto [lines, last] = compute_line_starts(text);
      line_ += lines;
      // After a break the column restarts at 0 and counts the text behind the last break;
      // otherwise it goes on from its old value. At column 5, writing "a\nbc" ends at column 2.
      column_ = (lines > 0 ? 0 : column_) + utf16_length(text.substr(last));
    }
  }
  // The end is recorded after the column has moved, so it maps to the place just behind the text.
  if (span) record(span->hi);
}

// Records both ends itself and passes no span on. The start is recorded before `write` adds any
// indentation, so at the start of a line it maps to the column ahead of the indent.
void TextSink::write_lit(SourceSpan span, std::string_view text) {
  if (text.empty()) return;
  record(span.lo);
  write(std::nullopt, text);
  record(span.hi);
}

void TextSink::write_line() {
  // Taken before the early return, so a position still waiting on a line that received no text is
  // dropped rather than carried over.
  const auto pending = std::exchange(pending_position_, std::nullopt);
  // A call on a line that is still empty does nothing, so repeated calls produce one break and no
  // blank lines.
  if (at_line_start_) return;
  out_.append(line_break_);
  if (positions_ != nullptr) {
    ++line_;
    column_ = 0;
  }
  at_line_start_ = true;
  if (pending) record(*pending);
}

void TextSink::add_srcmap(BytePosition pos) {
  if (positions_ == nullptr) return;
  if (at_line_start_) {
    // The column of the coming text is unknown until its indentation is written, so the position
    // waits for the next non-empty `write`. A second call before that replaces the first.
    pending_position_ = pos;
  } else {
    record(pos);
  }
}

namespace {

// Returns -1 for a character that is no hexadecimal digit, so callers test the sign before using
// the value.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

// The lexer keeps an escape of a lone surrogate as its text, `\uD83D` or
// `\u{D83D}`. At `text[i] == '\\'`: the surrogate and the escape's length.
std::optional<std::pair<uint32_t, size_t>> lone_surrogate_escape(std::string_view text, size_t i) {
  // The caller has already checked the backslash at `i`; only what follows it is examined here.
  if (i + 1 >= text.size() || text[i + 1] != 'u') return std::nullopt;
  const bool braces = i + 2 < text.size() && text[i + 2] == '{';
  size_t j = i + (braces ? 3 : 2);
  uint32_t value = 0;
  size_t digits = 0;
  // Up to six digits are read within braces and up to four without. The limit also keeps `value`
  // well within 32 bits.
  while (j < text.size() && digits < (braces ? 6u : 4u) && hex_value(text[j]) >= 0) {
    value = value * 16 + static_cast<uint32_t>(hex_value(text[j]));
    ++j;
    ++digits;
  }
  // The form without braces needs exactly four digits, while braces accept one to six.
  if (digits == 0 || (!braces && digits != 4)) return std::nullopt;
  if (braces) {
    if (j >= text.size() || text[j] != '}') return std::nullopt;
    ++j;
  }
  if (value < 0xD800 || value > 0xDFFF) return std::nullopt;
  return std::pair{value, j - i};
}

// Turns the raw source of a template into the value it stands for. The result holds whole code
// points, so a lone surrogate can be kept as an element of its own, which valid UTF-8 could not
// express.
std::u32string cooked_template(std::string_view raw) {
  std::u32string out;
  out.reserve(raw.size());
  auto put = [&](char32_t c) { out.push_back(c); };
  size_t i = 0;
  // Decodes the character at `i` and moves past it. Callers make sure that `i` is inside the text
  // first.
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
    // `i` moves only after all digits have proved valid. In `\xZ1` nothing is consumed, so the
    // result is "x" followed by "Z1" read as ordinary text.
    i += count;
    return v;
  };
  while (i < raw.size()) {
    char32_t c = next();
    if (c == '\r') {
      // The template's value normalizes CR and CR LF to LF.
      if (i < raw.size() && raw[i] == '\n') ++i;
      put('\n');
      continue;
    }
    if (c != '\\') {
      put(c);
      continue;
    }
    // A backslash with nothing after it stands for itself.
    if (i >= raw.size()) {
      put('\\');
      break;
    }
    c = next();
    switch (c) {
      case 'n':
        put('\n');
        break;
      case 't':
        put('\t');
        break;
      case 'r':
        put('\r');
        break;
      case 'b':
        put('\b');
        break;
      case 'f':
        put('\f');
        break;
      case 'v':
        put('\v');
        break;
      case '0':
        put(U'\0');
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
          put(*v);
        } else {
          put('x');
        }
        break;
      case 'u': {
        std::optional<uint32_t> v;
        if (i < raw.size() && raw[i] == '{') {
          const size_t close = raw.find('}', i);
          // The braces must hold between one and six characters, which also bounds the value read
          // from them.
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
            // If the second escape is no low surrogate, `i` returns to its backslash and the main
            // loop reads it as an escape of its own.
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
        // An unpaired surrogate is below this bound and passes through unchanged.
        if (v && *v <= 0x10FFFF) {
          put(*v);
        } else {
          put('u');
        }
        break;
      }
      default:
        // `\\`, `` \` ``, `\$`, `\{`, `\'`, `\"` and every other escaped
        // character stand for the character itself.
        put(c);
        break;
    }
  }
  return out;
}

// Drops a NUL that directly follows a backslash and keeps the backslash; a NUL anywhere else
// stays.
std::string handle_invalid_unicodes(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    out += text[i];
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\0') ++i;
  }
  return out;
}

// Avoids a copy when no such pair occurs. The result views either `text` or `storage`, so both
// must outlive it, and `storage` must not be changed while the result is in use.
std::string_view handle_invalid_unicodes(std::string_view text, std::string& storage) {
  // The explicit length is needed because a view built from the bare literal would end at the NUL.
  if (text.find(std::string_view("\\\0", 2)) == std::string_view::npos) return text;
  storage = handle_invalid_unicodes(text);
  return storage;
}

// Tells whether the printed expression begins with a character that could merge with a word before
// it. It loops down the leftmost child instead of recursing, so a long chain such as a.b.c.d does
// not deepen the stack.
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
        // These three operators are words; the others begin with punctuation.
        return op == UnaryOp::TypeOf || op == UnaryOp::Void || op == UnaryOp::Delete;
      }
      case Expr::Kind::Update: {
        const auto& u = std::get<UpdateExpr>(*cur);
        // A prefix form begins with ++ or --, while a postfix form begins with its operand.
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
        cur = &*kuv_ast::get_node<TaggedTpl>(*cur).tag;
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
        const auto& base = kuv_ast::get_node<OptChainExpr>(*cur).base;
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
        // Strings and regular expressions begin with a quote or a slash, which cannot continue a
        // word.
        return kind != Lit::Kind::Str && kind != Lit::Kind::Regex && kind != Lit::Kind::JSXText;
      }
      case Expr::Kind::Arrow: {
        const auto& arrow = kuv_ast::get_node<ArrowExpr>(*cur);
        if (arrow.is_async) return true;
        // A single parameter may be printed without parentheses, as in `x => x`, so its own first
        // character decides. With none or several, the text begins with a parenthesis.
        return arrow.params.size() == 1 && starts_with_alpha_num(arrow.params.front());
      }
      default:
        // Kinds not listed are taken to begin with a word. For a new kind that is the cautious
        // answer: it costs at most a needless space, whereas a wrong false could join two tokens.
        return true;
    }
  }
}

// Here the default is false, since array, object and rest patterns begin with punctuation. A new
// kind that starts with a name needs its own case.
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

// String and computed keys begin with a quote or a bracket and therefore give false.
bool starts_with_alpha_num(const PropName& n) {
  return n.kind() == PropName::Kind::Ident || n.kind() == PropName::Kind::Num ||
         n.kind() == PropName::Kind::BigInt;
}

// Looks at the outermost node, not down the right edge. Kinds not listed give true, so a call such
// as `f()` counts as ending in a word and at worst gets a spare space.
bool ends_with_alpha_num(const Expr& e) {
  switch (e.kind()) {
    case Expr::Kind::Array:
    case Expr::Kind::Object:
    case Expr::Kind::Paren:
      return false;
    case Expr::Kind::Member:
      return std::get<MemberExpr>(e).prop.kind() != MemberProp::Kind::Computed;
    case Expr::Kind::Lit:
      // A regular expression counts as ending in a word because flags may follow its closing
      // slash.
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
        // A pattern with a default ends with that default, so `[a] = b` ends in a word although
        // its left side does not.
        return ends_with_alpha_num(*std::get<AssignPat>(*cur).right);
      case Pat::Kind::Expr:
        return ends_with_alpha_num(*std::get<Box<Expr>>(*cur));
      default:
        return true;
    }
  }
}

// The last declarator decides, through its initializer if it has one and its name otherwise:
// `const x = [1]` gives false, `const x` gives true.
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
  // signbit also catches -0.0, which a comparison with zero would miss although it is a negative
  // number too.
  return num != nullptr && std::signbit(num->value);
}

}  // namespace

bool should_emit_whitespace_before_operand(const UnaryExpr& unary) {
  const Expr& arg = *unary.arg;
  switch (unary.op) {
    case UnaryOp::TypeOf:
    case UnaryOp::Void:
    case UnaryOp::Delete:
      // `typeof x` needs the space, `typeof[1]` does not.
      return starts_with_alpha_num(arg);
    default:
      break;
  }
  // Two equal signs in a row would be read as a decrement or increment: `- -x` must not become
  // `--x`. Mixed signs such as `-+x` stay apart by themselves.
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
  // A negative literal brings its own minus sign, which would join this one.
  return unary.op == UnaryOp::Minus && is_negative_number(arg);
}

// Decides whether the operator and the first token of the right operand would merge when printed
// side by side.
bool require_space_before_rhs(const Expr& rhs, BinaryOp op) {
  // The token after the operator belongs to the leftmost operand of nested binary expressions: in
  // `a - -b * c` it is the minus of `-b`.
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
    // `a<!--b` contains `<!--`, which JavaScript can read as the start of an HTML-like comment, so
    // the space has to break it up. The same holds for the second character of `<<`.
    if (unary->op == UnaryOp::Bang && (op == BinaryOp::Lt || op == BinaryOp::LShift)) {
      const auto* inner = std::get_if<UpdateExpr>(&*unary->arg);
      return inner != nullptr && inner->prefix && inner->op == UpdateOp::MinusMinus;
    }
  }
  return false;
}

bool is_empty_comments(kuv_common::SourceSpan span, const kuv_common::CommentStore* comments) {
  // Looks for comments attached at the last byte of the span, which in a bracketed construct is
  // the closing bracket. The dummy test comes first, so the subtraction is done on a real
  // position.
  return span.is_dummy() || comments == nullptr || !comments->has_leading(span.hi - 1);
}

bool is_bin_bit_op(std::string_view op) {
  // Whole operators are compared, so the logical `&&` and `||` do not match.
  return op == "&" || op == "|" || op == "^" || op == "<<" || op == ">>" || op == ">>>";
}

bool is_assign_bit_op(std::string_view op) {
  return op == "&=" || op == "|=" || op == "^=" || op == "<<=" || op == ">>=" || op == ">>>=";
}

bool is_ignore_decorator(const Decorator& decorator) {
  // Matches the bare name alone: `@throws` qualifies, but the call `@throws()` is not an
  // identifier.
  const auto* ident = std::get_if<Ident>(&*decorator.expr);
  return ident != nullptr && ident->sym.view() == "throws";
}

std::string_view unnested_comment_text(std::string_view text, std::string& scratch) {
  auto glued = [](char a, char b) { return (a == '/' && b == '*') || (a == '*' && b == '/'); };
  // The opening marker's "*" comes first, the closing marker's "*" last.
  bool clean = !text.starts_with('/') && !text.ends_with('/');
  for (size_t i = 1; clean && i < text.size(); ++i) clean = !glued(text[i - 1], text[i]);
  if (clean) return text;
  scratch.clear();
  scratch.reserve(text.size() + 8);
  char before = '*';
  for (const char c : text) {
    if (glued(before, c)) scratch += ' ';
    scratch += c;
    before = c;
  }
  if (before == '/') scratch += ' ';
  return scratch;
}

// A line break after `return` ends the statement there, so the expression behind it would be lost.
// This walks the left edge of the expression and checks the comments at the start of each node it
// visits.
bool has_leading_comment(const kuv_common::CommentStore* comments, const kuv_ast::Expr& expr) {
  if (comments == nullptr) return false;
  using K = kuv_ast::Expr::Kind;
  // A comment that would end the line after a keyword such as "return".
  auto breaks_line = [](const kuv_common::SourceComment& c) {
    if (c.kind == kuv_common::CommentKind::Line) return true;
    const std::string_view text = c.text.view();
    // A block comment spanning several lines counts as a line terminator in JavaScript, and U+2028
    // and U+2029 are line terminators too.
    return text.find_first_of("\n\r") != std::string_view::npos ||
           text.find("\u2028") != std::string_view::npos ||
           text.find("\u2029") != std::string_view::npos;
  };
  const kuv_ast::Expr* e = &expr;
  while (true) {
    const SourceSpan span = e->span();
    for (const auto& c : comments->get_leading(span.lo)) {
      if (breaks_line(c)) return true;
    }
    switch (e->kind()) {
      case K::Bin:
        e = &*std::get<kuv_ast::BinExpr>(*e).left;
        break;
      case K::Member:
        e = &*std::get<kuv_ast::MemberExpr>(*e).obj;
        break;
      case K::Cond:
        e = &*std::get<kuv_ast::CondExpr>(*e).test;
        break;
      case K::Seq: {
        const auto& seq = std::get<kuv_ast::SeqExpr>(*e);
        if (seq.exprs.empty()) return false;
        e = &*seq.exprs.front();
        break;
      }
      case K::Call: {
        const auto& call = std::get<kuv_ast::CallExpr>(*e);
        if (call.callee.kind() != kuv_ast::Callee::Kind::Expr) {
          // Here any leading comment counts, even a block comment on one line, which the check
          // above lets pass. Super properties and assignments are treated the same way.
          return comments->has_leading(span.lo);
        }
        e = &*std::get<kuv_ast::Box<kuv_ast::Expr>>(call.callee);
        break;
      }
      case K::SuperProp:
        return comments->has_leading(span.lo);
      case K::Assign: {
        if (comments->has_leading(span.lo)) return true;
        const auto& assign = std::get<kuv_ast::AssignExpr>(*e);
        // A target that is a pattern ends the walk, as there is no expression to follow.
        if (assign.left.kind() != kuv_ast::PatOrExpr::Kind::Expr) return false;
        e = &*std::get<kuv_ast::Box<kuv_ast::Expr>>(assign.left);
        break;
      }
      default:
        return false;
    }
  }
}

// Reads the source text of `parent`, whose last byte is expected to be the closing bracket. For
// `[a, b, ]` cutting the bracket and trimming leaves `[a, b,`, which gives true.
bool source_has_trailing_comma(const kuv_common::SourceRegistry* registry, SourceSpan parent) {
  if (registry == nullptr || parent.is_dummy()) return false;
  const auto text = registry->span_to_snippet(parent);
  // Two bytes or fewer leave no room for an element and a comma between brackets.
  if (!text || text->size() <= 2) return false;
  const std::string_view inner = kuv_common::trim_white_space(text->substr(0, text->size() - 1),
                                                              kuv_common::WhiteSpace::Unicode);
  return inner.ends_with(',');
}

}  // namespace kuv_codegen

/*
 * Turns source words into keywords, literals or identifiers, and gives tokens their text, copying,
 * comparison and grammar tests. A word enters through Word::classify, which tries the keyword
 * tables before the literal names and interns the text only when neither matches. Several tables
 * and casts are indexed by an enumerator's number, so their order is tied to enums declared
 * elsewhere. A token keeps its payload in raw storage, and one dispatcher recovers the payload
 * type from the kind for copying, destruction and comparison. The grammar tests look at a single
 * token, while Context::is_reserved also weighs the strict, async and generator state.
 */
#include "kuv_parser/token.hpp"

#include <array>
#include <charconv>
#include <cmath>
#include <type_traits>
#include <utility>

#include "kuv_parser/context.hpp"

namespace kuv_parser {
namespace {

// Indexed by the keyword's numeric value, so the order must match the enumerators of Keyword: a
// swapped pair would make text() and into_js_word() return the wrong word without any compile
// error.
constexpr std::array<std::string_view, Keyword::kCount> kKeywordTexts = {
    "await",  "break", "case",    "catch",      "continue", "debugger", "default",
    "do",     "else",  "finally", "for",        "function", "if",       "return",
    "switch", "throw", "try",     "var",        "let",      "const",    "while",
    "with",   "new",   "this",    "super",      "class",    "extends",  "export",
    "import", "yield", "in",      "instanceof", "typeof",   "void",     "delete",
};

// Interned handles for the keywords, built on the first call and then shared. The function-local
// static makes that first build happen once even if several threads arrive together.
const std::array<InternedStr, Keyword::kCount>& keyword_words() {
  static const std::array<InternedStr, Keyword::kCount> words = [] {
    std::array<InternedStr, Keyword::kCount> out;
    for (int i = 0; i < Keyword::kCount; ++i) out[i] = InternedStr::kept(kKeywordTexts[i]);
    return out;
  }();
  return words;
}

// Indexed by the numeric value of BinOpToken with no bounds check in bin_op_text, so a new
// operator needs its text at the matching position.
constexpr std::array<std::string_view, 23> kBinOpTexts = {
    "==", "!=", "===", "!==", "<", "<=", ">", ">=", "<<", ">>", ">>>", "+",
    "-",  "*",  "/",   "%",   "|", "^",  "&", "**", "||", "&&", "?\?",
};

// Indexed by AssignOp::index(). The backslash in the last entry keeps the characters from forming
// the trigraph for `#`; the string itself is two question marks and an equals sign.
constexpr std::array<std::string_view, 16> kAssignOpTexts = {
    "=",    "+=", "-=", "*=", "/=",  "%=",  "<<=", ">>=",
    ">>>=", "|=", "^=", "&=", "**=", "&&=", "||=", "?\?=",
};

}  // namespace

std::string_view Keyword::text() const { return kKeywordTexts[value_]; }

InternedStr Keyword::into_js_word(Keyword keyword) { return keyword_words()[keyword.value()]; }

// Exact, case-sensitive lookup that picks one table by length. A word of length 1, 9 or over 10 is
// rejected without any comparison; "instance" has length 8 and fails against the first letters c,
// d and f alone.
std::optional<Keyword> Keyword::from_text(std::string_view text) {
  // Keywords grouped by length; the first letter is compared before the
  // rest, so most words are rejected after one or two byte tests.
  struct Candidate {
    std::string_view text;
    Value value;
  };
  static constexpr Candidate k2[] = {{"do", Do}, {"if", If}, {"in", In}};
  static constexpr Candidate k3[] = {
      {"for", For}, {"try", Try}, {"var", Var}, {"let", Let}, {"new", New}};
  static constexpr Candidate k4[] = {
      {"case", Case}, {"else", Else}, {"this", This}, {"with", With}, {"void", Void}};
  static constexpr Candidate k5[] = {{"await", Await}, {"break", Break}, {"catch", Catch},
                                     {"throw", Throw}, {"const", Const}, {"while", While},
                                     {"super", Super}, {"class", Class}, {"yield", Yield}};
  static constexpr Candidate k6[] = {{"return", Return}, {"switch", Switch}, {"export", Export},
                                     {"import", Import}, {"typeof", TypeOf}, {"delete", Delete}};
  static constexpr Candidate k7[] = {
      {"default", Default}, {"finally", Finally}, {"extends", Extends}};
  static constexpr Candidate k8[] = {
      {"continue", Continue}, {"debugger", Debugger}, {"function", Function}};
  static constexpr Candidate k10[] = {{"instanceof", InstanceOf}};
  auto find = [&](const auto& table) -> std::optional<Keyword> {
    for (const Candidate& c : table) {
      // Reading text[0] relies on the switch below: a table is searched only for lengths of 2 and
      // up, so empty text never gets here.
      if (c.text[0] == text[0] && c.text == text) return Keyword(c.value);
    }
    return std::nullopt;
  };
  // A keyword must sit in the table of its own length. Placed in another table it would never
  // match, and the word would be classified as an identifier.
  switch (text.size()) {
    case 2:
      return find(k2);
    case 3:
      return find(k3);
    case 4:
      return find(k4);
    case 5:
      return find(k5);
    case 6:
      return find(k6);
    case 7:
      return find(k7);
    case 8:
      return find(k8);
    case 10:
      return find(k10);
    default:
      return std::nullopt;
  }
}

// Words such as "enum" or "interface" are in no keyword table, so they come out as identifiers;
// Context::is_reserved has to recognise them later by their text.
Word Word::classify(std::string_view text) {
  if (auto kw = Keyword::from_text(text)) return keyword(*kw);
  if (text == "null") return null();
  if (text == "true") return true_();
  if (text == "false") return false_();
  return ident(InternedStr(text));
}

// Keyword::Await only fills the keyword slot here and in the two functions below. The kind is what
// identifies the word, so test it before reading the keyword.
Word Word::null() {
  static const InternedStr text = InternedStr::kept("null");
  return Word(Kind::Null, Keyword::Await, text);
}
Word Word::true_() {
  static const InternedStr text = InternedStr::kept("true");
  return Word(Kind::True, Keyword::Await, text);
}
Word Word::false_() {
  static const InternedStr text = InternedStr::kept("false");
  return Word(Kind::False, Keyword::Await, text);
}

// The four operators named here are mapped by name, the rest by number.
kuv_ast::BinaryOp to_binary_op(BinOpToken op) {
  switch (op) {
    case BinOpToken::Exp:
      return kuv_ast::BinaryOp::Exp;
    case BinOpToken::LogicalOr:
      return kuv_ast::BinaryOp::LogicalOr;
    case BinOpToken::LogicalAnd:
      return kuv_ast::BinaryOp::LogicalAnd;
    case BinOpToken::NullishCoalescing:
      return kuv_ast::BinaryOp::NullishCoalescing;
    default:
      // Keeps the numeric value, which is right only while both enums number these remaining
      // operators alike. Inserting an operator in one of them shifts the results silently, so
      // change both together or add a case above.
      return kuv_ast::BinaryOp(static_cast<kuv_ast::BinaryOp::Value>(static_cast<uint8_t>(op)));
  }
}

std::string_view bin_op_text(BinOpToken op) { return kBinOpTexts[static_cast<uint8_t>(op)]; }

std::string_view assign_op_text(kuv_ast::AssignOp op) {
  auto index = op.index();
  // An index past the table yields the placeholder "?=" instead of reading out of bounds.
  return index < kAssignOpTexts.size() ? kAssignOpTexts[index] : std::string_view("?=");
}

// Builds a token from its kind alone. A new payload-free kind needs a case here, since a kind that
// is not listed comes back as a semicolon token.
Token Token::punct(TokenKind kind) {
  switch (kind) {
    case TokenKind::Arrow:
      return tok::Arrow{};
    case TokenKind::Hash:
      return tok::Hash{};
    case TokenKind::At:
      return tok::At{};
    case TokenKind::Dot:
      return tok::Dot{};
    case TokenKind::DotDotDot:
      return tok::DotDotDot{};
    case TokenKind::Bang:
      return tok::Bang{};
    case TokenKind::LParen:
      return tok::LParen{};
    case TokenKind::RParen:
      return tok::RParen{};
    case TokenKind::LBracket:
      return tok::LBracket{};
    case TokenKind::RBracket:
      return tok::RBracket{};
    case TokenKind::LBrace:
      return tok::LBrace{};
    case TokenKind::RBrace:
      return tok::RBrace{};
    case TokenKind::Semi:
      return tok::Semi{};
    case TokenKind::Comma:
      return tok::Comma{};
    case TokenKind::BackQuote:
      return tok::BackQuote{};
    case TokenKind::Colon:
      return tok::Colon{};
    case TokenKind::ColonColon:
      return tok::ColonColon{};
    case TokenKind::DollarLBrace:
      return tok::DollarLBrace{};
    case TokenKind::QuestionMark:
      return tok::QuestionMark{};
    case TokenKind::PlusPlus:
      return tok::PlusPlus{};
    case TokenKind::MinusMinus:
      return tok::MinusMinus{};
    case TokenKind::Tilde:
      return tok::Tilde{};
    case TokenKind::JSXTagStart:
      return tok::JSXTagStart{};
    case TokenKind::JSXTagEnd:
      return tok::JSXTagEnd{};
    default:
      break;
  }
  // A kind with a payload has no payload-free form; callers never ask.
  return tok::Semi{};
}

namespace {
// Calls `f(std::type_identity<T>{})` for the payload type of `kind`.
template <typename F>
void with_payload_type(TokenKind kind, F&& f) {
  using Payloads = detail::TokenPayloads;
  // The fold over `||` compares the kind with each index and stops at the match: for kind 3,
  // indexes 0 to 2 give false, index 3 calls `f` and the rest are skipped. The payload list must
  // therefore follow the order of TokenKind. A kind outside the list calls nothing.
  [&]<size_t... I>(std::index_sequence<I...>) {
    (void)((static_cast<size_t>(kind) == I
                ? (f(std::type_identity<typename Payloads::template at<I>>{}), true)
                : false) ||
           ...);
  }
  (std::make_index_sequence<Payloads::kCount>{});
}
}  // namespace

// Constructs a copy in this token's storage, choosing the type by the other token's kind. It
// neither destroys a payload already held nor sets kind_, so the caller must see to both.
void Token::copy_payload_from(const Token& other) {
  with_payload_type(other.kind_, [&]<typename T>(std::type_identity<T>) {
    ::new (static_cast<void*>(storage_)) T(*other.payload<T>());
  });
}

// Picks the destructor by the current kind_, so it must run before kind_ is changed, and once per
// constructed payload. kind_ itself is left as it was.
void Token::destroy_payload() {
  with_payload_type(kind_, [&]<typename T>(std::type_identity<T>) {
    // The same bytes hold objects of different types over time, so std::launder is needed to get a
    // valid pointer to the one living there now.
    std::launder(reinterpret_cast<T*>(storage_))->~T();
  });
}

// Equal kinds are required first, because both payloads are then read as the same type T.
bool Token::operator==(const Token& other) const {
  if (kind_ != other.kind_) return false;
  bool equal = false;
  with_payload_type(kind_, [&]<typename T>(std::type_identity<T>) {
    equal = *payload<T>() == *other.payload<T>();
  });
  return equal;
}

// Tells from one token, without context, whether an expression can begin there.
bool Token::starts_expr(const Token& token) {
  switch (token.kind()) {
    case TokenKind::Word: {
      const Word& w = *token.word();
      // Identifiers pass here, and so do `null`, `true` and `false`, which are words but not
      // keywords.
      if (!w.is_keyword()) return true;
      switch (w.as_keyword()) {
        case Keyword::Await:
        case Keyword::Function:
        case Keyword::Throw:
        case Keyword::New:
        case Keyword::This:
        case Keyword::Super:
        case Keyword::Class:
        case Keyword::Import:
        case Keyword::Yield:
        case Keyword::TypeOf:
        case Keyword::Void:
        case Keyword::Delete:
          return true;
        default:
          return false;
      }
    }
    case TokenKind::Bang:
    case TokenKind::LParen:
    case TokenKind::LBracket:
    case TokenKind::LBrace:
    case TokenKind::BackQuote:
    case TokenKind::DollarLBrace:
    case TokenKind::PlusPlus:
    case TokenKind::MinusMinus:
    case TokenKind::Tilde:
    case TokenKind::Str:
    case TokenKind::Regex:
    case TokenKind::Num:
    case TokenKind::BigInt:
    case TokenKind::JSXTagStart:
      return true;
    // Of the binary operators only `+` and `-` double as prefix operators; `<` is refused here,
    // while a JSX opening has its own token kind above.
    case TokenKind::BinOp: {
      BinOpToken op = token.get_if<tok::BinOp>()->op;
      return op == BinOpToken::Add || op == BinOpToken::Sub;
    }
    default:
      return false;
  }
}

// A word is decided entirely by its keyword: an identifier or literal word gives false at once and
// never reaches the test by kind.
bool Token::before_expr(const Token& token) {
  if (const Word* w = token.word()) return w->is_keyword() && keyword_before_expr(w->as_keyword());
  return kind_before_expr(token.kind());
}

// Tells whether the token can begin a binding after `let`: a name, or the `[` or `{` of a
// destructuring pattern. So `let x` and `let [` pass, while `let in` and `let null` do not.
bool Token::follows_keyword_let(const Token& token) {
  switch (token.kind()) {
    case TokenKind::Word: {
      const Word& w = *token.word();
      if (w.is_ident()) return true;
      // These three keywords can serve as names in some contexts; whether they may do so here is
      // not checked.
      return w.is_keyword(Keyword::Await) || w.is_keyword(Keyword::Let) ||
             w.is_keyword(Keyword::Yield);
    }
    case TokenKind::LBracket:
    case TokenKind::LBrace:
      return true;
    default:
      return false;
  }
}

// Gives the shortest text that reads back as the same double, in fixed or scientific form,
// whichever is shorter: 0.1 gives "0.1", but 100000 gives "1e+05". NaN and the infinities get
// fixed spellings first.
std::string float_display(double value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value < 0 ? "-inf" : "inf";
  char buf[64];
  auto res = std::to_chars(buf, buf + sizeof buf, value);
  // std::to_chars writes no terminating zero, so the string is built from the end pointer. The
  // shortest form of a double fits easily in 64 bytes, which is why the error code is not
  // examined.
  return std::string(buf, res.ptr);
}

// Returns an empty view for kinds whose text depends on the payload; debug_text handles those
// itself. With no default label, a compiler that warns about unhandled enumerators can point out a
// newly added kind.
std::string_view fixed_token_text(TokenKind kind) {
  switch (kind) {
    case TokenKind::Arrow:
      return "=>";
    case TokenKind::Hash:
      return "#";
    case TokenKind::At:
      return "@";
    case TokenKind::Dot:
      return ".";
    case TokenKind::DotDotDot:
      return "...";
    case TokenKind::Bang:
      return "!";
    case TokenKind::LParen:
      return "(";
    case TokenKind::RParen:
      return ")";
    case TokenKind::LBracket:
      return "[";
    case TokenKind::RBracket:
      return "]";
    case TokenKind::LBrace:
      return "{";
    case TokenKind::RBrace:
      return "}";
    case TokenKind::Semi:
      return ";";
    case TokenKind::Comma:
      return ",";
    case TokenKind::BackQuote:
      return "`";
    case TokenKind::Colon:
      return ":";
    case TokenKind::ColonColon:
      return "::";
    case TokenKind::DollarLBrace:
      return "${";
    case TokenKind::QuestionMark:
      return "?";
    case TokenKind::PlusPlus:
      return "++";
    case TokenKind::MinusMinus:
      return "--";
    case TokenKind::Tilde:
      return "~";
    case TokenKind::JSXTagStart:
      return "< (jsx tag start)";
    case TokenKind::JSXTagEnd:
      return "> (jsx tag end)";
    case TokenKind::Shebang:
      return "#!";
    case TokenKind::Word:
    case TokenKind::Template:
    case TokenKind::BinOp:
    case TokenKind::AssignOp:
    case TokenKind::Str:
    case TokenKind::Regex:
    case TokenKind::Num:
    case TokenKind::BigInt:
    case TokenKind::JSXName:
    case TokenKind::JSXText:
    case TokenKind::Error:
      break;
  }
  return {};
}

// Text for messages, not source that can be parsed again. Literals show the value and then the raw
// spelling: a number with value 16 and raw text 0x10 gives "numeric literal (16, 0x10)".
std::string Token::debug_text() const {
  switch (kind()) {
    case TokenKind::Word:
      return word()->text().empty() ? std::string() : std::string(word()->text());
    case TokenKind::Template: {
      std::string out = "template token (";
      out += get_if<tok::Template>()->raw.view();
      out += ")";
      return out;
    }
    case TokenKind::BinOp:
      return std::string(bin_op_text(get_if<tok::BinOp>()->op));
    case TokenKind::AssignOp:
      return std::string(assign_op_text(get_if<tok::AssignOp>()->op));
    case TokenKind::Str: {
      const auto* s = get_if<tok::Str>();
      std::string out = "string literal (";
      out += s->value.view();
      out += ", ";
      out += s->raw;
      out += ")";
      return out;
    }
    case TokenKind::Regex: {
      const auto* r = get_if<tok::Regex>();
      std::string out = "regexp literal (";
      out += r->exp.view();
      out += ", ";
      out += r->flags.view();
      out += ")";
      return out;
    }
    case TokenKind::Num: {
      const auto* n = get_if<tok::Num>();
      return "numeric literal (" + float_display(n->value) + ", " + std::string(n->raw) + ")";
    }
    case TokenKind::BigInt: {
      const auto* b = get_if<tok::BigInt>();
      return "bigint literal (" + b->value.to_string() + ", " + std::string(b->raw) + ")";
    }
    case TokenKind::JSXName:
      return "jsx name (" + get_if<tok::JSXName>()->name.str() + ")";
    case TokenKind::JSXText:
      return "jsx text (" + get_if<tok::JSXText>()->raw.str() + ")";
    case TokenKind::Error:
      return "<lexing error: " + get_if<tok::LexError>()->error.debug() + ">";
    default:
      return std::string(fixed_token_text(kind()));
  }
}

// The answer depends on the context flags: `yield` is free as a name in sloppy code outside
// generators, but reserved inside a generator or in strict code. Keywords without a case of their
// own are reserved everywhere.
bool Context::is_reserved(const Word& word) const {
  switch (word.kind()) {
    case Word::Kind::Null:
    case Word::Kind::True:
    case Word::Kind::False:
      return true;
    case Word::Kind::Keyword:
      switch (word.as_keyword()) {
        case Keyword::Let:
          return strict;
        case Keyword::Await:
          return in_async || strict;
        case Keyword::Yield:
          return in_generator || strict;
        default:
          return true;
      }
    case Word::Kind::Ident: {
      std::string_view t = word.text();
      // Tested before the strict check because `enum` is reserved in sloppy code too, whereas the
      // names below are reserved in strict code only.
      if (t == "enum") return true;
      if (!strict) return false;
      return t == "implements" || t == "package" || t == "protected" || t == "interface" ||
             t == "private" || t == "public";
    }
  }
  return false;
}

}  // namespace kuv_parser

/*
 * Decides whether a text can be a name in generated code and builds a replacement when it cannot.
 * Reserved words are tested first, then one pass checks the code points, and only if that fails
 * does a second pass filter the text. Both passes step with decode_utf8, which moves forward even
 * on malformed bytes, so they end on any input.
 */
#include "kuv_ast/ident_text.hpp"

#include "kuv_ast/ident_chars.hpp"

namespace kuv_ast {

namespace {

// Keywords and literal words, searched in order.
constexpr std::string_view kReservedWords[] = {
    "break",   "case",     "catch", "class",  "const",  "continue",   "debugger", "default",
    "delete",  "do",       "else",  "enum",   "export", "extends",    "false",    "finally",
    "for",     "function", "if",    "import", "in",     "instanceof", "new",      "null",
    "package", "return",   "super", "switch", "this",   "throw",      "true",     "try",
    "typeof",  "var",      "void",  "while",  "with",
};
static_assert(std::size(kReservedWords) == 37);

// Words reserved in strict code or modules, picked by length first.
bool is_strict_reserved(std::string_view t) {
  // "package" is also in kReservedWords, so these twelve words add eleven to its 37, 48 in all.
  switch (t.size()) {
    case 3:
      return t == "let";
    case 4:
      return t == "eval";
    case 5:
      return t == "await" || t == "yield";
    case 6:
      return t == "public" || t == "static";
    case 7:
      return t == "private" || t == "package";
    case 9:
      return t == "interface" || t == "protected" || t == "arguments";
    case 10:
      return t == "implements";
    default:
      return false;
  }
}

}  // namespace

bool is_reserved_symbol(std::string_view text) {
  for (std::string_view w : kReservedWords) {
    if (w == text) return true;
  }
  return is_strict_reserved(text);
}

std::expected<void, std::string> verify_symbol(std::string_view text) {
  if (is_reserved_symbol(text)) return std::unexpected("_" + std::string(text));

  // An empty text skips both loops and comes out as "_".
  bool valid = !text.empty();
  for (size_t pos = 0; valid && pos < text.size();) {
    const bool first = pos == 0;
    const char32_t c = decode_utf8(text, pos);
    valid = first ? is_ident_start(c) : is_ident_part(c);
  }
  if (valid) return {};

  // Keep what can be kept, in order. Characters that precede the first start
  // character stay when they are identifier parts (digits, for instance).
  std::string out;
  // The extra byte is for the underscore that may be put in front at the end.
  out.reserve(text.size() + 1);
  bool have_start = false;
  for (size_t pos = 0; pos < text.size();) {
    const size_t begin = pos;
    const char32_t c = decode_utf8(text, pos);
    bool keep;
    if (!have_start && is_ident_start(c)) {
      have_start = true;
      keep = true;
    } else {
      keep = is_ident_part(c);
    }
    // The source bytes are copied as they stand, without encoding `c` again.
    if (keep) out.append(text.substr(begin, pos - begin));
  }
  if (out.empty()) out = "_";
  // Dropping characters can form a reserved word: "th-is" shrinks to "this" and is returned as
  // "_this".
  if (is_reserved_symbol(out)) out.insert(out.begin(), '_');
  return std::unexpected(std::move(out));
}

}  // namespace kuv_ast

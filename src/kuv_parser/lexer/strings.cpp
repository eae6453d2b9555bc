// Readers of the tokens that carry text: string literals, escapes, template
// chunks, regular-expression literals and words.
#include <array>
#include <bit>
#include <cstring>

#include "kuv_common/utf8.hpp"
#include "kuv_parser/lexer/byte_scan.hpp"
#include "kuv_parser/lexer/char_class.hpp"
#include "kuv_parser/lexer/lexer.hpp"

namespace kuv_parser {

using lexer::is_ident_part;
using lexer::is_ident_start;
using lexer::is_line_terminator;

namespace {

using kuv_common::append_utf8;

void append_chars(std::string& out, const lexer::CharIter& chars) {
  for (char32_t c : chars) append_utf8(out, c);
}

// Gives 0 to 15 for a hex digit in either case and -1 for any other byte, so callers test the sign
// before they use the result.
int hex_value(int b) {
  if (b >= '0' && b <= '9') return b - '0';
  if (b >= 'a' && b <= 'f') return b - 'a' + 10;
  if (b >= 'A' && b <= 'F') return b - 'A' + 10;
  return -1;
}

// Takes an int so that the negative value `byte_at` gives at the end of the input can be passed
// straight in; it counts as no digit.
bool is_octal_digit(int b) { return b >= '0' && b <= '7'; }

// Length of the leading run of bytes that a string literal copies as they
// are: anything but the quote, LF, CR and backslash.
size_t plain_string_run(std::string_view s, char quote) {
  return lexer::plain_string_run(reinterpret_cast<const unsigned char*>(s.data()), s.size(),
                                 static_cast<unsigned char>(quote));
}

}  // namespace

// ---- String literals ------------------------------------------------------------

void Lexer::read_str_lit(Token& out) {
  // The input must stand on the opening quote, whose byte decides which quote closes the literal.
  // The other kind of quote is then plain text.
  const char quote = static_cast<char>(input_.byte_at(0));
  const BytePosition start = cur_pos();
  {
    const std::string_view rest = input_.rest();
    const size_t n = plain_string_run(rest.substr(1), quote);
    // The run starts after the opening quote, so `n + 1` is the index of the byte that stopped it:
    // for `'abc'`, n is 3, `rest[4]` is the closing quote and the literal is 5 bytes. A run
    // stopped by a backslash, a line end or the end of the input goes to the loop below, with
    // nothing consumed yet.
    if (n + 1 < rest.size() && rest[n + 1] == quote) {
      // Most literals are one plain run between their quotes: the thread's
      // table gives their value and raw text by the source text.
      const std::string_view literal = rest.substr(0, n + 2);
      put_plain_str_lit(out, literal, WordTable::head_of(literal));
      input_.bump_bytes(static_cast<uint32_t>(n + 2));
      return;
    }
  }
  input_.bump_bytes(1);
  const BytePosition value_start = cur_pos();
  // The value is a slice of the input until the first escape; from then on
  // it is built in the text buffer.
  std::string& buf = text_buffer();
  bool escaped = false;
  std::string_view value;
  std::optional<char> trailing_terminator;
  for (;;) {
    size_t n = plain_string_run(input_.rest(), quote);
    // Copy before moving on, as `rest()` starts at the current position. Without an escape so far
    // nothing is copied, because the final slice from `value_start` covers the run.
    if (escaped) buf.append(input_.rest().substr(0, n));
    input_.bump_bytes(static_cast<uint32_t>(n));
    int b = input_.byte_at(0);
    // An unterminated literal is reported but still becomes a string token holding the text read
    // so far, so lexing can go on.
    if (b < 0) {
      emit_error(start, SyntaxError::UnterminatedStrLit);
      value = escaped ? std::string_view(buf) : input_.slice(value_start, cur_pos());
      break;
    }
    if (b == quote) {
      // The value is taken before the closing quote is consumed and the raw text after it, which
      // is why only the raw text contains the quotes.
      value = escaped ? std::string_view(buf) : input_.slice(value_start, cur_pos());
      input_.bump_bytes(1);
      break;
    }
    // The terminator is not consumed here: the next token still sees the line break. Only the raw
    // text is widened to include it.
    if (b == '\n' || b == '\r') {
      trailing_terminator = static_cast<char>(b);
      emit_error(start, SyntaxError::UnterminatedStrLit);
      value = escaped ? std::string_view(buf) : input_.slice(value_start, cur_pos());
      break;
    }
    // A backslash.
    if (!escaped) {
      // The first escape moves the value into the buffer. `assign` replaces whatever the buffer
      // held before and brings in the plain text read up to the backslash.
      buf.assign(input_.slice(value_start, cur_pos()));
      escaped = true;
    }
    // No raw text is collected, since it is sliced from the input at the end. `false` lets legacy
    // octal escapes through, with an error only in strict mode.
    auto chars = read_escaped_char(nullptr, false);
    if (!chars) return out.put(tok::LexError{std::move(chars.error())});
    // An empty optional is a line continuation, a backslash before a line end, which adds nothing
    // to the value.
    if (*chars) append_chars(buf, **chars);
  }
  kuv_common::InternedStr interned = atoms().intern(value);
  // The raw text is a slice of the input; an unterminated literal's takes
  // the line terminator it stopped at, the next byte.
  std::string_view raw = input_.slice(start, cur_pos());
  // The extra byte is within the input: it is the LF or CR that the loop has just read at the
  // current position. For a CR LF pair only the CR is taken in.
  if (trailing_terminator) raw = std::string_view(raw.data(), raw.size() + 1);
  out.put(tok::Str{std::move(interned), raw});
}

// ---- Escapes ------------------------------------------------------------------------

PResult<std::optional<lexer::CharIter>> Lexer::read_escaped_char(lexer::util::Raw raw,
                                                                 bool in_template) {
  // Expects the input on the backslash. Gives the characters the escape stands for, or an empty
  // optional for a line continuation. When `raw` is set it receives the escape's source text
  // without the leading backslash, which is left to the caller.
  const BytePosition esc = cur_pos();
  input_.bump_bytes(1);  // the backslash
  std::optional<char32_t> c = cur();
  if (!c) return std::unexpected(error_span(SourceSpan(esc, esc), SyntaxError::InvalidStrEscape));
  auto one = [&](char32_t out) -> PResult<std::optional<lexer::CharIter>> {
    return std::optional<lexer::CharIter>(lexer::CharIter(1, out));
  };
  auto push_raw = [&](char32_t ch) {
    if (raw) append_utf8(*raw, ch);
  };
  switch (*c) {
    case '\\':
      bump();
      push_raw('\\');
      return one('\\');
    case 'b':
      bump();
      push_raw('b');
      return one(0x08);
    case 'f':
      bump();
      push_raw('f');
      return one(0x0C);
    case 'n':
      bump();
      push_raw('n');
      return one('\n');
    case 'r':
      bump();
      push_raw('r');
      return one('\r');
    case 't':
      bump();
      push_raw('t');
      return one('\t');
    case 'v':
      bump();
      push_raw('v');
      return one(0x0B);
    // A line continuation yields no character, which differs from yielding an empty string only in
    // the optional. The raw text still records the line end.
    case '\n':
    case 0x2028:
    case 0x2029:
      bump();
      push_raw(*c);
      return std::optional<lexer::CharIter>();
    case '\r':
      bump();
      push_raw('\r');
      // CR LF is one line end, so the LF is consumed with the CR; left behind, it would end a
      // string literal as unterminated.
      if (input_.byte_at(0) == '\n') {
        bump();
        push_raw('\n');
      }
      return std::optional<lexer::CharIter>();
    case 'x': {
      bump();
      push_raw('x');
      auto v = read_int_u32(16, 2, raw);
      // A failed read and a read that found no number give the same error, placed from the
      // backslash on. `\x41` yields 0x41, the letter A.
      if (!v || !*v) {
        return std::unexpected(
            error(esc, SyntaxError::bad_character_escape_sequence("2 hex characters")));
      }
      return one(**v);
    }
    case 'u': {
      // The `u` is not consumed here because the callee skips it. Its error keeps the kind but is
      // placed anew, from the backslash. The result can be several characters when the escape is a
      // lone surrogate.
      auto chars = read_unicode_escape(raw, false);
      if (!chars) return std::unexpected(error(esc, chars.error().kind()));
      return std::optional<lexer::CharIter>(std::move(*chars));
    }
    default:
      break;
  }
  // The zero is still unread, so `byte_at(1)` is the byte after it. `\0` by itself is the NUL
  // character, while `\01` goes on to the octal branch.
  if (*c == '0' && !is_octal_digit(input_.byte_at(1))) {
    bump();
    push_raw('0');
    return one(0);
  }
  // Up to three octal digits, with a value kept below 256. `\101` goes 1, 8, 65 and gives A. In
  // `\477` the first two digits make 39, and a third would make 319, so the 7 stays in the input
  // as ordinary text.
  if (*c >= '0' && *c <= '7') {
    uint32_t value = *c - '0';
    bump();
    push_raw(*c);
    // In a template an octal escape is an error in any mode. Only its first digit has been
    // consumed, so the template reader carries on from the byte after it.
    if (in_template) return std::unexpected(error(esc, SyntaxError::LegacyOctal));
    // Reported without stopping: the value is decoded all the same.
    emit_strict_mode_error(esc, SyntaxError::LegacyOctal);
    int d = input_.byte_at(0);
    if (is_octal_digit(d)) {
      bump();
      push_raw(static_cast<char32_t>(d));
      value = value * 8 + (d - '0');
      d = input_.byte_at(0);
      if (is_octal_digit(d) && value * 8 + (d - '0') < 256) {
        bump();
        push_raw(static_cast<char32_t>(d));
        value = value * 8 + (d - '0');
      }
    }
    return one(value);
  }
  // Any other character stands for itself, as in `\q` or an escaped quote. `bump` takes the whole
  // character, which may be several bytes long.
  bump();
  push_raw(*c);
  return one(*c);
}

namespace {
// A `\uXXXX` or `\u{...}` escape of a low surrogate at the start of `s`:
// its value and length, or none. Separators are not accepted here: this is
// only the test for the second half of a surrogate pair.
std::optional<std::pair<char32_t, size_t>> low_surrogate_escape(std::string_view s) {
  if (s.size() < 3 || s[0] != '\\' || s[1] != 'u') return std::nullopt;
  uint32_t v = 0;
  size_t i = 2;
  if (s[2] == '{') {
    i = 3;
    size_t digits = 0;
    // Eight hex digits are the most that fit in 32 bits. With a ninth, the loop stops on a digit
    // instead of the `}` and the escape is refused.
    while (i < s.size() && hex_value(static_cast<unsigned char>(s[i])) >= 0 && digits < 8) {
      v = v * 16 + hex_value(static_cast<unsigned char>(s[i]));
      ++i;
      ++digits;
    }
    if (digits == 0 || i >= s.size() || s[i] != '}') return std::nullopt;
    ++i;
  } else {
    if (s.size() < 6) return std::nullopt;
    for (; i < 6; ++i) {
      int h = hex_value(static_cast<unsigned char>(s[i]));
      if (h < 0) return std::nullopt;
      v = v * 16 + h;
    }
  }
  if (v < 0xDC00 || v > 0xDFFF) return std::nullopt;
  return std::make_pair(static_cast<char32_t>(v), i);
}
}  // namespace

PResult<lexer::CharIter> Lexer::read_unicode_escape(lexer::util::Raw raw, bool in_word) {
  // Expects the input on the `u`, with the backslash already consumed. Gives one character, or the
  // escape's own spelling when it names a lone surrogate.
  input_.bump_bytes(1);  // the `u`
  if (raw) raw->push_back('u');
  const bool braces = input_.byte_at(0) == '{';
  if (braces) {
    input_.bump_bytes(1);
    if (raw) raw->push_back('{');
  }
  // The position of the first digit, kept so that a lone surrogate can be read again as text and a
  // missing `}` can be reported from there.
  const BytePosition state_pos = cur_pos();
  auto bad = [&](std::string_view expected) {
    const BytePosition here = cur_pos();
    return std::unexpected(
        error_span(SourceSpan(here, here), SyntaxError::bad_character_escape_sequence(expected)));
  };
  // The braced form has no fixed number of digits, hence 0 in place of 4. The closing brace is
  // left unread for the code below.
  auto v = read_int_u32(16, braces ? 0 : 4, raw);
  if (!v || !*v) return bad(braces ? "1-6 hex characters" : "4 hex characters");
  const uint32_t value = **v;
  // Only the braced form can get here, as four hex digits reach no further than FFFF.
  if (value > 0x10FFFF)
    return bad(braces ? "1-6 hex characters in the range 0 to 10FFFF." : "4 hex characters");

  lexer::CharIter out;
  if (value >= 0xD800 && value <= 0xDFFF) {
    // A high surrogate escape directly followed by a low surrogate escape
    // stands for the one character the pair encodes.
    if (!in_word && value <= 0xDBFF && (!braces || input_.byte_at(0) == '}')) {
      const uint32_t close = braces ? 1 : 0;
      std::string_view after = input_.rest().substr(close);
      if (auto low = low_surrogate_escape(after)) {
        if (raw) {
          if (braces) raw->push_back('}');
          raw->append(after.substr(0, low->second));
        }
        input_.bump_bytes(close + static_cast<uint32_t>(low->second));
        out.push_back(0x10000 + ((value - 0xD800) << 10) + (low->first - 0xDC00));
        return out;
      }
    }
    // A lone surrogate cannot be a character: the escape stays as written.
    input_.reset_to(state_pos);
    out = braces ? U"\\u{" : U"\\u";
    const int limit = braces ? 6 : 4;
    for (int i = 0; i < limit; ++i) {
      std::optional<char32_t> c = cur();
      // The `}` is left in the input, so both branches reach the check below with the closing
      // brace still to be consumed.
      if (!c || (braces && *c == '}')) break;
      out.push_back(*c);
      bump();
    }
    if (braces) out.push_back('}');
  } else {
    out.push_back(value);
  }
  if (braces) {
    if (input_.byte_at(0) != '}') {
      return std::unexpected(error_span(span_from(state_pos), SyntaxError::InvalidUnicodeEscape));
    }
    input_.bump_bytes(1);
    if (raw) raw->push_back('}');
  }
  return out;
}

// ---- Templates -------------------------------------------------------------------------

void Lexer::read_template_token_into(Token& out, BytePosition tpl_start) {
  const std::string_view rest = input_.rest();
  const auto* p = reinterpret_cast<const unsigned char*>(rest.data());
  const size_t size = rest.size();
  // A text token, even an empty one, comes before each closing backquote or `${`. The previous
  // token's kind thus tells whether the text at this place has been given out; without this test
  // an empty text would be produced over and over.
  if (size != 0 && state.prev_kind == TokenKind::Template) {
    // Right after a text: the template ends or a substitution opens.
    if (p[0] == '`') {
      input_.skip_known(1);
      state.brackets.pop();
      return out.set_kind(TokenKind::BackQuote);
    }
    if (p[0] == '$' && size > 1 && p[1] == '{') {
      input_.skip_known(2);
      state.brackets.push(OpenBrackets::Substitution);
      return out.set_kind(TokenKind::DollarLBrace);
    }
  }
  // The text up to its end; its cooked text is the raw one.
  bool line_break = false;
  size_t i = 0;
  for (;;) {
    i += lexer::template_run(p + i, size - i);
    if (i == size) break;
    const unsigned char b = p[i];
    if (b == '`') break;
    if (b == '$') {
      // A `$` without `{` behind it is plain text and is stepped over like any other byte.
      if (i + 1 < size && p[i + 1] == '{') break;
    } else if (b == '\n') {
      line_break = true;
    } else if (b >= 0x80) {
      // U+2028 and U+2029 break the line; other characters pass byte by byte.
      if (b == 0xE2 && i + 2 < size && p[i + 1] == 0x80 && (p[i + 2] == 0xA8 || p[i + 2] == 0xA9))
        line_break = true;
    } else {
      // An escape or a CR: the cooked text differs from the raw one.
      break;
    }
    ++i;
  }
  // The size test comes first, so `p[i]` is never read past the end. Nothing has been consumed
  // yet, so the slower reader starts at the same chunk start.
  if (i == size || p[i] == '\\' || p[i] == '\r') {
    // The reader that cooks escapes and reports the missing end.
    PResult<Token> token = read_template_token(tpl_start);
    if (token) {
      out = std::move(*token);
    } else {
      out.put(tok::LexError{std::move(token.error())});
    }
    return;
  }
  if (line_break) state.had_line_break = true;
  input_.skip_known(static_cast<uint32_t>(i));
  NodeText raw(rest.substr(0, i));
  NodeText cooked = raw;
  out.put(tok::Template{std::move(raw), std::move(cooked)});
}

// Builds the cooked text in the shared buffer while the raw text is sliced from the input
// afterwards. `tpl_start` serves only to place the error for a template that never ends.
PResult<Token> Lexer::read_template_token(BytePosition tpl_start) {
  const BytePosition chunk_start = cur_pos();
  std::string& cooked = text_buffer();
  cooked.clear();
  // A bad escape does not end the chunk: the scan goes on so that the raw text is complete, and
  // the token carries the error in place of cooked text. If several escapes are bad, the last
  // error is the one kept.
  std::optional<Error> cooked_error;
  bool lone_cr = false;
  for (;;) {
    int b = input_.byte_at(0);
    if (b < 0)
      return std::unexpected(
          error_span(SourceSpan(tpl_start, cur_pos()), SyntaxError::UnterminatedTpl));
    if (b == '`' || (b == '$' && input_.byte_at(1) == '{')) {
      // A delimiter becomes a token itself only right after a text token. Otherwise the loop ends,
      // the text before it is given out, possibly empty, and the delimiter waits for the next
      // call.
      if (cur_pos() == chunk_start && state.prev_kind == TokenKind::Template) {
        if (b == '`') {
          input_.bump_bytes(1);
          state.brackets.pop();
          return Token(tok::BackQuote{});
        }
        input_.bump_bytes(2);
        state.brackets.push(OpenBrackets::Substitution);
        return Token(tok::DollarLBrace{});
      }
      break;
    }
    if (b == '\\') {
      auto chars = read_escaped_char(nullptr, true);
      if (!chars) {
        cooked_error = std::move(chars.error());
      } else if (*chars && !cooked_error) {
        append_chars(cooked, **chars);
      }
      // The escape reader consumes at least the backslash even when it fails, so the loop always
      // moves forward.
      continue;
    }
    if (b == '\r') {
      state.had_line_break = true;
      input_.bump_bytes(1);
      // Both CR LF and a lone CR cook to a single LF. Only the lone CR is remembered, because it
      // alone makes the raw text differ from the input.
      if (input_.byte_at(0) == '\n') {
        input_.bump_bytes(1);
      } else {
        lone_cr = true;
      }
      if (!cooked_error) cooked.push_back('\n');
      continue;
    }
    if (b == '\n') state.had_line_break = true;
    if (b >= 0x80) {
      char32_t c = *cur();
      if (c == 0x2028 || c == 0x2029) state.had_line_break = true;
    }
    // An ordinary run: everything up to the next special byte.
    std::string_view rest = input_.rest();
    // Starts at 1 because the current byte has been dealt with above. It may itself be a stopping
    // byte, such as a `$` without `{`, and starting at 0 would then never advance.
    size_t n = 1;
    while (n < rest.size()) {
      unsigned char x = static_cast<unsigned char>(rest[n]);
      // 0xE2 is the first byte of U+2028 and U+2029 in UTF-8. Stopping there lets the next round
      // decode the character and note a line break.
      if (x == '`' || x == '$' || x == '\\' || x == '\r' || x == '\n' || x == 0xE2) break;
      ++n;
    }
    // Never split a multi-byte character: extend to its end.
    while (n < rest.size() && (static_cast<unsigned char>(rest[n]) & 0xC0) == 0x80) ++n;
    if (!cooked_error) cooked.append(rest.substr(0, n));
    input_.bump_bytes(static_cast<uint32_t>(n));
  }
  std::string_view raw_view = input_.slice(chunk_start, cur_pos());
  NodeText raw;
  if (lone_cr) {
    std::string raw_text;
    raw_text.reserve(raw_view.size());
    for (size_t i = 0; i < raw_view.size(); ++i) {
      // A CR that is last or has no LF behind it becomes LF, while a CR LF pair is copied
      // unchanged: `a`, CR, `b`, CR, LF becomes `a`, LF, `b`, CR, LF.
      bool lone = raw_view[i] == '\r' && (i + 1 >= raw_view.size() || raw_view[i + 1] != '\n');
      raw_text.push_back(lone ? '\n' : raw_view[i]);
    }
    raw = NodeText(raw_text);
  } else {
    raw = NodeText(raw_view);
  }
  if (cooked_error) return Token(tok::Template{std::move(raw), std::move(*cooked_error)});
  NodeText cooked_text(cooked);
  return Token(tok::Template{std::move(raw), std::move(cooked_text)});
}

// ---- Regular expressions --------------------------------------------------------------

PResult<Token> Lexer::read_regex_literal(BytePosition start) {
  // Goes back to the slash, so the result does not depend on how far the input has already been
  // read.
  input_.reset_to(start);
  bump();  // the `/`
  const BytePosition content_start = cur_pos();
  // A `/` ends the expression only outside a class and when not escaped: in `/[/]\//` the content
  // is `[/]\/`. An escaped bracket likewise opens or closes no class.
  bool escaped = false, in_class = false;
  for (;;) {
    std::optional<char32_t> c = cur();
    if (!c) break;
    // Tested before the escape flag, so a backslash does not let the expression run over a line
    // end.
    if (is_line_terminator(*c)) {
      return std::unexpected(error_span(span_from(start), SyntaxError::UnterminatedRegExp));
    }
    if (escaped) {
      escaped = false;
    } else {
      if (*c == '/' && !in_class) break;
      if (*c == '[')
        in_class = true;
      else if (*c == ']')
        in_class = false;
      escaped = *c == '\\';
    }
    bump();
  }
  NodeText content(input_.slice(content_start, cur_pos()));
  // The loop also ends when the input runs out, so the closing slash has to be checked for.
  if (input_.byte_at(0) != '/') {
    return std::unexpected(error_span(span_from(start), SyntaxError::UnterminatedRegExp));
  }
  input_.bump_bytes(1);
  NodeText flags;
  std::optional<char32_t> c = cur();
  // The flags are read as a word, so any identifier is accepted here, and its letters are not
  // checked.
  if (c && is_ident_start(*c)) {
    auto text = read_word_text();
    if (!text) return std::unexpected(std::move(text.error()));
    flags = NodeText(text->text);
  }
  return Token(tok::Regex{std::move(content), std::move(flags)});
}

// ---- Words -----------------------------------------------------------------------------------

PResult<Lexer::WordText> Lexer::read_word_text() {
  // Without escapes the result is a slice of the input. After an escape it is a view of the shared
  // text buffer, which holds only until that buffer is used again.
  const BytePosition word_start = cur_pos();
  std::string& buf = text_buffer();
  bool first = true;
  bool had_escape = false;
  for (;;) {
    const BytePosition run_start = cur_pos();
    for (;;) {
      int b = input_.byte_at(0);
      if (b < 0) break;
      if (b < 0x80) {
        if (!is_ident_part(static_cast<char32_t>(b))) break;
        input_.bump_bytes(1);
      } else {
        char32_t c = *cur();
        if (!is_ident_part(c)) break;
        bump();
      }
    }
    if (cur_pos() != run_start) {
      first = false;
      if (had_escape) buf.append(input_.slice(run_start, cur_pos()));
    }
    if (input_.byte_at(0) != '\\') break;
    const BytePosition esc = cur_pos();
    if (!had_escape) {
      buf.assign(input_.slice(word_start, esc));
      had_escape = true;
    }
    input_.bump_bytes(1);
    if (input_.byte_at(0) != 'u') {
      return std::unexpected(error_span(SourceSpan(esc, esc), SyntaxError::ExpectedUnicodeEscape));
    }
    auto chars = read_unicode_escape(nullptr, true);
    if (!chars) return std::unexpected(std::move(chars.error()));
    char32_t c0 = chars->empty() ? 0 : (*chars)[0];
    // The first character of a word has the stricter rule, so `first` picks the test. A wrong
    // character is reported, yet still appended, and the word goes on.
    if (first ? !is_ident_start(c0) : !is_ident_part(c0))
      emit_error(esc, SyntaxError::InvalidIdentChar);
    append_chars(buf, *chars);
    first = false;
  }
  if (had_escape) return WordText{std::string_view(buf), true};
  return WordText{input_.slice(word_start, cur_pos()), false};
}

PResult<bool> Lexer::keyword_followed_by_assign() {
  // Look ahead past white space and comments without leaving a trace.
  const BytePosition saved_pos = cur_pos();
  const bool saved_lb = state.had_line_break;
  // Skipping space can collect comments. They are put back as they were, since the same stretch is
  // skipped again when the next token is read.
  std::optional<CommentsBuffer> saved_comments = comment_buffer_;
  auto r = skip_space(true);
  bool result = false;
  if (r && input_.byte_at(0) == '=') {
    int next = input_.byte_at(1);
    // `==`, `===` and `=>` are not an assignment.
    result = next != '=' && next != '>';
  }
  // Everything is restored before the error is looked at, so a failed look-ahead leaves the lexer
  // as it was too.
  input_.reset_to(saved_pos);
  state.had_line_break = saved_lb;
  comment_buffer_ = std::move(saved_comments);
  if (!r) return std::unexpected(std::move(r.error()));
  return result;
}

void Lexer::put_keyword_in_paren(Token& out, const Word& word) {
  // A keyword used as a name inside parentheses (`f(default = 1)`).
  auto assign = keyword_followed_by_assign();
  if (!assign) return out.put(tok::LexError{std::move(assign.error())});
  if (*assign) {
    // The recorded kind must agree with the token given out, which is now an identifier.
    state.prev_word_kind = Word::Kind::Ident;
    return out.put(Word::ident(word.cow()));
  }
  out.put(word);
}

void Lexer::read_word(Token& out) {
  const BytePosition start = cur_pos();
  auto text = read_word_text();
  if (!text) return out.put(tok::LexError{std::move(text.error())});
  const Word word = words().lookup(text->text);
  // Recorded as the word table sees it; the branch below corrects the kind if the keyword turns
  // out to be a name.
  state.prev_word_kind = word.kind();
  state.prev_word_keyword = word.as_keyword();
  if (word.is_keyword() && in_expr_paren()) {
    // A keyword used as a name inside parentheses (`f(default = 1)`).
    auto assign = keyword_followed_by_assign();
    if (!assign) return out.put(tok::LexError{std::move(assign.error())});
    if (*assign) {
      state.prev_word_kind = Word::Kind::Ident;
      // This comes before the reserved-word check, so a keyword written with an escape and
      // followed by `=` is a marked identifier here, not an error.
      return out.put(text->had_escape ? Word::escaped_ident(word.cow()) : Word::ident(word.cow()));
    }
  }
  if (text->had_escape) {
    // Whether a word is reserved depends on the current context, so the same escaped spelling can
    // be an error in one place and pass in another.
    if (ctx_.is_reserved(word)) {
      return out.put(tok::LexError{error(start, SyntaxError::escape_in_reserved_word(word.cow()))});
    }
    // A keyword that is not reserved here (`let`, `await`, `yield` in sloppy
    // code) stays a keyword; an identifier is marked so that the grammars do
    // not take it for a contextual keyword.
    if (word.is_ident()) return out.put(Word::escaped_ident(word.cow()));
  }
  out.put(word);
}

}  // namespace kuv_parser

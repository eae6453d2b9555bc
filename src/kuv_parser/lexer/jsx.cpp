// The JSX readers of the lexer: text between tags, character references,
// line terminators inside text and attribute strings, quoted attribute values
// and tag and attribute names. The token loop calls them only with the jsx
// option set, outside property names and types, according to the innermost
// token context (children, opening tag or closing tag).
//
// Runs of ordinary characters are never copied one by one: a reader
// remembers where the current run started and appends it as one slice of the
// input when a reference, a line terminator or the end of the token
// interrupts it.
#include "kuv_parser/lexer/jsx.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

#include "kuv_common/utf8.hpp"
#include "kuv_common/white_space.hpp"
#include "kuv_parser/lexer/char_class.hpp"
#include "kuv_parser/lexer/lexer.hpp"

namespace kuv_parser {

using lexer::is_ident_part;

namespace {

using kuv_common::append_utf8;

// Length of the leading run of `s` that JSX text takes as it is: everything
// up to a tag or brace character, a reference or a line terminator. Bytes of
// multi-byte characters are never ASCII, so they can be stepped over one by
// one; only U+2028 and U+2029 among them end the run.
size_t plain_text_run(std::string_view s) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b == '<' || b == '{' || b == '>' || b == '}' || b == '&' || b == '\n' || b == '\r') break;
    if (b == 0xE2 && kuv_common::starts_with_unicode_line_terminator(s.substr(i))) break;
    ++i;
  }
  return i;
}

// Length of the leading run of `s` that an attribute string takes as it is.
size_t plain_str_run(std::string_view s, char quote) {
  size_t i = 0;
  const size_t n = s.size();
  while (i < n) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    if (b == static_cast<unsigned char>(quote) || b == '&' || b == '\n' || b == '\r') break;
    if (b == 0xE2 && kuv_common::starts_with_unicode_line_terminator(s.substr(i))) break;
    ++i;
  }
  return i;
}

bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The code point of a numeric reference's digits, or none. A reference
// without digits, or one whose value is not a Unicode scalar value (a
// surrogate, or above U+10FFFF), has none and is kept as written.
std::optional<char32_t> numeric_reference(std::string_view digits, bool hex) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char c : digits) {
    int d = hex ? hex_digit(c) : (is_ascii_digit(c) ? c - '0' : -1);
    if (d < 0) return std::nullopt;
    value = value * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    // A reference holds at most eight digits, but stop early all the same.
    if (value > 0x10FFFF) return std::nullopt;
  }
  if (value >= 0xD800 && value <= 0xDFFF) return std::nullopt;
  return static_cast<char32_t>(value);
}

// The value of the reference name between `&` and `;`.
std::optional<char32_t> reference_value(std::string_view name) {
  if (!name.empty() && name[0] == '#') {
    if (name.size() >= 2 && name[1] == 'x') return numeric_reference(name.substr(2), true);
    return numeric_reference(name.substr(1), false);
  }
  return lexer::jsx::xhtml(name);
}

}  // namespace

// ---- Character references -------------------------------------------------------

PResult<std::pair<char32_t, std::string_view>> Lexer::read_jsx_entity() {
  const BytePosition amp = cur_pos();
  input_.bump_bytes(1);  // the `&`
  const BytePosition after_amp = cur_pos();
  // At most ten characters after the `&`, the `;` included.
  for (int i = 0; i < 10; ++i) {
    const std::optional<char32_t> c = cur();
    if (!c) break;
    const BytePosition at = cur_pos();
    bump();
    if (*c != ';') continue;
    if (std::optional<char32_t> value = reference_value(input_.slice(after_amp, at))) {
      return std::pair<char32_t, std::string_view>(*value, input_.slice(amp, cur_pos()));
    }
    break;
  }
  // Not a reference: the `&` stands for itself and what followed it is read
  // again as ordinary text.
  input_.reset_to(after_amp);
  return std::pair<char32_t, std::string_view>(U'&', input_.slice(amp, after_amp));
}

// ---- Line terminators ---------------------------------------------------------------

std::string_view Lexer::read_jsx_new_line(bool normalize_crlf) {
  const BytePosition at = cur_pos();
  const int first = input_.byte_at(0);
  bump();
  std::string_view text;
  if (first == '\r' && input_.byte_at(0) == '\n') {
    input_.bump_bytes(1);
    text = normalize_crlf ? std::string_view("\n") : std::string_view("\r\n");
  } else {
    text = input_.slice(at, cur_pos());
  }
  ++state.cur_line;
  state.line_start = cur_pos();
  return text;
}

// ---- Text between tags -----------------------------------------------------------------

PResult<Token> Lexer::read_jsx_token() {
  std::string& out = text_buffer();
  out.clear();
  BytePosition chunk_start = cur_pos();
  auto flush = [&] { out.append(input_.slice(chunk_start, cur_pos())); };

  for (;;) {
    const size_t run = plain_text_run(input_.rest());
    input_.bump_bytes(static_cast<uint32_t>(run));
    const int b = input_.byte_at(0);
    if (b < 0) {
      return std::unexpected(
          error_span(SourceSpan(state.start, cur_pos()), SyntaxError::UnterminatedJSXContents));
    }
    switch (b) {
      case '<':
      case '{': {
        if (cur_pos() > state.start) {
          // Text without references or line breaks is one slice of the input.
          if (out.empty())
            return Token(tok::JSXText{NodeText(input_.slice(chunk_start, cur_pos()))});
          flush();
          return Token(tok::JSXText{NodeText(out)});
        }
        if (b == '<' && state.expr_allowed) {
          input_.bump_bytes(1);
          return Token(tok::JSXTagStart{});
        }
        // A lexing error comes back as an error token, which the caller
        // hands on as it is.
        Token token(tok::Semi{});
        // The cursor stands on `<` or `{`, so the ordinary reader always
        // makes a token; the check only keeps a broken invariant from
        // handing out nothing.
        if (!read_token(token)) {
          return std::unexpected(
              error_span(SourceSpan(state.start, cur_pos()), SyntaxError::UnterminatedJSXContents));
        }
        return token;
      }
      case '>':
      case '}': {
        static constexpr std::string_view kGt[] = {"`{'>'}`", "`&gt;`"};
        static constexpr std::string_view kRbrace[] = {"`{'}'}`", "`&rbrace;`"};
        const auto& candidates = b == '>' ? kGt : kRbrace;
        const BytePosition at = cur_pos();
        emit_error_span(SourceSpan(at, at), SyntaxError::unexpected_token_with_suggestions(
                                                {candidates[0], candidates[1]}));
        input_.bump_bytes(1);
        break;
      }
      case '&': {
        flush();
        auto entity = read_jsx_entity();
        if (!entity) return std::unexpected(std::move(entity.error()));
        append_utf8(out, entity->first);
        chunk_start = cur_pos();
        break;
      }
      default: {
        // A line terminator (the only other place a run stops).
        flush();
        out.append(read_jsx_new_line(true));
        chunk_start = cur_pos();
        break;
      }
    }
  }
}

// ---- Attribute strings ----------------------------------------------------------------

PResult<Token> Lexer::read_jsx_str(char32_t quote) {
  const char q = static_cast<char>(quote);
  const BytePosition start = cur_pos();
  std::string& value = text_buffer();
  value.clear();
  input_.bump_bytes(1);  // the opening quote
  BytePosition chunk_start = cur_pos();
  auto flush = [&] { value.append(input_.slice(chunk_start, cur_pos())); };

  bool terminated = false;
  for (;;) {
    const size_t run = plain_str_run(input_.rest(), q);
    input_.bump_bytes(static_cast<uint32_t>(run));
    const int b = input_.byte_at(0);
    if (b < 0) {
      emit_error_span(SourceSpan(state.start, cur_pos()), SyntaxError::UnterminatedStrLit);
      break;
    }
    if (b == static_cast<unsigned char>(q)) {
      terminated = true;
      break;
    }
    flush();
    if (b == '&') {
      auto entity = read_jsx_entity();
      if (!entity) return std::unexpected(std::move(entity.error()));
      append_utf8(value, entity->first);
    } else {
      // Kept as written, a CR LF pair as both characters.
      value.append(read_jsx_new_line(false));
    }
    chunk_start = cur_pos();
  }
  flush();
  if (terminated) input_.bump_bytes(1);

  // The raw text is the source from quote to quote: references and line
  // terminators enter it as written. An unterminated string gets its
  // closing quote all the same.
  kuv_common::InternedStr interned = atoms().intern(value);
  const std::string_view source = input_.slice(start, cur_pos());
  // The token's text is a view: of the input, or of the lexer's copy that
  // the closing quote was added to.
  std::string_view raw = source;
  if (!terminated) {
    std::string text(source);
    text.push_back(q);
    raw = str_table().intern(text).view();
  }
  return Token(tok::Str{std::move(interned), raw});
}

// ---- Names ---------------------------------------------------------------------------------

PResult<Token> Lexer::read_jsx_word() {
  const BytePosition start = cur_pos();
  // The caller saw a character that can start an identifier (a name never
  // begins with `-` or a digit); it is taken whatever it is, so that the
  // reader always advances.
  bump();
  while (std::optional<char32_t> c = cur()) {
    if (!is_ident_part(*c) && *c != '-') break;
    bump();
  }
  return Token(tok::JSXName{atoms().intern(input_.slice(start, cur_pos()))});
}

}  // namespace kuv_parser

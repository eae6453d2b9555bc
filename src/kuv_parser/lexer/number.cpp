#include "kuv_parser/lexer/number.hpp"

#include <locale.h>
#include <stdlib.h>  // strtod_l

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

#include "kuv_parser/lexer/char_class.hpp"
#include "kuv_parser/lexer/lexer.hpp"

namespace kuv_parser {

namespace lexer::number {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

constexpr double kExactPow10[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                  1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                  1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};

bool is_dec(char c) { return c >= '0' && c <= '9'; }

// Whether `text` has the decimal form described in the header.
bool well_formed_decimal(std::string_view text) {
  size_t i = 0, n = text.size(), digits = 0;
  while (i < n && is_dec(text[i])) ++i, ++digits;
  if (i < n && text[i] == '.') {
    ++i;
    while (i < n && is_dec(text[i])) ++i, ++digits;
  }
  if (digits == 0) return false;
  if (i < n && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < n && (text[i] == '+' || text[i] == '-')) ++i;
    size_t exp_digits = 0;
    while (i < n && is_dec(text[i])) ++i, ++exp_digits;
    if (exp_digits == 0) return false;
  }
  return i == n;
}

// The correctly rounding conversion of the C library, pinned to the "C"
// locale so that the host process's locale cannot change the decimal point.
// It handles any number of digits and any exponent, giving infinity on
// overflow and zero on underflow.
double slow_decimal(std::string_view text) {
  static const locale_t c_locale = newlocale(LC_ALL_MASK, "C", locale_t(nullptr));
  std::string buf(text);
  char* end = nullptr;
  if (c_locale != locale_t(nullptr)) return strtod_l(buf.c_str(), &end, c_locale);
  return strtod(buf.c_str(), &end);  // only if the "C" locale could not be made
}

}  // namespace

double decimal_to_f64(std::string_view text) {
  if (!well_formed_decimal(text)) return kNaN;

  // Fast path: at most 19 significant digits and a small power of ten, where
  // one correctly rounded operation on exact operands gives the answer.
  uint64_t mant = 0;
  int sig = 0;
  int64_t exp10 = 0;
  bool fast = true;
  size_t i = 0, n = text.size();
  for (; i < n && is_dec(text[i]); ++i) {
    if (sig == 0 && text[i] == '0') continue;
    if (sig == 19) {
      fast = false;
      break;
    }
    mant = mant * 10 + uint64_t(text[i] - '0');
    ++sig;
  }
  if (fast && i < n && text[i] == '.') {
    for (++i; i < n && is_dec(text[i]); ++i) {
      --exp10;
      if (sig == 0 && text[i] == '0') continue;
      if (sig == 19) {
        fast = false;
        break;
      }
      mant = mant * 10 + uint64_t(text[i] - '0');
      ++sig;
    }
  }
  if (fast && i < n) {  // exponent
    ++i;
    bool neg = false;
    if (text[i] == '+' || text[i] == '-') neg = text[i++] == '-';
    int64_t e = 0;
    for (; i < n; ++i) {
      if (e < 1'000'000)
        e = e * 10 + (text[i] - '0');  // saturates: beyond this the result is 0 or inf
    }
    exp10 += neg ? -e : e;
  }
  if (fast) {
    if (mant == 0) return 0.0;
    if (exp10 == 0) return double(mant);  // an integer conversion rounds to nearest, ties to even
    constexpr uint64_t kMaxExact = uint64_t(1) << 53;
    if (mant <= kMaxExact && exp10 >= -22 && exp10 <= 22) {
      double m = double(mant);
      return exp10 > 0 ? m * kExactPow10[exp10] : m / kExactPow10[-exp10];
    }
  }
  return slow_decimal(text);
}

double radix_digits_to_f64(std::string_view digits, unsigned radix) {
  unsigned bits_per_digit;
  switch (radix) {
    case 2:
      bits_per_digit = 1;
      break;
    case 8:
      bits_per_digit = 3;
      break;
    case 16:
      bits_per_digit = 4;
      break;
    case 10: {
      if (digits.empty()) return 0.0;
      for (char c : digits) {
        if (!is_dec(c)) return kNaN;
      }
      return decimal_to_f64(digits);
    }
    default:
      return kNaN;
  }

  // Collect the leading 64 significant bits exactly; every bit after them
  // only matters as "something nonzero follows" (sticky).
  uint64_t top = 0;
  unsigned taken = 0;  // bits in `top`
  uint64_t extra = 0;  // bits after `top`
  bool sticky = false;
  for (char ch : digits) {
    unsigned d;
    if (ch >= '0' && ch <= '9')
      d = unsigned(ch - '0');
    else if (ch >= 'a' && ch <= 'f')
      d = unsigned(ch - 'a' + 10);
    else if (ch >= 'A' && ch <= 'F')
      d = unsigned(ch - 'A' + 10);
    else
      return kNaN;
    if (d >= radix) return kNaN;
    unsigned width = bits_per_digit;
    if (taken == 0) {
      if (d == 0) continue;  // leading zeros
      width = unsigned(std::bit_width(d));
    }
    for (unsigned b = width; b-- > 0;) {
      unsigned bit = (d >> b) & 1;
      if (taken < 64) {
        top = (top << 1) | bit;
        ++taken;
      } else {
        sticky |= bit != 0;
        if (extra < (uint64_t(1) << 40)) ++extra;  // past 2^1024 long before this saturates
      }
    }
  }
  if (taken == 0) return 0.0;
  if (taken <= 53) return std::ldexp(double(top), int(extra));  // exact (extra is 0 here)

  // Round the `taken` leading bits to 53, ties to even.
  unsigned drop = taken - 53;
  uint64_t mant = top >> drop;
  uint64_t rem = top & ((uint64_t(1) << drop) - 1);
  uint64_t half = uint64_t(1) << (drop - 1);
  if (rem > half || (rem == half && (sticky || (mant & 1))))
    ++mant;  // may carry to 2^53: still exact
  uint64_t scale = drop + extra;
  if (scale > 2000) return kInf;
  return std::ldexp(double(mant), int(scale));
}

}  // namespace lexer::number

// ---- The number reader --------------------------------------------------------

namespace {

using lexer::number::decimal_to_f64;
using lexer::number::radix_digits_to_f64;

int digit_value(char32_t c, unsigned radix) {
  int d;
  if (c >= '0' && c <= '9')
    d = int(c - '0');
  else if (c >= 'a' && c <= 'f')
    d = int(c - 'a' + 10);
  else if (c >= 'A' && c <= 'F')
    d = int(c - 'A' + 10);
  else
    return -1;
  return d < int(radix) ? d : -1;
}

struct DigitRun {
  BytePosition start;
  BytePosition end;
  uint32_t digits = 0;
  bool separators = false;  // a `_` was consumed
};

// Reads digits of `radix` and numeric separators. `on_digit` sees each digit
// after it is consumed and returns false to end the run there. A separator is
// accepted between two digits of the run; anywhere else it is reported and
// consumed all the same.
template <class OnDigit>
DigitRun read_digit_run(Lexer& lx, unsigned radix, OnDigit&& on_digit) {
  DigitRun run;
  run.start = lx.cur_pos();
  while (auto c = lx.cur()) {
    if (*c == '_') {
      run.separators = true;
      auto next = lx.peek();
      bool between_digits = run.digits > 0 && next && digit_value(*next, radix) >= 0;
      lx.bump();
      if (!between_digits)
        lx.emit_error(run.start, SyntaxError::NumericSeparatorIsAllowedOnlyBetweenTwoDigits);
      continue;
    }
    int d = digit_value(*c, radix);
    if (d < 0) break;
    lx.bump();
    ++run.digits;
    if (!on_digit(unsigned(d))) break;
  }
  run.end = lx.cur_pos();
  return run;
}

// The run's digits without separators: a view of the source when it had
// none, else a filtered copy held in `storage`.
std::string_view run_digits(const Lexer& lx, const DigitRun& run, std::string& storage) {
  std::string_view text = lx.input().slice(run.start, run.end);
  if (!run.separators) return text;
  storage.clear();
  storage.reserve(text.size());
  for (char c : text) {
    if (c != '_') storage += c;
  }
  return storage;
}

// A finite, non-negative, integral double as a plain decimal integer.
void append_plain_integer(std::string& out, double value) {
  char buf[400];  // the largest double has 309 integer digits
  auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed, 0);
  out.append(buf, r.ec == std::errc() ? r.ptr : buf);
}

BigIntValue big_int_of(std::string_view digits, unsigned radix) {
  // The digits were checked while reading, so parsing cannot fail.
  auto v = BigIntValue::parse(digits, radix);
  return v ? std::move(*v) : BigIntValue();
}

}  // namespace

PResult<void> Lexer::ensure_not_ident() {
  auto c = cur();
  if (c && lexer::is_ident_start(*c)) {
    return std::unexpected(
        error_span(SourceSpan(cur_pos(), cur_pos()), SyntaxError::IdentAfterNum));
  }
  return {};
}

PResult<double> Lexer::make_legacy_octal(BytePosition start, double value) {
  if (auto r = ensure_not_ident(); !r) return std::unexpected(std::move(r.error()));
  if (syntax().typescript() && target() != kuv_ast::EsVersion::Es3)
    emit_error(start, SyntaxError::TS1085);
  emit_strict_mode_error(start, SyntaxError::LegacyOctal);
  return value;
}

PResult<std::variant<Lexer::NumberLit, Lexer::BigIntLit>> Lexer::read_number(bool starts_with_dot) {
  using Result = std::variant<NumberLit, BigIntLit>;
  const BytePosition start = cur_pos();
  // The integer digits without separators; a view of the source unless
  // separators had to be taken out.
  std::string storage;
  std::string_view int_digits;

  if (!starts_with_dot) {
    const bool first_zero = cur() == U'0';
    bool had_8_or_9 = false;
    DigitRun run = read_digit_run(*this, 10, [&](unsigned d) {
      had_8_or_9 |= d >= 8;
      return true;
    });
    if (run.digits == 0) return std::unexpected(error(run.start, SyntaxError::expected_digit(10)));
    int_digits = run_digits(*this, run, storage);

    // The suffix comes before the legacy rules: `017n` is seventeen.
    if (cur() == U'n') {
      bump();
      return Result(BigIntLit{big_int_of(int_digits, 10), input().slice(start, cur_pos())});
    }

    if (first_zero) {
      const double value = decimal_to_f64(int_digits);
      const std::string_view int_raw = input().slice(start, cur_pos());
      if (value == 0 && int_raw.size() > 1) {  // `00`, `0_0`, `0_`
        auto v = make_legacy_octal(start, 0.0);
        if (!v) return std::unexpected(std::move(v.error()));
        return Result(NumberLit{*v, int_raw});
      }
      // An infinite value never counts as an integer here.
      if (value != 0 && value - std::trunc(value) == 0) {
        if (had_8_or_9) {
          emit_strict_mode_error(start, SyntaxError::LegacyDecimal);
        } else {
          auto v = make_legacy_octal(start, radix_digits_to_f64(int_digits, 8));
          if (!v) return std::unexpected(std::move(v.error()));
          return Result(NumberLit{*v, int_raw});
        }
      }
    }
  }

  // A plain integer converts its digits directly; otherwise the conversion
  // text gathers digits, `.`, fraction digits, `e`, sign and exponent, and is
  // converted once at the end.
  if (cur() != U'.' && cur() != U'e' && cur() != U'E') {
    if (auto r = ensure_not_ident(); !r) return std::unexpected(std::move(r.error()));
    return Result(NumberLit{decimal_to_f64(int_digits), input().slice(start, cur_pos())});
  }
  std::string conv(int_digits);

  if (cur() == U'.') {
    bump();
    conv += '.';
    DigitRun frac = read_digit_run(*this, 10, [](unsigned) { return true; });
    if (frac.digits > 0) conv += run_digits(*this, frac, storage);
  }

  std::optional<double> value;
  if (auto c = cur(); c == U'e' || c == U'E') {
    bump();
    if (!cur()) {
      return std::unexpected(
          error_span(SourceSpan(cur_pos(), cur_pos()), SyntaxError::NumLitTerminatedWithExp));
    }
    bool negative = false;
    if (auto s = cur(); s == U'+' || s == U'-') {
      negative = *s == U'-';
      bump();
    }
    double exponent = 0;
    DigitRun exp = read_digit_run(*this, 10, [&](unsigned d) {
      exponent = std::fma(exponent, 10.0, double(d));
      return true;
    });
    if (exp.digits == 0) return std::unexpected(error(exp.start, SyntaxError::expected_digit(10)));
    if (std::isinf(exponent)) {
      // Whether the digits so far are nonzero decides between the two limits.
      bool nonzero = conv.find_first_of("123456789") != std::string::npos;
      value = !negative && nonzero ? std::numeric_limits<double>::infinity() : 0.0;
    } else {
      conv += 'e';
      conv += negative ? '-' : '+';
      append_plain_integer(conv, exponent);
    }
  }

  if (auto r = ensure_not_ident(); !r) return std::unexpected(std::move(r.error()));
  if (!value) value = decimal_to_f64(conv);
  return Result(NumberLit{*value, input().slice(start, cur_pos())});
}

PResult<Token> Lexer::read_token_zero() {
  unsigned radix = 0;
  if (auto next = peek()) {
    switch (*next) {
      case U'x':
      case U'X':
        radix = 16;
        break;
      case U'o':
      case U'O':
        radix = 8;
        break;
      case U'b':
      case U'B':
        radix = 2;
        break;
      default:
        break;
    }
  }
  if (radix == 0) {
    auto r = read_number(false);
    if (!r) return std::unexpected(std::move(r.error()));
    if (auto* num = std::get_if<NumberLit>(&*r))
      return Token(tok::Num{num->value, std::move(num->raw)});
    auto& big = std::get<BigIntLit>(*r);
    return Token(tok::BigInt{std::move(big.value), std::move(big.raw)});
  }

  // Prefixed: no fraction, no exponent, no legacy rules; a digit of another
  // radix simply ends the literal.
  const BytePosition start = cur_pos();
  bump();
  bump();
  DigitRun run = read_digit_run(*this, radix, [](unsigned) { return true; });
  if (run.digits == 0)
    return std::unexpected(error(run.start, SyntaxError::expected_digit(uint8_t(radix))));
  std::string storage;
  std::string_view digits = run_digits(*this, run, storage);
  if (cur() == U'n') {
    bump();
    return Token(tok::BigInt{big_int_of(digits, radix), input().slice(start, cur_pos())});
  }
  if (auto r = ensure_not_ident(); !r) return std::unexpected(std::move(r.error()));
  return Token(tok::Num{radix_digits_to_f64(digits, radix), input().slice(start, cur_pos())});
}

PResult<std::optional<uint32_t>> Lexer::read_int_u32(uint32_t radix, uint8_t len,
                                                     lexer::util::Raw raw) {
  uint32_t total = 0;
  uint32_t count = 0;
  bool overflow = false;
  DigitRun run = read_digit_run(*this, radix, [&](unsigned d) {
    uint64_t next = uint64_t(total) * radix + d;
    if (next > std::numeric_limits<uint32_t>::max()) {
      overflow = true;
      return false;
    }
    total = uint32_t(next);
    ++count;
    return len == 0 || count < len;
  });
  if (raw) raw->append(input().slice(run.start, run.end));
  if (overflow) {
    return std::unexpected(
        error_span(SourceSpan(state.start, state.start), SyntaxError::InvalidUnicodeEscape));
  }
  if ((len != 0 && count < len) || count == 0) return std::optional<uint32_t>();
  return std::optional<uint32_t>(total);
}

}  // namespace kuv_parser

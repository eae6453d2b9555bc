/*
 * Checks how numeric text becomes a value at three levels: the bare conversions from digits to a
 * double, the lexer's reading of a whole literal, and its reading of a counted run of hexadecimal
 * digits. Conversion results are compared bit for bit by same_double. Literal tests mostly go
 * through lex_number, which builds a fresh lexer, sets its context, calls the reader that fits the
 * first character and copies value, raw text, errors and stopping place into a Lexed. Expected
 * spans come from at(), which adds the same base position that the lexer's input starts from.
 */
#include "kuv_parser/lexer/number.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>
#include <variant>
#include <vector>

#include "kuv_parser/lexer/lexer.hpp"

namespace kuv_parser {
namespace {

using lexer::number::decimal_to_f64;
using lexer::number::radix_digits_to_f64;

// A value too large for a double is no failure: the conversions must return infinity for it. NaN
// is kept for text they refuse, so the two outcomes stay distinct.
constexpr double kInf = std::numeric_limits<double>::infinity();

// Compares bit for bit, so that a wrong last bit or a wrong zero sign shows.
::testing::AssertionResult same_double(double got, double want) {
  // Plain == would take 0.0 and -0.0 as equal and NaN as unequal to itself. The tests for refused
  // text use isnan instead, since NaN has many bit patterns.
  if (std::bit_cast<uint64_t>(got) == std::bit_cast<uint64_t>(want))
    return ::testing::AssertionSuccess();
  char buf[128];
  std::snprintf(buf, sizeof buf, "got %a, want %a", got, want);
  return ::testing::AssertionFailure() << buf;
}

std::string repeat(char c, size_t n) { return std::string(n, c); }

// The exact decimal expansion of 2^-1075, half of the smallest subnormal.
std::string half_min_subnormal() {
  // 2^-1075 = 5^1075 / 10^1075: the digits of 5^1075, right-aligned after
  // 1075 decimal places.
  std::vector<uint32_t> n = {1};  // base 10^9, least significant first
  for (int i = 0; i < 1075; ++i) {
    uint64_t carry = 0;
    for (auto& limb : n) {
      // The product needs 64 bits: a limb of 999999999 with a carry of 4 gives 4999999999, past
      // the 32-bit limit. It splits into the limb 999999999 and a carry of 4 again, so the carry
      // never grows beyond 4.
      uint64_t v = uint64_t(limb) * 5 + carry;
      limb = uint32_t(v % 1000000000);
      carry = v / 1000000000;
    }
    // A new top limb is added just when something is carried out, so the top limb is never zero
    // and the finished digits have no leading zero.
    if (carry) n.push_back(uint32_t(carry));
  }
  std::string digits = std::to_string(n.back());
  for (size_t i = n.size() - 1; i-- > 0;) {
    std::string part = std::to_string(n[i]);
    // Each lower limb stands for nine digits, and to_string drops leading zeros: a limb of 42 must
    // go in as 000000042, or the places of the digits before it would shift.
    digits += std::string(9 - part.size(), '0') + part;
  }
  // 5^1075 has 752 digits, so 323 zeros go in front and the first non-zero digit lands in decimal
  // place 324, which fits a value of about 2.47e-324.
  return "0." + std::string(1075 - digits.size(), '0') + digits;
}

TEST(DecimalConversion, RoundsCorrectly) {
  struct Case {
    std::string text;
    double want;
  };
  // From 2^53 = 9007199254740992 on, doubles are 2 apart. The text ending in 993 lies midway
  // between 2^53 and 2^53 + 2 and goes to the even 2^53; the one ending in 995 goes up to 2^53 +
  // 4. A single 1 after a thousand zeros breaks the first tie upwards, so far digits still count.
  // In the row with 400 zeros and e401 the two cancel, 10^-401 times 10^401, so neither part may
  // be judged out of range alone.
  const Case cases[] = {
      {"0", 0.0},
      {"000", 0.0},
      {"0.1", 0x1.999999999999ap-4},
      {"0.1e-5", 0x1.0c6f7a0b5ed8dp-20},
      {".5", 0.5},
      {"5.", 5.0},
      {"1.e5", 100000.0},
      {"1E+3", 1000.0},
      {"1e23", 0x1.52d02c7e14af6p+76},
      {"3.14159265358979323846264338327950288", 0x1.921fb54442d18p+1},
      {"123456789012345678901234567890", 0x1.8ee90ff6c373ep+96},
      // Ties go to the even neighbour; anything past the tie goes up.
      {"9007199254740993", 0x1p+53},
      {"9007199254740995", 0x1.0000000000002p+53},
      {"9007199254740993." + repeat('0', 1000) + "1", 0x1.0000000000001p+53},
      {"72057594037927933", 0x1p+56},
      // Largest finite, and the first text past its rounding boundary.
      {"1.7976931348623157e308", 0x1.fffffffffffffp+1023},
      {"1.7976931348623158e308", 0x1.fffffffffffffp+1023},
      {"1.7976931348623159e308", kInf},
      // Subnormals and the underflow boundary.
      {"2.2250738585072011e-308", 0x0.fffffffffffffp-1022},
      {"4.9406564584124654e-324", 0x0.0000000000001p-1022},
      {"2.4703282292062327e-324", 0.0},
      {"2.4703282292062328e-324", 0x0.0000000000001p-1022},
      {half_min_subnormal(), 0.0},
      {half_min_subnormal() + "1", 0x0.0000000000001p-1022},
      // Out of range in either direction.
      {"1e400", kInf},
      {"1e-400", 0.0},
      {"1" + repeat('0', 399), kInf},
      {"0." + repeat('0', 400) + "1e401", 1.0},
      {"1e+" + repeat('9', 30), kInf},
      {"1e-" + repeat('9', 30), 0.0},
      {"0e" + repeat('9', 30), 0.0},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(same_double(decimal_to_f64(c.text), c.want)) << c.text.substr(0, 60);
  }
}

// The short-text path must agree with the C library's correctly rounding
// conversion on every text it takes; random texts near its limits (19
// significant digits, powers of ten up to 22, values near 2^53) probe it.
TEST(DecimalConversion, ShortTextsAgreeWithTheLibraryConversion) {
  std::mt19937_64 rng(12345);
  auto digits = [&](int n) {
    std::string d;
    for (int i = 0; i < n; ++i) d += char('0' + rng() % 10);
    return d;
  };
  for (int i = 0; i < 20000; ++i) {
    // One to 20 digits, leading zeros included, cross the limit of 19 significant digits, and
    // exponents from 0 to 39 cross the one of 22. Texts on both sides of the limits come up, so
    // the choice of path is exercised as well.
    std::string text = digits(1 + int(rng() % 20));
    if (rng() % 2) text += "." + digits(int(rng() % 12));
    if (rng() % 2)
      text +=
          std::string(rng() % 2 ? "e" : "E") + (rng() % 2 ? "-" : "+") + std::to_string(rng() % 40);
    // strtod takes its decimal point from the C locale in force, so the comparison relies on that
    // being a full stop.
    double want = std::strtod(text.c_str(), nullptr);
    ASSERT_TRUE(same_double(decimal_to_f64(text), want)) << text;
  }
}

TEST(DecimalConversion, RejectsTextOfAnotherForm) {
  // Signs, spaces, radix prefixes and separators are not part of the form, so a literal such as
  // 1_000 has to lose its underscores before it is converted. An exponent needs digits before and
  // after its letter.
  for (const char* text :
       {"", ".", "e5", "1e", "1e+", "1_0", "0x10", "inf", "nan", "1.2.3", " 1", "-1", "1 "}) {
    EXPECT_TRUE(std::isnan(decimal_to_f64(text))) << text;
  }
}

TEST(RadixConversion, RoundsBeyondFiftyThreeBits) {
  struct Case {
    std::string digits;
    unsigned radix;
    double want;
  };
  // The largest double: 53 one-bits followed by 971 zero-bits.
  const std::string max_hex = "FFFFFFFFFFFFF8" + repeat('0', 242);
  // Binary 1, 53 zeros, 1 is 2^54 + 1, where doubles are 4 apart, so it falls back to 2^54; ending
  // in 11 it is 2^54 + 3 and rises to 2^54 + 4. The 54 one-bits of FFFFFFFFFFFFFC lie midway
  // between the largest double and 2^1024 and round to infinity. No digits at all count as zero
  // here, whereas decimal_to_f64 refuses an empty text.
  const Case cases[] = {
      {"", 16, 0.0},
      {"0000", 16, 0.0},
      {"ff", 16, 255.0},
      {"FF", 16, 255.0},
      {"17", 8, 15.0},
      {"777", 8, 511.0},
      {"11", 2, 3.0},
      {"000000000000000000000000000000000000000000000000000000000000000000001", 2, 1.0},
      {"1FFFFFFFFFFFFF", 16, 0x1.fffffffffffffp+52},
      // 2^53 + 1 and 2^53 + 3: ties, to even.
      {"20000000000001", 16, 0x1p+53},
      {"20000000000003", 16, 0x1.0000000000002p+53},
      // Past the tie only in a bit beyond the first 64.
      {"20000000000001" + repeat('0', 20) + "1", 16, 0x1.0000000000001p+53 * 0x1p+84},
      {"1" + repeat('0', 53) + "1", 2, 0x1p+54},
      {"1" + repeat('0', 52) + "11", 2, 0x1.0000000000001p+54},
      {"1" + repeat('0', 52) + "1" + repeat('0', 100) + "1", 2, 0x1.0000000000001p+54 * 0x1p+100},
      {"400000000000000000000", 8, 0x1p+62},
      {"1" + repeat('0', 17) + "1", 8, 0x1p+54},
      {max_hex, 16, 0x1.fffffffffffffp+1023},
      {"FFFFFFFFFFFFFC" + repeat('0', 242), 16, kInf},  // rounds up to 2^1024
      {"1" + repeat('0', 256), 16, kInf},
      {"1" + repeat('0', 354), 8, kInf},
      {repeat('1', 2000), 2, kInf},
      {"9007199254740993", 10, 0x1p+53},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(same_double(radix_digits_to_f64(c.digits, c.radix), c.want))
        << c.digits.substr(0, 40) << " radix " << c.radix;
  }
}

TEST(RadixConversion, RejectsDigitsOutsideTheRadix) {
  EXPECT_TRUE(std::isnan(radix_digits_to_f64("12", 2)));
  EXPECT_TRUE(std::isnan(radix_digits_to_f64("8", 8)));
  EXPECT_TRUE(std::isnan(radix_digits_to_f64("g", 16)));
  EXPECT_TRUE(std::isnan(radix_digits_to_f64("1_0", 16)));
  EXPECT_TRUE(std::isnan(radix_digits_to_f64("a", 10)));
  // 1 is a digit in base 7 as well, so it is the radix itself that is refused here. The rounding
  // table uses 2, 8, 10 and 16.
  EXPECT_TRUE(std::isnan(radix_digits_to_f64("1", 7)));
}

// ---- The reader, over a lexer ---------------------------------------------------

constexpr uint32_t kBase = 100;  // file start in the position space

// Offsets count from the start of the text. With a base of 100, at(0, 3) is 100..103, so a reader
// that reported a bare offset instead of a position would fail.
SourceSpan at(uint32_t lo, uint32_t hi) {
  return SourceSpan(BytePosition(kBase + lo), BytePosition(kBase + hi));
}

// Holds copies, since the lexer that produced them is gone when lex_number returns. Either ok is
// set or error is filled; recorded errors can accompany both.
struct Lexed {
  // On success: the value (a double or a big integer in decimal) and the raw text.
  bool ok = false;
  bool big = false;
  double value = 0;
  std::string big_value;
  std::string raw;
  // On failure: the error.
  std::optional<Error> error;
  // Recorded errors (strict code) and the offset where reading stopped.
  std::vector<Error> recorded;
  uint32_t end = 0;
};

struct Options {
  Syntax syntax = Syntax::ecma_script();
  kuv_ast::EsVersion target = kuv_ast::EsVersion::Es2022;
  bool strict = true;
};

// Reads one literal the way the token dispatch does: `0` goes to
// read_token_zero, `.` and other digits to read_number.
Lexed lex_number(const std::string& text, Options opt = {}) {
  Lexer lx(opt.syntax, opt.target, SourceInput(text, BytePosition(kBase)));
  Context ctx;
  ctx.strict = opt.strict;
  // The tests know two kinds of code, strict module code and sloppy script code. The context must
  // be set before reading, because the reader decides by it where a legacy-literal error goes.
  ctx.module = opt.strict;
  lx.set_ctx(ctx);
  Lexed out;
  auto take_num = [&](double v, std::string_view raw) {
    out.ok = true;
    out.value = v;
    out.raw = std::string(raw);
  };
  auto take_big = [&](const BigIntValue& v, std::string_view raw) {
    out.ok = true;
    out.big = true;
    out.big_value = v.to_string();
    out.raw = std::string(raw);
  };
  if (text[0] == '0') {
    auto r = lx.read_token_zero();
    if (!r) {
      out.error = r.error();
    } else if (const auto* n = r->get_if<tok::Num>()) {
      take_num(n->value, n->raw);
    } else if (const auto* b = r->get_if<tok::BigInt>()) {
      take_big(b->value, b->raw);
    } else {
      ADD_FAILURE() << "not a number token: " << text;
    }
  } else {
    auto r = lx.read_number(text[0] == '.');
    if (!r) {
      out.error = r.error();
    } else if (const auto* n = std::get_if<Lexer::NumberLit>(&*r)) {
      take_num(n->value, n->raw);
    } else {
      const auto& b = std::get<Lexer::BigIntLit>(*r);
      take_big(b.value, b.raw);
    }
  }
  out.recorded = lx.take_errors();
  out.end = lx.cur_pos().value - kBase;
  return out;
}

// Drops the spans but keeps order and repeats, so that a table can list the kinds alone; the spans
// are checked in tests of their own.
std::vector<SyntaxError::Kind> kinds(const std::vector<Error>& errors) {
  std::vector<SyntaxError::Kind> k;
  for (const auto& e : errors) k.push_back(e.kind().kind());
  return k;
}

using K = SyntaxError;

struct ValueCase {
  std::string text;
  double value;
  std::string raw;                      // the literal's raw text; it ends where the literal ends
  std::vector<SyntaxError::Kind> errs;  // recorded, in strict module code
};

TEST(NumberReader, DecimalLiterals) {
  // A misplaced separator is recorded and skipped, so 1__0 still gives 10. The reader stops in
  // front of what it cannot use: 1.5.5 ends at the second point, and a digit before a backslash
  // escape ends there without the fatal error that a plain letter brings, as in 3in.
  const ValueCase cases[] = {
      {"0", 0, "0", {}},
      {"42", 42, "42", {}},
      {"1_000", 1000, "1_000", {}},
      {"1__0", 10, "1__0", {K::NumericSeparatorIsAllowedOnlyBetweenTwoDigits}},
      {"1_", 1, "1_", {K::NumericSeparatorIsAllowedOnlyBetweenTwoDigits}},
      {"1._5", 1.5, "1._5", {K::NumericSeparatorIsAllowedOnlyBetweenTwoDigits}},
      {"1_0.2_5e1_0", 10.25e10, "1_0.2_5e1_0", {}},
      {".5", 0.5, ".5", {}},
      {"5.", 5, "5.", {}},
      {"1.e5", 100000, "1.e5", {}},
      {"1E+3", 1000, "1E+3", {}},
      {"2e-3", 0.002, "2e-3", {}},
      {"0.5", 0.5, "0.5", {}},
      {"0e1", 0, "0e1", {}},
      {"0.1e-5", 0x1.0c6f7a0b5ed8dp-20, "0.1e-5", {}},
      {"1e-400", 0, "1e-400", {}},
      {"1e400", kInf, "1e400", {}},
      {"9007199254740993", 0x1p+53, "9007199254740993", {}},
      {"3 in", 3, "3", {}},
      {"1\\u0061", 1, "1", {}},
      {"1.5.5", 1.5, "1.5", {}},
  };
  for (const auto& c : cases) {
    Lexed l = lex_number(c.text);
    ASSERT_TRUE(l.ok) << c.text << ": " << (l.error ? l.error->debug() : "");
    EXPECT_FALSE(l.big) << c.text;
    EXPECT_TRUE(same_double(l.value, c.value)) << c.text;
    EXPECT_EQ(l.raw, c.raw) << c.text;
    // The literal starts at offset 0, so the stopping place must equal the length of the raw text,
    // underscores included.
    EXPECT_EQ(l.end, c.raw.size()) << c.text;
    EXPECT_EQ(kinds(l.recorded), c.errs) << c.text;
  }
}

TEST(NumberReader, VeryLongLiterals) {
  const std::string nines = repeat('9', 401);
  // An exponent of 401 nines fits no built-in integer type, yet it must give infinity, or zero
  // when the digits are zero or the exponent is negative. 500 zeros and 1e501 cancel to exactly 1.
  const ValueCase cases[] = {
      {"1" + repeat('0', 399), kInf, "1" + repeat('0', 399), {}},
      {"1e" + nines, kInf, "1e" + nines, {}},
      {"1e-" + nines, 0, "1e-" + nines, {}},
      {"0e" + nines, 0, "0e" + nines, {}},
      {"0.0e" + nines, 0, "0.0e" + nines, {}},
      {"0." + repeat('0', 500) + "1e501", 1, "0." + repeat('0', 500) + "1e501", {}},
      {"9007199254740993." + repeat('0', 600) + "1",
       0x1.0000000000001p+53,
       "9007199254740993." + repeat('0', 600) + "1",
       {}},
  };
  for (const auto& c : cases) {
    Lexed l = lex_number(c.text);
    ASSERT_TRUE(l.ok) << c.text.substr(0, 40);
    EXPECT_TRUE(same_double(l.value, c.value)) << c.text.substr(0, 40);
    EXPECT_EQ(l.raw, c.raw);
    EXPECT_EQ(kinds(l.recorded), c.errs) << c.text.substr(0, 40);
  }
}

TEST(NumberReader, LegacyLiterals) {
  // After a leading zero, digits that are all below 8 make an octal number: 017 is 1 * 8 + 7 = 15,
  // and 0777.5 ends before the point, since this form has no fraction. An 8 or 9 makes it decimal,
  // so 08.5 is read whole.
  const ValueCase cases[] = {
      {"00", 0, "00", {K::LegacyOctal}},
      {"0_0", 0, "0_0", {K::LegacyOctal}},
      {"0_", 0, "0_", {K::NumericSeparatorIsAllowedOnlyBetweenTwoDigits, K::LegacyOctal}},
      {"017", 15, "017", {K::LegacyOctal}},
      {"0_17", 15, "0_17", {K::LegacyOctal}},
      {"0777.5", 511, "0777", {K::LegacyOctal}},
      {"08", 8, "08", {K::LegacyDecimal}},
      {"019", 19, "019", {K::LegacyDecimal}},
      {"08.5", 8.5, "08.5", {K::LegacyDecimal}},
      {"09e1", 90, "09e1", {K::LegacyDecimal}},
  };
  for (const auto& c : cases) {
    Lexed l = lex_number(c.text);
    ASSERT_TRUE(l.ok) << c.text;
    EXPECT_TRUE(same_double(l.value, c.value)) << c.text;
    EXPECT_EQ(l.raw, c.raw) << c.text;
    EXPECT_EQ(l.end, c.raw.size()) << c.text;
    EXPECT_EQ(kinds(l.recorded), c.errs) << c.text;
  }
}

TEST(NumberReader, LegacyErrorsDependOnSyntaxTargetAndStrictness) {
  // TypeScript with a target past ES3 adds its own error before the strict one.
  Lexed ts = lex_number("017", {Syntax::type_script(), kuv_ast::EsVersion::Es5, true});
  EXPECT_EQ(kinds(ts.recorded), (std::vector<SyntaxError::Kind>{K::TS1085, K::LegacyOctal}));
  // The check above does not stop the test, so the size is asserted before the two entries are
  // indexed.
  ASSERT_EQ(ts.recorded.size(), 2u);
  EXPECT_EQ(ts.recorded[0].span(), at(0, 3));
  EXPECT_EQ(ts.recorded[1].span(), at(0, 3));

  Lexed es3 = lex_number("017", {Syntax::type_script(), kuv_ast::EsVersion::Es3, true});
  EXPECT_EQ(kinds(es3.recorded), (std::vector<SyntaxError::Kind>{K::LegacyOctal}));

  // Outside strict code the strict-mode errors wait in the module-mode queue
  // and are not taken with the recorded ones.
  Lexed sloppy = lex_number("017", {Syntax::type_script(), kuv_ast::EsVersion::Es2022, false});
  EXPECT_EQ(kinds(sloppy.recorded), (std::vector<SyntaxError::Kind>{K::TS1085}));
  Lexed sloppy_dec = lex_number("08", {Syntax::ecma_script(), kuv_ast::EsVersion::Es2022, false});
  EXPECT_TRUE(sloppy_dec.recorded.empty());
  EXPECT_EQ(sloppy_dec.value, 8);

  Lexed dec = lex_number("08.5");
  ASSERT_EQ(dec.recorded.size(), 1u);
  EXPECT_EQ(dec.recorded[0].span(), at(0, 2));  // the integer digits only
}

TEST(NumberReader, BigIntegers) {
  struct Case {
    std::string text;
    std::string value;
    std::string raw;
  };
  // 017n is 17, not the 15 that 017 gives. 1na stops after the suffix with no error for the letter
  // behind it. Twenty F digits are 2^80 - 1, which neither 64 bits nor a double can hold exactly,
  // so the value may not pass through either.
  const Case cases[] = {
      {"10n", "10", "10n"},
      {"017n", "17", "017n"},
      // The suffix is tested before the legacy rules: a leading zero, with a
      // digit 8 or a separator after it, is a decimal big integer with no
      // legacy error, even in strict code.
      {"07n", "7", "07n"},
      {"08n", "8", "08n"},
      {"0_7n", "7", "0_7n"},
      {"0n", "0", "0n"},
      {"1_0n", "10", "1_0n"},
      {"1na", "1", "1n"},
      {"0x1Fn", "31", "0x1Fn"},
      {"0b101n", "5", "0b101n"},
      {"0o17n", "15", "0o17n"},
      {"0x7n", "7", "0x7n"},
      {"0o7n", "7", "0o7n"},
      {"0b1n", "1", "0b1n"},
      {"123456789012345678901234567890n", "123456789012345678901234567890",
       "123456789012345678901234567890n"},
      {"0xFFFFFFFFFFFFFFFFFFFFn", "1208925819614629174706175", "0xFFFFFFFFFFFFFFFFFFFFn"},
  };
  for (const auto& c : cases) {
    Lexed l = lex_number(c.text);
    ASSERT_TRUE(l.ok) << c.text;
    EXPECT_TRUE(l.big) << c.text;
    EXPECT_EQ(l.big_value, c.value) << c.text;
    EXPECT_EQ(l.raw, c.raw) << c.text;
    EXPECT_EQ(l.end, c.raw.size()) << c.text;
    EXPECT_TRUE(l.recorded.empty()) << c.text;
  }
}

TEST(NumberReader, PrefixedLiterals) {
  // Once a digit has been read, a decimal digit outside the radix ends the literal: 0b12 gives 1
  // and leaves the 2. A point ends it too, as there is no fraction here. Hexadecimal 1 with 256
  // zeros is 2^1024, past the largest finite double.
  const ValueCase cases[] = {
      {"0xFF", 255, "0xFF", {}},
      {"0XfF", 255, "0XfF", {}},
      {"0o17", 15, "0o17", {}},
      {"0O17", 15, "0O17", {}},
      {"0b11", 3, "0b11", {}},
      {"0B11", 3, "0B11", {}},
      {"0x_1", 1, "0x_1", {K::NumericSeparatorIsAllowedOnlyBetweenTwoDigits}},
      {"0xF_F", 255, "0xF_F", {}},
      {"0b12", 1, "0b1", {}},
      {"0o78", 7, "0o7", {}},
      {"0x1.5", 1, "0x1", {}},
      {"0x20000000000001", 0x1p+53, "0x20000000000001", {}},
      {"0x1" + repeat('0', 256), kInf, "0x1" + repeat('0', 256), {}},
  };
  for (const auto& c : cases) {
    Lexed l = lex_number(c.text);
    ASSERT_TRUE(l.ok) << c.text;
    EXPECT_FALSE(l.big) << c.text;
    EXPECT_TRUE(same_double(l.value, c.value)) << c.text;
    EXPECT_EQ(l.raw, c.raw) << c.text;
    EXPECT_EQ(l.end, c.raw.size()) << c.text;
    EXPECT_EQ(kinds(l.recorded), c.errs) << c.text;
  }
}

TEST(NumberReader, FatalErrors) {
  struct Case {
    std::string text;
    SyntaxError error;
    SourceSpan span;
  };
  // An empty span marks the place where reading could not go on, such as the letter at offset 1 in
  // 3in. A fraction or an exponent rules out the big integer suffix, so 1.5n fails at the n, and
  // 07e3 fails because a legacy octal takes no exponent. Input that ends right after the e has an
  // error of its own, while 1e; and 1e+ report a missing digit.
  const Case cases[] = {
      {"3in", K::IdentAfterNum, at(1, 1)},
      {"1N", K::IdentAfterNum, at(1, 1)},
      {"1.5n", K::IdentAfterNum, at(3, 3)},
      {"1e3n", K::IdentAfterNum, at(3, 3)},
      {".5n", K::IdentAfterNum, at(2, 2)},
      {"07e3", K::IdentAfterNum, at(2, 2)},
      {"00x", K::IdentAfterNum, at(2, 2)},
      {"0x1g", K::IdentAfterNum, at(3, 3)},
      {"5$", K::IdentAfterNum, at(1, 1)},
      {"5\xC3\xA9", K::IdentAfterNum, at(1, 1)},  // a non-ASCII identifier start
      {"0x;", K::expected_digit(16), at(2, 2)},
      {"0o", K::expected_digit(8), at(2, 2)},
      {"0b2", K::expected_digit(2), at(2, 2)},
      {"0x_", K::expected_digit(16), at(2, 3)},
      {"1e", K::NumLitTerminatedWithExp, at(2, 2)},
      {"1E", K::NumLitTerminatedWithExp, at(2, 2)},
      {"1e;", K::expected_digit(10), at(2, 2)},
      {"1ea", K::expected_digit(10), at(2, 2)},
      {"1e+", K::expected_digit(10), at(3, 3)},
      {"1e-x", K::expected_digit(10), at(3, 3)},
  };
  for (const auto& c : cases) {
    Lexed l = lex_number(c.text);
    ASSERT_FALSE(l.ok) << c.text;
    ASSERT_TRUE(l.error.has_value()) << c.text;
    EXPECT_EQ(l.error->kind(), c.error) << c.text << ": " << l.error->debug();
    EXPECT_EQ(l.error->span(), c.span) << c.text << ": " << l.error->debug();
  }
}

TEST(NumberReader, SeparatorErrorsSpanFromTheRunStartThroughTheSeparator) {
  Lexed a = lex_number("1__0");
  ASSERT_EQ(a.recorded.size(), 1u);
  EXPECT_EQ(a.recorded[0].span(), at(0, 2));  // the second `_` stands between two digits
  Lexed b = lex_number("1._5");
  ASSERT_EQ(b.recorded.size(), 1u);
  EXPECT_EQ(b.recorded[0].span(), at(2, 3));  // the fraction run begins after the `.`
  Lexed c = lex_number("0x_1");
  ASSERT_EQ(c.recorded.size(), 1u);
  EXPECT_EQ(c.recorded[0].span(), at(2, 3));
  // A separator before a digit of another radix is refused.
  Lexed d = lex_number("0b1_2");
  EXPECT_EQ(kinds(d.recorded),
            (std::vector<SyntaxError::Kind>{K::NumericSeparatorIsAllowedOnlyBetweenTwoDigits}));
  // The separator is already consumed when the 2 behind it turns out not to be binary, so the raw
  // text ends in the underscore.
  EXPECT_EQ(d.raw, "0b1_");
  EXPECT_EQ(d.value, 1);
}

// Arbitrary text after a digit: the reader ends with a literal or an error,
// never reads past the input, and always moves forward.
TEST(NumberReader, ArbitraryInputNeverBreaksTheReader) {
  std::mt19937_64 rng(777);
  // The last three bytes are drawn one at a time, so a two-byte character can arrive cut in half,
  // and FF, which UTF-8 does not use, can arrive too.
  const std::string alphabet = "0123456789_.eE+-nxXoObB$a\\ \xC3\xA9\xFF";
  for (int i = 0; i < 20000; ++i) {
    std::string text(1, char('0' + rng() % 10));
    size_t n = rng() % 12;
    for (size_t k = 0; k < n; ++k) text += alphabet[rng() % alphabet.size()];
    for (bool strict : {true, false}) {
      Lexed l = lex_number(text, {Syntax::type_script(), kuv_ast::EsVersion::Es2022, strict});
      ASSERT_LE(l.end, text.size()) << text;
      // A reader that consumed nothing would leave a caller that loops over tokens at the same
      // place for ever.
      ASSERT_GT(l.end, 0u) << text;
      ASSERT_TRUE(l.ok != l.error.has_value()) << text;
      if (l.ok) {
        ASSERT_EQ(l.raw, text.substr(0, l.end)) << text;
      }
    }
  }
}

TEST(NumberReader, RawTextsAreTheirOwnSlicesOfTheInput) {
  Lexer lx(Syntax::ecma_script(), kuv_ast::EsVersion::Es2022,
           SourceInput("1_0 1_0", BytePosition(0)));
  auto a = lx.read_number(false);
  ASSERT_TRUE(a.has_value());
  lx.bump();
  auto b = lx.read_number(false);
  ASSERT_TRUE(b.has_value());
  const auto& ra = std::get<Lexer::NumberLit>(*a).raw;
  const auto& rb = std::get<Lexer::NumberLit>(*b).raw;
  EXPECT_EQ(ra, "1_0");
  EXPECT_EQ(rb, "1_0");
  // The second literal begins 4 characters after the first, and its raw text must point there. Raw
  // text gathered in one reused buffer would let the second read overwrite the first.
  EXPECT_EQ(rb.data(), ra.data() + 4);
}

// ---- Bounded digits for escapes --------------------------------------------------

struct IntCase {
  std::string text;
  // The number of digits wanted; 0 sets no limit.
  uint8_t len;
  std::optional<uint32_t> value;
  std::string raw;  // what the reader consumed and collected
  size_t recorded;  // separator errors
};

TEST(BoundedDigits, ReadsUpToTheCount) {
  // Separators are consumed and collected but not counted: 4_1 with a count of 2 gives 0x41. Too
  // few digits give no value, yet those read stay consumed, as in 12x. Overflow depends on the
  // value and not on the length, so 300 leading zeros are accepted. 110000 is above the last
  // Unicode code point and still comes back, so this reader does not check that range.
  const IntCase cases[] = {
      {"12x", 4, std::nullopt, "12", 0},
      {"4142", 2, 0x41, "41", 0},
      {"4142", 4, 0x4142, "4142", 0},
      {"110000", 0, 0x110000, "110000", 0},
      {"ffffffff", 0, 0xffffffff, "ffffffff", 0},
      {repeat('0', 300) + "41", 0, 0x41, repeat('0', 300) + "41", 0},
      {"4_1", 2, 0x41, "4_1", 0},
      {"_41", 2, 0x41, "_41", 1},
      {"x", 0, std::nullopt, "", 0},
      {"", 4, std::nullopt, "", 0},
      {"g", 2, std::nullopt, "", 0},
      {"aBcD}", 0, 0xabcd, "aBcD", 0},
  };
  for (const auto& c : cases) {
    Lexer lx(Syntax::ecma_script(), kuv_ast::EsVersion::Es2022,
             SourceInput(c.text, BytePosition(kBase)));
    std::string raw;
    auto r = lx.read_int_u32(16, c.len, &raw);
    // Finding too few digits is no error: the outer result holds a value, and the optional inside
    // it is empty.
    ASSERT_TRUE(r.has_value()) << c.text;
    EXPECT_EQ(*r, c.value) << c.text.substr(0, 20) << " count " << int(c.len);
    EXPECT_EQ(raw, c.raw) << c.text.substr(0, 20);
    EXPECT_EQ(lx.cur_pos().value - kBase, c.raw.size()) << c.text.substr(0, 20);
    EXPECT_EQ(lx.take_errors().size(), c.recorded) << c.text.substr(0, 20);
  }
}

TEST(BoundedDigits, OverflowFailsAtTheTokenStart) {
  Lexer lx(Syntax::ecma_script(), kuv_ast::EsVersion::Es2022,
           SourceInput("100000000", BytePosition(kBase)));
  // The error is placed at the start of the current token, which is set by hand because the digits
  // are read here without a token around them. The text is 16^8 = 2^32, one more than 32 bits can
  // hold.
  lx.state.start = BytePosition(kBase + 0);
  auto r = lx.read_int_u32(16, 0, nullptr);
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().kind(), K::InvalidUnicodeEscape);
  EXPECT_EQ(r.error().span(), at(0, 0));

  // Without a place to collect into, the digits are only consumed.
  Lexer lx2(Syntax::ecma_script(), kuv_ast::EsVersion::Es2022, SourceInput("7fz", BytePosition(0)));
  auto r2 = lx2.read_int_u32(16, 0, nullptr);
  ASSERT_TRUE(r2.has_value());
  EXPECT_EQ(*r2, 0x7fu);
}

}  // namespace
}  // namespace kuv_parser

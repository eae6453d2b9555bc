// Names and literals standing alone as an operand (an argument, an element,
// a value, a statement) before `,`, `)`, `]`, `}`, `;` or `:`, and the same
// operands with an operator or a suffix after them: each keeps its checks,
// whatever follows it. Reserved words in particular are judged by where they
// stand (inside parentheses or not), which depends on the token after them
// not having been read yet.
#include <gtest/gtest.h>

#include "expr_test_util.hpp"
#include "stmt_test_util.hpp"

namespace kuv_parser::stmt_test {
namespace {

struct OperandCase {
  const char* source;
  Mode mode;
  // `Parsed::errors()`: "fatal: ..." first if the parse failed, then the
  // recorded errors.
  const char* expected;
};

constexpr Mode M = Mode::Module;
constexpr Mode S = Mode::Script;

const OperandCase kOperands[] = {
    {"f(x, 1, 'a', true, null, 2n);", M, ""},
    {"[x, y]; ({k: x, j: 1}); c ? x : y;", M, ""},
    {"f(implements);", M,
     "InvalidIdentInStrict: `implements` cannot be used as an identifier in strict mode @2..12\n"},
    {"f(implements + 1);", M,
     "InvalidIdentInStrict: `implements` cannot be used as an identifier in strict mode @2..12\n"},
    // Outside parentheses a reserved word is no expression at all.
    {"({k: implements});", M, "fatal: TS1109: Expression expected @5..15\n"},
    {"[implements];", M, "fatal: TS1109: Expression expected @1..11\n"},
    {"f(implements);", S, ""},
    {"[static]; [static.x];", M,
     "InvalidIdentInStrict: `static` cannot be used as an identifier in strict mode @1..7\n"
     "InvalidIdentInStrict: `static` cannot be used as an identifier in strict mode @11..17\n"},
    {"f(static); f(static + 1);", S, ""},
    {"class K { p = arguments; q = f(arguments, arguments.length); }", M,
     "ArgumentsInClassField: 'arguments' is only allowed in functions and class methods @14..23\n"
     "ArgumentsInClassField: 'arguments' is only allowed in functions and class methods @31..40\n"
     "ArgumentsInClassField: 'arguments' is only allowed in functions and class methods @42..51\n"},
    {"f(\\u0061wait);", M,
     "fatal: EscapeInReservedWord: Unexpected escape sequence in reserved word: await @2..12\n"},
    {"f(\\u0061wait);", S, ""},
    {"f(async); f(async, x => x);", M, ""},
    {"f(let); [yield];", S, ""},
    {"f(enum);", M,
     "InvalidIdentInStrict: `enum` cannot be used as an identifier in strict mode @2..6\n"},
};

TEST(LoneOperands, KeepTheChecksOfTheirNames) {
  for (const OperandCase& c : kOperands) {
    Parsed parsed = parse(c.source, c.mode, ts());
    EXPECT_EQ(parsed.errors(), c.expected) << "  source: " << c.source;
  }
}

}  // namespace
}  // namespace kuv_parser::stmt_test

// The printer base's one list printer, run through both targets' printers:
// every format either printer passes, for an absent list, an empty one, one
// element and three, plain and minified. Each row holds the text each target
// prints; where the targets truly differ, each target's row says so.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/list_format.hpp"
#include "kuv_common/comment_store.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_kotlin_codegen/emitter.hpp"
#include "kuv_swift_codegen/emitter.hpp"

namespace list_format_table_test {
namespace {

using kuv_ast::ListFormat;
using kuv_common::BytePosition;
using kuv_common::SourceSpan;
using F = kuv_ast::ListFormat;

// Bare names; element i spans bytes [10i + 10, 10i + 11) so that a comment
// can be stored after it.
std::vector<kuv_ast::Expr> names(size_t n) {
  // Only three names exist, so n may be at most 3; the tests ask for 0, 1, 2 and 3.
  static const char* const kIds[] = {"a", "b", "c"};
  std::vector<kuv_ast::Expr> out;
  for (size_t i = 0; i < n; ++i) {
    // Starts are 10, 20 and 30 and ends 11, 21 and 31. No two elements share a position, so a
    // comment stored at 11 belongs to "a" alone.
    const auto lo = static_cast<uint32_t>(10 * i + 10);
    out.emplace_back(kuv_ast::Ident{.span = SourceSpan(BytePosition(lo), BytePosition(lo + 1)),
                                    .sym = kuv_common::InternedStr(kIds[i]),
                                    .optional = false});
  }
  return out;
}

// "[", the list, "]"; a failure appends its message to what was written.
template <class E>
std::string print_list(E& e, std::string& out, const std::vector<kuv_ast::Expr>* list,
                       ListFormat format) {
  // The steps run in a lambda because KUV_CODEGEN_TRY returns the error from the function around
  // it, and print_list itself returns a string.
  auto print = [&]() -> kuv_common::Result<void> {
    KUV_CODEGEN_TRY(e.punct("["));
    // The brackets in the output come from this function. Formats that carry Parenthesis,
    // SquareBrackets, Braces or AngleBrackets still give rows such as "[a, b, c]", so emit_list
    // leaves bracket characters to its caller.
    KUV_CODEGEN_TRY(e.emit_list(SourceSpan(), list, format));
    return e.punct("]");
  };
  // On failure the "[" is already in out and the closing "]" is never reached, so the result reads
  // "[", then whatever the list wrote, then the message. That makes text written before an error
  // visible to the tests.
  if (auto printed = print(); !printed) out += "<" + printed.error().render() + ">";
  return out;
}

// Each call builds its own config, writer and emitter, so no row can be affected by the one
// printed before it. A null comments pointer prints the list without comments.
std::string kotlin(const std::vector<kuv_ast::Expr>* list, ListFormat format, bool minify = false,
                   std::shared_ptr<kuv_common::CommentStore> comments = nullptr) {
  // Declared before the emitter, because the writer inside the emitter writes into this string.
  // Locals are destroyed in reverse order, so the string outlives the writer.
  std::string out;
  kuv_kotlin_codegen::Config config;
  config.minify = minify;
  kuv_kotlin_codegen::Emitter e(config, kuv_common::SourceRegistry::create(), comments,
                                std::make_unique<kuv_kotlin_codegen::KotlinWriter>(out, nullptr));
  return print_list(e, out, list, format);
}

// Same steps and defaults as kotlin(), so a difference between the two results comes from the
// target's printer and not from the setup.
std::string swift(const std::vector<kuv_ast::Expr>* list, ListFormat format, bool minify = false,
                  std::shared_ptr<kuv_common::CommentStore> comments = nullptr) {
  std::string out;
  kuv_swift_codegen::Config config;
  config.minify = minify;
  kuv_swift_codegen::Emitter e(
      config, kuv_common::SourceRegistry::create(), comments,
      std::make_unique<kuv_swift_codegen::SwiftWriter>("\n", out, nullptr));
  return print_list(e, out, list, format);
}

// Absent, empty, one element, three elements.
using Texts = std::array<const char*, 4>;

// Each Texts is indexed by list size in the order absent, empty, one, three, the same order as the
// lists and sizes arrays in the test that walks the table.
struct Row {
  const char* name;
  uint32_t format;
  Texts plain;
  // Shared by both targets: there is no Swift override for minified text, so a format whose
  // minified output differed could not be written as one row.
  Texts minified;
  // When empty, Swift is held to plain. When set, it replaces all four texts, so the cells that
  // agree must be repeated.
  std::optional<Texts> swift_plain;  // when Swift's plain text differs
};

const std::vector<Row>& rows() {
  // Used as it is for call arguments, and with SkipIfAbsent for new arguments; both rows expect
  // the same text.
  constexpr uint32_t kArgs = F::CommaSeparated | F::SpaceBetweenItems | F::Parenthesis;
  // In plain text each element gets its own indented line. Adding AlwaysTrailingComma turns the
  // end "c\n]" into "c, \n]", with a space after the comma; the comma also stays when minified,
  // giving "[a,b,c,]".
  constexpr uint32_t kArray = F::PreserveLines | F::CommaSeparated | F::IndentItems |
                              F::SpaceBetweenItems | F::SquareBrackets;
  // NoPadIfEmpty is why an empty list gives "[]" here, while the named exports row, which pads
  // without it, gives "[ ]". It does not hold back line breaks: with MultiLine added, the empty
  // list prints "[\n]".
  constexpr uint32_t kObject = F::CommaSeparated | F::PadInsideBrackets | F::SpaceBetweenItems |
                               F::Braces | F::NoPadIfEmpty | F::DropTrailingCommaWhenMinified;
  // Differs from kObject only in the separator. On one line, three elements give "[ a\n b\n c ]":
  // the line break separates and SpaceBetweenItems still adds its space. Minified, neither is
  // written and the names run together as "[abc]".
  constexpr uint32_t kEntries = F::LineSeparated | F::PadInsideBrackets | F::SpaceBetweenItems |
                                F::Braces | F::NoPadIfEmpty | F::DropTrailingCommaWhenMinified;
  // Neighbouring rows show what single flags do. An empty block prints "[\n]", but the case body,
  // with SkipIfEmpty, prints "[]"; its NoTrailingNewLine also drops the break after the last
  // element, so one element ends as "a]" and not "a\n]".
  static const std::vector<Row> kRows = {
      {"call arguments",
       kArgs,
       {"[]", "[]", "[a]", "[a, b, c]"},
       {"[]", "[]", "[a]", "[a,b,c]"},
       {}},
      {"new arguments",
       kArgs | F::SkipIfAbsent,
       {"[]", "[]", "[a]", "[a, b, c]"},
       {"[]", "[]", "[a]", "[a,b,c]"},
       {}},
      {"type arguments",
       F::CommaSeparated | F::SpaceBetweenItems | F::AngleBrackets | F::SkipIfAbsent |
           F::SkipIfEmpty,
       {"[]", "[]", "[a]", "[a, b, c]"},
       {"[]", "[]", "[a]", "[a,b,c]"},
       {}},
      {"parameters",
       F::CommaSeparated | F::SpaceBetweenItems,
       {"[]", "[]", "[a]", "[a, b, c]"},
       {"[]", "[]", "[a]", "[a,b,c]"},
       {}},
      {"tuple elements",
       F::CommaSeparated | F::SpaceBetweenItems | F::IndentItems,
       {"[]", "[]", "[a]", "[a, b, c]"},
       {"[]", "[]", "[a]", "[a,b,c]"},
       {}},
      {"array",
       kArray,
       {"[]", "[]", "[\n    a\n]", "[\n    a,\n    b,\n    c\n]"},
       {"[]", "[]", "[a]", "[a,b,c]"},
       {}},
      {"array ending in a hole",
       kArray | F::AlwaysTrailingComma,
       {"[]", "[]", "[\n    a, \n]", "[\n    a,\n    b,\n    c, \n]"},
       {"[]", "[]", "[a,]", "[a,b,c,]"},
       {}},
      {"enum members",
       F::CommaSeparated | F::MultiLine | F::IndentItems,
       {"[\n]", "[\n]", "[\n    a\n]", "[\n    a,\n    b,\n    c\n]"},
       {"[]", "[]", "[a]", "[a,b,c]"},
       {}},
      {"object on one line",
       kObject,
       {"[]", "[]", "[ a ]", "[ a, b, c ]"},
       {"[]", "[]", "[a]", "[a,b,c]"},
       {}},
      {"object on several lines",
       kObject | F::MultiLine | F::IndentItems,
       {"[\n]", "[\n]", "[\n    a\n]", "[\n    a,\n    b,\n    c\n]"},
       {"[]", "[]", "[a]", "[a,b,c]"},
       {}},
      {"named exports",
       F::CommaSeparated | F::SpaceBetweenItems | F::TrailingCommaIfPresent | F::PadInsideBrackets,
       {"[ ]", "[ ]", "[ a ]", "[ a, b, c ]"},
       {"[]", "[]", "[a]", "[a,b,c]"},
       {}},
      {"block",
       F::MultiLine | F::IndentItems,
       {"[\n]", "[\n]", "[\n    a\n]", "[\n    a\n    b\n    c\n]"},
       {"[]", "[]", "[a]", "[abc]"},
       {}},
      {"minified block", F::None, {"[]", "[]", "[a]", "[abc]"}, {"[]", "[]", "[a]", "[abc]"}, {}},
      {"case body",
       F::MultiLine | F::IndentItems | F::SkipIfEmpty | F::NoTrailingNewLine,
       {"[]", "[]", "[\n    a]", "[\n    a\n    b\n    c]"},
       {"[]", "[]", "[a]", "[abc]"},
       {}},
      {"jsx children",
       F::NoCommentsBetween,
       {"[]", "[]", "[a]", "[abc]"},
       {"[]", "[]", "[a]", "[abc]"},
       {}},
      {"union",
       F::BarSeparated | F::SpaceBetweenItems,
       {"[]", "[]", "[a]", "[a | b | c]"},
       {"[]", "[]", "[a]", "[a|b|c]"},
       {}},
      {"intersection",
       F::AmpersandSeparated | F::SpaceBetweenItems,
       {"[]", "[]", "[a]", "[a & b & c]"},
       {"[]", "[]", "[a]", "[a&b&c]"},
       {}},
      {"padded",
       F::PadInsideBrackets,
       {"[ ]", "[ ]", "[ a ]", "[ abc ]"},
       {"[]", "[]", "[a]", "[abc]"},
       {}},
      {"source lines without closing line",
       F::PreserveLines | F::NoTrailingNewLine,
       {"[]", "[]", "[\na\n]", "[\na\nb\nc\n]"},
       {"[]", "[]", "[a]", "[abc]"},
       {}},
      // Only Kotlin passes line-separated formats (object entries).
      {"object entries",
       kEntries,
       {"[]", "[]", "[ a ]", "[ a\n b\n c ]"},
       {"[]", "[]", "[a]", "[abc]"},
       {}},
      {"object entries on several lines",
       kEntries | F::MultiLine | F::IndentItems,
       {"[\n]", "[\n]", "[\n    a\n]", "[\n    a\n    b\n    c\n]"},
       {"[]", "[]", "[a]", "[abc]"},
       {}},
      // A multi-line list without its closing line break: Kotlin still closes
      // as the other bits ask, Swift ends at the last element.
      {"multi-line, source lines, no closing line",
       F::MultiLine | F::PreserveLines | F::NoTrailingNewLine,
       {"[\n]", "[\n]", "[\na\n]", "[\na\nb\nc\n]"},
       {"[]", "[]", "[a]", "[abc]"},
       Texts{"[\n]", "[\n]", "[\na]", "[\na\nb\nc]"}},
      {"multi-line, padded, no closing line",
       F::MultiLine | F::PadInsideBrackets | F::NoTrailingNewLine,
       {"[\n]", "[\n]", "[\na ]", "[\na\nb\nc ]"},
       {"[]", "[]", "[a]", "[abc]"},
       Texts{"[\n]", "[\n]", "[\na]", "[\na\nb\nc]"}},
  };
  return kRows;
}

TEST(ListFormatTable, BothTargetsPrintEachFormatAsBefore) {
  const auto none = names(0), one = names(1), three = names(3);
  // A null pointer means the list is absent, which is a different input from an empty vector. The
  // other entries point at the vectors above, which must stay alive through the loops.
  const std::array<const std::vector<kuv_ast::Expr>*, 4> lists = {nullptr, &none, &one, &three};
  const std::array<const char*, 4> sizes = {"absent", "empty", "one", "three"};
  for (const Row& row : rows()) {
    for (size_t i = 0; i < lists.size(); ++i) {
      // All rows share the same four checks, so the trace is what tells which row and list size
      // failed.
      SCOPED_TRACE(std::string(row.name) + ", " + sizes[i]);
      EXPECT_EQ(kotlin(lists[i], row.format), row.plain[i]);
      // The parentheses matter: without them [i] would apply to row.plain alone and not to the
      // chosen set of texts.
      EXPECT_EQ(swift(lists[i], row.format), (row.swift_plain ? *row.swift_plain : row.plain)[i]);
      EXPECT_EQ(kotlin(lists[i], row.format, true), row.minified[i]);
      EXPECT_EQ(swift(lists[i], row.format, true), row.minified[i]);
    }
  }
}

// Two separator kinds in one format: no printer asks for it, so it is an
// internal failure before anything of the list is written, on both targets.
TEST(ListFormatTable, TwoSeparatorsAreAnInternalFailure) {
  const auto two = names(2);
  // The "[" comes from print_list. With the message following it directly, the check also proves
  // that no element or separator was written first.
  const std::string expected_prefix = "[<failed to handle: list format ";
  // The third format adds SpaceBetweenItems to show that an unrelated flag does not hide the
  // conflict. The message prints the whole format value, not just the separator bits.
  for (const uint32_t format :
       {F::BarSeparated | F::CommaSeparated, F::CommaSeparated | F::LineSeparated,
        F::AmpersandSeparated | F::BarSeparated | F::SpaceBetweenItems}) {
    SCOPED_TRACE(format);
    const std::string message =
        expected_prefix + std::to_string(format) + " with several separators>";
    EXPECT_EQ(kotlin(&two, format), message);
    EXPECT_EQ(swift(&two, format), message);
  }
  // Lists that never open check nothing.
  EXPECT_EQ(kotlin(nullptr, F::BarSeparated | F::CommaSeparated), "[]");
  // The same conflicting flags succeed for an absent list, so a format that passes with null is
  // not thereby shown to be valid.
  EXPECT_EQ(swift(nullptr, F::BarSeparated | F::CommaSeparated), "[]");
}

// Minified text indents nothing: a line comment after an element still ends
// its line, and the next element starts at the list's own indentation.
TEST(ListFormatTable, MinifiedListsAreNotIndented) {
  const auto three = names(3);
  // Builds a new store for each print, so no check depends on what an earlier print did with its
  // comments.
  auto comments = [] {
    auto store = std::make_shared<kuv_common::CommentStore>();
    // Position 11 is the end of "a" (10 + 1). The text leaves out the slashes, which the printer
    // adds: " note" comes out as "// note".
    store->add_trailing(BytePosition(11), kuv_common::SourceComment{
                                              .kind = kuv_common::CommentKind::Line,
                                              .span = SourceSpan(),
                                              .text = kuv_common::SharedStr(" note"),
                                          });
    return store;
  };
  // Without MultiLine or SpaceBetweenItems the list adds no breaks or spaces of its own, so "b,c"
  // stays tight even in plain text and the only line break is the one after the comment.
  const uint32_t format = F::CommaSeparated | F::IndentItems;
  // The comment is printed before the separator, so the comma has to start the next line. Without
  // the break, ",b,c]" would become part of the comment.
  EXPECT_EQ(kotlin(&three, format, true, comments()), "[a// note\n,b,c]");
  EXPECT_EQ(swift(&three, format, true, comments()), "[a// note\n,b,c]");
  // Not minified, the same list indents the line after the comment.
  EXPECT_EQ(kotlin(&three, format, false, comments()), "[a // note\n    ,b,c]");
  EXPECT_EQ(swift(&three, format, false, comments()), "[a // note\n    ,b,c]");
}

}  // namespace
}  // namespace list_format_table_test

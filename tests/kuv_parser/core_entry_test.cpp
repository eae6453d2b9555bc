// The entry points: flags per mode, the empty program, the interpreter line,
// and the hand-over of recorded and fatal errors.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core_harness.hpp"

namespace kuv_parser::test {
namespace {

enum class Entry { Module, Script, Expr };

// Holds plain values and rendered text, so it can be read after the Source and the tree in run()
// are gone. On failure span and items keep their defaults; for Expr, items stays 0 even on
// success.
struct EntryRun {
  bool ok;
  std::string fatal;
  std::string recorded;
  SourceSpan span;
  size_t items = 0;
};

// Takes recorded by value: the parse appends to this copy, and the caller's vector keeps its size.
// Results come back only through EntryRun::recorded.
EntryRun run(Entry entry, std::string_view text, Syntax syntax = Syntax::type_script(),
             kuv_common::CommentStore* comments = nullptr, std::vector<Error> recorded = {}) {
  Source src(text);
  const auto target = kuv_ast::EsVersion::latest();
  EntryRun out{};
  // Captures by reference and renders recorded when called, so it must run after the parse; called
  // earlier it would miss the appended errors.
  auto finish = [&](const auto& result) {
    out.ok = result.has_value();
    if (!result) out.fatal = error_line(result.error());
    out.recorded = errors_text(recorded);
  };
  switch (entry) {
    case Entry::Module: {
      auto r = parse_file_as_module(*src.file, syntax, target, comments, recorded);
      finish(r);
      if (r) {
        out.span = r->span;
        out.items = r->body.size();
      }
      break;
    }
    case Entry::Script: {
      auto r = parse_file_as_script(*src.file, syntax, target, comments, recorded);
      finish(r);
      if (r) {
        out.span = r->span;
        out.items = r->body.size();
      }
      break;
    }
    case Entry::Expr: {
      auto r = parse_file_as_expr(*src.file, syntax, target, comments, recorded);
      finish(r);
      if (r) out.span = (*r)->span();
      break;
    }
  }
  return out;
}

TEST(CoreEntry, EmptyProgramIsAnEmptyNodeAtTheFileStart) {
  struct Case {
    const char* name;
    Entry entry;
    const char* text;
    const char* span;
  };
  // The span does not cover skipped blanks or comments: four bytes of whitespace still give @0..0.
  // An interpreter line does count, without its newline: "#!/usr/bin/env kuv" is 18 bytes, so the
  // span ends at 18.
  const Case cases[] = {
      {"empty module", Entry::Module, "", "@0..0"},
      {"empty script", Entry::Script, "", "@0..0"},
      {"blank module", Entry::Module, "  \n\t", "@0..0"},
      {"comments only", Entry::Module, "// a\n/* b */", "@0..0"},
      {"interpreter line only", Entry::Module, "#!/usr/bin/env kuv\n", "@0..18"},
      {"interpreter line in a script", Entry::Script, "#!run", "@0..5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EntryRun r = run(c.entry, c.text);
    // ASSERT leaves the whole test, so a failed parse here also skips the remaining cases.
    ASSERT_TRUE(r.ok) << r.fatal;
    EXPECT_EQ(r.items, 0u);
    EXPECT_EQ(rel_span(r.span), c.span);
    EXPECT_EQ(r.recorded, "");
  }
}

TEST(CoreEntry, ExpressionEntryReadsOneExpressionAndStops) {
  // The span ends at offset 1, after the first literal, and the leftover 2 does not make the parse
  // fail.
  EntryRun r = run(Entry::Expr, "1 2");
  ASSERT_TRUE(r.ok) << r.fatal;
  EXPECT_EQ(rel_span(r.span), "@0..1");
}

TEST(CoreEntry, ExpressionEntryLeavesTheInterpreterLineToTheGrammar) {
  EntryRun r = run(Entry::Expr, "#!x\n1");
  EXPECT_FALSE(r.ok);
}

TEST(CoreEntry, FatalErrorIsReturnedAndNotAddedToTheList) {
  struct Case {
    Entry entry;
    const char* text;
    const char* fatal;
  };
  const Case cases[] = {
      {Entry::Module, "/* open", "UnterminatedBlockComment @0..7"},
      {Entry::Script, "/* open", "UnterminatedBlockComment @0..7"},
      {Entry::Expr, " /*", "UnterminatedBlockComment @1..3"},
      {Entry::Expr, "", "Eof @0..0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EntryRun r = run(c.entry, c.text);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.fatal, c.fatal);
    EXPECT_EQ(r.recorded, "");
  }
}

TEST(CoreEntry, RecordedErrorsAreAppendedWhetherOrNotTheParseFails) {
  // A legacy octal literal: TypeScript records TS1085 at once, and the
  // strict-mode error counts only where the code is module code.
  struct Case {
    const char* name;
    Entry entry;
    const char* text;
    bool ok;
    const char* recorded;
  };
  // Both recorded errors cover the literal, offsets 0 to 3; the unterminated comment after it
  // makes the parse fail without losing what was recorded before.
  const Case cases[] = {
      {"expression: strict-mode error dropped with the queue", Entry::Expr, "010", true,
       "TS1085 @0..3\n"},
      {"module: both kept, then a fatal error", Entry::Module, "010 /*", false,
       "TS1085 @0..3\nLegacyOctal @0..3\n"},
      {"script: queue dropped, then a fatal error", Entry::Script, "010 /*", false,
       "TS1085 @0..3\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Error> existing;
    // This span lies before kFileStart, so its rendered offsets mean nothing by themselves; they
    // match because both sides go through errors_text.
    existing.emplace_back(SourceSpan(BytePosition(1), BytePosition(2)), SyntaxError::TS1003);
    EntryRun r = run(c.entry, c.text, Syntax::type_script(), nullptr, existing);
    EXPECT_EQ(r.ok, c.ok) << r.fatal;
    // Appended after what the caller's list already held.
    std::string expected = errors_text(existing) + c.recorded;
    EXPECT_EQ(r.recorded, expected);
  }
}

TEST(CoreEntry, CommentsOfAnEmptyModuleReachTheStore) {
  kuv_common::CommentStore store;
  Source src("// only\n");
  std::vector<Error> recorded;
  auto r = parse_file_as_module(*src.file, Syntax::type_script(), kuv_ast::EsVersion::latest(),
                                &store, recorded);
  ASSERT_TRUE(r);
  // The comment is filed under the file start, where the empty module's span lies, and not under
  // its own end.
  EXPECT_EQ(store.get_leading(src.pos(0)).size(), 1u);
}

}  // namespace
}  // namespace kuv_parser::test

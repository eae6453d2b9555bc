// The content digest of a library bundle: the checksum of what the Kotlin
// printer writes for its module, as the printer hands it over.
#include "kuv_bundler/hash.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "bundler_fixture.hpp"
#include "kuv_common/crc64.hpp"
#include "kuv_kotlin_codegen/emitter.hpp"

namespace hash_test {

using kuv_bundler::hash::calc_hash;
using kuv_bundler::test::MemoryLoad;

// Modules parsed (and resolved) as the bundler's test loader loads them.
struct Parsed {
  // The first member, so it is built before the registry and the globals and destroyed after them.
  kuv_common::InternScope interning;
  kuv_common::HygieneGlobals globals;
  std::shared_ptr<kuv_common::SourceRegistry> registry = kuv_common::SourceRegistry::create();
  // Gives each parsed text a path of its own in the shared registry: /h/0.kuv, /h/1.kuv and so on.
  int files = 0;

  // Loads the text through a one-file loader with the hygiene globals installed for the call. A
  // failed load is recorded as a test failure and gives an empty module, so the caller can go on.
  kuv_ast::Module parse(const std::string& source) {
    kuv_common::HygieneScope installed(globals);
    const std::string path = "/h/" + std::to_string(files++) + ".kuv";
    auto loaded = MemoryLoad(registry, {{path, source}}).load(kuv_common::FileName::real(path));
    EXPECT_TRUE(loaded) << loaded.error().render();
    return loaded ? std::move(loaded->module) : kuv_ast::Module{};
  }

  // An empty string stands for failure. It cannot be mistaken for the digest of an empty module,
  // which is "0".
  std::string digest(const kuv_ast::Module& module) {
    auto digest = calc_hash(registry, module);
    EXPECT_TRUE(digest) << digest.error().render();
    return digest ? *digest : "";
  }
};

// Every text the printer hands over, in order, as given: each line break
// (a printing writer writes none on an empty line), no indentation,
// operators unchanged.
class RecordingWriter final : public kuv_kotlin_codegen::WriteKotlin {
 public:
  using Res = kuv_common::Result<void>;
  using OptSpan = kuv_kotlin_codegen::OptSpan;
  using SourceSpan = kuv_common::SourceSpan;

  explicit RecordingWriter(std::string& text) : text_(text) {}

  // Counts the requests to indent and is not lowered again, so a value above zero proves that the
  // printer asked for indentation at least once.
  int indents = 0;
  // Operators as the printer passed them, before a printing writer could replace them with words.
  std::vector<std::string> operators;

  Res increase_indent() override {
    ++indents;
    return {};
  }
  Res decrease_indent() override { return {}; }
  Res write_semi(OptSpan) override { return add(";"); }
  Res write_space() override { return add(" "); }
  Res write_keyword(OptSpan, std::string_view t) override { return add(t); }
  // Kept twice: in the list, to check the spelling handed over, and in the text, because operators
  // are part of what is hashed.
  Res write_operator(OptSpan, std::string_view t) override {
    operators.emplace_back(t);
    return add(t);
  }
  Res write_param(std::string_view t) override { return add(t); }
  Res write_property(std::string_view t) override { return add(t); }
  Res write_line() override { return add("\n"); }
  Res write_lit(SourceSpan, std::string_view t) override { return add(t); }
  Res write_comment(std::string_view t) override { return add(t); }
  Res write_str_lit(SourceSpan, std::string_view t) override { return add(t); }
  Res write_str(std::string_view t) override { return add(t); }
  Res write_symbol(SourceSpan, std::string_view t) override { return add(t); }
  Res write_punct(OptSpan, std::string_view t) override { return add(t); }
  bool care_about_srcmap() const override { return false; }
  Res add_srcmap(kuv_common::BytePosition) override { return {}; }
  Res commit_pending_semi() override { return {}; }

 private:
  // The one place where text is appended, so the recording keeps the order of the printer's calls.
  Res add(std::string_view t) {
    text_ += t;
    return {};
  }
  // Belongs to the caller and must outlive the writer, which the emitter owns.
  std::string& text_;
};

TEST(BundleHash, EmptyModuleHashesTheEmptyText) {
  Parsed p;
  // Nothing printed means a checksum of 0, and 0 in base 36 is "0".
  EXPECT_EQ(p.digest(kuv_ast::Module{}), "0");
  EXPECT_EQ(p.digest(p.parse("")), "0");
  // A package line alone is text.
  kuv_ast::Module packaged;
  packaged.package = kuv_ast::NodeText("io.brenlo.lib");
  EXPECT_NE(p.digest(packaged), "0");
}

// Each row pairs two sources and says whether their digests must agree. Layout, positions and
// comments must not count; a change of name, literal, operator or statement order must.
TEST(BundleHash, OnlyPrintedCharactersMoveTheDigest) {
  const struct {
    const char* what;
    const char* a;
    const char* b;
    bool same;
  } cases[] = {
      {"indentation", "function f() {\n  if (x) {\n    log(1);\n  }\n}\n",
       "function f() {\nif (x) {\nlog(1);\n}\n}\n", true},
      {"positions", "const a = 1;\nlog(a);\n", "\n\n\n\nconst   a   =   1;   log( a );\n", true},
      {"comments (none are printed)", "log(1);\n", "/* one */ log(1); // two\n", true},
      {"another identifier", "log(a);\n", "log(b);\n", false},
      {"another literal", "log(1);\n", "log(2);\n", false},
      {"an extra statement", "log(1);\n", "log(1);\nlog(1);\n", false},
      {"another operator", "log(a << 1);\n", "log(a >> 1);\n", false},
      {"statements in another order", "log(1);\nlog(2);\n", "log(2);\nlog(1);\n", false},
  };
  // Shared by all rows, so the two texts of a row differ in path and in place in the registry.
  // Equal digests therefore also show that neither is hashed.
  Parsed p;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string a = p.digest(p.parse(c.a));
    const std::string b = p.digest(p.parse(c.b));
    // Without this stop, two failed digests would both be empty and pass for equal.
    ASSERT_FALSE(a.empty());
    EXPECT_EQ(a == b, c.same) << a << " and " << b;
  }
}

// Prints a module into a recording writer and compares the checksum of that text with the digest,
// then does the same with a real printing writer to show that its text gives another one.
TEST(BundleHash, HashesWhatThePrinterHandsOver) {
  Parsed p;
  kuv_ast::Module module = p.parse(
      "const flags = a << 2 | b;\n"
      "{\n  if (flags) {\n    while (go()) {\n      log(flags ^ 1);\n    }\n  }\n}\n"
      "outer: for (;;) { break outer; }\n");
  module.package = kuv_ast::NodeText("io.brenlo.lib");

  // The same calls the digest makes, collected.
  std::string text;
  auto owned = std::make_unique<RecordingWriter>(text);
  // Taken before the pointer moves into the emitter. Moving a unique_ptr does not move the object,
  // so the reference stays good while the emitter lives.
  const RecordingWriter& recorded = *owned;
  kuv_kotlin_codegen::Emitter emitter(kuv_kotlin_codegen::Config{}, p.registry, nullptr,
                                      std::move(owned));
  auto printed = kuv_kotlin_codegen::print_module(emitter, module, true);
  ASSERT_TRUE(printed) << printed.error().render();

  EXPECT_EQ(p.digest(module), kuv_common::to_base36(kuv_common::Crc64::of(text))) << text;
  // What the recording shows is what a printing writer would change.
  EXPECT_TRUE(text.starts_with("package io.brenlo.lib;\n")) << text;
  // The source contains no such names. The printer makes them up for blocks, so their numbering is
  // part of the hashed text.
  EXPECT_NE(text.find("val runBlock1 = run "), std::string::npos) << text;
  EXPECT_NE(text.find("val runBlock2 = "), std::string::npos) << text;
  // Together with the search for a line break followed by a space, this shows that indentation was
  // asked for and left out of the text.
  EXPECT_GT(recorded.indents, 0);
  EXPECT_EQ(text.find("\n "), std::string::npos) << "no indentation:\n" << text;
  // The shift reaches the writer as a symbol. Turning it into the infix word `shl` is the printing
  // writer's work, as the second print shows.
  EXPECT_NE(std::ranges::find(recorded.operators, "<<"), recorded.operators.end());
  EXPECT_EQ(text.find(" shl "), std::string::npos) << text;

  // A printing writer's text is another text: indented, with infix words.
  std::string out;
  kuv_kotlin_codegen::Emitter printing(
      kuv_kotlin_codegen::Config{}, p.registry, nullptr,
      std::make_unique<kuv_kotlin_codegen::KotlinWriter>(out, nullptr));
  ASSERT_TRUE(kuv_kotlin_codegen::print_module(printing, module, true));
  EXPECT_NE(out.find(" shl "), std::string::npos) << out;
  // Guards against hashing finished output: the indentation and infix words of that text would
  // change the digest.
  EXPECT_NE(p.digest(module), kuv_common::to_base36(kuv_common::Crc64::of(out)));
}

}  // namespace hash_test

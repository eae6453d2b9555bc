// A module parsed in two parts (the items from a line start on parsed apart,
// joined where the parse of the first part stands between two top-level
// items) must give the tree, errors and span a whole parse gives: at every
// place a split may be tried, in every golden source and in mutated copies
// of them, whether or not the join takes place.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core_harness.hpp"
#include "kuv_ast/json_writer.hpp"
#include "kuv_parser/parse.hpp"
#include "source_texts.hpp"

namespace kuv_parser::test {
namespace module_join {
namespace {

constexpr Syntax kSyntax = Syntax::type_script({.decorators = true});

struct Outcome {
  bool ok = false;
  std::string text;  // the tree's JSON, or the fatal error
  std::vector<std::string> errors;
  bool joined = false;
};

std::vector<std::string> debug_lines(const std::vector<Error>& errors) {
  std::vector<std::string> out;
  for (const Error& e : errors) out.push_back(e.debug());
  return out;
}

Outcome whole(const Source& source) {
  std::vector<Error> errors;
  auto module = parse_file_as_module(*source.file, kSyntax, kuv_ast::EsVersion::latest(), nullptr,
                                     errors);
  Outcome out;
  out.ok = module.has_value();
  if (module) {
    kuv_ast::serialize(*module, out.text);
  } else {
    out.text = module.error().debug();
  }
  out.errors = debug_lines(errors);
  return out;
}

// The split parse at `at`, the tail parsed when the join asks for it
// (`tail_fails`: as if its parse had reported something).
Outcome joined(const Source& source, BytePosition at, bool tail_fails = false) {
  std::optional<ModuleTail> tail;
  ModuleJoin join{.at = at, .take = [&]() -> std::optional<BytePosition> {
    if (tail_fails) return std::nullopt;
    tail = parse_module_tail(*source.file, kSyntax, kuv_ast::EsVersion::latest(), at);
    if (!tail) return std::nullopt;
    return tail->end;
  }};
  std::vector<Error> errors;
  auto module =
      parse_file_as_module_joined(*source.file, kSyntax, kuv_ast::EsVersion::latest(), errors, join);
  Outcome out;
  out.ok = module.has_value();
  out.joined = join.joined;
  if (module) {
    if (join.joined) {
      for (auto& item : tail->body) module->body.push_back(std::move(item));
    }
    kuv_ast::serialize(*module, out.text);
  } else {
    out.text = module.error().debug();
  }
  out.errors = debug_lines(errors);
  return out;
}

// Every split place of `text` the finder gives, one after another.
std::vector<size_t> split_places(std::string_view text) {
  std::vector<size_t> out;
  size_t from = 1;
  while (const std::optional<size_t> at = find_module_split(text, from, text.size())) {
    out.push_back(*at);
    from = *at + 1;
  }
  return out;
}

// Checks every split place of `text`; counts the joins made.
void expect_same_at_every_split(const std::string& text, size_t& joins, const std::string& what) {
  const Source source(text);
  const Outcome full = whole(source);
  for (size_t offset : split_places(text)) {
    const Outcome split = joined(source, source.pos(static_cast<uint32_t>(offset)));
    ASSERT_EQ(split.ok, full.ok) << what << " split at " << offset;
    ASSERT_EQ(split.text, full.text) << what << " split at " << offset;
    ASSERT_EQ(split.errors, full.errors) << what << " split at " << offset;
    if (split.joined) ++joins;
  }
}

// Every source of the test tree's golden cases, and modules made of several
// of them one after another (most are a few items long; a module of many
// items has many places to split).
std::vector<std::string> golden_sources() {
  std::vector<std::string> out;
  kuv_test::append_source_texts(std::filesystem::path(KUV_TEST_DIR).parent_path(), {".ts", ".kuv"},
                                out);
  std::mt19937 rng(1214);
  for (size_t i = 0, n = out.size(); i < n / 2; ++i) {
    std::string joined;
    for (int k = 0; k < 6; ++k) joined += out[rng() % n] + "\n";
    out.push_back(std::move(joined));
  }
  return out;
}

TEST(ModuleJoin, SplitPlacesAreLineStartsOfItemWords) {
  const std::string text =
      "let a = 1;\n  export const b = 2;\nexports.c = 3;\nexport const d = 4;\n"
      "const e = `\nclass F {}`;\ntype G = 1;\n";
  std::vector<size_t> expected;
  for (std::string_view head : {"export const d", "const e", "class F", "type G"}) {
    expected.push_back(text.find(head));
  }
  EXPECT_EQ(split_places(text), expected);
  EXPECT_EQ(find_module_split(text, 0, text.find("class F")), text.find("export const d"));
  EXPECT_EQ(find_module_split(text, text.find("type G") + 1, text.size()), std::nullopt);
}

// Where the parse passes the place inside an item (a template, a block, a
// statement that goes on), or the part after it reports something, the
// parse reads on and nothing is joined.
TEST(ModuleJoin, JoinsOnlyBetweenTopLevelItems) {
  struct Case {
    std::string_view text;
    std::string_view at;
    bool joins;
  };
  const Case cases[] = {
      {"let a = 1;\nexport const b = 2;\n", "export", true},
      {"let a = 1\nfunction f() {}\n", "function", true},
      {"const t = `\nclass X {}\n`;\nlet z = 1;\n", "class", false},
      {"namespace N {\nexport const b = 2;\n}\n", "export", false},
      {"function f() {\nconst b = 2;\n}\n", "const", false},
      {"@dec\nclass A {}\n", "class", false},
      {"export default\nclass A {}\n", "class", false},
      {"let a = 1;\nconst b = ;\n", "const", false},
  };
  for (const Case& c : cases) {
    const std::string text(c.text);
    const Source source(text);
    const BytePosition at = source.pos(static_cast<uint32_t>(text.find(c.at)));
    const Outcome full = whole(source);
    const Outcome split = joined(source, at);
    EXPECT_EQ(split.joined, c.joins) << text;
    EXPECT_EQ(split.text, full.text) << text;
    EXPECT_EQ(split.errors, full.errors) << text;
    // A tail that cannot be had leaves the whole parse to this one.
    const Outcome alone = joined(source, at, /*tail_fails=*/true);
    EXPECT_FALSE(alone.joined) << text;
    EXPECT_EQ(alone.text, full.text) << text;
  }
}

TEST(ModuleJoin, SourcesGiveTheWholeParseAtEverySplit) {
  const std::vector<std::string> sources = golden_sources();
  ASSERT_GT(sources.size(), 50u);
  size_t joins = 0;
  for (size_t i = 0; i < sources.size(); ++i) {
    expect_same_at_every_split(sources[i], joins, "golden source " + std::to_string(i));
  }
  // The joins themselves are exercised, not only the fallback.
  EXPECT_GT(joins, 100u);
}

// Mutations that leave item words at line starts around broken or unusual
// text: unclosed brackets and templates, comments, decorators, lines that
// continue a statement.
TEST(ModuleJoin, MutatedSourcesGiveTheWholeParseAtEverySplit) {
  const std::vector<std::string> sources = golden_sources();
  constexpr std::string_view kPieces[] = {
      "\nexport const q = 1;\n", "\nfunction ", "\nclass ", "(", ")", "{", "}", "`", "/*",
      "*/", "//", "\n@d\n", "\nlet\n", "<", ">", "=>", ";", "\nexport default\n", "\"", "\\"};
  std::mt19937 rng(20261214);
  size_t joins = 0;
  for (int i = 0; i < 3000; ++i) {
    std::string text = sources[rng() % sources.size()];
    for (int m = 0, n = 1 + static_cast<int>(rng() % 4); m < n; ++m) {
      text.insert(rng() % (text.size() + 1), kPieces[rng() % std::size(kPieces)]);
    }
    expect_same_at_every_split(text, joins, "mutated input " + std::to_string(i) + ":\n" + text);
  }
  EXPECT_GT(joins, 100u);
}

}  // namespace
}  // namespace module_join
}  // namespace kuv_parser::test

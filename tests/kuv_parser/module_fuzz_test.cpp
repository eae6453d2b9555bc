// Robustness of whole-module parsing as the parse request runs it (TypeScript
// with decorators): mutated copies of the golden sources (tokens inserted,
// bytes deleted or overwritten, text spliced in from another file, a piece
// repeated many times to build deep nesting) must parse or fail without
// crashing, within time, and with every span inside the file. The inputs
// come from a fixed seed, so a failure reproduces; the sanitizer build runs
// the same inputs.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "core_harness.hpp"
#include "source_texts.hpp"
#include "kuv_parser/parse.hpp"

namespace kuv_parser::test {
namespace module_fuzz {
namespace {

std::vector<std::string> golden_sources() {
  std::vector<std::string> out;
  kuv_test::append_source_texts(std::filesystem::path(KUV_TEST_DIR) / "golden", {".ts"}, out);
  return out;
}

// Texts that open or close nested constructs, or start a speculative
// reading (type arguments, arrows, assertions, conditional types).
constexpr std::string_view kPieces[] = {
    "(",      ")",      "{",         "}",        "[",       "]",       "<",          ">",
    "=>",     "?",      ":",         ";",        ",",       "...",     "async ",     "await ",
    "yield ", "class ", "enum ",     "type ",    "<T>",     "as ",     "satisfies ", "`${",
    "}`",     "/",      "/x/g",      "'",        "\"",      "\n",      "@",          "#",
    "!",      "?.",     "function ", "get ",     "static ", "new ",    "import ",    "export ",
    "let ",   "if (",   "infer ",    "extends ", "keyof ",  "typeof ", "readonly ",  "<div>"};

std::string mutate(const std::vector<std::string>& corpus, std::mt19937& rng) {
  auto pick = [&](size_t n) { return n == 0 ? size_t{0} : size_t{rng() % n}; };
  std::string s = corpus[pick(corpus.size())];
  const int mutations = 1 + static_cast<int>(pick(6));
  for (int m = 0; m < mutations; ++m) {
    const size_t pos = pick(s.size() + 1);
    switch (pick(5)) {
      case 0:
        s.insert(pos, kPieces[pick(std::size(kPieces))]);
        break;
      case 1:
        if (pos < s.size()) s.erase(pos, 1 + pick(8));
        break;
      case 2: {
        const std::string& other = corpus[pick(corpus.size())];
        s.insert(pos, other.substr(pick(other.size()), 1 + pick(40)));
        break;
      }
      case 3:
        if (pos < s.size()) s[pos] = static_cast<char>(rng());
        break;
      default: {
        const size_t len = 1 + pick(20);
        if (pos + len > s.size()) break;
        const std::string piece = s.substr(pos, len);
        for (size_t k = 0, n = 1 + pick(40); k < n; ++k) s.insert(pos, piece);
        break;
      }
    }
  }
  return s;
}

// Whether every `"start":N,"end":M` pair of the tree's JSON lies in [lo, hi].
bool spans_within(const std::string& json, uint32_t lo, uint32_t hi, std::string* bad) {
  constexpr std::string_view kStart = "\"start\":";
  constexpr std::string_view kEnd = ",\"end\":";
  for (size_t at = json.find(kStart); at != std::string::npos; at = json.find(kStart, at + 1)) {
    const uint64_t start = std::stoull(json.substr(at + kStart.size(), 12));
    const size_t end_at = json.find(kEnd, at);
    if (end_at == std::string::npos) return false;
    const uint64_t end = std::stoull(json.substr(end_at + kEnd.size(), 12));
    // The empty span marks nodes that have no place in the text.
    if (start == 0 && end == 0) continue;
    if (start > end || start < lo || end > hi) {
      *bad = json.substr(at, 48);
      return false;
    }
  }
  return true;
}

TEST(ModuleFuzz, MutatedSourcesParseOrFailCleanly) {
  const std::vector<std::string> corpus = golden_sources();
  ASSERT_GT(corpus.size(), 50u);
  std::mt19937 rng(20261212);
  size_t parsed = 0, failed = 0;
  for (int i = 0; i < 30000; ++i) {
    const std::string text = mutate(corpus, rng);
    Source source(text);
    const uint32_t lo = kFileStart;
    const uint32_t hi = kFileStart + static_cast<uint32_t>(text.size());
    std::vector<Error> recorded;
    const auto started = std::chrono::steady_clock::now();
    auto result = parse_file_as_module(*source.file, Syntax::type_script({.decorators = true}),
                                       kuv_ast::EsVersion::latest(), nullptr, recorded);
    const auto elapsed = std::chrono::steady_clock::now() - started;
    ASSERT_LT(elapsed, std::chrono::seconds(10)) << "input " << i << ":\n" << text;
    for (const Error& e : recorded) {
      ASSERT_TRUE(e.span().lo.value >= lo && e.span().hi.value <= hi)
          << e.debug() << " in input " << i << ":\n"
          << text;
    }
    if (result) {
      ++parsed;
      std::string json;
      kuv_ast::serialize(*result, json);
      std::string bad;
      ASSERT_TRUE(spans_within(json, lo, hi, &bad)) << bad << " in input " << i << ":\n" << text;
    } else {
      ++failed;
      const SourceSpan span = result.error().span();
      ASSERT_TRUE(span.lo.value >= lo && span.hi.value <= hi)
          << result.error().debug() << " in input " << i << ":\n"
          << text;
    }
  }
  // Both outcomes are exercised, or the mutations have stopped meaning much.
  EXPECT_GT(parsed, 1500u);
  EXPECT_GT(failed, 1500u);
}

}  // namespace
}  // namespace module_fuzz
}  // namespace kuv_parser::test

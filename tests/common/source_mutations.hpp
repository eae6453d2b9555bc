// Mutated copies of dialect sources for the robustness suites: lines
// repeated, dropped, swapped or taken from another file of the corpus, and
// pieces of syntax inserted within lines. Most mutations keep a file
// parseable, so that the passes behind the parser see shapes no golden case
// holds. Everything comes from the caller's seeded generator, so a failure
// reproduces.
#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kuv_test {

inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

inline std::string join(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\n";
  return out;
}

// Pieces that keep a statement or an expression well formed more often than
// not where they land, and that reach the rewrites of the back ends.
inline constexpr std::string_view kPieces[] = {
    "?.",        "!",         " as any",    "...",         "async ",   "await ",
    "static ",   "readonly ", "private ",   "export ",     "const ",   "let ",
    "this.",     "super.",    "typeof ",    "void ",       "delete ",  "new ",
    "() => {}",  "[]",        "{}",         "null",        "`${x}`",   "?? ",
    "<T>",       "x?.[0]",    "label: ",    "return ",     "break;",   "continue;",
    "class A extends B { constructor() { super(); } }",    "enum E { A = 1, B }",
    "type T = { a: string; b?: number };",                 "interface I { f(): void }",
    "function* g() { yield 1; }",                          "for (const [k, v] of m) {}",
    "switch (x) { case 1: break; default: }",              "try { a(); } catch (e) { b(); } finally {}",
    "let { a, b: [c, ...d] } = e;",                        "import { a as b } from \"m\";",
    "export default class {}",                             "if (a) b(); else if (c) d();",
};

inline std::string mutate(const std::vector<std::string>& corpus, std::mt19937& rng) {
  auto pick = [&](size_t n) { return n == 0 ? size_t{0} : size_t{rng() % n}; };
  std::vector<std::string> lines = lines_of(corpus[pick(corpus.size())]);
  const int mutations = 1 + static_cast<int>(pick(4));
  for (int m = 0; m < mutations; ++m) {
    const size_t at = pick(lines.size() + 1);
    switch (pick(6)) {
      case 0: {  // a line of another file
        const std::vector<std::string> other = lines_of(corpus[pick(corpus.size())]);
        if (!other.empty()) lines.insert(lines.begin() + at, other[pick(other.size())]);
        break;
      }
      case 1:  // a line repeated
        if (at < lines.size()) lines.insert(lines.begin() + at, lines[at]);
        break;
      case 2:  // a line dropped
        if (at < lines.size()) lines.erase(lines.begin() + at);
        break;
      case 3:  // two lines swapped
        if (!lines.empty()) std::swap(lines[pick(lines.size())], lines[pick(lines.size())]);
        break;
      case 4: {  // a run of lines of another file
        const std::vector<std::string> other = lines_of(corpus[pick(corpus.size())]);
        const size_t from = pick(other.size());
        const size_t to = std::min(other.size(), from + 1 + pick(12));
        lines.insert(lines.begin() + at, other.begin() + from, other.begin() + to);
        break;
      }
      default: {  // a piece inserted within a line
        if (at >= lines.size()) break;
        std::string& line = lines[at];
        line.insert(pick(line.size() + 1), kPieces[pick(std::size(kPieces))]);
        break;
      }
    }
  }
  return join(lines);
}

}  // namespace kuv_test

// The texts of every file under a folder with one of the given extensions,
// for suites that mutate real sources: sorted by text, so that the order
// (and with it every input a fixed seed picks) does not depend on the
// directory's order.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace kuv_test {

inline void append_source_texts(const std::filesystem::path& root,
                                std::initializer_list<std::string_view> extensions,
                                std::vector<std::string>& out) {
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
    const std::string ext = entry.path().extension().string();
    if (std::find(extensions.begin(), extensions.end(), ext) == extensions.end()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    out.push_back(text.str());
  }
  std::sort(out.begin(), out.end());
}

// The dialect sources of the single-file request goldens and the codegen
// goldens, under the tests folder `tests`. The bundle goldens are left out:
// their cases are programs of several modules that import each other, which
// taken as one source mostly fail to load.
inline std::vector<std::string> dialect_golden_sources(const std::filesystem::path& tests) {
  std::vector<std::string> out;
  for (const char* suite : {"kuv/golden/to_kotlin", "kuv/golden/to_swift",
                            "kuv_kotlin_codegen/golden", "kuv_swift_codegen/golden"}) {
    append_source_texts(tests / suite, {".kuv", ".ts"}, out);
  }
  return out;
}

}  // namespace kuv_test

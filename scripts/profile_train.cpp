// The training run of the profile-guided build: parses dialect and
// TypeScript sources and writes each tree's JSON form, as `parse` requests
// do, so that an instrumented build records which branches and calls the
// parser and the JSON writer take on ordinary code.
//
//   kuv_profile_train <file or folder>...
//
// Folders are searched for .ts, .tsx and .kuv files. Sources that do
// not parse (the test inputs include malformed code on purpose) are read up
// to their error, as a request reads them. Prints how many files and bytes
// were read.
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

#include "kuv_ast/json_writer.hpp"
#include "kuv_ast/tree_regions.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_parser/parse.hpp"

namespace {

namespace fs = std::filesystem;

bool is_source(const fs::path& path) {
  const std::string ext = path.extension().string();
  return ext == ".ts" || ext == ".tsx" || ext == ".kuv";
}

void collect(const fs::path& root, std::vector<fs::path>& out) {
  std::error_code ec;
  if (fs::is_regular_file(root, ec)) {
    out.push_back(root);
    return;
  }
  for (const auto& entry : fs::recursive_directory_iterator(root, ec)) {
    if (entry.is_regular_file(ec) && is_source(entry.path())) out.push_back(entry.path());
  }
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

// Parses one source as a parse request does and writes its JSON form;
// whether it parsed.
bool train_one(const std::string& text, const kuv_parser::Syntax& syntax, std::string& json) {
  kuv_common::SourceFileEntry file(kuv_common::FileName::anon(), kuv_common::SharedStr(text),
                                   kuv_common::BytePosition(1));
  kuv_ast::TreeRegions regions;
  std::vector<kuv_parser::Error> errors;
  auto module = kuv_parser::parse_file_as_module(file, syntax, kuv_ast::EsVersion::latest(),
                                                 nullptr, errors);
  if (!module) return false;
  json.clear();
  kuv_ast::serialize_module(*module, json);
  regions.abandon(std::move(*module));
  return errors.empty();
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<fs::path> paths;
  for (int i = 1; i < argc; ++i) collect(argv[i], paths);
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> texts;
  size_t bytes = 0;
  for (const fs::path& path : paths) {
    texts.push_back(read_file(path));
    bytes += texts.back().size();
  }
  // Without sources there is no profile, and the build optimizes as it would
  // without one: a package unpacked without its tests still builds.
  if (texts.empty()) {
    std::fprintf(stderr, "profile training: no sources found; building without a profile\n");
    return 0;
  }
  kuv_parser::TypeScriptFlags flags;
  flags.decorators = true;
  const kuv_parser::Syntax syntax = kuv_parser::Syntax::type_script(flags);
  std::string json;
  size_t parsed = 0;
  for (const std::string& text : texts) parsed += train_one(text, syntax, json) ? 1 : 0;
  std::printf("profile training: %zu files (%zu parsed cleanly), %zu bytes\n", texts.size(),
              parsed, bytes);
  return 0;
}

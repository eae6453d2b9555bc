// What the single-file request suites share: files written and listed in a
// scratch folder, and one request run as the host binding runs it.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "kuv/compiler.hpp"
#include "kuv/util/diagnostics.hpp"

namespace kuv_test {

inline void write(const std::filesystem::path& path, std::string_view text) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path) << text;
}

// Every file under `dir`, relative to it, sorted.
inline std::vector<std::string> files_under(const std::filesystem::path& dir) {
  std::vector<std::string> out;
  std::error_code ec;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir, ec)) {
    if (entry.is_regular_file()) {
      out.push_back(std::filesystem::relative(entry.path(), dir).string());
    }
  }
  std::sort(out.begin(), out.end());
  return out;
}

// One request as the host binding makes it: the file loaded through the
// compiler's registry, then `compile` (`&kuv::Compiler::to_kotlin` or
// `to_swift`) under a plain diagnostics capture.
template <class Options, class Compile>
kuv::Result<kuv::KuvResult> run_request(kuv::Compiler& compiler, Options options, Compile compile) {
  kuv::RequestFiles files(compiler);
  auto file = files.load_file(options.input.filename);
  if (!file) return std::unexpected(file.error());
  kuv_common::CommentStore* comments = options.input.comments ? &compiler.comments() : nullptr;
  return kuv::util::run_with_diagnostics(
      compiler.source_registry(), kuv::util::HandlerOpts{kuv::util::ColorChoice::Never, false},
      [&](kuv_common::DiagnosticHandler& handler) {
        return (compiler.*compile)(**file, std::move(options.input), std::move(options.output),
                                   handler, comments);
      });
}

}  // namespace kuv_test

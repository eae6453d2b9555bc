// What the single-file request suites share: files written and listed in a
// scratch folder, and one request run as the host binding runs it.
#pragma once

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include "every_pass.hpp"
#include "golden_runner.hpp"
#include "kuv/chains.hpp"
#include "kuv/compiler.hpp"
#include "kuv/util/diagnostics.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/json_string.hpp"
#include "kuv_common/source_registry.hpp"
#include "memory_file_loader.hpp"
#include "scratch_dir.hpp"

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

// The compiler instances of the two platforms, one each for the process, as
// the host binding keeps them.
inline kuv::Compiler& android() {
  static const auto compiler = kuv::make_compiler("APP-ANDROID");
  return *compiler;
}

inline kuv::Compiler& ios() {
  static const auto compiler = kuv::make_compiler("APP-IOS");
  return *compiler;
}

// One request as the host binding makes it: its names interned for it
// alone, the file loaded through the compiler's registry, then `compile`
// (`&kuv::Compiler::to_kotlin` or `to_swift`) under a plain diagnostics capture.
template <class Options, class Compile>
kuv_common::Result<kuv::KuvResult> run_request(kuv::Compiler& compiler, Options options,
                                               Compile compile) {
  kuv_common::InternScope interning;
  kuv::RequestFiles files(compiler);
  auto file = files.load_file(options.input.filename);
  if (!file) return std::unexpected(file.error());
  kuv_common::CommentStore* comments = options.input.comments ? &compiler.comments() : nullptr;
  return kuv::util::run_with_diagnostics(
      compiler.source_registry(), kuv::util::HandlerOpts{kuv::util::ColorChoice::Never, false},
      [&](kuv_common::DiagnosticHandler& handler) {
        return (compiler.*compile)(**file, std::move(options.input), std::move(options.output),
                                   handler, comments, nullptr);
      });
}

// The pass chains with the options the single-file requests give them, for
// a request with the output package `package`, no imports, not a plugin.
inline kuv_common::Result<void> kotlin_request_chain(kuv::Compiler& compiler,
                                                     kuv_ast::Module& module,
                                                     std::string_view package) {
  return compiler.transform_kotlin(module, package, kuv::for_single_file(kuv::OutputKotlinOptions()));
}

inline kuv_common::Result<void> swift_request_chain(kuv::Compiler& compiler,
                                                    kuv_ast::Module& module,
                                                    std::string_view package) {
  kuv::OutputSwiftOptions output;
  output.package = package;
  return compiler.transform_swift(module, kuv::for_single_file(output));
}

// Options for `<dir>/src/<name>` into `<dir>/out` with the extension
// `extname` (and maps into `<dir>/map`).
template <class Options>
Options request_options(const std::filesystem::path& dir, std::string_view name,
                        std::string_view extname, bool map) {
  Options options;
  options.input.root = (dir / "src").string();
  options.input.filename = (dir / "src" / name).string();
  options.output.out_dir = (dir / "out").string();
  options.output.extname = extname;
  if (map) options.output.source_map = (dir / "map").string();
  return options;
}

// A golden case of a compile request on `platform`, with `options` holding the
// case's target settings. The case's files are handed to a compiler of its
// own in memory, under golden/<suite>/ (named relative to the suite's working
// directory, so the map's "sources" entry is stable), and the first of them is
// compiled with comments into a scratch folder, with a map when the case's
// header sets "map". `compile` is `&kuv::Compiler::to_kotlin` or `to_swift`.
// Gives the output file's text as `kind`, the map as ".map", the result's
// dependencies as ".deps.json" when it names any, or the rendered error as
// ".err".
template <class Options, class Compile>
golden::Outputs golden_request_once(const golden::Case& c, std::string_view suite,
                                    std::string_view platform, Options options,
                                    std::string_view extname, std::string_view kind,
                                    Compile compile) {
  namespace fs = std::filesystem;
  const fs::path out = fs::temp_directory_path() / ("kuv_" + std::string(suite) + "_golden_" +
                                                    std::to_string(::getpid()) + "_" + c.name);
  fs::remove_all(out);
  options.input.root = "golden/" + std::string(suite);
  std::vector<MemoryFileLoader::File> files;
  for (const golden::CaseFile& file : c.files)
    files.push_back({.path = options.input.root + "/" + file.path, .text = file.text});
  kuv::Compiler compiler(kuv_common::SourceRegistry::create(
      std::make_shared<MemoryFileLoader>(files, std::string(platform))));
  options.input.filename = files.front().path;
  options.input.comments = true;
  options.output.out_dir = (out / "code").string();
  options.output.extname = extname;
  const bool with_map = c.options.flag("map");
  if (with_map) options.output.source_map = (out / "map").string();

  golden::Outputs outputs;
  auto result = run_request(compiler, std::move(options), compile);
  if (!result) {
    outputs[".err"] = result.error().render() + "\n";
    if (fs::exists(out)) outputs[".err"] += "(files were written)\n";
  } else {
    outputs[std::string(kind)] = read_text(out / "code" / result->filename);
    if (with_map) outputs[".map"] = read_text(out / "map" / (result->filename + ".map")) + "\n";
    if (!result->deps.empty()) {
      std::string deps = "[";
      for (const std::string& dep : result->deps) {
        if (deps.size() > 1) deps += ",";
        kuv_common::append_json_string(deps, dep);
      }
      outputs[".deps.json"] = deps + "]\n";
    }
  }
  fs::remove_all(out);
  return outputs;
}

// The case run as above, then again with every pass on: the two must print
// alike (every_pass.hpp).
template <class Options, class Compile>
golden::Outputs golden_request(const golden::Case& c, std::string_view suite,
                               std::string_view platform, Options options, std::string_view extname,
                               std::string_view kind, Compile compile) {
  return gated_and_every_pass(
      c, [&] { return golden_request_once(c, suite, platform, options, extname, kind, compile); });
}

}  // namespace kuv_test

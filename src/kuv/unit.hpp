// One file's compile request as a unit of work: its settings held in one
// place, and its road split into the phases parse, transform (the target's
// pass chain), print, map and emit, each run once and in that order.
//
// A unit usually starts from a registered file and parses it itself, in tree
// regions of its own (see `kuv_ast::TreeRegions`). It may instead start from
// a module its caller parsed (a bundle's merged module): it then runs from
// transform on, and the module, and the regions it lives in, stay the
// caller's. How the map names its sources and mappings, and how a Swift
// print ends, are the caller's to say: the single-file requests and a bundle
// differ there.
//
// Every refusal comes before the emit phase, which alone writes.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv/compiler.hpp"
#include "kuv/output.hpp"
#include "kuv_ast/ast.hpp"
#include "kuv_ast/target_language.hpp"
#include "kuv_ast/tree_regions.hpp"
#include "kuv_common/comment_store.hpp"
#include "kuv_common/diagnostics.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/source_map.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_parser/syntax.hpp"
#include "kuv_transforms/ident_collector.hpp"

namespace kuv {

// Where a unit's results go: the options both targets read alike, with the
// relative path and the result name that follow from them.
struct Placement {
  std::string root;
  std::string filename;
  // `filename` relative to `root`: where the outputs go under their
  // directories.
  std::string relative;
  // The result's `filename`: `relative` with the extension `extname`.
  std::string result_name;
  std::string out_dir;
  std::string extname;
  std::string map_dir;  // empty: no map
  bool inline_sources_content = false;

  static Placement of(std::string_view root, std::string_view filename, std::string_view out_dir,
                      std::string_view extname, std::string_view map_dir,
                      bool inline_sources_content);

  template <class Input, class Output>
  static Placement of(const Input& input, const Output& output) {
    return of(input.root, input.filename, output.out_dir, output.extname, output.source_map,
              output.inline_sources_content);
  }

  bool wants_map() const { return !map_dir.empty(); }

  // Refuses a placement whose outputs would leave their directory: the
  // relative path, and the result name (the extension is the caller's text,
  // and may hold "/.."). Asked before any work that could write.
  kuv_common::Result<void> check_inside_out_dir() const;
};

// How a unit's map names its sources and its mappings, and whether it embeds
// the sources' texts.
struct MapSettings {
  // The "sources" entry of every source. Without it a file on disk is named
  // by its path relative to `base_dir`, when that is set.
  std::optional<std::string> source_name;
  std::optional<std::string> base_dir;
  // Whether mappings are named from the identifiers collected after the pass
  // chain; without, the map has no names.
  bool collect_names = true;
  bool inline_sources = false;

  // A single-file request's: its source named by the path as the request
  // gave it (the file's display name), the root as the base, names
  // collected, texts embedded when the options ask.
  static MapSettings of_file(const kuv_common::SourceFileEntry& file, const Placement& placement);
};

// What the parse phase reads.
struct UnitSource {
  const kuv_common::SourceFileEntry& file;
  kuv_parser::TypeScriptFlags flags;
  kuv_common::DiagnosticHandler& handler;
};

class Unit {
 public:
  // A unit of a registered file, run from its parse. `comments`, when
  // given, collects the file's comments and gives them to the print.
  Unit(Compiler& compiler, UnitSource source, kuv_common::CommentStore* comments,
       Placement placement, MapSettings map, SwiftEnd swift_end = {});
  // A unit over `module`, parsed by the caller, run from transform on. The
  // chain rewrites the caller's module in place.
  Unit(Compiler& compiler, kuv_ast::Module& module, kuv_common::CommentStore* comments,
       Placement placement, MapSettings map, SwiftEnd swift_end = {});
  Unit(const Unit&) = delete;
  Unit& operator=(const Unit&) = delete;
  ~Unit();

  // Parses the file (a unit of a file only). Syntax errors are emitted on
  // the source's handler before the failure returns.
  kuv_common::Result<void> parse();

  // Refuses a placement whose outputs would leave their directory, then
  // runs `chain` (the target's pass chain, called with the module) over the
  // module. A failure leaves the module part-way; it must not be printed.
  template <class Chain>
  kuv_common::Result<void> transform(Chain&& chain) {
    if (auto placed = placement_.check_inside_out_dir(); !placed) return placed;
    return std::forward<Chain>(chain)(module());
  }

  // Prints the module as `target` source. When a map is wanted, the names
  // are collected first (when the settings ask) and the positions recorded.
  // A tree of the unit's own is released once printed.
  kuv_common::Result<void> print(kuv_ast::TargetLanguage target);

  // Builds the map's text from what the print recorded, when a map is
  // wanted.
  kuv_common::Result<void> map();

  // Writes the code and the map, asking `may_replace` before either
  // replaces its destination (`emit_output`), and refusing destinations
  // that are one of the files at `inputs`, which the request read.
  kuv_common::Result<KuvResult> emit(ReplaceGate may_replace, std::span<const std::string> inputs);

  // Every phase from where the unit starts; the first failure ends the run.
  // A unit of a file has read that file alone.
  template <class Chain>
  kuv_common::Result<KuvResult> run(Chain&& chain, kuv_ast::TargetLanguage target,
                                    ReplaceGate may_replace) {
    if (source_) {
      if (auto parsed = parse(); !parsed) return kuv_common::fail(std::move(parsed).error());
    }
    if (auto transformed = transform(std::forward<Chain>(chain)); !transformed) {
      return kuv_common::fail(std::move(transformed).error());
    }
    if (auto printed = print(target); !printed) return kuv_common::fail(std::move(printed).error());
    if (auto mapped = map(); !mapped) return kuv_common::fail(std::move(mapped).error());
    return emit(may_replace, inputs());
  }

  // The dependencies the result names (`KuvResult::deps`): a bundle's
  // merged modules. None unless given.
  void set_deps(std::vector<std::string> deps) { output_.deps = std::move(deps); }

  // The code once printed, and the map's text once built.
  const TransformOutput& output() const { return output_; }
  // The source positions the print recorded (none when no map is wanted).
  const std::vector<kuv_common::SourceMapPosition>& positions() const { return positions_; }

 private:
  kuv_ast::Module& module();
  // Gives a tree of the unit's own back with its regions.
  void release_tree();

  Compiler& compiler_;
  std::optional<UnitSource> source_;
  kuv_common::CommentStore* comments_;
  Placement placement_;
  MapSettings map_settings_;
  SwiftEnd swift_end_;

  // The file a unit of a file reads; none for a unit over a module.
  std::vector<std::string> inputs() const;

  // A parsed tree lives in regions of the unit's own, which go back whole
  // instead of node by node: nothing made for it is kept past the unit
  // (what a chain caches for the process is made outside them).
  std::optional<kuv_ast::TreeRegions> regions_;
  std::optional<kuv_ast::Module> own_module_;
  kuv_ast::Module* module_ = nullptr;

  kuv_transforms::IdentNames names_;
  std::vector<kuv_common::SourceMapPosition> positions_;
  TransformOutput output_;
};

}  // namespace kuv

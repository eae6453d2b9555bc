/*
 * Carries one compile request from source text to written outputs. The placement fixes the output
 * paths up front, and parsing or the caller supplies the tree that `module_` points at. Printing
 * turns that tree into `output_.code` and, when a map is wanted, leaves names and positions behind
 * for `map()`, so the map can be built after the tree is gone. `emit` then works from the stored
 * texts and paths alone.
 */
#include "kuv/unit.hpp"

#include "kuv_common/failure.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_common/path.hpp"

namespace kuv {

Placement Placement::of(std::string_view root, std::string_view filename, std::string_view out_dir,
                        std::string_view extname, std::string_view map_dir,
                        bool inline_sources_content) {
  Placement placement;
  placement.root = root;
  placement.filename = filename;
  placement.relative = kuv_common::relative_path(root, filename);
  // Qualified because the member `result_name` would hide the free function here. It reads
  // `relative`, which must be set first.
  placement.result_name = kuv::result_name(placement.relative, extname);
  placement.out_dir = out_dir;
  placement.extname = extname;
  placement.map_dir = map_dir;
  placement.inline_sources_content = inline_sources_content;
  return placement;
}

kuv_common::Result<void> Placement::check_inside_out_dir() const {
  // An extension is the end of one file's name: with a separator it would
  // name another folder, inside outDir or not ("a./../../x" is outDir/x).
  if (extname.find('/') != std::string::npos) {
    return kuv_common::fail("output.extname holds a path separator: " + extname);
  }
  // Both paths are checked because `result_name` also carries the caller's extension. The `kuv::`
  // picks the free function; the bare name would find this member.
  if (auto inside = kuv::check_inside_out_dir(relative); !inside) return inside;
  return kuv::check_inside_out_dir(result_name);
}

MapSettings MapSettings::of_file(const kuv_common::SourceFileEntry& file,
                                 const Placement& placement) {
  MapSettings settings;
  settings.source_name = file.name().text();
  settings.base_dir = placement.root;
  settings.collect_names = true;
  settings.inline_sources = placement.inline_sources_content;
  return settings;
}

// `source` holds references, so its file and handler must outlive the unit. `module_` stays null
// until `parse()` succeeds.
Unit::Unit(Compiler& compiler, UnitSource source, kuv_common::CommentStore* comments,
           Placement placement, MapSettings map, SwiftEnd swift_end)
    : compiler_(compiler),
      source_(source),
      comments_(comments),
      placement_(std::move(placement)),
      map_settings_(std::move(map)),
      swift_end_(swift_end) {}

// With `source_`, `own_module_` and `regions_` all empty, `run` skips parsing and `release_tree`
// has nothing of the caller's to free.
Unit::Unit(Compiler& compiler, kuv_ast::Module& module, kuv_common::CommentStore* comments,
           Placement placement, MapSettings map, SwiftEnd swift_end)
    : compiler_(compiler),
      comments_(comments),
      placement_(std::move(placement)),
      map_settings_(std::move(map)),
      swift_end_(swift_end),
      module_(&module) {}

// Covers runs that stopped before or during the print; after a successful print there is nothing
// left to release.
Unit::~Unit() { release_tree(); }

void Unit::release_tree() {
  if (own_module_) {
    // The tree must be handed back while its regions are still open, so this comes before the
    // reset of `regions_`.
    regions_->abandon(std::move(*own_module_));
    own_module_.reset();
  }
  // Closed only now: a tree made in them is gone (a failed parse's partial
  // nodes went with the parse).
  regions_.reset();
}

kuv_ast::Module& Unit::module() {
  KUV_ASSERT(module_ != nullptr);
  return *module_;
}

kuv_common::Result<void> Unit::parse() {
  KUV_ASSERT(source_ && !regions_ && module_ == nullptr);
  // Opened before the parser runs so that the nodes it makes land in them.
  regions_.emplace();
  auto module = compiler_.parse(source_->file, source_->handler, comments_, source_->flags);
  if (!module) return kuv_common::fail(std::move(module).error());
  own_module_.emplace(std::move(*module));
  // Points into this object's own storage, so a unit could not be copied member by member.
  module_ = &*own_module_;
  return {};
}

kuv_common::Result<void> Unit::print(kuv_ast::TargetLanguage target) {
  const kuv_ast::Module& module = this->module();
  const bool want_map = placement_.wants_map();
  if (want_map && map_settings_.collect_names) {
    // Must run before `release_tree` below, since the names are read from the tree.
    names_ = kuv_transforms::collect_ident_names(module);
  }
  auto* positions = want_map ? &positions_ : nullptr;
  auto code = target == kuv_ast::TargetLanguage::Kotlin
                  ? compiler_.print_kotlin(module, comments_, positions)
                  : compiler_.print_swift(module, comments_, positions, swift_end_);
  if (!code) return kuv_common::fail(std::move(code).error());
  output_.code = std::move(*code);
  // Nothing after the print reads the tree.
  module_ = nullptr;
  // For a unit's own tree `module_` pointed into what is destroyed here. Clearing it first makes a
  // later `module()` call hit its assertion instead of following a dangling pointer.
  release_tree();
  return {};
}

kuv_common::Result<void> Unit::map() {
  if (!placement_.wants_map()) return {};
  KuvSourceMapConfig config;
  // Moves the names out, so a second call would build a map without them.
  config.names = std::move(names_);
  config.source_file_name = map_settings_.source_name;
  config.output_path = map_settings_.base_dir;
  config.inline_sources = map_settings_.inline_sources;
  kuv_common::HygieneScope hygiene(compiler_.globals());
  auto map = kuv_common::build_source_map(*compiler_.source_registry(), positions_, config);
  if (!map) return kuv_common::fail(std::move(map).error());
  output_.map = std::move(*map);
  return {};
}

std::vector<std::string> Unit::inputs() const {
  std::vector<std::string> read;
  // A unit over a caller's module, or a file whose name is not a real path, reports no inputs.
  if (source_ && source_->file.name().is_real()) read.push_back(source_->file.name().text());
  return read;
}

kuv_common::Result<KuvResult> Unit::emit(ReplaceGate may_replace,
                                         std::span<const std::string> inputs) {
  // The folders are the request's own; the paths below them come from the
  // source's place and stay below them.
  const Destination code(placement_.out_dir, placement_.result_name);
  std::optional<Destination> map;
  if (placement_.wants_map()) {
    // The map keeps the code's extension before its own: with `extname` ".kt" the extension passed
    // is ".kt.map".
    map.emplace(placement_.map_dir,
                kuv_common::path_with_extension(placement_.relative, placement_.extname + ".map"));
  }
  return emit_output(placement_.result_name, output_, code, map, may_replace, inputs);
}

}  // namespace kuv

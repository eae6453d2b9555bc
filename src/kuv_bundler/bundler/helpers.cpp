#include "kuv_bundler/bundler/helpers.hpp"

#include <atomic>
#include <utility>

#include "kuv_ast/es_version.hpp"
#include "kuv_ast/tree_regions.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_parser/parse.hpp"
#include "kuv_utils/collectors.hpp"
#include "kuv_utils/stmt_utils.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_bundler {

namespace {

constexpr std::string_view kRequireHelperText =
#include "kuv_bundler/bundler/require_helper.inc"
    ;

std::atomic<size_t> parses{0};

std::vector<kuv_ast::ModuleItem> parse_require_helper() {
  // The first asker may be a request building its tree in regions of its
  // own, and its names are released with it: the statements are kept for
  // the process, so they are made outside both.
  kuv_ast::OutsideTreeRegions outside;
  kuv_common::PinInterning pin;
  // A registry of its own: the helper's positions never meet a request's.
  kuv_common::SourceRegistry registry;
  auto file = registry.add_file(kuv_common::FileName::custom("require"), kRequireHelperText);
  if (!file) kuv_common::internal_failure("the require helper: " + file.error().render());
  std::vector<kuv_parser::Error> recovered;
  auto module = kuv_parser::parse_file_as_module(**file, kuv_parser::Syntax(),
                                                 kuv_ast::EsVersion::default_version(), nullptr,
                                                 recovered);
  if (!module) kuv_common::internal_failure("the require helper: " + module.error().debug());
  kuv_utils::DropSpan drop(false);
  for (kuv_ast::ModuleItem& item : module->body) kuv_visit::visit_mut_with(item, drop);
  parses.fetch_add(1, std::memory_order_relaxed);
  return std::move(module->body);
}

}  // namespace

std::string_view require_helper_text() { return kRequireHelperText; }

const std::vector<kuv_ast::ModuleItem>& require_helper_items() {
  // Never released: every bundle copies from it.
  static const std::vector<kuv_ast::ModuleItem>* const items =
      new std::vector<kuv_ast::ModuleItem>(parse_require_helper());
  return *items;
}

size_t require_helper_parse_count() { return parses.load(std::memory_order_relaxed); }

kuv_common::Result<void> Helpers::add_to(std::vector<kuv_ast::ModuleItem>& items) const {
  if (!require()) return {};
  kuv_utils::prepend_stmts(items, std::vector<kuv_ast::ModuleItem>(require_helper_items()));
  return {};
}

}  // namespace kuv_bundler

#include "kuv_transforms_base/helpers/catalogue.hpp"

#include <string>
#include <utility>

#include "kuv_ast/es_version.hpp"
#include "kuv_ast/tree_regions.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_parser/parse.hpp"
#include "kuv_utils/collectors.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_transforms_base::helpers {

namespace {

constexpr std::array<std::string_view, kHelperCount> kTexts = {
#include "kuv_transforms_base/helpers/texts_a.inc"
#include "kuv_transforms_base/helpers/texts_b.inc"
#include "kuv_transforms_base/helpers/texts_c.inc"
#include "kuv_transforms_base/helpers/texts_d.inc"
};

template <size_t... I>
std::array<LazyHelperStmts, kHelperCount>& make_entries(std::index_sequence<I...>) {
  // Never released: every reader may keep the reference it got.
  static std::array<LazyHelperStmts, kHelperCount> entries{LazyHelperStmts(kTexts[I])...};
  return entries;
}

std::array<LazyHelperStmts, kHelperCount>& entries() {
  return make_entries(std::make_index_sequence<kHelperCount>());
}

void check_index(size_t index) {
  if (index >= kHelperCount) {
    kuv_common::internal_failure("no runtime helper has index " + std::to_string(index));
  }
}

}  // namespace

std::string_view helper_text(size_t index) {
  check_index(index);
  return kTexts[index];
}

const std::vector<kuv_ast::Stmt>& helper_stmts(size_t index) {
  check_index(index);
  return entries()[index].get();
}

size_t helper_parse_count(size_t index) {
  check_index(index);
  return entries()[index].parse_count();
}

const std::vector<kuv_ast::Stmt>& LazyHelperStmts::get() {
  // A failed parse throws out of call_once, which leaves the flag unset.
  std::call_once(once_, [this] {
    // The first caller may be a request building its tree in regions
    // of its own; the statements are kept for the process, so they are made
    // outside those regions.
    kuv_ast::OutsideTreeRegions outside;
    // For the same reason their names are kept for good, not released with
    // the request's.
    kuv_common::PinInterning pin;
    stmts_ = parse(text_);
    parses_.fetch_add(1, std::memory_order_relaxed);
  });
  return stmts_;
}

std::vector<kuv_ast::Stmt> parse(std::string_view text) {
  // A registry of its own: the helper's positions never meet a request's.
  kuv_common::SourceRegistry registry;
  auto file = registry.add_file(kuv_common::FileName::custom("$name"), text);
  if (!file) {
    kuv_common::internal_failure("Error occurred while parsing error: " + file.error().render());
  }
  std::vector<kuv_parser::Error> recovered;  // the texts are known to be clean
  auto script = kuv_parser::parse_file_as_script(
      **file, kuv_parser::Syntax(), kuv_ast::EsVersion::default_version(), nullptr, recovered);
  if (!script) {
    kuv_common::internal_failure("Error occurred while parsing error: " + script.error().debug());
  }
  kuv_utils::DropSpan drop(false);
  for (kuv_ast::Stmt& stmt : script->body) kuv_visit::visit_mut_with(stmt, drop);
  return std::move(script->body);
}

}  // namespace kuv_transforms_base::helpers

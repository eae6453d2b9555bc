// The runtime helper catalogue: the fixed, ordered list of small JavaScript
// functions that a bundled module may need supplied (class checks, private
// field access, spreading and destructuring of iterables, async generators,
// decorators and the TypeScript emit helpers). An entry's index is the index
// of its usage flag in a helper record (helpers.hpp) and fixes the order in
// which injected helpers appear; its name is the local name and the file name
// of the import that supplies it in external mode.
//
// Each entry's text is an ECMAScript 5 script. It is parsed on the first
// request for that entry, once per process whatever the number of threads
// asking, and the statements are then shared read-only: users copy them
// before changing anything.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <mutex>
#include <optional>
#include <string_view>
#include <vector>

#include "kuv_ast/ast.hpp"

namespace kuv_transforms_base::helpers {

inline constexpr size_t kHelperCount = 95;

// Catalogue names in catalogue order. Alphabetical up to `_write_only_error`
// except that `_type_of` follows `_update`; the entries after it were added
// later, in their own order.
inline constexpr std::array<std::string_view, kHelperCount> kHelperNames = {
    "_apply_decorated_descriptor",
    "_array_like_to_array",
    "_array_with_holes",
    "_array_without_holes",
    "_assert_this_initialized",
    "_async_generator",
    "_async_generator_delegate",
    "_async_iterator",
    "_async_to_generator",
    "_await_async_generator",
    "_await_value",
    "_check_private_redeclaration",
    "_class_apply_descriptor_destructure",
    "_class_apply_descriptor_get",
    "_class_apply_descriptor_set",
    "_class_apply_descriptor_update",
    "_class_call_check",
    "_class_check_private_static_field_descriptor",
    "_class_extract_field_descriptor",
    "_class_name_tdz_error",
    "_class_private_field_get",
    "_class_private_field_init",
    "_class_private_field_loose_base",
    "_class_private_field_loose_key",
    "_class_private_field_set",
    "_class_private_field_update",
    "_class_private_method_get",
    "_class_private_method_init",
    "_class_private_method_set",
    "_class_static_private_field_spec_get",
    "_class_static_private_field_spec_set",
    "_class_static_private_field_update",
    "_construct",
    "_create_class",
    "_decorate",
    "_defaults",
    "_define_enumerable_properties",
    "_define_property",
    "_export_star",
    "_extends",
    "_get",
    "_get_prototype_of",
    "_inherits",
    "_inherits_loose",
    "_initializer_define_property",
    "_initializer_warning_helper",
    "_instanceof",
    "_interop_require_default",
    "_interop_require_wildcard",
    "_is_native_function",
    "_iterable_to_array",
    "_iterable_to_array_limit",
    "_iterable_to_array_limit_loose",
    "_jsx",
    "_new_arrow_check",
    "_non_iterable_rest",
    "_non_iterable_spread",
    "_object_destructuring_empty",
    "_object_spread",
    "_object_spread_props",
    "_object_without_properties",
    "_object_without_properties_loose",
    "_possible_constructor_return",
    "_read_only_error",
    "_set",
    "_set_prototype_of",
    "_skip_first_generator_next",
    "_sliced_to_array",
    "_sliced_to_array_loose",
    "_super_prop_base",
    "_tagged_template_literal",
    "_tagged_template_literal_loose",
    "_throw",
    "_to_array",
    "_to_consumable_array",
    "_to_primitive",
    "_to_property_key",
    "_update",
    "_type_of",
    "_unsupported_iterable_to_array",
    "_wrap_async_generator",
    "_wrap_native_super",
    "_write_only_error",
    "_class_private_field_destructure",
    "_class_static_private_field_destructure",
    "_class_static_private_method_get",
    "_class_check_private_static_access",
    "_is_native_reflect_construct",
    "_create_super",
    "_create_for_of_iterator_helper_loose",
    "_ts_decorate",
    "_ts_generator",
    "_ts_metadata",
    "_ts_param",
    "_ts_values",
};

// The index of the entry with that catalogue name, if there is one.
constexpr std::optional<size_t> helper_index(std::string_view name) {
  for (size_t i = 0; i < kHelperCount; ++i) {
    if (kHelperNames[i] == name) return i;
  }
  return std::nullopt;
}

// The entry's JavaScript source text. `index` < kHelperCount.
std::string_view helper_text(size_t index);

// The entry's top-level statements: parsed on the first request, then the
// same list for every caller on every thread. `index` < kHelperCount.
const std::vector<kuv_ast::Stmt>& helper_stmts(size_t index);

// How often the entry's text has been parsed in this process: 0 before its
// first request, 1 ever after.
size_t helper_parse_count(size_t index);

// The statements of one text, parsed by the first call of `get` and shared
// afterwards. Threads that call `get` while the parse runs wait for it and
// then read the same list; after that no lock is taken. A parse that fails
// leaves the value unparsed, so a later call tries again. The catalogue keeps
// one per entry for the whole process.
class LazyHelperStmts {
 public:
  explicit LazyHelperStmts(std::string_view text) : text_(text) {}
  LazyHelperStmts(const LazyHelperStmts&) = delete;
  LazyHelperStmts& operator=(const LazyHelperStmts&) = delete;

  const std::vector<kuv_ast::Stmt>& get();
  size_t parse_count() const { return parses_.load(std::memory_order_relaxed); }

 private:
  std::string_view text_;
  std::once_flag once_;
  std::vector<kuv_ast::Stmt> stmts_;
  std::atomic<size_t> parses_{0};
};

// Parses a helper's text as an ECMAScript 5 script and returns its
// statements with every position 0 and every hygiene context empty. A text
// that does not parse is an internal failure: the catalogue's texts always
// parse.
std::vector<kuv_ast::Stmt> parse(std::string_view text);

}  // namespace kuv_transforms_base::helpers

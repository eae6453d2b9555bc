/*
 * Records exports while static registrars run, when there is no napi_env to create anything with,
 * and turns them into JavaScript values once the host passes its exports object. The table and the
 * failure flag carry state between the two phases, so an entry must be registered before
 * create_exports runs to be included. That call sorts a copy by the fixed name order and stops at
 * the first entry that fails.
 */
#include "kuv_binding_node/registry.hpp"

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace kuv_binding_node {
namespace {

// Built on first use, so registrars in any translation unit may run first.
std::vector<ExportEntry>& table() {
  static std::vector<ExportEntry> entries;
  return entries;
}

// Nothing resets this, so one lost entry makes every later create_exports call fail.
bool& registration_failed() {
  static bool failed = false;
  return failed;
}

napi_value refuse_construction(napi_env env, napi_callback_info) {
  throw_error(env, nullptr, no_constructor_message);
  return nullptr;
}

napi_status create_entry(napi_env env, napi_value exports, const ExportEntry& entry) {
  napi_value value = nullptr;
  napi_status status = napi_ok;
  switch (entry.kind) {
    case ExportKind::function:
      status =
          napi_create_function(env, entry.name, NAPI_AUTO_LENGTH, entry.callback, nullptr, &value);
      break;
    case ExportKind::task_class:
      status = napi_define_class(env, entry.name, NAPI_AUTO_LENGTH, &refuse_construction, nullptr,
                                 0, nullptr, &value);
      break;
  }
  if (status == napi_ok) {
    status = napi_set_named_property(env, exports, entry.name, value);
  }
  return status;
}

}  // namespace

void register_export(const ExportEntry& entry) noexcept {
  try {
    table().push_back(entry);
  } catch (...) {
    registration_failed() = true;
  }
}

// The span points into the table's vector: a later register_export may reallocate it and leave the
// span dangling.
std::span<const ExportEntry> registered_exports() { return table(); }

// The order in which the host sees the exports, whatever order the
// translation units' registrars ran in. Names not listed follow in
// registration order.
constexpr std::string_view kExportOrder[] = {
    "BundleKotlinTask", "bundleKotlin", "BundleSwiftTask", "bundleSwift",
    "ParseTask",        "parse",        "KotlinTask",      "toKotlin",
    "SwiftTask",        "toSwift",      "getTargetTriple",
};

// The rank is the index in kExportOrder: "parse" gives 5, and an unlisted name gives 11, one past
// the last.
static size_t export_rank(std::string_view name) {
  for (size_t i = 0; i < std::size(kExportOrder); ++i)
    if (kExportOrder[i] == name) return i;
  return std::size(kExportOrder);
}

napi_status create_exports(napi_env env, napi_value exports) {
  if (registration_failed()) {
    throw_error(env, "GenericFailure", "failed to record the module's exports");
    return napi_generic_failure;
  }
  std::vector<ExportEntry> ordered(registered_exports().begin(), registered_exports().end());
  // Unlisted names all tie at 11, so only a stable sort keeps them in registration order.
  std::stable_sort(ordered.begin(), ordered.end(), [](const ExportEntry& a, const ExportEntry& b) {
    return export_rank(a.name) < export_rank(b.name);
  });
  for (const ExportEntry& entry : ordered) {
    napi_status status = create_entry(env, exports, entry);
    if (status != napi_ok) {
      std::string message = "failed to register `";
      message += entry.name;
      message += '`';
      throw_error(env, "GenericFailure", message.c_str());
      return status;
    }
  }
  return napi_ok;
}

void throw_error(napi_env env, const char* code, const char* message) {
  // An exception already pending, perhaps from a failed create_entry, is kept because it is closer
  // to the cause.
  bool pending = false;
  if (napi_is_exception_pending(env, &pending) == napi_ok && pending) {
    return;
  }
  napi_throw_error(env, code, message);
}

}  // namespace kuv_binding_node

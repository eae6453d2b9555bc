// The add-on's export table. Every host-facing function and task class adds
// one entry from a static registrar in its own translation unit, so adding an
// export is a few lines beside its implementation and the module entry never
// changes. When the host loads the module, the entries are created on its
// exports object in the order in which they were registered.
#pragma once

// NAPI_VERSION (the Node-API level we build against) comes from the build.
#include <node_api.h>

#include <exception>
#include <span>

namespace kuv_binding_node {

enum class ExportKind {
  // A plain function; the entry's callback implements it.
  function,
  // A class that the host can name but not construct: `new` throws.
  task_class,
};

struct ExportEntry {
  ExportKind kind;
  const char* name;
  napi_callback callback;  // null for task classes
};

// Thrown by `new` on a task class.
inline constexpr const char* no_constructor_message =
    "Class contains no `constructor`, can not new it!";

// Appends an entry; called from static registrars while the module loads.
// It never throws (an exception there would end the host process): a failure
// is remembered and reported by create_exports.
void register_export(const ExportEntry& entry) noexcept;

// The entries in registration order.
std::span<const ExportEntry> registered_exports();

// Creates every registered entry on `exports`. On failure a JavaScript error
// is pending and the status of the failing call is returned.
napi_status create_exports(napi_env env, napi_value exports);

// Throws a JavaScript error with a `code` property, unless one is pending.
void throw_error(napi_env env, const char* code, const char* message);

// Wraps a callback so that no C++ exception reaches the host: an escaping
// exception becomes a thrown JavaScript error.
template <napi_callback F>
napi_value guarded(napi_env env, napi_callback_info info) {
  try {
    return F(env, info);
  } catch (const std::exception& e) {
    throw_error(env, "GenericFailure", e.what());
  } catch (...) {
    throw_error(env, "GenericFailure", "unknown internal failure");
  }
  return nullptr;
}

struct ExportRegistrar {
  ExportRegistrar(ExportKind kind, const char* name, napi_callback callback) {
    register_export(ExportEntry{kind, name, callback});
  }
};

}  // namespace kuv_binding_node

#define KUV_EXPORT_CONCAT_INNER(a, b) a##b
#define KUV_EXPORT_CONCAT(a, b) KUV_EXPORT_CONCAT_INNER(a, b)
// Registrars are named by __COUNTER__, not __LINE__: in a unity batch two
// files' registrars may stand on the same line number.

// Registers `fn` (a napi_callback) as the exported function `js_name`.
#define KUV_EXPORT_FUNCTION(js_name, fn)                                                     \
  static const ::kuv_binding_node::ExportRegistrar KUV_EXPORT_CONCAT(                        \
      kuv_export_registrar_, __COUNTER__)(::kuv_binding_node::ExportKind::function, js_name, \
                                          &::kuv_binding_node::guarded<fn>)

// Registers the constructor-less task class `js_name`.
#define KUV_EXPORT_TASK_CLASS(js_name)                                                         \
  static const ::kuv_binding_node::ExportRegistrar KUV_EXPORT_CONCAT(                          \
      kuv_export_registrar_, __COUNTER__)(::kuv_binding_node::ExportKind::task_class, js_name, \
                                          nullptr)

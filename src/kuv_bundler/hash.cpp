/*
 * Computes a digest of a module's printed form, works it into a file name, and writes the relative
 * path by which one module imports another. calc_hash runs the printer with a Hasher as its writer
 * and reads the checksum once printing has ended. The path functions work on path text, and error
 * messages go through a listener held per thread.
 */
#include "kuv_bundler/hash.hpp"

#include <utility>
#include <vector>

#include "kuv_common/utf8.hpp"
#include "kuv_kotlin_codegen/emitter.hpp"

namespace kuv_bundler::hash {

kuv_common::Result<std::string> calc_hash(std::shared_ptr<kuv_common::SourceRegistry> registry,
                                          const kuv_ast::Module& module) {
  auto owned = std::make_unique<Hasher>();
  // The emitter takes ownership of the hasher below, so this reference is the way back to the
  // checksum. It is valid as long as the emitter lives, which is until this function returns.
  const Hasher& hasher = *owned;
  kuv_kotlin_codegen::Emitter emitter(kuv_kotlin_codegen::Config{}, std::move(registry), nullptr,
                                      std::move(owned));
  if (auto printed = kuv_kotlin_codegen::print_module(emitter, module, true); !printed) {
    return kuv_common::fail(
        std::move(printed).error().context("failed to emit module to calculate hash"));
  }
  return kuv_common::to_base36(hasher.value());
}

kuv_common::Result<std::string> hashed_path(std::string_view name, std::string_view digest) {
  const std::optional<std::string_view> file_name = kuv_common::path_file_name(name);
  if (!file_name) return kuv_common::fail("javascript file should have name");
  const std::optional<std::string_view> extension = kuv_common::path_extension(name);
  std::string_view stem = *file_name;
  // The extension comes without its dot, hence the extra one: "util.js" loses 2 + 1 characters and
  // leaves "util".
  if (extension) stem.remove_suffix(extension->size() + 1);
  std::string renamed(stem);
  renamed += '-';
  renamed += digest;
  if (extension) {
    renamed += '.';
    renamed += *extension;
  }
  // Bytes that are not UTF-8 cannot be written into an import source.
  return kuv_common::decode_utf8_lossy(
      kuv_common::path_join(kuv_common::path_parent(name).value_or(""), renamed));
}

namespace {

// The components of a "/"-separated path, "." and empty ones dropped, each
// ".." cancelling the ordinary component before it (kept when there is
// none to cancel).
std::vector<std::string_view> resolved_components(std::string_view path) {
  std::vector<std::string_view> parts;
  for (const std::string_view part : kuv_common::path_components(path)) {
    // "a/b/../c" becomes a, c. In "../../x" the second ".." finds another ".." before it, so both
    // stay.
    if (part == ".." && !parts.empty() && parts.back() != "..") {
      parts.pop_back();
    } else {
      parts.push_back(part);
    }
  }
  return parts;
}

}  // namespace

std::string relative_import(std::string_view dir, std::string_view target) {
  const std::vector<std::string_view> from = resolved_components(dir);
  const std::vector<std::string_view> to = resolved_components(target);
  size_t common = 0;
  while (common < from.size() && common < to.size() && from[common] == to[common]) ++common;
  std::string relative;
  auto append = [&relative](std::string_view part) {
    if (!relative.empty()) relative += '/';
    relative += part;
  };
  // One step up for each component of the directory that the target does not share, then down the
  // rest of the target. From a/b/c to a/d/e.js one component is common, so two ".." are followed
  // by d/e.js: "../../d/e.js".
  for (size_t i = common; i < from.size(); ++i) append("..");
  for (size_t i = common; i < to.size(); ++i) append(to[i]);
  return relative.starts_with('.') ? relative : "./" + relative;
}

namespace {

thread_local TraceListener tl_listener;

}  // namespace

TraceScope::TraceScope(TraceListener listener)
    : previous_(std::exchange(tl_listener, std::move(listener))) {}

// Guards on one thread must end in the reverse order of their making, or an older listener is put
// back too early. A guard must also end on the thread that made it, since the listener it restores
// is that thread's own.
TraceScope::~TraceScope() { tl_listener = std::move(previous_); }

void trace_error(std::string_view message) {
  if (tl_listener) tl_listener(message);
}

}  // namespace kuv_bundler::hash

#include "kuv_node_bundler/loaders.hpp"

#include <memory>
#include <string>
#include <utility>

#include "kuv/util/diagnostics.hpp"
#include "kuv_common/comment_store.hpp"
#include "kuv_common/shared_str.hpp"
#include "kuv_common/span.hpp"
#include "kuv_transforms_base/helpers/record.hpp"
#include "kuv_transforms_base/resolver/resolver.hpp"

namespace kuv_node_bundler {

using kuv_transforms_base::helpers::Helpers;

kuv::Result<kuv_bundler::LoadedModule> KuvLoader::load(const kuv_common::FileName& name) const {
  return kuv::util::run_with_diagnostics(
      compiler_.source_registry(), kuv::util::HandlerOpts{},
      [&](kuv_common::DiagnosticHandler& handler) { return load_with_handler(name, handler); });
}

kuv::Result<kuv_common::SourceFile> KuvLoader::source_of(const kuv_common::FileName& name) const {
  const kuv::InputKotlinOptions& input = options_.input;
  if (input.file_content && name.text() == input.filename) {
    return files_.add_file(name, kuv_common::SharedStr(*input.file_content));
  }
  if (!name.is_real()) {
    return kuv::fail("kuv-loader only accepts path. Got `" + name.text() + "`");
  }
  auto file = files_.load_file(name.text());
  if (!file) {
    return kuv::fail(std::move(file).error().context("failed to load file `" + name.text() + "`"));
  }
  return file;
}

kuv::Result<kuv_bundler::LoadedModule> KuvLoader::load_with_handler(
    const kuv_common::FileName& name, kuv_common::DiagnosticHandler& handler) const {
  // Made with the installed globals, so its mark is the bundler's.
  auto helpers = std::make_shared<Helpers>(false);
  auto file = source_of(name);
  if (!file) return kuv::fail(std::move(file).error());

  // The comments are never printed in a bundle: a store of the load's own
  // keeps them out of the compiler's.
  kuv_common::CommentStore comments;
  auto module = compiler_.parse_kuv_as_input(**file, std::nullopt, handler, &comments);
  if (!module) return kuv::fail(std::move(module).error());

  {
    kuv_transforms_base::helpers::HelpersScope installed(*helpers);
    const auto unresolved_mark = kuv_common::HygieneMark::fresh();
    const auto top_level_mark = kuv_common::HygieneMark::fresh();
    kuv_transforms_base::resolver::resolver(unresolved_mark, top_level_mark, false)
        .visit_mut_module(*module);
  }
  return kuv_bundler::LoadedModule{
      .file = std::move(*file), .module = std::move(*module), .helpers = std::move(helpers)};
}

}  // namespace kuv_node_bundler

#include "kuv_node_bundler/loaders.hpp"

#include <memory>
#include <utility>

#include "kuv/util/diagnostics.hpp"
#include "kuv_ast/tree_regions.hpp"
#include "kuv_common/comment_store.hpp"
#include "kuv_common/parallel.hpp"
#include "kuv_common/path.hpp"
#include "kuv_common/shared_str.hpp"
#include "kuv_node_bundler/module_inputs.hpp"
#include "kuv_transforms/catalogue.hpp"
#include "kuv_transforms_base/helpers/record.hpp"
#include "kuv_transforms_base/resolver/resolver.hpp"
#include "kuv_transforms_optimization/catalogue.hpp"

namespace kuv_node_bundler {

using kuv_transforms_base::helpers::Helpers;

struct KuvLoader::Text {
  kuv_common::SourceFile file;
  // Registered with the generated text: its module is built, not parsed.
  bool resource = false;
};

namespace {

kuv_visit::Pipeline<PipelineModule> make_pipeline(const kuv::Compiler& compiler,
                                                  bool log_filename) {
  namespace opt = kuv_transforms_optimization;
  using W = kuv_visit::SourceWord;
  kuv_visit::Pipeline<PipelineModule> steps;
  // No request gives the inliner a table yet. With empty tables the pass
  // leaves the module exactly as it was and only gathers its bindings, which
  // nothing here reads: it is walked only when a table has an entry. The
  // tables are only read, by every load at once.
  steps.step(kuv_visit::name_of<opt::InlineGlobals>(),
             [values = std::make_shared<const opt::ValueMap>(),
              types = std::make_shared<const opt::TypeofMap>()](
                 PipelineModule& m) -> kuv_common::Result<void> {
               auto pass = opt::inline_globals(values, values, types);
               if (!pass.replaces_nothing()) pass.visit_mut_module(m.module);
               return {};
             });
  // Made with the globals the caller installed (the bundler's), so that
  // each load's marks are its own.
  steps.step("marks", [](PipelineModule& m) -> kuv_common::Result<void> {
    m.unresolved_mark = kuv_common::HygieneMark::fresh();
    m.top_level_mark = kuv_common::HygieneMark::fresh();
    return {};
  });
  // Calls are matched by their shape, whatever `console` is bound to: the
  // pass needs no scopes.
  steps.add_made_if(
      log_filename,
      [registry = compiler.source_registry()](PipelineModule& m) {
        return kuv_transforms::console(std::string(m.relative), m.file, registry);
      },
      kuv_visit::Walk::Items);
  steps.step("scope_resolution", [](PipelineModule& m) -> kuv_common::Result<void> {
    kuv_transforms_base::resolver::resolver(m.unresolved_mark, m.top_level_mark, false)
        .visit_mut_module(m.module);
    return {};
  });
  // Before the clean-up removes dead code: an import read only there still
  // runs its module.
  steps.step("load_requests", [](PipelineModule& m) -> kuv_common::Result<void> {
    if (m.request_sources != nullptr) {
      *m.request_sources = kuv_bundler::load_request_sources(m.module);
    }
    return {};
  });
  // The optimizer's clean-up, with the resolver's unresolved mark so that
  // globals are told from locals: folded expressions first, so that the
  // remover then sees known conditions. The remover makes `for (;;)` of a
  // `do` loop whose condition always holds.
  steps
      .add_made([](PipelineModule& m) { return opt::expr_simplifier(m.unresolved_mark); },
                kuv_visit::Walk::Body)
      .add_made([](PipelineModule& m) { return opt::dead_branch_remover(m.unresolved_mark); })
      .creates({W::For});
  return steps;
}

bool is_json_path(const kuv_common::FileName& name) {
  return name.is_real() && kuv_common::path_extension(name.text()) == "json";
}

}  // namespace

KuvLoader::KuvLoader(kuv::Compiler& compiler, kuv::RequestFiles& files, kuv::KotlinOptions options,
                     bool handle_require)
    : compiler_(compiler),
      files_(files),
      options_(std::move(options)),
      handle_require_(handle_require),
      pipeline_(make_pipeline(compiler, options_.output.log_filename)) {}

kuv_common::Result<kuv_bundler::LoadedModule> KuvLoader::load(
    const kuv_common::FileName& name) const {
  return kuv::util::run_with_diagnostics(
      compiler_.source_registry(), kuv::util::HandlerOpts{},
      [&](kuv_common::DiagnosticHandler& handler) { return load_with_handler(name, handler); });
}

kuv_common::Result<KuvLoader::Text> KuvLoader::text_of(const kuv_common::FileName& name,
                                                       const std::string& relative) const {
  const kuv::InputKotlinOptions& input = options_.input;
  auto registered = [](kuv_common::Result<kuv_common::SourceFile> file,
                       bool resource) -> kuv_common::Result<Text> {
    if (!file) return kuv_common::fail(std::move(file).error());
    return Text{.file = std::move(*file), .resource = resource};
  };
  if (input.file_content && name.text() == input.filename) {
    return registered(files_.add_file(name, kuv_common::SharedStr(*input.file_content)), false);
  }
  if (is_resource_path(relative)) {
    // A resource is never read: the module stands for its path.
    return registered(files_.add_file(name, kuv_common::SharedStr(resource_module_text(relative))),
                      true);
  }
  if (!name.is_real()) {
    return kuv_common::fail("kuv-loader only accepts path. Got `" + name.text() + "`");
  }
  auto file = files_.load_file(name.text());
  if (!file) return kuv_common::fail(std::move(file).error());
  return registered(std::move(file), false);
}

kuv_common::Result<kuv_bundler::LoadedModule> KuvLoader::load_with_handler(
    const kuv_common::FileName& name, kuv_common::DiagnosticHandler& handler) const {
  // Made with the installed globals, so its mark is the bundler's.
  auto helpers = std::make_shared<Helpers>(false);

  // A name that is no path stands for a module the bundle provides itself.
  if (name.kind() == kuv_common::FileName::Kind::Custom) {
    auto file = files_.add_file(name, kuv_common::SharedStr(std::string()));
    if (!file) return kuv_common::fail(std::move(file).error());
    return kuv_bundler::LoadedModule{
        .file = std::move(*file), .module = kuv_ast::Module{}, .helpers = std::move(helpers)};
  }

  const std::string relative = kuv_common::relative_path(options_.input.root, name.text());
  auto text = text_of(name, relative);
  if (!text) return kuv_common::fail(std::move(text).error());
  kuv_common::SourceFile& file = text->file;

  // Checked on the text registered, so a JSON file under "static" fails
  // here: its resource module is no value.
  if (is_json_path(name)) {
    auto module = json_module(*file, handle_require_, handler);
    if (!module) return kuv_common::fail(std::move(module).error());
    return kuv_bundler::LoadedModule{
        .file = std::move(file), .module = std::move(*module), .helpers = std::move(helpers)};
  }

  kuv_bundler::LoadRequestSources request_sources;
  auto build = [&]() -> kuv_common::Result<kuv_ast::Module> {
    kuv_ast::Module module;
    if (text->resource) {
      module = resource_module(relative);
    } else {
      // The comments are never printed in a bundle: a store of the load's
      // own keeps them out of the compiler's.
      kuv_common::CommentStore comments;
      auto parsed = compiler_.parse_kuv_as_input(*file, std::nullopt, handler, &comments);
      if (!parsed) return kuv_common::fail(std::move(parsed).error());
      module = std::move(*parsed);
    }
    kuv_transforms_base::helpers::HelpersScope installed(*helpers);
    PipelineModule job{.module = module,
                       .file = file,
                       .relative = relative,
                       .request_sources = &request_sources};
    if (auto done = pipeline_.run(job); !done) return kuv_common::fail(std::move(done).error());
    return module;
  };

  // A load on the request's own thread (the entry's) builds the module
  // where the request's other trees live, in the thread's own regions: what
  // parsing and the pipeline release goes back to the thread's free lists,
  // for the request's later work to reuse.
  if (!kuv_common::parallel::in_pool_job()) {
    auto module = build();
    if (!module) return kuv_common::fail(std::move(module).error());
    return kuv_bundler::LoadedModule{.file = std::move(file),
                                     .module = std::move(*module),
                                     .helpers = std::move(helpers),
                                     .request_sources = std::move(request_sources)};
  }

  // A load in a pool job (a dependency's) is another matter. Parsing and
  // the pipeline release about as much as they keep, spread over the
  // regions the thread fills meanwhile: what the bundle keeps of a module
  // pinned those regions until merging was done, some twice the tree's own
  // size, on threads that go on loading other modules. The module is built
  // in regions of the load's own instead, and only its final tree is copied
  // out, packed; the rest goes back whole, without being released node by
  // node.
  kuv_ast::Module kept;
  {
    kuv_ast::TreeRegions regions;
    auto module = build();
    if (!module) return kuv_common::fail(std::move(module).error());
    {
      kuv_ast::OutsideTreeRegions outside;
      kept = *module;
    }
    regions.abandon(std::move(*module));
  }
  return kuv_bundler::LoadedModule{.file = std::move(file),
                                   .module = std::move(kept),
                                   .helpers = std::move(helpers),
                                   .request_sources = std::move(request_sources)};
}

}  // namespace kuv_node_bundler

#include "kuv_swift_transforms/swift_transforms.hpp"

#include <string>
#include <utility>

#include "kuv_swift_transforms/catalogue.hpp"
#include "kuv_transforms/catalogue.hpp"

namespace kuv_swift_transforms {

// The 27 passes in their order, and the bare blocks labelled `do` after
// For. The passes that keep the imports list and the option texts get
// copies. Why each pass stands where it does: the catalogues' rows.
//
// A pass whose every rewrite needs a word of the source (or of the imported
// names) names it on its line (`add_when`); when neither holds it, the pass
// keeps its place switched off: no pass before it
// makes what it rewrites (the runtime names it renames, loops, `$watch` calls,
// names that start with `$`, async
// functions and their `Promise` types, accessors of classes, the bitwise
// compound assignments, `null` types). A plugin's type aliases become
// classes, but without accessors.
kuv_visit::Pipeline<> swift_chain(const SwiftTransformOptions& o) {
  namespace t = kuv_transforms;
  using W = kuv_visit::SourceWord;
  kuv_visit::Pipeline<> chain(o.words);
  chain.add(t::Import(o.imports))
      .add(ImportAs{})
      .add_when(W::Date, Date{})
      .add(RegExp{})
      .add_when(W::Boolean, Boolean{})
      .add_when(W::Number, Number{})
      .add_when(W::Error, Error{})
      .add_when(W::Set, Set{})
      .add_when(W::For, t::ForIn())
      .add(t::ArrowFunction())
      .add_when(W::Watch, t::WatchCallExpr(/*is_ios=*/true))
      .add(t::Reassigned())
      .add_when(W::Dollar, t::ComponentV1DollarWrapper("__$"))
      .add(FunctionDecl{})
      .add(t::Json(o.json_type_name.value_or(""), /*typed_literals=*/false,
                   /*deferred_async=*/false))
      .add_if(o.is_plugin, t::TypeAlias(o.callback_type_name.value_or(""), "NSObject",
                                        /*call_base_constructor=*/false))
      .add_if(o.package.has_value() && o.is_plugin, Objc(o.package.value_or("")))
      .add_if(o.exports, t::Exports())
      .add_when(W::Async, AsyncAvailable{})
      .add(ArrowFn{})
      .add_when({W::Async, W::Promise}, RemovePromise{})
      .add(IfStatement{})
      .add_when(W::For, t::For(/*wrap_in_run=*/false))
      .add(t::LabelBareBlocks<SwiftBareBlocks>())
      .add_when({W::Accessor, W::Class}, t::ClassProperty())
      .add(Shorthand{})
      .add_when(W::BitwiseAssign, t::Operator())
      .add_when(W::Null, t::Nullable());
  return chain;
}

std::span<const kuv_visit::SourceWord> chain_words() {
  static const std::vector<kuv_visit::SourceWord> words =
      swift_chain(SwiftTransformOptions{}).words();
  return words;
}

SwiftTransformOptions single_file_options(std::vector<kuv_common::InternedStr> imports,
                                          std::string package, bool is_plugin) {
  SwiftTransformOptions options;
  options.imports = std::move(imports);
  options.package = std::move(package);
  options.callback_type_name = "KUVCallback";
  options.json_type_name = "KUVJSONObject";
  options.is_plugin = is_plugin;
  options.exports = false;
  return options;
}

kuv_common::Result<kuv_visit::Pipeline<>> swift_transforms(SwiftTransformOptions options) {
  if (!options.callback_type_name) {
    return kuv_common::fail("failed to handle: the Swift pass chain needs a callback type name");
  }
  return swift_chain(options);
}

}  // namespace kuv_swift_transforms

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
// names) that neither holds keeps its place switched off: no pass before it
// makes what it rewrites (the runtime names it renames, loops, `$watch` calls,
// names that start with `$`, async
// functions and their `Promise` types, accessors of classes, the bitwise
// compound assignments, `null` types). A plugin's type aliases become
// classes, but without accessors.
SwiftChain swift_chain(const SwiftTransformOptions& o) {
  namespace t = kuv_transforms;
  using W = t::SourceWord;
  SwiftChain chain;
  chain.add(t::Import(o.imports))
      .add(ImportAs{})
      .add_if(o.words.may_hold(W::Date), Date{})
      .add(RegExp{})
      .add_if(o.words.may_hold(W::Boolean), Boolean{})
      .add_if(o.words.may_hold(W::Number), Number{})
      .add_if(o.words.may_hold(W::Error), Error{})
      .add_if(o.words.may_hold(W::Set), Set{})
      .add_if(o.words.may_hold(W::For), t::ForIn())
      .add(t::ArrowFunction())
      .add_if(o.words.may_hold(W::Watch), t::WatchCallExpr(/*is_ios=*/true))
      .add(t::Reassigned())
      .add_if(o.words.may_hold(W::Dollar), t::ComponentV1DollarWrapper("__$"))
      .add(FunctionDecl{})
      .add(t::Json(o.json_type_name.value_or(""), /*typed_literals=*/false,
                   /*deferred_async=*/false))
      .add_if(o.is_plugin, t::TypeAlias(o.callback_type_name.value_or(""), "NSObject",
                                        /*call_base_constructor=*/false))
      .add_if(o.package.has_value() && o.is_plugin, Objc(o.package.value_or("")))
      .add_if(o.exports, t::Exports())
      .add_if(o.words.may_hold(W::Async), AsyncAvailable{})
      .add(ArrowFn{})
      .add_if(o.words.may_hold(W::Async) && o.words.may_hold(W::Promise), RemovePromise{})
      .add(IfStatement{})
      .add_if(o.words.may_hold(W::For), t::For(/*wrap_in_run=*/false))
      .add(t::LabelBareBlocks<SwiftBareBlocks>())
      .add_if(o.words.may_hold(W::Accessor) && o.words.may_hold(W::Class), t::ClassProperty())
      .add(Shorthand{})
      .add_if(o.words.may_hold(W::BitwiseAssign), t::Operator())
      .add_if(o.words.may_hold(W::Null), t::Nullable());
  return chain;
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

kuv::Result<SwiftChain> swift_transforms(SwiftTransformOptions options) {
  if (!options.callback_type_name) {
    return kuv::fail("failed to handle: the Swift pass chain needs a callback type name");
  }
  return swift_chain(options);
}

}  // namespace kuv_swift_transforms

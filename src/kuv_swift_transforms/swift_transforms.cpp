#include "kuv_swift_transforms/swift_transforms.hpp"

#include <string>
#include <utility>

#include "kuv_swift_transforms/catalogue.hpp"
#include "kuv_transforms/catalogue.hpp"

namespace kuv_swift_transforms {

// The 27 passes in their order, and the bare blocks labelled `do` after
// For. The passes that keep the imports list and the option texts get
// copies. Why each pass stands where it does: the catalogues' rows.
SwiftChain swift_chain(const SwiftTransformOptions& o) {
  namespace t = kuv_transforms;
  SwiftChain chain;
  chain.add(t::Import(o.imports))
      .add(ImportAs{})
      .add(Date{})
      .add(RegExp{})
      .add(Boolean{})
      .add(Number{})
      .add(Error{})
      .add(Set{})
      .add(t::ForIn())
      .add(t::ArrowFunction())
      .add(t::WatchCallExpr(/*is_ios=*/true))
      .add(t::Reassigned())
      .add(t::ComponentV1DollarWrapper("__$"))
      .add(FunctionDecl{})
      .add(t::Json(o.json_type_name.value_or(""), /*typed_literals=*/false,
                   /*deferred_async=*/false))
      .add_if(o.is_plugin, t::TypeAlias(o.callback_type_name.value_or(""), "NSObject",
                                        /*call_base_constructor=*/false))
      .add_if(o.package.has_value() && o.is_plugin, Objc(o.package.value_or("")))
      .add_if(o.exports, t::Exports())
      .add(AsyncAvailable{})
      .add(ArrowFn{})
      .add(RemovePromise{})
      .add(IfStatement{})
      .add(t::For(/*wrap_in_run=*/false))
      .add(t::LabelBareBlocks<SwiftBareBlocks>())
      .add(t::ClassProperty())
      .add(Shorthand{})
      .add(t::Operator())
      .add(t::Nullable());
  return chain;
}

kuv::Result<SwiftChain> swift_transforms(SwiftTransformOptions options) {
  if (!options.callback_type_name) {
    return kuv::fail("failed to handle: the Swift pass chain needs a callback type name");
  }
  return swift_chain(options);
}

}  // namespace kuv_swift_transforms

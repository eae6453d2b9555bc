#include "kuv_kotlin_transforms/kotlin_transforms.hpp"

#include <map>
#include <string>
#include <utility>

#include "kuv_kotlin_transforms/catalogue.hpp"
#include "kuv_transforms/catalogue.hpp"

namespace kuv_kotlin_transforms {

// The 27 passes in their order, and the bare blocks labelled `run` after
// Switch. The passes that keep the imports list and the class names get
// copies; TypeAlias and Json each get the JSON class name (absent counts as
// empty). Why each pass stands where it does: the catalogues' rows.
//
// A pass whose every rewrite needs a word of the source names it on its
// line (`add_when`); without the word it keeps its place switched off: no pass before it makes what
// it rewrites (components, `implements` lists, `Array` types, enums, anonymous classes, loops,
// catch clauses, `Promise` types, `$watch` calls, `super` calls, accessors of classes, static
// members, switches, conditionals, `~`, the bitwise compound assignments, `null` types). A plugin's
// type aliases become classes, but without accessors.
kuv_visit::Pipeline<> kotlin_chain(const KotlinTransformOptions& o) {
  namespace t = kuv_transforms;
  using W = kuv_visit::SourceWord;
  const std::string json_class = o.json_class.value_or("");
  kuv_visit::Pipeline<> chain(o.words);
  chain.add_if(o.exports, t::Exports(/*wildcard_imports=*/true))
      .add_when(W::ComponentBase, t::ComponentV1Import())
      .add(t::Import(o.imports))
      .add_when(W::Implements, Interface{})
      .add(t::Sort())
      .add_if(o.run, Run{})
      .add_if(o.is_plugin, t::TypeAlias(o.callback_class.value_or(""), json_class,
                                        /*call_base_constructor=*/true))
      .add_when(W::Array, t::Types(std::map<std::string, std::string>{{"Array", "MutableList"}}))
      .add_when(W::Enum, t::Enum())
      .add_when(W::Class, InnerClass{})
      .add_when(W::For, t::For(/*wrap_in_run=*/true))
      .add_when(W::For, t::ForIn())
      .add_when(W::Catch, Try{})
      .add(t::Json(json_class, /*typed_literals=*/true, /*deferred_async=*/true))
      .add_when(W::Promise, Promise{})
      .add(t::ArrowFunction())
      .add_when(W::Watch, t::WatchCallExpr(/*is_ios=*/false))
      .add(t::Reassigned())
      .add(t::Shorthand())
      .add_when(W::Super, Constructor{})
      .add_when({W::Accessor, W::Class}, t::ClassProperty())
      .add_when(W::Static, Companion{})
      .add_when(W::Switch, Switch{})
      .add(t::LabelBareBlocks<KotlinBareBlocks>())
      .add_when(W::Question, Conditional{})
      .add_when(W::Tilde, Tilde{})
      .add_when(W::BitwiseAssign, t::Operator())
      .add_when(W::Null, t::Nullable());
  return chain;
}

std::span<const kuv_visit::SourceWord> chain_words() {
  static const std::vector<kuv_visit::SourceWord> words =
      kotlin_chain(KotlinTransformOptions{}).words();
  return words;
}

KotlinTransformOptions single_file_options(std::vector<kuv_common::InternedStr> imports,
                                           bool is_plugin) {
  KotlinTransformOptions options;
  options.imports = std::move(imports);
  options.callback_class = "KUVCallback";
  options.json_class = "KUVJSONObject";
  options.run = true;
  options.exports = false;
  options.is_plugin = is_plugin;
  return options;
}

kuv_common::Result<kuv_visit::Pipeline<>> kotlin_transforms(KotlinTransformOptions options) {
  if (!options.callback_class) {
    return kuv_common::fail("failed to handle: the Kotlin pass chain needs a callback class name");
  }
  return kotlin_chain(options);
}

}  // namespace kuv_kotlin_transforms

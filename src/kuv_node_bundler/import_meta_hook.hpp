// What `import.meta` holds in a module of a bundle request, for the bundler
// to build each module's replacement object from: `url`, the module's file
// name as loaded, and `main`, which only the entry leaves to the host
// runtime to answer (`import.meta.main`); every other module is not the
// program's main module, plainly `false`. Both bundle requests give their
// bundler one of these, whichever target they print.
#pragma once

#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/build.hpp"
#include "kuv_bundler/bundler/bundler.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/span.hpp"

namespace kuv_node_bundler {

class ImportMetaHook final : public kuv_bundler::Hook {
 public:
  // Always the two properties `url` and `main`, in that order. Every node
  // made carries `span`, its hygiene context included.
  kuv_common::Result<std::vector<kuv_ast::KeyValueProp>> get_import_meta_props(
      kuv_common::SourceSpan span, const kuv_bundler::ModuleRecord& module) const override {
    namespace build = kuv_ast::build;
    std::vector<kuv_ast::KeyValueProp> props;
    props.push_back(kuv_ast::KeyValueProp{
        .key = kuv_ast::PropName(build::ident("url", span)),
        .value = build::boxed(kuv_ast::Expr(kuv_ast::Lit(kuv_ast::Str{
            .span = span,
            .value = kuv_common::InternedStr(module.file_name.text()),
            .raw = std::nullopt,
        }))),
    });
    kuv_ast::Expr main =
        module.is_entry ? kuv_ast::Expr(kuv_ast::MemberExpr{
                              .span = span,
                              .obj = build::boxed(kuv_ast::Expr(kuv_ast::MetaPropExpr{
                                  .span = span, .kind = kuv_ast::MetaPropKind::ImportMeta})),
                              .prop = kuv_ast::MemberProp(build::ident("main", span)),
                          })
                        : kuv_ast::Expr(kuv_ast::Lit(kuv_ast::Bool{.span = span, .value = false}));
    props.push_back(kuv_ast::KeyValueProp{
        .key = kuv_ast::PropName(build::ident("main", span)),
        .value = build::boxed(std::move(main)),
    });
    return props;
  }
};

}  // namespace kuv_node_bundler

/*
 * Turns the properties of a component's options object into the member list of a generated class.
 * A builder takes the properties one at a time, routes them by key into one list per kind of
 * member, and joins the lists in a fixed order at the end, so the order of the options does not
 * decide the order of the groups. The "methods" object goes through the same entry point again
 * with `top_level` false, which separates its methods from the lifecycle ones in override flag and
 * annotation. The first failure ends the build and is returned instead of members.
 */
#include "kuv_transforms/component_members.hpp"

#include <algorithm>
#include <string>
#include <utility>

#include "kuv_ast/build.hpp"
#include "kuv_transforms/component_props.hpp"

namespace kuv_transforms::component {

namespace build = kuv_ast::build;

namespace {

using kuv_ast::Box;
using kuv_ast::ClassMember;
using kuv_ast::Expr;

// The absent list is tested first because the search dereferences the optional. With the names
// ["focus"], "focus" gives true and "blur" false; an absent list gives true for both.
bool is_exposed(const ExposedMethods& exposed, kuv_common::InternedStr name) {
  return !exposed || std::find(exposed->begin(), exposed->end(), name) != exposed->end();
}

// Matches just the call form with a plain identifier as callee: `@JSMethod()` counts, whereas a
// bare `@JSMethod` or `@x.JSMethod()` fails one of the type tests.
bool is_js_method_call(const kuv_ast::Decorator& decorator) {
  const auto* call = std::get_if<kuv_ast::CallExpr>(&*decorator.expr);
  if (call == nullptr) return false;
  const auto* callee = std::get_if<Box<Expr>>(&call->callee);
  if (callee == nullptr) return false;
  const auto* ident = std::get_if<kuv_ast::Ident>(&**callee);
  return ident != nullptr && ident->sym.view() == "JSMethod";
}

// The members being gathered, one list per group, in the order they end up
// in the class.
struct Groups {
  std::vector<ClassMember> prop_fields;
  std::vector<ClassMember> data_fields;
  std::vector<ClassMember> option_methods;
  std::vector<ClassMember> methods;
  std::vector<kuv_ast::Stmt> watch_stmts;
  std::vector<ClassMember> prop_setters;
};

// Lives for one pass over one properties object. It keeps a reference to the exposed list, so that
// list must outlive the builder; create_component_class_members sees to this by creating and
// finishing it within one call.
class MemberBuilder {
 public:
  MemberBuilder(bool top_level, const ExposedMethods& exposed, bool is_ios)
      : top_level_(top_level), exposed_(exposed), is_ios_(is_ios) {}

  // Spreads, and property kinds other than key-value pairs and methods, succeed without adding
  // anything.
  kuv_common::Result<void> add(const kuv_ast::PropOrSpread& entry) {
    const auto* boxed_prop = std::get_if<Box<kuv_ast::Prop>>(&entry);
    if (boxed_prop == nullptr) return {};
    const kuv_ast::Prop& prop = **boxed_prop;
    if (const auto* kv = std::get_if<kuv_ast::KeyValueProp>(&prop)) return add_key_value(*kv);
    if (const auto* method = std::get_if<kuv_ast::MethodProp>(&prop))
      return add_method_prop(*method);
    return {};
  }

  // Consumes the builder: the lists are moved from, so it is callable on an rvalue and must be the
  // last call.
  std::vector<ClassMember> finish() && {
    std::vector<ClassMember> out;
    auto append = [&out](std::vector<ClassMember>& list) {
      for (ClassMember& m : list) out.push_back(std::move(m));
    };
    append(groups_.prop_fields);
    append(groups_.data_fields);
    append(groups_.option_methods);
    append(groups_.methods);
    // An options object without watch handlers gets no `$init` at all, not an empty one.
    if (!groups_.watch_stmts.empty()) {
      kuv_ast::Function init{
          .params = {},
          .decorators = {},
          .span = {},
          .body = kuv_ast::BlockStmt{.span = {}, .stmts = std::move(groups_.watch_stmts)},
      };
      out.push_back(build::method(build::ident("$init"), std::move(init), /*is_override=*/true));
    }
    append(groups_.prop_setters);
    return out;
  }

 private:
  // The key is read before the value is looked at, so an unreadable key fails the build even where
  // the value would have given nothing.
  kuv_common::Result<void> add_key_value(const kuv_ast::KeyValueProp& kv) {
    auto key = find_prop_name(kv.key);
    if (!key) return std::unexpected(std::move(key.error()));
    const Expr& value = *kv.value;
    const std::string_view k = key->view();
    if (k == "data") {
      // A data option that is not a function expression, such as an arrow function, gives no
      // fields and is no error.
      if (const auto* fn = std::get_if<kuv_ast::FnExpr>(&value)) return set_data(*fn->function);
      return {};
    }
    if (k == "props") {
      const auto* object = std::get_if<kuv_ast::ObjectLit>(&value);
      if (object == nullptr) return kuv_common::fail(std::string(kPropsObjectOnly));
      auto props = create_component_props(object->props, /*with_setters=*/!is_ios_);
      if (!props) return std::unexpected(std::move(props.error()));
      groups_.prop_setters = std::move(props->setters);
      groups_.prop_fields = std::move(props->fields);
      return {};
    }
    if (k == "watch") {
      const auto* object = std::get_if<kuv_ast::ObjectLit>(&value);
      if (object == nullptr) return kuv_common::fail(std::string(kWatchObjectOnly));
      auto stmts = create_component_watch_stmts(*object, is_ios_);
      if (!stmts) return std::unexpected(std::move(stmts.error()));
      groups_.watch_stmts = std::move(*stmts);
      return {};
    }
    if (k == "methods") {
      const auto* object = std::get_if<kuv_ast::ObjectLit>(&value);
      if (object == nullptr) return {};
      // Runs a second builder over the inner object. Its `top_level` of false makes the methods
      // non-overriding and open to annotation; the same exposed list is handed down.
      auto methods =
          create_component_class_members(object->props, /*top_level=*/false, exposed_, is_ios_);
      if (!methods) return std::unexpected(std::move(methods.error()));
      if (is_ios_) {
        // The exports are built into a list of their own and appended afterwards, since growing
        // `methods` while it is being walked would invalidate the iteration.
        std::vector<ClassMember> exports = create_export_methods(*methods, exposed_);
        for (ClassMember& m : exports) methods->push_back(std::move(m));
      }
      groups_.methods = std::move(*methods);
      return {};
    }
    if (k == "emits" || k == "expose" || k == "computed") return {};
    // Any other option is a lifecycle method when it is a function
    // expression; arrow functions and other values are not.
    if (const auto* fn = std::get_if<kuv_ast::FnExpr>(&value)) add_method(*key, *fn->function);
    return {};
  }

  kuv_common::Result<void> add_method_prop(const kuv_ast::MethodProp& method) {
    auto key = find_prop_name(method.key);
    if (!key) return std::unexpected(std::move(key.error()));
    if (key->view() == "data") return set_data(*method.function);
    add_method(*key, *method.function);
    return {};
  }

  kuv_common::Result<void> set_data(const kuv_ast::Function& function) {
    auto fields = create_component_data(function);
    if (!fields) return std::unexpected(std::move(fields.error()));
    groups_.data_fields = std::move(*fields);
    return {};
  }

  void add_method(kuv_common::InternedStr key, const kuv_ast::Function& function) {
    // Only the methods of "methods" are annotated, and only for Kotlin:
    // the framework calls the options' own methods as overrides.
    const bool annotate = !top_level_ && !is_ios_ && is_exposed(exposed_, key);
    ClassMember member =
        build::method(build::ident(key), create_function(function, annotate), top_level_);
    if (top_level_ && is_ios_ && key.view() == "NVMeasure") parse_nv_measure(member);
    (top_level_ ? groups_.option_methods : groups_.methods).push_back(std::move(member));
  }

  bool top_level_;
  const ExposedMethods& exposed_;
  bool is_ios_;
  Groups groups_;
};

}  // namespace

kuv_common::Result<std::vector<ClassMember>> create_component_class_members(
    const std::vector<kuv_ast::PropOrSpread>& props, bool top_level, const ExposedMethods& exposed,
    bool is_ios) {
  MemberBuilder builder(top_level, exposed, is_ios);
  for (const kuv_ast::PropOrSpread& entry : props) {
    if (auto added = builder.add(entry); !added) return std::unexpected(std::move(added.error()));
  }
  return std::move(builder).finish();
}

kuv_ast::Function create_function(const kuv_ast::Function& function, bool annotate) {
  kuv_ast::Function copy = function;
  // A user's own `@JSMethod(...)` call stays the sole one, so its arguments are kept. Otherwise an
  // async function gets `@JSMethod(uiThread = true)`, placed after any other decorators.
  if (annotate && std::none_of(copy.decorators.begin(), copy.decorators.end(), is_js_method_call)) {
    // `uiThread` carries the async flag: true for an async method, false otherwise.
    kuv_ast::PatOrExpr ui_thread(
        build::boxed(kuv_ast::Pat(kuv_ast::BindingIdent::from(build::ident("uiThread")))));
    copy.decorators.push_back(build::call_decorator(
        "JSMethod",
        build::assign(std::move(ui_thread),
                      Expr(kuv_ast::Lit(kuv_ast::Bool{.span = {}, .value = function.is_async})))));
  }
  return copy;
}

std::vector<ClassMember> create_export_methods(const std::vector<ClassMember>& methods,
                                               const ExposedMethods& exposed) {
  std::vector<ClassMember> out;
  size_t counter = 0;
  for (const ClassMember& member : methods) {
    const auto* method = std::get_if<kuv_ast::ClassMethod>(&member);
    if (method == nullptr) continue;
    // add_method turns string keys into identifiers as well, so a method written as 'focus' is
    // found here too.
    const auto* key = std::get_if<kuv_ast::Ident>(&method->key);
    if (key == nullptr || !is_exposed(exposed, key->sym)) continue;

    // The selector: the name with one ":" per parameter.
    std::string selector(key->sym.view());
    // For `scroll(x, y)` two colons are appended, giving "scroll::"; without parameters the bare
    // name stays.
    selector.append(method->function->params.size(), ':');
    std::vector<kuv_ast::Stmt> body;
    body.push_back(kuv_ast::Stmt(kuv_ast::ReturnStmt{
        .span = {},
        .arg = build::boxed(build::str_expr(kuv_common::InternedStr(selector))),
    }));
    kuv_ast::Function function{
        .params = {},
        .decorators = {},
        .span = {},
        .body = kuv_ast::BlockStmt{.span = {}, .stmts = std::move(body)},
        .is_generator = false,
        .is_async = false,
        .type_params = std::nullopt,
        .return_type = build::type_ann(build::type_ref(build::ident("String"))),
    };
    // The counter moves on just for methods that are exported, so skipped ones leave no gap: with
    // the middle one of three hidden, the names end in 0 and 1.
    out.push_back(build::method(build::ident("vn_export_method_" + std::to_string(counter++)),
                                std::move(function), /*is_override=*/false, /*is_static=*/true));
  }
  return out;
}

void parse_nv_measure(ClassMember& member) {
  auto* method = std::get_if<kuv_ast::ClassMethod>(&member);
  if (method == nullptr) return;
  for (kuv_ast::Param& param : method->function->params) {
    param.decorators.clear();
    param.decorators.push_back(
        build::call_decorator("argumentLabel", build::str_expr(kuv_common::InternedStr(""))));
  }
}

kuv_common::Result<std::vector<ClassMember>> create_component_data(
    const kuv_ast::Function& function) {
  std::vector<ClassMember> out;
  if (!function.body) return out;
  const kuv_ast::ObjectLit* data = nullptr;
  // Looks at the body's own statements without descending into blocks, so a `return` inside an
  // `if` is not seen. A return of something other than an object literal sets `data` back to null
  // and the search goes on.
  for (const kuv_ast::Stmt& stmt : function.body->stmts) {
    const auto* ret = std::get_if<kuv_ast::ReturnStmt>(&stmt);
    if (ret == nullptr || !ret->arg) continue;
    data = std::get_if<kuv_ast::ObjectLit>(&**ret->arg);
    if (data != nullptr) break;
  }
  if (data == nullptr) return out;
  for (const kuv_ast::PropOrSpread& entry : data->props) {
    const auto* boxed_prop = std::get_if<Box<kuv_ast::Prop>>(&entry);
    if (boxed_prop == nullptr) continue;
    const auto* kv = std::get_if<kuv_ast::KeyValueProp>(&**boxed_prop);
    if (kv == nullptr) continue;
    auto key = find_prop_name(kv->key);
    if (!key) return std::unexpected(std::move(key.error()));
    kuv_ast::ClassProp field{.span = {}, .key = kuv_ast::PropName(build::ident(*key))};
    // `count: 0 as Int` becomes a field `count` of type Int with value 0: the cast itself is
    // dropped and its two halves are split between value and annotation. Without a cast the field
    // has no annotation.
    if (const auto* as = std::get_if<kuv_ast::TsAsExpr>(&*kv->value)) {
      field.value = as->expr;
      field.type_ann = build::type_ann(*as->type_ann);
    } else {
      field.value = kv->value;
    }
    out.push_back(ClassMember(std::move(field)));
  }
  return out;
}

}  // namespace kuv_transforms::component

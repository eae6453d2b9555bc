// The component transform: the class name, the loader's settings, the view
// type and what the transform leaves alone. Component files through each
// target's pass chain and printer are checked with the node bundler's suites.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component_test_util.hpp"

namespace kuv_transforms_test {
namespace {

using kuv_ast::TargetLanguage;
using kuv_transforms::ComponentSettings;


// The default name is what a component without a usable `name` is called after; the tests below
// pass another one to check the empty and the invalid default.
ComponentSettings kotlin_settings(std::string default_name = std::string(kPluginId)) {
  return ComponentSettings{.base_class = "KUVComponent",
                           .interfaces = {},
                           .default_name = std::move(default_name),
                           .target = TargetLanguage::Kotlin};
}

// The generated class, or "error: <message>", or "no class".
const kuv_ast::ClassExpr* find_class(const kuv_ast::Module& module) {
  // The whole body is searched, since other statements may precede the export. Each lookup yields
  // null once an earlier one has failed, and an export that still holds an expression instead of a
  // class is passed over.
  for (const kuv_ast::ModuleItem& item : module.body) {
    const auto* decl = std::get_if<kuv_ast::ModuleDecl>(&item);
    const auto* def = decl ? std::get_if<kuv_ast::ExportDefaultDecl>(decl) : nullptr;
    const auto* cls = def ? std::get_if<kuv_ast::ClassExpr>(&def->decl) : nullptr;
    if (cls != nullptr) return cls;
  }
  return nullptr;
}

// Folds the outcomes into one string, so that a table row can expect a class name or an error
// alike: the parse failure as it is, the transform's failure after `error: `, `no class`, or the
// name.
std::string class_name(std::string_view source, const ComponentSettings& settings) {
  Parsed parsed = kuv_kotlin_codegen::test::parse_source(source);
  if (!parsed.module) return parsed.err;
  if (auto failed = run_component(settings, *parsed.module)) return "error: " + *failed;
  const kuv_ast::ClassExpr* cls = find_class(*parsed.module);
  if (cls == nullptr || !cls->ident) return "no class";
  return cls->ident->sym.str();
}

TEST(ComponentClass, ClassNameIsTheUpperCamelNameWithComponent) {
  // A dot or an exclamation mark does not separate words but stays in the name, so `my.button`
  // becomes `My.button` and is rejected once the suffix is added. `2d-view` fails because its
  // class name starts with a digit, while an empty name leaves the bare suffix, which is a valid
  // identifier.
  const std::vector<Row> rows = {
      {"JSONValue", "JsonValueComponent"},
      {"my_button2", "MyButton2Component"},
      {"my-button", "MyButtonComponent"},
      {"HTMLView", "HtmlViewComponent"},
      {"iOSPicker", "IOsPickerComponent"},
      {"e\u0301cran-tactile", "E\u0301cranTactileComponent"},
      {"ΟΔΟΣ-map", "ΟδοςMapComponent"},
      {"中文-view", "中文ViewComponent"},
      {"", "Component"},
      // Names whose class name would not be an identifier.
      {"my.button",
       "error: invalid component name \"my.button\": its class name \"My.buttonComponent\" is "
       "not an identifier"},
      {"2d-view",
       "error: invalid component name \"2d-view\": its class name \"2DViewComponent\" is not an "
       "identifier"},
      {"my button!",
       "error: invalid component name \"my button!\": its class name \"MyButton!Component\" is "
       "not an identifier"},
  };
  for (const Row& row : rows) {
    // The name goes between single quotes unescaped, so a row must not contain a quote or a
    // backslash.
    const std::string source = "export default { name: '" + std::string(row.source) + "' };";
    EXPECT_EQ(class_name(source, kotlin_settings()), row.expected) << "name: " << row.source;
  }
}

TEST(ComponentClass, NameIsTheFirstStringNameElseTheDefault) {
  // The value must be a string literal: `foo` is not looked up although it is a constant string,
  // and a template or a method called `name` is passed over too. A quoted key counts like a plain
  // one, and the first match wins.
  const std::vector<Row> rows = {
      {"const foo = 'x'; export default { name: foo, name: 'bar' };", "BarComponent"},
      {"export default { 'name': 'quoted', name: 'later' };", "QuotedComponent"},
      {"export default { name: `tpl` };", "KuvPluginComponent"},
      {"export default { name() {} };", "KuvPluginComponent"},
      {"export default {};", "KuvPluginComponent"},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(class_name(row.source, kotlin_settings()), row.expected) << row.source;
  }
  EXPECT_EQ(class_name("export default {};", kotlin_settings("")), "Component");
  // The default name goes through the same check as a written one, and the message says where the
  // name came from because the source does not show it.
  EXPECT_EQ(class_name("export default {};", kotlin_settings("my.plugin")),
            "error: invalid component name \"my.plugin\" (the default name: the options give no "
            "string \"name\"): its class name \"My.pluginComponent\" is not an identifier");
}

TEST(ComponentClass, BaseClassIsTheContainerForAFileWithASlot) {
  EXPECT_EQ(kuv_transforms::component_base_class("export default {};"), "KUVComponent");
  EXPECT_EQ(kuv_transforms::component_base_class("// <slot></slot>\nexport default {};"),
            "KUVContainer");
  // A plain substring search: anywhere, in any text.
  EXPECT_EQ(kuv_transforms::component_base_class("const s = '<slots>';"), "KUVContainer");
  // `<slots>` matched above, so neither a closing bracket nor the exact tag name is needed, but a
  // space after the bracket breaks the match.
  EXPECT_EQ(kuv_transforms::component_base_class("const s = '< slot';"), "KUVComponent");
}

TEST(ComponentClass, SettingsGiveBaseClassAndInterfaces) {
  ComponentSettings settings = kotlin_settings();
  // The base class comes from the settings alone here: the source contains no slot, yet the class
  // extends the container.
  settings.base_class = "KUVContainer";
  settings.interfaces = {kuv_common::InternedStr("Scrollable"), kuv_common::InternedStr("Themed")};
  settings.target = TargetLanguage::Swift;
  // Without an `NVLoad` the view type falls back to the target's own, `UIView` for Swift where the
  // Kotlin rows below show `View`. The interfaces follow the base class in the order given.
  EXPECT_EQ(transform_and_print("export default { name: 'list' };", settings, ios_tree_run()),
            "open class ListComponent : KUVContainer<UIView>, Scrollable, Themed {\n}\n");
}

TEST(ComponentClass, ViewTypeIsTheFirstTypedNVLoadFunction) {
  const std::vector<Row> rows = {
      {"export default { NVLoad(): TextView { return new TextView(); } };", "TextView"},
      {"export default { NVLoad: function (): ImageView { return v; } };", "ImageView"},
      // An arrow function and an untyped function do not count; a later
      // typed one does.
      {"export default { NVLoad: (): TextView => v };", "View"},
      {"export default { NVLoad() {}, 'NVLoad': function (): Box { return v; } };", "Box"},
      {"export default { NVLoad: 1 };", "View"},
  };
  for (const Row& row : rows) {
    const std::string printed =
        transform_and_print(row.source, kotlin_settings(), kotlin_tree_run());
    const std::string head =
        "open class KuvPluginComponent : KUVComponent<" + std::string(row.expected) + "> {\n";
    // Only the head is compared, because the class body differs with each row's `NVLoad`.
    EXPECT_TRUE(printed.starts_with(head)) << row.source << "\n" << printed;
  }
}

TEST(ComponentClass, OnlyADefaultExportedObjectLiteralIsTransformed) {
  const char* sources[] = {
      "const options = { name: 'a' }; export default options;",
      "export default make({ name: 'a' });",
      "export const options = { name: 'a' };",
      "function f(): object { return { name: 'a' }; }",
  };
  for (const char* source : sources) {
    // The source is parsed twice, because the transform works in place and the comparison needs a
    // tree it has not touched.
    Parsed expected = kuv_kotlin_codegen::test::parse_source(source);
    Parsed parsed = kuv_kotlin_codegen::test::parse_source(source);
    ASSERT_TRUE(parsed.module && expected.module) << source;
    // The result holds a failure text when the transform fails, so an empty one means success:
    // such modules are left alone, not rejected.
    ASSERT_FALSE(run_component(kotlin_settings(), *parsed.module)) << source;
    EXPECT_EQ(*parsed.module, *expected.module) << source;
  }
}

// Nodes the transform makes carry no span and the empty context; nodes
// copied from the options keep theirs.
TEST(ComponentClass, MadeNodesHaveNoSpanCopiedNodesKeepTheirs) {
  const std::string source =
      "export default { name: 'a', props: { title: { type: String } }, created() {} };";
  Parsed parsed = kuv_kotlin_codegen::test::parse_source(source);
  ASSERT_TRUE(parsed.module);
  ASSERT_FALSE(run_component(kotlin_settings(), *parsed.module));
  const kuv_ast::ClassExpr* cls = find_class(*parsed.module);
  ASSERT_NE(cls, nullptr);
  EXPECT_TRUE(cls->ident->span.is_dummy());
  EXPECT_TRUE(cls->class_->span.is_dummy());
  EXPECT_TRUE(std::get<kuv_ast::Ident>(**cls->class_->super_class).span.is_dummy());
  // constructor, field, created, setter
  ASSERT_EQ(cls->class_->body.size(), 4u);
  const auto& field = std::get<kuv_ast::ClassProp>(cls->class_->body[1]);
  EXPECT_TRUE(std::get<kuv_ast::Ident>(field.key).span.is_dummy());
  const auto& type = std::get<kuv_ast::TsTypeRef>(*(*field.type_ann)->type_ann);
  const auto& type_name = std::get<kuv_ast::Ident>(type.type_name);
  // The field's type is the identifier written after `type:` in the options, so its span still
  // leads back to that text.
  EXPECT_EQ(parsed.registry->span_to_snippet(type_name.span), "String");
  const auto& created = std::get<kuv_ast::ClassMethod>(cls->class_->body[2]);
  EXPECT_TRUE(std::get<kuv_ast::Ident>(created.key).span.is_dummy());
  // The method is half made and half copied: its key is new and has no position, while the
  // function keeps a span over the whole source text of the hook.
  EXPECT_EQ(parsed.registry->span_to_snippet(created.function->span), "created() {}");
}

}  // namespace
}  // namespace kuv_transforms_test

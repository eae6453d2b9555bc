// The members of a component class: which option gives what, annotations
// and export methods, data fields, props, watchers, and the failures.
#include "kuv_transforms/component_members.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "component_test_util.hpp"
#include "kuv_transforms/component_props.hpp"

namespace kuv_transforms_test {
namespace {

void expect_members(const TargetRun& run, const std::vector<Row>& rows) {
  for (const Row& row : rows) {
    EXPECT_EQ(members_text(row.source, run), row.expected) << "source: " << row.source;
  }
}

TEST(ComponentMembers, MethodsAreAnnotatedForKotlinWhenExposed) {
  expect_members(
      kotlin_tree_run(),
      {
          // No "expose": every method, the thread following the async flag.
          {"export default { methods: { play() {}, async load(): Promise<void> {} } };",
           "@JSMethod(uiThread = false)\n"
           "open fun play() {}\n"
           "@JSMethod(uiThread = true)\n"
           "open suspend fun load(): Promise<Unit> = CoroutineScope(Dispatchers.Default).async "
           "{}\n"},
          {"export default { expose: ['play'], methods: { play() {}, stop() {} } };",
           "@JSMethod(uiThread = false)\nopen fun play() {}\nopen fun stop() {}\n"},
          // An empty list exposes nothing; a later list replaces an earlier one;
          // a value that is no array changes nothing.
          {"export default { expose: [], methods: { play() {} } };", "open fun play() {}\n"},
          {"export default { expose: ['play'], expose: ['stop'], methods: { play() {}, stop() {} } "
           "};",
           "open fun play() {}\n@JSMethod(uiThread = false)\nopen fun stop() {}\n"},
          {"export default { expose: ['play'], expose: 'stop', methods: { play() {}, stop() {} } "
           "};",
           "@JSMethod(uiThread = false)\nopen fun play() {}\nopen fun stop() {}\n"},
          // Options' own functions override and are never annotated.
          {"export default { created() {}, mounted: function () {}, destroyed: () => {} };",
           "override fun created() {}\noverride fun mounted() {}\n"},
      });
}

TEST(ComponentMembers, IosMethodsGetStaticExportMethods) {
  expect_members(
      ios_tree_run(),
      {
          {"export default { methods: { play(a: number, b: string) {}, stop() {} } };",
           "open fun play(a: Number, b: String) {}\n"
           "open fun stop() {}\n"
           "open fun vn_export_method_0(): String {\n    return \"play::\";\n}\n"
           "open fun vn_export_method_1(): String {\n    return \"stop\";\n}\n"},
          // Only exposed methods are exported, and only they are counted.
          {"export default { expose: ['stop'], methods: { play(a: number) {}, stop() {} } };",
           "open fun play(a: Number) {}\n"
           "open fun stop() {}\n"
           "open fun vn_export_method_0(): String {\n    return \"stop\";\n}\n"},
          // The top-level "NVMeasure" labels its parameters; inside "methods" it
          // is a method like any other.
          {"export default { NVMeasure(w: number, h: number) {} };",
           "override fun NVMeasure(\n@argumentLabel(\"\")\nw: Number, \n@argumentLabel(\"\")\nh: "
           "Number) {}\n"},
          {"export default { methods: { NVMeasure(w: number) {} } };",
           "open fun NVMeasure(w: Number) {}\n"
           "open fun vn_export_method_0(): String {\n    return \"NVMeasure:\";\n}\n"},
      });
}

TEST(ComponentMembers, OptionKeysAndTheirOrder) {
  expect_members(
      kotlin_tree_run(),
      {
          // Groups in class order whatever the option order: prop fields, data
          // fields, option methods, methods, $init, prop setters.
          {"export default { watch: { a(v) {} }, methods: { m() {} }, created() {},\n"
           "  data() { return { d: 1 }; }, props: { p: { type: Number } } };",
           "open var p: Number?;\n"
           "open var d = 1;\n"
           "override fun created() {}\n"
           "@JSMethod(uiThread = false)\nopen fun m() {}\n"
           "override fun `$init`() {\n"
           "    this.`$watch`(\"a\", fun(v){});\n"
           "}\n"
           "@VNComponentProp(name = \"p\")\n"
           "open fun componentSetP(value: Number) {\n"
           "    this.p = value;\n"
           "    this.`$componentWatchDispatch`(\"p\", value);\n"
           "}\n"},
          // A later "methods" (or "data") replaces an earlier one.
          {"export default { methods: { a() {} }, methods: { b() {} } };",
           "@JSMethod(uiThread = false)\nopen fun b() {}\n"},
          {"export default { data() { return { a: 1 }; }, data: function () { return { b: 2 }; } "
           "};",
           "open var b = 2;\n"},
          // "computed", "emits", spreads, plain values and arrow functions give
          // nothing; method syntax for any key gives an option method.
          {"const base = {};\n"
           "export default { ...base, computed: { x(): number { return 1; } }, emits: ['e'],\n"
           "  size: 1, onTap: () => {}, props() {}, watch() {} };",
           "override fun props() {}\noverride fun watch() {}\n"},
      });
}

TEST(ComponentMembers, DataFieldsComeFromTheFirstReturnedObject) {
  expect_members(
      kotlin_tree_run(),
      {
          {"export default { data() { return { count: 0, items: [] as string[] }; } };",
           "open var count = 0;\nopen var items: MutableList<String> = mutableListOf();\n"},
          {"export default { data(): object { const o = 1; if (o) { return { a: 1 }; }\n"
           "  return o; return { b: 2 }; } };",
           "open var b = 2;\n"},
          {"export default { data() { return {}; } };", ""},
          {"export default { data: () => ({ a: 1 }) };", ""},
      });
}

TEST(ComponentMembers, PropsNeedATypeIdentifier) {
  expect_members(
      kotlin_tree_run(),
      {
          {"export default { props: { title: String, list: [String], none: { default: 1 },\n"
           "  text: { type: 'String' }, later: { type: Number, type: String, type: 'x' } } };",
           "open var later: String?;\n"
           "@VNComponentProp(name = \"later\")\n"
           "open fun componentSetLater(value: String) {\n"
           "    this.later = value;\n"
           "    this.`$componentWatchDispatch`(\"later\", value);\n"
           "}\n"},
      });
  // iOS: fields only; a Boolean without default starts false.
  expect_members(
      ios_tree_run(),
      {
          {"export default { props: { shown: { type: Boolean }, size: { type: Number },\n"
           "  'color': { type: String, default: 'red' } } };",
           "open var shown: Boolean = false;\nopen var size: Number?;\n"
           "open var color: String = \"red\";\n"},
      });
}

// The field keeps the prop's name as written; the setter's name is made of
// its words.
TEST(ComponentMembers, PropNamesAndSetterNames) {
  const std::string source = "export default { props: { 'title-color': { type: String } } };";
  auto props = [&](const kuv_ast::Module& module) {
    const auto& decl =
        std::get<kuv_ast::ExportDefaultExpr>(std::get<kuv_ast::ModuleDecl>(module.body.at(0)));
    const auto& options = std::get<kuv_ast::ObjectLit>(*decl.expr);
    const auto& entry = std::get<kuv_ast::KeyValueProp>(
        *std::get<kuv_ast::Box<kuv_ast::Prop>>(options.props.at(0)));
    return std::get<kuv_ast::ObjectLit>(*entry.value).props;
  };
  Parsed parsed = kuv_kotlin_codegen::test::parse_source(source);
  ASSERT_TRUE(parsed.module);
  auto made = kuv_transforms::component::create_component_props(props(*parsed.module), true);
  ASSERT_TRUE(made);
  ASSERT_EQ(made->fields.size(), 1u);
  ASSERT_EQ(made->setters.size(), 1u);
  const auto& field = std::get<kuv_ast::ClassProp>(made->fields[0]);
  EXPECT_EQ(std::get<kuv_ast::Ident>(field.key).sym.view(), "title-color");
  const auto& setter = std::get<kuv_ast::ClassMethod>(made->setters[0]);
  EXPECT_EQ(std::get<kuv_ast::Ident>(setter.key).sym.view(), "componentSetTitleColor");
}

TEST(ComponentMembers, WatchHandlers) {
  expect_members(
      kotlin_tree_run(),
      {
          // Two handlers give two registrations; an arrow handler or a function
          // value gives none; the last typed parameter gives the type argument.
          {"export default { watch: { a: { handler(n: number) {}, handler: function (s: string) {} "
           "},\n"
           "  b: { handler: () => {} }, c: function () {}, d: { handler(x, y: string) {} } } };",
           "override fun `$init`() {\n"
           "    this.`$watch`<Number>(\"a\", fun(n){});\n"
           "    this.`$watch`<String>(\"a\", fun(s){});\n"
           "    this.`$watch`<String>(\"d\", fun(x, y){});\n"
           "}\n"},
          // Patterns other than identifiers are left out.
          {"export default { watch: { e({ a }: P, b: number) {} } };",
           "override fun `$init`() {\n"
           "    this.`$watch`<Number>(\"e\", fun(b){});\n"
           "}\n"},
      });
  expect_members(ios_tree_run(),
                 {
                     {"export default { watch: { count(n: number, o: number) { log(n); } } };",
                      "override fun `$init`() {\n"
                      "    this.`$watch`(\"count\", fun(n: Number, o: Number){\n"
                      "        log(n);\n"
                      "    }\n    );\n"
                      "}\n"},
                 });
}

TEST(ComponentMembers, KeysMustBeNamesAndPropsAndWatchObjects) {
  const std::string keys = "error: not implemented: props key only support string-based syntax\n";
  const std::string props = "error: not implemented: props only support object-based syntax\n";
  const std::string watch = "error: not implemented: watch only support object-based syntax\n";
  const std::vector<Row> rows = {
      {"export default { 1: 'a' };", keys},
      {"export default { [k]() {} };", keys},
      {"export default { methods: { 2n() {} } };", keys},
      {"export default { props: { [k]: { type: String } } };", keys},
      {"export default { props: { a: { [k]: String } } };", keys},
      {"export default { watch: { [k]() {} } };", keys},
      {"export default { watch: { a: { 1: 2 } } };", keys},
      {"export default { data() { return { [k]: 1 }; } };", keys},
      {"export default { props: 'a' };", props},
      {"export default { watch: () => {} };", watch},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(transform_and_print(row.source, kotlin_tree_run()), row.expected) << row.source;
  }
  // Keys are read only where a name is needed: a computed prop key on a
  // value that is no prop declaration is skipped.
  EXPECT_EQ(members_text("export default { props: { [k]: String } };", kotlin_tree_run()), "");
}

TEST(ComponentMembers, CreateFunctionAnnotatesOnceOnRequest) {
  Parsed parsed = kuv_kotlin_codegen::test::parse_source(
      "class A { @JSMethod(uiThread = true) a() {} @Keep() async b(): Promise<void> {} }");
  ASSERT_TRUE(parsed.module);
  const auto& cls = *std::get<kuv_ast::ClassDecl>(
                         std::get<kuv_ast::Decl>(std::get<kuv_ast::Stmt>(parsed.module->body[0])))
                         .class_;
  const kuv_ast::Function& a = *std::get<kuv_ast::ClassMethod>(cls.body[0]).function;
  const kuv_ast::Function& b = *std::get<kuv_ast::ClassMethod>(cls.body[1]).function;
  using kuv_transforms::component::create_function;
  EXPECT_EQ(create_function(a, true), a);
  EXPECT_EQ(create_function(b, false), b);
  const kuv_ast::Function annotated = create_function(b, true);
  ASSERT_EQ(annotated.decorators.size(), 2u);
  EXPECT_EQ(annotated.decorators[0], b.decorators[0]);
  // `uiThread` is a pattern on the left: the async flag on the right.
  const auto& call = std::get<kuv_ast::CallExpr>(*annotated.decorators[1].expr);
  const auto& assign = std::get<kuv_ast::AssignExpr>(*call.args.at(0).expr);
  EXPECT_TRUE(std::holds_alternative<kuv_ast::Box<kuv_ast::Pat>>(assign.left));
  EXPECT_EQ(std::get<kuv_ast::Bool>(std::get<kuv_ast::Lit>(*assign.right)).value, true);
}

}  // namespace
}  // namespace kuv_transforms_test

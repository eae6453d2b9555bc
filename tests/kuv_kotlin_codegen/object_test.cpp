// Table tests of the Kotlin printer: object literals and property names,
// including the class names the JSON pass gives and decorator arguments.
#include "node_print.hpp"
#include "print_util.hpp"

namespace kuv_kotlin_codegen::test {
namespace {

using namespace build;

TEST(ObjectPrint, Forms) {
  expect_rows({
      {"x = { a: 1, };", "x = object : KUVJSONObject() {\n    var a = 1\n};\n"},
      {"f({ a: [1] });",
       "f(object : KUVJSONObject() {\n    var a = mutableListOf(\n        1\n    )\n});\n"},
      {"x = { 'a b': 1, 2n: 3 };",
       "x = object : KUVJSONObject() {\n    var `a b` = 1\n    var 2n = 3\n};\n"},
  });
  PrintOptions named;
  named.config.json_class_name = "JSONObject";
  expect_rows({{"x = {};", "x = JSONObject();\n"},
               {"x = { a };", "x = object : JSONObject() {\n    a\n};\n"}},
              named);
}

TEST(ObjectPrint, ClassNameDeclaresOverridingProperties) {
  std::vector<kuv_ast::PropOrSpread> props;
  props.push_back(key_value("a", num(1)));
  EXPECT_EQ(print_node(object(std::move(props), "Foo")),
            "object : Foo() {\n    override var a = 1\n}");
  // An empty literal is the JSON class, whatever its class name.
  EXPECT_EQ(print_node(object({}, "Foo")), "KUVJSONObject()");
  // An inner literal without a class name declares plain properties; the
  // outer literal's entries after it are overriding again.
  std::vector<kuv_ast::PropOrSpread> inner;
  inner.push_back(key_value("b", num(2)));
  std::vector<kuv_ast::PropOrSpread> outer;
  outer.push_back(key_value("a", object(std::move(inner), std::nullopt)));
  outer.push_back(key_value("c", num(3)));
  EXPECT_EQ(print_node(object(std::move(outer), "Foo")),
            "object : Foo() {\n"
            "    override var a = object : KUVJSONObject() {\n"
            "        var b = 2\n"
            "    }\n"
            "    override var c = 3\n"
            "}");
}

TEST(ObjectPrint, DecoratorArgumentsAreNamedArguments) {
  NodePrint decorator;
  decorator.setup = [](Emitter& e) { e.decorator_call_object_args = true; };
  std::vector<kuv_ast::PropOrSpread> props;
  props.push_back(key_value("type", ident("String")));
  props.push_back(key_value("default", num(0)));
  EXPECT_EQ(print_node(object(std::move(props), std::nullopt), decorator),
            " type = String, default = 0 ");
  // Nested literals take the same form while the flag is set.
  std::vector<kuv_ast::PropOrSpread> inner;
  inner.push_back(key_value("b", num(1)));
  std::vector<kuv_ast::PropOrSpread> outer;
  outer.push_back(key_value("a", object(std::move(inner), std::nullopt)));
  EXPECT_EQ(print_node(object(std::move(outer), std::nullopt), decorator), " a =  b = 1  ");
}

}  // namespace
}  // namespace kuv_kotlin_codegen::test

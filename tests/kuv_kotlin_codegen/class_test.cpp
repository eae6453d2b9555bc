// Table tests of the Kotlin printer: classes and members.
#include "print_util.hpp"

namespace kuv_kotlin_codegen::test {
namespace {

// Moves the static members of every top-level class into its `companion`
// list, as the pass chain does before printing.
void move_statics_to_companion(kuv_ast::Module& module) {
  for (auto& item : module.body) {
    auto* stmt = std::get_if<kuv_ast::Stmt>(&item);
    auto* decl = stmt ? std::get_if<kuv_ast::Decl>(stmt) : nullptr;
    auto* cls = decl ? std::get_if<kuv_ast::ClassDecl>(decl) : nullptr;
    if (cls == nullptr) continue;
    auto& body = cls->class_->body;
    std::vector<kuv_ast::ClassMember> kept;
    for (auto& member : body) {
      const auto* prop = std::get_if<kuv_ast::ClassProp>(&member);
      const auto* method = std::get_if<kuv_ast::ClassMethod>(&member);
      const bool is_static = (prop && prop->is_static) || (method && method->is_static);
      (is_static ? cls->class_->companion : kept).push_back(std::move(member));
    }
    body = std::move(kept);
  }
}

kuv_ast::Class& first_class(kuv_ast::Module& module) {
  auto& decl = std::get<kuv_ast::Decl>(std::get<kuv_ast::Stmt>(module.body.front()));
  return *std::get<kuv_ast::ClassDecl>(decl).class_;
}

// Attaches the accessors that follow a property to it, as the pass chain
// does: `x: T; get x() {...} set x(v) {...}` becomes one property.
void attach_accessors(kuv_ast::Module& module) {
  auto& body = first_class(module).body;
  auto& prop = std::get<kuv_ast::ClassProp>(body.front());
  for (size_t i = 1; i < body.size(); ++i) {
    auto& method = std::get<kuv_ast::ClassMethod>(body[i]);
    (method.kind == kuv_ast::MethodKind::Getter ? prop.getter : prop.setter) = std::move(method);
  }
  body.resize(1);
}

// Moves a constructor's leading `super(...)` call out of its body, as the
// pass chain does.
void lift_super_call(kuv_ast::Module& module) {
  for (auto& member : first_class(module).body) {
    auto* ctor = std::get_if<kuv_ast::Constructor>(&member);
    if (ctor == nullptr || !ctor->body) continue;
    auto& stmts = ctor->body->stmts;
    auto& call = std::get<kuv_ast::CallExpr>(*std::get<kuv_ast::ExprStmt>(stmts.front()).expr);
    ctor->super_expr = std::move(call);
    stmts.erase(stmts.begin());
  }
}

// A class made from an object type alias: properties need an initial value,
// so each gets its type's default, "null" when optional, or `lateinit`;
// methods never get `lateinit`. The keyword type boolean defaults to true.
TEST(ClassPrint, TypeAliasClassMembers) {
  expect_rows({
      {"@TypeAlias class O { a: string; b?: string; c: boolean; d: Boolean; e: Int; m(): void; }",
       "open class O {\n"
       "    open lateinit var a: String;\n"
       "    open var b: String? = null;\n"
       "    open var c: Boolean = true;\n"
       "    open var d: Boolean = false;\n"
       "    open var e: Int = 0;\n"
       "    open fun m(): Unit;\n"
       "}\n"},
      // The exported form goes through the module-item printer.
      {"@TypeAlias export class O { a: string; m(): void; }",
       "open class O {\n"
       "    open lateinit var a: String;\n"
       "    open fun m(): Unit;\n"
       "}\n"},
      // A nullable type (the Nullable pass's marker) starts as null: Kotlin has
      // no `lateinit` for it.
      {"@TypeAlias class O { a: Nullable<string>; b: Nullable<string> = 'x'; }",
       "open class O {\n"
       "    open var a: String? = null;\n"
       "    open var b: String? = \"x\";\n"
       "}\n"},
      // An untyped property has no default either; a value wins over the default.
      {"@TypeAlias class O { a; b: Int = 5; }",
       "open class O {\n"
       "    open lateinit var a;\n"
       "    open var b: Int = 5;\n"
       "}\n"},
      // Not the marker: another decorator alongside, or an ordinary class.
      {"@TypeAlias @Other class O { a: string; c: boolean; }",
       "@TypeAlias\n@Other\nopen class O {\n    open var a: String;\n    open var c: "
       "Boolean;\n}\n"},
      {"@TypeAlias class O { a: string; } class P { b: string; }",
       "open class O {\n    open lateinit var a: String;\n}\nopen class P {\n    open var b: "
       "String;\n}\n"},
  });
}

// The body of an async method runs with the coroutine scope as receiver:
// `this` there names the class, in nested functions too, but not inside a
// nested class, nor in plain methods or after the method.
TEST(ClassPrint, ThisInAsyncMethodNamesTheClass) {
  expect_rows({
      {"class A { async m(): Promise<A> { return this; } n(): A { return this; } }",
       "open class A {\n"
       "    open suspend fun m(): Promise<A> = CoroutineScope(Dispatchers.Default).async {\n"
       "        return@async this@A;\n"
       "    }\n"
       "    open fun n(): A {\n"
       "        return this;\n"
       "    }\n"
       "}\n"},
      {"class A { async m(): Promise<A> { const f = function (): A { return this; }; return this; "
       "} }",
       "open class A {\n"
       "    open suspend fun m(): Promise<A> = CoroutineScope(Dispatchers.Default).async {\n"
       "        val f = fun(): A {\n"
       "            return this@A;\n"
       "        }\n"
       "        ;\n"
       "        return@async this@A;\n"
       "    }\n"
       "}\n"},
      // A nested class's own async method names the nested class.
      {"class A { async m(): Promise<void> { class B { async n(): Promise<B> { return this; } "
       "p(): B { return this; } } } }",
       "open class A {\n"
       "    open suspend fun m(): Promise<Unit> = CoroutineScope(Dispatchers.Default).async {\n"
       "        open class B {\n"
       "            open suspend fun n(): Promise<B> = "
       "CoroutineScope(Dispatchers.Default).async {\n"
       "                return@async this@B;\n"
       "            }\n"
       "            open fun p(): B {\n"
       "                return this;\n"
       "            }\n"
       "        }\n"
       "    }\n"
       "}\n"},
      // A private async method does the same.
      {"class A { async #m(): Promise<A> { return this; } }",
       "open class A {\n"
       "    suspend #m(): Promise<A> = CoroutineScope(Dispatchers.Default).async {\n"
       "        return@async this@A;\n"
       "    }\n"
       "}\n"},
  });
}

TEST(ClassPrint, CompanionObject) {
  PrintOptions options;
  options.edit = move_statics_to_companion;
  expect_rows(
      {
          {"class Z { a: number = 1; static b: number = 2; static m(): void {} }",
           "open class Z {\n"
           "    open var a: Number = 1;\n"
           "    companion object {\n"
           "        var b: Number = 2;\n"
           "        fun m(): Unit {}\n"
           "    }\n"
           "}\n"},
          // Only static members: the body is empty. A class held by a
          // companion member is not open; the flag ends with the companion.
          {"class Z { static K = class In {}; } class Y { c: Int; }",
           "open class Z {\n"
           "    companion object {\n"
           "        inner class In {\n"
           "        }\n"
           "    }\n"
           "}\n"
           "open class Y {\n"
           "    open var c: Int;\n"
           "}\n"},
      },
      options);
}

TEST(ClassPrint, PropertyAccessors) {
  PrintOptions options;
  options.edit = attach_accessors;
  expect_rows(
      {
          {"class A { x: Int; get x(): Int { return 1; } set x(v: Int) {} }",
           "open class A {\n"
           "    open var x: Int\n"
           "        get(): Int {\n"
           "            return 1;\n"
           "        }\n"
           "        set(v: Int) {}\n"
           "}\n"},
          {"class A { private y: Int = 2; get y(): Int { return 1; } }",
           "open class A {\n"
           "    private var y: Int = 2\n"
           "        get(): Int {\n"
           "            return 1;\n"
           "        }\n"
           "}\n"},
      },
      options);
}

TEST(ClassPrint, ConstructorSuperCall) {
  PrintOptions options;
  options.edit = lift_super_call;
  expect_rows(
      {{"class A extends B { constructor(b: Int) { super(b); } }",
        "open class A : B {\n    constructor(b: Int) : super(b) {}\n}\n"},
       {"class A extends B { constructor(b: Int) { super(b, 2); c; } }",
        "open class A : B {\n    constructor(b: Int) : super(b, 2) {\n        c;\n    }\n}\n"}},
      options);
}

TEST(ClassPrint, DeclaredClass) {
  PrintOptions options;
  options.edit = [](kuv_ast::Module& module) {
    std::get<kuv_ast::ClassDecl>(
        std::get<kuv_ast::Decl>(std::get<kuv_ast::Stmt>(module.body.front())))
        .declare = true;
  };
  expect_rows({{"abstract class A {}", "declare abstract class A {\n}\n"}}, options);
}

TEST(ClassPrint, Minified) {
  PrintOptions options;
  options.config.minify = true;
  expect_rows({{"class A extends B { a: Int = 1; m(x: Int): void {} }",
                "open class A : B{open var a: Int=1;open fun m(x:Int):Unit{}}"}},
              options);
}

}  // namespace
}  // namespace kuv_kotlin_codegen::test

// The runtime helper catalogue: names and order, that every text parses as
// an ECMAScript 5 script and defines and calls what the catalogue promises,
// and that each text is parsed once per process even under concurrent first
// use.
#include <gtest/gtest.h>

#include <algorithm>
#include <latch>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/tree_regions.hpp"
#include "kuv_common/failure.hpp"
#include "kuv_transforms_base/helpers/catalogue.hpp"
#include "kuv_visit/visit.hpp"

namespace {

using namespace kuv_ast;
using namespace kuv_transforms_base::helpers;

// An unknown name is recorded as a failure without stopping the test, and 0 is returned so that
// the caller still holds a valid index. Later checks then run against entry 0, so the first
// failure is the one to read.
size_t index_of(std::string_view name) {
  auto i = helper_index(name);
  EXPECT_TRUE(i.has_value()) << name;
  return i.value_or(0);
}

// `_class_call_check` -> `_classCallCheck`.
std::string camel_name(std::string_view name) {
  // The leading underscore is written here and skipped by `substr(1)`, so the loop never takes it
  // for a word break. The name must not be empty, because `substr(1)` throws on an empty view.
  std::string out = "_";
  bool upper = false;
  for (char c : name.substr(1)) {
    // An underscore is dropped and only marks the next letter. For `_to_array`, `t` and `o` are
    // copied, the underscore sets the flag, `a` becomes `A`, and the result is `_toArray`.
    if (c == '_') {
      upper = true;
      continue;
    }
    // `std::toupper` is undefined for negative values other than EOF, hence the cast through
    // `unsigned char`.
    out += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return out;
}

// What each top-level statement defines: a function's or variable's name,
// or "-" for a statement that defines nothing.
std::vector<std::string> top_level_names(const std::vector<Stmt>& stmts) {
  // Source order is kept, so callers that compare whole vectors also check the order of the
  // definitions.
  std::vector<std::string> out;
  for (const Stmt& s : stmts) {
    const auto* decl = std::get_if<Decl>(&s.base());
    if (decl == nullptr) {
      out.push_back("-");
    } else if (const auto* fn = std::get_if<FnDecl>(&decl->base())) {
      out.push_back(fn->ident.sym.str());
    } else if (const auto* var = std::get_if<Box<VarDecl>>(&decl->base())) {
      // One `var` statement adds one name per declarator, so the result can be longer than the
      // statement list.
      for (const VarDeclarator& d : (*var)->decls) {
        const auto* id = std::get_if<BindingIdent>(&d.name.base());
        // `<pattern>`, like `<other declaration>` below, cannot be a JavaScript identifier, so it
        // can never match an expected name by chance.
        out.push_back(id ? id->id.sym.str() : "<pattern>");
      }
    } else {
      out.push_back("<other declaration>");
    }
  }
  return out;
}

// Every name a text binds anywhere (functions, variables, parameters) and
// every identifier it reads as an expression.
struct NameUse : kuv_visit::Visit<NameUse> {
  // Both sets are flat over the whole text. Scopes are not tracked, so a name bound in any nested
  // function counts as bound everywhere in that text.
  std::set<std::string> bound;
  std::set<std::string> read;
  void visit_binding_ident(const BindingIdent& b) { bound.insert(b.id.sym.str()); }
  void visit_fn_decl(const FnDecl& f) {
    // A function's own name is a plain identifier and not a `BindingIdent`, so it has to be added
    // here. The call that follows continues the walk into parameters and body; without it, nested
    // names would be missed.
    bound.insert(f.ident.sym.str());
    kuv_visit::visit_fn_decl(*this, f);
  }
  void visit_fn_expr(const FnExpr& f) {
    // A function expression may be anonymous, in which case there is no name to bind.
    if (f.ident) bound.insert(f.ident->sym.str());
    kuv_visit::visit_fn_expr(*this, f);
  }
  void visit_expr(const Expr& e) {
    // Only an identifier that is itself an expression counts as read. A property name after a dot
    // sits in the `prop` of a `MemberExpr`, so `a.b` adds `a` and not `b`.
    if (const auto* id = std::get_if<Ident>(&e.base())) read.insert(id->sym.str());
    kuv_visit::visit_expr(*this, e);
  }
  // Names read and not bound by the text itself.
  std::set<std::string> free_names() const {
    // The result still contains JavaScript globals that the text reads. The caller discards them
    // by matching against names that catalogue entries define.
    std::set<std::string> out;
    for (const auto& n : read)
      if (!bound.contains(n)) out.insert(n);
    return out;
  }
};

// Syntax newer than ECMAScript 5, by kind; the texts must use none.
struct NewerSyntax : kuv_visit::Visit<NewerSyntax> {
  // One entry per occurrence, in visiting order. The test compares this with an empty list, so a
  // failure prints which kinds turned up.
  std::vector<std::string> found;
  // Handlers like this one do not walk on into the node: one finding already fails the text, so
  // what lies inside need not be looked at.
  void visit_arrow_expr(const ArrowExpr&) { found.push_back("arrow function"); }
  void visit_class(const Class&) { found.push_back("class"); }
  void visit_tpl(const Tpl&) { found.push_back("template"); }
  void visit_for_of_stmt(const ForOfStmt&) { found.push_back("for-of"); }
  void visit_spread_element(const SpreadElement&) { found.push_back("spread"); }
  void visit_object_pat(const ObjectPat&) { found.push_back("object pattern"); }
  void visit_array_pat(const ArrayPat&) { found.push_back("array pattern"); }
  void visit_assign_pat(const AssignPat&) { found.push_back("default value"); }
  void visit_rest_pat(const RestPat&) { found.push_back("rest"); }
  void visit_var_decl(const VarDecl& v) {
    // `var` itself is ES5, so only the other kinds are recorded. The walk goes on in either case,
    // because an initializer may hold newer syntax of its own.
    if (v.kind != VarDeclKind::Var) found.push_back("let or const");
    kuv_visit::visit_var_decl(*this, v);
  }
  void visit_expr_or_spread(const ExprOrSpread& e) {
    // Here the spread is an optional part of the element and not a node type of its own, so the
    // field has to be tested.
    if (e.spread) found.push_back("spread");
    kuv_visit::visit_expr_or_spread(*this, e);
  }
  void visit_function(const Function& f) {
    if (f.is_generator || f.is_async) found.push_back("generator or async function");
    kuv_visit::visit_function(*this, f);
  }
  void visit_prop(const Prop& p) {
    // The remaining property kinds pass, and the walk continues into their values.
    if (p.kind() == Prop::Kind::Shorthand || p.kind() == Prop::Kind::Method)
      found.push_back("shorthand property or method");
    kuv_visit::visit_prop(*this, p);
  }
};

// Spans that are not 0..0 with the empty context.
struct KeptSpans : kuv_visit::Visit<KeptSpans> {
  size_t count = 0;
  void visit_span(const kuv_common::SourceSpan& s) {
    if (s != kuv_common::SourceSpan::dummy()) ++count;
  }
};

TEST(HelperCatalogue, NamesAndOrderAreFixed) {
  EXPECT_EQ(kHelperNames.size(), 95u);
  // A set drops repeated names, so equal sizes prove that no name occurs twice. A repeated name
  // would make `helper_index` ambiguous.
  std::set<std::string_view> unique(kHelperNames.begin(), kHelperNames.end());
  EXPECT_EQ(unique.size(), kHelperNames.size());
  // Alphabetical up to index 82, except around `_type_of`, which follows
  // `_update`.
  for (size_t i = 1; i <= 82; ++i) {
    // Step `i` compares entries `i - 1` and `i`, so 78 and 79 are the two comparisons that involve
    // `_type_of` at index 78.
    if (i == 78 || i == 79) continue;
    EXPECT_LT(kHelperNames[i - 1], kHelperNames[i]) << i;
  }
  // These pins catch an insertion or removal that leaves the alphabetical check satisfied but
  // shifts later indexes. Both directions are checked below: index to name and name to index.
  const std::vector<std::pair<size_t, std::string_view>> fixed = {
      {0, "_apply_decorated_descriptor"},
      {2, "_array_with_holes"},
      {16, "_class_call_check"},
      {23, "_class_private_field_loose_key"},
      {34, "_decorate"},
      {67, "_sliced_to_array"},
      {72, "_throw"},
      {77, "_update"},
      {78, "_type_of"},
      {82, "_write_only_error"},
      {83, "_class_private_field_destructure"},
      {89, "_create_for_of_iterator_helper_loose"},
      {90, "_ts_decorate"},
      {94, "_ts_values"}};
  for (const auto& [i, name] : fixed) {
    EXPECT_EQ(kHelperNames[i], name);
    EXPECT_EQ(helper_index(name), i);
  }
  EXPECT_EQ(helper_index("_no_such_helper"), std::nullopt);
}

TEST(HelperCatalogue, ThrowHelperIsOneFunctionWithoutPositionsOrContexts) {
  size_t i = index_of("_throw");
  // The text is compared exactly, including the four-space indent and the absence of a final
  // newline.
  EXPECT_EQ(helper_text(i), "function _throw(e) {\n    throw e;\n}");
  const auto& stmts = helper_stmts(i);
  ASSERT_EQ(stmts.size(), 1u);
  // `std::get` throws when the node is of another kind, which also fails the test. The size
  // assertion before it keeps `stmts[0]` in range.
  const auto& fn = std::get<FnDecl>(std::get<Decl>(stmts[0].base()).base());
  EXPECT_EQ(fn.ident.sym.str(), "_throw");
  ASSERT_EQ(fn.function->params.size(), 1u);
  EXPECT_EQ(std::get<BindingIdent>(fn.function->params[0].pat.base()).id.sym.str(), "e");
  ASSERT_TRUE(fn.function->body.has_value());
  ASSERT_EQ(fn.function->body->stmts.size(), 1u);
  EXPECT_EQ(fn.function->body->stmts[0].kind(), Stmt::Kind::Throw);
  KeptSpans kept;
  for (const Stmt& s : stmts) kuv_visit::visit_with(s, kept);
  EXPECT_EQ(kept.count, 0u);
}

// What each text defines at top level: by the naming rule, or as listed for
// the entries that differ from it.
TEST(HelperCatalogue, EveryTextDefinesItsNamesInEcmaScript5) {
  // Each value lists the top-level names in source order. For `_async_generator` that is one
  // function followed by four statements that define nothing, hence the four dashes.
  const std::map<std::string_view, std::vector<std::string>> exceptions = {
      {"_async_generator", {"AsyncGenerator", "-", "-", "-", "-"}},
      {"_async_iterator", {"_asyncIterator", "AsyncFromSyncIterator"}},
      {"_async_to_generator", {"asyncGeneratorStep", "_asyncToGenerator"}},
      {"_await_value", {"_AwaitValue"}},
      {"_class_apply_descriptor_destructure", {"_classApplyDescriptorDestructureSet"}},
      {"_class_name_tdz_error", {"_classNameTDZError"}},
      {"_class_private_field_loose_key", {"id", "_classPrivateFieldLooseKey"}},
      {"_construct", {"isNativeReflectConstruct", "_construct"}},
      {"_create_class", {"_defineProperties", "_createClass"}},
      {"_interop_require_wildcard", {"_getRequireWildcardCache", "_interopRequireWildcard"}},
      {"_jsx", {"REACT_ELEMENT_TYPE", "_createRawReactElement"}},
      {"_object_spread_props", {"ownKeys", "_objectSpreadProps"}},
      {"_set", {"set", "_set"}},
      {"_type_of", {"_typeof"}},
      {"_class_private_field_destructure", {"_classPrivateFieldDestructureSet"}},
      {"_class_static_private_field_destructure", {"_classStaticPrivateFieldDestructureSet"}},
      {"_ts_decorate", {"__decorate"}},
      {"_ts_generator", {"__generator"}},
      {"_ts_metadata", {"__metadata"}},
      {"_ts_param", {"__param"}},
      {"_ts_values", {"__values"}},
  };
  for (size_t i = 0; i < kHelperCount; ++i) {
    std::string_view name = kHelperNames[i];
    SCOPED_TRACE(std::string(name));
    const auto& stmts = helper_stmts(i);
    std::vector<std::string> defined = top_level_names(stmts);
    if (name == "_decorate") {
      // The entry function and the 21 functions it is built from.
      ASSERT_EQ(defined.size(), 22u);
      EXPECT_EQ(defined[0], "_decorate");
      for (const auto& d : defined) EXPECT_TRUE(d.starts_with("_")) << d;
      // The set has 22 members only if no two of the functions share a name.
      EXPECT_EQ(std::set<std::string>(defined.begin(), defined.end()).size(), 22u);
    } else if (auto it = exceptions.find(name); it != exceptions.end()) {
      EXPECT_EQ(defined, it->second);
    } else {
      EXPECT_EQ(defined, std::vector<std::string>{camel_name(name)});
    }
    NewerSyntax newer;
    for (const Stmt& s : stmts) kuv_visit::visit_with(s, newer);
    EXPECT_EQ(newer.found, std::vector<std::string>{});
  }
}

// `_type_of` keeps its directive; the emit helpers reuse `this.<name>`.
TEST(HelperCatalogue, VariableEntriesHaveTheirInitializers) {
  // Expects the first statement to be a variable declaration whose first declarator has an
  // initializer. The double dereference opens the optional and then the box. The reference points
  // into the list that the catalogue keeps, so it stays valid after the lambda returns.
  auto init_of = [](size_t i) -> const Expr& {
    const auto& var = std::get<Box<VarDecl>>(std::get<Decl>(helper_stmts(i)[0].base()).base());
    return **var->decls[0].init;
  };
  const auto& fn = std::get<FnExpr>(init_of(index_of("_type_of")).base());
  // A directive is only an expression statement holding a string literal, and it must come first
  // in the body to count as one, so exactly the first statement is inspected.
  const auto& first = fn.function->body->stmts.at(0);
  const auto& lit = std::get<Lit>(std::get<ExprStmt>(first.base()).expr->base());
  EXPECT_EQ(std::get<Str>(lit.base()).value.str(), "@tarvex/helpers - typeof");

  for (std::string_view entry :
       {"_ts_decorate", "_ts_generator", "_ts_metadata", "_ts_param", "_ts_values"}) {
    SCOPED_TRACE(std::string(entry));
    // The expected shape is `this && this.__name || function ...`. `&&` binds tighter than `||`,
    // so the root is the `||`, with the guard on its left and the fallback function on its right.
    const auto& bin = std::get<BinExpr>(init_of(index_of(entry)).base());
    EXPECT_EQ(bin.op, BinaryOp::LogicalOr);
    EXPECT_EQ(bin.right->kind(), Expr::Kind::Fn);
    const auto& guard = std::get<BinExpr>(bin.left->base());
    EXPECT_EQ(guard.op, BinaryOp::LogicalAnd);
    EXPECT_EQ(guard.left->kind(), Expr::Kind::This);
    const auto& member = std::get<MemberExpr>(guard.right->base());
    EXPECT_EQ(member.obj->kind(), Expr::Kind::This);
    // `substr(4)` cuts off `_ts_`: `_ts_decorate` gives `decorate`, and the property must be
    // `__decorate`.
    EXPECT_EQ(std::get<Ident>(member.prop.base()).sym.str(), "__" + std::string(entry.substr(4)));
  }
}

// Which other entries each text calls, by the names those define; texts
// not listed call none.
TEST(HelperCatalogue, TextsCallExactlyTheHelpersTheyNeed) {
  // Only direct calls are listed. `_update` names `_get` and `_set`, but not `_super_prop_base`,
  // which those two call themselves.
  const std::map<std::string_view, std::set<std::string_view>> calls = {
      {"_array_without_holes", {"_array_like_to_array"}},
      {"_async_generator", {"_await_value"}},
      {"_await_async_generator", {"_await_value"}},
      {"_class_private_field_get",
       {"_class_apply_descriptor_get", "_class_extract_field_descriptor"}},
      {"_class_private_field_init", {"_check_private_redeclaration"}},
      {"_class_private_field_set",
       {"_class_apply_descriptor_set", "_class_extract_field_descriptor"}},
      {"_class_private_field_update",
       {"_class_apply_descriptor_update", "_class_extract_field_descriptor"}},
      {"_class_private_method_init", {"_check_private_redeclaration"}},
      {"_class_static_private_field_spec_get",
       {"_class_apply_descriptor_get", "_class_check_private_static_field_descriptor",
        "_class_check_private_static_access"}},
      {"_class_static_private_field_spec_set",
       {"_class_apply_descriptor_set", "_class_check_private_static_field_descriptor",
        "_class_check_private_static_access"}},
      {"_class_static_private_field_update",
       {"_class_apply_descriptor_update", "_class_check_private_static_field_descriptor",
        "_class_check_private_static_access"}},
      {"_construct", {"_set_prototype_of"}},
      {"_decorate", {"_to_array", "_to_property_key", "_type_of"}},
      {"_get", {"_super_prop_base"}},
      {"_inherits", {"_set_prototype_of"}},
      {"_object_spread", {"_define_property"}},
      {"_object_without_properties", {"_object_without_properties_loose"}},
      {"_possible_constructor_return", {"_assert_this_initialized", "_type_of"}},
      {"_set", {"_define_property", "_super_prop_base"}},
      {"_sliced_to_array",
       {"_array_with_holes", "_iterable_to_array_limit", "_non_iterable_rest",
        "_unsupported_iterable_to_array"}},
      {"_sliced_to_array_loose",
       {"_array_with_holes", "_iterable_to_array_limit_loose", "_non_iterable_rest",
        "_unsupported_iterable_to_array"}},
      {"_super_prop_base", {"_get_prototype_of"}},
      {"_to_array",
       {"_array_with_holes", "_iterable_to_array", "_non_iterable_rest",
        "_unsupported_iterable_to_array"}},
      {"_to_consumable_array",
       {"_array_without_holes", "_iterable_to_array", "_non_iterable_spread",
        "_unsupported_iterable_to_array"}},
      {"_to_primitive", {"_type_of"}},
      {"_to_property_key", {"_to_primitive", "_type_of"}},
      {"_update", {"_get", "_set"}},
      {"_unsupported_iterable_to_array", {"_array_like_to_array"}},
      {"_wrap_async_generator", {"_async_generator"}},
      {"_wrap_native_super",
       {"_construct", "_get_prototype_of", "_is_native_function", "_set_prototype_of"}},
      {"_class_private_field_destructure",
       {"_class_apply_descriptor_destructure", "_class_extract_field_descriptor"}},
      {"_class_static_private_field_destructure",
       {"_class_apply_descriptor_destructure", "_class_check_private_static_field_descriptor",
        "_class_check_private_static_access"}},
      {"_class_static_private_method_get", {"_class_check_private_static_access"}},
      {"_create_super",
       {"_get_prototype_of", "_possible_constructor_return", "_is_native_reflect_construct"}},
  };
  // Indexed like the catalogue. The names are those in the text, not the entry names, since the
  // calls are written with them.
  std::vector<std::set<std::string>> defines(kHelperCount);
  for (size_t i = 0; i < kHelperCount; ++i) {
    for (auto& n : top_level_names(helper_stmts(i)))
      if (n != "-") defines[i].insert(n);
  }
  for (size_t i = 0; i < kHelperCount; ++i) {
    SCOPED_TRACE(std::string(kHelperNames[i]));
    NameUse use;
    for (const Stmt& s : helper_stmts(i)) kuv_visit::visit_with(s, use);
    std::set<std::string_view> called;
    // For `_inherits`, the free name `_setPrototypeOf` is found among the definitions of
    // `_set_prototype_of`, so that entry is added. A global matches no entry and drops out.
    for (const auto& n : use.free_names()) {
      for (size_t j = 0; j < kHelperCount; ++j)
        if (j != i && defines[j].contains(n)) called.insert(kHelperNames[j]);
    }
    auto it = calls.find(kHelperNames[i]);
    // An entry missing from the table must call nothing, so an added call fails here just as a
    // removed one does.
    EXPECT_EQ(called, it == calls.end() ? std::set<std::string_view>{} : it->second);
  }
}

TEST(HelperCatalogue, ParseDropsCommentsPositionsAndContexts) {
  auto plain = parse("function f(a) {\n  return a;\n}\n");
  auto commented = parse("// leading\nfunction f(a) { /* inside */\n  return a; // trailing\n}\n");
  ASSERT_EQ(plain.size(), 1u);
  ASSERT_EQ(commented.size(), 1u);
  EXPECT_TRUE(plain[0] == commented[0]);
  KeptSpans kept;
  kuv_visit::visit_with(commented[0], kept);
  EXPECT_EQ(kept.count, 0u);
}

TEST(HelperCatalogue, TextThatDoesNotParseIsAnInternalFailure) {
  // Construction only stores the text; parsing waits for `get()`. The object can therefore be
  // built outside the `try`.
  LazyHelperStmts broken("function (");
  // The second attempt shows that a failure is not remembered as a finished parse: `get()` must
  // throw again instead of returning an empty list.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      broken.get();
      ADD_FAILURE() << "a broken text parsed";
    } catch (const kuv_common::InternalFailure& failure) {
      EXPECT_TRUE(
          std::string(failure.what()).starts_with("Error occurred while parsing error: Error {"))
          << failure.what();
    }
  }
  // Only successful parses are counted, so two failed attempts leave the count at zero.
  EXPECT_EQ(broken.parse_count(), 0u);
}

// Eight threads ask for every text at the same moment, each starting at a
// different entry: each text is parsed once and all threads read the same
// list.
TEST(HelperCatalogue, FirstUseFromEightThreadsParsesEachTextOnce) {
  constexpr size_t kThreads = 8;
  // Fresh objects are needed because earlier tests in the same process may already have parsed the
  // catalogue's own lists, which would leave no first use to race for.
  std::vector<std::unique_ptr<LazyHelperStmts>> fresh;
  for (size_t i = 0; i < kHelperCount; ++i)
    fresh.push_back(std::make_unique<LazyHelperStmts>(helper_text(i)));
  // Each thread writes only to its own row, so the rows need no lock. They are read after the
  // joins.
  std::vector<std::vector<const std::vector<Stmt>*>> seen(kThreads);
  std::vector<std::vector<const std::vector<Stmt>*>> seen_catalogue(kThreads);
  std::latch start(kThreads);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < kThreads; ++t) {
    // `t` is captured by value because the loop changes it while threads are already running.
    threads.emplace_back([&, t] {
      seen[t].resize(kHelperCount);
      seen_catalogue[t].resize(kHelperCount);
      // The rows are resized before this point, so that all eight threads leave the latch together
      // and go straight to the texts.
      start.arrive_and_wait();
      for (size_t k = 0; k < kHelperCount; ++k) {
        // The threads start at 0, 12, 24 and so on up to 84, and wrap around: thread 7 reaches
        // index 95 % 95 = 0 at `k` = 11. Each thread still visits every entry once.
        size_t i = (k + t * 12) % kHelperCount;
        // Addresses are stored instead of contents, since two separate parses would give equal
        // lists at different addresses.
        seen[t][i] = &fresh[i]->get();
        seen_catalogue[t][i] = &helper_stmts(i);
      }
    });
  }
  for (auto& th : threads) th.join();
  for (size_t i = 0; i < kHelperCount; ++i) {
    SCOPED_TRACE(std::string(kHelperNames[i]));
    EXPECT_EQ(fresh[i]->parse_count(), 1u);
    // Holds whether the first parse happened here or in an earlier test of the same process.
    EXPECT_EQ(helper_parse_count(i), 1u);
    EXPECT_FALSE(seen[0][i]->empty());
    for (size_t t = 1; t < kThreads; ++t) {
      EXPECT_EQ(seen[t][i], seen[0][i]);
      EXPECT_EQ(seen_catalogue[t][i], seen_catalogue[0][i]);
    }
  }
}

// A request that uses a helper first builds its own tree in regions that go
// back whole when it ends; the helper's statements are kept for the process
// and must not be among them. Each text is first asked for inside a request's
// regions; after those close and later requests reuse their memory, every
// list must still equal a fresh parse of its text (and the lists are
// released node by node at the end, which the sanitizer build checks too).
TEST(HelperCatalogue, StatementsFirstAskedForInARequestOutliveItsRegions) {
  std::thread t([] {
    std::vector<std::unique_ptr<LazyHelperStmts>> lazy;
    for (size_t i = 0; i < kHelperCount; ++i)
      lazy.push_back(std::make_unique<LazyHelperStmts>(helper_text(i)));
    for (size_t i = 0; i < kHelperCount; ++i) {
      // Declared inside the loop so that the regions close at the end of every pass, before the
      // next entry is asked for.
      kuv_ast::TreeRegions regions;
      // If the regions were not active, the pass would prove nothing. Inside the lambda, a failed
      // assertion ends only the thread's function.
      ASSERT_TRUE(regions.owns());
      // The request's own tree, abandoned around the first use.
      std::vector<Stmt> tree = parse(helper_text((i + 1) % kHelperCount));
      EXPECT_FALSE(lazy[i]->get().empty());
      regions.abandon(std::move(tree));
    }
    // Later requests fill the memory the first ones gave back.
    for (size_t i = 0; i < kHelperCount; ++i) {
      kuv_ast::TreeRegions regions;
      // The texts run in reverse, from entry 94 down to 0, so the memory is refilled in a
      // different order from the one in which it was first used.
      regions.abandon(parse(helper_text(kHelperCount - 1 - i)));
    }
    for (size_t i = 0; i < kHelperCount; ++i) {
      SCOPED_TRACE(std::string(kHelperNames[i]));
      // The count is still 1, so the comparison below reads the list built inside the regions and
      // not a later replacement.
      EXPECT_EQ(lazy[i]->parse_count(), 1u);
      EXPECT_TRUE(lazy[i]->get() == parse(helper_text(i)));
    }
  });
  t.join();
}

}  // namespace

// The bundle requests' `import.meta` hook: the two properties, for the entry
// and for any other module, and the span every node it makes carries.
#include <gtest/gtest.h>

#include <vector>

#include "kuv_common/hygiene.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_node_bundler/import_meta_hook.hpp"
#include "kuv_visit/visit.hpp"

namespace {

using kuv_bundler::ModuleRecord;
using kuv_common::FileName;
using kuv_common::SourceSpan;

// The span of every node with a span of its own, in walk order.
struct Spans : kuv_visit::Visit<Spans> {
  std::vector<SourceSpan> all;
  void visit_span(const SourceSpan& span) { all.push_back(span); }
};

// A failed hook call is recorded here as a test failure and gives an empty list, so the tests that
// check for two properties stop at that check instead of indexing past the end.
std::vector<kuv_ast::KeyValueProp> props_of(SourceSpan span, const ModuleRecord& module) {
  auto props = kuv_node_bundler::ImportMetaHook().get_import_meta_props(span, module);
  EXPECT_TRUE(props);
  return props ? std::move(*props) : std::vector<kuv_ast::KeyValueProp>{};
}

// A key of another kind gives a text that equals no expected name, so the comparison fails with a
// readable message rather than through a null pointer.
std::string key_of(const kuv_ast::KeyValueProp& prop) {
  const auto* ident = std::get_if<kuv_ast::Ident>(&prop.key);
  return ident ? std::string(ident->sym.view()) : std::string("(not an identifier)");
}

class HookTest : public ::testing::Test {
 protected:
  // Members are built in the order declared: the tables first, then the scope that installs them,
  // then the span, whose fresh mark is made while they are installed. Reordering them would break
  // that.
  kuv_common::HygieneGlobals globals;
  kuv_common::HygieneScope installed{globals};
  // A span whose context holds a mark, so that a node that dropped it shows.
  SourceSpan span =
      SourceSpan(kuv_common::BytePosition(10), kuv_common::BytePosition(42),
                 kuv_common::HygieneContext::empty().apply_mark(kuv_common::HygieneMark::fresh()));
};

TEST_F(HookTest, AnyModuleButTheEntryIsNotMain) {
  // An absolute path, a relative one with a space and one outside ASCII: `url` must be the file
  // name unchanged, neither made absolute nor escaped.
  for (const char* path : {"/p/lib/util.kuv", "rel/a b.vue", "/p/ünï.kuv"}) {
    auto props = props_of(span, ModuleRecord{.file_name = FileName::real(path), .is_entry = false});
    ASSERT_EQ(props.size(), 2u);
    EXPECT_EQ(key_of(props[0]), "url");
    EXPECT_EQ(key_of(props[1]), "main");
    const auto* url = std::get_if<kuv_ast::Lit>(&*props[0].value);
    ASSERT_NE(url, nullptr);
    const auto* str = std::get_if<kuv_ast::Str>(url);
    ASSERT_NE(str, nullptr);
    EXPECT_EQ(str->value.view(), path);
    // The string is made rather than parsed, so it carries no source spelling beside its value.
    EXPECT_FALSE(str->raw.has_value());
    const auto* main = std::get_if<kuv_ast::Lit>(&*props[1].value);
    ASSERT_NE(main, nullptr);
    const auto* flag = std::get_if<kuv_ast::Bool>(main);
    ASSERT_NE(flag, nullptr);
    EXPECT_FALSE(flag->value);
  }
}

TEST_F(HookTest, TheEntryAsksTheRuntime) {
  auto props =
      props_of(span, ModuleRecord{.file_name = FileName::real("/p/index.kuv"), .is_entry = true});
  ASSERT_EQ(props.size(), 2u);
  // For the entry `main` is no literal but the expression `import.meta.main`, so its value is left
  // to the running program. The three nodes are checked from the outside in: member, meta
  // property, property name.
  const auto* member = std::get_if<kuv_ast::MemberExpr>(&*props[1].value);
  ASSERT_NE(member, nullptr);
  const auto* meta = std::get_if<kuv_ast::MetaPropExpr>(&*member->obj);
  ASSERT_NE(meta, nullptr);
  EXPECT_EQ(meta->kind, kuv_ast::MetaPropKind::ImportMeta);
  const auto* prop = std::get_if<kuv_ast::Ident>(&member->prop);
  ASSERT_NE(prop, nullptr);
  EXPECT_EQ(prop->sym.view(), "main");
}

TEST_F(HookTest, EveryNodeCarriesTheGivenSpan) {
  for (bool is_entry : {false, true}) {
    SCOPED_TRACE(is_entry);
    auto props =
        props_of(span, ModuleRecord{.file_name = FileName::real("/p/a.kuv"), .is_entry = is_entry});
    // A new collector for each round, since the spans of the first would otherwise add to the
    // count of the second.
    Spans spans;
    for (const auto& prop : props) kuv_visit::visit_with(prop, spans);
    // url: key, string; main: key, and the literal or member, meta property
    // and property name.
    EXPECT_EQ(spans.all.size(), is_entry ? 6u : 4u);
    for (const SourceSpan& seen : spans.all) {
      EXPECT_EQ(seen.lo, span.lo);
      EXPECT_EQ(seen.hi, span.hi);
      EXPECT_EQ(seen.ctxt, span.ctxt);
    }
  }
}

TEST_F(HookTest, OtherSpansGiveEqualPropertiesInOtherSpans) {
  const ModuleRecord module{.file_name = FileName::real("/p/a.kuv"), .is_entry = true};
  auto first = props_of(span, module);
  // Only the positions differ from the first call, 7 to 8 against 10 to 42; the context is the
  // same.
  auto second = props_of(
      SourceSpan(kuv_common::BytePosition(7), kuv_common::BytePosition(8), span.ctxt), module);
  ASSERT_EQ(first.size(), second.size());
  for (size_t i = 0; i < first.size(); ++i) {
    // Equality that ignores spans must hold while plain equality must not, which shows that the
    // positions given are the sole difference between the two results.
    EXPECT_TRUE(first[i].eq_ignore_span(second[i])) << i;
    EXPECT_FALSE(first[i] == second[i]) << i;
  }
}

}  // namespace

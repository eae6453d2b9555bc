// Modules written as source text, parsed and resolved under a hygiene table
// of their own, and read back as "which identifiers share a binding": each
// occurrence of a name, in source order, gets a letter that names its
// binding ('a' for the first context met, 'b' for the next, ...), 'U' when it
// is unresolved and '_' when it kept the empty context. Contexts are fresh
// numbers that differ between runs; these signatures do not.
#pragma once

#include <gtest/gtest.h>
#include <pthread.h>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/hygiene.hpp"
#include "kuv_parser/parse.hpp"
#include "kuv_transforms_base/resolver/resolver.hpp"
#include "kuv_visit/visit.hpp"
#include "stack_thread.hpp"

namespace kuv_transforms_base_test {

using kuv_common::HygieneContext;
using kuv_common::HygieneMark;

// With `allow_recovered`, errors the parser recovers from (a `with`
// statement in module code) do not fail the test.
inline std::optional<kuv_ast::Module> parse_module(std::string_view text, bool jsx = false,
                                                   bool allow_recovered = false) {
  kuv_common::SourceFileEntry file(kuv_common::FileName::anon(), kuv_common::SharedStr(text),
                                   kuv_common::BytePosition(1));
  std::vector<kuv_parser::Error> recovered;
  kuv_parser::TypeScriptFlags flags;
  flags.jsx = jsx;
  flags.decorators = true;
  auto result = kuv_parser::parse_file_as_module(file, kuv_parser::Syntax::type_script(flags),
                                                 kuv_ast::EsVersion::latest(), nullptr, recovered);
  if (!result) {
    ADD_FAILURE() << "parse error in `" << text << "`: " << result.error().msg().str();
    return std::nullopt;
  }
  for (const auto& e : recovered)
    if (!allow_recovered) ADD_FAILURE() << "recovered error in `" << text << "`: " << e.msg().str();
  return std::move(*result);
}

// Every identifier of a tree with its position and context.
struct IdentLog : kuv_visit::Visit<IdentLog> {
  struct Entry {
    uint32_t pos;
    std::string name;
    HygieneContext ctxt;
  };
  std::vector<Entry> entries;
  void visit_ident(const kuv_ast::Ident& id) {
    entries.push_back({id.span.lo.value, id.sym.str(), id.span.ctxt});
  }
  // In source order; an identifier reached twice (none is) counts once.
  void sort() {
    std::stable_sort(entries.begin(), entries.end(),
                     [](const Entry& a, const Entry& b) { return a.pos < b.pos; });
  }
};

// The signature of one name's occurrences (see the file comment).
inline std::string signature(const std::vector<IdentLog::Entry>& entries, std::string_view name,
                             HygieneContext unresolved) {
  std::string out;
  std::map<uint32_t, char> letters;
  for (const auto& e : entries) {
    if (e.name != name) continue;
    if (e.ctxt == HygieneContext::empty()) {
      out += '_';
    } else if (e.ctxt == unresolved) {
      out += 'U';
    } else {
      auto [it, fresh] = letters.try_emplace(e.ctxt.value, static_cast<char>('a' + letters.size()));
      out += it->second;
    }
  }
  return out;
}

// A module resolved under its own hygiene table, installed for the
// fixture's lifetime.
class Resolved {
 public:
  explicit Resolved(std::string_view text, bool jsx = false, bool allow_recovered = false,
                    bool handle_types = false)
      : scope_(globals_) {
    unresolved_ = HygieneMark::fresh();
    top_level_ = HygieneMark::fresh();
    auto parsed = parse_module(text, jsx, allow_recovered);
    if (!parsed) return;
    module_ = std::move(*parsed);
    auto pass = kuv_transforms_base::resolver::resolver(unresolved_, top_level_, handle_types);
    pass.visit_mut_module(*module_);
  }

  bool ok() const { return module_.has_value(); }
  kuv_ast::Module& module() { return *module_; }
  HygieneMark unresolved_mark() const { return unresolved_; }
  HygieneMark top_level_mark() const { return top_level_; }
  HygieneContext unresolved_ctxt() const { return HygieneContext::empty().apply_mark(unresolved_); }

  std::string sig(std::string_view name) {
    IdentLog log;
    kuv_visit::visit_with(*module_, log);
    log.sort();
    return signature(log.entries, name, unresolved_ctxt());
  }

 private:
  kuv_common::HygieneGlobals globals_;
  kuv_common::HygieneScope scope_;
  HygieneMark unresolved_;
  HygieneMark top_level_;
  std::optional<kuv_ast::Module> module_;
};

// Runs `fn` on a thread whose stack is as large as a request's work stack.
inline void on_request_sized_stack(const std::function<void()>& fn) {
  ASSERT_TRUE(kuv_test::run_with_stack(kuv_test::kRequestStack, fn));
}

// The largest nesting `make(n)` of which the parser accepts (it refuses
// deeper input). Parsing that deep needs a request-sized stack: call it on
// one.
inline int deepest_accepted(const std::function<std::string(int)>& make) {
  auto parses = [&](int n) {
    kuv_common::SourceFileEntry file(kuv_common::FileName::anon(), kuv_common::SharedStr(make(n)),
                                     kuv_common::BytePosition(1));
    std::vector<kuv_parser::Error> recovered;
    return kuv_parser::parse_file_as_module(file, kuv_parser::Syntax::type_script(),
                                            kuv_ast::EsVersion::latest(), nullptr, recovered)
        .has_value();
  };
  int lo = 1;
  int hi = 1;
  while (hi < (1 << 16) && parses(hi * 2)) hi *= 2;
  hi *= 2;  // refused
  EXPECT_TRUE(parses(lo));
  EXPECT_LT(hi, 1 << 17) << "no nesting limit found";
  while (hi - lo > 1) {
    int mid = (lo + hi) / 2;
    (parses(mid) ? lo : hi) = mid;
  }
  return lo;
}

inline std::string repeat(const std::string& unit, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += unit;
  return out;
}

}  // namespace kuv_transforms_base_test

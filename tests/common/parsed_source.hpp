// Dialect source parsed as a module with its comments, the way the printers'
// suites feed their emitters, and the helpers of their nesting tests.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kuv_common/comment_store.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_parser/parse.hpp"

namespace kuv_test {

// A dialect module parsed with its comments, ready to print.
struct Parsed {
  std::shared_ptr<kuv_common::SourceRegistry> registry = kuv_common::SourceRegistry::create();
  std::shared_ptr<kuv_common::CommentStore> comments = std::make_shared<kuv_common::CommentStore>();
  kuv_common::BytePosition file_start;
  std::optional<kuv_ast::Module> module;  // absent: the source does not parse
  std::string err;
};

// `jsx`: the source may hold JSX elements and fragments.
inline Parsed parse_source(std::string_view source, bool jsx = false) {
  Parsed out;
  auto file = out.registry->add_file(kuv_common::FileName::anon(), source);
  if (!file) {
    out.err = "cannot register the source: " + file.error().message();
    return out;
  }
  out.file_start = (*file)->start_pos();
  std::vector<kuv_parser::Error> recovered;
  kuv_parser::TypeScriptFlags flags;
  flags.decorators = true;
  flags.jsx = jsx;
  auto module =
      kuv_parser::parse_file_as_module(**file, kuv_parser::Syntax::type_script(flags),
                                       kuv_ast::EsVersion::latest(), out.comments.get(), recovered);
  if (!module || !recovered.empty()) {
    out.err = "the source does not parse\n";
    return out;
  }
  out.module = std::move(*module);
  return out;
}

// The deepest n up to `cap` for which `make(n)` parses.
inline size_t deepest_parsed(const std::function<std::string(size_t)>& make, size_t cap,
                             bool jsx = false) {
  auto parses = [&](size_t n) { return parse_source(make(n), jsx).module.has_value(); };
  size_t lo = 1;
  size_t hi = cap;
  if (parses(hi)) return hi;
  while (lo + 1 < hi) {
    const size_t mid = lo + (hi - lo) / 2;
    (parses(mid) ? lo : hi) = mid;
  }
  return lo;
}

inline std::string repeat(std::string_view text, size_t n) {
  std::string out;
  out.reserve(text.size() * n);
  for (size_t i = 0; i < n; ++i) out += text;
  return out;
}

}  // namespace kuv_test

// Test-only harness for the parser core: builds parsers over literal texts,
// runs the entry points and renders their outcome as text, the tree as JSON
// or the errors with their spans, one per line:
//   <kind debug> @<lo>..<hi>
// Positions are offsets into the text (the file starts at `kFileStart`, which
// the rendering subtracts), so expectations read against the source.
#pragma once

#include <pthread.h>

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/es_version.hpp"
#include "kuv_common/comment_store.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_parser/lexer/lexer.hpp"
#include "kuv_parser/parse.hpp"
#include "kuv_parser/parser/parser.hpp"
#include "stack_thread.hpp"

namespace kuv_parser::test {

// `piece` written `n` times over: the nesting and chain tests' inputs.
inline std::string repeat(std::string_view piece, size_t n) {
  std::string out;
  out.reserve(piece.size() * n);
  for (size_t i = 0; i < n; ++i) out += piece;
  return out;
}

// Files start away from position 0, so an empty span at the start of the file
// is not the dummy span.
inline constexpr uint32_t kFileStart = 100;

// Built by appending: GCC 12 warns falsely (-Wrestrict) on `"@" + string`.
inline std::string rel_span(SourceSpan s) {
  std::string out("@");
  out.append(std::to_string(s.lo.value - kFileStart));
  out.append("..");
  out.append(std::to_string(s.hi.value - kFileStart));
  return out;
}

inline std::string error_line(const Error& e) {
  std::string out = e.kind().debug();
  out.push_back(' ');
  out.append(rel_span(e.span()));
  return out;
}

inline std::string errors_text(const std::vector<Error>& errors) {
  std::string out;
  for (const Error& e : errors) out += error_line(e) + "\n";
  return out;
}

// One source text and what a parse over it needs to outlive.
struct Source {
  explicit Source(std::string_view text)
      : file(std::make_unique<kuv_common::SourceFileEntry>(
            kuv_common::FileName::anon(), kuv_common::SharedStr(text), BytePosition(kFileStart))) {}

  BytePosition pos(uint32_t offset) const { return BytePosition(kFileStart + offset); }

  // A parser over the text, with `ctx` installed through the setter (as the
  // entry points do).
  Parser parser(Syntax syntax = Syntax::type_script(), Context ctx = {},
                kuv_common::CommentStore* comments = nullptr) const {
    Parser p =
        Parser::new_from(Lexer(syntax, kuv_ast::EsVersion::latest(), SourceInput(*file), comments));
    p.set_ctx(ctx);
    return p;
  }

  std::unique_ptr<kuv_common::SourceFileEntry> file;
};

inline Context module_ctx() {
  Context c;
  c.module = true;
  c.can_be_module = true;
  c.strict = true;
  return c;
}

// The recorded errors of a parser, taken out of it.
inline std::string take_errors_text(Parser& p) {
  return errors_text(p.input().iter().take_errors());
}

// A node's JSON form.
template <class Node>
std::string json(const Node& node) {
  std::string out;
  kuv_ast::serialize(node, out);
  return out;
}

// The outcome of an entry point as text: the tree's JSON or "fatal: <error>",
// then the recorded errors.
template <class T>
std::string outcome(const PResult<T>& result, const std::vector<Error>& recorded) {
  std::string out;
  if (result) {
    out = json(*result);
  } else {
    out = "fatal: " + error_line(result.error());
  }
  out += "\n" + errors_text(recorded);
  return out;
}

// Runs `fn` on a thread with a stack of `bytes`, as the driver runs parses:
// tests that nest to the parser's limit use it, so that they measure the
// limit and not the test runner's stack. Returns false if no such thread
// could be made.
inline bool run_on_large_stack(const std::function<void()>& fn,
                               size_t bytes = kuv_test::kRequestStack) {
  return kuv_test::run_with_stack(bytes, fn);
}

}  // namespace kuv_parser::test

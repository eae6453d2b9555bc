// Library bundles are named by their content: the CRC-64 (kuv_common/crc64)
// of the text the Kotlin printer writes for the bundle's module, in base 36,
// added to the bundle's file name. Imports of a renamed bundle from the other
// bundles then follow it to its new name.
//
// The text is the printer's own output as its writer interface hands it
// over, without what a printing writer adds or substitutes: no indentation,
// each ";" where the printer asks for one, operators as the printer gives
// them (a printing writer turns some into infix words). The digest
// therefore moves with every printed character and with nothing else, and
// the text is never assembled: each piece goes into the checksum as it is
// written.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "kuv_ast/ast.hpp"
#include "kuv_common/crc64.hpp"
#include "kuv_common/error.hpp"
#include "kuv_common/path.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_kotlin_codegen/writer.hpp"

namespace kuv_bundler::hash {

// A checksum in progress, fed by a Kotlin printer. Every operation succeeds.
class Hasher final : public kuv_kotlin_codegen::WriteKotlin {
 public:
  using Res = kuv_common::Result<void>;
  using OptSpan = kuv_kotlin_codegen::OptSpan;
  using SourceSpan = kuv_common::SourceSpan;

  Res increase_indent() override { return {}; }
  Res decrease_indent() override { return {}; }
  Res write_semi(OptSpan) override { return feed(";"); }
  Res write_space() override { return feed(" "); }
  Res write_keyword(OptSpan, std::string_view text) override { return feed(text); }
  Res write_operator(OptSpan, std::string_view text) override { return feed(text); }
  Res write_param(std::string_view text) override { return feed(text); }
  Res write_property(std::string_view text) override { return feed(text); }
  Res write_line() override { return feed("\n"); }
  Res write_lit(SourceSpan, std::string_view text) override { return feed(text); }
  Res write_comment(std::string_view text) override { return feed(text); }
  Res write_str_lit(SourceSpan, std::string_view text) override { return feed(text); }
  Res write_str(std::string_view text) override { return feed(text); }
  Res write_symbol(SourceSpan, std::string_view text) override { return feed(text); }
  Res write_punct(OptSpan, std::string_view text) override { return feed(text); }
  bool care_about_srcmap() const override { return false; }
  Res add_srcmap(kuv_common::BytePosition) override { return {}; }
  Res commit_pending_semi() override { return {}; }

  uint64_t value() const { return crc_.value(); }

 private:
  Res feed(std::string_view text) {
    crc_.update(text);
    return {};
  }
  kuv_common::Crc64 crc_;
};

// The digest of `module`: the checksum of what the Kotlin printer, with its
// default settings and no comments, writes for it (top-level blocks with
// their "val runBlockN = " prefixes), in base 36. A printer failure says
// "failed to emit module to calculate hash" above the printer's error.
kuv_common::Result<std::string> calc_hash(std::shared_ptr<kuv_common::SourceRegistry> registry,
                                          const kuv_ast::Module& module);

// The new path of a library bundle named `name`: its file name's stem, "-",
// `digest`, then "." and the extension when the file name has one
// (lib/util.js → lib/util-<digest>.js; vendor → vendor-<digest>; .env →
// .env-<digest>). A name without a file name fails with "javascript file
// should have name".
kuv_common::Result<std::string> hashed_path(std::string_view name, std::string_view digest);

// From a library bundle's old path (compared component by component) to the
// text of its new one.
using LibPaths =
    std::unordered_map<std::string, std::string, kuv_common::PathHash, kuv_common::PathEqual>;

// How a module in `dir` imports `target`: the relative path from one to the
// other ("." and ".." resolved by path rules in each first), with "./" put
// in front unless it starts with "." already. /p/out to /p/out/lib.js gives
// "./lib.js", /p/out/pages to the same "../lib.js", equal paths "./".
std::string relative_import(std::string_view dir, std::string_view target);

// Error-level events of bundle naming go to the listener installed on the
// calling thread; without one they go nowhere. Installing one restores the
// previous listener when the guard ends.
using TraceListener = std::function<void(std::string_view message)>;
class TraceScope {
 public:
  explicit TraceScope(TraceListener listener);
  TraceScope(const TraceScope&) = delete;
  TraceScope& operator=(const TraceScope&) = delete;
  ~TraceScope();

 private:
  TraceListener previous_;
};
void trace_error(std::string_view message);

}  // namespace kuv_bundler::hash

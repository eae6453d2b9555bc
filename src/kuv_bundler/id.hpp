// How the bundler names modules and bindings.
//
// Every file a bundle reaches gets a small number, its ModuleId, and two
// fresh hygiene marks: the local mark for the module's own top-level names
// and the export mark for the names it exports. Merged modules keep their
// bindings apart by these contexts instead of by renaming; hygiene gives
// clashing names distinct texts only when the bundle is finished.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "kuv_ast/ast.hpp"
#include "kuv_ast/ident_key.hpp"
#include "kuv_common/interned_str.hpp"
#include "kuv_common/source_registry.hpp"
#include "kuv_common/span.hpp"
#include "kuv_utils/ident.hpp"

namespace kuv_bundler {

struct ModuleId {
  uint32_t value = 0;

  constexpr ModuleId() = default;
  constexpr explicit ModuleId(uint32_t v) : value(v) {}
  constexpr auto operator<=>(const ModuleId&) const = default;

  // "7"
  std::string display() const;
  // "ModuleId(7)"
  std::string debug() const;
};

// What a file name is known by as a module. A path compares with a path
// component by component: "a/./b", "a//b" and "a/b/" are the module "a/b"
// (a leading "./" stays, ".." is not resolved: that is the resolver's
// business). A name that is not a path compares by its text.
struct ModuleKey {
  kuv_common::FileName::Kind kind = kuv_common::FileName::Kind::Real;
  std::string text;

  static ModuleKey of(const kuv_common::FileName& name);
  bool operator==(const ModuleKey&) const = default;
};

struct ModuleKeyHash {
  size_t operator()(const ModuleKey& key) const noexcept;
};

// What a file name was given when it was first asked for.
struct ModuleMarks {
  ModuleId id;
  kuv_common::HygieneMark local_mark;
  kuv_common::HygieneMark export_mark;
};

// Hands out numbers in the order file names are first asked for, and the
// same number and marks to a name every later time. Names are split into
// shards by hash, each behind its own reader-writer lock: every resolve asks
// for a name, nearly always one already known, so lookups share their
// shard's lock. One exclusive lock covers the second lookup, the making of
// the marks and the insertion, so two threads asking for one new name get
// one number between them.
class ModuleIdGenerator {
 public:
  ModuleIdGenerator();
  ModuleIdGenerator(const ModuleIdGenerator&) = delete;
  ModuleIdGenerator& operator=(const ModuleIdGenerator&) = delete;

  // Marks are made in the hygiene globals installed on the calling thread.
  ModuleMarks gen(const kuv_common::FileName& name);
  // Drops the names, once no name will be asked for again (a bundle's loads
  // are over: linking goes by numbers): in a program of thousands of
  // modules, a second copy of every path held to the bundle's end. A name
  // asked for afterwards would get a new number.
  void forget_names();

 private:
  struct alignas(64) Shard {
    std::shared_mutex mutex;
    std::unordered_map<ModuleKey, ModuleMarks, ModuleKeyHash> names;
  };
  static constexpr size_t kShards = 16;
  std::unique_ptr<Shard[]> shards_;
  alignas(64) std::atomic<uint32_t> next_{0};
};

// The bundler's key of a binding: its text and the hygiene context of its
// span, both compared and hashed.
class Id {
 public:
  Id() = default;
  Id(kuv_common::InternedStr sym, kuv_common::HygieneContext ctxt) : sym_(sym), ctxt_(ctxt) {}
  explicit Id(const kuv_ast::Ident& ident) : sym_(ident.sym), ctxt_(ident.span.ctxt) {}
  explicit Id(const kuv_ast::IdentKey& key) : sym_(key.sym), ctxt_(key.ctxt) {}

  static Id new_(kuv_common::InternedStr sym, kuv_common::HygieneContext ctxt) {
    return Id(sym, ctxt);
  }

  kuv_common::InternedStr sym() const { return sym_; }
  kuv_common::HygieneContext ctxt() const { return ctxt_; }

  // An identifier of this text whose span is 0..0 in this context.
  kuv_ast::Ident into_ident() const;
  kuv_ast::IdentKey to_key() const { return kuv_ast::IdentKey(sym_, ctxt_); }

  bool operator==(const Id& other) const = default;
  bool operator==(const kuv_ast::Ident& ident) const {
    return sym_ == ident.sym && ctxt_ == ident.span.ctxt;
  }

  // The text followed by the context: "x#3".
  std::string debug() const;

  size_t hash() const { return to_key().hash(); }

 private:
  kuv_common::InternedStr sym_;
  kuv_common::HygieneContext ctxt_;
};

}  // namespace kuv_bundler

template <>
struct std::hash<kuv_bundler::ModuleId> {
  size_t operator()(kuv_bundler::ModuleId id) const noexcept {
    return std::hash<uint32_t>{}(id.value);
  }
};

template <>
struct std::hash<kuv_bundler::Id> {
  size_t operator()(const kuv_bundler::Id& id) const noexcept { return id.hash(); }
};

// Collectors of the tree utilities store the bundler's key directly.
template <>
struct kuv_utils::ident::IdentLike<kuv_bundler::Id> {
  static kuv_bundler::Id from_ident(const kuv_ast::Ident& i) { return kuv_bundler::Id(i); }
};

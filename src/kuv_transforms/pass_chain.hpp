// A back end's pass chain as a list: each pass is held behind one virtual
// call per module it runs over, while its own walk stays a static visitor,
// so a chain can be listed by name, cut down to a few of its passes for a
// test, and built step by step from options without a type per chain.
//
// Every pass that a chain holds has a name in its component's catalogue
// (`passes.def`, expanded into `PassInfo` by the component's catalogue
// header): `add` does not compile for a pass without one.
#pragma once

#include <concepts>
#include <memory>
#include <string_view>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/error.hpp"
#include "kuv_visit/combinator_support.hpp"

namespace kuv_transforms {

// A pass's catalogue entry: `kName`, its name in chains, and `kWhy`, why
// the chains put it where they do. Specialised by the catalogue headers.
template <class P>
struct PassInfo;

template <class P>
concept CataloguedPass = requires {
  { PassInfo<P>::kName } -> std::convertible_to<std::string_view>;
};

class PassChain {
 public:
  PassChain() = default;
  PassChain(PassChain&&) noexcept = default;
  PassChain& operator=(PassChain&&) noexcept = default;

  // Appends a pass that always runs.
  template <CataloguedPass P>
  PassChain& add(P pass) {
    return add_if(true, std::move(pass));
  }
  // Appends a switched pass: when `enabled` is false it keeps its place and
  // its name but never touches a module.
  template <CataloguedPass P>
  PassChain& add_if(bool enabled, P pass) {
    passes_.push_back(std::make_unique<Slot<P>>(enabled, std::move(pass)));
    return *this;
  }

  // The passes' names, in chain order, switched-off ones included.
  std::vector<std::string_view> names() const;

  // The named passes alone, in chain order whatever the order of `names`;
  // an unknown name fails with the list of the known ones.
  kuv::Result<PassChain> only(const std::vector<std::string_view>& names) &&;

  // Runs every pass over the whole module, in order. A pass that recorded an
  // error fails the run with "failed to handle: <the first pass's message>"
  // once every pass has run; an internal failure thrown by a pass stops the
  // run there and comes back as its report. Either way the module is left
  // part-way and must not be printed.
  kuv::Result<void> run(kuv_ast::Module& module);

 private:
  class Pass {
   public:
    virtual ~Pass() = default;
    virtual void run(kuv_ast::Module& module) = 0;
    virtual const kuv_visit::PassError* error() const = 0;
    virtual std::string_view name() const = 0;
  };

  template <class P>
  class Slot final : public Pass {
   public:
    Slot(bool enabled, P pass) : enabled_(enabled), pass_(std::move(pass)) {}
    void run(kuv_ast::Module& module) override {
      if (enabled_) pass_.visit_mut_module(module);
    }
    const kuv_visit::PassError* error() const override { return kuv_visit::pass_error(pass_); }
    std::string_view name() const override { return PassInfo<P>::kName; }

   private:
    bool enabled_;
    P pass_;
  };

  std::vector<std::unique_ptr<Pass>> passes_;
};

}  // namespace kuv_transforms

// The catalogue entry of `Type` (qualified), for a component's catalogue
// header to expand its `passes.def` rows with, at global scope.
#define KUV_PASS_INFO(Type, name, why)              \
  template <>                                       \
  struct kuv_transforms::PassInfo<Type> {           \
    static constexpr std::string_view kName = name; \
    static constexpr std::string_view kWhy = why;   \
  };

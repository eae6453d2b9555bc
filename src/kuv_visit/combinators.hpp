// Pass combinators: pipelines are built from passes by chaining them, by
// switching one with a flag fixed when the pipeline is built, and by
// repeating one until it reports no change.
//
// Each combinator exists for in-place passes (`ChainMut`, `OptionalMut`,
// `RepeatMut`) and for folders (`Chain`, `Optional`, `Repeat`); `Folder` lets
// an in-place pass stand where a folder is expected. Combinators own their
// passes by value. A repeated pass that still reports changes after its cap
// stops there and records a PassError naming it; `run_mut` and `run_fold`
// hand that error back as a value.
#pragma once

#include <cstddef>
#include <expected>
#include <utility>

#include "kuv_visit/combinator_support.hpp"
#include "kuv_visit/combinators_gen.hpp"
#include "kuv_visit/visit.hpp"

namespace kuv_visit {

// chain_mut(p1, p2, ..., pn) runs p1 over a node, then p2, ... (nesting to the
// right: p1 chained with the chain of p2 to pn).
template <class A, class B>
ChainMut<A, B> chain_mut(A a, B b) {
  return ChainMut<A, B>(std::move(a), std::move(b));
}
template <class A, class B, class C, class... Rest>
auto chain_mut(A a, B b, C c, Rest... rest) {
  return chain_mut(std::move(a), chain_mut(std::move(b), std::move(c), std::move(rest)...));
}

template <class A, class B>
Chain<A, B> chain(A a, B b) {
  return Chain<A, B>(std::move(a), std::move(b));
}
template <class A, class B, class C, class... Rest>
auto chain(A a, B b, C c, Rest... rest) {
  return chain(std::move(a), chain(std::move(b), std::move(c), std::move(rest)...));
}

template <class P>
OptionalMut<P> optional_pass_mut(bool enabled, P pass) {
  return OptionalMut<P>(enabled, std::move(pass));
}
template <class P>
Optional<P> optional_pass(bool enabled, P pass) {
  return Optional<P>(enabled, std::move(pass));
}

template <RepeatablePass P>
RepeatMut<P> repeat_mut(P pass, size_t max_runs = kDefaultRepeatLimit) {
  return RepeatMut<P>(std::move(pass), max_runs);
}
template <RepeatablePass P>
Repeat<P> repeat(P pass, size_t max_runs = kDefaultRepeatLimit) {
  return Repeat<P>(std::move(pass), max_runs);
}

template <class P>
Folder<P> folder(P pass) {
  return Folder<P>(std::move(pass));
}

// Runs an in-place pass over a root through its operation for the root's
// type; fails with the first error the pass or a nested combinator recorded.
template <class P, class T>
std::expected<void, PassError> run_mut(P& pass, T& root) {
  visit_mut_with(root, pass);
  if (const PassError* e = pass_error(pass)) return std::unexpected(*e);
  return {};
}

// Folds a root and gives back the new root, or the first recorded error.
template <class F, class T>
std::expected<T, PassError> run_fold(F& pass, T root) {
  T out = fold_with(std::move(root), pass);
  if (const PassError* e = pass_error(pass)) return std::unexpected(*e);
  return out;
}

}  // namespace kuv_visit

// State shared by the generated pass combinators: holding the combined passes,
// passing the repeat driver's reset and changed queries through, and the error
// a repeated pass yields when it never stops reporting changes.
#pragma once

#include <concepts>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace kuv_visit {

// An internal failure of a pass pipeline, returned as a value. The message
// says only what went wrong: whoever reports it to a request puts the
// request's "failed to handle: " in front, once.
struct PassError {
  std::string message;
};

// How often a repeated pass may run before the driver gives up on it. A pass
// that still reports changes after this many runs has a bug (it undoes its own
// work, or reports changes it did not make); stopping turns a hang into an
// error that names the pass.
inline constexpr size_t kDefaultRepeatLimit = 1000;

// "internal error: pass <name> still reported changes after <n> runs".
PassError repeat_limit_error(std::string_view pass_name, size_t runs);

// The name of a pass type as the compiler spells it, for messages.
template <class T>
constexpr std::string_view type_name() {
  std::string_view p = __PRETTY_FUNCTION__;
  constexpr std::string_view marker = "T = ";
  size_t start = p.find(marker);
  if (start == std::string_view::npos) return p;
  start += marker.size();
  size_t end = p.find_first_of(";]", start);
  if (end == std::string_view::npos) end = p.size();
  return p.substr(start, end - start);
}

// A pass names itself through `name()` when it has one, else by its type.
template <class P>
std::string_view pass_name(const P& pass) {
  if constexpr (requires {
                  { pass.name() } -> std::convertible_to<std::string_view>;
                }) {
    return pass.name();
  } else {
    return type_name<P>();
  }
}

// A pass the repeat driver can run: it clears its record of change on reset()
// and answers whether the run since then changed the tree.
template <class P>
concept RepeatablePass = requires(P& p, const P& cp) {
  p.reset();
  { cp.changed() } -> std::convertible_to<bool>;
};

template <class P>
concept HasReset = requires(P& p) {
  p.reset();
};
template <class P>
concept HasChanged = requires(const P& p) {
  { p.changed() } -> std::convertible_to<bool>;
};
template <class P>
concept HasPassError = requires(const P& p) {
  { p.error() } -> std::convertible_to<const PassError*>;
};

// The first error a pass (or any pass inside a combinator) has recorded.
template <class P>
const PassError* pass_error(const P& pass) {
  if constexpr (HasPassError<P>) {
    return pass.error();
  } else {
    return nullptr;
  }
}

namespace detail {

template <class A, class B>
class ChainState {
 public:
  ChainState(A a, B b) : first(std::move(a)), second(std::move(b)) {}

  void reset() requires(HasReset<A> || HasReset<B>) {
    if constexpr (HasReset<A>) first.reset();
    if constexpr (HasReset<B>) second.reset();
  }
  bool changed() const requires(HasChanged<A> || HasChanged<B>) {
    bool c = false;
    if constexpr (HasChanged<A>) c = c || first.changed();
    if constexpr (HasChanged<B>) c = c || second.changed();
    return c;
  }
  const PassError* error() const {
    if (const PassError* e = pass_error(first)) return e;
    return pass_error(second);
  }

  A first;
  B second;
};

template <class P>
class OptionalState {
 public:
  OptionalState(bool on, P p) : enabled(on), pass(std::move(p)) {}

  void reset() requires HasReset<P> {
    if (enabled) pass.reset();
  }
  bool changed() const requires HasChanged<P> { return enabled && pass.changed(); }
  const PassError* error() const { return pass_error(pass); }
  std::string_view name() const { return pass_name(pass); }

  bool enabled;
  P pass;
};

template <class P>
class PassHolder {
 public:
  explicit PassHolder(P p) : pass(std::move(p)) {}

  void reset() requires HasReset<P> { pass.reset(); }
  bool changed() const requires HasChanged<P> { return pass.changed(); }
  const PassError* error() const { return pass_error(pass); }
  // An adapted pass keeps its own name in messages.
  std::string_view name() const { return pass_name(pass); }

  P pass;
};

template <class P>
class RepeatState {
 public:
  explicit RepeatState(P p, size_t max_runs = kDefaultRepeatLimit)
      : pass(std::move(p)), max_runs_(max_runs == 0 ? 1 : max_runs) {}

  // As a pass itself (a repeat inside a chain inside a repeat): whether any
  // run since the last reset changed the tree.
  void reset() { changed_ = false; }
  bool changed() const { return changed_; }
  const PassError* error() const {
    if (error_) return &*error_;
    return pass_error(pass);
  }
  // Runs made by the last operation.
  size_t runs() const { return runs_; }
  std::string_view name() const { return pass_name(pass); }

  P pass;

 protected:
  template <class F>
  void run(F&& once) {
    for (runs_ = 1;; ++runs_) {
      pass.reset();
      once();
      if (!pass.changed()) return;
      changed_ = true;
      if (runs_ == max_runs_) {
        if (!error_) error_ = repeat_limit_error(pass_name(pass), runs_);
        return;
      }
    }
  }

 private:
  size_t max_runs_;
  size_t runs_ = 0;
  bool changed_ = false;
  std::optional<PassError> error_;
};

}  // namespace detail
}  // namespace kuv_visit

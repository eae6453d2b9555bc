// A few words of a module's source text, looked for in one scan before the
// chain runs. Several passes rewrite something that only a word of the
// source can bring into the tree (`switch`, `catch`, `~`, a runtime name
// such as `Set`) and that no pass before them makes; without the word such
// a pass has nothing to do, and the chain leaves it out instead of walking
// the whole tree for nothing.
//
// The answer errs only towards "may hold": a word counts as held wherever
// its text appears (in a comment, a string, a longer name, a type), and a text with
// an escape that could spell a name or a keyword (`\u`, `\x`, an octal
// digit) holds every word. Without a scan (`SourceWords()`) every word is
// held, so chains built for trees from elsewhere run every pass.
#pragma once

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

#include "kuv_common/interned_str.hpp"

namespace kuv_visit {

enum class SourceWord : uint8_t {
  Tilde,          // `~`
  Switch,         // `switch`
  Catch,          // `catch`
  Enum,           // `enum`
  Watch,          // `$watch`
  ComponentBase,  // `KUVComponent`, `KUVContainer` (their common start `KUVCo`)
  Date,
  Boolean,
  Number,
  Error,  // also within `NSError`
  Set,
  Null,            // `null`
  BitwiseAssign,   // `<<=`, `>>=` (and so `>>>=`), `|=`, `^=`, `&=`
  // A `?` that may start the branches of a conditional: not one of `?.`
  // (unless a digit follows: `a?.5:b`), `??`, `??=` or `?:`, none of which a
  // conditional's `?` can be.
  Question,
  Super,       // `super`
  Static,      // `static`
  Implements,  // `implements`
  Promise,     // `Promise`
  Class,       // `class`
  Async,       // `async`
  Array,       // `Array`
  // `get` or `set` standing where it may be an accessor's keyword: not part
  // of a longer name, not after `.`, with a space, a comment, a key's start
  // (`[`, a quote, `#`) or a byte beyond ASCII after it.
  Accessor,
  // `for` standing where it may start a loop: not part of a longer name, not
  // after `.`, with `(`, `await`, a comment, a byte beyond ASCII or the
  // text's end after it and the white space between.
  For,
  // A `$` that may start a name: not after a byte of a name (ASCII letters,
  // digits, `_`, `$`).
  Dollar,  // last: `SourceWords::held` counts up to it
};

class SourceWords {
 public:
  // Nothing known: every word may be held.
  SourceWords() = default;

  // The words of `source` and of `names`, the texts a chain adds to the
  // tree from its options (imported names). Only the `wanted` words are
  // looked for (all when it is empty); the others count as held.
  // Under `EveryWordHeld` (on this thread) nothing is scanned and every
  // word counts as held.
  static SourceWords of(std::string_view source,
                        const std::vector<kuv_common::InternedStr>& names = {},
                        std::span<const SourceWord> wanted = {});

  // Known to hold no word.
  static SourceWords none() {
    SourceWords words;
    words.known_ = true;
    return words;
  }

  bool may_hold(SourceWord word) const {
    return !known_ || (held_ & (1u << static_cast<unsigned>(word))) != 0;
  }

  // The words of a tree put together from several texts: held where
  // either holds them, unknown where either is.
  SourceWords& operator|=(const SourceWords& other) {
    known_ = known_ && other.known_;
    held_ |= other.held_;
    return *this;
  }
  // Held from now on, whatever the texts: for what a tree may gain from
  // elsewhere than the texts scanned.
  void hold(SourceWord word) { held_ |= 1u << static_cast<unsigned>(word); }

  // The words held, in the enum's order; every word when nothing is known.
  std::vector<SourceWord> held() const;

 private:
  bool known_ = false;
  uint32_t held_ = 0;
};

// While one lives, `SourceWords::of` on its thread scans nothing and holds
// every word, so that no pass is left out: what a request prints under it
// is its print with every pass on, for a test to hold its gated print to.
class EveryWordHeld {
 public:
  EveryWordHeld();
  ~EveryWordHeld();
  EveryWordHeld(const EveryWordHeld&) = delete;
  EveryWordHeld& operator=(const EveryWordHeld&) = delete;

  static bool active();

 private:
  bool previous_;
};

}  // namespace kuv_visit

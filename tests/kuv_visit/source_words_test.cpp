// SourceWords: which words a source text may hold, answered from one scan;
// it may say "held" of a word that is not there, never the reverse.
#include <gtest/gtest.h>

#include <algorithm>
#include <string_view>
#include <vector>

#include "kuv_visit/source_words.hpp"

namespace kuv_visit {
namespace {

constexpr SourceWord kEvery[] = {
    SourceWord::Tilde,  SourceWord::Switch, SourceWord::Catch,   SourceWord::Enum,
    SourceWord::Watch,  SourceWord::ComponentBase, SourceWord::Date, SourceWord::Boolean,
    SourceWord::Number, SourceWord::Error,  SourceWord::Set,     SourceWord::Null,
    SourceWord::BitwiseAssign, SourceWord::Question, SourceWord::Super, SourceWord::Static,
    SourceWord::Implements, SourceWord::Promise, SourceWord::Class, SourceWord::Async,
    SourceWord::Array, SourceWord::Accessor, SourceWord::For, SourceWord::Dollar,
};

TEST(SourceWords, HoldsExactlyTheWordsWhoseTextAppears) {
  struct Case {
    std::string_view text;
    std::vector<SourceWord> held;
  };
  const Case cases[] = {
      {"", {}},
      {"let a = b + c;", {}},
      {"x = ~y;", {SourceWord::Tilde}},
      {"switch (k) { case 1: break; }", {SourceWord::Switch}},
      {"try { f(); } catch (e) {}", {SourceWord::Catch}},
      {"enum E { A }", {SourceWord::Enum}},
      {"this.$watch('a', f);", {SourceWord::Watch, SourceWord::Dollar}},
      {"class A extends KUVComponent {}", {SourceWord::ComponentBase, SourceWord::Class}},
      {"class A extends KUVContainer {}", {SourceWord::ComponentBase, SourceWord::Class}},
      {"new Date()", {SourceWord::Date}},
      {"let b: Boolean", {SourceWord::Boolean}},
      {"Number(x)", {SourceWord::Number}},
      {"let e: NSError", {SourceWord::Error}},
      {"new Set<number>()", {SourceWord::Set}},
      // Anywhere in the text: inside longer names, strings and comments, at
      // the very end.
      {"const switchboard = 'enum'; // Dates", {SourceWord::Switch, SourceWord::Enum,
                                                SourceWord::Date}},
      {"a~", {SourceWord::Tilde}},
      {"x = Set", {SourceWord::Set}},
      {"enum", {SourceWord::Enum}},
      {"xcatch", {SourceWord::Catch}},
      {"catcH switcH $watcH Booleam", {SourceWord::Dollar}},
      {"KUVCon", {SourceWord::ComponentBase}},
      {"Se", {}},
      {"catc", {}},
      {"let n: string | null = null;", {SourceWord::Null}},
      {"class B extends A { static s = 1; constructor() { super(); } }",
       {SourceWord::Class, SourceWord::Static, SourceWord::Super}},
      {"let c = class implements I {};", {SourceWord::Class, SourceWord::Implements}},
      {"async function f(): Promise<void> {}", {SourceWord::Async, SourceWord::Promise}},
      {"Clas sup Promis asyn stati implement Arra", {}},
      {"let a: Array<number> = [];", {SourceWord::Array}},
      // Each word is found by a pair of its bytes that need not be its
      // first: alone in the text, and cut short by the text's end.
      {"static", {SourceWord::Static}},
      {"super", {SourceWord::Super}},
      {"implements", {SourceWord::Implements}},
      {"async", {SourceWord::Async}},
      {">>=", {SourceWord::BitwiseAssign}},
      {"set", {SourceWord::Accessor}},
      {"stati supe implement asyn >> se", {}},
      // A `$` that may start a name, and one that may not.
      {"$", {SourceWord::Dollar}},
      {"let $a = 1; f(x, $b); `${c}`; #$d", {SourceWord::Dollar}},
      {"let a$ = b$c + d_$ + 1$;", {}},
      // `for` where a loop may start, and where not.
      {"for (let i = 0; i < n; i++) f(i);", {SourceWord::For}},
      {"for(const k in o) {}", {SourceWord::For}},
      {"async function f() { for await (const x of xs) {} }", {SourceWord::For, SourceWord::Async}},
      {"for /* c */ (;;) {}", {SourceWord::For}},
      {"for\n\t(;;) {}", {SourceWord::For}},
      {"for\xe2\x80\xa8(;;) {}", {SourceWord::For}},
      {"x; for", {SourceWord::For}},
      {"// wait for it\nxs.forEach(f); o.for(1); platform; let fork = 1; before(x);", {}},
      // `get` and `set` where an accessor's keyword may stand, and where not.
      {"let o = { get x() { return 1; } };", {SourceWord::Accessor}},
      {"let o = { set\tx(v) {} };", {SourceWord::Accessor}},
      {"let o = { get [k]() { return 1; }, get 'a'() { return 2; } };", {SourceWord::Accessor}},
      {"let o = { get\"a\"() {}, set#x(v) {}, get/* c */x() {} };", {SourceWord::Accessor}},
      {"get", {SourceWord::Accessor}},
      {"let o = { get\xc2\xa0x() { return 1; } };", {SourceWord::Accessor}},
      {"m.get(k); m.set(k, v); target; settings; get_x; x$get; getX(); let get= 1;", {}},
      {"f(get); let set: number; o = {get,set}; m.get<T>(); x = {get: 1};", {}},
      {"let get = 1;", {SourceWord::Accessor}},
      {"a <<= 1; b >>= 2; c >>>= 3;", {SourceWord::BitwiseAssign}},
      {"a |= 1", {SourceWord::BitwiseAssign}},
      {"a ^= 1", {SourceWord::BitwiseAssign}},
      {"a &= 1", {SourceWord::BitwiseAssign}},
      {"a += 1; b <= c; d >= e; f != g; h == i; j && k || l;", {}},
      // A `?` counts unless it cannot start a conditional's branches.
      {"let v = a ? b : c;", {SourceWord::Question}},
      {"let v = a?b:c;", {SourceWord::Question}},
      // (The `??=` is split in two literals: joined it would read as a trigraph.)
      {"let v = a?.b ?? c?.[0]; v ?" "?= d;", {}},
      {"function f(x?: number, y? : number) {}", {SourceWord::Question}},
      {"type M = { [K in T]-?: number };", {}},
      {"let v = a?.5:1;", {SourceWord::Question}},
      {"let v = a ?? b ? c : d;", {SourceWord::Question}},
      {"a ?", {SourceWord::Question}},
      {"a?.", {SourceWord::Question}},
      {"a ??", {}},
      // A backslash that is no character escape hides nothing.
      {"const r = /a\\.b/; const s = 'a\\nb';", {}},
  };
  for (const Case& c : cases) {
    const SourceWords words = SourceWords::of(c.text);
    for (SourceWord w : kEvery) {
      const bool expected = std::find(c.held.begin(), c.held.end(), w) != c.held.end();
      EXPECT_EQ(words.may_hold(w), expected)
          << c.text << " word " << static_cast<int>(w);
    }
  }
}

// An escape may spell a name or a keyword (`sw\u0069tch`, "\x53et"), and
// nothing at all is known: every word counts as held.
TEST(SourceWords, EscapesAndUnknownTextHoldEveryWord) {
  const std::string_view texts[] = {"let sw\\u0069tch = 1;", "'\\x53et'", "'\\123'",
                                    "\\u{65}num", "end\\u"};
  for (std::string_view text : texts) {
    const SourceWords words = SourceWords::of(text);
    for (SourceWord w : kEvery) EXPECT_TRUE(words.may_hold(w)) << text;
  }
  const SourceWords unknown;
  for (SourceWord w : kEvery) EXPECT_TRUE(unknown.may_hold(w));
}

// Only the wanted words are looked for; the others count as held.
TEST(SourceWords, WordsNotLookedForCountAsHeld) {
  const SourceWord wanted[] = {SourceWord::Switch, SourceWord::Set};
  struct Case {
    std::string_view text;
    bool switch_held, set_held;
  };
  const Case cases[] = {
      {"a();", false, false},
      {"switch (x) {}", true, false},
      {"new Set(); new Date(); x = ~y;", false, true},
      {"let s = 'sw\\u0069tch';", true, true},
  };
  for (const Case& c : cases) {
    const SourceWords words = SourceWords::of(c.text, {}, wanted);
    EXPECT_EQ(words.may_hold(SourceWord::Switch), c.switch_held) << c.text;
    EXPECT_EQ(words.may_hold(SourceWord::Set), c.set_held) << c.text;
    for (SourceWord w : kEvery) {
      if (w != SourceWord::Switch && w != SourceWord::Set) {
        EXPECT_TRUE(words.may_hold(w)) << c.text;
      }
    }
  }
}

// The names a chain imports from its options count as text too.
TEST(SourceWords, NamesCountAlongsideTheSource) {
  const SourceWords words =
      SourceWords::of("let a = 1;", {kuv_common::InternedStr("foundation.Set")});
  EXPECT_TRUE(words.may_hold(SourceWord::Set));
  EXPECT_FALSE(words.may_hold(SourceWord::Date));
}

// Several texts together hold what any of them holds; one unknown text
// makes the whole unknown. A word held on purpose stays held whatever is
// added.
TEST(SourceWords, TextsTogetherHoldWhatAnyHolds) {
  struct Case {
    const char* name;
    std::vector<SourceWords> parts;
    std::vector<SourceWord> held;
  };
  const Case cases[] = {
      {"none", {SourceWords::of(""), SourceWords::of("a();")}, {}},
      {"one each",
       {SourceWords::of("switch (x) {}"), SourceWords::of("x = a ? b : c;")},
       {SourceWord::Switch, SourceWord::Question}},
      {"unknown part", {SourceWords::of("a();"), SourceWords()}, std::vector(std::begin(kEvery), std::end(kEvery))},
      {"escape part", {SourceWords::of("a();"), SourceWords::of("'\\x53et'")},
       std::vector(std::begin(kEvery), std::end(kEvery))},
  };
  for (const Case& c : cases) {
    SourceWords words = c.parts.front();
    for (size_t i = 1; i < c.parts.size(); ++i) words |= c.parts[i];
    for (SourceWord w : kEvery) {
      EXPECT_EQ(words.may_hold(w), std::ranges::find(c.held, w) != c.held.end())
          << c.name << " word " << static_cast<int>(w);
    }
    words.hold(SourceWord::Tilde);
    words |= SourceWords::of("a();");
    EXPECT_TRUE(words.may_hold(SourceWord::Tilde)) << c.name;
  }
}

}  // namespace
}  // namespace kuv_visit

// A list of named steps over one subject: a back end's pass chain (over a
// module), the bundle loader's clean-up, a module's loading in the bundler,
// finalizing a merged bundle. Every such list is a `Pipeline`, so each can be
// listed by name, cut down to a few steps for a test, and built from options
// without a type of its own.
//
// A step is a pass of a catalogue, held behind one virtual call per subject
// it runs over while its own walk stays a static visitor, or a plain named
// step for work that is no pass ("marks", "runtime_helpers"). Names are
// in the catalogues' style, lower case words joined by "_". A pass has a
// name in its component's catalogue (`passes.def`, expanded into `PassInfo`
// by the component's catalogue header): adding one that has none does not
// compile.
//
// Word gating: `add_when(word, pass)` runs the pass only when the subject's
// source may hold `word` (see source_words.hpp), and records the word, so
// that `words()` is what a caller scans the source for. A step that can
// bring a word into the tree that no source text holds says so
// (`creates`), and `creates()` is what a caller adds to the words it
// scanned: a pass left out for want of a word made by an earlier step would
// silently leave its work undone.
#pragma once

#include <concepts>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "kuv_ast/ast.hpp"
#include "kuv_common/error.hpp"
#include "kuv_visit/combinator_support.hpp"
#include "kuv_visit/source_words.hpp"

namespace kuv_visit {

// A pass's catalogue entry: `kName`, its name in pipelines, and `kWhy`, why
// the pipelines put it where they do. Specialised by the catalogue headers.
template <class P>
struct PassInfo;

template <class P>
concept CataloguedPass = requires {
  { PassInfo<P>::kName } -> std::convertible_to<std::string_view>;
};

// A catalogued pass's name, for a plain step that runs the pass in a way of
// its own (to a fixed point, or only when it has work).
template <CataloguedPass P>
constexpr std::string_view name_of() {
  return PassInfo<P>::kName;
}

// How a pass step walks its subject's module: the whole module, each item
// on its own, or the item list as one.
enum class Walk { Module, Items, Body };

// The module a step works on: the subject itself, or its `module`.
template <class Subject>
kuv_ast::Module& module_of(Subject& subject) {
  if constexpr (std::is_same_v<Subject, kuv_ast::Module>) {
    return subject;
  } else {
    return subject.module;
  }
}

template <class P>
void walk(P& pass, kuv_ast::Module& module, Walk how) {
  switch (how) {
    case Walk::Module:
      pass.visit_mut_module(module);
      return;
    case Walk::Items:
      for (kuv_ast::ModuleItem& item : module.body) pass.visit_mut_module_item(item);
      return;
    case Walk::Body:
      pass.visit_mut_module_items(module.body);
      return;
  }
}

template <class Subject = kuv_ast::Module>
class Pipeline {
 public:
  using Run = std::function<kuv_common::Result<void>(Subject&)>;

  // `words`: what the subjects' source may hold, for `add_when`; unknown
  // (every pass runs) unless given.
  explicit Pipeline(SourceWords words = {}) : words_(words) {}
  Pipeline(Pipeline&&) noexcept = default;
  Pipeline& operator=(Pipeline&&) noexcept = default;

  // A pass that always runs.
  template <CataloguedPass P>
  Pipeline& add(P pass, Walk how = Walk::Module) {
    return add_if(true, std::move(pass), how);
  }
  // A pass switched by an option: off, it keeps its place and its name but
  // never touches a subject.
  template <CataloguedPass P>
  Pipeline& add_if(bool enabled, P pass, Walk how = Walk::Module) {
    steps_.push_back(Entry{.name = PassInfo<P>::kName,
                           .on = enabled,
                           .step = std::make_unique<PassStep<P>>(std::move(pass), how)});
    return *this;
  }
  // A pass whose every rewrite needs `word` in the source: it runs only
  // when the source may hold it (and, with several words, all of them).
  template <CataloguedPass P>
  Pipeline& add_when(SourceWord word, P pass) {
    return add_when({word}, std::move(pass));
  }
  template <CataloguedPass P>
  Pipeline& add_when(std::initializer_list<SourceWord> words, P pass) {
    bool held = true;
    for (SourceWord word : words) {
      gates_.hold(word);
      held = held && words_.may_hold(word);
    }
    return add_if(held, std::move(pass));
  }
  // A pass made afresh for each subject by `make(subject)`, from what the
  // steps before it left there (marks).
  template <class Make>
  requires CataloguedPass<std::invoke_result_t<Make&, Subject&>> Pipeline& add_made(
      Make make, Walk how = Walk::Module) {
    return add_made_if(true, std::move(make), how);
  }
  // The same switched by an option, as `add_if`.
  template <class Make>
  requires CataloguedPass<std::invoke_result_t<Make&, Subject&>> Pipeline& add_made_if(
      bool enabled, Make make, Walk how = Walk::Module) {
    using P = std::invoke_result_t<Make&, Subject&>;
    steps_.push_back(Entry{.name = PassInfo<P>::kName,
                           .on = enabled,
                           .step = std::make_unique<MadeStep<Make>>(std::move(make), how)});
    return *this;
  }
  // A named step that is no pass of a catalogue. A failure it returns ends
  // the run there.
  Pipeline& step(std::string_view name, Run run) { return step_if(true, name, std::move(run)); }
  // The same switched by an option, as `add_if`.
  Pipeline& step_if(bool enabled, std::string_view name, Run run) {
    steps_.push_back(
        Entry{.name = name, .on = enabled, .step = std::make_unique<RunStep>(std::move(run))});
    return *this;
  }
  // The step added last can bring `words` into the tree without any source
  // holding them; `creates_any`, any word at all.
  Pipeline& creates(std::initializer_list<SourceWord> words) {
    for (SourceWord word : words) steps_.back().creates.hold(word);
    return *this;
  }
  Pipeline& creates_any() {
    steps_.back().creates = SourceWords();
    return *this;
  }

  // The steps' names, in order, switched-off ones included.
  std::vector<std::string_view> names() const {
    std::vector<std::string_view> out;
    out.reserve(steps_.size());
    for (const Entry& entry : steps_) out.push_back(entry.name);
    return out;
  }

  // The words the gated passes need, in the enum's order: what a caller
  // looks for in the source to give the pipeline its `words`.
  std::vector<SourceWord> words() const { return gates_.held(); }

  // The words the steps that run may bring into the tree.
  SourceWords creates() const {
    SourceWords made = SourceWords::none();
    for (const Entry& entry : steps_) {
      if (entry.on) made |= entry.creates;
    }
    return made;
  }

  // The named steps alone, in pipeline order whatever the order of `names`;
  // an unknown name fails with the list of the known ones.
  kuv_common::Result<Pipeline> only(const std::vector<std::string_view>& names) && {
    for (std::string_view name : names) {
      if (index(name) != steps_.size()) continue;
      std::string list;
      for (const Entry& entry : steps_) {
        if (!list.empty()) list += ", ";
        list += entry.name;
      }
      return kuv_common::fail("unknown pass \"" + std::string(name) +
                              "\"; the chain's passes are: " + list);
    }
    Pipeline kept(words_);
    kept.gates_ = gates_;
    for (Entry& entry : steps_) {
      for (std::string_view name : names) {
        if (name == entry.name) {
          kept.steps_.push_back(std::move(entry));
          break;
        }
      }
    }
    steps_.clear();
    return kept;
  }

  // For tests: the named step's work replaced by `run`, in its place, under
  // its name and switched as it was; and two steps' places exchanged.
  Pipeline& replace(std::string_view name, Run run) {
    steps_.at(index(name)).step = std::make_unique<RunStep>(std::move(run));
    return *this;
  }
  Pipeline& swap(std::string_view a, std::string_view b) {
    std::swap(steps_.at(index(a)), steps_.at(index(b)));
    return *this;
  }

  // Runs every step over the subject, in order. A plain step's failure
  // ends the run there; a pass that recorded an error fails the run with
  // "failed to handle: <the first pass's message>" once every step has run.
  // Either way the subject is left part-way. Nothing is caught: a caller
  // that reports internal failures catches them itself.
  kuv_common::Result<void> run(Subject& subject) {
    for (const Entry& entry : steps_) {
      if (!entry.on) continue;
      if (auto done = entry.step->run(subject); !done) return done;
    }
    for (const Entry& entry : steps_) {
      if (const PassError* e = entry.step->error()) {
        return kuv_common::fail("failed to handle: " + e->message);
      }
    }
    return {};
  }

 private:
  class Step {
   public:
    virtual ~Step() = default;
    virtual kuv_common::Result<void> run(Subject& subject) = 0;
    virtual const PassError* error() const { return nullptr; }
  };

  template <class P>
  class PassStep final : public Step {
   public:
    PassStep(P pass, Walk how) : pass_(std::move(pass)), how_(how) {}
    kuv_common::Result<void> run(Subject& subject) override {
      walk(pass_, module_of(subject), how_);
      return {};
    }
    const PassError* error() const override { return pass_error(pass_); }

   private:
    P pass_;
    Walk how_;
  };

  template <class Make>
  class MadeStep final : public Step {
   public:
    MadeStep(Make make, Walk how) : make_(std::move(make)), how_(how) {}
    kuv_common::Result<void> run(Subject& subject) override {
      auto pass = make_(subject);
      walk(pass, module_of(subject), how_);
      if (const PassError* e = pass_error(pass)) {
        return kuv_common::fail("failed to handle: " + e->message);
      }
      return {};
    }

   private:
    Make make_;
    Walk how_;
  };

  class RunStep final : public Step {
   public:
    explicit RunStep(Run run) : run_(std::move(run)) {}
    kuv_common::Result<void> run(Subject& subject) override { return run_(subject); }

   private:
    Run run_;
  };

  struct Entry {
    std::string_view name;
    bool on = true;
    std::unique_ptr<Step> step;
    SourceWords creates = SourceWords::none();
  };

  size_t index(std::string_view name) const {
    for (size_t i = 0; i < steps_.size(); ++i) {
      if (steps_[i].name == name) return i;
    }
    return steps_.size();
  }

  SourceWords words_;
  // Every word an `add_when` named.
  SourceWords gates_ = SourceWords::none();
  std::vector<Entry> steps_;
};

}  // namespace kuv_visit

// The catalogue entry of `Type` (qualified), for a component's catalogue
// header to expand its `passes.def` rows with, at global scope.
#define KUV_PASS_INFO(Type, name, why)              \
  template <>                                       \
  struct kuv_visit::PassInfo<Type> {                \
    static constexpr std::string_view kName = name; \
    static constexpr std::string_view kWhy = why;   \
  };

/*
 * Walks a module into a tree of scopes, each listing the identifiers declared or read in it, and
 * answers from that tree whether a new name is still free where an identifier is used. The visit
 * methods turn syntax into add_decl and add_usage calls, which either just count the identifier or
 * file it under the current scope. When the tree is complete, prepare_renaming must number it
 * before reaches or can_rename may be asked; names handed out go through Reach::give, so later
 * can_rename calls see them. Alongside, reads inside class bodies are collected and matched
 * against the class's members when the walk leaves the class.
 */
#include "kuv_transforms_base/rename/analyzer/analyzer.hpp"

#include <algorithm>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "kuv_common/failure.hpp"
#include "kuv_common/hygiene.hpp"

namespace kuv_transforms_base::rename::analyzer {

using namespace kuv_ast;

namespace scope {

namespace {
// Held in a function-local static, so the text is interned on the first call and later calls
// compare against the same handle.
const kuv_common::InternedStr& arguments_name() {
  static const kuv_common::InternedStr name = kuv_common::InternedStr::kept("arguments");
  return name;
}
const kuv_common::InternedStr& eval_name() {
  static const kuv_common::InternedStr name = kuv_common::InternedStr::kept("eval");
  return name;
}
}  // namespace

bool is_eval_name(kuv_common::InternedStr name) { return name == eval_name(); }
bool is_arguments_name(kuv_common::InternedStr name) { return name == arguments_name(); }

// Files a declaration twice: all_ids says where the identifier occurs, rename_queue says that it
// is to get a name. An identifier in the first list alone is still recorded for its scope.
void Scope::add_decl(const IdentKey& id, bool contains_eval,
                     kuv_common::HygieneMark top_level_mark) {
  // `arguments` is bound by the language inside functions, so it must keep its text and enters
  // neither list.
  if (is_arguments_name(id.sym)) return;
  all_ids.push_back(id);
  // Code run by `eval` can look up top-level names by their text, so with eval present they are
  // listed as occurring but not queued.
  if (contains_eval && id.ctxt.outer().is_descendant_of(top_level_mark)) return;
  rename_queue.push_back(id);
}

// Run this on the root once the walk is finished: identifiers added afterwards are not in the
// index. The root owns the Reach and the scopes below keep plain pointers to it, so it has to
// outlive their queries.
void Scope::prepare_renaming() {
  owned_reach_ = std::make_unique<Reach>();
  number(0, *owned_reach_);
  owned_reach_->seal();
}

// Numbers the scopes parent first, so a scope and all those inside it fill the range [first,
// last). A root with children A and B, where A holds A1, gives root [0, 4), A [1, 3), A1 [2, 3)
// and B [3, 4). "Does it occur here or deeper" thus becomes a range test.
uint32_t Scope::number(uint32_t next, Reach& tree_reach) {
  first = next++;
  reach = &tree_reach;
  // Recording comes before the children are numbered, so scope numbers reach the Reach in
  // ascending order. seal and the binary searches depend on that.
  for (const IdentKey& id : all_ids) tree_reach.record(id, first);
  for (Scope& child : children) next = child.number(next, tree_reach);
  last = next;
  return next;
}

// True where the identifier is declared or read in this scope or in one nested in it.
bool Scope::reaches(const IdentKey& id) const {
  KUV_ASSERT(reach != nullptr);
  return reach->recorded_in(id, first, last);
}

bool Scope::can_rename(const IdentKey& id, kuv_common::InternedStr candidate) const {
  KUV_ASSERT(reach != nullptr);
  // `id` itself has received no name yet: every holder is another.
  (void)id;
  // Only names passed to Reach::give count as taken; an identifier's original text does not block
  // a candidate by itself. A name given to an identifier that occurs solely in a sibling scope
  // lies outside the range and stays free here.
  return !reach->given_in(candidate, first, last);
}

// Returns the index by which read and member refer to the class. The class node and the heritage
// are kept as pointers, so both must outlive this object.
uint32_t MemberReads::add_class(const std::vector<MemberText>& members,
                                kuv_common::InternedStr name, const kuv_ast::Class& cls,
                                Heritage* heritage) {
  Class& c = classes_.emplace_back(Class{{}, name, &cls, heritage});
  c.members.reserve(members.size());
  // A text can occur twice, as for a getter and a setter of one name; try_emplace keeps the first.
  for (const MemberText& m : members) c.members.try_emplace(m.text, m);
  return static_cast<uint32_t>(classes_.size() - 1);
}

// The class's own members win over inherited ones. Without a heritage, only its own are known.
std::optional<MemberText> MemberReads::member(uint32_t cls, kuv_common::InternedStr text) const {
  const Class& c = classes_[cls];
  if (auto own = c.members.find(text); own != c.members.end()) return own->second;
  if (c.heritage == nullptr) return std::nullopt;
  return c.heritage->inherited(*c.cls, text);
}

// Notes that the class reads the identifier and, if a member holds the same text, reports a
// capture. An identifier is reported once, with the first such read and its position.
void MemberReads::read(const IdentKey& id, uint32_t cls, kuv_common::BytePosition at) {
  std::vector<uint32_t>& in = read_in_[id];
  // leave_class passes the reads of one class in a single run, so comparing with the last entry is
  // enough to list each class once. This comes before the early return below because forbids needs
  // the reading classes of captured identifiers too.
  if (in.empty() || in.back() != cls) in.push_back(cls);
  if (captured_.contains(id)) return;
  if (std::optional<MemberText> m = member(cls, id.sym)) {
    captured_.insert(id);
    captures_.push_back(Capture{id, classes_[cls].name, at, *m});
  }
}

// Tells whether a candidate would only swap one capture for another: if `label` is read in a class
// that has a member `label1`, then `label1` is refused for it. An identifier read in no listed
// class has no such limit.
bool MemberReads::forbids(const IdentKey& id, kuv_common::InternedStr candidate) const {
  auto it = read_in_.find(id);
  if (it == read_in_.end()) return false;
  for (uint32_t cls : it->second) {
    if (member(cls, candidate)) return true;
  }
  return false;
}

namespace {

// Whether the ascending `numbers` hold one in [first, last).
bool holds_in(const uint32_t* begin, const uint32_t* end, uint32_t first, uint32_t last) {
  // The first number not below `first` decides alone. For 2, 5, 9 and the range [3, 5) it is 5,
  // which is outside, so the answer is no; for [3, 6) it is yes.
  const uint32_t* at = std::lower_bound(begin, end, first);
  return at != end && *at < last;
}

}  // namespace

// Adds one pair of identifier index and scope. ids_ and last_scope_ grow together, and the index
// inserted is the size of ids_ before the push, so both pushes must follow an insertion.
void Reach::record(const IdentKey& id, uint32_t scope) {
  const auto [at, added] =
      id_index_.find_or_insert(kuv_utils::key_hash(id), static_cast<uint32_t>(ids_.size()),
                               [&](uint32_t pos) { return ids_[pos] == id; });
  if (added) {
    ids_.push_back(id);
    last_scope_.push_back(scope);
  } else if (last_scope_[at] == scope) {
    // A scope often lists the same identifier many times. Its records arrive together, so
    // remembering the last scope is enough to drop the repeats.
    return;
  } else {
    last_scope_[at] = scope;
  }
  recorded_.emplace_back(at, scope);
}

// Packs the pairs into one array with a run per identifier. For the pairs (0, 0), (1, 0), (0, 2),
// the counts become the offsets 0, 2, 3 and scopes_ becomes 0, 2, 0: identifier 0 owns the first
// two entries, identifier 1 the last.
void Reach::seal() {
  // Scopes were numbered in ascending order, so filling each identifier's
  // run in recording order keeps it sorted.
  starts_.assign(ids_.size() + 1, 0);
  for (const auto& [id, scope] : recorded_) ++starts_[id + 1];
  for (size_t i = 1; i < starts_.size(); ++i) starts_[i] += starts_[i - 1];
  scopes_.resize(recorded_.size());
  // The storage of last_scope_ is reused for the write positions, one per identifier. It no longer
  // holds scope numbers afterwards, so record must not be called after seal.
  std::vector<uint32_t>& cursor = last_scope_;
  std::copy(starts_.begin(), starts_.end() - 1, cursor.begin());
  for (const auto& [id, scope] : recorded_) scopes_[cursor[id]++] = scope;
  // Swapping with an empty vector gives the memory back, which clear() would not do.
  std::vector<std::pair<uint32_t, uint32_t>>().swap(recorded_);
}

std::optional<uint32_t> Reach::find_id(const IdentKey& id) const {
  return id_index_.find(kuv_utils::key_hash(id), [&](uint32_t pos) { return ids_[pos] == id; });
}

// An identifier that was never recorded occurs nowhere, so the answer is false and not an error.
bool Reach::recorded_in(const IdentKey& id, uint32_t first, uint32_t last) const {
  const std::optional<uint32_t> at = find_id(id);
  if (!at) return false;
  return holds_in(scopes_.data() + starts_[*at], scopes_.data() + starts_[*at + 1], first, last);
}

bool Reach::given_in(kuv_common::InternedStr name, uint32_t first, uint32_t last) const {
  const std::optional<uint32_t> at =
      name_index_.find(kuv_utils::name_hash(name), [&](uint32_t pos) { return names_[pos] == name; });
  if (!at) return false;
  const std::vector<uint32_t>& held = given_[*at];
  return holds_in(held.data(), held.data() + held.size(), first, last);
}

// Marks the name as taken in each scope where the identifier occurs. The runs must be sealed
// already, and an identifier that was not recorded changes nothing.
void Reach::give(kuv_common::InternedStr name, const IdentKey& id) {
  const std::optional<uint32_t> where = find_id(id);
  if (!where) return;
  const uint32_t* begin = scopes_.data() + starts_[*where];
  const uint32_t* end = scopes_.data() + starts_[*where + 1];
  const auto [at, added] =
      name_index_.find_or_insert(kuv_utils::name_hash(name), static_cast<uint32_t>(names_.size()),
                                 [&](uint32_t pos) { return names_[pos] == name; });
  if (added) {
    names_.push_back(name);
    given_.emplace_back(begin, end);
    return;
  }
  std::vector<uint32_t>& held = given_[at];
  // The name choice goes through the scopes in the order they are numbered,
  // so the new numbers mostly all come after those held: they are appended,
  // and a name given to many identifiers costs no merge per identifier.
  if (begin == end) return;
  // The comparison is strict: if the run starts at the last number held, appending would store it
  // twice, so that case goes to the merge, which keeps one.
  if (held.empty() || *begin > held.back()) {
    held.insert(held.end(), begin, end);
    return;
  }
  // Both inputs are ascending and without repeats, as set_union needs for an ascending result
  // without repeats. After the swap merged_ holds the old buffer, ready for the next merge.
  merged_.clear();
  std::set_union(held.begin(), held.end(), begin, end, std::back_inserter(merged_));
  held.swap(merged_);
}

}  // namespace scope

namespace {

bool has_rest_param(const Function& f) {
  for (const Param& p : f.params) {
    if (p.pat.kind() == Pat::Kind::Rest) return true;
  }
  return false;
}

IdentKey key_of(const Ident& id) { return IdentKey(id.sym, id.span.ctxt); }

}  // namespace

namespace {

// The text without its trailing digits: `a12` and `a` both give `a`, while `a1b` stays as it is.
std::string_view family_of(kuv_common::InternedStr name) {
  std::string_view text = name.view();
  while (!text.empty() && text.back() >= '0' && text.back() <= '9') text.remove_suffix(1);
  return text;
}

}  // namespace

// Narrows the later analysis to names that a renaming can touch. Numbered candidates stay within
// the family of their text, so a family without a clash, a name to avoid or a read that meets a
// member can be left out whole. With `a` marked as several, and `a1` and `b` present once, the
// result is `a` and `a1`: `a1` has to take part because it may be the candidate tried for `a`.
std::unordered_set<kuv_common::InternedStr> names_that_may_change(
    const NameCensus& census, const std::unordered_set<kuv_common::InternedStr>& avoid) {
  std::unordered_set<std::string_view> live_families;
  for (const NameCensus::Entry& entry : census.names) {
    if (entry.several) live_families.insert(family_of(entry.name));
  }
  for (kuv_common::InternedStr name : avoid) live_families.insert(family_of(name));
  for (kuv_common::InternedStr name : census.read_as_members) live_families.insert(family_of(name));
  std::unordered_set<kuv_common::InternedStr> names;
  if (live_families.empty()) return names;
  for (const NameCensus::Entry& entry : census.names) {
    if (live_families.contains(family_of(entry.name))) names.insert(entry.name);
  }
  return names;
}

Analyzer::Analyzer(bool contains_eval, kuv_common::HygieneMark top_level_mark,
                   bool catch_param_in_outer_scope)
    : top_level_mark(top_level_mark),
      catch_param_in_outer_scope(catch_param_in_outer_scope),
      contains_eval(contains_eval) {}

// Nothing here numbers the tree; prepare_renaming has to run on the result before can_rename or
// reaches.
Scope analyze_module(const Module& m, bool contains_eval, kuv_common::HygieneMark top_level_mark) {
  Analyzer a(contains_eval, top_level_mark, false);
  a.visit_module(m);
  return std::move(a.scope);
}

// True means the identifier stays out of the scope tree: a census run only counts it, and a run
// limited to `names` skips other texts. With neither set, everything goes into the tree.
bool Analyzer::counted(const IdentKey& id) {
  if (census != nullptr) {
    census->count(id);
    return true;
  }
  return names != nullptr && !names->contains(id.sym);
}

// The class bookkeeping runs before the filter because it does its own filtering, and a census run
// would return too early otherwise.
void Analyzer::add_decl(const IdentKey& id, bool to_function_scope) {
  if (!classes_.empty()) note_class_decl(id);
  if (counted(id)) return;
  if (!to_function_scope || scope.kind == ScopeKind::Function) {
    scope.add_decl(id, contains_eval, top_level_mark);
  } else {
    // A `var` inside a block belongs to the function around it, so it is set aside instead of
    // being filed under the block. In `{ var x; let y; }`, `x` lands here and `y` in the block's
    // scope.
    hoisted_ids.push_back(id);
  }
}

void Analyzer::add_usage(const IdentKey& id, kuv_common::BytePosition at) {
  if (scope::is_arguments_name(id.sym)) return;
  if (!classes_.empty()) note_class_read(id, at);
  if (counted(id)) return;
  // A read is listed as an occurrence but not queued: only a declaration makes an identifier a
  // candidate for renaming.
  scope.all_ids.push_back(id);
}

// A census run settles the read at once and lists its text when a class around it holds such a
// member, even if the class body declares the name itself, so it may list too much. The other run
// can't decide yet, since the declaration may follow the read; it stores the read for leave_class.
void Analyzer::note_class_read(const IdentKey& id, kuv_common::BytePosition at) {
  if (census != nullptr) {
    for (const ClassFrame& frame : classes_) {
      if (std::ranges::any_of(frame.members,
                              [&](const scope::MemberText& m) { return m.text == id.sym; }) ||
          (heritage != nullptr && heritage->inherited(*frame.cls, id.sym))) {
        census->read_as_members.push_back(id.sym);
        return;
      }
    }
    return;
  }
  if (member_reads == nullptr || (names != nullptr && !names->contains(id.sym))) return;
  class_reads_.emplace_back(id, at);
}

void Analyzer::note_class_decl(const IdentKey& id) {
  if (classes_.empty() || member_reads == nullptr || census != nullptr) return;
  if (names != nullptr && !names->contains(id.sym)) return;
  class_decls_.push_back(id);
}

// The frame remembers how long both lists are on entry. What is added from there on lies inside
// this class, nested classes included.
void Analyzer::enter_class(const Class& c, const Ident* name) {
  std::vector<scope::MemberText> members;
  for (kuv_common::InternedStr text : class_member_names(c)) {
    members.push_back(scope::MemberText{text, false, {}});
  }
  classes_.push_back(ClassFrame{std::move(members), &c,
                                name ? name->sym : kuv_common::InternedStr(), class_reads_.size(),
                                class_decls_.size()});
}

void Analyzer::leave_class() {
  ClassFrame frame = std::move(classes_.back());
  classes_.pop_back();
  // A class without members of its own and without a superclass holds
  // none of any text.
  const bool may_hold = !frame.members.empty() || (heritage != nullptr && frame.cls->super_class);
  // Skips building the set below when the class read nothing or cannot hold a member.
  if (frame.reads_from < class_reads_.size() && may_hold) {
    // What the class's own body declares is bound there, before any member.
    kuv_utils::KeySet declared_inside;
    for (size_t i = frame.decls_from; i < class_decls_.size(); ++i) {
      declared_inside.insert(class_decls_[i]);
    }
    std::optional<uint32_t> cls;
    for (size_t i = frame.reads_from; i < class_reads_.size(); ++i) {
      const auto& [id, at] = class_reads_[i];
      if (declared_inside.contains(id)) continue;
      // The class is registered at the first read that refers outside it, so classes without such
      // a read get no entry.
      if (!cls) cls = member_reads->add_class(frame.members, frame.name, *frame.cls, heritage);
      member_reads->read(id, *cls, at);
    }
  }
  // The reads and declarations stay listed for the classes around this one.
  if (classes_.empty()) {
    // Cleared only after the outermost class. With class B inside class A, a read in B is checked
    // against B's members first and against A's when A is left, so the entries must survive B.
    class_reads_.clear();
    class_decls_.clear();
  }
}

// Collects the texts a bare name could meet as a member: identifier and string keys of methods and
// properties, companion members included, and constructor parameters that are also properties.
// Computed, numeric and private keys are passed over. Repeats are kept, and inherited members are
// left to the heritage.
std::vector<kuv_common::InternedStr> class_member_names(const Class& c) {
  std::vector<kuv_common::InternedStr> names;
  auto key = [&](const PropName& k) {
    if (const auto* id = std::get_if<Ident>(&k.base())) {
      names.push_back(id->sym);
    } else if (const auto* str = std::get_if<Str>(&k.base())) {
      names.push_back(str->value);
    }
  };
  for (const std::vector<ClassMember>* members : {&c.body, &c.companion}) {
    for (const ClassMember& m : *members) {
      if (const auto* method = std::get_if<ClassMethod>(&m.base())) {
        key(method->key);
      } else if (const auto* prop = std::get_if<ClassProp>(&m.base())) {
        key(prop->key);
      } else if (const auto* ctor = std::get_if<Constructor>(&m.base())) {
        for (const ParamOrTsParamProp& p : ctor->params) {
          const auto* prop_param = std::get_if<TsParamProp>(&p.base());
          if (prop_param == nullptr) continue;
          if (const auto* b = std::get_if<BindingIdent>(&prop_param->param.base())) {
            // A property parameter may carry a default, as in `private a = 1`; the name is then on
            // the left of the assignment pattern, handled next.
            names.push_back(b->id.sym);
          } else if (const auto* a = std::get_if<AssignPat>(&prop_param->param.base())) {
            if (const auto* left = std::get_if<BindingIdent>(&a->left->base())) {
              names.push_back(left->id.sym);
            }
          }
        }
      }
    }
  }
  return names;
}

void Analyzer::visit_expr(const Expr& e) {
  // An expression inside a declaring pattern declares nothing: in `let { a = b } = c`, `a` is
  // declared and `b` is read. The flag is restored so the rest of the pattern goes on declaring.
  bool old = std::exchange(declaring_pattern, false);
  if (const auto* id = std::get_if<Ident>(&e.base())) {
    add_usage(key_of(*id), id->span.lo);
  } else {
    kuv_visit::visit_expr(*this, e);
  }
  declaring_pattern = old;
}

// One walk serves declarations and assignments: with declaring_pattern set, `[a, b]` declares both
// names, otherwise it counts as using them. var_to_function_scope then picks the scope of a
// declaration.
void Analyzer::visit_pat(const Pat& p) {
  switch (p.kind()) {
    case Pat::Kind::Ident: {
      const Ident& id = std::get<BindingIdent>(p.base()).id;
      if (declaring_pattern) {
        add_decl(key_of(id), var_to_function_scope);
      } else {
        add_usage(key_of(id), id.span.lo);
      }
      return;
    }
    case Pat::Kind::Array:
      for (const auto& e : std::get<ArrayPat>(p.base()).elems) {
        if (e) visit_pat(*e);
      }
      return;
    case Pat::Kind::Rest:
      visit_pat(*std::get<RestPat>(p.base()).arg);
      return;
    case Pat::Kind::Assign: {
      const auto& a = std::get<AssignPat>(p.base());
      visit_pat(*a.left);
      visit_expr(*a.right);
      return;
    }
    case Pat::Kind::Object:
      for (const ObjectPatProp& prop : std::get<ObjectPat>(p.base()).props) {
        switch (prop.kind()) {
          case ObjectPatProp::Kind::KeyValue: {
            const auto& kv = std::get<KeyValuePatProp>(prop.base());
            // A plain key names a property, not a binding, so `{ x: y }` touches only `y`. A
            // computed key is evaluated and may read names.
            if (const auto* c = std::get_if<ComputedPropName>(&kv.key.base())) visit_expr(*c->expr);
            visit_pat(*kv.value);
            break;
          }
          case ObjectPatProp::Kind::Assign: {
            const auto& a = std::get<AssignPatProp>(prop.base());
            if (a.value) visit_expr(**a.value);
            if (declaring_pattern) {
              add_decl(key_of(a.key), var_to_function_scope);
            } else {
              add_usage(key_of(a.key), a.key.span.lo);
            }
            break;
          }
          case ObjectPatProp::Kind::Rest:
            visit_pat(*std::get<RestPat>(prop.base()).arg);
            break;
        }
      }
      return;
    case Pat::Kind::Expr:
      visit_expr(*std::get<Box<Expr>>(p.base()));
      return;
    case Pat::Kind::Invalid:
      return;
  }
}

void Analyzer::visit_prop(const Prop& p) {
  if (const auto* id = std::get_if<Ident>(&p.base())) {
    // The shorthand `{ a }` is a property and a read of `a` in one.
    add_usage(key_of(*id), id->span.lo);
    return;
  }
  if (const auto* g = std::get_if<GetterProp>(&p.base())) {
    visit_prop_name(g->key);
    if (g->body) with_scope(ScopeKind::Block, [&] { visit_stmts(g->body->stmts); });
    return;
  }
  if (const auto* s = std::get_if<SetterProp>(&p.base())) {
    visit_prop_name(s->key);
    visit_pat(*s->param);
    if (s->body) with_scope(ScopeKind::Block, [&] { visit_stmts(s->body->stmts); });
    return;
  }
  if (const auto* m = std::get_if<MethodProp>(&p.base())) {
    visit_prop_name(m->key);
    with_fn_scope([&] { visit_function(*m->function); });
    return;
  }
  kuv_visit::visit_prop(*this, p);
}

void Analyzer::visit_object_lit(const ObjectLit& o) { visit_prop_or_spreads(o.props); }

void Analyzer::visit_block_stmt(const BlockStmt& b) {
  with_scope(ScopeKind::Block, [&] { visit_stmts(b.stmts); });
}

void Analyzer::visit_var_decl(const VarDecl& d) {
  // Only `var` reaches the function's scope; `let` and `const` stay in their block. The old value
  // comes back at the end because an initializer can hold functions with declarations of their
  // own.
  bool old = std::exchange(var_to_function_scope, d.kind == VarDeclKind::Var);
  for (const VarDeclarator& decl : d.decls) {
    bool old_declaring = std::exchange(declaring_pattern, true);
    visit_pat(decl.name);
    declaring_pattern = old_declaring;
    if (decl.init) visit_expr(**decl.init);
  }
  var_to_function_scope = old;
}

void Analyzer::visit_fn_decl(const FnDecl& d) {
  IdentKey name = key_of(d.ident);
  add_decl(name, true);
  bool rest = has_rest_param(*d.function);
  // With a rest parameter the function's name is also listed inside its own scope. Once that name
  // is given, can_rename refuses it to the function's parameters and locals, which could otherwise
  // shadow it.
  if (rest) add_usage(name);
  with_fn_scope([&] {
    if (rest) add_usage(name);
    visit_function(*d.function);
  });
}

void Analyzer::visit_fn_expr(const FnExpr& e) {
  if (!e.ident) {
    with_fn_scope([&] { visit_function(*e.function); });
    return;
  }
  IdentKey name = key_of(*e.ident);
  // The name of a function expression is visible only within the function, so it gets a scope of
  // its own around the one for parameters and body.
  with_fn_scope([&] {
    add_decl(name, true);
    with_fn_scope([&] {
      if (has_rest_param(*e.function)) add_usage(name);
      visit_function(*e.function);
    });
  });
}

// Sets both flags for the parameter and puts them back, since a function may stand inside another
// declaration whose walk is still under way.
void Analyzer::visit_param_binding(const Pat& p) {
  bool old_declaring = std::exchange(declaring_pattern, true);
  bool old_var = std::exchange(var_to_function_scope, true);
  visit_pat(p);
  declaring_pattern = old_declaring;
  var_to_function_scope = old_var;
}

void Analyzer::visit_params(const std::vector<Param>& params) {
  for (const Param& p : params) {
    bool old = std::exchange(declaring_pattern, false);
    visit_decorators(p.decorators);
    declaring_pattern = old;
    visit_param_binding(p.pat);
  }
}

// Runs inside the function's own scope: the body's statements open no block
// scope of their own.
void Analyzer::visit_function(const Function& f) {
  visit_decorators(f.decorators);
  visit_params(f.params);
  if (f.body) visit_stmts(f.body->stmts);
}

void Analyzer::visit_arrow_expr(const ArrowExpr& a) {
  with_fn_scope([&] {
    bool old = std::exchange(declaring_pattern, true);
    for (const Pat& p : a.params) visit_pat(p);
    // Switched off before the body, where a bare pattern, as in `for (x of xs)`, must not be taken
    // for a declaration.
    declaring_pattern = false;
    if (const auto* b = std::get_if<BlockStmt>(&a.body.base())) {
      visit_stmts(b->stmts);
    } else {
      visit_expr(*std::get<Box<Expr>>(a.body.base()));
    }
    declaring_pattern = old;
  });
}

// Decorators, the superclass and the interfaces are visited outside the enter and leave pair
// because members are not in reach there. The callers declare the class's name before this call,
// so a read of it in the body counts as a read from outside.
void Analyzer::visit_class_contents(const Class& c, const Ident* name) {
  visit_decorators(c.decorators);
  enter_class(c, name);
  visit_class_members(c.body);
  visit_class_members(c.companion);
  leave_class();
  if (c.super_class) visit_expr(**c.super_class);
  for (const TsExprWithTypeArgs& i : c.implements) visit_expr(*i.expr);
}

void Analyzer::visit_class(const Class& c) { visit_class_contents(c, nullptr); }

void Analyzer::visit_class_decl(const ClassDecl& d) {
  add_decl(key_of(d.ident), false);
  visit_class_contents(*d.class_, &d.ident);
}

void Analyzer::visit_class_expr(const ClassExpr& e) {
  with_fn_scope([&] {
    // Declared in the scope opened for the expression, since the name is visible only inside the
    // class.
    if (e.ident) add_decl(key_of(*e.ident), false);
    visit_class_contents(*e.class_, e.ident ? &*e.ident : nullptr);
  });
}

void Analyzer::visit_constructor(const Constructor& c) {
  with_fn_scope([&] {
    visit_prop_name(c.key);
    for (const ParamOrTsParamProp& p : c.params) {
      if (const auto* plain = std::get_if<Param>(&p.base())) {
        bool old = std::exchange(declaring_pattern, false);
        visit_decorators(plain->decorators);
        declaring_pattern = old;
        visit_param_binding(plain->pat);
        continue;
      }
      const auto& prop = std::get<TsParamProp>(p.base());
      visit_decorators(prop.decorators);
      // Not a binding the renaming may change (it is the member too), but
      // the body's reads of it are bound inside the class.
      if (const auto* b = std::get_if<BindingIdent>(&prop.param.base())) {
        note_class_decl(key_of(b->id));
      } else if (const auto* assign = std::get_if<AssignPat>(&prop.param.base())) {
        if (const auto* left = std::get_if<BindingIdent>(&assign->left->base())) {
          note_class_decl(key_of(left->id));
        }
      }
      // A default is evaluated like any expression and its reads count. A property parameter
      // without one adds nothing to the scope.
      if (const auto* assign = std::get_if<AssignPat>(&prop.param.base())) {
        visit_pat(*assign->left);
        visit_expr(*assign->right);
      }
    }
    if (c.body) visit_stmts(c.body->stmts);
  });
}

// The key is visited before the function's scope opens, because a computed key is evaluated
// outside the method.
void Analyzer::visit_method_like(const ClassMethod& m) {
  visit_prop_name(m.key);
  with_fn_scope([&] { visit_function(*m.function); });
}

void Analyzer::visit_class_method(const ClassMethod& m) { visit_method_like(m); }

void Analyzer::visit_private_method(const PrivateMethod& m) {
  visit_params(m.function->params);
  visit_decorators(m.function->decorators);
  if (m.function->body) {
    with_scope(ScopeKind::Block, [&] { visit_stmts(m.function->body->stmts); });
  }
}

void Analyzer::visit_class_prop(const ClassProp& p) {
  visit_prop_name(p.key);
  if (p.value) visit_expr(**p.value);
  visit_decorators(p.decorators);
  if (p.getter) visit_method_like(*p.getter);
  if (p.setter) visit_method_like(*p.setter);
}

void Analyzer::visit_private_prop(const PrivateProp& p) {
  if (p.value) visit_expr(**p.value);
  visit_decorators(p.decorators);
}

void Analyzer::visit_static_block(const StaticBlock& b) {
  // A `var` in a static block does not leave it, hence a function scope and not a block.
  with_fn_scope([&] { visit_stmts(b.body.stmts); });
}

void Analyzer::visit_ts_enum_decl(const TsEnumDecl& d) {
  // An enum is a binding of its block like a class, where types take part.
  if (types) add_decl(d.id.to_id(), false);
  // Enum members are not added as bindings; only their initializers can read names.
  for (const TsEnumMember& m : d.members) {
    if (m.init) visit_expr(**m.init);
  }
}

void Analyzer::visit_catch_clause(const CatchClause& c) {
  // With the parameter in the clause's own scope (the only configuration
  // built), the body's declarations are queued before the parameter.
  with_scope(ScopeKind::Block, [&] {
    // The statements are visited directly, not as a block, so the body and the parameter share one
    // scope.
    visit_stmts(c.body.stmts);
    if (c.param) {
      bool old = std::exchange(declaring_pattern, true);
      visit_pat(*c.param);
      declaring_pattern = old;
    }
  });
}

// A braced body gives its statements to the scope opened here and opens no second one; a single
// statement gets the same scope.
void Analyzer::visit_loop_body(const Stmt& body) {
  with_scope(ScopeKind::Block, [&] {
    if (const auto* b = std::get_if<BlockStmt>(&body.base())) {
      visit_stmts(b->stmts);
    } else {
      visit_stmt(body);
    }
  });
}

void Analyzer::visit_for_stmt(const ForStmt& s) {
  // This scope holds what the loop head declares, around the separate one for the body: in `for
  // (let i = 0; ...)`, `i` belongs here.
  with_scope(ScopeKind::Block, [&] {
    visit_opt_var_decl_or_expr(s.init);
    if (s.test) visit_expr(**s.test);
    if (s.update) visit_expr(**s.update);
    visit_loop_body(*s.body);
  });
}

template <class Loop>
void Analyzer::visit_for_in_or_of(const Loop& s) {
  with_scope(ScopeKind::Block, [&] {
    visit_var_decl_or_pat(s.left);
    visit_expr(*s.right);
    visit_loop_body(*s.body);
  });
}

void Analyzer::visit_for_in_stmt(const ForInStmt& s) { visit_for_in_or_of(s); }
void Analyzer::visit_for_of_stmt(const ForOfStmt& s) { visit_for_in_or_of(s); }

void Analyzer::visit_import_decl(const ImportDecl& d) {
  for (const ImportSpecifier& specifier : d.specifiers) {
    // Only the local name is a binding of this module; the name it has in the other module is not
    // touched.
    std::visit([&](const auto& s) { add_decl(key_of(s.local), true); }, specifier.base());
  }
  if (d.asserts) visit_prop_or_spreads((*d.asserts)->props);
}

void Analyzer::visit_named_export(const NamedExport& e) {
  // With a source, the names listed belong to the other module and read nothing here.
  if (e.src) return;
  for (const ExportSpecifier& specifier : e.specifiers) {
    const auto* named = std::get_if<ExportNamedSpecifier>(&specifier.base());
    if (named == nullptr) continue;
    // In `export { a as b }` just `a` is a read; `b` is the outward name.
    if (const auto* id = std::get_if<Ident>(&named->orig.base())) add_usage(key_of(*id));
  }
  if (e.asserts) visit_prop_or_spreads((*e.asserts)->props);
}

// Unlike in a class or function expression, the name of a default export is a binding of the
// module, so it is declared before the inner scope opens.
void Analyzer::visit_export_default_decl(const ExportDefaultDecl& d) {
  if (const auto* c = std::get_if<ClassExpr>(&d.decl.base())) {
    if (c->ident) add_decl(key_of(*c->ident), false);
    with_fn_scope([&] { visit_class_contents(*c->class_, c->ident ? &*c->ident : nullptr); });
    return;
  }
  if (const auto* f = std::get_if<FnExpr>(&d.decl.base())) {
    if (f->ident) add_decl(key_of(*f->ident), true);
    with_fn_scope([&] { visit_function(*f->function); });
  }
}

}  // namespace kuv_transforms_base::rename::analyzer

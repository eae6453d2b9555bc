#!/usr/bin/env python3
"""Writes the syntax tree's C++ from ast.schema.

Usage: gen_ast.py <output directory>
Writes operators_gen.hpp (the operator and keyword enumerations), nodes.hpp
(structs and unions), nodes.cpp (copy, destruction hooks, spans, equality) and
json.cpp (the JSON writer) into the directory, each only when its text
changed, so unchanged outputs do not trigger rebuilds.
"""

import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import ast_schema  # noqa: E402

SCALAR_CPP = {
    "SourceSpan": "kuv_common::SourceSpan",
    "InternedStr": "kuv_common::InternedStr",
    "Text": "NodeText",
    "bool": "bool",
    "f64": "double",
    "BigIntValue": "kuv_common::BigIntValue",
}
SCALAR_INIT = {"bool": " = false", "f64": " = 0.0"}


def elem_cpp(model, name):
    if name in SCALAR_CPP:
        return SCALAR_CPP[name]
    return name


def field_cpp(model, t):
    e = elem_cpp(model, t.name)
    return {
        "node": e, "scalar": e, "box": f"Box<{e}>", "opt": f"std::optional<{e}>",
        "opt_box": f"std::optional<Box<{e}>>", "list": f"std::vector<{e}>",
        "list_opt": f"std::vector<std::optional<{e}>>", "list_box": f"std::vector<Box<{e}>>",
        "opt_list": f"std::optional<std::vector<{e}>>",
    }[t.kind]


def list_storage_elems(model):
    """The element types of the node lists other than boxes (whose lists are
    covered once for every boxed type), each once, in schema order."""
    elems = []
    for d in model.records:
        for f in d.fields:
            t = f.type
            if t.kind not in ("list", "list_opt", "opt_list") or not model.is_node(t.name):
                continue
            e = f"kuv_ast::{t.name}"
            if t.kind == "list_opt":
                e = f"std::optional<{e}>"
            if e not in elems:
                elems.append(e)
    return elems


def payload_cpp(model, t):
    e = elem_cpp(model, t.name)
    return f"Box<{e}>" if t.kind == "box" else e


def check_structure(model):
    """Every cycle of the type graph must pass through a union (the deep
    operations bound their recursion there), and default construction must
    terminate."""
    recs = {r.name: r for r in model.records}
    # records only, edges through any node-typed field
    graph = {r.name: [f.type.name for f in r.fields if f.type.is_node and f.type.name in recs]
             for r in model.records}
    state = {}

    def visit(n, stack):
        state[n] = 1
        for m in graph[n]:
            if state.get(m) == 1:
                raise SystemExit(f"record cycle without a union: {' -> '.join(stack + [m])}")
            if m not in state:
                visit(m, stack + [m])
        state[n] = 2
    for n in graph:
        if n not in state:
            visit(n, [n])
    # default construction: records build node and box fields; unions their default
    dgraph = {}
    for r in model.records:
        dgraph[r.name] = [f.type.name for f in r.fields if f.type.is_node and f.type.kind in ("node", "box")]
    for u in model.unions:
        dgraph[u.name] = [u.variants[u.default].type.name]
    state = {}

    def dvisit(n, stack):
        state[n] = 1
        for m in dgraph[n]:
            if state.get(m) == 1:
                raise SystemExit(f"default construction does not end: {' -> '.join(stack + [m])}")
            if m not in state:
                dvisit(m, stack + [m])
        state[n] = 2
    for n in dgraph:
        if n not in state:
            dvisit(n, [n])


def topo_order(model):
    """Definition order: a type held by value (or in an optional, or as a
    variant payload) is defined before its holder."""
    deps = {}
    for r in model.records:
        deps[r.name] = [f.type.name for f in r.fields
                        if f.type.is_node and f.type.kind in ("node", "opt")]
    for u in model.unions:
        deps[u.name] = [v.type.name for v in u.variants if v.type.kind == "node"]
    order, state = [], {}
    decl_index = {}
    for i, d in enumerate(model.unions + model.records):
        decl_index[d.name] = i
    schema_order = [d.name for d in sorted(model.unions + model.records,
                                           key=lambda d: _schema_pos(model, d.name))]

    def visit(n, stack):
        if state.get(n) == 2:
            return
        if state.get(n) == 1:
            raise SystemExit(f"types hold each other by value: {' -> '.join(stack + [n])}")
        state[n] = 1
        for m in deps[n]:
            visit(m, stack + [n])
        state[n] = 2
        order.append(n)
    for n in schema_order:
        visit(n, [])
    return order


def _schema_pos(model, name):
    return list(model.by_name).index(name)


# ----------------------------------------------------------------- header

def gen_header(model):
    out = []
    w = out.append
    w("// Generated from src/kuv_ast/schema/ast.schema by gen_ast.py; do not edit.")
    w("#pragma once")
    w("")
    w("#include <cstddef>")
    w("#include <cstdint>")
    w("#include <optional>")
    w("#include <string>")
    w("#include <utility>")
    w("#include <variant>")
    w("#include <vector>")
    w("")
    w('#include "kuv_ast/box.hpp"')
    w('#include "kuv_ast/ident_key.hpp"')
    w('#include "kuv_ast/named_init.hpp"')
    w('#include "kuv_ast/node_extras.hpp"')
    w('#include "kuv_ast/node_text.hpp"')
    w('#include "kuv_ast/operators.hpp"')
    w('#include "kuv_common/big_int.hpp"')
    w('#include "kuv_common/interned_str.hpp"')
    w('#include "kuv_common/span.hpp"')
    w("")
    w("namespace kuv_ast {")
    w("")
    for d in model.unions + model.records:
        pass
    for name in model.by_name:
        if model.is_node(name):
            w(f"struct {name};")
    w("")
    w("// Releases a boxed node and everything below it; `depth` counts the boxes")
    w("// above it in the destruction under way (box.hpp).")
    for name in model.by_name:
        if model.is_node(name):
            w(f"void drop_tree({name}* p, uint32_t depth) noexcept;")
    w("")
    w("namespace detail {")
    for name in model.by_name:
        if model.is_node(name):
            w(f"template <>")
            w(f"inline constexpr bool kTreeDrop<{name}> = true;")
    w("}  // namespace detail")
    w("")
    w("}  // namespace kuv_ast")
    w("")
    w("// The arrays of the node lists come from the node regions.")
    for elem in list_storage_elems(model):
        w(f"KUV_AST_LIST_STORAGE({elem})")
    w("")
    w("namespace kuv_ast {")
    w("")
    w("// Structural equality that ignores spans (identifiers still compare their")
    w("// hygiene contexts unless the thread's EQ_IGNORE_SPAN_IGNORE_CTXT switch is")
    w("// on). operator== of every node compares spans too.")
    for name in model.by_name:
        if model.is_node(name):
            w(f"bool eq_ignore_span(const {name}& a, const {name}& b);")
    w("")
    for name in topo_order(model):
        d = model.by_name[name]
        if isinstance(d, ast_schema.Record):
            gen_record_decl(model, d, w)
        else:
            gen_union_decl(model, d, w)
    # Free functions shared by every node type.
    w("// Span of any node: its own span field, or the span it computes.")
    for name in model.by_name:
        d = model.by_name[name]
        if isinstance(d, ast_schema.Record):
            if d.has_span_field:
                w(f"inline kuv_common::SourceSpan span_of(const {name}& n) {{ return n.span; }}")
            else:
                w(f"inline kuv_common::SourceSpan span_of(const {name}& n) {{ return n.span(); }}")
        elif isinstance(d, ast_schema.Union):
            w(f"inline kuv_common::SourceSpan span_of(const {name}& n) {{ return n.span(); }}")
    w("")
    w("// The JSON form of every node type, appended to `out`.")
    for name in model.by_name:
        d = model.by_name[name]
        if model.is_node(name) and _has_json(model, d):
            w(f"void serialize(const {name}& node, std::string& out);")
    w("")
    # counts
    for u in model.unions:
        w(f"static_assert(std::variant_size_v<{u.name}::Base> == {len(u.variants)});")
    w("")
    w("}  // namespace kuv_ast")
    w("")
    return "\n".join(out)


def _has_json(model, d):
    return d.json


def gen_record_decl(model, r, w):
    w(f"struct {r.name} {{")
    # Built only by designated initializers (see named_init.hpp). Every field
    # has a default member initializer, so fields left out of a designated
    # initializer take their defaults without a missing-initializer warning.
    w(f"  [[no_unique_address]] detail::NamedInit<{r.name}> named_init_{{}};")
    for f in r.fields:
        init = SCALAR_INIT.get(f.type.name, "{}") if f.type.kind == "scalar" else "{}"
        w(f"  {field_cpp(model, f.type)} {f.cpp_name}{init};")
    if not r.has_span_field:
        w("")
        w("  // This node has no span field; its span is computed from its parts.")
        w("  kuv_common::SourceSpan span() const;")
    w("")
    w(f"  bool eq_ignore_span(const {r.name}& other) const {{ return kuv_ast::eq_ignore_span(*this, other); }}")
    w(f"  bool operator==(const {r.name}& other) const;")
    w(f"#ifdef KUV_AST_MEMBERS_{r.name}")
    w(f"  KUV_AST_MEMBERS_{r.name}")
    w("#endif")
    w("};")
    w("")


def gen_union_decl(model, u, w):
    alts = ", ".join(payload_cpp(model, v.type) for v in u.variants)
    w(f"struct {u.name} : std::variant<{alts}> {{")
    w(f"  using Base = std::variant<{alts}>;")
    w(f"  static constexpr size_t variant_count = {len(u.variants)};")
    w(f"  static constexpr size_t default_index = {u.default};")
    w("  enum class Kind : uint8_t {")
    for v in u.variants:
        w(f"    {v.name},")
    w("  };")
    w("")
    # The special members and conversions are only declared here and defined
    # in nodes.cpp: defined inline, every file that includes the tree would
    # instantiate the variant's construction, assignment and destruction for
    # every alternative, which made each such file several seconds slower to
    # compile. An out-of-line call per node built is cheap beside that.
    w(f"  // A default value holds the {u.variants[u.default].name} variant.")
    w(f"  {u.name}();")
    w(f"  {u.name}(const {u.name}& other);")
    w(f"  {u.name}({u.name}&& other) noexcept;")
    w(f"  {u.name}& operator=(const {u.name}& other);")
    w(f"  {u.name}& operator=({u.name}&& other) noexcept;")
    w(f"  ~{u.name}();")
    w("  template <size_t I, class... Args>")
    w(f"  explicit {u.name}(std::in_place_index_t<I> i, Args&&... args) : Base(i, std::forward<Args>(args)...) {{}}")
    w("")
    w("  // Conversions: each moves (or copies) the node into its variant.")
    for i, v in enumerate(u.variants):
        p = payload_cpp(model, v.type)
        if v.type.kind == "box":
            w(f"  {u.name}({p} v);")
            w(f"  {u.name}({v.type.name}&& v);  // boxes the node")
        else:
            w(f"  {u.name}(const {p}& v);")
            w(f"  {u.name}({p}&& v);")
    w("")
    w("  Kind kind() const noexcept { return static_cast<Kind>(index()); }")
    w("  Base& base() noexcept { return *this; }")
    w("  const Base& base() const noexcept { return *this; }")
    w("  kuv_common::SourceSpan span() const;")
    w(f"  bool eq_ignore_span(const {u.name}& other) const {{ return kuv_ast::eq_ignore_span(*this, other); }}")
    w(f"  bool operator==(const {u.name}& other) const;")
    w("")
    w("  // Copies the value of `other` into this, which holds the default variant.")
    w(f"  void copy_from_(const {u.name}& other);")
    w(f"#ifdef KUV_AST_MEMBERS_{u.name}")
    w(f"  KUV_AST_MEMBERS_{u.name}")
    w("#endif")
    w("};")
    w("")


# ----------------------------------------------------------------- operators_gen.hpp

def gen_operators_header(model):
    """The operator and keyword enumerations: each a one-byte wrapper over an
    unscoped enumeration with its text table (and, where the schema gives
    them, precedences, the short-circuit test and a debug form)."""
    out = []
    w = out.append
    w("// Generated from src/kuv_ast/schema/ast.schema by gen_ast.py; do not edit.")
    w("// Included by kuv_ast/operators.hpp, which provides detail::table_text and")
    w("// the quoting behind the debug forms.")
    w("#pragma once")
    w("")
    w("namespace kuv_ast {")
    w("")
    for e in model.enums:
        n = e.name
        count = len(e.variants)
        w(f"struct {n} {{")
        w("  enum Value : uint8_t {")
        width = max(len(v.name) for v in e.variants) + 1
        for v in e.variants:
            w(f"    {(v.name + ',').ljust(width)}  // {v.text}")
        w("  };")
        w(f"  static constexpr uint8_t count = {count};")
        w("")
        w("  Value value;")
        w(f"  constexpr {n}() : value(Value(0)) {{}}")
        w(f"  constexpr {n}(Value v) : value(v) {{}}")
        w("  constexpr operator Value() const { return value; }")
        w("  constexpr uint8_t index() const { return static_cast<uint8_t>(value); }")
        w(f"  constexpr bool operator==(const {n}&) const = default;")
        w("  constexpr bool operator==(Value v) const { return value == v; }")
        w("")
        texts = ", ".join(json_str_literal(v.text) for v in e.variants)
        w(f"  static constexpr std::string_view texts[count] = {{{texts}}};")
        w("  constexpr std::string_view as_str() const { return detail::table_text(texts, index()); }")
        if e.variants[0].prec is not None:
            precs = ", ".join(str(v.prec) for v in e.variants)
            w("  // Binding strength: higher binds tighter.")
            w(f"  static constexpr uint8_t precedences[count] = {{{precs}}};")
            w("  constexpr uint8_t precedence() const { return index() < count ? precedences[index()] : 0; }")
        short = [v.name for v in e.variants if v.short_circuit]
        if short:
            w("  // Whether the right operand may be skipped at run time.")
            w("  constexpr bool may_short_circuit() const {")
            w("    return " + " || ".join(f"value == {x}" for x in short) + ";")
            w("  }")
        w("};")
        w("")
    w("// Free-function forms, for generic code (the JSON writer, diagnostics).")
    for e in model.enums:
        w(f"constexpr std::string_view as_str({e.name} v) {{ return v.as_str(); }}")
        if e.variants[0].prec is not None:
            w(f"constexpr uint8_t precedence({e.name} v) {{ return v.precedence(); }}")
        if any(v.short_circuit for v in e.variants):
            w(f"constexpr bool may_short_circuit({e.name} v) {{ return v.may_short_circuit(); }}")
    w("")
    w("// Debug forms: the source spelling in double quotes, so any diagnostic that")
    w("// shows one of these values shows it as written.")
    for e in model.enums:
        if "debug" in e.tags:
            w(f"inline std::string debug_str({e.name} v) {{ return detail::quoted_text(v.as_str()); }}")
            w(f"inline std::ostream& operator<<(std::ostream& os, {e.name} v) {{ return detail::write_quoted(os, v.as_str()); }}")
    w("")
    w("}  // namespace kuv_ast")
    w("")
    return "\n".join(out)


# ----------------------------------------------------------------- nodes.cpp

def span_expr_of(model, t, access):
    """C++ expression giving the span of a child of type t reached by access."""
    if t.kind == "scalar" and t.name == "SourceSpan":
        return access
    if t.kind == "box":
        access = f"(*{access})"
    d = model.by_name[t.name]
    if isinstance(d, ast_schema.Record) and d.has_span_field:
        return f"{access}.span"
    return f"{access}.span()"


def gen_nodes_cpp(model):
    out = []
    w = out.append
    w("// Generated from src/kuv_ast/schema/ast.schema by gen_ast.py; do not edit.")
    w('#include "kuv_ast/ast.hpp"')
    w("")
    w("#include <bit>")
    w("#include <cmath>")
    w("#include <memory>")
    w("#include <type_traits>")
    w("")
    w('#include "kuv_ast/deep.hpp"')
    w("")
    w("namespace kuv_ast {")
    w("")
    w("using kuv_common::SourceSpan;")
    w("")
    # union copy machinery and spans
    for u in model.unions:
        n = u.name
        w(f"{n}::{n}() : Base(std::in_place_index<{u.default}>) {{}}")
        w(f"{n}::{n}({n}&& other) noexcept = default;")
        w(f"{n}& {n}::operator=({n}&& other) noexcept = default;")
        w(f"{n}::~{n}() = default;")
        w(f"{n}::{n}(const {n}& other) : Base(std::in_place_index<{u.default}>) {{ detail::copy_union(*this, other); }}")
        w("")
        w(f"{n}& {n}::operator=(const {n}& other) {{")
        w("  if (this != &other) {")
        w(f"    {n} copy(other);")
        w("    *this = std::move(copy);")
        w("  }")
        w("  return *this;")
        w("}")
        w("")
        w(f"void {n}::copy_from_(const {n}& other) {{")
        w("  const Base& o = other;")
        w("  switch (o.index()) {")
        for i, v in enumerate(u.variants):
            w(f"    case {i}: Base::emplace<{i}>(*std::get_if<{i}>(&o)); break;")
        w("    default: break;  // a valueless source copies as the default")
        w("  }")
        w("}")
        w("")
        w(f"SourceSpan {n}::span() const {{")
        w("  const Base& b = *this;")
        w("  switch (b.index()) {")
        for i, v in enumerate(u.variants):
            w(f"    case {i}: return {span_expr_of(model, v.type, f'(*std::get_if<{i}>(&b))')};")
        w("    default: return SourceSpan();")
        w("  }")
        w("}")
        w("")
    for u in model.unions:
        for i, v in enumerate(u.variants):
            p = payload_cpp(model, v.type)
            if v.type.kind == "box":
                w(f"{u.name}::{u.name}({p} v) : Base(std::in_place_index<{i}>, std::move(v)) {{}}")
                w(f"{u.name}::{u.name}({v.type.name}&& v) : Base(std::in_place_index<{i}>, {p}(std::move(v))) {{}}")
            else:
                w(f"{u.name}::{u.name}(const {p}& v) : Base(std::in_place_index<{i}>, v) {{}}")
                w(f"{u.name}::{u.name}({p}&& v) : Base(std::in_place_index<{i}>, std::move(v)) {{}}")
    w("")
    for r in model.records:
        if r.has_span_field or r.span_rule[0] == "custom":
            continue
        rule = r.span_rule
        w(f"SourceSpan {r.name}::span() const {{")
        if rule[0] == "field":
            f = r.field(rule[1])
            w(f"  return {span_expr_of(model, f.type, f.cpp_name)};")
        else:
            fa, fb = r.field(rule[1]), r.field(rule[2])
            if fa.type.kind == "opt":
                w(f"  SourceSpan b = {span_expr_of(model, fb.type, fb.cpp_name)};")
                w(f"  if (!{fa.cpp_name}) return b;")
                w(f"  SourceSpan a = *{fa.cpp_name};")
            else:
                w(f"  SourceSpan a = {span_expr_of(model, fa.type, fa.cpp_name)};")
                w(f"  SourceSpan b = {span_expr_of(model, fb.type, fb.cpp_name)};")
            if rule[0] == "cover":
                w("  return a.to(b);")
            else:
                w("  return SourceSpan(a.lo, b.hi, a.ctxt);")
        w("}")
        w("")
    gen_drop(model, w)
    # equality
    w("namespace {")
    w("")
    w("template <bool IgnoreSpan>")
    w("struct Eq {")
    for name in model.by_name:
        if model.is_node(name):
            w(f"  static bool eq(const {name}& a, const {name}& b);")
    w("")
    w("  static bool f64(double a, double b) {")
    w("    return std::bit_cast<uint64_t>(a) == std::bit_cast<uint64_t>(b) || (std::isnan(a) && std::isnan(b));")
    w("  }")
    w("  template <class T>")
    w("  static bool node(const T& a, const T& b) { return eq(a, b); }")
    w("  template <class T>")
    w("  static bool node(const Box<T>& a, const Box<T>& b) {")
    w("    if (a.get() == nullptr || b.get() == nullptr) return a.get() == b.get();")
    w("    return eq(*a, *b);")
    w("  }")
    w("  template <class T>")
    w("  static bool node(const std::optional<T>& a, const std::optional<T>& b) {")
    w("    return a.has_value() == b.has_value() && (!a || node(*a, *b));")
    w("  }")
    w("  template <class T>")
    w("  static bool node(const std::vector<T>& a, const std::vector<T>& b) {")
    w("    if (a.size() != b.size()) return false;")
    w("    for (size_t i = 0; i < a.size(); ++i)")
    w("      if (!node(a[i], b[i])) return false;")
    w("    return true;")
    w("  }")
    w("};")
    w("")
    for name in model.by_name:
        d = model.by_name[name]
        if isinstance(d, ast_schema.Record):
            gen_record_eq(model, d, w)
        elif isinstance(d, ast_schema.Union):
            gen_union_eq(model, d, w)
    w("}  // namespace")
    w("")
    for name in model.by_name:
        if model.is_node(name):
            w(f"bool eq_ignore_span(const {name}& a, const {name}& b) {{ return Eq<true>::eq(a, b); }}")
            w(f"bool {name}::operator==(const {name}& other) const {{ return Eq<false>::eq(*this, other); }}")
    w("")
    w("}  // namespace kuv_ast")
    w("")
    return "\n".join(out)


DROP_HELPERS = """\
// A tree's release. Each member is released by what it is: nothing for a
// member without a destructor, the child's own release for a box, the
// elements and then the array for a list, the node's fields or variant for a
// node held in place, a text counted off its region in the batch, the
// destructor for any other value (big integers). The members' own destructors
// never run afterwards.
template <class F>
inline constexpr bool kIsOptional = false;
template <class T>
inline constexpr bool kIsOptional<std::optional<T>> = true;
template <class F>
inline constexpr bool kIsList = false;
template <class T>
inline constexpr bool kIsList<std::vector<T>> = true;

template <class F>
void end(F& f, uint32_t depth) noexcept {
  if constexpr (std::is_trivially_destructible_v<F>) {
    (void)f;
    (void)depth;
  } else if constexpr (kIsBox<F>) {
    detail::drop_child(f, depth);
  } else if constexpr (std::is_same_v<F, NodeText>) {
    f.release_in_tree();
  } else if constexpr (kIsOptional<F>) {
    if (f) end(*f, depth);
  } else if constexpr (kIsList<F>) {
    using E = typename F::value_type;
    for (E& e : f) end(e, depth);
    if (f.capacity() != 0) {
      if constexpr (std::is_base_of_v<detail::ListStorage<E>, std::allocator<E>>) {
        detail::ListStorage<E>::deallocate_batched(f.data(), f.capacity());
      } else {
        std::allocator<E>().deallocate(f.data(), f.capacity());
      }
    }
  } else if constexpr (requires { teardown(f, depth); }) {
    teardown(f, depth);
  } else {
    std::destroy_at(&f);
  }
}

template <class N>
void release_tree(N* p, uint32_t depth) noexcept {
  end(*p, depth);
  if constexpr (detail::kInRegion<N>) {
    detail::region_release_batched(p, sizeof(N));
  } else {
    detail::large_release(p);
  }
}
"""


def gen_drop(model, w):
    """drop_tree of every node type: its members released by kind, without
    running the destructors (see box.hpp)."""
    w("namespace tree_drop {")
    w("")
    for name in model.by_name:
        if model.is_node(name):
            w(f"void teardown({name}& n, uint32_t depth) noexcept;")
    w("")
    for line in DROP_HELPERS.rstrip("\n").split("\n"):
        w(line)
    w("")
    for name in model.by_name:
        d = model.by_name[name]
        if isinstance(d, ast_schema.Record):
            w(f"void teardown({name}& n, uint32_t depth) noexcept {{")
            if not d.fields:
                w("  (void)n;")
                w("  (void)depth;")
            for f in d.fields:
                w(f"  end(n.{f.cpp_name}, depth);")
            w("}")
        elif isinstance(d, ast_schema.Union):
            w(f"void teardown({name}& n, uint32_t depth) noexcept {{")
            w(f"  {name}::Base& b = n;")
            w("  switch (b.index()) {")
            for i, v in enumerate(d.variants):
                w(f"    case {i}: end(*std::get_if<{i}>(&b), depth); break;")
            w("    default: break;  // valueless: nothing held")
            w("  }")
            w("}")
        else:
            continue
        w("")
    w("}  // namespace tree_drop")
    w("")
    for name in model.by_name:
        if model.is_node(name):
            w(f"void drop_tree({name}* p, uint32_t depth) noexcept {{ tree_drop::release_tree(p, depth); }}")
    w("")


def eq_field(model, f, a, b):
    t = f.type
    if t.is_node:
        return f"node({a}, {b})"
    if t.name == "SourceSpan":
        if t.kind == "opt":
            return f"(IgnoreSpan ? {a}.has_value() == {b}.has_value() : {a} == {b})"
        return f"(IgnoreSpan || {a} == {b})"
    if t.name == "f64":
        return f"f64({a}, {b})"
    return f"{a} == {b}"


def gen_record_eq(model, r, w):
    w("template <bool IgnoreSpan>")
    w(f"bool Eq<IgnoreSpan>::eq(const {r.name}& a, const {r.name}& b) {{")
    if "hygiene_eq" in r.tags:
        # Ignoring spans still compares the hygiene context the span carries,
        # unless the thread's switch says to ignore that too.
        rest = [eq_field(model, f, f"a.{f.cpp_name}", f"b.{f.cpp_name}")
                for f in r.fields if f.name != "span"]
        if rest:
            w("  if (!(" + " && ".join(rest) + ")) return false;")
        w("  if (!IgnoreSpan) return a.span == b.span;")
        w("  return a.span.ctxt == b.span.ctxt || EQ_IGNORE_SPAN_IGNORE_CTXT();")
        w("}")
        w("")
        return
    conds = [eq_field(model, f, f"a.{f.cpp_name}", f"b.{f.cpp_name}") for f in r.fields]
    if not conds:
        conds = ["true"]
    w("  return " + "\n      && ".join(conds) + ";")
    w("}")
    w("")


def gen_union_eq(model, u, w):
    w("template <bool IgnoreSpan>")
    w(f"bool Eq<IgnoreSpan>::eq(const {u.name}& a, const {u.name}& b) {{")
    w("  return detail::eq_union(a, b, [](const void* x, const void* y) -> bool {")
    w(f"    const {u.name}::Base& p = *static_cast<const {u.name}*>(x);")
    w(f"    const {u.name}::Base& q = *static_cast<const {u.name}*>(y);")
    w("    if (p.index() != q.index()) return false;")
    w("    switch (p.index()) {")
    for i, v in enumerate(u.variants):
        w(f"      case {i}: return node(*std::get_if<{i}>(&p), *std::get_if<{i}>(&q));")
    w("      default: return true;")
    w("    }")
    w("  });")
    w("}")
    w("")


# ----------------------------------------------------------------- json.cpp

def json_str_literal(s):
    body = s.replace("\\", "\\\\").replace('"', '\\"').replace("??", "?\\?")
    return '"' + body + '"'


# JsonWriter::kTokenRoom: an enumeration's JSON text is copied as one block
# of this many bytes, from an array that also holds the literal's final NUL.
JSON_TOKEN_ROOM = 16


def json_token_entry(text):
    size = len(text.encode("utf-8"))
    if size >= JSON_TOKEN_ROOM:
        raise ValueError(f"enum JSON text {text!r} does not fit a token block")
    return "{" + json_str_literal(text) + ", " + str(size) + "}"


def gen_json_cpp(model):
    out = []
    w = out.append
    w("// Generated from src/kuv_ast/schema/ast.schema by gen_ast.py; do not edit.")
    w("#include <algorithm>")
    w("")
    w('#include "kuv_ast/ast.hpp"')
    w('#include "kuv_ast/json_writer.hpp"')
    w("")
    w("namespace kuv_ast {")
    w("namespace {")
    w("")
    w("using detail::JsonWriter;")
    w("")
    w("// Each enumeration's JSON texts by value, then `null` for a value out of range.")
    for e in model.enums:
        toks = ", ".join(json_token_entry(t) for t in e.json + ["null"])
        w(f"constexpr JsonWriter::Token k{e.name}Json[] = {{{toks}}};")
        w(f"static_assert(std::size(k{e.name}Json) == {e.name}::count + 1);")
    w("")
    w("struct Json {")
    # Record writers stay out of line: a union's writer then only picks its
    # variant's and jumps there, with no frame of its own.
    for name in model.by_name:
        d = model.by_name[name]
        if model.is_node(name) and _has_json(model, d):
            attr = "[[gnu::noinline]] " if isinstance(d, ast_schema.Record) else ""
            w(f"  {attr}static char* write(JsonWriter& w, char* p, const {name}& n);")
    w("  template <class T>")
    w("  static char* write(JsonWriter& w, char* p, const Box<T>& b) {")
    w("    // A moved-from box (a bug in the caller) reads as absent rather than crashing.")
    w("    if (b.get() == nullptr) return w.null(p);")
    w("    JsonWriter::prefetch_below(b.get());")
    w("    return write(w, p, *b);")
    w("  }")
    w("  template <class T>")
    w("  static char* write(JsonWriter& w, char* p, const std::optional<T>& o) {")
    w("    return o ? write(w, p, *o) : w.null(p);")
    w("  }")
    w("  // A list's items, comma separated; its brackets are written around them.")
    w("  template <class T>")
    w("  static char* write_items(JsonWriter& w, char* p, const std::vector<T>& v) {")
    w("    if (v.empty()) return p;")
    w("    JsonWriter::prefetch_below(v.data());")
    w("    p = write(w, p, v.front());")
    w("    for (auto it = v.begin() + 1; it != v.end(); ++it) {")
    w("      *p++ = ',';  // within the room every writer leaves behind it")
    w("      p = write(w, p, *it);")
    w("    }")
    w("    return p;")
    w("  }")
    w("  // A union's writers, by variant.")
    w("  template <class V>")
    w("  using AltWriter = char* (*)(JsonWriter&, char*, const V&);")
    w("  template <class V, size_t I>")
    w("  static char* write_alt(JsonWriter& w, char* p, const V& v) {")
    w("    if (v.index() != I) __builtin_unreachable();")
    w("    return write(w, p, *std::get_if<I>(&v));")
    w("  }")
    w("  template <class V>")
    w("  static char* write_none(JsonWriter& w, char* p, const V&) {")
    w("    return w.null(p);")
    w("  }")
    w("  template <class T>")
    w("  static char* write(JsonWriter& w, char* p, const std::vector<T>& v) {")
    w("    p = w.reserve<1>(p);")
    w("    *p++ = '[';")
    w("    p = write_items(w, p, v);")
    w("    p = w.reserve<1>(p);")
    w("    *p++ = ']';")
    w("    return p;")
    w("  }")
    w("};")
    w("")
    for name in model.by_name:
        d = model.by_name[name]
        if not (model.is_node(name) and _has_json(model, d)):
            continue
        if isinstance(d, ast_schema.Record):
            gen_record_json(model, d, w)
        else:
            gen_union_json(model, d, w)
    w("}  // namespace")
    w("")
    for name in model.by_name:
        d = model.by_name[name]
        if model.is_node(name) and _has_json(model, d):
            w(f"void serialize(const {name}& node, std::string& out) {{")
            w("  JsonWriter w(out);")
            w("  w.release(Json::write(w, w.cursor(), node));")
            w("  w.finish();")
            w("}")
    w("")
    for out_type in ("std::string", "JsonOutput"):
        w(f"JsonTextInfo serialize_module(const Module& module, {out_type}& out) {{")
        w("  JsonWriter w(out);")
        w("  w.release(Json::write(w, w.cursor(), module));")
        w("  w.finish();")
        w("  return JsonTextInfo{.ascii = w.ascii()};")
        w("}")
    w("")
    w("}  // namespace kuv_ast")
    w("")
    return "\n".join(out)


# A record's JSON is generated as a list of writes ("ops"), each a tuple
# whose first item is its kind:
#   ("text", s)                  constant text
#   ("span", access)             a span after its `{"start":`
#   ("string", view)             a string's text (a string_view expression),
#                                the quotes around it being texts of their own
#   ("opt_string", access)       an optional string, or null
#   ("opt_span", access)         an optional span, or null
#   ("flag", access)             true or false
#   ("either", access, a, b)     text a when the flag is set, else text b
#   ("token", enum, index)       an enumeration's text (index: an expression)
#   ("number", access)           a number
#   ("child", code)              a nested value, written by `code`
#   ("opt_child", access, code)  a nested value when present, else null
# Writers take the cursor and return its new place; the text between two
# children goes out under one room check (see JsonWriter::reserve).

def json_record_ops(model, r, access, lead):
    ops = []
    for i, f in enumerate(r.fields):
        comma = lead if i == 0 else True
        acc = f"{access}.{f.cpp_name}"
        t = f.type
        if f.flatten:
            target = f"(*{acc})" if t.kind == "box" else acc
            ops += json_record_ops(model, model.by_name[t.name], target, comma)
            continue
        ops.append(("text", ("," if comma else "") + json_str_literal_body(f.key) + ":"))
        if t.kind == "scalar" and t.name == "SourceSpan":
            ops += [("text", '{"start":'), ("span", acc)]
        elif t.kind == "scalar" and t.name in ("InternedStr", "Text"):
            ops += [("text", '"'), ("string", f"{acc}.view()"), ("text", '"')]
        elif t.kind == "scalar" and t.name == "bool":
            ops.append(("flag", acc))
        elif t.kind == "scalar" and t.name == "f64":
            ops.append(("number", acc))
        elif t.kind == "scalar" and t.name == "BigIntValue":
            ops.append(("child", f"p = w.big_int(p, {acc});"))
        elif t.kind == "scalar" and model.is_enum(t.name):
            ops.append(("token", t.name, f"{acc}.index()"))
        elif t.kind == "opt" and model.is_enum(t.name):
            ops.append(("token", t.name, f"{acc} ? {acc}->index() : {t.name}::count"))
        elif t.kind == "opt" and t.name in ("InternedStr", "Text"):
            ops.append(("opt_string", acc))
        elif t.kind == "opt" and t.name == "SourceSpan":
            ops.append(("opt_span", acc))
        elif not t.is_node:
            raise ValueError(f"{r.name}.{f.name}: no JSON form for {t.kind} {t.name}")
        elif t.kind in ("node", "box"):
            ops.append(("child", f"p = write(w, p, {acc});"))
        elif t.kind in ("list", "list_box", "list_opt"):
            ops += [("text", "["), ("child", f"p = write_items(w, p, {acc});"), ("text", "]")]
        elif t.kind in ("opt", "opt_box", "opt_list"):
            ops.append(("opt_child", acc, f"p = write(w, p, *{acc});"))
        else:
            raise ValueError(f"{r.name}.{f.name}: no JSON form for {t.kind} {t.name}")
    return ops


def json_str_literal_body(s):
    return '"' + s.replace("\\", "\\\\").replace('"', '\\"') + '"'


def join_json_ops(ops):
    # Adjacent texts become one; a flag takes the texts on both sides of it
    # into its two alternatives, so that each goes out as one block.
    joined = []
    for op in ops:
        if op[0] == "text" and joined and joined[-1][0] == "text":
            joined[-1] = ("text", joined[-1][1] + op[1])
        else:
            joined.append(op)
    result = []
    i = 0
    while i < len(joined):
        op = joined[i]
        if op[0] == "flag":
            before = ""
            if result and result[-1][0] == "text":
                before = result.pop()[1]
            after = ""
            if i + 1 < len(joined) and joined[i + 1][0] == "text":
                after = joined[i + 1][1]
                i += 1
            result.append(("either", op[1], before + "true" + after, before + "false" + after))
        else:
            result.append(op)
        i += 1
    return result


# Stores a constant text of this many bytes past a whole number of 16-byte
# blocks takes, as the compiler splits it (8 and 2 bytes each take two
# instructions, 4 and 1 one, 7 two overlapping fours).
_TAIL_STORES = [0, 1, 2, 3, 1, 2, 3, 2, 2, 3, 4, 4, 3, 4, 5, 4]


def json_text_put(text, put="put_text"):
    """C++ writing constant text at the cursor. Where the text's last piece
    would take more stores than a block, it is written as whole 16-byte
    blocks of a copy padded with zeros, the padding within the room every
    run has past its text (JsonWriter::kRunSlack) and overwritten by what
    follows."""
    size = len(text.encode("utf-8"))
    if _TAIL_STORES[size % 16] <= 2:
        return f"JsonWriter::{put}(p, {json_str_literal(text)})"
    padding = '"' + "\\0" * (-size % 16) + '"'
    return f"JsonWriter::{put}_padded<{size}>(p, {json_str_literal(text)} {padding})"


def json_op_room(op):
    """The most bytes an op writes, as (bytes, [JsonWriter room constants])."""
    kind = op[0]
    if kind == "text":
        return len(op[1].encode("utf-8")), []
    if kind == "span":
        return 0, ["kSpanRoom"]
    if kind == "string":
        return 0, ["kStringRoom"]
    if kind == "opt_string":
        return 0, ["kStringRoom"]  # more than `null`
    if kind == "opt_span":
        return 0, ["kSpanHeadRoom", "kSpanRoom"]
    if kind == "either":
        return max(len(op[2].encode("utf-8")), len(op[3].encode("utf-8"))), []
    if kind == "token":
        return 0, ["kTokenRoom"]
    if kind == "number":
        return 0, ["kNumberRoom"]
    if kind == "opt_child":
        return len("null"), []  # when absent; when present the run starts again after it
    raise ValueError(kind)


def json_run_room(ops, start):
    """C++ expression of the room the writes from ops[start] up to the next child take."""
    total = 0
    names = []
    for op in ops[start:]:
        if op[0] == "child":
            break
        n, more = json_op_room(op)
        total += n
        names += more
    terms = [str(total)] if total or not names else []
    for name in dict.fromkeys(names):
        count = names.count(name)
        terms.append(f"{count} * JsonWriter::{name}" if count > 1 else f"JsonWriter::{name}")
    return " + ".join(terms)


def gen_record_json(model, r, w):
    head = '{"type":' + json_str_literal_body(r.tag) if r.tag is not None else "{"
    ops = join_json_ops([("text", head)] + json_record_ops(model, r, "n", r.tag is not None)
                        + [("text", "}")])
    w(f"char* Json::write(JsonWriter& w, char* p, const {r.name}& n) {{")
    w(f"  p = w.reserve<{json_run_room(ops, 0)}>(p);")
    null = 'JsonWriter::put_text(p, "null")'
    span_head = "JsonWriter::put_text(p, " + json_str_literal('{"start":') + ")"
    # The writes of the run: each the cursor's new place.
    at_cursor = {
        "text": lambda op, after: json_text_put(op[1]),
        "span": lambda op, after: f"JsonWriter::put_span_tail(p, {op[1]})",
        "string": lambda op, after: f"w.put_string_body(p, {op[1]}, {after})",
        "opt_string": lambda op, after: (
            f"{op[1]} ? w.put_string(p, {op[1]}->view(), {after}) : {null}"),
        "opt_span": lambda op, after: (
            f"{op[1]} ? JsonWriter::put_span_tail({span_head}, *{op[1]}) : {null}"),
        "either": lambda op, after: (
            f"{op[1]} ? {json_text_put(op[2])} : {json_text_put(op[3])}"),
        "token": lambda op, after: (
            f"JsonWriter::put_token(p, k{op[1]}Json[std::min<size_t>({op[2]}, {op[1]}::count)])"),
        "number": lambda op, after: f"JsonWriter::put_number(p, {op[1]})",
    }
    for i, op in enumerate(ops):
        kind = op[0]
        if kind in at_cursor:
            after = json_run_room(ops, i + 1) if kind in ("string", "opt_string") else None
            w(f"  p = {at_cursor[kind](op, after)};")
        elif kind == "child":
            w(f"  {op[1]}")
            w(f"  p = w.reserve<{json_run_room(ops, i + 1)}>(p);")
        elif kind == "opt_child":
            w(f"  if ({op[1]}) {{")
            w(f"    {op[2]}")
            w(f"    p = w.reserve<{json_run_room(ops, i + 1)}>(p);")
            w("  } else {")
            w(f"    p = {null};")
            w("  }")
    w("  return p;")
    w("}")
    w("")


def gen_union_json(model, u, w):
    w(f"char* Json::write(JsonWriter& w, char* p, const {u.name}& n) {{")
    w("  if (w.must_defer()) [[unlikely]] {")
    w(f"    return w.defer(p, &n, [](JsonWriter& w2, char* p2, const void* node) {{")
    w(f"      return write(w2, p2, *static_cast<const {u.name}*>(node));")
    w("    });")
    w("  }")
    w(f"  using Base = {u.name}::Base;")
    w("  // Writers by the index one on, so that a union holding none of its")
    w("  // variants (index npos) takes the first: one load and a jump.")
    w("  static constexpr AltWriter<Base> kByIndex[] = {")
    w("      &write_none<Base>,")
    for i, v in enumerate(u.variants):
        w(f"      &write_alt<Base, {i}>,")
    w("  };")
    w("  static_assert(std::variant_size_v<Base> < 255, \"indices one on fit a byte\");")
    w("  const Base& b = n;")
    w("  return kByIndex[static_cast<uint8_t>(b.index() + 1)](w, p, b);")
    w("}")
    w("")


def write_if_changed(path, text):
    try:
        with open(path, encoding="utf-8") as fh:
            if fh.read() == text:
                return
    except OSError:
        pass
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as fh:
        fh.write(text)
    os.replace(tmp, path)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    outdir = sys.argv[1]
    os.makedirs(outdir, exist_ok=True)
    model = ast_schema.load()
    check_structure(model)
    write_if_changed(os.path.join(outdir, "operators_gen.hpp"), gen_operators_header(model))
    write_if_changed(os.path.join(outdir, "nodes.hpp"), gen_header(model))
    write_if_changed(os.path.join(outdir, "nodes.cpp"), gen_nodes_cpp(model))
    write_if_changed(os.path.join(outdir, "json.cpp"), gen_json_cpp(model))
    return 0


if __name__ == "__main__":
    sys.exit(main())

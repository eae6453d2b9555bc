#!/usr/bin/env python3
"""Generates the visitor interfaces of kuv_visit from the syntax tree's schema.

Writes, into the output directory:
  visit_gen.hpp        Visit (read-only): free walks, CRTP base, VisitWith
  visit_mut_gen.hpp    VisitMut (in place): free walks, CRTP base, VisitMutWith
  fold_gen.hpp         Fold (by value): free walks, CRTP base, FoldWith
  skip_gen.hpp         the two standard sets of do-nothing type overrides
  combinators_gen.hpp  chain, optional and repeat passes, and the Folder adapter
  scope_gen.hpp        ScopeKind and the scope-keeping bases over Visit and VisitMut

Everything node-specific comes from the schema's tags: the walked leaf
enumerations (`walked`), the fields walked after all others (`walk_last`; the
rest follow declaration order), the two skip sets (`type`, `type_entry`) and
the scope-opening nodes (`scope=<Kind>`, `scope_body`). The skip sets derived
from the tags must equal the ones in skip_sets.txt beside this file.

Usage: gen_visit.py OUT_DIR
"""

from __future__ import annotations

import os
import re
import sys
from dataclasses import dataclass, field
from typing import Optional

HERE = os.path.dirname(os.path.abspath(__file__))
SCHEMA_DIR = os.path.join(HERE, "..", "kuv_ast", "schema")

# ---------------------------------------------------------------------------
# The model the generator works on: node types as records, tagged unions and
# leaf enumerations; every field or payload typed by a Ty.
# ---------------------------------------------------------------------------

ONE, OPT, LIST, LIST_OPT, OPT_LIST = "one", "opt", "list", "list_opt", "opt_list"


@dataclass(frozen=True)
class Ty:
    kind: str  # "node", "span", "enum" or "plain"
    name: str  # node or enum type name ("" for span and plain values)
    boxed: bool = False
    shape: str = ONE


@dataclass
class Field:
    name: str  # C++ member name
    ty: Ty


@dataclass
class Record:
    name: str
    fields: list[Field]


@dataclass
class Variant:
    name: str
    ty: Optional[Ty]  # None: a variant without payload


@dataclass
class Union:
    name: str
    variants: list[Variant]


@dataclass
class Model:
    records: dict[str, Record] = field(default_factory=dict)
    unions: dict[str, Union] = field(default_factory=dict)
    enums: list[str] = field(default_factory=list)
    # Leaf enumerations that get an operation; the rest are plain values that
    # no pass overrides.
    walked_enums: list[str] = field(default_factory=list)
    # (record, field) pairs walked after all other fields of their record.
    walk_last: set = field(default_factory=set)
    # The two standard skip sets, by base name.
    skip_type_entries: list[str] = field(default_factory=list)
    skip_all_types: list[str] = field(default_factory=list)
    # Scope-opening records: (record, ScopeKind name, body field or None).
    scopes: list[tuple] = field(default_factory=list)
    # Expression giving the std::variant of a union value named `n`.
    variant_expr: str = "{n}"
    # How the tree spells its owning pointer, e.g. "kuv_ast::Box<{t}>".
    box_template: str = "kuv_ast::Box<{t}>"
    ast_header: str = "kuv_ast/ast.hpp"

    def node_names(self) -> list[str]:
        return list(self.records) + list(self.unions)


# ---------------------------------------------------------------------------
# Names
# ---------------------------------------------------------------------------

def snake(name: str) -> str:
    s = re.sub(r"([A-Z]+)([A-Z][a-z])", r"\1_\2", name)
    s = re.sub(r"([a-z0-9])([A-Z])", r"\1_\2", s)
    return s.lower()


def plural(base: str) -> str:
    if base.endswith("child"):
        return base + "ren"
    if base.endswith("_args"):
        return base + "_vec"
    return base + "s"


# ---------------------------------------------------------------------------
# Operations: one per node type, walked enum, span, and per list/optional form
# that occurs in a field or payload.
# ---------------------------------------------------------------------------

@dataclass
class Op:
    base: str  # base name: "expr", "opt_vec_pats", ...
    ty: Ty  # the form this operation takes (shape/boxed/name)
    cpp: str  # C++ type of the operand

    def key(self):
        return (self.base, self.cpp)


class Gen:
    def __init__(self, model: Model, check_skips: bool = True):
        self.m = model
        self.check_skips = check_skips
        self.ops: dict[tuple, Op] = {}
        self.order: list[tuple] = []
        self.by_base: dict[str, list[Op]] = {}
        self._collect()

    # C++ spelling ----------------------------------------------------------
    def cpp_elem(self, ty: Ty) -> str:
        if ty.kind == "span":
            t = "kuv_common::SourceSpan"
        else:
            t = f"kuv_ast::{ty.name}"
        if ty.boxed:
            t = self.m.box_template.format(t=t)
        return t

    def cpp_type(self, ty: Ty) -> str:
        e = self.cpp_elem(ty)
        return {
            ONE: e,
            OPT: f"std::optional<{e}>",
            LIST: f"std::vector<{e}>",
            LIST_OPT: f"std::vector<std::optional<{e}>>",
            OPT_LIST: f"std::optional<std::vector<{e}>>",
        }[ty.shape]

    # Which operation a field of this type goes through (None: not walked) --
    def op_base(self, ty: Ty) -> Optional[str]:
        if ty.kind == "plain":
            return None
        if ty.kind == "span":
            return "span"  # optional spans are walked through `span` when present
        if ty.kind == "enum" and ty.name not in self.m.walked_enums:
            return None
        b = snake(ty.name)
        return {
            ONE: b,
            OPT: "opt_" + b,
            LIST: plural(b),
            LIST_OPT: "opt_vec_" + plural(b),
            OPT_LIST: "opt_" + plural(b),
        }[ty.shape]

    def _add(self, base: str, ty: Ty):
        # Boxes are transparent: the operation takes what the box holds, except
        # inside lists and optionals, where the operand's type keeps the box.
        cpp = self.cpp_type(ty if ty.shape != ONE else Ty(ty.kind, ty.name, False, ONE))
        op = Op(base, ty if ty.shape != ONE else Ty(ty.kind, ty.name, False, ONE), cpp)
        if op.key() in self.ops:
            return
        self.ops[op.key()] = op
        self.order.append(op.key())
        self.by_base.setdefault(base, []).append(op)

    def _collect(self):
        self._add("span", Ty("span", ""))
        for e in self.m.walked_enums:
            self._add(snake(e), Ty("enum", e))
        for name in self.m.node_names():
            self._add(snake(name), Ty("node", name))

        def form(ty: Optional[Ty]):
            if ty is None or ty.kind in ("plain", "span"):
                return
            if ty.kind == "enum" and ty.name not in self.m.walked_enums:
                return
            if ty.kind == "node" and ty.name not in self.m.records and ty.name not in self.m.unions:
                raise SystemExit(f"gen_visit: unknown node type {ty.name}")
            if ty.shape != ONE:
                self._add(self.op_base(ty), ty)

        for r in self.m.records.values():
            for f in r.fields:
                form(f.ty)
        for u in self.m.unions.values():
            for v in u.variants:
                form(v.ty)
        # The element form a list-of-list or optional-list operation delegates to.
        for key in list(self.order):
            op = self.ops[key]
            if op.ty.shape == OPT_LIST:
                self._add(plural(snake(op.ty.name)), Ty(op.ty.kind, op.ty.name, op.ty.boxed, LIST))
        for base in self.m.skip_type_entries + self.m.skip_all_types:
            if self.check_skips and base not in self.by_base:
                raise SystemExit(f"gen_visit: skip set names unknown operation {base}")

    # Walk order of a record ------------------------------------------------
    def walk_fields(self, r: Record) -> list[Field]:
        first = [f for f in r.fields if (r.name, f.name) not in self.m.walk_last]
        last = [f for f in r.fields if (r.name, f.name) in self.m.walk_last]
        return first + last


# ---------------------------------------------------------------------------
# Emission for one interface. `mode` is "visit", "visit_mut" or "fold".
# ---------------------------------------------------------------------------

class Emitter:
    def __init__(self, g: Gen, mode: str):
        self.g = g
        self.m = g.m
        self.mode = mode
        self.prefix = {"visit": "visit_", "visit_mut": "visit_mut_", "fold": "fold_"}[mode]

    def opname(self, base: str) -> str:
        return self.prefix + base

    def param(self, cpp: str, name: str = "n") -> str:
        if self.mode == "visit":
            return f"const {cpp}& {name}"
        if self.mode == "visit_mut":
            return f"{cpp}& {name}"
        return f"{cpp} {name}"

    def ret(self, cpp: str) -> str:
        return "void" if self.mode != "fold" else cpp

    # A statement that sends `expr` (an lvalue of the element type, boxes
    # already looked through) to operation `base`.
    def send(self, base: str, expr: str) -> str:
        op = self.opname(base)
        if self.mode == "fold":
            return f"detail::fold_slot_{base}(v, {expr});"
        return f"v.{op}({expr});"

    def deref(self, ty: Ty, expr: str) -> str:
        return f"*{expr}" if ty.boxed else expr

    # Statements walking one field or payload of type `ty` held in `expr`.
    def walk_value(self, ty: Ty, expr: str) -> list[str]:
        base = self.g.op_base(ty)
        if base is None:
            return []
        if ty.kind == "span":
            if ty.shape == OPT:
                return [f"if ({expr}) {{ {self.send('span', f'*{expr}')} }}"]
            return [self.send("span", expr)]
        if ty.shape == ONE:
            return [self.send(base, self.deref(ty, expr))]
        return [self.send(base, expr)]

    def body_record(self, r: Record) -> list[str]:
        out = []
        for f in self.g.walk_fields(r):
            out += self.walk_value(f.ty, f"n.{f.name}")
        return out

    def body_union(self, u: Union) -> list[str]:
        var = self.m.variant_expr.format(n="n")
        cases = []
        for i, v in enumerate(u.variants):
            if v.ty is None:
                continue
            stmts = self.walk_value(v.ty, "p")
            if not stmts:
                continue
            cases.append((i, stmts))
        if not cases:
            return []
        out = [f"switch ({var}.index()) {{"]
        for i, stmts in cases:
            out.append(f"  case {i}: {{")
            out.append(f"    auto& p = *std::get_if<{i}>(&{var});")
            out += ["    " + s for s in stmts]
            out.append("    break;")
            out.append("  }")
        out.append("  default:")
        out.append("    break;")
        out.append("}")
        return out

    def body_form(self, op: Op) -> list[str]:
        ty = op.ty
        elem = Ty(ty.kind, ty.name, ty.boxed, ONE)
        base1 = self.g.op_base(Ty(ty.kind, ty.name, False, ONE))
        ref = "const auto&" if self.mode == "visit" else "auto&"
        if ty.shape == OPT:
            return [f"if (n) {{ {self.walk_value(elem, '*n')[0]} }}"]
        if ty.shape == LIST:
            return [f"for ({ref} e : n) {{ {self.walk_value(elem, 'e')[0]} }}"]
        if ty.shape == LIST_OPT:
            return [f"for ({ref} e : n) {{",
                    f"  if (e) {{ {self.walk_value(elem, '*e')[0]} }}",
                    "}"]
        if ty.shape == OPT_LIST:
            lst = Ty(ty.kind, ty.name, ty.boxed, LIST)
            return [f"if (n) {{ {self.walk_value(lst, '*n')[0]} }}"]
        raise AssertionError(base1)

    def body(self, op: Op) -> list[str]:
        ty = op.ty
        if ty.kind in ("span", "enum"):
            if ty.shape == ONE:
                return []
            return self.body_form(op)
        if ty.shape == ONE:
            if ty.name in self.m.records:
                return self.body_record(self.m.records[ty.name])
            return self.body_union(self.m.unions[ty.name])
        return self.body_form(op)

    # The free walk (default walk) of one operation.
    def free_walk(self, op: Op) -> str:
        name = self.opname(op.base)
        stmts = self.body(op)
        vparam = "V& v" if stmts else "V&"
        if self.mode == "fold":
            # The walk itself runs in place; the by-value operation wraps it.
            nparam = f"{op.cpp}& n" if stmts else f"{op.cpp}&"
            lines = ["namespace detail {", "template <class V>",
                     f"void fold_in_place_{op.base}({vparam}, {nparam}) {{"]
            lines += ["  " + s for s in stmts]
            lines.append("}")
            # The by-value call stays out of line so that its temporaries do
            # not widen the frames of the recursive in-place walks.
            lines.append("template <class V>")
            lines.append(f"[[gnu::noinline]] void fold_by_value_{op.base}(V& v, {op.cpp}& slot) {{")
            lines.append(f"  slot = v.{name}(std::move(slot));")
            lines.append("}")
            lines.append("template <class V>")
            lines.append(f"void fold_slot_{op.base}(V& v, {op.cpp}& slot) {{")
            lines.append(f"  if constexpr (keeps_default_{op.base}<V>) {{")
            lines.append(f"    fold_in_place_{op.base}(v, slot);")
            lines.append("  } else {")
            lines.append(f"    fold_by_value_{op.base}(v, slot);")
            lines.append("  }")
            lines.append("}")
            lines.append("}  // namespace detail")
            lines.append("")
            lines.append("template <class V>")
            lines.append(f"{op.cpp} {name}(V& v, {op.cpp} n) {{")
            lines.append(f"  detail::fold_in_place_{op.base}(v, n);")
            lines.append("  return n;")
            lines.append("}")
            return "\n".join(lines)
        nparam = self.param(op.cpp, "n" if stmts else "")
        lines = [f"template <class V>", f"void {name}({vparam}, {nparam.rstrip()}) {{"]
        lines += ["  " + s for s in stmts]
        lines.append("}")
        return "\n".join(lines)

    def free_decl(self, op: Op) -> str:
        name = self.opname(op.base)
        if self.mode == "fold":
            return (f"template <class V> {op.cpp} {name}(V& v, {op.cpp} n);\n"
                    f"namespace detail {{\n"
                    f"template <class V> void fold_in_place_{op.base}(V& v, {op.cpp}& n);\n"
                    f"template <class V> void fold_slot_{op.base}(V& v, {op.cpp}& slot);\n"
                    f"}}  // namespace detail")
        return f"template <class V> void {name}(V& v, {self.param(op.cpp)});"

    def member(self, op: Op) -> str:
        name = self.opname(op.base)
        if self.mode == "fold":
            return (f"  {op.cpp} {name}({op.cpp} n) {{ "
                    f"return ::kuv_visit::{name}(static_cast<V&>(*this), std::move(n)); }}")
        return (f"  void {name}({self.param(op.cpp)}) {{ "
                f"::kuv_visit::{name}(static_cast<V&>(*this), n); }}")

    def ops(self) -> list[Op]:
        return [self.g.ops[k] for k in self.g.order]


CLASS_NAME = {"visit": "Visit", "visit_mut": "VisitMut", "fold": "Fold"}
WITH_NAME = {"visit": "VisitWith", "visit_mut": "VisitMutWith", "fold": "FoldWith"}

HEADER = """\
// Generated by src/kuv_visit/gen_visit.py from the syntax tree's schema.
// Do not edit: change the schema or the generator instead.
#pragma once
"""

# Moving unions in and out of by-value operations makes g++ 12 report
# variant storage as maybe uninitialized once everything is inlined; the
# values are always constructed, so the warning is silenced for these walks.
QUIET_BEGIN = """\
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
"""
QUIET_END = "#pragma GCC diagnostic pop\n"


def emit_interface(g: Gen, mode: str) -> str:
    e = Emitter(g, mode)
    cls = CLASS_NAME[mode]
    w = WITH_NAME[mode]
    out = [HEADER]
    out.append("#include <optional>\n#include <type_traits>\n#include <utility>\n#include <variant>\n#include <vector>\n")
    out.append(f'#include "{g.m.ast_header}"\n')
    out.append("namespace kuv_visit {\n")
    out.append("// Default walks, declared first so the interface's defaults can name them.")
    for op in e.ops():
        out.append(e.free_decl(op))
    out.append("")
    doc = {
        "visit": "Reads a tree. A visitor derives from Visit<Self> and hides the operations it\n"
                 "// cares about; every other operation walks the node's children.",
        "visit_mut": "Changes a tree in place. A pass derives from VisitMut<Self> and hides the\n"
                     "// operations it cares about; every other operation walks the node's children.",
        "fold": "Rebuilds a tree by value. A folder derives from Fold<Self> and hides the\n"
                "// operations it cares about; every other operation folds the node's children.",
    }[mode]
    out.append(f"// {doc}")
    out.append("template <class V>")
    out.append(f"class {cls} {{")
    out.append(" public:")
    for op in e.ops():
        out.append(e.member(op))
    out.append("};\n")
    if mode == "fold":
        out.append("namespace detail {")
        out.append("// Whether V leaves an operation at its default. The default of a by-value\n"
                   "// operation only moves the node through the in-place walk, so a child whose\n"
                   "// operation V keeps is folded where it lies: no moves, and deep trees need\n"
                   "// no more stack than the in-place walks.")
        for op in e.ops():
            out.append(f"template <class V>\nconcept keeps_default_{op.base} = requires {{\n"
                       f"  requires std::is_same_v<decltype(&V::{e.opname(op.base)}), {op.cpp} (Fold<V>::*)({op.cpp})>;\n}};")
        out.append("}  // namespace detail\n")
    for op in e.ops():
        out.append(e.free_walk(op))
        out.append("")

    # Per-type entry points.
    out.append(f"// {w}<T>: the operation for T (with) and T's default walk (children_with).")
    out.append(f"template <class T>\nstruct {w};\n")
    # Boxes forward to what they hold.
    box_t = g.m.box_template.format(t="T")
    if mode == "fold":
        out.append(f"template <class T>\nstruct {w}<{box_t}> {{")
        out.append(f"  template <class V> static {box_t} with({box_t} n, V& v) {{ *n = {w}<T>::with(std::move(*n), v); return n; }}")
        out.append(f"  template <class V> static {box_t} children_with({box_t} n, V& v) {{ *n = {w}<T>::children_with(std::move(*n), v); return n; }}")
        out.append("};\n")
    else:
        cq = "const " if mode == "visit" else ""
        out.append(f"template <class T>\nstruct {w}<{box_t}> {{")
        out.append(f"  template <class V> static void with({cq}{box_t}& n, V& v) {{ {w}<T>::with(*n, v); }}")
        out.append(f"  template <class V> static void children_with({cq}{box_t}& n, V& v) {{ {w}<T>::children_with(*n, v); }}")
        out.append("};\n")
    seen_cpp = set()
    for op in e.ops():
        if op.cpp in seen_cpp:
            continue  # two base names for one C++ type: the first one serves
        seen_cpp.add(op.cpp)
        name = e.opname(op.base)
        out.append(f"template <>\nstruct {w}<{op.cpp}> {{")
        if mode == "fold":
            out.append(f"  template <class V> static {op.cpp} with({op.cpp} n, V& v) {{ return v.{name}(std::move(n)); }}")
            out.append(f"  template <class V> static {op.cpp} children_with({op.cpp} n, V& v) {{ return ::kuv_visit::{name}(v, std::move(n)); }}")
        else:
            out.append(f"  template <class V> static void with({e.param(op.cpp)}, V& v) {{ v.{name}(n); }}")
            out.append(f"  template <class V> static void children_with({e.param(op.cpp)}, V& v) {{ ::kuv_visit::{name}(v, n); }}")
        out.append("};\n")

    out.append("}  // namespace kuv_visit\n")
    if mode == "fold":
        out.insert(out.index("namespace kuv_visit {\n"), QUIET_BEGIN)
        out.append(QUIET_END)
    return "\n".join(out)


def emit_skip(g: Gen) -> str:
    out = [HEADER]
    out.append('#include "kuv_visit/visit_gen.hpp"\n#include "kuv_visit/visit_mut_gen.hpp"\n#include "kuv_visit/fold_gen.hpp"\n')
    out.append("namespace kuv_visit {\n")
    sets = [
        ("TypeEntries", g.m.skip_type_entries,
         "Do-nothing overrides of the operations through which a walk enters type\n"
         "// syntax: annotations, type parameter and argument lists, interfaces, type\n"
         "// aliases, index signatures and import-equals references."),
        ("AllTypes", g.m.skip_all_types,
         "Do-nothing overrides of every type-level operation, for passes that take\n"
         "// them over as a whole."),
    ]
    for suffix, bases, doc in sets:
        for mode in ("visit", "visit_mut", "fold"):
            e = Emitter(g, mode)
            cls = CLASS_NAME[mode]
            out.append(f"// {doc}")
            out.append(f"template <class V>\nclass {cls}Skip{suffix} : public {cls}<V> {{\n public:")
            for base in bases:
                for op in g.by_base[base]:
                    name = e.opname(base)
                    if mode == "fold":
                        out.append(f"  {op.cpp} {name}({op.cpp} n) {{ return n; }}")
                    else:
                        out.append(f"  void {name}({e.param(op.cpp, '')}) {{}}")
            out.append("};\n")
    out.append("}  // namespace kuv_visit\n")
    return "\n".join(out)


def emit_combinators(g: Gen) -> str:
    out = [HEADER]
    out.append('#include "kuv_visit/combinator_support.hpp"\n#include "kuv_visit/visit_mut_gen.hpp"\n#include "kuv_visit/fold_gen.hpp"\n')
    out.append("namespace kuv_visit {\n")
    mut = Emitter(g, "visit_mut")
    fold = Emitter(g, "fold")
    ops = mut.ops()

    # Chain ---------------------------------------------------------------
    out.append("// Runs the first pass's operation on a node, then the second's on the same node.")
    out.append("template <class A, class B>\nclass ChainMut : public detail::ChainState<A, B> {\n public:")
    out.append("  using detail::ChainState<A, B>::ChainState;")
    for op in ops:
        n = mut.opname(op.base)
        out.append(f"  void {n}({mut.param(op.cpp)}) {{ this->first.{n}(n); this->second.{n}(n); }}")
    out.append("};\n")
    out.append("template <class A, class B>\nclass Chain : public detail::ChainState<A, B> {\n public:")
    out.append("  using detail::ChainState<A, B>::ChainState;")
    for op in ops:
        n = fold.opname(op.base)
        out.append(f"  {op.cpp} {n}({op.cpp} n) {{ return this->second.{n}(this->first.{n}(std::move(n))); }}")
    out.append("};\n")

    # Optional ------------------------------------------------------------
    out.append("// Runs the pass's operation when the flag given at construction is on; does\n"
               "// nothing at all (the node is not walked) when it is off.")
    out.append("template <class P>\nclass OptionalMut : public detail::OptionalState<P> {\n public:")
    out.append("  using detail::OptionalState<P>::OptionalState;")
    for op in ops:
        n = mut.opname(op.base)
        out.append(f"  void {n}({mut.param(op.cpp)}) {{ if (this->enabled) this->pass.{n}(n); }}")
    out.append("};\n")
    out.append("template <class P>\nclass Optional : public detail::OptionalState<P> {\n public:")
    out.append("  using detail::OptionalState<P>::OptionalState;")
    for op in ops:
        n = fold.opname(op.base)
        out.append(f"  {op.cpp} {n}({op.cpp} n) {{ return this->enabled ? this->pass.{n}(std::move(n)) : std::move(n); }}")
    out.append("};\n")

    # Repeat --------------------------------------------------------------
    out.append("// Runs the pass again from a reset while it reports changes, up to a cap.")
    out.append("template <RepeatablePass P>\nclass RepeatMut : public detail::RepeatState<P> {\n public:")
    out.append("  using detail::RepeatState<P>::RepeatState;")
    for op in ops:
        n = mut.opname(op.base)
        out.append(f"  void {n}({mut.param(op.cpp)}) {{ this->run([&] {{ this->pass.{n}(n); }}); }}")
    out.append("};\n")
    out.append("template <RepeatablePass P>\nclass Repeat : public detail::RepeatState<P> {\n public:")
    out.append("  using detail::RepeatState<P>::RepeatState;")
    for op in ops:
        n = fold.opname(op.base)
        out.append(f"  {op.cpp} {n}({op.cpp} n) {{ this->run([&] {{ n = this->pass.{n}(std::move(n)); }}); return n; }}")
    out.append("};\n")

    # Folder --------------------------------------------------------------
    out.append("// Lets an in-place pass stand where a folder is expected: each fold operation\n"
               "// runs the pass's in-place operation of the same node type and returns the node.")
    out.append("template <class P>\nclass Folder : public detail::PassHolder<P> {\n public:")
    out.append("  using detail::PassHolder<P>::PassHolder;")
    for op in ops:
        f = fold.opname(op.base)
        n = mut.opname(op.base)
        out.append(f"  {op.cpp} {f}({op.cpp} n) {{ this->pass.{n}(n); return n; }}")
    out.append("};\n")

    out.append("}  // namespace kuv_visit\n")
    out.insert(out.index("namespace kuv_visit {\n"), QUIET_BEGIN)
    out.append(QUIET_END)
    return "\n".join(out)


def emit_scopes(g: Gen) -> str:
    scopes = g.m.scopes
    kinds = []
    for _, kind, _ in scopes:
        if kind not in kinds:
            kinds.append(kind)

    out = [HEADER]
    out.append("#include <cstdint>\n#include <string_view>\n")
    out.append("namespace kuv_visit {\n")
    out.append("// The kinds of scope the tree's nodes open (see scope.hpp), with the nodes")
    out.append("// that open each.")
    out.append("enum class ScopeKind : uint8_t {")
    for k in kinds:
        recs = ", ".join(r for r, kk, _ in scopes if kk == k)
        out.append(f"  {k},  // {recs}")
    out.append("};\n")
    out.append("constexpr std::string_view scope_kind_name(ScopeKind k) {")
    out.append("  switch (k) {")
    for k in kinds:
        out.append(f'    case ScopeKind::{k}: return "{k}";')
    out.append("  }")
    out.append('  return "";')
    out.append("}\n")
    out.append("}  // namespace kuv_visit\n")
    return "\n".join(out)


# ---------------------------------------------------------------------------
# Schema adapter
# ---------------------------------------------------------------------------

def load_model() -> Model:
    sys.path.insert(0, os.path.abspath(SCHEMA_DIR))
    import ast_schema  # noqa: E402

    return model_from_schema(ast_schema.load())


_SHAPES = {
    "node": (ONE, False), "box": (ONE, True), "scalar": (ONE, False), "opt": (OPT, False),
    "opt_box": (OPT, True), "list": (LIST, False), "list_box": (LIST, True),
    "list_opt": (LIST_OPT, False), "opt_list": (OPT_LIST, False),
}


def model_from_schema(schema) -> Model:
    """Converts the schema loader's model into the generator's."""
    m = Model(variant_expr="{n}.base()", box_template="kuv_ast::Box<{t}>",
              ast_header="kuv_ast/ast.hpp")
    m.enums = [e.name for e in schema.enums]

    def ty(ft) -> Ty:
        if ft.kind not in _SHAPES:
            raise SystemExit(f"gen_visit: unknown field kind {ft.kind}")
        shape, boxed = _SHAPES[ft.kind]
        if ft.is_node:
            return Ty("node", ft.name, boxed, shape)
        if ft.name == "SourceSpan":
            return Ty("span", "", False, shape)
        if schema.is_enum(ft.name):
            return Ty("enum", ft.name, False, shape)
        return Ty("plain", ft.name, False, shape)

    for r in schema.records:
        m.records[r.name] = Record(r.name, [Field(f.cpp_name, ty(f.type)) for f in r.fields])
    for u in schema.unions:
        m.unions[u.name] = Union(u.name, [Variant(v.name, ty(v.type)) for v in u.variants])
    m.walked_enums = [e.name for e in schema.enums if "walked" in e.tags]
    m.walk_last = {(r.name, f.cpp_name) for r in schema.records for f in r.fields if f.walk_last}
    # Skip sets in base-name order, whatever the order of the schema.
    m.skip_type_entries = sorted(snake(d.name) for d in schema.tagged("type_entry"))
    m.skip_all_types = sorted(snake(d.name) for d in schema.tagged("type"))
    for d in schema.tagged("type"):
        if schema.is_enum(d.name) and "walked" not in d.tags:
            raise SystemExit(f"gen_visit: {d.name} is in the type set but has no operation (tag it walked)")
    for r in schema.records:
        if r.scope:
            body = [f.cpp_name for f in r.fields if f.scope_body]
            m.scopes.append((r.name, r.scope, body[0] if body else None))
    return m


SKIP_SETS_FILE = os.path.join(HERE, "skip_sets.txt")


def read_skip_sets(path: str = SKIP_SETS_FILE) -> dict[str, list[str]]:
    """The expected skip sets: `<set>:` lines, each followed by its members
    (base names, any number per line); `#` starts a comment."""
    sets: dict[str, list[str]] = {}
    current = None
    with open(path, encoding="utf-8") as fh:
        for lineno, raw in enumerate(fh, 1):
            line = raw.split("#", 1)[0].strip()
            if not line:
                continue
            if line.endswith(":") and " " not in line:
                current = sets.setdefault(line[:-1], [])
            elif current is None:
                raise SystemExit(f"{path}:{lineno}: member before any set name")
            else:
                current.extend(line.split())
    return sets


def check_skip_sets(m: Model, path: str = SKIP_SETS_FILE):
    """Stops generation when a skip set derived from the schema's tags is not
    the expected one, naming what is missing and what is extra."""
    expected = read_skip_sets(path)
    derived = {"type_entries": ("type_entry", m.skip_type_entries),
               "all_types": ("type", m.skip_all_types)}
    problems = []
    for name in sorted(set(expected) - set(derived)):
        problems.append(f"{name}: not a skip set the generator knows")
    for name, (tag, members) in derived.items():
        if name not in expected:
            problems.append(f"{name}: missing from {os.path.basename(path)}")
            continue
        want = expected[name]
        twice = sorted({b for b in want if want.count(b) > 1})
        if twice:
            problems.append(f"{name}: listed twice: {', '.join(twice)}")
        missing = sorted(set(want) - set(members))
        extra = sorted(set(members) - set(want))
        if missing:
            problems.append(f"{name}: expected, but not tagged `{tag}` in the schema: {', '.join(missing)}")
        if extra:
            problems.append(f"{name}: tagged `{tag}` in the schema, but not expected: {', '.join(extra)}")
    if problems:
        raise SystemExit("gen_visit: the skip sets derived from the schema's tags differ from "
                         f"{path}:\n  " + "\n  ".join(problems))


def write_file(path: str, text: str):
    tmp = path + ".tmp"
    with open(tmp, "w", encoding="utf-8") as f:
        f.write(text)
    os.replace(tmp, path)


def generate(model: Model, out_dir: str):
    check_skip_sets(model)
    g = Gen(model)
    os.makedirs(out_dir, exist_ok=True)
    write_file(os.path.join(out_dir, "visit_gen.hpp"), emit_interface(g, "visit"))
    write_file(os.path.join(out_dir, "visit_mut_gen.hpp"), emit_interface(g, "visit_mut"))
    write_file(os.path.join(out_dir, "fold_gen.hpp"), emit_interface(g, "fold"))
    write_file(os.path.join(out_dir, "skip_gen.hpp"), emit_skip(g))
    write_file(os.path.join(out_dir, "combinators_gen.hpp"), emit_combinators(g))
    write_file(os.path.join(out_dir, "scope_gen.hpp"), emit_scopes(g))


def main(argv):
    if len(argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    generate(load_model(), argv[1])
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))

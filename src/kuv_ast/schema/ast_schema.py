"""Loader of the syntax-tree schema (ast.schema beside this file).

`load()` returns a `Model`, plain Python objects in declaration order:

  model.enums    list of Enum(name, json)   json: JSON token per variant, in
                                            variant order (e.g. '"=="', 'true')
  model.records  list of Record             in schema order
  model.unions   list of Union              in schema order
  model.by_name  dict name -> Enum | Record | Union

  Record(name, fields, tag, json, span_rule)
    fields     ordered list of Field
    tag        the JSON "type" value, or None for an untagged object
    json       False when the node has no JSON form (Script)
    span_rule  None when the record has a `span` field; otherwise a tuple:
               ("field", f) the span of child f; ("cover", a, b) smallest start
               and largest end of a and b, context of a; ("fromto", a, b) start
               of a to end of b, context of a; ("custom",) written by hand
  Field(name, type, key, flatten)
    name       the field name (`cpp_name` adds "_" to C++ keywords: class_)
    type       FieldType
    key        the JSON key
    flatten    True: the child's keys are written at the holder's level
  Union(name, variants, default)
    variants   ordered list of Variant(name, type); index = tag
    default    index of the variant a default-constructed value holds
  FieldType(kind, name, is_node)
    kind       one of "node", "box", "opt", "opt_box", "list", "list_opt",
               "list_box", "opt_list", "scalar"
               (T, box T, opt T, opt box T, list T, list opt T, list box T,
               opt list T, and a scalar held by value)
    name       the element type: a record or union name, or a scalar:
               SourceSpan, InternedStr, SharedStr, bool, f64, BigIntValue, or
               an enum name (model.enums)
    is_node    True when name is a record or union; False for scalars and
               enums. An optional scalar has kind "opt" and is_node False.
  Variant payloads use FieldType with kind "node" or "box".

`model.is_node(name)`, `model.is_union(name)`, `model.is_enum(name)` answer
the obvious questions. The format is stable: tools may rely on every name
above.
"""

import os
import re
from dataclasses import dataclass, field
from typing import List, Optional, Tuple

SCALARS = {"SourceSpan", "InternedStr", "SharedStr", "bool", "f64", "BigIntValue"}
CPP_KEYWORDS = {"class", "default", "delete", "new", "this", "operator",
                "template", "namespace", "union", "struct", "export", "import",
                "module", "register", "typename", "private", "public",
                "protected", "const", "static", "virtual", "void", "int",
                "char", "bool", "true", "false", "if", "else", "while", "for",
                "do", "return", "switch", "case", "break", "continue", "goto",
                "try", "catch", "throw", "auto", "enum", "friend", "inline",
                "using", "typedef", "extern", "sizeof", "alignof", "decltype",
                "concept", "requires", "and", "or", "not", "xor"}


@dataclass
class FieldType:
    kind: str
    name: str
    is_node: bool


@dataclass
class Field:
    name: str
    type: FieldType
    key: str
    flatten: bool = False

    @property
    def cpp_name(self):
        return self.name + "_" if self.name in CPP_KEYWORDS else self.name


@dataclass
class Record:
    name: str
    fields: List[Field]
    tag: Optional[str]
    json: bool = True
    span_rule: Optional[Tuple] = None

    def field(self, name):
        for f in self.fields:
            if f.name == name:
                return f
        raise KeyError(name)

    @property
    def has_span_field(self):
        return any(f.name == "span" and f.type.name == "SourceSpan" and f.type.kind == "scalar"
                   for f in self.fields)


@dataclass
class Variant:
    name: str
    type: FieldType


@dataclass
class Union:
    name: str
    variants: List[Variant]
    default: int = 0


@dataclass
class Enum:
    name: str
    json: List[str]


@dataclass
class Model:
    enums: List[Enum] = field(default_factory=list)
    records: List[Record] = field(default_factory=list)
    unions: List[Union] = field(default_factory=list)
    by_name: dict = field(default_factory=dict)

    def is_node(self, name):
        return isinstance(self.by_name.get(name), (Record, Union))

    def is_union(self, name):
        return isinstance(self.by_name.get(name), Union)

    def is_record(self, name):
        return isinstance(self.by_name.get(name), Record)

    def is_enum(self, name):
        return isinstance(self.by_name.get(name), Enum)


class SchemaError(Exception):
    pass


def _camel(name):
    parts = name.split("_")
    return parts[0] + "".join(p[:1].upper() + p[1:] for p in parts[1:])


_KINDS = {
    ("box",): "box", ("opt",): "opt", ("opt", "box"): "opt_box", ("list",): "list",
    ("list", "opt"): "list_opt", ("list", "box"): "list_box", ("opt", "list"): "opt_list",
}


def _parse_type(words, where):
    mods, name = tuple(words[:-1]), words[-1]
    if not mods:
        return mods, name
    if mods not in _KINDS:
        raise SchemaError(f"{where}: unknown type form {' '.join(words)}")
    return mods, name


def default_path():
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "ast.schema")


def load(path=None):
    """Reads the schema and returns the checked Model."""
    path = path or default_path()
    model = Model()
    pending = []  # (owner, index, mods, name, where)
    current = None
    with open(path, encoding="utf-8") as fh:
        lines = fh.read().split("\n")
    for lineno, raw in enumerate(lines, 1):
        where = f"{os.path.basename(path)}:{lineno}"
        line = raw.split("#", 1)[0].rstrip() if not raw.lstrip().startswith("enum") else raw.rstrip()
        if not line.strip():
            continue
        if not line.startswith(" "):
            current = None
            words = line.split()
            if words[0] == "enum":
                m = re.match(r"enum (\w+):\s*(.*)$", line)
                if not m:
                    raise SchemaError(f"{where}: bad enum")
                tokens = re.findall(r'"(?:[^"\\]|\\.)*"|true|false', m.group(2))
                decl = Enum(m.group(1), tokens)
            elif words[0] == "record":
                name = words[1]
                tag, js = None, True
                rest = line.split(None, 2)[2] if len(words) > 2 else ""
                if rest == "untagged":
                    tag = None
                elif rest == "nojson":
                    js = False
                else:
                    m = re.fullmatch(r'"([^"]+)"', rest)
                    if not m:
                        raise SchemaError(f"{where}: record needs a tag, untagged or nojson")
                    tag = m.group(1)
                decl = current = Record(name, [], tag, js)
            elif words[0] == "union":
                decl = current = Union(words[1], [])
                for w in words[2:]:
                    if w.startswith("default="):
                        current._default_name = w[len("default="):]
                    else:
                        raise SchemaError(f"{where}: unknown union option {w}")
            else:
                raise SchemaError(f"{where}: unknown declaration {words[0]}")
            if decl.name in model.by_name:
                raise SchemaError(f"{where}: {decl.name} declared twice")
            model.by_name[decl.name] = decl
            {Enum: model.enums, Record: model.records, Union: model.unions}[type(decl)].append(decl)
            continue
        if current is None:
            raise SchemaError(f"{where}: indented line outside a record or union")
        words = line.split()
        if isinstance(current, Record):
            if words[0].startswith("span="):
                rule = words[0][len("span="):]
                kind, _, args = rule.partition(":")
                current.span_rule = (kind,) + tuple(a for a in args.split(",") if a)
                continue
            flatten = False
            key = None
            if words[-1] == "flatten":
                flatten = True
                words = words[:-1]
            if words[-1].startswith('"'):
                key = words[-1].strip('"')
                words = words[:-1]
            fname = words[0]
            mods, tname = _parse_type(words[1:], where)
            f = Field(fname, None, key or _camel(fname), flatten)
            current.fields.append(f)
            pending.append((f, mods, tname, where))
        else:
            vname = words[0]
            mods, tname = _parse_type(words[1:], where)
            if mods not in ((), ("box",)):
                raise SchemaError(f"{where}: a variant holds T or box T")
            v = Variant(vname, None)
            current.variants.append(v)
            pending.append((v, mods, tname, where))

    for owner, mods, tname, where in pending:
        known = tname in model.by_name or tname in SCALARS
        if not known:
            raise SchemaError(f"{where}: unknown type {tname}")
        is_node = model.is_node(tname)
        kind = _KINDS[mods] if mods else ("node" if is_node else "scalar")
        if not is_node and kind not in ("scalar", "opt"):
            raise SchemaError(f"{where}: scalars are held by value or optional")
        owner.type = FieldType(kind, tname, is_node)

    for u in model.unions:
        names = [v.name for v in u.variants]
        if len(set(names)) != len(names):
            raise SchemaError(f"union {u.name}: duplicate variant")
        dname = getattr(u, "_default_name", None)
        if dname is not None:
            if dname not in names:
                raise SchemaError(f"union {u.name}: unknown default {dname}")
            u.default = names.index(dname)
            del u._default_name
    for r in model.records:
        if r.has_span_field:
            if r.span_rule:
                raise SchemaError(f"record {r.name}: span field and span rule")
        elif r.span_rule is None:
            raise SchemaError(f"record {r.name}: no span field and no span rule")
        else:
            for a in r.span_rule[1:]:
                r.field(a)
        for f in r.fields:
            if f.flatten and not (model.is_record(f.type.name) and f.type.kind in ("node", "box")):
                raise SchemaError(f"record {r.name}: only a record child can be flattened")
    return model


if __name__ == "__main__":
    m = load()
    print(f"{len(m.enums)} enums, {len(m.records)} records, {len(m.unions)} unions")

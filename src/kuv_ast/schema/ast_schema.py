"""Loader of the syntax-tree schema (ast.schema beside this file).

`load()` returns a `Model`, plain Python objects in declaration order:

  model.enums    list of Enum               in schema order
  model.records  list of Record             in schema order
  model.unions   list of Union              in schema order
  model.by_name  dict name -> Enum | Record | Union

  Enum(name, json, variants, tags)
    json       JSON token per variant, in variant order (e.g. '"=="', 'true')
    variants   ordered list of EnumVariant(name, text, json, prec,
               short_circuit); index = the C++ value
    tags       set of enum tags: "walked", "type", "debug" (see ast.schema)
  Record(name, fields, tag, json, span_rule, tags, scope)
    fields     ordered list of Field
    tag        the JSON "type" value, or None for an untagged object
    json       False when the node has no JSON form (Script)
    span_rule  None when the record has a `span` field; otherwise a tuple:
               ("field", f) the span of child f; ("cover", a, b) smallest start
               and largest end of a and b, context of a; ("fromto", a, b) start
               of a to end of b, context of a; ("custom",) written by hand
    tags       set of node tags: "type", "type_entry", "hygiene_eq"
    scope      the scope kind the node opens (a name), or None
  Field(name, type, key, flatten, walk_last, scope_body)
    name       the field name (`cpp_name` adds "_" to C++ keywords: class_)
    type       FieldType
    key        the JSON key
    flatten    True: the child's keys are written at the holder's level
    walk_last  True: walked after every other field of its record
    scope_body True: the field is the body of its record's scope (a block
               there does not open a scope of its own)
  Union(name, variants, default, json, tags)
    variants   ordered list of Variant(name, type); index = tag
    default    index of the variant a default-constructed value holds
    json       False when the union has no JSON form (Program)
    tags       set of node tags, as for records
  FieldType(kind, name, is_node)
    kind       one of "node", "box", "opt", "opt_box", "list", "list_opt",
               "list_box", "opt_list", "scalar"
               (T, box T, opt T, opt box T, list T, list opt T, list box T,
               opt list T, and a scalar held by value)
    name       the element type: a record or union name, or a scalar:
               SourceSpan, InternedStr, Text, bool, f64, BigIntValue, or
               an enum name (model.enums)
    is_node    True when name is a record or union; False for scalars and
               enums. An optional scalar has kind "opt" and is_node False.
  Variant payloads use FieldType with kind "node" or "box".

`model.is_node(name)`, `model.is_union(name)`, `model.is_enum(name)` answer
the obvious questions. The format is stable: tools may rely on every name
above.
"""

import json
import os
import re
from dataclasses import dataclass, field
from typing import List, Optional, Set, Tuple

SCALARS = {"SourceSpan", "InternedStr", "Text", "bool", "f64", "BigIntValue"}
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
    walk_last: bool = False
    scope_body: bool = False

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
    tags: Set[str] = field(default_factory=set)
    scope: Optional[str] = None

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
    json: bool = True
    tags: Set[str] = field(default_factory=set)
    scope: Optional[str] = None


@dataclass
class EnumVariant:
    name: str
    text: str
    json: str
    prec: Optional[int] = None
    short_circuit: bool = False


@dataclass
class Enum:
    name: str
    variants: List[EnumVariant] = field(default_factory=list)
    tags: Set[str] = field(default_factory=set)

    @property
    def json(self):
        return [v.json for v in self.variants]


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

    def tagged(self, tag):
        """Every declaration (enum, record or union) carrying `tag`, in schema order."""
        return [d for d in self.by_name.values() if tag in d.tags]


class SchemaError(Exception):
    pass


# Tags a declaration may carry after its name (see ast.schema).
NODE_TAGS = {"type", "type_entry", "hygiene_eq"}
ENUM_TAGS = {"type", "walked", "debug"}
FIELD_OPTIONS = {"flatten", "walk_last", "scope_body"}


def _camel(name):
    parts = name.split("_")
    return parts[0] + "".join(p[:1].upper() + p[1:] for p in parts[1:])


_KINDS = {
    ("box",): "box", ("opt",): "opt", ("opt", "box"): "opt_box", ("list",): "list",
    ("list", "opt"): "list_opt", ("list", "box"): "list_box", ("opt", "list"): "opt_list",
}


def _parse_type(words, where):
    if not words:
        raise SchemaError(f"{where}: missing type")
    mods, name = tuple(words[:-1]), words[-1]
    if not mods:
        return mods, name
    if mods not in _KINDS:
        raise SchemaError(f"{where}: unknown type form {' '.join(words)}")
    return mods, name


_WORD = re.compile(r'"(?:[^"\\]|\\.)*"|[^\s"#]+|#|"')


def _words(line, where):
    """Splits a line into words; a quoted string is one word (quotes kept) and
    a `#` outside quotes starts a comment."""
    out = []
    for m in _WORD.finditer(line):
        if m.group(0) == "#":
            break
        if m.group(0) == '"':
            raise SchemaError(f"{where}: unterminated string")
        out.append(m.group(0))
    return out


def _unquote(word, where):
    if not (len(word) >= 2 and word[0] == '"' and word[-1] == '"'):
        raise SchemaError(f"{where}: expected a quoted text, found {word}")
    return json.loads(word)


def _decl_tags(decl, words, allowed, where):
    for w in words:
        if w.startswith("scope="):
            if not isinstance(decl, (Record, Union)) or not w[len("scope="):].isidentifier():
                raise SchemaError(f"{where}: bad scope tag {w}")
            decl.scope = w[len("scope="):]
        elif w in allowed:
            decl.tags.add(w)
        else:
            raise SchemaError(f"{where}: unknown tag {w}")


def _enum_variant(words, where):
    if len(words) < 2:
        raise SchemaError(f"{where}: an enum variant needs a name and a text")
    name, text = words[0], _unquote(words[1], where)
    v = EnumVariant(name, text, json.dumps(text))
    for w in words[2:]:
        if w.startswith("json="):
            token = w[len("json="):]
            try:
                json.loads(token)
            except ValueError:
                raise SchemaError(f"{where}: json= needs a JSON token, found {token}")
            v.json = token
        elif w.startswith("prec="):
            if not w[len("prec="):].isdigit():
                raise SchemaError(f"{where}: bad precedence {w}")
            v.prec = int(w[len("prec="):])
        elif w == "short_circuit":
            v.short_circuit = True
        else:
            raise SchemaError(f"{where}: unknown variant option {w}")
    return v


def default_path():
    return os.path.join(os.path.dirname(os.path.abspath(__file__)), "ast.schema")


def load(path=None):
    """Reads the schema and returns the checked Model."""
    path = path or default_path()
    model = Model()
    pending = []  # (owner, mods, name, where)
    current = None
    with open(path, encoding="utf-8") as fh:
        lines = fh.read().split("\n")
    for lineno, raw in enumerate(lines, 1):
        where = f"{os.path.basename(path)}:{lineno}"
        words = _words(raw, where)
        if not words:
            continue
        if not raw.startswith(" "):
            current = None
            if words[0] == "enum":
                if len(words) < 2 or not words[1].isidentifier():
                    raise SchemaError(f"{where}: bad enum")
                decl = current = Enum(words[1])
                _decl_tags(decl, words[2:], ENUM_TAGS, where)
            elif words[0] == "record":
                if len(words) < 3:
                    raise SchemaError(f"{where}: record needs a tag, untagged or nojson")
                tag, js = None, True
                if words[2] == "untagged":
                    tag = None
                elif words[2] == "nojson":
                    js = False
                elif words[2].startswith('"'):
                    tag = _unquote(words[2], where)
                else:
                    raise SchemaError(f"{where}: record needs a tag, untagged or nojson")
                decl = current = Record(words[1], [], tag, js)
                _decl_tags(decl, words[3:], NODE_TAGS, where)
            elif words[0] == "union":
                decl = current = Union(words[1], [])
                rest = []
                for w in words[2:]:
                    if w.startswith("default="):
                        current._default_name = w[len("default="):]
                    elif w == "nojson":
                        current.json = False
                    else:
                        rest.append(w)
                _decl_tags(decl, rest, NODE_TAGS, where)
            else:
                raise SchemaError(f"{where}: unknown declaration {words[0]}")
            if decl.name in model.by_name:
                raise SchemaError(f"{where}: {decl.name} declared twice")
            model.by_name[decl.name] = decl
            {Enum: model.enums, Record: model.records, Union: model.unions}[type(decl)].append(decl)
            continue
        if current is None:
            raise SchemaError(f"{where}: indented line outside a declaration")
        if isinstance(current, Enum):
            current.variants.append(_enum_variant(words, where))
        elif isinstance(current, Record):
            if words[0].startswith("span="):
                rule = words[0][len("span="):]
                kind, _, args = rule.partition(":")
                current.span_rule = (kind,) + tuple(a for a in args.split(",") if a)
                continue
            opts = set()
            key = None
            while words[-1] in FIELD_OPTIONS or words[-1].startswith('"'):
                if words[-1].startswith('"'):
                    if key is not None:
                        raise SchemaError(f"{where}: two keys")
                    key = _unquote(words[-1], where)
                else:
                    opts.add(words[-1])
                words = words[:-1]
            fname = words[0]
            mods, tname = _parse_type(words[1:], where)
            f = Field(fname, None, key or _camel(fname), "flatten" in opts,
                      "walk_last" in opts, "scope_body" in opts)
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

    for e in model.enums:
        _check_enum(e)
    for u in model.unions:
        names = [v.name for v in u.variants]
        if len(set(names)) != len(names):
            raise SchemaError(f"union {u.name}: duplicate variant")
        if u.scope:
            raise SchemaError(f"union {u.name}: only a record opens a scope")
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
            if f.scope_body and not r.scope:
                raise SchemaError(f"record {r.name}: scope_body on {f.name}, but the record opens no scope")
        if len([f for f in r.fields if f.scope_body]) > 1:
            raise SchemaError(f"record {r.name}: more than one scope body")
        if "hygiene_eq" in r.tags and not (r.has_span_field and r.field("span").type.kind == "scalar"):
            raise SchemaError(f"record {r.name}: hygiene_eq needs a span field")
    return model


def _check_enum(e):
    where = f"enum {e.name}"
    if not e.variants:
        raise SchemaError(f"{where}: no variants")
    if len(e.variants) > 256:
        raise SchemaError(f"{where}: more variants than one byte holds")
    for attr in ("name", "text"):
        values = [getattr(v, attr) for v in e.variants]
        if len(set(values)) != len(values):
            raise SchemaError(f"{where}: duplicate variant {attr}")
    precs = [v.prec for v in e.variants]
    if any(p is not None for p in precs) and any(p is None for p in precs):
        raise SchemaError(f"{where}: a precedence on some variants but not all")


if __name__ == "__main__":
    m = load()
    print(f"{len(m.enums)} enums, {len(m.records)} records, {len(m.unions)} unions")

// The construction rule of the syntax tree: a node is built with designated
// initializers naming every field it sets (`IfStmt{.span = sp, .test = ...}`),
// and the fields it leaves out take their defaults (false, empty, absent).
// Positional construction would let a reordered or added field, many of them
// bools, shift values silently, so the compiler rejects it.
//
// Every generated record starts with a member of type NamedInit<Record>:
// positional braces or parentheses give their first value to that member,
// which has no conversion from anything, and an explicit `{}` for it cannot
// reach its explicit, private default constructor. Designated initializers
// skip it and leave it to its default member initializer, which the record
// itself may run. The member is empty and [[no_unique_address]], so the
// record's size and layout do not change; each record has its own marker
// type so that a record whose first field is another record can still place
// both markers at the same address.
#pragma once

namespace kuv_ast::detail {

template <class Record>
class NamedInit {
  friend Record;
  explicit NamedInit() = default;
};

}  // namespace kuv_ast::detail

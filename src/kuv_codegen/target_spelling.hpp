// How a target spells the forms the shared printers write for both: one
// record, each field with its default and what it decides. A default is the
// form as the dialect itself writes it (and a comment prints where it
// stands), so each target's `Emitter::kSpelling` names only where its
// language departs from it, and the shared printers read
// `Derived::kSpelling.<field>`.
#pragma once

#include <cstdint>
#include <string_view>

#include "kuv_codegen/printer_helpers.hpp"

namespace kuv_codegen {

// The keyword types a target spells its own way.
struct KeywordTypeNames {
  std::string_view unknown = "unknown";
  std::string_view number = "number";
  std::string_view boolean = "boolean";
  std::string_view void_type = "void";
  std::string_view null = "null";
};

struct TargetSpelling {
  // Whether a multi-line list that opts out of its closing line break ends
  // right after its last element, whatever else its format asks for (else it
  // closes as a list that keeps source lines or pads its brackets would).
  bool bare_close_without_trailing_new_line = false;
  // The word that opens a do-while loop.
  std::string_view do_while_keyword = "do";
  // The word that opens a try statement.
  std::string_view try_keyword = "try";
  // What a non-null assertion prints after its operand.
  std::string_view non_null_operator = "!";
  // The word of a type cast.
  std::string_view cast_keyword = "as";
  // Whether export and import-equals declarations print the comments before
  // them.
  bool comments_before_module_decls = true;
  // What an array type prints before and after its element type.
  std::string_view array_type_open = "";
  std::string_view array_type_close = "[]";
  // The list format of a tuple type's elements.
  uint32_t tuple_type_format = kTsCommaList;
  // `this` as a type.
  std::string_view this_keyword = "this";
  // The word that opens an interface declaration.
  std::string_view interface_keyword = "interface";
  // The keyword types the target spells its own way.
  KeywordTypeNames keyword_type_names = {};
  // Whether a function declaration's type parameters stand before its name.
  bool type_params_before_fn_name = false;
  // Whether a parameter property prints the comments before its parameter.
  bool comments_before_param_prop_pattern = true;
  // What a call of the superclass's constructor prints after `super`.
  std::string_view super_call_suffix = "";
  // Whether accessor signatures print the comments before them.
  bool comments_before_accessor_signatures = true;
  // Whether a qualified name prints the comments before it.
  bool comments_before_qualified_names = true;
  // The word that opens a constructor.
  std::string_view constructor_keyword = "constructor";
  // What opens and closes an array literal.
  std::string_view array_lit_open = "[";
  std::string_view array_lit_close = "]";
  // Whether a constructor type keeps its "abstract".
  bool abstract_constructor_types = true;
  // Whether the comments after each member of a type body, and before its
  // closing brace, print.
  bool comments_inside_type_bodies = true;
};

}  // namespace kuv_codegen

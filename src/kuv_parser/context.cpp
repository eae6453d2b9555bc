// The reserved-word tests of the parse context over interned texts (the test
// over word tokens lives with the token types).
#include "kuv_parser/context.hpp"

#include "kuv_parser/known_words.hpp"

namespace kuv_parser {

bool Context::is_strict_mode_reserved(const InternedStr& text) {
  return reserved_class(text) == ReservedClass::Strict;
}

bool Context::is_reserved_word(const InternedStr& text) const {
  switch (reserved_class(text)) {
    case ReservedClass::None:
      return false;
    case ReservedClass::Always:
      return true;
    case ReservedClass::Strict:
    case ReservedClass::Let:
      return strict;
    case ReservedClass::Yield:
      return in_generator || strict;
    case ReservedClass::Await:
      return in_async || module;
  }
  return false;
}

}  // namespace kuv_parser

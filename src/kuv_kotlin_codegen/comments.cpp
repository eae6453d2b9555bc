#include "kuv_kotlin_codegen/emitter.hpp"

// Comments: the store hands each one out once (taking removes it), so a
// comment asked for by several nested printers is written by the first.
namespace kuv_kotlin_codegen {

// The printers both emitters share.
#include "kuv_utils/printer_comments.inc"

}  // namespace kuv_kotlin_codegen

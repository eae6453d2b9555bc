// The kinds of scope the tree's nodes open, one list for every pass that
// keeps names per scope (the resolver, the rename analysis, the shaker's
// usage walk): each pass tells only the kinds it treats apart.
//
// The kinds and the nodes that open them come from the schema's scope tags:
//   Function     Function (function declarations and expressions, methods),
//                object-literal getters and setters
//   Arrow        ArrowExpr
//   Constructor  Constructor
//   Class        Class (class declarations and expressions)
//   StaticBlock  StaticBlock
//   Catch        CatchClause
//   For          ForStmt, ForInStmt, ForOfStmt
//   Block        BlockStmt
//   Namespace    TsModuleBlock (a namespace's or module declaration's body)
#pragma once

#include "kuv_visit/scope_gen.hpp"

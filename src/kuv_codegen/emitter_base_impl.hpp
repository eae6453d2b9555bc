// Every member definition of `EmitterBase`, for the translation unit of each
// target that instantiates it.
#pragma once

#include "kuv_codegen/base_class.hpp"
#include "kuv_codegen/base_comments.hpp"
#include "kuv_codegen/base_decl.hpp"
#include "kuv_codegen/base_expr.hpp"
#include "kuv_codegen/base_fn.hpp"
#include "kuv_codegen/base_jsx.hpp"
#include "kuv_codegen/base_list.hpp"
#include "kuv_codegen/base_lit.hpp"
#include "kuv_codegen/base_module.hpp"
#include "kuv_codegen/base_object.hpp"
#include "kuv_codegen/base_pat.hpp"
#include "kuv_codegen/base_stmt.hpp"
#include "kuv_codegen/base_typescript.hpp"
#include "kuv_codegen/emitter_base.hpp"

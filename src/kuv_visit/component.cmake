# The visitor interfaces are generated at build time from the syntax tree's
# schema, so a field added there reaches every default walk.
set(_kuv_visit_gen_dir ${KUV_GENERATED_DIR}/kuv_visit)
set(_kuv_visit_gen_headers
  ${_kuv_visit_gen_dir}/visit_gen.hpp
  ${_kuv_visit_gen_dir}/visit_mut_gen.hpp
  ${_kuv_visit_gen_dir}/fold_gen.hpp
  ${_kuv_visit_gen_dir}/skip_gen.hpp
  ${_kuv_visit_gen_dir}/combinators_gen.hpp
  ${_kuv_visit_gen_dir}/scope_gen.hpp)
set(_kuv_visit_schema_files
  ${PROJECT_SOURCE_DIR}/src/kuv_ast/schema/ast.schema
  ${PROJECT_SOURCE_DIR}/src/kuv_ast/schema/ast_schema.py)
add_custom_command(
  OUTPUT ${_kuv_visit_gen_headers}
  COMMAND Python3::Interpreter ${CMAKE_CURRENT_LIST_DIR}/gen_visit.py ${_kuv_visit_gen_dir}
  DEPENDS ${CMAKE_CURRENT_LIST_DIR}/gen_visit.py ${CMAKE_CURRENT_LIST_DIR}/skip_sets.txt
          ${_kuv_visit_schema_files}
  COMMENT "Generating the visitor interfaces"
  VERBATIM)
add_custom_target(kuv_visit_generated DEPENDS ${_kuv_visit_gen_headers})
add_dependencies(${KUV_TARGET} kuv_visit_generated)
target_sources(${KUV_TARGET} PRIVATE ${_kuv_visit_gen_headers})

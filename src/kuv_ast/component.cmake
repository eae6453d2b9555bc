# The operator enumerations, the node types, copy, equality, spans and JSON
# writer are generated from the schema at build time.
set(_kuv_ast_schema ${CMAKE_CURRENT_LIST_DIR}/schema)
set(_kuv_ast_gen ${KUV_GENERATED_DIR}/kuv_ast)
set(_kuv_ast_outputs
  ${_kuv_ast_gen}/operators_gen.hpp ${_kuv_ast_gen}/nodes.hpp ${_kuv_ast_gen}/nodes.cpp
  ${_kuv_ast_gen}/json.cpp)
if(KUV_PROFILE_STAGE)
  # The profile stage compiles the files the main build generated, at the
  # same paths, so that the profile it records matches the main build's code.
  set_source_files_properties(${_kuv_ast_outputs} PROPERTIES GENERATED ON)
else()
  add_custom_command(
    OUTPUT ${_kuv_ast_outputs}
    COMMAND Python3::Interpreter ${_kuv_ast_schema}/gen_ast.py ${_kuv_ast_gen}
    DEPENDS ${_kuv_ast_schema}/gen_ast.py ${_kuv_ast_schema}/ast_schema.py ${_kuv_ast_schema}/ast.schema
    COMMENT "Generating the syntax tree from its schema"
    VERBATIM)
  add_custom_target(kuv_ast_generated DEPENDS ${_kuv_ast_outputs})
endif()
target_sources(${KUV_TARGET} PRIVATE ${_kuv_ast_outputs})

# The operator enumerations, the node types, copy, equality, spans and JSON
# writer are generated from the schema at build time.
set(_kuv_ast_schema ${CMAKE_CURRENT_LIST_DIR}/schema)
set(_kuv_ast_gen ${PROJECT_BINARY_DIR}/generated/kuv_ast)
add_custom_command(
  OUTPUT ${_kuv_ast_gen}/operators_gen.hpp ${_kuv_ast_gen}/nodes.hpp ${_kuv_ast_gen}/nodes.cpp ${_kuv_ast_gen}/json.cpp
  COMMAND Python3::Interpreter ${_kuv_ast_schema}/gen_ast.py ${_kuv_ast_gen}
  DEPENDS ${_kuv_ast_schema}/gen_ast.py ${_kuv_ast_schema}/ast_schema.py ${_kuv_ast_schema}/ast.schema
  COMMENT "Generating the syntax tree from its schema"
  VERBATIM)
target_sources(${KUV_TARGET} PRIVATE
  ${_kuv_ast_gen}/operators_gen.hpp ${_kuv_ast_gen}/nodes.hpp ${_kuv_ast_gen}/nodes.cpp ${_kuv_ast_gen}/json.cpp)

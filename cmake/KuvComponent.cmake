# kuv_component(<name> [DEPS <component>...] [LIBS <library>...])
# A static library from every .cpp under src/<name>; headers are included as
# "<name>/<file>.hpp" from src/. A component may add generated sources by
# providing src/<name>/component.cmake, which runs with KUV_TARGET set.
#
# DEPS are recorded, not linked: kuv_link_components(), called once after the
# last declaration, links them, so components may be declared in any order. A
# component may be declared before its folder exists: it builds nothing, and a
# dependency on it is accepted and left unlinked until the folder appears.
# LIBS (libraries that are not components) are linked at once.
function(kuv_component name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  _kuv_before_linking("kuv_component(${name})")
  get_property(declared GLOBAL PROPERTY KUV_DECLARED_COMPONENTS)
  if(name IN_LIST declared)
    message(FATAL_ERROR "kuv_component(${name}) is declared twice")
  endif()
  set_property(GLOBAL APPEND PROPERTY KUV_DECLARED_COMPONENTS ${name})
  set_property(GLOBAL PROPERTY KUV_DEPS_${name} ${ARG_DEPS})
  set(dir ${PROJECT_SOURCE_DIR}/src/${name})
  if(NOT EXISTS ${dir})
    return()
  endif()
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(sources)
    add_library(${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    # Headers only: nothing to compile, only what users include and link.
    add_library(${name} INTERFACE)
    set(scope INTERFACE)
  endif()
  target_include_directories(${name} ${scope} ${PROJECT_SOURCE_DIR}/src ${KUV_GENERATED_DIR})
  target_link_libraries(${name} ${scope} Threads::Threads ${ARG_LIBS})
  set(KUV_TARGET ${name})
  if(EXISTS ${dir}/component.cmake)
    include(${dir}/component.cmake)
  endif()
  # The components that are built, in declaration order.
  set_property(GLOBAL APPEND PROPERTY KUV_COMPONENTS ${name})
endfunction()

# kuv_test_links(<component> <link>... [TEST_HELPERS <component>...])
# Extra links of <component>'s test executable (<component>_tests, which
# always links <component> itself): components, linked like DEPS, and
# imported targets such as ICU::uc. TEST_HELPERS puts the named components'
# test folders on its include path, for the helpers their suites define.
# Applied by kuv_link_components(); nothing happens when <component> has no
# test executable.
function(kuv_test_links component)
  cmake_parse_arguments(ARG "" "" "TEST_HELPERS" ${ARGN})
  _kuv_before_linking("kuv_test_links(${component})")
  set_property(GLOBAL APPEND PROPERTY KUV_TESTS_WITH_LINKS ${component})
  set_property(GLOBAL APPEND PROPERTY KUV_TEST_LINKS_${component} ${ARG_UNPARSED_ARGUMENTS})
  set_property(GLOBAL APPEND PROPERTY KUV_TEST_HELPERS_${component} ${ARG_TEST_HELPERS})
endfunction()

# kuv_layering_folder(<folder> [TARGET <target>])
# src/<folder> holds sources that are not a component's: the layering check
# holds their includes to the components that <target> links. Without a
# target (not built in this configuration) the folder goes unchecked.
function(kuv_layering_folder folder)
  cmake_parse_arguments(ARG "" "TARGET" "" ${ARGN})
  _kuv_before_linking("kuv_layering_folder(${folder})")
  set_property(GLOBAL APPEND PROPERTY KUV_LAYERING_FOLDERS ${folder})
  set_property(GLOBAL PROPERTY KUV_LAYERING_TARGET_${folder} ${ARG_TARGET})
endfunction()

# kuv_link_components()
# Once every component, test link and layering folder is declared: links each
# component to its DEPS and each test executable to its extra links, and
# writes the resulting graph (the components' links and the test executables'
# extra component links) to <build>/kuv_layering.graph for the layering
# check. A name that is not a declared component stops configuration.
function(kuv_link_components)
  _kuv_before_linking("kuv_link_components()")
  set_property(GLOBAL PROPERTY KUV_COMPONENTS_LINKED ON)
  get_property(declared GLOBAL PROPERTY KUV_DECLARED_COMPONENTS)
  get_property(built GLOBAL PROPERTY KUV_COMPONENTS)
  set(graph "# Written by kuv_link_components(): what each folder of src/ links, and the\n# extra component links of each test executable.\n")

  foreach(name IN LISTS declared)
    get_property(deps GLOBAL PROPERTY KUV_DEPS_${name})
    _kuv_built_components(linked "kuv_component(${name}) depends on" ${deps})
    if(name IN_LIST built)
      if(linked)
        get_target_property(type ${name} TYPE)
        if(type STREQUAL "INTERFACE_LIBRARY")
          target_link_libraries(${name} INTERFACE ${linked})
        else()
          target_link_libraries(${name} PUBLIC ${linked})
        endif()
      endif()
      _kuv_graph_line(graph ${name} ${linked})
    endif()
  endforeach()

  get_property(tested GLOBAL PROPERTY KUV_TESTS_WITH_LINKS)
  list(REMOVE_DUPLICATES tested)
  foreach(name IN LISTS tested)
    get_property(links GLOBAL PROPERTY KUV_TEST_LINKS_${name})
    get_property(helpers GLOBAL PROPERTY KUV_TEST_HELPERS_${name})
    _kuv_built_components(ignored "kuv_test_links(${name}) names" ${name})
    # Imported targets (ICU::uc) pass through; the order of the links is kept.
    set(linked "")
    foreach(link IN LISTS links)
      if(link MATCHES "::")
        list(APPEND linked ${link})
      else()
        _kuv_built_components(component "kuv_test_links(${name}) links" ${link})
        list(APPEND linked ${component})
      endif()
    endforeach()
    _kuv_built_components(helpers "kuv_test_links(${name}) takes test helpers of" ${helpers})
    if(NOT TARGET ${name}_tests)
      continue()
    endif()
    if(linked)
      target_link_libraries(${name}_tests PRIVATE ${linked})
    endif()
    # The components among the links, for the check that suites link downward.
    set(linked_components "")
    foreach(link IN LISTS linked)
      if(NOT link MATCHES "::")
        list(APPEND linked_components ${link})
      endif()
    endforeach()
    if(linked_components)
      _kuv_graph_line(graph "tests ${name}" ${linked_components})
    endif()
    foreach(helper IN LISTS helpers)
      target_include_directories(${name}_tests PRIVATE ${PROJECT_SOURCE_DIR}/tests/${helper})
    endforeach()
  endforeach()

  get_property(folders GLOBAL PROPERTY KUV_LAYERING_FOLDERS)
  set(unchecked "")
  foreach(folder IN LISTS folders)
    get_property(target GLOBAL PROPERTY KUV_LAYERING_TARGET_${folder})
    if(NOT target)
      list(APPEND unchecked ${folder})
      continue()
    endif()
    get_target_property(links ${target} LINK_LIBRARIES)
    set(linked "")
    foreach(link IN LISTS links)
      if(link IN_LIST built)
        list(APPEND linked ${link})
      endif()
    endforeach()
    _kuv_graph_line(graph ${folder} ${linked})
  endforeach()
  if(unchecked)
    _kuv_graph_line(graph unchecked ${unchecked})
  endif()
  file(CONFIGURE OUTPUT ${PROJECT_BINARY_DIR}/kuv_layering.graph CONTENT "${graph}" @ONLY)
endfunction()

# Sets <out> to those of <names> that are built; a name that is not a
# declared component at all is an error, reported as "<what> <name>, ...".
function(_kuv_built_components out what)
  get_property(declared GLOBAL PROPERTY KUV_DECLARED_COMPONENTS)
  get_property(built GLOBAL PROPERTY KUV_COMPONENTS)
  set(result "")
  foreach(name IN LISTS ARGN)
    if(NOT name IN_LIST declared)
      message(SEND_ERROR "${what} ${name}, which is not a declared component")
    elseif(name IN_LIST built)
      list(APPEND result ${name})
    endif()
  endforeach()
  set(${out} ${result} PARENT_SCOPE)
endfunction()

# Appends "<name>: <item>..." to the graph text in <var>.
function(_kuv_graph_line var name)
  list(PREPEND ARGN "${name}:")
  list(JOIN ARGN " " line)
  set(${var} "${${var}}${line}\n" PARENT_SCOPE)
endfunction()

function(_kuv_before_linking what)
  get_property(linked GLOBAL PROPERTY KUV_COMPONENTS_LINKED)
  if(linked)
    message(FATAL_ERROR "${what} comes after kuv_link_components(), which has linked "
      "everything already")
  endif()
endfunction()

# vordo_library(NAME DIR [DEPS ...]): a static, position-independent library
# made of every .cpp in DIR; an interface library while DIR has none yet.
# vordo_library(NAME SOURCES FILES... [DEPS LIBS...]): the same of a list of
# files, for a layer that is not one folder (vordad's ground is its options,
# its log and errors/).
# Its includes are spelled from the root of its program's tree: driver/ for
# the driver's folders, server/ for vordad's, the top of the tree for the
# folders both link (base/, wire/).
function(vordo_library name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "SOURCES;DEPS")
  if(DEFINED arg_SOURCES OR DEFINED arg_DEPS)
    if(arg_UNPARSED_ARGUMENTS)
      message(FATAL_ERROR "vordo_library(${name}): ${arg_UNPARSED_ARGUMENTS} before SOURCES or DEPS")
    endif()
    set(srcs ${arg_SOURCES})
    set(deps ${arg_DEPS})
    if(NOT srcs)
      message(FATAL_ERROR "vordo_library(${name}): SOURCES names no file")
    endif()
    list(GET srcs 0 first)
    get_filename_component(dir ${first} DIRECTORY)
  else()
    set(deps ${arg_UNPARSED_ARGUMENTS})
    list(POP_FRONT deps dir)
    file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  endif()
  file(RELATIVE_PATH rel ${PROJECT_SOURCE_DIR} ${dir})
  string(REGEX MATCH "^(driver|server)" program "${rel}")
  if(program)
    set(root ${PROJECT_SOURCE_DIR}/${program})
  else()
    set(root ${PROJECT_SOURCE_DIR})
  endif()
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${root})
    target_link_libraries(${name} PUBLIC ${deps})
    vordo_link_check(${name})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${root})
    target_link_libraries(${name} INTERFACE ${deps})
  endif()
endfunction()

# vordo_link_check(LIB): links every object of the static library LIB, with
# only the libraries it declares, into a shared object that may leave no
# symbol undefined. A call upwards, into a layer LIB does not link, fails
# this link, whether or not a program's link line would happen to hide it.
function(vordo_link_check lib)
  # clang leaves a shared object's sanitizer runtime to the executable.
  if(VORDO_FUZZ)
    return()
  endif()
  add_library(${lib}_link_check SHARED ${PROJECT_SOURCE_DIR}/cmake/link_check.cpp)
  target_link_libraries(${lib}_link_check PRIVATE "$<LINK_LIBRARY:WHOLE_ARCHIVE,${lib}>")
  target_link_options(${lib}_link_check PRIVATE "LINKER:--no-undefined")
  set_target_properties(${lib}_link_check PROPERTIES LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/link_checks)
endfunction()

# vordo_test(NAME DIR LIBS...): one GoogleTest program of every *_test.cpp in
# DIR, registered with ctest under the label of its tier.
function(vordo_test name dir label)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  if(NOT srcs)
    return()
  endif()
  add_executable(${name} ${srcs})
  target_link_libraries(${name} PRIVATE ${ARGN} GTest::gtest GTest::gtest_main vordo_test_support)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES LABELS ${label} TIMEOUT 600)
endfunction()

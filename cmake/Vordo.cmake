# vordo_library(NAME DIR [DEPS ...]): a static, position-independent library
# made of every .cpp in DIR; an interface library while DIR has none yet.
function(vordo_library name dir)
  file(GLOB srcs CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(srcs)
    add_library(${name} STATIC ${srcs})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/driver)
    target_link_libraries(${name} PUBLIC ${ARGN})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR}/driver)
    target_link_libraries(${name} INTERFACE ${ARGN})
  endif()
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

# zelkor_sources(<variable> <dir> [<sub-folder>...])
#
# Every .cpp and .c directly in <dir> and in each of its named sub-folders.
function(zelkor_sources variable folder)
  set(patterns ${folder}/*.cpp ${folder}/*.c)
  foreach(sub ${ARGN})
    list(APPEND patterns ${folder}/${sub}/*.cpp ${folder}/${sub}/*.c)
  endforeach()
  file(GLOB sources CONFIGURE_DEPENDS ${patterns})
  set(${variable} ${sources} PARENT_SCOPE)
endfunction()

# zelkor_library(<name> FOLDER <dir> [WINGS <sub-folders>...] [DEPS <targets>...])
#
# One library per source folder, made of every .cpp directly in that folder
# and in its wings (sub-folders that sort a large folder by topic but are not
# libraries of their own), so that adding a source file needs no edit here.
# A folder without sources yet becomes an interface library that only
# carries its dependencies.
function(zelkor_library name)
  cmake_parse_arguments(ARG "" "FOLDER" "DEPS;WINGS" ${ARGN})
  zelkor_sources(sources ${ARG_FOLDER} ${ARG_WINGS})
  if(sources)
    add_library(${name} STATIC ${sources})
    target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    target_link_libraries(${name} PUBLIC ${ARG_DEPS})
  else()
    add_library(${name} INTERFACE)
    target_include_directories(${name} INTERFACE ${PROJECT_SOURCE_DIR} ${PROJECT_BINARY_DIR})
    target_link_libraries(${name} INTERFACE ${ARG_DEPS})
  endif()
endfunction()

# zelkor_test(<name> FOLDER <dir> [WINGS <sub-folders>...] DEPS <targets>...)
#
# One GoogleTest executable per test folder, made of every .cpp in it and in
# the wings that mirror its library's wings.
function(zelkor_test name)
  cmake_parse_arguments(ARG "" "FOLDER" "DEPS;WINGS" ${ARGN})
  zelkor_sources(sources ${ARG_FOLDER} ${ARG_WINGS})
  if(NOT sources)
    return()
  endif()
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gtest_main GTest::gmock)
  # Listing a sanitized binary's tests can take seconds on a busy machine;
  # the default 5 s limit would abort the whole run there.
  gtest_discover_tests(${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
                       WORKING_DIRECTORY ${PROJECT_SOURCE_DIR})
endfunction()

# One library per src/ folder, one test executable per tests/ folder.
# Sources are picked up from the folder itself, so adding a file needs no edit here.

set(CMAKE_AUTOMOC ON)

# mervane_add_library(<name> [DEPENDS <targets...>] [EXCLUDE <files...>] [EXCLUDE_DIR <folders...>])
# Builds every .cpp under the calling folder, but the excluded ones, into the static library
# mervane_<name>.
function(mervane_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE;EXCLUDE_DIR" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM sources ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  foreach(excluded ${ARG_EXCLUDE_DIR})
    list(FILTER sources EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${excluded}/")
  endforeach()
  list(FILTER sources INCLUDE REGEX "\\.cpp$")
  if(sources)
    add_library(mervane_${name} STATIC ${sources})
    set(scope PUBLIC)
  else()
    add_library(mervane_${name} INTERFACE)  # a folder that has no code yet
    set(scope INTERFACE)
  endif()
  target_include_directories(mervane_${name} ${scope}
      ${PROJECT_SOURCE_DIR}/src ${PROJECT_SOURCE_DIR} ${CMAKE_BINARY_DIR}/generated)
  target_link_libraries(mervane_${name} ${scope} ${ARG_DEPENDS})
endfunction()

# mervane_add_test(<name> [DEPENDS <targets...>])
# Builds every .cpp under the calling folder into test_<name> and registers its cases with CTest,
# labelled <name> (ctest -L <name> runs one folder's tests).
function(mervane_add_test name)
  cmake_parse_arguments(ARG "" "" "DEPENDS" ${ARGN})
  file(GLOB_RECURSE sources CONFIGURE_DEPENDS
       ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  if(NOT sources)
    return()  # a folder that has no tests yet
  endif()
  add_executable(test_${name} ${sources})
  if(MERVANE_TSAN)
    target_sources(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/cmake/TsanClockLock.cpp)
  endif()
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_link_libraries(test_${name} PRIVATE ${ARG_DEPENDS} GTest::gtest GTest::gmock mervane_testsupport)
  gtest_discover_tests(test_${name} DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 60
                       PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen" TIMEOUT 300 LABELS ${name})
endfunction()

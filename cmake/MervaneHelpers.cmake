# One library per src/ folder, one test executable per tests/ folder.
# Sources are picked up from the folder itself, so adding a file needs no edit here.

set(CMAKE_AUTOMOC ON)

# The files under the calling folder that a target builds: every .cpp and .h but the EXCLUDE files
# and EXCLUDE_DIR folders, or only the ONLY files (a folder split into two targets).
macro(mervane_folder_sources out)
  if(ARG_ONLY)
    list(TRANSFORM ARG_ONLY PREPEND ${CMAKE_CURRENT_SOURCE_DIR}/ OUTPUT_VARIABLE ${out})
  else()
    file(GLOB_RECURSE ${out} CONFIGURE_DEPENDS
         ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp ${CMAKE_CURRENT_SOURCE_DIR}/*.h)
  endif()
  foreach(excluded ${ARG_EXCLUDE})
    list(REMOVE_ITEM ${out} ${CMAKE_CURRENT_SOURCE_DIR}/${excluded})
  endforeach()
  foreach(excluded ${ARG_EXCLUDE_DIR})
    list(FILTER ${out} EXCLUDE REGEX "^${CMAKE_CURRENT_SOURCE_DIR}/${excluded}/")
  endforeach()
endmacro()

# mervane_add_library(<name> [DEPENDS <targets...>] [EXCLUDE <files...>] [EXCLUDE_DIR <folders...>]
#                     [ONLY <files...>])
# Builds every .cpp under the calling folder, but the excluded ones (or only the ONLY ones), into the
# static library mervane_<name>.
function(mervane_add_library name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE;EXCLUDE_DIR;ONLY" ${ARGN})
  mervane_folder_sources(sources)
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

# mervane_add_test(<name> [DEPENDS <targets...>] [EXCLUDE <files...>] [ONLY <files...>])
# Builds every .cpp under the calling folder (but the excluded ones, or only the ONLY ones) into
# test_<name> and registers its cases with CTest, labelled <name> (ctest -L <name> runs them).
function(mervane_add_test name)
  cmake_parse_arguments(ARG "" "" "DEPENDS;EXCLUDE;ONLY" ${ARGN})
  mervane_folder_sources(sources)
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

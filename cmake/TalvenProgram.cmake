# talven_program_folder(LIBRARY lib PROGRAMS NAME... SOURCES file... TESTS file...)
#
# One folder of the suite: the static library of its program bodies (linking the shared
# conventions), one executable per deliverable built from <name in lower case>_main.cc, and the
# folder's test binary <folder>_test, which needs the executables for its end-to-end tests.
function(talven_program_folder)
  cmake_parse_arguments(ARG "" "LIBRARY" "PROGRAMS;SOURCES;TESTS" ${ARGN})
  add_library(${ARG_LIBRARY} STATIC ${ARG_SOURCES})
  target_link_libraries(${ARG_LIBRARY} PUBLIC talven_common)

  foreach(program ${ARG_PROGRAMS})
    string(TOLOWER ${program} source)
    add_executable(${program} ${source}_main.cc)
    target_link_libraries(${program} PRIVATE ${ARG_LIBRARY} talven_platform)
  endforeach()

  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  add_executable(${folder}_test ${ARG_TESTS})
  target_link_libraries(${folder}_test PRIVATE ${ARG_LIBRARY} talven_testing GTest::gtest_main)
  add_dependencies(${folder}_test ${ARG_PROGRAMS})
  gtest_discover_tests(${folder}_test)
endfunction()

# cmake -P: checks that the manual pages PAGES (separated by commas) in OUTPUT_DIR render without
# a warning from MAN and have every placeholder replaced. With SOURCE_DIR (and the other
# arguments of GenerateManual.cmake but EVERY_TARGET) it first writes them there with every
# printer target, also those the build at hand lacks.
string(REPLACE "," ";" PAGES "${PAGES}")
if(DEFINED SOURCE_DIR)
  set(EVERY_TARGET ON)
  include(${CMAKE_CURRENT_LIST_DIR}/GenerateManual.cmake)
endif()
set(ENV{LC_ALL} C.UTF-8)
set(ENV{MANWIDTH} 80)
foreach(page ${PAGES})
  execute_process(COMMAND ${MAN} --warnings -E UTF-8 -l ${OUTPUT_DIR}/${page}
                  OUTPUT_QUIET ERROR_VARIABLE warnings RESULT_VARIABLE status)
  if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
    message(FATAL_ERROR "${page}: ${warnings}")
  endif()
  file(READ ${OUTPUT_DIR}/${page} text)
  if(text MATCHES "@TALVEN_[A-Z_]*@")
    message(FATAL_ERROR "${page}: ${CMAKE_MATCH_0} is not replaced")
  endif()
endforeach()

# cmake -P: writes the manual pages from man/ (see cmake/Manual.cmake).
# Takes SOURCE_DIR, OUTPUT_DIR, PAGES, VERSION, DATE, HELP_PROGRAM (a built program whose --help
# lists the printer targets; ALL for pages with every target and setting, which a test checks)
# and GZIP.

if(HELP_PROGRAM STREQUAL "ALL")
  set(every_text ON)
else()
  execute_process(COMMAND ${HELP_PROGRAM} --help OUTPUT_VARIABLE help RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${HELP_PROGRAM} --help failed: ${status}")
  endif()
endif()

# The printer targets (man/targets/) and the settings (man/settings/) are one file each, which
# begins with the line
#   .\" listed when --help shows: TEXT
# and is put in the pages as @TALVEN_MAN_TARGETS@ or @TALVEN_MAN_SETTINGS@ only when the
# programs' --help shows TEXT. A setting may use the list of targets.
foreach(folder targets settings)
  file(GLOB files ${SOURCE_DIR}/${folder}/*.man)
  list(SORT files)
  string(TOUPPER "TALVEN_MAN_${folder}" variable)
  set(${variable} "")
  foreach(file ${files})
    file(READ ${file} text)
    if(NOT text MATCHES "^\\.\\\\\" listed when --help shows: ([^\n]*)\n")
      message(FATAL_ERROR "${file}: the first line must say when it is listed")
    endif()
    string(FIND "${help}" "${CMAKE_MATCH_1}" found)
    if(every_text OR NOT found EQUAL -1)
      string(CONFIGURE "${text}" text @ONLY)
      string(APPEND ${variable} "${text}")
    endif()
  endforeach()
endforeach()

set(TALVEN_VERSION ${VERSION})
set(TALVEN_DATE ${DATE})

# Shared text: man/include/NAME.man is @TALVEN_MAN_NAME@ in a page (upper case, - as _). A shared
# text may use the targets, the settings and the version.
file(GLOB include_files ${SOURCE_DIR}/include/*.man)
foreach(include_file ${include_files})
  get_filename_component(name ${include_file} NAME_WE)
  string(TOUPPER "TALVEN_MAN_${name}" variable)
  string(REPLACE "-" "_" variable ${variable})
  file(READ ${include_file} text)
  string(CONFIGURE "${text}" ${variable} @ONLY)
endforeach()

file(MAKE_DIRECTORY ${OUTPUT_DIR})
foreach(page ${PAGES})
  file(READ ${SOURCE_DIR}/${page}.in text)
  string(CONFIGURE "${text}" text @ONLY)
  file(WRITE ${OUTPUT_DIR}/${page} "${text}")
  # -n: no name or time stamp in the compressed file, so that the same sources give the same bytes.
  execute_process(COMMAND ${GZIP} -9n -c ${OUTPUT_DIR}/${page} OUTPUT_FILE ${OUTPUT_DIR}/${page}.gz
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "gzip ${page}: ${status}")
  endif()
endforeach()

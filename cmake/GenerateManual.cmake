# cmake -P: writes the manual pages from man/ (see cmake/Manual.cmake).
# Takes SOURCE_DIR, OUTPUT_DIR, PAGES, VERSION, DATE, TARGETS_PROGRAM (the built program that
# writes the list of printer targets), EVERY_TARGET (ON: pages with every target, also those the
# build lacks) and GZIP.

# The printer targets come from the table the programs use: TARGETS_PROGRAM writes their entries
# (with EVERY_TARGET, also those of a build without CUPS, which a test checks).
if(EVERY_TARGET)
  set(targets_arguments --every-target)
endif()
execute_process(COMMAND ${TARGETS_PROGRAM} ${targets_arguments} OUTPUT_VARIABLE TALVEN_MAN_TARGETS
                RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TARGETS_PROGRAM} failed: ${status}")
endif()

# The settings are one file each in man/settings/, listed in the order of their names as
# @TALVEN_MAN_SETTINGS@, and each alone as @TALVEN_MAN_SETTING_NAME@ (NN-name.man: NAME in upper
# case, - as _) for a page that reads only some; a setting may use the list of targets.
file(GLOB files ${SOURCE_DIR}/settings/*.man)
list(SORT files)
set(TALVEN_MAN_SETTINGS "")
foreach(file ${files})
  file(READ ${file} text)
  string(CONFIGURE "${text}" text @ONLY)
  string(APPEND TALVEN_MAN_SETTINGS "${text}")
  get_filename_component(name ${file} NAME_WE)
  string(REGEX REPLACE "^[0-9]+-" "" name ${name})
  string(TOUPPER "TALVEN_MAN_SETTING_${name}" variable)
  string(REPLACE "-" "_" variable ${variable})
  set(${variable} "${text}")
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

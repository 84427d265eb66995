# The manual pages: man/*.1.in and man/*.7.in, written in plain man macros, become the pages in
# BUILD/man/ (and their gzip -9n copies, which are installed) at build time by
# cmake/GenerateManual.cmake. Text that several pages share lives once in man/include/, the
# settings one file each in man/settings/. The printer targets' entries are rows of the table
# the programs use (platform/printers/printer_target.cc), written by talven_target_manual, so
# the pages describe exactly the targets this build has; the pages are written again when a file
# of man/ or that program changes.
set(TALVEN_MAN_SOURCE_DIR ${PROJECT_SOURCE_DIR}/man)
set(TALVEN_MAN_OUTPUT_DIR ${CMAKE_BINARY_DIR}/man)
file(GLOB TALVEN_MAN_SOURCES CONFIGURE_DEPENDS ${TALVEN_MAN_SOURCE_DIR}/*.in)
file(GLOB TALVEN_MAN_FRAGMENTS CONFIGURE_DEPENDS ${TALVEN_MAN_SOURCE_DIR}/include/*.man
     ${TALVEN_MAN_SOURCE_DIR}/settings/*.man)

set(TALVEN_MAN_PAGES "")
set(TALVEN_MAN_OUTPUTS "")
foreach(source ${TALVEN_MAN_SOURCES})
  get_filename_component(page ${source} NAME)
  string(REGEX REPLACE "\\.in$" "" page ${page})
  list(APPEND TALVEN_MAN_PAGES ${page})
  list(APPEND TALVEN_MAN_OUTPUTS ${TALVEN_MAN_OUTPUT_DIR}/${page} ${TALVEN_MAN_OUTPUT_DIR}/${page}.gz)
endforeach()

add_custom_command(
  OUTPUT ${TALVEN_MAN_OUTPUTS}
  COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${TALVEN_MAN_SOURCE_DIR}
          -DOUTPUT_DIR=${TALVEN_MAN_OUTPUT_DIR} "-DPAGES=${TALVEN_MAN_PAGES}"
          -DVERSION=${PROJECT_VERSION} -DDATE=${TALVEN_RELEASE_DATE}
          -DTARGETS_PROGRAM=$<TARGET_FILE:talven_target_manual> -DGZIP=${TALVEN_GZIP}
          -P ${CMAKE_CURRENT_LIST_DIR}/GenerateManual.cmake
  DEPENDS ${TALVEN_MAN_SOURCES} ${TALVEN_MAN_FRAGMENTS} talven_target_manual
          ${CMAKE_CURRENT_LIST_DIR}/GenerateManual.cmake
  COMMENT "Writing the manual pages"
  VERBATIM)
add_custom_target(talven_manual ALL DEPENDS ${TALVEN_MAN_OUTPUTS})

foreach(page ${TALVEN_MAN_PAGES})
  string(REGEX REPLACE ".*\\." "" section ${page})
  install(FILES ${TALVEN_MAN_OUTPUT_DIR}/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man${section})
endforeach()

# VELDRA1 is VELDRA5's 30-file build: one page describes both, found under either name.
file(MAKE_DIRECTORY ${TALVEN_MAN_OUTPUT_DIR}/links)
file(CREATE_LINK VELDRA5.1.gz ${TALVEN_MAN_OUTPUT_DIR}/links/VELDRA1.1.gz SYMBOLIC)
install(FILES ${TALVEN_MAN_OUTPUT_DIR}/links/VELDRA1.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# Every page renders without a warning from man and groff (needs man-db and groff-base); so does
# every page with all the printer targets, including those this build lacks.
find_program(TALVEN_MAN man)
if(TALVEN_MAN)
  foreach(page ${TALVEN_MAN_PAGES})
    add_test(NAME manual.${page}
             COMMAND ${CMAKE_COMMAND} -DOUTPUT_DIR=${TALVEN_MAN_OUTPUT_DIR} -DPAGES=${page}
                     -DMAN=${TALVEN_MAN} -P ${CMAKE_CURRENT_LIST_DIR}/CheckManual.cmake)
  endforeach()
  string(REPLACE ";" "," pages "${TALVEN_MAN_PAGES}")
  add_test(NAME manual.every_target
           COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${TALVEN_MAN_SOURCE_DIR}
                   -DOUTPUT_DIR=${CMAKE_BINARY_DIR}/man-every-target -DPAGES=${pages}
                   -DVERSION=${PROJECT_VERSION} -DDATE=${TALVEN_RELEASE_DATE} -DGZIP=${TALVEN_GZIP}
                   -DTARGETS_PROGRAM=$<TARGET_FILE:talven_target_manual> -DMAN=${TALVEN_MAN}
                   -P ${CMAKE_CURRENT_LIST_DIR}/CheckManual.cmake)
endif()

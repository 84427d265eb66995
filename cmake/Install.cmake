# Install rules (GNUInstallDirs): `cmake --install BUILD [--prefix DIR]`, DESTDIR=... as usual, and
# the Debian package of cmake/Packaging.cmake, which is built from these same rules.
#
#   bin/                     the ten programs and the three tools
#   share/man/man1, man7     the manual pages (cmake/Manual.cmake)
#   share/talven/            data the programs read at run time: whatever data/ holds but the map
#   /etc/xdg/talven/         the example font map, found there when the user has none of their
#                            own (the system's folder of $XDG_CONFIG_DIRS); a configuration file
#   share/doc/talven/        the user guides (the READMEs), the copyright and the changelog
#
# Nothing installed refers back to the source or the build tree.
include(GNUInstallDirs)

# Each deliverable once: the install rules, the manual pages and the version tests all use it.
set(TALVEN_INSTALLED_PROGRAMS
    VELDRA5 VELDRA1 KOVIN2 TARRIN SETUP MIRELA MIRELO VELDRA3 BOXFRAME FONTPICK)
set(TALVEN_INSTALLED_TOOLS talven-preview talven-dir talven-printers)

install(TARGETS ${TALVEN_INSTALLED_PROGRAMS} ${TALVEN_INSTALLED_TOOLS}
        RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

# Run-time data (whatever a program or a printer target reads from the installed share/talven/)
# belongs in the folder data/ at the top of the repository: all of it is installed as it stands,
# but for the example font map. That one goes where the programs and the preview look for the
# system's map, whatever the prefix: the first folder of XDG_CONFIG_DIRS, /etc/xdg, as a
# configuration file (the Debian package lists it in its conffiles, cmake/debian/conffiles), so
# that an administrator's changes survive an upgrade.
set(TALVEN_SYSTEM_FONT_MAP_DIR /etc/xdg/talven CACHE PATH "Where the example font map is installed")
install(DIRECTORY ${PROJECT_SOURCE_DIR}/data/ DESTINATION ${CMAKE_INSTALL_DATADIR}/talven
        PATTERN fonts.map EXCLUDE)
install(FILES ${PROJECT_SOURCE_DIR}/data/fonts.map DESTINATION ${TALVEN_SYSTEM_FONT_MAP_DIR})
# The same map as a system folder of the build tree, which scripts/run.sh adds to
# XDG_CONFIG_DIRS: programs started from the repository find it as the installed ones do.
configure_file(${PROJECT_SOURCE_DIR}/data/fonts.map ${CMAKE_BINARY_DIR}/xdg/talven/fonts.map
               COPYONLY)

# The user guides, in the folders they have in the repository so that their links still work.
foreach(guide README.md disklabel/README.md envelope/README.md cmdsend/README.md rulers/README.md
              setup/README.md platform/README.md tools/preview/README.md)
  if(EXISTS ${PROJECT_SOURCE_DIR}/${guide})
    get_filename_component(folder ${guide} DIRECTORY)
    install(FILES ${PROJECT_SOURCE_DIR}/${guide} DESTINATION ${CMAKE_INSTALL_DOCDIR}/${folder})
  endif()
endforeach()

# The copyright in Debian's machine-readable form, the changelog compressed as Debian wants it
# (gzip -9n: no name or time stamp, so the same sources give the same bytes), and LICENSE, which
# the programs' closing notice names as the file of the licence text.
set(TALVEN_MAINTAINER "TALVEN developers <talven@example.org>"
    CACHE STRING "The maintainer named in the Debian package and its changelog")
find_program(TALVEN_GZIP gzip REQUIRED)
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/changelog.in ${CMAKE_BINARY_DIR}/doc/changelog @ONLY)
add_custom_command(
  OUTPUT ${CMAKE_BINARY_DIR}/doc/changelog.gz
  COMMAND ${TALVEN_GZIP} -9nkf ${CMAKE_BINARY_DIR}/doc/changelog
  DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog
  COMMENT "Compressing the changelog")
add_custom_target(talven_changelog ALL DEPENDS ${CMAKE_BINARY_DIR}/doc/changelog.gz)
install(FILES ${PROJECT_SOURCE_DIR}/LICENSE ${CMAKE_CURRENT_LIST_DIR}/debian/copyright
              ${CMAKE_BINARY_DIR}/doc/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

include(${CMAKE_CURRENT_LIST_DIR}/Manual.cmake)

# Every program and tool answers --version with its name and the suite's version, then the
# copyright and the licence, and --help ends with the version line.
string(REPLACE "." "\\." version_pattern "${PROJECT_VERSION}")
foreach(program ${TALVEN_INSTALLED_PROGRAMS} ${TALVEN_INSTALLED_TOOLS})
  add_test(NAME version.${program} COMMAND ${program} --version)
  set_tests_properties(version.${program} PROPERTIES PASS_REGULAR_EXPRESSION
                       "^${program} \\(TALVEN VOLUME 1\\) ${version_pattern}\nCopyright \\(c\\) [0-9]+ The TALVEN Project\nLicense MIT: [^\n]+\n")
  add_test(NAME version.${program}.help COMMAND ${program} --help)
  set_tests_properties(version.${program}.help PROPERTIES PASS_REGULAR_EXPRESSION
                       "\n${program} \\(TALVEN VOLUME 1\\) ${version_pattern}\n$")
endforeach()

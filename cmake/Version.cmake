# The suite's version comes from project(VERSION) in the top CMakeLists.txt alone: the programs'
# --version and --help, the manual pages and the Debian package all take it from there.
#
# Where problems are reported (--help and the README's "Reporting problems"), and the year of the
# copyright that --version shows (as in LICENSE).
set(TALVEN_REPORT_ADDRESS "talven@example.org" CACHE STRING "Where users report problems")
set(TALVEN_COPYRIGHT_YEAR 2026)

# talven_version.h in the build tree holds it for the C++ sources (#include "talven_version.h").
configure_file(${CMAKE_CURRENT_LIST_DIR}/version.h.in ${CMAKE_BINARY_DIR}/generated/talven_version.h
               @ONLY)
include_directories(${CMAKE_BINARY_DIR}/generated)

# The date the manual pages carry; moved on with each release of the version above.
set(TALVEN_RELEASE_DATE "2026-12-24")

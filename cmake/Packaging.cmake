# The Debian package, built by CPack from the install rules of cmake/Install.cmake:
#   cmake --build BUILD && (cd BUILD && cpack)    ->  BUILD/talven_VERSION_ARCH.deb
# Depends is computed from the shared libraries the executables link (dpkg-shlibdeps, from
# dpkg-dev). libcups is not linked but loaded when a job goes to a CUPS queue, so it is only
# recommended, together with the fonts the preview and the drawing targets use.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME talven)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "The TALVEN Project")
set(CPACK_PACKAGE_CONTACT "${TALVEN_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "console programs for DeskJet-class printers")
# The extended description; CPack puts the summary above it and indents it as Debian wants.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "TALVEN VOLUME 1 is a suite of ten small interactive console programs that
drive an HP DeskJet-class printer with plain text and PCL escape sequences:
diskette labels (VELDRA5, VELDRA1), envelopes (KOVIN2), single commands
(TARRIN), setup files (SETUP), measuring rulers (MIRELA, MIRELO), label frames
(VELDRA3, BOXFRAME) and a font selector (FONTPICK).

talven-preview draws the pages the printer would print from the captured
bytes, as PNG or PDF; talven-dir writes a directory listing in the DOS layout
the label makers read.

The programs print to a file, a USB or parallel printer device, a network
printer's raw port or a CUPS queue.")

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# The example font map in /etc is a configuration file: dpkg keeps a changed copy on upgrade and
# removes it on purge.
configure_file(${CMAKE_CURRENT_LIST_DIR}/debian/conffiles.in ${CMAKE_BINARY_DIR}/debian/conffiles
               @ONLY)
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${CMAKE_BINARY_DIR}/debian/conffiles)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${TALVEN_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION text)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libcups2, libchafa0, fonts-dejavu-core")
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "cups-client")
# Files 0644 and programs 0755 owned by root, as Debian's policy wants them.
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
    GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

include(CPack)

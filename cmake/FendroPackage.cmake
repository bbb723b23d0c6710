# The Debian package: cpack -G DEB in a build tree makes fendro_<version>_<arch>.deb.
set(CPACK_PACKAGE_NAME fendro)
set(CPACK_PACKAGE_VENDOR "Fendro")
set(FENDRO_PACKAGE_CONTACT "Fendro maintainers <maintainers@users.noreply.c-seed-d2f4d303.example>"
    CACHE STRING "The package's maintainer, as \"Name <address>\"")
set(CPACK_PACKAGE_CONTACT "${FENDRO_PACKAGE_CONTACT}")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "file splitter and joiner with set checksums")
# Wrapped as the control file shows it; apt prints the lines as they are.
string(JOIN "\n" CPACK_PACKAGE_DESCRIPTION
  "Fendro cuts a file into numbered parts (name.001, name.002, ...) of a chosen"
  "size, joins such a set back into one file, and computes a 32-bit checksum of"
  "a file or of a whole set taken as one stream, so that a set can be compared"
  "with the file it came from. The parts are plain slices with no header."
  ""
  "This package holds the desktop window, fendro, and its command-line"
  "companion, fendro-cli, for scripts and servers.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
if(FENDRO_UI)
  # The window needs a platform plugin to show itself; Qt's GUI library only recommends one.
  set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
endif()

include(CPack)

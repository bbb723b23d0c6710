# The Windows packages, made from the install tree: the installer fendro-setup-VERSION.exe
# (NSIS, data/windows/fendro.nsi) and a portable fendro-VERSION-windows-x86_64.zip of the same
# files.   cmake --build build-win --target windows_packages
# They are the window's: fendro-cli.exe alone is one self-contained file.
if(NOT FENDRO_UI)
  return()
endif()
find_program(FENDRO_MAKENSIS makensis)
if(NOT FENDRO_MAKENSIS)
  message(STATUS "Windows: no makensis (Debian: nsis), so no installer target")
  return()
endif()

set(FENDRO_WINDOWS_ZIP ${CMAKE_BINARY_DIR}/fendro-${PROJECT_VERSION}-windows-x86_64.zip)
set(FENDRO_WINDOWS_SETUP ${CMAKE_BINARY_DIR}/fendro-setup-${PROJECT_VERSION}.exe)
add_custom_target(windows_packages
  COMMAND ${CMAKE_COMMAND}
          -DBUILD_DIR=${CMAKE_BINARY_DIR}
          -DSTAGE=${CMAKE_BINARY_DIR}/windows-stage
          -DNAME=fendro-${PROJECT_VERSION}
          -DVERSION=${PROJECT_VERSION}
          -DZIP=${FENDRO_WINDOWS_ZIP}
          -DSETUP=${FENDRO_WINDOWS_SETUP}
          -DMAKENSIS=${FENDRO_MAKENSIS}
          -DNSI=${PROJECT_SOURCE_DIR}/data/windows/fendro.nsi
          -DICON=${FENDRO_WINDOWS_ICON}
          -P ${CMAKE_CURRENT_LIST_DIR}/make-windows-packages.cmake
  BYPRODUCTS ${FENDRO_WINDOWS_ZIP} ${FENDRO_WINDOWS_SETUP}
  COMMENT "Making ${FENDRO_WINDOWS_ZIP} and ${FENDRO_WINDOWS_SETUP}"
  VERBATIM)
add_dependencies(windows_packages fendro fendro-cli fendro_icons)

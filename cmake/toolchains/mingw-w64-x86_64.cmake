# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake \
#         -DFENDRO_WINDOWS_LIBS="$(scripts/windows-libs)"
# FENDRO_WINDOWS_LIBS lists the install trees of the libraries Debian has no MinGW build of
# (Qt 6, gf-complete), which scripts/windows-libs builds from Debian's sources; without it
# the window is left out. How the runtime is linked is the project's choice (CMakeLists.txt).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FENDRO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FENDRO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FENDRO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${FENDRO_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FENDRO_MINGW_TRIPLET} ${FENDRO_WINDOWS_LIBS})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Checks that compile a test project see the same libraries.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES FENDRO_WINDOWS_LIBS)

# Qt's moc, rcc and uic come from the host's Qt of the same version.
if(NOT DEFINED QT_HOST_PATH)
  set(QT_HOST_PATH /usr)
endif()

# Tests run under Wine when it is there (ctest, and test discovery at test time).
find_program(FENDRO_WINE NAMES wine wine64)
if(FENDRO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FENDRO_WINE})
endif()

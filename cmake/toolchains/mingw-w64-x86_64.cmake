# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads):
#   cmake -S . -B build-win -G Ninja -DCMAKE_TOOLCHAIN_FILE=cmake/toolchains/mingw-w64-x86_64.cmake
# The runtime is linked in statically, so the .exe files run on a plain Windows.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(FENDRO_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${FENDRO_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${FENDRO_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${FENDRO_MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${FENDRO_MINGW_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

# Tests run under Wine when it is there (ctest, and test discovery at test time).
find_program(FENDRO_WINE NAMES wine wine64)
if(FENDRO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${FENDRO_WINE})
endif()

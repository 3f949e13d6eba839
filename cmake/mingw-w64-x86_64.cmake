# Cross build for 64-bit Windows with Debian's MinGW-w64 (posix threads):
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake
# The program links the GCC runtime, the C++ library and winpthread
# statically, so the .exe needs only the DLLs that come with Windows. Test
# programs of this build run under Wine (CTest's cross-compiling emulator).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(GPSDO_MINGW_PREFIX x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${GPSDO_MINGW_PREFIX}-gcc-posix)
set(CMAKE_CXX_COMPILER ${GPSDO_MINGW_PREFIX}-g++-posix)
set(CMAKE_RC_COMPILER ${GPSDO_MINGW_PREFIX}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${GPSDO_MINGW_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# -static also takes winpthread (std::thread, std::this_thread::sleep_for)
# from its static library instead of libwinpthread-1.dll.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")

find_program(GPSDO_WINE NAMES wine wine64)
if(GPSDO_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${GPSDO_WINE})
endif()

# Cross build for 64-bit Windows with Debian's mingw-w64 toolchain
# (g++-mingw-w64-x86-64-posix); the programs built run here under Wine.
#
#   cmake -S . -B build-windows -DCMAKE_TOOLCHAIN_FILE=cmake/x86_64-w64-mingw32.cmake \
#         -DCMAKE_FIND_ROOT_PATH=DIR
#
# DIR holds the target's own libraries beyond the C and C++ ones and zlib
# (GoogleTest), laid out as DIR/include, DIR/lib; scripts/test-windows.sh
# makes one. The posix flavour of the compiler is the one whose C++ library
# has std::thread. mingw-w64's long double is the x87 extended format, so the
# build takes the x87 arithmetic, as on x86 Linux.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)
set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

list(APPEND CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Every program carries its C and C++ runtime, winpthread and zlib inside,
# so the ZIP needs no DLL beside rays.exe and the tests run from the build
# folder as they are.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(ZLIB_USE_STATIC_LIBS ON)

# Test discovery and ctest run the target's programs under Wine, in a prefix
# of the build's own (never ~/.wine); scripts/wine-run.sh starts its server
# and services first, with their output in files.
if(NOT RAYS_WINEPREFIX)
  set(RAYS_WINEPREFIX ${CMAKE_BINARY_DIR}/wine-prefix)
endif()
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_CURRENT_LIST_DIR}/../scripts/wine-run.sh ${RAYS_WINEPREFIX})

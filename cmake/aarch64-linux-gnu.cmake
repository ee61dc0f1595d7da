# Cross build for 64-bit ARM Linux with Debian's toolchain
# (g++-aarch64-linux-gnu); the programs built run here under qemu-user.
#
#   cmake -S . -B build-aarch64 -DCMAKE_TOOLCHAIN_FILE=cmake/aarch64-linux-gnu.cmake \
#         -DRAYS_PLATFORM=OFF -DCMAKE_FIND_ROOT_PATH=DIR
#
# DIR holds the target's own libraries beyond the C and C++ ones (zlib,
# GoogleTest), laid out as on the target (DIR/usr/include,
# DIR/usr/lib/aarch64-linux-gnu, ...); scripts/test-aarch64.sh makes one.
# Its long double is IEEE quadruple precision, so the build takes the
# software extended arithmetic by itself.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Look for the target's headers, libraries and packages only in its own
# trees, never in the build machine's /usr; programs are the build machine's.
list(APPEND CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Test discovery and ctest run the target's programs through qemu; -L finds
# the target's dynamic loader and C library for a program not linked static.
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-aarch64 -L /usr/aarch64-linux-gnu)

# The settings of the Emscripten build (the web page), for every target in it.

# The program ends by throwing ProgramEnd; Emscripten turns C++ exceptions off by default.
add_compile_options(-fexceptions)
add_link_options(-fexceptions)

# Older Emscripten releases (Debian's 3.1.6) ship a libc++ 13 without std::bit_cast; their
# clang has the builtin to make it.
include(CheckCXXSourceCompiles)
set(CMAKE_REQUIRED_FLAGS -std=c++20)
check_cxx_source_compiles("
  #include <bit>
  int main() { return std::bit_cast<int>(1.0f) == 0; }" RAYS_HAS_BIT_CAST)
if(NOT RAYS_HAS_BIT_CAST)
  add_compile_options(-include ${CMAKE_CURRENT_LIST_DIR}/compat/bit_cast.h)
endif()
unset(CMAKE_REQUIRED_FLAGS)

# Boost.Multiprecision, for the software extended arithmetic, is header-only: the build
# machine's copy (Debian's libboost-dev) serves WebAssembly too. /usr/include itself must
# stay out of the search path, as its C headers are the build machine's, so the compiler
# gets a folder holding only boost/.
find_path(RAYS_BOOST_INCLUDE boost/multiprecision/cpp_bin_float.hpp
  PATHS /usr/include /usr/local/include NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(RAYS_BOOST_INCLUDE)
  file(MAKE_DIRECTORY ${CMAKE_BINARY_DIR}/boost-only)
  file(CREATE_LINK ${RAYS_BOOST_INCLUDE}/boost ${CMAKE_BINARY_DIR}/boost-only/boost SYMBOLIC)
  string(APPEND CMAKE_CXX_FLAGS " -isystem ${CMAKE_BINARY_DIR}/boost-only")
endif()

# The picture depends on every expression being worked out with a 64-bit
# significand and rounded to single only where a value is stored. Where long
# double is exactly that (the x87 extended format of x86 Linux) the program
# uses it; everywhere else it does the same format in software, through
# Boost.Multiprecision (header-only; Debian's libboost-dev), and draws the
# same picture, only slower.
option(RAYS_PORTABLE_NUMERICS
  "Do the extended arithmetic in software even where long double is the x87 format" OFF)

include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
  #include <limits>
  using L = std::numeric_limits<long double>;
  static_assert(L::digits == 64 && L::min_exponent == -16381 && L::max_exponent == 16384, \"\");
  int main() { return 0; }" RAYS_HAS_X87_LONG_DOUBLE)
if(NOT RAYS_HAS_X87_LONG_DOUBLE AND NOT RAYS_PORTABLE_NUMERICS)
  message(STATUS "long double is not the x87 extended format here: "
                 "using the software extended arithmetic (RAYS_PORTABLE_NUMERICS=ON)")
  set(RAYS_PORTABLE_NUMERICS ON CACHE BOOL
    "Do the extended arithmetic in software even where long double is the x87 format" FORCE)
endif()

# Boost.Multiprecision's headers, as the interface target rays_multiprecision:
# for the software arithmetic, and for the tests that hold it against the
# x87. Debian's compilers find /usr/include/boost by themselves, its cross
# compilers included (they search /usr/include last, after the target's own
# headers). Naming /usr/include with -isystem would put the build machine's C
# headers in front of the target's, so a directory is added only for a Boost
# the compiler cannot find on its own.
function(rays_find_multiprecision)
  if(TARGET rays_multiprecision)
    return()
  endif()
  add_library(rays_multiprecision INTERFACE)
  include(CheckIncludeFileCXX)
  check_include_file_cxx(boost/multiprecision/cpp_bin_float.hpp RAYS_COMPILER_FINDS_BOOST)
  if(NOT RAYS_COMPILER_FINDS_BOOST)
    # A cross compiler that never looks in /usr/include (mingw-w64's) finds
    # them in the target's own tree (scripts/test-windows.sh links them there).
    find_path(RAYS_BOOST_INCLUDE_DIR boost/multiprecision/cpp_bin_float.hpp)
    if(RAYS_BOOST_INCLUDE_DIR)
      target_include_directories(rays_multiprecision SYSTEM INTERFACE ${RAYS_BOOST_INCLUDE_DIR})
      return()
    endif()
    find_package(Boost 1.71 CONFIG QUIET)
    if(NOT TARGET Boost::headers)
      message(FATAL_ERROR "Boost.Multiprecision is missing: install libboost-dev, or set Boost_DIR")
    endif()
    target_link_libraries(rays_multiprecision INTERFACE Boost::headers)
  endif()
endfunction()

# Builds the core `target` with the chosen arithmetic and tells its code which
# one (RAYS_PORTABLE_NUMERICS 0 or 1, for runtime/numeric.h).
function(rays_use_extended_arithmetic target)
  if(RAYS_PORTABLE_NUMERICS)
    rays_find_multiprecision()
    target_sources(${target} PRIVATE ${PROJECT_SOURCE_DIR}/src/runtime/soft_extended.cpp)
    target_link_libraries(${target} PUBLIC rays_multiprecision)
    message(STATUS "rays arithmetic: software extended (Boost.Multiprecision)")
  else()
    message(STATUS "rays arithmetic: x87 extended (long double)")
  endif()
  target_compile_definitions(${target} PUBLIC
    RAYS_PORTABLE_NUMERICS=$<IF:$<BOOL:${RAYS_PORTABLE_NUMERICS}>,1,0>)
endfunction()

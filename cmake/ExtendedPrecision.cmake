# The picture depends on every expression being worked out with a 64-bit
# significand and rounded to single only where a value is stored. On x86-64
# Linux long double is exactly that (the x87 format). Elsewhere the program
# would quietly draw another picture, so the build stops here instead.
include(CheckCXXSourceCompiles)
check_cxx_source_compiles("
  #include <limits>
  static_assert(std::numeric_limits<long double>::digits == 64, \"\");
  int main() { return 0; }" RAYS_HAS_X87_LONG_DOUBLE)
if(NOT RAYS_HAS_X87_LONG_DOUBLE)
  message(FATAL_ERROR
    "rays needs long double with a 64-bit significand (the x87 extended format of "
    "x86-64 Linux) to draw its picture exactly; this compiler's long double is another format.")
endif()

# Debian's hardening flags, from dpkg-buildflags as a Debian package build gets them: fortified
# library calls, the stack protector, format checks, and a read-only relocation table bound at
# start (relro, bindnow); the program is position-independent (PIE). The Debian package is made
# from this build, so the tests run the very code it ships.
#
# Only the hardening flags are taken: -g, -O2 and the prefix maps are the build type's business.
# _FORTIFY_SOURCE needs an optimised build, so a Debug build goes without it. Sanitizer and
# fuzzer builds are for finding faults, not for shipping, and go without all of it.

option(RAYS_HARDENING "Build with Debian's hardening flags (dpkg-buildflags), as the package is" ON)

if(NOT RAYS_HARDENING OR RAYS_SANITIZE OR RAYS_FUZZ OR CMAKE_CROSSCOMPILING)
  return()
endif()

include(CheckPIESupported)
check_pie_supported(LANGUAGES CXX)
set(CMAKE_POSITION_INDEPENDENT_CODE ON)

find_program(RAYS_DPKG_BUILDFLAGS dpkg-buildflags)
if(NOT RAYS_DPKG_BUILDFLAGS)
  message(STATUS "Hardening: no dpkg-buildflags, so only PIE")
  return()
endif()

function(rays_build_flags kind out)
  execute_process(
    COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all
      ${RAYS_DPKG_BUILDFLAGS} --get ${kind}
    OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)
  separate_arguments(flags UNIX_COMMAND "${flags}")
  list(FILTER flags EXCLUDE REGEX "^-g|^-O|^-f(file|debug|macro)-prefix-map=")
  set(${out} ${flags} PARENT_SCOPE)
endfunction()

rays_build_flags(CPPFLAGS cpp_flags)
rays_build_flags(CXXFLAGS cxx_flags)
rays_build_flags(LDFLAGS ld_flags)
set(compile_flags ${cpp_flags} ${cxx_flags})
# In a Debug build (-O0) glibc's headers warn that fortification is off, which -Werror fails.
list(TRANSFORM compile_flags REPLACE "^(-D_FORTIFY_SOURCE=.*)$" "$<$<NOT:$<CONFIG:Debug>>:\\1>")
add_compile_options(${compile_flags})
add_link_options(${ld_flags})
message(STATUS "Hardening (dpkg-buildflags): ${cpp_flags} ${cxx_flags} ${ld_flags}")

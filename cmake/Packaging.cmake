# What `cmake --install` puts where, and the Debian package CPack makes of it all. Only the
# program and its data are installed: the tools, tests and benchmarks stay in the build.
#
# The layout is a distribution's for a game (Debian Policy, "Games"): the demo is an amusement,
# to be watched and played with, like the other demos Debian files with the games, so the
# program goes to games/ below the prefix (/usr/games in the package), its manual page is in
# section 6, and the package's section is games.

if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsPackaging.cmake)
  return()
endif()

include(GNUInstallDirs)

set(RAYS_INSTALL_GAMESDIR games CACHE STRING "Where the program goes, below the prefix")
set(RAYS_MAINTAINER "The rays developers <rays@users.noreply.github.com>"
  CACHE STRING "The package's Maintainer: a name and an e-mail address")

if(RAYS_PLATFORM)
  install(TARGETS rays RUNTIME DESTINATION ${RAYS_INSTALL_GAMESDIR})
  set(binaries ${RAYS_INSTALL_GAMESDIR}/rays)
  # The video module (src/CMakeLists.txt), which only the program loads, in a folder of its
  # own below its architecture's libraries: /usr/lib/<multiarch>/rays in the package. (Below
  # /usr/lib itself CPack would have the package run ldconfig, which lintian rightly finds
  # needless for a library no one else links.) The program finds it from where it is itself
  # (/proc/self/exe), so the folder is told to it relative to its own, which holds wherever
  # the tree is installed or staged; a layout that names either folder in full gets the full
  # path.
  if(TARGET rays-video)
    set(libdir ${CMAKE_INSTALL_LIBDIR})
    # GNUInstallDirs knows the multiarch folder only for the prefix /usr.
    if(libdir STREQUAL "lib" AND CMAKE_LIBRARY_ARCHITECTURE)
      set(libdir lib/${CMAKE_LIBRARY_ARCHITECTURE})
    endif()
    set(RAYS_INSTALL_VIDEO_MODULEDIR ${libdir}/rays CACHE STRING
      "Where the video module goes, below the prefix")
    set(RAYS_VIDEO_MODULE_DESTINATION ${RAYS_INSTALL_VIDEO_MODULEDIR})
    # Debian's shared objects are not executable.
    install(TARGETS rays-video LIBRARY DESTINATION ${RAYS_VIDEO_MODULE_DESTINATION}
      PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
    list(APPEND binaries ${RAYS_VIDEO_MODULE_DESTINATION}/${RAYS_VIDEO_MODULE_FILE})
    if(IS_ABSOLUTE "${RAYS_VIDEO_MODULE_DESTINATION}")
      set(module_dir ${RAYS_VIDEO_MODULE_DESTINATION})
    elseif(IS_ABSOLUTE "${RAYS_INSTALL_GAMESDIR}")
      set(module_dir ${CMAKE_INSTALL_PREFIX}/${RAYS_VIDEO_MODULE_DESTINATION})
    else()
      file(RELATIVE_PATH module_dir /prefix/${RAYS_INSTALL_GAMESDIR}
        /prefix/${RAYS_VIDEO_MODULE_DESTINATION})
    endif()
    target_compile_definitions(rays_record PRIVATE RAYS_VIDEO_MODULE_DIR="${module_dir}")
  endif()
  # Stripped (`cmake --install --strip`, and always in the package) as Debian strips: the
  # compiler's .comment and .note go too, which plain `strip` keeps.
  foreach(binary IN LISTS binaries)
    install(CODE "
      if(CMAKE_INSTALL_DO_STRIP)
        execute_process(COMMAND \"${CMAKE_STRIP}\" --remove-section=.comment --remove-section=.note
          --strip-unneeded \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${binary}\"
          COMMAND_ERROR_IS_FATAL ANY)
      endif()")
  endforeach()

  # Manual page and changelog compressed as Debian wants them: gzip -9, and no name or time
  # stamp in the header, so that the same source always makes the same bytes.
  find_program(RAYS_GZIP gzip REQUIRED)
  set(man_page ${PROJECT_BINARY_DIR}/doc/rays.6.gz)
  set(changelog ${PROJECT_BINARY_DIR}/doc/changelog.gz)
  add_custom_command(OUTPUT ${man_page} ${changelog}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${PROJECT_BINARY_DIR}/doc
    COMMAND ${RAYS_GZIP} -9n < ${PROJECT_SOURCE_DIR}/doc/rays.6 > ${man_page}
    COMMAND ${RAYS_GZIP} -9n < ${PROJECT_SOURCE_DIR}/data/changelog > ${changelog}
    DEPENDS ${PROJECT_SOURCE_DIR}/doc/rays.6 ${PROJECT_SOURCE_DIR}/data/changelog
    COMMENT "Compressing the manual page and the changelog")
  add_custom_target(rays-docs ALL DEPENDS ${man_page} ${changelog})
  install(FILES ${man_page} DESTINATION ${CMAKE_INSTALL_MANDIR}/man6)

  # The copyright file, in Debian's machine-readable form, with the licence text of LICENSE.
  file(READ ${PROJECT_SOURCE_DIR}/LICENSE licence)
  string(REGEX REPLACE "^.*\n\n(Permission)" "\\1" licence "${licence}")
  string(REGEX REPLACE "\n+$" "" licence "${licence}")
  string(REPLACE "\n\n" "\n.\n" licence "${licence}")
  string(REPLACE "\n" "\n " RAYS_LICENCE_TEXT " ${licence}")
  set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE)
  configure_file(${PROJECT_SOURCE_DIR}/data/copyright.in ${PROJECT_BINARY_DIR}/doc/copyright @ONLY)
  install(FILES ${PROJECT_BINARY_DIR}/doc/copyright ${changelog}
    DESTINATION ${CMAKE_INSTALL_DOCDIR})

  # The screensaver: where Debian's xscreensaver runs its hacks from (it puts the folder first
  # on the PATH of a hack's command), and its settings' description of the hack.
  install(CODE "
    file(MAKE_DIRECTORY \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver\")
    file(CREATE_LINK ../../${RAYS_INSTALL_GAMESDIR}/rays
      \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver/rays\" SYMBOLIC)")
  install(FILES ${PROJECT_SOURCE_DIR}/data/rays.xscreensaver.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/xscreensaver/config RENAME rays.xml)

  install(FILES ${PROJECT_SOURCE_DIR}/data/${RAYS_ICON_NAME}.desktop
    DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${PROJECT_SOURCE_DIR}/data/${RAYS_ICON_NAME}.metainfo.xml
    DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  # The icons are made by the build (tools/), from the demo's own picture.
  foreach(size IN LISTS RAYS_ICON_SIZES)
    install(FILES ${PROJECT_BINARY_DIR}/data/icons/hicolor/${size}x${size}/apps/${RAYS_ICON_NAME}.png
      DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps)
  endforeach()
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME rays)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "graphics demo of wave rays in 320 x 200 and 16 colours")
set(CPACK_PACKAGE_DESCRIPTION "\
Four wave rays of light-blue points meet at the centre of a 320 x 200,
16-colour picture. The rays are drawn bar by bar into six display pages,
which are then shown in turn, so that the bands seem to flow along their
axes. The picture is shown in a window, or in Unicode braille inside the
terminal when there is no graphical display.")
set(CPACK_PACKAGE_CONTACT "${RAYS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${RAYS_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE "${PROJECT_HOMEPAGE_URL}")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# rays_<version>_<architecture>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
# The dependencies are read off the libraries the program and its video module link
# (dpkg-shlibdeps): the SDL2 runtime, zlib for the pictures F12 saves, the C and C++ libraries,
# and FFmpeg's libavformat and libaom for video.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)

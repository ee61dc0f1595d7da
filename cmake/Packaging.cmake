# What `cmake --install` puts beside the program and its manual page, and the Debian package
# CPack makes of it all. Only the program and its data are installed: the tools, tests and
# benchmarks stay in the build.

include(GNUInstallDirs)

if(RAYS_PLATFORM)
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
set(CPACK_PACKAGE_CONTACT "The rays developers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# rays_<version>_<architecture>.deb
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The dependencies are read off the libraries the program links (dpkg-shlibdeps): the SDL2
# runtime, zlib for the pictures F12 saves, and the C and C++ libraries.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)

include(CPack)

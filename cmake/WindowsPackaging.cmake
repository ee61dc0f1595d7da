# The Windows build's packages (cmake/Packaging.cmake includes this for WIN32): a ZIP to
# unpack anywhere, and a 64-bit NSIS installer with a Start menu entry and an uninstaller in
# Apps and Features. Both hold rays.exe (which carries its C and C++ runtime and its icon)
# and the README.
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION . RENAME README.txt)

set(CPACK_GENERATOR ZIP NSIS)
set(CPACK_PACKAGE_NAME rays)
set(CPACK_PACKAGE_VENDOR "The rays developers")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "graphics demo of wave rays in 320 x 200 and 16 colours")
set(CPACK_PACKAGE_FILE_NAME rays-${PROJECT_VERSION}-windows-x64)
set(CPACK_PACKAGE_INSTALL_DIRECTORY rays)
set(CPACK_PACKAGE_EXECUTABLES rays rays)
set(CPACK_STRIP_FILES ON)

set(CPACK_NSIS_PACKAGE_NAME rays)
set(CPACK_NSIS_DISPLAY_NAME "rays ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON ${PROJECT_BINARY_DIR}/generated/icon/rays.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_BINARY_DIR}/generated/icon/rays.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME rays.exe)
# Program Files, not Program Files (x86): NSIS's default installer is 32-bit, which also
# needs a 32-bit Wine to run under Wine.
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)

include(CPack)

# Installs the program where a freedesktop desktop finds it, and packs it as a Debian package.
# Only the component "oxlumen" is installed and packed: tests, fixture plug-ins and benchmarks stay in the build tree.
include(GNUInstallDirs)

set(OXL_INSTALL_COMPONENT oxlumen)
set(OXL_ICON_SIZE 128x128)
set(OXL_DESKTOP_ENTRY ${PROJECT_SOURCE_DIR}/packaging/oxlumen.desktop)

install(TARGETS oxlumen
  RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR}
  COMPONENT ${OXL_INSTALL_COMPONENT})
install(TARGETS oxlumen-batch RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT ${OXL_INSTALL_COMPONENT})
install(FILES ${PROJECT_SOURCE_DIR}/resources/images/oxl_icon.png
  DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${OXL_ICON_SIZE}/apps
  RENAME oxlumen.png
  COMPONENT ${OXL_INSTALL_COMPONENT})
# Debian names a package's licence in its copyright file.
install(FILES ${PROJECT_SOURCE_DIR}/packaging/copyright
  DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/oxlumen
  COMPONENT ${OXL_INSTALL_COMPONENT})
install(FILES ${OXL_DESKTOP_ENTRY}
  DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
  COMPONENT ${OXL_INSTALL_COMPONENT})

find_program(OXL_DESKTOP_FILE_VALIDATE desktop-file-validate)
if(OXL_BUILD_TESTS AND OXL_DESKTOP_FILE_VALIDATE)
  add_test(NAME packaging/desktop_entry COMMAND ${OXL_DESKTOP_FILE_VALIDATE} ${OXL_DESKTOP_ENTRY})
endif()

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME oxlumen)
set(CPACK_PACKAGE_VENDOR "Oxlumen contributors")
set(CPACK_PACKAGE_CONTACT "Oxlumen contributors")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Random preset generator for VST 2 plug-ins")
set(CPACK_PACKAGE_DESCRIPTION
  "Oxlumen learns a VST 2 plug-in's identity and parameters from its library or from a preset, lets the user \
choose per parameter how a random value is drawn, and writes .fxp programs and .fxb banks of randomised programs.")
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_COMPONENTS_ALL ${OXL_INSTALL_COMPONENT})
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "Oxlumen contributors")
set(CPACK_DEBIAN_PACKAGE_SECTION sound)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_DEPENDS
  "libqt5core5a (>= 5.15), libqt5gui5 (>= 5.15) | libqt5gui5-gles (>= 5.15), libqt5widgets5 (>= 5.15), \
libqt5xml5 (>= 5.15), libsndfile1, libsamplerate0, libebur128-1, libfftw3-single3, libc6, libstdc++6, libgcc-s1")
include(CPack)

# The install test runs the very cmake that configured this tree.
if(TARGET tst_install)
  target_compile_definitions(tst_install PRIVATE OXL_CMAKE_COMMAND="${CMAKE_COMMAND}")
endif()

# cmake/packaging.cmake: what `cmake --install` puts where, and the Debian package CPack builds.
target_compile_definitions(valvegear PRIVATE VALVEGEAR_VERSION="${PROJECT_VERSION}")
include(GNUInstallDirs)

install(TARGETS valvegear RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(TARGETS valvegear_window valvegear_pictures LIBRARY DESTINATION ${VALVEGEAR_MODULE_INSTALL_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/doc/valvegear.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${CMAKE_SOURCE_DIR}/data/valvegear.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(PROGRAMS ${CMAKE_SOURCE_DIR}/data/valvegear-desktop DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/examples/engines.json ${CMAKE_SOURCE_DIR}/examples/tor_data.dat
              ${CMAKE_SOURCE_DIR}/examples/tour.keys
        DESTINATION ${CMAKE_INSTALL_DATADIR}/valvegear/examples)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME valvegear)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "valvegear developers <valvegear@localhost>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "design and analysis of steam-locomotive radial valve gear")
set(CPACK_PACKAGE_DESCRIPTION
    "Sets out a radial valve gear with an expansion link, solves it at 180 crank positions for a\n"
    " lifting-arm setting, and reads off the valve events of both cylinder ends. Keyboard-driven\n"
    " 640x480 screens, a headless mode, batch commands and picture exports.")
set(CPACK_DEBIAN_PACKAGE_SECTION science)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# loaded by the tune at run time, so not found among the program's libraries
set(CPACK_DEBIAN_PACKAGE_DEPENDS libnlopt0)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_GENERATOR DEB)
include(CPack)

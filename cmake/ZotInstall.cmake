# Install layout (GNUInstallDirs) and the Debian package made from it by CPack.
install(TARGETS zotowl zotowl-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_SOURCE_DIR}/install/zotowl.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zotowl)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZOT-OWL v3 project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ZOT-OWL v3 monitoring station for networked remote power controllers")
set(CPACK_PACKAGE_DESCRIPTION "Receives the status notifications of networked remote power controllers, \
shows their outlets, PING watches and temperatures, logs every change and announces it by sound and mail.")
set(CPACK_PACKAGE_CONTACT "ZOT-OWL v3 maintainers <zotowl@localhost>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no library dependency names them: the platform plugins and the
# Japanese font the windows are laid out for.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-ipafont-gothic")
include(CPack)

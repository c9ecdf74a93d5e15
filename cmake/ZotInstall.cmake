# Install layout (GNUInstallDirs) and the Debian package made from it by CPack.
install(TARGETS zotowl zotowl-sim RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# A stripped program still carries the compiler's notes (.comment, .note); the package leaves them
# out as Debian's own packages do.
install(CODE "
  if(CMAKE_INSTALL_DO_STRIP)
    foreach(program zotowl zotowl-sim)
      execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                              \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/\${program}\"
                      COMMAND_ERROR_IS_FATAL ANY)
    endforeach()
  endif()")
install(FILES ${CMAKE_SOURCE_DIR}/install/zotowl.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/install/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})
# Prometheus alerting rules and the Grafana dashboard, for the monitoring server to load.
install(DIRECTORY ${CMAKE_SOURCE_DIR}/install/monitoring/ DESTINATION ${CMAKE_INSTALL_DATADIR}/zotowl/monitoring
        FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
# The system service: its unit, and the journal's catalog explaining each system-log code.
set(ZOT_SYSTEMD_DIR lib/systemd CACHE STRING "systemd's folder under the prefix (unit and catalog)")
install(FILES ${CMAKE_SOURCE_DIR}/install/systemd/zotowl.service DESTINATION ${ZOT_SYSTEMD_DIR}/system)
install(FILES ${CMAKE_SOURCE_DIR}/install/systemd/zotowl.catalog DESTINATION ${ZOT_SYSTEMD_DIR}/catalog)

# Manual pages and the changelog are installed compressed, as Debian's policy asks; gzip -n keeps
# the file's name and time out, so the package is the same whenever it is built.
find_program(ZOT_GZIP gzip REQUIRED)
set(zot_compressed_docs)
foreach(source man/zotowl.1 man/zotowl-sim.1 changelog)
  set(copy ${CMAKE_BINARY_DIR}/install/${source})
  add_custom_command(
    OUTPUT ${copy}.gz
    COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/install/${source} ${copy}
    COMMAND ${ZOT_GZIP} -9nf ${copy}
    DEPENDS ${CMAKE_SOURCE_DIR}/install/${source}
    VERBATIM)
  list(APPEND zot_compressed_docs ${copy}.gz)
endforeach()
add_custom_target(zotowl_docs ALL DEPENDS ${zot_compressed_docs})
install(FILES ${CMAKE_BINARY_DIR}/install/man/zotowl.1.gz ${CMAKE_BINARY_DIR}/install/man/zotowl-sim.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# A package whose version has no Debian revision is a native one: its changelog is changelog.gz.
install(FILES ${CMAKE_BINARY_DIR}/install/changelog.gz DESTINATION ${CMAKE_INSTALL_DOCDIR})

# Installing and packaging take what is built: cpack never starts a build of the whole tree, tests
# included, which the install check would otherwise do from inside a test run.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME zotowl)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "ZOT-OWL v3 project")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ZOT-OWL v3 monitoring station for networked remote power controllers")
# The extended description under the summary: lines within 80 columns, an empty line between
# paragraphs (CPack indents them and marks the empty one with " .").
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Receives the status notifications that networked remote power controllers
send as UDP datagrams, shows every outlet's power, PING watch, temperature and
time-out state in a group tree and an icon list, writes a system log and
per-outlet CSV logs, and announces every change by sound and mail. Its windows
are in Japanese; it can also serve a read-only status page over HTTP.

The package also holds zotowl-sim, which simulates any number of controllers
on 127.0.0.1 for trying the station out.")
set(CPACK_PACKAGE_CONTACT "ZOT-OWL v3 maintainers <maintainers@zotowl.invalid>")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION net)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded at run time, so no library dependency names them: the platform plugins and the
# Japanese font the windows are laid out for.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins, fonts-ipafont-gothic")
include(CPack)

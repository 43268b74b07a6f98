# Installation and the Debian package.
#
# cmake --install puts the two drivers in LIBDIR/odbc, vordad in BINDIR, the
# sample database, the odbcinst.ini template, the services entry, the
# systemd unit and its example options, and vordodbc-register in
# DATADIR/vordodbc, and the documentation in DOCDIR; then it registers the
# driver and the service (vordodbc-register install) unless DESTDIR is set
# (staging, as for the package) or VORDO_REGISTER is off. The uninstall
# target undoes the registration and removes the installed files.
include(GNUInstallDirs)

option(VORDO_REGISTER "Register the driver with odbcinst and add the services entry at install" ON)

set(VORDO_LIBRARY_IN_PREFIX "${CMAKE_INSTALL_LIBDIR}/odbc/$<TARGET_FILE_NAME:vordodbc>")
set(VORDO_WIDE_LIBRARY_IN_PREFIX "${CMAKE_INSTALL_LIBDIR}/odbc/$<TARGET_FILE_NAME:vordodbcw>")
set(vordo_share "${CMAKE_INSTALL_DATADIR}/vordodbc")
# From DATADIR/vordodbc back to the prefix, whatever the prefix is.
file(RELATIVE_PATH VORDO_DATA_TO_PREFIX "/prefix/${vordo_share}" "/prefix")

configure_file(${PROJECT_SOURCE_DIR}/packaging/vordodbc-register.in
               ${CMAKE_BINARY_DIR}/packaging/vordodbc-register.configured @ONLY)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/packaging/vordodbc-register
     INPUT ${CMAKE_BINARY_DIR}/packaging/vordodbc-register.configured
     FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

install(TARGETS vordodbc vordodbcw LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR}/odbc)
install(TARGETS vordad RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES
          ${PROJECT_SOURCE_DIR}/packaging/sample.sql
          ${PROJECT_SOURCE_DIR}/packaging/odbcinst.ini.in
          ${PROJECT_SOURCE_DIR}/packaging/vordodbc.services
          ${PROJECT_SOURCE_DIR}/packaging/vordad.service
          ${PROJECT_SOURCE_DIR}/packaging/vordad.conf.example
        DESTINATION ${vordo_share})
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/vordodbc-register DESTINATION ${vordo_share})
install(FILES ${PROJECT_SOURCE_DIR}/README.md DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} FILES_MATCHING PATTERN "*.md")

if(VORDO_REGISTER)
  install(CODE "
    if(\"\$ENV{DESTDIR}\" STREQUAL \"\")
      execute_process(COMMAND \"\${CMAKE_INSTALL_PREFIX}/${vordo_share}/vordodbc-register\" install
                      RESULT_VARIABLE vordo_rc)
      if(NOT vordo_rc EQUAL 0)
        message(FATAL_ERROR \"vordodbc-register install failed\")
      endif()
    endif()")
endif()

add_custom_target(uninstall
  COMMAND ${CMAKE_COMMAND} -DMANIFEST=${CMAKE_BINARY_DIR}/install_manifest.txt
          -P ${PROJECT_SOURCE_DIR}/cmake/VordoUninstall.cmake
  COMMENT "Removing the registration and the installed files")

# The Debian package: the same files under /usr; its maintainer scripts
# register (postinst) and deregister (prerm) as the install does.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME vordodbc)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "ODBC 2.0 drivers (narrow and Unicode) for the Vorda ODBC server, and vordad, its server")
set(CPACK_PACKAGE_CONTACT "vordodbc maintainers <maintainers@example.org>")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION database)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "odbcinst, unixodbc")
set(VORDO_REGISTER_FULL "/usr/${vordo_share}/vordodbc-register")
foreach(script postinst prerm)
  configure_file(${PROJECT_SOURCE_DIR}/packaging/debian/${script}.in ${CMAKE_BINARY_DIR}/packaging/debian/${script} @ONLY)
  file(CHMOD ${CMAKE_BINARY_DIR}/packaging/debian/${script}
       PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
endforeach()
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA
    ${CMAKE_BINARY_DIR}/packaging/debian/postinst ${CMAKE_BINARY_DIR}/packaging/debian/prerm)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

# The iODBC driver manager for the system tier. Its runtime (libiodbc2) and
# iodbctest (iodbc) are installed packages; its headers are not, because
# libiodbc2-dev conflicts with unixodbc-dev. scripts/bootstrap leaves the
# libiodbc2-dev package file in the cache folder, and this unpacks its
# headers into the build tree.
#
# Sets VORDO_CACHE_DIR (where scripts/bootstrap keeps downloads: the
# environment's VORDO_CACHE, else /var/tmp/vordodbc-cache), and when iODBC is
# usable IODBC_FOUND, IODBC_INCLUDE_DIR (its sql.h, sqlext.h) and
# IODBC_LIBRARY (libiodbc.so.2).

if(DEFINED ENV{VORDO_CACHE} AND NOT "$ENV{VORDO_CACHE}" STREQUAL "")
  set(VORDO_CACHE_DIR "$ENV{VORDO_CACHE}")
else()
  set(VORDO_CACHE_DIR /var/tmp/vordodbc-cache)
endif()

set(IODBC_FOUND FALSE)
find_library(IODBC_LIBRARY NAMES libiodbc.so.2 iodbc)
file(GLOB iodbc_debs "${VORDO_CACHE_DIR}/deb/libiodbc2-dev_*.deb")
find_program(DPKG_DEB_PROGRAM dpkg-deb)

if(IODBC_LIBRARY AND iodbc_debs AND DPKG_DEB_PROGRAM)
  list(SORT iodbc_debs)
  list(GET iodbc_debs -1 iodbc_deb)
  set(iodbc_root ${CMAKE_BINARY_DIR}/iodbc-dev)
  set(iodbc_stamp ${iodbc_root}/.from)
  set(unpacked "")
  if(EXISTS ${iodbc_stamp})
    file(READ ${iodbc_stamp} unpacked)
  endif()
  # Unpacked again only when the package file changes.
  if(NOT unpacked STREQUAL iodbc_deb OR NOT EXISTS ${iodbc_root}/usr/include/iodbc/sql.h)
    file(REMOVE_RECURSE ${iodbc_root})
    execute_process(COMMAND ${DPKG_DEB_PROGRAM} -x ${iodbc_deb} ${iodbc_root} RESULT_VARIABLE unpack_rc)
    if(unpack_rc EQUAL 0)
      file(WRITE ${iodbc_stamp} "${iodbc_deb}")
    endif()
  endif()
  if(EXISTS ${iodbc_root}/usr/include/iodbc/sql.h)
    set(IODBC_INCLUDE_DIR ${iodbc_root}/usr/include/iodbc)
    set(IODBC_FOUND TRUE)
  endif()
endif()

if(IODBC_FOUND)
  message(STATUS "iODBC: ${IODBC_LIBRARY}, headers from ${iodbc_deb}")
else()
  message(STATUS "iODBC: not found (libiodbc2, and libiodbc2-dev's package file in ${VORDO_CACHE_DIR}/deb: "
                 "scripts/bootstrap); its system tests skip")
endif()

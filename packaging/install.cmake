# What `cmake --install` puts where, and the Debian package made of it
# (scripts/package.sh). PREFIX/bin holds the two programs; everything they
# read at run time lies in PREFIX/share/marlix, found from the program's own
# folder (src/instrument/program_files.h).
include(GNUInstallDirs)

# Installing and packaging need only the two programs, not the test suites.
set(CMAKE_SKIP_INSTALL_ALL_DEPENDENCY ON)

install(TARGETS marlix marlix-analyzer RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

set(MARLIX_DATA ${CMAKE_INSTALL_DATADIR}/marlix)
file(GLOB MARLIX_PROFILES CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/profiles/*.json)
install(FILES ${MARLIX_PROFILES} ${CMAKE_SOURCE_DIR}/profiles/README.md
        DESTINATION ${MARLIX_DATA}/profiles)
install(FILES ${CMAKE_SOURCE_DIR}/profiles/help/marlix-help.html DESTINATION ${MARLIX_DATA}/help)
# The built-in SCPI table, as a start for a MARLIX_SCPI_TABLE of one's own,
# and what its entries mean (also kept where a system without
# /usr/share/doc still has it).
install(FILES ${CMAKE_SOURCE_DIR}/src/instrument/scpi_table.json ${CMAKE_SOURCE_DIR}/docs/scpi-table.md
        DESTINATION ${MARLIX_DATA})

install(FILES ${CMAKE_SOURCE_DIR}/packaging/marlix.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/marlix.svg
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)

# Manual pages and the changelog go compressed, as Debian keeps them. Each
# names the version set above.
set(MARLIX_GZIPPED)
foreach(source marlix.1 marlix-analyzer.1 changelog)
  set(text ${CMAKE_BINARY_DIR}/packaging/${source})
  set(gz ${text}.gz)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/${source}.in ${text} @ONLY)
  add_custom_command(OUTPUT ${gz}
    COMMAND gzip -9nkf ${text}
    DEPENDS ${text} VERBATIM)
  list(APPEND MARLIX_GZIPPED ${gz})
endforeach()
add_custom_target(marlix_gzipped ALL DEPENDS ${MARLIX_GZIPPED})
add_dependencies(marlix marlix_gzipped)
install(FILES ${CMAKE_BINARY_DIR}/packaging/marlix.1.gz ${CMAKE_BINARY_DIR}/packaging/marlix-analyzer.1.gz
        DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

set(MARLIX_DOC ${CMAKE_INSTALL_DATADIR}/doc/marlix)
install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/docs/scpi-table.md
              ${CMAKE_SOURCE_DIR}/packaging/copyright
        DESTINATION ${MARLIX_DOC})
install(FILES ${CMAKE_SOURCE_DIR}/docs/fleet-schema.sql DESTINATION ${MARLIX_DOC} OPTIONAL)
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${MARLIX_DOC}
        RENAME changelog.gz)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME marlix)
set(CPACK_PACKAGE_VENDOR "Marlix developers")
set(CPACK_PACKAGE_CONTACT "Marlix developers <marlix@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "operator's check of vector network analyzers")
# The summary is the package's first description line; this, the rest.
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
  "Marlix runs a quick functional check of a vector network analyzer's
hardware in eight tests and writes a results log, a CSV file and a status
file. It drives the analyzer's measurement application, or a real analyzer
over its SCPI socket, and ships a simulated analyzer (marlix-analyzer) so
that the whole check runs without hardware. It runs in a window or in a
terminal.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Beyond the linked libraries: the window is laid out for Liberation Sans,
# View Results and Help open files through xdg-open, and the local history
# is an SQLite file read through Qt's driver.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "fonts-liberation, xdg-utils, libqt6sql6-sqlite")
# A fleet database (MARLIX_HISTORY) needs Qt's PostgreSQL driver.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libqt6sql6-psql")
include(CPack)

# What `cmake --install` puts where a Debian tool lives, and the Debian package CPack makes of
# the same files (`cpack -G DEB` in the build folder). The programs themselves are installed
# where they are built (CMakeLists.txt), stripped.
include(GNUInstallDirs)
set(MORVEL_DOC_DIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/morvel)

# The manual pages, with the project's version in their heading, compressed as Debian keeps them
# (gzip -n: no name or time inside, so the same page gives the same bytes).
find_program(GZIP gzip REQUIRED)
set(pages)
foreach(page morvel mrvkeys mrvconv)
  configure_file(${CMAKE_SOURCE_DIR}/man/${page}.1.in ${CMAKE_BINARY_DIR}/man/${page}.1 @ONLY)
  set(gz ${CMAKE_BINARY_DIR}/man/${page}.1.gz)
  add_custom_command(OUTPUT ${gz}
                     COMMAND ${GZIP} -9nc ${CMAKE_BINARY_DIR}/man/${page}.1 > ${gz}
                     DEPENDS ${CMAKE_BINARY_DIR}/man/${page}.1 VERBATIM)
  list(APPEND pages ${gz})
endforeach()
set(changelog ${CMAKE_BINARY_DIR}/dist/changelog.gz)
add_custom_command(OUTPUT ${changelog}
                   COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/dist
                   COMMAND ${GZIP} -9nc ${CMAKE_SOURCE_DIR}/dist/debian/changelog > ${changelog}
                   DEPENDS ${CMAKE_SOURCE_DIR}/dist/debian/changelog VERBATIM)
add_custom_target(install_files ALL DEPENDS ${pages} ${changelog})
install(FILES ${pages} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

# One completion for the three programs: bash-completion loads a command's completion by its
# name, so the companions' names lead to the same file.
set(completions ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions)
install(FILES ${CMAKE_SOURCE_DIR}/dist/bash-completion/morvel DESTINATION ${completions})
install(CODE "
  foreach(name mrvkeys mrvconv)
    file(CREATE_LINK morvel \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${completions}/\${name}\" SYMBOLIC)
  endforeach()")

# The systemd user units of `morvel --notify`. The service names the program where this install
# puts it, so it is written at install time, when the prefix is known (the package's is /usr).
set(units lib/systemd/user)
install(FILES ${CMAKE_SOURCE_DIR}/dist/systemd/morvel-notify.timer DESTINATION ${units})
install(CODE "
  set(MORVEL_BINDIR \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}\")
  configure_file(${CMAKE_SOURCE_DIR}/dist/systemd/morvel-notify.service.in
                 \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${units}/morvel-notify.service\" @ONLY
                 FILE_PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  message(STATUS \"Installing: \$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${units}/morvel-notify.service\")")

install(FILES ${CMAKE_SOURCE_DIR}/README.md ${changelog} DESTINATION ${MORVEL_DOC_DIR})
install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${MORVEL_DOC_DIR} RENAME copyright)

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME morvel)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "personal event reminder on a simulated DOS PC")
set(CPACK_PACKAGE_DESCRIPTION
    "MORVEL keeps dated events (appointments, birthdays, bills) in an event\n\
file and lists the coming ones, today's and tomorrow's in colours of\n\
their own, every time its main screen comes up. Events are added once or\n\
as repeating series, edited full screen, searched, printed, flushed into\n\
an archive and shown in a month calendar.\n\
.\n\
It is an MS-DOS program, run here on a small simulated IBM PC with its\n\
BIOS and DOS, shown in the terminal. It can stay resident and pop up\n\
over the user's own shell on a hot key, list the coming events on the\n\
command line, import and export iCalendar, and send the day's events as\n\
a desktop notification. MRVKEYS chooses the hot key, MRVCONV converts\n\
old archives.")
set(CPACK_PACKAGE_CONTACT "The MORVEL developers <maintainers@morvel.invalid>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "The MORVEL developers <maintainers@morvel.invalid>")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The calendar commands load libical when they run (src/commands/ics_library.h), and --notify
# libsystemd (src/host/notify), so the shared libraries' scan cannot see them.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libical3, libsystemd0")
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
# Folders the package makes are root's and 0755, as Debian's policy wants.
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                                WORLD_READ WORLD_EXECUTE)
include(CPack)

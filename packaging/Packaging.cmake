# Two packages from one build, made by cpack (scripts/package drives it):
#   - a .tar.gz in the demo tradition: rulo_p, data.rulo, README.txt and LICENSE in one folder, run
#     from there;
#   - a .deb that puts the program under /usr/lib/games, its data under /usr/share/games, a launcher
#     on the PATH in /usr/games and a desktop entry.
# Each layout is an install component; the per-generator options pick the one each package holds.

if(NOT TARGET rulo_p OR NOT TARGET rulo_data)
  return()
endif()

# The README.txt and manual page writers share their reading of the option tables, which
# docs/watching.md holds.
add_library(rulo_readme_tables STATIC ${CMAKE_CURRENT_LIST_DIR}/ReadmeTables.cpp)
set(RULO_OPTION_TABLES ${CMAKE_SOURCE_DIR}/docs/watching.md)

# The plain-text README of the release, from its template, the credits and the option tables.
add_executable(rulo_readme ${CMAKE_CURRENT_LIST_DIR}/readme_text.cpp)
target_include_directories(rulo_readme PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(rulo_readme PRIVATE rulo_readme_tables)
set(RULO_README_TXT ${CMAKE_BINARY_DIR}/packaging/README.txt)
add_custom_command(OUTPUT ${RULO_README_TXT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND rulo_readme ${CMAKE_CURRENT_LIST_DIR}/README.txt ${RULO_OPTION_TABLES} ${RULO_README_TXT}
  DEPENDS rulo_readme ${CMAKE_CURRENT_LIST_DIR}/README.txt ${RULO_OPTION_TABLES}
  COMMENT "Writing the release README.txt"
  VERBATIM)

# The same for the Windows release (scripts/package gives it Windows line ends in the zip).
set(RULO_README_WINDOWS_TXT ${CMAKE_BINARY_DIR}/packaging/README-windows.txt)
add_custom_command(OUTPUT ${RULO_README_WINDOWS_TXT}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND rulo_readme ${CMAKE_CURRENT_LIST_DIR}/README-windows.txt ${RULO_OPTION_TABLES}
    ${RULO_README_WINDOWS_TXT}
  DEPENDS rulo_readme ${CMAKE_CURRENT_LIST_DIR}/README-windows.txt ${RULO_OPTION_TABLES}
  COMMENT "Writing the Windows release's README.txt"
  VERBATIM)

# What Debian asks of a package's documentation: the manual page of the launcher (from its template
# and the option tables), the changelog, both compressed without a time stamp, and the
# copyright file.
add_executable(rulo_manpage ${CMAKE_CURRENT_LIST_DIR}/manual_page.cpp)
target_include_directories(rulo_manpage PRIVATE ${CMAKE_SOURCE_DIR}/src)
target_link_libraries(rulo_manpage PRIVATE rulo_readme_tables)
set(RULO_MANPAGE ${CMAKE_BINARY_DIR}/packaging/${RULO_PACKAGE_NAME}.6)
add_custom_command(OUTPUT ${RULO_MANPAGE}.gz
  BYPRODUCTS ${RULO_MANPAGE}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND rulo_manpage ${CMAKE_CURRENT_LIST_DIR}/${RULO_PACKAGE_NAME}.6.in ${RULO_OPTION_TABLES}
    ${RULO_VERSION} "${RULO_RELEASE_DATE}" ${RULO_MANPAGE}
  COMMAND gzip -9nkf ${RULO_MANPAGE}
  DEPENDS rulo_manpage ${CMAKE_CURRENT_LIST_DIR}/${RULO_PACKAGE_NAME}.6.in ${RULO_OPTION_TABLES}
    ${RULO_CHANGELOG}
  COMMENT "Writing the manual page ${RULO_PACKAGE_NAME}(6)"
  VERBATIM)
set(RULO_CHANGELOG_GZ ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(OUTPUT ${RULO_CHANGELOG_GZ}
  BYPRODUCTS ${CMAKE_BINARY_DIR}/packaging/changelog
  COMMAND ${CMAKE_COMMAND} -E copy ${RULO_CHANGELOG} ${CMAKE_BINARY_DIR}/packaging/changelog
  COMMAND gzip -9nkf ${CMAKE_BINARY_DIR}/packaging/changelog
  DEPENDS ${RULO_CHANGELOG}
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(rulo_release_readme ALL DEPENDS ${RULO_README_TXT} ${RULO_README_WINDOWS_TXT} ${RULO_MANPAGE}.gz
  ${RULO_CHANGELOG_GZ})
add_dependencies(rulo_release_readme rulo_icons)

# The tarball: everything in one folder.
install(TARGETS rulo_p RUNTIME DESTINATION . COMPONENT demo)
install(FILES ${CMAKE_BINARY_DIR}/data.rulo ${RULO_README_TXT} ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION .
  COMPONENT demo)

# The Debian package, relative to the /usr prefix. The launcher names absolute paths only: it
# depends on neither the caller's PATH nor the caller's folder.
set(RULO_LAUNCH_PROGRAM /usr/lib/games/${RULO_PACKAGE_NAME}/rulo_p)
set(RULO_LAUNCH_DATA /usr/share/games/${RULO_PACKAGE_NAME})
set(RULO_LAUNCH_PATH /usr/games/${RULO_PACKAGE_NAME})
configure_file(${CMAKE_CURRENT_LIST_DIR}/rulo-p.in ${CMAKE_BINARY_DIR}/packaging/${RULO_PACKAGE_NAME} @ONLY)
configure_file(${CMAKE_CURRENT_LIST_DIR}/rulo-p.desktop.in
  ${CMAKE_BINARY_DIR}/packaging/${RULO_PACKAGE_NAME}.desktop @ONLY)
install(TARGETS rulo_p RUNTIME DESTINATION lib/games/${RULO_PACKAGE_NAME} COMPONENT system)
install(FILES ${CMAKE_BINARY_DIR}/data.rulo DESTINATION share/games/${RULO_PACKAGE_NAME} COMPONENT system)
install(PROGRAMS ${CMAKE_BINARY_DIR}/packaging/${RULO_PACKAGE_NAME} DESTINATION games COMPONENT system)
install(FILES ${CMAKE_BINARY_DIR}/packaging/${RULO_PACKAGE_NAME}.desktop DESTINATION share/applications
  COMPONENT system)
install(FILES ${RULO_README_TXT} ${RULO_CHANGELOG_GZ} ${CMAKE_CURRENT_LIST_DIR}/copyright
  DESTINATION share/doc/${RULO_PACKAGE_NAME} COMPONENT system)
install(FILES ${RULO_MANPAGE}.gz DESTINATION share/man/man6 COMPONENT system)
# The icon the desktop entry names, in the sizes desktops look for.
foreach(size 16 32 48 256)
  install(FILES ${CMAKE_BINARY_DIR}/icon/rulo-p-${size}.png DESTINATION share/icons/hicolor/${size}x${size}/apps
    RENAME ${RULO_PACKAGE_NAME}.png COMPONENT system)
endforeach()

set(CPACK_PACKAGE_NAME ${RULO_PACKAGE_NAME})
set(CPACK_PACKAGE_VERSION ${RULO_VERSION})
set(CPACK_PACKAGE_VENDOR "Ostra")
set(CPACK_PACKAGE_CONTACT "Ostra <ostra@rulo-p.example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "real-time audiovisual demo show by Ostra")
# Debian shows the description as written: lines of at most 80 characters (cpack indents them).
set(CPACK_PACKAGE_DESCRIPTION
  "rulo_p is a real-time audiovisual show: five animated parts of 2D vector
graphics (clouds over a growing grass field, pulsing boxes, tiles and ants,
an ant swarm finale), drawn with OpenGL in step with its own soundtrack, for
about four and a half minutes.")
set(CPACK_PACKAGE_DIRECTORY ${CMAKE_BINARY_DIR}/packages)
set(CPACK_GENERATOR TGZ DEB)
set(CPACK_SOURCE_GENERATOR "")
set(CPACK_STRIP_FILES ON)
set(CPACK_PACKAGE_CHECKSUM SHA256)

set(CPACK_ARCHIVE_COMPONENT_INSTALL ON)
set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_COMPONENTS_GROUPING ALL_COMPONENTS_IN_ONE)
set(CPACK_PACKAGE_FILE_NAME ${RULO_PACKAGE_NAME}-${RULO_VERSION}-linux-${CMAKE_SYSTEM_PROCESSOR})

set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION games)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# dpkg-shlibdeps finds what the program links; SDL opens libGL.so.1 itself at run time, and libgl1
# brings the GLX dispatch and Mesa's drivers with it.
set(CPACK_DEBIAN_PACKAGE_DEPENDS "libgl1")
# SDL's X11 message boxes (the "Fullscreen?" question, the credits) draw with the X core fonts.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "xfonts-base")

configure_file(${CMAKE_CURRENT_LIST_DIR}/CPackOptions.cmake.in ${CMAKE_BINARY_DIR}/packaging/CPackOptions.cmake @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/packaging/CPackOptions.cmake)

include(CPack)
cpack_add_component(demo DISPLAY_NAME "Release folder")
cpack_add_component(system DISPLAY_NAME "Debian layout")

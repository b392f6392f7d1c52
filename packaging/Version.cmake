# The release's name, version and date, for the packages and the Windows program's version
# information: those of the newest entry of its changelog, as in Debian.
set(RULO_PACKAGE_NAME rulo-p)
set(RULO_CHANGELOG ${CMAKE_CURRENT_LIST_DIR}/changelog)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${RULO_CHANGELOG})
file(STRINGS ${RULO_CHANGELOG} RULO_CHANGELOG_TOP LIMIT_COUNT 1)
file(STRINGS ${RULO_CHANGELOG} RULO_CHANGELOG_SIGNATURE REGEX "^ -- " LIMIT_COUNT 1)
string(REGEX MATCH "^${RULO_PACKAGE_NAME} \\(([0-9][0-9A-Za-z.+~]*)\\) " RULO_VERSION_MATCH
  "${RULO_CHANGELOG_TOP}")
set(RULO_VERSION "${CMAKE_MATCH_1}")
string(REGEX MATCH "  [A-Z][a-z][a-z], ([0-9]+ [A-Z][a-z][a-z] [0-9][0-9][0-9][0-9]) " RULO_DATE_MATCH
  "${RULO_CHANGELOG_SIGNATURE}")
set(RULO_RELEASE_DATE "${CMAKE_MATCH_1}")
if(NOT RULO_VERSION_MATCH OR NOT RULO_DATE_MATCH)
  message(FATAL_ERROR "${RULO_CHANGELOG}: the newest entry does not open with '${RULO_PACKAGE_NAME} (VERSION) ' "
    "or lacks its ' -- NAME <MAIL>  Day, DD Mon YYYY HH:MM:SS +ZZZZ' line")
endif()


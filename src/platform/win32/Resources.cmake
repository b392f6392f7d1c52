# The Windows program's resources: its icon (drawn by the Linux tools, RULO_WIN_ICON), its version
# information from the changelog, and the manifest that declares it DPI-aware. A GUI program: a
# double-click opens no console.
set(RULO_WIN_ICON "" CACHE FILEPATH "The program's icon (rulo_p.ico, made by the rulo_icon tool)")
if(NOT EXISTS "${RULO_WIN_ICON}")
  message(FATAL_ERROR "RULO_WIN_ICON ('${RULO_WIN_ICON}') names no icon file: build with scripts/windows")
endif()
enable_language(RC)
string(REGEX MATCHALL "[0-9]+" RULO_VERSION_NUMBERS "${RULO_VERSION}")
list(APPEND RULO_VERSION_NUMBERS 0 0 0 0)
list(SUBLIST RULO_VERSION_NUMBERS 0 4 RULO_VERSION_NUMBERS)
string(REPLACE ";" "," RULO_VERSION_COMMAS "${RULO_VERSION_NUMBERS}")
string(TIMESTAMP RULO_YEAR "%Y" UTC)
set(RULO_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/rulo_p.manifest)
configure_file(${CMAKE_CURRENT_LIST_DIR}/rulo_p.rc.in ${CMAKE_BINARY_DIR}/rulo_p.rc @ONLY)
target_sources(rulo_p PRIVATE ${CMAKE_BINARY_DIR}/rulo_p.rc)
set_source_files_properties(${CMAKE_BINARY_DIR}/rulo_p.rc PROPERTIES OBJECT_DEPENDS "${RULO_WIN_ICON};${RULO_MANIFEST}")
# A release carries no symbols: they would make up more than half of its size.
target_link_options(rulo_p PRIVATE -mwindows $<$<CONFIG:Release>:-s>)

# Runs at install time, when the prefix is known: writes the menu entry with the program's full path.
set(folder "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${QUELLORY_APPLICATIONS_DIR}")
get_filename_component(name "${QUELLORY_DESKTOP_ENTRY}" NAME)
file(READ "${QUELLORY_DESKTOP_ENTRY}" entry)
set(program "${CMAKE_INSTALL_PREFIX}/${QUELLORY_BIN_DIR}/quellory")
# Inside the quotes of an Exec value a backslash, quote, backquote or dollar sign takes a backslash before it,
# and that backslash doubles again as the file's strings escape theirs.
string(REGEX REPLACE "([\\\"`$])" "\\\\\\\\\\1" program "${program}")
string(REPLACE "Exec=quellory" "Exec=\"${program}\"" entry "${entry}")
message(STATUS "Installing: ${folder}/${name}")
file(MAKE_DIRECTORY "${folder}")
file(WRITE "${folder}/${name}" "${entry}")

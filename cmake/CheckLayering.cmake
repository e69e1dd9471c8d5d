cmake_minimum_required(VERSION 3.21)
# Run as a test (cmake -P): the layers only point down.
# No source under CORE_DIR includes a widgets header or anything from the gui folder, so the core libraries keep
# building and testing without a window; no source of the exchange or the sync includes SQLite's own header, as
# they reach the table through the store's classes; and no source under SRC_DIR includes a header from TOOLS_DIR, since the
# tools use the program's libraries and are used by nothing in them.
# WIDGETS_DIR: the folder of the QtWidgets headers, whose file names are the names a widgets include can take.
file(GLOB widget_headers RELATIVE "${WIDGETS_DIR}" "${WIDGETS_DIR}/*")
file(GLOB_RECURSE core_sources "${CORE_DIR}/*.h" "${CORE_DIR}/*.cpp")
file(GLOB_RECURSE tool_header_paths "${TOOLS_DIR}/*.h")
file(GLOB_RECURSE sources "${SRC_DIR}/*.h" "${SRC_DIR}/*.cpp")
if(NOT widget_headers OR NOT core_sources OR NOT tool_header_paths OR NOT sources)
    message(FATAL_ERROR "nothing to check: no headers in ${WIDGETS_DIR} or ${TOOLS_DIR}, or no sources in "
                        "${CORE_DIR} or ${SRC_DIR}")
endif()
set(tool_headers "")
foreach(path IN LISTS tool_header_paths)
    get_filename_component(name "${path}" NAME)
    list(APPEND tool_headers "${name}")
endforeach()

set(faults "")
foreach(source IN LISTS sources)
    get_filename_component(folder "${source}" DIRECTORY)
    file(RELATIVE_PATH shown "${SRC_DIR}" "${source}")
    set(in_core FALSE)
    if(source IN_LIST core_sources)
        set(in_core TRUE)
    endif()
    file(STRINGS "${source}" includes REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
    foreach(line IN LISTS includes)
        string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"].*" "\\1" included "${line}")
        get_filename_component(name "${included}" NAME)
        if(in_core AND (included MATCHES "^(gui|QtWidgets)/" OR included MATCHES "\\.\\./"
                        OR name IN_LIST widget_headers))
            list(APPEND faults "${shown}: ${included} (widgets or gui in the core)")
        endif()
        if(included STREQUAL "sqlite3.h" AND source MATCHES "/core/(exchange|sync)/")
            list(APPEND faults "${shown}: ${included} (SQLite's own header in the exchange or the sync)")
        endif()
        # A bare name found neither beside the source nor from src/ is reached through a tool's include folder.
        if(included MATCHES "(^|/)tools/" OR (name IN_LIST tool_headers AND NOT EXISTS "${folder}/${included}"
                                               AND NOT EXISTS "${SRC_DIR}/${included}"))
            list(APPEND faults "${shown}: ${included} (a tool's header in src)")
        endif()
    endforeach()
endforeach()
if(faults)
    list(JOIN faults "\n  " listed)
    message(FATAL_ERROR "sources include across the layers:\n  ${listed}")
endif()
list(LENGTH core_sources core_count)
list(LENGTH sources count)
message(STATUS "${core_count} core sources include no widgets or gui header, and the exchange and sync no "
               "sqlite3.h; ${count} sources under src include nothing from the tools")

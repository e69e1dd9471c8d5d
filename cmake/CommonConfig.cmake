# Settings every target of ours links against: warnings and the casts we allow.
add_library(quellory_common INTERFACE)
target_compile_options(quellory_common INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(quellory_common INTERFACE
    QT_NO_CAST_FROM_ASCII
    QT_NO_URL_CAST_FROM_STRING
)

# Stops the configure when a core library reaches Qt6::Widgets or the gui library through its links.
function(quellory_require_no_widgets target)
    quellory_require_no_links(${target} "the core libraries must build without widgets" Qt6::Widgets quellory_gui)
endfunction()

# Stops the configure when the program reaches the tools' library through its links: tools use src, not back.
function(quellory_require_no_tools target)
    quellory_require_no_links(${target} "nothing under src/ uses the tools" quellory_dbmaker)
endfunction()

# Stops the configure when target reaches one of the libraries named after why through its links.
function(quellory_require_no_links target why)
    set(forbidden ${ARGN})
    set(pending ${target})
    set(seen "")
    while(pending)
        list(POP_FRONT pending current)
        if(current IN_LIST seen)
            continue()
        endif()
        list(APPEND seen ${current})
        if(current IN_LIST forbidden)
            message(FATAL_ERROR "${target} links ${current}: ${why}")
        endif()
        if(NOT TARGET ${current})
            continue()
        endif()
        get_target_property(links ${current} INTERFACE_LINK_LIBRARIES)
        get_target_property(imported ${current} IMPORTED)
        if(NOT imported)
            get_target_property(own ${current} LINK_LIBRARIES)
            if(own)
                list(APPEND links ${own})
            endif()
        endif()
        foreach(link IN LISTS links)
            string(REGEX REPLACE "^\\$<LINK_ONLY:(.*)>$" "\\1" link "${link}")
            if(link AND NOT link MATCHES "^\\$<" AND NOT link MATCHES "-NOTFOUND$")
                list(APPEND pending ${link})
            endif()
        endforeach()
    endwhile()
endfunction()

# Copies a hand-written manual page into the build after groff has read it without a single warning.
if(GROFF)
    execute_process(COMMAND ${GROFF} -man -ww -z -rCHECKSTYLE=3 ${SOURCE}
                    RESULT_VARIABLE status ERROR_VARIABLE warnings OUTPUT_QUIET)
    if(NOT status EQUAL 0 OR NOT warnings STREQUAL "")
        message(FATAL_ERROR "${SOURCE} does not read cleanly:\n${warnings}")
    endif()
else()
    message(STATUS "groff not found: ${SOURCE} is installed unchecked")
endif()
get_filename_component(folder ${OUTPUT} DIRECTORY)
file(MAKE_DIRECTORY ${folder})
file(COPY_FILE ${SOURCE} ${OUTPUT})

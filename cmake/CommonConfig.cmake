# Settings every target of ours links against: warnings and the connect style we allow.
add_library(quellory_common INTERFACE)
target_compile_options(quellory_common INTERFACE -Wall -Wextra -Wpedantic)
target_compile_definitions(quellory_common INTERFACE
    QT_NO_CONTEXTLESS_CONNECT
    QT_NO_CAST_FROM_ASCII
    QT_NO_URL_CAST_FROM_STRING
)

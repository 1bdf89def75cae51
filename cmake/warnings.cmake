# The warnings, and the Qt discipline, that every target of the program and
# of the fuzz project builds with: link tudod_warnings. Set TUDOD_WERROR to
# make them errors.
add_library(tudod_warnings INTERFACE)
target_compile_options(tudod_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wold-style-cast -Wnon-virtual-dtor -Woverloaded-virtual
    # Sources and literals are UTF-8 whatever the compiler's default.
    -finput-charset=UTF-8 -fexec-charset=UTF-8
    $<$<BOOL:${TUDOD_WERROR}>:-Werror>)
target_compile_definitions(tudod_warnings INTERFACE QT_NO_CAST_FROM_ASCII QT_NO_KEYWORDS)

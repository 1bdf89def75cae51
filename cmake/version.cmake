# tudod_changelog_version(CHANGELOG OUTPUT): the version of CHANGELOG's
# newest entry, where dch and Debian's tools change it, as the program
# tells it: less the suffix that a binNMU (+b1), a backport (~bpo12+1) or a
# stable update (+deb12u1) adds to a native package's version, which are
# builds of the same release.
function(tudod_changelog_version changelog output)
    file(STRINGS ${changelog} release_line LIMIT_COUNT 1)
    if(NOT release_line MATCHES "^tudod \\(([^)]+)\\)")
        message(FATAL_ERROR "${changelog} does not start with a 'tudod (VERSION)' entry")
    endif()
    set(debian_version ${CMAKE_MATCH_1})
    string(REGEX REPLACE "(\\+b[0-9]+|~bpo[0-9]+\\+[0-9]+|\\+deb[0-9]+u[0-9]+)+$" "" version "${debian_version}")
    if(NOT version MATCHES "^[0-9]+(\\.[0-9]+)*$")
        message(FATAL_ERROR "${changelog}: '${debian_version}' is no version of the form 1.2.3")
    endif()
    set(${output} ${version} PARENT_SCOPE)
endfunction()

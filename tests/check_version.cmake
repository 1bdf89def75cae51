# The version the build takes from debian/changelog, for the versions that
# dch and Debian's tools write there:
#   cmake -DWORK=FOLDER -P check_version.cmake
# or the one of the changelog CHANGELOG, which must be refused:
#   cmake -DCHANGELOG=FILE -P check_version.cmake
include(${CMAKE_CURRENT_LIST_DIR}/../cmake/version.cmake)
if(DEFINED CHANGELOG)
    tudod_changelog_version(${CHANGELOG} version)
    message(FATAL_ERROR "${CHANGELOG}: taken as ${version}")
endif()
set(cases
    "0.2.0=0.2.0"
    "0.2.1=0.2.1"
    "0.2.0+b1=0.2.0"
    "0.2.0~bpo12+1=0.2.0"
    "0.2.0+deb12u1=0.2.0"
    "0.2.0+deb13u2+b1=0.2.0"
    "1.10=1.10")
set(failures 0)
foreach(case ${cases})
    string(REPLACE "=" ";" parts ${case})
    list(GET parts 0 debian)
    list(GET parts 1 expected)
    file(WRITE ${WORK}/changelog "tudod (${debian}) unstable; urgency=medium\n\n  * A change.\n")
    tudod_changelog_version(${WORK}/changelog version)
    if(version STREQUAL expected)
        message("ok - ${debian} is ${expected}")
    else()
        message("not ok - ${debian} is ${expected}, not ${version}")
        math(EXPR failures "${failures} + 1")
    endif()
endforeach()
if(failures)
    message(FATAL_ERROR "${failures} failed")
endif()

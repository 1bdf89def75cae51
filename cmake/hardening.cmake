# An optimised build takes Debian's hardening flags as dpkg-buildflags gives
# them to every Debian package (with bindnow: -z now beside full RELRO):
# _FORTIFY_SOURCE, the stack protector, format checks. Not its -g and -O2,
# which would stand after the build type's own -O3, -Os or -O2 -g and win.
# Not in the sanitizer build, whose -O0 _FORTIFY_SOURCE refuses, nor where
# there is no dpkg.
option(TUDOD_DEBIAN_FLAGS "Build optimised code with Debian's hardening flags" ON)
find_program(DPKG_BUILDFLAGS dpkg-buildflags)
set(TUDOD_HARDENED OFF)
if(TUDOD_DEBIAN_FLAGS AND DPKG_BUILDFLAGS AND NOT TUDOD_SANITIZE AND NOT TUDOD_SANITIZE_THREAD
   AND CMAKE_BUILD_TYPE MATCHES "^(Release|RelWithDebInfo|MinSizeRel)$")
    foreach(kind CPPFLAGS CXXFLAGS LDFLAGS)
        # Run from the source folder, as dpkg-buildpackage runs it: its
        # file-prefix map then makes the paths in the binary relative.
        execute_process(
            COMMAND ${CMAKE_COMMAND} -E env DEB_BUILD_MAINT_OPTIONS=hardening=+all ${DPKG_BUILDFLAGS} --get ${kind}
            WORKING_DIRECTORY ${PROJECT_SOURCE_DIR}
            OUTPUT_VARIABLE flags OUTPUT_STRIP_TRAILING_WHITESPACE
            COMMAND_ERROR_IS_FATAL ANY)
        separate_arguments(flags UNIX_COMMAND "${flags}")
        list(FILTER flags EXCLUDE REGEX "^-(O|g)")
        if(kind STREQUAL LDFLAGS)
            add_link_options(${flags})
        else()
            add_compile_options(${flags})
        endif()
        message(STATUS "Debian's ${kind}: ${flags}")
    endforeach()
    set(TUDOD_HARDENED ON)
endif()

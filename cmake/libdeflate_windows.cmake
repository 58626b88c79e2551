# libdeflate for the Windows programs, which link everything in: Debian packages none for
# MinGW-w64, so its Debian source package is fetched (scripts/debian-source.sh, checked against
# the .dsc and against the checksum below) and its static library built with libdeflate's own
# Makefile and the cross compiler. Defines the imported library varnoke_libdeflate and puts
# libdeflate's licence beside the programs as LICENSE-libdeflate.txt, for the Windows packages.
set(VARNOKE_LIBDEFLATE_DEBIAN_VERSION 1.14-1)
set(VARNOKE_LIBDEFLATE_VERSION 1.14)
set(VARNOKE_LIBDEFLATE_SHA256 89e7df898c37c3427b0f39aadcf733731321a278771d20fc553f92da8d4808ac)

set(_libdeflate_dir ${CMAKE_BINARY_DIR}/libdeflate)
set(_libdeflate_source ${_libdeflate_dir}/libdeflate-${VARNOKE_LIBDEFLATE_VERSION})
set(_libdeflate_library ${_libdeflate_source}/libdeflatestatic.lib)
set(_libdeflate_tarball
    ${_libdeflate_dir}/download/libdeflate_${VARNOKE_LIBDEFLATE_VERSION}.orig.tar.gz)

# Fetched once per build folder; a tarball already there is kept when it matches.
set(_libdeflate_sum "")
if(EXISTS ${_libdeflate_tarball})
  file(SHA256 ${_libdeflate_tarball} _libdeflate_sum)
endif()
if(NOT _libdeflate_sum STREQUAL VARNOKE_LIBDEFLATE_SHA256)
  execute_process(
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/debian-source.sh
            libdeflate=${VARNOKE_LIBDEFLATE_DEBIAN_VERSION} ${_libdeflate_dir}/download
    RESULT_VARIABLE _libdeflate_result OUTPUT_VARIABLE _libdeflate_fetched
    OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT _libdeflate_result EQUAL 0 OR NOT _libdeflate_fetched STREQUAL _libdeflate_tarball)
    message(FATAL_ERROR "Could not fetch libdeflate ${VARNOKE_LIBDEFLATE_DEBIAN_VERSION} from "
                        "Debian's source packages (${_libdeflate_fetched})")
  endif()
  file(SHA256 ${_libdeflate_tarball} _libdeflate_sum)
  if(NOT _libdeflate_sum STREQUAL VARNOKE_LIBDEFLATE_SHA256)
    message(FATAL_ERROR "${_libdeflate_tarball} is not the libdeflate "
                        "${VARNOKE_LIBDEFLATE_DEBIAN_VERSION} this build was made with")
  endif()
endif()
# Unpacked afresh when the tarball is newer than the unpacked tree (or there is none).
if(NOT EXISTS ${_libdeflate_source}/libdeflate.h
   OR ${_libdeflate_tarball} IS_NEWER_THAN ${_libdeflate_source}/libdeflate.h)
  file(REMOVE_RECURSE ${_libdeflate_source})
  file(ARCHIVE_EXTRACT INPUT ${_libdeflate_tarball} DESTINATION ${_libdeflate_dir})
endif()
message(STATUS "libdeflate for the Windows programs: ${VARNOKE_LIBDEFLATE_VERSION} "
               "(Debian source package ${VARNOKE_LIBDEFLATE_DEBIAN_VERSION})")

# Its licence, with the version the programs were built with, for the Windows packages.
file(READ ${_libdeflate_source}/COPYING _libdeflate_copying)
file(CONFIGURE OUTPUT ${CMAKE_BINARY_DIR}/LICENSE-libdeflate.txt
     CONTENT "The programs contain libdeflate ${VARNOKE_LIBDEFLATE_VERSION} (from Debian's source \
package libdeflate ${VARNOKE_LIBDEFLATE_DEBIAN_VERSION}), under this licence:\n\n${_libdeflate_copying}"
     @ONLY)

# libdeflate's Makefile tells Windows from the compiler's target and names the static library
# libdeflatestatic.lib there; the archiver is given, as it derives none from a "-posix"
# compiler's name.
find_program(VARNOKE_MAKE NAMES make gmake REQUIRED)
include(ExternalProject)
ExternalProject_Add(
  libdeflate_windows
  SOURCE_DIR ${_libdeflate_source}
  DOWNLOAD_COMMAND ""
  CONFIGURE_COMMAND ""
  BUILD_IN_SOURCE ON
  BUILD_COMMAND ${VARNOKE_MAKE} -s CC=${CMAKE_C_COMPILER} AR=${CMAKE_AR} libdeflatestatic.lib
  INSTALL_COMMAND ""
  BUILD_BYPRODUCTS ${_libdeflate_library})
add_library(varnoke_libdeflate STATIC IMPORTED)
set_target_properties(varnoke_libdeflate PROPERTIES IMPORTED_LOCATION ${_libdeflate_library}
                                                    INTERFACE_INCLUDE_DIRECTORIES ${_libdeflate_source})
add_dependencies(varnoke_libdeflate libdeflate_windows)

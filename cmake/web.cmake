# The web page's build (the `web` preset, with emscripten's tool chain): included by project(),
# before the engine is defined. zlib for WebAssembly is built here from Debian's source package
# (no library of the engine is packaged for WebAssembly), the engine's CRC-32 threads are swapped
# for a single-threaded sum (a page that is opened from a folder gets no shared memory, so no
# threads), and the page (web/web.cmake) is added once the top folder has defined the engine.
if(NOT EMSCRIPTEN)
  message(FATAL_ERROR "cmake/web.cmake is for the web preset (emscripten's tool chain)")
endif()
enable_language(C)

# zlib, pinned: the version the page ships and names in its licence file.
set(VARNOKE_WEB_ZLIB_VERSION "1:1.2.13.dfsg-1")
set(VARNOKE_WEB_ZLIB_FOLDER ${CMAKE_BINARY_DIR}/zlib-source)
if(NOT EXISTS ${VARNOKE_WEB_ZLIB_FOLDER}/source/zlib.h)
  execute_process(
    COMMAND bash ${CMAKE_SOURCE_DIR}/scripts/debian-source.sh zlib=${VARNOKE_WEB_ZLIB_VERSION}
            ${VARNOKE_WEB_ZLIB_FOLDER}
    OUTPUT_VARIABLE zlib_tarball OUTPUT_STRIP_TRAILING_WHITESPACE
    RESULT_VARIABLE zlib_fetched)
  if(NOT zlib_fetched EQUAL 0 OR NOT EXISTS "${zlib_tarball}")
    message(FATAL_ERROR "zlib's source ${VARNOKE_WEB_ZLIB_VERSION} could not be fetched")
  endif()
  file(REMOVE_RECURSE ${VARNOKE_WEB_ZLIB_FOLDER}/unpacked)
  file(ARCHIVE_EXTRACT INPUT "${zlib_tarball}" DESTINATION ${VARNOKE_WEB_ZLIB_FOLDER}/unpacked)
  file(GLOB zlib_top LIST_DIRECTORIES true ${VARNOKE_WEB_ZLIB_FOLDER}/unpacked/*)
  file(RENAME ${zlib_top} ${VARNOKE_WEB_ZLIB_FOLDER}/source)
endif()
set(zlib_dir ${VARNOKE_WEB_ZLIB_FOLDER}/source)
# The library's own code only (no gz* file functions: the page has no files of its own).
add_library(varnoke_web_zlib STATIC
  ${zlib_dir}/adler32.c ${zlib_dir}/compress.c ${zlib_dir}/crc32.c ${zlib_dir}/deflate.c
  ${zlib_dir}/infback.c ${zlib_dir}/inffast.c ${zlib_dir}/inflate.c ${zlib_dir}/inftrees.c
  ${zlib_dir}/trees.c ${zlib_dir}/uncompr.c ${zlib_dir}/zutil.c)
target_include_directories(varnoke_web_zlib PUBLIC ${zlib_dir})
target_compile_options(varnoke_web_zlib PRIVATE -O2)
# FindZLIB keeps a target of this name and takes these as found.
add_library(ZLIB::ZLIB ALIAS varnoke_web_zlib)
set(ZLIB_INCLUDE_DIR ${zlib_dir} CACHE PATH "zlib's headers (built for the page)" FORCE)
set(ZLIB_LIBRARY varnoke_web_zlib CACHE STRING "zlib (built for the page)" FORCE)

function(varnoke_web_finish)
  # WebAssembly has no stack protector nor ELF relocations to harden: the native programs'
  # hardening is left out.
  foreach(kind COMPILE_OPTIONS LINK_OPTIONS)
    get_directory_property(options DIRECTORY ${CMAKE_SOURCE_DIR} ${kind})
    list(FILTER options EXCLUDE REGEX "stack-protector|_FORTIFY_SOURCE|-z,")
    set_directory_properties(PROPERTIES ${kind} "${options}")
    get_target_property(options varnoke_engine ${kind})
    if(options)
      list(FILTER options EXCLUDE REGEX "stack-protector|_FORTIFY_SOURCE|-z,")
      set_property(TARGET varnoke_engine PROPERTY ${kind} "${options}")
    endif()
  endforeach()
  # One thread: the CRC-32 is summed as each block is handed over, and workers run in turn.
  get_target_property(sources varnoke_engine SOURCES)
  list(FILTER sources EXCLUDE REGEX "/patch/background_crc\\.cc$|/worker_threads\\.cc$")
  list(APPEND sources ${CMAKE_SOURCE_DIR}/web/background_crc_inline.cc
       ${CMAKE_SOURCE_DIR}/web/worker_threads_inline.cc)
  set_property(TARGET varnoke_engine PROPERTY SOURCES ${sources})
  include(${CMAKE_SOURCE_DIR}/web/web.cmake)
endfunction()
cmake_language(DEFER DIRECTORY ${CMAKE_SOURCE_DIR} CALL varnoke_web_finish)

# The web page (the web preset): the engine and its glue in WebAssembly, embedded in the script
# the page's worker runs (varnoke.js), and the page with its front end. The page works opened
# from a folder (file://) as from any static host: the worker is started from the script's
# own text and the WebAssembly is inside the script, so nothing is fetched.
set(VARNOKE_WEB_OUT ${CMAKE_BINARY_DIR}/page)
add_executable(varnoke_web ${CMAKE_SOURCE_DIR}/web/web_main.cc
                           ${CMAKE_SOURCE_DIR}/web/web_front_end.cc
                           ${CMAKE_SOURCE_DIR}/web/web_platform.cc)
target_link_libraries(varnoke_web PRIVATE varnoke_engine)
target_compile_options(varnoke_web PRIVATE -Wall -Wextra -Wpedantic -Wshadow -Werror)
set_target_properties(varnoke_web PROPERTIES OUTPUT_NAME varnoke SUFFIX .js
                                             RUNTIME_OUTPUT_DIRECTORY ${VARNOKE_WEB_OUT})
set(web_link
  -sSINGLE_FILE=1 -sENVIRONMENT=worker -sASYNCIFY=1 -sASYNCIFY_STACK_SIZE=65536
  -sALLOW_MEMORY_GROWTH=1 -sMAXIMUM_MEMORY=2GB -sINITIAL_MEMORY=32MB -sTOTAL_STACK=1MB
  -sEXPORTED_FUNCTIONS=_malloc,_free,_varnoke_web_new_file,_varnoke_web_clear,_varnoke_web_run_batch,_varnoke_web_apply_patch,_varnoke_web_make_patch,_varnoke_web_dropped_lines_format
  -sEXPORTED_RUNTIME_METHODS=ccall,UTF8ToString,allocateUTF8
  "SHELL:--pre-js ${CMAKE_SOURCE_DIR}/web/worker.js"
  "SHELL:--extern-pre-js ${CMAKE_SOURCE_DIR}/web/worker_open.js"
  "SHELL:--extern-post-js ${CMAKE_SOURCE_DIR}/web/worker_close.js")
target_link_options(varnoke_web PRIVATE ${web_link})
set_property(TARGET varnoke_web APPEND PROPERTY LINK_DEPENDS
  ${CMAKE_SOURCE_DIR}/web/worker.js ${CMAKE_SOURCE_DIR}/web/worker_open.js
  ${CMAKE_SOURCE_DIR}/web/worker_close.js)

# The page and its front end, and zlib's licence with the version built.
add_custom_command(
  OUTPUT ${VARNOKE_WEB_OUT}/varnoke.html ${VARNOKE_WEB_OUT}/varnoke-page.js
         ${VARNOKE_WEB_OUT}/zlib-LICENSE.txt
  COMMAND ${CMAKE_COMMAND} -E make_directory ${VARNOKE_WEB_OUT}
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/web/varnoke.html
          ${CMAKE_SOURCE_DIR}/web/varnoke-page.js ${VARNOKE_WEB_OUT}/
  COMMAND ${CMAKE_COMMAND} -DLICENCE=${ZLIB_INCLUDE_DIR}/LICENSE
          -DVERSION=${VARNOKE_WEB_ZLIB_VERSION} -DOUT=${VARNOKE_WEB_OUT}/zlib-LICENSE.txt
          -P ${CMAKE_SOURCE_DIR}/web/licence.cmake
  DEPENDS ${CMAKE_SOURCE_DIR}/web/varnoke.html ${CMAKE_SOURCE_DIR}/web/varnoke-page.js
          ${CMAKE_SOURCE_DIR}/web/licence.cmake
  VERBATIM)
add_custom_target(varnoke_page ALL DEPENDS ${VARNOKE_WEB_OUT}/varnoke.html
                                           ${VARNOKE_WEB_OUT}/varnoke-page.js
                                           ${VARNOKE_WEB_OUT}/zlib-LICENSE.txt varnoke_web)
# emcc's JavaScript passes need Debian's acorn (node-acorn), which a node of another origin
# does not look for.
set_property(TARGET varnoke_web PROPERTY RULE_LAUNCH_LINK "env NODE_PATH=/usr/share/nodejs")

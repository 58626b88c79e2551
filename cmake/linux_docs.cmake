# The documents a Linux install and its Debian packages carry beside the programs: man pages
# with the build's version, compressed as Debian keeps them, and each package's copyright and
# changelog.

find_program(VARNOKE_GZIP gzip REQUIRED)
set(VARNOKE_LINUX_DOCS ${CMAKE_BINARY_DIR}/linux-docs)
file(MAKE_DIRECTORY ${VARNOKE_LINUX_DOCS})

# The changelog, compressed once for every package (-n: no name or time stamp inside, so that
# the same sources give the same package).
add_custom_command(
  OUTPUT ${VARNOKE_LINUX_DOCS}/changelog.gz
  COMMAND ${CMAKE_COMMAND} -E copy ${CMAKE_SOURCE_DIR}/packaging/linux/changelog
          ${VARNOKE_LINUX_DOCS}/changelog
  COMMAND ${VARNOKE_GZIP} -9nf ${VARNOKE_LINUX_DOCS}/changelog
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/linux/changelog
  COMMENT "Compressing the changelog" VERBATIM)
add_custom_target(varnoke_changelog ALL DEPENDS ${VARNOKE_LINUX_DOCS}/changelog.gz)

# varnoke_man_page(NAME COMPONENT [ALIAS OTHER]): docs/NAME.1.in with the version and the
# install folders filled in, installed compressed as man1/NAME.1.gz; ALIAS adds man1/OTHER.1.gz,
# a link to it (`man varnoke` finds Varnoke's page).
function(varnoke_man_page name component)
  cmake_parse_arguments(PARSE_ARGV 2 arg "" "ALIAS" "")
  set(page ${VARNOKE_LINUX_DOCS}/${name}.1)
  configure_file(${CMAKE_SOURCE_DIR}/docs/${name}.1.in ${page} @ONLY)
  add_custom_command(OUTPUT ${page}.gz COMMAND ${VARNOKE_GZIP} -9nkf ${page} DEPENDS ${page}
                     COMMENT "Compressing the man page ${name}(1)" VERBATIM)
  add_custom_target(varnoke_man_${name} ALL DEPENDS ${page}.gz)
  install(FILES ${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  if(arg_ALIAS)
    file(CREATE_LINK ${name}.1.gz ${VARNOKE_LINUX_DOCS}/${arg_ALIAS}.1.gz SYMBOLIC)
    install(FILES ${VARNOKE_LINUX_DOCS}/${arg_ALIAS}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1
            COMPONENT ${component})
  endif()
endfunction()

# varnoke_package_docs(COMPONENT DOCDIR): the copyright and the changelog in DOCDIR.
function(varnoke_package_docs component docdir)
  install(FILES ${CMAKE_SOURCE_DIR}/packaging/linux/copyright ${VARNOKE_LINUX_DOCS}/changelog.gz
          DESTINATION ${docdir} COMPONENT ${component})
endfunction()

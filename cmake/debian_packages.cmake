# The Debian packages: `cpack` in a build folder makes
#   varnoke_<version>_amd64.deb      the console program, its manual and man page, the examples;
#   varnoke-gui_<version>_amd64.deb  VarnokeG with its man page, menu entry and icon.
# Each declares the libraries its own programs need (dpkg-shlibdeps), so the console program
# does not pull in Qt; varnoke-gui depends on varnoke of the same version.

set(VARNOKE_MAINTAINER "The Varnoke developers <varnoke@example.org>"
    CACHE STRING "The Maintainer of the Debian packages")

set(CPACK_GENERATOR "DEB")
set(CPACK_PACKAGE_NAME "varnoke")
set(CPACK_PACKAGE_VERSION "${PROJECT_VERSION}")
set(CPACK_PACKAGE_CONTACT "${VARNOKE_MAINTAINER}")
set(CPACK_PACKAGING_INSTALL_PREFIX "/usr")
set(CPACK_STRIP_FILES ON)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME "DEB-DEFAULT")
set(CPACK_DEBIAN_PACKAGE_SECTION "utils")
set(CPACK_DEBIAN_PACKAGE_PRIORITY "optional")
set(CPACK_DEBIAN_PACKAGE_SOURCE "varnoke")
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_ENABLE_COMPONENT_DEPENDS ON)
set(CPACK_DEBIAN_CONSOLE_PACKAGE_NAME "varnoke")
set(CPACK_DEBIAN_GUI_PACKAGE_NAME "varnoke-gui")

# Descriptions as `apt show` prints them: the synopsis, then the long description in lines
# of at most 79 characters, paragraphs parted by an empty line.
set(CPACK_COMPONENT_CONSOLE_DESCRIPTION "extract and inject data in game image files
Varnoke runs the scripts of game mods. A batch script splits data out of a
game file, copies files, runs tools and asks for folders; an inject script
declares segments of bytes, words, strings and included files, with labels,
constants, free ranges and address translations.

Varnoke places the floating segments into the free ranges of the image by a
best-fit search, writes a report of the placement (and a picture of it) and
writes the patched image. It also makes and applies IPS and BPS patches.

This package holds the console program, its manual and man page, and a worked
example of a whole mod cycle. The window program is in varnoke-gui.")
set(CPACK_COMPONENT_GUI_DESCRIPTION "window program of the Varnoke game data injector
VarnokeG runs the batch scripts of game mods, as the console program Varnoke
does, in a window: the output shows in the window's console pane, the
scripts' questions are dialogs, a running batch can be stopped, and each
placement is drawn in a window of its own.

This package holds VarnokeG with its man page, menu entry and icon.")
set(CPACK_COMPONENT_GUI_DEPENDS console)

# The web page, when it was built (scripts/package-debian.sh builds it first): beside the manual
# in the console package, for players who would rather patch in a browser.
set(VARNOKE_WEB_PAGE "${CMAKE_SOURCE_DIR}/build/web/page"
    CACHE PATH "The built web page (the web preset's page folder) the packages carry")
if(EXISTS "${VARNOKE_WEB_PAGE}/varnoke.html")
  include(GNUInstallDirs)
  install(DIRECTORY ${VARNOKE_WEB_PAGE}/ DESTINATION ${CMAKE_INSTALL_DOCDIR}/web COMPONENT console)
endif()

if(TARGET VarnokeG AND NOT WIN32)
  set(CPACK_COMPONENTS_ALL console gui)
else()
  set(CPACK_COMPONENTS_ALL console)
endif()
include(CPack)

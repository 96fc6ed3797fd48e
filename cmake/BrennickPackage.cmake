# CPack settings for the Debian packages that scripts/package builds:
#   brennick_<version>_amd64.deb      the Runtime component
#   brennick-dev_<version>_amd64.deb  the Development component
# Their dependencies come from the binaries (dpkg-shlibdeps).
set(CPACK_PACKAGE_NAME brennick)
set(CPACK_PACKAGE_VENDOR "Halvane Graphics")
set(CPACK_PACKAGE_CONTACT "Halvane Graphics <contact@halvane.example>")
set(CPACK_PACKAGE_HOMEPAGE_URL ${BRENNICK_HOMEPAGE})
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR DEB)
set(CPACK_COMPONENTS_ALL Runtime Development)

set(CPACK_DEB_COMPONENT_INSTALL ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)

set(CPACK_DEBIAN_RUNTIME_PACKAGE_NAME brennick)
set(CPACK_DEBIAN_RUNTIME_PACKAGE_SECTION utils)
# The About window's file-launch button opens files through xdg-open.
set(CPACK_DEBIAN_RUNTIME_PACKAGE_RECOMMENDS xdg-utils)
set(CPACK_DEBIAN_RUNTIME_DESCRIPTION
"remove rocket, bomb and drop-tank references from CFS aircraft models
Brennick takes an aircraft model (.mdl) of Combat Flight Simulator 1 or 2 and
removes every reference record that calls up a rocket, a bomb or a drop tank,
so that these stores stop showing on the model in the second edition's
loadouts. Check counts the three kinds of record; Convert overwrites them in
place with filler of the same length.
.
This package holds the window program (brennick) and the command-line tool
(brennick-cli), which checks or converts whole folders.")

set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_NAME brennick-dev)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_SECTION libdevel)
set(CPACK_DEBIAN_DEVELOPMENT_PACKAGE_DEPENDS "qt6-base-dev (>= 6.4)")
set(CPACK_DEBIAN_DEVELOPMENT_DESCRIPTION
"Brennick's picture button and file-launch button for Qt forms
The controls of the Brennick program as a static Qt 6 Widgets library, with
their headers, a CMake package (find_package(BrennickControls), target
Brennick::controls) and a Qt Designer plugin that puts them in the widget box
group Halvane.")

include(CPack)

# The Debian package: `cpack -G DEB` in the build folder makes framora_<version>_<arch>.deb of
# what `cmake --install` installs, below /usr. Its dependencies are the shared libraries the
# programs link (dpkg-shlibdeps) and what they load at run time without linking it.
if(NOT FRAMORA_BUILD_GUI)
  return()
endif()
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME framora)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "Framora <dev@framora.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "animated GIF maker")
set(CPACK_PACKAGE_DESCRIPTION
    "Framora Pro builds animated GIFs from a list of pictures, each with its own\n\
delay and disposal, with looping, a transparent colour and optimised colour\n\
maps. It loads and splits animated GIFs into frames, extracts the frames of\n\
videos, records the screen, and exports WebP, APNG, MP4 and WebM.\n\
framora-cli does the same builds, splits and extractions from scripts.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)  # framora_<version>_<arch>.deb
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_HOMEPAGE https://www.framora.com)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# Loaded, not linked: WebP and other pictures in the preview (Qt image plug-ins), Qt's own texts in
# German, FFmpeg's device library for screen recording, and xdg-open for the browser and help.
string(REGEX MATCH "^[0-9]+" avdevice_major "${AVDEVICE_VERSION}")
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-image-formats-plugins, qt6-translations-l10n, libavdevice${avdevice_major}, xdg-utils")
# Wayland sessions run the program natively with Qt's Wayland plug-in, else through XWayland.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-wayland")

# Debian's documentation files of the package: copyright and the (native) changelog, gzipped.
set(doc ${CMAKE_INSTALL_DATADIR}/doc/framora)
configure_file(${CMAKE_SOURCE_DIR}/packaging/debian/changelog.in ${CMAKE_BINARY_DIR}/packaging/changelog @ONLY)
execute_process(COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/changelog)
install(FILES ${CMAKE_SOURCE_DIR}/packaging/debian/copyright DESTINATION ${doc})
install(FILES ${CMAKE_BINARY_DIR}/packaging/changelog.gz DESTINATION ${doc})

# Manual pages, gzipped as Debian keeps them.
foreach(page framora.1 framora-cli.1)
  configure_file(${CMAKE_SOURCE_DIR}/packaging/man/${page} ${CMAKE_BINARY_DIR}/packaging/${page} COPYONLY)
  execute_process(COMMAND gzip -9nf ${CMAKE_BINARY_DIR}/packaging/${page})
  install(FILES ${CMAKE_BINARY_DIR}/packaging/${page}.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endforeach()

include(CPack)

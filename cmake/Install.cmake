# Desktop integration: the help pages beside the program in the build tree, and what
# `cmake --install` (and the Debian package, cmake/Package.cmake) puts where a Linux desktop finds it. The program and framora-cli install
# themselves from their own folders (bin/).
if(FRAMORA_BUILD_GUI)
  include(GNUInstallDirs)
  set(FRAMORA_HELP_PAGES framorae.html framorad.html)  # English, German

  # Help is looked up beside the executable first: copy the pages next to the built program.
  foreach(page IN LISTS FRAMORA_HELP_PAGES)
    configure_file(${CMAKE_SOURCE_DIR}/resources/help/${page} ${CMAKE_BINARY_DIR}/src/app/${page} COPYONLY)
    list(APPEND FRAMORA_HELP_SOURCES ${CMAKE_SOURCE_DIR}/resources/help/${page})
  endforeach()

  # Installed, the program finds its help in ../share/framora/help relative to bin/.
  install(FILES ${FRAMORA_HELP_SOURCES} DESTINATION ${CMAKE_INSTALL_DATADIR}/framora/help)
  # One id names the desktop entry, the AppStream data and the icons.
  set(FRAMORA_APP_ID com.framora.Framora)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/${FRAMORA_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/${FRAMORA_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
  install(FILES ${CMAKE_SOURCE_DIR}/resources/framora.svg
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME ${FRAMORA_APP_ID}.svg)
  foreach(size 48 128)
    install(FILES ${CMAKE_SOURCE_DIR}/resources/icons/${FRAMORA_APP_ID}-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME ${FRAMORA_APP_ID}.png)
  endforeach()
endif()

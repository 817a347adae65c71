# Installs the tool: alphamask-batch and its manual page, and, when the
# window program is built, alphamask with its menu entry (offered for PNG
# files) and its icon in the sizes desktops look for.
include(GNUInstallDirs)

set(ALPHAMASK_PROGRAMS alphamask-batch)
if(TARGET alphamask)
  list(APPEND ALPHAMASK_PROGRAMS alphamask)
endif()
# With shared libraries the programs find them from where they lie, in any
# prefix.
if(BUILD_SHARED_LIBS)
  file(RELATIVE_PATH libraries_from_programs /prefix/${CMAKE_INSTALL_BINDIR} /prefix/${CMAKE_INSTALL_LIBDIR})
  set_target_properties(${ALPHAMASK_PROGRAMS} PROPERTIES INSTALL_RPATH "$ORIGIN/${libraries_from_programs}")
endif()
install(TARGETS ${ALPHAMASK_PROGRAMS} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})

install(FILES ${PROJECT_SOURCE_DIR}/app/alphamask-batch.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)

if(TARGET alphamask)
  set(icons ${PROJECT_SOURCE_DIR}/app/icons)
  install(FILES ${PROJECT_SOURCE_DIR}/app/alphamask.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  install(FILES ${icons}/alphamask.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
  foreach(size 48 128 256)
    install(FILES ${icons}/alphamask-${size}.png
            DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps
            RENAME alphamask.png)
  endforeach()
endif()

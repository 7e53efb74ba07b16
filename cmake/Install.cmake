# A per-user install: `cmake --install build` (prefix ~/.local unless --prefix says otherwise).
#   PREFIX/lib/razozuz/              the program's tree, which an update replaces as a whole
#     bin/razozuz                    the program
#     .razozuz-tree                  the marker that says this is an installed tree
#     share/                         the desktop entry and icon the tree came with
#   PREFIX/bin/razozuz               a link to the program in the tree
#   PREFIX/share/applications/cc.razozuz.desktop.desktop   owns x-scheme-handler/razozuz
#   PREFIX/share/icons/hicolor/scalable/apps/cc.razozuz.desktop.svg
# and the scheme handler registered for this user (xdg-mime), so razozuz:// links opened by the
# desktop start the program, or reach the running window through its single-instance socket.
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
  set(CMAKE_INSTALL_PREFIX "$ENV{HOME}/.local" CACHE PATH "Install prefix (per user)" FORCE)
endif()

set(RAZOZUZ_TREE "lib/razozuz")
set(RAZOZUZ_DESKTOP_ID "cc.razozuz.desktop")

# A prefix the desktop entry could not name is refused before anything is installed.
install(CODE [[
  if(CMAKE_INSTALL_PREFIX MATCHES "[\"`$%\\\n]")
    message(FATAL_ERROR "the install prefix must not hold \" ` $ % \\ or a line break")
  endif()
]])
install(TARGETS razozuz RUNTIME DESTINATION "${RAZOZUZ_TREE}/bin")
file(WRITE "${PROJECT_BINARY_DIR}/generated/razozuz-tree" "Razozuz ${PROJECT_VERSION}\n")
install(FILES "${PROJECT_BINARY_DIR}/generated/razozuz-tree" DESTINATION "${RAZOZUZ_TREE}"
  RENAME ".razozuz-tree")
install(FILES "${PROJECT_SOURCE_DIR}/data/${RAZOZUZ_DESKTOP_ID}.svg"
  DESTINATION "${RAZOZUZ_TREE}/share/icons/hicolor/scalable/apps")
install(FILES "${PROJECT_SOURCE_DIR}/data/${RAZOZUZ_DESKTOP_ID}.desktop.in"
  DESTINATION "${RAZOZUZ_TREE}/share/applications")

# The parts outside the tree name the prefix chosen at install time, so they are written then.
install(CODE [[
  set(prefix "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  set(tree "${prefix}/lib/razozuz")
  file(MAKE_DIRECTORY "${prefix}/bin" "${prefix}/share/applications"
    "${prefix}/share/icons/hicolor/scalable/apps")
  file(CREATE_LINK "../lib/razozuz/bin/razozuz" "${prefix}/bin/razozuz" SYMBOLIC)
  # The program's path in Exec: quoted when it holds a character the desktop entry reserves
  # (a space, for one); the characters that would need escapes even then are refused (above).
  # A plain path stays unquoted, which every opener reads, xdg-open's generic one included.
  set(RAZOZUZ_DESKTOP_EXEC "${CMAKE_INSTALL_PREFIX}/bin/razozuz")
  if(RAZOZUZ_DESKTOP_EXEC MATCHES "[ \t'<>~|&;*?#()]")
    set(RAZOZUZ_DESKTOP_EXEC "\"${RAZOZUZ_DESKTOP_EXEC}\"")
  endif()
  configure_file("${tree}/share/applications/cc.razozuz.desktop.desktop.in"
    "${prefix}/share/applications/cc.razozuz.desktop.desktop" @ONLY)
  file(COPY_FILE "${tree}/share/icons/hicolor/scalable/apps/cc.razozuz.desktop.svg"
    "${prefix}/share/icons/hicolor/scalable/apps/cc.razozuz.desktop.svg")
  message(STATUS "Installing: ${prefix}/bin/razozuz -> ../lib/razozuz/bin/razozuz")
  message(STATUS "Installing: ${prefix}/share/applications/cc.razozuz.desktop.desktop")
  # Register the link scheme for this user; a staged install (DESTDIR) registers nothing.
  if(NOT DEFINED ENV{DESTDIR} OR "$ENV{DESTDIR}" STREQUAL "")
    find_program(RAZOZUZ_XDG_MIME xdg-mime)
    find_program(RAZOZUZ_UPDATE_DESKTOP_DB update-desktop-database)
    if(RAZOZUZ_UPDATE_DESKTOP_DB)
      execute_process(COMMAND "${RAZOZUZ_UPDATE_DESKTOP_DB}" "${prefix}/share/applications"
        RESULT_VARIABLE ignored OUTPUT_QUIET ERROR_QUIET)
    endif()
    if(RAZOZUZ_XDG_MIME)
      execute_process(COMMAND "${RAZOZUZ_XDG_MIME}" default cc.razozuz.desktop.desktop x-scheme-handler/razozuz
        RESULT_VARIABLE registered)
      if(NOT registered EQUAL 0)
        message(WARNING "xdg-mime could not register razozuz:// links for this user")
      endif()
    else()
      message(WARNING "xdg-mime not found (package xdg-utils): razozuz:// links are not registered")
    endif()
  endif()
]])

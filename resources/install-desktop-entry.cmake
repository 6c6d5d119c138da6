# Run at install time: writes the desktop entry with Exec and TryExec naming the installed
# executable by its full path, so the menu starts this copy whatever PATH holds.
# In: TAMLO_DESKTOP_SOURCE (the entry as kept in the sources), TAMLO_DESKTOP_OUTPUT.
set(exe "${CMAKE_INSTALL_PREFIX}/bin/TamloWebBrowser")
# Inside a quoted Exec argument these would need escaping that menus read differently.
string(REGEX MATCH "[\"`$%\\\n]" unsafe "${exe}")
if(unsafe)
  message(FATAL_ERROR "The prefix \"${CMAKE_INSTALL_PREFIX}\" holds the character '${unsafe}', "
                      "which a desktop entry cannot name reliably; choose another prefix.")
endif()
file(READ "${TAMLO_DESKTOP_SOURCE}" entry)
string(REPLACE "Exec=TamloWebBrowser" "TryExec=${exe}\nExec=\"${exe}\"" entry "${entry}")
file(WRITE "${TAMLO_DESKTOP_OUTPUT}" "${entry}")

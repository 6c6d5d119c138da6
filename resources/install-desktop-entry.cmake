# Run at install time: writes the desktop entry with Exec and TryExec naming the installed
# executable by its full path, so the menu and xdg-open start this copy whatever PATH holds.
# In: TAMLO_DESKTOP_SOURCE (the configured entry), TAMLO_DESKTOP_OUTPUT, TAMLO_INSTALL_BINDIR.
if(IS_ABSOLUTE "${TAMLO_INSTALL_BINDIR}")
  set(exe "${TAMLO_INSTALL_BINDIR}/TamloWebBrowser")
else()
  set(exe "${CMAKE_INSTALL_PREFIX}/${TAMLO_INSTALL_BINDIR}/TamloWebBrowser")
endif()
# Inside a quoted Exec argument these would need escaping that menus read differently.
string(REGEX MATCH "[\"`$%\\\n]" unsafe "${exe}")
if(unsafe)
  message(FATAL_ERROR "The prefix \"${CMAKE_INSTALL_PREFIX}\" holds the character '${unsafe}', "
                      "which a desktop entry cannot name reliably; choose another prefix.")
endif()
# Quoted only when it must be: xdg-settings (xdg-utils 1.1) takes Exec's first word as it is,
# quotes included, and then cannot find the program to make it the default browser.
set(exec_word "${exe}")
string(REGEX MATCH "[] \t'<>~|&;*?#()[]" reserved "${exe}")
if(reserved)
  set(exec_word "\"${exe}\"")
endif()
file(READ "${TAMLO_DESKTOP_SOURCE}" entry)
string(REPLACE "Exec=TamloWebBrowser " "TryExec=${exe}\nExec=${exec_word} " entry "${entry}")
file(WRITE "${TAMLO_DESKTOP_OUTPUT}" "${entry}")

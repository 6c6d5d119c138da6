# Run at install time: writes the AppArmor profile naming the installed executable and puts it
# in /etc/apparmor.d, only when asked for (TAMLO_INSTALL_APPARMOR_PROFILE) and only on a
# system that has that folder. Loading it is the administrator's step (see README.md).
# file(INSTALL) puts DESTDIR in front of the folder, as for every other file.
# In: TAMLO_APPARMOR_SOURCE, TAMLO_APPARMOR_OUTPUT, TAMLO_INSTALL_APPARMOR_PROFILE,
# TAMLO_INSTALL_BINDIR.
if(NOT TAMLO_INSTALL_APPARMOR_PROFILE)
  return()
endif()
if(NOT IS_DIRECTORY "/etc/apparmor.d")
  message(STATUS "Not installing the AppArmor profile: this system has no /etc/apparmor.d")
  return()
endif()
if(IS_ABSOLUTE "${TAMLO_INSTALL_BINDIR}")
  set(TAMLO_EXE "${TAMLO_INSTALL_BINDIR}/TamloWebBrowser")
else()
  set(TAMLO_EXE "${CMAKE_INSTALL_PREFIX}/${TAMLO_INSTALL_BINDIR}/TamloWebBrowser")
endif()
string(REGEX MATCH "[\"\n]" unsafe "${TAMLO_EXE}")
if(unsafe)
  message(FATAL_ERROR "The prefix \"${CMAKE_INSTALL_PREFIX}\" cannot be named in an AppArmor "
                      "profile; choose another prefix.")
endif()
configure_file("${TAMLO_APPARMOR_SOURCE}" "${TAMLO_APPARMOR_OUTPUT}" @ONLY)
file(INSTALL "${TAMLO_APPARMOR_OUTPUT}" DESTINATION "/etc/apparmor.d")

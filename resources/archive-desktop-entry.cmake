# Run by cpack before it packs the installed tree: an archive may be unpacked anywhere, so its
# desktop entry names the executable as found on PATH instead of the staging folder's path.
file(GLOB_RECURSE entries "${CPACK_TEMPORARY_INSTALL_DIRECTORY}/*/applications/*.desktop")
foreach(entry_file IN LISTS entries)
  file(READ "${entry_file}" entry)
  string(REGEX REPLACE "TryExec=[^\n]*\nExec=(\"[^\"\n]*\"|[^ \n]*)" "TryExec=TamloWebBrowser\nExec=TamloWebBrowser"
         entry "${entry}")
  file(WRITE "${entry_file}" "${entry}")
endforeach()

# Run at install time (install(SCRIPT)): the manual pages, naming the
# documentation's folder under the prefix they are installed into (the
# sources name Debian's, /usr/share/doc/dissabbiatore), compressed as
# Debian wants them (gzip -9n: no name or time stamp). Set before it:
# dissabbiatore_manuals (the pages), dissabbiatore_manual_dirs (where each
# goes, under the prefix), dissabbiatore_doc_dir, dissabbiatore_gzip and
# dissabbiatore_work (a folder for the edited pages).
set(docs "${CMAKE_INSTALL_PREFIX}/${dissabbiatore_doc_dir}")
string(REPLACE "-" "\\-" docs "${docs}")  # roff's hyphen in a path
set(index 0)
foreach(page folder IN ZIP_LISTS dissabbiatore_manuals dissabbiatore_manual_dirs)
  file(READ "${page}" text)
  string(REPLACE "/usr/share/doc/dissabbiatore" "${docs}" text "${text}")
  set(edited "${dissabbiatore_work}/manual-${index}.1")
  math(EXPR index "${index} + 1")
  file(WRITE "${edited}" "${text}")
  set(destination "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}/${folder}/dissabbiatore.1.gz")
  message(STATUS "Installing: ${destination}")
  # Each folder it makes is 0755, whatever the umask.
  set(made "$ENV{DESTDIR}${CMAKE_INSTALL_PREFIX}")
  string(REPLACE "/" ";" parts "${folder}")
  foreach(part IN LISTS parts)
    set(made "${made}/${part}")
    if(NOT IS_DIRECTORY "${made}")
      file(MAKE_DIRECTORY "${made}")
      file(CHMOD "${made}" PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE
                                       WORLD_READ WORLD_EXECUTE)
    endif()
  endforeach()
  execute_process(COMMAND "${dissabbiatore_gzip}" -9nc "${edited}" OUTPUT_FILE "${destination}"
                  COMMAND_ERROR_IS_FATAL ANY)
  file(CHMOD "${destination}" PERMISSIONS OWNER_READ OWNER_WRITE GROUP_READ WORLD_READ)
  list(APPEND CMAKE_INSTALL_MANIFEST_FILES "${destination}")
endforeach()

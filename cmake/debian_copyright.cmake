# Writes the licence in the machine-readable format of Debian's copyright
# files (DEP-5): the MIT licence as Debian names it, Expat, with its text.
#   cmake -DINPUT=LICENSE -DOUTPUT=copyright -P debian_copyright.cmake
file(STRINGS ${INPUT} lines)
set(holder "")
set(text "")
foreach(line IN LISTS lines)
  if(line MATCHES "^Copyright \\(c\\) (.*)$")
    set(holder "${CMAKE_MATCH_1}")
  elseif(holder STREQUAL "" OR (text STREQUAL "" AND line STREQUAL ""))
    continue()  # the title, and the blank line after the holder
  elseif(line STREQUAL "")
    string(APPEND text " .\n")
  else()
    string(APPEND text " ${line}\n")
  endif()
endforeach()
if(holder STREQUAL "")
  message(FATAL_ERROR "${INPUT}: no 'Copyright (c)' line")
endif()
file(WRITE ${OUTPUT} "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: dissabbiatore

Files: *
Copyright: ${holder}
License: Expat
${text}")

# What `cmake --install` puts where, and the packages `cpack` makes of it:
# on Linux the program, its manual pages in English and Italian and its
# documentation, as a Debian package (cmake/debian.cmake); on Windows a ZIP
# with the program, the README, the licence and the answers of the worked
# example.
set(example_answers ${PROJECT_SOURCE_DIR}/tests/golden/worked_example.in)

if(WIN32)
  install(TARGETS dissabbiatore RUNTIME DESTINATION .)
  install(FILES README.md LICENSE CHANGELOG.md DESTINATION .)
  install(FILES ${example_answers} DESTINATION . RENAME esempio-risposte.txt)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME dissabbiatore-${PROJECT_VERSION}-windows-x86_64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
  set(CPACK_STRIP_FILES ON)
  include(CPack)
  return()
endif()

include(GNUInstallDirs)
set(doc_dir ${CMAKE_INSTALL_DATAROOTDIR}/doc/dissabbiatore)

# Manual pages and the changelog compressed as Debian wants them (gzip -9n:
# no name or time stamp, the same bytes on every build).
find_program(GZIP gzip REQUIRED)
set(compressed)
function(compressed_copy source output)
  add_custom_command(OUTPUT ${output} COMMAND ${GZIP} -9nc ${source} > ${output} DEPENDS ${source} VERBATIM)
  set(compressed ${compressed} ${output} PARENT_SCOPE)
endfunction()
set(generated ${PROJECT_BINARY_DIR}/install)
file(MAKE_DIRECTORY ${generated}/it)
compressed_copy(${PROJECT_SOURCE_DIR}/man/dissabbiatore.1 ${generated}/dissabbiatore.1.gz)
compressed_copy(${PROJECT_SOURCE_DIR}/man/it/dissabbiatore.1 ${generated}/it/dissabbiatore.1.gz)
# The changelog in Debian's format, from CHANGELOG.md.
add_custom_command(OUTPUT ${generated}/changelog
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUTPUT=${generated}/changelog
          -P ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake VERBATIM)
compressed_copy(${generated}/changelog ${generated}/changelog.gz)
add_custom_target(install_files ALL DEPENDS ${compressed})

install(TARGETS dissabbiatore RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Stripped (cmake --install --strip, and the packages) as Debian strips:
# without the compiler's notes either.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/dissabbiatore\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()")
install(FILES ${generated}/dissabbiatore.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${generated}/it/dissabbiatore.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/it/man1)
install(FILES README.md ${generated}/changelog.gz DESTINATION ${doc_dir})
install(FILES LICENSE DESTINATION ${doc_dir} RENAME copyright)
install(FILES ${example_answers} DESTINATION ${doc_dir} RENAME esempio-risposte.txt)

include(${PROJECT_SOURCE_DIR}/cmake/debian.cmake)

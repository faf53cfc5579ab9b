# What `cmake --install` puts where, and the packages `cpack` makes of it:
# on Linux the program, its manual pages in English and Italian and its
# documentation (the README, the changelog, the licence and the answers of
# the worked example), as a Debian package (cmake/debian.cmake); on Windows a ZIP
# with the program, the README, the licence and the answers of the worked
# example.
set(example_answers ${PROJECT_SOURCE_DIR}/tests/golden/worked_example.in)
# Folders made by the installation, and so in the packages, are 0755
# whatever the umask of the one who builds.
set(CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
    OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS ${CMAKE_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS})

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

# The documentation compressed as Debian wants it (gzip -9n: no name or
# time stamp, the same bytes on every build).
find_program(GZIP gzip REQUIRED)
set(compressed)
function(compressed_copy source output)
  add_custom_command(OUTPUT ${output} COMMAND ${GZIP} -9nc ${source} > ${output} DEPENDS ${source} VERBATIM)
  set(compressed ${compressed} ${output} PARENT_SCOPE)
endfunction()
set(generated ${PROJECT_BINARY_DIR}/install)
file(MAKE_DIRECTORY ${generated})
compressed_copy(${PROJECT_SOURCE_DIR}/README.md ${generated}/README.md.gz)
# The changelog in Debian's format, from CHANGELOG.md.
add_custom_command(OUTPUT ${generated}/changelog
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/CHANGELOG.md -DOUTPUT=${generated}/changelog
          -P ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/CHANGELOG.md ${PROJECT_SOURCE_DIR}/cmake/debian_changelog.cmake VERBATIM)
compressed_copy(${generated}/changelog ${generated}/changelog.gz)
# The licence in Debian's machine-readable format.
add_custom_command(OUTPUT ${generated}/copyright
  COMMAND ${CMAKE_COMMAND} -DINPUT=${PROJECT_SOURCE_DIR}/LICENSE -DOUTPUT=${generated}/copyright
          -P ${PROJECT_SOURCE_DIR}/cmake/debian_copyright.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/LICENSE ${PROJECT_SOURCE_DIR}/cmake/debian_copyright.cmake VERBATIM)
list(APPEND compressed ${generated}/copyright)
add_custom_target(install_files ALL DEPENDS ${compressed})

install(TARGETS dissabbiatore RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# Stripped (cmake --install --strip, and the packages) as Debian strips:
# without the compiler's notes either.
install(CODE "if(CMAKE_INSTALL_DO_STRIP)
  execute_process(COMMAND \"${CMAKE_OBJCOPY}\" --remove-section=.comment --remove-section=.note
                  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/dissabbiatore\"
                  COMMAND_ERROR_IS_FATAL ANY)
endif()")
# The manual pages are made when they are installed, for the prefix they
# are installed under (cmake --install --prefix DIR).
install(CODE "set(dissabbiatore_manuals \"${PROJECT_SOURCE_DIR}/man/dissabbiatore.1;${PROJECT_SOURCE_DIR}/man/it/dissabbiatore.1\")
set(dissabbiatore_manual_dirs \"${CMAKE_INSTALL_MANDIR}/man1;${CMAKE_INSTALL_MANDIR}/it/man1\")
set(dissabbiatore_doc_dir \"${doc_dir}\")
set(dissabbiatore_gzip \"${GZIP}\")
set(dissabbiatore_work \"${generated}\")")
install(SCRIPT ${PROJECT_SOURCE_DIR}/cmake/install_manuals.cmake)
install(FILES ${generated}/README.md.gz ${generated}/changelog.gz ${generated}/copyright DESTINATION ${doc_dir})
install(FILES ${example_answers} DESTINATION ${doc_dir} RENAME esempio-risposte.txt)
# The shell completions, where bash-completion, zsh and fish look for them.
set(completions ${PROJECT_SOURCE_DIR}/completions)
install(FILES ${completions}/dissabbiatore.bash DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/bash-completion/completions
        RENAME dissabbiatore)
install(FILES ${completions}/_dissabbiatore DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/zsh/vendor-completions)
install(FILES ${completions}/dissabbiatore.fish DESTINATION ${CMAKE_INSTALL_DATAROOTDIR}/fish/vendor_completions.d)

include(${PROJECT_SOURCE_DIR}/cmake/debian.cmake)

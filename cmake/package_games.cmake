# Run by CPack (CPACK_PRE_BUILD_SCRIPTS) on the staged files of the Debian
# package, before they are packed: a games package has its commands in
# /usr/games, where `cmake --install` (to any prefix) puts them in bin/.
# karvo finds its programs and kit from where it lies, one folder below
# the prefix in either place.
foreach(staged ${CPACK_TEMPORARY_INSTALL_DIRECTORY} ${CPACK_TEMPORARY_INSTALL_DIRECTORY}/${CPACK_PACKAGE_FILE_NAME})
  if(EXISTS ${staged}/usr/bin/karvo)
    file(MAKE_DIRECTORY ${staged}/usr/games)
    file(RENAME ${staged}/usr/bin/karvo ${staged}/usr/games/karvo)
    file(GLOB left ${staged}/usr/bin/*)
    if(NOT left)
      file(REMOVE_RECURSE ${staged}/usr/bin)
    endif()
  endif()
endforeach()

# The installed Karvo: `bin/karvo`, the programs it lays onto a drive in
# libexec/karvo (with make-drive, which lays them out), the installation's
# files in share/karvo/kit, the manual page; and a Debian package of the same
# (cpack -G DEB). Included after every layer, so that the targets exist.
include(GNUInstallDirs)

set(KARVO_INSTALL_PROGRAMS_DIR ${CMAKE_INSTALL_LIBEXECDIR}/karvo)
set(KARVO_INSTALL_KIT_DIR ${CMAKE_INSTALL_DATADIR}/karvo/kit)

# The installation's files (worlds, lists and the two archives of a fresh
# kit), made once at build time by the same script that lays out drives.
set(KARVO_KIT_BUILD_DIR ${PROJECT_BINARY_DIR}/kit)
set(karvo_kit_files EXCLUDE LASTSG WORLDS DESC SAVES WORLD.WAR SAVES.WAR)
list(TRANSFORM karvo_kit_files PREPEND ${KARVO_KIT_BUILD_DIR}/ OUTPUT_VARIABLE karvo_kit_outputs)
add_custom_command(
  OUTPUT ${karvo_kit_outputs}
  COMMAND ${CMAKE_COMMAND} -E env KARVO_BUILD_DIR=${PROJECT_BINARY_DIR}
          bash ${PROJECT_SOURCE_DIR}/scripts/make-drive --kit ${KARVO_KIT_BUILD_DIR}
  DEPENDS makeworld pkzip ${PROJECT_SOURCE_DIR}/scripts/make-drive
  COMMENT "Making the installation's files in ${KARVO_KIT_BUILD_DIR}"
  VERBATIM)
add_custom_target(karvo_kit ALL DEPENDS ${karvo_kit_outputs})

# The programs that go onto a drive; make-drive finds them by these names.
set(karvo_drive_programs karvo_shell pkzip pkunzip dos_sort zzt
    karvoexe karvoset quintel brandove tormeld)
foreach(target ${karvo_drive_programs})
  if(TARGET ${target})
    install(TARGETS ${target} RUNTIME DESTINATION ${KARVO_INSTALL_PROGRAMS_DIR})
  endif()
endforeach()
install(PROGRAMS ${PROJECT_SOURCE_DIR}/scripts/make-drive DESTINATION ${KARVO_INSTALL_PROGRAMS_DIR})
install(FILES ${karvo_kit_outputs} DESTINATION ${KARVO_INSTALL_KIT_DIR})
if(TARGET karvo)
  # The command finds the programs and the kit from where it lies itself, so
  # that any --prefix given at install time works.
  file(RELATIVE_PATH programs_from_bin ${CMAKE_INSTALL_FULL_BINDIR}
       ${CMAKE_INSTALL_PREFIX}/${KARVO_INSTALL_PROGRAMS_DIR})
  file(RELATIVE_PATH kit_from_bin ${CMAKE_INSTALL_FULL_BINDIR} ${CMAKE_INSTALL_PREFIX}/${KARVO_INSTALL_KIT_DIR})
  target_compile_definitions(karvo PRIVATE KARVO_PROGRAMS_FROM_BIN="${programs_from_bin}"
                                           KARVO_KIT_FROM_BIN="${kit_from_bin}")
  install(TARGETS karvo RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

# The documents: the manual page compressed, as man pages are installed;
# the README without what only the sources have (building, the scripts);
# the copyright file that a Debian package carries.
set(KARVO_DOCS_BUILD_DIR ${PROJECT_BINARY_DIR}/doc)
add_custom_command(
  OUTPUT ${KARVO_DOCS_BUILD_DIR}/karvo.1.gz
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KARVO_DOCS_BUILD_DIR}
  COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2.new\" && mv \"$2.new\" \"$2\"" sh
          ${PROJECT_SOURCE_DIR}/launcher/karvo.1 ${KARVO_DOCS_BUILD_DIR}/karvo.1.gz
  DEPENDS ${PROJECT_SOURCE_DIR}/launcher/karvo.1
  COMMENT "Compressing the manual page"
  VERBATIM)
add_custom_command(
  OUTPUT ${KARVO_DOCS_BUILD_DIR}/README.md
  COMMAND ${CMAKE_COMMAND} -E make_directory ${KARVO_DOCS_BUILD_DIR}
  COMMAND ${CMAKE_COMMAND} -DREADME_SOURCE=${PROJECT_SOURCE_DIR}/README.md
          -DREADME_OUTPUT=${KARVO_DOCS_BUILD_DIR}/README.md -P ${PROJECT_SOURCE_DIR}/cmake/installed_docs.cmake
  DEPENDS ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/installed_docs.cmake
  COMMENT "Writing the installed README"
  VERBATIM)
add_custom_target(karvo_docs ALL DEPENDS ${KARVO_DOCS_BUILD_DIR}/karvo.1.gz ${KARVO_DOCS_BUILD_DIR}/README.md)
install(FILES ${KARVO_DOCS_BUILD_DIR}/karvo.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The changelog, in Debian's form (a native package's changelog.gz), with
# the maintainer of the build settings.
configure_file(${PROJECT_SOURCE_DIR}/cmake/changelog.in ${KARVO_DOCS_BUILD_DIR}/changelog @ONLY)
add_custom_command(
  OUTPUT ${KARVO_DOCS_BUILD_DIR}/changelog.gz
  COMMAND sh -c "gzip -9 -n -c \"$1\" > \"$2.new\" && mv \"$2.new\" \"$2\"" sh
          ${KARVO_DOCS_BUILD_DIR}/changelog ${KARVO_DOCS_BUILD_DIR}/changelog.gz
  DEPENDS ${KARVO_DOCS_BUILD_DIR}/changelog
  COMMENT "Compressing the changelog"
  VERBATIM)
add_custom_target(karvo_changelog ALL DEPENDS ${KARVO_DOCS_BUILD_DIR}/changelog.gz)
install(FILES ${KARVO_DOCS_BUILD_DIR}/README.md ${PROJECT_SOURCE_DIR}/cmake/copyright
              ${KARVO_DOCS_BUILD_DIR}/changelog.gz
        DESTINATION ${CMAKE_INSTALL_DOCDIR})

# The Debian package. Its dependencies are the shared libraries the programs
# link (found by dpkg-shlibdeps); dosbox runs a real game's ZZT.EXE.
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME karvo)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
# The maintainer is the contact the menu's error report names, with the
# name of who answers there; packaging warns while that address is one of
# the reserved examples (example.org and the like), which reaches no one.
set(CPACK_PACKAGE_CONTACT "${KARVO_MAINTAINER_NAME} <${KARVO_MAINTAINER_CONTACT}>")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${CPACK_PACKAGE_CONTACT}")
set(KARVO_CPACK_CONTACT_CHECK ${PROJECT_BINARY_DIR}/cpack_contact_check.cmake)
file(WRITE ${KARVO_CPACK_CONTACT_CHECK}
     "if(\"${KARVO_MAINTAINER_CONTACT}\" MATCHES \"(@|\\\\.)(example\\\\.(org|com|net)|[^@]*\\\\.example|localhost)$\")\n"
     "  message(WARNING \"The package's maintainer address ${KARVO_MAINTAINER_CONTACT} is an example address, which \"\n"
     "                  \"reaches no one: configure with -DKARVO_MAINTAINER_CONTACT=ADDRESS (and \"\n"
     "                  \"-DKARVO_MAINTAINER_NAME=NAME) before packaging.\")\n"
     "endif()\n")
set(CPACK_PROJECT_CONFIG_FILE ${KARVO_CPACK_CONTACT_CHECK})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "text-mode menu front-end for the DOS game ZZT")
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION
    "Karvo keeps a player's ZZT worlds and saved games packed in two ZIP archives,\nshows a paged colour list of the worlds with titles the player edits, and\nstarts the chosen world in the game. It comes with a stand-in for DOS that\nruns it in a Linux terminal.")
set(CPACK_DEBIAN_PACKAGE_SECTION games)
# The command goes to /usr/games in the package (see package_games.cmake).
set(CPACK_PRE_BUILD_SCRIPTS ${PROJECT_SOURCE_DIR}/cmake/package_games.cmake)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_STRIP_FILES ON)
# No dependency on bash, which make-drive runs in: it is essential, on
# every Debian system.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS dosbox)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
include(CPack)

# Installation and the Debian package. Included at the end of the top-level
# CMakeLists.txt, once every program target exists.
#
#   cmake --install build --prefix P    P/bin/recmenu, P/bin/rectool,
#                                       P/lib/recmenu/{master,recview,recadd,recsort},
#                                       P/share/man/man1/*.1.gz, P/share/man/man5/recmenu.5.gz
#   cpack -G DEB --config build/CPackConfig.cmake

# The four programs start each other as ./<name> from the data directory and
# are not meant to be started by hand: they stay out of PATH, and the
# launcher finds them at ../lib/recmenu from its own place.
set(RECMENU_PROGRAM_DIR lib/recmenu)
set(RECMENU_INSTALLED_PROGRAMS)
foreach(program master recview recadd recsort)
  if(TARGET ${program})
    install(TARGETS ${program} RUNTIME DESTINATION ${RECMENU_PROGRAM_DIR})
    list(APPEND RECMENU_INSTALLED_PROGRAMS ${program})
  endif()
endforeach()
install(TARGETS recmenu RUNTIME DESTINATION bin)
set(RECMENU_INSTALLED_TOOLS recmenu)
if(TARGET rectool)
  install(TARGETS rectool RUNTIME DESTINATION bin)
  list(APPEND RECMENU_INSTALLED_TOOLS rectool)
endif()

# Every Debian package carries its copyright and changelog.
find_program(RECMENU_GZIP gzip)
set(changelog_gz ${CMAKE_BINARY_DIR}/packaging/changelog.gz)
add_custom_command(
  OUTPUT ${changelog_gz}
  COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_BINARY_DIR}/packaging
  COMMAND sh -c "\"$1\" -9nc \"$2\" > \"$3\"" sh ${RECMENU_GZIP} ${CMAKE_SOURCE_DIR}/packaging/changelog ${changelog_gz}
  DEPENDS ${CMAKE_SOURCE_DIR}/packaging/changelog
  VERBATIM)
add_custom_target(package-docs ALL DEPENDS ${changelog_gz})
install(FILES packaging/copyright ${changelog_gz} DESTINATION share/doc/recmenu)

set(RECMENU_PACKAGE_MAINTAINER "recmenu maintainers <recmenu@example.org>"
    CACHE STRING "The Maintainer field of the Debian package")
set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME recmenu)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_CONTACT "${RECMENU_PACKAGE_MAINTAINER}")
# The licence of the whole tree, as packaging/copyright states it for Debian.
set(CPACK_RESOURCE_FILE_LICENSE ${CMAKE_SOURCE_DIR}/LICENSE)
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "card-file database for the text terminal")
# Lines of at most 80 characters, as Debian's control files want them.
set(CPACK_PACKAGE_DESCRIPTION [=[
Thirteen kinds of card file (addresses, books, magazine articles, music,
coins, stamps, vendors, customers, video tapes, club members, home and
business inventory, and a free form), each a file of fixed-length records in
one data directory, viewed, edited, printed, added to and sorted on an
80 x 25 screen in the PC's 16 colours and code page 437.
.
The recmenu command starts the menu on a data directory; rectool exports and
imports the records as CSV, JSON or vCard, finds and checks them, and prints
letters and mailing labels from them.]=])
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)  # the runtime libraries, as dpkg-shlibdeps finds them
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)

if(RECMENU_TESTS)
  get_property(RECMENU_INSTALLED_MAN_PAGES GLOBAL PROPERTY RECMENU_INSTALLED_MAN_PAGES)
  find_program(RECMENU_LINTIAN lintian)
  add_test(NAME install_layout
    COMMAND ${CMAKE_COMMAND}
      -DBUILD_DIR=${CMAKE_BINARY_DIR}
      -DWORK_DIR=${CMAKE_BINARY_DIR}/install-check
      "-DPROGRAMS=${RECMENU_INSTALLED_PROGRAMS}"
      "-DTOOLS=${RECMENU_INSTALLED_TOOLS}"
      "-DMAN_PAGES=${RECMENU_INSTALLED_MAN_PAGES}"
      -DCPACK=${CMAKE_CPACK_COMMAND}
      -DLINTIAN=${RECMENU_LINTIAN}
      -P ${CMAKE_SOURCE_DIR}/packaging/install_check.cmake)
  set_tests_properties(install_layout PROPERTIES TIMEOUT 300)
endif()

# What an install holds besides the programs and plug-ins, and the packages
# CPack makes of it:
#   Windows (win64 preset): QZEffects-<version>-win64.zip, the install layout as
#     it is (no top folder), with a README and an install note for compositors
#     (both bilingual), the handbook in Docs and SHA256SUMS.txt.
#   Linux (default preset): qz-effects_<version>_amd64.deb installing under /usr,
#     with its dependencies read from the programs' shared libraries, the
#     developers' README and the handbook in share/doc/qz-effects.
include_guard(GLOBAL)

if(WIN32)
  install(FILES ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${QZ_INSTALL_DOCDIR} RENAME LICENSE.txt)
  # Windows text: line ends as Notepad expects (the sources keep their mark of
  # UTF-8). The README is the compositors', not the developers' README.md.
  foreach(note README INSTALL)
    configure_file(${CMAKE_SOURCE_DIR}/packaging/windows/${note}.txt.in ${CMAKE_BINARY_DIR}/${note}.txt
                   @ONLY NEWLINE_STYLE CRLF)
    install(FILES ${CMAKE_BINARY_DIR}/${note}.txt DESTINATION ${QZ_INSTALL_DOCDIR})
  endforeach()
  # Last of all install rules (this file is included after every subfolder), so
  # the sums cover every file the install wrote, as stripped by CPack.
  install(SCRIPT ${CMAKE_SOURCE_DIR}/cmake/QzChecksums.cmake)
else()
  install(FILES ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/LICENSE DESTINATION ${QZ_INSTALL_DOCDIR})
  # The man page is the README's qzfx and render farm sections, with the
  # options as qzfx's option table gives them.
  if(NOT TARGET qzfx_options_page)
    message(FATAL_ERROR "the man page needs qzfx (QZ_BUILD_CLI)")
  endif()
  find_program(QZ_PYTHON3 python3 REQUIRED)
  set(qzfx_man ${CMAKE_BINARY_DIR}/qzfx.1.gz)
  set(qzfx_options ${CMAKE_BINARY_DIR}/qzfx-options.tsv)
  add_custom_command(OUTPUT ${qzfx_man}
    COMMAND qzfx_options_page > ${qzfx_options}
    COMMAND ${QZ_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/readme_man.py ${CMAKE_SOURCE_DIR}/README.md
            ${PROJECT_VERSION} ${qzfx_options} ${qzfx_man}
    DEPENDS ${CMAKE_SOURCE_DIR}/README.md ${CMAKE_SOURCE_DIR}/tools/readme_man.py qzfx_options_page
    BYPRODUCTS ${qzfx_options}
    VERBATIM)
  add_custom_target(qzfx_man ALL DEPENDS ${qzfx_man})
  install(FILES ${qzfx_man} DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
endif()

set(CPACK_PACKAGE_NAME QZEffects)
set(CPACK_PACKAGE_VENDOR "QZ Effects developers")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Twelve image effects for flat-colour animation artwork")
set(CPACK_PACKAGE_DESCRIPTION [[
Effect plug-ins for a compositing host that work on exact colours:
anti-aliasing, glows, gradients, shading, colour replacement, keying,
noise removal, region growth, de-banding, alpha silhouettes, shifts and blur.
qzfx renders image files and frame sequences through them from the command line.]])
# The builds carry debug information; the packages do not.
set(CPACK_STRIP_FILES ON)
if(WIN32)
  set(CPACK_GENERATOR ZIP)
  set(CPACK_PACKAGE_FILE_NAME QZEffects-${PROJECT_VERSION}-win64)
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
else()
  set(CPACK_GENERATOR DEB)
  set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
  set(CPACK_DEBIAN_PACKAGE_NAME qz-effects)
  set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
  set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
  set(CPACK_DEBIAN_PACKAGE_MAINTAINER "QZ Effects developers")
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
endif()
include(CPack)

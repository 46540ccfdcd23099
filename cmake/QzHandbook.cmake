# The compositors' handbook: static pages in English and Japanese made by
# tools/handbook/make.py from docs/, the effects' parameter descriptions and
# pictures this build's qzfx renders (through wine for the Windows build), in
# build/<preset>/handbook. Installed beside the other documents: Docs/ in the
# Windows archive, share/doc/qz-effects/html on Linux. Part of every build but
# the sanitizer ones, whose qzfx renders the same pictures, only slower.
include_guard(GLOBAL)

if(NOT TARGET qzfx OR NOT TARGET qz_make_handbook_samples)
  return()
endif()
find_program(QZ_PYTHON3 python3 REQUIRED)
set(QZ_HANDBOOK_DIR ${CMAKE_BINARY_DIR}/handbook)
file(GLOB_RECURSE handbook_sources CONFIGURE_DEPENDS ${CMAKE_SOURCE_DIR}/docs/*.md ${CMAKE_SOURCE_DIR}/docs/*.json
     ${CMAKE_SOURCE_DIR}/tools/handbook/*.py ${CMAKE_SOURCE_DIR}/tools/handbook/*.css)
set(emulator)
if(CMAKE_CROSSCOMPILING_EMULATOR)
  set(emulator --emulator ${CMAKE_CROSSCOMPILING_EMULATOR})
endif()
set(stamp ${CMAKE_BINARY_DIR}/handbook.stamp)
add_custom_command(OUTPUT ${stamp}
  # qzfx takes the plug-ins beside it in the build tree, whatever the caller's environment names.
  COMMAND ${CMAKE_COMMAND} -E env --unset=QZ_PLUGIN_PATH
          ${QZ_PYTHON3} ${CMAKE_SOURCE_DIR}/tools/handbook/make.py --source ${CMAKE_SOURCE_DIR}
          --descriptions ${QZ_PARAM_DESCRIPTION_DIR} --qzfx $<TARGET_FILE:qzfx>
          --samples-maker $<TARGET_FILE:qz_make_handbook_samples> ${emulator}
          --out ${QZ_HANDBOOK_DIR} --version ${PROJECT_VERSION}
  COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
  DEPENDS qzfx qz_make_handbook_samples ${QZ_EFFECT_TARGETS} ${handbook_sources}
  COMMENT "Making the handbook in ${QZ_HANDBOOK_DIR}"
  VERBATIM)
if(QZ_SANITIZE)
  add_custom_target(handbook DEPENDS ${stamp})
else()
  add_custom_target(handbook ALL DEPENDS ${stamp})
  install(DIRECTORY ${QZ_HANDBOOK_DIR}/ DESTINATION ${QZ_INSTALL_HANDBOOKDIR})
endif()

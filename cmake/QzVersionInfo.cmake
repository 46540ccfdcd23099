# qz_version_resource(target description): on Windows, a VERSIONINFO resource
# for the target's file (product name, the project's version, the description
# the file's properties show). It is a resource script of its own, beside and
# independent of a plug-in's PiPL script, so the PiPL bytes stay untouched.
include_guard(GLOBAL)

function(qz_version_resource target description)
  if(NOT WIN32)
    return()
  endif()
  get_target_property(type ${target} TYPE)
  if(type STREQUAL "EXECUTABLE")
    set(QZ_RC_FILETYPE VFT_APP)
  else()
    set(QZ_RC_FILETYPE VFT_DLL)
  endif()
  # Plug-ins set their suffix (.aex) and no prefix; programs set neither.
  get_target_property(suffix ${target} SUFFIX)
  if(NOT suffix)
    set(suffix ${CMAKE_EXECUTABLE_SUFFIX})
  endif()
  set(QZ_RC_NAME ${target})
  set(QZ_RC_FILE ${target}${suffix})
  # A resource script writes a quotation mark inside a string as two.
  string(REPLACE "\"" "\"\"" QZ_RC_DESCRIPTION "${description}")
  set(QZ_RC_VERSION "${PROJECT_VERSION_MAJOR},${PROJECT_VERSION_MINOR},${PROJECT_VERSION_PATCH},0")
  set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_version.rc)
  configure_file(${CMAKE_SOURCE_DIR}/cmake/version.rc.in ${rc} @ONLY)
  target_sources(${target} PRIVATE ${rc})
endfunction()

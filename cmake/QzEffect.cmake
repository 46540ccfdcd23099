# qz_add_effect(Name DESCRIPTION text [sources...]): the plug-in QZ_<Name> from
# plugin.cpp of the calling folder and any further sources, with the frame
# compiled in and EntryPointFunc as its only exported symbol, installed into the
# plug-in folder. The description is what the Windows file's properties show.
set(QZ_EFFECT_TARGETS "" CACHE INTERNAL "")
set(QZ_EFFECT_NAMES "" CACHE INTERNAL "")
# Each plug-in's parameter description as a file of its own, beside the copy
# embedded in the plug-in, for the build's tools and tests.
set(QZ_PARAM_DESCRIPTION_DIR ${CMAKE_BINARY_DIR}/param-descriptions)

# qz_plugin_library(target plugin_source output_dir [THREADED_RENDERING ON|OFF] [sources...])
# THREADED_RENDERING: what the plug-in declares about multi-frame rendering;
# the build's QZ_THREADED_RENDERING unless given.
function(qz_plugin_library target plugin_source output_dir)
  cmake_parse_arguments(PARSE_ARGV 3 arg "" "THREADED_RENDERING" "")
  if(NOT DEFINED arg_THREADED_RENDERING)
    set(arg_THREADED_RENDERING ${QZ_THREADED_RENDERING})
  endif()
  if(arg_THREADED_RENDERING)
    set(threaded 1)
  else()
    set(threaded 0)
  endif()
  add_library(${target} MODULE ${plugin_source} ${arg_UNPARSED_ARGUMENTS})
  target_link_libraries(${target} PRIVATE qz_frame)
  target_compile_definitions(${target} PRIVATE QZ_THREADED_RENDERING=${threaded})
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${output_dir}
    RUNTIME_OUTPUT_DIRECTORY ${output_dir}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  # The parameter description, written from the parameter table by the
  # plug-in's own source built as a small program (cmake/params_gen.cpp) and
  # run at build time, embedded as a resource (Windows) or an ELF section.
  add_executable(${target}_params ${CMAKE_SOURCE_DIR}/cmake/params_gen.cpp)
  target_link_libraries(${target}_params PRIVATE qz_frame)
  target_compile_definitions(${target}_params PRIVATE QZ_PLUGIN_SOURCE="${plugin_source}"
                             QZ_THREADED_RENDERING=${threaded})
  set(description ${QZ_PARAM_DESCRIPTION_DIR}/${target}.json)
  if(WIN32)
    set(embedded ${CMAKE_CURRENT_BINARY_DIR}/${target}_params.rc)
  else()
    set(embedded ${CMAKE_CURRENT_BINARY_DIR}/${target}_params.cpp)
  endif()
  file(MAKE_DIRECTORY ${QZ_PARAM_DESCRIPTION_DIR})
  add_custom_command(OUTPUT ${description} ${embedded}
    COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}_params> ${description} ${embedded}
    DEPENDS ${target}_params VERBATIM)
  target_sources(${target} PRIVATE ${embedded})
  set_target_properties(${target} PROPERTIES QZ_PARAMS_RC ${embedded} QZ_PARAM_DESCRIPTION ${description})
  if(WIN32)
    set_target_properties(${target} PROPERTIES SUFFIX ".aex")
    # The PiPL becomes a real resource, printed by the plug-in's own source
    # built as a small program and run at build time.
    add_executable(${target}_pipl ${CMAKE_SOURCE_DIR}/cmake/pipl_rc.cpp)
    target_link_libraries(${target}_pipl PRIVATE qz_frame)
    target_compile_definitions(${target}_pipl PRIVATE QZ_PLUGIN_SOURCE="${plugin_source}"
                               QZ_THREADED_RENDERING=${threaded})
    set(rc ${CMAKE_CURRENT_BINARY_DIR}/${target}_pipl.rc)
    add_custom_command(OUTPUT ${rc}
      COMMAND ${CMAKE_CROSSCOMPILING_EMULATOR} $<TARGET_FILE:${target}_pipl> ${rc}
      DEPENDS ${target}_pipl VERBATIM)
    target_sources(${target} PRIVATE ${rc})
    set_target_properties(${target} PROPERTIES QZ_PIPL_RC ${rc})
  else()
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/plugin.map)
  endif()
endfunction()

function(qz_add_effect name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "DESCRIPTION" "")
  if(NOT arg_DESCRIPTION)
    message(FATAL_ERROR "qz_add_effect(${name}): DESCRIPTION missing")
  endif()
  set(target QZ_${name})
  qz_plugin_library(${target} ${CMAKE_CURRENT_SOURCE_DIR}/plugin.cpp ${QZ_PLUGIN_DIR} ${arg_UNPARSED_ARGUMENTS})
  qz_version_resource(${target} "${arg_DESCRIPTION}")
  install(TARGETS ${target} LIBRARY DESTINATION ${QZ_INSTALL_PLUGINDIR})
  set(QZ_EFFECT_TARGETS ${QZ_EFFECT_TARGETS} ${target} CACHE INTERNAL "")
  set(QZ_EFFECT_NAMES ${QZ_EFFECT_NAMES} ${name} CACHE INTERNAL "")
endfunction()

# qz_add_effect(Name [sources...]): the plug-in QZ_<Name> from plugin.cpp of the
# calling folder and any further sources, with the frame compiled in and
# EntryPointFunc as its only exported symbol.
set(QZ_EFFECT_TARGETS "" CACHE INTERNAL "")
set(QZ_EFFECT_NAMES "" CACHE INTERNAL "")

function(qz_add_effect name)
  set(target QZ_${name})
  add_library(${target} MODULE plugin.cpp ${ARGN})
  target_link_libraries(${target} PRIVATE qz_frame)
  set_target_properties(${target} PROPERTIES
    PREFIX ""
    LIBRARY_OUTPUT_DIRECTORY ${QZ_PLUGIN_DIR}
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)
  if(WIN32)
    set_target_properties(${target} PROPERTIES SUFFIX ".aex")
  else()
    target_link_options(${target} PRIVATE
      -Wl,--version-script=${CMAKE_SOURCE_DIR}/cmake/plugin.map)
  endif()
  set(QZ_EFFECT_TARGETS ${QZ_EFFECT_TARGETS} ${target} CACHE INTERNAL "")
  set(QZ_EFFECT_NAMES ${QZ_EFFECT_NAMES} ${name} CACHE INTERNAL "")
endfunction()

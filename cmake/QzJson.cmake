# qz_json: nlohmann-json, header-only; the host reads the plug-ins' parameter
# descriptions with it, qzfx its presets. Debian's package on Linux; for the
# cross compiler only its folder, staged under the build tree (/usr/include on
# its path would mix Linux headers into the Windows build).
include_guard(GLOBAL)

add_library(qz_json INTERFACE)
if(WIN32 AND CMAKE_CROSSCOMPILING)
  set(qz_json_staged ${CMAKE_BINARY_DIR}/deps/json-include)
  file(MAKE_DIRECTORY ${qz_json_staged})
  if(NOT EXISTS ${qz_json_staged}/nlohmann)
    file(CREATE_LINK /usr/include/nlohmann ${qz_json_staged}/nlohmann SYMBOLIC)
  endif()
  target_include_directories(qz_json SYSTEM INTERFACE ${qz_json_staged})
else()
  find_package(nlohmann_json CONFIG REQUIRED)
  target_link_libraries(qz_json INTERFACE nlohmann_json::nlohmann_json)
endif()

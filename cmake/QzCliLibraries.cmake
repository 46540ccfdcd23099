# What qzfx builds on besides the host: a PNG library, and nlohmann-json for
# its presets (cmake/QzJson.cmake).
#   qz_png  libspng: Debian's on Linux; for Windows spng.c from Debian's source
#           package (tools/fetch_source_packages.sh), compiled here with the
#           cross toolchain's static zlib. The same version on both sides, so
#           the same picture gives the same file bytes.
include_guard(GLOBAL)
include(${CMAKE_SOURCE_DIR}/cmake/QzJson.cmake)

if(WIN32 AND CMAKE_CROSSCOMPILING)
  enable_language(C)
  file(GLOB qz_spng_dirs ${CMAKE_SOURCE_DIR}/build/deps/libspng-*)
  if(NOT qz_spng_dirs)
    message(FATAL_ERROR "libspng sources missing: run tools/fetch_source_packages.sh")
  endif()
  list(GET qz_spng_dirs 0 qz_spng_dir)
  find_library(QZ_STATIC_ZLIB NAMES libz.a REQUIRED)
  find_path(QZ_ZLIB_INCLUDE zlib.h REQUIRED)
  add_library(qz_png STATIC ${qz_spng_dir}/spng/spng.c)
  target_include_directories(qz_png SYSTEM PUBLIC ${qz_spng_dir}/spng ${QZ_ZLIB_INCLUDE})
  # Configured as Debian configures its Linux build of the library.
  target_compile_definitions(qz_png PUBLIC SPNG_STATIC PRIVATE SPNG_DISABLE_OPT)
  target_compile_options(qz_png PRIVATE -w)  # not our code; its warnings are not ours to fix
  target_link_libraries(qz_png PUBLIC ${QZ_STATIC_ZLIB})
else()
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(QZ_SPNG REQUIRED IMPORTED_TARGET spng)
  find_package(ZLIB REQUIRED)
  add_library(qz_png INTERFACE)
  target_link_libraries(qz_png INTERFACE PkgConfig::QZ_SPNG ZLIB::ZLIB)
endif()

# qzfx_oiio.so: the image library (OpenImageIO and its ~260 libraries) behind a
# small C interface (cli/image/oiio_module.h), opened by `consumer` the first time a
# file is not PNG, so that starting qzfx costs no more than its own libraries.
# It sits in lib/qzfx one folder up from the programs, in the build tree as
# in an installation (bin/qzfx), and is looked for there only. It is built
# with the same flags as everything else, sanitizers included.
function(qz_oiio_module consumer)
  set(module_dir lib/qzfx)
  add_library(qzfx_oiio MODULE ${CMAKE_SOURCE_DIR}/cli/image/oiio/oiio_module.cpp)
  target_include_directories(qzfx_oiio PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(qzfx_oiio PRIVATE OpenImageIO::OpenImageIO)
  set_target_properties(qzfx_oiio PROPERTIES
    PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/${module_dir}
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  install(TARGETS qzfx_oiio LIBRARY DESTINATION ${module_dir})

  target_compile_definitions(${consumer} PRIVATE QZFX_MODULE_DIR="../${module_dir}")
  target_link_libraries(${consumer} PRIVATE ${CMAKE_DL_LIBS})
  # Whatever links the consumer may read a TIFF: the module is built first.
  add_dependencies(${consumer} qzfx_oiio)
endfunction()

# Where an install puts things, relative to the prefix.
#   Linux:   bin/qzfx, lib/qz-effects/plugins/QZ_<Effect>.so, share/doc/qz-effects
#            (the handbook in its folder html), share/man/man1/qzfx.1.gz. The plug-ins are private to the project, so
#            they live in a folder of its own under lib, whatever the prefix.
#   Windows: the archive's layout, which a compositor copies from as it is:
#            qzfx.exe at the top, "Plug-ins/QZ Effects/QZ_<Effect>.aex" below it
#            and the handbook in Docs (Docs/index.html).
# QZ_PLUGINS_FROM_BIN is the plug-in folder seen from the program's folder: qzfx
# looks there, so a package unpacked or installed under any prefix finds its own.
include_guard(GLOBAL)
include(GNUInstallDirs)

if(WIN32)
  set(QZ_INSTALL_BINDIR .)
  set(QZ_INSTALL_PLUGINDIR "Plug-ins/QZ Effects")
  set(QZ_INSTALL_DOCDIR .)
  set(QZ_INSTALL_HANDBOOKDIR Docs)
else()
  set(QZ_INSTALL_BINDIR ${CMAKE_INSTALL_BINDIR})
  set(QZ_INSTALL_PLUGINDIR lib/qz-effects/plugins)
  set(QZ_INSTALL_DOCDIR ${CMAKE_INSTALL_DATAROOTDIR}/doc/qz-effects)
  set(QZ_INSTALL_HANDBOOKDIR ${QZ_INSTALL_DOCDIR}/html)
endif()
cmake_path(RELATIVE_PATH QZ_INSTALL_PLUGINDIR BASE_DIRECTORY ${QZ_INSTALL_BINDIR}
           OUTPUT_VARIABLE QZ_PLUGINS_FROM_BIN)

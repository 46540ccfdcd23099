# Run at every build (cmake -P): writes qzfx's version text, the project's
# version and the commit the sources were built from, into OUTPUT. The file is
# rewritten only when the text changes, so an unchanged commit relinks nothing.
# Outside a git checkout, or without git, the text is the version alone.
#   -D VERSION=0.3.0 -D SOURCE_DIR=... -D TEMPLATE=... -D OUTPUT=...
set(QZ_VERSION_TEXT "${VERSION}")
find_program(GIT_EXECUTABLE git)
if(GIT_EXECUTABLE)
  execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} rev-parse --short=12 HEAD
                  OUTPUT_VARIABLE commit OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed ERROR_QUIET)
  if(NOT failed AND commit)
    # Uncommitted changes to tracked files make the commit name a different build.
    execute_process(COMMAND ${GIT_EXECUTABLE} -C ${SOURCE_DIR} diff --quiet HEAD --
                    RESULT_VARIABLE changed ERROR_QUIET)
    if(changed)
      string(APPEND commit "-dirty")
    endif()
    string(APPEND QZ_VERSION_TEXT " (commit ${commit})")
  endif()
endif()
configure_file(${TEMPLATE} ${OUTPUT} @ONLY)

# Writes the version text of the start menu with the source revision checked out now, into
# OUTPUT, only when it changed: a build after a new commit shows that commit.
# Usage: cmake -DSOURCE=<source folder> -DVERSION=<version> -DOUTPUT=<header> -P revision.cmake
execute_process(COMMAND git rev-parse --short HEAD WORKING_DIRECTORY ${SOURCE}
  OUTPUT_VARIABLE revision OUTPUT_STRIP_TRAILING_WHITESPACE ERROR_QUIET)
if(NOT revision)
  set(revision unknown)
endif()
set(text "#define VELMORA_VERSION_TEXT \"${VERSION}-${revision}\"\n")
set(old "")
if(EXISTS ${OUTPUT})
  file(READ ${OUTPUT} old)
endif()
if(NOT old STREQUAL text)
  file(WRITE ${OUTPUT} "${text}")
endif()

# cmake -DSOURCE=<clone> -DCOMMIT=<id> -P CheckCommit.cmake
# Fails unless the cloned release tag is the pinned commit: a moved tag is not
# the source the pin names.
execute_process(COMMAND git -C ${SOURCE} rev-parse HEAD^{commit}
  OUTPUT_VARIABLE head OUTPUT_STRIP_TRAILING_WHITESPACE RESULT_VARIABLE failed)
if(failed OR NOT head STREQUAL COMMIT)
  message(FATAL_ERROR "${SOURCE} is at '${head}', the pin names ${COMMIT}")
endif()

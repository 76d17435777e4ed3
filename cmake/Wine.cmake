# Running the Windows exes of this build under wine64, one private prefix per
# build folder. Every test goes through build/wine-run; the fixture below
# starts the prefix's wineserver and an Xvfb display once per ctest run and
# stops both (by prefix and by PID) at the end.

find_program(VARNEL_PYTHON NAMES python3 REQUIRED)
if(NOT VARNEL_RUNS_HERE)
  # The 32-bit exes cannot run on these machines: build them, register nothing.
  function(varnel_add_wine_test)
  endfunction()
  return()
endif()

find_program(VARNEL_WINE64 NAMES wine64 PATHS /usr/lib/wine REQUIRED)
find_program(VARNEL_WINESERVER NAMES wineserver PATHS /usr/lib/wine REQUIRED)
set(VARNEL_WINE_RUN ${CMAKE_BINARY_DIR}/wine-run)
set(VARNEL_WINE_SESSION ${CMAKE_BINARY_DIR}/wine-session)
configure_file(${CMAKE_SOURCE_DIR}/scripts/wine-run.in ${VARNEL_WINE_RUN} @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
configure_file(${CMAKE_SOURCE_DIR}/scripts/wine-session.in ${VARNEL_WINE_SESSION} @ONLY
  FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)

# varnel_add_wine_test(NAME name COMMAND exe-target [args...] [SERVER dir] [TIMEOUT s])
# Runs the target under Wine; with SERVER, the project's package server
# serves `dir` on 127.0.0.1 for the test's lifetime and its address is in the
# environment as VARNEL_TEST_SERVER.
function(varnel_add_wine_test)
  cmake_parse_arguments(T "" "NAME;SERVER;TIMEOUT" "COMMAND" ${ARGN})
  list(POP_FRONT T_COMMAND target)
  set(cmd ${VARNEL_WINE_RUN} $<TARGET_FILE:${target}> ${T_COMMAND})
  if(T_SERVER)
    set(cmd ${VARNEL_PYTHON} ${CMAKE_SOURCE_DIR}/tests/helpers/package_server.py
      --root ${T_SERVER} --lifetime 900 --run -- ${cmd})
  endif()
  if(NOT T_TIMEOUT)
    set(T_TIMEOUT 300)
  endif()
  add_test(NAME ${T_NAME} COMMAND ${cmd} WORKING_DIRECTORY ${CMAKE_BINARY_DIR})
  set_tests_properties(${T_NAME} PROPERTIES FIXTURES_REQUIRED wine TIMEOUT ${T_TIMEOUT})
endfunction()

add_test(NAME wine_session_start COMMAND ${VARNEL_WINE_SESSION} start)
add_test(NAME wine_session_stop COMMAND ${VARNEL_WINE_SESSION} stop)
set_tests_properties(wine_session_start PROPERTIES FIXTURES_SETUP wine TIMEOUT 300)
set_tests_properties(wine_session_stop PROPERTIES FIXTURES_CLEANUP wine)

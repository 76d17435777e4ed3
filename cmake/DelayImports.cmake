# The system DLLs the program imports that are not KnownDLLs on every Windows
# it runs on (Windows 7 and later). The loader would look for those in the
# program's own folder first, and the program runs elevated from a folder any
# process of the user can write. So the program delay-loads them and loads
# them from the system folder only (src/app/DllSearch.cpp). comctl32 stays an
# ordinary import: the application manifest binds it to the system's side-by-
# side version 6, which the loader takes before any folder.
set(VARNEL_DELAY_LOADED_DLLS bcrypt crypt32 dbghelp gdiplus iphlpapi msimg32 secur32 winhttp wintrust)

# varnel_delay_imports(target): links `target` against delay-load import
# libraries of those DLLs, made at configure time from the toolchain's
# ordinary ones and found first through the library path, so that "-lcrypt32"
# anywhere in the target's link line means the delay-load one.
find_program(VARNEL_PYTHON NAMES python3 REQUIRED)
function(varnel_delay_imports target)
  set(dir ${CMAKE_BINARY_DIR}/delayimp)
  file(MAKE_DIRECTORY ${dir})
  set(script ${CMAKE_SOURCE_DIR}/cmake/make_delay_import_lib.py)
  set_property(DIRECTORY ${CMAKE_SOURCE_DIR} APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${script})
  set(kill_at)
  if(CMAKE_SIZEOF_VOID_P EQUAL 4)
    set(kill_at --kill-at)
  endif()
  foreach(name ${VARNEL_DELAY_LOADED_DLLS})
    set(import_lib ${CMAKE_FIND_ROOT_PATH}/lib/lib${name}.a)
    execute_process(COMMAND ${VARNEL_PYTHON} ${script} --nm ${CMAKE_NM} --dlltool ${VARNEL_DLLTOOL}
        --dll ${name}.dll --import-lib ${import_lib} --out ${dir}/lib${name}.a ${kill_at}
      RESULT_VARIABLE failed)
    if(failed)
      message(FATAL_ERROR "no delay-load import library for ${name}.dll")
    endif()
    if(kill_at)  # i386: every load stub kept (make_delay_import_lib.py says why)
      target_link_options(${target} PRIVATE "LINKER:@${dir}/lib${name}.a.keep")
    endif()
  endforeach()
  target_link_directories(${target} BEFORE PRIVATE ${dir})
  # The program loads them from the system folder at start (DllSearch.cpp).
  list(TRANSFORM VARNEL_DELAY_LOADED_DLLS APPEND .dll OUTPUT_VARIABLE dlls)
  string(JOIN "," names ${dlls})
  target_compile_definitions(${target} PRIVATE VARNEL_DELAY_LOADED_DLLS="${names}")
endfunction()

# libcurl and zziplib for the cross build: Debian's headers (only the curl/ and
# zzip/ folders, never all of /usr/include) and import libraries made from the
# .def files that list exactly the functions the program calls.

set(VARNEL_DEPS_INCLUDE ${CMAKE_BINARY_DIR}/deps/include)
function(varnel_copy_header_dir name)
  foreach(candidate /usr/include/${name} /usr/include/x86_64-linux-gnu/${name})
    if(EXISTS ${candidate})
      file(COPY ${candidate} DESTINATION ${VARNEL_DEPS_INCLUDE})
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "headers ${name}/ not found: install libcurl4-openssl-dev and libzzip-dev")
endfunction()
varnel_copy_header_dir(curl)
varnel_copy_header_dir(zzip)

# Makes an interface target `target` with the headers and the import library
# made from deps/<def>; the DLL name is the LIBRARY line of the .def file.
# The imports are delay-loaded: the DLL is loaded at the first call into it,
# so the uninstaller copies of the exe (in the game folder and the temp
# folder, without the DLLs beside them) start and run without them.
function(varnel_import_library target def)
  set(lib ${CMAKE_BINARY_DIR}/deps/lib${target}.dll.a)
  add_custom_command(OUTPUT ${lib}
    COMMAND ${VARNEL_DLLTOOL} -d ${CMAKE_SOURCE_DIR}/deps/${def} -y ${lib}
    DEPENDS ${CMAKE_SOURCE_DIR}/deps/${def}
    COMMENT "import library ${target}")
  add_custom_target(${target}_implib DEPENDS ${lib})
  add_library(${target} INTERFACE)
  add_dependencies(${target} ${target}_implib)
  target_include_directories(${target} SYSTEM INTERFACE ${VARNEL_DEPS_INCLUDE})
  target_link_libraries(${target} INTERFACE ${lib})
endfunction()
varnel_import_library(curl libcurl-4.def)
varnel_import_library(zzip libzzip-0-13.def)

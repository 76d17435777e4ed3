# Where the pinned third-party sources come from (deps/third_party.txt): a
# folder of release tarballs, checked against their SHA-256, or the release
# tags, checked against their commits. Shared by the Windows trees and the
# native fuzz build.
get_filename_component(varnel_repo_root ${CMAKE_CURRENT_LIST_DIR}/.. ABSOLUTE)

if(DEFINED ENV{VARNEL_THIRD_PARTY_DIR})
  set(third_party_default $ENV{VARNEL_THIRD_PARTY_DIR})
elseif(EXISTS ${varnel_repo_root}/../shared/third_party)
  get_filename_component(third_party_default ${varnel_repo_root}/../shared/third_party ABSOLUTE)
else()
  set(third_party_default "")
endif()
set(VARNEL_THIRD_PARTY_DIR "${third_party_default}" CACHE PATH
  "folder holding the pinned source tarballs; empty: clone the pinned release tags")

file(STRINGS ${varnel_repo_root}/deps/third_party.txt pin_lines REGEX "^[a-z]")
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${varnel_repo_root}/deps/third_party.txt)

# Where ExternalProject gets the sources of `library` from: the tarball,
# checked against its SHA-256, or the tag, checked against its commit.
function(varnel_source_of library out)
  foreach(line IN LISTS pin_lines)
    string(REGEX REPLACE " +" ";" pin "${line}")
    list(GET pin 0 name)
    if(name STREQUAL library)
      list(GET pin 2 tarball)
      list(GET pin 3 sha256)
      list(GET pin 4 tag)
      list(GET pin 5 commit)
      list(GET pin 6 repository)
      if(VARNEL_THIRD_PARTY_DIR)
        set(${out} URL ${VARNEL_THIRD_PARTY_DIR}/${tarball} URL_HASH SHA256=${sha256} PARENT_SCOPE)
      else()
        set(${out} GIT_REPOSITORY ${repository} GIT_TAG ${tag} GIT_SHALLOW ON
          UPDATE_DISCONNECTED ON
          PATCH_COMMAND ${CMAKE_COMMAND} -DSOURCE=<SOURCE_DIR> -DCOMMIT=${commit}
                        -P ${varnel_repo_root}/cmake/CheckCommit.cmake
          PARENT_SCOPE)
      endif()
      return()
    endif()
  endforeach()
  message(FATAL_ERROR "deps/third_party.txt has no line for ${library}")
endfunction()


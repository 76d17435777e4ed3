# libcurl and zziplib, built from their pinned release sources (deps/third_party.txt)
# into static libraries once per build folder and linked into every exe that
# uses them; zlib is the static libz.a of Debian's libz-mingw-w64-dev. The exes
# import only system DLLs. ExternalProject keeps stamp files, so a build of
# this project does not rebuild them; a changed pin line does.
include(ExternalProject)
if(POLICY CMP0135)
  cmake_policy(SET CMP0135 NEW)  # extracted files get the time of extraction
endif()

include(${CMAKE_CURRENT_LIST_DIR}/ThirdPartySource.cmake)

# The import library libz.dll.a lies beside libz.a: name the static one.
find_library(VARNEL_ZLIB NAMES libz.a REQUIRED)
find_path(VARNEL_ZLIB_INCLUDE zlib.h REQUIRED)

# The libraries compile with this project's compiler launcher, when it has one.
set(launcher_args "")
if(CMAKE_C_COMPILER_LAUNCHER)
  set(launcher_args -DCMAKE_C_COMPILER_LAUNCHER=${CMAKE_C_COMPILER_LAUNCHER})
endif()

# varnel_third_party(target LIBRARY name ARCHIVE lib/file.a LINK libs... OPTIONS -D...)
# Builds the library into build*/third_party/<name>/install and makes the
# interface target `target` with its headers and static archive.
function(varnel_third_party target)
  cmake_parse_arguments(P "" "LIBRARY;ARCHIVE" "LINK;OPTIONS" ${ARGN})
  varnel_source_of(${P_LIBRARY} source)
  set(prefix ${CMAKE_BINARY_DIR}/third_party/${P_LIBRARY})
  set(archive ${prefix}/install/${P_ARCHIVE})
  ExternalProject_Add(${P_LIBRARY}_build
    ${source}
    PREFIX ${prefix}
    INSTALL_DIR ${prefix}/install
    CMAKE_ARGS
      -DCMAKE_TOOLCHAIN_FILE=${CMAKE_SOURCE_DIR}/cmake/toolchain-${VARNEL_MINGW_TRIPLE}.cmake
      -DCMAKE_BUILD_TYPE=Release
      -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
      -DZLIB_LIBRARY=${VARNEL_ZLIB}
      -DZLIB_INCLUDE_DIR=${VARNEL_ZLIB_INCLUDE}
      ${launcher_args}
      ${P_OPTIONS}
    BUILD_BYPRODUCTS ${archive}
    LOG_DOWNLOAD ON LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)
  add_library(${target} INTERFACE)
  add_dependencies(${target} ${P_LIBRARY}_build)
  target_include_directories(${target} SYSTEM INTERFACE ${prefix}/install/include)
  target_link_libraries(${target} INTERFACE ${archive} ${P_LINK})
endfunction()

varnel_third_party(curl LIBRARY curl ARCHIVE lib/libcurl.a
  LINK ${VARNEL_ZLIB} bcrypt advapi32 crypt32 secur32 ws2_32 iphlpapi
  OPTIONS -DBUILD_SHARED_LIBS=OFF -DBUILD_STATIC_LIBS=ON -DBUILD_CURL_EXE=OFF
    -DCURL_USE_SCHANNEL=ON -DCURL_USE_LIBPSL=OFF
    # A proxy's Negotiate and NTLM logins through SSPI, with the signed-in
    # user's own credentials (no password is ever stored or asked for).
    -DCURL_WINDOWS_SSPI=ON -DUSE_LIBIDN2=OFF
    -DCURL_USE_LIBSSH2=OFF -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF -DUSE_NGHTTP2=OFF
    -DCURL_DISABLE_LDAP=ON -DBUILD_TESTING=OFF -DBUILD_EXAMPLES=OFF
    # One translation unit (libcurl supports it): about 30 s instead of over
    # 3 minutes, which was most of a fresh clone's way to the demo.
    -DCMAKE_UNITY_BUILD=ON)
target_compile_definitions(curl INTERFACE CURL_STATICLIB)

# Extraction uses zziplib's entry-level API (libzzipfseeko): one pass over the
# central directory, each entry opened from its own record. Its offsets are
# 64-bit only with _FILE_OFFSET_BITS=64 and ZZIP_HAVE_FSEEKO (zziplib's CMake
# never sets the latter, and without it fseeko.c falls back to the 32-bit
# fseek): packages of 2 to 4 GiB then open on both architectures. Whoever
# includes its headers sees the same 64-bit zzip_off_t.
varnel_third_party(zzip LIBRARY zziplib ARCHIVE lib/libzzipfseeko-0.a
  LINK ${VARNEL_ZLIB}
  OPTIONS -DBUILD_SHARED_LIBS=OFF -DZZIPMMAPPED=OFF -DZZIPFSEEKO=ON
    -DZZIPWRAP=OFF -DZZIPSDL=OFF -DZZIPBINS=OFF -DZZIPTEST=OFF -DZZIPDOCS=OFF
    "-DCMAKE_C_FLAGS=-D_FILE_OFFSET_BITS=64 -DZZIP_HAVE_FSEEKO=1")
target_compile_definitions(zzip INTERFACE _FILE_OFFSET_BITS=64)

# zziplib from the same pinned release source as the Windows trees, built
# natively with the sanitizers (and libFuzzer's coverage) as a static library:
# the target `zzip`, its entry-level (fseeko) API with 64-bit offsets, as the
# Windows trees build it. zlib is the system's.
include(ExternalProject)
if(POLICY CMP0135)
  cmake_policy(SET CMP0135 NEW)
endif()
include(${PROJECT_SOURCE_DIR}/../cmake/ThirdPartySource.cmake)
find_package(ZLIB REQUIRED)

varnel_source_of(zziplib zzip_source)
set(zzip_prefix ${CMAKE_BINARY_DIR}/third_party/zziplib)
set(zzip_archive ${zzip_prefix}/install/lib/libzzipfseeko.a)
string(REPLACE ";" " " zzip_flags "-g -O1 -fno-omit-frame-pointer ${sanitizers} -fsanitize=fuzzer-no-link -D_FILE_OFFSET_BITS=64 -DZZIP_HAVE_FSEEKO=1")
ExternalProject_Add(zziplib_build
  ${zzip_source}
  PREFIX ${zzip_prefix}
  INSTALL_DIR ${zzip_prefix}/install
  CMAKE_ARGS
    -DCMAKE_C_COMPILER=${CMAKE_C_COMPILER}
    -DCMAKE_BUILD_TYPE=Debug
    -DCMAKE_C_FLAGS=${zzip_flags}
    -DCMAKE_INSTALL_PREFIX=<INSTALL_DIR>
    -DCMAKE_INSTALL_LIBDIR=lib
    -DBUILD_SHARED_LIBS=OFF -DZZIPMMAPPED=OFF -DZZIPFSEEKO=ON
    -DZZIPWRAP=OFF -DZZIPSDL=OFF -DZZIPBINS=OFF -DZZIPTEST=OFF -DZZIPDOCS=OFF
  BUILD_BYPRODUCTS ${zzip_archive}
  LOG_DOWNLOAD ON LOG_CONFIGURE ON LOG_BUILD ON LOG_INSTALL ON LOG_OUTPUT_ON_FAILURE ON)
add_library(zzip INTERFACE)
add_dependencies(zzip zziplib_build)
target_include_directories(zzip SYSTEM INTERFACE ${zzip_prefix}/install/include)
target_link_libraries(zzip INTERFACE ${zzip_archive} ZLIB::ZLIB)
target_compile_definitions(zzip INTERFACE _FILE_OFFSET_BITS=64)

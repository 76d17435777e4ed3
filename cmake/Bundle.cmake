# The release bundle of the shipping 32-bit build: scripts/bundle.sh (and,
# unsigned, `cmake --build build-i686 --target bundle`) writes
# dist/Varnel-<version>-win32-<signed|unsigned>.zip with plov_kesto_Varnel.exe
# and the notices of the libraries linked into it.
ExternalProject_Get_Property(curl_build SOURCE_DIR)
set(VARNEL_CURL_SOURCE ${SOURCE_DIR})
ExternalProject_Get_Property(zziplib_build SOURCE_DIR)
set(VARNEL_ZZIPLIB_SOURCE ${SOURCE_DIR})

# Arguments of tools/release/make_bundle.py but the exe, the output and objdump.
set(VARNEL_BUNDLE_SOURCES
  --pins ${CMAKE_SOURCE_DIR}/deps/third_party.txt
  --curl-source ${VARNEL_CURL_SOURCE} --zziplib-source ${VARNEL_ZZIPLIB_SOURCE}
  --zlib-header ${VARNEL_ZLIB_INCLUDE}/zlib.h)

if(NOT VARNEL_RUNS_HERE)
  set(VARNEL_DIST_DIR ${CMAKE_SOURCE_DIR}/dist CACHE PATH "where the release bundle goes")
  # The name says whether the exe takes signed releases only.
  if(VARNEL_RELEASE_KEYS)
    set(bundle_trust signed)
  else()
    set(bundle_trust unsigned)
  endif()
  set(bundle ${VARNEL_DIST_DIR}/Varnel-${PROJECT_VERSION}-win32-${bundle_trust}.zip)
  # What scripts/bundle.sh hands tools/release/make_bundle.py (as @bundle-args.txt,
  # one a line), beside the signing options, which stay out of the cache.
  list(JOIN VARNEL_BUNDLE_SOURCES "\n" bundle_sources)
  file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/bundle-args.txt CONTENT
    "--exe\n$<TARGET_FILE:plov_kesto_Varnel>\n--objdump\n${CMAKE_OBJDUMP}\n--out\n${bundle}\n${bundle_sources}\n")
  # An unsigned bundle for a developer's look; operators sign through bundle.sh.
  add_custom_target(bundle
    COMMAND ${VARNEL_PYTHON} ${CMAKE_SOURCE_DIR}/tools/release/make_bundle.py @${CMAKE_BINARY_DIR}/bundle-args.txt
      --no-codesign
    COMMENT "release bundle ${bundle}"
    VERBATIM)
  add_dependencies(bundle plov_kesto_Varnel)
endif()

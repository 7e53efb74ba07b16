# The libraries of the Windows build, from the prefix scripts/mingw-deps fills (OpenSSL, curl,
# libidn2, brotli, liblzma, GoogleTest, the host's headers-only libraries) and Debian's MinGW zlib. The
# targets have the names the Linux build gets from find_package and pkg-config, so the
# libraries below link the same way on both. Static linking wants curl before its TLS and the
# Windows system libraries last.
if(NOT RAZOZUZ_MINGW_PREFIX OR NOT EXISTS "${RAZOZUZ_MINGW_PREFIX}/.complete")
  message(FATAL_ERROR "RAZOZUZ_MINGW_PREFIX must name a prefix made by scripts/mingw-deps")
endif()
set(prefix "${RAZOZUZ_MINGW_PREFIX}")
set(CMAKE_PREFIX_PATH "${prefix}")
find_package(Threads REQUIRED)

# A static library of the prefix as an imported target, so CMake orders each one before the
# libraries it uses.
function(razozuz_static_lib target file)
  cmake_parse_arguments(ARG "" "" "LINKS;DEFINES" ${ARGN})
  add_library(${target} STATIC IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES
    IMPORTED_LOCATION "${file}"
    INTERFACE_INCLUDE_DIRECTORIES "${prefix}/include"
    INTERFACE_LINK_LIBRARIES "${ARG_LINKS}"
    INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
endfunction()
function(razozuz_headers target)
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set_target_properties(${target} PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${prefix}/include")
endfunction()

# The Windows system libraries close every link line, after every static library using them.
set(CMAKE_C_STANDARD_LIBRARIES "-lws2_32 -lcrypt32 -lbcrypt -lwintrust -ladvapi32 -luser32 -lshell32 -lole32 -luuid -lsecur32 -lshlwapi -lversion ${CMAKE_C_STANDARD_LIBRARIES}")
set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_C_STANDARD_LIBRARIES}")

set(lib "${prefix}/lib")
razozuz_static_lib(ZLIB::ZLIB /usr/x86_64-w64-mingw32/lib/libz.a)
razozuz_static_lib(OpenSSL::Crypto "${lib}/libcrypto.a" LINKS ZLIB::ZLIB)
razozuz_static_lib(OpenSSL::SSL "${lib}/libssl.a" LINKS OpenSSL::Crypto)
razozuz_static_lib(PkgConfig::LIBIDN2 "${lib}/libidn2.a")
razozuz_static_lib(razozuz_brotlicommon "${lib}/libbrotlicommon.a")
razozuz_static_lib(razozuz_brotlidec "${lib}/libbrotlidec.a" LINKS razozuz_brotlicommon)
razozuz_static_lib(razozuz_brotlienc "${lib}/libbrotlienc.a" LINKS razozuz_brotlicommon)
add_library(PkgConfig::BROTLI INTERFACE IMPORTED GLOBAL)
set_target_properties(PkgConfig::BROTLI PROPERTIES INTERFACE_LINK_LIBRARIES "razozuz_brotlienc;razozuz_brotlidec")
razozuz_static_lib(CURL::libcurl "${lib}/libcurl.a" DEFINES CURL_STATICLIB
  LINKS OpenSSL::SSL OpenSSL::Crypto razozuz_brotlidec PkgConfig::LIBIDN2 ZLIB::ZLIB)
razozuz_static_lib(PkgConfig::LIBLZMA "${lib}/liblzma.a" DEFINES LZMA_API_STATIC)
razozuz_headers(nlohmann_json::nlohmann_json)
razozuz_headers(PkgConfig::TOMLPP)

# src/platform/windows needs only the system libraries above.
set(RAZOZUZ_PLATFORM_LIBS)

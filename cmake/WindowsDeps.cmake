# The libraries of the Windows build, from the prefix scripts/mingw-deps fills (OpenSSL, curl,
# libidn2, brotli, GoogleTest, the host's headers-only libraries) and Debian's MinGW zlib. The
# targets have the names the Linux build gets from find_package and pkg-config, so the
# libraries below link the same way on both. Static linking wants curl before its TLS and the
# Windows system libraries last.
if(NOT RAZOZUZ_MINGW_PREFIX OR NOT EXISTS "${RAZOZUZ_MINGW_PREFIX}/.complete")
  message(FATAL_ERROR "RAZOZUZ_MINGW_PREFIX must name a prefix made by scripts/mingw-deps")
endif()
set(prefix "${RAZOZUZ_MINGW_PREFIX}")
set(CMAKE_PREFIX_PATH "${prefix}")
find_package(Threads REQUIRED)

function(razozuz_static_lib target)
  cmake_parse_arguments(ARG "" "" "FILES;LINKS;DEFINES" ${ARGN})
  add_library(${target} INTERFACE IMPORTED GLOBAL)
  set(files)
  foreach(name ${ARG_FILES})
    list(APPEND files "${prefix}/lib/lib${name}.a")
  endforeach()
  set_target_properties(${target} PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${prefix}/include"
    INTERFACE_LINK_LIBRARIES "${files};${ARG_LINKS}"
    INTERFACE_COMPILE_DEFINITIONS "${ARG_DEFINES}")
endfunction()

# The Windows system libraries close every link line, after every static library using them.
set(CMAKE_C_STANDARD_LIBRARIES "-lws2_32 -lcrypt32 -lbcrypt -lwintrust -ladvapi32 -luser32 -lshell32 -lole32 -luuid -lsecur32 -lshlwapi -lversion ${CMAKE_C_STANDARD_LIBRARIES}")
set(CMAKE_CXX_STANDARD_LIBRARIES "${CMAKE_C_STANDARD_LIBRARIES}")
razozuz_static_lib(ZLIB::ZLIB LINKS /usr/x86_64-w64-mingw32/lib/libz.a)
razozuz_static_lib(OpenSSL::Crypto FILES crypto LINKS ZLIB::ZLIB)
razozuz_static_lib(OpenSSL::SSL FILES ssl LINKS OpenSSL::Crypto)
razozuz_static_lib(PkgConfig::LIBIDN2 FILES idn2)
razozuz_static_lib(PkgConfig::BROTLI FILES brotlienc brotlidec brotlicommon)
razozuz_static_lib(CURL::libcurl FILES curl DEFINES CURL_STATICLIB
  LINKS OpenSSL::SSL OpenSSL::Crypto PkgConfig::BROTLI PkgConfig::LIBIDN2 ZLIB::ZLIB)
razozuz_static_lib(nlohmann_json::nlohmann_json)
razozuz_static_lib(PkgConfig::TOMLPP)

# src/platform/windows needs only the system libraries above.
set(RAZOZUZ_PLATFORM_LIBS)

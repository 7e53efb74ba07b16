# Cross-building the Windows program with Debian's MinGW-w64 GCC (POSIX threads), statically
# linked, its programs run under wine. The libraries without a Debian MinGW package come from
# scripts/mingw-deps, whose prefix is handed in as RAZOZUZ_MINGW_PREFIX.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)

set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_AR ${triple}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${triple}-gcc-ranlib-posix CACHE FILEPATH "")

find_program(RAZOZUZ_WINE NAMES wine wine64 REQUIRED)
set(CMAKE_CROSSCOMPILING_EMULATOR "${RAZOZUZ_WINE}")

set(CMAKE_FIND_ROOT_PATH /usr/${triple})
if(DEFINED ENV{RAZOZUZ_MINGW_PREFIX})
  set(RAZOZUZ_MINGW_PREFIX "$ENV{RAZOZUZ_MINGW_PREFIX}" CACHE PATH "Prefix of the cross-built libraries")
endif()
if(RAZOZUZ_MINGW_PREFIX)
  list(PREPEND CMAKE_FIND_ROOT_PATH "${RAZOZUZ_MINGW_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: no libstdc++, libgcc or winpthread DLLs to find at run time.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

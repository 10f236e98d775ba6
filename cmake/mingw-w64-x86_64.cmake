# Cross build for 64-bit Windows with Debian's mingw-w64 (posix threads).
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)
set(triple x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${triple}-gcc-posix)
set(CMAKE_CXX_COMPILER ${triple}-g++-posix)
set(CMAKE_RC_COMPILER ${triple}-windres)
set(CMAKE_FIND_ROOT_PATH /usr/${triple})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
# Self-contained executables: Wine (and a bare Windows machine) need no MinGW runtime DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-static")
set(CMAKE_MODULE_LINKER_FLAGS_INIT "-static")
# The generators the build runs (the crane models, the panel's title image)
# run under Wine in the build's own prefix, the one the tests use too: never
# the user's ~/.wine, and with no menu entries written into the user's home.
set(CMAKE_CROSSCOMPILING_EMULATOR env "WINEPREFIX=${CMAKE_BINARY_DIR}/wineprefix" WINEDEBUG=-all
    WINEDLLOVERRIDES=mscoree,mshtml,winemenubuilder.exe=d /usr/lib/wine/wine64)

# The third-party libraries built for Windows by scripts/windows-deps.sh.
if(DEFINED ENV{VERIMAST_WIN_PREFIX})
  set(VERIMAST_WIN_PREFIX $ENV{VERIMAST_WIN_PREFIX} CACHE PATH "Windows libraries (scripts/windows-deps.sh)")
endif()
if(VERIMAST_WIN_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH ${VERIMAST_WIN_PREFIX})
  set(ENV{PKG_CONFIG_LIBDIR} ${VERIMAST_WIN_PREFIX}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
  # Static libraries name their own needs by -l (Assimp: minizip).
  string(APPEND CMAKE_EXE_LINKER_FLAGS_INIT " -L${VERIMAST_WIN_PREFIX}/lib")
  string(APPEND CMAKE_SHARED_LINKER_FLAGS_INIT " -L${VERIMAST_WIN_PREFIX}/lib")
  string(APPEND CMAKE_MODULE_LINKER_FLAGS_INIT " -L${VERIMAST_WIN_PREFIX}/lib")
  # Header-only libraries (stb) are included by their folder, as from /usr/include.
  set(CMAKE_C_STANDARD_INCLUDE_DIRECTORIES ${VERIMAST_WIN_PREFIX}/include)
  set(CMAKE_CXX_STANDARD_INCLUDE_DIRECTORIES ${VERIMAST_WIN_PREFIX}/include)
endif()
# The static zlib: the import library would leave Assimp's static build with
# two copies of zlib's names.
set(ZLIB_LIBRARY /usr/${triple}/lib/libz.a CACHE FILEPATH "")
set(ZLIB_INCLUDE_DIR /usr/${triple}/include CACHE PATH "")

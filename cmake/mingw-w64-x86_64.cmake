# Cross-compiling for 64-bit Windows with Debian's mingw-w64, POSIX threads
# flavour (g++-mingw-w64-x86-64-posix): std::thread and friends need it.
#
# TAVOLUX_PREFIXO_WINDOWS names the folder holding the libraries built for
# Windows (lib/, include/, lib/pkgconfig/); libraries and headers are looked
# for there and in the mingw-w64 sysroot only, never in the host's /usr.
# Programs (pkg-config, host tools) come from the host.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TAVOLUX_TRIPLA x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TAVOLUX_TRIPLA}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TAVOLUX_TRIPLA}-g++-posix)
set(CMAKE_RC_COMPILER ${TAVOLUX_TRIPLA}-windres)
set(CMAKE_AR ${TAVOLUX_TRIPLA}-gcc-ar-posix CACHE FILEPATH "")
set(CMAKE_RANLIB ${TAVOLUX_TRIPLA}-gcc-ranlib-posix CACHE FILEPATH "")

# TAVOLUX_QT_WINDOWS names a Qt built for Windows (scripts/build-qt-windows
# installs one in build-win/qt6-prefixo): its CMake packages, libraries and
# headers are looked for there too.
#
# try_compile projects read this file again; hand them the prefixes too.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES TAVOLUX_PREFIXO_WINDOWS TAVOLUX_QT_WINDOWS)

set(CMAKE_FIND_ROOT_PATH /usr/${TAVOLUX_TRIPLA})
if(TAVOLUX_PREFIXO_WINDOWS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TAVOLUX_PREFIXO_WINDOWS})
  # pkg-config reads only the .pc files of the prefix and of the mingw-w64
  # sysroot (zlib's, from libz-mingw-w64-dev); the host's would hand out Linux
  # libraries.
  set(ENV{PKG_CONFIG_LIBDIR}
      ${TAVOLUX_PREFIXO_WINDOWS}/lib/pkgconfig:/usr/${TAVOLUX_TRIPLA}/lib/pkgconfig)
  set(ENV{PKG_CONFIG_PATH} "")
endif()
if(TAVOLUX_QT_WINDOWS)
  list(APPEND CMAKE_FIND_ROOT_PATH ${TAVOLUX_QT_WINDOWS})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# One self-contained .exe: the C++ runtime, libgcc and winpthread go inside
# instead of beside it as DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static")

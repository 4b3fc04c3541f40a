# Cross-builds for Windows x64 with the mingw-w64 compilers (posix threads) on Debian.
#
# The target libraries (Qt, QCoro, libsodium, Boost headers) live in one prefix, the Windows SDK that
# scripts/windows builds: LUMIVOKE_WIN64_SDK, from the cache variable, the environment, or by default
# ~/.cache/lumivoke/win64-qt-6.4.2. Qt's own tools (moc, rcc, qmlcachegen, qsb, and lrelease, which the SDK
# has not) come from the host Qt of the same version at QT_HOST_PATH.

set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(LUMIVOKE_MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${LUMIVOKE_MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${LUMIVOKE_MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${LUMIVOKE_MINGW_TRIPLET}-windres)

if(NOT LUMIVOKE_WIN64_SDK)
  if(DEFINED ENV{LUMIVOKE_WIN64_SDK})
    set(LUMIVOKE_WIN64_SDK "$ENV{LUMIVOKE_WIN64_SDK}")
  else()
    set(LUMIVOKE_WIN64_SDK "$ENV{HOME}/.cache/lumivoke/win64-qt-6.4.2")
  endif()
endif()
set(LUMIVOKE_WIN64_SDK "${LUMIVOKE_WIN64_SDK}" CACHE PATH "Prefix of the Windows x64 libraries")
# try_compile() projects read this file again; hand them the same prefix.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES LUMIVOKE_WIN64_SDK)

if(NOT QT_HOST_PATH)
  set(QT_HOST_PATH /usr CACHE PATH "Host Qt prefix")
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake CACHE PATH "Host Qt CMake packages")
endif()

# Libraries, headers and packages only from the target roots; programs only from the host.
set(CMAKE_FIND_ROOT_PATH /usr/${LUMIVOKE_MINGW_TRIPLET} ${LUMIVOKE_WIN64_SDK})
set(CMAKE_PREFIX_PATH ${LUMIVOKE_WIN64_SDK})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config reads only the SDK's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} "${LUMIVOKE_WIN64_SDK}/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# Unit tests run under Wine when CTest starts them.
find_program(LUMIVOKE_WINE wine64 wine PATHS /usr/lib/wine NO_CMAKE_FIND_ROOT_PATH)
if(LUMIVOKE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${LUMIVOKE_WINE})
endif()

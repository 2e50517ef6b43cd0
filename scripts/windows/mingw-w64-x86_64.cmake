# Cross-compiles for 64-bit Windows with Debian's MinGW-w64. The -posix
# compilers: the default ones use the win32 thread model, which has no
# std::thread or std::mutex, and the framework needs both.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(TOLVANE_MINGW x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${TOLVANE_MINGW}-gcc-posix)
set(CMAKE_CXX_COMPILER ${TOLVANE_MINGW}-g++-posix)
set(CMAKE_RC_COMPILER ${TOLVANE_MINGW}-windres)

# Headers and libraries only from the cross prefixes (the codecs cross-built by
# scripts/windows/cross-codecs.sh, then MinGW's own); programs, such as the
# framework's juceaide, from the build machine.
set(TOLVANE_CODEC_PREFIX "" CACHE PATH "Prefix of the cross-built codec libraries")
set(CMAKE_FIND_ROOT_PATH ${TOLVANE_CODEC_PREFIX} /usr/${TOLVANE_MINGW})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)


# What the Windows (MinGW-w64) build adds to the project: the codec libraries
# as static archives, and programs that need no MinGW DLL beside them.

if(NOT MINGW)
    message(FATAL_ERROR "The Windows build is made with MinGW-w64 on Linux: "
                        "bash scripts/package-windows.sh")
endif()

# libstdc++, libgcc and winpthread linked in: otherwise the plug-in and the
# renderer load only with libwinpthread-1.dll and friends next to them.
add_link_options(-static -static-libgcc -static-libstdc++)

# Debian's framework has its bundled codecs removed; for Windows they are
# cross-built from Debian's own sources (scripts/windows/cross-codecs.sh) into
# TOLVANE_CODEC_PREFIX; zlib is Debian's (libz-mingw-w64-dev). pkg-config
# looks in these two places alone, or it would hand back the Linux libraries.
if(NOT TOLVANE_CODEC_PREFIX OR NOT EXISTS "${TOLVANE_CODEC_PREFIX}/lib/pkgconfig/flac.pc")
    message(FATAL_ERROR "No cross-built codecs in '${TOLVANE_CODEC_PREFIX}': "
                        "run bash scripts/package-windows.sh, which builds them first.")
endif()
set(ENV{PKG_CONFIG_LIBDIR} "${TOLVANE_CODEC_PREFIX}/lib/pkgconfig:/usr/x86_64-w64-mingw32/lib/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
pkg_check_modules(TOLVANE_CODECS REQUIRED flac vorbis vorbisenc vorbisfile ogg libpng16 libjpeg)

# MinGW's own include folder is the compiler's already; named again it would
# reorder the compiler's search and break its #include_next.
list(REMOVE_ITEM TOLVANE_CODECS_STATIC_INCLUDE_DIRS /usr/x86_64-w64-mingw32/include)

add_library(tolvane_windows_codecs INTERFACE)
target_include_directories(tolvane_windows_codecs SYSTEM INTERFACE ${TOLVANE_CODECS_STATIC_INCLUDE_DIRS})
# The static libraries with what they need in turn, in the order the linker
# wants them.
target_link_libraries(tolvane_windows_codecs INTERFACE ${TOLVANE_CODECS_STATIC_LDFLAGS})
# FLAC's headers declare its functions as DLL imports unless told otherwise.
target_compile_definitions(tolvane_windows_codecs INTERFACE FLAC__NO_DLL)
set(TOLVANE_CODEC_TARGET tolvane_windows_codecs)

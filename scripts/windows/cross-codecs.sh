#!/usr/bin/env bash
# scripts/windows/cross-codecs.sh PREFIX_DIR
# Cross-builds the codec libraries the framework reads and writes audio and
# pictures with (FLAC, Ogg, Vorbis, libpng, libjpeg) as static MinGW-w64
# libraries from Debian's own source packages, into PREFIX_DIR/prefix.
# zlib comes from Debian (libz-mingw-w64-dev). Sources are kept in
# PREFIX_DIR/src and every library is built once: a second run only checks.
#
# A failing step stops here with its name: a bundle built without one of these
# would load in a host and then fail to read a FLAC or Ogg file.
set -euo pipefail
work="$(mkdir -p "$1" && cd "$1" && pwd)"
prefix="$work/prefix"
src="$work/src"
logs="$work/logs"
mkdir -p "$prefix" "$src" "$logs"

host=x86_64-w64-mingw32
export CC="$host-gcc-posix" CXX="$host-g++-posix" AR="$host-ar" RANLIB="$host-ranlib" RC="$host-windres"
# Never the Linux libraries: pkg-config looks only in the cross prefix.
export PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig:/usr/$host/lib/pkgconfig"
export PKG_CONFIG_PATH=""
export CPPFLAGS="-I$prefix/include -I/usr/$host/include"
export LDFLAGS="-L$prefix/lib"
export CFLAGS="-O2"
jobs="${TOLVANE_JOBS:-2}"

fail() {
    echo "cross-codecs: $1 failed; see $2" >&2
    [ -f "$2" ] && tail -n 30 "$2" >&2
    exit 1
}

# Source packages through an apt set-up of the build's own: the same archive
# as the system's, with deb-src lines, and its own lists folder, so the
# user's apt configuration is left as it is.
aptdir="$work/apt"
apt_opts=(-o Dir::Etc::SourceList=/dev/null -o "Dir::Etc::SourceParts=$aptdir/sources"
          -o "Dir::State::Lists=$aptdir/lists" -o Dir::Cache::pkgcache= -o Dir::Cache::srcpkgcache=)
apt_ready=0
prepare_apt() {
    [ "$apt_ready" = 1 ] && return 0
    mkdir -p "$aptdir/sources" "$aptdir/lists/partial"
    local system=/etc/apt/sources.list.d/debian.sources
    if [ -f "$system" ]; then
        sed 's/^Types: *deb$/Types: deb-src/' "$system" > "$aptdir/sources/debian-src.sources"
    else
        cat > "$aptdir/sources/debian-src.sources" <<'SRC'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SRC
    fi
    apt-get "${apt_opts[@]}" update > "$logs/apt-update.log" 2>&1 || fail "apt-get update of the source lists" "$logs/apt-update.log"
    apt_ready=1
}

# fetch PACKAGE DIR: unpacks the source package into $src/DIR. The newest
# revision first; if the archive no longer serves it (a security revision
# replaced in place), the ones before it.
fetch() {
    local package="$1" dir="$2"
    [ -d "$src/$dir" ] && return 0
    prepare_apt
    local log="$logs/fetch-$package.log"
    local versions
    versions=$(apt-cache "${apt_opts[@]}" showsrc "$package" 2>>"$log" | sed -n 's/^Version: //p' | sort -u -r -V)
    [ -n "$versions" ] || fail "finding the source package $package" "$log"
    local dl="$src/download-$package"
    for v in $versions; do
        rm -rf "$dl" && mkdir -p "$dl"
        if (cd "$dl" && apt-get "${apt_opts[@]}" source --download-only "$package=$v") >>"$log" 2>&1; then
            (cd "$dl" && dpkg-source --no-check -x ./*.dsc "$src/$dir") >>"$log" 2>&1 || fail "unpacking $package $v" "$log"
            echo "cross-codecs: $package $v"
            rm -rf "$dl"
            return 0
        fi
        echo "cross-codecs: $package $v did not download, trying the one before" >>"$log"
    done
    fail "downloading the source package $package" "$log"
}

# build NAME COMMANDS...: runs the commands in $src/NAME once.
build() {
    local name="$1"
    shift
    [ -f "$work/done-$name" ] && return 0
    local log="$logs/build-$name.log"
    echo "cross-codecs: building $name"
    (cd "$src/$name" && "$@") > "$log" 2>&1 || fail "building $name" "$log"
    touch "$work/done-$name"
}

autotools() {
    # Debian's sources carry the generated configure script; regenerate
    # only if it is missing.
    [ -x configure ] || autoreconf -fi
    ./configure --host="$host" --prefix="$prefix" --enable-static --disable-shared "$@"
    # Debian's patches leave some Makefile.am newer than its Makefile.in; the
    # generated files that came with the source are the ones to use.
    local keep=(ACLOCAL=: AUTOCONF=: AUTOMAKE=: AUTOHEADER=:)
    make -j "$jobs" "${keep[@]}"
    make install "${keep[@]}"
}

cmake_lib() {
    cmake -S . -B cross-build -G Ninja -DCMAKE_BUILD_TYPE=Release \
        -DCMAKE_SYSTEM_NAME=Windows -DCMAKE_SYSTEM_PROCESSOR=x86_64 \
        -DCMAKE_C_COMPILER="$CC" -DCMAKE_CXX_COMPILER="$CXX" -DCMAKE_RC_COMPILER="$RC" \
        -DCMAKE_FIND_ROOT_PATH="$prefix;/usr/$host" \
        -DCMAKE_FIND_ROOT_PATH_MODE_PROGRAM=NEVER -DCMAKE_FIND_ROOT_PATH_MODE_LIBRARY=ONLY \
        -DCMAKE_FIND_ROOT_PATH_MODE_INCLUDE=ONLY -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
    cmake --build cross-build -j "$jobs"
    cmake --install cross-build
}

fetch libogg libogg
fetch libvorbis libvorbis
fetch flac flac
fetch libpng1.6 libpng
fetch libjpeg-turbo libjpeg-turbo

build libogg autotools
build libvorbis autotools --disable-oggtest --disable-docs --disable-examples
# No programs, no C++ library, no stack protector (it would need MinGW's libssp).
build flac cmake_lib -DBUILD_SHARED_LIBS=OFF -DBUILD_CXXLIBS=OFF -DBUILD_PROGRAMS=OFF -DBUILD_EXAMPLES=OFF \
    -DBUILD_TESTING=OFF -DBUILD_DOCS=OFF -DINSTALL_MANPAGES=OFF -DWITH_OGG=ON -DWITH_STACK_PROTECTOR=OFF
build libpng autotools --disable-tools
# Without the SIMD parts (they need nasm): decoding the odd JPEG is not on any
# hot path of the plug-in.
build libjpeg-turbo cmake_lib -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_TURBOJPEG=OFF -DWITH_SIMD=OFF
# The framework's JPEG reader includes the library's private declarations,
# which Debian's libjpeg62-turbo-dev installs too.
cp "$src/libjpeg-turbo/jpegint.h" "$prefix/include/"
# The framework includes jpeglib.h inside a namespace of its own, after
# Windows' headers, and takes `boolean` from that namespace; libjpeg's
# Windows configuration leaves the type out once Windows' rpcndr.h (which
# declares the same unsigned char globally) has been read.
sed -i '/^#ifndef __RPCNDR_H__/{N;N;s/^#ifndef __RPCNDR_H__[^\n]*\n\(typedef unsigned char boolean;\)\n#endif/\1/}' \
    "$prefix/include/jconfig.h"
grep -q '^typedef unsigned char boolean;' "$prefix/include/jconfig.h" || fail "adapting jconfig.h" "$prefix/include/jconfig.h"

for lib in libogg.a libvorbis.a libvorbisenc.a libvorbisfile.a libFLAC.a libpng16.a libjpeg.a; do
    [ -f "$prefix/lib/$lib" ] || fail "installing $lib" "$logs"
done
for h in ogg/ogg.h vorbis/codec.h FLAC/all.h png.h jpeglib.h jpegint.h; do
    [ -f "$prefix/include/$h" ] || fail "installing $h" "$logs"
done

#!/usr/bin/env bash
# The libraries the Windows build needs, cross-built from Debian's own
# source packages of the versions the Linux build uses (SDL 1.2,
# libjpeg-turbo with the version 62 interface, GoogleTest, libpng for the
# tools' pictures, nlohmann-json for the bench's JSON) with mingw-w64's
# compilers of the posix thread model (GoogleTest's std::condition_variable
# needs them), into a cache outside the build trees:
# ${XDG_CACHE_HOME:-$HOME/.cache}/forest/windows/<versions>, so that a second
# build (or a fresh clone) reuses them. The packages it builds with are the
# windows group of scripts/install-deps.sh, which calls this script.
# The source packages are fetched with a private apt configuration in that
# cache (deb-src lines made from the system's deb lines); the system's apt
# sources are left as they are.
#
# Prints the cache's install prefix as its last line, for
# -DFOREST_WINDOWS_PREFIX=... (cmake/mingw-w64-x86_64.cmake).
# FOREST_NO_INSTALL=1: fetches and builds nothing, only says what is missing.
#
# Usage: scripts/windows-deps.sh [--check]   (--check: whether the libraries
#                                             are built, building nothing)
set -euo pipefail

say() { echo "windows-deps: $*" >&2; }
host=x86_64-w64-mingw32
check_only=""
[ "${1:-}" = --check ] && check_only=yes

missing=()
for tool in $host-gcc-posix $host-g++-posix nasm dpkg-source cmake make apt-get; do
  command -v "$tool" >/dev/null 2>&1 || missing+=("$tool")
done
for p in libsdl1.2-dev libjpeg62-turbo-dev libgtest-dev libpng-dev nlohmann-json3-dev libz-mingw-w64-dev; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
  say "missing: ${missing[*]} (scripts/install-deps.sh windows installs them)"
  exit 1
fi

# The source package and version of the Debian package the Linux build uses.
source_of() { dpkg-query -W -f='${source:Package}=${source:Version}' "$1"; }
sdl=$(source_of libsdl1.2-dev)
jpeg=$(source_of libjpeg62-turbo-dev)
gtest=$(source_of libgtest-dev)
png=$(source_of libpng-dev)
json=$(source_of nlohmann-json3-dev)
# Bumped when the way the libraries are built changes.
recipe=1
versions="${sdl#*=}_${jpeg#*=}_${gtest#*=}_${png#*=}_${json#*=}"
cache=${XDG_CACHE_HOME:-$HOME/.cache}/forest/windows/r$recipe-${versions//[^A-Za-z0-9.+_-]/-}
prefix=$cache/prefix

if [ -f "$cache/.built" ]; then
  say "libraries in place: $cache"
  echo "$prefix"
  exit 0
fi
if [ -n "$check_only" ]; then
  say "the libraries for Windows are not built yet ($cache)"
  exit 1
fi
if [ "${FOREST_NO_INSTALL:-0}" != 0 ]; then
  say "the libraries for Windows are not built yet ($cache; FOREST_NO_INSTALL is set: nothing fetched)"
  exit 1
fi

mkdir -p "$cache"
exec 9>"$cache/.lock"
flock 9
if [ -f "$cache/.built" ]; then
  echo "$prefix"
  exit 0
fi

# The private apt configuration: deb-src lines for the archives and suites
# the system's deb lines name, with lists and downloads of its own.
apt_dir=$cache/apt
rm -rf "$apt_dir" "$cache/src" "$prefix"
mkdir -p "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$apt_dir/sources" "$cache/src"
{
  for f in /etc/apt/sources.list.d/*.sources; do
    [ -f "$f" ] || continue
    # Each deb822 stanza of a Debian archive, its type made deb-src.
    awk 'BEGIN { RS = ""; ORS = "\n\n" } /URIs:[^\n]*debian/ && /Types:[^\n]*deb/ {
           sub(/Types:[^\n]*/, "Types: deb-src"); print }' "$f"
  done
} >"$apt_dir/sources/debian-src.sources"
{
  for f in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
    [ -f "$f" ] || continue
    sed -n 's/^[[:space:]]*deb\([[:space:]].*debian.*\)$/deb-src\1/p' "$f"
  done
} >"$apt_dir/sources/debian-src.list"
apt_private=(-o "Dir::Etc::SourceList=$apt_dir/sources/debian-src.list" -o "Dir::Etc::SourceParts=$apt_dir/sources"
  -o "Dir::State::Lists=$apt_dir/lists" -o "Dir::Cache=$apt_dir/cache" -o "APT::Sandbox::User=$(id -un)")
say "fetching the package lists of Debian's source packages (private apt configuration in $apt_dir)"
if ! out=$(apt-get "${apt_private[@]}" update 2>&1); then
  echo "$out" | tail -n 5 >&2
  say "apt-get update of the source lists failed"
  exit 1
fi
# The source versions the archive holds of a package, one a line.
source_versions() { apt-cache "${apt_private[@]}" showsrc "$1" 2>/dev/null | sed -n 's/^Version: //p'; }

# Fetches a source package: the version the Linux build uses or, when the
# archive has moved on past it (a security update) or cannot serve it, the
# archive's other Debian revisions of the same upstream version, latest
# first. Notes name and version fetched in sources.txt.
fetch_source() {
  local name=${1%%=*} wanted=${1#*=} upstream version out
  upstream=${wanted%-*}
  local candidates
  candidates=$({ source_versions "$name" | grep -xF "$wanted"
                 source_versions "$name" | grep -F "$upstream-" | grep -vxF "$wanted" | sort -rV; } || true)
  for version in $candidates; do
    [ "$version" = "$wanted" ] || say "$name $wanted cannot be had from the archive: trying $version, the same upstream version"
    say "fetching the source package $name $version"
    if out=$(cd "$cache/src" && apt-get "${apt_private[@]}" source --download-only -qq "$name=$version" 2>&1); then
      echo "$name $version" >>"$cache/sources.txt"
      return 0
    fi
    echo "$out" | grep '^E:' | head -n 2 >&2
  done
  say "the archive serves no source of $name $upstream (the Linux build's $wanted)"
  return 1
}
: >"$cache/sources.txt"
for s in "$sdl" "$jpeg" "$gtest" "$png" "$json"; do fetch_source "$s" || exit 1; done

# Unpacks a fetched source package (Debian's patches applied); prints its folder.
unpack() {
  local name=${1%%=*} version dsc
  version=$(sed -n "s/^$name //p" "$cache/sources.txt")
  version=${version#*:}  # the epoch is not in file names
  dsc=$cache/src/${name}_${version}.dsc
  (cd "$cache/src" && dpkg-source --no-check -x "$dsc" "$name" >/dev/null)
  echo "$cache/src/$name"
}

jobs=$(nproc)
log=$cache/build.log
: >"$log"
toolchain=$(cd "$(dirname "$0")/.." && pwd)/cmake/mingw-w64-x86_64.cmake

# A CMake project of a source package, cross-built and installed into the prefix.
cmake_build() {
  local dir=$1
  shift
  cmake -S "$dir" -B "$dir/build-windows" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DFOREST_WINDOWS_PREFIX="$prefix" \
    -DCMAKE_INSTALL_PREFIX="$prefix" -DCMAKE_BUILD_TYPE=Release "$@" >>"$log" 2>&1 &&
    cmake --build "$dir/build-windows" -j "$jobs" >>"$log" 2>&1 &&
    cmake --install "$dir/build-windows" >>"$log" 2>&1
}

fail() {
  tail -n 20 "$log" >&2
  say "building $1 failed (the whole log: $log)"
  exit 1
}

say "building SDL ${sdl#*=} for Windows"
dir=$(unpack "$sdl")
(cd "$dir" && ./configure --host=$host --prefix="$prefix" --disable-static \
  CC=$host-gcc-posix CXX=$host-g++-posix >>"$log" 2>&1 && make -j "$jobs" >>"$log" 2>&1 && make install >>"$log" 2>&1) ||
  fail "SDL"

say "building libjpeg-turbo ${jpeg#*=} (libjpeg 62) for Windows"
dir=$(unpack "$jpeg")
cmake_build "$dir" -DENABLE_STATIC=OFF -DWITH_TURBOJPEG=OFF -DWITH_JPEG8=OFF -DWITH_JPEG7=OFF \
  -DCMAKE_ASM_NASM_COMPILER=nasm || fail "libjpeg-turbo"

say "building GoogleTest ${gtest#*=} for Windows"
dir=$(unpack "$gtest")
cmake_build "$dir" -DBUILD_GMOCK=ON -Dgtest_force_shared_crt=ON || fail "GoogleTest"

say "building libpng $(sed -n 's/^libpng1.6 //p' "$cache/sources.txt") for Windows"
dir=$(unpack "$png")
cmake_build "$dir" -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
  -DZLIB_LIBRARY=/usr/$host/lib/libz.a -DZLIB_INCLUDE_DIR=/usr/$host/include || fail "libpng"

say "installing nlohmann-json ${json#*=} (headers) for Windows"
dir=$(unpack "$json")
cmake_build "$dir" -DJSON_BuildTests=OFF -DJSON_Install=ON || fail "nlohmann-json"

# What the programs need beside them at run time, besides SDL.dll and
# libjpeg-62.dll: the posix thread model's runtime (linked statically into
# forest; the libraries above may still name it).
cp "/usr/$host/lib/libwinpthread-1.dll" "$prefix/bin/"
rm -rf "$cache/src" "$apt_dir"
date -u +%FT%TZ >"$cache/.built"
say "libraries built into $prefix"
echo "$prefix"

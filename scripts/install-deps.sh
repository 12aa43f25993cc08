#!/usr/bin/env bash
# Installs the Debian packages that forest needs, and only those that are
# missing, one line per step. Needs root (or sudo) when something is missing.
#
# Usage: scripts/install-deps.sh [--report FILE] [GROUP...]
#   (default: every group; --report FILE appends a line "GROUP installed" or
#   "GROUP missing" for each group, whatever happens)
#   program       building and running forest, its tools and its tests
#   valgrind      the valgrind flight
#   fuzzing       clang and its sanitizer and libFuzzer runtime
#   plots         matplotlib, for scripts/plot-bench.py's figures
#   desktops      the desktops scripts/desktops-smoke.sh runs forest on
#                 (openbox, picom, weston, Xwayland) and those docs/stacks.md
#                 names beside them (Xephyr, TigerVNC's Xvnc); installed
#                 system-wide, as they replace nothing
#   sdl12-compat  the SDL 1.2 made of SDL 2 (libsdl1.2-compat), and
#   zink          OpenGL over Vulkan (Mesa's zink on lavapipe): the other
#                 stacks that scripts/with-stack.sh runs forest on; their
#                 packages are downloaded and unpacked into build/stacks/NAME,
#                 never installed (sdl12-compat would replace SDL 1.2 for
#                 every program on the machine)
#   stacks        both of those
#   windows       what the Windows build needs: mingw-w64's compilers, Wine
#                 and the tools scripts/windows-smoke.sh drives it with, then
#                 SDL, libjpeg-turbo, GoogleTest, libpng and nlohmann-json
#                 built for Windows from Debian's source packages into a cache
#                 outside the build trees (scripts/windows-deps.sh)
# Each group is installed by its own apt-get call, so that a group that
# cannot be installed (say, no runtime package for this clang) does not keep
# the others out; the script then fails at the end, naming it. Before each
# step that can take long (updating the package lists, installing a group,
# downloading a stack) a line says what it does and how much it downloads.
#
# When another program holds the package manager's locks (an apt-get, an
# unattended upgrade), the script says so and waits for them, at most
# FOREST_LOCK_WAIT seconds in all (default 300), and says how long it waited;
# a group it could not install for that is missing, like any other.
#
# FOREST_DEPS_EXTRA="GROUP:PACKAGE ..." adds Debian packages to groups, to
# try this script (a package that does not exist makes its group fail).
#
# FOREST_NO_INSTALL=1 (any value but 0) installs and downloads nothing, on
# any distribution: the script looks for what the groups need (commands,
# headers, Python modules, the unpacked stacks), names what is missing with
# the Debian package that holds it, and fails if anything is.
set -euo pipefail

say() { echo "install-deps: $*"; }

report=""
if [ "${1:-}" = --report ]; then
  report=${2:?--report needs a file}
  shift 2
fi
groups=()
for g in "$@"; do
  case $g in
    stacks) groups+=(sdl12-compat zink) ;;
    *) groups+=("$g") ;;
  esac
done
[ ${#groups[@]} -eq 0 ] && groups=(program valgrind fuzzing plots desktops sdl12-compat zink windows)

installed() { dpkg-query -W -f='${Status}' "$1" 2>/dev/null | grep -q "install ok installed"; }

# The major version of the clang that is installed, or else of the one the
# clang package would bring in (clang depends on clang-N).
clang_version() {
  local depends
  if installed clang; then
    depends=$(dpkg-query -W -f='${Depends}' clang)
  else
    depends=$(apt-cache depends clang 2>/dev/null | sed -n 's/^ *Depends: //p')
  fi
  echo "$depends" | grep -o 'clang-[0-9][0-9]*' | head -n 1 | sed 's/clang-//'
}

# The package that holds clang N's sanitizer and libFuzzer runtime: since
# clang 15 (and in Debian's 14) libclang-rt-N-dev, before that part of
# libclang-common-N-dev. Empty when apt knows neither.
clang_runtime_package() {
  local version=$1 p
  for p in "libclang-rt-$version-dev" "libclang-common-$version-dev"; do
    if installed "$p" || apt-cache show "$p" >/dev/null 2>&1; then
      echo "$p"
      return
    fi
  done
}

# The packages of a group; the fuzzing group's runtime package is derived
# from clang, which may need the package lists.
group_packages() {
  case $1 in
    program)
      echo cmake g++ make pkg-config \
        libsdl1.2-dev libgl1-mesa-dev libglu1-mesa-dev libgl1-mesa-dri libx11-dev \
        libjpeg62-turbo-dev libpng-dev libxfixes-dev libgtest-dev libbenchmark-dev xvfb xdotool \
        nlohmann-json3-dev shellcheck ;;
    valgrind) echo valgrind ;;
    desktops) echo openbox picom weston xwayland xserver-xephyr tigervnc-standalone-server x11-utils ;;
    plots) echo python3 python3-matplotlib ;;
    windows)
      echo g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix g++-mingw-w64-x86-64-win32 \
        gcc-mingw-w64-x86-64-win32 mingw-w64-tools wine64 nasm libz-mingw-w64-dev dpkg-dev \
        cmake make xvfb xdotool openbox python3 \
        libsdl1.2-dev libjpeg62-turbo-dev libgtest-dev libpng-dev nlohmann-json3-dev ;;
    fuzzing)
      local version runtime
      version=$(clang_version)
      if [ -z "$version" ]; then
        echo clang
        return
      fi
      runtime=$(clang_runtime_package "$version")
      echo clang "${runtime:-libclang-rt-$version-dev}" ;;
  esac
  local extra
  for extra in ${FOREST_DEPS_EXTRA:-}; do
    [ "${extra%%:*}" = "$1" ] && echo "${extra#*:}"
  done
  return 0
}

missing_of() {
  local p
  for p in $(group_packages "$1"); do installed "$p" || echo "$p"; done
}

# The other stacks: their packages, downloaded and unpacked into
# build/stacks/NAME, never installed. The packages beside the stack's own are
# the libraries it needs that a machine with the program group lacks.
stacks_dir="$(cd "$(dirname "$0")/.." && pwd)/build/stacks"
windows_deps="$(cd "$(dirname "$0")" && pwd)/windows-deps.sh"

stack_packages() {
  case $1 in
    sdl12-compat) echo libsdl1.2-compat libsdl2-2.0-0 libsamplerate0 libwayland-egl1 libwayland-cursor0 libdecor-0-0 ;;
    zink) echo mesa-vulkan-drivers libvulkan1 ;;
  esac
}

# What the stamp of an unpacked stack holds: its packages and where it lies
# (the lavapipe manifest names the unpacked library by its full path).
stack_stamp() { echo "packages: $(stack_packages "$1")"; echo "folder: $stacks_dir/$1"; }

stack_unpacked() { [ "$(cat "$stacks_dir/$1/.unpacked" 2>/dev/null)" = "$(stack_stamp "$1")" ]; }

# The libraries of an unpacked stack that the dynamic loader cannot find,
# one "library => not found" line each; empty when all are there.
stack_unresolved() {
  local root=$stacks_dir/$1 libdir lib
  libdir=$(echo "$root"/usr/lib/*-linux-gnu*)
  case $1 in
    sdl12-compat) lib=("$libdir"/sdl12-compat/libSDL-1.2.so.0 "$libdir"/libSDL2-2.0.so.0) ;;
    zink) lib=("$libdir"/libvulkan_lvp.so "$libdir"/libvulkan.so.1) ;;
  esac
  LD_LIBRARY_PATH="$libdir/sdl12-compat:$libdir${LD_LIBRARY_PATH:+:$LD_LIBRARY_PATH}" ldd "${lib[@]}" 2>&1 |
    grep -E "not found|No such file" | sort -u
}

# Downloads a stack's packages (apt-get download) and unpacks them (dpkg -x)
# into a fresh folder, which then replaces build/stacks/NAME.
unpack_stack() {
  local name=$1 root=$stacks_dir/$1 work deb manifest unresolved
  work=$(mktemp -d "$stacks_dir/.unpack-$name-XXXXXX")
  mkdir "$work/debs" "$work/root"
  # shellcheck disable=SC2046  # the packages' names, one word each
  say "$name: downloading $(stack_packages "$name"): $(download_size download $(stack_packages "$name"))"
  # apt-get download as root warns that its sandbox user cannot write here.
  # shellcheck disable=SC2046  # the packages' names, one word each
  if ! (cd "$work/debs" && apt-get download -qq -o APT::Sandbox::User="$(id -un)" $(stack_packages "$name")) \
      >"$work/download.txt" 2>&1; then
    say "$name: apt-get download $(stack_packages "$name") failed:"
    tail -n 5 "$work/download.txt" | sed 's/^/    /'
    rm -rf "$work"
    return 1
  fi
  for deb in "$work"/debs/*.deb; do
    if ! dpkg -x "$deb" "$work/root"; then
      say "$name: dpkg -x $(basename "$deb") failed"
      rm -rf "$work"
      return 1
    fi
  done
  rm -rf "$root"
  mv "$work/root" "$root"
  rm -rf "$work"
  if [ "$name" = zink ]; then
    # Vulkan finds lavapipe through its manifest, whose packaged copy names
    # the library's installed path: a copy names the unpacked one.
    manifest=$(echo "$root"/usr/share/vulkan/icd.d/lvp_icd.*.json)
    sed "s|\"library_path\": *\"[^\"]*\"|\"library_path\": \"$(echo "$root"/usr/lib/*-linux-gnu*)/libvulkan_lvp.so\"|" \
      "$manifest" >"$root/lvp_icd.json"
  fi
  unresolved=$(stack_unresolved "$name")
  if [ -n "$unresolved" ]; then
    say "$name: unpacked, but libraries it needs are missing (install them, or add their packages to stack_packages):"
    echo "$unresolved" | sed 's/^/    /'
    return 1
  fi
  stack_stamp "$name" >"$root/.unpacked"
  say "$name: unpacked into $root"
}

# Unpacks a stack unless another run of this script has meanwhile (the lock
# keeps two runs from unpacking the same stack at once).
unpack_stack_once() {
  mkdir -p "$stacks_dir"
  (
    flock 9
    stack_unpacked "$1" || unpack_stack "$1"
  ) 9>"$stacks_dir/.lock-$1"
}

# Whether each group is in place now: "GROUP installed" or "GROUP missing"
# lines appended to the report file. Under FOREST_NO_INSTALL, what the check
# found (no_install_missing).
declare -A no_install_missing
group_in_place() {
  if [ "${FOREST_NO_INSTALL:-0}" != 0 ]; then
    [ -z "${no_install_missing[$1]:-}" ]
  else
    case $1 in
      sdl12-compat | zink) stack_unpacked "$1" ;;
      windows) [ -z "$(missing_of "$1")" ] && "$windows_deps" --check >/dev/null 2>&1 ;;
      *) [ -z "$(missing_of "$1")" ] ;;
    esac
  fi
}
write_report() {
  local g
  [ -n "$report" ] || return 0
  for g in "${groups[@]}"; do
    if group_in_place "$g"; then echo "$g installed"; else echo "$g missing"; fi
  done >>"$report"
}
apt_groups=()
stack_groups=()
for g in "${groups[@]}"; do
  case $g in
    program | valgrind | fuzzing | plots | desktops | windows) apt_groups+=("$g") ;;
    sdl12-compat | zink) stack_groups+=("$g") ;;
    *) say "unknown group '$g' (groups: program valgrind fuzzing plots desktops sdl12-compat zink stacks windows)" >&2; exit 2 ;;
  esac
done
output=""
trap 'write_report; rm -f "$output"' EXIT

# What a group needs, as any distribution names it: command:NAME,
# header:PATH (as the C++ compiler finds it), python:MODULE, libfuzzer:clang
# (clang++ links a fuzz target) and stack:NAME (unpacked into build/stacks),
# each followed by "=" and the Debian package that holds it.
group_needs() {
  case $1 in
    program)
      echo command:cmake=cmake command:c++=g++ command:make=make command:pkg-config=pkg-config \
        header:SDL/SDL.h=libsdl1.2-dev header:GL/gl.h=libgl1-mesa-dev header:GL/glu.h=libglu1-mesa-dev \
        header:X11/Xlib.h=libx11-dev header:X11/extensions/Xfixes.h=libxfixes-dev \
        header:jpeglib.h=libjpeg62-turbo-dev header:png.h=libpng-dev \
        header:gtest/gtest.h=libgtest-dev header:benchmark/benchmark.h=libbenchmark-dev \
        header:nlohmann/json.hpp=nlohmann-json3-dev command:Xvfb=xvfb command:xdotool=xdotool \
        command:shellcheck=shellcheck ;;
    valgrind) echo command:valgrind=valgrind ;;
    desktops)
      echo command:openbox=openbox command:picom=picom command:weston=weston command:Xwayland=xwayland \
        command:Xephyr=xserver-xephyr command:Xvnc=tigervnc-standalone-server command:xprop=x11-utils ;;
    fuzzing) echo command:clang++=clang libfuzzer:clang=libclang-rt-N-dev ;;
    plots) echo command:python3=python3 python:matplotlib=python3-matplotlib ;;
    sdl12-compat | zink) echo "stack:$1=$(stack_packages "$1" | tr ' ' '+')" ;;
    windows)
      echo command:x86_64-w64-mingw32-g++-posix=g++-mingw-w64-x86-64-posix command:wine=wine64 \
        command:nasm=nasm command:openbox=openbox command:dpkg-source=dpkg-dev \
        winlibs:windows=scripts/windows-deps.sh ;;
  esac
}

has_need() {
  local need=${1%%=*}
  local kind=${need%%:*} name=${need#*:}
  case $kind in
    command) command -v "$name" >/dev/null 2>&1 ;;
    header) command -v c++ >/dev/null 2>&1 && echo "#include <$name>" | c++ -E -x c++ - >/dev/null 2>&1 ;;
    python) python3 -c "import $name" >/dev/null 2>&1 ;;
    libfuzzer)
      command -v clang++ >/dev/null 2>&1 &&
        echo 'extern "C" int LLVMFuzzerTestOneInput(const char*, unsigned long) { return 0; }' |
        clang++ -fsanitize=fuzzer -x c++ - -o /dev/null >/dev/null 2>&1 ;;
    stack) stack_unpacked "$name" ;;
    winlibs) "$windows_deps" --check >/dev/null 2>&1 ;;
  esac
}

# "the command xdotool (Debian: xdotool)", and the like.
describe_need() {
  local need=${1%%=*} package=${1#*=}
  local kind=${need%%:*} name=${need#*:}
  case $kind in
    command) echo "the command $name (Debian: $package)" ;;
    header) echo "the header <$name> (Debian: $package)" ;;
    python) echo "the Python module $name (Debian: $package)" ;;
    libfuzzer) echo "clang's libFuzzer runtime (Debian: $package, or libclang-common-N-dev, for clang N)" ;;
    stack) echo "the $name stack unpacked into $stacks_dir (scripts/install-deps.sh $name downloads its Debian packages: ${package//+/ })" ;;
    winlibs) echo "SDL, libjpeg-turbo, GoogleTest, libpng and nlohmann-json built for Windows ($package builds them from Debian's source packages)" ;;
  esac
}

if [ "${FOREST_NO_INSTALL:-0}" != 0 ]; then
  lacking=0
  for g in "${groups[@]}"; do
    missing=()
    for need in $(group_needs "$g"); do
      has_need "$need" || missing+=("$(describe_need "$need")")
    done
    [ ${#missing[@]} -eq 0 ] && continue
    no_install_missing[$g]=yes
    lacking=1
    say "$g is missing:"
    printf '    %s\n' "${missing[@]}"
  done
  if [ $lacking -ne 0 ]; then
    say "FOREST_NO_INSTALL is set, so nothing was installed: install what is missing (on another distribution, its packages that hold them) and run again"
    exit 1
  fi
  say "everything ${groups[*]} needs is in place (FOREST_NO_INSTALL is set: nothing installed)"
  exit 0
fi

summary=()
for g in "${apt_groups[@]}"; do
  m=$(missing_of "$g" | tr '\n' ' ')
  [ -n "$m" ] && summary+=("$g: ${m% }")
done
stacks_missing=()
for g in "${stack_groups[@]}"; do
  stack_unpacked "$g" || stacks_missing+=("$g")
done
# The windows group's libraries, built once its packages are in.
windows_libs=""
if [[ " ${apt_groups[*]} " == *" windows "* ]] && ! "$windows_deps" --check >/dev/null 2>&1; then
  windows_libs=missing
fi
if [ ${#summary[@]} -eq 0 ] && [ ${#stacks_missing[@]} -eq 0 ] && [ -z "$windows_libs" ]; then
  say "every package of ${groups[*]} is in place"
  exit 0
fi
[ ${#summary[@]} -gt 0 ] && say "missing: $(IFS=';'; echo "${summary[*]}" | sed 's/;/; /g')"
[ ${#stacks_missing[@]} -gt 0 ] && say "not unpacked yet: ${stacks_missing[*]} (into $stacks_dir)"
[ -n "$windows_libs" ] && say "not built yet: the windows group's libraries (scripts/windows-deps.sh)"

SUDO=""
if [ "$(id -u)" -ne 0 ] && command -v sudo >/dev/null; then SUDO=sudo; fi
export DEBIAN_FRONTEND=noninteractive
output=$(mktemp)

# The package manager's locks: dpkg's and the download cache's (apt-get
# install) and the package lists' (apt-get update).
apt_locks=(/var/lib/dpkg/lock-frontend /var/lib/dpkg/lock /var/cache/apt/archives/lock /var/lib/apt/lists/lock)
lock_wait=${FOREST_LOCK_WAIT:-300}
lock_deadline=""

# "process PID (COMMAND) holds PATH" for the first lock another process holds
# (apt and dpkg take them with fcntl, which /proc/locks lists by device and
# inode); nothing when none is held.
lock_holder() {
  local path major minor inode id pid
  for path in "${apt_locks[@]}"; do
    [ -e "$path" ] || continue
    read -r major minor inode < <(stat -c '%Hd %Ld %i' "$path")
    id=$(printf '%02x:%02x:%s' "$major" "$minor" "$inode")
    pid=$(awk -v id="$id" '!/->/ { for (i = 2; i <= NF; i++) if ($i == id) { print $(i - 1); exit } }' /proc/locks)
    if [ -n "$pid" ]; then
      echo "process $pid ($(cat "/proc/$pid/comm" 2>/dev/null || echo gone)) holds $path"
      return
    fi
  done
}

# The seconds left of the wait for the locks (FOREST_LOCK_WAIT in all).
lock_wait_left() {
  local left=$lock_wait
  [ -n "$lock_deadline" ] && left=$((lock_deadline - SECONDS))
  [ "$left" -gt 0 ] || left=0
  echo "$left"
}

# Waits while another program holds the package manager's locks, saying so;
# fails when the wait has used up FOREST_LOCK_WAIT.
wait_for_package_manager() {
  local holder start=$SECONDS
  holder=$(lock_holder)
  [ -n "$holder" ] || return 0
  [ -n "$lock_deadline" ] || lock_deadline=$((SECONDS + lock_wait))
  if [ "$(lock_wait_left)" -eq 0 ]; then
    say "the package manager is still busy ($holder), and the wait for it is used up (FOREST_LOCK_WAIT=$lock_wait)"
    return 1
  fi
  say "the package manager is busy: $holder; waiting for it (at most $(lock_wait_left) s more)"
  while [ -n "$holder" ]; do
    if [ "$(lock_wait_left)" -eq 0 ]; then
      say "the package manager is still busy after $((SECONDS - start)) s ($holder): giving up (FOREST_LOCK_WAIT=$lock_wait)"
      return 1
    fi
    sleep 1
    [ $(((SECONDS - start) % 30)) -eq 0 ] && say "still waiting for the package manager ($((SECONDS - start)) s): $holder"
    holder=$(lock_holder)
  done
  say "the package manager is free: waited $((SECONDS - start)) s"
}

# "N packages, about M MB to download" for an apt-get command given its
# arguments (install PACKAGE..., download PACKAGE...), from its URIs.
download_size() {
  apt-get --print-uris -qq "$@" 2>/dev/null |
    awk -F"' " '/^'"'"'/ { split($2, f, " "); n++; bytes += f[2] }
      END { if (!n) printf "nothing to download"
            else printf "%d package%s, about %.0f %s to download", n, (n > 1 ? "s" : ""),
              (bytes < 1e6 ? bytes / 1e3 : bytes / 1e6), (bytes < 1e6 ? "kB" : "MB") }'
}

updated=""
update_lists() {
  local start
  [ -n "$updated" ] && return 0
  updated=yes
  if ! wait_for_package_manager; then
    say "apt-get update not run, going on with the lists there are"
    return 0
  fi
  start=$SECONDS
  say "updating the package lists (apt-get update; usually under a minute)"
  if ! $SUDO apt-get update -qq >"$output" 2>&1; then
    say "apt-get update failed, going on with the lists there are:"
    tail -n 5 "$output" | sed 's/^/    /'
    return 0
  fi
  say "package lists updated in $((SECONDS - start)) s"
}

# apt-get install ARGS for group G, its output in $output. A line every 20 s
# says how far it has come (dpkg's "Unpacking" and "Setting up" lines), so
# that a long install is never silent.
apt_install() {
  local g=$1 pid start=$SECONDS next unpacked set_up status=0
  shift
  next=$((start + 20))
  $SUDO apt-get install -y -qq "$@" >"$output" 2>&1 &
  pid=$!
  while kill -0 "$pid" 2>/dev/null; do
    sleep 1
    [ "$SECONDS" -ge "$next" ] || continue
    next=$((next + 20))
    unpacked=$(grep -c '^Unpacking ' "$output")
    set_up=$(grep -c '^Setting up ' "$output")
    if [ "$unpacked" -eq 0 ]; then
      say "$g: still downloading ($((SECONDS - start)) s)"
    else
      say "$g: still installing ($((SECONDS - start)) s): $unpacked packages unpacked, $set_up set up"
    fi
  done
  wait "$pid" || status=$?
  return "$status"
}

# Installs what a group still misses. Asked twice: without package lists the
# fuzzing group names clang alone, and its runtime package is known once
# clang is in.
install_group() {
  local g=$1 pass missing start
  for pass in 1 2 3; do
    mapfile -t missing < <(missing_of "$g")
    if [ ${#missing[@]} -eq 0 ]; then
      say "$g: all installed"
      return 0
    fi
    [ "$pass" -eq 3 ] && break
    if ! wait_for_package_manager; then
      say "$g: not installed, as the package manager stayed busy"
      return 1
    fi
    start=$SECONDS
    say "$g: installing ${missing[*]}: $(download_size install "${missing[@]}")"
    # Another apt-get may still take the locks between the wait and this:
    # apt-get then waits for them itself, for what is left of the wait.
    if ! apt_install "$g" -o DPkg::Lock::Timeout="$(lock_wait_left)" "${missing[@]}"; then
      say "$g: apt-get install failed:"
      tail -n 5 "$output" | sed 's/^/    /'
      return 1
    fi
    say "$g: installed in $((SECONDS - start)) s"
  done
  say "$g: still missing: ${missing[*]}"
  return 1
}

failed=()
if [ ${#summary[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ] && [ -z "$SUDO" ]; then
    say "error: installing them needs root (or sudo)" >&2
    exit 1
  fi
  update_lists
  for g in "${apt_groups[@]}"; do
    install_group "$g" || failed+=("$g")
  done
fi
# A stack's download needs no root; only fresh package lists may (a download
# that fails is tried again after apt-get update).
for g in "${stacks_missing[@]}"; do
  unpack_stack_once "$g" && continue
  if [ -z "$updated" ] && { [ "$(id -u)" -eq 0 ] || [ -n "$SUDO" ]; }; then
    update_lists
    unpack_stack_once "$g" && continue
  fi
  failed+=("$g")
done
# The Windows libraries: cross-built from Debian's source packages, a few
# minutes the first time, its steps said as they go.
if [ -n "$windows_libs" ] && [[ " ${failed[*]} " != *" windows "* ]]; then
  say "windows: building SDL, libjpeg-turbo, GoogleTest, libpng and nlohmann-json for Windows (a few minutes, once; kept in a cache)"
  start=$SECONDS
  if "$windows_deps" >/dev/null; then
    say "windows: libraries built in $((SECONDS - start)) s"
  else
    failed+=(windows)
  fi
fi
if [ ${#failed[@]} -gt 0 ]; then
  say "error: could not install (a stack: download and unpack) the packages of: ${failed[*]}" >&2
  exit 1
fi

#!/usr/bin/env bash
# Installs the Debian packages that forest needs, and only those that are
# missing, one line per step. Needs root (or sudo) when something is missing.
#
# Usage: scripts/install-deps.sh [GROUP...]   (default: every group)
#   program   building and running forest, its tools and its tests
#   valgrind  the valgrind flight
#   fuzzing   clang and its sanitizer and libFuzzer runtime
#   plots     matplotlib, for scripts/plot-bench.py's figures
# Each group is installed by its own apt-get call, so that a group that
# cannot be installed (say, no runtime package for this clang) does not keep
# the others out; the script then fails at the end, naming it.
set -euo pipefail

say() { echo "install-deps: $*"; }

groups=("$@")
[ ${#groups[@]} -eq 0 ] && groups=(program valgrind fuzzing plots)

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
        libjpeg62-turbo-dev libpng-dev libgtest-dev libbenchmark-dev xvfb xdotool ;;
    valgrind) echo valgrind ;;
    plots) echo python3 python3-matplotlib ;;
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
}

missing_of() {
  local p
  for p in $(group_packages "$1"); do installed "$p" || echo "$p"; done
}

for g in "${groups[@]}"; do
  case $g in
    program | valgrind | fuzzing | plots) ;;
    *) say "unknown group '$g' (groups: program valgrind fuzzing plots)" >&2; exit 2 ;;
  esac
done

summary=()
for g in "${groups[@]}"; do
  m=$(missing_of "$g" | tr '\n' ' ')
  [ -n "$m" ] && summary+=("$g: ${m% }")
done
if [ ${#summary[@]} -eq 0 ]; then
  say "every package of ${groups[*]} is installed"
  exit 0
fi
say "missing: $(IFS=';'; echo "${summary[*]}" | sed 's/;/; /g')"

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  if command -v sudo >/dev/null; then
    SUDO=sudo
  else
    say "error: installing them needs root (or sudo)" >&2
    exit 1
  fi
fi
export DEBIAN_FRONTEND=noninteractive
output=$(mktemp)
trap 'rm -f "$output"' EXIT

say "updating the package lists (apt-get update)"
if ! $SUDO apt-get update -qq >"$output" 2>&1; then
  say "apt-get update failed, going on with the lists there are:"
  tail -n 5 "$output" | sed 's/^/    /'
fi

# Installs what a group still misses. Asked twice: without package lists the
# fuzzing group names clang alone, and its runtime package is known once
# clang is in.
install_group() {
  local g=$1 pass missing
  for pass in 1 2 3; do
    mapfile -t missing < <(missing_of "$g")
    if [ ${#missing[@]} -eq 0 ]; then
      say "$g: all installed"
      return 0
    fi
    [ "$pass" -eq 3 ] && break
    say "$g: installing ${missing[*]}"
    if ! $SUDO apt-get install -y -qq "${missing[@]}" >"$output" 2>&1; then
      say "$g: apt-get install failed:"
      tail -n 5 "$output" | sed 's/^/    /'
      return 1
    fi
  done
  say "$g: still missing: ${missing[*]}"
  return 1
}

failed=()
for g in "${groups[@]}"; do
  install_group "$g" || failed+=("$g")
done
if [ ${#failed[@]} -gt 0 ]; then
  say "error: could not install the packages of: ${failed[*]}" >&2
  exit 1
fi

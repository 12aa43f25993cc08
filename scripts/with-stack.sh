#!/usr/bin/env bash
# Runs a command on one of the stacks of SDL 1.2 and OpenGL that forest is
# tested on:
#   classic       the machine's own SDL 1.2 and Mesa, with Mesa's usual
#                 driver (llvmpipe where there is no graphics card, as under Xvfb)
#   sdl12-compat  SDL 1.2 made of SDL 2 (sdl12-compat, the SDL 1.2 of most
#                 current distributions), on the machine's Mesa
#   zink          the machine's SDL 1.2; OpenGL by Mesa's zink over Vulkan,
#                 on lavapipe (Vulkan in software)
#   softpipe      the machine's SDL 1.2 and Mesa, with Mesa's softpipe driver
#                 (slow: about 27 times llvmpipe's frame time)
# sdl12-compat and zink run from their Debian packages, downloaded and
# unpacked into build/stacks/NAME on first use (scripts/install-deps.sh
# NAME); nothing is installed system-wide. Whatever stack the caller's
# environment chose is undone first, and FOREST_STACK names the stack for
# the tests.
#
# Usage: scripts/with-stack.sh NAME COMMAND [ARGS...]
set -euo pipefail

usage() {
  echo "usage: scripts/with-stack.sh classic|sdl12-compat|zink|softpipe COMMAND [ARGS...]" >&2
  exit 2
}
[ $# -ge 2 ] || usage
name=$1
shift
case $name in
  classic | sdl12-compat | zink | softpipe) ;;
  *) echo "with-stack: unknown stack '$name'" >&2; usage ;;
esac

here=$(cd "$(dirname "$0")/.." && pwd)
root=$here/build/stacks/$name

# The machine's own stack: no Mesa driver chosen, no unpacked library first.
unset LIBGL_ALWAYS_SOFTWARE MESA_LOADER_DRIVER_OVERRIDE GALLIUM_DRIVER VK_ICD_FILENAMES
paths=()
IFS=: read -ra entries <<<"${LD_LIBRARY_PATH:-}"
for entry in "${entries[@]}"; do
  case $entry in
    "" | "$here"/build/stacks/*) ;;
    *) paths+=("$entry") ;;
  esac
done

if [ "$name" = sdl12-compat ] || [ "$name" = zink ]; then
  if ! out=$("$here/scripts/install-deps.sh" "$name" 2>&1); then
    echo "$out" >&2
    echo "with-stack: the packages of $name cannot be had, so nothing runs on it" >&2
    exit 1
  fi
  case $out in *unpacked*) echo "$out" >&2 ;; esac
  libdir=$(echo "$root"/usr/lib/*-linux-gnu*)
fi

case $name in
  sdl12-compat)
    paths=("$libdir/sdl12-compat" "$libdir" "${paths[@]}") ;;
  zink)
    paths=("$libdir" "${paths[@]}")
    export LIBGL_ALWAYS_SOFTWARE=1 MESA_LOADER_DRIVER_OVERRIDE=zink VK_ICD_FILENAMES=$root/lvp_icd.json ;;
  softpipe)
    export LIBGL_ALWAYS_SOFTWARE=1 GALLIUM_DRIVER=softpipe ;;
esac

if [ ${#paths[@]} -gt 0 ]; then
  LD_LIBRARY_PATH=$(IFS=:; echo "${paths[*]}")
  export LD_LIBRARY_PATH
else
  unset LD_LIBRARY_PATH
fi
export FOREST_STACK=$name
exec "$@"

# shellcheck shell=bash
# Sourced by every script: errors, help, and the set-up that a fresh Debian 12 needs.

set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd -P)

# Scripts and the tools that they start change their folder.
[[ ${TMPDIR:-/} == /* ]] || export TMPDIR=$PWD/$TMPDIR

say() { printf '%s\n' "$*" >&2; }

die() {
  say "${0##*/}: $*"
  exit 1
}

# Prints the comment that opens the running script.
show_help() {
  sed -n '2,/^[^#]/ s/^# \{0,1\}//p' "$0"
  exit 0
}

# For an option that takes a value: need_value "$@".
need_value() { (($# > 1)) || die "$1 needs a value"; }

need_file() {
  [[ -e $2 ]] || die "$1 '$2' does not exist"
  [[ -f $2 && -r $2 ]] || die "$1 '$2' is not a readable file"
}

file_size() { stat --dereference --format=%s -- "$1"; }

# symbol_value ELF NAME: eight hexadecimal digits.
symbol_value() { arm-none-eabi-nm "$1" | awk -v name="$2" '$3 == name { print $1 }'; }

# Makes the folder $scratch, which goes when the script ends.
make_scratch() {
  scratch=$(mktemp -d)
  trap 'rm -rf "$scratch"' EXIT
}

# Installs those of the given Debian packages that are missing.
need_packages() {
  local package missing=() as_root=()
  for package in "$@"; do
    [[ $(dpkg-query -W -f '${db:Status-Status}' "$package" 2>/dev/null) == installed* ]] ||
      missing+=("$package")
  done
  ((${#missing[@]} > 0)) || return 0

  command -v apt-get >/dev/null || die "this is not Debian; it needs: ${missing[*]}"
  if ((EUID != 0)); then
    command -v sudo >/dev/null || die "there is no sudo; as root, install: ${missing[*]}"
    as_root=(sudo)
  fi
  say "Installing ${missing[*]} (this can take a few minutes)"
  "${as_root[@]}" apt-get -qq update >&2 || say "Some package lists could not be updated."
  "${as_root[@]}" env DEBIAN_FRONTEND=noninteractive \
    apt-get -q -y --no-install-recommends install "${missing[@]}" >&2
}

need_image_tools() {
  need_packages cmake ninja-build gcc-arm-none-eabi libstdc++-arm-none-eabi-dev libnewlib-dev \
    xz-utils bzip2
}

need_emulator() { need_packages qemu-system-arm; }

need_firmware() { need_packages qemu-efi-arm seabios swtpm u-boot-qemu u-boot-tools; }

need_test_tools() {
  need_image_tools
  need_emulator
  need_firmware
  need_packages g++ libgtest-dev libgmock-dev libunicorn-dev device-tree-compiler pev \
    efitools openssl sbsigntool tpm2-tools
}

# Runs a command, and shows its output only if it fails.
quietly() {
  local output
  output=$("$@" 2>&1) || {
    say "$output"
    return 1
  }
}

# Configures a preset, unless that has been done for this very folder: a checkout may have been
# moved or copied. The user's own copies of the libraries stay chosen, also after a configure that
# failed. Scripts that run side by side take turns.
configure_preset() {
  mkdir -p "$root/build"
  local build=$root/build/$1 sources='' own_copies=()
  [[ ! -f $build/build.ninja ]] ||
    sources=$(sed -n 's/^CMAKE_HOME_DIRECTORY:INTERNAL=//p' "$build/CMakeCache.txt")
  [[ ! $sources -ef $root ]] || return 0
  [[ ! -f $build/CMakeCache.txt ]] ||
    mapfile -t own_copies < <(sed -En 's/^KOVRA_(LIBFDT|XZ)_DIR:/-D&/p' "$build/CMakeCache.txt")
  say "Configuring build/$1"
  flock "$root/build" cmake --fresh -S "$root" --preset "$1" "${own_copies[@]}" >/dev/null ||
    die "could not configure build/$1"
}

# build_preset PRESET [TARGET]
build_preset() {
  configure_preset "$1"
  say "Building in build/$1 (the first time can take a minute or two)"
  quietly flock "$root/build" cmake --build "$root/build/$1" --target "${2:-all}" ||
    die "the build failed"
}

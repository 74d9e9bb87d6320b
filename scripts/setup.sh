#!/usr/bin/env bash
# Installs what the build needs on a fresh Debian machine (as root, or through sudo). A machine
# that is still installing updates holds the package manager's lock: apt waits for it, and a
# failed step is retried, for KV_APT_WAIT seconds in all (600 by default) before giving up.
set -euo pipefail
packages=(cmake ninja-build g++ clang libclang-rt-14-dev googletest libgtest-dev libgmock-dev
          libbenchmark-dev libpng-dev libbullet-dev pkg-config libsdl2-dev
          libmpeg2-4-dev lld) # libmpeg2: the movie picture decoder's test oracle, never linked into the game
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
wait_total="${KV_APT_WAIT:-600}"
deadline=$(( $(date +%s) + wait_total ))

# Runs apt-get with its own lock wait, retrying until the deadline.
apt() {
  local left
  while :; do
    left=$(( deadline - $(date +%s) ))
    [ "$left" -gt 0 ] || left=1
    if $sudo apt-get -o DPkg::Lock::Timeout="$left" "$@"; then return 0; fi
    if [ "$(date +%s)" -ge "$deadline" ]; then
      echo "setup: apt-get $1 still fails after ${wait_total} s (is another package install running?)" >&2
      return 1
    fi
    echo "setup: apt-get $1 failed; retrying in 10 s (another install may hold the lock)" >&2
    sleep 10
  done
}

apt update -qq
apt install -y -qq --no-install-recommends "${missing[@]}"

#!/usr/bin/env bash
# Installs the Debian packages listed in scripts/packages.txt that are not installed yet.
# Idempotent: when everything is present it changes nothing and does not touch the network.
# Waits for a busy package manager (another install, an unattended upgrade) instead of failing:
# at most VELA_APT_LOCK_TIMEOUT seconds (default 900) for each lock.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
mapfile -t wanted < <(grep -vE '^\s*(#|$)' "$here/packages.txt")
missing=()
for pkg in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$pkg")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo_cmd=()
[ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
lock_timeout=${VELA_APT_LOCK_TIMEOUT:-900}
apt=("${sudo_cmd[@]}" apt-get -o DPkg::Lock::Timeout="$lock_timeout")
echo "installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive

# DPkg::Lock::Timeout covers dpkg's locks, which install takes; update takes the package lists' lock,
# which apt-get does not wait for, so a busy lock is retried here (any other failure is reported).
update_lists() {
  local deadline=$((SECONDS + lock_timeout)) out
  while :; do
    if out=$("${apt[@]}" update -qq 2>&1); then return 0; fi
    if ! grep -q 'Could not get lock' <<<"$out" || [ "$SECONDS" -ge "$deadline" ]; then
      echo "$out" >&2
      return 1
    fi
    echo "the package lists are locked by another apt-get; waiting" >&2
    sleep 2
  done
}

update_lists
"${apt[@]}" install -y -qq --no-install-recommends "${missing[@]}"

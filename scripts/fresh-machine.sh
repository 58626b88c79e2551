#!/usr/bin/env bash
# Proves that the README's commands work on a fresh machine: bootstraps a minimal Debian 12
# system (only apt, git and ca-certificates) into a scratch folder, clones this checkout's
# committed state into it and runs there, as root and in order:
#   1. bash scripts/run-example.sh         the README's first command
#   2. bash scripts/test.sh                the README's second command
#   3. cmake --install build/release       the README's install line
#   4. bash scripts/package-debian.sh      the Debian packages
#   5. apt install ./varnoke*_amd64.deb    their install with apt
#   6. /usr/bin/Varnoke --version          the installed program
#   7. bash scripts/package-windows.sh     the Windows zip and installer
# It prints each step's result and time, and removes the system it made (--keep keeps it and
# the logs, in the folder it names). Needs root and Debian's package archive, so it is not part
# of the test run.
#   fresh-machine.sh [--keep] [STEP...]   (steps by number: "1 2" stops after the test run)
set -uo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
keep=0
[ "${1:-}" = --keep ] && { keep=1; shift; }
steps=("$@")
[ ${#steps[@]} -gt 0 ] || steps=(1 2 3 4 5 6 7)
[ "$(id -u)" = 0 ] || { echo "fresh-machine.sh needs root (it bootstraps and enters a system)" >&2; exit 2; }
bash "$repo/scripts/install-deps.sh" fresh || exit 1

# Under /var/tmp: the builds need a few GiB, more than a memory-backed /tmp may hold.
work=$(mktemp -d /var/tmp/varnoke-fresh.XXXXXX)
system=$work/system
logs=$work/logs
mkdir -p "$logs"
cleanup() {
  if [ "$keep" = 1 ]; then
    echo "Kept: the system in $system, the logs in $logs"
  else
    # The mounts lived in a namespace of their own and ended with it; --one-file-system keeps
    # the removal inside this folder whatever happens.
    rm -rf --one-file-system "$work"
  fi
}
trap cleanup EXIT

start=$(date +%s)
echo "== Bootstrapping Debian 12 into $system"
if ! mmdebstrap --variant=apt --include=git,ca-certificates bookworm "$system" \
       >"$logs/bootstrap.log" 2>&1; then
  tail -n 30 "$logs/bootstrap.log"
  echo "FAIL bootstrap"
  exit 1
fi
cp /etc/resolv.conf "$system/etc/resolv.conf"
git clone -q "$repo" "$system/root/varnoke" || { echo "FAIL clone"; exit 1; }
echo "bootstrap and clone: $(( $(date +%s) - start )) s ($(git -C "$repo" rev-parse --short HEAD))"

# Runs one step's command inside the system: in a mount and process namespace of its own, so
# that its mounts and every process it leaves behind end with it.
run_in_system() {
  local log=$1 command=$2
  unshare --mount --pid --fork --propagation private bash -c '
    set -e
    system=$1
    mount -t proc proc "$system/proc"
    mount --rbind /sys "$system/sys"
    mount --rbind /dev "$system/dev"
    mount -t tmpfs -o mode=1777 tmpfs "$system/tmp"
    exec chroot "$system" /usr/bin/env -i HOME=/root TERM=dumb LANG=C.UTF-8 \
      PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin \
      bash -c "cd /root/varnoke && $2" </dev/null' fresh-machine "$system" "$command" >"$log" 2>&1
}

names=([1]="README command 1: bash scripts/run-example.sh"
       [2]="README command 2: bash scripts/test.sh"
       [3]="install: cmake --install build/release"
       [4]="Debian packages: bash scripts/package-debian.sh"
       [5]="their install: apt install ./build/release/varnoke*_amd64.deb"
       [6]="the installed program: /usr/bin/Varnoke --version"
       [7]="Windows packages: bash scripts/package-windows.sh")
commands=([1]="bash scripts/run-example.sh"
          [2]="bash scripts/test.sh"
          [3]="cmake --install build/release"
          [4]="bash scripts/package-debian.sh"
          [5]="DEBIAN_FRONTEND=noninteractive apt-get install -y -q ./build/release/varnoke_*_amd64.deb ./build/release/varnoke-gui_*_amd64.deb"
          [6]="/usr/bin/Varnoke --version && dpkg-query -W varnoke varnoke-gui && ls -l /usr/bin/VarnokeG"
          [7]="bash scripts/package-windows.sh")
status=0
for step in "${steps[@]}"; do
  log=$logs/step-$step.log
  began=$(date +%s)
  if run_in_system "$log" "${commands[$step]}"; then
    result=PASS
  else
    result=FAIL
    status=1
  fi
  echo "$result step $step (${names[$step]}): $(( $(date +%s) - began )) s"
  # What the step says at its end: the example's verdict, the test run's totals, the version.
  case "$step" in
    1) tail -n 2 "$log" ;;
    2) sed -n '/^== Results/,$p' "$log" ;;
    4|7) tail -n 3 "$log" ;;
    6) cat "$log" ;;
  esac | sed 's/^/    /'
  [ "$result" = PASS ] || tail -n 40 "$log" | sed 's/^/    | /'
done
echo "Total: $(( $(date +%s) - start )) s; $([ "$status" = 0 ] && echo "every step passed" || echo "a step failed")"
exit "$status"

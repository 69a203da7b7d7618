#!/bin/bash
# The demo run: two Samba servers on loopback addresses (the share tests' servers, with their
# share "data" and their test-only account), a demo folder with a server list, a transfer profile
# and a console task file, and the console started on them through the launcher:
#   - with a display: the console opens and runs the transfer; it stays open for you;
#   - without one: under xvfb-run, with -a -e so that it runs and closes by itself.
# Then it shows what arrived on each server. Needs a build (scripts/build.sh) and root or
# password-less sudo for the Samba servers (port 445).
set -euo pipefail
root="$(cd "$(dirname "$0")/../.." && pwd)"
bin="${BUILD_DIR:-$root/build}/bin"
demo="${VARNEL_DEMO_DIR:-$root/build/demo}"
samba="$root/tests/support/samba-test-servers.sh"
servers=(127.0.0.2 127.0.0.3)
account="varnel"
password="varnel-test-only"  # the test servers' account; it exists for tests and this demo only

for f in "$bin/ostrel2" "$bin/libMenvik2.so" "$bin/varnel-demo-files"; do
  [ -e "$f" ] || { echo "run-demo: $f is missing; build first (scripts/build.sh)" >&2; exit 1; }
done

"$samba" start

rm -rf "$demo"
mkdir -p "$demo"
args=()
i=1
for s in "${servers[@]}"; do
  args+=("DEMO$i=\\\\$s\\data")
  i=$((i + 1))
done
task="$(printf '%s\n' "$password" | "$bin/varnel-demo-files" "$demo" "$account" "${args[@]}")"
echo "run-demo: demo files in $demo (console task file $task)"

status=0
if [ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
  echo "run-demo: starting the console; it sends $demo/source to ${servers[*]} and stays open"
  "$bin/ostrel2" -p "$task" -a || status=$?
else
  echo "run-demo: no display: running the console unattended under xvfb-run (-a -e)"
  xvfb-run -a "$bin/ostrel2" -p "$task" -a -e || status=$?
fi
echo "run-demo: the console ended with exit code $status (2: everything done; 3: something failed, see above and the logs)"

base="${VARNEL_SAMBA_DIR:-/tmp/varnel-samba}"
for s in "${servers[@]}"; do
  echo "run-demo: files on \\\\$s\\data (served from $base/srv-$s/data):"
  (cd "$base/srv-$s/data" && find . -type f | sort | sed 's/^/    /')
done
echo "run-demo: server logs and the run log in $demo/logs:"
ls -1 "$demo/logs" | sed 's/^/    /'
echo "run-demo: the Samba servers keep running; stop them with tests/support/samba-test-servers.sh stop"
[ "$status" -eq 2 ]

#!/bin/bash
# Installs the packages, builds, and runs the console on the demo (scripts/demo/run-demo.sh):
# files sent to two Samba servers on loopback addresses.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
"$root/scripts/register-odbc-driver.sh"
exec "$root/scripts/demo/run-demo.sh"

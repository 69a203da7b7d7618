#!/bin/bash
# Installs what is needed, builds, and runs the whole test suite (window tests under Xvfb,
# share tests against Samba servers on loopback that the suite starts and stops itself).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
"$root/scripts/install-deps.sh"
"$root/scripts/build.sh"
# The console's text driver in odbcinst.ini (the tests use an odbcinst.ini of their own).
"$root/scripts/register-odbc-driver.sh" || echo "warning: the text driver is not registered" >&2
build="${BUILD_DIR:-$root/build}"
cd "$build"
# -noreset: an X server that resets when its last client leaves refuses a client that connects
# meanwhile, and tests start and end their connections all the time.
xvfb-run -a -s "-screen 0 1280x1024x24 -noreset" ctest --output-on-failure -j"$(nproc)" "$@"

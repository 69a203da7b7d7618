#!/bin/bash
# Runs a command inside an X session of its own: a virtual display (Xvfb), a window manager
# (openbox) and a system tray (trayer), so that tray icons can be shown and windows hidden and
# mapped again as on a desktop. Everything started here is ended when the command returns.
# VARNEL_SCREEN sets the screen's size (1280x1024 unless set).
set -u
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; }
trap cleanup EXIT

exec 3< <(true)
fifo="$(mktemp -u)"; mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "${VARNEL_SCREEN:-1280x1024}x24" -nolisten tcp -noreset 3>"$fifo" >/dev/null 2>&1 &
pids+=($!)
read -r -t 20 display < "$fifo"; rm -f "$fifo"
[ -n "${display:-}" ] || { echo "tray-session: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$display"

openbox >/dev/null 2>&1 &
pids+=($!)
trayer --edge top --align right --widthtype pixel --width 120 --heighttype pixel --height 32 \
  --SetDockType true --expand false >/dev/null 2>&1 &
pids+=($!)
if ! timeout 20 xdotool search --sync --class trayer >/dev/null 2>&1; then
  echo "tray-session: the tray did not start" >&2
  exit 1
fi
"$@"

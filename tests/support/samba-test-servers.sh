#!/bin/bash
# Starts (start) or stops (stop) the Samba servers the share tests run against: one smbd per
# loopback address, each with a private configuration, password database and shares under
# $VARNEL_SAMBA_DIR (default /tmp/varnel-samba). Needs root (port 445, test account).
# Several test runs (other checkouts) may share the servers: each start registers its caller
# (the test driver's process), and stop ends the servers only when no registered caller is
# left. Tests therefore work in folders of their own names; fresh servers start with empty shares.
# The account and its password exist for these tests only; tests/support/samba_fixture.h
# holds the same values.
set -euo pipefail

BASE="${VARNEL_SAMBA_DIR:-/tmp/varnel-samba}"
# Other callers (the benchmark) may run servers of their own on other addresses, with other
# shares, under another base folder.
read -ra ADDRS <<< "${VARNEL_SAMBA_ADDRS:-127.0.0.2 127.0.0.3}"
TEST_USER="varnel"
TEST_PASSWORD="varnel-test-only"
# Accounts of the same password that the shares treat otherwise: one may only read, the other
# is refused by every share.
READ_ONLY_USER="varnelro"
REFUSED_USER="varnelnx"
# "unmangled" hands names over as the server's file system spells them, however unfit for
# Windows (a name with a backslash reaches the client as it is). "audited" records what smbd does
# to its names (made, renamed, removed) in log/audit.log, one line each:
# "audited|<operation>|ok|<path>[|<new path>]".
read -ra SHARES <<< "${VARNEL_SAMBA_SHARES:-data second unmangled audited}"

die() { echo "samba-test-servers: $*" >&2; exit 1; }

as_root() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; elif command -v sudo >/dev/null && sudo -n true 2>/dev/null; then sudo "$@";
  else die "needs root (port 445 and a test account): run as root or with password-less sudo"; fi
}

# True when something accepts TCP connections on address:445.
listening() { (exec 3<>"/dev/tcp/$1/445") 2>/dev/null; }

instance_dir() { echo "$BASE/srv-$1"; }

# True when pid is alive and still runs the program named (smbd, samba-dcerpcd). A pid file
# outlives its daemon when that ends by itself or is killed; pids come round again quickly on a
# busy machine (pid_max may be 32768), and a pid of anything else (an X server, a test) must not
# be signalled as root.
is_daemon() {
  local pid="$1" name="$2" exe
  [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null || return 1
  exe="$(as_root readlink "/proc/$pid/exe" 2>/dev/null)" || return 1
  [ "$(basename "${exe% (deleted)}")" = "$name" ]
}

# Root writes configurations, pid files and the harness lock under $BASE, which by default sits
# in the shared /tmp: a folder that another user made (or a link) could send those writes and
# kills elsewhere, so only a folder of root's own is used.
own_base() {
  mkdir -p "$BASE"
  if [ -L "$BASE" ] || [ "$(stat -c %u "$BASE")" != 0 ]; then
    die "$BASE is not a folder of root's own; remove it or set VARNEL_SAMBA_DIR"
  fi
  chmod 0755 "$BASE"
}

stop_instance() {
  local dir pidfile pid name
  dir="$(instance_dir "$1")"
  [ -d "$dir/pid" ] || return 0
  for pidfile in "$dir"/pid/*.pid; do
    [ -f "$pidfile" ] || continue
    pid="$(tr -dc '0-9' < "$pidfile")"
    name="$(basename "$pidfile" .pid)"
    if is_daemon "$pid" "$name"; then
      as_root kill "$pid" 2>/dev/null || true
      for _ in $(seq 50); do is_daemon "$pid" "$name" || break; sleep 0.1; done
      is_daemon "$pid" "$name" && as_root kill -9 "$pid" 2>/dev/null || true
    fi
    rm -f "$pidfile"
  done
}

# A system smbd started by the package install listens on every address and so would hold
# port 445 on ours too.
stop_system_smbd() {
  local pid
  [ -f /run/samba/smbd.pid ] || return 0
  pid="$(tr -dc '0-9' < /run/samba/smbd.pid)"
  is_daemon "$pid" smbd || return 0
  echo "samba-test-servers: stopping the system smbd (pid $pid), it holds port 445 on all addresses" >&2
  if command -v service >/dev/null; then as_root service smbd stop >/dev/null 2>&1 || true; fi
  if is_daemon "$pid" smbd; then as_root kill "$pid" 2>/dev/null || true; sleep 1; fi
}

# The configuration of the server on addr, on standard output.
write_config() {
  local addr="$1" dir="$2" share
  {
    echo "[global]"
    echo "  netbios name = VARNEL-${addr##*.}"
    echo "  workgroup = VARNELTEST"
    echo "  server role = standalone server"
    # "address/mask" binds the address even when no interface carries it.
    echo "  interfaces = $addr/8"
    echo "  bind interfaces only = yes"
    echo "  smb ports = 445"
    echo "  disable netbios = yes"
    echo "  private dir = $dir/private"
    echo "  lock directory = $dir/lock"
    echo "  state directory = $dir/state"
    echo "  cache directory = $dir/cache"
    echo "  pid directory = $dir/pid"
    echo "  ncalrpc dir = $dir/ncalrpc"
    echo "  log file = $dir/log/smbd.log"
    echo "  max log size = 1000"
    echo "  log level = 1 full_audit:1@$dir/log/audit.log"
    # The benchmark counts the requests the servers answered (smbstatus --profile).
    [ -n "${VARNEL_SAMBA_PROFILE:-}" ] && echo "  smbd profiling level = count"
    echo "  passdb backend = tdbsam:$dir/private/passdb.tdb"
    echo "  map to guest = Never"
    echo "  load printers = no"
    echo "  printcap name = /dev/null"
    echo "  disable spoolss = yes"
    echo "  server min protocol = SMB2_02"
    echo "  store dos attributes = yes"
    echo "  unix extensions = no"
    echo "  dos filetimes = yes"
    for share in "${SHARES[@]}"; do
      echo
      echo "[$share]"
      echo "  path = $dir/$share"
      echo "  read only = no"
      echo "  valid users = $TEST_USER $READ_ONLY_USER"
      echo "  read list = $READ_ONLY_USER"
      echo "  invalid users = $REFUSED_USER"
      echo "  create mask = 0644"
      echo "  directory mask = 0755"
      if [ "$share" = unmangled ]; then echo "  mangled names = no"; fi
      if [ "$share" = audited ]; then
        echo "  vfs objects = full_audit"
        echo "  full_audit:prefix = %S"
        echo "  full_audit:success = mkdirat renameat unlinkat"
        echo "  full_audit:failure = renameat unlinkat"
        echo "  full_audit:syslog = false"
      fi
    done
  }
}

start_instance() {
  local addr="$1" dir share
  dir="$(instance_dir "$addr")"
  stop_instance "$addr"
  mkdir -p "$dir"/{private,lock,state,cache,pid,ncalrpc,log}
  chmod 0700 "$dir/private"
  for share in "${SHARES[@]}"; do
    # Every run starts from empty shares.
    rm -rf "${dir:?}/$share"
    mkdir -p "$dir/$share"
    chown "$TEST_USER" "$dir/$share"
    chmod 0755 "$dir/$share"
  done
  write_config "$addr" "$dir" > "$dir/smb.conf"
  local user
  for user in "$TEST_USER" "$READ_ONLY_USER" "$REFUSED_USER"; do
    printf '%s\n%s\n' "$TEST_PASSWORD" "$TEST_PASSWORD" |
      smbpasswd -c "$dir/smb.conf" -s -a "$user" >"$dir/log/smbpasswd.log" 2>&1 ||
      { cat "$dir/log/smbpasswd.log" >&2; die "smbpasswd failed for $user on $addr"; }
  done
  # The daemon must not inherit the harness lock.
  smbd -D -s "$dir/smb.conf" 9>&-
}

running() {
  local dir pidfile pid
  dir="$(instance_dir "$1")"
  # Servers of an older configuration (other accounts or shares) are started again.
  cmp -s <(write_config "$1" "$dir") "$dir/smb.conf" || return 1
  for pidfile in "$dir"/pid/*.pid; do
    [ -f "$pidfile" ] || continue
    pid="$(tr -dc '0-9' < "$pidfile")"
    is_daemon "$pid" "$(basename "$pidfile" .pid)" && listening "$1" && return 0
  done
  return 1
}

# Registered callers whose process is gone no longer count.
prune_users() {
  local f
  for f in "$BASE"/users/*; do
    [ -f "$f" ] || continue
    kill -0 "$(basename "$f")" 2>/dev/null || rm -f "$f"
  done
}

start() {
  as_root true
  if [ "$(id -u)" -ne 0 ]; then exec sudo -n "$0" start; fi
  own_base
  mkdir -p "$BASE/users"
  exec 9>"$BASE/lock"
  flock 9
  prune_users
  touch "$BASE/users/$PPID"
  local addr all=1
  for addr in "${ADDRS[@]}"; do running "$addr" || all=0; done
  if [ "$all" -eq 1 ]; then
    echo "samba-test-servers: already running on ${ADDRS[*]}"
    return 0
  fi
  local user
  for user in "$TEST_USER" "$READ_ONLY_USER" "$REFUSED_USER"; do
    id "$user" >/dev/null 2>&1 || useradd --no-create-home --shell /usr/sbin/nologin "$user"
  done
  stop_system_smbd
  for addr in "${ADDRS[@]}"; do start_instance "$addr"; done
  for addr in "${ADDRS[@]}"; do
    local ok=0
    for _ in $(seq 100); do
      if listening "$addr"; then ok=1; break; fi
      sleep 0.1
    done
    [ "$ok" -eq 1 ] || { tail -n 30 "$(instance_dir "$addr")/log/smbd.log" >&2 || true; die "smbd on $addr does not answer"; }
  done
  echo "samba-test-servers: smbd running on ${ADDRS[*]} (shares: ${SHARES[*]})"
}

stop() {
  local addr
  [ -d "$BASE/users" ] || return 0
  if [ "$(id -u)" -ne 0 ]; then exec sudo -n "$0" stop; fi
  own_base
  exec 9>"$BASE/lock"
  flock 9
  rm -f "$BASE/users/$PPID"
  prune_users
  if [ -n "$(ls -A "$BASE/users")" ]; then
    echo "samba-test-servers: still used by another test run, left running"
    return 0
  fi
  for addr in "${ADDRS[@]}"; do stop_instance "$addr"; done
  echo "samba-test-servers: stopped"
}

case "${1:-}" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: $0 start|stop" >&2; exit 2 ;;
esac

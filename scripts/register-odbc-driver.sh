#!/bin/bash
# Registers the text driver of the database console in unixODBC's driver list (odbcinst.ini):
#   [Varnel Text Driver (*.txt; *.csv)]
#   Driver=<the SQLite3 ODBC driver of Debian's libsqliteodbc>
#   Setup=<build>/bin/libvarnel_odbc_text_setup.so
# The file is the DRIVERS file that `odbcinst -j` names (/etc/odbcinst.ini, or
# $ODBCSYSINI/odbcinst.ini when ODBCSYSINI is set). Writing /etc needs root: other users go
# through password-less sudo. `register-odbc-driver.sh --remove` takes the entry out again.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${BUILD_DIR:-$root/build}"
name="Varnel Text Driver (*.txt; *.csv)"
setup="$build/bin/libvarnel_odbc_text_setup.so"

drivers_file="$(odbcinst -j | sed -n 's/^DRIVERS\.*: *//p')"
SUDO=()
if [ ! -w "$drivers_file" ] && [ ! -w "$(dirname "$drivers_file")" ]; then
  if [ "$(id -u)" -ne 0 ] && sudo -n true 2>/dev/null; then
    SUDO=(sudo -n env "ODBCSYSINI=${ODBCSYSINI:-}")
  else
    echo "register-odbc-driver: cannot write $drivers_file (run as root, or point ODBCSYSINI at a folder of yours)" >&2
    exit 1
  fi
fi

# Every earlier registration goes (odbcinst counts installs; each uninstall takes one away).
for _ in $(seq 1 100); do
  odbcinst -q -d -n "$name" >/dev/null 2>&1 || break
  "${SUDO[@]}" odbcinst -u -d -n "$name" >/dev/null
done
if [ "${1:-}" = "--remove" ]; then
  echo "register-odbc-driver: removed \"$name\" from $drivers_file"
  exit 0
fi

driver="$(dpkg -L libsqliteodbc 2>/dev/null | grep '/libsqlite3odbc\.so$' | head -n1 || true)"
if [ -z "$driver" ]; then
  echo "register-odbc-driver: the SQLite3 ODBC driver (package libsqliteodbc) is not installed" >&2
  exit 1
fi
printf '[%s]\nDescription=Varnel text tables (Schema.ini and table files) over SQLite\nDriver=%s\nSetup=%s\n' \
  "$name" "$driver" "$setup" | "${SUDO[@]}" odbcinst -i -d -r >/dev/null
echo "register-odbc-driver: \"$name\" registered in $drivers_file (Setup=$setup)"

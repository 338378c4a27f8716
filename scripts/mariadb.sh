#!/usr/bin/env bash
# A private MariaDB server for the tests, on 127.0.0.1 with a temporary data folder.
#   eval "$(scripts/mariadb.sh start DIR)"   exports TALVANE_TEST_MYSQL_HOST/PORT/USER/PASSWORD
#   scripts/mariadb.sh stop DIR
set -euo pipefail
cmd="${1:?start|stop}"; D="${2:?data folder}"

start() {
  mkdir -p "$D"
  local as_root=() runner=()
  if [ "$(id -u)" -eq 0 ]; then as_root=(--user=root); fi
  mariadb-install-db --no-defaults --datadir="$D/data" "${as_root[@]}" --auth-root-authentication-method=socket \
    --skip-test-db --skip-name-resolve --lower-case-table-names=1 >"$D/install.log" 2>&1
  local port tries=0
  while :; do
    port=$(( 20000 + RANDOM % 20000 ))
    if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then break; fi
    tries=$((tries + 1)); [ $tries -ge 20 ] && { echo "echo 'no free port' >&2; false"; return 1; }
  done
  mariadbd --no-defaults --datadir="$D/data" "${as_root[@]}" --bind-address=127.0.0.1 --port="$port" \
    --socket="$D/mysqld.sock" --pid-file="$D/mysqld.pid" --log-error="$D/error.log" --lower-case-table-names=1 \
    --skip-name-resolve --character-set-server=utf8mb4 --collation-server=utf8mb4_unicode_ci \
    --innodb-buffer-pool-size=64M --innodb-log-file-size=16M --innodb-flush-log-at-trx-commit=2 --skip-log-bin \
    >/dev/null 2>&1 &
  echo $! >"$D/mysqld.launcher.pid"
  local i=0
  until mariadb-admin --no-defaults --socket="$D/mysqld.sock" -u"$(id -un)" ping >/dev/null 2>&1; do
    sleep 0.1; i=$((i + 1))
    if [ $i -ge 300 ]; then echo "echo 'MariaDB did not start, see $D/error.log' >&2; false"; return 1; fi
  done
  mariadb --no-defaults --socket="$D/mysqld.sock" -u"$(id -un)" -e \
    "CREATE USER 'talvane'@'127.0.0.1' IDENTIFIED BY 'talvane'; GRANT ALL ON *.* TO 'talvane'@'127.0.0.1' WITH GRANT OPTION;"
  echo "export TALVANE_TEST_MYSQL_HOST=127.0.0.1 TALVANE_TEST_MYSQL_PORT=$port TALVANE_TEST_MYSQL_USER=talvane TALVANE_TEST_MYSQL_PASSWORD=talvane"
}

stop() {
  local pid=""
  [ -f "$D/mysqld.pid" ] && pid=$(cat "$D/mysqld.pid")
  [ -z "$pid" ] && [ -f "$D/mysqld.launcher.pid" ] && pid=$(cat "$D/mysqld.launcher.pid")
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 1 100); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -KILL "$pid" 2>/dev/null || true
  fi
  rm -rf "$D"
}

"$cmd"

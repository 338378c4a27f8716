#!/usr/bin/env bash
# Builds TALVANE and runs every test with CTest, offscreen, against a private
# MariaDB started here and stopped afterwards (also on failure).
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
configure_and_build

DBDIR="$(mktemp -d /tmp/talvane-mariadb.XXXXXX)"
cleanup() { "$ROOT/scripts/mariadb.sh" stop "$DBDIR" || true; }
trap cleanup EXIT
env_line="$("$ROOT/scripts/mariadb.sh" start "$DBDIR")"
eval "$env_line"

export QT_QPA_PLATFORM=offscreen
cd "$BUILD"
status=0
ctest --output-on-failure -j "$(nproc)" "$@" || status=$?
exit $status

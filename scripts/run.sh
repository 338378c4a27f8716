#!/usr/bin/env bash
# Starts TALVANE from the build tree, installing and building what is missing.
# Usage: ./scripts/run.sh [switches]   e.g. base=Dupont tache=TFONDSTOP log=/tmp/run
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
configure_and_build talvane
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  export QT_QPA_PLATFORM=offscreen
fi
exec "$BUILD/app/talvane" "$@"

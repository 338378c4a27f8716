#!/usr/bin/env bash
# The two scored sets of drawn invoices (the development set the extraction
# rules are built on, and the evaluation set from a generator of its own that
# no rule is tuned on), read twice:
# - in one process: each invoice rendered at 300 DPI, recognised by our
#   engine and analysed as the background window analyses a page;
# - by the real program: a SQLite dossier made by the program's data module,
#   the invoices dropped into its watched folder, the unattended scan-folder
#   task run on them, then the page analysis of the stored characters by
#   talvane_extraction_dump.
# Each road prints, set by set, the fields expected and read, each miss, the
# score by field, by set and of the scanned copies beside the same invoices
# clean, then one line with the score of each set.
# Usage: ./scripts/factures_variees.sh   (ROUTE=processus or ROUTE=tache runs one road only;
#        KEEP=1 keeps its folder; JOBS=N limits the build)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target talvane talvane_demo talvane_extraction_dump talvane_factures_variees

export QT_QPA_PLATFORM=offscreen
OUTILS="$BUILD/tests/tools"
make_work_folder talvane-factures

ROUTE="${ROUTE:-les deux}"
if [ "$ROUTE" != tache ]; then
  echo "=== lecture dans un seul processus ==="
  "$OUTILS/talvane_factures_variees" lire
fi
if [ "$ROUTE" = processus ]; then
  exit 0
fi
echo "=== lecture par la tâche de fond du programme ==="
"$OUTILS/talvane_demo" dossier "$PROG" Factures "$SCANS"
DB="$PROG/datas/dossiers/Factures.db"
"$OUTILS/talvane_factures_variees" societe "$DB"
"$OUTILS/talvane_factures_variees" pdf "$SCANS"
status=0
"$PROG/talvane" base=Factures tache=TFONDSTOP perd=01/01/2017 perf=31/12/2026 "log=$WORK/tache" 2>"$WORK/stderr.txt" || status=$?
echo "tâche de fond : code $status"
"$OUTILS/talvane_extraction_dump" "$DB" >"$WORK/dump.txt"
"$OUTILS/talvane_factures_variees" compare "$DB" "$WORK/dump.txt"
[ -n "${KEEP:-}" ] && echo "dossier gardé : $WORK"
exit "$status"

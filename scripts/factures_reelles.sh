#!/usr/bin/env bash
# The real invoices of ../shared/real-invoices/ (a development set kept outside
# the project, read here at run time only), read by the real program: a SQLite
# dossier made by the program's data module, the invoices copied into its
# watched folder, the unattended scan-folder task run on them, then what the
# task stored on page 1 of each file compared with the set's truth. It prints,
# invoice by invoice, each field expected and stored on a miss, the accuracy of
# each field and the set's score.
#
# Usage: ./scripts/factures_reelles.sh            (KEEP=1 keeps its folder; JOBS=N limits the build;
#                                                   FACTURES=DIR reads another folder with its truth.csv)
#        ./scripts/factures_reelles.sh --relire DIR
#            analyses again the stored characters of the dossier kept in DIR (by KEEP=1) with the
#            rules as built now (talvane_extraction_dump), without recognising the pages again.
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

SET="${FACTURES:-$ROOT/../shared/real-invoices}"
if [ ! -d "$SET/pdf" ] || [ ! -f "$SET/truth.csv" ]; then
  echo "Factures réelles absentes : $SET (dossier pdf/ et truth.csv attendus) ; rien à mesurer."
  exit 0
fi
SET="$(cd "$SET" && pwd)"

if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
export QT_QPA_PLATFORM=offscreen
OUTILS="$BUILD/tests/tools"

if [ "${1:-}" = "--relire" ]; then
  WORK="${2:?dossier gardé attendu}"
  cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target talvane_extraction_dump
  DB="$WORK/programme/datas/dossiers/Reelles.db"
  "$OUTILS/talvane_extraction_dump" "$DB" >"$WORK/dump.txt"
  python3 "$ROOT/scripts/score_factures_reelles.py" "$SET/truth.csv" "$DB" "$WORK/dump.txt"
  exit $?
fi

cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target talvane talvane_demo talvane_extraction_dump

make_work_folder talvane-reelles

"$OUTILS/talvane_demo" dossier "$PROG" Reelles "$SCANS" >/dev/null
DB="$PROG/datas/dossiers/Reelles.db"
mkdir -p "$SCANS"
cp "$SET"/pdf/*.pdf "$SCANS/"
# Old enough for the scan folder to take them at once.
touch -d '1 hour ago' "$SCANS"/*.pdf

status=0
debut=$(date +%s)
"$PROG/talvane" base=Reelles tache=TFONDSTOP perd=01/01/2015 perf=31/12/2026 "log=$WORK/tache" \
  2>"$WORK/stderr.txt" || status=$?
fin=$(date +%s)
echo "tâche de fond : code $status, $((fin - debut)) s"
python3 "$ROOT/scripts/score_factures_reelles.py" "$SET/truth.csv" "$DB" || status=$?
if [ -n "${KEEP:-}" ]; then
  echo "dossier gardé : $WORK  (./scripts/factures_reelles.sh --relire $WORK)"
fi
exit "$status"

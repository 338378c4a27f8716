#!/usr/bin/env bash
# The real invoices of ../shared/real-invoices/ (a development set kept outside
# the project, read here at run time only), read by the real program: a SQLite
# dossier made by the program's data module, the invoices copied into its
# watched folder, the unattended scan-folder task run on them, then what the
# task stored on page 1 of each file compared with the set's truth. It prints,
# invoice by invoice, each field expected and stored on a miss, the accuracy of
# each field and the set's score; then the score cross-validated by seller: the
# sellers of groups.csv dealt into folds (PLIS, 5 by default; each seller whole
# in one fold), each fold's pages, as the task stored their characters, analysed
# again with a model fitted without that fold (on the other folds and the drawn
# sets, scripts/entraine_modele.sh's sources), scored the same way. Its last
# line is the cross-validated figure (a point before the decimal).
#
# Usage: ./scripts/factures_reelles.sh            (KEEP=1 keeps its folder; JOBS=N limits the build;
#                                                   FACTURES=DIR reads another folder with its truth.csv)
#        ./scripts/factures_reelles.sh --relire DIR
#            analyses again the stored characters of the dossier kept in DIR (by KEEP=1) with the
#            rules and the model as built now (talvane_extraction_dump), without recognising the
#            pages again, and the cross-validation by seller on them (ENTRAINE_OPTIONS: the
#            training tool's fitting options, as scripts/entraine_modele.sh reads them).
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

# The cross-validation by seller of the pages of the dossier DB; its details
# in $WORK/validation_croisee.txt, its figure as the last line.
validation_croisee() {
  local db="$1"
  if [ ! -f "$SET/groups.csv" ]; then
    echo "Validation croisée par fournisseur : groups.csv absent de $SET"
    return 1
  fi
  cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target talvane_entraine_modele >/dev/null || return 1
  caracteres_tires || return 1
  "$OUTILS/talvane_entraine_modele" valide --plis "${PLIS:-5}" --cache "$CARACTERES" --ensembles "$ENSEMBLES" --reelles "$db" \
    --verite "$SET/truth.csv" --groupes "$SET/groups.csv" -j "${JOBS:-$(nproc)}" ${ENTRAINE_OPTIONS:-} \
    >"$WORK/validation_dump.txt" 2>"$WORK/validation_plis.txt" || { cat "$WORK/validation_plis.txt"; return 1; }
  python3 "$ROOT/scripts/score_factures_reelles.py" "$SET/truth.csv" "$db" "$WORK/validation_dump.txt" \
    >"$WORK/validation_croisee.txt" || return 1
  echo
  grep '^pli ' "$WORK/validation_plis.txt"
  echo "Validation croisée, par champ : $(grep '^Par champ : ' "$WORK/validation_croisee.txt" | sed 's/^Par champ : //')"
  if [ -n "${KEEP:-}" ] || [ -n "${GARDE:-}" ]; then
    echo "(factures une à une : $WORK/validation_croisee.txt)"
  fi
  sed -n 's/^Factures réelles : \([0-9]*\/[0-9]*\) champs justes (\([0-9.]*\) %).*/Validation croisée par fournisseur : \1 champs justes (\2 %)/p' \
    "$WORK/validation_croisee.txt"
}

if [ "${1:-}" = "--relire" ]; then
  WORK="${2:?dossier gardé attendu}"
  GARDE=1
  cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target talvane_extraction_dump talvane_entraine_modele
  DB="$WORK/programme/datas/dossiers/Reelles.db"
  "$OUTILS/talvane_extraction_dump" "$DB" >"$WORK/dump.txt"
  status=0
  python3 "$ROOT/scripts/score_factures_reelles.py" "$SET/truth.csv" "$DB" "$WORK/dump.txt" || status=$?
  validation_croisee "$DB" || status=1
  exit "$status"
fi

cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target talvane talvane_demo talvane_extraction_dump talvane_entraine_modele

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
  echo "dossier gardé : $WORK  (./scripts/factures_reelles.sh --relire $WORK ; ./scripts/entraine_modele.sh $WORK)"
fi
validation_croisee "$DB" || status=1
exit "$status"

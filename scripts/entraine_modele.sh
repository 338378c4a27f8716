#!/usr/bin/env bash
# Rebuilds the extraction chooser's model, src/extraction/modele/choix_champs.json,
# end to end: the drawn development set and invoices of the evaluation generator
# drawn with other seeds than the evaluation sample's, recognised once (their
# characters kept in the build), and the real invoices of ../shared/real-invoices/
# read at run time from the characters a real unattended run stored in a kept
# dossier; every page analysed without a model, each candidate labelled by the
# page's truth, one model fitted with a fixed seed.
#
# Usage: KEEP=1 ./scripts/factures_reelles.sh          (once: keeps the dossier DIR it names)
#        ./scripts/entraine_modele.sh DIR [SORTIE]      (JOBS=N threads; SORTIE: another file
#                                                         than the committed model)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"

WORK="${1:?dossier gardé par KEEP=1 ./scripts/factures_reelles.sh attendu}"
SORTIE="${2:-$ROOT/src/extraction/modele/choix_champs.json}"
SET="${FACTURES:-$ROOT/../shared/real-invoices}"
DB="$WORK/programme/datas/dossiers/Reelles.db"
if [ ! -f "$DB" ] || [ ! -f "$SET/truth.csv" ] || [ ! -f "$SET/groups.csv" ]; then
  echo "Dossier gardé ($DB) ou vérité ($SET/truth.csv, groups.csv) absents : modèle non construit."
  exit 1
fi
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target talvane_entraine_modele
caracteres_tires || exit 1
QT_QPA_PLATFORM=offscreen "$BUILD/tests/tools/talvane_entraine_modele" entraine "$SORTIE" \
  --cache "$CARACTERES" --ensembles "$ENSEMBLES" --reelles "$DB" --verite "$SET/truth.csv" --groupes "$SET/groups.csv" \
  -j "${JOBS:-$(nproc)}" ${ENTRAINE_OPTIONS:-}

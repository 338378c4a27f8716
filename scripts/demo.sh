#!/usr/bin/env bash
# A short demonstration, headless, in a temporary folder: a SQLite dossier
# made by the program's data module, three invoices dropped into its watched
# folder, the unattended scan-folder task run on them by the real program,
# then what the dossier holds (batches, pages, characters, page fields), and
# the rest of the road through the program's own account assignment, entry
# generation and writers: the entries of the pages written in the CIEL and
# FEC-like layouts, whose first lines are shown.
# Usage: ./scripts/demo.sh   (KEEP=1 keeps its whole folder; the export files
# are always kept and their folder named; JOBS=N limits the build)
source "$(dirname "${BASH_SOURCE[0]}")/common.sh"
install_missing_packages
if [ ! -f "$BUILD/build.ninja" ]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$BUILD" -j "${JOBS:-$(nproc)}" --target talvane talvane_demo

export QT_QPA_PLATFORM=offscreen
OUTIL="$BUILD/tests/tools/talvane_demo"
make_work_folder talvane-demo
LOG="$WORK/demo"

echo "== Dossier"
"$OUTIL" dossier "$PROG" Demo "$SCANS"
echo
echo "== Factures"
"$OUTIL" factures "$SCANS"
echo
echo "== Tache de fond : talvane base=Demo tache=TFONDSTOP perd=01/01/2026 perf=31/12/2026"
echo "   (chaque facture est importée et reconnue ; le programme se ferme après 21 passages sans fichier, ~45 s)"
debut=$(date +%s)
status=0
"$PROG/talvane" base=Demo tache=TFONDSTOP perd=01/01/2026 perf=31/12/2026 "log=$LOG" 2>"$WORK/stderr.txt" || status=$?
echo "   fin du programme : code $status, $(( $(date +%s) - debut )) s"
if [ "$status" -ne 0 ]; then
  echo "== Sortie d'erreur du programme"
  grep -v propagateSizeHints "$WORK/stderr.txt" | sed 's/^/  /'
fi
echo
echo "== Journal ($LOG.log)"
sed 's/\r$//' "$LOG.log" | sed 's/^/  /'
if [ -s "${LOG}_erreurs.log" ]; then
  echo "== Erreurs (${LOG}_erreurs.log)"
  sed 's/\r$//' "${LOG}_erreurs.log" | sed 's/^/  /'
fi
echo
echo "== Contenu du dossier"
"$OUTIL" contenu "$PROG/datas/dossiers/Demo.db"
echo
echo "== Fichiers"
echo "  traités : $(ls "$SCANS/TRAITES" 2>/dev/null | tr '\n' ' ')"
echo
echo "== Ecritures comptables : affectation des comptes, génération, exports CIEL et simili FEC"
EXPORTS="$WORK/exports"
ecritures=0
"$OUTIL" ecritures "$PROG" Demo "$EXPORTS" || ecritures=$?
if [ -z "${KEEP:-}" ] && [ -d "$EXPORTS" ]; then
  GARDE="$(mktemp -d "${TMPDIR:-/tmp}/talvane-demo-exports.XXXXXX")"
  cp -a "$EXPORTS/." "$GARDE/"
  EXPORTS="$GARDE"
fi
echo
echo "== Fichiers d'export ($EXPORTS)"
find "$EXPORTS" -type f -name '*.txt' 2>/dev/null | sort | sed 's/^/  /'
[ -n "${KEEP:-}" ] && echo "  dossier de la démonstration gardé : $WORK"
[ "$status" -eq 0 ] && status=$ecritures
exit "$status"

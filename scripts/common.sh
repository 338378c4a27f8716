# Shared set-up of run.sh and test.sh: install what is missing, configure, build.
set -euo pipefail

ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${TALVANE_BUILD_DIR:-$ROOT/build}"

PACKAGES=(build-essential cmake ninja-build pkg-config ccache qt6-base-dev qt6-pdf-dev
  qt6-qpa-plugins qt6-image-formats-plugins libqt6sql6-sqlite libqt6sql6-mysql libpoppler-qt6-dev libqpdf-dev libtiff-dev
  libtesseract-dev libleptonica-dev tesseract-ocr tesseract-ocr-fra tesseract-ocr-eng libssl-dev libxlsxwriter-dev
  mariadb-server ghostscript libgs-dev poppler-utils unzip xvfb xauth fonts-dejavu-core qt6-translations-l10n locales libbenchmark-dev
  libxgboost-dev)

install_missing_packages() {
  local missing=()
  for p in "${PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Installing missing packages: ${missing[*]}"
  local sudo=""
  [ "$(id -u)" -ne 0 ] && sudo="sudo"
  # The system MariaDB service must not start: the tests run their own server.
  if [ ! -e /usr/sbin/policy-rc.d ]; then
    printf '#!/bin/sh\nexit 101\n' | $sudo tee /usr/sbin/policy-rc.d >/dev/null
    $sudo chmod +x /usr/sbin/policy-rc.d
    local remove_policy=1
  fi
  DEBIAN_FRONTEND=noninteractive $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
  [ -n "${remove_policy:-}" ] && $sudo rm -f /usr/sbin/policy-rc.d
  return 0
}

# Builds everything, or only the targets given (run.sh needs only the program).
configure_and_build() {
  if [ ! -f "$BUILD/build.ninja" ]; then
    cmake -S "$ROOT" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
  fi
  local targets=()
  [ $# -gt 0 ] && targets=(--target "$@")
  cmake --build "$BUILD" -j "$(nproc)" "${targets[@]}"
}

# A temporary folder with a program folder of its own (the build's program,
# scripts and shared data, so that its catalogue and dossiers stay out of the
# build's) and a private runtime folder: sets WORK, PROG and SCANS. The folder
# is removed on exit unless KEEP is set.
make_work_folder() {
  WORK="$(mktemp -d "${TMPDIR:-/tmp}/$1.XXXXXX")"
  if [ -z "${KEEP:-}" ]; then
    trap 'rm -rf "$WORK"' EXIT
  fi
  mkdir -m 700 "$WORK/run"
  export XDG_RUNTIME_DIR="$WORK/run"
  PROG="$WORK/programme"
  SCANS="$WORK/scans"
  mkdir -p "$PROG/datas"
  local d
  for d in talvane sql SQL_sqlite bin_64 bin modele; do
    [ -e "$BUILD/app/$d" ] && cp -a "$BUILD/app/$d" "$PROG/"
  done
  [ -d "$BUILD/app/datas/commun" ] && cp -a "$BUILD/app/datas/commun" "$PROG/datas/"
  return 0
}

# The drawn pages the extraction's model learns from, recognised once: the
# development set and invoices of the evaluation generator drawn with seeds
# other than the evaluation sample's (GRAINES_APPRENTISSAGE). Their characters
# are kept in the build under a stamp of the generators' and the engines'
# sources, so that a change of either recognises them again. Sets CARACTERES
# and ENSEMBLES (the training tool's --ensembles: the sets learnt from).
# Needs the tool talvane_entraine_modele built.
GRAINES_APPRENTISSAGE=(${GRAINES_APPRENTISSAGE:-0x1001 0x1002 0x1003})
caracteres_tires() {
  local stamp
  stamp="$(cd "$ROOT" && git ls-files -z 'tests/common/factures_*' tests/common/dessin_factures.h 'tests/common/pages_dorees.*' engines | xargs -0 cat 2>/dev/null | sha1sum | cut -c1-12)"
  CARACTERES="$BUILD/entrainement/caracteres-$stamp"
  local outil="$BUILD/tests/tools/talvane_entraine_modele"
  local jobs="${JOBS:-$(nproc)}"
  local pids=() k g status=0
  mkdir -p "$BUILD/entrainement"
  for k in $(seq 1 "$jobs"); do
    (
      OMP_THREAD_LIMIT=1 QT_QPA_PLATFORM=offscreen "$outil" caracteres "$CARACTERES" variees --part "$k/$jobs" &&
      for g in "${GRAINES_APPRENTISSAGE[@]}"; do
        TALVANE_GRAINE_EVALUATION="$g" OMP_THREAD_LIMIT=1 QT_QPA_PLATFORM=offscreen \
          "$outil" caracteres "$CARACTERES" aveugles --part "$k/$jobs" || exit 1
      done
    ) 2>>"$BUILD/entrainement/caracteres.log" &
    pids+=($!)
  done
  for k in "${pids[@]}"; do wait "$k" || status=1; done
  [ "$status" -eq 0 ] || { echo "Reconnaissance des factures tirées en échec (voir $BUILD/entrainement/caracteres.log)"; return 1; }
  ENSEMBLES=variees
  for g in "${GRAINES_APPRENTISSAGE[@]}"; do ENSEMBLES+=",$(printf 'aveugles-%x' "$g")"; done
  return 0
}

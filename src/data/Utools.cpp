/*
 * Holds the global values of a run and puts each back to its initial value in one call, without
 * touching any file.
 */
#include "Utools.h"

QString nom_log_histo;
QString nom_log_erreurs;
bool mode_consultation = false;
QString repertoire_scans;
QString liste_erreurs;
bool mode_tache_de_fond = false;
bool erreurs_signalees = false;

void reinit_globales()
{
    nom_log_histo.clear();
    nom_log_erreurs.clear();
    mode_consultation = false;
    repertoire_scans.clear();
    liste_erreurs.clear();
    mode_tache_de_fond = false;
    erreurs_signalees = false;
}

#include "recherche_champs.h"

void cherche_champs_document(etat_recherche &etat)
{
    etat.efface_resultats();
}

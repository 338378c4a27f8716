// Search lines for the field search tests: each line is written
// "y|part|text", y in mm, part E (header), C (body), B (footer) or EB (a page
// without body), text as the search texts hold it (upper case, no accents,
// "," already ".", ":" already a blank). The page text joins the lines
// without separator, as the page analysis does with the raw lines.
#pragma once

#include "extraction_types.h"

#include <QString>
#include <QStringList>

inline etat_recherche etat_de_lignes(const QStringList &lignes, const QString &siren_societe = QString(),
                                     bool fond = false)
{
    etat_recherche e;
    int i = 0;
    for (const QString &l : lignes) {
        ++i;
        const int a = int(l.indexOf(u'|'));
        const int b = int(l.indexOf(u'|', a + 1));
        const QString partie = l.mid(a + 1, b - a - 1);
        if (i < taille_texte_de_recherche) {
            rtexte_recherche &r = e.texte_de_recherche[i];
            r.ligne = i;
            r.yposmm = l.left(a).toDouble();
            r.entete = partie.contains(u'E');
            r.bas_de_page = partie.contains(u'B');
            r.corps = partie.contains(u'C');
            r.libelle = l.mid(b + 1);
        }
        e.texte_total_du_scan += l.mid(b + 1).trimmed();
    }
    e.nbre_lignes_recherche = i;
    e.siren_societe = siren_societe;
    e.options.fond = fond;
    return e;
}

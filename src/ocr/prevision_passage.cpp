/*
 * Turns a first reading into the analyser's character table, runs the field extraction on it and
 * judges the resulting page row. The analyser and its corrections are local to each call, while
 * the reading and the context are only read. Cheap refusals come first, so an unread or overfull
 * page is never analysed.
 */
#include "prevision_passage.h"

#include "analyseur_page.h"
#include "lecteur_pages.h"

#include <cmath>

// A Confidence of 0.125 gives 12.5, hence Qualite 12.
element_page element_lu(const TTOCRResultsItem& it, int rang)
{
    element_page e;
    e.ID_nbre = rang;
    e.Ypixel = it.YPos;
    e.Xpixel = it.XPos;
    e.Ydim = it.YDim;
    e.Xdim = it.XDim;
    e.Item = it.OCRCha;
    // Confidence 1.0 = 100; halves go to the even neighbour.
    e.Qualite = static_cast<int>(std::nearbyint(static_cast<double>(it.Confidence) * 100.0));
    return e;
}

bool seconde_probable(const page_lue& lue, const contexte_prevision& contexte)
{
    if (!lue.lue || lue.numitems >= limite_deuxieme_passage)
        return false;
    // The characters as the window stores them from the TOCR result.
    analyseur_page a;
    // The smaller of the two counts keeps at() within items.
    const int n = qMin(lue.numitems, int(lue.items.size()));
    a.table_element.reserve(n);
    for (int i = 0; i < n; ++i)
        a.table_element << element_lu(lue.items.at(i), i);
    // The analyser holds only this object's address, so it must outlive analyse_page.
    corrections_memoire corrections;
    corrections.liste = contexte.corrections;
    a.source_filtres = &corrections;
    a.options.fond = true;
    a.options.corps = false;
    a.siren_societe = contexte.siren_societe;
    a.sirens_societe = contexte.sirens_societe;
    a.per_debut = contexte.per_debut;
    a.per_fin = contexte.per_fin;
    a.Pos_debut_recherche_totaux_en_mm = contexte.Pos_debut_recherche_totaux_en_mm;
    a.page.Resolution_PPP = lue.resolution > 0 ? lue.resolution : 300;
    a.document_resolution = a.page.Resolution_PPP;
    a.page.ligne.option1 = QStringLiteral("FA");
    const valeurs_page& l = a.analyse_page(true).ligne;
    // Tested before the fields, since an excluded page may well have them empty.
    if (l.option1 == QLatin1String("NO EXP") || l.autorise_compta == QLatin1String("N"))
        return false;
    return l.REF_fournisseur.trimmed().isEmpty() || l.REF_document.trimmed().isEmpty() ||
           l.Date_document.trimmed().isEmpty() || !erreur_tva(l).isEmpty();
}

#include "regles_reelles.h"

#include "analyseur_page.h"
#include "regles_anglais_tableaux.h"
#include "Utools_texte.h"

#include <QHash>

void applique_regles_reelles(analyseur_page &page)
{
    // The page's cells are read once and handed to every rule. Supplier
    // identifier first: the number rules read the supplier's identifier to
    // tell its numbers from the customer's; the totals that add up last,
    // over what every other rule read.
    const QVector<morceau_page> m = morceaux_page(page);
    const QVector<regles_pages::rangee> r = regles_pages::rangees(m);
    regles_mentions_legales(page, m);
    regles_avoirs(page, m);
    regles_references(page, r);
    regles_totaux_scannes(page);
    regles_anglais(page, r);
    regles_numero_possible(page, r);
    regles_tableaux(page, r);
    regles_totaux_justes(page, r);
    regles_numero_imprime(page, r);
}

QVector<morceau_page> morceaux_page(const analyseur_page &page)
{
    QHash<int, double> y_ligne;
    for (const ligne_page &r : page.tablerow)
        y_ligne.insert(r.row, r.Y_en_MM);
    QVector<morceau_page> r;
    r.reserve(page.tablecells.size());
    for (const cellule_page &c : page.tablecells) {
        if (!y_ligne.contains(c.ID_LIGNE))
            continue;
        morceau_page m;
        m.ligne = c.ID_LIGNE;
        m.y_mm = y_ligne.value(c.ID_LIGNE);
        m.x_debut_mm = c.Xmini_dixmm / 10.0;
        m.x_fin_mm = c.Xmaxi_dixmm / 10.0;
        // The parts as the search lines mark them.
        m.corps = true;
        if (m.ligne > page.corpsfin) {
            m.bas_de_page = true;
            m.corps = false;
        }
        if (page.corpsdebut > 1 && m.ligne < page.corpsdebut) {
            m.entete = true;
            m.corps = false;
        }
        if (page.corpsdebut + page.corpsfin == 0)
            m.entete = m.bas_de_page = true;
        m.texte = sans_accents_simple(page.corrige_texte_ocr(c.texte), true).simplified();
        if (!m.texte.isEmpty())
            r << m;
    }
    return r;
}

QVector<int> morceaux_dessous(const QVector<morceau_page> &m, int i, double ecart_mm)
{
    QVector<int> r;
    if (i < 0 || i >= m.size())
        return r;
    int j = i + 1;
    while (j < m.size() && m[j].ligne == m[i].ligne)
        ++j;
    if (j >= m.size() || m[j].y_mm - m[i].y_mm > ecart_mm)
        return r;
    const int ligne = m[j].ligne;
    for (; j < m.size() && m[j].ligne == ligne; ++j)
        if (m[j].x_debut_mm <= m[i].x_fin_mm && m[j].x_fin_mm >= m[i].x_debut_mm)
            r << j;
    return r;
}

/*
 * Declares the columns of the entry table and answers what the rest of the accounting asks of its
 * lines: cell values for display, totals, lines in error, source pages and pieces that do not
 * balance. The column index links the parts: a name resolves to an index, and that index selects
 * both the declaration and the value in a line. Sums and balances stay in centimes, and euros
 * appear only in cell values.
 */
#include "ecritures.h"

#include <QMap>

#include <array>

namespace {

using T = type_colonne;

// The position here is the index that valeur_colonne switches on, so inserting or moving a column
// means renumbering its cases too. The widths are descriptive: valeur_colonne returns texts uncut.
const std::array<colonne_ecriture, 21> colonnes = {{
    {"NUM_IMPORT", T::entier, 0, "N° import"},
    {"NUM_PAGE", T::entier, 0, "page"},
    {"NUM_LIGNE", T::entier, 0, "Ligne"},
    {"Piece", T::entier, 0, "N° Piece"},
    {"lip", T::entier, 0, "Ligne piece"},
    {"ID_BANQUE", T::entier, 0, "IDB"},
    {"JO", T::texte, 6, "JO"},
    {"COMPTE", T::texte, 20, "Compte"},
    {"COMPTE_NUM", T::texte, 20, "Cpte format numérique"},
    {"DATE_ECRIT", T::date, 0, "Date écriture"},
    {"REF_PIECE", T::texte, 20, "Ref pièce"},
    {"LIBELLE", T::texte, 60, "Libelle"},
    {"DEBIT", T::reel, 0, "Debit"},
    {"CREDIT", T::reel, 0, "Credit"},
    {"Lib_cpte", T::texte, 45, "Désignation cpte"},
    {"Erreur", T::entier, 0, "Erreur(s)"},
    {"Devise", T::texte, 3, "D"},
    {"Emis_le", T::date, 0, "Emis le"},
    {"flag", T::texte, 2, "flag"},
    {"CHQ", T::booleen, 0, "CHQ"},
    {"nbre_ligne", T::entier, 0, "nbre_ligne"},
}};

QVariant entier_ou_vide(int v, bool vide_si_zero)
{
    return (vide_si_zero && v == 0) ? QVariant() : QVariant(v);
}

QVariant texte_ou_vide(const QString& s)
{
    return s.isEmpty() ? QVariant() : QVariant(s);
}

QVariant date_ou_vide(const QDate& d)
{
    return d.isValid() ? QVariant(d) : QVariant();
}

QVariant montant_ou_vide(centimes c)
{
    return c == 0 ? QVariant() : QVariant(en_euros(c));
}

}  // namespace

int nombre_colonnes_ecritures()
{
    return int(colonnes.size());
}

const colonne_ecriture& colonne_ecritures(int index)
{
    // An index out of range throws std::out_of_range; a negative one, such as the -1 of an unknown
    // name, becomes a huge size_t and throws as well.
    return colonnes.at(size_t(index));
}

int index_colonne_ecritures(const QString& nom)
{
    for (size_t i = 0; i < colonnes.size(); ++i)
        if (nom == QLatin1String(colonnes[i].nom))
            return int(i);
    return -1;
}

QVariant valeur_colonne(const ligne_ecriture& l, int index)
{
    // Batch, page, piece, piece line and line count show a 0 as it is, while the other numbers
    // turn 0 into an empty cell. An unknown index also gives an empty cell instead of throwing.
    switch (index) {
    case 0: return l.NUM_IMPORT;
    case 1: return l.NUM_PAGE;
    case 2: return entier_ou_vide(l.NUM_LIGNE, true);
    case 3: return l.Piece;
    case 4: return l.lip;
    case 5: return entier_ou_vide(l.ID_BANQUE, true);
    case 6: return texte_ou_vide(l.JO);
    case 7: return texte_ou_vide(l.COMPTE);
    case 8: return texte_ou_vide(l.COMPTE_NUM);
    case 9: return date_ou_vide(l.DATE_ECRIT);
    case 10: return texte_ou_vide(l.REF_PIECE);
    case 11: return texte_ou_vide(l.LIBELLE);
    case 12: return montant_ou_vide(l.DEBIT);
    case 13: return montant_ou_vide(l.CREDIT);
    case 14: return texte_ou_vide(l.Lib_cpte);
    case 15: return entier_ou_vide(l.Erreur, true);
    case 16: return texte_ou_vide(l.Devise);
    case 17: return date_ou_vide(l.Emis_le);
    case 18: return texte_ou_vide(l.flag);
    case 19: return l.CHQ ? QVariant(true) : QVariant();
    case 20: return l.nbre_ligne;
    default: return QVariant();
    }
}

int table_ecritures::nombre_lignes_en_erreur() const
{
    // Counts lines, not faults: a line whose Erreur is 3 adds 1.
    int n = 0;
    for (const ligne_ecriture& l : m_lignes)
        if (l.Erreur > 0)
            ++n;
    return n;
}

centimes table_ecritures::total_debit() const
{
    centimes s = 0;
    for (const ligne_ecriture& l : m_lignes)
        s += l.DEBIT;
    return s;
}

centimes table_ecritures::total_credit() const
{
    centimes s = 0;
    for (const ligne_ecriture& l : m_lignes)
        s += l.CREDIT;
    return s;
}

QSet<std::pair<int, int>> table_ecritures::pages() const
{
    QSet<std::pair<int, int>> r;
    for (const ligne_ecriture& l : m_lignes)
        r.insert({l.NUM_IMPORT, l.NUM_PAGE});
    return r;
}

QVector<std::pair<int, int>> table_ecritures::pages_dans_l_ordre() const
{
    QVector<std::pair<int, int>> r;
    // The set only answers whether a page was met, and the vector keeps the order: pages (1,2),
    // (1,3), (1,2) give (1,2), (1,3).
    QSet<std::pair<int, int>> vues;
    for (const ligne_ecriture& l : m_lignes) {
        const std::pair<int, int> page{l.NUM_IMPORT, l.NUM_PAGE};
        if (!vues.contains(page)) {
            vues.insert(page);
            r.append(page);
        }
    }
    return r;
}

QVector<int> pieces_non_soldees(const table_ecritures& t)
{
    // QMap iterates by key, so the pieces come out in ascending order. A piece with a credit of
    // 12000 and debits of 10000 and 1900 has a balance of -100 and is listed.
    QMap<int, centimes> solde;
    for (const ligne_ecriture& l : t)
        solde[l.Piece] += l.DEBIT - l.CREDIT;
    QVector<int> r;
    for (auto it = solde.cbegin(); it != solde.cend(); ++it)
        if (it.value() != 0)
            r.append(it.key());
    return r;
}

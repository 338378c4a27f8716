/*
 * Turns the entry table into text records, two formats with fixed columns and one delimited by
 * semicolons. The fixed formats first check that the amounts fit and return a refusal without
 * lines when they do not. Each export then walks the table once, advancing the progress pass,
 * building one record per entry and counting it. Where pieces are numbered, the number rises at
 * each row whose lip is 1, so the rows of a piece must follow one another, starting with that row.
 */
#include "export_ascii.h"

#include "Utools_identifiants.h"
#include "Utools_texte.h"

namespace {

// The account of a record: the numeric form cut to 15 characters,
// completed to 10 characters first when the user asked for it.
QString compte_export(const ligne_ecriture& l, const contexte_export& ctx, int largeur, QChar separateur = QChar())
{
    QString compte = l.COMPTE_NUM;
    if (ctx.Checkcomplete)
        compte = normalise_compte(compte);
    return texte_export(compte.left(largeur), separateur);
}

// Uses the same test as the numbering in the export loops, so the result is the highest number
// they will write.
int nombre_pieces(const table_ecritures& table)
{
    int j = 0;
    for (const ligne_ecriture& l : table)
        if (l.lip == 1)
            ++j;
    return j;
}

}  // namespace

sortie_export export_ciel(const table_ecritures& table, const contexte_export& ctx)
{
    sortie_export s;
    // The movement number has 5 columns: a sixth digit would shift the
    // whole record.
    const int pieces = nombre_pieces(table);
    if (pieces > piece_maxi_ciel) {
        s.refus = QStringLiteral("Export CIEL impossible : ") + QString::number(pieces)
                  + QStringLiteral(" pièces à exporter, le format CIEL en accepte ") + QString::number(piece_maxi_ciel)
                  + QStringLiteral(" au plus.") + u'\r' + QStringLiteral("Exportez la période en plusieurs fois.");
        return s;
    }
    s.refus = refus_montants(table, QStringLiteral("CIEL"), 12);
    if (!s.refus.isEmpty())
        return s;
    s.lignes.reserve(table.size());
    int j = 0;
    passe_export passe(ctx, titre_passe_ecritures, table.size());
    for (const ligne_ecriture& l : table) {
        passe.avance();
        // Rows with lip 1, 2, 3, 1, 2 get numbers 1, 1, 1, 2, 2.
        if (l.lip == 1)
            ++j;
        const valeurs_ligne v = valeurs_de_ligne(l);
        QString st;
        st.reserve(longueur_ligne_ciel);
        // Piece 42 becomes three spaces and 42. rightJustified pads but does not cut, which is why
        // the count is checked before the loop.
        st += QString::number(j).rightJustified(5, u' ');
        st += texte_largeur(texte_export(l.JO), 2);
        st += texte_largeur(date_aaaammjj_export(l.DATE_ECRIT), 8);
        // Blank columns 16 to 23 keep the reference starting at column 24; dropping them would
        // shift everything after.
        st += QString(8, u' ');
        st += texte_largeur(reference_piece_12(texte_export(l.REF_PIECE)), 12);
        // The account is first cut to 15 characters, but its field in the record is 11 wide.
        st += texte_largeur(compte_export(l, ctx, 15), 11);
        st += texte_largeur(texte_export(l.LIBELLE), 25);
        // One amount followed by its direction, where the other two formats write debit and credit
        // separately.
        st += decimal_largeur(v.montant, 13);
        st += v.sens;
        st += QString(18, u' ');
        st += texte_largeur(texte_export(l.Lib_cpte), 34);
        st += QStringLiteral("O2003");
        s.lignes.append(st);
        ++s.nbl;
    }
    return s;
}

// Has no refusal step, since delimited fields set no limit on the amount or the piece number.
sortie_export export_point_virgule(const table_ecritures& table, const contexte_export& ctx)
{
    sortie_export s;
    const QChar sep = u';';
    // The collective accounts depend only on the company, so they are prepared once, with the
    // separator already handled.
    const QString client = texte_export(collectif_clients(ctx.societe, 8), sep);
    const QString fournisseur = texte_export(collectif_fournisseurs(ctx.societe, 8), sep);
    s.lignes.reserve(table.size());
    int j = 0;
    passe_export passe(ctx, titre_passe_ecritures, table.size());
    for (const ligne_ecriture& l : table) {
        passe.avance();
        if (l.lip == 1)
            ++j;
        const valeurs_ligne v = valeurs_de_ligne(l);
        // Up to 19 characters are kept here. The split below works on this prepared text, so its
        // parts agree with the account written in the record.
        const QString compte = compte_export(l, ctx, 19, sep);
        const compte_decompose d = decompose_compte(compte);
        QString collectif;
        QString auxiliaire;
        switch (d.genre) {
        case genre_compte::client:
            collectif = client;
            auxiliaire = supprime_zeros_auxiliaire(d.auxiliaire);
            break;
        case genre_compte::fournisseur:
            collectif = fournisseur;
            auxiliaire = supprime_zeros_auxiliaire(d.auxiliaire);
            break;
        case genre_compte::general:
            // A general account stands as its own collective account, set to 8 characters, and its
            // auxiliary field stays empty.
            collectif = texte_largeur(compte, 8);
            break;
        }
        // The order is the record layout. Sixteen fields give fifteen separators, and the empty
        // strings hold their places: the record ends with E;;; after the account label.
        const QStringList champs = {
            QString::number(j),
            texte_export_rogne(l.JO.left(4), sep),
            compte,
            collectif,
            auxiliaire,
            date_jj_mm_aaaa(l.DATE_ECRIT),
            texte_export_rogne(l.LIBELLE, sep),
            texte_export_rogne(l.REF_PIECE, sep),
            // A delimited value has no width: the whole amount.
            texte_point(v.debit_net),
            texte_point(v.credit_net),
            QString(),
            texte_export_rogne(l.Lib_cpte, sep),
            QStringLiteral("E"),
            QString(),
            QString(),
            QString(),
        };
        s.lignes.append(champs.join(sep));
        ++s.nbl;
    }
    return s;
}

sortie_export export_eic(const table_ecritures& table, const contexte_export& ctx)
{
    sortie_export s;
    // Checked before any record is built, so a refused export never returns part of the table.
    s.refus = refus_montants(table, QStringLiteral("EIC"), 14);
    if (!s.refus.isEmpty())
        return s;
    s.lignes.reserve(table.size());
    passe_export passe(ctx, titre_passe_ecritures, table.size());
    for (const ligne_ecriture& l : table) {
        passe.avance();
        const valeurs_ligne v = valeurs_de_ligne(l);
        QString st;
        st.reserve(longueur_ligne_eic);
        st += texte_largeur(date_jj_mm_aaaa(l.DATE_ECRIT), 10);
        st += u' ';
        // No blank separates the account from its label: the account fills columns 12 to 30 and
        // the label starts at 31. The padding to 19 is therefore what keeps them aligned.
        st += texte_largeur(compte_export(l, ctx, 15), 19);
        st += texte_largeur(texte_export_rogne(l.Lib_cpte), 35);
        st += u' ';
        st += texte_largeur(texte_export(l.JO), 4);
        st += u' ';
        st += texte_largeur(reference_piece_12(texte_export_rogne(l.REF_PIECE)), 12);
        st += u' ';
        st += texte_largeur(texte_export_rogne(l.LIBELLE), 35);
        st += u' ';
        // Debit and credit each have their own 15-character column, so the record needs no
        // direction mark.
        st += virgule_largeur(v.debit_net, 15);
        st += u' ';
        st += virgule_largeur(v.credit_net, 15);
        s.lignes.append(st);
        ++s.nbl;
    }
    return s;
}

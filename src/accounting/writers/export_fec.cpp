/*
 * Builds a tab-separated file whose first line holds the column names and whose other lines each
 * hold one entry row. The variant chooses between splitting client and supplier accounts into a
 * collective and an auxiliary, and keeping one account column of a set width. The texts taken from
 * the rows go through texte_export or texte_export_rogne with the tab as separator before the
 * fields are joined. Four small functions fix the variant, so that they can be called with just a
 * table and a context.
 */
#include "export_fec.h"

#include "Utools_identifiants.h"
#include "Utools_texte.h"

namespace {

QString virgule(centimes c)
{
    QString t = texte_point(c);
    t.replace(u'.', u',');
    return t;
}

}  // namespace

// The order is that of champs in export_simili_fec. A column added or moved here must be added or
// moved there too, and champs_fec must follow.
QStringList colonnes_fec()
{
    return {QStringLiteral("JournalCode"), QStringLiteral("JournalLib"),  QStringLiteral("EcritureNum"),
            QStringLiteral("EcritureDate"), QStringLiteral("CompteNum"),  QStringLiteral("CompteLib"),
            QStringLiteral("CompAuxNum"),  QStringLiteral("CompAuxLib"),  QStringLiteral("PieceRef"),
            QStringLiteral("PieceDate"),   QStringLiteral("EcritureLib"), QStringLiteral("Debit"),
            QStringLiteral("Credit"),      QStringLiteral("EcritureLet"), QStringLiteral("DateLet"),
            QStringLiteral("ValidDate"),   QStringLiteral("Montantdevise"), QStringLiteral("Idevise"),
            QStringLiteral("DateRglt"),    QStringLiteral("ModeRglt"),    QStringLiteral("NatOp"),
            QStringLiteral("IdClient")};
}

int largeur_compte_fec(int variante)
{
    switch (variante) {
    case 1: return 6;
    case 2: return 8;
    case 3: return 10;
    // A width of 0 selects the split into collective and auxiliary, so an unknown variant behaves
    // as variant 0.
    default: return 0;
    }
}

sortie_export export_simili_fec(const table_ecritures& table, const contexte_export& ctx, int variante)
{
    sortie_export s;
    const QChar sep = u'\t';
    const QString client = texte_export(collectif_clients(ctx.societe, 10), sep);
    const QString fournisseur = texte_export(collectif_fournisseurs(ctx.societe, 10), sep);
    // ValidDate is the day of the export, the same on all the lines, and does not depend on the
    // entry date.
    const QString validation = date_aaaammjj_export(ctx.heure.date());
    const int largeur = largeur_compte_fec(variante);
    s.lignes.reserve(table.size() + 1);
    s.lignes.append(colonnes_fec().join(sep));
    int j = 0;
    passe_export passe(ctx, titre_passe_ecritures, table.size());
    for (const ligne_ecriture& l : table) {
        passe.avance();
        // The entry number advances on rows whose lip is 1: lip values 1, 2, 3, 1 give the numbers
        // 1, 1, 1, 2.
        if (l.lip == 1)
            ++j;
        const valeurs_ligne v = valeurs_de_ligne(l);
        QString compte = l.COMPTE_NUM.left(19);
        if (ctx.Checkcomplete)
            compte = normalise_compte(compte);
        compte = texte_export(compte, sep);
        const QString libelle = texte_export_rogne(l.Lib_cpte.left(40), sep);
        QString compte_num = compte;
        QString compte_lib = libelle;
        QString aux_num;
        QString aux_lib;
        // With a width the account stays in one column and both auxiliary fields stay empty: for
        // variant 1, 60610012 is written 606100.
        if (largeur > 0) {
            compte_num = texte_largeur(compte, largeur);
        } else {
            const compte_decompose d = decompose_compte(compte);
            // For a client or supplier the collective takes CompteNum with a fixed label, and the
            // row's own label moves to CompAuxLib. A general account keeps both of its values.
            if (d.genre != genre_compte::general) {
                const bool est_client = d.genre == genre_compte::client;
                compte_num = est_client ? client : fournisseur;
                compte_lib = est_client ? QStringLiteral("Collectif client*") : QStringLiteral("Collectif fournisseur*");
                aux_num = supprime_zeros_auxiliaire(d.auxiliaire);
                aux_lib = libelle;
            }
        }
        // Blanks fill the left up to 5 characters; a number above 99999 keeps all its digits.
        const QString numero = QString::number(j).rightJustified(5, u' ');
        const QString date = date_aaaammjj_export(l.DATE_ECRIT);
        QString piece = texte_export_rogne(l.REF_PIECE, sep);
        // An entry without a reference is given its entry number instead, so PieceRef is not left
        // empty.
        if (piece.isEmpty())
            piece = numero;
        // The entry date also serves as PieceDate and DateRglt. The empty strings hold the place
        // of unused columns; removing one would shift the fields after it.
        const QStringList champs = {
            texte_export_rogne(l.JO.left(4), sep),
            QStringLiteral("Banque"),
            numero,
            date,
            compte_num,
            compte_lib,
            aux_num,
            aux_lib,
            piece,
            date,
            texte_export_rogne(l.LIBELLE, sep),
            virgule(v.debit_net),
            virgule(v.credit_net),
            QString(),
            QString(),
            validation,
            QString(),
            QString(),
            date,
            QString(),
            QString(),
            QString(),
        };
        s.lignes.append(champs.join(sep));
        ++s.nbl;
    }
    return s;
}

sortie_export export_simili_fec_0(const table_ecritures& t, const contexte_export& c) { return export_simili_fec(t, c, 0); }
sortie_export export_simili_fec_1(const table_ecritures& t, const contexte_export& c) { return export_simili_fec(t, c, 1); }
sortie_export export_simili_fec_2(const table_ecritures& t, const contexte_export& c) { return export_simili_fec(t, c, 2); }
sortie_export export_simili_fec_3(const table_ecritures& t, const contexte_export& c) { return export_simili_fec(t, c, 3); }

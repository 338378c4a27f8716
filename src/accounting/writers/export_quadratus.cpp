/*
 * Checks the table, then reads it twice: first for the account records, then for the entry records
 * and the list of page PDFs to write. Page numbers and amounts are checked before the first line
 * is built, so a refusal comes with no lines and no images. Both passes convert the account with
 * the same function and the same inputs, which makes an entry record carry the account of its
 * account record.
 */
#include "export_quadratus.h"

#include "Utools_texte.h"

#include <QSet>

#include <utility>

compte_quadra convertit_compte_quadra(const QString& COMPTE, bool Checkcomplete)
{
    // Completion fills or cuts to 10 characters before the prefix is read: 411AB becomes
    // 411AB00000, then 01AB00000, of which the records write the first 8 characters, 01AB0000.
    QString a = COMPTE.left(15);
    if (Checkcomplete)
        a = (a + QString(13, u'0')).left(10);
    compte_quadra r;
    const QString client = QStringLiteral("41100000");
    const QString fournisseur = QStringLiteral("40100000");
    if (a.startsWith(u'C')) {
        r = {QStringLiteral("01") + a.mid(1), client, QStringLiteral("CN")};
    } else if (a.startsWith(u'F')) {
        r = {QStringLiteral("08") + a.mid(1), fournisseur, QStringLiteral("FN")};
    } else if (a.startsWith(QLatin1String("411"))) {
        r = {QStringLiteral("01") + a.mid(3), client, QStringLiteral("CN")};
    } else if (a.startsWith(QLatin1String("08"))) {
        // An account that already begins with 08 or 01 has its prefix, so none is added: 01DUPONT
        // stays 01DUPONT.
        r = {a, fournisseur, QStringLiteral("FN")};
    } else if (a.startsWith(QLatin1String("01"))) {
        r = {a, client, QStringLiteral("CN")};
    } else if (a.startsWith(QLatin1String("401"))) {
        r = {QStringLiteral("08") + a.mid(3), fournisseur, QStringLiteral("FN")};
    } else {
        // The empty collective of a general account becomes 8 blanks in the account record.
        r = {a, QString(), QStringLiteral("GN")};
    }
    // Replacing C or F by two digits adds a character, so a code of 15 would come out with 16.
    r.compte = r.compte.left(15);
    return r;
}

QString fichier_page_quadra(int batch, int page)
{
    // Batch 12, page 3 gives 00120003.PDF. The 12 characters of this name close the entry record,
    // so its length depends on both numbers staying within 4 digits.
    return zeros_largeur(batch, 4) + zeros_largeur(page, 4) + QStringLiteral(".PDF");
}

sortie_export export_quadra(const table_ecritures& table, const contexte_export& ctx)
{
    sortie_export s;
    // The page files are named by the batch and page numbers on 4 digits:
    // a fifth digit would give two pages the same file.
    for (const ligne_ecriture& l : table) {
        if (l.NUM_IMPORT > numero_maxi_quadra || l.NUM_PAGE > numero_maxi_quadra) {
            s.refus = QStringLiteral("Export QUADRATUS impossible : N° import ") + QString::number(l.NUM_IMPORT)
                      + QStringLiteral(" page ") + QString::number(l.NUM_PAGE) + u'\r'
                      + QStringLiteral("Les numéros d'import et de page ne peuvent dépasser ")
                      + QString::number(numero_maxi_quadra) + QStringLiteral(" dans les noms des fichiers PDF.");
            return s;
        }
    }
    // The amount in cents has 12 digits.
    s.refus = refus_montants(table, QStringLiteral("QUADRATUS"), 12);
    if (!s.refus.isEmpty())
        return s;

    s.lignes.reserve(2 * table.size());
    // One counter runs through both passes.
    passe_export passe(ctx, titre_passe_ecritures, table.size());
    for (const ligne_ecriture& l : table) {
        passe.avance();
        const compte_quadra c = convertit_compte_quadra(texte_export(l.COMPTE), ctx.Checkcomplete);
        const QString lib = texte_export(l.Lib_cpte);
        QString st;
        // The widths add up to 219: 1 + 8 + 30 + 7 + 52 + 8 + 111 + 2. Accounts are not compared
        // between rows, so one used by three rows gives three records.
        st.reserve(longueur_compte_quadra);
        st += u'C';
        st += texte_largeur(c.compte, 8);
        st += texte_largeur(lib, 30);
        st += texte_largeur(texte_export(supprime_blancs(l.Lib_cpte)), 7);
        st += QStringLiteral("+000000000000+000000000000+000000000000+000000000000");
        st += texte_largeur(c.collectif, 8);
        st += QString(111, u' ');
        st += c.genre;
        s.lignes.append(st);
    }

    const QString dossier = dossier_du_fichier(ctx.fichier);
    QSet<std::pair<int, int>> pages;
    for (const ligne_ecriture& l : table) {
        passe.avance();
        const valeurs_ligne v = valeurs_de_ligne(l);
        const compte_quadra c = convertit_compte_quadra(texte_export(l.COMPTE), ctx.Checkcomplete);
        const QString jo = texte_export(l.JO);
        const QString fichier = fichier_page_quadra(l.NUM_IMPORT, l.NUM_PAGE);
        // The widths add up to 193: 1 + 8 + 2 + 3 + 6 + 21 + 1 + 1 + 12 + 52 + 3 + 3 + 3 + 30 + 35
        // + 12.
        QString st;
        st.reserve(longueur_ecriture_quadra);
        st += u'M';
        st += texte_largeur(c.compte, 8);
        st += texte_largeur(jo, 2);
        st += QStringLiteral("000");
        st += texte_largeur(date_jjmmaa(l.DATE_ECRIT), 6);
        st += texte_largeur(texte_export(l.LIBELLE), 21);
        st += v.sens;
        // The sign is constant; the side of the entry is told by v.sens just before it.
        st += u'+';
        st += zeros_largeur(v.montant, 12);
        st += QString(52, u' ');
        st += QStringLiteral("EUR");
        st += texte_largeur(jo, 3);
        st += QString(3, u' ');
        // Label and reference share 30 characters, so a long label pushes the reference out.
        st += texte_largeur(texte_export_rogne(l.LIBELLE) + u' ' + texte_export(l.REF_PIECE), 30);
        st += QString(35, u' ');
        st += fichier;
        s.lignes.append(st);
        ++s.nbl;

        // One file per page, however many rows it gave.
        if (!pages.contains({l.NUM_IMPORT, l.NUM_PAGE})) {
            pages.insert({l.NUM_IMPORT, l.NUM_PAGE});
            travail_image t;
            t.ID_BATCH = l.NUM_IMPORT;
            t.Page_BATCH = l.NUM_PAGE;
            // Uses the name just written in the record, so that the record points to the file
            // produced.
            t.chemin = dossier + fichier;
            t.nommage = nommage_pages::quatre_chiffres;
            s.images.append(t);
        }
    }
    return s;
}

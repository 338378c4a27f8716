/*
 * Builds the lines of a Cegid TRA export and the list of page PDFs that go with them. Once the
 * fiscal-year check has passed, the lines are appended in a fixed order: the year record, the
 * journals whose code is set, the account records, then two lines per entry row. The account
 * records and the entry lines get their accounts from two functions that share one client and
 * supplier test, so a change to one derivation usually calls for the same change in the other. A
 * refusal met while the rows are written empties the lines, the images and the count, so the
 * result holds either a whole export or just a message.
 */
#include "export_cegid.h"

#include "Utools_identifiants.h"
#include "Utools_texte.h"

#include <QHash>
#include <QSet>

namespace {

// aucun stands for a general account: both derivations then keep the account itself and use no
// collective.
enum class sorte { aucun, client, fournisseur };

// The client and supplier tests of both account derivations, in order.
sorte tiers_de(const QString& a)
{
    // No two of these prefixes can match the same account, so the order does not change the
    // result. The letters are compared with their case: a code in lower case falls through to
    // aucun.
    if (a.startsWith(u'0'))
        return sorte::client;
    if (a.startsWith(u'9'))
        return sorte::fournisseur;
    if (a.startsWith(u'C'))
        return sorte::client;
    if (a.startsWith(u'F'))
        return sorte::fournisseur;
    // All three digits are needed: 416000 or 408100 stays a general account.
    if (a.startsWith(QLatin1String("411")))
        return sorte::client;
    if (a.startsWith(QLatin1String("401")))
        return sorte::fournisseur;
    return sorte::aucun;
}

// The fixed part of an entry line after its 175th column.
QString queue_ecriture()
{
    // The tail starts as 1319 - 175 = 1144 blanks, and each text then overwrites as many
    // characters as it has, which keeps that length.
    QString q(longueur_ecriture_cegid - 175, u' ');
    // colonne counts from 1 in the whole entry line, so column 176 is index 0 here and 216 lands
    // at index 40. A text running past column 1319 would lengthen the tail and the record.
    auto place = [&q](int colonne, const char* texte) {
        const QString t = QString::fromLatin1(texte);
        q.replace(colonne - 176, t.size(), t);
    };
    place(216, "001");
    place(258, "0101190001011900");
    place(294, "01011900");
    place(324, "0");
    place(447, "010119000101190001011900");
    place(998, "0101190001011900");
    place(1021, "RI");
    place(1237, "0");
    return q;
}

}  // namespace

nature_cegid nature_compte_cegid(const QString& COMPTE, bool Checkcomplete, const QString& collectif_client,
                                 const QString& collectif_fournisseur)
{
    // The cut comes first, so a longer code loses its end: 411DUPONT gives 411DUPON. With
    // Checkcomplete a shorter one is filled to 8: 6061 becomes 60610000.
    QString a = COMPTE.left(8).trimmed();
    if (Checkcomplete)
        a = (a + QString(13, u'0')).left(8);
    nature_cegid r;
    switch (tiers_de(a)) {
    case sorte::client:
    case sorte::fournisseur: {
        const bool client = tiers_de(a) == sorte::client;
        r.genre = QStringLiteral("CAE");
        // With a collective of 6 characters the nature has 4 + 6 + 11 = 21, which brings the
        // account record to 3 + 3 + 8 + 9 + 35 + 21 = 79.
        r.nature = (client ? QStringLiteral("CLIX") + collectif_client : QStringLiteral("FOUX") + collectif_fournisseur)
                   + QString(11, u' ');
        // The same two steps as the uncompleted branch of compte_ligne_cegid. They have to stay
        // alike, or an entry line would name an auxiliary account that has no record.
        r.compte = supprime_zeros_auxiliaire(texte_largeur(a, 8));
        return r;
    }
    case sorte::aucun: break;
    }
    r.genre = QStringLiteral("CGN");
    r.compte = a;
    // These natures all have 10 characters, which ends a general record at 68. An account such as
    // 530000 gives CAI, while 510000 matches no test and gives DIV.
    if (a.startsWith(u'6'))
        r.nature = QStringLiteral("CHA-------");
    else if (a.startsWith(QLatin1String("512")) || a.startsWith(QLatin1String("514")))
        r.nature = QStringLiteral("BQE-------");
    else if (a.startsWith(QLatin1String("53")))
        r.nature = QStringLiteral("CAI-------");
    else if (a.startsWith(u'2'))
        r.nature = QStringLiteral("IMO-------");
    else if (a.startsWith(u'7'))
        r.nature = QStringLiteral("PRO-------");
    else
        r.nature = QStringLiteral("DIV-------");
    return r;
}

comptes_cegid compte_ligne_cegid(const QString& COMPTE, bool Checkcomplete, const QString& collectif_client,
                                 const QString& collectif_fournisseur)
{
    // Completion here goes to 6 characters, not 8: 6061 becomes 606100 and 60610012 is cut to
    // 606100. The client and supplier prefixes have at most 3 characters, so this cut cannot
    // change the kind found.
    QString b = COMPTE.left(15);
    if (Checkcomplete)
        b = (b + QString(13, u'0')).left(6);
    comptes_cegid r;
    switch (tiers_de(b)) {
    case sorte::client: r.general = collectif_client; break;
    case sorte::fournisseur: r.general = collectif_fournisseur; break;
    // auxiliaire stays empty and tiers false, which export_cegid turns into 18 blanks on the entry
    // line.
    case sorte::aucun: r.general = b; return r;
    }
    r.tiers = true;
    // Completed with zeros, the general accounts are cut to the 6
    // characters of the entry lines; a client or supplier code cut that way
    // would lose its end (two codes could become one) and no longer be the
    // account of its record: it is completed as its record is.
    if (Checkcomplete)
        r.auxiliaire = nature_compte_cegid(COMPTE, true, collectif_client, collectif_fournisseur).compte;
    else
        r.auxiliaire = supprime_zeros_auxiliaire(texte_largeur(b, 8));
    return r;
}

QString controle_exercice_cegid(const societe_compta& s)
{
    // A date counts as missing when garde_chiffres leaves nothing of it, even if the field itself
    // is not empty. An empty return lets the export go on.
    if (garde_chiffres(s.DEBUT_EXER).isEmpty() || garde_chiffres(s.FIN_EXER).isEmpty())
        return QStringLiteral("Exportation impossible") + u'\r'
               + QStringLiteral("Saisir les dates d'exercices dans IDENTIFICATION STE !");
    return QString();
}

sortie_export export_cegid(const table_ecritures& table, const contexte_export& ctx)
{
    sortie_export s;
    s.refus = controle_exercice_cegid(ctx.societe);
    if (!s.refus.isEmpty())
        return s;

    const societe_compta& so = ctx.societe;
    // The 6 asked for here is the width of the account field of an entry line, and also what the
    // 21-character nature of a client or supplier relies on.
    const QString client = texte_export(collectif_clients(so, 6));
    const QString fournisseur = texte_export(collectif_fournisseurs(so, 6));
    const QString code_jo = texte_export_rogne(so.CODE_JO);
    const QString code_jovte = texte_export_rogne(so.CODE_JOVTE);

    // 9 + 3 + 8 + 8 + 6 + 32 characters make the 66 of the year record.
    QString st = QStringLiteral("***EXO001") + zeros_largeur(so.option09, 3)
                 + texte_largeur(garde_chiffres(so.DEBUT_EXER), 8) + texte_largeur(garde_chiffres(so.FIN_EXER), 8)
                 + QStringLiteral("OUVOUV") + texte_largeur(QStringLiteral("Exercice au : ") + texte_export(so.FIN_EXER), 32);
    s.lignes.append(st);
    // fin must have 19 characters for the record to reach 495: 9 + 35 + 3 + 3 + 3 + 20 + 3 + 400 +
    // 19. The first width, 9, leaves 3 characters for the journal code.
    auto journal = [&](const QString& code, const char* libelle, const char* genre, const char* fin) {
        QString j = texte_largeur(QStringLiteral("***JAL") + code, 9) + texte_largeur(QString::fromLatin1(libelle), 35)
                    + QString::fromLatin1(genre) + texte_largeur(code_jo, 3) + QStringLiteral("SIM") + QString(20, u' ')
                    + QStringLiteral("BOR") + QString(400, u' ') + QString::fromLatin1(fin);
        s.lignes.append(j);
    };
    // A journal whose code is empty gets no record at all.
    if (!code_jo.isEmpty())
        journal(code_jo, "ACHAT", "ACH", "Achats           --");
    if (!code_jovte.isEmpty())
        journal(code_jovte, "VENTE", "VTE", "Vente            --");

    // One record per account and nature. A general account is known by the
    // 6 characters the entry lines give it; a client or supplier account by
    // its whole code, which the entry lines carry in full, so that two codes
    // beginning alike each get their record.
    QSet<QString> memcptecegid;
    // The table is read twice, so that all the account records stand before the first entry line.
    passe_export comptes(ctx, titre_passe_comptes_cegid, table.size());
    for (const ligne_ecriture& l : table) {
        comptes.avance();
        const QString compte = texte_export(l.COMPTE);
        const nature_cegid n = nature_compte_cegid(compte, ctx.Checkcomplete, client, fournisseur);
        // General accounts 60610012 and 60610034 share the key 606100 and the nature CHA, so one
        // record is written for both, with the 8 characters and the label of the row met first.
        const int largeur_cle = n.genre == QLatin1String("CAE") ? 8 : 6;
        const QString cle = texte_largeur(n.compte, largeur_cle) + n.nature;
        if (memcptecegid.contains(cle))
            continue;
        memcptecegid.insert(cle);
        s.lignes.append(QStringLiteral("***") + n.genre + texte_largeur(n.compte, 8) + QString(9, u' ')
                        + texte_largeur(texte_export(l.Lib_cpte) + u' ' + supprime_zeros_fin(compte), 35) + n.nature);
    }

    // Built once, as it is the same on all the entry lines.
    const QString queue = queue_ecriture();
    const QString dossier = dossier_du_fichier(ctx.fichier);
    const QString prefixe = prefixe_piece(so.RENS_16);
    // Remembers which batch and page took a file name: rows of one page share their file, and a
    // second page asking for the same name is detected.
    QHash<QString, std::pair<int, int>> fichiers;  // page file -> its page
    passe_export passe(ctx, titre_passe_ecritures, table.size());
    for (const ligne_ecriture& l : table) {
        passe.avance();
        const valeurs_ligne v = valeurs_de_ligne(l);
        const comptes_cegid c = compte_ligne_cegid(texte_export(l.COMPTE), ctx.Checkcomplete, client, fournisseur);
        const bool est_tiers = c.tiers;
        const QString ref = texte_export(l.REF_PIECE);
        // These 3 + 8 + 2 + 6 + 11 = 30 characters open both lines of the row. A change of width
        // here also shifts the columns of queue_ecriture, which count on 175 characters before the
        // tail.
        const QString debut = texte_largeur(texte_export(l.JO), 3) + texte_largeur(date_jjmmaaaa(l.DATE_ECRIT), 8)
                              + QStringLiteral("OD") + texte_largeur(c.general, 6) + QString(11, u' ');
        QString e = debut;
        e += est_tiers ? texte_largeur(u'X' + c.auxiliaire, 18) : QString(18, u' ');
        e += texte_largeur(ref, 35);
        e += texte_largeur(texte_export(l.LIBELLE), 38);
        e += QStringLiteral("01011900");
        e += v.sens;
        e += decimal_largeur(v.montant, 20);
        e += u'N';
        e += QString(8, u' ');
        e += QStringLiteral("EUR1,00000   E--");
        e += queue;
        s.lignes.append(e);

        // The PDF line names the page's file by its piece reference, made
        // safe for a file name as the file itself is, with the extension
        // the file is written with.
        const QString base = nom_fichier_sur(ref.trimmed());
        // A width of 38 leaves 32 characters for the name, between the 2 in front of it and the 4
        // of the extension.
        const QString champ_pdf = texte_largeur(QStringLiteral(".\\") + base + QStringLiteral(".PDF"), 38);
        QString p = debut;
        p += texte_largeur(est_tiers ? u'G' + c.auxiliaire : QStringLiteral("G"), 18);
        p += texte_largeur(ref, 35);
        p += champ_pdf;
        // 30 + 18 + 35 + 38 + 217 characters make the 338 of the PDF line.
        p += QString(217, u' ');
        s.lignes.append(p);
        ++s.nbl;

        // Reads the name back from the field as written. A base of 33 characters ends in .PD
        // there, no longer equals base + .PDF, and the export is refused instead of naming a file
        // with a cut name.
        const QString nom = champ_pdf.trimmed().mid(2);
        if (base.isEmpty() || nom != base + QLatin1String(".PDF")) {
            s.refus = QStringLiteral("Export Cegid impossible : la référence de pièce \"") + ref.trimmed()
                      + QStringLiteral("\" du N° import ") + QString::number(l.NUM_IMPORT) + QStringLiteral(" page ")
                      + QString::number(l.NUM_PAGE) + QStringLiteral(" ne peut nommer un fichier PDF.");
            // Drops what the earlier rows added, this row's two lines included.
            s.lignes.clear();
            s.images.clear();
            s.nbl = 0;
            return s;
        }
        const auto page = std::make_pair(l.NUM_IMPORT, l.NUM_PAGE);
        const auto deja = fichiers.constFind(nom);
        if (deja != fichiers.constEnd()) {
            // A further row of a page already queued keeps its two lines but asks for no second
            // image.
            if (*deja == page)
                continue;
            // Two pages with one reference would be written to one file: batch 12 pages 1 and 2,
            // both with F001, end the export here.
            s.refus = QStringLiteral("Export Cegid impossible : N° import ") + QString::number(deja->first)
                      + QStringLiteral(" page ") + QString::number(deja->second) + QStringLiteral(" et N° import ")
                      + QString::number(l.NUM_IMPORT) + QStringLiteral(" page ") + QString::number(l.NUM_PAGE)
                      + QStringLiteral(" ont la même référence de pièce ") + ref.trimmed() + u'.';
            s.lignes.clear();
            s.images.clear();
            s.nbl = 0;
            return s;
        }
        fichiers.insert(nom, page);
        travail_image t;
        t.ID_BATCH = l.NUM_IMPORT;
        t.Page_BATCH = l.NUM_PAGE;
        // The path takes the name read back from the PDF line, so the file written is the one the
        // line points to.
        t.chemin = dossier + nom;
        t.nommage = nommage_pages::prefixe_6_5;
        t.prefixe = prefixe;
        s.images.append(t);
    }
    return s;
}

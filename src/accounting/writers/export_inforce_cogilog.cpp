/*
 * Builds two delimited exports, one line per entry row. Both fill a list of fields whose order is
 * the layout and join it with their separator, so a field without a value must still be present.
 * INFORCE rebuilds the account around a collective and takes the row's debit and credit as they
 * are, while Cogilog keeps the account and uses the net amounts of valeurs_de_ligne.
 */
#include "export_inforce_cogilog.h"

#include "Utools_identifiants.h"
#include "Utools_texte.h"

namespace {

// Accepts the characters 0 to 9 and no other digits. An empty text passes.
bool chiffres_seuls(const QString& s)
{
    for (QChar c : s)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

}  // namespace

QString compte_inforce(const QString& COMPTE_NUM, const QString& collectif_client,
                       const QString& collectif_fournisseur)
{
    const QString a = COMPTE_NUM.left(25);
    QString r;
    if (a.startsWith(QLatin1String("411")) || a.startsWith(QLatin1String("401"))) {
        const QString& collectif = a.startsWith(QLatin1String("411")) ? collectif_client : collectif_fournisseur;
        const QString code = a.mid(3);
        // With the collective 41100000, 411123 gives 41100000123 and 411DUPONT gives
        // 41100000/DUPONT. The all-digit form is cut to 13 characters.
        r = chiffres_seuls(a) ? (collectif + code).left(13) : collectif + u'/' + code;
    } else {
        // 6061 becomes 60610000, and 606100123 is cut to 60610012.
        r = (a + QString(8, u'0')).left(8);
    }
    // This limit can matter for the form with the slash; the other two have at most 13 and 8
    // characters.
    return r.left(25);
}

QString montant_inforce(centimes c)
{
    return c == 0 ? QStringLiteral("0") : texte_point(c);
}

sortie_export export_inforce(const table_ecritures& table, const contexte_export& ctx)
{
    sortie_export s;
    // The file goes into an existing folder only.
    s.cree_dossier = false;
    const QChar sep = u';';
    const QString dossier = texte_export(code_dossier(ctx.societe), sep);
    const QString client = texte_export(collectif_clients(ctx.societe, 8), sep);
    const QString fournisseur = texte_export(collectif_fournisseurs(ctx.societe, 8), sep);
    const QString zero = QStringLiteral("0");
    s.lignes.reserve(table.size());
    passe_export passe(ctx, titre_passe_ecritures, table.size());
    for (const ligne_ecriture& l : table) {
        passe.avance();
        // The list must keep the 18 fields of champs_inforce. Journal and label are given a set
        // width although the layout is delimited.
        const QStringList champs = {
            dossier,
            texte_largeur(texte_export(l.JO, sep), 2),
            date_jjmmaa(l.DATE_ECRIT),
            texte_largeur(texte_export(l.LIBELLE, sep), 29),
            zero,
            QString::number(l.nbre_ligne).left(1),
            zero,
            montant_inforce(l.DEBIT),
            montant_inforce(l.CREDIT),
            compte_inforce(texte_export(l.COMPTE_NUM, sep), client, fournisseur),
            texte_export_rogne(l.Lib_cpte.left(30), sep),
            zero, zero, zero, zero, zero, zero,
            QStringLiteral("EUR"),
        };
        s.lignes.append(champs.join(sep));
        ++s.nbl;
    }
    return s;
}

sortie_export export_cogilog(const table_ecritures& table, const contexte_export& ctx)
{
    sortie_export s;
    const QChar sep = u'\t';
    // The centre belongs to the company, not to the row, so it is prepared and cut to 40
    // characters once.
    const QString centre = texte_export_rogne(ctx.societe.RENS_14, sep).left(40);
    s.lignes.reserve(table.size());
    passe_export passe(ctx, titre_passe_ecritures, table.size());
    for (const ligne_ecriture& l : table) {
        passe.avance();
        const valeurs_ligne v = valeurs_de_ligne(l);
        QString compte = l.COMPTE_NUM.left(19);
        // The cut to 19 characters comes before the completion, so normalise_compte does not see a
        // longer account.
        if (ctx.Checkcomplete)
            compte = normalise_compte(compte);
        compte = texte_export(compte, sep);
        // 606100 gets the centre. 411000 gets an empty field in its place, which keeps the 13
        // fields aligned.
        const bool analytique = compte.startsWith(u'6') || compte.startsWith(u'7');
        const QStringList champs = {
            texte_export(l.JO.left(4), sep),
            date_jj_mm_aaaa(l.DATE_ECRIT),
            texte_export_rogne(l.REF_PIECE, sep),
            compte,
            analytique ? centre : QString(),
            texte_export_rogne(l.LIBELLE, sep),
            QString(),
            // A delimited value has no width: the whole amount.
            texte_point(v.debit_net),
            texte_point(v.credit_net),
            QString(),
            texte_export_rogne(l.Lib_cpte, sep),
            QString(),
            QString(),
        };
        s.lignes.append(champs.join(sep));
        ++s.nbl;
    }
    return s;
}

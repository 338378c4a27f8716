/*
 * Builds the Sage entry lines and, beside them, the account plan, which takes the path of the
 * export with PNC as its last three letters. Entries and plan each turn client and supplier codes
 * into an auxiliary beginning with X, so they must be given the same variant and the same
 * Checkcomplete for their codes to correspond. Both files begin with an empty line. The plan is
 * attached to the result once at least one entry row has been written.
 */
#include "export_sage.h"

#include "Utools_identifiants.h"
#include "Utools_texte.h"

namespace {

// With Checkcomplete the result always has 10 characters: 411AB becomes 411AB00000, and a longer
// account loses its end.
QString complete(QString a, bool Checkcomplete)
{
    a = a.left(15);
    if (Checkcomplete)
        a = (a + QString(13, u'0')).left(10);
    return a;
}

// An empty result turns the analytic lines of export_sage_pnm off.
QString centre_analytique(const societe_compta& s)
{
    return texte_export_rogne(s.RENS_14).left(40);
}

}  // namespace

comptes_pnm decompose_compte_pnm(const QString& COMPTE, bool Checkcomplete, int variante,
                                 const QString& collectif_client, const QString& collectif_fournisseur)
{
    const QString a = complete(COMPTE, Checkcomplete);
    comptes_pnm r;
    if (a.startsWith(u'C')) {
        // The letter is replaced, not kept: CDUPONT gives XDUPONT under the client collective.
        r = {collectif_client, u'X' + a.mid(1)};
    } else if (a.startsWith(u'F')) {
        r = {collectif_fournisseur, u'X' + a.mid(1)};
    } else if (a.startsWith(QLatin1String("411")) || a.startsWith(QLatin1String("401"))) {
        // Variant 1 passes the whole account, 411 or 401 included, to supprime_zeros_fin8.
        // Otherwise the three digits are dropped: 411DUPONT gives XDUPONT.
        const QString aux = variante == 1 ? u'X' + supprime_zeros_fin8(a) : u'X' + a.mid(3);
        r = {a.startsWith(QLatin1String("411")) ? collectif_client : collectif_fournisseur, aux};
    } else {
        // The empty auxiliary of a general account becomes 14 blanks in the entry line.
        r = {texte_largeur(a, 8), QString()};
    }
    r.auxiliaire = r.auxiliaire.left(15);
    return r;
}

QString fichier_pnc(const QString& fichier_pnm)
{
    // The last three characters are replaced whatever they are, so the path must end with a
    // three-letter extension: export.PNM gives export.PNC.
    return fichier_pnm.left(fichier_pnm.size() - 3) + QStringLiteral("PNC");
}

QStringList lignes_plan_pnc(const QVector<ligne_plan>& plan, const contexte_export& ctx, int variante)
{
    const QString client = collectif_clients(ctx.societe, 8);
    const QString fournisseur = collectif_fournisseurs(ctx.societe, 8);
    QStringList lignes;
    lignes.reserve(plan.size() + 1);
    lignes.append(QString());
    passe_export passe(ctx, titre_passe_plan_pnc, plan.size(), fichier_pnc(ctx.fichier));
    for (const ligne_plan& p : plan) {
        passe.avance();
        // The plan's account is normalised, then completed by the same function as the account of
        // an entry.
        const QString a = complete(texte_export(normalise_compte(p.Compte)), ctx.Checkcomplete);
        QString compte;
        QChar type = u'G';
        QString collectif;
        if (a.startsWith(u'C') || a.startsWith(u'F')) {
            compte = supprime_zeros_auxiliaire(u'X' + a.mid(1));
            // The account's own first letter, C or F, becomes the type, which in turn picks the
            // collective below.
            type = a.at(0);
        } else if (a.startsWith(QLatin1String("41")) || a.startsWith(QLatin1String("40"))) {
            compte = supprime_zeros_auxiliaire(variante == 1 ? u'X' + supprime_zeros_fin8(a) : u'X' + a.mid(3));
            type = a.startsWith(QLatin1String("41")) ? u'C' : u'F';
        } else {
            // type keeps its initial G and collectif stays empty, so a general account is written
            // with 8 blanks for the collective.
            compte = u'G' + texte_largeur(a, 8);
        }
        if (type == u'C')
            collectif = client;
        else if (type == u'F')
            collectif = fournisseur;
        QString st;
        // The widths are 14 + 31 + 1 + 2 + 8 + 136, which makes 192 characters.
        st.reserve(longueur_ligne_pnc);
        st += texte_largeur(compte, 14);
        st += texte_largeur(texte_nom_fichier(p.Libelle), 31);
        st += type;
        st += QStringLiteral("  ");
        st += texte_largeur(collectif, 8);
        st += QString(136, u' ');
        lignes.append(st);
    }
    return lignes;
}

sortie_export export_sage_pnm(const table_ecritures& table, const contexte_export& ctx, int variante)
{
    sortie_export s;
    const QString centre = centre_analytique(ctx.societe).toUpper();
    const QString client = texte_export(collectif_clients(ctx.societe, 8));
    const QString fournisseur = texte_export(collectif_fournisseurs(ctx.societe, 8));
    s.lignes.reserve(2 * table.size() + 1);
    s.lignes.append(QString());
    passe_export passe(ctx, titre_passe_ecritures, table.size());
    for (const ligne_ecriture& l : table) {
        passe.avance();
        const valeurs_ligne v = valeurs_de_ligne(l);
        const comptes_pnm c = decompose_compte_pnm(texte_export(l.COMPTE), ctx.Checkcomplete, variante, client,
                                                   fournisseur);
        // debut (24 characters) and fin (161) surround the 14 characters of the auxiliary, so the
        // second line of a row can differ from the first in that field alone.
        QString debut;
        debut += texte_largeur(texte_export(l.JO).toUpper(), 3);
        debut += texte_largeur(date_jjmmaa(l.DATE_ECRIT), 6);
        debut += QStringLiteral("TR");
        debut += texte_largeur(c.general, 13);
        QString fin;
        fin += texte_largeur(texte_export(l.REF_PIECE), 13);
        fin += texte_largeur(texte_export(l.LIBELLE), 25);
        fin += QString(7, u' ');
        fin += v.sens;
        fin += decimal_largeur(v.montant, 20);
        fin += u'N';
        fin += QString(33, u' ');
        fin += QStringLiteral("EUR");
        fin += QString(58, u' ');
        s.lignes.append(debut + texte_largeur(c.auxiliaire, 14) + fin);
        // With a centre set, a row on a class 6 or 7 account is written a second time with A and
        // the centre in place of the auxiliary. The test reads c.general, which for a client or
        // supplier is the collective.
        if (!centre.isEmpty() && (c.general.startsWith(u'6') || c.general.startsWith(u'7')))
            s.lignes.append(debut + texte_largeur(u'A' + centre, 14) + fin);
        // Counts entry rows, not lines: a row with an analytic line still counts for one.
        ++s.nbl;
    }
    if (s.nbl > 0)
        s.joints.append({fichier_pnc(ctx.fichier), lignes_plan_pnc(ctx.plan, ctx, variante)});
    return s;
}

sortie_export export_sage_pnm_0(const table_ecritures& table, const contexte_export& ctx)
{
    return export_sage_pnm(table, ctx, 0);
}

sortie_export export_sage_pnm_1(const table_ecritures& table, const contexte_export& ctx)
{
    return export_sage_pnm(table, ctx, 1);
}

/*
 * Turns the criteria of a search into an SQL condition with named parameters, and composes the
 * folder and file names of an exported customer invoice. The search gathers conditions in a list
 * while it puts their values in a map under the same names, then joins the list with "and"; a
 * parameter renamed on one side must be renamed on the other. The two jobs share nothing but text
 * helpers, and both depend on their arguments alone.
 */
#include "Uconsultation.h"

#include "Utools_dates.h"
#include "Utools_nombres.h"
#include "Utools_texte.h"

#include <QStringList>

namespace {

// The column and parameter names go into the SQL as they are, so they must be constants of the
// program, while the user's text travels as a bound value. The ESCAPE clause names the character
// that makes an escaped wildcard literal.
QString like(const QString& colonne, const QString& parametre)
{
    return colonne + QStringLiteral(" LIKE :") + parametre + QStringLiteral(" ESCAPE '") + echappement_like
           + QLatin1Char('\'');
}

// A pattern of the texts ending with `fin`.
QString motif_like_fin(const QString& fin)
{
    // Drops the closing wildcard of the "contains" pattern, so %0042% becomes %0042 and the text
    // must end there. This needs that pattern to end with exactly one wildcard.
    return motif_like_contient(fin).chopped(1);
}

} // namespace

QString colonnes_pages_historique()
{
    return QStringLiteral(
        "ID_BATCH, Page_BATCH, traitee, Largeur_pixel, Hauteur_pixel, Inclinaison, Resolution_PPP, Marge_gauche_MM, "
        "Marge_gauche_pixel, Ligne_debut_corps, Ligne_fin_corps, Pixel_debut_corps, Pixel_fin_corps, REF_fournisseur, "
        "Nom_fournisseur, REF_document, Page_document, Date_document, Total_HT, Total_TVA, Total_accessoire1, "
        "Total_accessoire2, Total_accessoire3, Total_TTC, option1, option2, option3, CPTE_HT, CPTE_TVA, CPTE_AC1, "
        "CPTE_AC2, CPTE_AC3, CPTE_TTC, ENTETE_COL, ENTETE_PARAM, controle_col, controle_entete, controle_lignes, "
        "nbre_erreur_cpta, nbre_erreur_gest, OK_export_cpta, OK_export_gestion, autorise_gestion, autorise_compta, "
        "REF_GESTION, REF_COMPTA, Type_doc, ifs1, ifs2, ifs3");
}

recherche_consultation prepare_consultation(const criteres_consultation& c)
{
    recherche_consultation r;
    QStringList conditions;

    bool compte = false;
    const QString code = c.code_tiers;
    if (!code.isEmpty()) {
        compte = true;
        // Tested before the final-star case, which a lone star would also meet, with an empty
        // beginning.
        if (code == QLatin1String("*")) {
            conditions << QStringLiteral("(CPTE_TTC <> :vide)");
            r.valeurs.insert(QStringLiteral("vide"), QStringLiteral(""));  // an empty text, not NULL
        } else if (code.endsWith(u'*')) {
            conditions << QLatin1Char('(') + like(QStringLiteral("CPTE_TTC"), QStringLiteral("cpte")) + QLatin1Char(')');
            r.valeurs.insert(QStringLiteral("cpte"), motif_like_debut(code.chopped(1)));
        } else {
            conditions << QStringLiteral("(CPTE_TTC = :cpte)");
            r.valeurs.insert(QStringLiteral("cpte"), code);
        }
    }

    if (!c.critere.isEmpty()) {
        // The alternatives share one pair of parentheses because "and" binds tighter than "or";
        // without it a matching document number would bypass the other conditions.
        QString nom = QLatin1Char('(') + like(QStringLiteral("Nom_fournisseur"), QStringLiteral("nom")) + QStringLiteral(" or ")
                      + like(QStringLiteral("REF_document"), QStringLiteral("numero"));
        r.valeurs.insert(QStringLiteral("nom"), motif_like_contient(c.critere));
        r.valeurs.insert(QStringLiteral("numero"), motif_like_fin(c.critere));
        if (!c.texte_document.isEmpty()) {
            nom += QStringLiteral(" or ") + like(QStringLiteral("ENTETE_COL"), QStringLiteral("texte"));
            r.valeurs.insert(QStringLiteral("texte"), motif_like_contient(c.texte_document));
        }
        conditions << nom + QLatin1Char(')');
    }

    if (c.batch_minimum > 0) {
        conditions << QStringLiteral("(ID_BATCH >= :batch)");
        r.valeurs.insert(QStringLiteral("batch"), c.batch_minimum);
    }

    r.periode = c.debut.isValid();
    if (r.periode) {
        conditions.prepend(QStringLiteral("(AUTORISE_COMPTA = :oui)"));
        r.valeurs.insert(QStringLiteral("oui"), QStringLiteral("O"));
        // Both bounds are included. The end is bound without a check, so it must be valid whenever
        // the beginning is.
        conditions << QStringLiteral("(Date_document >= :debut) and (Date_document <= :fin)");
        r.valeurs.insert(QStringLiteral("debut"), c.debut);
        r.valeurs.insert(QStringLiteral("fin"), c.fin);
        r.ordre = compte ? QStringLiteral("Date_document, ID_BATCH, Page_BATCH") : QStringLiteral("ID_BATCH, Page_BATCH");
    } else {
        conditions << QStringLiteral("(AUTORISE_COMPTA <> :exclu)");
        r.valeurs.insert(QStringLiteral("exclu"), QStringLiteral("W"));
        r.ordre = QStringLiteral("ID_BATCH, Page_BATCH");
    }
    // Not empty even without criteria, since one of the two AUTORISE_COMPTA tests is in the list.
    r.condition = conditions.join(QStringLiteral(" and "));
    return r;
}

fichiers_facture_client noms_facture_client(const QString& nom, const QString& numero, const QString& date,
                                            double montant, const QString& cpte_ttc)
{
    fichiers_facture_client f;
    const QString jour = date.size() >= 8 ? date_aaaammjj(date, 8) : QStringLiteral("XXXXXXXX");
    QString code = texte_largeur(cpte_ttc, 14);
    if (cpte_ttc.isEmpty()) {
        code = QStringLiteral("CODE_CLT_MANQUANT");
        f.sans_code = true;
    }
    // Trailing blanks of the padded code would end the folder name: they are
    // dropped there (the files keep their fixed-width fields).
    f.dossier = texte_nom_fichier(nom) + QLatin1Char('_') + remplace_speciaux(code);
    while (f.dossier.endsWith(u' '))
        f.dossier.chop(1);
    auto souche = [&](QChar lettre) {
        // The invoice and its annexes share this stem but for the letter. The customer name comes
        // last because it is the one field given no width.
        return QStringLiteral("FCLT") + texte_largeur(jour, 8) + texte_largeur(texte_nom_fichier(numero), 12)
               + texte_zeros(texte_nom_fichier(reel_en_texte(arrondi2(montant), 12, 2)), 12) + QLatin1Char(' ')
               + lettre + texte_largeur(remplace_speciaux(code), 14) + texte_nom_fichier(nom);
    };
    f.facture = souche(u'A') + QStringLiteral(".JPG");
    f.annexe_base = souche(u'B');
    return f;
}

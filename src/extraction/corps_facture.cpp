/*
 * Turns the columns and rows of an invoice's body into line records and CSV text. Column names are
 * mapped to a value type and to a record field, keyword lists are split, and header rows are told
 * apart from detail rows. A record's quantity, prices and amount are then completed from one
 * another, and a test decides whether it is kept. The export writes records under a fixed header.
 * Two in-memory stores hold column models and page lines, and their `en_panne` flag makes each
 * call fail.
 */
#include "corps_facture.h"
#include "recherche_internes.h"
#include "extraction_types.h"

#include "Utools_nombres.h"
#include "Utools_texte.h"

#include <QLocale>

#include <algorithm>
#include <cmath>

namespace {

double arrondi4(double x)
{
    // A division by zero or an overflow ends as 0 here, so no infinity or NaN reaches a record.
    if (!std::isfinite(x))
        return 0;
    return std::round(x * 10000.0) / 10000.0;
}

// A missing value reads as 0, so callers can't tell it from a real zero; nombre_csv keeps that
// difference.
double v(const std::optional<double> &x)
{
    return x ? *x : 0.0;
}

// Escapes a text so that it can't break a row. The percent sign is doubled because it introduces
// the other escapes, while a semicolon becomes a space and can't be recovered: "50%;net" gives
// "50%% net".
QString texte_csv(const QString &t)
{
    QString r;
    r.reserve(t.size());
    for (QChar c : t) {
        switch (c.unicode()) {
        case u'%':
            r += QStringLiteral("%%");
            break;
        case u'\n':
            r += QStringLiteral("%n");
            break;
        case u'\r':
            r += QStringLiteral("%c");
            break;
        case 0:
            r += QStringLiteral("%0");
            break;
        case u';':
            r += u' ';
            break;
        default:
            r += c;
        }
    }
    return r;
}

QString nombre_csv(const std::optional<double> &x)
{
    // A missing number leaves its cell empty, whereas a real zero is written as 0.
    if (!x || !std::isfinite(*x))
        return QString();
    // The shortest text that reads back as the value, with a decimal point
    // whatever the locale.
    return QString::number(*x, 'g', QLocale::FloatingPointShortest);
}

}  // namespace

// --- In-memory sources ----------------------------------------------------------

bool modeles_memoire::colonnes(const QString &id, QVector<colonne_corps> &resultat, QString *erreur)
{
    // Cleared before the failure test, so a failed read never leaves the caller with earlier
    // columns.
    resultat.clear();
    if (en_panne) {
        if (erreur)
            *erreur = QStringLiteral("lecture impossible");
        return false;
    }
    for (const entree &e : std::as_const(lignes))
        if (e.id == id)
            resultat << e.c;
    // An unknown id is not an error: it gives true and an empty list.
    return true;
}

bool modeles_memoire::enregistre(const QString &id, const modele_carte &valeurs, const QVector<colonne_corps> &c,
                                 QString *erreur)
{
    // Tested before anything changes, so a failed save leaves both the card and its columns as
    // they were.
    if (en_panne) {
        if (erreur)
            *erreur = QStringLiteral("écriture impossible");
        return false;
    }
    cartes.insert(id, valeurs);
    // The id's former columns go first, so a second save replaces them instead of adding to them.
    // The new ones are appended in the order given, which is the order colonnes() returns.
    lignes.erase(std::remove_if(lignes.begin(), lignes.end(), [&](const entree &e) { return e.id == id; }),
                 lignes.end());
    for (const colonne_corps &x : c)
        lignes << entree{id, x};
    return true;
}

bool lignes_memoire::remplace(int id_batch, int id_page, const QVector<ligne_corps> &l, QString *erreur)
{
    if (en_panne) {
        if (erreur)
            *erreur = QStringLiteral("écriture impossible");
        return false;
    }
    // Counts successful writes only, since a failure returns earlier.
    ++ecritures;
    pages.insert({id_batch, id_page}, l);
    return true;
}

// --- Model rules ----------------------------------------------------------------

const QStringList &noms_colonnes_menu()
{
    static const QStringList noms = {
        QStringLiteral("REFERENCE"), QStringLiteral("CODEBAR"),   QStringLiteral("DESIGNATION"),
        QStringLiteral("QTE"),       QStringLiteral("UNITE"),     QStringLiteral("PUBRUTHT"),
        QStringLiteral("PUBRUTTTC"), QStringLiteral("TXREM1"),    QStringLiteral("TXREM2"),
        QStringLiteral("PUNETHT"),   QStringLiteral("PUNETTTC"),  QStringLiteral("TOTALHT"),
        QStringLiteral("TOTALTTC"),  QStringLiteral("TVA"),       QStringLiteral("TARIFHT"),
        QStringLiteral("TARIFTTC"),  QStringLiteral("COL CACHEE"), QStringLiteral("COL A COMPLETER MANUELLEMENT"),
    };
    return noms;
}

// Splits on semicolons and puts each keyword in capitals. An empty keyword between two separators
// is kept, a final empty one is not: "a;;b;" gives "A", "", "B".
QStringList liste_mots_cles(const QString &texte)
{
    QStringList r;
    QString courant;
    for (QChar c : texte) {
        if (c == u';') {
            if (r.size() < max_mots_cles_corps)
                r << courant.toUpper();
            courant.clear();
        } else {
            courant += c;
        }
    }
    if (!courant.isEmpty() && r.size() < 10 && r.size() < max_mots_cles_corps)
        r << courant.toUpper();
    return r;
}

// Returns 1 for quantity, price, amount and discount names, 30 for a hidden column and 0 for the
// rest. "PUBRUTHT" gives 1, "COL CACHEE" 30 and "UNITE" 0.
int type_nom_colonne(const QString &nom)
{
    const QString colle = supprime_blancs(nom);
    if (sans_accents_maj(nom).contains(QLatin1String("QTE")))
        return 1;
    for (const char *m : {"QUANTI", "MONTAN", "TOTAL", "PUBRUT", "TXREM", "PUNET", "TARIF"})
        if (contient(colle, m))
            return 1;
    if (contient(colle, "CACHE"))
        return 30;
    return 0;
}

// False for a row that looks like a table's header. Blanks are removed first, so spaced-out
// letters still match.
bool nettoiedetailfinal(const QString &ligne)
{
    const QString t = supprime_blancs(sans_accents(ligne, true));
    for (const char *m : {"COMMAND", "REPRESENTAN", "CODPROD", "DESIGNATION", "LIBELL", "QTE", "VENDEU"})
        if (contient(t, m))
            return false;
    // These short fragments count only in pairs: "Réf. Qua." is taken for a header, "Réf. 123" is
    // not.
    if ((contient(t, "REF") || contient(t, "COD")) && (contient(t, "QUA") || contient(t, "PU")))
        return false;
    return true;
}

double montant_texte_corps(const QString &texte)
{
    const double x = arrondi2(evalue_expression(nettoie_montant_ocr(texte)));
    return std::isfinite(x) ? x : 0.0;
}

// The first match wins, so the order of the tests matters. A name with no match, such as
// "TARIFHT", gives an empty string.
QString champ_de_colonne(const QString &nom)
{
    if (contient(nom, "REF"))
        return QStringLiteral("REF");
    if (contient(nom, "CODEBAR"))
        return QStringLiteral("CODEBAR");
    if (contient(nom, "LIBELL") || contient(nom, "DESIGNA"))
        return QStringLiteral("LIBELLE");
    if (contient(nom, "QTE") || contient(nom, "QUANTI"))
        return QStringLiteral("QTE");
    if (contient(nom, "MONTAN") || contient(nom, "TOTALHT"))
        return QStringLiteral("MONTANT");
    // Net prices also contain "PU", so "NET" is excluded here: "PUBRUTHT" gives PU, and "PUNETHT"
    // goes on to the next test.
    if (contient(nom, "PU") && !contient(nom, "NET"))
        return QStringLiteral("PU");
    if (contient(nom, "PUNET"))
        return QStringLiteral("PUNET");
    if (contient(nom, "TVA") || contient(nom, "T.V.A"))
        return QStringLiteral("CODE_TVA");
    return QString();
}

// Completes a line in place from its quantity, net price and amount. With QTE 3, MONTANT 10 and PU
// 4 but no PUNET, PUNET becomes 3.3333 and TXREMISE 16.67.
void repare_ligne_corps(ligne_corps &l)
{
    const double qte = v(l.QTE);
    // The net price is found by dividing by the quantity, so a line without one is left untouched.
    if (qte == 0)
        return;
    if (v(l.PUNET) <= 0)
        l.PUNET = arrondi4(v(l.MONTANT) / qte);
    else if (v(l.MONTANT) <= 0)
        l.MONTANT = arrondi2(v(l.PUNET) * qte);
    // The discount is worked out again from the two prices, replacing any rate already read.
    // Without a gross price, the net price stands in for it and the rate is left alone.
    if (v(l.PU) != 0)
        l.TXREMISE = arrondi2((1.0 - v(l.PUNET) / v(l.PU)) * 100.0);
    else
        l.PU = l.PUNET;
    // Compared in whole cents to ignore rounding noise. The amount is only ever raised: 2 at 5.00
    // turns 9.00 into 10.00, but 12.00 stays.
    if (champs::centimes_arrondis(v(l.PUNET) * qte) > champs::centimes_arrondis(v(l.MONTANT)))
        l.MONTANT = arrondi2(v(l.PUNET) * qte);
}

// Call it after repare_ligne_corps, which can change the amount tested here. A line with a
// quantity but no price is kept.
bool ligne_corps_gardee(const ligne_corps &l)
{
    // The absolute value applies the limit to negative amounts too; an amount equal to the limit
    // passes.
    if (std::fabs(v(l.MONTANT)) > montant_ligne_maxi)
        return false;
    return !(v(l.QTE) == 0 && v(l.PUNET) == 0);
}

// --- Export -----------------------------------------------------------------------

const QStringList &colonnes_export_corps()
{
    // The order must match the `champs` array in csv_export_corps, which fills the cells by
    // position.
    static const QStringList c = {
        QStringLiteral("ID_BATCH"),  QStringLiteral("ID_Page"),  QStringLiteral("ID_ligne"),
        QStringLiteral("REF_FOURNISSEUR"), QStringLiteral("REF_PIECE"), QStringLiteral("DATE_PIECE"),
        QStringLiteral("REF"),       QStringLiteral("CODEBAR"),  QStringLiteral("LIBELLE"),
        QStringLiteral("QTE"),       QStringLiteral("PUNET"),    QStringLiteral("MONTANT"),
        QStringLiteral("CODE_TVA"),  QStringLiteral("TAUX_TVA"),
    };
    return c;
}

// The batch number takes six digits and the page five: batch 12, page 3 gives
// "BATCH00001200003CORPS FACTURES.CSV".
QString nom_export_corps(int id_batch, int derniere_page)
{
    return QStringLiteral("BATCH") + entier_zeros(id_batch, 6) + entier_zeros(derniere_page, 5) +
           QStringLiteral("CORPS FACTURES.CSV");
}

QByteArray csv_export_corps(const QVector<ligne_export_corps> &lignes)
{
    QString t;
    const QString fin = QStringLiteral("\r\n");
    // Every cell, the last included, is followed by a semicolon, in the header as in the rows.
    for (const QString &c : colonnes_export_corps())
        t += c + u';';
    t += fin;
    for (const ligne_export_corps &l : lignes) {
        // One entry per name in colonnes_export_corps, in the same order. An invalid date gives an
        // empty cell, so the columns after it don't shift.
        const QString champs[] = {
            QString::number(l.ID_BATCH),
            QString::number(l.ID_Page),
            QString::number(l.ID_ligne),
            texte_csv(l.REF_FOURNISSEUR),
            texte_csv(l.REF_PIECE),
            l.DATE_PIECE.isValid() ? l.DATE_PIECE.toString(QStringLiteral("dd/MM/yyyy")) : QString(),
            texte_csv(l.REF),
            texte_csv(l.CODEBAR),
            texte_csv(l.LIBELLE),
            nombre_csv(l.QTE),
            nombre_csv(l.PUNET),
            nombre_csv(l.MONTANT),
            texte_csv(l.CODE_TVA),
            nombre_csv(l.TAUX_TVA),
        };
        for (const QString &c : champs)
            t += c + u';';
        t += fin;
    }
    return t.toUtf8();
}

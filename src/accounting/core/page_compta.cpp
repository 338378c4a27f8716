/*
 * Turns a row of named values into a page and holds the arithmetic and account tests applied to
 * it. Amounts become cents during the reading, so the totals, the gap and the balance test are
 * built on one another as exact integer sums. No state is kept apart from the constant column
 * list.
 */
#include "page_compta.h"

#include "Utools_dates.h"

centimes total_hors_taxes(const page_compta& p)
{
    return p.Total_HT + p.Total_accessoire1 + p.Total_accessoire2;
}

centimes total_taxes(const page_compta& p)
{
    return p.Total_TVA + p.Total_accessoire3;
}

centimes ecart_page(const page_compta& p)
{
    // Positive when the parts fall short of the total: 120.00 including tax against 100.00 plus
    // 19.00 of VAT gives 100 cents. A credit note with all its amounts negative balances in the
    // same way.
    return p.Total_TTC - total_hors_taxes(p) - total_taxes(p);
}

bool page_equilibree(const page_compta& p)
{
    return ecart_page(p) == 0;
}

bool faute_totaux(const page_compta& p)
{
    // The two zero tests are needed because a page whose amounts are all 0 has no gap and would
    // pass as balanced.
    return p.Total_TTC == 0 || total_hors_taxes(p) == 0 || !page_equilibree(p);
}

bool est_compte_client(const QString& compte)
{
    const QString c = compte.trimmed();
    // The comparison is case-sensitive, so a lower-case "c" does not make a customer account. An
    // empty account falls on the supplier side.
    return c.startsWith(u'C') || c.startsWith(QLatin1String("41")) || c.startsWith(QLatin1String("01"));
}

bool est_doublon(const page_compta& p)
{
    // The mark is searched anywhere in the text, so words before or after it do not matter.
    return p.REF_COMPTA.contains(QLatin1String("Doublon"));
}

QDate lit_date(const QVariant& v)
{
    return date_colonne(v);
}

const QStringList& colonnes_page_compta()
{
    // Built on the first call and then shared. These names must stay in step with those read in
    // lit_page_compta: a column added there and not here could be left out of a query built from
    // this list.
    static const QStringList colonnes = {
        QStringLiteral("ID_BATCH"),          QStringLiteral("Page_BATCH"),        QStringLiteral("REF_fournisseur"),
        QStringLiteral("Nom_fournisseur"),   QStringLiteral("REF_document"),      QStringLiteral("Date_document"),
        QStringLiteral("Total_HT"),          QStringLiteral("Total_accessoire1"), QStringLiteral("Total_accessoire2"),
        QStringLiteral("Total_accessoire3"), QStringLiteral("Total_TVA"),         QStringLiteral("Total_TTC"),
        QStringLiteral("option1"),           QStringLiteral("CPTE_HT"),           QStringLiteral("CPTE_AC1"),
        QStringLiteral("CPTE_AC2"),          QStringLiteral("CPTE_TTC"),          QStringLiteral("autorise_compta"),
        QStringLiteral("OK_export_cpta"),    QStringLiteral("Page_document"),     QStringLiteral("REF_COMPTA"),
        QStringLiteral("nbre_erreur_cpta"),  QStringLiteral("traitee")};
    return colonnes;
}

page_compta lit_page_compta(const lecteur_champ& champ)
{
    auto texte = [&](const char* nom) {
        const QVariant v = champ(QString::fromLatin1(nom));
        return v.isNull() ? QString() : v.toString();
    };
    // Text that is not a whole number reads as 0, so a caller cannot tell it from a stored 0.
    auto entier = [&](const char* nom) {
        const QVariant v = champ(QString::fromLatin1(nom));
        bool ok = false;
        const int i = v.toInt(&ok);
        return ok ? i : 0;
    };
    // Goes through the QVariant overload, which also accepts a decimal comma: the text "12,5"
    // gives 1250 cents.
    auto montant = [&](const char* nom) { return en_centimes(champ(QString::fromLatin1(nom))); };

    page_compta p;
    p.ID_BATCH = entier("ID_BATCH");
    p.Page_BATCH = entier("Page_BATCH");
    p.REF_fournisseur = texte("REF_fournisseur");
    p.Nom_fournisseur = texte("Nom_fournisseur");
    p.REF_document = texte("REF_document");
    p.Date_document = lit_date(champ(QStringLiteral("Date_document")));
    p.Total_HT = montant("Total_HT");
    p.Total_accessoire1 = montant("Total_accessoire1");
    p.Total_accessoire2 = montant("Total_accessoire2");
    p.Total_accessoire3 = montant("Total_accessoire3");
    p.Total_TVA = montant("Total_TVA");
    p.Total_TTC = montant("Total_TTC");
    p.option1 = texte("option1");
    p.CPTE_HT = texte("CPTE_HT");
    p.CPTE_AC1 = texte("CPTE_AC1");
    p.CPTE_AC2 = texte("CPTE_AC2");
    p.CPTE_TTC = texte("CPTE_TTC");
    p.autorise_compta = texte("autorise_compta");
    p.OK_export_cpta = texte("OK_export_cpta");
    p.Page_document = entier("Page_document");
    p.REF_COMPTA = texte("REF_COMPTA");
    p.nbre_erreur_cpta = entier("nbre_erreur_cpta");
    p.traitee = entier("traitee");
    return p;
}

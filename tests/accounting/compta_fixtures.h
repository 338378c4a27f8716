// Small builders shared by the accounting tests: a company with every
// setting the generation needs, pages of each kind, a chart, and a compact
// text of an entry table that a test can compare in one go.
#pragma once

#include "ecritures.h"
#include "generation_ecritures.h"
#include "page_compta.h"
#include "societe_compta.h"

#include <QRandomGenerator>
#include <QStringList>

// PER_DEBUT and PER_FIN take in the whole of 2024, so the dates of page_achat and the April dates
// that page_au_hasard may give both fall within them.
inline societe_compta societe_test()
{
    societe_compta s;
    s.RAISON_SOC = QStringLiteral("CABINET TEST");
    s.SIRET = QStringLiteral("73282932000074");
    s.PER_DEBUT = QStringLiteral("01/01/2024");
    s.PER_FIN = QStringLiteral("31/12/2024");
    // Unlike CODE_JOVTE, this code has a blank on each side, so a test comparing journal codes
    // must reckon with it.
    s.CODE_JO = QStringLiteral(" HA ");
    s.CODE_JOVTE = QStringLiteral("VT");
    s.CPTE_TVA_VTE1 = QStringLiteral("445711");
    s.CPTE_TVA_VTE2 = QStringLiteral("445712");
    s.CPTE_TVA_ACH = QStringLiteral("445660");
    s.CPTE_TVA_IMO = QStringLiteral("445620");
    s.TX_TVA_01 = 20.0;
    s.TX_TVA_02 = 5.5;
    s.RENS_16 = QStringLiteral("AB");
    return s;
}

// The April dates of page_au_hasard fall outside this period, while 15 March from page_achat falls
// inside it.
inline periode_generation periode_mars()
{
    return {QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024")};
}

// A purchase invoice of DUPONT SA: 100 + 20 = 120 on 6060000000.
inline page_compta page_achat(int batch = 12, int page = 3)
{
    page_compta p;
    p.ID_BATCH = batch;
    p.Page_BATCH = page;
    p.REF_fournisseur = QStringLiteral("38012986600021");
    p.Nom_fournisseur = QStringLiteral("DUPONT SA");
    p.REF_document = QStringLiteral("F123");
    p.Date_document = QDate(2024, 3, 15);
    // Amounts are whole cents: 10000 + 2000 = 12000 stands for 100.00 + 20.00 = 120.00.
    p.Total_HT = 10000;
    p.Total_TVA = 2000;
    p.Total_TTC = 12000;
    p.option1 = QStringLiteral("FA");
    p.CPTE_HT = QStringLiteral("6060000000");
    p.CPTE_TTC = QStringLiteral("FDUPONT000");
    p.autorise_compta = QStringLiteral("O");
    p.OK_export_cpta = QStringLiteral("N");
    return p;
}

// A sales invoice to the customer DUPONT: 100 + 20 = 120 on 7060000000.
inline page_compta page_vente(int batch = 20, int page = 1)
{
    // Starting from page_achat keeps the date, amounts, type and flags the same, so a change there
    // also changes the sales page.
    page_compta p = page_achat(batch, page);
    // This is the SIRET of societe_test, where page_achat has another number; keep the two equal
    // if either is changed.
    p.REF_fournisseur = QStringLiteral("73282932000074");
    p.Nom_fournisseur = QStringLiteral("DUPONT CLIENT");
    p.REF_document = QStringLiteral("V0042");
    p.CPTE_HT = QStringLiteral("7060000000");
    p.CPTE_TTC = QStringLiteral("CDUPONT000");
    return p;
}

// The VAT accounts have ten characters here and six in societe_test: 445660 there is 4456600000
// here. The chart has no account starting with 445712 or 445620, nor the 7061, 7070 and 2183
// accounts of page_au_hasard.
inline plan_memoire plan_test()
{
    plan_memoire plan;
    plan.ajoute(QStringLiteral("6060000000"), QStringLiteral("Achats non stockés"));
    plan.ajoute(QStringLiteral("FDUPONT000"), QStringLiteral("Dupont SA"));
    plan.ajoute(QStringLiteral("CDUPONT000"), QStringLiteral("Dupont client"));
    plan.ajoute(QStringLiteral("7060000000"), QStringLiteral("Prestations de services"));
    plan.ajoute(QStringLiteral("4456600000"), QStringLiteral("TVA déductible"));
    plan.ajoute(QStringLiteral("4457110000"), QStringLiteral("TVA collectée 20%"));
    return plan;
}

// One line per entry: lip JO COMPTE COMPTE_NUM D|C amount nbre_ligne Erreur Lib_cpte.
inline QString resume_ligne(const ligne_ecriture& l)
{
    // A row with both amounts set, or neither, gets "?" and shows both, so it can't pass for a
    // plain debit or credit in a comparison.
    QString sens;
    if (l.DEBIT != 0 && l.CREDIT == 0)
        sens = QStringLiteral("D ") + texte_point(l.DEBIT);
    else if (l.CREDIT != 0 && l.DEBIT == 0)
        sens = QStringLiteral("C ") + texte_point(l.CREDIT);
    else
        sens = QStringLiteral("? ") + texte_point(l.DEBIT) + u'/' + texte_point(l.CREDIT);
    // Empty accounts become "-" to keep the fields in their places. The account name goes in last,
    // so no later arg call can take a "%" in it for a marker. Trimming drops the blank left by an
    // empty name.
    return QStringLiteral("%1 %2 %3 %4 %5 n%6 e%7 %8")
        .arg(l.lip)
        .arg(l.JO, l.COMPTE.isEmpty() ? QStringLiteral("-") : l.COMPTE,
             l.COMPTE_NUM.isEmpty() ? QStringLiteral("-") : l.COMPTE_NUM, sens)
        .arg(l.nbre_ligne)
        .arg(l.Erreur)
        .arg(l.Lib_cpte)
        .trimmed();
}

inline QStringList resume_table(const table_ecritures& t)
{
    QStringList r;
    for (const ligne_ecriture& l : t)
        r << resume_ligne(l);
    return r;
}

// A page of a random kind: purchase, sale, credit note, two rates, TVA 2,
// fixed asset, exempt amount, empty accounts, odd signs, unbalanced totals.
inline page_compta page_au_hasard(QRandomGenerator& g, int batch, int page)
{
    // A seed gives the same pages only while the draws keep their number and order, so an added
    // draw changes what follows it.
    page_compta p = g.bounded(2) ? page_achat(batch, page) : page_vente(batch, page);
    // One time in eight, half of maxi is taken off: montant(200000) gives 0 to 199999, or else
    // -100000 to 99999.
    auto montant = [&g](int maxi) { return centimes(g.bounded(maxi)) - (g.bounded(8) == 0 ? maxi / 2 : 0); };
    p.Total_HT = montant(200000);
    p.Total_accessoire1 = g.bounded(3) == 0 ? montant(50000) : 0;
    p.Total_accessoire2 = g.bounded(4) == 0 ? montant(30000) : 0;
    p.Total_accessoire3 = g.bounded(6) == 0 ? montant(3000) : 0;
    // The first case puts the tax up to two cents off the computed one, since bounded(5) - 2 runs
    // from -2 to 2. The last draws a tax unrelated to the amounts.
    switch (g.bounded(4)) {
    case 0: p.Total_TVA = part_taux(p.Total_HT, 20.0) + part_taux(p.Total_accessoire1, 5.5) + g.bounded(5) - 2; break;
    case 1: p.Total_TVA = part_taux(p.Total_HT, 5.5); break;
    case 2: p.Total_TVA = 0; break;
    default: p.Total_TVA = montant(40000); break;
    }
    // The total is taken from the amounts just drawn, so the page balances until the next step
    // adds 1 to 499 cents to one page in ten.
    p.Total_TTC = total_hors_taxes(p) + total_taxes(p);
    if (g.bounded(10) == 0)
        p.Total_TTC += g.bounded(1, 500);
    // All signs turn together after the total is set, so a balanced page stays balanced.
    if (g.bounded(4) == 0) {
        p.Total_HT = -p.Total_HT;
        p.Total_accessoire1 = -p.Total_accessoire1;
        p.Total_accessoire2 = -p.Total_accessoire2;
        p.Total_accessoire3 = -p.Total_accessoire3;
        p.Total_TVA = -p.Total_TVA;
        p.Total_TTC = -p.Total_TTC;
    }
    // The account is drawn apart from its amount, so an amount may lack an account and an account
    // may have no amount.
    p.CPTE_AC1 = g.bounded(3) ? QStringLiteral("7061000000") : QString();
    p.CPTE_AC2 = g.bounded(3) ? QStringLiteral("7070000000") : QString();
    if (g.bounded(5) == 0)
        p.CPTE_HT = QStringLiteral("2183000000");
    if (g.bounded(12) == 0)
        p.REF_COMPTA = QStringLiteral("Doublon 1/1");
    if (g.bounded(12) == 0)
        p.Date_document = QDate(2024, 4, 1 + int(g.bounded(20)));
    // The type replaces the "FA" of the builders and is independent of the signs: "AV" may come
    // with positive amounts.
    const QString types[] = {"FA", "AV", "IMMO", "NO EXP"};
    p.option1 = types[g.bounded(4)];
    return p;
}

// Small builders shared by the accounting tests: a company with every
// setting the generation needs, pages of each kind, a chart, and a compact
// text of an entry table that a test can compare in one go.
#pragma once

#include "ecritures.h"
#include "generation_ecritures.h"
#include "page_compta.h"
#include "societe_compta.h"

#include <QStringList>

inline societe_compta societe_test()
{
    societe_compta s;
    s.RAISON_SOC = QStringLiteral("CABINET TEST");
    s.SIRET = QStringLiteral("73282932000074");
    s.PER_DEBUT = QStringLiteral("01/01/2024");
    s.PER_FIN = QStringLiteral("31/12/2024");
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
    page_compta p = page_achat(batch, page);
    p.REF_fournisseur = QStringLiteral("73282932000074");
    p.Nom_fournisseur = QStringLiteral("DUPONT CLIENT");
    p.REF_document = QStringLiteral("V0042");
    p.CPTE_HT = QStringLiteral("7060000000");
    p.CPTE_TTC = QStringLiteral("CDUPONT000");
    return p;
}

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
    QString sens;
    if (l.DEBIT != 0 && l.CREDIT == 0)
        sens = QStringLiteral("D ") + texte_point(l.DEBIT);
    else if (l.CREDIT != 0 && l.DEBIT == 0)
        sens = QStringLiteral("C ") + texte_point(l.CREDIT);
    else
        sens = QStringLiteral("? ") + texte_point(l.DEBIT) + u'/' + texte_point(l.CREDIT);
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

/*
 * Works out what the review grid shows for one page, from the page and the window's settings
 * alone. Each check can only add a mark, so one page may carry both an entry fault and a VAT
 * fault, while the journal and the document kind are worked out whatever the faults.
 */
#include "marques_revue.h"

#include "montant.h"

bool document_de_la_societe(const page_compta& p, const QString& siret)
{
    // An empty or blank SIRET must match nothing, otherwise a page without an identifier would
    // count as issued by the company.
    const QString propre = siret.left(9);
    return !propre.trimmed().isEmpty() && p.REF_fournisseur.left(9) == propre;
}

champs_revue champs_calcules_revue(const page_compta& p, const contexte_revue& ctx)
{
    champs_revue c;
    const bool faute_montants = faute_totaux(p);
    bool faute_saisie = p.REF_fournisseur.trimmed().isEmpty() || p.REF_document.trimmed().isEmpty()
                        || !p.Date_document.isValid();
    // A page marked "N" leaves here with every field empty, journal and kind included, even when
    // its totals are faulty.
    if (p.autorise_compta.trimmed() == QLatin1String("N"))
        return c;

    if (faute_montants) {
        c.Erreur_tva = QStringLiteral("#");
        c.erreur = QStringLiteral("X");
    }
    const QString cpte_ht = p.CPTE_HT.trimmed();
    if (cpte_ht.isEmpty() || p.CPTE_TTC.trimmed().isEmpty())
        faute_saisie = true;
    if (faute_saisie) {
        c.Erreur_saisie = QStringLiteral("#");
        c.erreur = QStringLiteral("X");
    }
    const bool doublon = est_doublon(p);
    if (doublon) {
        c.Erreur_saisie = QStringLiteral("#");
        c.erreur = QStringLiteral("X");
    }

    const bool client = est_compte_client(p.CPTE_TTC) || document_de_la_societe(p, ctx.xysiret);
    const bool vente = cpte_ht.startsWith(u'7');
    c.JO = ctx.xjoachat;
    if (client)
        c.JO = vente ? ctx.xjovte : QStringLiteral("??");
    else if (vente)
        c.JO = QStringLiteral("??");

    c.TP = p.Total_TTC < 0 ? QStringLiteral("A") : QStringLiteral("F");

    // Sales VAT that matches neither the two rates nor the second rate on
    // the whole amount.
    const centimes tva = total_taxes(p);
    if (!doublon && !faute_montants && est_compte_client(p.CPTE_TTC) && vente && tva != 0) {
        const centimes part1 = part_taux(p.Total_HT, ctx.ytxtva1);
        const centimes part2 = part_taux(p.Total_accessoire1, ctx.ytxtva2);
        const centimes second = part_taux(p.Total_HT, ctx.ytxtva2);
        // Two cents of rounding are allowed. With rates 20 and 10, 100.00 and 50.00 before tax
        // expect 25.00 of VAT: 25.02 passes, 25.03 is marked because it is also far from 10.00,
        // the second rate on the first amount.
        if (valeur_absolue(tva - part1 - part2) > 2 && valeur_absolue(tva - second) > 2) {
            c.Erreur_saisie = QStringLiteral("#");
            c.Erreur_tva = QStringLiteral("tva");
            c.erreur = QStringLiteral("X");
        }
    }
    return c;
}

#include "annexes.h"

#include "Utools_identifiants.h"
#include "marques_revue.h"

QString date_texte_annexe(const page_compta& p)
{
    return p.Date_document.isValid() ? p.Date_document.toString(QStringLiteral("dd/MM/yyyy")) : QString();
}

bool fiche_tiers_existe(const QString& identifiant, const recherche_carte& exacte, const recherche_carte& debut)
{
    if (identifiant.isEmpty())
        return false;
    if (exacte(identifiant))
        return true;
    if (identifiant.size() == 14 && siret_valide(identifiant))
        return exacte(identifiant.left(9));
    if (identifiant.size() == 9 && siren_valide(identifiant))
        return debut(identifiant);
    return false;
}

bool est_annexe(const page_compta& d, const page_compta& n, const QString& siret,
                const std::function<bool(const QString&)>& fiche)
{
    const bool autorisee = n.autorise_compta == QLatin1String("O");
    const bool autre_tiers = n.REF_fournisseur != d.REF_fournisseur;
    // A page kept out of the accounting that carries another identifier
    // belongs to the document.
    if (!autorisee && autre_tiers)
        return true;
    // No total, nothing before tax, or totals that do not add up: not an
    // invoice of its own.
    bool a = faute_totaux(n);
    if (!a && n.CPTE_TTC.isEmpty())
        a = true;
    if (autre_tiers) {
        // A page of another known supplier is a document of its own, except
        // around the company's own invoices.
        if (!document_de_la_societe(d, siret) && fiche(n.REF_fournisseur))
            a = false;
    } else {
        const QString date_n = date_texte_annexe(n);
        if (date_n == date_texte_annexe(d)) {
            // Same supplier and date with another number: another invoice.
            if (!n.REF_document.isEmpty() && n.REF_document != d.REF_document)
                a = false;
        } else if (date_n.trimmed().size() >= 8) {
            a = !autorisee;
        }
    }
    return a;
}

QVector<page_compta> collecte_annexes(const page_compta& d, const QHash<int, page_compta>& voisins,
                                      const QString& siret, const std::function<bool(const QString&)>& fiche)
{
    QVector<page_compta> r;
    for (int sens : {-1, 1}) {
        for (int k = 1; k <= 5; ++k) {
            const auto it = voisins.constFind(d.Page_BATCH + sens * k);
            if (it == voisins.constEnd() || !est_annexe(d, it.value(), siret, fiche))
                break;
            r.append(it.value());
        }
    }
    return r;
}

QVector<int> pages_bande_annexes(const QVector<page_compta>& annexes, int page)
{
    QVector<int> r;
    if (annexes.size() == 2 && annexes.last().Page_BATCH == page + 1) {
        r.append(page + 1);
        return r;
    }
    for (const page_compta& a : annexes)
        r.append(a.Page_BATCH);
    return r;
}

/*
 * Looks up account labels and supplier cards through prepared parameters, each on the connection
 * named by the caller. A label goes from the query into a memory table on first demand and is
 * served from there afterwards; the cards are gathered in one pass over the pages. Both paths stop
 * with an exception as soon as a query fails to open.
 */
#include "lectures_generation.h"

#include "dataset.h"
#include "memtable.h"

#include <QSet>

plan_dossier::plan_dossier(const QString& connexion) : q_(std::make_unique<Query>())
{
    q_->setConnectionName(connexion);
    q_->setSql(QStringLiteral("select Libelle from Plan_comptable2014 where Compte = :Compte"));
}

plan_dossier::~plan_dossier() = default;

bool plan_dossier::libelle(const QString& compte, QString& libelle) const
{
    auto it = lus_.constFind(compte);
    if (it == lus_.cend()) {
        q_->setParam(QStringLiteral("Compte"), compte);
        if (!q_->open())
            throw erreur_donnees(QStringLiteral("Plan comptable illisible : ") + q_->lastError());
        // An absent account is remembered too, as {false, ""}, while a NULL label counts as found
        // with an empty text. A failed read throws before the insert, so the next call asks again.
        std::pair<bool, QString> lu{false, QString()};
        if (!q_->eof()) {
            const QVariant v = q_->fieldByName(QStringLiteral("Libelle")).value();
            lu = {true, v.isNull() ? QString() : v.toString()};
        }
        q_->close();
        it = lus_.insert(compte, lu);
    }
    if (!it->first)
        return false;
    libelle = it->second;
    return true;
}

fiches_memoire lit_fiches_immobilisations(const QString& connexion, const QVector<page_compta>& pages)
{
    fiches_memoire fiches;
    Query q;
    q.setConnectionName(connexion);
    q.setSql(QStringLiteral("select ACC1_immo, ACC1_seuil_immo, ACC1_immo2, ACC1_seuil_immo2, ACC1_immo3, "
                            "ACC1_seuil_immo3 from parametres_fournisseurs where Identification = :Identification"));
    QSet<QString> vus;
    for (const page_compta& p : pages) {
        const QString id = p.REF_fournisseur;
        if (id.trimmed().isEmpty() || vus.contains(id))
            continue;
        // Seen identifiers and stored cards keep the untrimmed spelling; only the query trims.
        // "F1" and " F1" thus cost two reads, and each finds its card.
        vus.insert(id);
        q.setParam(QStringLiteral("Identification"), id.trimmed());
        if (!q.open())
            throw erreur_donnees(QStringLiteral("Fiches tiers illisibles : ") + q.lastError());
        if (!q.eof())
            fiches.ajoute(id, lit_fiche_immo([&q](const QString& nom) { return q.fieldByName(nom).value(); }));
        q.close();
    }
    return fiches;
}

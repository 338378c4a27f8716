// What the entry generation reads of the dossier besides its pages: the
// chart labels of the accounts it books and the fixed-asset pairs of the
// supplier cards of its pages. Both are read with bound queries, one row by
// its key at a time, and only for what the run needs; a failed read raises
// erreur_donnees, so that a run never goes on as if a card had no
// threshold or an account no label.
#pragma once

#include "generation_ecritures.h"
#include "page_compta.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <memory>

class Query;

// The chart of the dossier, each account looked up once by its key.
class plan_dossier : public plan_libelles
{
public:
    explicit plan_dossier(const QString& connexion);
    ~plan_dossier() override;
    // Raises erreur_donnees when the chart cannot be read.
    bool libelle(const QString& compte, QString& libelle) const override;

private:
    std::unique_ptr<Query> q_;
    mutable QHash<QString, std::pair<bool, QString>> lus_;
};

// The fixed-asset pairs of the cards whose `Identification` is the
// identifier of one of the pages. Raises erreur_donnees on a read error.
fiches_memoire lit_fiches_immobilisations(const QString& connexion, const QVector<page_compta>& pages);

// The supplier cards and the company directory as the page analysis of an
// OCR window sees them: the card frame's table `UniTablefournisseur`
// (parametres_fournisseurs) and the data module's directory `table_siret`.
// A lookup by value is one bound SELECT on the dossier connection; the card
// table is then positioned on the card found by its key, so that the zone
// template and the body model read that card afterwards.
#pragma once

#include "corps_facture.h"
#include "sources_fournisseurs.h"

#include <QString>
#include <QVariantList>

#include <functional>
#include <optional>

class MemTable;
class Query;
class Table;
class TCadrefournisseurs;

// The cards of the window's card table.
class cartes_table : public source_fournisseurs
{
public:
    // `table` is the card frame's table; `erreurs` receives the reason of a
    // card that could not be saved (the error log of the window).
    explicit cartes_table(Table* table, std::function<void(const QString&)> erreurs = {})
        : table_(table), erreurs_(std::move(erreurs))
    {
    }

    void annule_edition() override;
    std::optional<carte_fournisseur> carte(const QString& colonne, const QString& valeur) override;
    std::optional<carte_fournisseur> carte_commencant(const QString& debut) override;
    void parcourt(const std::function<bool(const carte_fournisseur&)>& f) override;
    bool ajoute(const QString& identification, const QString& raison_sociale, QString* erreur = nullptr) override;
    std::optional<carte_fournisseur> courante() override;

private:
    bool ouvre();
    // Positions the table on the card `identification` and reads it.
    std::optional<carte_fournisseur> place(const QString& identification);
    // The first Identification of `sql` (one bound value), empty when none.
    std::optional<QString> premiere_identification(const QString& sql, const QString& valeur);
    QString ordre() const;

    Table* table_;
    std::function<void(const QString&)> erreurs_;
};

// The entries of the company directory (columns Libelle and Code), in the
// order they were loaded. An empty code, or an empty beginning, finds
// nothing, so that a damaged line of the directory file never matches every
// identifier.
class annuaire_table : public source_annuaire
{
public:
    explicit annuaire_table(MemTable* table) : table_(table) {}
    std::optional<entree_annuaire> code(const QString& code) override;
    std::optional<entree_annuaire> code_commencant(const QString& debut) override;

private:
    std::optional<entree_annuaire> cherche(const QString& condition, const QVariantList& valeurs);
    MemTable* table_;
};

// The column models through the card frame: its queries on
// `parametres_colonnes` (values bound) and its card table for the card's
// keywords and limits. A save updates the card and replaces its column rows
// in one transaction of the dossier connection; on a failure nothing is
// changed and the card table is read again.
class modeles_cadre : public source_modeles_corps
{
public:
    explicit modeles_cadre(TCadrefournisseurs* cadre) : cadre_(cadre) {}
    bool colonnes(const QString& id_fournisseur, QVector<colonne_corps>& resultat,
                  QString* erreur = nullptr) override;
    bool enregistre(const QString& id_fournisseur, const modele_carte& valeurs,
                    const QVector<colonne_corps>& colonnes, QString* erreur = nullptr) override;

private:
    TCadrefournisseurs* cadre_;
};

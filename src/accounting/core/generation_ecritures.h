// The entry generation: the pages of the review grid, in display order,
// become one piece each in the entry table, a counterpart line on the
// customer or supplier account for the amount including tax, then one line
// per amount before tax and per VAT amount.
//
// Nothing here shows anything: the progress goes to an observer that may ask
// to stop, and the messages the window shows are returned as texts.
#pragma once

#include "ecritures.h"
#include "montant.h"
#include "page_compta.h"
#include "societe_compta.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

// Suspense accounts and error marks of the generated lines.
inline constexpr const char* compte_attente_vente = "7999999999";
inline constexpr const char* compte_attente_tva_vente = "4457999999";
inline constexpr const char* marque_piece_non_equilibree = "#PIECE NON EQUILIBREE#";
inline constexpr const char* marque_tva_vente_non_conforme = "#TVA SUR VTE NON CONFORME#";
inline constexpr const char* marque_compte_exo_vide = "#NUM CPTE TOTAL HT EXO VIDE#";

// The chart of accounts as the generation reads it: the label of an account.
class plan_libelles
{
public:
    virtual ~plan_libelles() = default;
    // True and the label when the account is in the chart.
    virtual bool libelle(const QString& compte, QString& libelle) const = 0;
};

// An in-memory copy of the chart (`Compte` → `Libelle`).
class plan_memoire : public plan_libelles
{
public:
    void ajoute(const QString& compte, const QString& libelle) { m_plan.insert(compte, libelle); }
    void vide() { m_plan.clear(); }
    int size() const { return int(m_plan.size()); }
    bool libelle(const QString& compte, QString& libelle) const override;

private:
    QHash<QString, QString> m_plan;
};

// The three fixed-asset accounts of a supplier card and their thresholds.
struct fiche_immo {
    QString ACC1_immo;
    centimes ACC1_seuil_immo = 0;
    QString ACC1_immo2;
    centimes ACC1_seuil_immo2 = 0;
    QString ACC1_immo3;
    centimes ACC1_seuil_immo3 = 0;
};

// The fixed-asset pairs of a card read from its named field values.
fiche_immo lit_fiche_immo(const lecteur_champ& champ);

// The supplier cards as the generation reads them, by `Identification`.
class fiches_immobilisations
{
public:
    virtual ~fiches_immobilisations() = default;
    // True and the card's fixed-asset pairs when a card has this identifier.
    virtual bool fiche(const QString& identification, fiche_immo& f) const = 0;
};

class fiches_memoire : public fiches_immobilisations
{
public:
    void ajoute(const QString& identification, const fiche_immo& f) { m_fiches.insert(identification, f); }
    bool fiche(const QString& identification, fiche_immo& f) const override;

private:
    QHash<QString, fiche_immo> m_fiches;
};

// Told after each row; returns false to stop the run (the cancel button).
class suivi_generation
{
public:
    virtual ~suivi_generation() = default;
    // index from 0, total rows, new lines so far.
    virtual bool avance(int index, int total, int nouvelles_lignes) = 0;
};

// The two progress texts of the run.
QString texte_enregistrements_traites(int numero, int total);
QString texte_nouvelles_ecritures(int nouvelles_lignes);

enum class fin_generation {
    reglages_refuses,  // a setting is missing: nothing was changed
    interrompue,       // stopped by the user: the table is empty
    terminee,
};

struct resultat_generation {
    fin_generation fin = fin_generation::terminee;
    QString message_reglages;   // the settings message when refused
    int nberror = 0;            // faults counted over the run
    int ynbdoublon = 0;         // rows passed over as duplicates
    int pieces = 0;
    int nouvelles_lignes = 0;
    int lignes_non_ventilees = 0;  // lines without a real account

    // True when the run ends with lines to show in the entries view.
    bool lignes_generees() const { return fin == fin_generation::terminee && nouvelles_lignes > 0; }
    // The messages the window shows at the end of the run, in order (each
    // in the alert message dialog).
    QStringList messages() const;
};

struct periode_generation {
    QString date_debut;  // dd/mm/yyyy
    QString date_fin;
};

// The run over the grid's data rows in display order. When a setting is
// missing the table is left as it was; otherwise it is emptied first and
// holds the run's lines (emptied again when the run is stopped).
resultat_generation generation_ecritures(const QVector<page_compta>& pages, const societe_compta& societe,
                                         const periode_generation& periode, const plan_libelles& plan,
                                         const fiches_immobilisations& fiches, table_ecritures& table,
                                         suivi_generation* suivi = nullptr);

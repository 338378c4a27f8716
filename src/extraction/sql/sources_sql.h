// The page analysis' sources over a dossier connection: the stored characters
// and ruling lines of a page, the company row, and the word corrections held
// by the data module's corrections table.
#pragma once

#include "corps_facture.h"
#include "sources_analyse.h"

#include <QString>

class Dataset;

// Characters of `Batch_numerisation_element` (read in ID_nbre order) and
// ruling lines of `Batch_numerisation_page_ligne` on a named connection.
class pages_sql : public source_page {
public:
    explicit pages_sql(QString connexion) : connexion_(std::move(connexion)) {}
    bool elements(int id_batch, int id_page, QVector<element_page> &resultat, QString *erreur = nullptr) override;
    bool regles(int id_batch, int id_page, QVector<regle_page> &resultat, QString *erreur = nullptr) override;

private:
    QString connexion_;
};

// The first row of `identification_societe`.
class societe_sql : public source_societe {
public:
    explicit societe_sql(QString connexion) : connexion_(std::move(connexion)) {}
    societe_analyse societe() override;

private:
    QString connexion_;
};

// The rows of a corrections table (Mot_a_corriger, Correction, Debut_ligne)
// in table order, read without moving its cursor.
class corrections_table : public source_corrections {
public:
    explicit corrections_table(Dataset *table) : table_(table) {}
    QVector<correction_ocr> corrections() override;

private:
    Dataset *table_;
};

// A date column value as DD/MM/YYYY: a date, or a text "YYYY-MM-DD…" or
// "DD/MM/YYYY"; empty otherwise.
QString date_colonne_en_texte(const QVariant &v);

// The body lines of `Batch_numerisation_page_detail` on a named connection:
// a page's lines replaced by one delete and one insert per line, prepared
// statements in one transaction (a savepoint inside the caller's).
class lignes_corps_sql : public source_lignes_corps {
public:
    explicit lignes_corps_sql(QString connexion) : connexion_(std::move(connexion)) {}
    bool remplace(int id_batch, int id_page, const QVector<ligne_corps> &lignes, QString *erreur = nullptr) override;

private:
    QString connexion_;
};

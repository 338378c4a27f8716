// The data module: owner of every database connection, of the dossier tables
// and queries, of the in-memory tables shared by several windows, of the
// folder paths and of the history and error logs.
#pragma once

#include <QObject>
#include <QString>

class Table;
class Query;
class MemTable;

class TDataModule1 : public QObject
{
    Q_OBJECT
public:
    // The program folder defaults to the folder of the executable.
    explicit TDataModule1(const QString& program_folder = QString(), QObject* parent = nullptr);
    ~TDataModule1() override;

    // Public fields, in the order of the original layout.
    QString chemin_prog;        // folder of the program file, always ending in "/"
    QString separation_string;  // quote character used when SQL text is assembled
    QString chemin_dossiers;
    QString chemin_scans;
    QString chemin_releve;
    QString chemin_batch;
    QString chemin_data;
    QString chemin_commun;
    QString chemin_sql;
    QString chemin_log;
    QString nom_dossier;
    QString uformat_date_sql;
    QString ID_date_debut;
    QString ID_date_fin;
    QString ID_critere;
    QString ID_code_tiers;
    QString ID_recherche_dans_doc;
    QString ID_Date_de_traitement_debut;
    QString fusername;
    QString dossierbatch;

    // Connection names of the four databases.
    static const QString UNconnection_dossier;
    static const QString UniConnection_commun;
    static const QString UniConnection_import;
    static const QString UniConnectionserveur;

    // Free-SQL objects, one per connection, and the bulk-change runner.
    Query* dossier_metadataquery = nullptr;
    Query* commun_metadataquery = nullptr;
    Query* import_metadataquery = nullptr;
    Query* UniSQL1 = nullptr;
    Query* UniQueryshowdatabases = nullptr;  // "show databases" on the server connection
    Query* UniSQLserveur = nullptr;

    // Dossier tables.
    Table* UniTable_societe = nullptr;           // identification_societe
    Table* UniTable_plan = nullptr;              // Plan_comptable2014, ordered by Compte
    Table* UniTable_planx = nullptr;             // Plan_comptable2014, ordered by Compte
    Table* UniTablebatchx = nullptr;             // Batch_numerisation
    Table* UniTablebatch_pagex = nullptr;        // Batch_numerisation_page, detail by ID_BATCH
    Table* UniTablebatch_page_lignex = nullptr;  // Batch_numerisation_page_ligne, by ID_BATCH and ID_Page
    Table* UniTableelementx = nullptr;           // Batch_numerisation_element
    Table* UniTabledetailx = nullptr;            // Batch_numerisation_page_detail, by ID_BATCH and ID_Page
    Table* UniTablefournisseur = nullptr;        // parametres_fournisseurs

    // Dossier queries with fixed SQL.
    Query* UniQueryAccelerateur = nullptr;
    Query* UniQuerycompte = nullptr;
    Query* UniQuerymaxdate = nullptr;
    Query* UniQueryadd_element = nullptr;
    Query* UniQuerydelete_element = nullptr;
    Query* UniQueryget_element = nullptr;
    Query* UniQuerycherchefourn = nullptr;
    Query* UniQuerydeleteplan = nullptr;
    Query* UniQuerydeletefournisseurs = nullptr;
    Query* UniQueryDate_import = nullptr;
    Query* UniQueryaddplan = nullptr;
    Query* UniSQLplan = nullptr;
    Query* UniQuerybatch_page = nullptr;   // read-only, text set at run time
    Query* UniQueryfournisseur = nullptr;  // text set by its users

    // Source-dossier tables of the imports.
    Table* UniTablefournisseur_import = nullptr;
    Table* UniTable_planimport = nullptr;
    Table* UniTablebatchimport = nullptr;
    Table* UniTablebatch_pageimport = nullptr;
    Table* UniTabledetailimport = nullptr;
    Table* UniTablebatch_page_ligneimport = nullptr;
    Table* UniTable_societeimport = nullptr;
    Table* UniTableelementimport = nullptr;
    Query* UniQueryget_elementimport = nullptr;

    // Catalogue tables.
    Table* UniTable_liste_dossiers = nullptr;     // liste_dossiers2023
    Table* UniTableoldliste_dossiers = nullptr;   // liste_dossiers

    // Closes the open dossier, first writing the pending error lines to the
    // error log.
    void dossier_base_disconnect();

    // History and error logs.
    void ecritev(const QString& st);
    void ecriteverreur(const QString& st);

    // ---- catalogue, in-memory tables, word corrections and document models ----
    // ---- end of catalogue ----

    // ---- dossier connection and upgrade, chart services, date checks ----
    // ---- end of dossier connection ----

    // Date text in the user's layout (DD/MM/YYYY) to "yyyy-mm-dd"; an empty
    // text when it is no date.
    QString udatetosql(const QString& xxdate) const;
    void reinit_societe();
    QString nom_scan(const QString& xfile);

    // Calculated field of the company row: its scan folder RENS_02 with a
    // final separator, or the separator alone when RENS_02 is empty.
    QString chemin_scan();

private:
    void cree_composants();
    void DataModuleCreate(const QString& program_folder);
    void DataModuleDestroy();
};

extern TDataModule1* DataModule1;

// The company row's scan folder as `chemin_scan` shows it.
QString calcule_chemin_scan(const QString& rens02);

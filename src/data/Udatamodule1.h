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

    // The options of a connection to a dossier or catalogue file. Another
    // workstation or run may hold the file for a moment (its opening, a page
    // being stored): a write waits up to 30 s for it rather than fail.
    static inline const QString options_fichier =
        QStringLiteral("QSQLITE_ENABLE_SHARED_CACHE;QSQLITE_BUSY_TIMEOUT=30000");

    // Free-SQL objects, one per connection, and the bulk-change runner
    // UniSQL1 on the dossier: its exec() runs a text of several statements,
    // its execAll() a list of bound statements, each in one transaction, all
    // or nothing (false and lastError() on failure).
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
    // In-memory tables shared by several windows for the whole run (see
    // memtable.h for their file layouts).
    MemTable* table_siret = nullptr;          // company directory, from "sirets.csv"
    MemTable* mem_plan_client = nullptr;      // customer accounts, by LONG descending
    MemTable* memtableplan = nullptr;         // accounts already seeded from the default chart
    MemTable* table_ecritures = nullptr;      // generated entry lines of the accounting side
    MemTable* dxMemfiltres = nullptr;         // word corrections, user copy "ocrfiltrex.dat"
    MemTable* dxMemfiltres_system = nullptr;  // word corrections, system copy "ocrfiltre.dat"
    MemTable* dxMemconfig = nullptr;          // document models, user copy "talvaneconfigx.dat", by Libelle
    MemTable* dxMemconfig_system = nullptr;   // document models, system copy "talvaneconfig.dat"

    // The dossier catalogue "base_systeme.db" of the common folder.
    // Database errors and file errors are raised as erreur_donnees
    // (memtable.h); a password that cannot be encrypted as erreur_crypto.
    //
    // (Re)opens the catalogue, creating the file and its tables when missing
    // and carrying the rows of the older table over; false when the
    // connection could not be closed first.
    bool coummun_base_connect();
    void commun_base_disconnect();
    // Runs constant SQL texts of the program on the catalogue: the three texts
    // are joined as lines; several statements run in one transaction, all or
    // nothing. Never pass a text built from a value: values are bound as
    // parameters by the tables and queries. Always true; errors are raised.
    bool commun_execsql(const QString& xstsql, const QString& xstsql1 = QString(), const QString& xstsql2 = QString());
    bool commun_TableExists(const QString& ATableName);
    int nombre_dossiers();
    // Location of the catalogue row whose name matches xnom once both are
    // accent-folded and upper-cased; that row's name goes to dossierbatch.
    // Empty when none matches.
    QString dossier_exist(const QString& xnom);
    // Records the opened dossier: the row of that name (without regard to
    // case) is updated, or a row is added; the password is stored encrypted.
    // The catalogue connection is closed afterwards.
    void memorise_dossier_catalogue(const QString& xnom, const QString& xemplacement, int xport,
                                    const QString& xuser, const QString& xmdp);

    // Word corrections and document models of the common folder. With
    // `initial`, the system copy is merged into the user copy, which is then
    // saved. A damaged file is raised as erreur_donnees and is never replaced.
    void charge_filtres(bool initial);
    void charge_config(bool initial);
    void sauve_filtres();
    void sauve_config();

private:
    void cree_tables_memoire();
    void cree_tables_catalogue();

public:
    // ---- end of catalogue ----

    // ---- dossier connection and upgrade, chart services, date checks ----
    // Raised by controle_compte when the typed text names no account of the
    // chart; what() is " Compte inexistant ".
    class erreur_compte : public std::runtime_error
    {
    public:
        erreur_compte();
    };

    // Opens the dossier `xnomdossier`: a database of that name on the server
    // `xemplacement` (port, user, password), or, when the location is an
    // absolute folder, the file location/xnomdossier.db (created when
    // missing). Creates the missing tables and columns, records the dossier in
    // the catalogue, loads the corrections and models, offers the default
    // chart and completes the company row. False after a failure that has
    // already been reported to the user.
    bool dossier_base_connect(const QString& xnomdossier, const QString& xemplacement, int xport,
                              const QString& xuser, const QString& xmdp);
    // Table and column tests read the database's structure, never its rows;
    // names are compared without regard to case.
    bool dossier_TableExists(const QString& ATableName);
    bool dossier_champsexists(const QString& ATableName, const QString& Afieldname);
    // Runs the texts (the second and third only when not empty) as one script:
    // its statements run in one transaction, all or nothing. Only for
    // constant texts of the program: values are never pasted into them.
    // Raises erreur_donnees (memtable.h) with the database's message when a
    // statement fails; answers True otherwise.
    bool dossier_execsql(const QString& xstsql, const QString& xstsql1 = QString(),
                         const QString& xstsql2 = QString());

    // The source dossier of the imports, opened like a dossier; its card table
    // gets the missing columns. False after a reported failure, and when the
    // source is the open dossier itself (refused before anything is read).
    bool import_base_connect(const QString& xnomimport, const QString& xemplacement, int xport,
                             const QString& xuser, const QString& xmdp);
    void import_base_disconnect();
    bool import_TableExists(const QString& ATableName);
    bool import_champsexists(const QString& ATableName, const QString& Afieldname);
    bool import_execsql(const QString& xstsql, const QString& xstsql1 = QString(),
                        const QString& xstsql2 = QString());

    // Chart of accounts: the default chart of a new dossier and the checks of
    // typed accounts and short codes.
    void chargeplan();
    bool existecpte(const QString& xcompte);
    QString charge_compte(const QString& xcompte);
    QString charge_accelerateur(const QString& xaccelerateur);
    // The 10-character account a typed text or short code stands for, its
    // label flashed to the user; raises erreur_compte when there is none.
    QString controle_compte(const QString& xcompte);
    // The same without messages and without raising: empty when none.
    QString controle_compte_silent(const QString& xcompte);

    // True when the date text lies in the work period of the company row;
    // with `verbose` the user is told why not.
    bool controle_date(const QString& xdate, const QString& xlib, bool verbose);
    // The OCR-read date completed (day, or day and month, from the batch's
    // latest document date or from the end of the work period) and brought
    // back to a real calendar day: DD/MM/YYYY, or empty when no valid date
    // can be made.
    QString maxdate(int xid_batch, const QString& debut_date);
    // A date of the company row (PER_DEBUT, PER_FIN, DEBUT_EXER, FIN_EXER,
    // ...) as the text DD/MM/YYYY; empty when it is not set, when the row has
    // no such column or when no dossier is open.
    QString texte_date_societe(const QString& colonne) const;

private:
    void cree_tables_dossier(const QString& xnomdossier, const QString& xemplacement, int xport,
                             const QString& xuser, const QString& xmdp);
    void ajoute_colonnes_manquantes();
    void ajoute_colonnes_import();
    void execute_script(const QString& connexion, const QString& fichier, bool moteur);
    bool execute_sql(const QString& connexion, const QString& xstsql, const QString& xstsql1,
                     const QString& xstsql2);
    void repare_comptes_courts();
    void charge_plan_defaut(const QStringList& lignes);

public:
    // ---- end of dossier connection ----

    // ---- customer allocation and indexing of pages ----
    // Gives the sales pages whose customer account is missing or generic the
    // account of the chart customer whose name is found in the page text,
    // fills the accounts of the company's own card into them and marks the
    // quotations among them. xID_BATCH: one batch, or 0 for every page still
    // waiting for accounting. xverbose 1 shows the closing message. Shows the
    // progress window; a cancelled run writes nothing. Every change is
    // written at the end in one transaction (all or nothing); a failed one
    // is reported, logged and added to liste_erreurs. Errors while reading
    // the chart or the pages are raised as erreur_donnees (memtable.h).
    void ventilation_clients_batch(int xverbose, int xID_BATCH);
    // Appends the word xcritere (upper-cased, blanks removed) once to the
    // index column ENTETE_COL of every page whose recognised text holds it.
    // Same progress window, cancel and transaction rules as above.
    void indexation_batch(const QString& xcritere, int xverbose);
    // The recognised text of one page, its first "COMPTOLR" (any case)
    // read as "COMPTOIR"; empty when the page has no characters. A read
    // error is raised as erreur_donnees.
    QString charge_elements_pour_recherche_fournisseur(int xID_BATCH, int xPage_BATCH);
    // ---- end of allocation ----

    // Date text in the user's layout (DD/MM/YYYY) to "yyyy-mm-dd". A text
    // that is no date (an empty one included) raises erreur_donnees: it never
    // becomes an empty SQL date.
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

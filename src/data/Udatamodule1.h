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

    // History and error logs.
    void ecritev(const QString& st);
    void ecriteverreur(const QString& st);

    // Date text in the user's layout (DD/MM/YYYY) to "yyyy-mm-dd"; an empty
    // text when it is no date.
    QString udatetosql(const QString& xxdate) const;
    void reinit_societe();
    QString nom_scan(const QString& xfile);

private:
    void DataModuleCreate(const QString& program_folder);
    void DataModuleDestroy();
};

extern TDataModule1* DataModule1;

/*
 * Builds the module that the rest of the program shares for its data: it creates the tables and
 * queries, fixes the folder paths, opens the catalogue and writes the logs. Construction runs in a
 * set order: components tied to connection names first, then in-memory tables, then paths, secret
 * phrase and catalogue. The log methods combine the folder chosen at start with the day's date and
 * the user name, and both end in the same append routine. The scan folder comes from one rule,
 * used by the calculated field of the company row and by the code that shortens file names.
 */
#include "Udatamodule1.h"

#include <QSet>
#include <cstdio>

#include "Utools.h"
#include "Utoolscrypt.h"
#include "dataset.h"
#include "memtable.h"

#include <QCoreApplication>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QSqlDatabase>

// The constructor leaves this pointer alone, so it stays null until the code that creates the
// module sets it. The destructor resets it.
TDataModule1* DataModule1 = nullptr;

// These names are the only link between a component and its database. They are built during static
// initialisation, so no TDataModule1 may be constructed from a static object of another source
// file.
const QString TDataModule1::UNconnection_dossier = QStringLiteral("UNconnection_dossier");
const QString TDataModule1::UniConnection_commun = QStringLiteral("UniConnection_commun");
const QString TDataModule1::UniConnection_import = QStringLiteral("UniConnection_import");
const QString TDataModule1::UniConnectionserveur = QStringLiteral("UniConnectionserveur");

namespace {

// Gives back a path to which a name can be appended directly. An empty text becomes "/", the root,
// so callers must pass a real folder.
QString avec_separateur(const QString& chemin)
{
    if (chemin.endsWith(QLatin1Char('/')))
        return chemin;
    return chemin + QLatin1Char('/');
}

// A folder that cannot be created keeps its path: the file operations that
// need it fail later, where they happen.
void cree_dossier(const QString& chemin)
{
    QDir().mkpath(chemin);
}

// One log line: "YYYYMMDD HHMM " + text + CR LF, appended to the file. A log
// that cannot be written (folder missing or read-only, full disk) is said on
// the standard error, once per log file and run, and the line is lost.
void ajoute_ligne(const QString& fichier, const QString& st)
{
    // Kept for the whole run and keyed by file path, so a failing history log does not silence the
    // first message about the error log.
    static QSet<QString> signales;
    QFile f(fichier);
    const QString ligne = date_du_jour() + QLatin1Char(' ') + heure_hhmm() + QLatin1Char(' ') + st
                          + QStringLiteral("\r\n");
    const QByteArray octets = ligne.toUtf8();
    // The order matters: a file that does not open is never written. The flush is part of the test
    // because QFile buffers its writes, and a full disk may show only when the buffer goes out.
    // Without the Text flag, CR LF reaches the file unchanged on every platform.
    const bool ecrit = f.open(QIODevice::WriteOnly | QIODevice::Append) && f.write(octets) == octets.size()
                       && f.flush();
    if (!ecrit && !signales.contains(fichier)) {
        signales.insert(fichier);
        std::fprintf(stderr, "TALVANE : journal %s impossible à écrire (%s)\n", qPrintable(fichier),
                     qPrintable(f.errorString()));
    }
}

} // namespace

// DataModuleCreate comes last because it opens the catalogue, by which time the component pointers
// are set. If it raises, the destructor body does not run, as for any C++ object whose constructor
// fails.
TDataModule1::TDataModule1(const QString& program_folder, QObject* parent) : QObject(parent)
{
    cree_composants();
    cree_tables_memoire();
    DataModuleCreate(program_folder);
}

// Runs before any connection is opened here, so each component receives a connection name rather
// than an open database. The two lambdas give the module as parent and set the object name.
void TDataModule1::cree_composants()
{
    auto table = [this](const QString& connexion, const QString& nom, const QString& objet) {
        auto* t = new Table(this);
        t->setObjectName(objet);
        t->setConnectionName(connexion);
        t->setTableName(nom);
        return t;
    };
    auto query = [this](const QString& connexion, const QString& objet, const QString& sql = QString()) {
        auto* q = new Query(this);
        q->setObjectName(objet);
        q->setConnectionName(connexion);
        // A query created without SQL stays blank until its user sets the text, as with
        // UniQuerybatch_page and UniQueryfournisseur.
        if (!sql.isEmpty())
            q->setSql(sql);
        return q;
    };
    const QString& d = UNconnection_dossier;
    const QString& i = UniConnection_import;
    const QString& c = UniConnection_commun;

    dossier_metadataquery = query(d, QStringLiteral("dossier_metadataquery"));
    commun_metadataquery = query(c, QStringLiteral("commun_metadataquery"));
    import_metadataquery = query(i, QStringLiteral("import_metadataquery"));
    UniSQL1 = query(d, QStringLiteral("UniSQL1"));
    UniQueryshowdatabases = query(UniConnectionserveur, QStringLiteral("UniQueryshowdatabases"),
                                  QStringLiteral("show databases"));
    UniSQLserveur = query(UniConnectionserveur, QStringLiteral("UniSQLserveur"));

    UniTable_societe = table(d, QStringLiteral("identification_societe"), QStringLiteral("UniTable_societe"));
    UniTable_societe->addCalculatedField(QStringLiteral("chemin_scan"));
    // Works on the dataset passed in, not on the member, and keeps at most 200 characters of the
    // result. A RENS_02 of "/srv/scans" gives "/srv/scans/".
    UniTable_societe->onCalcFields = [](Dataset& ds) {
        ds.fieldByName(QStringLiteral("chemin_scan"))
            .set(calcule_chemin_scan(ds.fieldByName(QStringLiteral("RENS_02")).asString()).left(200));
    };
    UniTable_plan = table(d, QStringLiteral("Plan_comptable2014"), QStringLiteral("UniTable_plan"));
    UniTable_plan->setOrderBy(QStringLiteral("Compte"));
    UniTable_planx = table(d, QStringLiteral("Plan_comptable2014"), QStringLiteral("UniTable_planx"));
    UniTable_planx->setOrderBy(QStringLiteral("Compte"));
    UniTablebatchx = table(d, QStringLiteral("Batch_numerisation"), QStringLiteral("UniTablebatchx"));
    UniTablebatch_pagex = table(d, QStringLiteral("Batch_numerisation_page"), QStringLiteral("UniTablebatch_pagex"));
    // The first list names the master's columns, the second the matching detail columns, paired by
    // position. A master has to be created before its details, hence the order of these blocks.
    UniTablebatch_pagex->setMasterSource(UniTablebatchx, {QStringLiteral("ID")}, {QStringLiteral("ID_BATCH")});
    UniTablebatch_page_lignex =
        table(d, QStringLiteral("Batch_numerisation_page_ligne"), QStringLiteral("UniTablebatch_page_lignex"));
    // Follows the current page, which itself follows the current batch. The page's Page_BATCH
    // pairs with ID_Page here: on page 3 of batch 7 the lines shown have ID_BATCH 7 and ID_Page 3.
    UniTablebatch_page_lignex->setMasterSource(UniTablebatch_pagex,
                                               {QStringLiteral("ID_BATCH"), QStringLiteral("Page_BATCH")},
                                               {QStringLiteral("ID_BATCH"), QStringLiteral("ID_Page")});
    // Has no master, unlike its neighbours: moving to another page does not narrow it. The
    // elements of one page are read through UniQueryget_element with both keys bound.
    UniTableelementx = table(d, QStringLiteral("Batch_numerisation_element"), QStringLiteral("UniTableelementx"));
    UniTabledetailx = table(d, QStringLiteral("Batch_numerisation_page_detail"), QStringLiteral("UniTabledetailx"));
    UniTabledetailx->setMasterSource(UniTablebatch_pagex, {QStringLiteral("ID_BATCH"), QStringLiteral("Page_BATCH")},
                                     {QStringLiteral("ID_BATCH"), QStringLiteral("ID_Page")});
    UniTablefournisseur = table(d, QStringLiteral("parametres_fournisseurs"), QStringLiteral("UniTablefournisseur"));

    UniQueryAccelerateur = query(d, QStringLiteral("UniQueryAccelerateur"),
                                 QStringLiteral("select compte,libelle from Plan_comptable2014 where Accelerateur=:Accelerateur"));
    UniQuerycompte = query(d, QStringLiteral("UniQuerycompte"),
                           QStringLiteral("select compte,libelle from Plan_comptable2014 where compte=:compte"));
    // An aggregate without grouping returns one row even when the batch has no dated page; its
    // value is then NULL, so test the value and not the row count.
    UniQuerymaxdate = query(d, QStringLiteral("UniQuerymaxdate"),
                            QStringLiteral("select max(Date_document) from Batch_numerisation_page where ID_BATCH=:ID_BATCH"));
    UniQueryadd_element = query(
        d, QStringLiteral("UniQueryadd_element"),
        QStringLiteral("insert into Batch_numerisation_element (ID_BATCH,ID_PAGE,ID_nbre,Ypixel,Xpixel,Ydim,Xdim,Item,"
                       "Qualite,Item2,Qualite2) values (:ID_BATCH,:ID_PAGE,:ID_nbre,:Ypixel,:Xpixel,:Ydim,:Xdim,:Item,"
                       ":Qualite,:Item2,:Qualite2)"));
    UniQuerydelete_element = query(
        d, QStringLiteral("UniQuerydelete_element"),
        QStringLiteral("delete from Batch_numerisation_element where ID_BATCH=:ID_BATCH and ID_PAGE=:ID_PAGE"));
    UniQueryget_element = query(
        d, QStringLiteral("UniQueryget_element"),
        QStringLiteral("select * from Batch_numerisation_element where ID_BATCH=:ID_BATCH and ID_PAGE=:ID_PAGE"));
    // The pattern is a bound value, so whoever binds it must write "!" before each "%", "_" or "!"
    // meant literally: "100%" becomes "100!%". The other wildcards remain active.
    UniQuerycherchefourn = query(d, QStringLiteral("UniQuerycherchefourn"),
                                 QStringLiteral("select * from parametres_fournisseurs where Identification like :Identification escape '!'"));
    // Keeps the accounts that begin with 1010. A row whose compte is NULL also stays, since NOT
    // LIKE on NULL is not true in SQL.
    UniQuerydeleteplan = query(d, QStringLiteral("UniQuerydeleteplan"),
                               QStringLiteral("delete from Plan_comptable2014 where compte NOT LIKE '1010%'"));
    UniQuerydeletefournisseurs =
        query(d, QStringLiteral("UniQuerydeletefournisseurs"), QStringLiteral("delete from parametres_fournisseurs"));
    UniQueryDate_import = query(d, QStringLiteral("UniQueryDate_import"),
                                QStringLiteral("select * from Batch_numerisation where Date_import >= :Date_import"));
    const QString addplan =
        QStringLiteral("insert into Plan_comptable2014 (Compte,Libelle) values (:Compte,:Libelle)");
    UniQueryaddplan = query(d, QStringLiteral("UniQueryaddplan"), addplan);
    UniSQLplan = query(d, QStringLiteral("UniSQLplan"), addplan);
    UniQuerybatch_page = query(d, QStringLiteral("UniQuerybatch_page"));
    UniQueryfournisseur = query(d, QStringLiteral("UniQueryfournisseur"));

    // The import components use the same table names as the dossier and differ by connection only.
    // None has a master link, so moving in the import batches does not narrow their pages or
    // lines.
    UniTablefournisseur_import =
        table(i, QStringLiteral("parametres_fournisseurs"), QStringLiteral("UniTablefournisseur_import"));
    UniTable_planimport = table(i, QStringLiteral("Plan_comptable2014"), QStringLiteral("UniTable_planimport"));
    UniTablebatchimport = table(i, QStringLiteral("Batch_numerisation"), QStringLiteral("UniTablebatchimport"));
    UniTablebatch_pageimport =
        table(i, QStringLiteral("Batch_numerisation_page"), QStringLiteral("UniTablebatch_pageimport"));
    UniTabledetailimport =
        table(i, QStringLiteral("Batch_numerisation_page_detail"), QStringLiteral("UniTabledetailimport"));
    UniTablebatch_page_ligneimport =
        table(i, QStringLiteral("Batch_numerisation_page_ligne"), QStringLiteral("UniTablebatch_page_ligneimport"));
    UniTable_societeimport = table(i, QStringLiteral("identification_societe"), QStringLiteral("UniTable_societeimport"));
    UniTableelementimport =
        table(i, QStringLiteral("Batch_numerisation_element"), QStringLiteral("UniTableelementimport"));
    UniQueryget_elementimport = query(
        i, QStringLiteral("UniQueryget_elementimport"),
        QStringLiteral("select * from Batch_numerisation_element where ID_BATCH=:ID_BATCH and ID_PAGE=:ID_PAGE"));

    UniTable_liste_dossiers = table(c, QStringLiteral("liste_dossiers2023"), QStringLiteral("UniTable_liste_dossiers"));
    UniTableoldliste_dossiers = table(c, QStringLiteral("liste_dossiers"), QStringLiteral("UniTableoldliste_dossiers"));
}

TDataModule1::~TDataModule1()
{
    // Done in the destructor body because the QObject base deletes the children afterwards: the
    // components still exist while the catalogue closes.
    DataModuleDestroy();
    if (DataModule1 == this)
        DataModule1 = nullptr;
}

// Each path is built from an earlier one, so the assignments cannot be reordered freely. With
// "/opt/app" as program folder, chemin_scans becomes "/opt/app/datas/dossiers/scans/".
void TDataModule1::DataModuleCreate(const QString& program_folder)
{
    separation_string = QStringLiteral("'");
    fusername = utilisateur_windows();
    // The default needs a QCoreApplication to exist already, since Qt takes the folder of the
    // executable from it.
    chemin_prog = avec_separateur(program_folder.isEmpty() ? QCoreApplication::applicationDirPath()
                                                           : program_folder);

    chemin_data = chemin_prog + QStringLiteral("datas/");
    cree_dossier(chemin_data);
    chemin_releve = chemin_data + QStringLiteral("releves/");
    cree_dossier(chemin_releve);
    chemin_batch = chemin_data + QStringLiteral("batch/");
    cree_dossier(chemin_batch);
    chemin_dossiers = chemin_data + QStringLiteral("dossiers/");
    cree_dossier(chemin_dossiers);
    chemin_scans = chemin_dossiers + QStringLiteral("scans/");
    cree_dossier(chemin_scans);
    chemin_commun = chemin_data + QStringLiteral("commun/");
    cree_dossier(chemin_commun);
    chemin_sql = chemin_prog + QStringLiteral("sql/");
    cree_dossier(chemin_sql);

    // The log folder is chosen once: a run that crosses the end of a month
    // keeps writing into the month folder of its start.
    chemin_log = chemin_data + QStringLiteral("log/");
    chemin_log += annee_du_jour() + QLatin1Char('/');
    cree_dossier(chemin_log);
    chemin_log += mois_du_jour() + QLatin1Char('/');
    cree_dossier(chemin_log);

    uformat_date_sql = QStringLiteral("yyyy-mm-dd");
    // Both calls depend on the paths above. The phrase is loaded before the catalogue is opened
    // because the catalogue holds encrypted passwords.
    charge_phrase_secrete(chemin_prog);
    coummun_base_connect();
    nom_dossier.clear();
}

void TDataModule1::DataModuleDestroy()
{
    commun_base_disconnect();
}

// dossier_base_disconnect is with the dossier opening, in Udatamodule1_connexion.cpp.

void TDataModule1::ecritev(const QString& st)
{
    // A name set in nom_log_histo is used as it stands, without chemin_log, so it must carry its
    // own folder. Otherwise the name is worked out at each call: a run that passes midnight starts
    // a new file, still in the month folder of its start.
    const QString fichier = nom_log_histo.trimmed().isEmpty()
        ? chemin_log + QStringLiteral("talvane histo ") + date_du_jour() + QLatin1Char(' ') + fusername
              + QStringLiteral(".log")
        : nom_log_histo + QStringLiteral(".log");
    ajoute_ligne(fichier, st);
}

void TDataModule1::ecriteverreur(const QString& st)
{
    // Same naming rule as the history log, but with its own override, so either log can be
    // redirected alone.
    const QString fichier = nom_log_erreurs.trimmed().isEmpty()
        ? chemin_log + QStringLiteral("talvane erreurs ") + date_du_jour() + QLatin1Char(' ') + fusername
              + QStringLiteral(".log")
        : nom_log_erreurs + QStringLiteral(".log");
    ajoute_ligne(fichier, st);
}

QString TDataModule1::udatetosql(const QString& xxdate) const
{
    // Spaces around the text are accepted, and the calendar is checked too: "05/03/2024" gives
    // "2024-03-05", while "31/02/2024" raises. In Qt formats the month is upper-case MM;
    // lower-case mm means minutes.
    const QDate d = QDate::fromString(xxdate.trimmed(), QStringLiteral("dd/MM/yyyy"));
    if (!d.isValid())
        throw erreur_donnees(QStringLiteral("'") + xxdate + QStringLiteral("' n'est pas une date correcte"));
    return d.toString(QStringLiteral("yyyy-MM-dd"));
}

// Reopens the table so that the company row is read again; when it was closed, this simply opens
// it.
void TDataModule1::reinit_societe()
{
    if (UniTable_societe->active())
        UniTable_societe->close();
    UniTable_societe->open();
}

// With no company table open the answer is "/", the same as for an empty RENS_02, so callers
// cannot tell the two cases apart.
QString TDataModule1::chemin_scan()
{
    if (!UniTable_societe->active())
        return calcule_chemin_scan(QString());
    return UniTable_societe->fieldByName(QStringLiteral("chemin_scan")).asString();
}

QString TDataModule1::nom_scan(const QString& xfile)
{
    const QString dossier = chemin_scan();
    // Case is ignored, but separators must match. The length test leaves out the bare "/", which
    // would otherwise strip the first character of every absolute path. With the folder
    // "/srv/scans/", "/SRV/scans/a/1.tif" becomes "a/1.tif"; a file outside the folder comes back
    // whole.
    if (dossier.length() >= 2 && xfile.toUpper().startsWith(dossier.toUpper()))
        return xfile.mid(dossier.length());
    return xfile;
}

QString calcule_chemin_scan(const QString& rens02)
{
    if (rens02.isEmpty())
        return QStringLiteral("/");
    // Either separator at the end is enough, so applying the function to its own result changes
    // nothing.
    if (rens02.endsWith(QLatin1Char('/')) || rens02.endsWith(QLatin1Char('\\')))
        return rens02;
    // A folder written the Windows way keeps its own separator.
    if (rens02.contains(QLatin1Char('\\')) && !rens02.contains(QLatin1Char('/')))
        return rens02 + QLatin1Char('\\');
    // Reached by paths with "/", with both separators or with neither: "scans" gives "scans/".
    return rens02 + QLatin1Char('/');
}

// The dossier catalogue, the in-memory tables of the data module and the
// word corrections and document models of the common folder.
#include "Udatamodule1.h"

#include "Utools.h"
#include "Utoolscrypt.h"
#include "dataset.h"
#include "memtable.h"
#include "sqlscript.h"

#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

namespace {

// Keeps the shared catalogue of dossiers in a SQLite file and holds the word corrections and
// document models in memory tables backed by files of the same folder. Catalogue methods reach the
// database through ouvre_commun(), which opens the named connection on demand, so they also work
// after commun_base_disconnect() has closed it. cree_tables_memoire() must run before the lists
// are loaded, since it creates their tables and attaches the rules applied when a row is created
// or posted. The initial loading merges the system lists into the user's own, which win on
// duplicates, and then saves the result. Failures travel as erreur_donnees exceptions, while the
// boolean results carry little more than true.
const QString fichier_catalogue = QStringLiteral("base_systeme.db");
// The two files whose names end in x are the ones sauve_filtres() and sauve_config() write; the
// two system files are only read here, to complete them.
const QString fichier_filtres = QStringLiteral("ocrfiltrex.dat");
const QString fichier_filtres_systeme = QStringLiteral("ocrfiltre.dat");
const QString fichier_config = QStringLiteral("talvaneconfigx.dat");
const QString fichier_config_systeme = QStringLiteral("talvaneconfig.dat");

// Registers the connection once under its fixed name. The false given to database() stops Qt from
// opening it at once, before ouvre_commun() has set its file name.
QSqlDatabase connexion_commun()
{
    const QString& nom = TDataModule1::UniConnection_commun;
    // addDatabase() on a name already in use would drop the existing connection, along with
    // whatever is open on it.
    if (!QSqlDatabase::contains(nom))
        QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
    return QSqlDatabase::database(nom, false);
}

// The catalogue connection, opened on the common folder's file when it is
// closed (the file is created when missing).
QSqlDatabase ouvre_commun(const QString& chemin_commun)
{
    // An open connection is returned as it is, whatever chemin_commun says. After a change of
    // folder the connection must be closed first, as coummun_base_connect() does.
    QSqlDatabase db = connexion_commun();
    if (db.isOpen())
        return db;
    // Folder and file name are simply joined, so chemin_commun must end with its separator.
    db.setDatabaseName(chemin_commun + fichier_catalogue);
    db.setConnectOptions(TDataModule1::options_fichier);
    if (!db.open())
        throw erreur_donnees(QStringLiteral("Ouverture du catalogue ") + db.databaseName() + QStringLiteral(" impossible : ")
                             + db.lastError().text());
    return db;
}

// Runs the statements; several run in one transaction, all or nothing.
void execute(QSqlDatabase db, const QStringList& instructions)
{
    if (instructions.isEmpty())
        return;
    const bool transaction = instructions.size() > 1;
    if (transaction && !db.transaction())
        throw erreur_donnees(db.lastError().text());
    for (const QString& sql : instructions) {
        // The error is copied out of the inner block so that the query is destroyed before the
        // rollback: a statement still active on the connection can get in the way of ending the
        // transaction.
        QSqlError err;
        {
            QSqlQuery q(db);
            if (q.exec(sql))
                continue;
            err = q.lastError();
        }
        if (transaction)
            db.rollback();
        throw erreur_donnees(err.text());
    }
    // A commit can fail while another workstation holds the file locked, and the transaction then
    // stays open. The rollback ends it, and the error is read first because the rollback may
    // replace it.
    if (transaction && !db.commit()) {
        const QSqlError err = db.lastError();
        db.rollback();
        throw erreur_donnees(err.text());
    }
}

// Turns the boolean result of a dataset call into an exception. The call is written as the
// argument, so it has already run when lastError() is read.
void verifie(bool ok, const Dataset* ds)
{
    if (!ok)
        throw erreur_donnees(ds->lastError());
}

// Closes the table when open, removes its rows and opens it again.
void reouvre_vide(MemTable* t)
{
    if (t->active())
        t->close();
    verifie(t->emptyTable(), t);
    verifie(t->open(), t);
}

// A missing file is not an error: the table stays empty, which is how charge_filtres() knows it
// must supply the default corrections. A file that exists but does not load throws.
void charge_si_present(MemTable* t, const QString& fichier)
{
    if (QFile::exists(fichier))
        verifie(t->chargeDat(fichier), t);
}

// Adds one row through the normal posting path, so the rules of regles_filtres() apply:
// Debut_ligne first gets its default, then the value given here replaces it. An empty mot is
// refused and ends in an exception.
void ajoute_correction(MemTable* t, const QString& mot, const QString& correction, const QVariant& debut_ligne)
{
    verifie(t->append(), t);
    t->fieldByName(QStringLiteral("Mot_a_corriger")).set(mot);
    t->fieldByName(QStringLiteral("Correction")).set(correction);
    t->fieldByName(QStringLiteral("Debut_ligne")).set(debut_ligne);
    if (!t->post()) {
        // The reason is kept before cancel(), which may change the dataset's last error; cancel()
        // then drops the half-made row so that the table is not left in insert state.
        const QString raison = t->lastError();
        t->cancel();
        throw erreur_donnees(raison);
    }
}

// This helper and the three after it fill a ColonneMem in its member order: name, type, width,
// default value, label. Only texts carry a width; the others pass 0.
ColonneMem texte(const QString& nom, int largeur, const QString& libelle = QString())
{
    return ColonneMem{nom, QMetaType::QString, largeur, QVariant(), libelle};
}

ColonneMem entier(const QString& nom, const QString& libelle = QString())
{
    return ColonneMem{nom, QMetaType::Int, 0, QVariant(), libelle};
}

ColonneMem reel(const QString& nom)
{
    return ColonneMem{nom, QMetaType::Double, 0, QVariant(), QString()};
}

ColonneMem booleen(const QString& nom, const QVariant& defaut = QVariant())
{
    return ColonneMem{nom, QMetaType::Bool, 0, defaut, QString()};
}

// Pads to two digits with a zero: 1 gives "01" and 15 gives "15". Column names built with it must
// keep this form, since fields are found by name.
QString num2(int i)
{
    return QStringLiteral("%1").arg(i, 2, 10, QLatin1Char('0'));
}

// Both correction tables use this one list, so charge_filtres() can copy rows from the system
// table field by field.
QVector<ColonneMem> colonnes_filtres()
{
    return {texte(QStringLiteral("Mot_a_corriger"), 100, QStringLiteral("Chaine de caractères à corriger")),
            texte(QStringLiteral("Correction"), 100), booleen(QStringLiteral("Debut_ligne"))};
}

// Columns of a document model, shared by the user's table and the system table; charge_config()
// copies rows between them by column name. The flags default to false here, whereas the defaults
// of Option2 and Contraste come from regles_config().
QVector<ColonneMem> colonnes_config()
{
    const QVariant faux(false);
    QVector<ColonneMem> c{
        texte(QStringLiteral("Identifiant"), 40, QStringLiteral("Siret ou RCS unique")),
        texte(QStringLiteral("Libelle"), 50, QStringLiteral("Raison sociale fournisseur")),
        entier(QStringLiteral("Type_document")),
        texte(QStringLiteral("Nom_zone_recto"), 80),
        texte(QStringLiteral("Nom_zone_verso"), 80),
        booleen(QStringLiteral("Recherche_1er_col"), faux),
        booleen(QStringLiteral("Detection_ligne_commentaire"), faux),
        booleen(QStringLiteral("Pas_de_champ_ref_article"), faux),
        booleen(QStringLiteral("Affichage_Num_page"), faux),
        booleen(QStringLiteral("Affichage_num_ligne"), faux),
        entier(QStringLiteral("Option1"), QStringLiteral("Option filtre")),
        entier(QStringLiteral("Option2"), QStringLiteral("Contraste document")),
    };
    // These numbers are not padded, unlike those made with num2(): the names are Option3 to
    // Option6, but Nom_col_01 to Nom_col_15.
    for (int i = 3; i <= 6; ++i)
        c << entier(QStringLiteral("Option%1").arg(i));
    for (int i = 1; i <= 15; ++i)
        c << texte(QStringLiteral("Nom_col_") + num2(i), 20);
    for (int i = 1; i <= 15; ++i)
        c << entier(QStringLiteral("Type_col_") + num2(i));
    c << booleen(QStringLiteral("Annee_obligatoire"), faux) << booleen(QStringLiteral("Solde_initial"), faux)
      << texte(QStringLiteral("Distance_inter_colonne"), 20)
      << texte(QStringLiteral("Mot_cle_zone_1"), 80, QStringLiteral("Mots clés début corps de document"))
      << texte(QStringLiteral("Mot_cle_zone_2"), 80, QStringLiteral("Mots clés fin de corps"));
    for (int i = 3; i <= 8; ++i)
        c << texte(QStringLiteral("Mot_cle_zone_%1").arg(i), 80);
    for (const char* n : {"Largeur_doc", "Hauteur_doc", "Marge_gauche", "Marge_droite", "Marge_haute", "Marge_basse"})
        c << entier(QString::fromLatin1(n));
    // The contrast is kept as text, such as "0.4", not as a number.
    c << texte(QStringLiteral("Contraste"), 8);
    for (int i = 1; i <= 15; ++i)
        c << entier(QStringLiteral("Debut_col_") + num2(i));
    for (const char* n : {"XD1", "XC1", "XC2", "XD2", "XC3", "XD3", "XD4", "XC4", "XDATE1", "YDATE1", "XDATE2", "YDATE2"})
        c << entier(QString::fromLatin1(n));
    return c;
}

// A new correction starts at Debut_ligne False; a correction without its
// string is refused.
void regles_filtres(MemTable* t)
{
    t->onNewRecord = [](Dataset& ds) { ds.fieldByName(QStringLiteral("Debut_ligne")).set(false); };
    t->beforePost = [](Dataset& ds) {
        // The string is tested without trimming, because spaces at its ends count: "OLDE " and "
        // sode" are distinct entries.
        if (ds.fieldByName(QStringLiteral("Mot_a_corriger")).asString().isEmpty())
            ds.abort(QStringLiteral("Mot à corriger obligatoire!"));
    };
}

// A new model has the contrast option 2 and the contrast "0.4"; an empty
// contrast becomes "0.4" when the row is edited and when it is posted; a
// model without its identifier is refused.
void regles_config(MemTable* t)
{
    const QString contraste = QStringLiteral("Contraste");
    // The name is captured by copy because the handlers outlive this function.
    t->onNewRecord = [contraste](Dataset& ds) {
        ds.fieldByName(QStringLiteral("Option2")).set(2);
        ds.fieldByName(contraste).set(QStringLiteral("0.4"));
    };
    // The table is also the context object of the connection, so the handler, which uses t, goes
    // away with it. Should set() raise another state change, the contrast is no longer empty and
    // the test stops the repetition.
    QObject::connect(t, &Dataset::stateChanged, t, [t, contraste] {
        if (t->state() == DatasetState::Edit && t->fieldByName(contraste).asString().isEmpty())
            t->fieldByName(contraste).set(QStringLiteral("0.4"));
    });
    // This covers rows whose contrast was emptied after the new-record default, for example by
    // charge_config() copying a system model with a blank contrast. The contrast is filled in
    // before the identifier is checked.
    t->beforePost = [contraste](Dataset& ds) {
        if (ds.fieldByName(contraste).asString().isEmpty())
            ds.fieldByName(contraste).set(QStringLiteral("0.4"));
        if (ds.fieldByName(QStringLiteral("Identifiant")).asString().isEmpty())
            ds.abort(QStringLiteral("Identifiant obligatoire!"));
    };
}

} // namespace

// ---- in-memory tables --------------------------------------------------------

void TDataModule1::cree_tables_memoire()
{
    // Each table is a child of the module, which therefore deletes it. The object name matches the
    // member that points to it.
    auto table = [this](const QString& nom, const QVector<ColonneMem>& colonnes) {
        auto* t = new MemTable(colonnes, this);
        t->setObjectName(nom);
        return t;
    };

    table_siret = table(QStringLiteral("table_siret"), {texte(QStringLiteral("Libelle"), 100), texte(QStringLiteral("Code"), 30)});

    mem_plan_client = table(QStringLiteral("mem_plan_client"),
                            {texte(QStringLiteral("Compte"), 20), texte(QStringLiteral("Libelle"), 50),
                             texte(QStringLiteral("Librech"), 50), entier(QStringLiteral("LONG"))});
    mem_plan_client->setOrderBy(QStringLiteral("LONG DESC"));

    memtableplan = table(QStringLiteral("memtableplan"),
                         {texte(QStringLiteral("Compte"), 20), texte(QStringLiteral("Libelle"), 50),
                          texte(QStringLiteral("Collectif"), 1), texte(QStringLiteral("Centralisable"), 1),
                          texte(QStringLiteral("Ventilation_1"), 1), texte(QStringLiteral("Ventilation_2"), 1),
                          texte(QStringLiteral("Compte_collectif"), 10), texte(QStringLiteral("Compte_reciproque"), 10),
                          reel(QStringLiteral("Debit")), reel(QStringLiteral("Credit")),
                          texte(QStringLiteral("Accelerateur"), 6)});

    // The entry lines belong to the accounting side, which gives the table
    // its full column list with redefinit() before it first fills it; these
    // few columns only let the table exist until then.
    table_ecritures = table(QStringLiteral("table_ecritures"),
                            {entier(QStringLiteral("lip")), entier(QStringLiteral("nbre_ligne")),
                             reel(QStringLiteral("DEBIT")), reel(QStringLiteral("CREDIT")), entier(QStringLiteral("Erreur"))});

    dxMemfiltres = table(QStringLiteral("dxMemfiltres"), colonnes_filtres());
    dxMemfiltres_system = table(QStringLiteral("dxMemfiltres_system"), colonnes_filtres());
    // Both tables get the rules, so rows edited in the system list are held to the same conditions
    // as the user's.
    regles_filtres(dxMemfiltres);
    regles_filtres(dxMemfiltres_system);

    dxMemconfig = table(QStringLiteral("dxMemconfig"), colonnes_config());
    dxMemconfig->setOrderBy(QStringLiteral("Libelle"));
    dxMemconfig_system = table(QStringLiteral("dxMemconfig_system"), colonnes_config());
    regles_config(dxMemconfig);
    regles_config(dxMemconfig_system);

    // The catalogue's location column as the lists show it: the row's own
    // location, or the default dossiers folder when it is blank.
    UniTable_liste_dossiers->addCalculatedField(QStringLiteral("Emplacement dossier"));
    // The stored "database" column is not changed. A location of spaces only also counts as blank,
    // and the text shown is cut to 150 characters. dossier_exist() returns this calculated value,
    // so it gives a usable location even for a row without its own.
    UniTable_liste_dossiers->onCalcFields = [this](Dataset& ds) {
        const QString base = ds.fieldByName(QStringLiteral("database")).asString();
        ds.fieldByName(QStringLiteral("Emplacement dossier"))
            .set((base.trimmed().isEmpty() ? chemin_dossiers : base).left(150));
    };
}

// ---- catalogue -----------------------------------------------------------------

bool TDataModule1::coummun_base_connect()
{
    // An open connection is closed first, so that the file is looked up again in the present
    // chemin_commun. The QSqlDatabase copy shares its driver with the registered connection, so
    // the second isOpen() sees the effect of the disconnection.
    QSqlDatabase db = connexion_commun();
    if (db.isOpen())
        commun_base_disconnect();
    if (db.isOpen())
        return false;
    ouvre_commun(chemin_commun);
    // The connection must not stay open after a failure here: ouvre_commun() takes an open
    // connection as ready, and later calls would work on a catalogue whose tables were never
    // completed.
    try {
        cree_tables_catalogue();
    } catch (...) {
        commun_base_disconnect();
        throw;
    }
    return true;
}

// Can be called at any time, even when the connection was never registered or is already closed.
// The connection stays registered under its name, ready for ouvre_commun() to open again.
void TDataModule1::commun_base_disconnect()
{
    if (!QSqlDatabase::contains(UniConnection_commun))
        return;
    // Datasets are closed before their connection, since their queries depend on it. They are
    // picked by connection name, so those of the open dossier are left alone.
    for (Dataset* ds : findChildren<Dataset*>()) {
        if (ds->connectionName() == UniConnection_commun)
            ds->close();
    }
    QSqlDatabase db = QSqlDatabase::database(UniConnection_commun, false);
    if (db.isOpen())
        db.close();
}

bool TDataModule1::commun_execsql(const QString& xstsql, const QString& xstsql1, const QString& xstsql2)
{
    // The parts are joined by line breaks, not run together: a word ending one part stays apart
    // from the next, and a "--" comment at the end of a part does not swallow the following one.
    // The text may hold several statements, which execute() then runs as one transaction.
    QString texte = xstsql;
    if (!xstsql1.isEmpty())
        texte += QLatin1Char('\n') + xstsql1;
    if (!xstsql2.isEmpty())
        texte += QLatin1Char('\n') + xstsql2;
    execute(ouvre_commun(chemin_commun), decoupe_script_sql(texte));
    return true;
}

bool TDataModule1::commun_TableExists(const QString& ATableName)
{
    // Both names are put in upper case because SQLite's table names ignore the case of ASCII
    // letters. Only tables count, not views or indexes.
    QSqlQuery q(ouvre_commun(chemin_commun));
    q.setForwardOnly(true);
    if (!q.prepare(QStringLiteral("SELECT name FROM sqlite_master WHERE type = 'table' AND upper(name) = upper(?)")))
        throw erreur_donnees(q.lastError().text());
    q.addBindValue(ATableName);
    if (!q.exec())
        throw erreur_donnees(q.lastError().text());
    // One row is enough: the answer is whether the query found any.
    return q.next();
}

void TDataModule1::cree_tables_catalogue()
{
    // A script file that is missing is skipped; one that exists but cannot be
    // read, or fails, stops the opening.
    auto lance_script = [this](const QString& nom) {
        const QString fichier = chemin_sql + nom;
        if (!QFile::exists(fichier))
            return;
        const QString script = lit_script_sql(fichier);
        // Null stands for a failed read; an empty script is not an error and is passed on to be
        // split.
        if (script.isNull())
            throw erreur_donnees(QStringLiteral("Lecture du script ") + fichier + QStringLiteral(" impossible"));
        execute(ouvre_commun(chemin_commun), decoupe_script_sql(script));
    };

    // This setting belongs to the connection and is not stored in the file, so it must be given
    // again after each opening. It goes alone in its call so that execute() starts no transaction
    // around it.
    commun_execsql(QStringLiteral("PRAGMA synchronous = FULL"));
    if (!commun_TableExists(QStringLiteral("liste_dossiers")))
        lance_script(QStringLiteral("create_liste_dossiers.sql.txt"));
    commun_execsql(QStringLiteral("PRAGMA synchronous = FULL"));
    if (!commun_TableExists(QStringLiteral("liste_dossiers2023")))
        lance_script(QStringLiteral("create_liste_dossiers2023.sql.txt"));

    // The older table's rows are carried over (name and location only) into
    // an empty current table. One statement, so two workstations starting at
    // once cannot both copy them.
    if (commun_TableExists(QStringLiteral("liste_dossiers")) && commun_TableExists(QStringLiteral("liste_dossiers2023")))
        commun_execsql(QStringLiteral("INSERT INTO liste_dossiers2023 (RAISON_SOC, \"database\") "
                                      "SELECT RAISON_SOC, \"database\" FROM liste_dossiers "
                                      "WHERE NOT EXISTS (SELECT 1 FROM liste_dossiers2023) ORDER BY ID_SOC"));
    // Both tables are left closed, so that their next opening reads the rows as they are after the
    // copy.
    UniTable_liste_dossiers->close();
    UniTableoldliste_dossiers->close();
}

// Counts on a fresh opening, so that rows added by other workstations are included. The table is
// left closed even if it was open before, and a caller that was browsing it must open it again.
int TDataModule1::nombre_dossiers()
{
    ouvre_commun(chemin_commun);
    Table* t = UniTable_liste_dossiers;
    if (t->active())
        t->close();
    verifie(t->open(), t);
    const int n = t->recordCount();
    t->close();
    return n;
}

// Returns the location of the first dossier whose name matches, or an empty text when none does.
// On a match it also sets dossierbatch to the name as the catalogue spells it; without one,
// dossierbatch keeps its earlier value.
QString TDataModule1::dossier_exist(const QString& xnom)
{
    ouvre_commun(chemin_commun);
    Table* t = UniTable_liste_dossiers;
    // The table is closed at the end only if it was opened here. If it was already open it stays
    // open, but its current row has moved.
    const bool ouverte = t->active();
    if (!ouverte)
        verifie(t->open(), t);
    // The searched name and each catalogue name go through the same conversion, so they are
    // compared in one common form. The searched one is converted once, before the loop.
    const QString cherche = sans_accents_maj(xnom);
    QString emplacement;
    t->first();
    while (!t->eof()) {
        const QString nom = t->fieldByName(QStringLiteral("RAISON_SOC")).asString();
        if (sans_accents_maj(nom) == cherche) {
            emplacement = t->fieldByName(QStringLiteral("Emplacement dossier")).asString();
            dossierbatch = nom;
            break;
        }
        t->next();
    }
    if (!ouverte)
        t->close();
    return emplacement;
}

void TDataModule1::memorise_dossier_catalogue(const QString& xnom, const QString& xemplacement, int xport,
                                              const QString& xuser, const QString& xmdp)
{
    // Encrypted first: a failure then leaves the catalogue untouched.
    const QString mdp_crypte = crypte_texte(xmdp);
    // Adds the dossier or updates its row, then closes the whole catalogue connection.
    // cree_tables_dossier() calls this at each opening of a dossier, so the location, port, user
    // and encrypted password are refreshed every time.
    ouvre_commun(chemin_commun);
    Table* t = UniTable_liste_dossiers;
    if (!t->active())
        verifie(t->open(), t);
    try {
        // A row found with another letter case is updated and keeps its RAISON_SOC as spelled; the
        // name is written only in a new row.
        if (t->locate(QStringLiteral("RAISON_SOC"), xnom, LocateCaseInsensitive)) {
            verifie(t->edit(), t);
        } else {
            verifie(t->append(), t);
            t->fieldByName(QStringLiteral("RAISON_SOC")).set(xnom);
        }
        t->fieldByName(QStringLiteral("database")).set(xemplacement);
        t->fieldByName(QStringLiteral("RENS_03")).set(xuser);
        t->fieldByName(QStringLiteral("RENS_04")).set(mdp_crypte);
        t->fieldByName(QStringLiteral("option01")).set(xport);
        verifie(t->post(), t);
    } catch (...) {
        // The unfinished row is dropped before the table is closed, then the same exception goes
        // on to the caller. On this path the catalogue connection stays open.
        t->cancel();
        t->close();
        throw;
    }
    t->close();
    // Closes every dataset on the catalogue connection, not only this table. The next catalogue
    // call opens the connection again.
    commun_base_disconnect();
}

// ---- word corrections and document models ---------------------------------------

void TDataModule1::charge_filtres(bool initial)
{
    // With initial false, only the user's file is read, or the defaults when it gives no row, and
    // nothing is saved. With initial true, the system list is merged in and the file is rewritten.
    // cree_tables_dossier() calls it both ways in turn, so the second call reloads what the first
    // one saved.
    MemTable* t = dxMemfiltres;
    reouvre_vide(t);
    charge_si_present(t, chemin_commun + fichier_filtres);

    if (t->isEmpty()) {
        static const char* const defaut[][2] = {
            {"orr)mJssIon", "omission"}, {"bancawe", "bancaire"}, {"eT|se", "emise"},    {"ermse", "emise"},
            {"heqLe", "heque"},          {"Fras", "Frais"},       {"fras", "frais"},     {" Frals", "Frais"},
            {" Frais", "Frais"},         {"u\"npaye", "impayé"},  {"wnpaye", "impayé"},  {"unpaye", "impayé"},
            {"Wrement", "Virement"},     {"wrement", "virement"}, {"Paemnent", "Paiement"}, {"Pamnent", "Paiement"},
        };
        // The literals are read as UTF-8 because some corrections hold accents, such as "impayé".
        for (const auto& ligne : defaut)
            ajoute_correction(t, QString::fromUtf8(ligne[0]), QString::fromUtf8(ligne[1]), false);
    }
    if (!initial)
        return;

    MemTable* s = dxMemfiltres_system;
    reouvre_vide(s);
    charge_si_present(s, chemin_commun + fichier_filtres_systeme);
    const QString mot = QStringLiteral("Mot_a_corriger");
    s->first();
    // Only strings the user's list lacks are added, so a correction changed by the user is kept
    // even when the system list has another one for the same string. locate() moves the row of t,
    // not that of s, so the loop is not disturbed.
    while (!s->eof()) {
        const QString m = s->fieldByName(mot).asString();
        // A system entry without its string could never be posted.
        if (!m.isEmpty() && !t->locate(mot, m))
            ajoute_correction(t, m, s->fieldByName(QStringLiteral("Correction")).asString(),
                              s->fieldByName(QStringLiteral("Debut_ligne")).value());
        s->next();
    }

    // Unlike the default list, these entries are added with Debut_ligne true.
    auto ajoute_si_absent = [t, &mot](const QString& m, const QString& correction) {
        if (!t->locate(mot, m))
            ajoute_correction(t, m, correction, true);
    };
    auto supprime_si_present = [t, &mot](const QString& m) {
        if (t->locate(mot, m))
            verifie(t->remove(), t);
    };
    ajoute_si_absent(QStringLiteral("OLDE "), QStringLiteral("SOLDE "));
    ajoute_si_absent(QStringLiteral("olde "), QStringLiteral("solde "));
    // The removals come after the merge, which could itself have brought these two strings in from
    // the system list. They are repeated at each initial loading, so either string added again by
    // hand disappears the next time.
    supprime_si_present(QStringLiteral(" sode"));
    supprime_si_present(QStringLiteral("sode"));
    ajoute_si_absent(QStringLiteral("au sode"), QStringLiteral("au solde"));
    ajoute_si_absent(QStringLiteral("Sode "), QStringLiteral("Solde "));

    // The system list has served its purpose once merged. Only the user's table, still open, is
    // saved, and sauve_filtres() requires it to be open.
    s->close();
    sauve_filtres();
}

// Unlike charge_filtres(), both lists are loaded in either mode. With initial false the system
// table stays open beside the user's; with initial true it is merged and closed.
void TDataModule1::charge_config(bool initial)
{
    MemTable* t = dxMemconfig;
    reouvre_vide(t);
    charge_si_present(t, chemin_commun + fichier_config);
    MemTable* s = dxMemconfig_system;
    reouvre_vide(s);
    charge_si_present(s, chemin_commun + fichier_config_systeme);
    if (!initial)
        return;

    const QString identifiant = QStringLiteral("Identifiant");
    // The copy follows the column names of the user's table, so it does not depend on the order of
    // the columns in either table.
    const QStringList noms = t->noms_colonnes();
    s->first();
    while (!s->eof()) {
        const QString id = s->fieldByName(identifiant).asString();
        // A system model without its identifier could never be posted.
        if (!id.isEmpty() && !t->locate(identifiant, id)) {
            verifie(t->insert(), t);
            for (const QString& n : noms) {
                const Field source = s->fieldByName(n);
                // A column the system table lacks is skipped and keeps its new-record default. One
                // that exists is copied even when blank, replacing that default.
                if (source.isValid())
                    t->fieldByName(n).set(source.value());
            }
            if (!t->post()) {
                // As in ajoute_correction(), the reason is saved before cancel() drops the row.
                // The exception leaves before sauve_config(), so the user's file is not rewritten
                // from a partial merge.
                const QString raison = t->lastError();
                t->cancel();
                throw erreur_donnees(raison);
            }
        }
        s->next();
    }
    s->close();
    sauve_config();
}

// A list is saved only once it has been loaded, so that a list that failed
// to load is never written over its file.
void TDataModule1::sauve_filtres()
{
    const QString fichier = chemin_commun + fichier_filtres;
    if (!dxMemfiltres->active())
        throw erreur_donnees(QStringLiteral("Corrections non chargées : fichier ") + fichier + QStringLiteral(" non enregistré"));
    verifie(dxMemfiltres->sauveDat(fichier), dxMemfiltres);
}

void TDataModule1::sauve_config()
{
    const QString fichier = chemin_commun + fichier_config;
    if (!dxMemconfig->active())
        throw erreur_donnees(QStringLiteral("Modèles non chargés : fichier ") + fichier + QStringLiteral(" non enregistré"));
    verifie(dxMemconfig->sauveDat(fichier), dxMemconfig);
}

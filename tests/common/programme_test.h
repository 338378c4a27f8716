// A program folder for the tests of the data module: the supplied scripts
// copied from the sources, a data module on it, and what the dossier
// openings leave behind (tables, columns added to older dossiers, the
// message of a failed opening).
#pragma once

#include <QList>
#include <QProcess>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class TDataModule1;

// Copies the supplied scripts of both kinds of database ("sql/" and
// "SQL_sqlite/" of the sources) into the program folder `programme`,
// without the default charts ("plan comptable.csv") when `avec_plans` is
// false. False when a file could not be copied.
bool copie_scripts(const QString& programme, bool avec_plans = true);

// Copies every file under `source` into `cible`, keeping the sub-folders.
// False when a file could not be copied.
bool copie_arbre(const QString& source, const QString& cible);

// A program folder `prog` of its own, made from the built one: the program
// (a hard link when the file system allows it), its scripts, the NSOCR
// engine, the TOCR engine when `avec_tocr`, the common files and the
// extraction's model.
bool copie_programme_construit(const QString& prog, bool avec_tocr);

// Creates the file dossier `nom` in the program folder `prog` through a data
// module of its own, as the catalogue window does (the chart question taking
// its default), gives its company row the SIRET 73282932000074 and the
// watched folder `surveille`, then runs the statements `sql` on it. Empty on
// success, else what failed.
QString cree_dossier_surveille(const QString& prog, const QString& nom, const QString& surveille,
                               const QStringList& sql = {});

// A program folder "programme" holding the supplied scripts in a temporary
// folder, the history and error logs in files of their own beside it, and a
// data module on it (left out of DataModule1). The dossier and the import
// source are closed before the data module goes.
struct programme_test {
    programme_test();
    ~programme_test();
    programme_test(const programme_test&) = delete;
    programme_test& operator=(const programme_test&) = delete;

    QString histo() const;
    QString erreurs() const;

    QTemporaryDir tmp;
    QString prog;
    std::unique_ptr<TDataModule1> dm;
};

// The tables of a dossier, in lower case.
extern const QStringList tables_dossier;

// The columns that dossiers of older versions lack, table by table
// (lower-case table names): the page table, the company row, the supplier
// cards.
extern const QList<QPair<QString, QStringList>> colonnes_ajoutees;

// The message of a failed dossier opening at step `etape`, as the pending
// error list keeps it.
QString message_echec(const QString& nom, int etape);

// The message of an import source that could not be opened.
QString message_echec_import(const QString& nom);

// How a run of the program ended: `fini` false when it had to be killed.
struct fin_programme
{
    bool fini = false;
    QProcess::ExitStatus statut = QProcess::CrashExit;
    int code = -1;
};

// The program of the folder `prog` started headless with `args` (offscreen,
// its error output on the test's).
std::unique_ptr<QProcess> demarre_avec(const QString& prog, const QStringList& args);
// Waits for `p` to end by itself within `ms`; killed past that.
fin_programme termine(QProcess& p, int ms);

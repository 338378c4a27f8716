// A dossier holding scanned pages and their characters, for the tests of
// the jobs that walk the pages (customer allocation, indexing): the program
// folder with its scripts, the data module, the dossier file or server
// database, rows written and read back with SQL, the history log; a
// responder that answers the shared message boxes, an observer of the
// progress window, and the frame of such a test program.
#pragma once

#include <QList>
#include <QObject>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>
#include <QVector>
#include <QVariantList>
#include <QVariantMap>

#include <initializer_list>
#include <memory>
#include <utility>

#include "mariadb_test.h"

class QWidget;
class TDataModule1;
struct element_page;

namespace pages_test {

// The SIRET the company row of every dossier gets.
extern const QString siret_societe;

// A program folder with the supplied scripts (without the default chart), a
// data module on it (DataModule1 while it lives) and one dossier opened
// through it. The history log is a file of the temporary folder.
class Dossier
{
public:
    Dossier();
    ~Dossier();
    Dossier(const Dossier&) = delete;
    Dossier& operator=(const Dossier&) = delete;

    TDataModule1& dm() { return *dm_; }

    // Opens the dossier file "Essai", or the database `base` of the test
    // server; the company row gets its SIRET and name. Empty on success.
    QString ouvre();
    QString ouvre(const serveur_mariadb& serveur, const QString& base);
    // The dossier file when `serveur` is null, else a new scratch database of
    // the test server: the cases run on both dossier kinds.
    QString ouvre(serveur_mariadb* serveur);

    // Writes the SIRET and name of the company row and reloads it.
    QString societe(const QString& siret, const QString& raison);

    QSqlDatabase db() const;

    // Runs one statement with its values bound in order; empty on success.
    QString execute(const QString& sql, const QVariantList& valeurs = {});

    // An account of the chart.
    QString compte(const QString& compte, const QString& libelle);
    // A supplier card with its three allocation accounts.
    QString carte(const QString& identification, const QString& acc1, const QString& acc2, const QString& acc3);

    // A page row (default values overridden by `colonnes`) and its
    // characters, one row per character of `texte` in reading order.
    QString page(int batch, int page, const QVariantMap& colonnes, const QString& texte);

    // Character rows given as (Item, item2) pairs, numbered in order.
    QString caracteres(int batch, int page, const QList<QPair<int, int>>& codes, int premier = 1, int pas = 1);

    // The characters a recognition read on a page, every column of each
    // stored in one batch of rows. Each keeps its own number, or with
    // `premier` >= 0 they are numbered from it in order.
    QString elements(int batch, int page, const QVector<element_page>& lus, int premier = -1);

    // One column of one page as text ("<absent>", "<NULL>").
    QString valeur(int batch, int page, const QString& colonne) const;

    // Every page row, every column but the preview, as text.
    QStringList pages() const;

    QString histo() const;
    // The texts of the history lines (without date and time).
    QStringList lignes_histo() const;

private:
    // A file dossier when `serveur` is null, else the server's `base`.
    QString ouvre_base(const QString& base, const serveur_mariadb* serveur);

    QTemporaryDir tmp_;
    QString prog_;
    std::unique_ptr<TDataModule1> dm_;
};

// Answers every shared message box with OK and keeps its text.
class Repondeur
{
public:
    Repondeur();
    QStringList textes;

private:
    QTimer t_;
};

// What the progress window showed whenever the job let the events run.
struct Vue {
    QString titre, ligne1, ligne2, ligne3;
    int valeur = 0, minimum = 0, maximum = 0;
    Qt::WindowModality modalite = Qt::NonModal;
    QWidget* parent = nullptr;
    bool annule_visible = false;
};

// Records a Vue each time the events run while the progress window shows;
// presses its cancel button once the bar has reached `annule_a`.
class Observateur
{
public:
    explicit Observateur(int annule_a = -1);
    QList<Vue> vues;
    bool annule_presse = false;

private:
    int annule_a_;
    QTimer t_;
};

QVariantMap cols(std::initializer_list<std::pair<QString, QVariant>> l);

// The frame of a test program on such dossiers: the test server is reached
// once for all cases, and every case ends with no progress window and no
// busy cursor left, its scratch databases dropped.
class banc_pages : public QObject
{
    Q_OBJECT

public:
    // `prefixe` names the scratch databases of the program.
    explicit banc_pages(const QString& prefixe) : serveur(prefixe) {}

protected:
    serveur_mariadb serveur;

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();
};

} // namespace pages_test

// Checks that a helper answered no error text.
#define OK(expr)                                       \
    do {                                               \
        const QString e_ = (expr);                     \
        QVERIFY2(e_.isEmpty(), qPrintable(e_));        \
    } while (0)

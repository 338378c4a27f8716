// What the bulk jobs of the review window (account assignment, customer
// allocation) change on the page rows, computed first as values and written
// afterwards in one transaction: a cancelled or failed run writes nothing.
//
// The window hands over the rows of its grid in display order (its sort and
// filter applied, group rows left out) as page keys; the jobs read the
// current values of those pages themselves, selecting only the columns they
// use.
#pragma once

#include "page_compta.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <QVariantMap>
#include <QVector>

#include <functional>
#include <memory>
#include <optional>

class Query;

struct cle_page {
    int ID_BATCH = 0;
    int Page_BATCH = 0;
    friend bool operator==(const cle_page& a, const cle_page& b)
    {
        return a.ID_BATCH == b.ID_BATCH && a.Page_BATCH == b.Page_BATCH;
    }
};

// New values of some columns of one page row (`Batch_numerisation_page`),
// column name -> value. Texts are already cut to their column width.
struct modification_page {
    int ID_BATCH = 0;
    int Page_BATCH = 0;
    QVariantMap colonnes;
};

// Progress of a job, called from the job's loop: `fait` rows done out of
// `maximum` (the bar's maximum), the second and third labels of the progress
// window. Returns false when the user asked to cancel: the job stops at once
// and writes nothing. An empty function never cancels.
using suivi_progression =
    std::function<bool(int fait, int maximum, const QString& ligne2, const QString& ligne3)>;

// Reads the columns a job uses of one page row at a time, the query being
// prepared once for the whole run.
class lecteur_ligne_page {
public:
    lecteur_ligne_page(const QString& connexion, const QStringList& colonnes);
    ~lecteur_ligne_page();
    lecteur_ligne_page(const lecteur_ligne_page&) = delete;
    lecteur_ligne_page& operator=(const lecteur_ligne_page&) = delete;

    // The page's values (column name -> value), or nothing when the page no
    // longer exists. Raises erreur_donnees on a read error.
    std::optional<QVariantMap> lit(int id_batch, int page_batch);

private:
    QStringList colonnes_;
    std::unique_ptr<Query> q_;
};

// Reads one page at a time as every accounting job reads it: the shared
// columns of `colonnes_page_compta`, through `lit_page_compta`.
class lecteur_page_compta {
public:
    explicit lecteur_page_compta(const QString& connexion);
    // The page, or nothing when it no longer exists. Raises erreur_donnees
    // on a read error.
    std::optional<page_compta> lit(int id_batch, int page_batch);

private:
    lecteur_ligne_page l_;
};

// Writes the plan on the connection, one prepared UPDATE per page keyed on
// ID_BATCH and Page_BATCH, all in one transaction: all or nothing. Empty on
// success, else the database's message (nothing written). An empty plan
// writes nothing and succeeds.
QString ecrit_plan(const QString& connexion, const QVector<modification_page>& plan);

// The shared progress window of the data module (TFormprogresswexo) for a
// job of the review window: created and shown by the constructor with its
// caption, first label, cancel button and a bar, with
// the hourglass cursor; `suivi()` gives the function to hand to the job,
// which updates the labels, runs pending events and reports the cancel
// button. Freed (cursor restored) by the destructor. Without a GUI
// application it shows nothing and never cancels. `maximum`, when above 0,
// sets the bar's range at once (the job's calls set it again).
class fenetre_progression_revue {
public:
    fenetre_progression_revue(const QString& titre, const QString& ligne1, const QString& ligne2 = QString(),
                              int maximum = 0);
    ~fenetre_progression_revue();
    fenetre_progression_revue(const fenetre_progression_revue&) = delete;
    fenetre_progression_revue& operator=(const fenetre_progression_revue&) = delete;

    suivi_progression suivi();
    void ferme();

private:
    struct impl;
    impl* d_;
};

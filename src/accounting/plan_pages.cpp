/*
 * Reads page rows one key at a time, writes column changes back as one script, and shows the
 * progress of the jobs in between. A reader keeps one statement whose two key parameters change at
 * each call. The plan writer turns each modification into its own parameterised UPDATE and runs
 * them together. The progress object publishes its window through the global Formprogresswexo and
 * hands out a callback whose false return tells a job to stop.
 */
#include "plan_pages.h"

#include "dataset.h"
#include "formprogress.h"
#include "memtable.h"

#include <QApplication>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>

#include <algorithm>

lecteur_ligne_page::lecteur_ligne_page(const QString& connexion, const QStringList& colonnes)
    : colonnes_(colonnes), q_(std::make_unique<Query>())
{
    q_->setConnectionName(connexion);
    // Column names go into the SQL text as they stand; only the two keys are parameters.
    q_->setSql(QStringLiteral("select ") + colonnes.join(QStringLiteral(", "))
               + QStringLiteral(" from Batch_numerisation_page where ID_BATCH = :ID_BATCH and Page_BATCH = :Page_BATCH"));
}

// Defined here because unique_ptr needs the complete Query type to delete it, and the header only
// declares the class.
lecteur_ligne_page::~lecteur_ligne_page() = default;

std::optional<QVariantMap> lecteur_ligne_page::lit(int id_batch, int page_batch)
{
    q_->setParam(QStringLiteral("ID_BATCH"), id_batch);
    q_->setParam(QStringLiteral("Page_BATCH"), page_batch);
    if (!q_->open())
        throw erreur_donnees(q_->lastError());
    std::optional<QVariantMap> r;
    // No row leaves the result empty, whereas a row of null columns still gives a filled map.
    if (!q_->eof()) {
        QVariantMap valeurs;
        for (const QString& c : std::as_const(colonnes_))
            valeurs.insert(c, q_->fieldByName(c).value());
        r = valeurs;
    }
    q_->close();
    return r;
}

lecteur_page_compta::lecteur_page_compta(const QString& connexion) : l_(connexion, colonnes_page_compta()) {}

std::optional<page_compta> lecteur_page_compta::lit(int id_batch, int page_batch)
{
    const std::optional<QVariantMap> v = l_.lit(id_batch, page_batch);
    if (!v)
        return std::nullopt;
    return lit_page_compta([&v](const QString& nom) { return v->value(nom); });
}

QString ecrit_plan(const QString& connexion, const QVector<modification_page>& plan)
{
    QList<BoundStatement> script;
    for (const modification_page& m : plan) {
        // Without columns the UPDATE would have an empty SET list, which is a syntax error.
        if (m.colonnes.isEmpty())
            continue;
        BoundStatement s;
        QStringList affectations;
        for (auto it = m.colonnes.cbegin(); it != m.colonnes.cend(); ++it) {
            // The column name also names its parameter: CPTE_HT gives "CPTE_HT = :CPTE_HT".
            affectations << it.key() + QStringLiteral(" = :") + it.key();
            s.params.insert(it.key(), it.value());
        }
        s.sql = QStringLiteral("update Batch_numerisation_page set ") + affectations.join(QStringLiteral(", "))
                + QStringLiteral(" where ID_BATCH = :ID_BATCH and Page_BATCH = :Page_BATCH");
        s.params.insert(QStringLiteral("ID_BATCH"), m.ID_BATCH);
        s.params.insert(QStringLiteral("Page_BATCH"), m.Page_BATCH);
        script << s;
    }
    if (script.isEmpty())
        return QString();
    QString erreur;
    if (exec_statements(QSqlDatabase::database(connexion, false), script, &erreur))
        return QString();
    // An empty string means success to the caller, so a failure without a message still needs a
    // text.
    return erreur.isEmpty() ? QStringLiteral("Erreur base de données") : erreur;
}

struct fenetre_progression_revue::impl {
    // QPointer turns null if the parent window destroys this one first, which prevents a second
    // delete.
    QPointer<TFormprogresswexo> fenetre;
    TFormprogresswexo* precedente = nullptr;
    bool interface = false;
    bool fermee = false;
};

fenetre_progression_revue::fenetre_progression_revue(const QString& titre, const QString& ligne1,
                                                     const QString& ligne2, int maximum)
    : d_(new impl)
{
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        return;
    d_->interface = true;
    QApplication::setOverrideCursor(Qt::WaitCursor);
    d_->precedente = Formprogresswexo;
    QWidget* parent = QApplication::activeModalWidget();
    if (!parent)
        parent = QApplication::activeWindow();
    d_->fenetre = new TFormprogresswexo(parent);
    Formprogresswexo = d_->fenetre;
    d_->fenetre->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
    d_->fenetre->setWindowTitle(titre);
    d_->fenetre->label1->setText(ligne1);
    d_->fenetre->label2->setText(ligne2);
    d_->fenetre->label3->clear();
    if (maximum > 0)
        d_->fenetre->ProgressBar1->setRange(1, maximum);
    d_->fenetre->annule->setVisible(true);
    d_->fenetre->show();
}

fenetre_progression_revue::~fenetre_progression_revue()
{
    ferme();
    delete d_;
}

void fenetre_progression_revue::ferme()
{
    // Override cursors are stacked: a second pass, from the destructor after an explicit close,
    // would remove a cursor set by someone else.
    if (d_->fermee)
        return;
    d_->fermee = true;
    if (d_->fenetre) {
        delete d_->fenetre.data();
        Formprogresswexo = d_->precedente;
    }
    if (d_->interface)
        QApplication::restoreOverrideCursor();
}

suivi_progression fenetre_progression_revue::suivi()
{
    // The callback keeps this raw pointer, so it must not be called once the progress object is
    // destroyed.
    impl* d = d_;
    return [d](int fait, int maximum, const QString& ligne2, const QString& ligne3) {
        if (d->fenetre) {
            d->fenetre->ProgressBar1->setRange(1, std::max(1, maximum));
            // The upper bound is at least 1 because std::clamp needs ordered bounds; with fait 0
            // and maximum 0 the bar shows 1 of 1.
            d->fenetre->ProgressBar1->setValue(std::clamp(fait, 1, std::max(1, maximum)));
            d->fenetre->label2->setText(ligne2);
            d->fenetre->label3->setText(ligne3);
        }
        // A click on the cancel button is handled here, so the flag must be read afterwards.
        QCoreApplication::processEvents();
        return !(d->fenetre && d->fenetre->annulons);
    };
}

/*
 * Sets up a throwaway dossier in a temporary folder, fills it with page and character rows through
 * SQL, and reads the rows and the history log back as text. Creating the object resets the
 * program's globals and installs the data module, but the SQL helpers need one of the `ouvre`
 * calls first, as they work on the connection it makes. Helpers that write return an error text,
 * empty on success, so calls can be chained or checked one by one. Beside the dossier, two
 * timer-driven helpers act while a job holds the screen: one answers message boxes, the other
 * samples the progress window. The test frame checks between cases that no window or busy cursor
 * remains.
 */
#include "dossier_pages.h"

#include "extraction_types.h"

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "formprogress.h"
#include "modal.h"
#include "programme_test.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

namespace pages_test {

// Though const, it is visible to other sources because the header declares it extern.
const QString siret_societe = QStringLiteral("73282932000074");

Dossier::Dossier()
{
    prog_ = tmp_.path() + QStringLiteral("/programme");
    // The scripts are copied and the log names set before the data module is built on this folder,
    // so the module starts with both in place.
    copie_scripts(prog_, false);
    reinit_globales();
    nom_log_histo = tmp_.path() + QStringLiteral("/histo");
    nom_log_erreurs = nom_log_histo + QStringLiteral("_erreurs");
    dm_ = std::make_unique<TDataModule1>(prog_);
    DataModule1 = dm_.get();
}

Dossier::~Dossier()
{
    // The dossier is closed while its module still exists. The temporary folder is a member, so it
    // is removed only after this body has run.
    dm_->dossier_base_disconnect();
    dm_.reset();
    reinit_globales();
}

QString Dossier::ouvre()
{
    return ouvre_base(QString(), nullptr);
}

QString Dossier::ouvre(const serveur_mariadb& serveur, const QString& base)
{
    return ouvre_base(base, &serveur);
}

QString Dossier::ouvre(serveur_mariadb* serveur)
{
    if (!serveur)
        return ouvre();
    QString e;
    const QString base = serveur->nouvelle_base(QString(), &e);
    return base.isEmpty() ? e : ouvre(*serveur, base);
}

QString Dossier::ouvre_base(const QString& base, const serveur_mariadb* serveur)
{
    mode_tache_de_fond = true;  // no question may wait during the opening
    const QString lieu = tmp_.path() + QStringLiteral("/dossiers");
    QDir().mkpath(lieu);
    // A file dossier goes through the same call as a server one: the folder takes the place of the
    // host, with port 0 and no credentials.
    const bool ok = !serveur
        ? dm_->dossier_base_connect(QStringLiteral("Essai"), lieu, 0, QString(), QString())
        : dm_->dossier_base_connect(base, serveur->hote, serveur->port, serveur->utilisateur, serveur->mot_de_passe);
    // Lowered before any return, so that a failed opening does not leave the flag raised for the
    // next case.
    mode_tache_de_fond = false;
    // The errors are copied, then the shared list is emptied, so that what a test later finds
    // there comes from the job it runs.
    const QString erreurs = liste_erreurs;
    liste_erreurs.clear();
    if (!ok)
        return QStringLiteral("dossier_base_connect a échoué : ") + erreurs;
    // The history of the cases starts after the opening's own lines.
    QFile::remove(nom_log_histo + QStringLiteral(".log"));
    return societe(siret_societe, QStringLiteral("Dupont SA"));
}

// The update has no where clause and so touches every row of the table. The module reloads the
// company even after a failed update, whose error is still returned.
QString Dossier::societe(const QString& siret, const QString& raison)
{
    const QString e = execute(QStringLiteral("update identification_societe set SIRET=?, RAISON_SOC=?"),
                              {siret, raison});
    dm_->reinit_societe();
    return e;
}

QSqlDatabase Dossier::db() const
{
    // With false, Qt hands back the connection as it stands and does not try to open a closed one.
    return QSqlDatabase::database(TDataModule1::UNconnection_dossier, false);
}

QString Dossier::execute(const QString& sql, const QVariantList& valeurs)
{
    QSqlQuery q(db());
    if (!q.prepare(sql))
        return sql + QStringLiteral(" : ") + q.lastError().text();
    for (const QVariant& v : valeurs)
        q.addBindValue(v);
    return q.exec() ? QString() : sql + QStringLiteral(" : ") + q.lastError().text();
}

QString Dossier::compte(const QString& compte, const QString& libelle)
{
    return execute(QStringLiteral("insert into Plan_comptable2014 (Compte, Libelle) values (?, ?)"), {compte, libelle});
}

QString Dossier::carte(const QString& identification, const QString& acc1, const QString& acc2, const QString& acc3)
{
    return execute(QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale, NUM_ACC1, "
                                  "NUM_ACC2, NUM_ACC3) values (?, ?, ?, ?, ?)"),
                   {identification, QStringLiteral("Carte ") + identification, acc1, acc2, acc3});
}

QString Dossier::page(int batch, int page, const QVariantMap& colonnes, const QString& texte)
{
    // Keys are case-sensitive here: an entry of `colonnes` replaces a default only when spelt the
    // same, otherwise the column is named twice in the insert. The batch and page numbers are
    // added apart, so they must not be in `colonnes`.
    QVariantMap v = {{QStringLiteral("Nom_fournisseur"), QStringLiteral("INCONNU")},
                     {QStringLiteral("CPTE_TTC"), QStringLiteral("")},
                     {QStringLiteral("CPTE_HT"), QStringLiteral("")},
                     {QStringLiteral("CPTE_AC1"), QStringLiteral("")},
                     {QStringLiteral("CPTE_AC2"), QStringLiteral("")},
                     {QStringLiteral("REF_fournisseur"), QStringLiteral("")},
                     {QStringLiteral("REF_document"), QStringLiteral("")},
                     {QStringLiteral("autorise_compta"), QStringLiteral("O")},
                     {QStringLiteral("OK_export_cpta"), QStringLiteral("N")}};
    for (auto it = colonnes.cbegin(); it != colonnes.cend(); ++it)
        v.insert(it.key(), it.value());
    QStringList noms = {QStringLiteral("ID_BATCH"), QStringLiteral("Page_BATCH")};
    QVariantList valeurs = {batch, page};
    // Names and values grow in the same loop, which keeps each placeholder matched to its column.
    // With the nine defaults alone, the statement has 11 of them.
    for (auto it = v.cbegin(); it != v.cend(); ++it) {
        noms << it.key();
        valeurs << it.value();
    }
    const QString e = execute(QStringLiteral("insert into Batch_numerisation_page (") + noms.join(QLatin1Char(','))
                                  + QStringLiteral(") values (")
                                  + QStringList(noms.size(), QStringLiteral("?")).join(QLatin1Char(',')) + QLatin1Char(')'),
                              valeurs);
    if (!e.isEmpty())
        return e;
    QList<QPair<int, int>> codes;
    // Going through UCS-4 gives one row per code point, even for a character QString holds as two
    // units. "AB" becomes (65, 0) and (66, 0), numbered 1 and 2.
    for (const char32_t c : texte.toUcs4())
        codes << qMakePair(int(c), 0);
    return caracteres(batch, page, codes);
}

// One transaction covers the rows: the first failure rolls back those already inserted. `premier`
// 10 and `pas` 10 number three characters 10, 20, 30, which leaves gaps between them.
QString Dossier::caracteres(int batch, int page, const QList<QPair<int, int>>& codes, int premier, int pas)
{
    QSqlDatabase d = db();
    d.transaction();
    QSqlQuery q(d);
    q.prepare(QStringLiteral("insert into Batch_numerisation_element (ID_BATCH, ID_PAGE, ID_nbre, Item, item2) "
                             "values (?, ?, ?, ?, ?)"));
    int n = premier;
    for (const auto& [item, item2] : codes) {
        q.addBindValue(batch);
        q.addBindValue(page);
        q.addBindValue(n);
        q.addBindValue(item);
        q.addBindValue(item2);
        n += pas;
        if (!q.exec()) {
            const QString e = q.lastError().text();
            d.rollback();
            return e;
        }
    }
    d.commit();
    return QString();
}

QString Dossier::elements(int batch, int page, const QVector<element_page>& lus, int premier)
{
    if (lus.isEmpty())
        return QString();
    // One list per column, as execBatch takes them: the nth entries of the 13 lists form the nth
    // row. The order in `v` must therefore follow the column order of the insert.
    QVariantList c[13];
    int n = premier;
    for (const element_page& el : lus) {
        // With `premier` 5, three elements get 5, 6, 7; with -1 each keeps its ID_nbre.
        const int v[13] = {batch,   page,       premier >= 0 ? n++ : el.ID_nbre, el.Ypixel, el.Xpixel,
                           el.Ydim, el.Xdim,    el.Item,                        el.Qualite, el.item2,
                           el.Qualite2, el.item3, el.Qualite3};
        for (int i = 0; i < 13; ++i)
            c[i] << v[i];
    }
    QSqlQuery q(db());
    q.prepare(QStringLiteral("insert into Batch_numerisation_element (ID_BATCH, ID_PAGE, ID_nbre, Ypixel, Xpixel, Ydim, "
                             "Xdim, Item, Qualite, item2, Qualite2, item3, Qualite3) "
                             "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (const QVariantList& l : c)
        q.addBindValue(l);
    return q.execBatch() ? QString() : q.lastError().text();
}

QString Dossier::valeur(int batch, int page, const QString& colonne) const
{
    QSqlQuery q(db());
    q.prepare(QStringLiteral("select ") + colonne
              + QStringLiteral(" from Batch_numerisation_page where ID_BATCH=? and Page_BATCH=?"));
    q.addBindValue(batch);
    q.addBindValue(page);
    // A failed query, such as one on an unknown column, also reads as "<absent>". NULL has its own
    // mark so that it differs from an empty text.
    if (!q.exec() || !q.next())
        return QStringLiteral("<absent>");
    return q.value(0).isNull() ? QStringLiteral("<NULL>") : q.value(0).toString();
}

QStringList Dossier::pages() const
{
    QStringList r;
    QSqlQuery q(db());
    // The fixed order lets two snapshots, taken before and after a job, be compared as lists.
    q.exec(QStringLiteral("select * from Batch_numerisation_page order by ID_BATCH, Page_BATCH"));
    while (q.next()) {
        QStringList c;
        const QSqlRecord rec = q.record();
        for (int i = 0; i < rec.count(); ++i)
            if (rec.fieldName(i).compare(QLatin1String("Document"), Qt::CaseInsensitive) != 0)
                c << rec.fieldName(i) + QLatin1Char('=')
                         + (q.value(i).isNull() ? QStringLiteral("<NULL>") : q.value(i).toString());
        r << c.join(QLatin1Char('|'));
    }
    return r;
}

QString Dossier::histo() const
{
    QFile f(nom_log_histo + QStringLiteral(".log"));
    // A log that does not exist reads as empty, as it does just after an opening until a line is
    // written.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QStringList Dossier::lignes_histo() const
{
    QStringList r;
    // The first 14 characters of each line are cut off; a line no longer than that stays in the
    // list as an empty text.
    for (const QString& l : histo().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts))
        r << l.mid(14);
    return r;
}

Repondeur::Repondeur()
{
    t_.setInterval(10);
    // A modal box runs its own event loop, so this timer still fires while the job waits for the
    // answer. Other modal windows fail the cast and are left alone.
    QObject::connect(&t_, &QTimer::timeout, [this] {
        auto* boite = qobject_cast<TOKmessage*>(QApplication::activeModalWidget());
        if (boite && boite->isVisible()) {
            // The text is read before the press, which may close the box.
            textes << boite->message();
            press_button(boite, QStringLiteral("OK"));
        }
    });
    t_.start();
}

Observateur::Observateur(int annule_a) : annule_a_(annule_a)
{
    // A zero interval fires on each pass of the event loop, so a view is taken whenever the job
    // lets events run, and several may be identical.
    t_.setInterval(0);
    QObject::connect(&t_, &QTimer::timeout, [this] {
        TFormprogresswexo* f = Formprogresswexo;
        if (!f || !f->isVisible())
            return;
        Vue v;
        v.titre = f->windowTitle();
        v.ligne1 = f->label1->text();
        v.ligne2 = f->label2->text();
        v.ligne3 = f->label3->text();
        v.valeur = f->ProgressBar1->value();
        v.minimum = f->ProgressBar1->minimum();
        v.maximum = f->ProgressBar1->maximum();
        v.modalite = f->windowModality();
        v.parent = f->parentWidget();
        v.annule_visible = f->annule->isVisible();
        vues << v;
        // The view is stored before the press, so the last one before the cancel is kept. With
        // `annule_a` 3 and a bar going 0, 2, 5, the press comes at 5. Once it has succeeded it is
        // not repeated; a negative `annule_a` never presses.
        if (annule_a_ >= 0 && !annule_presse && v.valeur >= annule_a_)
            annule_presse = press_button(f, QStringLiteral("annule"));
    });
    t_.start();
}

void banc_pages::initTestCase()
{
    serveur.connecte();
}

// Qt Test calls this after each test function and each data row, while the server connection stays
// open until cleanupTestCase.
void banc_pages::cleanup()
{
    QCOMPARE(Formprogresswexo, nullptr);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    serveur.supprime_bases();
}

void banc_pages::cleanupTestCase()
{
    serveur.deconnecte();
}

QVariantMap cols(std::initializer_list<std::pair<QString, QVariant>> l)
{
    QVariantMap m;
    // A name given twice keeps its last value.
    for (const auto& [k, v] : l)
        m.insert(k, v);
    return m;
}

} // namespace pages_test

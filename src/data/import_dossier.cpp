/*
 * Copies accounts, third-party cards, company details and scanned batches from the dossier open on
 * the import connection into the one open on the dossier connection. Both public imports run
 * inside execute_transaction, which turns an exception into the result flags and undoes the run.
 * The steps therefore report failure by throwing, and the progress window reports a cancel the
 * same way. Columns are matched by name at run time, so the two dossiers may have different
 * structures. The counters belong to the object and are restarted by each run.
 */
#include "import_dossier.h"

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "dataset.h"
#include "formprogress.h"
#include "memtable.h"

#include <QApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QHash>
#include <QPointer>
#include <QSet>
#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <memory>

const QString message_import_annule = QStringLiteral("Importation annulée");

namespace {

// A cancel from the progress window: the run is undone.
struct import_interrompu
{
};

QSqlDatabase cible()
{
    // The false argument keeps Qt from opening the connection by itself; execute_transaction
    // checks that it is open.
    return QSqlDatabase::database(TDataModule1::UNconnection_dossier, false);
}

QSqlDatabase source()
{
    return QSqlDatabase::database(TDataModule1::UniConnection_import, false);
}

// The column names of a table, in its order, read from its structure.
QStringList colonnes_table(const QSqlDatabase& db, const QString& table)
{
    // record() is empty for a table that does not exist, which import_batchs relies on to detect
    // missing tables.
    const QSqlRecord r = db.record(table);
    QStringList noms;
    for (int i = 0; i < r.count(); ++i)
        noms << r.fieldName(i);
    return noms;
}

// The target's columns, in its order, that the source table also has, less
// `exclues` (names compared without regard to case).
QStringList colonnes_communes(const QString& table, const QStringList& exclues = {})
{
    QSet<QString> dans_source;
    for (const QString& c : colonnes_table(source(), table))
        dans_source.insert(c.toLower());
    QSet<QString> sans;
    for (const QString& c : exclues)
        sans.insert(c.toLower());
    QStringList communes;
    // The result keeps the target's spelling and order: with a target of A, B, C and a source of
    // c, a, it is A, C.
    for (const QString& c : colonnes_table(cible(), table)) {
        if (dans_source.contains(c.toLower()) && !sans.contains(c.toLower()))
            communes << c;
    }
    // An empty list would give an invalid SELECT, so a table that is missing on either side stops
    // the import here with its name.
    if (communes.isEmpty())
        throw erreur_donnees(QStringLiteral("Table ") + table + QStringLiteral(" : aucune colonne commune aux deux dossiers"));
    return communes;
}

QString liste_sql(const QSqlDatabase& db, const QStringList& colonnes)
{
    // Quoting is left to the driver of the connection that will run the statement, since the
    // quoting characters depend on the database.
    QStringList l;
    for (const QString& c : colonnes)
        l << db.driver()->escapeIdentifier(c, QSqlDriver::FieldName);
    return l.join(QStringLiteral(", "));
}

bool contient_colonne(const QStringList& colonnes, const QString& nom)
{
    return colonnes.contains(nom, Qt::CaseInsensitive);
}

// A read of the source: the given columns, all rows in memory (tables
// without large columns, or one row at a time).
std::unique_ptr<Query> lit_source(const QString& sql, const QVariantMap& parametres = {})
{
    // The parameters are named in the SQL, as :ID_BATCH, and given here without the colon. A
    // failed open throws, so callers receive a query they can read at once, possibly without rows.
    auto q = std::make_unique<Query>();
    q->setConnectionName(TDataModule1::UniConnection_import);
    q->setSql(sql);
    for (auto it = parametres.cbegin(); it != parametres.cend(); ++it)
        q->setParam(it.key(), it.value());
    if (!q->open())
        throw erreur_donnees(q->lastError());
    return q;
}

std::unique_ptr<Table> table_cible(const QString& nom)
{
    // The caller owns the table, which closes with the enclosing scope when an exception passes.
    auto t = std::make_unique<Table>();
    t->setObjectName(nom);
    t->setConnectionName(TDataModule1::UNconnection_dossier);
    t->setTableName(nom);
    if (!t->open())
        throw erreur_donnees(t->lastError());
    return t;
}

// Copies the row of `src` into the record of `dst` being edited or
// inserted, column by column.
void copie_ligne(Dataset& src, Dataset& dst, const QStringList& colonnes)
{
    // The names must exist on both sides, which is why the lists come from colonnes_communes.
    // Posting is left to the caller.
    for (const QString& c : colonnes)
        dst.fieldByName(c).set(src.fieldByName(c).value());
}

// Adds the row of `src` to `dst` as a new record; a refused append or post
// ends the import with the table's error.
void ajoute_ligne(Dataset& src, Table& dst, const QStringList& colonnes)
{
    if (!dst.append())
        throw erreur_donnees(dst.lastError());
    copie_ligne(src, dst, colonnes);
    if (!dst.post())
        throw erreur_donnees(dst.lastError());
}

// A bound lookup in the target: true when the query returns a row; its first
// column into `valeur` when given.
bool existe(QSqlQuery& q, const QVariantList& valeurs, QString* valeur = nullptr)
{
    // The values are bound by position, so the number of values given must match the question
    // marks of the prepared text.
    for (int i = 0; i < valeurs.size(); ++i)
        q.bindValue(i, valeurs.at(i));
    if (!q.exec())
        throw erreur_donnees(q.lastError().text());
    const bool trouve = q.next();
    if (trouve && valeur) {
        // Some drivers return text columns as bytes; these are read as UTF-8.
        const QVariant v = q.value(0);
        *valeur = v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
    }
    // Releases the result while keeping the statement prepared, so the same query can serve for
    // the next row of the import.
    q.finish();
    return trouve;
}

QSqlQuery prepare_cible(const QString& sql)
{
    QSqlQuery q(cible());
    if (!q.prepare(sql))
        throw erreur_donnees(q.lastError().text());
    return q;
}

// The progress window of one step, modal to the window the import was
// started from, with its cancel button.
class progression
{
public:
    progression(const QString& titre, int maximum)
    {
        // Without a QApplication there are no widgets: fenetre_ stays null and the steps run
        // without a window.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        precedente_ = Formprogresswexo;
        // The parent is looked up before the new window is shown, since afterwards the active
        // window could be the progress window itself.
        QWidget* parent = QApplication::activeModalWidget();
        if (!parent)
            parent = QApplication::activeWindow();
        fenetre_ = new TFormprogresswexo(parent);
        Formprogresswexo = fenetre_;
        fenetre_->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        fenetre_->setWindowTitle(titre);
        fenetre_->label1->clear();
        fenetre_->label2->clear();
        fenetre_->label3->clear();
        fenetre_->ProgressBar1->setRange(0, maximum);
        fenetre_->annule->setVisible(true);
        fenetre_->show();
    }
    ~progression()
    {
        // The parent may have destroyed the window already, in which case the QPointer is null.
        // Otherwise the window's destructor clears the global pointer, and the window that was
        // there before is put back.
        if (fenetre_) {
            delete fenetre_.data();
            Formprogresswexo = precedente_;
        }
    }
    progression(const progression&) = delete;
    progression& operator=(const progression&) = delete;

    // Shows the step and lets the events run; a cancel ends the run.
    void etape(int barre, const QString& ligne2, const QString& ligne3 = QString())
    {
        if (fenetre_) {
            fenetre_->label2->setText(ligne2);
            // Leaving out the third text keeps the one on display; an empty but non-null text
            // clears it.
            if (!ligne3.isNull())
                fenetre_->label3->setText(ligne3);
            // QProgressBar ignores a value outside its range, so a count one past the end is
            // brought back to the maximum and the bar is seen full.
            fenetre_->ProgressBar1->setValue(std::min(barre, fenetre_->ProgressBar1->maximum()));
        }
        // The click on Cancel is delivered here and only sets a flag. The exception is thrown
        // afterwards, from the import's own call chain, as it must not pass through Qt's event
        // handling.
        QCoreApplication::processEvents();
        if (fenetre_ && fenetre_->annulons)
            throw import_interrompu{};
    }

private:
    QPointer<TFormprogresswexo> fenetre_;
    TFormprogresswexo* precedente_ = nullptr;
};

// Rows of a table of numbers copied as they stand for one page, through one
// prepared statement (the recognised characters, the ruling lines).
class copie_numerique
{
public:
    // `cle_page`: the page column of the table; `nuls_a_zero`: columns whose
    // NULL is written as 0.
    copie_numerique(const QString& table, const QString& cle_page, const QStringList& ordre,
                    const QStringList& nuls_a_zero = {})
        : table_(table), cle_page_(cle_page)
    {
        colonnes_ = colonnes_communes(table);
        // zero_ runs parallel to colonnes_: the entry at i tells whether a NULL in column i is
        // written as 0.
        for (const QString& c : colonnes_)
            zero_ << (contient_colonne(nuls_a_zero, c));
        QStringList marques;
        for (int i = 0; i < colonnes_.size(); ++i)
            marques << QStringLiteral("?");
        // One question mark per common column, in the order of colonnes_. The reading statement
        // lists the same columns in the same order, so value i of a row read is bound to mark i of
        // the insert.
        ecrit_ = prepare_cible(QStringLiteral("INSERT INTO ") + table + QStringLiteral(" (") + liste_sql(cible(), colonnes_)
                               + QStringLiteral(") VALUES (") + marques.join(QStringLiteral(", ")) + QStringLiteral(")"));
        const QSqlDatabase s = source();
        lecture_ = QStringLiteral("SELECT ") + liste_sql(s, colonnes_) + QStringLiteral(" FROM ") + table
                   + QStringLiteral(" WHERE ID_BATCH = ? AND ") + cle_page + QStringLiteral(" = ? ORDER BY ")
                   + liste_sql(s, ordre);
    }

    // Copies the rows of one page and returns their number. The writing statement stays prepared
    // from one page to the next; the reading one is prepared anew at each call.
    int copie(const QVariant& id_batch, const QVariant& page)
    {
        QSqlQuery lit(source());
        // The rows are read once from first to last, so Qt need not keep those already passed in
        // memory.
        lit.setForwardOnly(true);
        if (!lit.prepare(lecture_))
            throw erreur_donnees(lit.lastError().text());
        lit.addBindValue(id_batch);
        lit.addBindValue(page);
        if (!lit.exec())
            throw erreur_donnees(lit.lastError().text());
        int n = 0;
        while (lit.next()) {
            for (int i = 0; i < colonnes_.size(); ++i) {
                QVariant v = lit.value(i);
                if (v.isNull() && zero_.at(i))
                    v = 0;
                ecrit_.bindValue(i, v);
            }
            if (!ecrit_.exec())
                throw erreur_donnees(table_ + QStringLiteral(" : ") + ecrit_.lastError().text());
            ++n;
        }
        // next() returns false both at the end and on a read error; without this test a page cut
        // short would pass for a complete one.
        if (lit.lastError().isValid())
            throw erreur_donnees(lit.lastError().text());
        return n;
    }

private:
    QString table_;
    QString cle_page_;
    QStringList colonnes_;
    QList<bool> zero_;
    QString lecture_;
    QSqlQuery ecrit_;
};

} // namespace

import_dossier::import_dossier(TDataModule1& dm) : dm_(dm)
{
}

import_dossier::~import_dossier() = default;

// Runs `travail` between the start and the commit of a transaction on the target. Returns true
// after a successful commit; otherwise either `annule` or `erreur` is set, the latter with its
// text in `cause`.
bool import_dossier::execute_transaction(const std::function<void()>& travail)
{
    fiches = comptes = batchs = pages = 0;
    erreur = annule = false;
    cause.clear();
    QSqlDatabase db = cible();
    // Tested before the transaction starts, so there is nothing to roll back when one of the two
    // connections is not ready.
    if (!db.isValid() || !db.isOpen() || !source().isOpen()) {
        erreur = true;
        cause = QStringLiteral("dossier ou dossier source non ouvert");
        return false;
    }
    if (!db.transaction()) {
        erreur = true;
        cause = QStringLiteral("Transaction impossible : ") + db.lastError().text();
        return false;
    }
    try {
        // Tables, queries and progress windows local to the work are destroyed when it returns or
        // throws, thus before the commit or the rollback.
        travail();
        // A failed commit takes the same path as a failed step, ending in the rollback below.
        if (!db.commit())
            throw erreur_donnees(db.lastError().text());
        return true;
    } catch (const import_interrompu&) {
        annule = true;
    } catch (const std::exception& e) {
        erreur = true;
        cause = QString::fromStdString(e.what());
    }
    db.rollback();
    // The rows counted so far have been undone, so the counters must not announce them.
    fiches = comptes = batchs = pages = 0;
    return false;
}

// Looks for a card in the target in up to two ways: by the exact identification, then by the link
// between an establishment number of 14 digits and its company number of 9. `nom` may be null when
// only the presence matters; when given, it is filled from the card found.
bool import_dossier::tiers_trouve(const QString& identification, QString* nom)
{
    QSqlQuery exact = prepare_cible(QStringLiteral("select Raison_sociale from parametres_fournisseurs where Identification = ?"));
    if (existe(exact, {identification}, nom))
        return true;
    // A SIRET begins with the SIREN of its company, so 12345678200010 is looked up again as
    // 123456782. The prepared exact query serves a second time with this shorter value.
    if (identification.size() == 14 && siret_valide(identification))
        return existe(exact, {identification.left(9)}, nom);
    // The other direction: a company number finds a card whose identification begins with it, such
    // as one filed under a full SIRET. Of several establishments the first in the order of
    // Identification is taken.
    if (identification.size() == 9 && siren_valide(identification)) {
        QSqlQuery debut = prepare_cible(QStringLiteral("select Raison_sociale from parametres_fournisseurs "
                                                       "where Identification like ? escape '!' order by Identification limit 1"));
        return existe(debut, {motif_like_debut(identification)}, nom);
    }
    return false;
}

QString import_dossier::cherche_tiers_par_siret(const QString& identification)
{
    QString nom;
    // Empty when no card is found, and also when the card found has no name.
    return tiers_trouve(identification, &nom) ? nom : QString();
}

namespace {

// The accounts of the source that the target lacks; `comptes` counts them.
void copie_plan(int& comptes)
{
    const QStringList colonnes = colonnes_communes(QStringLiteral("Plan_comptable2014"));
    // Compte is both the sort key and the key of the presence test below, so the copy cannot be
    // done without it.
    if (!contient_colonne(colonnes, QStringLiteral("Compte")))
        throw erreur_donnees(QStringLiteral("Plan_comptable2014 sans colonne Compte"));
    auto src = lit_source(QStringLiteral("select ") + liste_sql(source(), colonnes)
                          + QStringLiteral(" from Plan_comptable2014 order by Compte"));
    auto dst = table_cible(QStringLiteral("Plan_comptable2014"));
    QSqlQuery present = prepare_cible(QStringLiteral("select Compte from Plan_comptable2014 where Compte = ?"));
    progression p(QStringLiteral("Import plan comptable"), 50);
    int lus = 0;
    int barre = 0;
    for (; !src->eof(); src->next()) {
        ++lus;
        // The test runs on the connection that receives the new rows, so an account that appears
        // twice in the source is found the second time and added once.
        if (!existe(present, {src->fieldByName(QStringLiteral("Compte")).asString()})) {
            ajoute_ligne(*src, *dst, colonnes);
            ++comptes;
            // The bar advances for an added account, while `lus` counts the rows read, present
            // ones included.
            ++barre;
        }
        p.etape(barre, QString::number(lus) + QStringLiteral(" enregistrement(s) importé(s) "));
        // Compared after the step has been shown: 51 is displayed as a full bar, then the next
        // round starts from 0.
        if (barre > 50)
            barre = 0;
    }
}

} // namespace

bool import_dossier::importe_parametres(bool avec_plan)
{
    return execute_transaction([&] {
        // The plan goes in before the cards, whose account fields are checked with existecpte
        // further down.
        if (avec_plan)
            copie_plan(comptes);

        // QTE_w is left out of the copy even when both dossiers have it; the same exclusion stands
        // in import_parametres_tiers.
        const QStringList colonnes = colonnes_communes(QStringLiteral("parametres_fournisseurs"), {QStringLiteral("QTE_w")});
        auto src = lit_source(QStringLiteral("select ") + liste_sql(source(), colonnes)
                              + QStringLiteral(" from parametres_fournisseurs order by Identification"));
        auto dst = table_cible(QStringLiteral("parametres_fournisseurs"));
        QSqlQuery meme_nom = prepare_cible(QStringLiteral("select Raison_sociale from parametres_fournisseurs where Raison_sociale = ?"));
        const QStringList comptes_carte = {QStringLiteral("NUM_TIERS"), QStringLiteral("NUM_ACC1"), QStringLiteral("NUM_ACC2"),
                                           QStringLiteral("NUM_ACC3")};
        progression p(QStringLiteral("Import paramêtres tiers"), 50);
        int lus = 0;
        int barre = 0;
        for (; !src->eof(); src->next()) {
            ++lus;
            ++barre;
            const QString identification = src->fieldByName(QStringLiteral("Identification")).asString();
            const QString nom = src->fieldByName(QStringLiteral("Raison_sociale")).asString();
            // Adds to what the target holds without replacing it: a card is skipped when its
            // identification is known in either form, or when a card has exactly the same name.
            // Cards added earlier in this run count as well.
            if (!tiers_trouve(identification, nullptr) && !existe(meme_nom, {nom})) {
                bool ecrite = dst->append();
                if (ecrite) {
                    copie_ligne(*src, *dst, colonnes);
                    for (const QString& c : comptes_carte) {
                        Field f = dst->fieldByName(c);
                        // A target may lack one of these columns, hence isValid. An account that
                        // existecpte does not confirm is emptied, and the card itself is still
                        // imported.
                        if (f.isValid() && !dm_.existecpte(f.asString()))
                            f.clear();
                    }
                    ecrite = dst->post();
                }
                if (ecrite) {
                    ++fiches;
                } else {
                    // This card stays out; the others go on.
                    dm_.ecriteverreur(QStringLiteral("Import fiche ") + identification + QStringLiteral(" ") + nom
                                      + QStringLiteral(" impossible : ") + dst->lastError());
                    dst->cancel();
                }
            }
            p.etape(barre, QString::number(lus) + QStringLiteral(" enregistrement(s) importé(s) "), nom);
            if (barre > 50)
                barre = 0;
        }
    });
}

bool import_dossier::importe_dossier()
{
    // The four parts share one transaction: a page refused in the last one also undoes the
    // accounts and cards copied before it.
    return execute_transaction([&] {
        import_identification_societe();
        import_plan_comptable();
        import_parametres_tiers();
        import_batchs();
    });
}

void import_dossier::import_identification_societe()
{
    const QStringList colonnes = colonnes_communes(QStringLiteral("identification_societe"));
    QString ordre;
    // When the source has several rows the first one read is copied, so ordering by ID_SOC settles
    // which one that is.
    if (contient_colonne(colonnes, QStringLiteral("ID_SOC")))
        ordre = QStringLiteral(" order by ID_SOC");
    auto src = lit_source(QStringLiteral("select ") + liste_sql(source(), colonnes)
                          + QStringLiteral(" from identification_societe") + ordre);
    Table& soc = *dm_.UniTable_societe;
    if (!soc.active() && !soc.open())
        throw erreur_donnees(soc.lastError());
    // The target's single row is edited in place. With no row, with several, or with an empty
    // source, nothing is copied and the import goes on.
    if (soc.recordCount() == 1 && !src->isEmpty()) {
        soc.first();
        if (!soc.edit())
            throw erreur_donnees(soc.lastError());
        copie_ligne(*src, soc, colonnes);
        if (!soc.post()) {
            // Kept before cancel() and close() get a chance to change the table's last error.
            const QString e = soc.lastError();
            soc.cancel();
            throw erreur_donnees(e);
        }
    }
    soc.close();
}

void import_dossier::import_plan_comptable()
{
    // Runs before the copy. An account still in the target afterwards is left as it is, because
    // copie_plan skips those it finds.
    if (!dm_.UniQuerydeleteplan->exec())
        throw erreur_donnees(dm_.UniQuerydeleteplan->lastError());
    copie_plan(comptes);
}

// Brings the cards over as they stand in the source. Unlike importe_parametres, it compares the
// exact identification alone, so two cards of the same name both come in, and the account fields
// are copied without a check.
void import_dossier::import_parametres_tiers()
{
    if (!dm_.UniQuerydeletefournisseurs->exec())
        throw erreur_donnees(dm_.UniQuerydeletefournisseurs->lastError());
    const QStringList colonnes = colonnes_communes(QStringLiteral("parametres_fournisseurs"), {QStringLiteral("QTE_w")});
    auto src = lit_source(QStringLiteral("select ") + liste_sql(source(), colonnes)
                          + QStringLiteral(" from parametres_fournisseurs order by Identification"));
    auto dst = table_cible(QStringLiteral("parametres_fournisseurs"));
    QSqlQuery present = prepare_cible(QStringLiteral("select Identification from parametres_fournisseurs where Identification = ?"));
    progression p(QStringLiteral("Import paramêtres tiers"), 50);
    int lus = 0;
    int barre = 0;
    for (; !src->eof(); src->next()) {
        ++lus;
        ++barre;
        const QString nom = src->fieldByName(QStringLiteral("Raison_sociale")).asString();
        if (!existe(present, {src->fieldByName(QStringLiteral("Identification")).asString()})) {
            bool ecrite = dst->append();
            if (ecrite) {
                copie_ligne(*src, *dst, colonnes);
                ecrite = dst->post();
            }
            // A refused card is logged, shown to the user and left out, and the loop continues; a
            // failed read or look-up throws instead and ends the whole import.
            if (ecrite) {
                ++fiches;
            } else {
                dm_.ecriteverreur(QStringLiteral("Import fiche ") + nom + QStringLiteral(" impossible : ") + dst->lastError());
                dst->cancel();
                affiche_message(QStringLiteral("Erreur sur ") + nom, true, 0);
            }
        }
        p.etape(barre, QString::number(lus) + QStringLiteral(" enregistrement(s) importé(s) "), nom);
        if (barre > 50)
            barre = 0;
    }
}

// Brings over batches, then pages with their dependent rows. Identifiers are copied unchanged,
// which is what keeps the ID_BATCH and page values of the dependent rows pointing at the right
// records. There is no test for rows already present: a refused insert ends the import.
void import_dossier::import_batchs()
{
    progression p(QStringLiteral("Import batchs"), 200);
    int lus = 0;
    int barre = 0;
    // One more row read: the count and the bar move, the bar starting over
    // past its end.
    const auto avance = [&](const QString& etape) {
        // `lus` runs on through both steps: after 3 batches, the first page is announced as record
        // 4. The bar alone is reset between them.
        ++lus;
        ++barre;
        p.etape(barre, QString::number(lus) + QStringLiteral(" enregistrement(s) importé(s) ") + etape);
        if (barre > 200)
            barre = 0;
    };

    // Step 1: the batches, with their identifiers.
    {
        const QStringList colonnes = colonnes_communes(QStringLiteral("Batch_numerisation"));
        auto src = lit_source(QStringLiteral("select ") + liste_sql(source(), colonnes)
                              + QStringLiteral(" from Batch_numerisation order by ID"));
        auto dst = table_cible(QStringLiteral("Batch_numerisation"));
        for (; !src->eof(); src->next()) {
            ajoute_ligne(*src, *dst, colonnes);
            ++batchs;
            avance(QStringLiteral("etape 1 "));
        }
    }

    // Step 2: the pages, one read each (a page holds its preview), then what
    // hangs on each page: ruling lines, body lines, recognised characters.
    barre = 0;
    const QStringList colonnes = colonnes_communes(QStringLiteral("Batch_numerisation_page"));
    // lit_source holds its whole result in memory, so the keys of the pages are listed first and
    // the pages, with their previews, are then fetched one by one.
    auto cles = lit_source(QStringLiteral("select ID_BATCH, Page_BATCH from Batch_numerisation_page order by ID_BATCH, Page_BATCH"));
    auto dst = table_cible(QStringLiteral("Batch_numerisation_page"));
    const QString lecture_page = QStringLiteral("select ") + liste_sql(source(), colonnes)
                                 + QStringLiteral(" from Batch_numerisation_page where ID_BATCH = :ID_BATCH and Page_BATCH = :Page_BATCH");

    // A source of an older version may lack the ruling-line or body-line
    // table: its pages and characters still come, without those rows.
    const bool avec_detail = !colonnes_table(source(), QStringLiteral("Batch_numerisation_page_detail")).isEmpty();
    const bool avec_lignes = !colonnes_table(source(), QStringLiteral("Batch_numerisation_page_ligne")).isEmpty();
    QStringList colonnes_detail;
    std::unique_ptr<Table> detail;
    QString lecture_detail;
    if (avec_detail) {
        colonnes_detail = colonnes_communes(QStringLiteral("Batch_numerisation_page_detail"));
        // Opened once for all pages, and only if the source has the table; a null pointer later
        // means there are no body lines to copy.
        detail = table_cible(QStringLiteral("Batch_numerisation_page_detail"));
        lecture_detail = QStringLiteral("select ") + liste_sql(source(), colonnes_detail)
                         + QStringLiteral(" from Batch_numerisation_page_detail where ID_BATCH = :ID_BATCH and ID_Page = :ID_Page order by ID_ligne");
    }
    std::unique_ptr<copie_numerique> lignes;
    if (avec_lignes)
        lignes = std::make_unique<copie_numerique>(QStringLiteral("Batch_numerisation_page_ligne"), QStringLiteral("ID_Page"),
                                                   QStringList{QStringLiteral("ID_ligne")});
    // This table is required: when the source lacks it, the search for common columns throws and
    // nothing of the import is kept. A NULL in item2 or Qualite2 is stored as 0.
    copie_numerique elements(QStringLiteral("Batch_numerisation_element"), QStringLiteral("ID_PAGE"), {QStringLiteral("ID_nbre")},
                             {QStringLiteral("item2"), QStringLiteral("Qualite2")});

    for (; !cles->eof(); cles->next()) {
        const QVariant id_batch = cles->fieldByName(QStringLiteral("ID_BATCH")).value();
        const QVariant page = cles->fieldByName(QStringLiteral("Page_BATCH")).value();
        {
            // The inner block frees the page and its preview before the dependent rows are read.
            auto src = lit_source(lecture_page, {{QStringLiteral("ID_BATCH"), id_batch}, {QStringLiteral("Page_BATCH"), page}});
            // A key for which no page comes back is passed over, along with its lines and
            // characters.
            if (src->isEmpty())
                continue;
            ajoute_ligne(*src, *dst, colonnes);
        }
        ++pages;
        // Cancel is looked at once per page, after the page record and before its dependent rows.
        // Stopping between the two leaves no incomplete page, since the rollback removes the page
        // as well.
        avance(QStringLiteral("etape 2"));

        // The dependent rows are written after their page, so the record they refer to already
        // exists in the target.
        if (lignes)
            lignes->copie(id_batch, page);
        if (detail) {
            auto src_detail = lit_source(lecture_detail, {{QStringLiteral("ID_BATCH"), id_batch}, {QStringLiteral("ID_Page"), page}});
            for (; !src_detail->eof(); src_detail->next()) {
                ajoute_ligne(*src_detail, *detail, colonnes_detail);
            }
        }
        elements.copie(id_batch, page);
    }
}

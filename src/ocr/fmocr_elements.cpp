// OCR result items and character storage: the result buffer into the two
// character tables, the page's characters into Batch_numerisation_element,
// and back.
#include "fmocr_commun.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>

#include <cmath>

#include "Udatamodule1.h"
#include "dataset.h"
#include "memtable.h"
#include "prevision_passage.h"
#include "transaction_dossier.h"

namespace {

// These names pair by position with the eleven values charge_resultats_ocr builds for each item,
// so a column added or moved here must be added or moved there too. table_element takes the same
// list with ID_BATCH and ID_PAGE put in front.
const char* const colonnes_resultat[] = {"ID_nbre", "Ypixel", "Xpixel", "Ydim", "Xdim", "Item",
                                         "Qualite", "item2", "Qualite2", "item3", "Qualite3"};

// Replaces the rows of an in-memory table with `lignes` (values in the
// order of `colonnes`) in one transaction of its private database, then
// reopens it. False, with the table left empty, when the database refuses.
bool remplit_table(MemTable* t, const QStringList& colonnes, const QVector<QVector<QVariant>>& lignes,
                   QString* erreur = nullptr)
{
    // The table is closed while its rows are replaced underneath and reopened at the end on
    // success and failure alike, so callers get it back open in both cases.
    if (t->active())
        t->close();
    t->emptyTable();
    QSqlDatabase db = t->database();
    bool ok = true;
    if (!lignes.isEmpty()) {
        QStringList marques;
        for (int i = 0; i < colonnes.size(); ++i)
            marques << QStringLiteral("?");
        QStringList noms;
        for (const QString& c : colonnes)
            noms << QLatin1Char('"') + c + QLatin1Char('"');
        db.transaction();
        QSqlQuery q(db);
        ok = q.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                           .arg(t->tableName(), noms.join(QStringLiteral(", ")), marques.join(QStringLiteral(", "))));
        // execBatch wants one list per column, while the caller gives rows, so the values are
        // transposed: 3 rows of 13 columns become 13 lists of 3 values. A row that is too short
        // yields null values through value(c), which keeps the lists the same length.
        for (int c = 0; ok && c < colonnes.size(); ++c) {
            QVariantList valeurs;
            valeurs.reserve(lignes.size());
            for (const QVector<QVariant>& l : lignes)
                valeurs << l.value(c);
            q.addBindValue(valeurs);
        }
        if (ok)
            ok = q.execBatch();
        // The error text is filled only when the prepare or the batch fails. A refused commit
        // returns false with the text untouched, which is why the callers keep a fallback message.
        if (ok) {
            ok = db.commit();
        } else {
            if (erreur)
                *erreur = q.lastError().text();
            db.rollback();
        }
    }
    t->open();
    return ok;
}

}  // namespace

// ---------------------------------------------------------------------------

void fenetre_ocr::charge_resultats_ocr(int /*option*/)
{
    QVector<QVector<QVariant>> resultat;
    QVector<QVector<QVariant>> elements;
    // The announced count and the list can differ; the smaller of the two keeps at(i) inside the
    // list.
    const int n = qMin(numitems, static_cast<int>(OCRResultItems.size()));
    resultat.reserve(n);
    elements.reserve(n);
    for (int i = 0; i < n; ++i) {
        const element_page e = element_lu(OCRResultItems.at(i), i);
        // Seven values come from the item. The second and third readings stay null here, and
        // stocke_elements turns the null second reading into 0 when it saves.
        QVector<QVariant> l{e.ID_nbre,  e.Ypixel,  e.Xpixel,  e.Ydim,     e.Xdim,    e.Item,
                            e.Qualite,  QVariant(), QVariant(), QVariant(), QVariant()};
        resultat << l;
        // The batch and page numbers are left null at this stage: the rows come from the engine's
        // result, and stocke_elements takes the numbers from the current page when it writes to
        // the database.
        elements << (QVector<QVariant>{QVariant(), QVariant()} + l);
    }
    QStringList noms;
    for (const char* c : colonnes_resultat)
        noms << QString::fromLatin1(c);
    remplit_table(tableresultocr, noms, resultat);
    QString erreur;
    // erreur_elements is cleared on success and never blank on failure, so testing it for
    // emptiness tells whether table_element holds the characters.
    if (!remplit_table(table_element, QStringList{QStringLiteral("ID_BATCH"), QStringLiteral("ID_PAGE")} + noms,
                       elements, &erreur))
        erreur_elements = erreur.trimmed().isEmpty() ? QStringLiteral("caractères non chargés") : erreur;
    else
        erreur_elements.clear();
}

// Saves the characters charge_resultats_ocr left in tableresultocr under the current batch page,
// then analyses the page. That table must be filled first, since its content replaces whatever the
// page had stored. The analysis runs even when the storage failed.
void fenetre_ocr::stocke_elements()
{
    // 1. Layout-scan state, rebuilt by the extraction.
    nrow = 1;
    ncol = 1;
    oldx = 0;
    xword.clear();
    minx = 0;
    minxpixel = 0;
    pix = 0;
    nbredate = 0;
    nbrenombre = 0;
    nbretexte = 0;
    oldtype.clear();
    debut_x = 0;
    cestlecorps = false;
    premiere_col_est_une_date = false;
    olddimension_char = 0;
    yaunvraiseparateur = false;

    // 2. The current page.
    QString erreur;
    // Both stay 0 when there is no current page; they then serve only in the error log line.
    int id_batch = 0;
    int id_page = 0;
    if (!UniTablebatch_page->active() || UniTablebatch_page->isEmpty()) {
        erreur = QStringLiteral("aucune page courante");
    } else {
        id_batch = UniTablebatch_page->fieldByName(QStringLiteral("ID_BATCH")).asInteger();
        id_page = UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger();
    }

    // 3 to 6. The page's rows are replaced as a whole, all values bound, in
    // one transaction: every recognised character is stored, and a page on
    // which nothing was recognised loses its old characters.
    if (erreur.isEmpty()) {
        // The insert below must run on the connection the transaction was opened on, otherwise
        // annule could not undo it.
        QSqlDatabase db = QSqlDatabase::database(TDataModule1::UNconnection_dossier);
        transaction_dossier transaction(TDataModule1::UNconnection_dossier);
        if (!transaction.ouverte()) {
            erreur = transaction.erreur();
            if (erreur.trimmed().isEmpty())
                erreur = QStringLiteral("transaction impossible");
        } else {
            bool ok = true;
            {
                // The old rows go first, and a missing or failed delete stops the insert: adding
                // to the old rows would give the page two sets of characters.
                Query* del = DataModule1 ? DataModule1->UniQuerydelete_element : nullptr;
                if (!del) {
                    ok = false;
                    erreur = QStringLiteral("requête de suppression absente");
                } else {
                    del->setParam(QStringLiteral("ID_batch"), id_batch);
                    del->setParam(QStringLiteral("ID_page"), id_page);
                    ok = del->exec();
                    if (!ok)
                        erreur = del->lastError();
                }
            }
            if (ok) {
                QSqlQuery lecture(tableresultocr->database());
                // One list per column of the insert, in its order: 0 and 1 repeat the page's
                // numbers, 2 to 8 take the first seven selected columns, 9 and 10 the second
                // reading. Item, selected at position 5, therefore lands in v[7].
                QVariantList v[11];
                ok = lecture.exec(QStringLiteral("SELECT ID_nbre, Ypixel, Xpixel, Ydim, Xdim, Item, Qualite, item2, "
                                                 "Qualite2 FROM \"%1\" ORDER BY ID_nbre")
                                      .arg(tableresultocr->tableName()));
                if (!ok)
                    erreur = lecture.lastError().text();
                while (ok && lecture.next()) {
                    v[0] << id_batch;
                    v[1] << id_page;
                    for (int c = 0; c < 7; ++c)
                        v[2 + c] << lecture.value(c).toInt();
                    // item2 and Qualite2 are empty: stored as 0.
                    v[9] << lecture.value(7).toInt();
                    v[10] << lecture.value(8).toInt();
                }
                // With no character there is nothing to bind, and the delete alone is committed.
                if (ok && !v[0].isEmpty()) {
                    QSqlQuery ins(db);
                    ok = ins.prepare(QStringLiteral(
                        "INSERT INTO Batch_numerisation_element (ID_BATCH, ID_PAGE, ID_nbre, Ypixel, Xpixel, Ydim, "
                        "Xdim, Item, Qualite, Item2, Qualite2) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
                    for (int c = 0; ok && c < 11; ++c)
                        ins.addBindValue(v[c]);
                    if (ok)
                        ok = ins.execBatch();
                    if (!ok)
                        erreur = ins.lastError().text();
                }
            }
            if (ok && !transaction.valide()) {
                ok = false;
                erreur = transaction.erreur();
            }
            // Also reached when the commit itself was refused. The message is never left blank,
            // because the log test further down takes an empty text for success.
            if (!ok) {
                transaction.annule();
                if (erreur.trimmed().isEmpty())
                    erreur = QStringLiteral("erreur de la base de données");
            }
        }
    }
    // 7. A storage that did not happen is written to the error log; the page
    // keeps the rows it had.
    if (!erreur.isEmpty() && DataModule1)
        DataModule1->ecriteverreur(QStringLiteral("Stockage des caractères annulé, batch numéro ") +
                                   QString::number(id_batch) + QStringLiteral(" page ") + QString::number(id_page) +
                                   QStringLiteral(" : ") + erreur);
    // 8.
    QElapsedTimer analyse;
    if (temps_pages_actifs())
        analyse.start();
    // Called once the transaction has gone out of scope, so the analysis does not run inside it.
    analyse_page(1);
    temps_.analyse += secondes_depuis(analyse);
}

// The way back from stocke_elements: the stored characters of the current page are loaded into
// table_element, with the reason for a failure left in erreur_elements.
void fenetre_ocr::recharge_elements()
{
    // 1.
    const QStringList noms{QStringLiteral("ID_BATCH"), QStringLiteral("ID_PAGE"), QStringLiteral("ID_nbre"),
                           QStringLiteral("Ypixel"),   QStringLiteral("Xpixel"),  QStringLiteral("Ydim"),
                           QStringLiteral("Xdim"),     QStringLiteral("Item"),    QStringLiteral("Qualite"),
                           QStringLiteral("item2"),    QStringLiteral("Qualite2"), QStringLiteral("item3"),
                           QStringLiteral("Qualite3")};
    // Emptied before anything can fail, so that a page without characters, or one that cannot be
    // read, does not show those of the page before.
    remplit_table(table_element, noms, {});
    erreur_elements.clear();
    if (!DataModule1 || !DataModule1->UniQueryget_element) {
        erreur_elements = QStringLiteral("requête des caractères absente");
        return;
    }
    const QVariant id_batch = UniTablebatch_page->active() && !UniTablebatch_page->isEmpty()
                                  ? UniTablebatch_page->fieldByName(QStringLiteral("ID_BATCH")).value()
                                  : QVariant();
    const QVariant id_page = UniTablebatch_page->active() && !UniTablebatch_page->isEmpty()
                                 ? UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).value()
                                 : QVariant();
    // 2.
    Query* q = DataModule1->UniQueryget_element;
    // Closed before its parameters change. This also covers an earlier background failure, which
    // returns before the close at the end.
    q->close();
    q->setParam(QStringLiteral("ID_BATCH"), id_batch);
    q->setParam(QStringLiteral("ID_PAGE"), id_page);
    bool ok = q->open();
    QString erreur;
    // A query that succeeds without rows is no error: the table simply stays empty.
    if (ok && !q->isEmpty()) {
        // 3. Copied column by column of the same name.
        QVector<int> index;
        for (const QString& n : noms)
            index << q->fieldIndex(n);
        QVector<QVector<QVariant>> lignes;
        const int n = q->recordCount();
        lignes.reserve(n);
        for (int r = 0; r < n; ++r) {
            QVector<QVariant> l;
            l.reserve(index.size());
            // A column the query does not return has index -1 and is loaded as null, which keeps
            // each row aligned with the names.
            for (int i : index)
                l << (i >= 0 ? q->valueAt(r, i) : QVariant());
            lignes << l;
        }
        // The result goes back into ok, so a failure to fill the table is reported like a failure
        // to read.
        ok = remplit_table(table_element, noms, lignes, &erreur);
    } else if (!ok) {
        erreur = q->lastError();
    }
    if (!ok) {
        erreur_elements = erreur.trimmed().isEmpty() ? QStringLiteral("caractères non lus") : erreur;
        // A background task has nobody to answer a dialog, so it goes through politique_arret and
        // leaves at once; otherwise the user is told and the method carries on to the close and
        // refresh.
        if (politique.tache_de_fond) {
            const QString texte = QStringLiteral("Erreur chargement éléments, batch numéro ") + id_batch.toString() +
                                  QStringLiteral(" doc ") + id_page.toString();
            politique_arret({texte, QStringLiteral("Fin de tache de fond")}, true, texte + QStringLiteral("\r\n"));
            return;
        }
        message(QStringLiteral("Erreur chargement"));
    }
    // 4.
    q->close();
    table_element->refresh();
}

// Without a current page the dimensions, tilt and resolution in document keep their previous
// values, while the characters are still reloaded and table_element ends up empty or with an
// error.
void fenetre_ocr::recharge_page()
{
    if (UniTablebatch_page->active() && !UniTablebatch_page->isEmpty()) {
        document.largeur_pix = UniTablebatch_page->fieldByName(QStringLiteral("Largeur_pixel")).asInteger();
        document.hauteur_pix = UniTablebatch_page->fieldByName(QStringLiteral("Hauteur_pixel")).asInteger();
        document.inclinaison = UniTablebatch_page->fieldByName(QStringLiteral("Inclinaison")).asInteger();
        document.resolution = UniTablebatch_page->fieldByName(QStringLiteral("Resolution_PPP")).asInteger();
    }
    recharge_elements();
}

// Derives the display fields of a character row and picks between its two readings by their
// quality.
void fenetre_ocr::table_elementCalcFields(Dataset& ds)
{
    auto entier = [&ds](const char* nom) { return ds.fieldByName(QString::fromLatin1(nom)).asInteger(); };
    // Only the low 16 bits are kept, giving one UTF-16 unit: 65 gives "A", and so does 65601,
    // which is 65536 + 65.
    auto caractere = [](int code) { return QString(QChar(static_cast<char16_t>(code & 0xFFFF))); };
    const int item = entier("Item");
    const int item2 = entier("item2");
    ds.fieldByName(QStringLiteral("char1")).set(caractere(item));
    ds.fieldByName(QStringLiteral("char2")).set(caractere(item2));
    int item_final = item;
    // The second reading wins only when strictly better: qualities 60 and 75 select item2, 75 and
    // 75 keep item. A second reading stored as 0 with quality 0 therefore never replaces a first
    // one of quality 0 or more. le2 is set only when the second wins.
    if (entier("Qualite") < entier("Qualite2")) {
        item_final = item2;
        ds.fieldByName(QStringLiteral("le2")).set(1);
    }
    ds.fieldByName(QStringLiteral("item_final")).set(item_final);
    ds.fieldByName(QStringLiteral("ymm")).set(pixel_en_mm(entier("Ypixel")));
    ds.fieldByName(QStringLiteral("char_final")).set(caractere(item_final));
}

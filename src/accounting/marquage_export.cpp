/*
 * Marks as exported the pages whose entries went into an accounting export, once the caller
 * confirms that the export succeeded. Inside one transaction each page is read again, compared
 * with the copy the entries were generated from, and then either marked or put in one of three
 * lists: already exported, modified or deleted. Pages left unmarked do not stop the others,
 * whereas a database error rolls back the whole marking. The lists then feed the warning text
 * shown to the user.
 */
#include "marquage_export.h"

#include <QHash>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>

#include <algorithm>

namespace {

QString prefixe_echec()
{
    return QStringLiteral("Marquage des documents exportés impossible : ");
}

// A page as the accounting names it to the user.
QString nom_page(const std::pair<int, int>& p)
{
    return QStringLiteral("N° import ") + QString::number(p.first) + QStringLiteral(" page ") +
           QString::number(p.second);
}

// Each page brings its own leading line break, so the list can be appended straight after a colon:
// {3, 12} gives "\r  N° import 3 page 12".
QString liste_pages(const QVector<std::pair<int, int>>& pages)
{
    QString r;
    for (const auto& p : pages)
        r += QStringLiteral("\r  ") + nom_page(p);
    return r;
}

// Decides both how the transaction starts and whether the page read carries FOR UPDATE, a clause
// SQLite does not accept. The test is on the start of the driver name, in any case.
bool base_fichier(const QSqlDatabase& db)
{
    return db.driverName().startsWith(QLatin1String("QSQLITE"), Qt::CaseInsensitive);
}

}  // namespace

// Equality is exact, with no tolerance on the amounts. OK_export_cpta is left out because the
// marking tests it separately. A page field that starts to influence the entries must be added
// here, otherwise a change to it by another workstation would go unnoticed and the page would be
// marked.
bool meme_page_pour_generation(const page_compta& a, const page_compta& b)
{
    return a.ID_BATCH == b.ID_BATCH && a.Page_BATCH == b.Page_BATCH && a.REF_fournisseur == b.REF_fournisseur &&
           a.Nom_fournisseur == b.Nom_fournisseur && a.REF_document == b.REF_document &&
           a.Date_document == b.Date_document && a.Total_HT == b.Total_HT &&
           a.Total_accessoire1 == b.Total_accessoire1 && a.Total_accessoire2 == b.Total_accessoire2 &&
           a.Total_accessoire3 == b.Total_accessoire3 && a.Total_TVA == b.Total_TVA &&
           a.Total_TTC == b.Total_TTC && a.CPTE_HT == b.CPTE_HT && a.CPTE_AC1 == b.CPTE_AC1 &&
           a.CPTE_AC2 == b.CPTE_AC2 && a.CPTE_TTC == b.CPTE_TTC && a.autorise_compta == b.autorise_compta &&
           a.REF_COMPTA == b.REF_COMPTA;
}

// Empty when no page was set aside, however many were marked. `erreur` is not consulted, so a
// caller has to look at it separately.
QString issue_marquage::message() const
{
    if (deja_exportees.isEmpty() && modifiees.isEmpty() && supprimees.isEmpty())
        return QString();
    QString r = QStringLiteral("ATTENTION") + u'\r' + QString::number(pages) +
                QStringLiteral(" document(s) marqué(s) exporté(s) en compta");
    if (!deja_exportees.isEmpty())
        r += QStringLiteral("\r\rDocument(s) déja marqué(s) exporté(s) entre-temps par un autre poste, "
                            "non marqué(s) une seconde fois :") +
             liste_pages(deja_exportees);
    if (!modifiees.isEmpty())
        r += QStringLiteral("\r\rDocument(s) modifié(s) par un autre poste depuis la génération "
                            "des écritures, non marqué(s) :") +
             liste_pages(modifiees) +
             QStringLiteral("\rVotre fichier contient les écritures générées avant la modification ; ces documents "
                            "restent à exporter et seront proposés au prochain export.");
    if (!supprimees.isEmpty())
        r += QStringLiteral("\r\rDocument(s) supprimé(s) par un autre poste depuis la génération "
                            "des écritures, non marqué(s) :") +
             liste_pages(supprimees) +
             QStringLiteral("\rVotre fichier contient leurs écritures, mais ces documents n'existent plus dans "
                            "le dossier.");
    return r;
}

issue_marquage marque_pages_exportees(const QSqlDatabase& db, const table_ecritures& table,
                                      const QVector<page_compta>& lues, bool export_fait, bool export_reussi,
                                      bool confirmation_finale)
{
    issue_marquage r;
    // All three confirmations are required; if one is missing, the function returns before
    // touching the database.
    if (!export_fait || !export_reussi || !confirmation_finale)
        return r;
    QVector<std::pair<int, int>> pages = table.pages_dans_l_ordre();
    if (pages.isEmpty())
        return r;
    // The rows are locked in one order whoever marks, so that two markings
    // of the same pages wait for each other instead of locking each other.
    std::sort(pages.begin(), pages.end());
    // Indexed by (batch, page) for the comparison below; if `lues` holds the same page twice, the
    // later copy wins.
    QHash<std::pair<int, int>, page_compta> instantane;
    for (const page_compta& p : lues)
        instantane.insert({p.ID_BATCH, p.Page_BATCH}, p);

    // The copy is a handle on the same connection, needed because transaction, commit and rollback
    // are not const.
    QSqlDatabase base = db;
    if (!base.isOpen()) {
        r.erreur = prefixe_echec() + QStringLiteral("la base du dossier n'est pas ouverte.");
        return r;
    }
    // A dossier file takes its write lock at the start of the transaction, so
    // that no other workstation writes between the reading of a page and its
    // marking; a server locks each row as it is read.
    const bool fichier = base_fichier(base);
    // Qt's transaction() sends a plain BEGIN to SQLite, which takes no write lock until the first
    // write, hence the explicit statement. The commit and rollback further down end this
    // transaction as well.
    if (fichier) {
        QSqlQuery debut(base);
        if (!debut.exec(QStringLiteral("BEGIN IMMEDIATE"))) {
            r.erreur = prefixe_echec() + debut.lastError().text();
            return r;
        }
    } else if (!base.transaction()) {
        r.erreur = prefixe_echec() + base.lastError().text();
        return r;
    }
    // Returns a fresh result rather than `r`: the counts and lists gathered so far describe marks
    // that the rollback has just undone.
    const auto abandonne = [&](const QString& message) {
        base.rollback();
        issue_marquage echec;
        echec.erreur = prefixe_echec() + message;
        return echec;
    };
    {
        // The two statements live in this block so that they are destroyed before the commit,
        // which an active statement could hinder.
        const QStringList& colonnes = colonnes_page_compta();
        QSqlQuery lit(base);
        lit.setForwardOnly(true);
        if (!lit.prepare(QStringLiteral("SELECT ") + colonnes.join(QStringLiteral(", ")) +
                         QStringLiteral(" FROM Batch_numerisation_page WHERE ID_BATCH = ? AND Page_BATCH = ?") +
                         (fichier ? QString() : QStringLiteral(" FOR UPDATE"))))
            return abandonne(lit.lastError().text());
        QSqlQuery marque(base);
        // The NULL test is needed because in SQL NULL <> 'O' is not true, and a page never marked
        // would be skipped. The condition also keeps a page from being counted twice.
        if (!marque.prepare(QStringLiteral("UPDATE Batch_numerisation_page SET OK_export_cpta = ? WHERE ID_BATCH = ? "
                                           "AND Page_BATCH = ? AND (OK_export_cpta IS NULL OR OK_export_cpta <> ?)")))
            return abandonne(marque.lastError().text());
        for (const auto& cle : std::as_const(pages)) {
            const auto lue = instantane.constFind(cle);
            // Without a generation copy there is nothing to compare with, so the page is reported
            // as modified and left unmarked.
            if (lue == instantane.cend()) {
                r.modifiees.append(cle);
                continue;
            }
            lit.bindValue(0, cle.first);
            lit.bindValue(1, cle.second);
            if (!lit.exec())
                return abandonne(lit.lastError().text());
            if (!lit.next()) {
                // next() returns false for a missing row and for a failed fetch alike; only the
                // absence of an error means the page was deleted.
                if (lit.lastError().isValid())
                    return abandonne(lit.lastError().text());
                r.supprimees.append(cle);
                continue;
            }
            const QSqlRecord ligne = lit.record();
            const page_compta actuelle =
                lit_page_compta([&ligne](const QString& nom) { return ligne.value(nom); });
            // The values are already in `actuelle`, so the cursor can be released before the
            // update and the next page's read.
            lit.finish();
            // Tested before the comparison: a page both exported and edited elsewhere is listed
            // only as already exported.
            if (actuelle.OK_export_cpta == QLatin1String("O")) {
                r.deja_exportees.append(cle);
                continue;
            }
            if (!meme_page_pour_generation(*lue, actuelle)) {
                r.modifiees.append(cle);
                continue;
            }
            marque.bindValue(0, QStringLiteral("O"));
            marque.bindValue(1, cle.first);
            marque.bindValue(2, cle.second);
            marque.bindValue(3, QStringLiteral("O"));
            if (!marque.exec())
                return abandonne(marque.lastError().text());
            // The rows the statement changed: none means the page was marked
            // by someone else after all.
            const int changees = marque.numRowsAffected();
            if (changees > 0)
                r.pages += changees;
            else
                r.deja_exportees.append(cle);
        }
    }
    if (!base.commit())
        return abandonne(base.lastError().text());
    // Set only after the commit. With five pages, one deleted and one edited since, `pages` is 3
    // and each of the two lists holds one page.
    r.marque = true;
    return r;
}

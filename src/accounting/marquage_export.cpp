#include "marquage_export.h"

#include <QSqlError>
#include <QSqlQuery>

issue_marquage marque_pages_exportees(const QSqlDatabase& db, const table_ecritures& table, bool export_fait,
                                      bool export_reussi, bool confirmation_finale)
{
    issue_marquage r;
    if (!export_fait || !export_reussi || !confirmation_finale)
        return r;
    const QVector<std::pair<int, int>> pages = table.pages_dans_l_ordre();
    if (pages.isEmpty())
        return r;

    QSqlDatabase base = db;
    if (!base.isOpen()) {
        r.erreur = QStringLiteral("Marquage des documents exportés impossible : la base du dossier n'est pas ouverte.");
        return r;
    }
    if (!base.transaction()) {
        r.erreur = QStringLiteral("Marquage des documents exportés impossible : ") + base.lastError().text();
        return r;
    }
    const auto abandonne = [&](const QString& message) {
        base.rollback();
        r.erreur = QStringLiteral("Marquage des documents exportés impossible : ") + message;
        return r;
    };
    {
        QSqlQuery q(base);
        if (!q.prepare(QStringLiteral(
                "UPDATE Batch_numerisation_page SET OK_export_cpta = ? WHERE ID_BATCH = ? AND Page_BATCH = ?")))
            return abandonne(q.lastError().text());
        for (const auto& [batch, page] : pages) {
            q.bindValue(0, QStringLiteral("O"));
            q.bindValue(1, batch);
            q.bindValue(2, page);
            if (!q.exec())
                return abandonne(q.lastError().text());
        }
    }
    if (!base.commit())
        return abandonne(base.lastError().text());
    r.marque = true;
    r.pages = int(pages.size());
    return r;
}

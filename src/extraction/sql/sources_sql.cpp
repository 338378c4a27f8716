/*
 * Feeds the page analysis from the dossier's database and writes its body lines back. Both page
 * reads go through one helper that prepares, binds and runs the query; a database failure becomes
 * false plus the driver's text in `erreur`. The company and corrections reads have no error
 * channel and return empty values or an empty list instead. Each SQL call looks its connection up
 * by name without opening it, so the connection must already be open. The corrections come from a
 * dataset that must be active, not from a query.
 */
#include "sources_sql.h"

#include "Utools_dates.h"

#include "dataset.h"

#include <QDate>
#include <QDateTime>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

namespace {

// Returns false so that a caller can report and leave in one statement. It copies the query's last
// error, so it must run before the query is used again.
bool echec(QSqlQuery &q, QString *erreur)
{
    if (erreur)
        *erreur = q.lastError().text();
    return false;
}

// Prepares the query of one page, binds its batch and page numbers and runs it.
bool execute_page(QSqlQuery &q, const QString &sql, int id_batch, int id_page, QString *erreur)
{
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return echec(q, erreur);
    // Positional markers take values in the order they are added: batch first, then page, as in
    // both WHERE clauses.
    q.addBindValue(id_batch);
    q.addBindValue(id_page);
    if (!q.exec())
        return echec(q, erreur);
    return true;
}

}  // namespace

bool pages_sql::elements(int id_batch, int id_page, QVector<element_page> &resultat, QString *erreur)
{
    // Emptied first, so a failed call does not leave the characters of an earlier page. Rows read
    // before a failure midway do stay: only the return value tells whether the list is complete.
    resultat.clear();
    QSqlQuery q(QSqlDatabase::database(connexion_, false));
    if (!execute_page(q, QStringLiteral("SELECT ID_BATCH, ID_PAGE, ID_nbre, Ypixel, Xpixel, Ydim, Xdim, Item, Qualite, "
                                         "item2, Qualite2, item3, Qualite3 FROM Batch_numerisation_element "
                                         "WHERE ID_BATCH = ? AND ID_PAGE = ? ORDER BY ID_nbre"),
                      id_batch, id_page, erreur))
        return false;
    while (q.next()) {
        element_page e;
        // The indexes follow the order of the SELECT list, so both must change together. A NULL
        // column reads as 0.
        e.ID_BATCH = q.value(0).toInt();
        e.ID_PAGE = q.value(1).toInt();
        e.ID_nbre = q.value(2).toInt();
        e.Ypixel = q.value(3).toInt();
        e.Xpixel = q.value(4).toInt();
        e.Ydim = q.value(5).toInt();
        e.Xdim = q.value(6).toInt();
        e.Item = q.value(7).toInt();
        e.Qualite = q.value(8).toInt();
        e.item2 = q.value(9).toInt();
        e.Qualite2 = q.value(10).toInt();
        e.item3 = q.value(11).toInt();
        e.Qualite3 = q.value(12).toInt();
        resultat << e;
    }
    // next() returns false at the end of the rows and on a read error alike; without this test a
    // page cut short would pass as complete.
    if (q.lastError().isValid())
        return echec(q, erreur);
    return true;
}

bool pages_sql::regles(int id_batch, int id_page, QVector<regle_page> &resultat, QString *erreur)
{
    resultat.clear();
    QSqlQuery q(QSqlDatabase::database(connexion_, false));
    if (!execute_page(q, QStringLiteral("SELECT X1pixel, X2pixel, Y1pixel, Y2pixel, X1dixmm, X2dixmm, Y1dixmm, Y2dixmm "
                                         "FROM Batch_numerisation_page_ligne WHERE ID_BATCH = ? AND ID_Page = ? "
                                         "ORDER BY ID_ligne"),
                      id_batch, id_page, erreur))
        return false;
    while (q.next()) {
        regle_page r;
        // One pass fills both units: with i = 2, Y1pixel (column 2) goes to v[2] and Y1dixmm
        // (column 6) to v[11].
        for (int i = 0; i < 4; ++i) {
            r.v[i] = q.value(i).toInt();
            r.v[9 + i] = q.value(4 + i).toInt();
        }
        resultat << r;
    }
    if (q.lastError().isValid())
        return echec(q, erreur);
    return true;
}

QString date_colonne_en_texte(const QVariant &v)
{
    return date_colonne_jma(v);
}

societe_analyse societe_sql::societe()
{
    societe_analyse s;
    QSqlQuery q(QSqlDatabase::database(connexion_, false));
    q.setForwardOnly(true);
    // A failed query and an empty table both leave the fields empty, and the caller cannot tell
    // them apart.
    if (q.exec(QStringLiteral("SELECT SIREN, SIRET, PER_DEBUT, PER_FIN, NUM_CEE FROM identification_societe")) && q.next()) {
        s.SIREN = q.value(0).toString().trimmed();
        s.SIRET = q.value(1).toString().trimmed();
        s.PER_DEBUT = date_colonne_en_texte(q.value(2));
        s.PER_FIN = date_colonne_en_texte(q.value(3));
        s.NUM_CEE = q.value(4).toString().trimmed();
    }
    return s;
}

QVector<correction_ocr> corrections_table::corrections()
{
    QVector<correction_ocr> r;
    if (!table_ || !table_->active())
        return r;
    const int mot = table_->fieldIndex(QStringLiteral("Mot_a_corriger"));
    const int correction = table_->fieldIndex(QStringLiteral("Correction"));
    const int debut = table_->fieldIndex(QStringLiteral("Debut_ligne"));
    if (mot < 0 || correction < 0)
        return r;
    const int n = table_->recordCount();
    r.reserve(n);
    for (int i = 0; i < n; ++i) {
        correction_ocr c;
        c.Mot_a_corriger = table_->valueAt(i, mot).toString();
        c.Correction = table_->valueAt(i, correction).toString();
        // This column is optional, unlike the two above: without it the flag stays false and the
        // correction is not tied to the start of the text.
        if (debut >= 0) {
            const QVariant d = table_->valueAt(i, debut);
            const QString t = d.toString().trimmed().toUpper();
            // A boolean is taken as it is. Other types are compared as upper-case text, so a
            // number 1 or -1 and the text "true" count as set, while an empty or NULL value does
            // not.
            c.Debut_ligne = d.typeId() == QMetaType::Bool ? d.toBool()
                                                            : (t == QLatin1String("1") || t == QLatin1String("TRUE")
                                                               || t == QLatin1String("-1") || t == QLatin1String("T")
                                                               || t == QLatin1String("O") || t == QLatin1String("Y"));
        }
        r << c;
    }
    return r;
}

// ---------------------------------------------------------------------------
// Body lines

namespace {

// An absent number becomes a null of type double, stored as NULL, which keeps it distinct from a
// real 0.
QVariant valeur(const std::optional<double> &v)
{
    return v ? QVariant(*v) : QVariant(QMetaType(QMetaType::Double));
}

}  // namespace

bool lignes_corps_sql::remplace(int id_batch, int id_page, const QVector<ligne_corps> &lignes, QString *erreur)
{
    QList<BoundStatement> s;
    // Queued before the inserts, or it would remove the new rows too. With no lines to write it is
    // the only statement, and the page ends up without body lines.
    s << BoundStatement{QStringLiteral("DELETE FROM Batch_numerisation_page_detail WHERE ID_BATCH = :ID_BATCH AND "
                                       "ID_Page = :ID_Page"),
                        {{QStringLiteral("ID_BATCH"), id_batch}, {QStringLiteral("ID_Page"), id_page}}};
    QString colonnes = QStringLiteral("ID_BATCH, ID_Page, ID_ligne, Ypixel, REF, CODEBAR, LIBELLE, PU, QTE, TXREMISE, "
                                      "PUNET, MONTANT, CODE_TVA, TAUX_TVA");
    QString marques = QStringLiteral(":ID_BATCH, :ID_Page, :ID_ligne, :Ypixel, :REF, :CODEBAR, :LIBELLE, :PU, :QTE, "
                                     ":TXREMISE, :PUNET, :MONTANT, :CODE_TVA, :TAUX_TVA");
    for (int j = 1; j <= max_colonnes_ecrites; ++j) {
        // Padded to two digits: j = 3 gives COL03, bound below from l.COL[2]. The column, its
        // marker and the bound name must keep the same form.
        const QString c = QStringLiteral("COL%1").arg(j, 2, 10, QLatin1Char('0'));
        colonnes += QStringLiteral(", ") + c;
        marques += QStringLiteral(", :") + c;
    }
    const QString insertion = QStringLiteral("INSERT INTO Batch_numerisation_page_detail (") + colonnes +
                              QStringLiteral(") VALUES (") + marques + QLatin1Char(')');
    for (const ligne_corps &l : lignes) {
        QVariantMap p;
        p.insert(QStringLiteral("ID_BATCH"), id_batch);
        p.insert(QStringLiteral("ID_Page"), id_page);
        p.insert(QStringLiteral("ID_ligne"), l.ID_ligne);
        p.insert(QStringLiteral("Ypixel"), l.Ypixel ? QVariant(*l.Ypixel) : QVariant(QMetaType(QMetaType::Int)));
        p.insert(QStringLiteral("REF"), l.REF);
        p.insert(QStringLiteral("CODEBAR"), l.CODEBAR);
        p.insert(QStringLiteral("LIBELLE"), l.LIBELLE);
        p.insert(QStringLiteral("PU"), valeur(l.PU));
        p.insert(QStringLiteral("QTE"), valeur(l.QTE));
        p.insert(QStringLiteral("TXREMISE"), valeur(l.TXREMISE));
        p.insert(QStringLiteral("PUNET"), valeur(l.PUNET));
        p.insert(QStringLiteral("MONTANT"), valeur(l.MONTANT));
        p.insert(QStringLiteral("CODE_TVA"), l.CODE_TVA);
        p.insert(QStringLiteral("TAUX_TVA"), valeur(l.TAUX_TVA));
        for (int j = 1; j <= max_colonnes_ecrites; ++j)
            p.insert(QStringLiteral("COL%1").arg(j, 2, 10, QLatin1Char('0')), l.COL[j - 1]);
        s << BoundStatement{insertion, p};
    }
    return exec_statements(QSqlDatabase::database(connexion_, false), s, erreur);
}

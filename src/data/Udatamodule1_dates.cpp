// Date checks against the work period of the company row (PER_DEBUT to
// PER_FIN), and the completion of the dates read by the OCR.
#include "Udatamodule1.h"

#include "UOKmessage.h"
#include "Utools.h"
#include "dataset.h"

#include <QDate>
#include <QDateTime>

namespace {

// DDMMYYYY of the latest document date of a batch, empty when it has none.
// The database gives a date (MariaDB) or its "yyyy-MM-dd" text (SQLite).
QString derniere_date_batch(Query& q, int id_batch)
{
    q.close();
    q.setParam(QStringLiteral("ID_BATCH"), id_batch);
    if (!q.open())
        return QString();
    QString r;
    if (!q.isEmpty() && q.fieldCount() > 0) {
        const QVariant v = q.field(0).value();
        if (v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime) {
            const QDate d = v.toDate();
            if (d.isValid())
                r = d.toString(QStringLiteral("ddMMyyyy"));
        } else if (!v.isNull()) {
            const QString chiffres = garde_chiffres(v.toString());
            if (chiffres.size() >= 8)
                r = chiffres.mid(6, 2) + chiffres.mid(4, 2) + chiffres.left(4);
        }
    }
    q.close();
    return r;
}

// Brings the day of a DD/MM/YYYY date down into its month: 31 to 30, then 30
// to 29, then 29 to 28, as far as needed. Empty when no valid date comes out.
QString jour_dans_le_mois(QString r)
{
    auto jour = [&r] { return r.left(2); };
    auto remplace = [&r](const char* nouveau) { r.replace(0, 2, QLatin1String(nouveau)); };
    if (!date_valide(r)) {
        if (jour() == QLatin1String("31"))
            remplace("30");
        else if (jour() == QLatin1String("30"))
            remplace("29");
    }
    if (!date_valide(r)) {
        if (jour() == QLatin1String("30"))
            remplace("29");
        else if (jour() == QLatin1String("29"))
            remplace("28");
    }
    if (!date_valide(r) && jour() == QLatin1String("29"))
        remplace("28");
    if (!date_valide(r))
        return QString();
    return r;
}

} // namespace

QString TDataModule1::texte_date_societe(const QString& colonne) const
{
    if (!UniTable_societe || !UniTable_societe->active() || UniTable_societe->fieldIndex(colonne) < 0)
        return QString();
    return date_colonne_jma(UniTable_societe->fieldByName(colonne).asDate());
}

bool TDataModule1::controle_date(const QString& xdate, const QString& xlib, bool verbose)
{
    const QString t = xdate.trimmed();
    if (t.size() <= 6) {
        if (verbose)
            affiche_message(xlib + QStringLiteral(" obligatoire"), true, 0);
        return false;
    }
    const QString debut = texte_date_societe(QStringLiteral("PER_DEBUT"));
    const QString fin = texte_date_societe(QStringLiteral("PER_FIN"));
    const QString date = date_aaaammjj(t, 8);
    // A text of no date shape is outside any period.
    if (!date.isEmpty() && date >= date_aaaammjj(debut, 8) && date <= date_aaaammjj(fin, 8))
        return true;
    if (verbose)
        affiche_message(xlib + QStringLiteral(" hors période") + QStringLiteral("\r") + QStringLiteral("(") + debut
                            + QLatin1Char(' ') + fin + QStringLiteral(")"),
                        true, 0);
    return false;
}

QString TDataModule1::maxdate(int xid_batch, const QString& debut_date)
{
    QString d = garde_chiffres(debut_date);

    // A whole date DDMMYYYY: one of this year that lies outside the period
    // keeps only its day and month; one of 1930 or before (a misread year)
    // keeps only the next day.
    if (d.size() == 8) {
        const QString annee = d.mid(4, 4);
        if (annee > QLatin1String("1930")) {
            if (!controle_date(d, QString(), false) && annee == annee_du_jour())
                d = d.left(4);
        } else {
            d = entier_zeros(d.left(2).toInt() + 1, 2);
            if (d == QLatin1String("32"))
                d = QStringLiteral("01");
        }
    }

    QString r;
    if (d.size() == 8) {
        r = formate_date(d, 8);
    } else {
        // The reference date: the batch's latest document date when it lies
        // in the period, else the end of the period.
        if (xid_batch > 0)
            r = derniere_date_batch(*UniQuerymaxdate, xid_batch);
        if (r.trimmed().size() < 8) {
            r.clear();
        } else {
            const QString a = date_aaaammjj(r, 8);
            if (a < date_aaaammjj(texte_date_societe(QStringLiteral("PER_DEBUT")), 8)
                || a > date_aaaammjj(texte_date_societe(QStringLiteral("PER_FIN")), 8))
                r.clear();
        }
        if (r.isEmpty())
            r = garde_chiffres(texte_date_societe(QStringLiteral("PER_FIN")));
        if (r.size() != 8)
            return r;
        if (d.size() == 2)
            r = d + r.mid(2);
        else if (d.size() == 4)
            r = d + r.mid(4);
        r = formate_date(r, 8);
    }
    // Whatever was made, only a real calendar date is returned.
    return jour_dans_le_mois(r);
}

#include "Utools_dates.h"

#include <QDateTime>

// The clock texts are built from the clock's fields, as the French locale's
// DD/MM/YYYY and HH:MM:SS forms would give them.
QString date_du_jour()
{
    return QDate::currentDate().toString(QStringLiteral("yyyyMMdd"));
}

QString annee_du_jour()
{
    return date_du_jour().left(4);
}

QString mois_du_jour()
{
    return date_du_jour().mid(4, 2);
}

QString heure_hhmm()
{
    return QTime::currentTime().toString(QStringLiteral("HHmm"));
}

QString heure_hhmmss()
{
    return QTime::currentTime().toString(QStringLiteral("HHmmss"));
}

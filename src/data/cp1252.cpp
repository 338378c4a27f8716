#include "cp1252.h"
// Placeholder bodies; the real ones follow.
QByteArray vers_cp1252([[maybe_unused]] const QString& s)
{
    return QByteArray();
}

QString depuis_cp1252([[maybe_unused]] const QByteArray& octets)
{
    return QString();
}


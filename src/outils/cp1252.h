// Windows-1252, the encoding of the files exchanged with other accounting
// programs (export files, chart imports), converted through iconv.
#pragma once

#include <QByteArray>
#include <QString>

// Each character without a Windows-1252 form becomes one '?'.
QByteArray vers_cp1252(const QString& s);
QString depuis_cp1252(const QByteArray& octets);

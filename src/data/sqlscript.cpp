#include "sqlscript.h"

#include <QFile>
#include <QStringDecoder>

namespace {

// Appends the statement gathered so far, trimmed, when it is not empty.
void termine(QStringList& liste, QString& courant)
{
    const QString t = courant.trimmed();
    if (!t.isEmpty())
        liste.append(t);
    courant.clear();
}

}  // namespace

QStringList decoupe_script_sql(const QString& script)
{
    QStringList liste;
    QString courant;
    courant.reserve(script.size());

    const qsizetype n = script.size();
    qsizetype i = 0;
    if (n > 0 && script.at(0) == QChar(0xFEFF))
        i = 1;

    while (i < n) {
        const QChar c = script.at(i);
        const QChar suivant = i + 1 < n ? script.at(i + 1) : QChar();

        if (c == u'\'' || c == u'"' || c == u'`') {
            // Quoted text: copied as written up to its closing quote; a
            // doubled quote stays inside it.
            courant.append(c);
            ++i;
            while (i < n) {
                const QChar q = script.at(i);
                courant.append(q);
                ++i;
                if (q == c) {
                    if (i < n && script.at(i) == c) {
                        courant.append(c);
                        ++i;
                        continue;
                    }
                    break;
                }
            }
            continue;
        }

        if (c == u'-' && suivant == u'-') {
            // Line comment: dropped up to the end of the line; the line end
            // itself is kept by the main loop.
            i += 2;
            while (i < n && script.at(i) != u'\n' && script.at(i) != u'\r')
                ++i;
            continue;
        }

        if (c == u'/' && suivant == u'*') {
            // Block comment: dropped; a blank keeps the words around it apart.
            const qsizetype fin = script.indexOf(QStringLiteral("*/"), i + 2);
            i = fin < 0 ? n : fin + 2;
            courant.append(u' ');
            continue;
        }

        if (c == u'\r') {
            courant.append(u'\n');
            i += suivant == u'\n' ? 2 : 1;
            continue;
        }

        if (c == u';') {
            termine(liste, courant);
            ++i;
            continue;
        }

        courant.append(c);
        ++i;
    }
    termine(liste, courant);
    return liste;
}

QString lit_script_sql(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    const QByteArray octets = f.readAll();
    if (f.error() != QFileDevice::NoError)
        return QString();
    QStringDecoder utf8(QStringDecoder::Utf8);  // drops a leading BOM
    QString texte = utf8(octets);
    if (texte.isNull())
        texte = QStringLiteral("");
    return texte;
}

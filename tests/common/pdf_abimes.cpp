/*
 * Damages PDF bytes by searching and splicing text, without parsing the document. abime makes one
 * kind of damage per call, and the three kinds that alter numbers share remplace_nombres, which
 * keeps the digit count so that no other byte moves. An empty array stands for failure, and
 * abime_fichier turns it into a message between reading the source and writing the target.
 */
#include "pdf_abimes.h"

#include <QFile>
#include <QRegularExpression>

namespace pdf_abimes {

namespace {

// Each match of `motif` (group 1: a number) replaced by `change`(number),
// written with as many digits.
QByteArray remplace_nombres(const QByteArray& octets, const QRegularExpression& motif,
                            qint64 (*change)(qint64), int& remplaces)
{
    // Latin-1 maps each byte to one character and back, so binary streams survive the round trip.
    const QString texte = QString::fromLatin1(octets);
    QString sortie;
    qsizetype depuis = 0;
    remplaces = 0;
    auto it = motif.globalMatch(texte);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString ancien = m.captured(1);
        QString nouveau = QString::number(change(ancien.toLongLong()));
        if (ancien.startsWith(QLatin1Char('0')))
            nouveau = nouveau.rightJustified(ancien.size(), QLatin1Char('0'));
        // A number whose width would change, such as 10 becoming 9, stays as it was and uncounted;
        // depuis does not move, so the next piece copies it.
        if (nouveau.size() != ancien.size())
            continue;
        sortie += texte.mid(depuis, m.capturedStart(1) - depuis) + nouveau;
        depuis = m.capturedEnd(1);
        ++remplaces;
    }
    sortie += texte.mid(depuis);
    return sortie.toLatin1();
}

}  // namespace

QByteArray abime(const QByteArray& intact, abimage a)
{
    int n = 0;
    switch (a) {
    case abimage::aucun:
        return intact;
    case abimage::xref_decale: {
        // The leading newline keeps "startxref" from matching.
        const qsizetype table = intact.lastIndexOf("\nxref");
        const qsizetype fin = intact.indexOf("trailer", table);
        if (table < 0 || fin < 0)
            return {};
        static const QRegularExpression entree(QStringLiteral("(\\d{10}) \\d{5} n"));
        const QByteArray decalee =
            remplace_nombres(intact.mid(table, fin - table), entree, [](qint64 v) { return v + 3; }, n);
        return n > 0 ? intact.left(table) + decalee + intact.mid(fin) : QByteArray();
    }
    case abimage::longueur_fausse: {
        // The lookahead leaves out indirect lengths such as "/Length 12 0 R", and \b stops the
        // match from backing up to "1".
        static const QRegularExpression longueur(QStringLiteral("/Length (\\d+)\\b(?! \\d+ R)"));
        // Just the last digit changes, without a carry: 120 gives 124, 127 gives 123.
        const QByteArray r = remplace_nombres(
            intact, longueur, [](qint64 v) { return v % 10 < 5 ? v + 4 : v - 4; }, n);
        return n > 0 ? r : QByteArray();
    }
    case abimage::sans_startxref: {
        const qsizetype s = intact.lastIndexOf("startxref");
        const qsizetype eof = intact.lastIndexOf("%%EOF");
        if (s < 0 || eof < s)
            return {};
        return intact.left(s) + intact.mid(eof);
    }
    case abimage::compte_faux: {
        static const QRegularExpression compte(QStringLiteral("/Count (\\d+)"));
        const QByteArray r = remplace_nombres(intact, compte, [](qint64 v) { return v - 1; }, n);
        return n > 0 ? r : QByteArray();
    }
    case abimage::tronque:
        return intact.left(intact.size() * 6 / 10);
    case abimage::illisible: {
        QByteArray r = intact.left(intact.indexOf('\n') + 1);
        quint32 x = 12345;
        while (r.size() < intact.size()) {
            // The fixed start value makes the garbage repeatable, and the high bit keeps ASCII,
            // hence PDF keywords, out of it.
            x = x * 1103515245u + 12345u;
            r.append(char(0x80 | ((x >> 16) & 0x7F)));
        }
        return r + "\n%%EOF\n";
    }
    }
    return {};
}

QString abime_fichier(const QString& source, const QString& cible, abimage a)
{
    QFile f(source);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("lecture impossible : ") + source;
    const QByteArray octets = abime(f.readAll(), a);
    f.close();
    if (octets.isEmpty())
        return QStringLiteral("dommage impossible sur ") + source;
    QFile c(cible);
    if (!c.open(QIODevice::WriteOnly | QIODevice::Truncate) || c.write(octets) != octets.size())
        return QStringLiteral("écriture impossible : ") + cible;
    return QString();
}

}  // namespace pdf_abimes

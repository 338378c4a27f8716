#include "cp1252.h"

#include <QList>
#include <QtGlobal>

#include <iconv.h>

#include <cerrno>

// Conversions go through glibc's iconv ("WINDOWS-1252" table).
//
// Encoding: each character (one Unicode code point; a lone surrogate counts
// as one character) that has no Windows-1252 form becomes one '?'.
//
// The five bytes Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90,
// 0x9D) are read as the control characters of the same code (U+0081, …),
// as Windows itself reads them, and those five characters are written back
// as the same bytes, so that a file read and written again keeps every byte.

namespace {

bool octet_non_defini(unsigned char o)
{
    return o == 0x81 || o == 0x8D || o == 0x8F || o == 0x90 || o == 0x9D;
}

class Iconv
{
public:
    Iconv(const char* vers, const char* depuis) : cd(iconv_open(vers, depuis)) {}
    ~Iconv()
    {
        if (ok())
            iconv_close(cd);
    }
    Iconv(const Iconv&) = delete;
    Iconv& operator=(const Iconv&) = delete;

    bool ok() const { return cd != reinterpret_cast<iconv_t>(-1); }
    iconv_t get() const { return cd; }

private:
    iconv_t cd;
};

}  // namespace

QByteArray vers_cp1252(const QString& s)
{
    if (s.isEmpty())
        return QByteArray();
    Iconv conv("WINDOWS-1252", "UTF-32LE");
    if (!conv.ok()) {
        qCritical("vers_cp1252: iconv cannot convert to WINDOWS-1252");
        return QByteArray();
    }

    // One code point at a time, so that a character iconv refuses is
    // replaced on its own. toUcs4() turns a lone surrogate into U+FFFD.
    const QList<uint> points = s.toUcs4();
    QByteArray r;
    r.reserve(points.size());
    for (uint u : points) {
        if (u < 0x80) {
            r.append(char(u));
            continue;
        }
        if (u <= 0xFF && octet_non_defini(static_cast<unsigned char>(u))) {
            r.append(char(u));
            continue;
        }
        char entree[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF),
                          char((u >> 24) & 0xFF)};
        char sortie[4];
        char* in = entree;
        size_t in_reste = sizeof entree;
        char* out = sortie;
        size_t out_reste = sizeof sortie;
        const size_t n = iconv(conv.get(), &in, &in_reste, &out, &out_reste);
        if (n == size_t(-1) || in_reste != 0 || out == sortie) {
            iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
            r.append('?');
        } else {
            r.append(sortie, out - sortie);
        }
    }
    return r;
}

QString depuis_cp1252(const QByteArray& octets)
{
    if (octets.isEmpty())
        return QString();
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    Iconv conv("UTF-16LE", "WINDOWS-1252");
#else
    Iconv conv("UTF-16BE", "WINDOWS-1252");
#endif
    if (!conv.ok()) {
        qCritical("depuis_cp1252: iconv cannot convert from WINDOWS-1252");
        return QString();
    }

    QString r;
    r.reserve(octets.size());
    QByteArray tampon(octets.size() * 2 + 8, Qt::Uninitialized);
    char* in = const_cast<char*>(octets.constData());
    size_t in_reste = size_t(octets.size());
    while (in_reste > 0) {
        char* out = tampon.data();
        size_t out_reste = size_t(tampon.size());
        const size_t n = iconv(conv.get(), &in, &in_reste, &out, &out_reste);
        const qsizetype ecrits = (out - tampon.data()) / 2;
        r.append(QStringView(reinterpret_cast<const char16_t*>(tampon.constData()), ecrits));
        if (n != size_t(-1))
            break;
        if (errno == E2BIG)
            continue;
        // A byte without a character in glibc's table: one of the five
        // undefined bytes, read as the control character of the same code.
        const unsigned char o = static_cast<unsigned char>(*in);
        r.append(octet_non_defini(o) ? QChar(char16_t(o)) : QChar(QChar::ReplacementCharacter));
        ++in;
        --in_reste;
        iconv(conv.get(), nullptr, nullptr, nullptr, nullptr);
    }
    return r;
}

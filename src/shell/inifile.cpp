/*
 * Holds an ini file as a list of its lines, each kept as raw text and tagged as section, key or
 * neither. The constructor decodes the bytes and parses them into that list; lookups then scan it,
 * with no index to keep in step. Changes replace, insert or remove single lines in memory, so
 * untouched lines come out of text() as they went in, apart from their line ends, and save()
 * writes that text.
 */
#include "inifile.h"

#include "cp1252.h"
#include "ecriture_sure.h"

#include <QFile>
#include <QStringDecoder>

namespace {

bool has_line_break(const QString& s)
{
    return s.contains(QLatin1Char('\n')) || s.contains(QLatin1Char('\r'));
}

bool same_name(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniFile::IniFile(const QString& fileName) : m_fileName(fileName)
{
    QFile f(fileName);
    if (!f.exists())
        return;
    if (!f.open(QIODevice::ReadOnly)) {
        m_readable = false;
        m_error = f.errorString();
        return;
    }
    QByteArray bytes = f.readAll();
    f.close();
    if (bytes.startsWith("\xEF\xBB\xBF"))
        bytes.remove(0, 3);

    // Stateless makes a sequence cut off at the end of the file count as an error. The result has
    // to become a QString before hasError() is asked, since decode() converts only then. A lone
    // byte E9 (é in Windows-1252) at the end sends the whole file to the fallback.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString content = utf8.decode(bytes);
    if (utf8.hasError())
        content = depuis_cp1252(bytes);

    // One CR LF anywhere is enough for the whole file to be saved with CR LF. Pairs are replaced
    // before lone CRs, otherwise "a\r\nb" would gain an empty line.
    if (content.contains(QStringLiteral("\r\n")))
        m_eol = QStringLiteral("\r\n");
    content.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    content.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList raw = content.split(QLatin1Char('\n'));
    if (!raw.isEmpty() && raw.last().isEmpty())
        raw.removeLast();  // the line end of the last line
    m_lines.reserve(raw.size());
    for (const QString& r : std::as_const(raw))
        m_lines.append(parse(r));
}

// Splits at the first "=", so "a=b=c" is key "a"; a line such as "=x" or "[abc" is neither key nor
// section and is just kept. Text after the first "]" is ignored.
IniFile::Line IniFile::parse(const QString& raw)
{
    Line l;
    l.raw = raw;
    const QString t = raw.trimmed();
    if (t.isEmpty() || t.startsWith(QLatin1Char(';')) || t.startsWith(QLatin1Char('#')))
        return l;
    if (t.startsWith(QLatin1Char('['))) {
        const int close = t.indexOf(QLatin1Char(']'));
        if (close > 0) {
            l.isSection = true;
            l.section = t.mid(1, close - 1).trimmed();
        }
        return l;
    }
    const int eq = t.indexOf(QLatin1Char('='));
    if (eq > 0) {
        l.isKey = true;
        l.key = t.left(eq).trimmed();
    }
    return l;
}

int IniFile::findSection(const QString& section) const
{
    for (int i = 0; i < m_lines.size(); ++i)
        if (m_lines[i].isSection && same_name(m_lines[i].section, section))
            return i;
    return -1;
}

int IniFile::sectionEnd(int sectionLine) const
{
    int i = sectionLine + 1;
    while (i < m_lines.size() && !m_lines[i].isSection)
        ++i;
    return i;
}

// Only the first section of that name is searched: a key that stands only under a repeated section
// line further down is not found.
int IniFile::findKey(const QString& section, const QString& key) const
{
    const int s = findSection(section);
    if (s < 0)
        return -1;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i)
        if (m_lines[i].isKey && same_name(m_lines[i].key, key))
            return i;
    return -1;
}

QStringList IniFile::sections() const
{
    QStringList out;
    for (const Line& l : m_lines) {
        if (!l.isSection)
            continue;
        bool seen = false;
        for (const QString& s : std::as_const(out))
            seen = seen || same_name(s, l.section);
        if (!seen)
            out << l.section;
    }
    return out;
}

QStringList IniFile::keys(const QString& section) const
{
    QStringList out;
    const int s = findSection(section);
    if (s < 0)
        return out;
    const int end = sectionEnd(s);
    for (int i = s + 1; i < end; ++i) {
        if (!m_lines[i].isKey)
            continue;
        bool seen = false;
        for (const QString& k : std::as_const(out))
            seen = seen || same_name(k, m_lines[i].key);
        if (!seen)
            out << m_lines[i].key;
    }
    return out;
}

bool IniFile::hasSection(const QString& section) const
{
    return findSection(section) >= 0;
}

bool IniFile::hasKey(const QString& section, const QString& key) const
{
    return findKey(section, key) >= 0;
}

QString IniFile::decodeValue(const QString& stored)
{
    const QString v = stored.trimmed();
    if (v.size() >= 2 && v.startsWith(QLatin1Char('"')) && v.endsWith(QLatin1Char('"')))
        return v.mid(1, v.size() - 2);
    return v;
}

QString IniFile::encodeValue(const QString& value)
{
    // Quotes keep the blanks at the ends of a value, and keep a value that is
    // itself between quotes whole when it is read back.
    const bool blanks = !value.isEmpty() && (value.front().isSpace() || value.back().isSpace());
    const bool quoted = value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"'));
    // The value "x", quotes included, is stored as ""x"", and decodeValue() takes just one pair
    // off again.
    if (blanks || quoted)
        return QLatin1Char('"') + value + QLatin1Char('"');
    return value;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& defaultValue) const
{
    const int i = findKey(section, key);
    if (i < 0)
        return defaultValue;
    // Cut from the raw line at its first "=", the same one parse() used. A key with nothing after
    // it gives an empty string, not the default.
    const QString& raw = m_lines[i].raw;
    return decodeValue(raw.mid(raw.indexOf(QLatin1Char('=')) + 1));
}

bool IniFile::writeString(const QString& section, const QString& key, const QString& value)
{
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    // These checks make sure that the line built below parses back as the same key in the same
    // section; a line break in the value would turn its rest into a separate line.
    if (s.isEmpty() || k.isEmpty() || has_line_break(section) || has_line_break(key) || has_line_break(value))
        return false;
    if (s.contains(QLatin1Char(']')) || k.contains(QLatin1Char('=')) || k.startsWith(QLatin1Char('['))
        || k.startsWith(QLatin1Char(';')) || k.startsWith(QLatin1Char('#')))
        return false;

    const QString raw = k + QLatin1Char('=') + encodeValue(value);
    const int i = findKey(s, k);
    if (i >= 0) {
        m_lines[i] = parse(raw);
        return true;
    }
    int sl = findSection(s);
    if (sl < 0) {
        if (!m_lines.isEmpty() && !m_lines.last().raw.trimmed().isEmpty())
            m_lines.append(parse(QString()));
        m_lines.append(parse(QLatin1Char('[') + s + QLatin1Char(']')));
        m_lines.append(parse(raw));
        return true;
    }
    // After the section's last non-blank line, so that a blank line before
    // the next section stays where it is.
    int at = sectionEnd(sl);
    // Stops just below the section line. With [A] on 0, x=1 on 1, a blank on 2 and [B] on 3, the
    // insertion point goes from 3 to 2.
    while (at > sl + 1 && m_lines[at - 1].raw.trimmed().isEmpty())
        --at;
    m_lines.insert(at, parse(raw));
    return true;
}

bool IniFile::removeKey(const QString& section, const QString& key)
{
    bool removed = false;
    // Searches afresh after each removal, because the indexes of later lines have shifted.
    for (int i = findKey(section, key); i >= 0; i = findKey(section, key)) {
        m_lines.remove(i);
        removed = true;
    }
    return removed;
}

QString IniFile::text() const
{
    QString out;
    for (const Line& l : m_lines)
        out += l.raw + m_eol;
    return out;
}

bool IniFile::save()
{
    // A file that exists but could not be read is never replaced by what
    // little was set here: its other sections would be lost.
    if (!m_readable) {
        if (m_error.isEmpty())
            m_error = QStringLiteral("unreadable file");
        return false;
    }
    m_error.clear();
    // The output is UTF-8 without a byte-order mark, even for a file that was read as Windows-1252
    // or began with the mark.
    const issue_ecriture r = ecrit_fichier_sur(m_fileName, text().toUtf8());
    if (!r.ecrit)
        m_error = r.erreur;
    return r.ecrit;
}

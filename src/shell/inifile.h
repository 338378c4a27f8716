// A small ini-file reader and writer for the program's own settings files.
//
// Layout: "[Section]" lines, then "key=value" lines. Keys are kept exactly as
// they are written, blanks inside included ("Adresse serveur", "port
// serveur"); nothing is escaped. Reading follows the usual ini rules:
// - section and key names are compared without regard to case, the first
//   occurrence wins, blanks around a name or a value are ignored;
// - a value written between double quotes loses that one pair of quotes, so
//   a value that begins or ends with a blank can be stored;
// - lines beginning with ";" or "#", blank lines and lines that are neither a
//   section nor a key are kept as they stand and otherwise ignored.
// Writing replaces the value of an existing key in place (every other line,
// comments and unknown sections included, is kept), adds a missing key at the
// end of its section and a missing section at the end of the file.
//
// The file is UTF-8 (a leading byte-order mark is skipped; a file that is not
// valid UTF-8 is read as Windows-1252, as older tools wrote it). Changes stay
// in memory until save(), which writes the whole file atomically: a failed
// save leaves the previous file whole. The file keeps the line ends it had
// (CR LF or LF); a new file gets LF.
#pragma once

#include <QString>
#include <QStringList>
#include <QVector>

class IniFile
{
public:
    // Reads the file when it exists; a missing file is an empty one.
    explicit IniFile(const QString& fileName);

    QString fileName() const { return m_fileName; }
    // False when the file exists but could not be read.
    bool readable() const { return m_readable; }

    QStringList sections() const;
    QStringList keys(const QString& section) const;
    bool hasSection(const QString& section) const;
    bool hasKey(const QString& section, const QString& key) const;
    // The trimmed value, or `defaultValue` when the key is missing.
    QString readString(const QString& section, const QString& key,
                       const QString& defaultValue = QString()) const;

    // Sets the value in memory. Refused (false, nothing changed) for an empty
    // section or key name, a name or value holding a line break, a key that
    // holds "=" or begins with "[", ";" or "#", and a section name that
    // holds "]".
    bool writeString(const QString& section, const QString& key, const QString& value);
    // Removes the key (all its occurrences in the section); false when there
    // was none.
    bool removeKey(const QString& section, const QString& key);

    // Writes the file; false with errorString() when it could not be
    // written (the previous file is then untouched). A file that exists but
    // could not be read is never overwritten.
    bool save();
    QString errorString() const { return m_error; }

    // The text of the file as save() would write it.
    QString text() const;

private:
    struct Line {
        QString raw;       // the line as read or as last written
        QString section;   // for a section line: its name
        QString key;       // for a key line: its name (trimmed)
        bool isSection = false;
        bool isKey = false;
    };

    static Line parse(const QString& raw);
    int findSection(const QString& section) const;           // index of the "[...]" line, -1
    int sectionEnd(int sectionLine) const;                     // index after its last line
    int findKey(const QString& section, const QString& key) const;  // -1
    static QString encodeValue(const QString& value);
    static QString decodeValue(const QString& stored);

    QString m_fileName;
    QVector<Line> m_lines;
    QString m_eol = QStringLiteral("\n");
    bool m_readable = true;
    QString m_error;
};

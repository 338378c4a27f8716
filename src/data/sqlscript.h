// Reading and splitting of the SQL script files shipped in "sql/" and
// "SQL_sqlite/". A script file may hold several statements; the database
// drivers run one statement per call, so every script goes through this
// splitter before it is run.
#pragma once

#include <QString>
#include <QStringList>

// Splits the text of a script file into its statements.
//
// A statement ends at a ";" that stands outside a quoted text and outside a
// comment; the text after the last ";" is a statement too when it holds
// anything but blanks and comments. Rules:
// - '...' and "..." are quoted texts, a doubled quote inside them ('' or "")
//   stands for the quote itself; `...` quotes a MariaDB name. A backslash has
//   no special meaning (standard SQL, as in SQLite).
// - "--" starts a comment up to the end of the line, "/*" a comment up to the
//   next "*/" (the MariaDB form "/*! ... */" is a comment too). Comments are
//   removed from the statements.
// - A byte-order mark at the start is dropped; CR LF and lone CR line ends
//   become LF outside quoted texts; quoted texts are kept as written.
// - A quoted text left open runs to the end of the script: the rest goes into
//   the last statement, so that the database reports it instead of the script
//   losing it silently. A block comment left open ends with the text.
// The statements come back trimmed, without their ";", empty ones dropped.
QStringList decoupe_script_sql(const QString& script);

// Reads a script file as UTF-8 text (a leading byte-order mark is dropped).
// Returns a null QString when the file cannot be read, an empty (not null)
// one for an empty file.
QString lit_script_sql(const QString& path);

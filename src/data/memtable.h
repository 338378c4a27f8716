// In-memory tables: a Table over a private in-memory SQLite database (one
// connection per table, named "memtable_<n>"), created from a column list,
// with loading and saving in the two text layouts below.
//
// Besides the declared columns every table holds the key column "RecId"
// (INTEGER PRIMARY KEY AUTOINCREMENT), so that rows can be edited and
// removed; it is never written to a file. Rows come in the order set with
// setOrderBy (column list, "DESC" allowed), else in the order they were added.
// emptyTable() (inherited) removes every row, and so does close(): a table
// closed and opened again is empty (the loads keep what they load).
//
// Value types of a column: QMetaType::QString (text), Int or LongLong
// (integer), Bool (stored as 0/1), Double, QDate ("yyyy-MM-dd") and QDateTime
// ("yyyy-MM-dd HH:mm:ss"). The table is a STRICT SQLite table: a value that
// is not of its column's type is refused when it is posted, so what is saved
// can always be loaded back.
//
// Loading replaces the rows of the table with those of the file, and only
// when the whole file was read; the table is open afterwards (a pending edit
// is cancelled). A file that cannot be read or is damaged leaves the table as
// it was, returns false and sets lastError() to a French message naming the
// file and the line. That file is then protected: saving
// over it is refused (false, lastError()) for as long as it exists, until it
// is loaded successfully, so a damaged list is never replaced by an empty or
// partial one. Files are written through the shared atomic writing (flush and
// close checked, the system's reason on failure): a failed save leaves the
// previous file whole.
//
// Layout of chargeCsv / sauveCsv (company directory "sirets.csv", the entry
// table): one record per line, lines ended by CR LF (LF alone is read too).
// - Fields are separated by ";". There is no quote character; the escape
//   character "%" stands before a character that would otherwise end the
//   field or the line: "%;" is ";", "%%" is "%", "%r" is CR and "%n" is LF.
//   A "%" followed by anything else, or at the end of the line, is kept as
//   it stands.
// - The first line is the header: one definition per column, in the order of
//   the data, of the form  name:type:width  where type is one of String,
//   Integer, Boolean, Float, Date, DateTime and width the text width (0 when
//   none), for example "Libelle:String:100;Code:String:30". A header of bare
//   names ("Libelle;Code") is read too. Columns are matched to the table by
//   name without regard to case; the table's own definitions rule, the
//   header's types and widths are informative; a file column that the table
//   does not have is skipped; a table column that the file does not have
//   takes its default.
// - Booleans are written "True" and "False" ("1", "0", "-1" are read too);
//   numbers with a "." decimal point; dates as above. An empty field is a
//   NULL value.
// - Texts are written as UTF-8 without byte-order mark. A file that is not
//   valid UTF-8 is read as Windows-1252 (files made by older tools); a
//   leading byte-order mark is skipped.
//
// Layout of chargeDat / sauveDat (the ".dat" files of the common folder:
// word corrections and document models): CSV as in RFC 4180, in UTF-8
// without byte-order mark (one is skipped when read), records ended by CR LF.
// - The first record is the header: the column names, in the order of the
//   data (matched as for the CSV layout above).
// - Fields are separated by ",". A field that holds a comma, a double quote,
//   a CR or an LF, that begins or ends with a blank, or that is an empty
//   text, is written between double quotes, a double quote inside being
//   doubled. An empty field without quotes is a NULL value; "" is an empty
//   text.
// - Values are written as in the CSV layout (True/False, "." decimal point,
//   ISO dates).
// - A file that is not valid UTF-8, a quoted field left open, a record with
//   another number of fields than the header, a header that names none of
//   the table's columns or names one twice, and a value that does not fit its
//   column's type are damage. An empty file is an empty list.
#pragma once

#include "dataset.h"

#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVector>

#include <stdexcept>

// One column of an in-memory table.
struct ColonneMem {
    QString nom;
    QMetaType::Type type = QMetaType::QString;
    int largeur = 0;      // width of a text column, 0 when none
    QVariant defaut;      // value of a row that leaves the column unset (NULL when invalid)
    QString libelle;      // caption shown by grids; the name when empty
};

// Raised by the data module when a database or one of its files fails. The
// message is the error text of the database or of the file layer.
class erreur_donnees : public std::runtime_error
{
public:
    explicit erreur_donnees(const QString& message);
    QString message() const;
};

class MemTable : public Table
{
    Q_OBJECT
public:
    explicit MemTable(const QVector<ColonneMem>& colonnes, QObject* parent = nullptr);
    ~MemTable() override;

    static const QString cle_enregistrement;  // "RecId"

    const QVector<ColonneMem>& colonnes() const;
    QStringList noms_colonnes() const;  // declared columns, without RecId
    // Index in colonnes(), -1 when unknown (the name without regard to case).
    int index_colonne(const QString& nom) const;
    QString libelle(const QString& nom) const;

    // Replaces the column list; the table must be closed. The rows are lost.
    bool redefinit(const QVector<ColonneMem>& colonnes);

    bool chargeCsv(const QString& fichier);
    bool sauveCsv(const QString& fichier);
    bool chargeDat(const QString& fichier);
    bool sauveDat(const QString& fichier);

protected:
    bool doOpen() override;
    void doClose() override;

private:
    bool cree_table();
    bool remplace_lignes(const QVector<QVector<QVariant>>& lignes, const QVector<int>& colonnes_fichier);
    bool lit_lignes(QVector<QVector<QVariant>>& lignes);
    bool prepare_sauvegarde(const QString& fichier);
    bool ecrit_fichier(const QString& fichier, const QByteArray& contenu);
    bool echec_chargement(const QString& fichier, const QString& raison);

    QVector<ColonneMem> m_colonnes;
    QString m_fichier_refuse;  // last file whose loading failed
    bool m_garde_lignes = false;  // a load closes the table without emptying it
};

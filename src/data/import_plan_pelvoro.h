// Chart import from the record file "…1FI.D8T" of the Pelvoro accounting
// program: its accounts of the chosen kind are added to the open dossier's
// chart `Plan_comptable2014`, and the accounts the dossier has get the file's
// label when it differs.
//
// Data record (1078 bytes, records 1 to N - 1; record 0 is the header):
//   offset 2     length byte, then up to 14 characters: the account; a kept
//                account has 10 characters once trimmed, its first one
//                being its kind (C, F, N, S)
//   offset 17    length byte, then the characters: the label
//   1030..1053   four movement amounts, 48-bit reals of 6 bytes each
//   1054         flag; "O" leaves the record out when every kind is imported
// Texts are Windows-1252. An account holding a control character is not
// imported (counted apart); in a label each becomes a blank.
//
// The whole run is one transaction on the dossier: a cancel from the
// progress window, a record-file failure or a database error undoes every
// change of the run. A file whose last record is cut short, or that holds
// fewer records than its header states, is a truncated file: the read of
// the missing record fails and nothing is imported.
#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>

#include "fichiers_enregistrements.h"

class TFormprogresswexo;

// The value of a 48-bit real (6 bytes): byte 0 the exponent biased by 129
// (0: the value 0), bytes 1 to 5 the 39-bit mantissa, least significant byte
// first, the sign in the top bit of byte 5.
double reel48(const char* octets);

class import_plan_pelvoro
{
public:
    static constexpr int taille_enregistrement = 1078;

    // `xtype`: C, F, N, S, or T for every kind (empty: C); `xmouvemente`:
    // only the accounts whose movements are not all zero.
    import_plan_pelvoro(const QString& xtype, bool xmouvemente);

    // True when the first character of `xtype` (empty: C) is C, F, N, S or T;
    // any other type imports nothing and no file is opened or asked for.
    static bool type_admis(const QString& xtype);

    // Runs the import of `fichier` (an empty name: none was chosen) with its
    // progress window captioned `titre`, then shows the closing message with
    // the counts. A cancel ends without a message; a failure shows its
    // message. The report file of the record layer goes to `dossier_rapport`.
    void execute(const QString& fichier, const QString& titre, const QString& dossier_rapport);

    // Counts of the run.
    int lus = 0;        // records read
    int importes = 0;   // accounts added
    int modifies = 0;   // labels changed
    int controles = 0;  // accounts not imported: holding a control character
    bool annule = false;   // the user cancelled: nothing was kept
    QString erreur;        // the failure that undid the run, empty when none

    // The chart as read at the start of the run: account -> label, extended
    // with every account the run adds, so that a second record of an account
    // is seen as existing. A relabelling leaves the cached label as it was.
    QHash<QString, QString> memcacheplan;

    // One record: read, selected by kind, then handed to script_compte_importe.
    void lit_enregistrement_plan(qint32 i);
    // One selected record: added to the chart or relabelled.
    void script_compte_importe(const QByteArray& enreg);

private:
    void charge_cache();
    void rafraichit(qint32 total);

    QString xtype_;
    bool xmouvemente_;
    fichier_enreg fichier_;
    QByteArray tampon_;
    int depuis_rafraichi_ = 0;
    qint32 total_ = 0;
    TFormprogresswexo* progression_ = nullptr;
};

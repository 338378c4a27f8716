// Fixed-record data files of another accounting program (its chart of
// accounts "…1FI.D8T"): records of R bytes (20 to 4096) addressed by number,
// record 0 being the header record, data records numbered from 1.
//
// Header record (record 0): bytes 0 to 11 belong to the producer of the file,
// bytes 12 to 15 hold the record count (header record included) and bytes 16
// to 19 the record size, both 32-bit little-endian.
//
// The files are opened read-only and are never written: they belong to the
// other program. The layer keeps one error state for the whole program. A
// missing file only clears `fichier_enreg_ouvert` (and leaves the code 2,
// "Fichier introuvable", until the next operation); every other failure
// (positioning, reading, a record size other than the header's) writes the
// report file "DBIOERR.OR" and is raised as erreur_fichier_enreg. The
// exception leaves the file open: the caller closes it.
#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// One open file, owned by the caller and cleared by the opening.
struct fichier_enreg
{
    int handle = -1;        // the system's file handle, -1 once closed
    QByteArray entete;      // the first 20 bytes of record 0 as read at opening
    qint32 nombre = 0;      // records found: file size / R, rounded down (header included)
    qint32 taille = 0;      // record size R
    qint64 taille_fichier = 0;  // file size in bytes at opening
    QString nom;            // file name, at most 200 characters
};

// Raised by every failure of the layer but a missing file. what() (and
// message()) is "Erreur " + code + " " + the code's text, two blanks,
// "Fichier " + file name, each half cut to 79 characters.
class erreur_fichier_enreg : public std::runtime_error
{
public:
    erreur_fichier_enreg(int code, const QString& message);
    int code() const { return code_; }
    QString message() const;

private:
    int code_;
};

// The layer's state, one for the whole program.
extern quint16 code_erreur_enreg;   // current error code, 0 = none
extern bool fichier_enreg_ouvert;   // the last opening found and opened its file

// Resets the layer: no error, `fichier_enreg_ouvert` true. Run once at
// start-up, before any file is opened.
void init_fichiers_enreg();

// Folder of the report file "DBIOERR.OR"; empty (the reset's value): the
// current folder.
void repertoire_rapport_enreg(const QString& dossier);
QString fichier_rapport_enreg();

// Opens the file for reading with records of `taille` bytes (brought into 20
// to 4096), reads its header record and counts its records. Returns true;
// test `fichier_enreg_ouvert` afterwards. A header record that cannot be read
// whole (code 91) or whose record size is not `taille` (code 1003) is
// reported and raised.
bool ouvre_fichier_enreg(fichier_enreg& f, const QString& nom, int taille);
// Records found at opening, header record included.
qint32 nombre_enreg(const fichier_enreg& f);
// The record count the header record states (bytes 12 to 15).
qint32 nombre_enreg_entete(const fichier_enreg& f);
// Reads record n whole into `tampon` (R bytes). Returns true; a positioning
// failure (code 90) or a short read (code 91) is reported and raised.
bool lit_enreg(fichier_enreg& f, qint32 n, QByteArray& tampon);
// The files are read-only: a write is refused with code 105, reported and
// raised.
bool ecrit_enreg(fichier_enreg& f, qint32 n, const QByteArray& tampon);
// Closes the file (nothing is written back); the handle becomes -1.
bool ferme_fichier_enreg(fichier_enreg& f);

// French text of an error code ("Inconnue" for a code it does not know).
QString texte_erreur_fichier(int code);
// Writes the report file for the current error code, the file name and the
// record number concerned (0 for the header), then raises the exception. A
// report that cannot be written is said on the standard error; the
// exception is raised all the same.
[[noreturn]] void erreur_fichier(const QString& nom, qint32 n);

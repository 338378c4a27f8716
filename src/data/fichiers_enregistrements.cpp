/*
 * Opens fixed-size record files through POSIX calls, checks their header and reads records by
 * number, record n starting at byte n * R. A failure first puts its code in the shared
 * code_erreur_enreg, then goes to erreur_fichier, which takes the code from there for the report
 * and the exception. Opening has to come before reading, and closing remains the caller's task.
 * The state is held in plain globals without a lock, so calls from several threads must not
 * overlap.
 */
#include "fichiers_enregistrements.h"

#include "cp1252.h"
#include "ecriture_sure.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTime>

#include <cerrno>
#include <cstdio>
#include <limits>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

quint16 code_erreur_enreg = 0;
bool fichier_enreg_ouvert = true;

namespace {

constexpr int taille_min = 20;
constexpr int taille_max = 4096;
constexpr int longueur_entete = 20;
QString dossier_rapport;

// Builds the value byte by byte, which makes it independent of the machine's byte order; the bytes
// 00 02 00 00 give 512. Going through unsigned char keeps bytes of 0x80 and above from being
// sign-extended. An array too short for four bytes at `position` gives 0.
qint32 lit_entier32(const QByteArray& octets, int position)
{
    if (octets.size() < position + 4)
        return 0;
    const auto* p = reinterpret_cast<const unsigned char*>(octets.constData() + position);
    return static_cast<qint32>(quint32(p[0]) | quint32(p[1]) << 8 | quint32(p[2]) << 16 | quint32(p[3]) << 24);
}

// Reads exactly `n` bytes at `position`; the number of bytes read, -1 when
// the positioning failed.
qint64 lit_a(int handle, qint64 position, char* tampon, qint64 n)
{
    if (position < 0 || ::lseek(handle, static_cast<off_t>(position), SEEK_SET) == static_cast<off_t>(-1))
        return -1;
    // read may deliver less than asked, so the loop goes on until n bytes are in. A call
    // interrupted by a signal is repeated; end of file or a read error ends the loop, and callers
    // see both as a count below n, hence code 91.
    qint64 lus = 0;
    while (lus < n) {
        const ssize_t r = ::read(handle, tampon + lus, static_cast<size_t>(n - lus));
        if (r < 0 && errno == EINTR)
            continue;
        if (r <= 0)
            break;
        lus += r;
    }
    return lus;
}

// The code must be stored before the call, because erreur_fichier has no parameter for it. Being
// noreturn, it also lets ecrit_enreg end without a return value.
[[noreturn]] void echec(quint16 code, const QString& nom, qint32 n)
{
    code_erreur_enreg = code;
    erreur_fichier(nom, n);
}

} // namespace

// toStdString writes UTF-8 and fromStdString reads UTF-8, so accented text comes back unchanged
// from message().
erreur_fichier_enreg::erreur_fichier_enreg(int code, const QString& message)
    : std::runtime_error(message.toStdString()), code_(code)
{
}

QString erreur_fichier_enreg::message() const
{
    return QString::fromStdString(what());
}

void init_fichiers_enreg()
{
    code_erreur_enreg = 0;
    fichier_enreg_ouvert = true;
    dossier_rapport.clear();
}

void repertoire_rapport_enreg(const QString& dossier)
{
    dossier_rapport = dossier;
}

QString fichier_rapport_enreg()
{
    const QString nom = QStringLiteral("DBIOERR.OR");
    // The current folder is looked up at each call, so the report's place follows a change of
    // directory while no folder is set.
    return dossier_rapport.isEmpty() ? QDir::current().filePath(nom) : QDir(dossier_rapport).filePath(nom);
}

bool ouvre_fichier_enreg(fichier_enreg& f, const QString& nom, int taille)
{
    const QString nom_coupe = nom.left(200);
    // A size of 10 becomes 20 and 5000 becomes 4096; from here on r, not `taille`, is the record
    // size, also for the check against the header.
    const int r = qBound(taille_min, taille, taille_max);
    // Overwrites the structure without closing anything: a handle still open in f must be closed
    // by the caller beforehand.
    f = fichier_enreg();

    const QFileInfo info(nom_coupe);
    int handle = -1;
    // isFile keeps out folders, which open would accept for reading. O_CLOEXEC keeps the handle
    // from being inherited by programs started later. A file that exists but cannot be opened ends
    // up with code 2 as well.
    if (info.isFile())
        handle = ::open(QFile::encodeName(nom_coupe).constData(), O_RDONLY | O_CLOEXEC);
    if (handle < 0) {
        // A missing file is no error the caller has to handle: it tests the
        // flag. The opening ends here, leaving the code "Fichier introuvable".
        fichier_enreg_ouvert = false;
        code_erreur_enreg = 2;
        return true;
    }
    fichier_enreg_ouvert = true;
    // Stored before the header checks, so that the caller still has the handle to close when one
    // of them raises.
    f.handle = handle;
    f.taille = r;
    f.nom = nom_coupe;

    QByteArray tampon(taille_max, '\0');
    // A full record is read although only 20 bytes are kept: an empty file, or one shorter than a
    // single record, thus fails here with code 91.
    const qint64 lus = lit_a(handle, 0, tampon.data(), r);
    if (lus < 0)
        echec(90, f.nom, 0);
    if (lus < r)
        echec(91, f.nom, 0);
    f.entete = tampon.left(longueur_entete);
    struct stat st = {};
    // When fstat fails, the size falls back to the r bytes just read, which makes a count of 1.
    f.taille_fichier = ::fstat(handle, &st) == 0 ? static_cast<qint64>(st.st_size) : lus;
    // With R = 128, a file of 690 bytes gives 5: the last 50 bytes form no whole record. The cap
    // keeps the quotient within 32 bits.
    f.nombre = static_cast<qint32>(qMin<qint64>(f.taille_fichier / r, std::numeric_limits<qint32>::max()));
    if (lit_entier32(f.entete, 16) != r)
        echec(1003, f.nom, 0);
    code_erreur_enreg = 0;
    return true;
}

qint32 nombre_enreg(const fichier_enreg& f)
{
    return f.nombre;
}

// Gives 0 when f has not been opened, its header being empty. The figure is not compared with the
// count found from the file size.
qint32 nombre_enreg_entete(const fichier_enreg& f)
{
    return lit_entier32(f.entete, 12);
}

bool lit_enreg(fichier_enreg& f, qint32 n, QByteArray& tampon)
{
    if (f.handle < 0) {
        code_erreur_enreg = 103;
        erreur_fichier(f.nom, n);
    }
    tampon.resize(f.taille);
    // The product is widened to 64 bits first: record 600000 of 4096 bytes starts at 2457600000,
    // beyond a 32-bit integer. n is not checked against f.nombre: a negative n fails as
    // positioning (90), one past the end as a short read (91), and 0 reads the header record.
    const qint64 lus = lit_a(f.handle, qint64(n) * f.taille, tampon.data(), f.taille);
    if (lus < 0)
        echec(90, f.nom, n);
    if (lus < f.taille)
        echec(91, f.nom, n);
    code_erreur_enreg = 0;
    return true;
}

// Refuses before looking at the handle, so a closed file also gives 105 and not 103.
bool ecrit_enreg(fichier_enreg& f, qint32 n, const QByteArray&)
{
    echec(105, f.nom, n);
}

bool ferme_fichier_enreg(fichier_enreg& f)
{
    // The test makes a second close harmless. The name and counts stay in f, so a later lit_enreg
    // raises 103 with the file's name.
    if (f.handle >= 0)
        ::close(f.handle);
    f.handle = -1;
    code_erreur_enreg = 0;
    return true;
}

QString texte_erreur_fichier(int code)
{
    // The functions here set 2, 90, 91, 103, 105 and 1003 themselves; other codes get their text
    // only if a caller passes them or puts them in the global.
    switch (code) {
    case 1: return QStringLiteral("Code de fonction DOS invalide");
    case 2: return QStringLiteral("Fichier introuvable");
    case 3: return QStringLiteral("Chemin introuvable");
    case 4: return QStringLiteral("Trop de fichiers ouverts");
    case 5: return QStringLiteral("Accès fichier refusé");
    case 6: return QStringLiteral("Identificateur de fichier invalide");
    case 8: return QStringLiteral("Mémoire insuffisante");
    case 10: return QStringLiteral("Création fichier impossible");
    case 12: return QStringLiteral("Code d'accès fichier invalide");
    case 15: return QStringLiteral("Numéro de lecteur invalide");
    case 16: return QStringLiteral("Impossible de supprimer le répertoire actuel");
    case 17: return QStringLiteral("Impossible de renommer de lecteur à lecteur");
    case 90: return QStringLiteral("Erreur de positionnement dans le fichier");
    case 91: return QStringLiteral("Erreur de lecture du fichier");
    case 92: return QStringLiteral("Erreur d'écriture dans le fichier");
    case 100: return QStringLiteral("Erreur de lecture disque");
    case 101: return QStringLiteral("Erreur d'écriture disque");
    case 102: return QStringLiteral("Fichier non assigné");
    case 103: return QStringLiteral("Fichier non ouvert");
    case 104: return QStringLiteral("Fichier non ouvert en lecture");
    case 105: return QStringLiteral("Fichier non ouvert en écriture");
    case 106: return QStringLiteral("Format numérique invalide");
    case 200: return QStringLiteral("Division par zéro");
    case 201: return QStringLiteral("Dépassement des limites");
    case 202: return QStringLiteral("Débordement de pile");
    case 203: return QStringLiteral("Débordement du tas");
    case 204: return QStringLiteral("Opération pointeur invalide");
    case 1000: return QStringLiteral("Taille d'enreg. supérieure à MaxDataRecSize");
    case 1001: return QStringLiteral("Taille d'enreg. trop petite");
    case 1002: return QStringLiteral("Taille clé supérieure à MaxKeyLen");
    case 1003: return QStringLiteral("Fichier de données crée avec une taille d'enreg. différente");
    case 1004: return QStringLiteral("Fichier index crée avec une taille de clé ou de page différente");
    case 1005: return QStringLiteral("Mémoire insuffisante pour la page");
    default: return QStringLiteral("Inconnue");
    }
}

void erreur_fichier(const QString& nom, qint32 n)
{
    const int code = code_erreur_enreg;
    const QString texte = texte_erreur_fichier(code);
    QStringList lignes;
    lignes << QStringLiteral("Erreur d'E/S survenue …  ") + QStringLiteral(" H ")
                  + QTime::currentTime().toString(QStringLiteral("HH:mm:ss")) + QStringLiteral(" le ")
                  + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))
           << QString() << QStringLiteral("Erreur ") + QString::number(code) + QLatin1Char(' ') + texte << QString();
    // Without a file name the record number is left out too, as it would refer to nothing.
    if (!nom.isEmpty())
        lignes << QStringLiteral("Fichier: ") + nom << QStringLiteral("Enreg. : ") + QString::number(n);
    QByteArray contenu;
    for (const QString& l : lignes)
        contenu += vers_cp1252(l) + "\r\n";

    const QString rapport = fichier_rapport_enreg();
    const issue_ecriture sortie = ecrit_fichier_sur(rapport, contenu);
    if (!sortie.ecrit)
        std::fprintf(stderr, "TALVANE : rapport %s impossible à écrire (%s)\n", qPrintable(rapport),
                     qPrintable(sortie.erreur));

    // The label "Fichier " takes 8 of its 79 characters, so a 200-character name shows its first
    // 71 here while the report has it whole. The message is at most 79 + 2 + 79 = 160 characters.
    const QString message = (QStringLiteral("Erreur ") + QString::number(code) + QLatin1Char(' ') + texte).left(79)
                            + QStringLiteral("  ") + (QStringLiteral("Fichier ") + nom).left(79);
    throw erreur_fichier_enreg(code, message);
}

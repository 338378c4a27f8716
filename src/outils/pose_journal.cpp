#include "pose_journal.h"

#include <QByteArray>
#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>
#include <QSysInfo>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

namespace {

const QString prefixe_travail = QStringLiteral(".talvane-export-");
const QByteArray entete_marque = "TALVANE-CHANTIER 1";
const QByteArray entete_journal = "TALVANE-POSE 3";
const QByteArray nom_programme = "TALVANE";
const QString fichier_marque = QStringLiteral("marque");
const QString fichier_journal = QStringLiteral("journal");
const QString fichier_termine = QStringLiteral("termine");
const QString dossier_anciens = QStringLiteral("anciens");
const QString dossier_retires = QStringLiteral("retires");
const QString dossier_arbre = QStringLiteral("arbre");
const QString dossier_brouillon = QStringLiteral("brouillon");

// A mark or a journal larger than this is no file of the program's.
constexpr qint64 taille_marque_max = 64 * 1024;
constexpr qint64 taille_journal_max = 32 * 1024 * 1024;

QByteArray sys(const QString& chemin)
{
    return QFile::encodeName(chemin);
}

// A descriptor that closes itself.
class descripteur
{
public:
    descripteur() = default;
    explicit descripteur(int fd) : m_fd(fd) {}
    descripteur(descripteur&& o) noexcept : m_fd(std::exchange(o.m_fd, -1)) {}
    descripteur& operator=(descripteur&& o) noexcept
    {
        if (this != &o) {
            ferme();
            m_fd = std::exchange(o.m_fd, -1);
        }
        return *this;
    }
    descripteur(const descripteur&) = delete;
    descripteur& operator=(const descripteur&) = delete;
    ~descripteur() { ferme(); }
    int fd() const { return m_fd; }
    bool ouvert() const { return m_fd >= 0; }
    int lache() { return std::exchange(m_fd, -1); }
    void ferme()
    {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

private:
    int m_fd = -1;
};

// A folder inside the folder `dans`, never through a symbolic link (errno
// ELOOP or ENOTDIR then).
descripteur ouvre_dossier(int dans, const QString& nom)
{
    return descripteur(::openat(dans, sys(nom).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The folder the user chose, by its path.
descripteur ouvre_chemin(const QString& chemin)
{
    return descripteur(::open(sys(chemin).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

bool existe(const QString& chemin, struct stat* st = nullptr)
{
    struct stat s {};
    const bool r = ::lstat(sys(chemin).constData(), &s) == 0;
    if (st)
        *st = s;
    return r;
}

QString parent(const QString& chemin)
{
    return QFileInfo(chemin).absolutePath();
}

void synchronise(int dossier)
{
    if (dossier >= 0)
        ::fsync(dossier);
}

// The names in a folder, "." and ".." left out.
QStringList noms_dans(int dossier)
{
    QStringList r;
    const int copie = ::dup(dossier);
    if (copie < 0)
        return r;
    DIR* d = ::fdopendir(copie);
    if (!d) {
        ::close(copie);
        return r;
    }
    ::rewinddir(d);
    while (const dirent* e = ::readdir(d)) {
        const QByteArray n(e->d_name);
        if (n != "." && n != "..")
            r << QFile::decodeName(n);
    }
    ::closedir(d);
    r.sort();
    return r;
}

// Writes every byte to a descriptor and flushes it: 0 or the error number.
int ecrit_tout(int fd, const QByteArray& octets)
{
    const char* p = octets.constData();
    qint64 reste = octets.size();
    while (reste > 0) {
        const ssize_t n = ::write(fd, p, size_t(reste));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        p += n;
        reste -= n;
    }
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP)
        return errno;
    return 0;
}

// Reads a whole file of at most `max` bytes from a descriptor; false when
// it cannot be read or is larger.
bool lit_tout(int fd, qint64 max, QByteArray& octets)
{
    octets.clear();
    char tampon[65536];
    for (;;) {
        const ssize_t n = ::read(fd, tampon, sizeof tampon);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (octets.size() + n > max)
            return false;
        octets.append(tampon, n);
    }
}

// Writes a small file of the work folder whole (flushed to the disk) under
// a name that appears only once it is complete. 0 or the error number.
int ecrit_petit_fichier(int dossier, const QString& nom, const QByteArray& octets)
{
    const QByteArray provisoire = sys(nom + QStringLiteral(".part"));
    const int fd = ::openat(dossier, provisoire.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return errno;
    const int e = ecrit_tout(fd, octets);
    ::close(fd);
    if (e == 0 && ::renameat(dossier, provisoire.constData(), dossier, sys(nom).constData()) == 0) {
        synchronise(dossier);
        return 0;
    }
    const int r = e != 0 ? e : errno;
    ::unlinkat(dossier, provisoire.constData(), 0);
    return r;
}

// Makes a folder and its missing parents; 0 or the error number.
int cree_chemin(const QString& dossier)
{
    const QString d = QDir::cleanPath(dossier);
    struct stat st {};
    if (::stat(sys(d).constData(), &st) == 0)
        return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
    const QString p = parent(d);
    if (p != d)
        if (const int e = cree_chemin(p); e != 0)
            return e;
    if (::mkdir(sys(d).constData(), 0777) != 0 && errno != EEXIST)
        return errno;
    return 0;
}

// Renames without ever replacing what stands at `vers`: 0 or the error
// number (EEXIST when the name is taken).
int renomme_sans_ecraser(int de_dossier, const QString& de, int vers_dossier, const QString& vers)
{
    const QByteArray a = sys(de), b = sys(vers);
    if (::renameat2(de_dossier, a.constData(), vers_dossier, b.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A disk that cannot refuse to replace: a second name fails on a taken
    // one; without second names, the name is looked at just before.
    struct stat st {};
    if (::fstatat(de_dossier, a.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (::linkat(de_dossier, a.constData(), vers_dossier, b.constData(), 0) == 0) {
            ::unlinkat(de_dossier, a.constData(), 0);
            return 0;
        }
        if (errno == EEXIST)
            return EEXIST;
    }
    if (::fstatat(vers_dossier, b.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
        return EEXIST;
    return ::renameat(de_dossier, a.constData(), vers_dossier, b.constData()) == 0 ? 0 : errno;
}

// The test switches of the placing, read by it alone, so that a test sees
// what a crash, a stopped workstation or a disk without second names leave:
// TALVANE_TEST_ARRET_POSE=k kills the process at the k-th step of its
// placings (1: files made, 2: journal written, then one step per file or
// folder placed, the end mark, the work folder emptied, the work folder
// gone); TALVANE_TEST_PAUSE_POSE=k stops it there (SIGSTOP) until it is
// killed or continued; TALVANE_TEST_SANS_LIEN_POSE=1 makes every second
// name (link) fail as on a disk that has none.
void etape_pose()
{
    static const int arret = qEnvironmentVariableIntValue("TALVANE_TEST_ARRET_POSE");
    static const int pause = qEnvironmentVariableIntValue("TALVANE_TEST_PAUSE_POSE");
    static int etape = 0;
    ++etape;
    if (arret > 0 && etape == arret)
        ::raise(SIGKILL);
    if (pause > 0 && etape == pause)
        ::raise(SIGSTOP);
}

int lien(int de_dossier, const QString& de, int vers_dossier, const QString& vers)
{
    static const bool sans_lien = qEnvironmentVariableIntValue("TALVANE_TEST_SANS_LIEN_POSE") > 0;
    if (sans_lien)
        return EPERM;
    return ::linkat(de_dossier, sys(de).constData(), vers_dossier, sys(vers).constData(), 0) == 0 ? 0 : errno;
}

// A disk that has no second names says so with one of these.
bool sans_second_nom(int numero)
{
    return numero == EPERM || numero == EXDEV || numero == ENOTSUP || numero == EOPNOTSUPP || numero == ENOSYS
           || numero == EMLINK || numero == EACCES;
}

// A copy of a file, flushed to the disk, with its permissions and times:
// 0 or the error number. `vers` must not exist.
int copie_fichier(int de_dossier, const QString& de, int vers_dossier, const QString& vers)
{
    descripteur source(::openat(de_dossier, sys(de).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (!source.ouvert())
        return errno;
    struct stat st {};
    if (::fstat(source.fd(), &st) != 0)
        return errno;
    if (!S_ISREG(st.st_mode))
        return EINVAL;
    descripteur copie(
        ::openat(vers_dossier, sys(vers).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (!copie.ouvert())
        return errno;
    int e = 0;
    QByteArray tampon(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(source.fd(), tampon.data(), size_t(tampon.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            e = errno;
            break;
        }
        if (n == 0)
            break;
        if (const int w = ecrit_tout(copie.fd(), QByteArray::fromRawData(tampon.constData(), n)); w != 0) {
            e = w;
            break;
        }
    }
    if (e == 0) {
        ::fchmod(copie.fd(), st.st_mode & 07777);
        const struct timespec temps[2] = {st.st_atim, st.st_mtim};
        ::futimens(copie.fd(), temps);
    }
    if (::close(copie.lache()) != 0 && e == 0 && errno != EINTR)
        e = errno;
    if (e != 0)
        ::unlinkat(vers_dossier, sys(vers).constData(), 0);
    return e;
}

// What a file is, whatever disk holds it and under whatever device and
// inode numbers: its size and the SHA-256 of its bytes.
struct empreinte {
    qint64 taille = -1;  // -1: none
    QByteArray sha;      // hexadecimal
    qint64 temps_ns = 0; // modification time of the file looked at (not journaled, not compared)
    bool connue() const { return taille >= 0; }
    bool operator==(const empreinte& o) const { return connue() && taille == o.taille && sha == o.sha; }
};

QByteArray texte_empreinte(const empreinte& e)
{
    return e.connue() ? QByteArray::number(e.taille) + ':' + e.sha : QByteArray("-");
}

bool lit_empreinte(const QByteArray& t, empreinte& e)
{
    e = empreinte();
    if (t == "-")
        return true;
    const qsizetype deux_points = t.indexOf(':');
    if (deux_points < 0)
        return false;
    bool ok = false;
    e.taille = t.left(deux_points).toLongLong(&ok);
    e.sha = t.mid(deux_points + 1);
    static const QRegularExpression hex(QStringLiteral("^[0-9a-f]{64}$"));
    if (!ok || e.taille < 0 || !hex.match(QString::fromLatin1(e.sha)).hasMatch()) {
        e = empreinte();
        return false;
    }
    return true;
}

// What stands at a name of a folder.
enum class present { absent, fichier, lien, autre, illisible };

// Looks at `nom` of the folder `dossier` without following a link, and
// takes the print of a regular file.
present regarde(int dossier, const QString& nom, empreinte& e, int* erreur = nullptr)
{
    e = empreinte();
    const QByteArray n = sys(nom);
    struct stat st {};
    auto echec = [erreur](int numero) {
        if (erreur)
            *erreur = numero;
        return numero == ENOENT ? present::absent : numero == ELOOP ? present::lien : present::illisible;
    };
    if (::fstatat(dossier, n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return echec(errno);
    if (S_ISLNK(st.st_mode))
        return present::lien;
    if (!S_ISREG(st.st_mode))
        return present::autre;
    descripteur fd(::openat(dossier, n.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (!fd.ouvert())
        return echec(errno);
    if (::fstat(fd.fd(), &st) != 0 || !S_ISREG(st.st_mode))
        return present::autre;
    QCryptographicHash h(QCryptographicHash::Sha256);
    QByteArray tampon(1 << 16, Qt::Uninitialized);
    qint64 taille = 0;
    for (;;) {
        const ssize_t lu = ::read(fd.fd(), tampon.data(), size_t(tampon.size()));
        if (lu < 0 && errno == EINTR)
            continue;
        if (lu < 0)
            return echec(errno);
        if (lu == 0)
            break;
        h.addData(QByteArrayView(tampon.constData(), lu));
        taille += lu;
    }
    e.taille = taille;
    e.sha = h.result().toHex();
    e.temps_ns = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    return present::fichier;
}

empreinte empreinte_de(int dossier, const QString& nom)
{
    empreinte e;
    return regarde(dossier, nom, e) == present::fichier ? e : empreinte();
}

// The running process, told from a later one of the same number: the
// system's boot and the process's start time.
QByteArray demarrage_de(qint64 processus)
{
    QFile boot(QStringLiteral("/proc/sys/kernel/random/boot_id"));
    QFile stat(QStringLiteral("/proc/") + QString::number(processus) + QStringLiteral("/stat"));
    if (!boot.open(QIODevice::ReadOnly) || !stat.open(QIODevice::ReadOnly))
        return QByteArray();
    const QByteArray b = boot.readAll().trimmed();
    const QByteArray s = stat.readAll();
    const qsizetype fin_nom = s.lastIndexOf(')');
    if (fin_nom < 0)
        return QByteArray();
    // After the name: the state (3rd field) … the start time (22nd).
    const QList<QByteArray> champs = s.mid(fin_nom + 2).split(' ');
    if (champs.size() < 20)
        return QByteArray();
    return b + ':' + champs.at(19);
}

QString hote()
{
    const QString h = QSysInfo::machineHostName();
    return h.isEmpty() ? QStringLiteral("?") : h;
}

// The mark of a work folder.
struct marque {
    QString cle;
    QString hote;
    qint64 processus = 0;
    QByteArray demarrage;
    QString lieu;     // the folder the work folder was made in
    QString dossier;  // the destination of the placing
};

QByteArray texte_marque(const marque& m)
{
    QByteArray t = entete_marque + '\n';
    t += "programme\t" + nom_programme + '\n';
    t += "cle\t" + m.cle.toLatin1() + '\n';
    t += "hote\t" + QUrl::toPercentEncoding(m.hote) + '\n';
    t += "processus\t" + QByteArray::number(m.processus) + '\n';
    t += "demarrage\t" + (m.demarrage.isEmpty() ? QByteArray("-") : m.demarrage) + '\n';
    t += "lieu\t" + QUrl::toPercentEncoding(m.lieu) + '\n';
    t += "dossier\t" + QUrl::toPercentEncoding(m.dossier) + '\n';
    t += "FIN\n";
    return t;
}

// The mark of the work folder named `nom`, when it is whole and names this
// program and the key of the folder's name.
bool lit_marque(const QByteArray& texte, const QString& nom, marque& m)
{
    const QList<QByteArray> lignes = texte.split('\n');
    if (lignes.size() < 3 || lignes.first() != entete_marque)
        return false;
    bool fin = false;
    QByteArray programme;
    for (qsizetype i = 1; i < lignes.size(); ++i) {
        const QByteArray& l = lignes.at(i);
        if (l == "FIN") {
            fin = true;
            break;
        }
        const qsizetype tab = l.indexOf('\t');
        if (tab < 0)
            return false;
        const QByteArray cle = l.left(tab);
        const QByteArray valeur = l.mid(tab + 1);
        if (cle == "programme")
            programme = valeur;
        else if (cle == "cle")
            m.cle = QString::fromLatin1(valeur);
        else if (cle == "hote")
            m.hote = QUrl::fromPercentEncoding(valeur);
        else if (cle == "processus")
            m.processus = valeur.toLongLong();
        else if (cle == "demarrage")
            m.demarrage = valeur == "-" ? QByteArray() : valeur;
        else if (cle == "lieu")
            m.lieu = QUrl::fromPercentEncoding(valeur);
        else if (cle == "dossier")
            m.dossier = QUrl::fromPercentEncoding(valeur);
    }
    return fin && programme == nom_programme && m.cle.size() >= 16 && nom == prefixe_travail + m.cle;
}

QString nouvelle_cle()
{
    QString cle;
    for (int i = 0; i < 2; ++i)
        cle += QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    return cle;
}

// One line of the journal, its names relative to the folder holding the
// work folder:
//   'F' a file placed at a name of the folder (`ancien`: an earlier file
//       stood there, kept as "anciens/<line number>");
//   'D' a new sub-folder placed whole, 'N' a file inside it ("sub/name").
struct entree {
    char genre = 'F';
    QString cible;
    bool ancien = false;
    empreinte nouveau;    // the file this placing put there
    empreinte precedent;  // the earlier file ('F' with `ancien`)
    QString fait;         // where the placing made it (inside the work folder; not journaled)
};

QString numero(qsizetype i)
{
    return QString::number(i);
}

QByteArray journal_de(const QVector<entree>& entrees)
{
    QByteArray j = entete_journal + '\n';
    for (const entree& e : entrees)
        j += QByteArray(1, e.genre) + '\t' + QUrl::toPercentEncoding(e.cible) + '\t' + (e.ancien ? '1' : '0') + '\t'
             + texte_empreinte(e.nouveau) + '\t' + texte_empreinte(e.precedent) + '\n';
    j += "FIN\n";
    return j;
}

// One plain name of a folder: no path, no "." or "..", no work folder.
bool nom_simple(const QString& n)
{
    return !n.isEmpty() && n != QLatin1String(".") && n != QLatin1String("..") && !n.contains(u'/')
           && !n.contains(QChar(0)) && sys(n).size() <= 255 && !n.startsWith(prefixe_travail);
}

// The journal of a work folder, when it is whole and every name in it is
// one plain name of the folder, or of the new sub-folder it places.
bool lit_journal(const QByteArray& texte, QVector<entree>& entrees)
{
    entrees.clear();
    const QList<QByteArray> lignes = texte.split('\n');
    if (lignes.size() < 2 || lignes.first() != entete_journal)
        return false;
    QSet<QString> vus;
    QString sous_dossier;
    for (qsizetype i = 1; i < lignes.size(); ++i) {
        const QByteArray& l = lignes.at(i);
        if (l == "FIN")
            return !entrees.isEmpty();
        const QList<QByteArray> c = l.split('\t');
        if (c.size() != 5 || c.at(0).size() != 1 || !QByteArray("FDN").contains(c.at(0).at(0)))
            return false;
        entree e;
        e.genre = c.at(0).at(0);
        e.cible = QUrl::fromPercentEncoding(c.at(1));
        e.ancien = c.at(2) == "1";
        if ((c.at(2) != "0" && c.at(2) != "1") || !lit_empreinte(c.at(3), e.nouveau)
            || !lit_empreinte(c.at(4), e.precedent) || vus.contains(e.cible))
            return false;
        vus.insert(e.cible);
        bool bon = false;
        switch (e.genre) {
        case 'F':
            bon = nom_simple(e.cible) && e.nouveau.connue() && e.ancien == e.precedent.connue() && sous_dossier.isEmpty();
            break;
        case 'D':
            bon = entrees.isEmpty() && nom_simple(e.cible) && !e.ancien && !e.nouveau.connue();
            sous_dossier = e.cible;
            break;
        case 'N':
            bon = !sous_dossier.isEmpty() && e.cible.section(u'/', 0, 0) == sous_dossier && e.cible.count(u'/') == 1
                  && nom_simple(e.cible.section(u'/', 1)) && e.nouveau.connue() && !e.ancien;
            break;
        }
        if (!bon)
            return false;
        entrees.append(e);
    }
    return false;  // a journal without its end is no journal
}

// The export file of a placing: the file placed last.
QString export_de(const QString& base, const QVector<entree>& entrees)
{
    for (qsizetype i = entrees.size() - 1; i >= 0; --i)
        if (entrees.at(i).genre != 'D')
            return QDir::cleanPath(base + u'/' + entrees.at(i).cible);
    return QString();
}

// What stands at a name of a placing, told by size and content alone.
enum class tenue {
    absente,     // nothing
    sienne,      // this placing's own new file
    precedente,  // the earlier file it replaced
    autre,       // anything else: a later export's file, the user's
    lien,        // a symbolic link: never followed, never touched
    illisible,   // what cannot be read now
};

// The one answer to "is this this placing's own?": whether the file at
// `nom` of the folder `dossier` is the placing's new file of entry `e`, the
// earlier file it replaced, or neither. Every step of the placing and of
// its settling asks it before it moves anything. The placing's new files
// were all made before its journal: a file of the same bytes changed after
// the journal (`journal_ns`, its time as this disk shows it now) is another
// export's, written over this placing's name.
tenue tenue_de(int dossier, const QString& nom, const entree& e, qint64 journal_ns)
{
    empreinte vue;
    switch (regarde(dossier, nom, vue)) {
    case present::absent: return tenue::absente;
    case present::lien: return tenue::lien;
    case present::illisible: return tenue::illisible;
    case present::autre: return tenue::autre;
    case present::fichier: break;
    }
    if (e.ancien && vue == e.precedent)
        return tenue::precedente;
    if (vue == e.nouveau && vue.temps_ns <= journal_ns)
        return tenue::sienne;
    return tenue::autre;
}

// A free name beside `cible` for the earlier file that a later file
// displaced: "name (conservé yyyyMMdd-hhmmss).ext".
QString nom_conserve(const QString& cible, int essai)
{
    const qsizetype point = cible.lastIndexOf(u'.');
    const QString tete = point > 0 ? cible.left(point) : cible;
    const QString queue = point > 0 ? cible.mid(point) : QString();
    QString marque = QStringLiteral(" (conservé ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    if (essai > 1)
        marque += u' ' + QString::number(essai);
    return tete + marque + u')' + queue;
}

// The folders a settling works in, each opened once and never through a
// link, with the path of the folder holding the work folder for messages.
struct lieux {
    qint64 journal_ns = 0;  // the modification time of the placing's journal
    int base = -1;       // the folder holding the work folder
    QString chemin;      // its path
    int travail = -1;    // the work folder
    int anciens = -1;    // its earlier files, -1 when there is none
    int sous = -1;       // the new sub-folder of a 'D' placing, -1 when absent
};

struct defaite {
    QStringList erreurs;    // what could not be put back or left aside
    QStringList conserves;  // earlier files left aside, and where
    bool prise = false;     // a later export (or the user) wrote over this placing
};

// The folder and the name of an entry's target.
std::pair<int, QString> place_de(const lieux& l, const entree& e)
{
    if (e.genre == 'N')
        return {l.sous, e.cible.section(u'/', 1)};
    return {l.base, e.cible};
}

// Leaves the earlier file `ancien` of the work folder beside `cible`, whose
// name a later file took, under a name of its own.
void laisse_de_cote(const lieux& l, const QString& ancien, const QString& cible, defaite& d)
{
    const QString chemin = l.chemin + u'/' + cible;
    for (int essai = 1; essai < 100; ++essai) {
        const QString nom = nom_conserve(cible, essai);
        const int e = renomme_sans_ecraser(l.anciens, ancien, l.base, nom);
        if (e == 0) {
            d.conserves.append(chemin + QStringLiteral(" : fichier précédent conservé sous ") + l.chemin + u'/' + nom);
            return;
        }
        if (e != EEXIST) {
            d.erreurs.append(chemin + QStringLiteral(" : fichier précédent non conservé : ") + raison_systeme(e));
            return;
        }
    }
    d.erreurs.append(chemin + QStringLiteral(" : fichier précédent non conservé : ") + raison_systeme(EEXIST));
}

// Puts the earlier file `ancien` back over this placing's own new file at
// `cible`. The two are exchanged in one step and what came out of the name
// is looked at: a file that another program put there at that very moment
// goes back, and the earlier file is left aside. A disk that cannot
// exchange gets a rename over the name just looked at.
void remet_ancien(const lieux& l, const QString& ancien, const entree& e, defaite& d)
{
    const QByteArray a = sys(ancien), c = sys(e.cible);
    if (::renameat2(l.anciens, a.constData(), l.base, c.constData(), RENAME_EXCHANGE) == 0) {
        if (tenue_de(l.anciens, ancien, e, l.journal_ns) != tenue::sienne) {
            ::renameat2(l.anciens, a.constData(), l.base, c.constData(), RENAME_EXCHANGE);
            laisse_de_cote(l, ancien, e.cible, d);
        } else {
            ::unlinkat(l.anciens, a.constData(), 0);
        }
        return;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        d.erreurs.append(l.chemin + u'/' + e.cible + QStringLiteral(" : ") + raison_systeme(errno));
        return;
    }
    if (::renameat(l.anciens, a.constData(), l.base, c.constData()) != 0)
        d.erreurs.append(l.chemin + u'/' + e.cible + QStringLiteral(" : ") + raison_systeme(errno));
}

// Removes this placing's own new file of entry `i`: it is first moved into
// the work folder and looked at there; a file that another program put at
// that name at that very moment goes back.
void retire_si_sien(const lieux& l, qsizetype i, const entree& e, defaite& d)
{
    const auto [dossier, nom] = place_de(l, e);
    const QString chemin = l.chemin + u'/' + e.cible;
    if (::mkdirat(l.travail, sys(dossier_retires).constData(), 0700) != 0 && errno != EEXIST) {
        d.erreurs.append(chemin + QStringLiteral(" : ") + raison_systeme(errno));
        return;
    }
    descripteur retires = ouvre_dossier(l.travail, dossier_retires);
    if (!retires.ouvert()) {
        d.erreurs.append(chemin + QStringLiteral(" : ") + raison_systeme(errno));
        return;
    }
    if (const int r = renomme_sans_ecraser(dossier, nom, retires.fd(), numero(i)); r != 0) {
        if (r != ENOENT)
            d.erreurs.append(chemin + QStringLiteral(" : ") + raison_systeme(r));
        return;
    }
    if (tenue_de(retires.fd(), numero(i), e, l.journal_ns) == tenue::sienne) {
        ::unlinkat(retires.fd(), sys(numero(i)).constData(), 0);
        return;
    }
    if (const int r = renomme_sans_ecraser(retires.fd(), numero(i), dossier, nom); r != 0)
        d.erreurs.append(chemin + QStringLiteral(" : ") + raison_systeme(r));
}

// Puts the folder back as it was before the placings of the journal, as far
// as this placing's own files still stand there: every earlier file back
// over this placing's new file, every new file or folder of its own
// removed. A placing `laissee` behind (settled after a crash) that finds a
// name holding neither its file nor its earlier one knows a later export or
// the user wrote there: it then puts nothing back over anything and removes
// nothing, since a file of the same bytes may be that export's, and only
// leaves each earlier file it kept aside, under a name of its own. A link
// met on the way stops it before anything is changed.
defaite defait(const lieux& l, const QVector<entree>& entrees, bool laissee)
{
    defaite d;
    QVector<tenue> tenues(entrees.size(), tenue::absente);
    QVector<tenue> gardes(entrees.size(), tenue::absente);
    for (qsizetype i = 0; i < entrees.size(); ++i) {
        const entree& e = entrees.at(i);
        if (e.genre == 'D')
            continue;
        const auto [dossier, nom] = place_de(l, e);
        tenues[i] = dossier < 0 ? tenue::absente : tenue_de(dossier, nom, e, l.journal_ns);
        if (e.ancien)
            gardes[i] = l.anciens < 0 ? tenue::absente : tenue_de(l.anciens, numero(i), e, l.journal_ns);
        const QString chemin = l.chemin + u'/' + e.cible;
        if (tenues.at(i) == tenue::lien || gardes.at(i) == tenue::lien)
            d.erreurs.append(chemin + QStringLiteral(" : lien symbolique, rien n'est changé"));
        else if (tenues.at(i) == tenue::illisible || gardes.at(i) == tenue::illisible)
            d.erreurs.append(chemin + QStringLiteral(" : illisible, rien n'est changé"));
        if (laissee && tenues.at(i) == tenue::autre)
            d.prise = true;
    }
    if (!d.erreurs.isEmpty())
        return d;
    for (qsizetype i = entrees.size() - 1; i >= 0; --i) {
        const entree& e = entrees.at(i);
        const tenue t = tenues.at(i);
        if (e.genre == 'D') {
            // A folder of its own goes once empty; one holding another
            // export's files stays with them.
            if (::unlinkat(l.base, sys(e.cible).constData(), AT_REMOVEDIR) == 0)
                synchronise(l.base);
            continue;
        }
        if (!e.ancien) {
            if (t == tenue::sienne && !d.prise)
                retire_si_sien(l, i, e, d);
            continue;
        }
        const QString ancien = numero(i);
        switch (gardes.at(i)) {
        case tenue::absente:
            break;  // nothing kept: this name was not replaced
        case tenue::sienne:
            // This placing's own new file, where an undoing put it.
            ::unlinkat(l.anciens, sys(ancien).constData(), 0);
            break;
        case tenue::precedente:
            if (t == tenue::precedente)
                ::unlinkat(l.anciens, sys(ancien).constData(), 0);  // the name holds it already
            else if (t == tenue::sienne && !d.prise)
                remet_ancien(l, ancien, e, d);
            else if (t == tenue::absente && renomme_sans_ecraser(l.anciens, ancien, l.base, e.cible) == 0)
                ;
            else
                laisse_de_cote(l, ancien, e.cible, d);
            break;
        default:
            // Neither: a copy cut short while the name still holds the
            // earlier file goes; anything else is left aside, never lost.
            if (t == tenue::precedente)
                ::unlinkat(l.anciens, sys(ancien).constData(), 0);
            else
                laisse_de_cote(l, ancien, e.cible, d);
            break;
        }
    }
    synchronise(l.anciens);
    synchronise(l.sous);
    synchronise(l.base);
    return d;
}

// Removes a file or a folder of the work folder and all it holds, never
// through a link.
bool supprime_arbre(int dossier, const QString& nom)
{
    const QByteArray n = sys(nom);
    struct stat st {};
    if (::fstatat(dossier, n.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return ::unlinkat(dossier, n.constData(), 0) == 0 || errno == ENOENT;
    bool ok = true;
    {
        const descripteur d = ouvre_dossier(dossier, nom);
        if (!d.ouvert())
            return false;
        for (const QString& e : noms_dans(d.fd()))
            ok = supprime_arbre(d.fd(), e) && ok;
    }
    return ok && (::unlinkat(dossier, n.constData(), AT_REMOVEDIR) == 0 || errno == ENOENT);
}

// Removes a work folder of the program: what its placing made there, its
// end mark, then, its lock closed, its mark, then the folder. Anything else
// found in it stays, with its mark. With `etape`, a test can kill the
// process once the folder is emptied. Empty, or what could not be removed.
QString supprime_travail(int base, const QString& chemin, const QString& nom, int travail, int& verrou,
                         bool etape = false)
{
    static const QStringList siens{dossier_brouillon, dossier_anciens, dossier_arbre, dossier_retires,
                                   fichier_journal + QStringLiteral(".part"), fichier_marque + QStringLiteral(".part"),
                                   fichier_journal};
    bool ok = true;
    for (const QString& n : siens)
        ok = supprime_arbre(travail, n) && ok;
    if (etape)
        etape_pose();
    ok = supprime_arbre(travail, fichier_termine) && ok;
    const QString dossier = chemin + u'/' + nom;
    const QStringList reste = noms_dans(travail);
    if (!ok || (reste != QStringList{fichier_marque} && !reste.isEmpty()))
        return dossier + QStringLiteral(" : suppression impossible");
    // A disk that keeps an open file's bytes under a hidden name until it is
    // closed (FUSE) would leave that name in the folder: the lock goes first.
    if (verrou >= 0)
        ::close(verrou);
    verrou = -1;
    if (!reste.isEmpty() && ::unlinkat(travail, sys(fichier_marque).constData(), 0) != 0)
        return dossier + QStringLiteral(" : ") + raison_systeme(errno);
    if (::unlinkat(base, sys(nom).constData(), AT_REMOVEDIR) != 0)
        return dossier + QStringLiteral(" : ") + raison_systeme(errno);
    synchronise(base);
    return QString();
}

// Whether two paths name the folder where a work folder is found.
bool meme_lieu(const QString& a, const QString& b)
{
    if (QDir::cleanPath(a) == QDir::cleanPath(b))
        return true;
    const QString ca = QFileInfo(a).canonicalFilePath(), cb = QFileInfo(b).canonicalFilePath();
    return !ca.isEmpty() && ca == cb;
}

// Why a folder cannot be written now: empty when it can.
QString non_inscriptible(int dossier)
{
    struct statvfs v {};
    if (::fstatvfs(dossier, &v) == 0 && (v.f_flag & ST_RDONLY))
        return raison_systeme(EROFS);
    if (::faccessat(dossier, ".", W_OK | X_OK, AT_EACCESS) != 0)
        return raison_systeme(errno);
    return QString();
}

// A work folder found in the folder `base` (at `chemin`) under `nom`:
// settled when it is provably this dossier's (`connu`: its name is one the
// dossier recorded), named in `r` otherwise. `du_registre`: the dossier's
// record names this very folder, which settles it even without its mark.
void reprend_travail(int base, const QString& chemin, const QString& nom, bool connu, bool du_registre,
                     reprise_poses& r)
{
    const QString dossier = chemin + u'/' + nom;
    auto laisse = [&](const QString& pourquoi) { r.laisses.append(dossier + QStringLiteral(" (") + pourquoi + u')'); };
    auto attend = [&](const QString& pourquoi) {
        r.en_attente.append(dossier + QStringLiteral(" : ") + pourquoi);
    };

    descripteur travail = ouvre_dossier(base, nom);
    if (!travail.ouvert()) {
        if (errno == ELOOP || errno == ENOTDIR) {
            struct stat st {};
            if (::fstatat(base, sys(nom).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(st.st_mode))
                laisse(QStringLiteral("non reconnu"));
        } else if (errno == EACCES || errno == EPERM) {
            struct stat st {};
            if (::fstatat(base, sys(nom).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_uid != ::geteuid())
                laisse(QStringLiteral("d'un autre utilisateur"));
            else
                attend(raison_systeme(EACCES));
        } else if (errno != ENOENT) {
            attend(raison_systeme(errno));
        }
        return;
    }
    struct stat st_travail {};
    if (::fstat(travail.fd(), &st_travail) != 0) {
        attend(raison_systeme(errno));
        return;
    }

    // The mark: whole, naming this folder where it is found, of a key this
    // dossier recorded, and the program's user's.
    descripteur verrou(::openat(travail.fd(), sys(fichier_marque).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const int sans_marque = verrou.ouvert() ? 0 : errno;
    if (!verrou.ouvert() && !(du_registre && sans_marque == ENOENT)) {
        if (sans_marque == ENOENT)
            return;  // no mark: not a work folder of this program, or one just being made
        if (st_travail.st_uid != ::geteuid())
            laisse(QStringLiteral("d'un autre utilisateur"));
        else if (sans_marque == ELOOP)
            laisse(QStringLiteral("non reconnu"));
        else
            attend(raison_systeme(sans_marque));
        return;
    }
    marque m;
    if (verrou.ouvert()) {
        struct stat st {};
        QByteArray texte;
        if (::fstat(verrou.fd(), &st) != 0 || !S_ISREG(st.st_mode) || !lit_tout(verrou.fd(), taille_marque_max, texte)
            || !lit_marque(texte, nom, m)) {
            laisse(QStringLiteral("non reconnu"));
            return;
        }
        if (st.st_uid != ::geteuid() || st_travail.st_uid != ::geteuid()) {
            laisse(QStringLiteral("d'un autre utilisateur"));
            return;
        }
        if (!meme_lieu(m.lieu, chemin)) {
            laisse(QStringLiteral("copie d'un autre dossier"));
            return;
        }
    } else {
        // Its mark went before the rest (an earlier version's removal cut
        // short): the dossier's record of this very folder stands for it.
        if (st_travail.st_uid != ::geteuid()) {
            laisse(QStringLiteral("d'un autre utilisateur"));
            return;
        }
        m.lieu = chemin;
    }
    if (verrou.ouvert()) {
        if (::flock(verrou.fd(), LOCK_EX | LOCK_NB) != 0)
            return;  // in use
        if (m.hote == hote() && !m.demarrage.isEmpty() && m.processus != qint64(::getpid())
            && demarrage_de(m.processus) == m.demarrage)
            return;  // its program still runs here
    }
    if (!connu) {
        laisse(QStringLiteral("non reconnu"));
        return;
    }
    // Nothing is done on a disk that cannot take the whole settling.
    if (const QString n = non_inscriptible(travail.fd()); !n.isEmpty()) {
        attend(n);
        return;
    }
    if (const QString n = non_inscriptible(base); !n.isEmpty()) {
        attend(n);
        return;
    }

    lieux l;
    l.base = base;
    l.chemin = chemin;
    l.travail = travail.fd();
    descripteur anciens = ouvre_dossier(travail.fd(), dossier_anciens);
    if (!anciens.ouvert() && errno != ENOENT) {
        r.erreurs.append(dossier + QStringLiteral(" : ") + dossier_anciens
                         + (errno == ELOOP || errno == ENOTDIR ? QStringLiteral(" : lien symbolique, rien n'est changé")
                                                               : QStringLiteral(" : ") + raison_systeme(errno)));
        return;
    }
    l.anciens = anciens.fd();

    auto lit_fichier = [&](const QString& n, QByteArray& texte) {
        descripteur f(::openat(travail.fd(), sys(n).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
        if (!f.ouvert())
            return errno == ENOENT ? 0 : -1;
        struct stat st {};
        if (::fstat(f.fd(), &st) != 0 || !S_ISREG(st.st_mode) || !lit_tout(f.fd(), taille_journal_max, texte))
            return -1;
        l.journal_ns = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
        return 1;
    };
    QByteArray texte;
    QVector<entree> entrees;
    const int termine = lit_fichier(fichier_termine, texte);
    if (termine != 0) {
        ++r.terminees;
        if (termine > 0 && lit_journal(texte, entrees))
            if (const QString x = export_de(chemin, entrees); !x.isEmpty())
                r.exports_termines.append(x);
    } else if (const int journal = lit_fichier(fichier_journal, texte); journal != 0) {
        if (journal < 0 || !lit_journal(texte, entrees)) {
            // A journal this program cannot read: nothing is touched.
            r.erreurs.append(dossier + QStringLiteral(" : journal illisible, rien n'est changé"));
            return;
        }
        descripteur sous;
        if (entrees.first().genre == 'D') {
            sous = ouvre_dossier(base, entrees.first().cible);
            if (!sous.ouvert() && errno != ENOENT) {
                r.erreurs.append(chemin + u'/' + entrees.first().cible
                                 + QStringLiteral(" : lien symbolique, rien n'est changé"));
                return;
            }
        }
        l.sous = sous.fd();
        const defaite d = defait(l, entrees, true);
        r.conserves += d.conserves;
        if (!d.erreurs.isEmpty()) {
            // An earlier file that could not be put back may have no other
            // name than the one it has in the work folder: it stays, and
            // the next look tries again.
            r.erreurs += d.erreurs;
            return;
        }
        const QString x = export_de(chemin, entrees);
        if (d.prise) {
            // Each file gets one message: an export file set aside is named
            // by its line of `conserves`.
            bool nomme = false;
            for (const QString& c : d.conserves)
                nomme = nomme || c.startsWith(x + QStringLiteral(" : "));
            if (!nomme)
                r.exports_remplaces.append(x);
        } else {
            ++r.annulees;
            r.exports_annules.append(x);
        }
    } else {
        ++r.nettoyes;
    }
    anciens.ferme();
    int fd_verrou = verrou.lache();
    const QString e = supprime_travail(base, chemin, nom, travail.fd(), fd_verrou);
    if (fd_verrou >= 0)
        ::close(fd_verrou);
    if (!e.isEmpty())
        r.erreurs.append(e);
    else
        r.regles.append(nom);
}

void reprend_dans(int dossier, const QString& chemin, const QSet<QString>& connus, bool sous_dossiers,
                  reprise_poses& r)
{
    for (const QString& nom : noms_dans(dossier)) {
        struct stat st {};
        if (::fstatat(dossier, sys(nom).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            continue;
        if (nom.startsWith(prefixe_travail)) {
            if (S_ISDIR(st.st_mode) || S_ISLNK(st.st_mode))
                reprend_travail(dossier, chemin, nom, connus.contains(nom), false, r);
        } else if (sous_dossiers && S_ISDIR(st.st_mode) && !nom.startsWith(u'.')) {
            const descripteur d = ouvre_dossier(dossier, nom);
            if (d.ouvert())
                reprend_dans(d.fd(), chemin + u'/' + nom, connus, false, r);
        }
    }
}

}  // namespace

void ajoute_reprise(reprise_poses& total, const reprise_poses& p)
{
    total.annulees += p.annulees;
    total.terminees += p.terminees;
    total.nettoyes += p.nettoyes;
    total.erreurs += p.erreurs;
    total.exports_annules += p.exports_annules;
    total.exports_termines += p.exports_termines;
    total.exports_remplaces += p.exports_remplaces;
    total.conserves += p.conserves;
    for (const QString& l : p.laisses)
        if (!total.laisses.contains(l))
            total.laisses.append(l);
    for (const QString& l : p.en_attente)
        if (!total.en_attente.contains(l))
            total.en_attente.append(l);
    total.regles += p.regles;
}

bool nom_de_travail(const QString& nom)
{
    static const QRegularExpression temporaire(QStringLiteral("^\\.(.+)\\.(nouveau|ancien)-[0-9a-f]+$"));
    return nom.startsWith(prefixe_travail) || temporaire.match(nom).hasMatch();
}

reprise_poses reprend_poses_interrompues(const QString& dossier, const QStringList& connus, bool sous_dossiers)
{
    reprise_poses r;
    if (dossier.isEmpty())
        return r;
    const QString chemin = QDir::cleanPath(QFileInfo(dossier).absoluteFilePath());
    const descripteur d = ouvre_chemin(chemin);
    if (d.ouvert())
        reprend_dans(d.fd(), chemin, QSet<QString>(connus.begin(), connus.end()), sous_dossiers, r);
    return r;
}

reprise_poses reprend_pose_interrompue(const QString& dossier, const QString& nom)
{
    reprise_poses r;
    if (!nom.startsWith(prefixe_travail) || nom.contains(u'/') || !QDir::isAbsolutePath(dossier))
        return r;
    const QString chemin = QDir::cleanPath(dossier);
    const descripteur d = ouvre_chemin(chemin);
    if (d.ouvert())
        reprend_travail(d.fd(), chemin, nom, true, true, r);
    return r;
}

QString refus_lien(const QString& chemin)
{
    const QFileInfo f(chemin);
    if (!f.isSymLink())
        return QString();
    return QStringLiteral("Export impossible : le fichier ") + chemin + QStringLiteral(" est un lien symbolique vers ")
           + f.symLinkTarget() + QStringLiteral(" : il n'est pas remplacé.") + u'\r'
           + QStringLiteral("Choisissez un autre nom de fichier.");
}

int cree_chemin_dossier(const QString& dossier)
{
    return cree_chemin(dossier);
}

chantier_pose::~chantier_pose()
{
    abandonne();
}

QString chantier_pose::ouvre(const QString& dossier, const QStringList& connus)
{
    abandonne();
    m_reprise = reprise_poses();
    m_dossier = QDir::cleanPath(QFileInfo(dossier).absoluteFilePath());
    // A new destination is placed whole from the folder above it, which is
    // made now with the folders above it.
    struct stat st {};
    const bool neuf = ::stat(sys(m_dossier).constData(), &st) != 0;
    const QString e = neuf ? parent(m_dossier) : m_dossier;
    if (!neuf && !S_ISDIR(st.st_mode))
        return QStringLiteral("Création du dossier impossible : ") + m_dossier + QStringLiteral(" : ")
               + raison_systeme(ENOTDIR);
    if (const int numero = cree_chemin(e); numero != 0)
        return QStringLiteral("Création du dossier impossible : ") + m_dossier + QStringLiteral(" : ")
               + raison_systeme(numero);
    auto refus = [this, neuf](int numero) {
        return (neuf ? QStringLiteral("Création du dossier impossible : ") + m_dossier
                     : QStringLiteral("Ecriture impossible dans le dossier ") + m_dossier)
               + QStringLiteral(" : ") + raison_systeme(numero);
    };
    descripteur lieu = ouvre_chemin(e);
    if (!lieu.ouvert())
        return refus(errno);
    m_existant = e;
    // What an earlier placing of this dossier left where this one is made
    // is settled first.
    reprend_dans(lieu.fd(), m_existant, QSet<QString>(connus.begin(), connus.end()), false, m_reprise);

    marque m;
    QString nom;
    for (int essai = 0; essai < 20 && nom.isEmpty(); ++essai) {
        m.cle = nouvelle_cle();
        const QString n = prefixe_travail + m.cle;
        if (::mkdirat(lieu.fd(), sys(n).constData(), 0700) == 0)
            nom = n;
        else if (errno != EEXIST)
            return refus(errno);
    }
    if (nom.isEmpty())
        return refus(EEXIST);
    descripteur dans = ouvre_dossier(lieu.fd(), nom);
    if (!dans.ouvert()) {
        const int numero = errno;
        ::unlinkat(lieu.fd(), sys(nom).constData(), AT_REMOVEDIR);
        return refus(numero);
    }
    m_travail = m_existant + u'/' + nom;
    m_lieu = lieu.lache();
    m_dans = dans.lache();
    // The mark, written and locked before anything else goes into the
    // folder; its lock lasts as long as this placing.
    m.hote = hote();
    m.processus = qint64(::getpid());
    m.demarrage = demarrage_de(m.processus);
    m.lieu = m_existant;
    m.dossier = m_dossier;
    const QByteArray provisoire = sys(fichier_marque + QStringLiteral(".part"));
    m_verrou = ::openat(m_dans, provisoire.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    int numero = m_verrou < 0 ? errno : 0;
    if (numero == 0 && ::flock(m_verrou, LOCK_EX) != 0)
        numero = errno;
    if (numero == 0)
        numero = ecrit_tout(m_verrou, texte_marque(m));
    if (numero == 0 && ::renameat(m_dans, provisoire.constData(), m_dans, sys(fichier_marque).constData()) != 0)
        numero = errno;
    if (numero == 0) {
        synchronise(m_dans);
        synchronise(m_lieu);
    }
    if (numero == 0 && ::mkdirat(m_dans, sys(dossier_brouillon).constData(), 0700) != 0)
        numero = errno;
    if (numero != 0) {
        abandonne();
        return refus(numero);
    }
    return QString();
}

QString chantier_pose::sous_dossier(int& erreur)
{
    erreur = 0;
    if (m_travail.isEmpty()) {
        erreur = ENOENT;
        return QString();
    }
    const QString d = brouillon() + u'/' + QString::number(++m_sous_dossiers);
    if (::mkdir(sys(d).constData(), 0700) != 0) {
        erreur = errno;
        return QString();
    }
    return d;
}

QString chantier_pose::brouillon() const
{
    return m_travail.isEmpty() ? QString() : m_travail + u'/' + dossier_brouillon;
}

void chantier_pose::ajoute(const QString& fait, const QString& cible)
{
    m_a_poser.append({fait, QDir::cleanPath(QFileInfo(cible).absoluteFilePath())});
}

void chantier_pose::quitte()
{
    for (int* fd : {&m_verrou, &m_dans, &m_lieu}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
    m_travail.clear();
    m_a_poser.clear();
}

void chantier_pose::abandonne()
{
    if (!m_travail.isEmpty() && m_dans >= 0 && m_lieu >= 0)
        supprime_travail(m_lieu, m_existant, QFileInfo(m_travail).fileName(), m_dans, m_verrou);
    quitte();
}

issue_ecriture chantier_pose::pose()
{
    issue_ecriture r;
    m_posees.clear();
    auto refus_texte = [&](const QString& erreur, const defaite& d = {}) {
        r.ecrit = false;
        r.erreur = erreur;
        if (!d.conserves.isEmpty())
            r.erreur += QStringLiteral("\r") + d.conserves.join(QStringLiteral("\r"));
        if (d.erreurs.isEmpty()) {
            abandonne();
            return r;
        }
        // An earlier file that could not be put back lives only in the work
        // folder: the folder and its journal stay, for the next export into
        // this folder or the dossier's next opening to put it back.
        r.erreur += QStringLiteral("\r") + d.erreurs.join(QStringLiteral("\r"));
        quitte();
        return r;
    };
    auto refus = [&](const QString& cible, int numero, const defaite& d = {}) {
        return refus_texte(cible + QStringLiteral(" : ") + raison_systeme(numero), d);
    };
    if (m_travail.isEmpty())
        return refus(m_dossier, ENOENT);
    etape_pose();

    // The plan: each file over its target, or the new folder in one piece.
    QVector<entree> entrees;
    const QString prefixe_travail_chemin = m_travail + u'/';
    for (const auto& [fait, cible] : std::as_const(m_a_poser)) {
        if (parent(cible) != m_dossier || !fait.startsWith(prefixe_travail_chemin))
            return refus(cible, EXDEV);
        if (const QString l = refus_lien(cible); !l.isEmpty())
            return refus_texte(l);
    }
    const bool dossier_neuf = !existe(m_dossier);
    lieux l;
    l.base = m_lieu;
    l.chemin = m_existant;
    l.travail = m_dans;
    descripteur anciens, sous;
    const QString tete = QFileInfo(m_dossier).fileName();
    if (dossier_neuf) {
        if (parent(m_dossier) != m_existant)
            return refus(m_dossier, ENOENT);
        const QString arbre = m_travail + u'/' + dossier_arbre + u'/' + tete;
        if (const int e = cree_chemin(arbre); e != 0)
            return refus(m_dossier, e);
        entree racine;
        racine.genre = 'D';
        racine.cible = tete;
        entrees.append(racine);
        const descripteur d_arbre(::open(sys(arbre).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        for (const auto& [fait, cible] : std::as_const(m_a_poser)) {
            const QString nom = QFileInfo(cible).fileName();
            if (::rename(sys(fait).constData(), sys(arbre + u'/' + nom).constData()) != 0)
                return refus(cible, errno);
            entree f;
            f.genre = 'N';
            f.cible = tete + u'/' + nom;
            f.nouveau = empreinte_de(d_arbre.fd(), nom);
            if (!f.nouveau.connue())
                return refus(cible, ENOENT);
            entrees.append(f);
        }
        synchronise(d_arbre.fd());
    } else {
        for (const auto& [fait, cible] : std::as_const(m_a_poser)) {
            entree e;
            e.cible = QFileInfo(cible).fileName();
            e.fait = fait.mid(prefixe_travail_chemin.size());
            struct stat st {};
            if (::fstatat(m_lieu, sys(e.cible).constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
                if (S_ISDIR(st.st_mode))
                    return refus(cible, EISDIR);
                if (!S_ISREG(st.st_mode))
                    return refus(cible, EINVAL);
                e.ancien = true;
                e.precedent = empreinte_de(m_lieu, e.cible);
                if (!e.precedent.connue())
                    return refus(cible, EIO);
                // The new file keeps the permissions of the one it replaces.
                ::chmod(sys(fait).constData(), st.st_mode & 07777);
            }
            e.nouveau = empreinte_de(m_dans, e.fait);
            if (!e.nouveau.connue())
                return refus(cible, ENOENT);
            entrees.append(e);
        }
        if (::mkdirat(m_dans, sys(dossier_anciens).constData(), 0700) != 0)
            return refus(m_dossier, errno);
        anciens = ouvre_dossier(m_dans, dossier_anciens);
        if (!anciens.ouvert())
            return refus(m_dossier, errno);
        l.anciens = anciens.fd();
    }
    if (const int e = ecrit_petit_fichier(m_dans, fichier_journal, journal_de(entrees)); e != 0)
        return refus(m_dossier, e);
    {
        struct stat st {};
        if (::fstatat(m_dans, sys(fichier_journal).constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return refus(m_dossier, errno);
        l.journal_ns = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    }
    etape_pose();

    if (dossier_neuf) {
        // The new folder, with every file in it, in one rename; never over a
        // folder of that name made meanwhile.
        if (const int e = renomme_sans_ecraser(m_dans, dossier_arbre + u'/' + tete, m_lieu, tete); e != 0)
            return refus(m_dossier, e);
        etape_pose();
    } else {
        for (qsizetype i = 0; i < entrees.size(); ++i) {
            const entree& e = entrees.at(i);
            const QString cible = m_existant + u'/' + e.cible;
            if (e.ancien) {
                // A second name keeps the earlier file while the new one
                // takes its place in one step; where the disk has no second
                // names, a copy keeps it, so that the name never stands
                // empty.
                int numero = lien(m_lieu, e.cible, anciens.fd(), QString::number(i));
                if (numero != 0 && sans_second_nom(numero))
                    numero = copie_fichier(m_lieu, e.cible, anciens.fd(), QString::number(i));
                if (numero != 0)
                    return refus(cible, numero, defait(l, entrees.mid(0, i), false));
                // The file kept is the one the journal names: another one put
                // there meanwhile is not this placing's to replace.
                if (tenue_de(anciens.fd(), QString::number(i), e, l.journal_ns) != tenue::precedente) {
                    ::unlinkat(anciens.fd(), sys(QString::number(i)).constData(), 0);
                    return refus_texte(cible + QStringLiteral(" : fichier remplacé par un autre programme pendant l'export"),
                                       defait(l, entrees.mid(0, i), false));
                }
                // The earlier file's second name reaches the disk before the
                // new file takes its place.
                synchronise(anciens.fd());
            }
            // A name that was free takes the new file only while it still
            // is: a file another program put there meanwhile is not this
            // placing's to replace.
            const int numero =
                e.ancien ? (::renameat(m_dans, sys(e.fait).constData(), m_lieu, sys(e.cible).constData()) == 0 ? 0 : errno)
                         : renomme_sans_ecraser(m_dans, e.fait, m_lieu, e.cible);
            if (numero != 0)
                return refus(cible, numero, defait(l, entrees.mid(0, i + 1), false));
            etape_pose();
        }
    }
    synchronise(m_lieu);

    // The end mark is the journal under another name: it takes no room on
    // a disk that the new files filled.
    if (::renameat(m_dans, sys(fichier_journal).constData(), m_dans, sys(fichier_termine).constData()) != 0) {
        // Without the end mark a crash would undo what is placed: it is
        // undone now, and the placing fails.
        const int fin = errno;
        if (dossier_neuf)
            sous = ouvre_dossier(m_lieu, tete);
        l.sous = sous.fd();
        return refus(m_dossier, fin, defait(l, entrees, false));
    }
    synchronise(m_dans);
    if (m_termine)
        m_termine();
    etape_pose();
    for (const auto& [fait, cible] : std::as_const(m_a_poser))
        m_posees.append(cible);
    anciens.ferme();
    supprime_travail(m_lieu, m_existant, QFileInfo(m_travail).fileName(), m_dans, m_verrou, true);
    quitte();
    etape_pose();
    r.ecrit = true;
    return r;
}

#include "pose_journal.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>

#include <cerrno>
#include <csignal>
#include <cstdio>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString prefixe_travail = QStringLiteral(".talvane-export-");
const QByteArray entete_marque = "TALVANE-CHANTIER 1";
const QByteArray entete_journal = "TALVANE-POSE 2";
const QByteArray nom_programme = "TALVANE";
const QString fichier_marque = QStringLiteral("marque");

QByteArray sys(const QString& chemin)
{
    return QFile::encodeName(chemin);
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

void synchronise(const QString& dossier)
{
    const int fd = ::open(sys(dossier).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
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

// Writes a small file whole (flushed to the disk) under a name that appears
// only once it is complete. 0 or the error number.
int ecrit_petit_fichier(const QString& chemin, const QByteArray& octets)
{
    const QString provisoire = chemin + QStringLiteral(".part");
    const int fd = ::open(sys(provisoire).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    if (const int e = ecrit_tout(fd, octets); e != 0) {
        ::close(fd);
        ::unlink(sys(provisoire).constData());
        return e;
    }
    ::close(fd);
    if (::rename(sys(provisoire).constData(), sys(chemin).constData()) != 0) {
        const int e = errno;
        ::unlink(sys(provisoire).constData());
        return e;
    }
    synchronise(parent(chemin));
    return 0;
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
int renomme_sans_ecraser(const QString& de, const QString& vers)
{
    if (::renameat2(AT_FDCWD, sys(de).constData(), AT_FDCWD, sys(vers).constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP)
        return errno;
    // A disk that cannot refuse to replace: a second name fails on a taken
    // one; without second names, the name is looked at just before.
    struct stat st {};
    if (::lstat(sys(de).constData(), &st) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode)) {
        if (::link(sys(de).constData(), sys(vers).constData()) == 0) {
            ::unlink(sys(de).constData());
            return 0;
        }
        if (errno == EEXIST)
            return EEXIST;
    }
    if (existe(vers))
        return EEXIST;
    return ::rename(sys(de).constData(), sys(vers).constData()) == 0 ? 0 : errno;
}

// The test switches of the placing, read by it alone, so that a test sees
// what a crash, a stopped workstation or a disk without second names leave:
// TALVANE_TEST_ARRET_POSE=k kills the process at the k-th step of its
// placings (1: files made, 2: journal written, then one step per file or
// folder placed, the end mark, the work folder gone);
// TALVANE_TEST_PAUSE_POSE=k stops it there (SIGSTOP) until it is killed or
// continued; TALVANE_TEST_SANS_LIEN_POSE=1 makes every second name (link)
// fail as on a disk that has none.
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

int lien(const QString& de, const QString& vers)
{
    static const bool sans_lien = qEnvironmentVariableIntValue("TALVANE_TEST_SANS_LIEN_POSE") > 0;
    if (sans_lien) {
        errno = EPERM;
        return -1;
    }
    return ::link(sys(de).constData(), sys(vers).constData());
}

// A disk that has no second names says so with one of these.
bool sans_second_nom(int numero)
{
    return numero == EPERM || numero == EXDEV || numero == ENOTSUP || numero == EOPNOTSUPP || numero == ENOSYS
           || numero == EMLINK || numero == EACCES;
}

// A copy of a file, flushed to the disk, with its permissions and times:
// 0 or the error number. `vers` must not exist.
int copie_fichier(const QString& de, const QString& vers)
{
    const int source = ::open(sys(de).constData(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
    if (source < 0)
        return errno;
    struct stat st {};
    if (::fstat(source, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int e = S_ISREG(st.st_mode) ? errno : EINVAL;
        ::close(source);
        return e;
    }
    const int copie = ::open(sys(vers).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (copie < 0) {
        const int e = errno;
        ::close(source);
        return e;
    }
    int e = 0;
    QByteArray tampon(1 << 16, Qt::Uninitialized);
    for (;;) {
        const ssize_t n = ::read(source, tampon.data(), size_t(tampon.size()));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            e = errno;
            break;
        }
        if (n == 0)
            break;
        const char* p = tampon.constData();
        ssize_t reste = n;
        while (reste > 0 && e == 0) {
            const ssize_t w = ::write(copie, p, size_t(reste));
            if (w < 0 && errno == EINTR)
                continue;
            if (w <= 0)
                e = w < 0 ? errno : EIO;
            else {
                p += w;
                reste -= w;
            }
        }
        if (e != 0)
            break;
    }
    ::close(source);
    if (e == 0 && ::fsync(copie) != 0 && errno != EINVAL && errno != ENOTSUP)
        e = errno;
    if (e == 0) {
        ::fchmod(copie, st.st_mode & 07777);
        const struct timespec temps[2] = {st.st_atim, st.st_mtim};
        ::futimens(copie, temps);
    }
    if (::close(copie) != 0 && e == 0 && errno != EINTR)
        e = errno;
    if (e != 0)
        ::unlink(sys(vers).constData());
    return e;
}

// What tells a file from another one of the same name: its device and inode
// and, against an inode number used again after its file went, its size and
// modification time (for a folder, device and inode).
struct identite {
    bool connue = false;
    quint64 appareil = 0;
    quint64 inode = 0;
    qint64 taille = -1;
    qint64 temps_ns = 0;
    bool dossier = false;
};

identite identite_de(const struct stat& st)
{
    identite i;
    i.connue = true;
    i.appareil = quint64(st.st_dev);
    i.inode = quint64(st.st_ino);
    i.dossier = S_ISDIR(st.st_mode);
    if (!i.dossier) {
        i.taille = qint64(st.st_size);
        i.temps_ns = qint64(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
    }
    return i;
}

identite identite_du_nom(const QString& chemin)
{
    struct stat st {};
    return existe(chemin, &st) ? identite_de(st) : identite();
}

bool meme_fichier(const identite& a, const identite& b)
{
    return a.connue && b.connue && a.appareil == b.appareil && a.inode == b.inode && a.dossier == b.dossier
           && a.taille == b.taille && a.temps_ns == b.temps_ns;
}

QByteArray texte_identite(const identite& i)
{
    if (!i.connue)
        return "-";
    return QByteArray::number(i.appareil) + ':' + QByteArray::number(i.inode) + ':' + QByteArray::number(i.taille)
           + ':' + QByteArray::number(i.temps_ns) + ':' + (i.dossier ? 'd' : 'f');
}

bool lit_identite(const QByteArray& t, identite& i)
{
    i = identite();
    if (t == "-")
        return true;
    const QList<QByteArray> c = t.split(':');
    if (c.size() != 5 || (c.at(4) != "d" && c.at(4) != "f"))
        return false;
    bool ok1 = false, ok2 = false, ok3 = false, ok4 = false;
    i.appareil = c.at(0).toULongLong(&ok1);
    i.inode = c.at(1).toULongLong(&ok2);
    i.taille = c.at(2).toLongLong(&ok3);
    i.temps_ns = c.at(3).toLongLong(&ok4);
    i.dossier = c.at(4) == "d";
    i.connue = ok1 && ok2 && ok3 && ok4;
    return i.connue;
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

// The mark of the work folder `travail`, when it is whole and names this
// program and the key of the folder's name.
bool lit_marque(const QByteArray& texte, const QString& travail, marque& m)
{
    const QList<QByteArray> lignes = texte.split('\n');
    if (lignes.size() < 3 || lignes.first() != entete_marque)
        return false;
    bool fin = false;
    QByteArray programme;
    for (qsizetype i = 1; i < lignes.size() && !fin; ++i) {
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
    const QString nom = QFileInfo(travail).fileName();
    return fin && programme == nom_programme && m.cle.size() >= 16 && nom == prefixe_travail + m.cle;
}

QString nouvelle_cle()
{
    QString cle;
    for (int i = 0; i < 2; ++i)
        cle += QStringLiteral("%1").arg(QRandomGenerator::system()->generate64(), 16, 16, QLatin1Char('0'));
    return cle;
}

// One line of the journal:
//   'F' a file placed over its target (`ancien`: an earlier file stood there);
//   'D' a new folder placed whole, 'R' a folder inside it, 'N' a file inside it.
struct entree {
    char genre = 'F';
    QString fait;   // relative to the work folder ('F', 'D')
    QString cible;  // relative to the folder holding the work folder
    bool ancien = false;
    identite nouveau;    // the file or folder this placing put there
    identite precedent;  // the earlier file ('F' with `ancien`)
};

QString ancien_de(const QString& travail, int i)
{
    return travail + QStringLiteral("/anciens/") + QString::number(i);
}

QByteArray journal_de(const QVector<entree>& entrees)
{
    QByteArray j = entete_journal + '\n';
    for (const entree& e : entrees) {
        j += e.genre;
        j += '\t' + (e.fait.isEmpty() ? QByteArray("-") : QUrl::toPercentEncoding(e.fait)) + '\t'
             + QUrl::toPercentEncoding(e.cible) + '\t' + (e.ancien ? '1' : '0') + '\t' + texte_identite(e.nouveau)
             + '\t' + texte_identite(e.precedent) + '\n';
    }
    j += "FIN\n";
    return j;
}

bool chemin_relatif_sur(const QString& c)
{
    if (c.isEmpty() || c.startsWith(u'/'))
        return false;
    for (const QString& partie : c.split(u'/'))
        if (partie.isEmpty() || partie == QLatin1String(".") || partie == QLatin1String(".."))
            return false;
    return true;
}

bool lit_journal(const QString& chemin, QVector<entree>& entrees)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lignes = f.readAll().split('\n');
    if (lignes.size() < 2 || lignes.first() != entete_journal)
        return false;
    for (qsizetype i = 1; i < lignes.size(); ++i) {
        const QByteArray& l = lignes.at(i);
        if (l == "FIN")
            return true;
        const QList<QByteArray> c = l.split('\t');
        if (c.size() != 6 || c.at(0).size() != 1 || !QByteArray("FDRN").contains(c.at(0).at(0)))
            return false;
        entree e;
        e.genre = c.at(0).at(0);
        e.fait = c.at(1) == "-" ? QString() : QUrl::fromPercentEncoding(c.at(1));
        e.cible = QUrl::fromPercentEncoding(c.at(2));
        e.ancien = c.at(3) == "1";
        if (!lit_identite(c.at(4), e.nouveau) || !lit_identite(c.at(5), e.precedent) || !e.nouveau.connue)
            return false;
        if (!chemin_relatif_sur(e.cible) || (!e.fait.isEmpty() && !chemin_relatif_sur(e.fait))
            || ((e.genre == 'F' || e.genre == 'D') && e.fait.isEmpty()) || (e.ancien && !e.precedent.connue))
            return false;
        entrees.append(e);
    }
    return false;  // a journal without its end is no journal
}

// The export file of a placing: the file placed last.
QString export_de(const QString& base, const QVector<entree>& entrees)
{
    for (qsizetype i = entrees.size() - 1; i >= 0; --i)
        if (entrees.at(i).genre == 'F' || entrees.at(i).genre == 'N')
            return QDir::cleanPath(base + u'/' + entrees.at(i).cible);
    return QString();
}

// A free name beside `cible` for the earlier file that a later file
// displaced: "name (conservé yyyyMMdd-hhmmss).ext".
QString nom_conserve(const QString& cible, int essai)
{
    const QFileInfo info(cible);
    const QString nom = info.fileName();
    const qsizetype point = nom.lastIndexOf(u'.');
    const QString tete = point > 0 ? nom.left(point) : nom;
    const QString queue = point > 0 ? nom.mid(point) : QString();
    QString marque = QStringLiteral(" (conservé ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    if (essai > 1)
        marque += u' ' + QString::number(essai);
    return info.absolutePath() + u'/' + tete + marque + u')' + queue;
}

struct defaite {
    QStringList erreurs;    // what could not be put back or left aside
    QStringList conserves;  // earlier files left aside, and where
};

// Leaves the earlier file `ancien` beside `cible`, whose name a later file
// took, under a name of its own.
void laisse_de_cote(const QString& ancien, const QString& cible, defaite& d)
{
    for (int essai = 1; essai < 100; ++essai) {
        const QString nom = nom_conserve(cible, essai);
        const int e = renomme_sans_ecraser(ancien, nom);
        if (e == 0) {
            d.conserves.append(cible + QStringLiteral(" : fichier précédent conservé sous ") + nom);
            return;
        }
        if (e != EEXIST) {
            d.erreurs.append(cible + QStringLiteral(" : fichier précédent non conservé : ") + raison_systeme(e));
            return;
        }
    }
    d.erreurs.append(cible + QStringLiteral(" : fichier précédent non conservé : ") + raison_systeme(EEXIST));
}

QString retire_de(const QString& travail, int i)
{
    return travail + QStringLiteral("/retires/") + QString::number(i);
}

// Puts the earlier file `ancien` back over this placing's own new file at
// `cible`. The two are exchanged in one step and what came out of the name
// is looked at: a file that another program put there at that very moment
// goes back, and the earlier file is left aside. A disk that cannot
// exchange gets a rename over the name just looked at.
void remet_ancien(const QString& ancien, const QString& cible, const identite& nouveau, defaite& d)
{
    if (::renameat2(AT_FDCWD, sys(ancien).constData(), AT_FDCWD, sys(cible).constData(), RENAME_EXCHANGE) == 0) {
        if (!meme_fichier(identite_du_nom(ancien), nouveau)) {
            ::renameat2(AT_FDCWD, sys(ancien).constData(), AT_FDCWD, sys(cible).constData(), RENAME_EXCHANGE);
            laisse_de_cote(ancien, cible, d);
        }
        return;
    }
    if (errno != EINVAL && errno != ENOSYS && errno != ENOTSUP) {
        d.erreurs.append(cible + QStringLiteral(" : ") + raison_systeme(errno));
        return;
    }
    if (::rename(sys(ancien).constData(), sys(cible).constData()) != 0)
        d.erreurs.append(cible + QStringLiteral(" : ") + raison_systeme(errno));
}

// Removes this placing's own new file at `cible`: it is first moved into
// the work folder (`retire`) and looked at there; a file that another
// program put at that name at that very moment goes back.
void retire_si_sien(const QString& cible, const QString& retire, const identite& nouveau, defaite& d)
{
    const QString dossier = parent(retire);
    if (::mkdir(sys(dossier).constData(), 0700) != 0 && errno != EEXIST) {
        d.erreurs.append(cible + QStringLiteral(" : ") + raison_systeme(errno));
        return;
    }
    if (const int e = renomme_sans_ecraser(cible, retire); e != 0) {
        if (e != ENOENT)
            d.erreurs.append(cible + QStringLiteral(" : ") + raison_systeme(e));
        return;
    }
    if (meme_fichier(identite_du_nom(retire), nouveau)) {
        ::unlink(sys(retire).constData());
        return;
    }
    if (const int e = renomme_sans_ecraser(retire, cible); e == EEXIST)
        laisse_de_cote(retire, cible, d);
    else if (e != 0)
        d.erreurs.append(cible + QStringLiteral(" : ") + raison_systeme(e));
}

// Puts the destination back as it was before the placings of the journal,
// as far as this placing's own files still stand there: every earlier file
// back over this placing's new file, every new file or folder of its own
// removed. A name another file took keeps it.
defaite defait(const QString& travail, const QVector<entree>& entrees)
{
    defaite d;
    const QString base = parent(travail);
    for (qsizetype i = entrees.size() - 1; i >= 0; --i) {
        const entree& e = entrees.at(i);
        const QString cible = base + u'/' + e.cible;
        const identite la = identite_du_nom(cible);
        switch (e.genre) {
        case 'F': {
            const QString ancien = ancien_de(travail, int(i));
            // What the work folder keeps under the earlier file's place:
            // the earlier file, or this placing's own new file once an
            // undoing exchanged them.
            const bool ancien_garde =
                e.ancien && existe(ancien) && !meme_fichier(identite_du_nom(ancien), e.nouveau);
            if (meme_fichier(la, e.nouveau)) {
                // The name holds this placing's own new file.
                if (ancien_garde)
                    remet_ancien(ancien, cible, e.nouveau, d);
                else if (e.ancien)
                    d.erreurs.append(cible + QStringLiteral(" : fichier précédent introuvable"));
                else
                    retire_si_sien(cible, retire_de(travail, int(i)), e.nouveau, d);
            } else if (ancien_garde && !meme_fichier(la, e.precedent)) {
                // Another file took the name (or it went): it stays, and the
                // earlier file kept here is left aside for the user.
                laisse_de_cote(ancien, cible, d);
            }
            break;
        }
        case 'N':
            if (meme_fichier(la, e.nouveau))
                retire_si_sien(cible, retire_de(travail, int(i)), e.nouveau, d);
            break;
        case 'R':
        case 'D':
            // A folder of its own goes once empty; one holding another
            // export's files stays with them.
            if (meme_fichier(la, e.nouveau) && ::rmdir(sys(cible).constData()) == 0)
                synchronise(parent(cible));
            break;
        default:
            break;
        }
    }
    synchronise(base);
    return d;
}

bool supprime_arbre(const QString& chemin)
{
    struct stat st {};
    if (!existe(chemin, &st))
        return true;
    if (S_ISDIR(st.st_mode))
        return QDir(chemin).removeRecursively();
    return ::unlink(sys(chemin).constData()) == 0;
}

// Removes a work folder of the program: what its placing made there, then
// the mark, then the folder. Anything else found in it stays, with its mark.
QString supprime_travail(const QString& travail)
{
    static const QStringList siens{QStringLiteral("brouillon"), QStringLiteral("anciens"), QStringLiteral("arbre"),
                                   QStringLiteral("retires"),
                                   QStringLiteral("journal"),   QStringLiteral("journal.part"), QStringLiteral("termine"),
                                   QStringLiteral("marque.part")};
    bool ok = true;
    for (const QString& n : siens)
        ok = supprime_arbre(travail + u'/' + n) && ok;
    const QStringList reste =
        QDir(travail).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (!ok || reste != QStringList{fichier_marque})
        return travail + QStringLiteral(" : suppression impossible");
    if (::unlink(sys(travail + u'/' + fichier_marque).constData()) != 0
        || ::rmdir(sys(travail).constData()) != 0)
        return travail + QStringLiteral(" : ") + raison_systeme(errno);
    synchronise(parent(travail));
    return QString();
}

// A work folder left behind: undone, or only removed when its placing was
// over or never began. A folder without the program's mark is not the
// program's and is not touched; one whose lock a running program holds, or
// whose process still runs on this host, stays.
void reprend_travail(const QString& travail, reprise_poses& r)
{
    const int fd = ::open(sys(travail + u'/' + fichier_marque).constData(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    if (fd < 0)
        return;  // no mark: not a work folder of this program, or one just being made
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size > 65536 || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return;  // in use
    }
    QByteArray texte;
    {
        QFile f;
        if (f.open(fd, QIODevice::ReadOnly, QFileDevice::DontCloseHandle))
            texte = f.readAll();
    }
    marque m;
    if (!lit_marque(texte, travail, m)) {
        ::close(fd);
        return;
    }
    if (m.hote == hote() && !m.demarrage.isEmpty() && m.processus != qint64(::getpid())
        && demarrage_de(m.processus) == m.demarrage) {
        ::close(fd);
        return;  // its program still runs here
    }

    const QString base = parent(travail);
    QVector<entree> entrees;
    if (QFileInfo::exists(travail + QStringLiteral("/termine"))) {
        ++r.terminees;
        if (lit_journal(travail + QStringLiteral("/termine"), entrees))
            if (const QString x = export_de(base, entrees); !x.isEmpty())
                r.exports_termines.append(x);
    } else if (lit_journal(travail + QStringLiteral("/journal"), entrees)) {
        const defaite d = defait(travail, entrees);
        r.conserves += d.conserves;
        if (!d.erreurs.isEmpty()) {
            // An earlier file that could not be put back may have no other
            // name than the one it has in the work folder: it stays, and
            // the next look tries again.
            r.erreurs += d.erreurs;
            ::close(fd);
            return;
        }
        ++r.annulees;
        if (const QString x = export_de(base, entrees); !x.isEmpty())
            r.exports_annules.append(x);
    } else if (QFileInfo::exists(travail + QStringLiteral("/journal"))) {
        // A journal this program cannot read: nothing is touched.
        r.erreurs.append(travail + QStringLiteral(" : journal illisible"));
        ::close(fd);
        return;
    } else {
        ++r.nettoyes;
    }
    if (const QString e = supprime_travail(travail); !e.isEmpty())
        r.erreurs.append(e);
    ::close(fd);
}

void reprend_dans(const QString& dossier, bool sous_dossiers, reprise_poses& r)
{
    const QDir d(dossier);
    const QFileInfoList entrees =
        d.entryInfoList(QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& f : entrees) {
        if (f.isSymLink() || !f.isDir())
            continue;
        const QString nom = f.fileName();
        if (nom.startsWith(prefixe_travail))
            reprend_travail(f.absoluteFilePath(), r);
        else if (sous_dossiers && !nom.startsWith(u'.'))
            reprend_dans(f.absoluteFilePath(), false, r);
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
    total.conserves += p.conserves;
}

bool nom_de_travail(const QString& nom)
{
    static const QRegularExpression temporaire(QStringLiteral("^\\.(.+)\\.(nouveau|ancien)-[0-9a-f]+$"));
    return nom.startsWith(prefixe_travail) || temporaire.match(nom).hasMatch();
}

reprise_poses reprend_poses_interrompues(const QString& dossier, bool sous_dossiers)
{
    reprise_poses r;
    if (dossier.isEmpty() || !QFileInfo(dossier).isDir())
        return r;
    reprend_dans(QDir::cleanPath(QFileInfo(dossier).absoluteFilePath()), sous_dossiers, r);
    return r;
}

QString lieu_de_pose(const QString& dossier)
{
    QString e = QDir::cleanPath(QFileInfo(dossier).absoluteFilePath());
    while (!existe(e)) {
        const QString p = parent(e);
        if (p == e)
            break;
        e = p;
    }
    return e;
}

reprise_poses reprend_pose_interrompue(const QString& travail)
{
    reprise_poses r;
    const QFileInfo f(travail);
    if (travail.isEmpty() || f.isSymLink() || !f.isDir() || !f.fileName().startsWith(prefixe_travail))
        return r;
    reprend_travail(QDir::cleanPath(f.absoluteFilePath()), r);
    return r;
}

chantier_pose::~chantier_pose()
{
    abandonne();
}

QString chantier_pose::ouvre(const QString& dossier)
{
    abandonne();
    m_reprise = reprise_poses();
    m_dossier = QDir::cleanPath(QFileInfo(dossier).absoluteFilePath());
    const QString e = lieu_de_pose(m_dossier);
    struct stat st {};
    if (::stat(sys(e).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QStringLiteral("Création du dossier impossible : ") + m_dossier + QStringLiteral(" : ")
               + raison_systeme(ENOTDIR);
    m_existant = e;
    // What an earlier placing left where this one is made is settled first:
    // in the destination folder, or in the nearest folder above it that
    // exists, where a placing of new folders into it made its work folder.
    ajoute_reprise(m_reprise, reprend_poses_interrompues(m_existant));

    auto refus = [this](int numero) {
        return (m_dossier == m_existant ? QStringLiteral("Ecriture impossible dans le dossier ") + m_dossier
                                        : QStringLiteral("Création du dossier impossible : ") + m_dossier)
               + QStringLiteral(" : ") + raison_systeme(numero);
    };
    marque m;
    QString travail;
    for (int essai = 0; essai < 20 && travail.isEmpty(); ++essai) {
        m.cle = nouvelle_cle();
        const QString nom = m_existant + u'/' + prefixe_travail + m.cle;
        if (::mkdir(sys(nom).constData(), 0700) == 0)
            travail = nom;
        else if (errno != EEXIST)
            return refus(errno);
    }
    if (travail.isEmpty())
        return refus(EEXIST);
    m_travail = travail;
    // The mark, written and locked before anything else goes into the
    // folder; its lock lasts as long as this placing.
    m.hote = hote();
    m.processus = qint64(::getpid());
    m.demarrage = demarrage_de(m.processus);
    m.lieu = m_existant;
    m.dossier = m_dossier;
    const QString provisoire = m_travail + u'/' + fichier_marque + QStringLiteral(".part");
    m_verrou = ::open(sys(provisoire).constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    int numero = m_verrou < 0 ? errno : 0;
    if (numero == 0 && ::flock(m_verrou, LOCK_EX) != 0)
        numero = errno;
    if (numero == 0)
        numero = ecrit_tout(m_verrou, texte_marque(m));
    if (numero == 0 && ::rename(sys(provisoire).constData(), sys(m_travail + u'/' + fichier_marque).constData()) != 0)
        numero = errno;
    if (numero == 0) {
        synchronise(m_travail);
        synchronise(m_existant);
    }
    if (numero == 0 && ::mkdir(sys(brouillon()).constData(), 0700) != 0)
        numero = errno;
    if (numero != 0) {
        abandonne();
        return refus(numero);
    }
    return QString();
}

int cree_chemin_dossier(const QString& dossier)
{
    return cree_chemin(dossier);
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
    return m_travail.isEmpty() ? QString() : m_travail + QStringLiteral("/brouillon");
}

void chantier_pose::ajoute(const QString& fait, const QString& cible)
{
    m_a_poser.append({fait, QDir::cleanPath(QFileInfo(cible).absoluteFilePath())});
}

void chantier_pose::abandonne()
{
    if (!m_travail.isEmpty()) {
        QDir(m_travail).removeRecursively();
        synchronise(m_existant);
    }
    if (m_verrou >= 0)
        ::close(m_verrou);
    m_verrou = -1;
    m_travail.clear();
    m_a_poser.clear();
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
        if (m_verrou >= 0)
            ::close(m_verrou);
        m_verrou = -1;
        m_travail.clear();
        m_a_poser.clear();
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
    const QString prefixe_base = m_existant == QLatin1String("/") ? m_existant : m_existant + u'/';
    const bool dossier_neuf = !existe(m_dossier);
    for (const auto& [fait, cible] : std::as_const(m_a_poser))
        if (parent(cible) != m_dossier)
            return refus(cible, EXDEV);
    QString tete;
    if (dossier_neuf) {
        const QString relatif = m_dossier.mid(prefixe_base.size());
        tete = relatif.section(u'/', 0, 0);
        const QString arbre = m_travail + QStringLiteral("/arbre/") + relatif;
        if (const int e = cree_chemin(arbre); e != 0)
            return refus(m_dossier, e);
        entree racine;
        racine.genre = 'D';
        racine.fait = QStringLiteral("arbre/") + tete;
        racine.cible = tete;
        racine.nouveau = identite_du_nom(m_travail + u'/' + racine.fait);
        entrees.append(racine);
        QString chemin = tete;
        for (const QString& partie : relatif.split(u'/').mid(1)) {
            chemin += u'/' + partie;
            entree sous;
            sous.genre = 'R';
            sous.cible = chemin;
            sous.nouveau = identite_du_nom(m_travail + QStringLiteral("/arbre/") + chemin);
            entrees.append(sous);
        }
        for (const auto& [fait, cible] : std::as_const(m_a_poser)) {
            const QString dans_arbre = arbre + u'/' + QFileInfo(cible).fileName();
            if (::rename(sys(fait).constData(), sys(dans_arbre).constData()) != 0)
                return refus(cible, errno);
            entree f;
            f.genre = 'N';
            f.cible = relatif + u'/' + QFileInfo(cible).fileName();
            f.nouveau = identite_du_nom(dans_arbre);
            entrees.append(f);
        }
        synchronise(arbre);
    } else {
        for (const auto& [fait, cible] : std::as_const(m_a_poser)) {
            struct stat st {};
            entree e;
            e.fait = fait.mid(m_travail.size() + 1);
            e.cible = cible.mid(prefixe_base.size());
            if (existe(cible, &st)) {
                if (S_ISDIR(st.st_mode))
                    return refus(cible, EISDIR);
                e.ancien = true;
                e.precedent = identite_de(st);
                // The new file keeps the permissions of the one it replaces.
                if (S_ISREG(st.st_mode))
                    ::chmod(sys(fait).constData(), st.st_mode & 07777);
            }
            e.nouveau = identite_du_nom(fait);
            entrees.append(e);
        }
        if (::mkdir(sys(m_travail + QStringLiteral("/anciens")).constData(), 0700) != 0)
            return refus(m_dossier, errno);
    }
    for (const entree& e : std::as_const(entrees))
        if (!e.nouveau.connue)
            return refus(prefixe_base + e.cible, ENOENT);
    if (const int e = ecrit_petit_fichier(m_travail + QStringLiteral("/journal"), journal_de(entrees)); e != 0)
        return refus(m_dossier, e);
    etape_pose();

    if (dossier_neuf) {
        // The new folder, with every file in it, in one rename; never over a
        // folder of that name made meanwhile.
        if (const int e = renomme_sans_ecraser(m_travail + QStringLiteral("/arbre/") + tete, prefixe_base + tete);
            e != 0)
            return refus(prefixe_base + tete, e);
        etape_pose();
    } else {
        for (int i = 0; i < entrees.size(); ++i) {
            const entree& e = entrees.at(i);
            const QString cible = prefixe_base + e.cible;
            const QString fait = m_travail + u'/' + e.fait;
            if (e.ancien) {
                // A second name keeps the earlier file while the new one
                // takes its place in one step; where the disk has no second
                // names, a copy keeps it, so that the name never stands
                // empty.
                const QString ancien = ancien_de(m_travail, i);
                int numero = lien(cible, ancien) == 0 ? 0 : errno;
                if (numero != 0 && sans_second_nom(numero))
                    numero = copie_fichier(cible, ancien);
                if (numero != 0)
                    return refus(cible, numero, defait(m_travail, entrees.mid(0, i)));
                // The file kept is the one the journal names: another one put
                // there meanwhile is not this placing's to replace.
                if (!meme_fichier(identite_du_nom(cible), e.precedent)) {
                    ::unlink(sys(ancien).constData());
                    return refus_texte(cible + QStringLiteral(" : fichier remplacé par un autre programme pendant l'export"),
                                       defait(m_travail, entrees.mid(0, i)));
                }
                // The earlier file's second name reaches the disk before the
                // new file takes its place.
                synchronise(m_travail + QStringLiteral("/anciens"));
            }
            // A name that was free takes the new file only while it still
            // is: a file another program put there meanwhile is not this
            // placing's to replace.
            const int numero = e.ancien ? (::rename(sys(fait).constData(), sys(cible).constData()) == 0 ? 0 : errno)
                                        : renomme_sans_ecraser(fait, cible);
            if (numero != 0)
                return refus(cible, numero, defait(m_travail, entrees.mid(0, i + 1)));
            etape_pose();
        }
    }
    synchronise(m_dossier);
    synchronise(m_existant);

    // The end mark is the journal under another name: it takes no room on
    // a disk that the new files filled.
    int fin = 0;
    if (::rename(sys(m_travail + QStringLiteral("/journal")).constData(),
                 sys(m_travail + QStringLiteral("/termine")).constData())
        != 0)
        fin = errno;
    else
        synchronise(m_travail);
    if (fin != 0) {
        // Without the end mark a crash would undo what is placed: it is
        // undone now, and the placing fails.
        return refus(m_dossier, fin, defait(m_travail, entrees));
    }
    if (m_termine)
        m_termine();
    etape_pose();
    for (const auto& [fait, cible] : std::as_const(m_a_poser))
        m_posees.append(cible);
    abandonne();
    etape_pose();
    r.ecrit = true;
    return r;
}

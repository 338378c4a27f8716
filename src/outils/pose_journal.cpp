#include "pose_journal.h"

#include <QByteArray>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QUrl>

#include <cerrno>
#include <csignal>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString prefixe_travail = QStringLiteral(".talvane-export-");
const QByteArray entete_journal = "TALVANE-POSE 1";

// A temporary file of the atomic writing or a work folder of an earlier
// version is left alone this long: a program may still be writing it.
constexpr qint64 age_temporaire_secondes = 120;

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

// Writes a small file whole (flushed to the disk) under a name that appears
// only once it is complete. 0 or the error number.
int ecrit_petit_fichier(const QString& chemin, const QByteArray& octets)
{
    const QString provisoire = chemin + QStringLiteral(".part");
    const int fd = ::open(sys(provisoire).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return errno;
    const char* p = octets.constData();
    qint64 reste = octets.size();
    while (reste > 0) {
        const ssize_t n = ::write(fd, p, size_t(reste));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const int e = n < 0 ? errno : EIO;
            ::close(fd);
            ::unlink(sys(provisoire).constData());
            return e;
        }
        p += n;
        reste -= n;
    }
    if (::fsync(fd) != 0 && errno != EINVAL && errno != ENOTSUP) {
        const int e = errno;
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

// The test switch of the placing: with TALVANE_TEST_ARRET_POSE=k in its
// environment, the process kills itself at the k-th step of its placings
// (1: files made, 2: journal written, then one step per file placed, the
// end mark, the work folder gone), so that a test sees what a crash leaves.
void etape_pose()
{
    static const int arret = qEnvironmentVariableIntValue("TALVANE_TEST_ARRET_POSE");
    static int etape = 0;
    if (arret > 0 && ++etape == arret)
        ::raise(SIGKILL);
}

// One placing of the journal: a file, or a whole new folder ('D').
struct entree {
    char genre = 'F';
    QString fait;   // relative to the work folder
    QString cible;  // relative to the folder holding the work folder
    bool ancien = false;  // an earlier file stood at the target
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
        j += '\t' + QUrl::toPercentEncoding(e.fait) + '\t' + QUrl::toPercentEncoding(e.cible) + '\t'
             + (e.ancien ? '1' : '0') + '\n';
    }
    j += "FIN\n";
    return j;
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
        if (c.size() != 4 || c.at(0).size() != 1 || (c.at(0) != "F" && c.at(0) != "D"))
            return false;
        entree e;
        e.genre = c.at(0).at(0);
        e.fait = QUrl::fromPercentEncoding(c.at(1));
        e.cible = QUrl::fromPercentEncoding(c.at(2));
        e.ancien = c.at(3) == "1";
        if (e.fait.isEmpty() || e.cible.isEmpty() || e.cible.startsWith(u'/') || e.cible.contains(QLatin1String("..")))
            return false;
        entrees.append(e);
    }
    return false;  // a journal without its end is no journal
}

// Puts the destination back as it was before the placings of the journal:
// every earlier file back, every new file or folder removed.
QStringList defait(const QString& travail, const QVector<entree>& entrees)
{
    QStringList erreurs;
    const QString base = parent(travail);
    for (qsizetype i = entrees.size() - 1; i >= 0; --i) {
        const entree& e = entrees.at(i);
        const QString cible = base + u'/' + e.cible;
        const QString fait = travail + u'/' + e.fait;
        if (e.ancien) {
            const QString ancien = ancien_de(travail, int(i));
            if (existe(ancien) && ::rename(sys(ancien).constData(), sys(cible).constData()) != 0)
                erreurs.append(cible + QStringLiteral(" : ") + raison_systeme(errno));
            continue;
        }
        if (existe(fait) || !existe(cible))
            continue;  // never placed
        if (e.genre == 'D') {
            if (!QDir(cible).removeRecursively())
                erreurs.append(cible + QStringLiteral(" : suppression impossible"));
        } else if (::unlink(sys(cible).constData()) != 0) {
            erreurs.append(cible + QStringLiteral(" : ") + raison_systeme(errno));
        }
    }
    synchronise(base);
    return erreurs;
}

bool supprime(const QString& chemin)
{
    struct stat st {};
    if (!existe(chemin, &st))
        return true;
    if (S_ISDIR(st.st_mode))
        return QDir(chemin).removeRecursively();
    return ::unlink(sys(chemin).constData()) == 0;
}

// A work folder left behind: undone, or only removed when its placing was
// over or never began. A folder whose lock a running program holds stays.
void reprend_travail(const QString& travail, reprise_poses& r)
{
    const QString verrou = travail + QStringLiteral("/verrou");
    const int fd = ::open(sys(verrou).constData(), O_RDWR | O_CLOEXEC);
    if (fd >= 0) {
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return;  // in use
        }
    } else {
        // Just made by a program that has not locked it yet.
        const QFileInfo info(travail);
        if (info.lastModified().secsTo(QDateTime::currentDateTime()) < 60 && !QFileInfo::exists(travail + QStringLiteral("/journal")))
            return;
    }
    QVector<entree> entrees;
    if (QFileInfo::exists(travail + QStringLiteral("/termine"))) {
        ++r.terminees;
    } else if (lit_journal(travail + QStringLiteral("/journal"), entrees)) {
        const QStringList erreurs = defait(travail, entrees);
        if (!erreurs.isEmpty()) {
            // An earlier file that could not be put back may have no other
            // name than the one it has in the work folder: it stays, and
            // the next look tries again.
            r.erreurs += erreurs;
            if (fd >= 0)
                ::close(fd);
            return;
        }
        ++r.annulees;
    } else if (QFileInfo::exists(travail + QStringLiteral("/journal"))) {
        // A journal this program cannot read: nothing is touched.
        r.erreurs.append(travail + QStringLiteral(" : journal illisible"));
        if (fd >= 0)
            ::close(fd);
        return;
    } else {
        ++r.nettoyes;
    }
    if (!QDir(travail).removeRecursively())
        r.erreurs.append(travail + QStringLiteral(" : suppression impossible"));
    synchronise(parent(travail));
    if (fd >= 0)
        ::close(fd);
}

// ".name.nouveau-1a2b3c" and ".name.ancien-1a2b3c" (the atomic writing),
// ".images-XXXXXX" (the page images of earlier versions).
const QRegularExpression& motif_temporaire()
{
    static const QRegularExpression m(QStringLiteral("^\\.(.+)\\.(nouveau|ancien)-[0-9a-f]+$"));
    return m;
}

void nettoie_temporaire(const QFileInfo& f, reprise_poses& r)
{
    if (f.lastModified().secsTo(QDateTime::currentDateTime()) < age_temporaire_secondes)
        return;
    const QRegularExpressionMatch m = motif_temporaire().match(f.fileName());
    if (m.hasMatch() && m.captured(2) == QLatin1String("ancien")) {
        // The earlier file of an atomic writing that was moved aside: it is
        // the only copy when its name is free.
        const QString cible = f.absolutePath() + u'/' + m.captured(1);
        if (!existe(cible)) {
            if (::rename(sys(f.absoluteFilePath()).constData(), sys(cible).constData()) != 0)
                r.erreurs.append(cible + QStringLiteral(" : ") + raison_systeme(errno));
            else
                ++r.nettoyes;
            return;
        }
    }
    if (supprime(f.absoluteFilePath()))
        ++r.nettoyes;
    else
        r.erreurs.append(f.absoluteFilePath() + QStringLiteral(" : suppression impossible"));
}

void reprend_dans(const QString& dossier, bool sous_dossiers, reprise_poses& r)
{
    const QDir d(dossier);
    const QFileInfoList entrees =
        d.entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& f : entrees) {
        if (f.isSymLink())
            continue;
        const QString nom = f.fileName();
        if (nom.startsWith(prefixe_travail)) {
            if (f.isDir())
                reprend_travail(f.absoluteFilePath(), r);
        } else if (nom_de_travail(nom)) {
            nettoie_temporaire(f, r);
        } else if (sous_dossiers && f.isDir() && !nom.startsWith(u'.')) {
            reprend_dans(f.absoluteFilePath(), false, r);
        }
    }
}

}  // namespace

bool nom_de_travail(const QString& nom)
{
    if (nom.startsWith(prefixe_travail))
        return true;
    if (nom.startsWith(QLatin1String(".images-")) && nom.size() == 14)
        return true;
    return motif_temporaire().match(nom).hasMatch();
}

reprise_poses reprend_poses_interrompues(const QString& dossier, bool sous_dossiers)
{
    reprise_poses r;
    if (dossier.isEmpty() || !QFileInfo(dossier).isDir())
        return r;
    reprend_dans(QDir::cleanPath(QFileInfo(dossier).absoluteFilePath()), sous_dossiers, r);
    return r;
}

chantier_pose::~chantier_pose()
{
    abandonne();
}

QString chantier_pose::ouvre(const QString& dossier)
{
    abandonne();
    m_dossier = QDir::cleanPath(QFileInfo(dossier).absoluteFilePath());
    // What an earlier placing into this folder left behind is settled first:
    // its work folder is in the folder, or in the nearest folder above it
    // that existed then, however far up (a placing of new folders several
    // levels deep, cut after they took their place, is settled before this
    // one writes into them, never undone later over this one's files).
    for (QString d = m_dossier;; d = parent(d)) {
        reprend_poses_interrompues(d);
        if (parent(d) == d)
            break;
    }
    QString e = m_dossier;
    while (!existe(e)) {
        const QString p = parent(e);
        if (p == e)
            break;
        e = p;
    }
    struct stat st {};
    if (::stat(sys(e).constData(), &st) != 0 || !S_ISDIR(st.st_mode))
        return QStringLiteral("Création du dossier impossible : ") + m_dossier + QStringLiteral(" : ")
               + raison_systeme(ENOTDIR);
    m_existant = e;

    auto refus = [this](int numero) {
        return (m_dossier == m_existant ? QStringLiteral("Ecriture impossible dans le dossier ") + m_dossier
                                        : QStringLiteral("Création du dossier impossible : ") + m_dossier)
               + QStringLiteral(" : ") + raison_systeme(numero);
    };
    QString travail;
    for (int essai = 0; essai < 20 && travail.isEmpty(); ++essai) {
        const QString nom = m_existant + u'/' + prefixe_travail
                            + QString::number(QRandomGenerator::global()->generate64() & 0xFFFFFFFFFFull, 16);
        if (::mkdir(sys(nom).constData(), 0700) == 0)
            travail = nom;
        else if (errno != EEXIST)
            return refus(errno);
    }
    if (travail.isEmpty())
        return refus(EEXIST);
    m_travail = travail;
    m_verrou = ::open(sys(m_travail + QStringLiteral("/verrou")).constData(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (m_verrou < 0 || ::flock(m_verrou, LOCK_EX) != 0 || ::mkdir(sys(brouillon()).constData(), 0700) != 0) {
        const int numero = errno;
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
    auto refus = [&](const QString& cible, int numero, const QStringList& non_remis = {}) {
        r.ecrit = false;
        r.erreur = cible + QStringLiteral(" : ") + raison_systeme(numero);
        if (non_remis.isEmpty()) {
            abandonne();
            return r;
        }
        // An earlier file that could not be put back lives only in the work
        // folder: the folder and its journal stay, for the next export into
        // this folder or the dossier's next opening to put it back.
        r.erreur += QStringLiteral("\r") + non_remis.join(QStringLiteral("\r"));
        if (m_verrou >= 0)
            ::close(m_verrou);
        m_verrou = -1;
        m_travail.clear();
        m_a_poser.clear();
        return r;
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
    if (dossier_neuf) {
        const QString relatif = m_dossier.mid(prefixe_base.size());
        const QString tete = relatif.section(u'/', 0, 0);
        const QString arbre = m_travail + QStringLiteral("/arbre/") + relatif;
        if (const int e = cree_chemin(arbre); e != 0)
            return refus(m_dossier, e);
        for (const auto& [fait, cible] : std::as_const(m_a_poser))
            if (::rename(sys(fait).constData(), sys(arbre + u'/' + QFileInfo(cible).fileName()).constData()) != 0)
                return refus(cible, errno);
        synchronise(arbre);
        entrees.append({'D', QStringLiteral("arbre/") + tete, tete, false});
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
                // The new file keeps the permissions of the one it replaces.
                if (S_ISREG(st.st_mode))
                    ::chmod(sys(fait).constData(), st.st_mode & 07777);
            }
            entrees.append(e);
        }
        if (::mkdir(sys(m_travail + QStringLiteral("/anciens")).constData(), 0700) != 0)
            return refus(m_dossier, errno);
    }
    if (const int e = ecrit_petit_fichier(m_travail + QStringLiteral("/journal"), journal_de(entrees)); e != 0)
        return refus(m_dossier, e);
    etape_pose();

    for (int i = 0; i < entrees.size(); ++i) {
        const entree& e = entrees.at(i);
        const QString cible = prefixe_base + e.cible;
        const QString fait = m_travail + u'/' + e.fait;
        if (e.ancien) {
            // A second name keeps the earlier file while the new one takes
            // its place in one step; where the disk has no such names, the
            // earlier file is moved aside.
            const QString ancien = ancien_de(m_travail, i);
            if (::link(sys(cible).constData(), sys(ancien).constData()) != 0
                && ::rename(sys(cible).constData(), sys(ancien).constData()) != 0) {
                const int numero = errno;
                return refus(cible, numero, defait(m_travail, entrees.mid(0, i)));
            }
            // The earlier file's second name reaches the disk before the
            // new file takes its place.
            synchronise(m_travail + QStringLiteral("/anciens"));
        }
        if (::rename(sys(fait).constData(), sys(cible).constData()) != 0) {
            const int numero = errno;
            return refus(cible, numero, defait(m_travail, entrees.mid(0, i + 1)));
        }
        etape_pose();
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
    etape_pose();
    for (const auto& [fait, cible] : std::as_const(m_a_poser))
        m_posees.append(cible);
    abandonne();
    etape_pose();
    r.ecrit = true;
    return r;
}

// The placing of files through a journal, cut by a crash, stopped while
// another placing ran, or on a disk without second names: what settling
// finds, what it puts back, and what it never touches.
#include "pose_journal.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <functional>

#include <sched.h>
#include <sys/mount.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool ecrit(const QString& chemin, const QByteArray& octets)
{
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly) && f.write(octets) == octets.size();
}

QByteArray lit(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

using fichiers = QList<std::pair<QString, QByteArray>>;

// The names of the program's work folders under a folder: a dossier records
// every placing it makes, so these are the ones a settling for it knows.
QStringList travaux(const QString& dossier)
{
    QStringList r;
    QDirIterator it(dossier, {QStringLiteral(".talvane-export-*")}, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        r << QFileInfo(it.next()).fileName();
    return r;
}

// The settling of a dossier whose placings made every work folder there.
reprise_poses regle(const QString& dossier, bool sous_dossiers = false)
{
    return reprend_poses_interrompues(dossier, travaux(dossier), sous_dossiers);
}

// Starts a child process that places `contenu` (names and bytes) into
// `dossier`, with the placing's test switches in its environment (they are
// read once a process). Exit status 0 when placed.
pid_t lance_pose(const QString& dossier, const fichiers& contenu, const QList<QByteArray>& switches = {})
{
    const pid_t enfant = ::fork();
    if (enfant != 0)
        return enfant;
    for (const QByteArray& s : switches)
        ::putenv(::strdup(s.constData()));
    chantier_pose c;
    const QString lieu = QFileInfo::exists(dossier) ? dossier : QFileInfo(dossier).absolutePath();
    bool ok = c.ouvre(dossier, travaux(lieu)).isEmpty();
    for (const auto& [nom, octets] : contenu) {
        int err = 0;
        const QString sous = ok ? c.sous_dossier(err) : QString();
        ok = ok && !sous.isEmpty() && ecrit(sous + u'/' + nom, octets);
        if (ok)
            c.ajoute(sous + u'/' + nom, dossier + u'/' + nom);
    }
    ::_exit(ok && c.pose().ecrit ? 0 : 1);
}

// Empty when the child ended as expected: killed when `tue`, else placed.
QString attend(pid_t enfant, bool tue)
{
    int statut = 0;
    ::waitpid(enfant, &statut, 0);
    if (tue)
        return WIFSIGNALED(statut) ? QString() : QStringLiteral("le placement n'a pas été coupé");
    return WIFEXITED(statut) && WEXITSTATUS(statut) == 0 ? QString() : QStringLiteral("placement refusé");
}

QString place(const QString& dossier, const QString& nom, const QByteArray& octets, int arret = 0)
{
    QList<QByteArray> s;
    if (arret > 0)
        s << "TALVANE_TEST_ARRET_POSE=" + QByteArray::number(arret);
    return attend(lance_pose(dossier, {{nom, octets}}, s), arret > 0);
}

// A child stopped at step `etape` of its placing (SIGSTOP), still alive.
bool arrete_a(pid_t enfant)
{
    int statut = 0;
    return ::waitpid(enfant, &statut, WUNTRACED) == enfant && WIFSTOPPED(statut);
}

QStringList caches(const QString& dossier)
{
    QStringList r;
    for (const QString& n : QDir(dossier).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (nom_de_travail(n))
            r << n;
    return r;
}

QStringList conserves_dans(const QString& dossier)
{
    return QDir(dossier).entryList({QStringLiteral("*(conservé *")}, QDir::Files);
}

// Sets a file's or folder's times an hour back, as a user's old file.
bool vieillit(const QString& chemin)
{
    const struct timespec t[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(chemin).constData(), t, AT_SYMLINK_NOFOLLOW) == 0;
}

// Everything under a folder: each file with its bytes, each folder, and the
// modification time of each.
QMap<QString, QByteArray> releve(const QString& racine, const QStringList& noms)
{
    QMap<QString, QByteArray> r;
    for (const QString& n : noms) {
        const QString c = racine + u'/' + n;
        const QFileInfo i(c);
        if (!i.exists()) {
            r.insert(n, "<absent>");
            continue;
        }
        r.insert(n, (i.isDir() ? QByteArray("<dossier>") : lit(c)) + ' '
                        + QByteArray::number(i.lastModified().toSecsSinceEpoch()));
    }
    return r;
}

// Everything under a folder, hidden entries and links included (a link by
// its target, never followed), with the bytes of each file and the owner of
// each entry: what "left exactly as it is" compares.
QMap<QString, QByteArray> etat_complet(const QString& racine)
{
    QMap<QString, QByteArray> r;
    QDirIterator it(racine, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString c = it.next();
        const QFileInfo i(c);
        struct stat st {};
        ::lstat(QFile::encodeName(c).constData(), &st);
        QByteArray v = i.isSymLink() ? "lien " + QFile::encodeName(i.symLinkTarget())
                       : i.isDir()   ? QByteArray("<dossier>")
                                     : lit(c);
        r.insert(c.mid(racine.size() + 1), v + " uid " + QByteArray::number(st.st_uid));
    }
    return r;
}

bool commande(const QString& programme, const QStringList& arguments)
{
    return QProcess::execute(programme, arguments) == 0;
}

// The earlier export of three files, then a re-export killed at `arret`.
QString coupe_reexport(const QString& d, int arret, bool sans_lien = false)
{
    const QString e = attend(lance_pose(d, {{QStringLiteral("p1.txt"), "page 1"}, {QStringLiteral("p2.txt"), "page 2"},
                                            {QStringLiteral("e.txt"), "export 1"}}),
                             false);
    if (!e.isEmpty())
        return e;
    QList<QByteArray> s{"TALVANE_TEST_ARRET_POSE=" + QByteArray::number(arret)};
    if (sans_lien)
        s << "TALVANE_TEST_SANS_LIEN_POSE=1";
    return attend(lance_pose(d,
                             {{QStringLiteral("p1.txt"), "page 1 bis"}, {QStringLiteral("p2.txt"), "page 2 bis"},
                              {QStringLiteral("e.txt"), "export 2"}},
                             s),
                  true);
}

// Which set a folder of `coupe_reexport` holds: "earlier", "new" or what it holds.
QString jeu(const QString& d)
{
    const QByteArray a = lit(d + QStringLiteral("/p1.txt")), b = lit(d + QStringLiteral("/p2.txt")),
                     e = lit(d + QStringLiteral("/e.txt"));
    if (a == "page 1" && b == "page 2" && e == "export 1")
        return QStringLiteral("earlier");
    if (a == "page 1 bis" && b == "page 2 bis" && e == "export 2")
        return QStringLiteral("new");
    return QString::fromUtf8(a + " / " + b + " / " + e);
}

// The journal of the only work folder in `d`, rewritten by `change` (its
// lines, tab-separated fields).
bool reecrit_journal(const QString& d, const std::function<void(QList<QList<QByteArray>>&)>& change)
{
    const QStringList t = travaux(d);
    if (t.size() != 1)
        return false;
    const QString j = d + u'/' + t.first() + QStringLiteral("/journal");
    QList<QList<QByteArray>> lignes;
    for (const QByteArray& l : lit(j).split('\n'))
        lignes << l.split('\t');
    change(lignes);
    QByteArrayList texte;
    for (const QList<QByteArray>& l : lignes)
        texte << l.join('\t');
    return ecrit(j, texte.join('\n'));
}

}  // namespace

class tst_pose_journal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // New folders two levels deep: the folders above the destination are
    // made first, the work folder stands in the one above it, and the new
    // destination is placed whole; a kill after it took its place is
    // settled there. The undoing removes this placing's own file and its
    // folder only once empty: a later placing's file in it stays.
    void coupure_sous_dossiers_neufs()
    {
        QTemporaryDir racine;
        const QString a = racine.path() + QStringLiteral("/a");
        QVERIFY(QDir().mkpath(a));
        const QString cible = a + QStringLiteral("/b/c");
        const QString b = a + QStringLiteral("/b");
        // 1: files made, 2: journal written, 3: the folder "c" placed.
        QCOMPARE(place(cible, QStringLiteral("ancien.txt"), "coupé", 3), QString());
        QVERIFY(QFileInfo::exists(cible + QStringLiteral("/ancien.txt")));
        QCOMPARE(caches(b).size(), 1);

        // Alone, it is undone whole: the new folder goes with its file.
        {
            QTemporaryDir autre;
            const QString a2 = autre.path() + QStringLiteral("/a");
            QVERIFY(QDir().mkpath(a2));
            QCOMPARE(place(a2 + QStringLiteral("/b/c"), QStringLiteral("ancien.txt"), "coupé", 3), QString());
            const reprise_poses r = regle(a2, true);
            QVERIFY2(r.erreurs.isEmpty(), qPrintable(r.erreurs.join(u'\n')));
            QCOMPARE(r.annulees, 1);
            QCOMPARE(QDir(a2 + QStringLiteral("/b")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList());
        }

        // A placing into the new folder looks there, not in every folder above.
        QCOMPARE(place(cible, QStringLiteral("nouveau.txt"), "entier"), QString());
        QCOMPARE(caches(cible), QStringList());
        QCOMPARE(lit(cible + QStringLiteral("/nouveau.txt")), QByteArray("entier"));

        // The look where the cut placing was made undoes it without
        // touching the later file or the folder holding it.
        const reprise_poses r = regle(b);
        QVERIFY2(r.erreurs.isEmpty(), qPrintable(r.erreurs.join(u'\n')));
        QCOMPARE(r.annulees, 1);
        QCOMPARE(r.exports_annules, QStringList{cible + QStringLiteral("/ancien.txt")});
        QCOMPARE(caches(b), QStringList());
        QVERIFY(!QFileInfo::exists(cible + QStringLiteral("/ancien.txt")));
        QCOMPARE(lit(cible + QStringLiteral("/nouveau.txt")), QByteArray("entier"));
    }

    // A re-export killed between its placings: the next placing puts the
    // earlier file back first, then places its own.
    void coupure_remplacement()
    {
        QTemporaryDir racine;
        const QString d = racine.path();
        QCOMPARE(place(d, QStringLiteral("f.txt"), "premier"), QString());
        QCOMPARE(place(d, QStringLiteral("f.txt"), "second", 3), QString());
        QCOMPARE(lit(d + QStringLiteral("/f.txt")), QByteArray("second"));
        const reprise_poses r = regle(d);
        QCOMPARE(r.annulees, 1);
        QCOMPARE(r.exports_annules, QStringList{d + QStringLiteral("/f.txt")});
        QVERIFY(r.conserves.isEmpty());
        QCOMPARE(lit(d + QStringLiteral("/f.txt")), QByteArray("premier"));
        QCOMPARE(caches(d), QStringList());
    }

    // Files and folders of the user whose names look like the program's
    // work folders and temporary files, an hour old, beside, inside, above
    // and below the folder placed into: none is removed, renamed or changed,
    // by a placing, by a kill at any step and its settling, or by a look
    // into every folder with its sub-folders.
    void sosies_intacts()
    {
        QTemporaryDir racine;
        const QString home = racine.path() + QStringLiteral("/home");
        const QString d = home + QStringLiteral("/compta/export");
        QVERIFY(QDir().mkpath(d + QStringLiteral("/sous/plus_bas")));
        const QStringList dossiers{
            QStringLiteral(".images-backup"),
            QStringLiteral("compta/.images-photos"),
            QStringLiteral("compta/export/.images-scan24"),
            QStringLiteral("compta/export/sous/.images-abcdef"),
            QStringLiteral("compta/export/.talvane-export-0123456789abcdef0123456789abcdef"),
            QStringLiteral("compta/.talvane-export-1a2b3c4d5e"),
            QStringLiteral("compta/export/sous/.talvane-export-f00d"),
        };
        const QStringList fichiers_user{
            QStringLiteral("compta/.notes.ancien-cafe"),
            QStringLiteral("compta/.budget.xlsx.nouveau-2024"),
            QStringLiteral("compta/export/.f.txt.nouveau-1a2b"),
            QStringLiteral("compta/export/.f.txt.ancien-1a2b"),
            QStringLiteral("compta/export/sous/plus_bas/.g.txt.ancien-ff"),
            QStringLiteral(".profil.nouveau-abc"),
        };
        QStringList tous;
        for (const QString& n : dossiers) {
            QVERIFY(QDir().mkpath(home + u'/' + n));
            const QString dedans = n + QStringLiteral("/photo.jpg");
            QVERIFY(ecrit(home + u'/' + dedans, "données de l'utilisateur " + n.toUtf8()));
            QVERIFY(vieillit(home + u'/' + dedans));
            tous << dedans;
        }
        // A lookalike work folder holding what the program's own holds,
        // a journal naming the user's file included, but no mark of its own.
        QVERIFY(ecrit(home + QStringLiteral("/compta/export/.talvane-export-0123456789abcdef0123456789abcdef/journal"),
                      "TALVANE-POSE 2\nF\tx\tf.txt\t0\t1:2:3:4:f\t-\nFIN\n"));
        tous << QStringLiteral("compta/export/.talvane-export-0123456789abcdef0123456789abcdef/journal");
        for (const QString& n : fichiers_user) {
            QVERIFY(ecrit(home + u'/' + n, "fichier de l'utilisateur " + n.toUtf8()));
            QVERIFY(vieillit(home + u'/' + n));
            tous << n;
        }
        for (const QString& n : dossiers) {
            QVERIFY(vieillit(home + u'/' + n));
            tous << n;
        }
        const QMap<QString, QByteArray> avant = releve(home, tous);
        QVERIFY(!avant.values().contains("<absent>"));

        auto regarde_partout = [&] {
            for (const QString& x : {home, home + QStringLiteral("/compta"), d, d + QStringLiteral("/sous")}) {
                regle(x, true);
                regle(x, false);
            }
        };
        QCOMPARE(place(d, QStringLiteral("f.txt"), "premier"), QString());
        bool fini = false;
        for (int arret = 1; arret < 12 && !fini; ++arret) {
            const pid_t p = lance_pose(d, {{QStringLiteral("f.txt"), "second"}, {QStringLiteral("g.txt"), "autre"}},
                                       {"TALVANE_TEST_ARRET_POSE=" + QByteArray::number(arret)});
            int statut = 0;
            ::waitpid(p, &statut, 0);
            fini = !WIFSIGNALED(statut);
            QCOMPARE(releve(home, tous), avant);
            regarde_partout();
            QCOMPARE(releve(home, tous), avant);
            const QByteArray f = lit(d + QStringLiteral("/f.txt"));
            QVERIFY2(f == "premier" || f == "second", f.constData());
            QCOMPARE(caches(d), (QStringList{QStringLiteral(".f.txt.ancien-1a2b"), QStringLiteral(".f.txt.nouveau-1a2b"),
                                             QStringLiteral(".talvane-export-0123456789abcdef0123456789abcdef")}));
            QCOMPARE(lit(d + QStringLiteral("/g.txt")).isEmpty(), f == "premier");
            if (f == "premier")
                QVERIFY(!QFileInfo::exists(d + QStringLiteral("/g.txt")));
        }
        QVERIFY(fini);
        QCOMPARE(place(d + QStringLiteral("/sous/neuf/plus"), QStringLiteral("h.txt"), "neuf", 3), QString());
        regarde_partout();
        QCOMPARE(releve(home, tous), avant);
        // The folder above the new destination was made before the placing;
        // the destination itself went with the undoing.
        QVERIFY(!QFileInfo::exists(d + QStringLiteral("/sous/neuf/plus")));
        QCOMPARE(QDir(d + QStringLiteral("/sous/neuf")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList());
    }

    // Two placings into one folder: the first is stopped just after its
    // file took its place, the second runs to its end over it, then the
    // first is killed. Settling keeps the second's file; the first's earlier
    // file, which it kept, is left aside under a name of its own and named
    // (one line for that file, no "undone" besides); without an earlier
    // file nothing is removed and the export is named as replaced.
    void deux_poses_un_dossier_data()
    {
        QTest::addColumn<bool>("precedent");
        QTest::addColumn<bool>("par_la_suivante");
        QTest::addColumn<QByteArray>("de_b");
        QTest::newRow("earlier file, settled by a look") << true << false << QByteArray("de B");
        QTest::newRow("earlier file, settled by the next placing") << true << true << QByteArray("de B");
        QTest::newRow("first file, settled by a look") << false << false << QByteArray("de B");
        QTest::newRow("first file, settled by the next placing") << false << true << QByteArray("de B");
        // The second writes the very bytes of the first: only its time,
        // after the first's journal, tells its file from the first's.
        QTest::newRow("earlier file, same bytes, settled by a look") << true << false << QByteArray("de A");
        QTest::newRow("first file, same bytes, settled by a look") << false << false << QByteArray("de A");
    }
    void deux_poses_un_dossier()
    {
        QFETCH(bool, precedent);
        QFETCH(bool, par_la_suivante);
        QFETCH(QByteArray, de_b);
        QTemporaryDir racine;
        const QString d = racine.path();
        const QString f = d + QStringLiteral("/f.txt");
        if (precedent)
            QCOMPARE(place(d, QStringLiteral("f.txt"), "premier"), QString());
        // 1: files made, 2: journal written, 3: the file placed.
        const pid_t a = lance_pose(d, {{QStringLiteral("f.txt"), "de A"}}, {"TALVANE_TEST_PAUSE_POSE=3"});
        QVERIFY(arrete_a(a));
        QCOMPARE(lit(f), QByteArray("de A"));
        // The second placing leaves the first's work folder alone while its
        // process lives.
        QCOMPARE(place(d, QStringLiteral("f.txt"), de_b), QString());
        QCOMPARE(caches(d).size(), 1);
        QCOMPARE(lit(f), de_b);
        ::kill(a, SIGKILL);
        QCOMPARE(attend(a, true), QString());

        reprise_poses r;
        if (par_la_suivante) {
            QCOMPARE(place(d, QStringLiteral("g.txt"), "de C"), QString());
            QCOMPARE(lit(d + QStringLiteral("/g.txt")), QByteArray("de C"));
        } else {
            r = regle(d);
            QVERIFY2(r.erreurs.isEmpty(), qPrintable(r.erreurs.join(u'\n')));
            QCOMPARE(r.annulees, 0);
            QCOMPARE(r.exports_annules, QStringList());
            QCOMPARE(r.exports_remplaces, precedent ? QStringList() : QStringList{f});
        }
        QCOMPARE(lit(f), de_b);
        QCOMPARE(caches(d), QStringList());
        const QStringList gardes = conserves_dans(d);
        if (precedent) {
            QCOMPARE(gardes.size(), 1);
            QVERIFY2(gardes.first().startsWith(QStringLiteral("f (conservé ")) && gardes.first().endsWith(QStringLiteral(").txt")),
                     qPrintable(gardes.first()));
            QCOMPARE(lit(d + u'/' + gardes.first()), QByteArray("premier"));
            if (!par_la_suivante)
                QCOMPARE(r.conserves, QStringList{f + QStringLiteral(" : fichier précédent conservé sous ") + d + u'/' + gardes.first()});
        } else {
            QCOMPARE(gardes, QStringList());
            QVERIFY(r.conserves.isEmpty());
        }
    }

    // A new folder placed by a placing that is then stopped, a second
    // placing into that folder (a file of the same name and another one),
    // the first killed: its settling sees a later placing's file at one of
    // its names, so it removes nothing (a file of its bytes may be the
    // later one's): the second's files, the folder holding them and the
    // first's other file stay.
    void dossier_neuf_partage()
    {
        QTemporaryDir racine;
        const QString d = racine.path() + QStringLiteral("/neuf");
        const pid_t a = lance_pose(d, {{QStringLiteral("p.txt"), "page de A"}, {QStringLiteral("e.txt"), "export de A"}},
                                   {"TALVANE_TEST_PAUSE_POSE=3"});
        QVERIFY(arrete_a(a));
        QCOMPARE(lit(d + QStringLiteral("/e.txt")), QByteArray("export de A"));
        const pid_t b = lance_pose(d, {{QStringLiteral("e.txt"), "export de B"}, {QStringLiteral("q.txt"), "page de B"}});
        QCOMPARE(attend(b, false), QString());
        ::kill(a, SIGKILL);
        QCOMPARE(attend(a, true), QString());
        const reprise_poses r = regle(racine.path(), true);
        QVERIFY2(r.erreurs.isEmpty(), qPrintable(r.erreurs.join(u'\n')));
        QCOMPARE(r.annulees, 0);
        QCOMPARE(r.exports_remplaces, QStringList{d + QStringLiteral("/e.txt")});
        QCOMPARE(caches(racine.path()), QStringList());
        QCOMPARE(QDir(d).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("e.txt"), QStringLiteral("p.txt"), QStringLiteral("q.txt")}));
        QCOMPARE(lit(d + QStringLiteral("/q.txt")), QByteArray("page de B"));
        QCOMPARE(lit(d + QStringLiteral("/e.txt")), QByteArray("export de B"));
    }

    // A file put at the name by another program while the placing was
    // stopped after its journal: the placing never writes over it, fails,
    // and leaves the folder as the other program left it.
    void nom_pris_pendant_la_pose_data()
    {
        QTest::addColumn<bool>("precedent");
        QTest::addColumn<bool>("sans_lien");
        QTest::newRow("free name") << false << false;
        QTest::newRow("earlier file replaced") << true << false;
        QTest::newRow("earlier file replaced, no hard links") << true << true;
    }
    void nom_pris_pendant_la_pose()
    {
        QFETCH(bool, precedent);
        QFETCH(bool, sans_lien);
        QTemporaryDir racine;
        const QString d = racine.path();
        const QString f = d + QStringLiteral("/f.txt");
        if (precedent)
            QCOMPARE(place(d, QStringLiteral("f.txt"), "premier"), QString());
        QList<QByteArray> s{"TALVANE_TEST_PAUSE_POSE=2"};
        if (sans_lien)
            s << "TALVANE_TEST_SANS_LIEN_POSE=1";
        const pid_t a = lance_pose(d, {{QStringLiteral("g.txt"), "page"}, {QStringLiteral("f.txt"), "de A"}}, s);
        QVERIFY(arrete_a(a));
        // Another program's file, under a new inode.
        QVERIFY(ecrit(f + QStringLiteral(".autre"), "autre programme"));
        QCOMPARE(::rename(QFile::encodeName(f + QStringLiteral(".autre")).constData(), QFile::encodeName(f).constData()), 0);
        ::kill(a, SIGCONT);
        QCOMPARE(attend(a, false), QStringLiteral("placement refusé"));
        QCOMPARE(lit(f), QByteArray("autre programme"));
        QVERIFY(!QFileInfo::exists(d + QStringLiteral("/g.txt")));
        QCOMPARE(caches(d), QStringList());
        QCOMPARE(conserves_dans(d), QStringList());
    }

    // On a disk without second names (hard links), two files over earlier
    // ones, killed at each step: no name ever stands empty, and once
    // settled the folder holds the earlier pair or the new pair.
    void sans_second_nom()
    {
        QTemporaryDir racine;
        const QString d = racine.path();
        const pid_t p0 = lance_pose(d, {{QStringLiteral("p.txt"), "page 1"}, {QStringLiteral("e.txt"), "export 1"}});
        QCOMPARE(attend(p0, false), QString());
        QFile::setPermissions(d + QStringLiteral("/e.txt"), QFile::ReadOwner | QFile::WriteOwner);
        QStringList issues;
        bool fini = false;
        for (int arret = 1; arret < 12 && !fini; ++arret) {
            const pid_t p = lance_pose(d, {{QStringLiteral("p.txt"), "page 2"}, {QStringLiteral("e.txt"), "export 2"}},
                                       {"TALVANE_TEST_SANS_LIEN_POSE=1",
                                        "TALVANE_TEST_ARRET_POSE=" + QByteArray::number(arret)});
            int statut = 0;
            ::waitpid(p, &statut, 0);
            fini = !WIFSIGNALED(statut);
            QVERIFY(QFileInfo::exists(d + QStringLiteral("/p.txt")));
            QVERIFY(QFileInfo::exists(d + QStringLiteral("/e.txt")));
            const reprise_poses r = regle(d);
            QVERIFY2(r.erreurs.isEmpty(), qPrintable(r.erreurs.join(u'\n')));
            QVERIFY(r.conserves.isEmpty());
            QCOMPARE(caches(d), QStringList());
            const QByteArray page = lit(d + QStringLiteral("/p.txt"));
            const QByteArray e = lit(d + QStringLiteral("/e.txt"));
            QVERIFY2((page == "page 1" && e == "export 1") || (page == "page 2" && e == "export 2"),
                     qPrintable(QStringLiteral("step %1: %2 / %3").arg(arret).arg(page, e)));
            issues << (e == "export 1" ? QStringLiteral("earlier") : QStringLiteral("new"));
            // The earlier file put back keeps its permissions.
            struct stat st {};
            QCOMPARE(::stat(QFile::encodeName(d + QStringLiteral("/e.txt")).constData(), &st), 0);
            QCOMPARE(st.st_mode & 0777, 0600u);
            if (!fini) {
                const pid_t q = lance_pose(d, {{QStringLiteral("p.txt"), "page 1"}, {QStringLiteral("e.txt"), "export 1"}});
                QCOMPARE(attend(q, false), QString());
            }
        }
        QVERIFY(fini);
        QVERIFY2(issues.count(QStringLiteral("earlier")) >= 4, qPrintable(issues.join(u' ')));
        QVERIFY2(issues.count(QStringLiteral("new")) >= 2, qPrintable(issues.join(u' ')));
    }

    // A re-export killed at each step, then its folder seen through another
    // mount (copied away and back: every file under a new inode, hard links
    // between the names and the kept earlier files broken on a disk without
    // them): settling recognises the files by their bytes and leaves the
    // earlier set or the new set whole, with nothing set aside.
    void remonte_apres_coupure_data()
    {
        QTest::addColumn<bool>("sans_lien");
        QTest::addColumn<bool>("liens_gardes");
        QTest::newRow("hard links, copied with them") << false << true;
        QTest::newRow("hard links, copied without them") << false << false;
        QTest::newRow("no hard links") << true << false;
    }
    void remonte_apres_coupure()
    {
        QFETCH(bool, sans_lien);
        QFETCH(bool, liens_gardes);
        QStringList issues;
        bool fini = false;
        for (int arret = 1; arret < 14 && !fini; ++arret) {
            QTemporaryDir racine;
            const QString d = racine.path() + QStringLiteral("/export");
            QVERIFY(QDir().mkpath(d));
            const QString coupe = coupe_reexport(d, arret, sans_lien);
            fini = !coupe.isEmpty();
            const QString ailleurs = racine.path() + QStringLiteral("/ailleurs");
            QVERIFY(commande(QStringLiteral("cp"), {liens_gardes ? QStringLiteral("-a") : QStringLiteral("-rp"), d, ailleurs}));
            QVERIFY(QDir(d).removeRecursively());
            QVERIFY(QDir().rename(ailleurs, d));
            const reprise_poses r = regle(d);
            QVERIFY2(r.erreurs.isEmpty(), qPrintable(r.erreurs.join(u'\n')));
            QCOMPARE(r.conserves, QStringList());
            QCOMPARE(r.laisses, QStringList());
            QCOMPARE(caches(d), QStringList());
            const QString j = jeu(d);
            QVERIFY2(j == QLatin1String("earlier") || j == QLatin1String("new"), qPrintable(QStringLiteral("step %1: %2").arg(arret).arg(j)));
            QCOMPARE(QDir(d).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 3);
            issues << j;
        }
        QVERIFY(fini);
        // Undone until the last file was placed (files made, journal, each of
        // three files), finished after the end mark.
        QVERIFY2(issues.count(QStringLiteral("earlier")) >= 5, qPrintable(issues.join(u' ')));
        QVERIFY2(issues.count(QStringLiteral("new")) >= 2, qPrintable(issues.join(u' ')));
    }

    // The user's copy of the export folder (cp -a) and a hard-link snapshot
    // of it (cp -al, as backup tools make), each holding the cut placing:
    // settled there, neither changes in any byte, each is named once as a
    // copy; the original then settles, and the snapshot, whose files share
    // the original's, still holds what it held.
    void copies_laissees()
    {
        QTemporaryDir racine;
        const QString d = racine.path() + QStringLiteral("/export");
        QVERIFY(QDir().mkpath(d));
        QCOMPARE(coupe_reexport(d, 4), QString());  // one file placed, two to go
        const QString copie = racine.path() + QStringLiteral("/copie");
        const QString instantane = racine.path() + QStringLiteral("/instantane");
        QVERIFY(commande(QStringLiteral("cp"), {QStringLiteral("-a"), d, copie}));
        QVERIFY(commande(QStringLiteral("cp"), {QStringLiteral("-al"), d, instantane}));
        const QMap<QString, QByteArray> avant_copie = etat_complet(copie);
        const QMap<QString, QByteArray> avant_instantane = etat_complet(instantane);
        QVERIFY(avant_copie.size() > 6);
        const QStringList connus = travaux(d);  // the dossier recorded the placing's key
        for (const QString& c : {copie, instantane}) {
            for (bool sous : {false, true}) {
                const reprise_poses r = reprend_poses_interrompues(c, connus, sous);
                QVERIFY2(r.erreurs.isEmpty(), qPrintable(r.erreurs.join(u'\n')));
                QCOMPARE(r.annulees + r.terminees + r.nettoyes, 0);
                QCOMPARE(r.laisses, QStringList{c + u'/' + connus.first() + QStringLiteral(" (copie d'un autre dossier)")});
            }
        }
        QCOMPARE(etat_complet(copie), avant_copie);
        QCOMPARE(etat_complet(instantane), avant_instantane);

        const reprise_poses r = reprend_poses_interrompues(d, connus);
        QVERIFY2(r.erreurs.isEmpty(), qPrintable(r.erreurs.join(u'\n')));
        QCOMPARE(r.annulees, 1);
        QCOMPARE(jeu(d), QStringLiteral("earlier"));
        QCOMPARE(etat_complet(instantane), avant_instantane);
        QCOMPARE(etat_complet(copie), avant_copie);
    }

    // Work folders and journals forged through symbolic links: the kept
    // earlier files' folder, the placed folder, a placed name, the work
    // folder itself, a journal naming a path out of its folder. Nothing of
    // the user's outside is moved, removed or changed, the export folder is
    // left as it is, and the settling names what stopped it.
    void liens_jamais_suivis_data()
    {
        QTest::addColumn<QString>("cas");
        QTest::newRow("earlier files' folder a link") << QStringLiteral("anciens");
        QTest::newRow("placed folder a link") << QStringLiteral("sous-dossier");
        QTest::newRow("placed name a link") << QStringLiteral("nom");
        QTest::newRow("work folder a link") << QStringLiteral("travail");
        QTest::newRow("journal out of its folder") << QStringLiteral("hors");
        QTest::newRow("journal through a sub-folder") << QStringLiteral("chemin");
    }
    void liens_jamais_suivis()
    {
        QFETCH(QString, cas);
        QTemporaryDir racine;
        const QString d = racine.path() + QStringLiteral("/export");
        const QString victime = racine.path() + QStringLiteral("/home");
        QVERIFY(QDir().mkpath(d));
        QVERIFY(QDir().mkpath(victime));
        QVERIFY(ecrit(victime + QStringLiteral("/.profile"), "réglages de l'utilisateur"));
        QVERIFY(ecrit(victime + QStringLiteral("/0"), "page 1 bis"));
        QString attendu;
        if (cas == QLatin1String("sous-dossier")) {
            // A new folder placed whole, replaced by a link to the user's
            // folder holding a file of the placed file's bytes.
            QCOMPARE(place(d + QStringLiteral("/neuf"), QStringLiteral("0"), "page 1 bis", 3), QString());
            QVERIFY(QDir(d + QStringLiteral("/neuf")).removeRecursively());
            QVERIFY(QFile::link(victime, d + QStringLiteral("/neuf")));
            attendu = QStringLiteral("lien symbolique");
        } else {
            QCOMPARE(coupe_reexport(d, 3), QString());  // p1.txt placed
            const QString travail = d + u'/' + travaux(d).first();
            if (cas == QLatin1String("anciens")) {
                QVERIFY(QDir(travail + QStringLiteral("/anciens")).removeRecursively());
                QVERIFY(QFile::link(victime, travail + QStringLiteral("/anciens")));
                attendu = QStringLiteral("lien symbolique");
            } else if (cas == QLatin1String("nom")) {
                QVERIFY(QFile::remove(d + QStringLiteral("/p1.txt")));
                QVERIFY(ecrit(victime + QStringLiteral("/p1"), "page 1 bis"));
                QVERIFY(QFile::link(victime + QStringLiteral("/p1"), d + QStringLiteral("/p1.txt")));
                attendu = QStringLiteral("lien symbolique");
            } else if (cas == QLatin1String("travail")) {
                const QString ailleurs = victime + QStringLiteral("/travail");
                QVERIFY(QDir().rename(travail, ailleurs));
                QVERIFY(QFile::link(ailleurs, travail));
                attendu = QStringLiteral("(non reconnu)");
            } else {
                QVERIFY(reecrit_journal(d, [&](QList<QList<QByteArray>>& l) {
                    l[1][1] = cas == QLatin1String("hors") ? QByteArray("..%2Fhome%2F.profile") : QByteArray("sous%2Fp1.txt");
                }));
                attendu = QStringLiteral("journal illisible");
            }
        }
        const QMap<QString, QByteArray> avant = etat_complet(racine.path());
        const QStringList connus = travaux(d) + travaux(victime);
        reprise_poses r = reprend_poses_interrompues(d, connus, true);
        QCOMPARE(etat_complet(racine.path()), avant);
        const QString dit = (r.erreurs + r.laisses).join(u'\n');
        QVERIFY2(dit.contains(attendu), qPrintable(dit));
        QCOMPARE(r.annulees + r.terminees + r.nettoyes, 0);
        QCOMPARE(r.regles, QStringList());
        r = reprend_poses_interrompues(racine.path(), connus, true);
        QCOMPARE(etat_complet(racine.path()), avant);
        QCOMPARE(lit(victime + QStringLiteral("/.profile")), QByteArray("réglages de l'utilisateur"));
    }

    // Another user's work folder in a shared folder (made on another
    // workstation): left as it is, named as another user's.
    void travail_d_un_autre_utilisateur()
    {
        QTemporaryDir racine;
        const QString d = racine.path();
        QCOMPARE(coupe_reexport(d, 4), QString());
        const QString travail = d + u'/' + travaux(d).first();
        if (::geteuid() != 0)
            QSKIP("changing a folder's owner needs the root user");
        QVERIFY(commande(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("4242:4242"), travail}));
        QVERIFY(::chmod(QFile::encodeName(travail).constData(), 0700) == 0);
        const QMap<QString, QByteArray> avant = etat_complet(d);
        const reprise_poses r = regle(d);
        QCOMPARE(etat_complet(d), avant);
        QCOMPARE(r.laisses, QStringList{travail + QStringLiteral(" (d'un autre utilisateur)")});
        QVERIFY(r.erreurs.isEmpty());
        QCOMPARE(reprend_pose_interrompue(d, QFileInfo(travail).fileName()).laisses, r.laisses);
        QCOMPARE(etat_complet(d), avant);
    }

    // A cut placing on a disk mounted read-only: nothing is tried, the
    // work folder waits and is named with the reason; once the disk can be
    // written again it settles whole.
    void disque_en_lecture_seule()
    {
        QTemporaryDir racine;
        const QString d = racine.path() + QStringLiteral("/cle");
        QVERIFY(QDir().mkpath(d));
        QCOMPARE(coupe_reexport(d, 4), QString());
        const QMap<QString, QByteArray> avant = etat_complet(d);
        int tube[2];
        QCOMPARE(::pipe(tube), 0);
        const pid_t enfant = ::fork();
        if (enfant == 0) {
            ::close(tube[0]);
            const QByteArray c = QFile::encodeName(d);
            if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
                || ::mount(c.constData(), c.constData(), nullptr, MS_BIND, nullptr) != 0
                || ::mount(nullptr, c.constData(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
                ::_exit(77);
            const reprise_poses r = regle(d);
            const QByteArray dit = (r.en_attente.join(u'\n') + u'\t' + r.erreurs.join(u'\n')).toUtf8();
            (void)!::write(tube[1], dit.constData(), size_t(dit.size()));
            ::_exit(r.annulees + r.terminees + r.nettoyes == 0 ? 0 : 1);
        }
        ::close(tube[1]);
        QByteArray dit;
        char tampon[4096];
        for (ssize_t n; (n = ::read(tube[0], tampon, sizeof tampon)) > 0;)
            dit.append(tampon, n);
        ::close(tube[0]);
        int statut = 0;
        ::waitpid(enfant, &statut, 0);
        if (WIFEXITED(statut) && WEXITSTATUS(statut) == 77)
            QSKIP("no read-only mount can be made here");
        QVERIFY2(WIFEXITED(statut) && WEXITSTATUS(statut) == 0, dit.constData());
        const QString texte = QString::fromUtf8(dit);
        QVERIFY2(texte.startsWith(d + u'/' + travaux(d).first() + QStringLiteral(" : ")) && texte.contains(QStringLiteral("Read-only")),
                 qPrintable(texte));
        QVERIFY2(texte.endsWith(u'\t'), qPrintable(texte));  // no error besides
        QCOMPARE(etat_complet(d), avant);
        const reprise_poses r = regle(d);
        QCOMPARE(r.annulees, 1);
        QCOMPARE(jeu(d), QStringLiteral("earlier"));
    }

    // A damaged journal or mark, or a key the dossier never recorded:
    // nothing changes, the work folder stays, and it is named.
    void journal_ou_marque_abimes_data()
    {
        QTest::addColumn<QString>("cas");
        QTest::addColumn<QString>("dit");
        QTest::newRow("journal cut short") << QStringLiteral("journal court") << QStringLiteral("journal illisible");
        QTest::newRow("journal with a wrong print") << QStringLiteral("empreinte") << QStringLiteral("journal illisible");
        QTest::newRow("journal naming one name twice") << QStringLiteral("double") << QStringLiteral("journal illisible");
        QTest::newRow("mark cut short") << QStringLiteral("marque courte") << QStringLiteral("(non reconnu)");
        QTest::newRow("mark of another key") << QStringLiteral("autre cle") << QStringLiteral("(non reconnu)");
        QTest::newRow("key not recorded") << QStringLiteral("inconnue") << QStringLiteral("(non reconnu)");
    }
    void journal_ou_marque_abimes()
    {
        QFETCH(QString, cas);
        QFETCH(QString, dit);
        QTemporaryDir racine;
        const QString d = racine.path();
        QCOMPARE(coupe_reexport(d, 4), QString());
        QStringList connus = travaux(d);
        const QString travail = d + u'/' + connus.first();
        if (cas == QLatin1String("journal court")) {
            const QByteArray j = lit(travail + QStringLiteral("/journal"));
            QVERIFY(ecrit(travail + QStringLiteral("/journal"), j.left(j.size() - 10)));
        } else if (cas == QLatin1String("empreinte")) {
            QVERIFY(reecrit_journal(d, [](QList<QList<QByteArray>>& l) { l[1][3] = "10:abc"; }));
        } else if (cas == QLatin1String("double")) {
            QVERIFY(reecrit_journal(d, [](QList<QList<QByteArray>>& l) { l[2][1] = l[1][1]; }));
        } else if (cas == QLatin1String("marque courte")) {
            const QByteArray m = lit(travail + QStringLiteral("/marque"));
            QVERIFY(ecrit(travail + QStringLiteral("/marque"), m.left(m.size() / 2)));
        } else if (cas == QLatin1String("autre cle")) {
            QByteArray m = lit(travail + QStringLiteral("/marque"));
            m.replace(connus.first().mid(16).toLatin1(), QByteArray(32, 'a'));
            QVERIFY(ecrit(travail + QStringLiteral("/marque"), m));
        } else {
            connus.clear();
        }
        const QMap<QString, QByteArray> avant = etat_complet(d);
        const reprise_poses r = reprend_poses_interrompues(d, connus);
        QCOMPARE(etat_complet(d), avant);
        const QString texte = (r.erreurs + r.laisses).join(u'\n');
        QVERIFY2(texte.startsWith(travail) && texte.contains(dit) && !texte.contains(u'\n'), qPrintable(texte));
        QCOMPARE(r.regles, QStringList());
    }

    // An earlier version removed a finished placing's work folder in
    // directory order and was killed after its mark went: the dossier's
    // record of that folder settles it, a look without the record does not
    // touch an unmarked folder.
    void travail_sans_marque_regle_par_la_note()
    {
        QTemporaryDir racine;
        const QString d = racine.path();
        // 1 files made, 2 journal, 3-5 the three files, 6 end mark.
        QCOMPARE(coupe_reexport(d, 7), QString());
        const QString nom = travaux(d).first();
        QVERIFY(QFileInfo::exists(d + u'/' + nom + QStringLiteral("/termine")));
        QVERIFY(QFile::remove(d + u'/' + nom + QStringLiteral("/marque")));
        const QMap<QString, QByteArray> avant = etat_complet(d);
        QCOMPARE(regle(d).regles, QStringList());
        QCOMPARE(etat_complet(d), avant);
        const reprise_poses r = reprend_pose_interrompue(d, nom);
        QVERIFY2(r.erreurs.isEmpty(), qPrintable(r.erreurs.join(u'\n')));
        QCOMPARE(r.regles, QStringList{nom});
        QCOMPARE(r.exports_termines, QStringList{d + QStringLiteral("/e.txt")});
        QCOMPARE(caches(d), QStringList());
        QCOMPARE(jeu(d), QStringLiteral("new"));
    }

    // A symbolic link at a placing's name (the user's link to a copy kept
    // elsewhere): the placing is refused before anything is written, naming
    // the link and its target; both stay as they were.
    void lien_au_nom_refuse()
    {
        QTemporaryDir racine;
        const QString d = racine.path() + QStringLiteral("/export");
        QVERIFY(QDir().mkpath(d));
        const QString cible = racine.path() + QStringLiteral("/synchro.txt");
        QVERIFY(ecrit(cible, "copie synchronisée"));
        QVERIFY(QFile::link(cible, d + QStringLiteral("/f.txt")));
        chantier_pose c;
        QCOMPARE(c.ouvre(d), QString());
        int e = 0;
        const QString sous = c.sous_dossier(e);
        QVERIFY(ecrit(sous + QStringLiteral("/f.txt"), "nouveau"));
        c.ajoute(sous + QStringLiteral("/f.txt"), d + QStringLiteral("/f.txt"));
        const issue_ecriture p = c.pose();
        QVERIFY(!p.ecrit);
        QVERIFY2(p.erreur.contains(d + QStringLiteral("/f.txt est un lien symbolique vers ") + cible), qPrintable(p.erreur));
        QVERIFY(QFileInfo(d + QStringLiteral("/f.txt")).isSymLink());
        QCOMPARE(lit(cible), QByteArray("copie synchronisée"));
        QCOMPARE(caches(d), QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_pose_journal)
#include "tst_pose_journal.moc"

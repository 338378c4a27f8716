// The placing of files through a journal, cut by a crash, stopped while
// another placing ran, or on a disk without second names: what settling
// finds, what it puts back, and what it never touches.
#include "pose_journal.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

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
        QTest::newRow("earlier file, settled by a look") << true << false;
        QTest::newRow("earlier file, settled by the next placing") << true << true;
        QTest::newRow("first file, settled by a look") << false << false;
        QTest::newRow("first file, settled by the next placing") << false << true;
    }
    void deux_poses_un_dossier()
    {
        QFETCH(bool, precedent);
        QFETCH(bool, par_la_suivante);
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
        QCOMPARE(place(d, QStringLiteral("f.txt"), "de B"), QString());
        QCOMPARE(caches(d).size(), 1);
        QCOMPARE(lit(f), QByteArray("de B"));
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
        QCOMPARE(lit(f), QByteArray("de B"));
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
};

QTEST_GUILESS_MAIN(tst_pose_journal)
#include "tst_pose_journal.moc"

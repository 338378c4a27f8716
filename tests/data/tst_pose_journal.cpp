// The placing of files through a journal, cut by a crash: what the next
// placing into the same folder finds and settles.
#include "pose_journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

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

// Places `nom` holding `octets` into `dossier` in a child process (the
// placing's test switch is read once a process); with `arret` > 0 the child
// is killed at that step of its placing.
QString place(const QString& dossier, const QString& nom, const QByteArray& octets, int arret = 0)
{
    auto fait = [&]() -> bool {
        chantier_pose c;
        if (!c.ouvre(dossier).isEmpty())
            return false;
        int err = 0;
        const QString sous = c.sous_dossier(err);
        const QString f = sous + u'/' + nom;
        if (sous.isEmpty() || !ecrit(f, octets))
            return false;
        c.ajoute(f, dossier + u'/' + nom);
        return c.pose().ecrit;
    };
    const pid_t enfant = ::fork();
    if (enfant == 0) {
        if (arret > 0)
            ::setenv("TALVANE_TEST_ARRET_POSE", QByteArray::number(arret).constData(), 1);
        ::_exit(fait() ? 0 : 1);
    }
    int statut = 0;
    ::waitpid(enfant, &statut, 0);
    if (arret > 0)
        return WIFSIGNALED(statut) ? QString() : QStringLiteral("le placement n'a pas été coupé");
    return WIFEXITED(statut) && WEXITSTATUS(statut) == 0 ? QString() : QStringLiteral("placement refusé");
}

QStringList caches(const QString& dossier)
{
    QStringList r;
    for (const QString& n : QDir(dossier).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        if (nom_de_travail(n))
            r << n;
    return r;
}

}  // namespace

class tst_pose_journal : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // New folders two levels deep: the work folder stands in the nearest
    // folder that exists. A kill after the new folders took their place,
    // before the end mark, is settled by the next placing into them, never
    // later over that placing's file.
    void coupure_sous_dossiers_neufs()
    {
        QTemporaryDir racine;
        const QString a = racine.path() + QStringLiteral("/a");
        QVERIFY(QDir().mkpath(a));
        const QString cible = a + QStringLiteral("/b/c");
        // 1: files made, 2: journal written, 3: the folder "b" placed.
        QCOMPARE(place(cible, QStringLiteral("ancien.txt"), "coupé", 3), QString());
        QVERIFY(QFileInfo::exists(cible + QStringLiteral("/ancien.txt")));
        QCOMPARE(caches(a).size(), 1);

        QCOMPARE(place(cible, QStringLiteral("nouveau.txt"), "entier"), QString());
        QCOMPARE(caches(a), QStringList());
        QCOMPARE(lit(cible + QStringLiteral("/nouveau.txt")), QByteArray("entier"));
        // The cut placing was undone, not kept half.
        QVERIFY(!QFileInfo::exists(cible + QStringLiteral("/ancien.txt")));

        // A later look above finds nothing left to undo.
        const reprise_poses r = reprend_poses_interrompues(a);
        QCOMPARE(r.annulees, 0);
        QVERIFY(r.erreurs.isEmpty());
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
        const reprise_poses r = reprend_poses_interrompues(d);
        QCOMPARE(r.annulees, 1);
        QCOMPARE(lit(d + QStringLiteral("/f.txt")), QByteArray("premier"));
        QCOMPARE(caches(d), QStringList());
    }
};

QTEST_GUILESS_MAIN(tst_pose_journal)
#include "tst_pose_journal.moc"

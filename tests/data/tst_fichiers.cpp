// File and system functions.
#include "Utools_fichiers.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

// Compares the results of free functions on paths, file sizes, the user name, script text and
// document opening with fixed expectations. Several slots bear the name of the function they
// check, so the calls go through `::`; without it the name would resolve to the slot itself. Qt
// Test runs such a slot once for each row its `_data` partner adds. The cases that need files make
// them in a temporary folder of their own, so no slot depends on what another left behind.
class TstFichiers : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void chemin_et_fichier_data()
    {
        QTest::addColumn<QString>("dossier");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("chemin");
        QTest::newRow("final") << "/srv/scans/" << "a.pdf" << "/srv/scans/a.pdf";
        QTest::newRow("sans final") << "/srv/scans" << "a.pdf" << "/srv/scans/a.pdf";
        // A closing backslash counts as a separator already present, so no slash is added after
        // it.
        QTest::newRow("windows final") << "C:\\Scans\\" << "a.pdf" << "C:\\Scans\\a.pdf";
        // An empty folder still gets the slash: the result is at the root, not a relative name.
        QTest::newRow("dossier vide") << "" << "a.pdf" << "/a.pdf";
    }
    void chemin_et_fichier()
    {
        QFETCH(QString, dossier);
        QFETCH(QString, nom);
        QFETCH(QString, chemin);
        QCOMPARE(::chemin_et_fichier(dossier, nom), chemin);
    }

    void est_chemin_local_data()
    {
        QTest::addColumn<QString>("emplacement");
        QTest::addColumn<bool>("local");
        QTest::newRow("absolu") << "/srv/dossiers" << true;
        QTest::newRow("lecteur") << "C:\\Dossiers" << true;
        QTest::newRow("partage") << "\\\\serveur\\partage" << true;
        QTest::newRow("serveur") << "serveur-compta" << false;
        QTest::newRow("adresse") << "192.168.1.20" << false;
        // The drive letter needs a path behind it: `C:\Dossiers` is local, the bare `c:` is not.
        QTest::newRow("lecteur seul") << "c:" << false;
        QTest::newRow("vide") << "" << false;
    }
    void est_chemin_local()
    {
        QFETCH(QString, emplacement);
        QFETCH(bool, local);
        QCOMPARE(::est_chemin_local(emplacement), local);
    }

    void taille_fichier()
    {
        QTemporaryDir tmp;
        // A missing file gives 0, not a negative value or an error.
        QCOMPARE(::taille_fichier(tmp.path() + QStringLiteral("/absent.pdf")), qint64(0));
        QFile f(tmp.path() + QStringLiteral("/b.pdf"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(1234, 'x'));
        // Closing flushes QFile's buffer; before that, the 1234 bytes might not yet count in the
        // size on disk.
        f.close();
        QCOMPARE(::taille_fichier(f.fileName()), qint64(1234));
        // b.pdf is the one match for this pattern, so the case does not settle what several
        // matches would give.
        QCOMPARE(::taille_fichier(tmp.path() + QStringLiteral("/*.pdf")), qint64(1234));
        QCOMPARE(::taille_fichier(tmp.path() + QStringLiteral("/*.tif")), qint64(0));
    }

    void utilisateur_windows_is_never_empty()
    {
        const QString nom = ::utilisateur_windows();
        QVERIFY(!nom.isEmpty());
        QVERIFY(nom.size() <= 50);
    }

    void script_moteur_keeps_the_script()
    {
        const QString s = QStringLiteral("create table T (id int) ENGINE=InnoDB; -- INNVDB");
        QCOMPARE(::script_moteur(s), s);
        const QString t = QStringLiteral("create table t (id int) engine=InnoDB");
        QCOMPARE(::script_moteur(t), t);
    }

    void ouvre_document_refuses_programs()
    {
        QTemporaryDir tmp;
        QFile sh(tmp.path() + QStringLiteral("/x.sh"));
        QVERIFY(sh.open(QIODevice::WriteOnly));
        // If it is ever run, the script leaves a file named `ran`, which the last check looks for.
        sh.write("#!/bin/sh\ntouch " + tmp.path().toUtf8() + "/ran\n");
        sh.close();
        sh.setPermissions(sh.permissions() | QFileDevice::ExeOwner);
        QCOMPARE(::ouvre_document(nullptr, sh.fileName(), QString(), QString(), 1, false), 0);
        QFile desk(tmp.path() + QStringLiteral("/x.desktop"));
        QVERIFY(desk.open(QIODevice::WriteOnly));
        desk.close();
        QCOMPARE(::ouvre_document(nullptr, desk.fileName(), QString(), QString(), 1, false), 0);
        // 2 is the answer for a file that is not there, as opposed to 0 for a refused program; the
        // `file:` address below gets 2 as well.
        QCOMPARE(::ouvre_document(nullptr, tmp.path() + QStringLiteral("/absent.pdf"), QString(), QString(), 1, false), 2);
        QCOMPARE(::ouvre_document(nullptr, QStringLiteral("file:///bin/sh"), QString(), QString(), 1, false), 2);
        QVERIFY(!QFile::exists(tmp.path() + QStringLiteral("/ran")));
    }
};

QTEST_GUILESS_MAIN(TstFichiers)
#include "tst_fichiers.moc"

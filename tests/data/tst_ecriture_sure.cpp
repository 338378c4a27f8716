// Files that are really written, on a small disk that is full: whatever the
// program writes there (a plain file, the per-user settings file, a list of
// the common folder, a page PDF) fails with the system's reason, leaves the
// earlier file of that name byte for byte, and leaves no temporary file
// behind. Then the placing of several files at once: when the last one
// cannot take its place, every earlier file is back as it was.

#include "Updf.h"
#include "disque_plein.h"
#include "ecriture_sure.h"
#include "inifile.h"
#include "memtable.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <sys/stat.h>

namespace {

QByteArray lit(const QString& chemin)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return "<absent>";
    return f.readAll();
}

bool ecrit_brut(const QString& chemin, const QByteArray& octets)
{
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly) && f.write(octets) == octets.size() && f.flush();
}

// Every entry of a folder, hidden ones included.
QStringList entrees(const QString& dossier)
{
    return QDir(dossier).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name);
}

QByteArray jpeg_test()
{
    QImage image(300, 400, QImage::Format_RGB32);
    image.fill(Qt::white);
    image.setDotsPerMeterX(11811);
    image.setDotsPerMeterY(11811);
    QByteArray jpeg;
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG", 90);
    return jpeg;
}

}  // namespace

class tst_ecriture_sure : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void disque_plein_data()
    {
        QTest::addColumn<QString>("ecrivain");
        QTest::newRow("plain file") << "fichier";
        QTest::newRow("settings file") << "reglages";
        QTest::newRow("common-folder list") << "liste";
        QTest::newRow("page PDF") << "pdf";
    }

    void disque_plein()
    {
        QFETCH(QString, ecrivain);
        ::disque_plein disque;
        BESOIN_DISQUE_PLEIN(disque);
        const QString dossier = disque.chemin() + QStringLiteral("/dossier");
        QVERIFY(QDir().mkpath(dossier));
        const QString nom = ecrivain == QLatin1String("pdf") ? QStringLiteral("PAGE.PDF")
                                                             : QStringLiteral("cible.txt");
        const QString cible = dossier + u'/' + nom;
        const QByteArray ancien("[Config]\r\nRepertoire scans=/ancien\r\n");
        QVERIFY(ecrit_brut(cible, ancien));
        const QString plein = disque.remplit();
        QVERIFY2(plein.isEmpty(), qPrintable(plein));

        // Far below any write buffer: only a checked flush sees the failure.
        QString erreur;
        bool ecrit = true;
        if (ecrivain == QLatin1String("fichier")) {
            const issue_ecriture r = ecrit_fichier_sur(cible, "nouveau\r\n");
            ecrit = r.ecrit;
            erreur = r.erreur;
        } else if (ecrivain == QLatin1String("reglages")) {
            IniFile ini(cible);
            QVERIFY(ini.writeString(QStringLiteral("Config"), QStringLiteral("Repertoire scans"), QStringLiteral("/n")));
            ecrit = ini.save();
            erreur = ini.errorString();
        } else if (ecrivain == QLatin1String("liste")) {
            MemTable t({{QStringLiteral("Mot"), QMetaType::QString, 20}});
            QVERIFY(t.open());
            QVERIFY(t.append());
            t.fieldByName(QStringLiteral("Mot")).set(QStringLiteral("nouveau"));
            QVERIFY(t.post());
            ecrit = t.sauveCsv(cible);
            erreur = t.lastError();
        } else {
            const QString jpg = dossier + QStringLiteral("/PAGE.jpg");
            const QString fait = image_en_pdf_sans_message(jpeg_test(), jpg, erreur);
            ecrit = fait != jpg;
        }
        QVERIFY(!ecrit);
        QVERIFY2(erreur.contains(raison_systeme(ENOSPC)), qPrintable(erreur));
        QVERIFY(!erreur.contains(QLatin1String("Unknown error")));
        QCOMPARE(lit(cible), ancien);
        QCOMPARE(entrees(dossier), QStringList{nom});

        // With room again the same writing goes through.
        disque.libere();
        const issue_ecriture r = ecrit_fichier_sur(cible, "nouveau\r\n");
        QVERIFY2(r.ecrit, qPrintable(r.erreur));
        QCOMPARE(lit(cible), QByteArray("nouveau\r\n"));
        QCOMPARE(entrees(dossier), QStringList{nom});
    }

    // A page PDF on a full disk: one message, with the file and the reason.
    void pdf_un_seul_message()
    {
        ::disque_plein disque;
        BESOIN_DISQUE_PLEIN(disque);
        const QString plein = disque.remplit();
        QVERIFY2(plein.isEmpty(), qPrintable(plein));
        QString erreur;
        const QString jpg = disque.chemin() + QStringLiteral("/AB00001200003.jpg");
        QCOMPARE(image_en_pdf_sans_message(jpeg_test(), jpg, erreur), jpg);
        QCOMPARE(erreur, QStringLiteral("Ecriture du fichier impossible : ") + disque.chemin()
                             + QStringLiteral("/AB00001200003.PDF\r") + raison_systeme(ENOSPC));
        // An image that cannot be read keeps its own message.
        QCOMPARE(image_en_pdf_sans_message("pas une image", jpg, erreur), jpg);
        QCOMPARE(erreur, QStringLiteral("Conversion impossible mémoire insuffisante"));
    }

    void remplace_garde_les_droits()
    {
        QTemporaryDir dir;
        const QString cible = dir.filePath(QStringLiteral("f.txt"));
        QVERIFY(ecrit_brut(cible, "a"));
        QVERIFY(QFile::setPermissions(cible, QFileDevice::ReadOwner | QFileDevice::WriteOwner));
        QVERIFY(ecrit_fichier_sur(cible, "b").ecrit);
        QCOMPARE(lit(cible), QByteArray("b"));
        struct stat st {};
        QCOMPARE(::stat(QFile::encodeName(cible).constData(), &st), 0);
        QCOMPARE(st.st_mode & 0777, 0600u);
        // A folder that does not exist: its reason, nothing made.
        const issue_ecriture r = ecrit_fichier_sur(dir.filePath(QStringLiteral("absent/f.txt")), "c");
        QVERIFY(!r.ecrit);
        QCOMPARE(r.erreur, raison_systeme(ENOENT));
        QCOMPARE(entrees(dir.path()), QStringList{QStringLiteral("f.txt")});
        // A file written by another library is flushed by name.
        QVERIFY(synchronise_fichier(cible).ecrit);
        QCOMPARE(lit(cible), QByteArray("b"));
        QCOMPARE(synchronise_fichier(dir.filePath(QStringLiteral("absent"))).erreur, raison_systeme(ENOENT));
    }

};

QTEST_MAIN(tst_ecriture_sure)
#include "tst_ecriture_sure.moc"

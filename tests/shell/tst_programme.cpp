// The real program started headless: folder tree, start and end log lines,
// a clean close on a termination request.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

// Runs the built executable as a separate process and judges it from outside only, by its log, its
// exit status and the folders it leaves.
class TstProgramme : public QObject
{
    Q_OBJECT

    static QString lit(const QString& chemin)
    {
        // A file that cannot be opened reads as empty text, so the log can be polled before the
        // program has created it.
        QFile f(chemin);
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }

private Q_SLOTS:
    void starts_lays_out_folders_logs_and_closes_cleanly()
    {
        QTemporaryDir tmp;
        const QString app = QStringLiteral(TALVANE_APP_DIR);
        // Given without extension: the program adds ".log" itself.
        const QString log = tmp.path() + QStringLiteral("/runs/h");
        QDir().mkpath(tmp.path() + QStringLiteral("/runs"));
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Lets the program open its windows on a machine without a display.
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(app + QStringLiteral("/talvane"), {QStringLiteral("log=") + log, QStringLiteral("switch=inconnu")});
        QVERIFY2(p.waitForStarted(10000), qPrintable(p.errorString()));
        QTRY_VERIFY_WITH_TIMEOUT(lit(log + QStringLiteral(".log")).contains(QStringLiteral("Lancement TALVANE")), 20000);
        QTest::qWait(300);  // past the launch timer
        ::kill(p.processId(), SIGTERM);
        QVERIFY(p.waitForFinished(20000));
        // A process killed by an unhandled SIGTERM would count as crashed, so this proves the
        // program catches the signal and leaves by itself.
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);

        const QStringList lignes = lit(log + QStringLiteral(".log")).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
        QVERIFY(lignes.size() >= 3);
        // Eight digits, a blank, four digits and a blank make 14 characters, hence the mid(14)
        // below to reach the message.
        const QRegularExpression forme(QStringLiteral("^\\d{8} \\d{4} "));
        for (const QString& l : lignes)
            QVERIFY2(forme.match(l).hasMatch(), qPrintable(l));
        QVERIFY(lignes.first().mid(14).startsWith(QStringLiteral("Lancement TALVANE")));
        QVERIFY(lignes.at(lignes.size() - 2).mid(14).startsWith(QStringLiteral("Fermeture TALVANE")));
        QCOMPARE(lignes.last().size(), 14);  // the closing empty line: date, time and a blank

        // These folders are expected beside the executable, not in the temporary folder.
        for (const char* d : {"datas", "datas/releves", "datas/batch", "datas/dossiers", "datas/dossiers/scans",
                              "datas/commun", "datas/log", "sql"})
            QVERIFY2(QDir(app + QLatin1Char('/') + QLatin1String(d)).exists(), d);
        const QDate today = QDate::currentDate();
        QVERIFY(QDir(app + QStringLiteral("/datas/log/") + today.toString(QStringLiteral("yyyy/MM"))).exists());
    }
};

// No application window is created in the test process itself, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TstProgramme)
#include "tst_programme.moc"

// The ini-file unit of the per-user settings: keys with blanks kept as they
// are written, the usual reading rules, other sections kept, refused writes,
// encodings and the atomic save.
#include "inifile.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

class TstIniFile : public QObject
{
    Q_OBJECT
    QTemporaryDir tmp_;

    QString chemin(const QString& nom) const { return tmp_.filePath(nom); }

    static QByteArray lit(const QString& f)
    {
        QFile file(f);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void ecrit(const QString& f, const QByteArray& contenu)
    {
        QFile file(f);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(contenu);
    }

private Q_SLOTS:
    void keys_with_blanks_are_written_as_they_stand()
    {
        const QString f = chemin(QStringLiteral("localTALVANE.INI"));
        {
            IniFile ini(f);
            QVERIFY(ini.writeString("Config", "Adresse serveur", "192.168.1.20"));
            QVERIFY(ini.writeString("Config", "port serveur", "3307"));
            QVERIFY(ini.writeString("Config", "utilisateur serveur", "compta"));
            QVERIFY(ini.writeString("Config", "mdp serveur", "q2xP+/9Azw=="));
            QVERIFY(ini.writeString("Config", "Repertoire scans", "/srv/scans"));
            QVERIFY(ini.writeString("Parametres", "largeur imag export comptable", "420"));
            QVERIFY2(ini.save(), qPrintable(ini.errorString()));
        }
        QCOMPARE(lit(f), QByteArray("[Config]\n"
                                    "Adresse serveur=192.168.1.20\n"
                                    "port serveur=3307\n"
                                    "utilisateur serveur=compta\n"
                                    "mdp serveur=q2xP+/9Azw==\n"
                                    "Repertoire scans=/srv/scans\n"
                                    "\n"
                                    "[Parametres]\n"
                                    "largeur imag export comptable=420\n"));
        // What a reader of the other kind would have made of it: QSettings
        // escapes the blanks, so it could not have written this file.
        QSettings s(chemin(QStringLiteral("qsettings.ini")), QSettings::IniFormat);
        s.setValue(QStringLiteral("Config/Adresse serveur"), QStringLiteral("x"));
        s.sync();
        QVERIFY(!lit(chemin(QStringLiteral("qsettings.ini"))).contains("Adresse serveur="));

        const IniFile relu(f);
        QCOMPARE(relu.readString("Config", "mdp serveur"), QStringLiteral("q2xP+/9Azw=="));
        QCOMPARE(relu.readString("Parametres", "largeur imag export comptable"), QStringLiteral("420"));
        QCOMPARE(relu.keys("Config"), (QStringList{"Adresse serveur", "port serveur", "utilisateur serveur",
                                                   "mdp serveur", "Repertoire scans"}));
        QCOMPARE(relu.sections(), (QStringList{"Config", "Parametres"}));
    }

    void rewriting_keeps_every_other_line_in_place()
    {
        const QString f = chemin(QStringLiteral("garde.ini"));
        ecrit(f, "; settings of the workstation\r\n"
                 "[Parametres]\r\n"
                 "largeur imag export comptable=380\r\n"
                 "\r\n"
                 "[config]\r\n"
                 "adresse SERVEUR = ancien\r\n"
                 "autre cle=garde\r\n"
                 "\r\n"
                 "[Divers]\r\n"
                 "x=1\r\n");
        IniFile ini(f);
        QVERIFY(ini.writeString("Config", "Adresse serveur", "nouveau"));
        QVERIFY(ini.writeString("Config", "port serveur", "3306"));
        QVERIFY(ini.save());
        // Replaced in place, the missing key added at the end of its own
        // section (before the blank line), CR LF kept.
        QCOMPARE(lit(f), QByteArray("; settings of the workstation\r\n"
                                    "[Parametres]\r\n"
                                    "largeur imag export comptable=380\r\n"
                                    "\r\n"
                                    "[config]\r\n"
                                    "Adresse serveur=nouveau\r\n"
                                    "autre cle=garde\r\n"
                                    "port serveur=3306\r\n"
                                    "\r\n"
                                    "[Divers]\r\n"
                                    "x=1\r\n"));
    }

    void reading_rules_data()
    {
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("cle");
        QTest::addColumn<QString>("attendu");
        const QString absent = QStringLiteral("<absent>");
        QTest::newRow("names without regard to case") << QByteArray("[CONFIG]\nPORT Serveur=3307\n") << "Config"
                                                      << "port serveur" << "3307";
        QTest::newRow("blanks around name and value") << QByteArray("[Config]\n  port serveur   =   3307  \n")
                                                      << "Config" << "port serveur" << "3307";
        QTest::newRow("one pair of quotes removed") << QByteArray("[Config]\nk=\"  a b \"\n") << "Config" << "k"
                                                    << "  a b ";
        QTest::newRow("first occurrence wins") << QByteArray("[Config]\nk=1\nk=2\n[Config]\nk=3\n") << "Config"
                                               << "k" << "1";
        QTest::newRow("value may hold =") << QByteArray("[Config]\nmdp serveur=AbC==\n") << "Config"
                                          << "mdp serveur" << "AbC==";
        QTest::newRow("empty value") << QByteArray("[Config]\nAdresse serveur=\n") << "Config" << "Adresse serveur"
                                     << "";
        QTest::newRow("missing key gives the default") << QByteArray("[Config]\nk=1\n") << "Config" << "autre"
                                                       << absent;
        QTest::newRow("key of another section") << QByteArray("[A]\nk=1\n[Config]\n") << "Config" << "k" << absent;
        QTest::newRow("key before any section") << QByteArray("k=1\n[Config]\n") << "Config" << "k" << absent;
        QTest::newRow("comment lines ignored") << QByteArray("[Config]\n;k=1\n#k=2\nk=3\n") << "Config" << "k"
                                               << "3";
        QTest::newRow("byte-order mark skipped") << QByteArray("\xEF\xBB\xBF[Config]\nk=é\n") << "Config" << "k"
                                                 << "é";
        QTest::newRow("Windows-1252 file") << QByteArray("[Config]\nRepertoire scans=D:\\Sc\xE9nes\n") << "Config"
                                           << "Repertoire scans" << "D:\\Scénes";
        QTest::newRow("no final line end") << QByteArray("[Config]\r\nk=v") << "Config" << "k" << "v";
    }
    void reading_rules()
    {
        QFETCH(QByteArray, contenu);
        QFETCH(QString, section);
        QFETCH(QString, cle);
        const QString f = chemin(QStringLiteral("lecture.ini"));
        ecrit(f, contenu);
        const IniFile ini(f);
        QTEST(ini.readString(section, cle, QStringLiteral("<absent>")), "attendu");
    }

    void values_come_back_as_written_data()
    {
        QTest::addColumn<QString>("valeur");
        QTest::newRow("accents") << QStringLiteral("Société générale — été");
        QTest::newRow("leading and trailing blanks") << QStringLiteral("  /srv/scans  ");
        QTest::newRow("between quotes") << QStringLiteral("\"cité\"");
        QTest::newRow("one quote") << QStringLiteral("\"");
        QTest::newRow("empty") << QString();
        QTest::newRow("semicolon and hash inside") << QStringLiteral("a;b#c");
    }
    void values_come_back_as_written()
    {
        QFETCH(QString, valeur);
        const QString f = chemin(QStringLiteral("aller_retour.ini"));
        QFile::remove(f);
        {
            IniFile ini(f);
            QVERIFY(ini.writeString("Config", "Repertoire scans", valeur));
            QVERIFY(ini.save());
        }
        QCOMPARE(IniFile(f).readString("Config", "Repertoire scans", "<absent>"), valeur);
        QVERIFY(lit(f).contains(valeur.toUtf8()));  // UTF-8 on disk
    }

    void writes_that_would_break_the_file_are_refused_data()
    {
        QTest::addColumn<QString>("section");
        QTest::addColumn<QString>("cle");
        QTest::addColumn<QString>("valeur");
        QTest::newRow("line break in a value")
            << "Config" << "Adresse serveur" << "x\r\nmdp serveur=injecté";
        QTest::newRow("line feed in a value") << "Config" << "Adresse serveur" << "x\n[Autre]";
        QTest::newRow("= in a key") << "Config" << "a=b" << "1";
        QTest::newRow("key that opens a section") << "Config" << "[x" << "1";
        QTest::newRow("comment key") << "Config" << ";x" << "1";
        QTest::newRow("empty key") << "Config" << "  " << "1";
        QTest::newRow("empty section") << "" << "k" << "1";
        QTest::newRow("] in a section") << "Con]fig" << "k" << "1";
    }
    void writes_that_would_break_the_file_are_refused()
    {
        QFETCH(QString, section);
        QFETCH(QString, cle);
        QFETCH(QString, valeur);
        const QString f = chemin(QStringLiteral("refus.ini"));
        ecrit(f, "[Config]\nAdresse serveur=srv\n");
        IniFile ini(f);
        QVERIFY(!ini.writeString(section, cle, valeur));
        QVERIFY(ini.save());
        QCOMPARE(lit(f), QByteArray("[Config]\nAdresse serveur=srv\n"));
    }

    void remove_key()
    {
        const QString f = chemin(QStringLiteral("retrait.ini"));
        ecrit(f, "[Config]\nk=1\nautre=2\nK=3\n");
        IniFile ini(f);
        QVERIFY(ini.removeKey("config", "k"));
        QVERIFY(!ini.removeKey("config", "k"));
        QVERIFY(!ini.hasKey("Config", "k"));
        QCOMPARE(ini.text(), QStringLiteral("[Config]\nautre=2\n"));
    }

    void a_failed_save_leaves_the_file_whole()
    {
        // The target is a folder: nothing can be written over it.
        const QString dossier = chemin(QStringLiteral("est_un_dossier.ini"));
        QVERIFY(QDir().mkpath(dossier));
        IniFile ini(dossier);
        QVERIFY(!ini.readable());
        QVERIFY(ini.writeString("Config", "k", "v"));
        QVERIFY(!ini.save());
        QVERIFY(!ini.errorString().isEmpty());
        QVERIFY(QFileInfo(dossier).isDir());

        // A folder that does not exist.
        IniFile absent(chemin(QStringLiteral("nulle/part/x.ini")));
        QVERIFY(absent.readable());
        QVERIFY(absent.writeString("Config", "k", "v"));
        QVERIFY(!absent.save());
        QVERIFY(!QFile::exists(chemin(QStringLiteral("nulle/part/x.ini"))));

        // The save goes through a temporary file renamed over the target:
        // no temporary file is left beside it and the old content is whole
        // until the rename.
        const QString f = chemin(QStringLiteral("atomique.ini"));
        ecrit(f, "[Config]\nk=ancien\n");
        IniFile ok(f);
        QVERIFY(ok.writeString("Config", "k", "nouveau"));
        QCOMPARE(lit(f), QByteArray("[Config]\nk=ancien\n"));  // nothing written before save()
        QVERIFY(ok.save());
        QCOMPARE(lit(f), QByteArray("[Config]\nk=nouveau\n"));
        const QStringList restes =
            QDir(tmp_.path()).entryList({QStringLiteral("atomique.ini*")}, QDir::Files | QDir::Hidden);
        QCOMPARE(restes, QStringList{QStringLiteral("atomique.ini")});
    }
};

QTEST_GUILESS_MAIN(TstIniFile)
#include "tst_inifile.moc"

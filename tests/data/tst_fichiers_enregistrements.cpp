// The fixed-record file layer: opening, record count, reads, the report file
// and the exception of every failure, and that the files are never written.
#include "cp1252.h"
#include "fichiers_enregistrements.h"
#include "import_plan_pelvoro.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <optional>

namespace {

// A record file of `nombre` records of `taille` bytes whose header states
// `taille_entete` as record size and `nombre_entete` as count; record n (n
// >= 1) is filled with the byte n % 251. `reste` extra bytes end the file.
QByteArray fichier(int taille, int nombre, int taille_entete, int nombre_entete, int reste = 0)
{
    QByteArray octets;
    QByteArray entete(taille, '\0');
    // Recognisable filler for bytes 0 to 11; the reading test expects 0xA0 back as the first
    // header byte.
    for (int i = 0; i < 12; ++i)
        entete[i] = char(0xA0 + i);  // the producer's words
    // Stores the value low byte first: 1078 is 0x0436 and becomes 36 04 00 00.
    auto ecrit32 = [&entete](int position, qint32 v) {
        for (int i = 0; i < 4; ++i)
            entete[position + i] = char((quint32(v) >> (8 * i)) & 0xff);
    };
    // The count takes bytes 12 to 15 and the record size bytes 16 to 19, so `taille` must be at
    // least 20 for the header to fit.
    ecrit32(12, nombre_entete);
    ecrit32(16, taille_entete);
    octets += entete.left(taille);
    // Record 0 is the header and `nombre` includes it: fichier(1078, 5, ...) gives the header and
    // four data records, 5390 bytes, with record n starting at n * 1078.
    for (int n = 1; n < nombre; ++n)
        octets += QByteArray(taille, char(n % 251));
    octets += QByteArray(reste, 'x');
    return octets;
}

// Returns the path, or an empty string if the file could not be opened or took fewer bytes. The
// QFile is closed as the function returns, so its buffer is flushed before the caller uses the
// path.
QString ecrit(const QTemporaryDir& dir, const QString& nom, const QByteArray& contenu)
{
    const QString chemin = dir.filePath(nom);
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(contenu) != contenu.size())
        return QString();
    return chemin;
}

// An unreadable file gives an empty array, which cannot equal a real 32-byte digest.
QByteArray empreinte(const QString& chemin)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256);
}

// Without a report the result is a single marker line, so a failed comparison shows plainly that
// the file was missing.
QStringList rapport(const QTemporaryDir& dir)
{
    QFile f(dir.filePath(QStringLiteral("DBIOERR.OR")));
    if (!f.open(QIODevice::ReadOnly))
        return {QStringLiteral("<pas de rapport>")};
    QString texte = depuis_cp1252(f.readAll());
    // The last line end would otherwise add an empty entry to the split, and a six-line report
    // would count as seven. Blank lines inside the report are kept, so positions in the list match
    // lines in the file.
    if (texte.endsWith(QStringLiteral("\r\n")))
        texte.chop(2);
    return texte.split(QStringLiteral("\r\n"));
}

// A 48-bit real written from its definition.
QByteArray reel48_octets(double v)
{
    QByteArray o(6, '\0');
    if (v == 0)
        return o;
    int e = 0;
    const double m = std::frexp(std::fabs(v), &e);  // 0.5 <= m < 1
    // The leading 1 is implied and not stored. For 2.5, frexp gives m = 0.625 and e = 2; m * 2 - 1
    // is 0.25, stored as 0.25 * 2^39, and the exponent byte becomes 2 - 1 + 129 = 130.
    const quint64 mantisse = quint64(std::llround((m * 2 - 1) * std::ldexp(1.0, 39)));
    o[0] = char(e - 1 + 129);
    // Low byte first. A mantissa below 2^39 leaves the top bit of byte 5 free for the sign set
    // below.
    for (int i = 1; i <= 5; ++i)
        o[i] = char((mantisse >> (8 * (i - 1))) & 0xff);
    if (v < 0)
        o[5] = char(quint8(o[5]) | 0x80);
    return o;
}

} // namespace

// The layer under test keeps its open flag, its last error code and its report folder outside the
// fichier_enreg object, so the tests share them and rely on init() for a known start. They also
// share one temporary folder, where writing a name again replaces the earlier file. Digests taken
// before and after a call show that the record file kept its bytes.
class TstFichiersEnregistrements : public QObject
{
    Q_OBJECT
    QTemporaryDir dir_;

private Q_SLOTS:
    // Qt Test calls this before each test function and again before each data row. It undoes a
    // report folder changed by an earlier test and removes the old report, so a check on the
    // report sees only what the current run wrote.
    void init()
    {
        init_fichiers_enreg();
        repertoire_rapport_enreg(dir_.path());
        QFile::remove(dir_.filePath(QStringLiteral("DBIOERR.OR")));
    }

    void opens_counts_and_reads_without_writing()
    {
        const QString chemin = ecrit(dir_, QStringLiteral("00A241FI.D8T"), fichier(1078, 5, 1078, 5));
        QVERIFY(!chemin.isEmpty());
        const QByteArray avant = empreinte(chemin);
        // Taken before the opening, since a rewrite with identical bytes would leave the digest
        // unchanged.
        const QDateTime modifie = QFileInfo(chemin).lastModified();
        fichier_enreg f;
        QVERIFY(ouvre_fichier_enreg(f, chemin, 1078));
        QVERIFY(fichier_enreg_ouvert);
        QCOMPARE(code_erreur_enreg, quint16(0));
        // The header counts as a record: 5 here means that records 1 to 4 hold data.
        QCOMPARE(nombre_enreg(f), 5);
        QCOMPARE(nombre_enreg_entete(f), 5);
        QCOMPARE(f.taille, 1078);
        // Only the meaningful start of record 0 is kept: 12 filler bytes and two 32-bit numbers.
        QCOMPARE(f.entete.size(), 20);
        QCOMPARE(quint8(f.entete.at(0)), quint8(0xA0));
        QVERIFY(f.handle >= 0);
        QByteArray enreg;
        // Starts after the header record; below 251 the fill byte is simply n.
        for (int n = 1; n < 5; ++n) {
            QVERIFY(lit_enreg(f, n, enreg));
            QCOMPARE(enreg, QByteArray(1078, char(n)));
        }
        QVERIFY(ferme_fichier_enreg(f));
        QCOMPARE(f.handle, -1);
        // The file belongs to the other program: not a byte changed.
        QCOMPARE(empreinte(chemin), avant);
        QCOMPARE(QFileInfo(chemin).lastModified(), modifie);
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("DBIOERR.OR"))));
    }

    void record_size_is_brought_into_its_bounds_data()
    {
        QTest::addColumn<int>("demandee");
        QTest::addColumn<int>("utilisee");
        // Sizes are held between 20, the length of the header fields, and 4096.
        QTest::newRow("10 -> 20") << 10 << 20;
        QTest::newRow("5000 -> 4096") << 5000 << 4096;
        QTest::newRow("1078") << 1078 << 1078;
    }
    void record_size_is_brought_into_its_bounds()
    {
        QFETCH(int, demandee);
        QFETCH(int, utilisee);
        // The file is built with the size after bounding, not the one asked for; a header stating
        // another size would make the opening raise error 1003.
        const QString chemin = ecrit(dir_, QStringLiteral("bornes.dat"), fichier(utilisee, 3, utilisee, 3));
        fichier_enreg f;
        QVERIFY(ouvre_fichier_enreg(f, chemin, demandee));
        QCOMPARE(f.taille, utilisee);
        QCOMPARE(nombre_enreg(f), 3);
        QByteArray enreg;
        QVERIFY(lit_enreg(f, 2, enreg));
        QCOMPARE(enreg.size(), utilisee);
        ferme_fichier_enreg(f);
    }

    void a_partial_last_record_is_not_counted()
    {
        const QString chemin = ecrit(dir_, QStringLiteral("partiel.dat"), fichier(100, 4, 100, 4, 37));
        fichier_enreg f;
        QVERIFY(ouvre_fichier_enreg(f, chemin, 100));
        QCOMPARE(nombre_enreg(f), 4);
        // The raw length keeps the tail, 4 * 100 + 37 = 437, while the count is the whole part of
        // 437 / 100.
        QCOMPARE(f.taille_fichier, qint64(437));
        ferme_fichier_enreg(f);
    }

    void a_missing_file_only_clears_the_flag()
    {
        fichier_enreg f;
        // The call returns true even though nothing was opened, so a caller has to look at
        // fichier_enreg_ouvert. A missing file raises no exception and writes no report.
        QVERIFY(ouvre_fichier_enreg(f, dir_.filePath(QStringLiteral("absent.D8T")), 1078));
        QVERIFY(!fichier_enreg_ouvert);
        QCOMPARE(f.handle, -1);
        QCOMPARE(code_erreur_enreg, quint16(2));
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("DBIOERR.OR"))));
        // A folder is no record file either.
        QVERIFY(ouvre_fichier_enreg(f, dir_.path(), 1078));
        QVERIFY(!fichier_enreg_ouvert);
        // The next opening clears the code; the reset sets the flag back.
        const QString present = ecrit(dir_, QStringLiteral("present.dat"), fichier(1078, 2, 1078, 2));
        QVERIFY(ouvre_fichier_enreg(f, present, 1078));
        QCOMPARE(code_erreur_enreg, quint16(0));
        ferme_fichier_enreg(f);
        // Fails once more so that the flag is down and the code is not 0; after the successful
        // opening the reset would have nothing to change.
        QVERIFY(ouvre_fichier_enreg(f, dir_.filePath(QStringLiteral("absent.D8T")), 1078));
        init_fichiers_enreg();
        QVERIFY(fichier_enreg_ouvert);
        QCOMPARE(code_erreur_enreg, quint16(0));
    }

    void failures_are_reported_and_raised_data()
    {
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<int>("lu");  // record read after opening, -1: none
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<int>("enreg");
        // The header says 1000 while the opening asks for 1078.
        QTest::newRow("taille différente") << fichier(1078, 3, 1000, 3) << -1 << 1003
                                           << QStringLiteral("Fichier de données crée avec une taille d'enreg. différente") << 0;
        // The 20 header bytes are present, yet the opening fails because 600 bytes do not make a
        // whole first record.
        QTest::newRow("entête incomplète") << fichier(1078, 1, 1078, 1).left(600) << -1 << 91
                                           << QStringLiteral("Erreur de lecture du fichier") << 0;
        // Three records are numbered 0 to 2, so record 3 would start at byte 3234, exactly the end
        // of the file.
        QTest::newRow("lecture après la fin") << fichier(1078, 3, 1078, 3) << 3 << 91
                                              << QStringLiteral("Erreur de lecture du fichier") << 3;
        // The header announces a fourth record, but only 500 of its 1078 bytes exist; a short read
        // is an error and not a shorter record.
        QTest::newRow("dernier enregistrement coupé") << fichier(1078, 3, 1078, 4, 500) << 3 << 91
                                                      << QStringLiteral("Erreur de lecture du fichier") << 3;
        // Any negative number but -1 would do, since -1 in this column means that nothing is read.
        QTest::newRow("numéro négatif") << fichier(1078, 3, 1078, 3) << -5 << 90
                                        << QStringLiteral("Erreur de positionnement dans le fichier") << -5;
    }
    void failures_are_reported_and_raised()
    {
        QFETCH(QByteArray, contenu);
        QFETCH(int, lu);
        QFETCH(int, code);
        QFETCH(QString, texte);
        QFETCH(int, enreg);
        const QString chemin = ecrit(dir_, QStringLiteral("02A241FI.D8T"), contenu);
        const QByteArray avant = empreinte(chemin);
        fichier_enreg f;
        QString message;
        int code_leve = 0;
        // The error may come from the opening or from the read, depending on the row. If neither
        // raises, code_leve stays 0 and the comparison below fails.
        try {
            ouvre_fichier_enreg(f, chemin, 1078);
            if (lu != -1) {
                QByteArray tampon;
                lit_enreg(f, lu, tampon);
            }
        } catch (const erreur_fichier_enreg& e) {
            message = e.message();
            code_leve = e.code();
        }
        QCOMPARE(code_leve, code);
        // The path appears whole only while "Fichier " and the path together fit in 79 characters;
        // a much longer temporary folder would be cut in the message.
        QCOMPARE(message, QStringLiteral("Erreur ") + QString::number(code) + QLatin1Char(' ') + texte
                              + QStringLiteral("  Fichier ") + chemin);
        const QStringList lignes = rapport(dir_);
        // Heading, blank, error, blank, file, record number: the positions used below depend on
        // this order.
        QCOMPARE(lignes.size(), 6);
        QVERIFY2(lignes.at(0).startsWith(QStringLiteral("Erreur d'E/S survenue …   H ")), qPrintable(lignes.at(0)));
        QVERIFY2(lignes.at(0).endsWith(QStringLiteral(" le ") + QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"))),
                 qPrintable(lignes.at(0)));
        QCOMPARE(lignes.at(1), QString());
        QCOMPARE(lignes.at(2), QStringLiteral("Erreur ") + QString::number(code) + QLatin1Char(' ') + texte);
        QCOMPARE(lignes.at(3), QString());
        QCOMPARE(lignes.at(4), QStringLiteral("Fichier: ") + chemin);
        // An error during the opening is reported with record number 0.
        QCOMPARE(lignes.at(5), QStringLiteral("Enreg. : ") + QString::number(enreg));
        // The exception leaves the file open for the caller to close.
        QVERIFY(f.handle >= 0);
        ferme_fichier_enreg(f);
        QCOMPARE(empreinte(chemin), avant);
    }

    void a_write_is_refused()
    {
        const QString chemin = ecrit(dir_, QStringLiteral("lecture.dat"), fichier(1078, 2, 1078, 2));
        const QByteArray avant = empreinte(chemin);
        fichier_enreg f;
        ouvre_fichier_enreg(f, chemin, 1078);
        QVERIFY_THROWS_EXCEPTION(erreur_fichier_enreg, ecrit_enreg(f, 1, QByteArray(1078, 'z')));
        // value() gives an empty string if the report is too short, so the test fails on the
        // comparison instead of on an index out of range.
        QCOMPARE(rapport(dir_).value(2), QStringLiteral("Erreur 105 Fichier non ouvert en écriture"));
        ferme_fichier_enreg(f);
        QCOMPARE(empreinte(chemin), avant);
    }

    void a_report_that_cannot_be_written_still_raises()
    {
        repertoire_rapport_enreg(dir_.filePath(QStringLiteral("absent/ailleurs")));
        // A stated size of 512 against the 1078 asked for provokes the error whose report has
        // nowhere to go.
        const QString chemin = ecrit(dir_, QStringLiteral("mauvais.dat"), fichier(1078, 2, 512, 2));
        fichier_enreg f;
        QVERIFY_THROWS_EXCEPTION(erreur_fichier_enreg, ouvre_fichier_enreg(f, chemin, 1078));
        QVERIFY(!QFile::exists(dir_.filePath(QStringLiteral("absent/ailleurs/DBIOERR.OR"))));
        ferme_fichier_enreg(f);
    }

    void the_report_without_a_name_and_long_names()
    {
        // The message raised; nothing when the call raises nothing.
        auto message_leve = [](const QString& nom, int enreg) -> std::optional<QString> {
            try {
                erreur_fichier(nom, enreg);
            } catch (const erreur_fichier_enreg& e) {
                return e.message();
            }
            return std::nullopt;
        };
        // erreur_fichier takes no code as argument; it reads this shared variable, which must be
        // set before each call.
        code_erreur_enreg = 4;
        const std::optional<QString> sans_nom = message_leve(QString(), 7);
        QVERIFY(sans_nom.has_value());
        QCOMPARE(*sans_nom, QStringLiteral("Erreur 4 Trop de fichiers ouverts  Fichier "));
        // Two lines fewer than with a name, even though record number 7 was given.
        QCOMPARE(rapport(dir_).size(), 4);
        // Each half of the message holds at most 79 characters.
        const QString long_nom = QStringLiteral("/") + QString(120, QLatin1Char('n'));
        code_erreur_enreg = 91;
        const std::optional<QString> long_message = message_leve(long_nom, 1);
        QVERIFY(long_message.has_value());
        // "Fichier " takes 8 of the 79 characters, so 71 of the 121 in the name remain. The
        // report, checked next, keeps the whole name.
        QCOMPARE(*long_message, QStringLiteral("Erreur 91 Erreur de lecture du fichier  ")
                                    + (QStringLiteral("Fichier ") + long_nom).left(79));
        // Index 4 holds the file line of the second report, so a new report replaces the old one;
        // if appended, its heading would be found here after the four earlier lines.
        QCOMPARE(rapport(dir_).value(4), QStringLiteral("Fichier: ") + long_nom);
    }

    void error_texts_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("texte");
        QTest::newRow("2") << 2 << QStringLiteral("Fichier introuvable");
        QTest::newRow("5") << 5 << QStringLiteral("Accès fichier refusé");
        QTest::newRow("92") << 92 << QStringLiteral("Erreur d'écriture dans le fichier");
        QTest::newRow("204") << 204 << QStringLiteral("Opération pointeur invalide");
        QTest::newRow("1004") << 1004 << QStringLiteral("Fichier index crée avec une taille de clé ou de page différente");
        // A code without a text of its own gives this word, and so does 0, the value for no error.
        QTest::newRow("7") << 7 << QStringLiteral("Inconnue");
        QTest::newRow("0") << 0 << QStringLiteral("Inconnue");
    }
    void error_texts()
    {
        QFETCH(int, code);
        QFETCH(QString, texte);
        QCOMPARE(texte_erreur_fichier(code), texte);
    }

    void real48_values_data()
    {
        QTest::addColumn<double>("valeur");
        QTest::newRow("0") << 0.0;
        QTest::newRow("1") << 1.0;
        QTest::newRow("-1") << -1.0;
        QTest::newRow("0.5") << 0.5;
        QTest::newRow("1234.56") << 1234.56;
        QTest::newRow("-98765.43") << -98765.43;
        QTest::newRow("0.001") << 0.001;
    }
    void real48_values()
    {
        QFETCH(double, valeur);
        const QByteArray o = reel48_octets(valeur);
        // The tolerance is relative because a 39-bit mantissa rounds most decimal fractions, by
        // about 1e-12 of the value at most. For 0 it shrinks to nothing, so zero must come back
        // exactly.
        QVERIFY(std::fabs(reel48(o.constData()) - valeur) <= std::fabs(valeur) * 1e-11);
    }

    // Uses bytes written out by hand: the round trip above would not notice the same mistake made
    // in both reel48_octets and reel48.
    void real48_layout()
    {
        // 1.0: exponent 129, empty mantissa; -2.5: exponent 130, mantissa
        // 0.25 * 2^39 (top bits of byte 5), sign bit set.
        const char un[6] = {char(129), 0, 0, 0, 0, 0};
        QCOMPARE(reel48(un), 1.0);
        const char moins[6] = {char(130), 0, 0, 0, 0, char(0x80 | 0x20)};
        QCOMPARE(reel48(moins), -2.5);
        // An exponent byte of 0 means zero whatever the other five bytes hold.
        const char zero[6] = {0, 1, 2, 3, 4, 5};
        QCOMPARE(reel48(zero), 0.0);
    }
};

QTEST_GUILESS_MAIN(TstFichiersEnregistrements)
#include "tst_fichiers_enregistrements.moc"

// The thirteen layouts written from one dossier as the export dialog writes
// them (its default names, the sub-folder of the export time, the chart and
// the page images read from the dossier), each into its own folder, and the
// files read back by a structural check written from the record layouts
// alone: record lengths and field counts, fixed texts, dates, amounts, the
// balance of every piece, the accounts of the entries against the account
// records and the chart file, every page file a record names there with the
// pages of its document. On a dossier file and on a server dossier. The
// check itself is shown to catch the faults it looks for.

#include "controle_export.h"
#include "dossier_export.h"
#include "images_export_pdf.h"
#include "lance_export.h"

#include <QDir>
#include <QFile>
#include <QTest>

using namespace pages_test;

namespace {

const QDateTime heure(QDate(2024, 4, 2), QTime(9, 5, 7));

// Writes every layout of the dossier into `sortie`/NN; the failures.
QStringList exporte_tout(Dossier& d, const dossier_export::jeu& j, const QString& sortie)
{
    QStringList echecs;
    for (int index = 0; index < nombre_formats_export(); ++index) {
        // The export folder exists (the dialog makes it); sub-folders are the writers' own.
        const QString dossier = dossier_export::dossier_format(sortie, index);
        QDir().mkpath(dossier);
        contexte_export ctx = j.ctx;
        ctx.fichier = nom_fichier_export(index, dossier, dossier_export::nom_base(), heure, ctx.societe);
        const issue_export r = lance_export_dossier(index, j.table, ctx, d.db());
        if (!r.reussi || r.nbl != j.table.size())
            echecs << QStringLiteral("%1: %2").arg(index).arg(r.message);
    }
    return echecs;
}

// The one file of a folder and its sub-folders whose name ends with `fin`.
QString fichier(const QString& dossier, const QString& fin)
{
    QDir d(dossier);
    for (const QFileInfo& f : d.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        if (f.isDir()) {
            const QString s = fichier(f.absoluteFilePath(), fin);
            if (!s.isEmpty())
                return s;
        } else if (f.fileName().endsWith(fin)) {
            return f.absoluteFilePath();
        }
    }
    return QString();
}

QByteArray lit(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool ecrit(const QString& chemin, const QByteArray& octets)
{
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(octets) == octets.size();
}

}  // namespace

class tst_export_controle : public banc_pages
{
    Q_OBJECT

public:
    tst_export_controle() : banc_pages(QStringLiteral("tst_export_controle")) {}

private:
    void verifie_dossier(Dossier& d)
    {
        dossier_export::jeu j;
        OK(dossier_export::remplit(d, 36, heure, j));
        QCOMPARE(j.pieces_fautives, 0);
        QVERIFY(j.achats > 0 && j.ventes > 0 && j.avoirs > 0 && j.immobilisations > 0 && j.pages_liees > 0);
        QTemporaryDir dir;
        const QStringList echecs = exporte_tout(d, j, dir.path());
        QVERIFY2(echecs.isEmpty(), qPrintable(echecs.join(u'\n')));

        const controle_export::rapport r = controle_export::controle_sortie(dir.path(), j.attentes);
        QVERIFY2(r.fautes.isEmpty(), qPrintable(r.fautes.join(u'\n')));
        // Thirteen entry files and the chart file beside the SAGE one (twice).
        QCOMPARE(r.fichiers, 15);
        // Each of the two layouts with page images names one file per document.
        QCOMPARE(r.pdf, 2 * j.documents);
        QVERIFY(r.pieces >= 13 * j.documents);

        // Accented names reach the files in Windows-1252, the characters it
        // lacks as "?", and the separators of a value never split it.
        const QByteArray point_virgule = lit(fichier(dir.filePath(QStringLiteral("01")), QStringLiteral(".txt")));
        QVERIFY(point_virgule.contains("Leroy  D\xE9p\xF4t \xC9t\xE9:F"));
        QVERIFY(point_virgule.contains("?mega \x8C" "uvres ?:F"));
        const QByteArray cogilog = lit(fichier(dir.filePath(QStringLiteral("06")), QStringLiteral(".txt")));
        QVERIFY(cogilog.contains("Bernard Cie:F"));
    }

private Q_SLOTS:
    // The dialog's list: thirteen layouts, each with its caption, its save
    // filter (the first seven) and a writer.
    void liste_des_formats_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("libelle");
        QTest::addColumn<QString>("filtre");
        QTest::addColumn<QString>("extension");
        QTest::newRow("0") << 0 << "Ecritures format CIEL SAGE* ASCII" << "Fichier format ECR CIEL |*.TXT" << "TXT";
        QTest::newRow("1") << 1 << "Ecritures format ASCII délimiteur point virgule ;"
                           << "Fichier format ASCII POINT VIRGULE |*.TXT" << "TXT";
        QTest::newRow("2") << 2 << "Ecritures format QUADRATUS * ASCII" << "Fichier format QUADRA ASCII |*.TXT" << "TXT";
        QTest::newRow("3") << 3 << "Export format EIC *ASCII" << "Fichier format EIC ASCII |*.TXT" << "TXT";
        QTest::newRow("4") << 4 << "Export format SAGE * PNM" << "Fichier format SAGE PNM |*.PNM" << "PNM";
        QTest::newRow("5") << 5 << "Export format INFORCE *" << "Fichier format INFORCE |*.INF" << "INF";
        QTest::newRow("6") << 6 << "Export format Cogilog*" << "Fichier format COGILOG |*.TXT" << "TXT";
        QTest::newRow("7") << 7 << "Export format Cegid*" << "" << "";
        QTest::newRow("8") << 8 << "Export format SAGE* PNM avec 401 et 411" << "" << "";
        QTest::newRow("9") << 9 << "Export simili fec" << "" << "";
        QTest::newRow("10") << 10 << "Export simili FEC SAGE 50* (6chars)" << "" << "";
        QTest::newRow("11") << 11 << "Export simili FEC SAGE 50* (8chars)" << "" << "";
        QTest::newRow("12") << 12 << "Export simili FEC SAGE 50* (10chars)" << "" << "";
    }

    void liste_des_formats()
    {
        QFETCH(int, index);
        QFETCH(QString, libelle);
        QFETCH(QString, filtre);
        QFETCH(QString, extension);
        QCOMPARE(nombre_formats_export(), 13);
        const format_export& f = format_export_index(index);
        QCOMPARE(QString::fromUtf8(f.libelle), libelle);
        QCOMPARE(QString::fromUtf8(f.filtre), filtre);
        QCOMPARE(QString::fromUtf8(f.extension), extension);
        QVERIFY(f.disponible);
        QVERIFY(writer_de_format(index) != nullptr);
    }

    void dossier_fichier()
    {
        Dossier d;
        OK(d.ouvre());
        verifie_dossier(d);
    }

    void dossier_serveur()
    {
        BESOIN_MARIADB(serveur);
        const QString base = serveur.nouvelle_base();
        Dossier d;
        OK(d.ouvre(serveur, base));
        verifie_dossier(d);
    }

    // Each fault the check looks for, made in files that passed it.
    void defauts_vus_data()
    {
        QTest::addColumn<QString>("defaut");
        QTest::addColumn<QString>("message");
        QTest::newRow("M record one byte short") << "quadra_court" << "enregistrement M de longueur 192";
        QTest::newRow("CIEL piece unbalanced") << "ciel_solde" << "non soldée";
        QTest::newRow("Cegid page file missing") << "cegid_pdf" << "fichier PDF nommé par l'enregistrement absent";
        QTest::newRow("merged document lacks a page") << "quadra_fusion" << "1 page(s) au lieu de 2";
        QTest::newRow("FEC-like extra tab") << "fec_tab" << "22 tabulations au lieu de 21";
        QTest::newRow("FEC-like account width") << "fec_largeur" << "CompteNum de 9 caractères";
        QTest::newRow("EIC bare LF") << "eic_lf" << "LF sans CR";
        QTest::newRow("chart file lacks an account") << "pnc_compte" << "des écritures absent du plan";
        QTest::newRow("byte outside Windows-1252") << "inforce_octet" << "hors Windows-1252";
        QTest::newRow("Cegid account record missing") << "cegid_compte" << "sans enregistrement de compte";
        QTest::newRow("sub-folder of another time") << "quadra_heure" << "sous-dossier d'une autre heure";
    }

    void defauts_vus()
    {
        QFETCH(QString, defaut);
        QFETCH(QString, message);
        Dossier d;
        OK(d.ouvre());
        dossier_export::jeu j;
        OK(dossier_export::remplit(d, 12, heure, j));
        QTemporaryDir dir;
        const QStringList echecs = exporte_tout(d, j, dir.path());
        QVERIFY2(echecs.isEmpty(), qPrintable(echecs.join(u'\n')));
        const controle_export::rapport avant = controle_export::controle_sortie(dir.path(), j.attentes);
        QVERIFY2(avant.fautes.isEmpty(), qPrintable(avant.fautes.join(u'\n')));

        auto modifie = [&](const QString& nn, const QString& fin, const std::function<void(QByteArray&)>& f) {
            const QString chemin = fichier(dir.filePath(nn), fin);
            QVERIFY(!chemin.isEmpty());
            QByteArray o = lit(chemin);
            f(o);
            QVERIFY(ecrit(chemin, o));
        };
        if (defaut == QLatin1String("quadra_court")) {
            modifie("02", " QUADRA ASCII.txt", [](QByteArray& o) { o.remove(o.size() - 10, 1); });
        } else if (defaut == QLatin1String("ciel_solde")) {
            // The units digit of the first amount.
            modifie("00", " CIEL ASCII.txt", [](QByteArray& o) { o[83] = o.at(83) == '1' ? '2' : '1'; });
        } else if (defaut == QLatin1String("cegid_pdf")) {
            QVERIFY(QFile::remove(fichier(dir.filePath("07"), "AB00000100001.PDF")));
        } else if (defaut == QLatin1String("quadra_fusion")) {
            // Document 2/1 spans pages 1 and 2: its file gets the one page of 1/1.
            const QString f = fichier(dir.filePath("02"), "00020001.PDF");
            QVERIFY(QFile::remove(f));
            QVERIFY(QFile::copy(fichier(dir.filePath("02"), "00010001.PDF"), f));
        } else if (defaut == QLatin1String("fec_tab")) {
            modifie("09", " SIMILI FEC PROVISOIRE.txt", [](QByteArray& o) {
                const qsizetype fin = o.indexOf("\r\n", o.indexOf("\r\n") + 2);
                o.insert(fin, '\t');
            });
        } else if (defaut == QLatin1String("fec_largeur")) {
            modifie("11", "8chars.txt", [](QByteArray& o) {
                const qsizetype debut = o.indexOf("\r\n") + 2;
                qsizetype tab = debut;
                for (int k = 0; k < 5; ++k)
                    tab = o.indexOf('\t', tab) + 1;
                o.insert(tab - 1, 'X');
            });
        } else if (defaut == QLatin1String("eic_lf")) {
            modifie("03", " EIC ASCII.txt", [](QByteArray& o) { o.remove(o.indexOf("\r\n"), 1); });
        } else if (defaut == QLatin1String("pnc_compte")) {
            // Drops the chart line of the purchases account.
            modifie("04", " SAGE PNM.PNC", [](QByteArray& o) {
                const qsizetype debut = o.indexOf("\r\nG60600000") + 2;
                o.remove(debut, o.indexOf("\r\n", debut) + 2 - debut);
            });
        } else if (defaut == QLatin1String("inforce_octet")) {
            modifie("05", "t01.inf", [](QByteArray& o) { o[3] = '\x81'; });
        } else if (defaut == QLatin1String("cegid_compte")) {
            modifie("07", " CEGID.TRA", [](QByteArray& o) {
                const qsizetype debut = o.indexOf("\r\n***CGN6060") + 2;
                o.remove(debut, o.indexOf("\r\n", debut) + 2 - debut);
            });
        } else if (defaut == QLatin1String("quadra_heure")) {
            const QString f = fichier(dir.filePath("02"), " QUADRA ASCII.txt");
            QVERIFY(QDir().rename(QFileInfo(f).absolutePath(), dir.filePath("02/02042024090508")));
        } else {
            QFAIL("unknown fault");
        }

        const controle_export::rapport apres = controle_export::controle_sortie(dir.path(), j.attentes);
        QVERIFY2(apres.fautes.join(u'\n').contains(message), qPrintable(apres.fautes.join(u'\n')));
    }
};

QTEST_MAIN(tst_export_controle)
#include "tst_export_controle.moc"

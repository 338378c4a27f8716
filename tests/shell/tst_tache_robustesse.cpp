// The real program run unattended (talvane base=... tache=TFONDSTOP) on a
// watched folder that holds a bad input. After the run every file is in
// "TRAITES" with a batch holding all its pages, in "ERREURS OU DOUBLONS" with
// an error line naming the reason, or still in the watched folder; the exit
// status tells a scheduler whether the run stopped on an error. The cases run
// side by side (each run ends with 21 idle looks of 2 seconds), each in a
// program folder of its own. A run killed during the second page of a
// document is completed by the next run.
#include "pdf_abimes.h"
#include "programme_test.h"
#include "../ocr/tst_fenetres_pages.h"

#include "Udatamodule1.h"
#include "Utools.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPageSize>
#include <QPdfWriter>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <atomic>
#include <map>
#include <memory>
#include <thread>

#include <csignal>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const QString SIRET = QStringLiteral("73282932000074");

QString lit(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

QByteArray lit_octets(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

bool ecrit_octets(const QString& chemin, const QByteArray& octets)
{
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly) && f.write(octets) == octets.size();
}

void vieillit(const QString& chemin, int secondes = 120)
{
    QFile f(chemin);
    if (f.open(QIODevice::ReadWrite)) {
        f.setFileTime(QDateTime::currentDateTime().addSecs(-secondes), QFileDevice::FileModificationTime);
        f.close();
    }
}

// An invoice of `pages` pages.
bool facture_pdf(const QString& chemin, int pages)
{
    QPdfWriter w(chemin);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(300);
    QPainter p(&w);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            w.newPage();
        fenetres::dessine_facture(p);
    }
    return p.end();
}

// The invoice as a PDF that opens only with a password.
bool pdf_protege(const QString& chemin)
{
    const QString clair = chemin + QStringLiteral(".clair");
    if (!facture_pdf(clair, 1))
        return false;
    try {
        QPDF pdf;
        pdf.processFile(QFile::encodeName(clair).constData());
        QPDFWriter w(pdf, QFile::encodeName(chemin).constData());
        w.setR6EncryptionParameters("secret", "proprietaire", true, true, true, true, true, true, qpdf_r3p_full, true);
        w.write();
    } catch (const std::exception&) {
        return false;
    }
    return QFile::remove(clair);
}

// A well-formed PDF without any page.
bool pdf_sans_page(const QString& chemin)
{
    try {
        QPDF pdf;
        pdf.emptyPDF();
        QPDFWriter w(pdf, QFile::encodeName(chemin).constData());
        w.write();
    } catch (const std::exception&) {
        return false;
    }
    return true;
}

// One page of 5 m by 5 m.
bool pdf_page_immense(const QString& chemin)
{
    QPdfWriter w(chemin);
    w.setPageSize(QPageSize(QSizeF(5000, 5000), QPageSize::Millimeter));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(72);
    QPainter p(&w);
    p.setFont(fenetres::police(400, true));
    p.drawText(200, 2000, QStringLiteral("FACTURE N° F2024-0999"));
    return p.end();
}

std::unique_ptr<QProcess> demarre(const QString& prog, const QString& base, const QString& log)
{
    return demarre_avec(prog, {QStringLiteral("base=") + base, QStringLiteral("tache=TFONDSTOP"),
                               QStringLiteral("perd=01/01/2026"), QStringLiteral("perf=31/12/2026"),
                               QStringLiteral("log=") + log});
}


// What the dossier file holds: batches, and page rows per batch file.
struct contenu_dossier
{
    int batchs = -1;
    QMap<QString, int> pages;      // file name of the batch -> page rows
    QMap<QString, int> pages_doc;  // file name of the batch -> pages of its document
    QMap<QString, int> pages_lues; // file name of the batch -> page rows with their characters
    QString erreur;
};

contenu_dossier lit_dossier(const QString& fichier_db)
{
    contenu_dossier c;
    const QString nom = QStringLiteral("verif_") + QString::number(reinterpret_cast<quintptr>(&c));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
        db.setDatabaseName(fichier_db);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open()) {
            c.erreur = db.lastError().text();
        } else {
            QSqlQuery q(db);
            if (q.exec(QStringLiteral("select count(*) from Batch_numerisation")) && q.next())
                c.batchs = q.value(0).toInt();
            if (q.exec(QStringLiteral("select b.Nom_fichier, b.Nbre_pages_doc, (select count(*) from "
                                      "Batch_numerisation_page p where p.ID_BATCH = b.ID), (select count(*) from "
                                      "Batch_numerisation_page p where p.ID_BATCH = b.ID and (select count(*) from "
                                      "Batch_numerisation_element e where e.ID_BATCH = p.ID_BATCH and e.ID_PAGE = "
                                      "p.Page_BATCH) > 50) from Batch_numerisation b"))) {
                while (q.next()) {
                    const QString f = QFileInfo(q.value(0).toString()).completeBaseName();
                    c.pages_doc[f] = q.value(1).toInt();
                    c.pages[f] = q.value(2).toInt();
                    c.pages_lues[f] = q.value(3).toInt();
                }
            } else {
                c.erreur = q.lastError().text();
            }
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(nom);
    return c;
}

// Makes a file read-only even for root (immutable attribute) or, for another
// user, by its mode. False when neither holds.
bool rend_lecture_seule(const QString& fichier)
{
    if (::geteuid() != 0)
        return ::chmod(QFile::encodeName(fichier).constData(), 0444) == 0;
    return QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("+i"), fichier}) == 0;
}

void rend_ecriture(const QString& fichier)
{
    if (::geteuid() == 0)
        QProcess::execute(QStringLiteral("chattr"), {QStringLiteral("-i"), fichier});
    ::chmod(QFile::encodeName(fichier).constData(), 0644);
}

bool accepte_ecriture(const QString& fichier)
{
    const int fd = ::open(QFile::encodeName(fichier).constData(), O_WRONLY | O_APPEND);
    if (fd < 0)
        return false;
    ::close(fd);
    return true;
}

// A file name that is not valid UTF-8 ("facture" + byte 0xE9 + ".pdf").
const QByteArray nom_latin1 = QByteArray("facture\xe9.pdf");

// One bad input: the watched folder it leaves, and what it should end in.
struct cas_tache
{
    QString nom;
    QString prog;
    QString surveille;
    QString log;
    QString fichier;  // the input file's name in the watched folder
    std::unique_ptr<QProcess> processus;
    std::unique_ptr<QProcess> second;  // the run started during the first
    fin_programme fin;
    fin_programme fin_second;
    std::thread ecrivain;              // the slow scanner
    bool lecture_seule = false;
    QString preparation;               // what went wrong preparing the case
};

}  // namespace

class TstTacheRobustesse : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;
    std::map<QString, std::unique_ptr<cas_tache>> cas;

    cas_tache& prepare(const QString& nom, const QString& fichier)
    {
        auto c = std::make_unique<cas_tache>();
        c->nom = nom;
        c->fichier = fichier;
        const QString racine = tmp.path() + QLatin1Char('/') + nom;
        c->prog = racine + QStringLiteral("/programme");
        c->surveille = racine + QStringLiteral("/scans");
        c->log = racine + QStringLiteral("/run");
        if (!copie_programme_construit(c->prog, true))
            c->preparation = QStringLiteral("copie du programme");
        else if (!QDir().mkpath(c->surveille))
            c->preparation = QStringLiteral("dossier surveillé");
        else
            c->preparation = cree_dossier_surveille(c->prog, QStringLiteral("Dupont"), c->surveille);
        cas_tache& r = *c;
        cas[nom] = std::move(c);
        return r;
    }

    QString db(const cas_tache& c) const { return c.prog + QStringLiteral("/datas/dossiers/Dupont.db"); }

private Q_SLOTS:
    // Every case is prepared and its run started; all run side by side.
    void initTestCase()
    {
        QVERIFY(tmp.isValid());
        auto pdf = [](cas_tache& c, bool ok) {
            if (!ok && c.preparation.isEmpty())
                c.preparation = QStringLiteral("fichier d'entrée");
        };
        {
            cas_tache& c = prepare(QStringLiteral("complet"), QStringLiteral("facture.pdf"));
            pdf(c, facture_pdf(c.surveille + QStringLiteral("/facture.pdf"), 2));
        }
        {
            cas_tache& c = prepare(QStringLiteral("vide"), QStringLiteral("vide.pdf"));
            pdf(c, ecrit_octets(c.surveille + QStringLiteral("/vide.pdf"), QByteArray()));
        }
        {
            cas_tache& c = prepare(QStringLiteral("tronque"), QStringLiteral("tronque.pdf"));
            const QString entier = c.surveille + QStringLiteral("/../entier.pdf");
            pdf(c, facture_pdf(entier, 2));
            const QByteArray octets = lit_octets(entier);
            pdf(c, ecrit_octets(c.surveille + QStringLiteral("/tronque.pdf"), octets.left(octets.size() * 6 / 10)));
        }
        {
            cas_tache& c = prepare(QStringLiteral("protege"), QStringLiteral("protege.pdf"));
            pdf(c, pdf_protege(c.surveille + QStringLiteral("/protege.pdf")));
        }
        {
            cas_tache& c = prepare(QStringLiteral("sans_page"), QStringLiteral("sans page.pdf"));
            pdf(c, pdf_sans_page(c.surveille + QStringLiteral("/sans page.pdf")));
        }
        {
            cas_tache& c = prepare(QStringLiteral("immense"), QStringLiteral("immense.pdf"));
            pdf(c, pdf_page_immense(c.surveille + QStringLiteral("/immense.pdf")));
        }
        {
            cas_tache& c = prepare(QStringLiteral("cache"), QStringLiteral(".cache.pdf"));
            pdf(c, facture_pdf(c.surveille + QStringLiteral("/.cache.pdf"), 1));
        }
        {
            cas_tache& c = prepare(QStringLiteral("nom_latin1"), QString::fromLatin1(nom_latin1));
            const QString propre = c.surveille + QStringLiteral("/propre.pdf");
            pdf(c, facture_pdf(propre, 1));
            const QByteArray brut = QFile::encodeName(c.surveille) + '/' + nom_latin1;
            pdf(c, ::rename(QFile::encodeName(propre).constData(), brut.constData()) == 0);
        }
        {
            cas_tache& c = prepare(QStringLiteral("lecture_seule"), QStringLiteral("facture.pdf"));
            pdf(c, facture_pdf(c.surveille + QStringLiteral("/facture.pdf"), 1));
            c.lecture_seule = rend_lecture_seule(db(c)) && !accepte_ecriture(db(c));
        }
        {
            cas_tache& c = prepare(QStringLiteral("deux_executions"), QStringLiteral("facture.pdf"));
            pdf(c, facture_pdf(c.surveille + QStringLiteral("/facture.pdf"), 2));
        }
        // Damaged as billing software damages PDF files, opened by every
        // reader: each is a whole invoice of two pages. And one that nothing
        // reads.
        for (const auto& [nom, dommage] : std::vector<std::pair<QString, pdf_abimes::abimage>>{
                 {QStringLiteral("xref_decale"), pdf_abimes::abimage::xref_decale},
                 {QStringLiteral("longueur_fausse"), pdf_abimes::abimage::longueur_fausse},
                 {QStringLiteral("sans_startxref"), pdf_abimes::abimage::sans_startxref},
                 {QStringLiteral("compte_faux"), pdf_abimes::abimage::compte_faux},
                 {QStringLiteral("illisible"), pdf_abimes::abimage::illisible}}) {
            cas_tache& c = prepare(nom, nom + QStringLiteral(".pdf"));
            const QString entier = c.surveille + QStringLiteral("/../entier.pdf");
            pdf(c, facture_pdf(entier, 2));
            const QString e = pdf_abimes::abime_fichier(entier, c.surveille + QLatin1Char('/') + c.fichier, dommage);
            if (!e.isEmpty() && c.preparation.isEmpty())
                c.preparation = e;
        }
        {
            // Written by the test while the run looks, after it has started.
            cas_tache& c = prepare(QStringLiteral("ecriture_lente"), QStringLiteral("lente.pdf"));
            pdf(c, facture_pdf(c.surveille + QStringLiteral("/../lente.pdf"), 2));
        }
        {
            // What a run killed while it rendered the pages leaves: the file
            // in "TRAITES", noted as in progress, and no batch row yet.
            cas_tache& c = prepare(QStringLiteral("tue_au_rendu"), QStringLiteral("rendu.pdf"));
            const QString traites = c.surveille + QStringLiteral("/TRAITES");
            QDir().mkpath(traites);
            pdf(c, facture_pdf(traites + QStringLiteral("/rendu.pdf"), 2));
            pdf(c, ecrit_octets(traites + QStringLiteral("/.talvane fichier en cours"),
                                (traites + QStringLiteral("/rendu.pdf")).toUtf8()));
        }
        for (auto& [nom, c] : cas) {
            QVERIFY2(c->preparation.isEmpty(), qPrintable(nom + QStringLiteral(" : ") + c->preparation));
            for (const QFileInfo& fi : QDir(c->surveille).entryInfoList(QDir::Files | QDir::Hidden))
                vieillit(fi.absoluteFilePath());
        }

        for (auto& [nom, c] : cas) {
            c->processus = demarre(c->prog, QStringLiteral("Dupont"), c->log);
            QVERIFY2(c->processus->waitForStarted(10000), qPrintable(nom));
        }
        // The slow scanner: the document in four parts, three seconds apart.
        {
            cas_tache& c = *cas[QStringLiteral("ecriture_lente")];
            const QByteArray octets = lit_octets(c.surveille + QStringLiteral("/../lente.pdf"));
            const QString cible = c.surveille + QStringLiteral("/lente.pdf");
            c.ecrivain = std::thread([octets, cible] {
                QFile f(cible);
                if (!f.open(QIODevice::WriteOnly))
                    return;
                const qsizetype part = octets.size() / 4 + 1;
                for (qsizetype debut = 0; debut < octets.size(); debut += part) {
                    f.write(octets.mid(debut, part));
                    f.flush();
                    if (debut + part < octets.size())
                        std::this_thread::sleep_for(std::chrono::seconds(3));
                }
            });
        }
        // A second run of the same dossier and folder, while the first one works.
        {
            cas_tache& c = *cas[QStringLiteral("deux_executions")];
            QTest::qWait(4000);
            c.second = demarre(c.prog, QStringLiteral("Dupont"), c.log + QStringLiteral("_second"));
            QVERIFY(c.second->waitForStarted(10000));
        }
        QElapsedTimer montre;
        montre.start();
        for (auto& [nom, c] : cas) {
            const int reste = qMax(1000, 420000 - static_cast<int>(montre.elapsed()));
            c->fin = termine(*c->processus, reste);
            if (c->second)
                c->fin_second = termine(*c->second, qMax(1000, 420000 - static_cast<int>(montre.elapsed())));
            if (c->ecrivain.joinable())
                c->ecrivain.join();
        }
    }

    void cleanupTestCase()
    {
        for (auto& [nom, c] : cas) {
            if (c->lecture_seule)
                rend_ecriture(db(*c));
            // A name the folder functions cannot list would keep the folder.
            ::unlink((QFile::encodeName(c->surveille) + '/' + nom_latin1).constData());
            if (c->ecrivain.joinable())
                c->ecrivain.join();
        }
    }

    // Where each input ends, what the dossier holds, the error line and the
    // exit status.
    void bad_inputs_end_in_a_known_place_data()
    {
        QTest::addColumn<QString>("cas_nom");
        QTest::addColumn<QString>("destination");  // TRAITES, ERREURS or SURVEILLE
        QTest::addColumn<int>("pages");            // page rows of its batch in the dossier (-1: no batch)
        QTest::addColumn<QString>("ligne");        // in the error log; empty: none expected
        QTest::addColumn<int>("code");             // exit status; -1: 0 or 1

        QTest::newRow("complete invoice") << "complet" << "TRAITES" << 2 << "" << 0;
        QTest::newRow("empty file") << "vide" << "ERREURS" << -1
                                    << "Dans TF doublon ou erreur fichier scan vide.pdf : fichier vide" << 0;
        QTest::newRow("truncated PDF")
            << "tronque" << "ERREURS" << -1
            << "Dans TF doublon ou erreur fichier scan tronque.pdf : document PDF incomplet, illisible même après réparation"
            << 0;
        QTest::newRow("xref offsets shifted") << "xref_decale" << "TRAITES" << 2 << "" << 0;
        QTest::newRow("wrong stream lengths") << "longueur_fausse" << "TRAITES" << 2 << "" << 0;
        QTest::newRow("no startxref") << "sans_startxref" << "TRAITES" << 2 << "" << 0;
        QTest::newRow("page tree miscounting its pages") << "compte_faux" << "TRAITES" << 2 << "" << 0;
        QTest::newRow("garbage after the header")
            << "illisible" << "ERREURS" << -1
            << "Dans TF doublon ou erreur fichier scan illisible.pdf : document PDF illisible, même après réparation"
            << 0;
        QTest::newRow("encrypted PDF") << "protege" << "ERREURS" << -1
                                       << "Dans TF doublon ou erreur fichier scan protege.pdf : document PDF protégé" << 1;
        QTest::newRow("PDF without page")
            << "sans_page" << "ERREURS" << -2 << "Dans TF doublon ou erreur fichier scan sans page.pdf : document PDF sans page"
            << 1;
        QTest::newRow("5 m page") << "immense" << "ERREURS" << -2
                                  << "Dans TF doublon ou erreur fichier scan immense.pdf : " << -1;
        QTest::newRow("hidden name") << "cache" << "SURVEILLE" << -1
                                     << "Dans TF fichier scan caché non traité (nom commençant par un point) : .cache.pdf"
                                     << 0;
        QTest::newRow("name not UTF-8") << "nom_latin1" << "SURVEILLE" << -1
                                        << "Dans TF fichier scan non traité (nom de fichier illisible) : " << 0;
        QTest::newRow("read-only dossier") << "lecture_seule" << "SURVEILLE" << -1 << "base en lecture seule" << 1;
        QTest::newRow("slow scanner") << "ecriture_lente" << "TRAITES" << 2 << "" << 0;
        QTest::newRow("second run during the first") << "deux_executions" << "TRAITES" << 2 << "" << 0;
        QTest::newRow("run killed while rendering") << "tue_au_rendu" << "TRAITES" << 2 << "" << 0;
    }
    void bad_inputs_end_in_a_known_place()
    {
        QFETCH(QString, cas_nom);
        QFETCH(QString, destination);
        QFETCH(int, pages);
        QFETCH(QString, ligne);
        QFETCH(int, code);
        QVERIFY(cas.count(cas_nom));
        cas_tache& c = *cas[cas_nom];
        if (cas_nom == QLatin1String("lecture_seule") && !c.lecture_seule)
            QSKIP("the dossier file cannot be made read-only here");

        QVERIFY2(c.fin.fini, "the unattended run did not end by itself");
        QCOMPARE(c.fin.statut, QProcess::NormalExit);
        if (code >= 0)
            QCOMPARE(c.fin.code, code);
        else
            QVERIFY(c.fin.code == 0 || c.fin.code == 1);

        const QString erreurs = lit(c.log + QStringLiteral("_erreurs.log"));
        const QString histo = lit(c.log + QStringLiteral(".log"));
        QVERIFY2(histo.contains(QStringLiteral(" Fermeture TALVANE")), qPrintable(histo));

        // Where the file is: one place only, nothing deleted.
        const QString traites = c.surveille + QStringLiteral("/TRAITES/") + c.fichier;
        const QStringList ecartes = QDir(c.surveille + QStringLiteral("/ERREURS OU DOUBLONS")).entryList(QDir::Files);
        QStringList restants = QDir(c.surveille).entryList(QDir::Files | QDir::Hidden);
        if (cas_nom == QLatin1String("nom_latin1")) {
            const QByteArray brut = QFile::encodeName(c.surveille) + '/' + nom_latin1;
            QCOMPARE(::access(brut.constData(), F_OK), 0);
            QVERIFY(!QFile::exists(c.surveille + QStringLiteral("/TRAITES")) ||
                    QDir(c.surveille + QStringLiteral("/TRAITES")).entryList(QDir::Files).isEmpty());
            QVERIFY(ecartes.isEmpty());
        } else if (destination == QLatin1String("TRAITES")) {
            QVERIFY2(QFile::exists(traites),
                     qPrintable(traites + QStringLiteral("\nleft: ") + restants.join(QLatin1Char(','))
                                + QStringLiteral("\nset aside: ") + ecartes.join(QLatin1Char(',')) + QLatin1Char('\n')
                                + histo + erreurs));
            QVERIFY2(ecartes.isEmpty(), qPrintable(ecartes.join(QLatin1Char(','))));
            QVERIFY2(restants.isEmpty(), qPrintable(restants.join(QLatin1Char(','))));
            // Every workstation can read the page images beside it.
            const QString tiff = c.surveille + QStringLiteral("/TRAITES/") + QFileInfo(c.fichier).completeBaseName()
                                 + QStringLiteral(".tiff");
            QVERIFY(QFile::exists(tiff));
            // The document keeps its name; no copy of it is left beside it.
            QStringList dans_traites = QDir(c.surveille + QStringLiteral("/TRAITES")).entryList(QDir::Files);
            dans_traites.sort();
            QStringList attendus{c.fichier, QFileInfo(tiff).fileName()};
            attendus.sort();
            QCOMPARE(dans_traites, attendus);
            QVERIFY(QFile::permissions(tiff) & QFileDevice::ReadOther);
            QVERIFY(QFile::permissions(tiff) & QFileDevice::ReadGroup);
        } else if (destination == QLatin1String("ERREURS")) {
            QVERIFY(!QFile::exists(traites));
            QCOMPARE(ecartes.size(), 1);
            QVERIFY2(ecartes.first().endsWith(QLatin1Char(' ') + c.fichier), qPrintable(ecartes.first()));
            QVERIFY2(restants.isEmpty(), qPrintable(restants.join(QLatin1Char(','))));
        } else {
            QVERIFY2(restants.contains(c.fichier), qPrintable(restants.join(QLatin1Char(','))));
            QVERIFY(!QFile::exists(traites));
            QVERIFY(ecartes.isEmpty());
        }

        // What the dossier holds.
        const contenu_dossier d = lit_dossier(db(c));
        QVERIFY2(d.erreur.isEmpty(), qPrintable(d.erreur));
        const QString base = QFileInfo(c.fichier).completeBaseName();
        if (pages >= 0) {
            QCOMPARE(d.batchs, 1);
            QCOMPARE(d.pages.value(base), pages);
            QCOMPARE(d.pages_doc.value(base), pages);
            // Every page was read: its characters are stored.
            QCOMPARE(d.pages_lues.value(base), pages);
        } else if (pages == -1) {
            QVERIFY2(!d.pages.contains(base), qPrintable(base));
        } else {
            // A batch row may stay for the batch window; no page of it.
            QCOMPARE(d.pages.value(base, 0), 0);
        }

        // The error line, once.
        if (!ligne.isEmpty()) {
            QVERIFY2(erreurs.contains(ligne), qPrintable(erreurs));
            if (destination != QLatin1String("TRAITES"))
                QCOMPARE(erreurs.count(ligne), 1);
        } else {
            QVERIFY2(!erreurs.contains(QStringLiteral("Dans TF")), qPrintable(erreurs));
        }
        // The administrator reads the reason in the history too.
        if (cas_nom == QLatin1String("lecture_seule"))
            QVERIFY2(histo.contains(QStringLiteral("base en lecture seule")), qPrintable(histo));

        if (cas_nom == QLatin1String("deux_executions")) {
            // The second run saw the first one at work and left everything to it.
            QVERIFY(c.fin_second.fini);
            QCOMPARE(c.fin_second.statut, QProcess::NormalExit);
            QCOMPARE(c.fin_second.code, 1);
            const QString e2 = lit(c.log + QStringLiteral("_second_erreurs.log"));
            QVERIFY2(e2.contains(QStringLiteral("Tache de fond déja en cours sur le répertoire ") + c.surveille),
                     qPrintable(e2));
            QVERIFY(!lit(c.log + QStringLiteral("_second.log")).contains(QStringLiteral("Ajout batch")));
        }
    }

    // An unattended run whose dossier cannot be opened without an answer
    // (no base=, a dossier the catalogue does not hold, a server password
    // that cannot be decrypted) says why and ends with status 1; no file is
    // taken.
    void unattended_opening_never_waits_data()
    {
        QTest::addColumn<QString>("lancement");    // launch file given first; empty: none
        QTest::addColumn<QStringList>("args");     // besides tache= and log=
        QTest::addColumn<QString>("mot_de_passe");  // stored for the dossier in the catalogue
        QTest::addColumn<QString>("ligne");         // in the error log
        QTest::newRow("no base=") << QString() << QStringList() << QString()
                                  << "Tache de fond sans dossier : base= absent de la ligne de commande";
        QTest::newRow("dossier not in the catalogue")
            << QString() << QStringList{QStringLiteral("base=Inconnu")} << QString() << "Dossier Inconnu absent du catalogue";
        QTest::newRow("password that cannot be decrypted")
            << QString() << QStringList{QStringLiteral("base=Dupont")} << QStringLiteral("pas du base64 !")
            << "Texte crypté invalide";
        QTest::newRow("launch file naming no image")
            << "COMPTA\nDupont\nfacture.exe\n" << QStringList{QStringLiteral("base=Dupont")} << QString()
            << "Mauvais type de fichier image";
    }
    void unattended_opening_never_waits()
    {
        QFETCH(QString, lancement);
        QFETCH(QStringList, args);
        QFETCH(QString, mot_de_passe);
        QFETCH(QString, ligne);
        cas_tache& c = prepare(QStringLiteral("ouverture_") + QString::number(cas.size()), QStringLiteral("facture.pdf"));
        QVERIFY2(c.preparation.isEmpty(), qPrintable(c.preparation));
        QVERIFY(facture_pdf(c.surveille + QStringLiteral("/facture.pdf"), 1));
        vieillit(c.surveille + QStringLiteral("/facture.pdf"));
        if (!mot_de_passe.isEmpty()) {
            QSqlDatabase base = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("catalogue"));
            base.setDatabaseName(c.prog + QStringLiteral("/datas/commun/base_systeme.db"));
            QVERIFY(base.open());
            {
                QSqlQuery q(base);
                q.prepare(QStringLiteral("update liste_dossiers2023 set RENS_04 = ? where RAISON_SOC = 'Dupont'"));
                q.addBindValue(mot_de_passe);
                QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
                QCOMPARE(q.numRowsAffected(), 1);
            }
            base.close();
            base = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("catalogue"));
        }
        if (!lancement.isEmpty()) {
            const QString fichier = c.prog + QStringLiteral("/lancement.txt");
            QVERIFY(ecrit_octets(fichier, lancement.toUtf8()));
            args.prepend(fichier);
        }
        auto p = demarre_avec(c.prog, args + QStringList{QStringLiteral("tache=TFONDSTOP"), QStringLiteral("log=") + c.log});
        QVERIFY(p->waitForStarted(10000));
        const fin_programme fin = termine(*p, 60000);
        QVERIFY2(fin.fini, "the unattended run waited for an answer");
        QCOMPARE(fin.statut, QProcess::NormalExit);
        QCOMPARE(fin.code, 1);
        const QString erreurs = lit(c.log + QStringLiteral("_erreurs.log"));
        QVERIFY2(erreurs.contains(ligne), qPrintable(erreurs));
        QVERIFY2(erreurs.contains(QStringLiteral("Tache de fond non lancée")), qPrintable(erreurs));
        QVERIFY(QFile::exists(c.surveille + QStringLiteral("/facture.pdf")));
    }

    // A company row without SIRET or without watched folder: the run stops
    // at once with its code among the error lines, and the status is 1.
    void missing_settings_end_the_run_with_status_1_data()
    {
        QTest::addColumn<QString>("colonne");
        QTest::addColumn<QString>("code");
        QTest::newRow("no SIRET") << "SIRET" << "SIRET_ID_STE";
        QTest::newRow("no watched folder") << "RENS_07" << "CHEMIN_TFOND";
    }
    void missing_settings_end_the_run_with_status_1()
    {
        QFETCH(QString, colonne);
        QFETCH(QString, code);
        cas_tache& c = prepare(QStringLiteral("reglage_") + colonne, QStringLiteral("facture.pdf"));
        QVERIFY2(c.preparation.isEmpty(), qPrintable(c.preparation));
        QVERIFY(facture_pdf(c.surveille + QStringLiteral("/facture.pdf"), 1));
        vieillit(c.surveille + QStringLiteral("/facture.pdf"));
        {
            QSqlDatabase base = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("reglage"));
            base.setDatabaseName(db(c));
            QVERIFY(base.open());
            QSqlQuery q(base);
            QVERIFY(q.exec(QStringLiteral("update identification_societe set ") + colonne + QStringLiteral(" = ''")));
            q.finish();
            base.close();
        }
        QSqlDatabase::removeDatabase(QStringLiteral("reglage"));
        auto p = demarre(c.prog, QStringLiteral("Dupont"), c.log);
        QVERIFY(p->waitForStarted(10000));
        const fin_programme fin = termine(*p, 60000);
        QVERIFY2(fin.fini, "the unattended run did not end by itself");
        QCOMPARE(fin.statut, QProcess::NormalExit);
        QCOMPARE(fin.code, 1);
        const QString erreurs = lit(c.log + QStringLiteral("_erreurs.log"));
        QVERIFY2(erreurs.contains(code + QStringLiteral("\r\n")), qPrintable(erreurs));
        QVERIFY(QFile::exists(c.surveille + QStringLiteral("/facture.pdf")));
    }

    // Logs that cannot be written (their folder does not exist) are said on
    // the standard error, once each, however many lines were lost.
    void an_unwritable_log_is_said_once_on_standard_error()
    {
        cas_tache& c = prepare(QStringLiteral("journal"), QStringLiteral("facture.pdf"));
        QVERIFY2(c.preparation.isEmpty(), qPrintable(c.preparation));
        const QString log = c.prog + QStringLiteral("/absent/run");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        p.setProcessEnvironment(env);
        p.start(c.prog + QStringLiteral("/talvane"), {QStringLiteral("tache=TFONDSTOP"), QStringLiteral("log=") + log});
        QVERIFY(p.waitForStarted(10000));
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 1);
        const QString sortie = QString::fromUtf8(p.readAllStandardError());
        for (const QString& f : {log + QStringLiteral(".log"), log + QStringLiteral("_erreurs.log")})
            QCOMPARE(sortie.count(QStringLiteral("TALVANE : journal ") + f + QStringLiteral(" impossible à écrire")), 1);
    }

    // kill -9 once the first pages of a long document are stored: the file
    // is in "TRAITES" with some of its pages; the next run reads the others.
    // The pages are recognised side by side and may be stored in a burst, so
    // the document has more pages than there are cores.
    void a_killed_run_is_completed_by_the_next()
    {
        cas_tache& c = prepare(QStringLiteral("tue"), QStringLiteral("longue.pdf"));
        QVERIFY2(c.preparation.isEmpty(), qPrintable(c.preparation));
        const QString fichier = c.surveille + QStringLiteral("/longue.pdf");
        const int pages = qMax(12, 2 * QThread::idealThreadCount() + 2);
        QVERIFY(facture_pdf(fichier, pages));
        vieillit(fichier);

        c.processus = demarre(c.prog, QStringLiteral("Dupont"), c.log);
        QVERIFY(c.processus->waitForStarted(10000));
        QElapsedTimer montre;
        montre.start();
        int stockees = 0;
        while (montre.elapsed() < 180000 && c.processus->state() == QProcess::Running) {
            if (QFile::exists(db(c))) {
                const contenu_dossier d = lit_dossier(db(c));
                stockees = d.pages.value(QStringLiteral("longue"), 0);
                if (stockees >= 1)
                    break;
            }
            QThread::msleep(50);
        }
        QVERIFY2(stockees >= 1, "no page stored before the run ended");
        ::kill(static_cast<pid_t>(c.processus->processId()), SIGKILL);
        QVERIFY(c.processus->waitForFinished(10000));
        QCOMPARE(c.processus->exitStatus(), QProcess::CrashExit);
        QVERIFY(QFile::exists(c.surveille + QStringLiteral("/TRAITES/longue.pdf")));
        {
            const contenu_dossier d = lit_dossier(db(c));
            QCOMPARE(d.pages_doc.value(QStringLiteral("longue")), pages);
            QVERIFY(d.pages.value(QStringLiteral("longue")) < pages);
            // No page row is left without its characters (the next run
            // would take it for a page read).
            QSqlDatabase tue = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pages_tue_avant"));
            tue.setDatabaseName(db(c));
            QVERIFY(tue.open());
            {
                QSqlQuery q(tue);
                QVERIFY(q.exec(QStringLiteral("select count(*) from Batch_numerisation_page p where not exists "
                                              "(select 1 from Batch_numerisation_element e where e.ID_BATCH = "
                                              "p.ID_BATCH and e.ID_PAGE = p.Page_BATCH)")));
                QVERIFY(q.next());
                QCOMPARE(q.value(0).toInt(), 0);
            }
            tue.close();
            tue = QSqlDatabase();
            QSqlDatabase::removeDatabase(QStringLiteral("pages_tue_avant"));
        }

        auto suivant = demarre(c.prog, QStringLiteral("Dupont"), c.log + QStringLiteral("_2"));
        QVERIFY(suivant->waitForStarted(10000));
        const fin_programme fin = termine(*suivant, 240000);
        QVERIFY2(fin.fini, "the next run did not end by itself");
        QCOMPARE(fin.statut, QProcess::NormalExit);
        QCOMPARE(fin.code, 0);
        const contenu_dossier d = lit_dossier(db(c));
        QCOMPARE(d.batchs, 1);
        QCOMPARE(d.pages.value(QStringLiteral("longue")), pages);
        QVERIFY(QFile::exists(c.surveille + QStringLiteral("/TRAITES/longue.pdf")));
        QVERIFY(QDir(c.surveille + QStringLiteral("/ERREURS OU DOUBLONS")).entryList(QDir::Files).isEmpty());
        // Each page once.
        QSqlDatabase base = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("pages_tue"));
        base.setDatabaseName(db(c));
        QVERIFY(base.open());
        {
            QSqlQuery q(base);
            QVERIFY(q.exec(QStringLiteral("select count(distinct Page_BATCH), min(Page_BATCH), max(Page_BATCH) "
                                          "from Batch_numerisation_page")));
            QVERIFY(q.next());
            QCOMPARE(q.value(0).toInt(), pages);
            QCOMPARE(q.value(1).toInt(), 1);
            QCOMPARE(q.value(2).toInt(), pages);
        }
        base.close();
        base = QSqlDatabase();
        QSqlDatabase::removeDatabase(QStringLiteral("pages_tue"));
        const QString h = lit(c.log + QStringLiteral("_2.log"));
        QVERIFY2(h.contains(QStringLiteral("Reprise du batch incomplet")), qPrintable(h));
    }
};

QTEST_MAIN(TstTacheRobustesse)
#include "tst_tache_robustesse.moc"

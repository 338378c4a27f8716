// The unattended task of the real program reading ahead across the files of
// the watched folder (several engines, or one engine with its pages drawn
// meanwhile; NSOCR alone, or the program folder as the build lays it out,
// TOCR reading each page and NSOCR reading again a page whose fields look
// wrong) against the same folder read one file at a time at its turn, as
// without reading ahead. Both folders hold one-page
// invoices and, among them, a page of terms (its fields are missing, so the
// TOCR edition reads it a second time), a file that is no PDF, an encrypted
// PDF (its failure stops the run), a duplicate of a file already in
// "TRAITES", and a file replaced by another invoice after it was read ahead.
// After the run that stops and the next one, both dossiers hold the same
// rows, characters in order, ruling lines and fields, both logs say the
// same, and the folders hold the same files. A run killed while it reads
// ahead, or in the middle of a second pass, or stopped by the dossier's disk
// filling up or by a full disk under the watched folder, leaves every file it
// had not taken in the watched folder and no page half stored; the next run
// completes the rest, each page once.
#include "disque_plein.h"
#include "programme_test.h"

#include "Utools.h"

#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFWriter.hh>

#include <atomic>
#include <memory>
#include <thread>

#include <csignal>
#include <unistd.h>

namespace {

const QString dossier_travail = QStringLiteral(".talvane lecture en avance");

QByteArray lit_octets(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

QString lit(const QString& chemin)
{
    return QString::fromUtf8(lit_octets(chemin));
}

bool ecrit_octets(const QString& chemin, const QByteArray& octets)
{
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly) && f.write(octets) == octets.size();
}

// Older than the seconds a scanner may still be writing.
void vieillit(const QString& chemin)
{
    QFile f(chemin);
    if (f.open(QIODevice::ReadWrite)) {
        f.setFileTime(QDateTime::currentDateTime().addSecs(-120), QFileDevice::FileModificationTime);
        f.close();
    }
}

QFont police(double points, bool gras = false)
{
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(qRound(points * 300.0 / 72.0));
    f.setBold(gras);
    return f;
}

// Invoice `n`: its supplier, number, date, amounts and two ruling lines.
bool facture(const QString& chemin, int n)
{
    static const char* const fournisseurs[] = {"PAPETERIE DU CENTRE SARL", "ALPES INFORMATIQUE SAS",
                                               "NET PRO SERVICES", "TRANSPORTS MARTIN ET FILS"};
    QPdfWriter w(chemin);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(300);
    QPainter p(&w);
    p.setPen(Qt::black);
    auto ligne = [&p](int x, int y, const QString& t, double pts, bool gras = false) {
        p.setFont(police(pts, gras));
        p.drawText(x, y, t);
    };
    const double ht = 100.0 + 37.5 * n;
    auto montant = [](double v) { return QString::number(v, 'f', 2).replace(QLatin1Char('.'), QLatin1Char(',')); };
    ligne(300, 330, QStringLiteral("FACTURE N° FA2026-%1").arg(100 + n), 20, true);
    ligne(300, 480, QString::fromLatin1(fournisseurs[n % 4]), 11);
    ligne(300, 560, QStringLiteral("%1 rue des Lilas 69003 Lyon").arg(3 + n), 11);
    ligne(300, 640, QStringLiteral("SIRET 412 345 670 000 19"), 11);
    ligne(300, 800, QStringLiteral("Date %1/03/2026").arg(1 + n, 2, 10, QLatin1Char('0')), 11);
    ligne(300, 1232, QStringLiteral("Prestation %1 %2").arg(n).arg(montant(ht)), 11);
    ligne(300, 1550, QStringLiteral("Total HT %1").arg(montant(ht)), 11);
    ligne(300, 1650, QStringLiteral("TVA 20% %1").arg(montant(ht * 0.2)), 11);
    ligne(300, 1750, QStringLiteral("Total TTC %1").arg(montant(ht * 1.2)), 11);
    auto mm = [](double v) { return qRound(v * 300.0 / 25.4); };
    p.fillRect(QRect(mm(160), mm(80), 4, mm(200 + n) - mm(80)), Qt::black);
    p.fillRect(QRect(mm(170), mm(100), 4, mm(250) - mm(100)), Qt::black);
    return p.end();
}

// A page of terms: no supplier, number, date or total, so its fields are
// missing and the TOCR edition reads it a second time.
bool conditions_generales(const QString& chemin)
{
    QPdfWriter w(chemin);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(300);
    QPainter p(&w);
    p.setPen(Qt::black);
    p.setFont(police(16, true));
    p.drawText(300, 330, QStringLiteral("CONDITIONS GÉNÉRALES DE VENTE"));
    p.setFont(police(11));
    p.drawText(300, 600, QStringLiteral("Paiement à 30 jours, pénalités de retard au taux légal."));
    p.drawText(300, 700, QStringLiteral("Indemnité forfaitaire pour frais de recouvrement : 40 euros."));
    return p.end();
}

bool pdf_protege(const QString& chemin, int n)
{
    const QString clair = chemin + QStringLiteral(".clair");
    if (!facture(clair, n))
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

// Invoices 1 to `n` in the watched folder as "scan_NN.pdf", old enough to
// be taken: their names, in order; empty when one could not be drawn.
QStringList depose_factures(const QString& surveille, int n)
{
    QStringList noms;
    for (int i = 1; i <= n; ++i) {
        const QString nom = QStringLiteral("scan_%1.pdf").arg(i, 2, 10, QLatin1Char('0'));
        const QString chemin = QDir(surveille).filePath(nom);
        if (!facture(chemin, i))
            return {};
        vieillit(chemin);
        noms << nom;
    }
    return noms;
}

bool ecrit_reglage(const QString& prog, int moteurs)
{
    return ecrit_octets(prog + QLatin1Char('/') + utilisateur_windows() + QStringLiteral("TALVANE.INI"),
                        QStringLiteral("[Config]\r\nReconnaissances simultanées=%1\r\n").arg(moteurs).toUtf8());
}

std::unique_ptr<QProcess> demarre(const QString& prog, const QString& log)
{
    return demarre_avec(prog, {QStringLiteral("base=Dupont"), QStringLiteral("tache=TFONDSTOP"),
                               QStringLiteral("perd=01/01/2026"), QStringLiteral("perf=31/12/2026"),
                               QStringLiteral("log=") + log});
}

// The reference run: each file read only at its turn, nothing ahead.
std::unique_ptr<QProcess> demarre_sans_avance(const QString& prog, const QString& log)
{
    qputenv("TALVANE_TEST_SANS_LECTURE_AVANCE", "1");
    auto p = demarre(prog, log);
    qunsetenv("TALVANE_TEST_SANS_LECTURE_AVANCE");
    return p;
}

// Every row of the tables the task writes, in key order, as text; the
// import date (the clock) left out, the folder of the case written "<cas>".
QStringList contenu(const QString& fichier_db, const QString& racine)
{
    QStringList lignes;
    const QString nom = QStringLiteral("contenu_") + QString::number(reinterpret_cast<quintptr>(&lignes));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
        db.setDatabaseName(fichier_db);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (!db.open())
            return {QStringLiteral("ouverture : ") + db.lastError().text()};
        const QList<QPair<QString, QString>> tables{
            {QStringLiteral("Batch_numerisation"), QStringLiteral("ID")},
            {QStringLiteral("Batch_numerisation_page"), QStringLiteral("ID_BATCH, Page_BATCH")},
            {QStringLiteral("Batch_numerisation_element"), QStringLiteral("ID_BATCH, ID_PAGE, ID_nbre")},
            {QStringLiteral("Batch_numerisation_page_ligne"), QStringLiteral("rowid")},
            {QStringLiteral("Batch_numerisation_page_detail"), QStringLiteral("rowid")},
            {QStringLiteral("parametres_fournisseurs"), QStringLiteral("Identification")}};
        for (const auto& [table, ordre] : tables) {
            QSqlQuery q(db);
            if (!q.exec(QStringLiteral("select * from ") + table + QStringLiteral(" order by ") + ordre)) {
                lignes << table + QStringLiteral(" : ") + q.lastError().text();
                continue;
            }
            int n = 0;
            while (q.next()) {
                ++n;
                const QSqlRecord r = q.record();
                QStringList champs;
                for (int i = 0; i < r.count(); ++i) {
                    if (r.fieldName(i).compare(QLatin1String("Date_import"), Qt::CaseInsensitive) == 0)
                        continue;
                    const QVariant v = r.value(i);
                    champs << r.fieldName(i) + QLatin1Char('=') +
                                  (v.typeId() == QMetaType::QByteArray ? QString::fromLatin1(v.toByteArray().toHex())
                                                                       : v.toString());
                }
                QString ligne = table + QLatin1Char(' ') + champs.join(QLatin1Char('|'));
                lignes << ligne.replace(racine, QStringLiteral("<cas>"));
            }
            lignes << table + QStringLiteral(" : %1 ligne(s)").arg(n);
        }
        db.close();
    }
    QSqlDatabase::removeDatabase(nom);
    return lignes;
}

int requete_entier(const QString& fichier_db, const QString& sql)
{
    int r = -1;
    const QString nom = QStringLiteral("entier_") + QString::number(reinterpret_cast<quintptr>(&r));
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), nom);
        db.setDatabaseName(fichier_db);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000"));
        if (db.open()) {
            QSqlQuery q(db);
            if (q.exec(sql) && q.next())
                r = q.value(0).toInt();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(nom);
    return r;
}

// Page rows of the dossier without their characters: pages half stored.
int pages_sans_caracteres(const QString& fichier_db)
{
    return requete_entier(fichier_db, QStringLiteral("select count(*) from Batch_numerisation_page p where not exists "
                                                     "(select 1 from Batch_numerisation_element e where e.ID_BATCH = "
                                                     "p.ID_BATCH and e.ID_PAGE = p.Page_BATCH)"));
}

// Pages whose characters were all read by NSOCR (quality 100) in a dossier
// of the TOCR edition, which reads every page first with TOCR (its own
// confidence): pages read a second time.
int pages_relues(const QString& fichier_db)
{
    return requete_entier(fichier_db, QStringLiteral("select count(*) from (select ID_BATCH, ID_PAGE from "
                                                     "Batch_numerisation_element group by ID_BATCH, ID_PAGE having "
                                                     "min(Qualite) = 100 and max(Qualite) = 100)"));
}

// Batch rows naming the file `nom` of the watched folder.
int batchs_nommant(const QString& fichier_db, const QString& nom)
{
    return requete_entier(fichier_db, QStringLiteral("select count(*) from Batch_numerisation where Nom_fichier "
                                                     "like '%%1%'")
                                          .arg(QFileInfo(nom).completeBaseName()));
}

// While the run goes on (five minutes at most), until its dossier holds
// `n` page rows: the count last seen.
int attend_pages(const QProcess& p, const QString& fichier_db, int n)
{
    QElapsedTimer montre;
    montre.start();
    int stockees = 0;
    while (montre.elapsed() < 300000 && p.state() == QProcess::Running) {
        if (QFile::exists(fichier_db)) {
            stockees = requete_entier(fichier_db, QStringLiteral("select count(*) from Batch_numerisation_page"));
            if (stockees >= n)
                break;
        }
        QThread::msleep(20);
    }
    return stockees;
}

// A log without the date and time of each line, the folder of the case
// written "<cas>".
QStringList sans_heures(const QString& texte, const QString& racine)
{
    QStringList r;
    for (const QString& l : texte.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QString t = l;
        t.remove(QLatin1Char('\r'));
        r << QString(t.section(QLatin1Char(' '), 2)).replace(racine, QStringLiteral("<cas>"));
    }
    return r;
}

// The files of a folder (hidden ones too), names only, with the date and
// time that "ERREURS OU DOUBLONS" puts first taken off.
QStringList fichiers(const QString& dossier, bool sans_prefixe = false)
{
    QStringList r;
    for (const QString& n : QDir(dossier).entryList(QDir::Files | QDir::Hidden, QDir::Name))
        r << (sans_prefixe ? n.section(QLatin1Char(' '), 2) : n);
    r.sort();
    return r;
}

// One watched folder and its program.
struct cas_tache
{
    QString racine, prog, surveille, log;
    QString db() const { return prog + QStringLiteral("/datas/dossiers/Dupont.db"); }
};

// The next run on the same folders: it ends by itself and without error,
// and takes every file of the watched folder. Empty when it did.
QString la_suite_prend_tout(const cas_tache& c)
{
    auto suivant = demarre(c.prog, c.log + QStringLiteral("_2"));
    if (!suivant->waitForStarted(10000))
        return QStringLiteral("the next run did not start");
    const fin_programme fin = termine(*suivant, 600000);
    if (!fin.fini)
        return QStringLiteral("the next run did not end by itself");
    if (fin.statut != QProcess::NormalExit || fin.code != 0)
        return QStringLiteral("the next run ended with status %1, code %2").arg(int(fin.statut)).arg(fin.code);
    const QStringList restants = fichiers(c.surveille);
    if (!restants.isEmpty())
        return QStringLiteral("left in the watched folder: ") + restants.join(QStringLiteral(", "));
    return QString();
}

// The invoices and bad inputs of the folder, by name: the number drawn, or
// a negative kind.
const int pas_un_pdf = -1, protege = -2, conditions = -3;
const QList<QPair<QString, int>> entrees{
    {QStringLiteral("0_protege.pdf"), protege}, {QStringLiteral("a.pdf"), 1},   {QStringLiteral("b.pdf"), 2},
    {QStringLiteral("c_double.pdf"), 3},        {QStringLiteral("d_illisible.pdf"), pas_un_pdf},
    {QStringLiteral("e.pdf"), 5},               {QStringLiteral("f.pdf"), 6},   {QStringLiteral("G.pdf"), 7},
    {QStringLiteral("h.pdf"), 8},               {QStringLiteral("j_conditions.pdf"), conditions},
    {QStringLiteral("k.pdf"), 11},              {QStringLiteral("z_remplace.pdf"), 9}};
const int remplacant = 19;  // the invoice z_remplace.pdf becomes
// The files the first run leaves: every one but the encrypted document (the
// file that is no PDF is set aside when its turn comes, by the next run).
const QStringList apres_arret{QStringLiteral("G.pdf"), QStringLiteral("a.pdf"), QStringLiteral("b.pdf"),
                              QStringLiteral("c_double.pdf"), QStringLiteral("d_illisible.pdf"),
                              QStringLiteral("e.pdf"), QStringLiteral("f.pdf"),
                              QStringLiteral("h.pdf"), QStringLiteral("j_conditions.pdf"), QStringLiteral("k.pdf"),
                              QStringLiteral("z_remplace.pdf")};

}  // namespace

class TstTacheAnticipation : public QObject
{
    Q_OBJECT

    QTemporaryDir tmp;

    // With `tocr`, the program folder as the build lays it out (both
    // engines: the TOCR edition); else NSOCR alone.
    QString prepare(cas_tache& c, const QString& nom, int moteurs, bool tocr = false)
    {
        const QString racine = tmp.path() + QLatin1Char('/') + nom;
        c.racine = racine;
        c.prog = racine + QStringLiteral("/programme");
        c.surveille = racine + QStringLiteral("/scans");
        c.log = racine + QStringLiteral("/run");
        if (!copie_programme_construit(c.prog, tocr))
            return QStringLiteral("copie du programme");
        if (!QDir().mkpath(c.surveille))
            return QStringLiteral("dossier surveillé");
        const QString e = cree_dossier_surveille(c.prog, QStringLiteral("Dupont"), c.surveille);
        if (!e.isEmpty())
            return e;
        if (!ecrit_reglage(c.prog, moteurs))
            return QStringLiteral("réglage");
        return QString();
    }

private Q_SLOTS:
    void initTestCase() { QVERIFY(tmp.isValid()); }

    // The same folder read ahead and read one file at a time at its turn.
    void read_ahead_gives_the_serial_dossier_data()
    {
        QTest::addColumn<int>("moteurs");
        QTest::addColumn<bool>("tocr");
        QTest::newRow("quatre moteurs") << 4 << false;
        QTest::newRow("un moteur") << 1 << false;
        // Both engines: first readings and second passes on the four
        // instances of the reading ahead.
        QTest::newRow("edition TOCR") << 4 << true;
    }
    void read_ahead_gives_the_serial_dossier()
    {
        QFETCH(int, moteurs);
        QFETCH(bool, tocr);
        const QString cas = QStringLiteral("_%1%2").arg(moteurs).arg(tocr ? QStringLiteral("_tocr") : QString());
        cas_tache serie, avance;
        QString e = prepare(serie, QStringLiteral("serie") + cas, 1, tocr);
        QVERIFY2(e.isEmpty(), qPrintable(e));
        e = prepare(avance, QStringLiteral("avance") + cas, moteurs, tocr);
        QVERIFY2(e.isEmpty(), qPrintable(e));
        const QString modeles = tmp.path() + QStringLiteral("/modeles") + cas;
        QVERIFY(QDir().mkpath(modeles));
        for (const auto& [nom, n] : entrees) {
            const QString f = QDir(modeles).filePath(nom);
            if (n == pas_un_pdf)
                QVERIFY(ecrit_octets(f, QByteArray("Ceci n'est pas un document.\n").repeated(20)));
            else if (n == conditions)
                QVERIFY(conditions_generales(f));
            else if (n == protege)
                QVERIFY(pdf_protege(f, 10));
            else
                QVERIFY(facture(f, n));
        }
        const QString nouveau = QDir(modeles).filePath(QStringLiteral("remplacant.pdf"));
        QVERIFY(facture(nouveau, remplacant));
        const QByteArray ancien_z = lit_octets(QDir(modeles).filePath(QStringLiteral("z_remplace.pdf")));
        const QByteArray nouveau_z = lit_octets(nouveau);
        QVERIFY(ancien_z != nouveau_z);
        // A file of the same name already in "TRAITES": the duplicate.
        const QByteArray double_deja = lit_octets(QDir(modeles).filePath(QStringLiteral("a.pdf")));
        for (cas_tache* c : {&serie, &avance}) {
            QVERIFY(QDir().mkpath(c->surveille + QStringLiteral("/TRAITES")));
            QVERIFY(ecrit_octets(c->surveille + QStringLiteral("/TRAITES/c_double.pdf"), double_deja));
            vieillit(c->surveille + QStringLiteral("/TRAITES/c_double.pdf"));
            for (const auto& [nom, n] : entrees) {
                const QString f = QDir(c->surveille).filePath(nom);
                QVERIFY(QFile::copy(QDir(modeles).filePath(nom), f));
                vieillit(f);
            }
        }
        // The serial run reads the replacing invoice from the start.
        {
            const QString f = serie.surveille + QStringLiteral("/z_remplace.pdf");
            QVERIFY(QFile::remove(f));
            QVERIFY(QFile::copy(nouveau, f));
            vieillit(f);
        }

        // The encrypted document, first in name order, stops the first run
        // at once; the files after it, read ahead meanwhile, were not taken:
        // they are all still in the watched folder, as they were, and
        // nothing of them is stored.
        auto p_serie = demarre_sans_avance(serie.prog, serie.log);
        auto p_avance = demarre(avance.prog, avance.log);
        QVERIFY(p_serie->waitForStarted(10000));
        QVERIFY(p_avance->waitForStarted(10000));
        const fin_programme f_serie = termine(*p_serie, 600000);
        const fin_programme f_avance = termine(*p_avance, 600000);
        for (const fin_programme* f : {&f_serie, &f_avance}) {
            QVERIFY2(f->fini, "the unattended run did not end by itself");
            QCOMPARE(f->statut, QProcess::NormalExit);
            QCOMPARE(f->code, 1);
        }
        for (cas_tache* c : {&serie, &avance}) {
            QCOMPARE(fichiers(c->surveille), apres_arret);
            QCOMPARE(requete_entier(c->db(), QStringLiteral("select count(*) from Batch_numerisation_page")), 0);
            QVERIFY(!QFileInfo::exists(c->surveille + QStringLiteral("/TRAITES/") + dossier_travail));
        }
        for (const QString& n : apres_arret)
            if (n != QLatin1String("z_remplace.pdf"))
                QCOMPARE(lit_octets(QDir(avance.surveille).filePath(n)), lit_octets(QDir(modeles).filePath(n)));
        QCOMPARE(contenu(avance.db(), avance.racine), contenu(serie.db(), serie.racine));

        // The next run takes the rest. Once its reading ahead holds its copy
        // of z_remplace.pdf, the last file, the file is replaced in the
        // watched folder (a new file renamed over it, as a scanner that
        // writes the document again does): what was read of it is stale.
        p_serie = demarre_sans_avance(serie.prog, serie.log + QStringLiteral("_2"));
        p_avance = demarre(avance.prog, avance.log + QStringLiteral("_2"));
        QVERIFY(p_serie->waitForStarted(10000));
        QVERIFY(p_avance->waitForStarted(10000));
        bool remplace = false, pris_avant = false;
        {
            const QString travail = avance.surveille + QStringLiteral("/TRAITES/") + dossier_travail;
            const QString cible = avance.surveille + QStringLiteral("/z_remplace.pdf");
            QElapsedTimer montre;
            montre.start();
            while (!remplace && !pris_avant && montre.elapsed() < 300000 && p_avance->state() == QProcess::Running) {
                QDirIterator it(travail, {QStringLiteral("document.pdf")}, QDir::Files, QDirIterator::Subdirectories);
                while (it.hasNext()) {
                    if (lit_octets(it.next()) != ancien_z)
                        continue;
                    if (!QFile::exists(cible)) {
                        pris_avant = true;
                        break;
                    }
                    const QString temp = avance.surveille + QStringLiteral("/../remplacant.tmp");
                    QFile::remove(temp);
                    QVERIFY(QFile::copy(nouveau, temp));
                    vieillit(temp);
                    QVERIFY(::rename(QFile::encodeName(temp).constData(), QFile::encodeName(cible).constData()) == 0);
                    remplace = true;
                    break;
                }
                QThread::msleep(5);
            }
        }
        const fin_programme g_serie = termine(*p_serie, 600000);
        const fin_programme g_avance = termine(*p_avance, 600000);
        QVERIFY2(remplace, pris_avant ? "z_remplace.pdf was taken before it could be replaced"
                                      : "z_remplace.pdf was never read ahead");
        for (const fin_programme* f : {&g_serie, &g_avance}) {
            QVERIFY2(f->fini, "the second run did not end by itself");
            QCOMPARE(f->statut, QProcess::NormalExit);
            QCOMPARE(f->code, 0);
        }

        // The same dossier.
        const QStringList attendu = contenu(serie.db(), serie.racine);
        const QStringList obtenu = contenu(avance.db(), avance.racine);
        QVERIFY(attendu.size() > 100);
        QCOMPARE(obtenu.size(), attendu.size());
        for (int i = 0; i < attendu.size(); ++i)
            QCOMPARE(obtenu.at(i), attendu.at(i));
        // Eight invoices and the terms stored, one page each (the replacing
        // invoice as the serial run, which only ever saw it, stored it).
        QCOMPARE(requete_entier(avance.db(), QStringLiteral("select count(*) from Batch_numerisation")), 9);
        QCOMPARE(requete_entier(avance.db(), QStringLiteral("select count(*) from Batch_numerisation_page")), 9);
        QCOMPARE(pages_sans_caracteres(avance.db()), 0);
        // The TOCR edition read the terms a second time, with NSOCR, and
        // kept TOCR's reading of the other pages.
        if (tocr) {
            const int relues = pages_relues(avance.db());
            QVERIFY2(relues >= 1 && relues < 9, qPrintable(QString::number(relues)));
        }

        // The same folders.
        for (const QString& sous : {QString(), QStringLiteral("/TRAITES")})
            QCOMPARE(fichiers(avance.surveille + sous), fichiers(serie.surveille + sous));
        QCOMPARE(fichiers(avance.surveille + QStringLiteral("/ERREURS OU DOUBLONS"), true),
                 fichiers(serie.surveille + QStringLiteral("/ERREURS OU DOUBLONS"), true));
        QCOMPARE(fichiers(avance.surveille + QStringLiteral("/ERREURS OU DOUBLONS"), true),
                 (QStringList{QStringLiteral("0_protege.pdf"), QStringLiteral("c_double.pdf"),
                              QStringLiteral("d_illisible.pdf")}));
        QCOMPARE(lit_octets(avance.surveille + QStringLiteral("/TRAITES/z_remplace.pdf")), nouveau_z);
        QVERIFY(!QFileInfo::exists(avance.surveille + QStringLiteral("/TRAITES/") + dossier_travail));

        // The same logs, counters included.
        for (const QString& suffixe : {QStringLiteral(".log"), QStringLiteral("_erreurs.log"),
                                       QStringLiteral("_2.log"), QStringLiteral("_2_erreurs.log")}) {
            const QStringList a = sans_heures(lit(serie.log + suffixe), serie.racine);
            const QStringList b = sans_heures(lit(avance.log + suffixe), avance.racine);
            QCOMPARE(b.size(), a.size());
            for (int i = 0; i < a.size(); ++i)
                QCOMPARE(b.at(i), a.at(i));
        }
        const QString h2 = lit(avance.log + QStringLiteral("_2.log"));
        QVERIFY2(h2.contains(QStringLiteral("Ajout batch(s) en TACHE DE FOND : 9")), qPrintable(h2));
        QVERIFY2(h2.contains(QStringLiteral("Ajout document(s) : 9")), qPrintable(h2));
    }

    // The TOCR edition killed once the first second pass of the run is
    // stored, before its page is written whole: that page has no row, no
    // page is half stored, the files not taken are still in the watched
    // folder; the next run reads the page again, second pass included, and
    // stores it once.
    void a_kill_during_a_second_pass_leaves_no_half_page()
    {
        cas_tache c;
        const QString e = prepare(c, QStringLiteral("tue_deuxieme"), 4, true);
        QVERIFY2(e.isEmpty(), qPrintable(e));
        QStringList noms = depose_factures(c.surveille, 4);
        QVERIFY(!noms.isEmpty());
        const QString termes = QDir(c.surveille).filePath(QStringLiteral("scan_02c.pdf"));
        QVERIFY(conditions_generales(termes));
        vieillit(termes);
        noms << QStringLiteral("scan_02c.pdf");

        qputenv("TALVANE_TEST_ARRET_DEUXIEME", "1");
        auto p = demarre(c.prog, c.log);
        qunsetenv("TALVANE_TEST_ARRET_DEUXIEME");
        QVERIFY(p->waitForStarted(10000));
        const fin_programme fin = termine(*p, 600000);
        QVERIFY2(fin.fini, "the run did not end");
        QVERIFY2(fin.statut == QProcess::CrashExit, "the run ended without a second pass");

        // The batch of the page cut short holds no page; every page stored
        // is whole.
        QCOMPARE(pages_sans_caracteres(c.db()), 0);
        const int coupe = requete_entier(c.db(), QStringLiteral("select min(ID) from Batch_numerisation b where not "
                                                                "exists (select 1 from Batch_numerisation_page p "
                                                                "where p.ID_BATCH = b.ID)"));
        QVERIFY2(coupe > 0, "no batch was left without its page");
        QCOMPARE(requete_entier(c.db(), QStringLiteral("select count(*) from Batch_numerisation b where not exists "
                                                       "(select 1 from Batch_numerisation_page p where p.ID_BATCH = "
                                                       "b.ID)")),
                 1);
        const QStringList restants = fichiers(c.surveille);
        for (const QString& n : restants)
            QCOMPARE(batchs_nommant(c.db(), n), 0);

        const QString suite = la_suite_prend_tout(c);
        QVERIFY2(suite.isEmpty(), qPrintable(suite));
        QCOMPARE(requete_entier(c.db(), QStringLiteral("select count(*) from Batch_numerisation")), noms.size());
        QCOMPARE(requete_entier(c.db(), QStringLiteral("select count(*) from Batch_numerisation_page")), noms.size());
        QCOMPARE(pages_sans_caracteres(c.db()), 0);
        // The page cut short, once, with its second reading.
        QCOMPARE(requete_entier(c.db(), QStringLiteral("select count(*) from Batch_numerisation_page where ID_BATCH = %1")
                                            .arg(coupe)),
                 1);
        QCOMPARE(requete_entier(c.db(), QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = "
                                                       "%1 and Qualite <> 100")
                                            .arg(coupe)),
                 0);
        QVERIFY(requete_entier(c.db(), QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = %1")
                                           .arg(coupe))
                > 20);
        QVERIFY(fichiers(c.surveille + QStringLiteral("/ERREURS OU DOUBLONS")).isEmpty());
        QVERIFY(!QFileInfo::exists(c.surveille + QStringLiteral("/TRAITES/") + dossier_travail));
    }

    // kill -9 while the files after the first are read ahead: what was not
    // taken is still in the watched folder, nothing is half stored, and the
    // next run stores the rest.
    void a_killed_run_leaves_the_files_not_taken()
    {
        cas_tache c;
        const QString e = prepare(c, QStringLiteral("tue"), 4);
        QVERIFY2(e.isEmpty(), qPrintable(e));
        const QStringList noms = depose_factures(c.surveille, 8);
        QVERIFY(!noms.isEmpty());
        QMap<QString, QByteArray> octets;
        for (const QString& n : noms)
            octets[n] = lit_octets(QDir(c.surveille).filePath(n));

        auto p = demarre(c.prog, c.log);
        QVERIFY(p->waitForStarted(10000));
        QVERIFY(attend_pages(*p, c.db(), 2) >= 2);
        ::kill(static_cast<pid_t>(p->processId()), SIGKILL);
        QVERIFY(p->waitForFinished(10000));
        QCOMPARE(p->exitStatus(), QProcess::CrashExit);

        // Each file in one place, unchanged; those left in the watched folder
        // were never taken: no batch names them.
        const QStringList restants = fichiers(c.surveille);
        QStringList traites = fichiers(c.surveille + QStringLiteral("/TRAITES"));
        traites.removeIf([](const QString& n) { return !n.endsWith(QLatin1String(".pdf")); });
        QVERIFY2(!restants.isEmpty(), "every file was taken before the kill");
        QCOMPARE(restants.size() + traites.size(), noms.size());
        QVERIFY(fichiers(c.surveille + QStringLiteral("/ERREURS OU DOUBLONS")).isEmpty());
        for (const QString& n : restants) {
            QCOMPARE(lit_octets(QDir(c.surveille).filePath(n)), octets.value(n));
            QCOMPARE(batchs_nommant(c.db(), n), 0);
        }
        QCOMPARE(pages_sans_caracteres(c.db()), 0);

        const QString suite = la_suite_prend_tout(c);
        QVERIFY2(suite.isEmpty(), qPrintable(suite));
        QCOMPARE(requete_entier(c.db(), QStringLiteral("select count(*) from Batch_numerisation")), noms.size());
        QCOMPARE(requete_entier(c.db(), QStringLiteral("select count(*) from Batch_numerisation_page")), noms.size());
        QCOMPARE(requete_entier(c.db(), QStringLiteral("select count(distinct ID_BATCH) from Batch_numerisation_element")),
                 noms.size());
        QVERIFY(fichiers(c.surveille + QStringLiteral("/ERREURS OU DOUBLONS")).isEmpty());
        QVERIFY(!QFileInfo::exists(c.surveille + QStringLiteral("/TRAITES/") + dossier_travail));
    }

    // The dossier's disk fills up while the files are read ahead: the run
    // stops on it and says why, each file is in one place and nothing is
    // half stored; once room is given back, the next run stores the rest.
    void a_full_dossier_disk_stops_the_run()
    {
        cas_tache c;
        const QString e = prepare(c, QStringLiteral("plein"), 4);
        QVERIFY2(e.isEmpty(), qPrintable(e));
        // The dossiers' folder on a small disk of its own.
        const QString dossiers = c.prog + QStringLiteral("/datas/dossiers");
        const QString avant = c.racine + QStringLiteral("/dossiers_avant");
        QVERIFY(QDir().rename(dossiers, avant));
        disque_plein disque(24 * 1024, dossiers);
        BESOIN_DISQUE_PLEIN(disque);
        QDirIterator it(avant, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString f = it.next();
            const QString cible = dossiers + f.mid(avant.size());
            QVERIFY(QDir().mkpath(QFileInfo(cible).absolutePath()));
            QVERIFY(QFile::copy(f, cible));
        }
        const QStringList noms = depose_factures(c.surveille, 8);
        QVERIFY(!noms.isEmpty());

        auto p = demarre(c.prog, c.log);
        QVERIFY(p->waitForStarted(10000));
        QVERIFY(attend_pages(*p, c.db(), 2) >= 2);
        const QString r = disque.remplit();
        QVERIFY2(r.isEmpty(), qPrintable(r));
        const fin_programme fin = termine(*p, 600000);
        QVERIFY2(fin.fini, "the run did not end by itself");
        QCOMPARE(fin.statut, QProcess::NormalExit);
        QCOMPARE(fin.code, 1);
        const QString histo = lit(c.log + QStringLiteral(".log"));
        QVERIFY2(histo.contains(QStringLiteral("Dossier inutilisable : disque plein")), qPrintable(histo));
        const QString erreurs_log = lit(c.log + QStringLiteral("_erreurs.log"));
        QVERIFY2(erreurs_log.contains(QStringLiteral("Tache de fond stoppée, disque plein : fichiers scan non traités")),
                 qPrintable(erreurs_log));

        // Each file in one place. Those left in the watched folder are as
        // they were and no batch names them; the one being stored when the
        // disk filled is set aside with that reason; every batch is whole.
        const QStringList restants = fichiers(c.surveille);
        QStringList traites = fichiers(c.surveille + QStringLiteral("/TRAITES"));
        traites.removeIf([](const QString& n) { return !n.endsWith(QLatin1String(".pdf")); });
        const QStringList ecartes = fichiers(c.surveille + QStringLiteral("/ERREURS OU DOUBLONS"), true);
        QVERIFY2(!restants.isEmpty(), "every file was taken before the disk filled");
        QCOMPARE(restants.size() + traites.size() + ecartes.size(), noms.size());
        for (const QString& n : ecartes)
            QVERIFY2(erreurs_log.contains(QStringLiteral("Dans TF doublon ou erreur fichier scan ") + n
                                          + QStringLiteral(" : disque plein")),
                     qPrintable(n + QLatin1Char('\n') + erreurs_log));
        for (const QString& n : restants)
            QCOMPARE(batchs_nommant(c.db(), n), 0);
        QCOMPARE(requete_entier(c.db(), QStringLiteral("select count(*) from Batch_numerisation")), traites.size());
        QCOMPARE(requete_entier(c.db(), QStringLiteral("select count(*) from Batch_numerisation_page")), traites.size());
        QCOMPARE(pages_sans_caracteres(c.db()), 0);

        // Room given back: the next run stores the rest.
        disque.libere();
        const QString suite = la_suite_prend_tout(c);
        QVERIFY2(suite.isEmpty(), qPrintable(suite));
        QCOMPARE(fichiers(c.surveille + QStringLiteral("/ERREURS OU DOUBLONS"), true), ecartes);
        const int stockes = noms.size() - int(ecartes.size());
        QCOMPARE(requete_entier(c.db(), QStringLiteral("select count(*) from Batch_numerisation")), stockes);
        QCOMPARE(requete_entier(c.db(), QStringLiteral("select count(*) from Batch_numerisation_page")), stockes);
        QCOMPARE(requete_entier(c.db(), QStringLiteral("select count(distinct ID_BATCH) from Batch_numerisation_element")),
                 stockes);
    }

    // The watched folder's disk is full before the run: no lock, no note, no
    // rendering can be written there. The run says so and stops, every file
    // left as it was; once room is back, the next run stores them all.
    void a_full_scan_disk_stops_the_run_before_any_file()
    {
        cas_tache c;
        const QString e = prepare(c, QStringLiteral("scans_pleins"), 4);
        QVERIFY2(e.isEmpty(), qPrintable(e));
        disque_plein disque(8 * 1024, c.surveille);
        BESOIN_DISQUE_PLEIN(disque);
        const QStringList noms = depose_factures(c.surveille, 4);
        QVERIFY(!noms.isEmpty());
        QMap<QString, QByteArray> octets;
        for (const QString& n : noms)
            octets[n] = lit_octets(QDir(c.surveille).filePath(n));
        const QString r = disque.remplit();
        QVERIFY2(r.isEmpty(), qPrintable(r));
        auto p = demarre(c.prog, c.log);
        QVERIFY(p->waitForStarted(10000));
        const fin_programme fin = termine(*p, 600000);
        QVERIFY2(fin.fini, "the run did not end by itself");
        QCOMPARE(fin.statut, QProcess::NormalExit);
        QCOMPARE(fin.code, 1);
        const QString attendu = QStringLiteral("Ecriture impossible dans le dossier ") + c.surveille
                                + QStringLiteral("/TRAITES : ");
        const QString erreurs_log = lit(c.log + QStringLiteral("_erreurs.log"));
        QVERIFY2(erreurs_log.contains(attendu), qPrintable(erreurs_log));
        QVERIFY2(!erreurs_log.contains(QStringLiteral("déja en cours")), qPrintable(erreurs_log));
        QStringList restants = fichiers(c.surveille);
        restants.removeAll(QStringLiteral(".remplissage"));
        QCOMPARE(restants, noms);
        for (const QString& n : noms)
            QCOMPARE(lit_octets(QDir(c.surveille).filePath(n)), octets.value(n));
        QCOMPARE(requete_entier(c.db(), QStringLiteral("select count(*) from Batch_numerisation")), 0);

        disque.libere();
        const QString suite = la_suite_prend_tout(c);
        QVERIFY2(suite.isEmpty(), qPrintable(suite));
        QCOMPARE(requete_entier(c.db(), QStringLiteral("select count(*) from Batch_numerisation_page")), noms.size());
    }
};

QTEST_MAIN(TstTacheAnticipation)
#include "tst_tache_anticipation.moc"

// The unattended scan-folder task of the real program against the bare tools.
//
//   cmake --build <build> --target bench_unattended
//   QT_QPA_PLATFORM=offscreen <build>/bench/bench_unattended [N] [N2]
//
// In a temporary folder: a program folder of its own (the program and its
// NSOCR engine only: the STANDARD edition, no second pass), a SQLite dossier
// made by the data module, N generated one-page invoices (default 20) in its
// watched folder. The program runs "base=Bench tache=TFONDSTOP" on them; the
// time is taken from the first file moved into "TRAITES" to the completion
// notice of the last batch in the history log (the idle looks after it are
// not counted), both seen by this program's own clock. The same pages are
// then rendered by `pdftoppm -r 300 -gray` and read by `tesseract -l fra
// --psm 3`, one page after the other. Printed: the time per page of both and
// their ratio.
// Then the same dossier is filled with 100,000 batch rows (bound inserts in
// one transaction) and N2 more invoices (default 10) are run: printed, the
// time per file then, against the time per file of the first run.
//
//   QT_QPA_PLATFORM=offscreen <build>/bench/bench_unattended pages [N | file.pdf | folder]
//
// Multi-page mode: N drawn invoice pages (default 40) as one PDF and as a
// folder of N one-page PDFs; or only the PDF given; or the PDFs of a folder
// (real documents, for instance ../shared/real-invoices/pdf), copied into
// the bench's temporary folder, with all their pages joined there into one
// PDF by qpdf. Each goes through the unattended task of the program folder
// as the build lays it out (the TOCR edition: TOCR reads each page, NSOCR
// reads again a page whose fields look wrong) and of the same folder
// without TOCR (NSOCR alone), with "Reconnaissances simultanées" = 1 and =
// the number of cores, against the bare tools page after page and, when it
// is installed, `ocrmypdf -j <cores>` (on each file of the folder in turn),
// all in one run. Printed: where the time goes per page (rendering,
// recognition, storage of characters and previews, analysis, second pass,
// the page loop's waits for the readings, the pages whose second pass the
// first readings guessed), the peak memory of the program
// (its VmHWM, and getrusage of the bench's children), the run's wall time
// (from its start to its last batch stored, the idle looks of the end left
// out) beside the bench's own window (from the first file moved into
// "TRAITES"), their ratios, and the machine's load. The run of the TOCR
// edition on every core is let end by itself: printed too, how long the
// program takes after its last batch and how much of it the idle looks
// that end the task take.
// TALVANE_BANC_PROGRAMME=<folder> runs another program folder than the
// build's (an earlier build, to compare).
#include "Udatamodule1.h"
#include "Utools.h"
#include "Utools_fichiers.h"
#include "dataset.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>

#include <cstdio>
#include <algorithm>
#include <map>
#include <memory>
#include <vector>

#include <sys/resource.h>

#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

#ifndef TALVANE_APP_DIR
#error "TALVANE_APP_DIR must name the build's program folder"
#endif

namespace {

QTextStream& sortie()
{
    static QTextStream s(stdout);
    return s;
}

bool copie_dossier(const QString& de, const QString& vers)
{
    QDir().mkpath(vers);
    for (const QFileInfo& fi : QDir(de).entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString cible = QDir(vers).filePath(fi.fileName());
        if (fi.isDir()) {
            if (!copie_dossier(fi.absoluteFilePath(), cible))
                return false;
        } else if (!QFile::copy(fi.absoluteFilePath(), cible)) {
            return false;
        } else {
            QFile::setPermissions(cible, QFile(fi.absoluteFilePath()).permissions());
        }
    }
    return true;
}

bool cree_dossier(const QString& programme, const QString& nom, const QString& scans)
{
    QDir().mkpath(scans);
    mode_tache_de_fond = true;  // the chart question takes its default
    nom_log_histo = QDir(programme).filePath(QStringLiteral("creation_dossier"));
    nom_log_erreurs = nom_log_histo + QStringLiteral("_erreurs");
    bool ok = false;
    {
        TDataModule1 dm(programme);
        DataModule1 = &dm;
        if (dm.dossier_base_connect(nom, dm.chemin_dossiers, 0, QString(), QString())) {
            Table* societe = dm.UniTable_societe;
            if (!societe->active())
                societe->open();
            societe->edit();
            societe->fieldByName(QStringLiteral("RAISON_SOC")).set(QStringLiteral("BANC ESSAI SAS"));
            societe->fieldByName(QStringLiteral("SIRET")).set(QStringLiteral("38472915800012"));
            societe->fieldByName(QStringLiteral("RENS_07")).set(QDir(scans).absolutePath());
            ok = societe->post();
            dm.dossier_base_disconnect();
        }
        DataModule1 = nullptr;
    }
    mode_tache_de_fond = false;
    return ok;
}

QString montant(double v)
{
    QString t = QString::number(v, 'f', 2);
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    const qsizetype virgule = t.indexOf(QLatin1Char(','));
    for (qsizetype i = virgule - 3; i > 0; i -= 3)
        t.insert(i, QLatin1Char(' '));
    return t;
}

// Older than the seconds a scanner may still be writing.
void vieillit(const QString& chemin)
{
    QFile f(chemin);
    if (f.open(QIODevice::ReadWrite)) {
        f.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
        f.close();
    }
}

void dessine_facture(QPainter& p, int n);

// One A4 invoice at 300 DPI, its supplier, number and lines drawn from `n`.
bool ecrit_facture(const QString& chemin, int n)
{
    QPdfWriter w(chemin);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(300);
    QPainter p(&w);
    dessine_facture(p, n);
    if (!p.end())
        return false;
    // Older than the seconds a scanner may still be writing.
    vieillit(chemin);
    return true;
}

// A scanner's batch: `pages` invoices, one a page, in one PDF.
bool ecrit_lot(const QString& chemin, int pages)
{
    QPdfWriter w(chemin);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(300);
    QPainter p(&w);
    for (int i = 0; i < pages; ++i) {
        if (i > 0)
            w.newPage();
        dessine_facture(p, i + 1);
    }
    return p.end();
}

void dessine_facture(QPainter& p, int n)
{
    static const char* const fournisseurs[] = {"PAPETERIE DU CENTRE SARL", "ALPES INFORMATIQUE SAS",
                                               "NET PRO SERVICES", "TRANSPORTS MARTIN ET FILS",
                                               "BOULANGERIE DES HALLES"};
    static const char* const articles[] = {"Ramettes papier A4 80 g", "Classeurs à levier", "Cartouches d'encre",
                                           "Station d'accueil USB-C", "Entretien des bureaux", "Livraison express",
                                           "Nettoyage des vitres", "Installation et paramétrage"};
    const double mm = 300.0 / 25.4;
    auto texte = [&](double x, double y, const QString& t, int points, bool gras = false, bool droite = false) {
        QFont police(QStringLiteral("DejaVu Sans"));
        police.setPointSizeF(points);
        police.setBold(gras);
        p.setFont(police);
        const QRectF r(droite ? (x - 90) * mm : x * mm, y * mm - points * 0.5 * mm, 90 * mm, points * 1.2 * mm);
        p.drawText(r, (droite ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter, t);
    };
    p.fillRect(QRectF(0, 0, 210 * mm, 297 * mm), Qt::white);
    p.setPen(Qt::black);
    texte(15, 20, QString::fromUtf8(fournisseurs[n % 5]), 16, true);
    texte(15, 28, QStringLiteral("%1 rue des Lilas").arg(3 + n % 40), 11);
    texte(15, 34, QStringLiteral("69003 Lyon"), 11);
    texte(15, 40, QStringLiteral("SIRET : 412 345 670 000 19"), 11);
    texte(120, 58, QStringLiteral("BANC ESSAI SAS"), 11, true);
    texte(120, 64, QStringLiteral("4 place du Marché"), 11);
    texte(120, 70, QStringLiteral("21000 Dijon"), 11);
    texte(15, 88, QStringLiteral("FACTURE N° FA2026-%1").arg(1000 + n), 16, true);
    texte(15, 97, QStringLiteral("Date : %1/03/2026").arg(1 + n % 28, 2, 10, QLatin1Char('0')), 12);
    const double haut = 110;
    p.setPen(QPen(Qt::black, 0.3 * mm));
    p.drawLine(QPointF(15 * mm, haut * mm), QPointF(195 * mm, haut * mm));
    texte(15, haut + 5, QStringLiteral("Désignation"), 11, true);
    texte(135, haut + 5, QStringLiteral("Qté"), 11, true, true);
    texte(165, haut + 5, QStringLiteral("P.U. HT"), 11, true, true);
    texte(195, haut + 5, QStringLiteral("Montant HT"), 11, true, true);
    p.drawLine(QPointF(15 * mm, (haut + 10) * mm), QPointF(195 * mm, (haut + 10) * mm));
    double ht = 0;
    double y = haut + 17;
    for (int i = 0; i < 3 + n % 4; ++i) {
        const int quantite = 1 + (n + i) % 12;
        const double prix = 4.9 + ((n * 7 + i * 13) % 300);
        ht += quantite * prix;
        texte(15, y, QString::fromUtf8(articles[(n + i) % 8]), 11);
        texte(135, y, QString::number(quantite), 11, false, true);
        texte(165, y, montant(prix), 11, false, true);
        texte(195, y, montant(quantite * prix), 11, false, true);
        y += 8;
    }
    p.drawLine(QPointF(15 * mm, (y - 2) * mm), QPointF(195 * mm, (y - 2) * mm));
    const double tva = qRound(ht * 20.0) / 100.0;
    y += 8;
    texte(120, y, QStringLiteral("Total HT"), 12);
    texte(195, y, montant(ht) + QStringLiteral(" €"), 12, false, true);
    texte(120, y + 8, QStringLiteral("TVA 20 %"), 12);
    texte(195, y + 8, montant(tva) + QStringLiteral(" €"), 12, false, true);
    texte(120, y + 16, QStringLiteral("Total TTC"), 12, true);
    texte(195, y + 16, montant(ht + tva) + QStringLiteral(" €"), 12, true, true);
    texte(15, 270, QStringLiteral("Paiement à 30 jours. Pas d'escompte pour paiement anticipé."), 9);
}

QStringList ecrit_factures(const QString& dossier, int premier, int n)
{
    QStringList noms;
    for (int i = 0; i < n; ++i) {
        const QString nom = QStringLiteral("facture_%1.pdf").arg(premier + i, 6, 10, QLatin1Char('0'));
        if (!ecrit_facture(QDir(dossier).filePath(nom), premier + i))
            return {};
        noms << nom;
    }
    return noms;
}

struct mesure
{
    bool ok = false;
    double secondes = 0;  // first file taken to last batch stored (the bench's window)
    double execution = 0; // program started to last batch stored (the run, idle looks after it left out)
    int fichiers = 0;
    int code = -1;
    qint64 pic_memoire_ko = 0;  // peak resident memory of the program
    qint64 pic_enfants_ko = 0;  // largest peak of the bench's children so far (getrusage)
    double apres_dernier = -1;  // last batch stored to the program's end, when it was let end
};

// The largest peak resident memory of the children waited for so far, in kB.
qint64 pic_enfants()
{
    struct rusage u{};
    return getrusage(RUSAGE_CHILDREN, &u) == 0 ? qint64(u.ru_maxrss) : 0;
}

// Peak resident memory of a running process (VmHWM), in kB.
qint64 pic_memoire(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/status").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& l : f.readAll().split('\n'))
        if (l.startsWith("VmHWM:"))
            return l.mid(6).trimmed().split(' ').value(0).toLongLong();
    return 0;
}

// Runs the program on the watched folder until it ends by itself; watches
// "TRAITES" and the history log with this program's clock.
mesure lance_programme(const QString& programme, const QString& scans, const QString& log, int attendus,
                       const QString& temps_pages = QString(), bool arrete_apres = false)
{
    mesure m;
    QProcess p;
    if (!temps_pages.isEmpty()) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("TALVANE_TEMPS_PAGES"), temps_pages);
        p.setProcessEnvironment(env);
    }
    p.setProgram(QDir(programme).filePath(QStringLiteral("talvane")));
    p.setArguments({QStringLiteral("base=Bench"), QStringLiteral("tache=TFONDSTOP"),
                    QStringLiteral("perd=01/01/2026"), QStringLiteral("perf=31/12/2026"),
                    QStringLiteral("log=") + log});
    p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    p.setStandardOutputFile(QProcess::nullDevice());
    QFile::remove(log + QStringLiteral(".log"));
    const QString traites = QDir(scans).filePath(QStringLiteral("TRAITES"));
    const int deja = QDir(traites).entryList(QDir::Files).size();
    QElapsedTimer horloge;
    horloge.start();
    p.start();
    if (!p.waitForStarted(10000))
        return m;
    qint64 debut = -1;
    qint64 fin = -1;
    int notices = 0;
    qint64 lu = 0;
    QByteArray reste;
    while (p.state() != QProcess::NotRunning) {
        if (debut < 0 && QDir(traites).entryList(QDir::Files).size() > deja)
            debut = horloge.nsecsElapsed();
        QFile f(log + QStringLiteral(".log"));
        if (f.open(QIODevice::ReadOnly) && f.size() > lu) {
            f.seek(lu);
            reste += f.readAll();
            lu = f.pos();
            int nl;
            while ((nl = reste.indexOf('\n')) >= 0) {
                const QString ligne = QString::fromUtf8(reste.left(nl));
                reste.remove(0, nl + 1);
                if (ligne.contains(QStringLiteral("Importation batch")) && ligne.contains(QStringLiteral("terminé"))) {
                    ++notices;
                    if (notices == attendus) {
                        fin = horloge.nsecsElapsed();
                        if (arrete_apres) {
                            // Measured: the idle looks of the end are not waited for.
                            m.pic_memoire_ko = qMax(m.pic_memoire_ko, pic_memoire(p.processId()));
                            QThread::msleep(500);
                            p.kill();
                        }
                    }
                }
            }
        }
        m.pic_memoire_ko = qMax(m.pic_memoire_ko, pic_memoire(p.processId()));
        p.waitForFinished(10);
        if (horloge.elapsed() > 30 * 60 * 1000) {
            p.kill();
            p.waitForFinished();
            return m;
        }
    }
    m.code = p.exitCode();
    m.fichiers = notices;
    m.pic_enfants_ko = pic_enfants();
    if (fin >= 0 && !arrete_apres)
        m.apres_dernier = (horloge.nsecsElapsed() - fin) / 1e9;
    if (debut >= 0 && fin >= 0) {
        m.ok = notices >= attendus;
        m.secondes = (fin - debut) / 1e9;
        m.execution = fin / 1e9;
    }
    return m;
}

// Page `page` of `pdf` (from 1; 0 for a one-page PDF) rendered by pdftoppm
// into base.pgm, then read by tesseract.
bool page_outils_nus(const QString& pdf, int page, const QString& base)
{
    QStringList args{QStringLiteral("-r"), QStringLiteral("300"), QStringLiteral("-gray")};
    if (page > 0)
        args << QStringLiteral("-f") << QString::number(page) << QStringLiteral("-l") << QString::number(page);
    args << QStringLiteral("-singlefile") << pdf << base;
    if (QProcess::execute(QStringLiteral("pdftoppm"), args) != 0)
        return false;
    QProcess t;
    t.setStandardOutputFile(QProcess::nullDevice());
    t.setStandardErrorFile(QProcess::nullDevice());
    t.start(QStringLiteral("tesseract"), {base + QStringLiteral(".pgm"), QStringLiteral("stdout"), QStringLiteral("-l"),
                                          QStringLiteral("fra"), QStringLiteral("--psm"), QStringLiteral("3")});
    return t.waitForFinished(-1) && t.exitCode() == 0;
}

// The bare tools on the same pages, one page after the other.
double outils_nus(const QString& dossier, const QStringList& pdfs, const QString& travail)
{
    QElapsedTimer horloge;
    horloge.start();
    for (const QString& pdf : pdfs) {
        const QString base = QDir(travail).filePath(QFileInfo(pdf).completeBaseName());
        if (!page_outils_nus(QDir(dossier).filePath(pdf), 0, base))
            return -1;
    }
    return horloge.nsecsElapsed() / 1e9 / pdfs.size();
}

// The bare tools on the pages of one PDF, one page after the other.
double outils_nus_lot(const QString& pdf, int pages, const QString& travail)
{
    QElapsedTimer horloge;
    horloge.start();
    for (int i = 1; i <= pages; ++i) {
        const QString base = QDir(travail).filePath(QStringLiteral("lot_%1").arg(i));
        if (!page_outils_nus(pdf, i, base))
            return -1;
        QFile::remove(base + QStringLiteral(".pgm"));
    }
    return horloge.nsecsElapsed() / 1e9;
}

// ocrmypdf on the same PDF, its text replaced; < 0 when it is not installed
// or fails.
double ocrmypdf_lot(const QString& pdf, int coeurs, const QString& travail)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ocrmypdf")).isEmpty())
        return -1;
    QProcess p;
    p.setStandardOutputFile(QProcess::nullDevice());
    p.setStandardErrorFile(QDir(travail).filePath(QStringLiteral("ocrmypdf.log")));
    QElapsedTimer horloge;
    horloge.start();
    p.start(QStringLiteral("ocrmypdf"), {QStringLiteral("-j"), QString::number(coeurs), QStringLiteral("-l"),
                                         QStringLiteral("fra"), QStringLiteral("--force-ocr"), pdf,
                                         QDir(travail).filePath(QStringLiteral("ocrmypdf.pdf"))});
    if (!p.waitForFinished(-1) || p.exitCode() != 0)
        return -2;
    return horloge.nsecsElapsed() / 1e9;
}

// "Reconnaissances simultanées" of the per-user settings file of the program folder.
bool ecrit_reglage(const QString& programme, int moteurs)
{
    QFile f(programme + QLatin1Char('/') + utilisateur_windows() + QStringLiteral("TALVANE.INI"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(QStringLiteral("[Config]\r\nReconnaissances simultanées=%1\r\n").arg(moteurs).toUtf8());
    return true;
}

struct temps_lus
{
    std::map<qint64, std::map<QString, double>> pages;  // (batch, page) -> stage -> seconds
    double conversion = 0;
    std::map<QString, double> fichiers;               // steps of the task per file: seconds in all
    int nombre_fichiers = 0;
    int regards_vides = 0;            // idle looks of the end
    double regards_fin = 0;           // their seconds
    double avant_premier_regard = 0;  // last file checked to the first idle look
};

temps_lus lit_temps(const QString& fichier)
{
    temps_lus t;
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly))
        return t;
    for (const QByteArray& l : f.readAll().split('\n')) {
        const QStringList champs = QString::fromUtf8(l).split(QLatin1Char(' '), Qt::SkipEmptyParts);
        if (champs.isEmpty())
            continue;
        std::map<QString, double> v;
        for (const QString& c : champs.mid(1)) {
            const int egal = c.indexOf(QLatin1Char('='));
            if (egal > 0)
                v[c.left(egal)] = c.mid(egal + 1).toDouble();
        }
        if (champs.first() == QLatin1String("page"))
            t.pages[qint64(v[QStringLiteral("batch")]) * 100000 + qint64(v[QStringLiteral("page")])] = v;
        else if (champs.first() == QLatin1String("document")) {
            const QString etape = champs.value(1).section(QLatin1Char('='), 1);
            if (etape == QLatin1String("conversion")) {
                t.conversion += v[QStringLiteral("secondes")];
            } else {
                t.fichiers[etape] += v[QStringLiteral("secondes")];
                if (etape == QLatin1String("prise_fichier"))
                    ++t.nombre_fichiers;
                // The idle looks of the end: those after the last file.
                if (etape == QLatin1String("regard_vide")) {
                    ++t.regards_vides;
                    t.regards_fin += v[QStringLiteral("secondes")];
                }
                if (etape == QLatin1String("avant_regard")) {
                    t.avant_premier_regard = v[QStringLiteral("secondes")];
                    t.regards_vides = 0;
                    t.regards_fin = 0;
                }
            }
        }
    }
    return t;
}

double valeur(const std::map<QString, double>& v, const char* cle)
{
    const auto it = v.find(QString::fromLatin1(cle));
    return it == v.end() ? 0.0 : it->second;
}

void affiche_temps(const temps_lus& t, bool detail)
{
    static const char* const etapes[] = {"rendu",    "reconnaissance", "stockage", "analyse",
                                         "deuxieme", "attente",        "attente_deuxieme", "total"};
    auto& o = sortie();
    if (t.pages.empty()) {
        o << "  (aucun temps de page relevé)\n";
        return;
    }
    if (detail) {
        o << "  page   rendu  reconn.  stockage  analyse  2e passe  attente  att. 2e   total  (s)\n";
        for (const auto& [page, v] : t.pages) {
            o << QStringLiteral("  %1").arg(page % 100000, 4);
            for (const char* e : etapes)
                o << QStringLiteral(" %1").arg(valeur(v, e), 8, 'f', 3);
            o << "\n";
        }
    }
    std::map<QString, double> somme;
    int deuxiemes = 0, ailleurs = 0, prevues = 0, prevues_justes = 0;
    for (const auto& [page, v] : t.pages) {
        for (const char* e : etapes)
            somme[QString::fromLatin1(e)] += valeur(v, e);
        if (valeur(v, "deuxieme") > 0)
            ++deuxiemes;
        if (valeur(v, "relue_ailleurs") > 0)
            ++ailleurs;
        if (valeur(v, "seconde_prevue") > 0) {
            ++prevues;
            if (valeur(v, "deuxieme") > 0)
                ++prevues_justes;
        }
    }
    const double n = double(t.pages.size());
    o << QStringLiteral("  moyenne par page : conversion TIFF %1 s, prise de page %2 s, reconnaissance %3 s, "
                        "stockage %4 s, analyse %5 s, 2e passe %6 s, tour de page %7 s\n")
             .arg(t.conversion / n, 0, 'f', 3)
             .arg(somme[QStringLiteral("rendu")] / n, 0, 'f', 3)
             .arg(somme[QStringLiteral("reconnaissance")] / n, 0, 'f', 3)
             .arg(somme[QStringLiteral("stockage")] / n, 0, 'f', 3)
             .arg(somme[QStringLiteral("analyse")] / n, 0, 'f', 3)
             .arg(somme[QStringLiteral("deuxieme")] / n, 0, 'f', 3)
             .arg(somme[QStringLiteral("total")] / n, 0, 'f', 3);
    o << QStringLiteral("  boucle des pages, en tout : %1 page(s) dont %2 relue(s) en 2e passe (%8 par les "
                        "instances de la lecture) ; attente des lectures %3 s, 2e passes %4 s (dont attente de la 2e "
                        "lecture %5 s), stockage %6 s, analyse %7 s\n")
             .arg(t.pages.size())
             .arg(deuxiemes)
             .arg(somme[QStringLiteral("attente")], 0, 'f', 1)
             .arg(somme[QStringLiteral("deuxieme")], 0, 'f', 1)
             .arg(somme[QStringLiteral("attente_deuxieme")], 0, 'f', 1)
             .arg(somme[QStringLiteral("stockage")], 0, 'f', 1)
             .arg(somme[QStringLiteral("analyse")], 0, 'f', 1)
             .arg(ailleurs);
    o << QStringLiteral("  2e passes devinées d'après la première lecture : %1 page(s), dont %2 relue(s) en 2e passe\n")
             .arg(prevues)
             .arg(prevues_justes);
    auto etape = [&t](const char* e) {
        const auto it = t.fichiers.find(QString::fromLatin1(e));
        return it == t.fichiers.end() ? 0.0 : it->second;
    };
    if (t.nombre_fichiers > 0) {
        const double f = t.nombre_fichiers;
        o << QStringLiteral("  moyenne par fichier : prise dans le dossier %1 s, lecture en avance (tour) %2 s, "
                            "fenêtre de fond %3 s, contrôle après import %4 s\n")
                 .arg(etape("prise_fichier") / f, 0, 'f', 3)
                 .arg(etape("lecture_en_avance") / f, 0, 'f', 3)
                 .arg(etape("fenetre_fond") / f, 0, 'f', 3)
                 .arg(etape("controle_import") / f, 0, 'f', 3);
        o << QStringLiteral("  dans la fenêtre de fond, par fichier : ouverture du batch %1 s, du document %2 s, "
                            "traitement du batch %3 s (boucle des pages comprise), fermeture %4 s\n")
                 .arg(etape("ouverture_batch") / f, 0, 'f', 3)
                 .arg(etape("ouverture_document") / f, 0, 'f', 3)
                 .arg(etape("traitement_batch") / f, 0, 'f', 3)
                 .arg(etape("fermeture_fenetre") / f, 0, 'f', 3);
    }
    if (t.regards_vides > 0 || etape("fin_tache") > 0 || etape("fermeture") > 0)
        o << QStringLiteral("  fin : %1 regard(s) à vide %2 s (le premier %3 s après le dernier batch), fin de la "
                            "tache %4 s, fermeture du programme %5 s\n")
                 .arg(t.regards_vides)
                 .arg(t.regards_fin, 0, 'f', 1)
                 .arg(t.avant_premier_regard, 0, 'f', 3)
                 .arg(etape("fin_tache"), 0, 'f', 3)
                 .arg(etape("fermeture"), 0, 'f', 3);
}

// ocrmypdf on each file of `fichiers`, one after the other, as a loop over
// a folder would run it; < 0 when it is not installed or fails.
double ocrmypdf_fichiers(const QString& dossier, const QStringList& fichiers, int coeurs, const QString& travail)
{
    if (QStandardPaths::findExecutable(QStringLiteral("ocrmypdf")).isEmpty())
        return -1;
    double total = 0;
    for (const QString& f : fichiers) {
        const double t = ocrmypdf_lot(QDir(dossier).filePath(f), coeurs, travail);
        if (t < 0)
            return t;
        total += t;
    }
    return total;
}

QString charge_machine()
{
    QFile charge(QStringLiteral("/proc/loadavg"));
    if (!charge.open(QIODevice::ReadOnly))
        return QStringLiteral("?");
    return QString::fromUtf8(charge.readAll()).section(QLatin1Char(' '), 0, 2);
}

// Every page of `pdfs`, in order, as one PDF written by qpdf (a damaged
// file is repaired as it is read); empty when written, else why not.
QString joint_pdf(const QStringList& pdfs, const QString& cible)
{
    try {
        QPDF sortie_pdf;
        sortie_pdf.emptyPDF();
        QPDFPageDocumentHelper pages_sortie(sortie_pdf);
        std::vector<std::unique_ptr<QPDF>> sources;
        for (const QString& f : pdfs) {
            auto q = std::make_unique<QPDF>();
            q->setSuppressWarnings(true);
            q->processFile(QFile::encodeName(f).constData());
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*q).getAllPages())
                pages_sortie.addPage(page, false);
            sources.push_back(std::move(q));
        }
        QPDFWriter w(sortie_pdf, QFile::encodeName(cible).constData());
        w.write();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QString();
}

int pages_pdf(const QString& pdf)
{
    QProcess q;
    q.start(QStringLiteral("pdfinfo"), {pdf});
    q.waitForFinished(-1);
    for (const QString& l : QString::fromUtf8(q.readAllStandardOutput()).split(QLatin1Char('\n')))
        if (l.startsWith(QLatin1String("Pages:")))
            return l.mid(6).trimmed().toInt();
    return 0;
}

// The edition of the program folder: the TOCR edition when its folder
// "bin" (libTOCR.so) is there, as the build lays it out; NSOCR alone when
// it is set aside.
bool choisit_edition(const QString& programme, bool tocr)
{
    const QString avec = programme + QStringLiteral("/bin");
    const QString sans = programme + QStringLiteral("/bin.sans_tocr");
    if (tocr == QFileInfo::exists(avec))
        return true;
    return tocr ? QDir().rename(sans, avec) : QDir().rename(avec, sans);
}

// Multi-page mode: the same pages as one PDF and as a folder of one-page
// PDFs, each through the program in both editions with 1 and with every
// core, against the bare tools page after page and `ocrmypdf -j <cores>`,
// all in one run.
int banc_lot(const QString& programme, const QString& scans, const QString& racine, const QString& donne, int pages,
             bool avec_tocr)
{
    const int coeurs = qMax(1, QThread::idealThreadCount());
    const QString travail = racine + QStringLiteral("/lot");
    QDir().mkpath(travail);
    QString pdf = QDir(travail).filePath(QStringLiteral("lot.pdf"));
    const QString une_page = QDir(travail).filePath(QStringLiteral("fichiers"));
    QStringList fichiers;
    QString source = QStringLiteral("dessinées");
    if (!donne.isEmpty() && QFileInfo(donne).isDir()) {
        // A folder of real documents: copies of its PDFs in the bench's
        // temporary folder, and all their pages joined into one PDF there.
        QDir().mkpath(une_page);
        QStringList entrees;
        pages = 0;
        for (const QFileInfo& fi :
             QDir(donne).entryInfoList({QStringLiteral("*.pdf"), QStringLiteral("*.PDF")}, QDir::Files, QDir::Name)) {
            const QString nom = QStringLiteral("doc_%1.pdf").arg(fichiers.size() + 1, 3, 10, QLatin1Char('0'));
            const QString copie = QDir(une_page).filePath(nom);
            if (!QFile::copy(fi.absoluteFilePath(), copie)) {
                sortie() << "copie impossible : " << fi.absoluteFilePath() << "\n";
                return 1;
            }
            const int n = pages_pdf(copie);
            if (n < 1) {
                sortie() << "nombre de pages inconnu : " << fi.absoluteFilePath() << "\n";
                return 1;
            }
            pages += n;
            fichiers << nom;
            entrees << copie;
        }
        if (fichiers.isEmpty()) {
            sortie() << "aucun PDF dans " << donne << "\n";
            return 1;
        }
        const QString jointure = joint_pdf(entrees, pdf);
        if (!jointure.isEmpty() || pages_pdf(pdf) != pages) {
            sortie() << "qpdf n'a pas joint les documents : " << jointure << "\n";
            return 1;
        }
        for (const QString& f : fichiers)
            vieillit(QDir(une_page).filePath(f));
        source = QStringLiteral("%1 documents de %2").arg(fichiers.size()).arg(donne);
    } else if (!donne.isEmpty()) {
        if (!QFile::copy(donne, pdf)) {
            sortie() << "PDF illisible : " << donne << "\n";
            return 1;
        }
        pages = pages_pdf(pdf);
        if (pages < 1) {
            sortie() << "nombre de pages inconnu : " << donne << "\n";
            return 1;
        }
        source = donne;
    } else {
        if (!ecrit_lot(pdf, pages)) {
            sortie() << "lot non écrit\n";
            return 1;
        }
        // The same invoices, one file each.
        QDir().mkpath(une_page);
        for (int i = 0; i < pages; ++i) {
            const QString nom = QStringLiteral("page_%1.pdf").arg(i + 1, 3, 10, QLatin1Char('0'));
            if (!ecrit_facture(QDir(une_page).filePath(nom), i + 1)) {
                sortie() << "facture non écrite\n";
                return 1;
            }
            fichiers << nom;
        }
    }
    vieillit(pdf);
    sortie() << "Dossier du banc : " << racine << "\n";
    sortie() << pages << " page(s) : " << source << ", " << coeurs << " coeur(s), charge au départ : "
             << charge_machine() << "\n";
    sortie().flush();

    struct essai
    {
        bool tocr;
        int moteurs;
        mesure m;
        temps_lus t;
    };
    struct entree
    {
        QString titre;
        bool dossier;  // a folder of one-page files, else the one PDF
        std::vector<essai> essais;
        double nus = -1, ocrmypdf = -1;
        QString charge;
    };
    // TALVANE_BANC_COURT=1: the folder (else the PDF) with the first edition
    // on every core only, without the bare tools, to compare two builds; 2:
    // the same, stopped at its last batch stored. TALVANE_BANC_MOTEURS=<n>
    // runs it with n recognitions at once instead.
    const int mode_court = qEnvironmentVariableIntValue("TALVANE_BANC_COURT");
    const bool court = mode_court > 0;
    std::vector<entree> entrees;
    if (!fichiers.isEmpty())
        entrees.push_back({QStringLiteral("Dossier de %1 fichiers").arg(fichiers.size()), true, {}, -1, -1, {}});
    if (!court || entrees.empty())
        entrees.push_back({QStringLiteral("Lot de %1 pages en un PDF").arg(pages), false, {}, -1, -1, {}});
    std::vector<bool> editions;
    if (avec_tocr)
        editions.push_back(true);
    if (!court || editions.empty())
        editions.push_back(false);
    auto nom_edition = [](bool tocr) {
        return tocr ? QStringLiteral("deux moteurs (édition TOCR, le dossier du programme tel que la construction "
                                     "le pose)")
                    : QStringLiteral("NSOCR seul");
    };

    for (entree& en : entrees) {
        sortie() << en.titre << " :\n";
        en.charge = charge_machine();
        for (bool tocr : editions) {
            if (!choisit_edition(programme, tocr)) {
                sortie() << "édition non choisie\n";
                return 1;
            }
            std::vector<int> reglages;
            if (court && qEnvironmentVariableIntValue("TALVANE_BANC_MOTEURS") > 0) {
                reglages.push_back(qEnvironmentVariableIntValue("TALVANE_BANC_MOTEURS"));
            } else {
                if (!court || coeurs == 1)
                    reglages.push_back(1);
                if (coeurs > 1)
                    reglages.push_back(coeurs);
            }
            for (int moteurs : reglages) {
                if (!ecrit_reglage(programme, moteurs)) {
                    sortie() << "réglage non écrit\n";
                    return 1;
                }
                const QString prefixe = QStringLiteral("%1%2_%3_")
                                            .arg(en.dossier ? QStringLiteral("d") : QStringLiteral("l"))
                                            .arg(tocr ? QStringLiteral("t") : QStringLiteral("n"))
                                            .arg(moteurs);
                int attendus = 1;
                if (en.dossier) {
                    attendus = fichiers.size();
                    for (const QString& f : fichiers) {
                        const QString cible = QDir(scans).filePath(prefixe + f);
                        if (!QFile::copy(QDir(une_page).filePath(f), cible))
                            return 1;
                        vieillit(cible);
                    }
                } else {
                    const QString cible = QDir(scans).filePath(prefixe + QStringLiteral("lot.pdf"));
                    if (!QFile::copy(pdf, cible))
                        return 1;
                    vieillit(cible);
                }
                QThread::msleep(2500);
                const QString temps = QDir(travail).filePath(QStringLiteral("temps_%1.txt").arg(prefixe));
                // The run with every core of the two engines is let end by
                // itself: where its end goes is measured too.
                const bool jusqu_au_bout = moteurs == coeurs && tocr == editions.front() && mode_court != 2;
                sortie() << "  " << nom_edition(tocr) << ", Reconnaissances simultanées = " << moteurs
                         << (jusqu_au_bout ? " (jusqu'à la fin du programme)" : "") << "...\n";
                sortie().flush();
                essai e{tocr, moteurs,
                        lance_programme(programme, scans, QDir(travail).filePath(QStringLiteral("histo_") + prefixe),
                                        attendus, temps, !jusqu_au_bout),
                        {}};
                if (!e.m.ok) {
                    sortie() << "  mesure impossible : " << e.m.fichiers << " batch(s) terminé(s) sur " << attendus
                             << ", code " << e.m.code << "\n";
                    return 1;
                }
                e.t = lit_temps(temps);
                affiche_temps(e.t, false);
                sortie() << QStringLiteral("  exécution %1 s (fenêtre du banc %2 s ; avant le premier fichier pris, "
                                           "démarrage et test d'écriture en cours compris, %3 s), pic mémoire %4 Mo "
                                           "(getrusage des enfants : %5 Mo)\n")
                                .arg(e.m.execution, 0, 'f', 1)
                                .arg(e.m.secondes, 0, 'f', 1)
                                .arg(e.m.execution - e.m.secondes, 0, 'f', 1)
                                .arg(e.m.pic_memoire_ko / 1024.0, 0, 'f', 0)
                                .arg(e.m.pic_enfants_ko / 1024.0, 0, 'f', 0);
                if (e.m.apres_dernier >= 0)
                    sortie() << QStringLiteral("  fin du programme %1 s après le dernier batch stocké, dont %2 s de "
                                               "regards à vide ; hors regards à vide : %3 s\n")
                                    .arg(e.m.apres_dernier, 0, 'f', 1)
                                    .arg(e.t.regards_fin, 0, 'f', 1)
                                    .arg(e.m.apres_dernier - e.t.regards_fin, 0, 'f', 1);
                sortie().flush();
                en.essais.push_back(e);
            }
        }
        if (court) {
            en.nus = 1;
            continue;
        }
        sortie() << "  outils nus page après page (pdftoppm -r 300 -gray + tesseract -l fra --psm 3)...\n";
        sortie().flush();
        en.nus = en.dossier ? outils_nus(une_page, fichiers, travail) * fichiers.size()
                            : outils_nus_lot(pdf, pages, travail);
        if (en.nus <= 0) {
            sortie() << "pdftoppm ou tesseract en échec\n";
            return 1;
        }
        sortie() << QStringLiteral("  durée %1 s\n").arg(en.nus, 0, 'f', 1);
        sortie() << "  ocrmypdf -j " << coeurs << (en.dossier ? " sur chaque fichier" : "") << "...\n";
        sortie().flush();
        en.ocrmypdf = en.dossier ? ocrmypdf_fichiers(une_page, fichiers, coeurs, travail)
                                 : ocrmypdf_lot(pdf, coeurs, travail);
        if (en.ocrmypdf == -1)
            sortie() << "  ocrmypdf absent\n";
        else if (en.ocrmypdf < 0)
            sortie() << "  ocrmypdf en échec (voir " << travail << "/ocrmypdf.log)\n";
        else
            sortie() << QStringLiteral("  durée %1 s\n").arg(en.ocrmypdf, 0, 'f', 1);
        sortie().flush();
    }
    choisit_edition(programme, avec_tocr);
    if (court) {
        for (const entree& en : entrees)
            for (const essai& e : en.essais)
                sortie() << QStringLiteral("Résultat court : %1, %2 reconnaissance(s) : exécution %3 s, fenêtre du "
                                           "banc %4 s, pic mémoire %5 Mo\n")
                                .arg(nom_edition(e.tocr).section(QLatin1Char(' '), 0, 1))
                                .arg(e.moteurs)
                                .arg(e.m.execution, 0, 'f', 1)
                                .arg(e.m.secondes, 0, 'f', 1)
                                .arg(e.m.pic_memoire_ko / 1024.0, 0, 'f', 0);
        return 0;
    }

    sortie() << "Résultat (" << pages << " pages, " << source << ", " << coeurs
             << " coeurs, charge à la fin : " << charge_machine() << ") :\n";
    for (const entree& en : entrees) {
        sortie() << "  " << en.titre << " (charge au départ " << en.charge << ") :\n";
        for (const essai& e : en.essais) {
            sortie() << QStringLiteral("    %1, %2 reconnaissance(s) simultanée(s) : exécution %3 s, %4 x les "
                                       "outils nus")
                            .arg(nom_edition(e.tocr).section(QLatin1Char(' '), 0, 1))
                            .arg(e.moteurs)
                            .arg(e.m.execution, 0, 'f', 1)
                            .arg(e.m.execution / en.nus, 0, 'f', 2);
            if (en.ocrmypdf > 0)
                sortie() << QStringLiteral(", %1 x ocrmypdf -j %2").arg(e.m.execution / en.ocrmypdf, 0, 'f', 2).arg(coeurs);
            sortie() << QStringLiteral(" ; fenêtre du banc %1 s, %2 x les outils nus ; pic mémoire %3 Mo\n")
                            .arg(e.m.secondes, 0, 'f', 1)
                            .arg(e.m.secondes / en.nus, 0, 'f', 2)
                            .arg(e.m.pic_memoire_ko / 1024.0, 0, 'f', 0);
        }
        sortie() << QStringLiteral("    outils nus : %1 s").arg(en.nus, 0, 'f', 1);
        if (en.ocrmypdf > 0)
            sortie() << QStringLiteral(" ; ocrmypdf -j %1 : %2 s, %3 x les outils nus")
                            .arg(coeurs)
                            .arg(en.ocrmypdf, 0, 'f', 1)
                            .arg(en.ocrmypdf / en.nus, 0, 'f', 2);
        sortie() << "\n";
    }
    sortie() << "  objectifs (exécution hors regards à vide de la fin, sur 8 coeurs, deux moteurs) : 1 reconnaissance "
                "<= 1.1 x les outils nus ; "
             << coeurs << " reconnaissances <= 0.30 x les outils nus\n";
    return 0;
}

bool remplit_batchs(const QString& fichier_db, int n)
{
    bool ok = false;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("remplissage"));
        db.setDatabaseName(fichier_db);
        if (db.open() && db.transaction()) {
            QSqlQuery q(db);
            ok = q.prepare(QStringLiteral(
                "INSERT INTO Batch_numerisation (Nom_fichier, Nbre_pages_doc, Date_import) VALUES (?, 1, ?)"));
            const QString date = QStringLiteral("2025-06-01 10:00:00");
            for (int i = 0; ok && i < n; ++i) {
                q.bindValue(0, QStringLiteral("ARCHIVES/lot_%1/scan_%2.pdf").arg(i / 1000).arg(i, 7, 10, QLatin1Char('0')));
                q.bindValue(1, date);
                ok = q.exec();
            }
            ok = ok && db.commit();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(QStringLiteral("remplissage"));
    return ok;
}

}  // namespace

int main(int argc, char** argv)
{
    qputenv("OMP_THREAD_LIMIT", "1");
    QApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    const bool mode_lot = a.value(0) == QLatin1String("pages");
    const int n = mode_lot ? 0 : a.size() > 0 ? qMax(1, a.at(0).toInt()) : 20;
    const int n2 = a.size() > 1 ? qMax(1, a.at(1).toInt()) : 10;
    constexpr int batchs_existants = 100000;

    QTemporaryDir tmp;
    // TALVANE_BANC_GARDE=1 keeps the bench's folder (logs, times) for a look.
    tmp.setAutoRemove(qEnvironmentVariableIntValue("TALVANE_BANC_GARDE") == 0);
    const QString racine = tmp.path();
    const QString programme = racine + QStringLiteral("/programme");
    const QString scans = racine + QStringLiteral("/scans");
    const QString pages = racine + QStringLiteral("/pages");
    QDir().mkpath(pages);
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(racine));
    // TALVANE_BANC_PROGRAMME names another program folder than the build's
    // (an earlier build, for a before-and-after measure).
    const QString app_dir = qEnvironmentVariableIsSet("TALVANE_BANC_PROGRAMME")
                                ? qEnvironmentVariable("TALVANE_BANC_PROGRAMME")
                                : QStringLiteral(TALVANE_APP_DIR);
    // Multi-page mode runs the program folder as the build lays it out (the
    // TOCR edition, both engines) and NSOCR alone; the other modes NSOCR
    // alone (the STANDARD edition, no second pass).
    const bool mode_lot_tocr = mode_lot && QFileInfo::exists(app_dir + QStringLiteral("/bin/libTOCR.so"));
    QDir().mkpath(programme + QStringLiteral("/datas"));
    if (mode_lot_tocr && !copie_dossier(app_dir + QStringLiteral("/bin"), programme + QStringLiteral("/bin"))) {
        sortie() << "copie de bin impossible\n";
        return 1;
    }
    for (const char* d : {"sql", "SQL_sqlite", "bin_64"}) {
        if (!copie_dossier(app_dir + QLatin1Char('/') + QLatin1String(d), programme + QLatin1Char('/') + QLatin1String(d))) {
            sortie() << "copie de " << d << " impossible\n";
            return 1;
        }
    }
    if (QFileInfo(app_dir + QStringLiteral("/datas/commun")).isDir())
        copie_dossier(app_dir + QStringLiteral("/datas/commun"), programme + QStringLiteral("/datas/commun"));
    if (!QFile::copy(app_dir + QStringLiteral("/talvane"), programme + QStringLiteral("/talvane"))) {
        sortie() << "programme introuvable : " << app_dir << "/talvane\n";
        return 1;
    }
    QFile::setPermissions(programme + QStringLiteral("/talvane"), QFile(app_dir + QStringLiteral("/talvane")).permissions());
    if (!cree_dossier(programme, QStringLiteral("Bench"), scans)) {
        sortie() << "dossier non créé\n";
        return 1;
    }
    const QString db = programme + QStringLiteral("/datas/dossiers/Bench.db");
    if (mode_lot) {
        const QString arg = a.value(1);
        bool nombre = false;
        const int pages = arg.isEmpty() ? 40 : arg.toInt(&nombre);
        return banc_lot(programme, scans, racine, nombre || arg.isEmpty() ? QString() : QFileInfo(arg).absoluteFilePath(),
                        nombre || arg.isEmpty() ? qMax(1, pages) : 0, mode_lot_tocr);
    }

    // 1. N invoices, the program against the bare tools.
    const QStringList noms = ecrit_factures(scans, 1, n);
    if (noms.isEmpty())
        return 1;
    QThread::msleep(2500);
    sortie() << "Tache de fond sur " << n << " facture(s) d'une page (STANDARD, dossier vide)...\n";
    sortie().flush();
    const mesure m1 = lance_programme(programme, scans, racine + QStringLiteral("/histo1"), n);
    if (!m1.ok) {
        sortie() << "  mesure impossible : " << m1.fichiers << " batch(s) terminé(s) sur " << n << ", code " << m1.code
                 << "\n";
        return 1;
    }
    const double programme_page = m1.secondes / n;
    const double nus_page = outils_nus(QDir(scans).filePath(QStringLiteral("TRAITES")), noms, pages);
    if (nus_page <= 0) {
        sortie() << "pdftoppm ou tesseract en échec\n";
        return 1;
    }
    sortie() << QStringLiteral("  programme   : %1 s par page\n").arg(programme_page, 0, 'f', 3);
    sortie() << QStringLiteral("  outils nus  : %1 s par page (pdftoppm -r 300 -gray + tesseract -l fra --psm 3)\n")
                    .arg(nus_page, 0, 'f', 3);
    sortie() << QStringLiteral("  rapport     : %1 (objectif <= 1.25)\n").arg(programme_page / nus_page, 0, 'f', 2);
    sortie().flush();

    // 2. The same dossier with 100,000 batches more.
    if (!remplit_batchs(db, batchs_existants)) {
        sortie() << "remplissage du dossier impossible\n";
        return 1;
    }
    const QStringList noms2 = ecrit_factures(scans, 1000001, n2);
    if (noms2.isEmpty())
        return 1;
    QThread::msleep(2500);
    sortie() << "Tache de fond sur " << n2 << " facture(s) dans un dossier de " << batchs_existants + n
             << " batchs...\n";
    sortie().flush();
    const mesure m2 = lance_programme(programme, scans, racine + QStringLiteral("/histo2"), n2);
    if (!m2.ok) {
        sortie() << "  mesure impossible : " << m2.fichiers << " batch(s) terminé(s) sur " << n2 << ", code "
                 << m2.code << "\n";
        return 1;
    }
    sortie() << QStringLiteral("  par fichier : %1 s (dossier vide : %2 s)\n")
                    .arg(m2.secondes / n2, 0, 'f', 3)
                    .arg(programme_page, 0, 'f', 3);
    return 0;
}

// Pages recognised by several engine instances at once leave the dossier as
// the pages read one after the other: the same page rows, characters in
// the same order, ruling lines, body lines, messages and log lines, on both
// dossier kinds, in the background window (the unattended task) and in the
// batch window ("Nouveau batch"), with a page in the middle of the batch
// that fails alone. A run cancelled while the pages after the current one
// are being read stores the pages before it whole and nothing after it.

#include "tst_batch_outils.h"

#include <QCheckBox>
#include <QCryptographicHash>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "dossier_pages.h"
#include "fmocr_batch.h"
#include "fmocr_engine.h"
#include "mariadb_test.h"

using namespace batch_test;

namespace {

// An invoice with a ruled table: its number, supplier, date and lines come
// from `n`.
void dessine_facture_reglee(QPainter& p, int n)
{
    ligne(p, 200, 330, QStringLiteral("FACTURE N° F2024-%1").arg(150 + n), 20, true);
    ligne(p, 200, 480, QStringLiteral("Société Exemple %1 SARL, %2 rue des Lilas, 75011 Paris").arg(n).arg(10 + n));
    ligne(p, 200, 560, QStringLiteral("SIRET 732 829 320 00074"));
    ligne(p, 200, 640, QStringLiteral("Date : %1/03/2024").arg(10 + n));
    p.setPen(QPen(Qt::black, 4));
    p.drawLine(180, 1100, 2300, 1100);
    p.drawLine(1500, 1100, 1500, 2000);
    p.drawLine(180, 2000, 2300, 2000);
    p.setPen(Qt::black);
    ligne(p, 200, 1180, QStringLiteral("Désignation"));
    ligne(p, 1550, 1180, QStringLiteral("Montant"));
    for (int i = 0; i < 3; ++i) {
        ligne(p, 200, 1300 + 120 * i, QStringLiteral("Prestation %1 de conseil").arg(i + 1));
        ligne(p, 1550, 1300 + 120 * i, QStringLiteral("%1,00").arg(100 * (n + i)));
    }
    const int ht = 100 * (3 * n + 3);
    ligne(p, 1400, 2600, QStringLiteral("Total HT      %1,00").arg(ht));
    ligne(p, 1400, 2700, QStringLiteral("TVA 20%       %1,00").arg(ht / 5));
    ligne(p, 1400, 2800, QStringLiteral("Total TTC     %1,00").arg(ht + ht / 5));
}

// Invoices, terms as page 2 and, as page `echec`, a page that is no page:
// `cote_mm` on a side (larger than any paper, or too small to be one).
QString ecrit_lot(const QString& chemin, int pages, int echec, double cote_mm)
{
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QPdfWriter w(chemin);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setResolution(300);
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    QPainter p;
    if (!p.begin(&w))
        return QStringLiteral("PDF impossible : ") + chemin;
    for (int i = 1; i <= pages; ++i) {
        const bool hors = i == echec;
        w.setPageSize(hors ? QPageSize(QSizeF(cote_mm, cote_mm), QPageSize::Millimeter, QStringLiteral("hors"),
                                       QPageSize::ExactMatch)
                           : QPageSize(QPageSize::A4));
        if (i > 1)
            w.newPage();
        if (hors) {
            p.drawText(2, 10, QStringLiteral("X"));
        } else if (i == 2) {
            // Terms: no supplier, number or date, an error mark.
            ligne(p, 200, 330, QStringLiteral("CONDITIONS GÉNÉRALES DE VENTE"), 16, true);
            ligne(p, 200, 600, QStringLiteral("Paiement à 30 jours, pénalités de retard au taux légal."));
        } else {
            dessine_facture_reglee(p, i);
        }
    }
    return p.end() && QFileInfo::exists(chemin) ? QString() : QStringLiteral("PDF non écrit : ") + chemin;
}

// A log's texts without their date and time.
QStringList sans_heure(const QString& journal)
{
    static const QRegularExpression horodatage(QStringLiteral("^\\d{8} \\d{4} "));
    QStringList l;
    for (QString ligne : journal.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        l << ligne.remove(horodatage).trimmed();
    return l;
}

QString texte_valeurs(const QVariantMap& m)
{
    QStringList l;
    for (auto it = m.cbegin(); it != m.cend(); ++it) {
        if (it.key().compare(QStringLiteral("ID"), Qt::CaseInsensitive) == 0)
            continue;
        const QVariant& v = it.value();
        l << it.key() + QLatin1Char('=') +
                 (v.isNull() ? QStringLiteral("<NULL>")
                  : v.typeId() == QMetaType::QByteArray
                      ? QString::fromLatin1(QCryptographicHash::hash(v.toByteArray(), QCryptographicHash::Sha1).toHex())
                      : v.toString());
    }
    return l.join(QLatin1Char('|'));
}

// What a run left: every row of the batch's tables, in key order, the
// messages shown and the lines of both logs.
struct etat_dossier
{
    QStringList pages, caracteres, regles, corps, fournisseurs;
    QStringList messages, erreurs, histo;
    int deuxiemes = 0;  // pages read a second time
};

QStringList rangs(const QString& sql)
{
    QStringList r;
    for (const QVariantMap& m : lignes(sql))
        r << texte_valeurs(m);
    return r;
}

etat_dossier lit_etat(pages_test::Dossier& d)
{
    etat_dossier e;
    e.pages = rangs(QStringLiteral("select * from Batch_numerisation_page order by ID_BATCH, Page_BATCH"));
    e.caracteres = rangs(QStringLiteral("select * from Batch_numerisation_element order by ID_BATCH, ID_PAGE, ID_nbre"));
    e.regles = rangs(QStringLiteral("select * from Batch_numerisation_page_ligne order by ID_BATCH, ID_Page, ID_ligne"));
    e.corps = rangs(QStringLiteral("select * from Batch_numerisation_page_detail order by ID_BATCH, ID_Page"));
    e.fournisseurs = rangs(QStringLiteral("select Identification, Raison_sociale from parametres_fournisseurs "
                                          "order by Identification"));
    QFile f(nom_log_erreurs + QStringLiteral(".log"));
    if (f.open(QIODevice::ReadOnly))
        e.erreurs = sans_heure(QString::fromUtf8(f.readAll()));
    e.histo = d.lignes_histo();
    return e;
}

// The characters stored for each page, in reading order, as text.
QStringList textes_pages(const etat_dossier& e)
{
    QMap<QString, QString> t;
    for (const QString& c : e.caracteres) {
        const QString page = c.section(QStringLiteral("ID_PAGE="), 1).section(QLatin1Char('|'), 0, 0);
        const int code = c.section(QStringLiteral("Item="), 1).section(QLatin1Char('|'), 0, 0).toInt();
        t[page] += QChar(code);
    }
    return t.values();
}

}  // namespace

class tst_batch_parallele : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void meme_dossier_qu_en_serie_data();
    void meme_dossier_qu_en_serie();
    void annulation_sans_page_a_moitie();

private:
    // A fresh dossier of the kind asked for, its per-user settings file
    // asking for `moteurs` recognitions at once.
    QString prepare(bool serveur, int moteurs, bool pro = false);
    etat_dossier lance(bool serveur, bool fond, bool pro, int moteurs, const QString& nom, int pages, int echec,
                       double cote, bool flou = false);

    serveur_mariadb serveur_{QStringLiteral("tst_parallele")};
    std::unique_ptr<pages_test::Dossier> dossier_;
    ocr_hote_simple hote_;
    QString scans_;
    QTemporaryDir temps_;
};

void tst_batch_parallele::initTestCase()
{
    // The time of each page tells which pages had a second pass.
    qputenv("TALVANE_TEMPS_PAGES", QFile::encodeName(temps_.filePath(QStringLiteral("temps.txt"))));
    serveur_.connecte();
    hote_ocr = &hote_;
    if (!OKmessage)
        OKmessage = new TOKmessage();
}

void tst_batch_parallele::cleanupTestCase()
{
    dossier_.reset();
    serveur_.supprime_bases();
    serveur_.deconnecte();
    if (hote_ocr == &hote_)
        hote_ocr = nullptr;
    delete fmWait;
    fmWait = nullptr;
}

void tst_batch_parallele::init()
{
    hote_.v_okfermer = false;
    hote_.v_TFnombre_batch = 0;
    hote_.v_TFnombre_doc = 0;
    hote_.v_TFnombre_erreur = 0;
    liste_erreurs.clear();
    traitement_annule = false;
}

QString tst_batch_parallele::prepare(bool serveur, int moteurs, bool pro)
{
    dossier_.reset();
    dossier_ = std::make_unique<pages_test::Dossier>();
    QString e = dossier_->ouvre(serveur ? &serveur_ : nullptr);
    if (!e.isEmpty())
        return e;
    const QString prog = DataModule1->chemin_prog;
    if (!QFileInfo::exists(prog + QStringLiteral("/bin_64")) &&
        !QFile::link(QStringLiteral(TALVANE_APP_DIR "/bin_64"), prog + QStringLiteral("/bin_64")))
        return QStringLiteral("lien vers bin_64 impossible");
    if (pro && !QFile::link(QStringLiteral(TALVANE_APP_DIR "/bin"), prog + QStringLiteral("/bin")))
        return QStringLiteral("lien vers bin impossible");
    QFile ini(prog + DataModule1->fusername + QStringLiteral("TALVANE.INI"));
    if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        ini.write(QStringLiteral("[Config]\r\nReconnaissances simultanées=%1\r\n").arg(moteurs).toUtf8()) < 0)
        return QStringLiteral("réglages non écrits");
    ini.close();
    if (fenetre_ocr::reconnaissances_simultanees() != moteurs)
        return QStringLiteral("réglage non lu");
    scans_ = QFileInfo(prog).absolutePath() + QStringLiteral("/scans");
    QDir().mkpath(scans_);
    e = dossier_->execute(QStringLiteral("update identification_societe set RENS_02 = ?, PER_DEBUT = ?, PER_FIN = ?"),
                          {scans_, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")});
    if (!e.isEmpty())
        return e;
    DataModule1->reinit_societe();
    return QString();
}

etat_dossier tst_batch_parallele::lance(bool serveur, bool fond, bool pro, int moteurs, const QString& nom,
                                        int pages, int echec, double cote, bool flou)
{
    etat_dossier e;
    const QString p = prepare(serveur, moteurs, pro);
    if (!p.isEmpty()) {
        e.messages << QStringLiteral("préparation : ") + p;
        return e;
    }
    const QString fichier = scans_ + QLatin1Char('/') + nom;
    QFile::remove(temps_.filePath(QStringLiteral("temps.txt")));
    const QString w = ecrit_lot(fichier, pages, echec, cote);
    if (!w.isEmpty()) {
        e.messages << w;
        return e;
    }
    if (fond) {
        repondeur_messages boites(false);
        hote_.v_nom_batch_a_traiter_fond = fichier;
        TfmVURK_engine f;
        if (pro != (f.moteur_ocr == 1))
            e.messages << QStringLiteral("édition inattendue");
        f.AdvTaskDialog1->delai_fermeture = 50;
        if (execute_modal(f, [] {}) == -1)
            e.messages << QStringLiteral("la fenêtre ne s'est pas fermée");
        e.messages << f.AdvTaskDialog1->messages_vus << boites.textes;
    } else {
        repondeur_messages boites;
        TfmVURK_batch f;
        if (pro != (f.moteur_ocr == 1))
            e.messages << QStringLiteral("édition inattendue");
        execute_modal(f, [&] {
            // "Nouveau batch" with the invoice body and the ruling lines; in
            // the PRO edition accounting-only, so that a page with errors,
            // allowed for accounting, is read a second time.
            f.Checkcompta->setChecked(pro);
            // "Doc dégradé": the second pass unchecks it for the next pages.
            f.cbBlur->setChecked(flou);
            if (f.ouvrir_document(nom))
                f.traitement_batch(true);
            f.close();
        });
        e.messages << boites.textes;
    }
    const etat_dossier lu = lit_etat(*dossier_);
    const QStringList m = e.messages;
    e = lu;
    e.messages = m;
    QFile temps(temps_.filePath(QStringLiteral("temps.txt")));
    if (temps.open(QIODevice::ReadOnly))
        for (const QByteArray& l : temps.readAll().split('\n'))
            if (l.startsWith("page ") && !l.contains(" deuxieme=0.0000 "))
                ++e.deuxiemes;
    e.messages << QStringLiteral("okfermer=%1 lots=%2 documents=%3 erreurs=%4 liste=%5")
                      .arg(hote_.v_okfermer)
                      .arg(hote_.v_TFnombre_batch)
                      .arg(hote_.v_TFnombre_doc)
                      .arg(hote_.v_TFnombre_erreur)
                      .arg(liste_erreurs);
    init();
    return e;
}

void tst_batch_parallele::meme_dossier_qu_en_serie_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::addColumn<bool>("fond");
    QTest::addColumn<bool>("pro");
    QTest::addColumn<double>("cote");
    QTest::addColumn<bool>("flou");
    // The background window renders the PDF to TIFF: a page of 2 m is
    // refused by the rendering. The batch window reads the PDF itself: a
    // page of 1.5 mm is refused by its size. The PRO edition recognises with
    // TOCR and reads a page with errors a second time with NSOCR; after it,
    // "Doc dégradé" is off for the pages that follow.
    QTest::newRow("tache de fond, dossier fichier") << false << true << false << 2000.0 << false;
    QTest::newRow("tache de fond, dossier serveur") << true << true << false << 2000.0 << false;
    QTest::newRow("tache de fond PRO, dossier fichier") << false << true << true << 2000.0 << false;
    QTest::newRow("nouveau batch, dossier fichier") << false << false << false << 1.5 << false;
    QTest::newRow("nouveau batch, dossier serveur") << true << false << false << 1.5 << false;
    QTest::newRow("nouveau batch PRO doc dégradé, dossier serveur") << true << false << true << 1.5 << true;
}

void tst_batch_parallele::meme_dossier_qu_en_serie()
{
    QFETCH(bool, serveur);
    QFETCH(bool, fond);
    QFETCH(bool, pro);
    QFETCH(double, cote);
    QFETCH(bool, flou);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    constexpr int pages = 6;
    constexpr int echec = 3;
    const etat_dossier serie = lance(serveur, fond, pro, 1, QStringLiteral("lot.pdf"), pages, echec, cote, flou);
    const etat_dossier parallele = lance(serveur, fond, pro, 4, QStringLiteral("lot.pdf"), pages, echec, cote, flou);

    // The serial run did what a batch with a failing page does.
    QCOMPARE(serie.pages.size(), pages - 1);
    QVERIFY2(serie.caracteres.size() > 200 * (pages - 1), qPrintable(QString::number(serie.caracteres.size())));
    QCOMPARE(serie.erreurs.filter(QStringLiteral("page %1 :").arg(echec)).size(), 1);
    for (int p = 1; p <= pages; ++p)
        if (p != echec && p != 2)
            QVERIFY2(textes_pages(serie).value(p > echec ? p - 2 : p - 1).contains(QStringLiteral("F2024-%1").arg(150 + p)),
                     qPrintable(textes_pages(serie).join(QLatin1Char('\n'))));
    if (!fond && !pro)
        QVERIFY(!serie.regles.isEmpty());
    if (pro && !fond)
        QVERIFY(serie.deuxiemes > 0);

    // The parallel run left the same.
    QCOMPARE(parallele.messages, serie.messages);
    QCOMPARE(parallele.erreurs, serie.erreurs);
    QCOMPARE(parallele.histo, serie.histo);
    QCOMPARE(parallele.pages, serie.pages);
    QCOMPARE(parallele.caracteres.size(), serie.caracteres.size());
    QCOMPARE(parallele.caracteres, serie.caracteres);
    QCOMPARE(parallele.regles, serie.regles);
    QCOMPARE(parallele.corps, serie.corps);
    QCOMPARE(parallele.fournisseurs, serie.fournisseurs);
    QCOMPARE(parallele.deuxiemes, serie.deuxiemes);
}

// "Annuler" while later pages are being read: the pages up to the one being
// stored are whole (row and characters), no page after it has anything, and
// the next run of the file reads those.
void tst_batch_parallele::annulation_sans_page_a_moitie()
{
    const QString p = prepare(false, 4);
    QVERIFY2(p.isEmpty(), qPrintable(p));
    const QString nom = QStringLiteral("annule.pdf");
    QVERIFY(ecrit_lot(scans_ + QLatin1Char('/') + nom, 8, 0, 0).isEmpty());
    {
        repondeur_messages boites;
        main_sur_annuler main;
        TfmVURK_batch f;
        execute_modal(f, [&] {
            if (f.ouvrir_document(nom))
                f.traitement_batch(true);
            f.close();
        });
        QVERIFY(main.appuis >= 1);
        QVERIFY2(boites.textes.contains(QStringLiteral("Traitement batch annulé")), qPrintable(boites.textes.join('|')));
    }
    const int id = id_batch(nom);
    QVERIFY(id > 0);
    const QList<int> stockees = pages_du_batch(id);
    QVERIFY(!stockees.isEmpty());
    QVERIFY(stockees.size() < 8);
    // The pages stored are the first ones, each with its characters.
    for (int i = 0; i < stockees.size(); ++i) {
        QCOMPARE(stockees.at(i), i + 1);
        QVERIFY(valeur(QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = ? and ID_PAGE = ?"),
                       {id, i + 1})
                    .toInt() > 50);
    }
    QCOMPARE(valeur(QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = ? and ID_PAGE > ?"),
                    {id, stockees.size()})
                 .toInt(),
             0);
    // The next run reads the rest.
    {
        repondeur_messages boites;
        TfmVURK_batch f;
        execute_modal(f, [&] {
            if (f.ouvrir_document(nom))
                f.traitement_batch(true);
            f.close();
        });
    }
    QCOMPARE(pages_du_batch(id), (QList<int>{1, 2, 3, 4, 5, 6, 7, 8}));
}

QTEST_MAIN(tst_batch_parallele)
#include "tst_batch_parallele.moc"

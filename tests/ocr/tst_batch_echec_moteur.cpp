// A recognition engine that fails is not an empty page. The engine here is
// the build's own, given an options file whose language data folder does not
// exist: the page preparation works, the zoning and the reading fail. A page
// whose reading failed gets no row (a later run with a working engine fills
// it), a page read again keeps its row, characters and ruling lines, the
// second pass of the PRO edition keeps the first pass, and the error is
// reported: a message in the batch window, the stop policy in the
// background window.

#include "tst_batch_outils.h"

#include <QCheckBox>
#include <QSaveFile>
#include <QTemporaryDir>
#include <QRegularExpression>

#include "dataset.h"
#include "dossier_pages.h"
#include "fmocr_batch.h"
#include "fmocr_engine.h"
#include "mariadb_test.h"
#include "tst_fenetres_pages.h"

using namespace batch_test;

namespace {

// The zoning is the first step that needs the language data.
const QString erreur_zonage = QStringLiteral("Img_OCR: OCRSTEP_ZONING Error #70000008");

// Gives `programme` a folder bin_64 with the build's NSOCR library and an
// options file of its own; with `marche` false its language data folder is
// one that does not exist. Written again to switch the engine.
QString moteur_nsocr(const QString& programme, bool marche)
{
    const QString cible = programme + QStringLiteral("/bin_64");
    QDir().mkpath(cible);
    const QDir source(QStringLiteral(TALVANE_APP_DIR "/bin_64"));
    for (const QFileInfo& f : source.entryInfoList(QDir::Files)) {
        if (f.fileName() == QLatin1String("Config.dat"))
            continue;
        const QString lien = cible + QLatin1Char('/') + f.fileName();
        if (!QFileInfo(lien).isSymLink() && !QFile::link(f.absoluteFilePath(), lien))
            return QStringLiteral("lien impossible : ") + lien;
    }
    QFile modele(source.filePath(QStringLiteral("Config.dat")));
    if (!modele.open(QIODevice::ReadOnly))
        return QStringLiteral("Config.dat de la construction illisible");
    QString texte = QString::fromUtf8(modele.readAll());
    static const QRegularExpression chemin(QStringLiteral("^DataPath=.*$"),
                                           QRegularExpression::MultilineOption);
    if (!texte.contains(chemin))
        return QStringLiteral("Config.dat sans DataPath");
    texte.replace(chemin, marche ? QStringLiteral("DataPath=")
                                 : QStringLiteral("DataPath=") + programme + QStringLiteral("/tessdata_absent"));
    QSaveFile f(cible + QStringLiteral("/Config.dat"));
    if (!f.open(QIODevice::WriteOnly) || f.write(texte.toUtf8()) < 0 || !f.commit())
        return QStringLiteral("Config.dat non écrit");
    return QString();
}

// What a page of the dossier holds: its row (every column), its characters
// and its ruling lines, as text.
struct etat_page
{
    QString ligne;
    QStringList caracteres;
    QStringList regles;
    bool operator==(const etat_page&) const = default;
};

QString texte_ligne(const QVariantMap& m)
{
    QStringList l;
    for (auto it = m.cbegin(); it != m.cend(); ++it)
        l << it.key() + QLatin1Char('=') +
                 (it.value().isNull() ? QStringLiteral("<NULL>")
                  : it.value().typeId() == QMetaType::QByteArray
                      ? QString::fromLatin1(it.value().toByteArray().toHex().left(64)) +
                            QStringLiteral("/%1").arg(it.value().toByteArray().size())
                      : it.value().toString());
    return l.join(QLatin1Char('|'));
}

etat_page etat(int id, int page)
{
    etat_page e;
    for (const QVariantMap& m :
         lignes(QStringLiteral("select * from Batch_numerisation_page where ID_BATCH = ? and Page_BATCH = ?"), {id, page}))
        e.ligne += texte_ligne(m);
    for (const QVariantMap& m : lignes(QStringLiteral("select ID_nbre, Ypixel, Xpixel, Ydim, Xdim, Item, Qualite from "
                                                      "Batch_numerisation_element where ID_BATCH = ? and ID_PAGE = ? "
                                                      "order by ID_nbre"),
                                       {id, page}))
        e.caracteres << texte_ligne(m);
    for (const QVariantMap& m : lignes(QStringLiteral("select ID_ligne, X1pixel, X2pixel, Y1pixel, Y2pixel, X1dixmm, "
                                                      "Y2dixmm from Batch_numerisation_page_ligne where ID_BATCH = ? "
                                                      "and ID_Page = ? order by ID_ligne"),
                                       {id, page}))
        e.regles << texte_ligne(m);
    return e;
}

// The error log of the run.
QString journal_erreurs()
{
    QFile f(nom_log_erreurs + QStringLiteral(".log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

int nombre(const QString& table, const QString& page, int id)
{
    return valeur(QStringLiteral("select count(*) from ") + table + QStringLiteral(" where ID_BATCH = ?") +
                      (page.isEmpty() ? QString() : QStringLiteral(" and ") + page + QStringLiteral(" = 1")),
                  {id})
        .toInt();
}

// Takes the state of a page of the batch of `fichier` each time a shared
// message box shows: what the page held when the failure was reported.
class releve_au_message : public QObject
{
public:
    releve_au_message(const QString& fichier, int page) : fichier_(fichier), page_(page)
    {
        qApp->installEventFilter(this);
    }
    ~releve_au_message() override { qApp->removeEventFilter(this); }
    QList<etat_page> releves;

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && qobject_cast<TOKmessage*>(o))
            releves << etat(id_batch(fichier_), page_);
        return false;
    }

private:
    QString fichier_;
    int page_;
};

}  // namespace

class tst_batch_echec_moteur : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();
    void pages_non_lues_sans_ligne_data();
    void pages_non_lues_sans_ligne();
    void relecture_en_echec_garde_la_page();
    void fond_en_echec_arrete_sans_ligne();
    void deuxieme_passage_en_echec_garde_le_premier_data();
    void deuxieme_passage_en_echec_garde_le_premier();
    void travail_tocr_en_echec_sans_ligne();
    void nombre_de_lignes_en_echec_garde_les_regles();

private:
    // A dossier (file, or a database of the test server) with its scan
    // folder and the work period 2024, the program folder holding the NSOCR
    // engine (`marche` says whether it reads) and, with `pro`, TOCR.
    QString prepare(bool serveur, bool marche, bool pro = false);
    QString moteur(bool marche) { return moteur_nsocr(DataModule1->chemin_prog, marche); }
    // The batch window on `fichier` (relative to the scan folder), run as
    // the launch does; `avant` sets the options first.
    void lance_batch(const QString& fichier, const std::function<void(TfmVURK_batch&)>& avant = {});

    serveur_mariadb serveur_{QStringLiteral("tst_echec_moteur")};
    std::unique_ptr<pages_test::Dossier> dossier_;
    ocr_hote_simple hote_;
    QString scans_;
    QTemporaryDir temps_;
};

void tst_batch_echec_moteur::initTestCase()
{
    // The time of each page tells where its second reading was done.
    qputenv("TALVANE_TEMPS_PAGES", QFile::encodeName(temps_.filePath(QStringLiteral("temps.txt"))));
    serveur_.connecte();
    hote_ocr = &hote_;
    if (!OKmessage)
        OKmessage = new TOKmessage();
}

void tst_batch_echec_moteur::init()
{
    hote_.v_okfermer = false;
    hote_.v_TFnombre_batch = 0;
    hote_.v_TFnombre_doc = 0;
    hote_.v_TFnombre_erreur = 0;
    liste_erreurs.clear();
}

void tst_batch_echec_moteur::cleanup()
{
    dossier_.reset();
    serveur_.supprime_bases();
}

void tst_batch_echec_moteur::cleanupTestCase()
{
    serveur_.deconnecte();
    if (hote_ocr == &hote_)
        hote_ocr = nullptr;
    delete fmWait;
    fmWait = nullptr;
}

QString tst_batch_echec_moteur::prepare(bool serveur, bool marche, bool pro)
{
    dossier_ = std::make_unique<pages_test::Dossier>();
    QString e = dossier_->ouvre(serveur ? &serveur_ : nullptr);
    if (!e.isEmpty())
        return e;
    const QString prog = DataModule1->chemin_prog;
    e = moteur(marche);
    if (!e.isEmpty())
        return e;
    if (pro && !QFile::link(QStringLiteral(TALVANE_APP_DIR "/bin"), prog + QStringLiteral("/bin")))
        return QStringLiteral("lien vers bin impossible");
    scans_ = QFileInfo(prog).absolutePath() + QStringLiteral("/scans");
    QDir().mkpath(scans_);
    e = dossier_->execute(QStringLiteral("update identification_societe set RENS_02 = ?, PER_DEBUT = ?, PER_FIN = ?"),
                          {scans_, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")});
    if (!e.isEmpty())
        return e;
    DataModule1->reinit_societe();
    return QString();
}

void tst_batch_echec_moteur::lance_batch(const QString& fichier, const std::function<void(TfmVURK_batch&)>& avant)
{
    TfmVURK_batch w;
    QVERIFY2(w.okinit, "moteur NSOCR introuvable");
    const int r = execute_modal(w, [&] {
        if (avant)
            avant(w);
        if (w.ouvrir_document(fichier))
            w.traitement_batch(true);
        w.close();
    });
    QVERIFY(r != -1);
}

void tst_batch_echec_moteur::pages_non_lues_sans_ligne_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::newRow("dossier fichier") << false;
    QTest::newRow("dossier serveur") << true;
}

void tst_batch_echec_moteur::pages_non_lues_sans_ligne()
{
    QFETCH(bool, serveur);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    const QString e = prepare(serveur, false);
    QVERIFY2(e.isEmpty(), qPrintable(e));
    const QString fichier = QStringLiteral("echec.pdf");
    QVERIFY(ecrit_pdf(scans_ + QLatin1Char('/') + fichier, 2).isEmpty());

    // The reading fails on each page: each says so, nothing is stored.
    {
        repondeur_messages boites;
        lance_batch(fichier);
        QCOMPARE(boites.textes, (QStringList{erreur_zonage, erreur_zonage}));
    }
    const int id = id_batch(fichier);
    QVERIFY(id > 0);
    QCOMPARE(pages_du_batch(id), QList<int>{});
    QCOMPARE(nombre(QStringLiteral("Batch_numerisation_element"), QString(), id), 0);
    QCOMPARE(nombre(QStringLiteral("Batch_numerisation_page_ligne"), QString(), id), 0);
    for (int p = 1; p <= 2; ++p)
        QVERIFY2(journal_erreurs().contains(
                     QStringLiteral("Reconnaissance impossible, batch numéro %1 page %2 : page non enregistrée").arg(id).arg(p)),
                 qPrintable(journal_erreurs()));

    // A later run with a working engine reads the pages that have no row.
    QVERIFY(moteur(true).isEmpty());
    {
        repondeur_messages boites;
        lance_batch(fichier);
        QCOMPARE(boites.textes, QStringList{QStringLiteral("Importation batch terminé 2 page(s) traitée(s)")});
    }
    QCOMPARE(id_batch(fichier), id);
    QCOMPARE(pages_du_batch(id), (QList<int>{1, 2}));
    QVERIFY(nombre(QStringLiteral("Batch_numerisation_element"), QStringLiteral("ID_PAGE"), id) > 50);
}

void tst_batch_echec_moteur::relecture_en_echec_garde_la_page()
{
    const QString e = prepare(false, true);
    QVERIFY2(e.isEmpty(), qPrintable(e));
    const QString fichier = QStringLiteral("relu.pdf");
    QVERIFY(ecrit_pdf(scans_ + QLatin1Char('/') + fichier, 1).isEmpty());
    {
        repondeur_messages boites;
        lance_batch(fichier);
    }
    const int id = id_batch(fichier);
    QCOMPARE(pages_du_batch(id), QList<int>{1});
    // A ruling line of the page, which a new detection would replace.
    QVERIFY(execute(QStringLiteral("insert into Batch_numerisation_page_ligne (ID_BATCH, ID_Page, ID_ligne, X1pixel, "
                                   "X2pixel, Y1pixel, Y2pixel, X1dixmm, X2dixmm, Y1dixmm, Y2dixmm) values "
                                   "(?, 1, 7, 1234, 1236, 1000, 2000, 1045, 1046, 847, 1693)"),
                    {id})
                .isEmpty());
    const etat_page avant = etat(id, 1);
    QVERIFY(avant.caracteres.size() > 50);
    QCOMPARE(avant.regles.size(), 1);

    // The page is read again, with a failing engine, as the rescan does
    // (ruling lines measured: accounting-only mode off).
    QVERIFY(moteur(false).isEmpty());
    bool lue = true;
    repondeur_messages boites;
    {
        TfmVURK_batch w;
        QVERIFY(w.okinit);
        execute_modal(w, [&] {
            w.Checkcompta->setChecked(false);
            w.jai_fait_un_rescan = true;
            if (w.ouvrir_document(fichier) && w.recherche_batch(fichier)) {
                w.ID_batch_selection = id;
                w.en_traitement = true;
                lue = w.traitementocr_page(1);
                w.en_traitement = false;
            }
            w.jai_fait_un_rescan = false;
            w.close();
        });
    }
    const etat_page apres = etat(id, 1);
    QCOMPARE(apres.ligne, avant.ligne);
    QCOMPARE(apres.caracteres, avant.caracteres);
    QCOMPARE(apres.regles, avant.regles);
    QCOMPARE(boites.textes, QStringList{erreur_zonage});
    QVERIFY(!lue);
    QVERIFY2(journal_erreurs().contains(QStringLiteral("Reconnaissance impossible, batch numéro %1 page 1").arg(id)),
             qPrintable(journal_erreurs()));
}

void tst_batch_echec_moteur::fond_en_echec_arrete_sans_ligne()
{
    const QString e = prepare(false, false);
    QVERIFY2(e.isEmpty(), qPrintable(e));
    const QString fichier = scans_ + QStringLiteral("/TRAITES/fond.pdf");
    QVERIFY(ecrit_pdf(fichier, 2).isEmpty());
    QStringList vus;
    {
        repondeur_messages boites(false);
        hote_.v_nom_batch_a_traiter_fond = fichier;
        TfmVURK_engine w;
        w.AdvTaskDialog1->delai_fermeture = 100;
        const int r = execute_modal(w, [] {});
        QVERIFY2(r != -1, "la fenêtre ne s'est pas fermée");
        vus = w.AdvTaskDialog1->messages_vus;
        QVERIFY2(boites.textes.isEmpty(), qPrintable(boites.textes.join(QLatin1Char('|'))));
    }
    const int id = valeur(QStringLiteral("select max(ID) from Batch_numerisation")).toInt();
    QVERIFY(id > 0);
    const QString m = erreur_zonage + QStringLiteral(" dans  batch numéro %1").arg(id);
    // Each page reports its failure; no completion notice: nothing was read.
    QCOMPARE(vus, (QStringList{m, QStringLiteral("Fin de tache de fond"), m, QStringLiteral("Fin de tache de fond")}));
    QCOMPARE(hote_.v_okfermer, true);
    // One line each in the pending error list.
    QCOMPARE(liste_erreurs, m + QStringLiteral("\r\n") + m + QStringLiteral("\r\n"));
    QVERIFY(dossier_->histo().contains(QStringLiteral("tache de fond stoppée du à une erreur")));
    QCOMPARE(pages_du_batch(id), QList<int>{});
    QCOMPARE(nombre(QStringLiteral("Batch_numerisation_element"), QString(), id), 0);
    QCOMPARE(hote_.v_TFnombre_batch, 1);
    QCOMPARE(hote_.v_TFnombre_doc, 0);

    // The pages left without a row are read by a later run of the file.
    QVERIFY(moteur(true).isEmpty());
    {
        repondeur_messages boites;
        lance_batch(fichier);
        QCOMPARE(boites.textes, QStringList{QStringLiteral("Importation batch terminé 2 page(s) traitée(s)")});
    }
    QCOMPARE(valeur(QStringLiteral("select count(*) from Batch_numerisation")).toInt(), 1);
    QCOMPARE(pages_du_batch(id), (QList<int>{1, 2}));
    QVERIFY(nombre(QStringLiteral("Batch_numerisation_element"), QStringLiteral("ID_PAGE"), id) > 50);
}

void tst_batch_echec_moteur::deuxieme_passage_en_echec_garde_le_premier_data()
{
    // One page is read on the window's own engines; pages of a batch are
    // read, and read again, by the engine instances of the run.
    QTest::addColumn<int>("pages");
    QTest::newRow("une page, moteurs de la fenêtre") << 1;
    QTest::newRow("trois pages, instances de la lecture") << 3;
}

void tst_batch_echec_moteur::deuxieme_passage_en_echec_garde_le_premier()
{
    QFETCH(int, pages);
    // TOCR reads (its language data is the system's), NSOCR does not.
    const QString e = prepare(false, false, true);
    QVERIFY2(e.isEmpty(), qPrintable(e));
    const QString fichier = QStringLiteral("deux_passages_%1.pdf").arg(pages);
    // A page of terms names no supplier, number or date: it has an error
    // mark and is read a second time.
    QVERIFY(ecrit_pdf(scans_ + QLatin1Char('/') + fichier, pages, false).isEmpty());
    QFile::remove(temps_.filePath(QStringLiteral("temps.txt")));

    bool pro = false, pro_apres = false, passage_apres = true;
    releve_au_message releve(fichier, 1);
    repondeur_messages boites;
    {
        TfmVURK_batch w;
        QVERIFY(w.okinit);
        execute_modal(w, [&] {
            pro = w.moteur_ocr == 1 && w.Checkpro->isChecked();
            w.Check2passages->setChecked(true);
            if (w.ouvrir_document(fichier))
                w.traitement_batch(false);
            pro_apres = w.Checkpro->isChecked();
            passage_apres = w.cest_le_deuxieme_passage;
            w.close();
        });
    }
    QVERIFY2(pro, "édition PRO attendue");
    // Every second reading failed and said so.
    QCOMPARE(boites.textes, QStringList(pages, erreur_zonage));
    const int id = id_batch(fichier);
    QList<int> toutes;
    for (int p = 1; p <= pages; ++p)
        toutes << p;
    QCOMPARE(pages_du_batch(id), toutes);
    // What the first pass stored is what the page holds.
    QCOMPARE(releve.releves.size(), pages);
    const etat_page premier = releve.releves.first();
    QVERIFY2(premier.caracteres.size() > 50, qPrintable(QString::number(premier.caracteres.size())));
    const etat_page apres = etat(id, 1);
    QCOMPARE(apres.caracteres, premier.caracteres);
    QCOMPARE(apres.ligne, premier.ligne);
    // Each page keeps TOCR's reading (NSOCR's characters carry 100).
    for (int p = 1; p <= pages; ++p)
        QVERIFY(valeur(QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = ? and ID_PAGE = ? "
                                      "and Qualite <> 100"),
                       {id, p})
                    .toInt()
                > 20);
    // Read again by the instances of the run when there were several pages.
    QFile temps(temps_.filePath(QStringLiteral("temps.txt")));
    QVERIFY(temps.open(QIODevice::ReadOnly));
    int relues_ailleurs = 0;
    for (const QByteArray& l : temps.readAll().split('\n'))
        if (l.startsWith("page ") && l.contains(" relue_ailleurs=1"))
            ++relues_ailleurs;
    QCOMPARE(relues_ailleurs, pages > 1 ? pages : 0);
    QVERIFY(pro_apres);
    QVERIFY(!passage_apres);
}

void tst_batch_echec_moteur::travail_tocr_en_echec_sans_ligne()
{
    const QString e = prepare(false, true, true);
    QVERIFY2(e.isEmpty(), qPrintable(e));
    // A TIFF document is read by TOCR from the file itself: the file is
    // damaged while NSOCR prepares the page (it has it in memory by then).
    const QString fichier = QStringLiteral("abime.tif");
    const QString chemin = scans_ + QLatin1Char('/') + fichier;
    QVERIFY(fenetres::ecrit_tiff(chemin, {fenetres::page_image(fenetres::dessine_facture)}));
    const QByteArray intact = [&] {
        QFile f(chemin);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }();
    bool abime = false;
    QTimer guet;
    guet.setInterval(5);
    QObject::connect(&guet, &QTimer::timeout, [&] {
        if (abime || !fmWait || !fmWait->isVisible())
            return;
        QFile f(chemin);
        abime = f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write("pas une image") > 0;
    });
    guet.start();
    repondeur_messages boites;
    lance_batch(fichier, [](TfmVURK_batch& w) { w.Check2passages->setChecked(false); });
    guet.stop();
    QVERIFY(abime);
    const int id = id_batch(fichier);
    QVERIFY(id > 0);
    QCOMPARE(pages_du_batch(id), QList<int>{});
    QCOMPARE(nombre(QStringLiteral("Batch_numerisation_element"), QString(), id), 0);
    // The job's failure goes to the error log, without a message.
    QVERIFY2(boites.textes.isEmpty(), qPrintable(boites.textes.join(QLatin1Char('|'))));
    const QString erreurs = journal_erreurs();
    QVERIFY2(erreurs.contains(QStringLiteral("Reconnaissance TOCR impossible, batch numéro %1 page 1").arg(id)),
             qPrintable(erreurs));

    // The file mended, the page is read.
    {
        QFile f(chemin);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(intact) == intact.size());
    }
    lance_batch(fichier, [](TfmVURK_batch& w) { w.Check2passages->setChecked(false); });
    QCOMPARE(pages_du_batch(id), QList<int>{1});
    QVERIFY(nombre(QStringLiteral("Batch_numerisation_element"), QStringLiteral("ID_PAGE"), id) > 50);
}

void tst_batch_echec_moteur::nombre_de_lignes_en_echec_garde_les_regles()
{
    const QString e = prepare(false, true);
    QVERIFY2(e.isEmpty(), qPrintable(e));
    const QString fichier = QStringLiteral("regles.pdf");
    QVERIFY(ecrit_pdf(scans_ + QLatin1Char('/') + fichier, 1).isEmpty());
    const int id = ajoute_batch(fichier, 1);
    QVERIFY(id > 0);
    QVERIFY(ajoute_page(id, 1).isEmpty());
    QVERIFY(execute(QStringLiteral("insert into Batch_numerisation_page_ligne (ID_BATCH, ID_Page, ID_ligne, X1pixel, "
                                   "X2pixel, Y1pixel, Y2pixel, X1dixmm, X2dixmm, Y1dixmm, Y2dixmm) values "
                                   "(?, 1, 1, 1234, 1236, 1000, 2000, 1045, 1046, 847, 1693)"),
                    {id})
                .isEmpty());
    const etat_page avant = etat(id, 1);
    QCOMPARE(avant.regles.size(), 1);

    // The engine has no page any more when the ruling lines are asked for.
    repondeur_messages boites;
    {
        TfmVURK_batch w;
        QVERIFY(w.okinit);
        execute_modal(w, [&] {
            w.Checkcompta->setChecked(false);
            if (w.ouvrir_document(fichier) && w.recherche_batch(fichier) &&
                w.UniTablebatch_page->locate(QStringLiteral("Page_BATCH"), 1)) {
                w.en_traitement = true;
                w.NSOCR->Img_Unload(w.ImgObj);
                w.detecte_lignes_verticales();
                w.en_traitement = false;
            }
            w.close();
        });
    }
    QCOMPARE(etat(id, 1).regles, avant.regles);
    QCOMPARE(boites.textes, QStringList{QStringLiteral("Img_GetPixLineCnt Error #70000006")});
}

QTEST_MAIN(tst_batch_echec_moteur)
#include "tst_batch_echec_moteur.moc"

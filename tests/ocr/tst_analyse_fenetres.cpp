// The page analysis inside the batch window, on the characters our NSOCR
// engine reads from invoices rendered at 300 DPI and stored as the
// recognition stores them: a run with editing writes the page row (and saves
// it when it opened the edit), a run without writes nothing, the second pass
// keeps stored totals that add up, continuation and near-empty pages are not
// for accounting, a row already being edited is written into and left to its
// owner, the rules are those of the page analysed. The card table and the
// company directory as the analysis reads them. Each case on a dossier file
// and on a dossier of the test server.

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPdfWriter>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QToolButton>
#include <QtTest>

#include <memory>

#include "UOKmessage.h"
#include "Utools.h"
#include "Udatamodule1.h"
#include "analyse_fenetre.h"
#include "dataset.h"
#include "dossier_pages.h"
#include "factures_variees.h"
#include "fmocr_batch.h"
#include "fmocr_engine.h"
#include "fournisseurs_fenetre.h"
#include "gridmodel.h"
#include "mariadb_test.h"
#include "memtable.h"
#include "ocr_hote.h"
#include "pages_dorees.h"
#include "tst_batch_outils.h"

namespace {

// The characters read on each page, by name.
QHash<QString, QVector<element_page>> pages_lues;

// A page of a few lines of text (y mm, x mm, text), as a PDF.
bool ecrit_lignes(const QString& chemin, const QList<std::tuple<int, int, QString>>& lignes)
{
    QPdfWriter w(chemin);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(300);
    QPainter p;
    if (!p.begin(&w))
        return false;
    p.setPen(Qt::black);
    QFont f(QStringLiteral("DejaVu Sans"));
    f.setPixelSize(qRound(12 * 300.0 / 72.0));
    p.setFont(f);
    for (const auto& [y, x, texte] : lignes)
        p.drawText(qRound(x * 300 / 25.4), qRound(y * 300 / 25.4), texte);
    return p.end();
}

QString texte(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("<NULL>") : v.toString();
}

// The fields the analysis writes for the page "bloc_bas_droite" (its number
// without the separators the reading may keep).
void verifie_bloc_bas_droite(const QVariantMap& l)
{
    QCOMPARE(l.value(QStringLiteral("REF_fournisseur")).toString(), QStringLiteral("73282932000074"));
    QString numero = l.value(QStringLiteral("REF_document")).toString();
    numero.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    QCOMPARE(numero, QStringLiteral("20240153"));
    QCOMPARE(QDate::fromString(l.value(QStringLiteral("Date_document")).toString().left(10), Qt::ISODate),
             QDate(2024, 3, 15));
    QCOMPARE(l.value(QStringLiteral("Total_HT")).toDouble(), 1250.0);
    QCOMPARE(l.value(QStringLiteral("Total_TVA")).toDouble(), 250.0);
    QCOMPARE(l.value(QStringLiteral("Total_TTC")).toDouble(), 1500.0);
}

}  // namespace

// The start of a case: the dossier of the data row's kind, ready.
#define DOSSIER_DE_LA_LIGNE()     \
    QFETCH(bool, serveur);        \
    if (serveur)                  \
        BESOIN_MARIADB(serveur_); \
    OK(prepare(serveur))

class tst_analyse_fenetres : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void champs_ecrits_data() { kinds(); }
    void champs_ecrits();
    void document_traite_data() { kinds(); }
    void document_traite();
    void fenetre_de_fond_data() { kinds(); }
    void fenetre_de_fond();
    void analyse_sans_edition_data() { kinds(); }
    void analyse_sans_edition();
    void deuxieme_passage_data();
    void deuxieme_passage();
    void pages_hors_compta_data();
    void pages_hors_compta();
    void lecture_en_echec_data() { kinds(); }
    void lecture_en_echec();
    void enregistrement_refuse_data() { kinds(); }
    void enregistrement_refuse();
    void ligne_deja_en_edition_data() { kinds(); }
    void ligne_deja_en_edition();
    void regles_de_la_page_data() { kinds(); }
    void regles_de_la_page();
    void cartes_data() { kinds(); }
    void cartes();
    void carte_du_repertoire_data() { kinds(); }
    void carte_du_repertoire();
    void resultat_affiche_data() { kinds(); }
    void resultat_affiche();
    void onglets_de_la_liste_data() { kinds(); }
    void onglets_de_la_liste();

private:
    void kinds()
    {
        QTest::addColumn<bool>("serveur");
        QTest::newRow("dossier fichier") << false;
        QTest::newRow("dossier serveur") << true;
    }
    QString prepare(bool serveur);
    // A page row of batch `batch` (created when missing) with the
    // characters read on `nom`, `colonnes` over the defaults.
    QString stocke(int batch, int page, const QString& nom, const QVariantMap& colonnes = {});
    QString regles(int batch, int page, const QList<QList<int>>& regles);
    // The batch window on that page, its characters loaded.
    bool place(fenetre_ocr& w, int batch, int page);
    QVariantMap ligne(int batch, int page);
    QString journal_erreurs() const;

    serveur_mariadb serveur_{QStringLiteral("tst_analyse_fen")};
    std::unique_ptr<pages_test::Dossier> dossier_;
    ocr_hote_simple hote_;
};

void tst_analyse_fenetres::initTestCase()
{
    serveur_.connecte();
    hote_ocr = &hote_;
    if (!OKmessage)
        OKmessage = new TOKmessage();
    QTemporaryDir dir;
    pages_dorees::lecteur lecteur;
    QVERIFY2(lecteur.erreur().isEmpty(), qPrintable(lecteur.erreur()));
    auto lit = [&](const QString& nom, const QString& pdf) {
        QString e;
        pages_lues[nom] = lecteur.lit_pdf(pdf, &e);
        QVERIFY2(e.isEmpty(), qPrintable(nom + QStringLiteral(" : ") + e));
    };
    for (const QString& nom : {QStringLiteral("bloc_bas_droite"), QStringLiteral("totaux_en_colonnes")}) {
        const QString pdf = dir.filePath(nom + QStringLiteral(".pdf"));
        QVERIFY(pages_dorees::ecrit_pdf(nom, pdf));
        lit(nom, pdf);
    }
    const QString suite = dir.filePath(QStringLiteral("suite.pdf"));
    QVERIFY(ecrit_lignes(suite, {{30, 20, QStringLiteral("SOCIETE EXEMPLE SARL")},
                                 {60, 20, QStringLiteral("Désignation des prestations")},
                                 {90, 20, QStringLiteral("Location matériel mars 2024")},
                                 {150, 20, QStringLiteral("SUITE PAGE SUIVANTE")},
                                 {160, 20, QStringLiteral("XXXX XXXX XXXX")}}));
    lit(QStringLiteral("suite"), suite);
    const QString vide = dir.filePath(QStringLiteral("vide.pdf"));
    QVERIFY(ecrit_lignes(vide, {{140, 90, QStringLiteral("A 12")}}));
    lit(QStringLiteral("vide"), vide);
    QVERIFY(pages_lues.value(QStringLiteral("bloc_bas_droite")).size() > 100);
}

void tst_analyse_fenetres::cleanup()
{
    dossier_.reset();
    serveur_.supprime_bases();
}

void tst_analyse_fenetres::cleanupTestCase()
{
    serveur_.deconnecte();
    if (hote_ocr == &hote_)
        hote_ocr = nullptr;
}

QString tst_analyse_fenetres::prepare(bool serveur)
{
    dossier_ = std::make_unique<pages_test::Dossier>();
    QString e = dossier_->ouvre(serveur ? &serveur_ : nullptr);
    if (!e.isEmpty())
        return e;
    // The dossier's company is the customer the invoices are addressed to.
    e = dossier_->societe(factures_variees::siret_client, QStringLiteral("CLIENT DESTINATAIRE"));
    if (!e.isEmpty())
        return e;
    const QString prog = DataModule1->chemin_prog;
    if (!QFile::link(QStringLiteral(TALVANE_APP_DIR "/bin_64"), prog + QStringLiteral("/bin_64")))
        return QStringLiteral("lien vers bin_64 impossible");
    e = dossier_->execute(QStringLiteral("update identification_societe set PER_DEBUT = ?, PER_FIN = ?"),
                          {QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")});
    if (!e.isEmpty())
        return e;
    DataModule1->reinit_societe();
    return QString();
}

QString tst_analyse_fenetres::stocke(int batch, int page, const QString& nom, const QVariantMap& colonnes)
{
    QSqlQuery q(dossier_->db());
    q.prepare(QStringLiteral("select count(*) from Batch_numerisation where ID = ?"));
    q.addBindValue(batch);
    if (!q.exec() || !q.next())
        return q.lastError().text();
    if (q.value(0).toInt() == 0) {
        const QString e = dossier_->execute(
            QStringLiteral("insert into Batch_numerisation (ID, Nom_fichier, Nbre_pages_doc) values (?, ?, ?)"),
            {batch, QStringLiteral("lot%1.pdf").arg(batch), 3});
        if (!e.isEmpty())
            return e;
    }
    QVariantMap m{{QStringLiteral("OK_export_cpta"), QStringLiteral("N")}};
    for (auto it = colonnes.cbegin(); it != colonnes.cend(); ++it)
        m.insert(it.key(), it.value());
    const QString e = batch_test::ajoute_page(batch, page, m);
    if (!e.isEmpty())
        return e;
    return dossier_->elements(batch, page, pages_lues.value(nom));
}

QString tst_analyse_fenetres::regles(int batch, int page, const QList<QList<int>>& r)
{
    int n = 0;
    for (const QList<int>& l : r) {
        const QString e = dossier_->execute(
            QStringLiteral("insert into Batch_numerisation_page_ligne (ID_BATCH, ID_Page, ID_ligne, X1pixel, X2pixel, "
                           "Y1pixel, Y2pixel, X1dixmm, X2dixmm, Y1dixmm, Y2dixmm) values (?, ?, ?, ?, ?, ?, ?, ?, ?, "
                           "?, ?)"),
            {batch, page, ++n, l[0], l[1], l[2], l[3], l[0] * 254 / 300, l[1] * 254 / 300, l[2] * 254 / 300,
             l[3] * 254 / 300});
        if (!e.isEmpty())
            return e;
    }
    return QString();
}

bool tst_analyse_fenetres::place(fenetre_ocr& w, int batch, int page)
{
    if (!w.ouvrir_batch() || !w.UniTablebatch->locate(QStringLiteral("ID"), batch) ||
        !w.UniTablebatch_page->locate(QStringLiteral("Page_BATCH"), page))
        return false;
    w.recharge_page();
    return w.table_element->recordCount() > 0;
}

QVariantMap tst_analyse_fenetres::ligne(int batch, int page)
{
    QVariantMap m;
    QSqlQuery q(dossier_->db());
    q.prepare(QStringLiteral("select * from Batch_numerisation_page where ID_BATCH = ? and Page_BATCH = ?"));
    q.addBindValue(batch);
    q.addBindValue(page);
    if (!q.exec() || !q.next())
        return m;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        if (r.fieldName(i).compare(QLatin1String("Document"), Qt::CaseInsensitive) != 0)
            m.insert(r.fieldName(i), texte(q.value(i)));
    return m;
}

QString tst_analyse_fenetres::journal_erreurs() const
{
    QFile f(nom_log_erreurs + QStringLiteral(".log"));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// ---------------------------------------------------------------------------

void tst_analyse_fenetres::champs_ecrits()
{
    DOSSIER_DE_LA_LIGNE();
    OK(stocke(1, 1, QStringLiteral("bloc_bas_droite"), {{QStringLiteral("traitee"), 0}}));
    OK(stocke(1, 2, QStringLiteral("totaux_en_colonnes")));
    const QVariantMap autre_avant = ligne(1, 2);
    TfmVURK_batch w;
    QVERIFY(w.okinit);
    QVERIFY(place(w, 1, 1));
    w.analyse_page(1);
    QCOMPARE(w.UniTablebatch_page->state(), DatasetState::Browse);
    const QVariantMap l = ligne(1, 1);
    verifie_bloc_bas_droite(l);
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(l.value(QStringLiteral("autorise_compta")).toString(), QStringLiteral("O"));
    QCOMPARE(l.value(QStringLiteral("option1")).toString(), QStringLiteral("FA"));
    // Saved once, by the run.
    QCOMPARE(l.value(QStringLiteral("traitee")).toInt(), 1);
    // The window shows what it found.
    QVERIFY(w.texte_total_du_scan.contains(QStringLiteral("1500")) || w.texte_total_du_scan.contains(QStringLiteral("1 500")));
    QVERIFY(w.Memo1->toPlainText().contains(QStringLiteral("TOTAL")));
    // The other page of the batch is untouched.
    QCOMPARE(ligne(1, 2), autre_avant);

    // The second page: its own values, nothing of the first page's.
    QVERIFY(place(w, 1, 2));
    w.analyse_page(1);
    const QVariantMap l2 = ligne(1, 2);
    QCOMPARE(l2.value(QStringLiteral("REF_fournisseur")).toString(), QStringLiteral("44306184100047"));
    QCOMPARE(l2.value(QStringLiteral("Total_TTC")).toDouble(), 1008.0);
    QCOMPARE(ligne(1, 1), l);
}

void tst_analyse_fenetres::document_traite()
{
    DOSSIER_DE_LA_LIGNE();
    const QString scans = QFileInfo(DataModule1->chemin_prog).absolutePath() + QStringLiteral("/scans");
    QVERIFY(QDir().mkpath(scans));
    OK(dossier_->execute(QStringLiteral("update identification_societe set RENS_02 = ?"), {scans}));
    DataModule1->reinit_societe();
    const QString fichier = QStringLiteral("facture_traitee.pdf");
    OK(batch_test::ecrit_pdf(scans + QLatin1Char('/') + fichier, 2));
    batch_test::repondeur_messages boites;
    {
        TfmVURK_batch w;
        QVERIFY(w.okinit);
        execute_modal(w, [&] {
            // The ruling lines are detected with the body processing on.
            w.Checkcompta->setChecked(false);
            if (w.ouvrir_document(fichier))
                w.traitement_batch(false);
            w.close();
        });
    }
    QSqlQuery q(dossier_->db());
    q.prepare(QStringLiteral("select ID from Batch_numerisation where Nom_fichier = ?"));
    q.addBindValue(fichier);
    QVERIFY(q.exec() && q.next());
    const int id = q.value(0).toInt();
    // The invoice page: its fields, written at the end of its storage.
    const QVariantMap l = ligne(id, 1);
    verifie_bloc_bas_droite(l);
    if (QTest::currentTestFailed())
        return;
    // The terms page: nothing of the invoice's fields.
    const QVariantMap l2 = ligne(id, 2);
    QVERIFY(!l2.isEmpty());
    QCOMPARE(l2.value(QStringLiteral("Total_TTC")).toString(), QStringLiteral("<NULL>"));
    QVERIFY(l2.value(QStringLiteral("REF_document")).toString() != l.value(QStringLiteral("REF_document")).toString());
}

void tst_analyse_fenetres::fenetre_de_fond()
{
    DOSSIER_DE_LA_LIGNE();
    OK(stocke(1, 1, QStringLiteral("totaux_en_colonnes")));
    liste_erreurs.clear();
    TfmVURK_engine w;
    QVERIFY(w.okinit);
    QVERIFY(place(w, 1, 1));
    w.Memo1->clear();
    w.analyse_page(1);
    QCOMPARE(w.UniTablebatch_page->state(), DatasetState::Browse);
    const QVariantMap l = ligne(1, 1);
    QCOMPARE(l.value(QStringLiteral("REF_fournisseur")).toString(), QStringLiteral("44306184100047"));
    QCOMPARE(l.value(QStringLiteral("REF_document")).toString(), QStringLiteral("88001"));
    QCOMPARE(QDate::fromString(l.value(QStringLiteral("Date_document")).toString().left(10), Qt::ISODate),
             QDate(2024, 2, 2));
    QCOMPARE(l.value(QStringLiteral("Total_HT")).toDouble(), 840.0);
    QCOMPARE(l.value(QStringLiteral("Total_TVA")).toDouble(), 168.0);
    QCOMPARE(l.value(QStringLiteral("Total_TTC")).toDouble(), 1008.0);
    // The background window shows nothing: no memo, no pending message.
    QVERIFY(w.analyseur->options.fond);
    QVERIFY(!w.analyseur->options.corps);
    QVERIFY(w.Memo1->toPlainText().isEmpty());
    QVERIFY(liste_erreurs.isEmpty());
    for (QLabel* label : {w.lasiret, w.lafacture, w.ladate, w.laht, w.latva, w.lattc})
        QVERIFY(label->text().isEmpty());
    QVERIFY(!w.tablerow);
}

void tst_analyse_fenetres::analyse_sans_edition()
{
    DOSSIER_DE_LA_LIGNE();
    // Stored values that differ from what the page reads.
    OK(stocke(1, 1, QStringLiteral("bloc_bas_droite"),
              {{QStringLiteral("REF_fournisseur"), QStringLiteral("99999999999999")},
               {QStringLiteral("REF_document"), QStringLiteral("ANCIEN")},
               {QStringLiteral("Total_HT"), 10.0},
               {QStringLiteral("Total_TTC"), 12.0}}));
    const QVariantMap avant = ligne(1, 1);
    TfmVURK_batch w;
    QVERIFY(w.okinit);
    QVERIFY(place(w, 1, 1));
    w.analyse_page(0);
    QCOMPARE(w.UniTablebatch_page->state(), DatasetState::Browse);
    QCOMPARE(ligne(1, 1), avant);
    // What the window shows is rebuilt all the same.
    QCOMPARE(w.lsiret, QStringLiteral("73282932000074"));
    QVERIFY(!w.Memobrut->toPlainText().isEmpty());

    // The page shown again on the result page is analysed without writing.
    w.cxPageControldetail->setCurrentWidget(w.cxTabSheet4);
    w.Memo1->clear();
    w.grillepageFocusedRecordChanged();
    QVERIFY(!w.Memo1->toPlainText().isEmpty());
    QCOMPARE(ligne(1, 1), avant);
    // So does the raw-result button.
    w.Memo1->clear();
    w.AdvGlowButton2->click();
    QVERIFY(!w.Memo1->toPlainText().isEmpty());
    QCOMPARE(w.cxPageControldetail->currentWidget(), w.cxTabSheet4);
    QCOMPARE(ligne(1, 1), avant);
}

void tst_analyse_fenetres::deuxieme_passage_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::addColumn<double>("ht");
    QTest::addColumn<double>("tva");
    QTest::addColumn<double>("ttc");
    QTest::addColumn<double>("ttc_attendu");
    // Stored totals that add up win over the new ones (whose HT differs).
    QTest::newRow("fichier, totaux justes gardés") << false << 1000.0 << 200.0 << 1200.0 << 1200.0;
    QTest::newRow("serveur, totaux justes gardés") << true << 1000.0 << 200.0 << 1200.0 << 1200.0;
    // Stored totals that do not add up give way to the new ones.
    QTest::newRow("fichier, totaux faux remplacés") << false << 1000.0 << 200.0 << 1300.0 << 1500.0;
    QTest::newRow("serveur, totaux faux remplacés") << true << 1000.0 << 200.0 << 1300.0 << 1500.0;
}

void tst_analyse_fenetres::deuxieme_passage()
{
    QFETCH(double, ht);
    QFETCH(double, tva);
    QFETCH(double, ttc);
    QFETCH(double, ttc_attendu);
    DOSSIER_DE_LA_LIGNE();
    OK(stocke(1, 1, QStringLiteral("bloc_bas_droite"),
              {{QStringLiteral("Total_HT"), ht},
               {QStringLiteral("Total_TVA"), tva},
               {QStringLiteral("Total_TTC"), ttc},
               {QStringLiteral("REF_document"), QStringLiteral("2024-0153-BIS")}}));
    TfmVURK_batch w;
    QVERIFY(w.okinit);
    QVERIFY(place(w, 1, 1));
    w.cest_le_deuxieme_passage = true;
    w.analyse_page(1);
    w.cest_le_deuxieme_passage = false;
    const QVariantMap l = ligne(1, 1);
    QCOMPARE(l.value(QStringLiteral("Total_TTC")).toDouble(), ttc_attendu);
    // The longer stored number is kept.
    QCOMPARE(l.value(QStringLiteral("REF_document")).toString(), QStringLiteral("2024-0153-BIS"));
    QCOMPARE(l.value(QStringLiteral("REF_fournisseur")).toString(), QStringLiteral("73282932000074"));
}

void tst_analyse_fenetres::pages_hors_compta_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::addColumn<QString>("page");
    QTest::newRow("fichier, page de suite") << false << QStringLiteral("suite");
    QTest::newRow("serveur, page de suite") << true << QStringLiteral("suite");
    QTest::newRow("fichier, page presque vide") << false << QStringLiteral("vide");
    QTest::newRow("serveur, page presque vide") << true << QStringLiteral("vide");
}

void tst_analyse_fenetres::pages_hors_compta()
{
    QFETCH(QString, page);
    DOSSIER_DE_LA_LIGNE();
    QVERIFY(!pages_lues.value(page).isEmpty());
    OK(stocke(1, 1, page));
    TfmVURK_batch w;
    QVERIFY(w.okinit);
    QVERIFY(place(w, 1, 1));
    w.analyse_page(1);
    const QVariantMap l = ligne(1, 1);
    QCOMPARE(l.value(QStringLiteral("autorise_compta")).toString(), QStringLiteral("N"));
    // No amount read: the totals are Null, not 0.
    QCOMPARE(l.value(QStringLiteral("Total_TTC")).toString(), QStringLiteral("<NULL>"));
    QCOMPARE(l.value(QStringLiteral("Total_HT")).toString(), QStringLiteral("<NULL>"));
    QCOMPARE(l.value(QStringLiteral("Total_TVA")).toString(), QStringLiteral("<NULL>"));
}

// Characters that cannot be read are not an empty page: the run stops with
// its error line and the stored row keeps every field (no Null totals, no
// "N"); the user of the batch window is told once.
void tst_analyse_fenetres::lecture_en_echec()
{
    DOSSIER_DE_LA_LIGNE();
    OK(stocke(1, 1, QStringLiteral("bloc_bas_droite"),
              {{QStringLiteral("REF_document"), QStringLiteral("ANCIEN")},
               {QStringLiteral("Total_HT"), 10.0},
               {QStringLiteral("Total_TVA"), 2.0},
               {QStringLiteral("Total_TTC"), 12.0},
               {QStringLiteral("autorise_compta"), QStringLiteral("O")}}));
    const QVariantMap avant = ligne(1, 1);
    batch_test::repondeur_messages boites;
    TfmVURK_batch w;
    QVERIFY(w.okinit);
    QVERIFY(place(w, 1, 1));

    // The stored characters cannot be read: the load says so, the run
    // writes nothing and says nothing more.
    OK(dossier_->execute(QStringLiteral("alter table Batch_numerisation_element rename to elements_caches")));
    w.recharge_page();
    QCOMPARE(boites.textes, QStringList{QStringLiteral("Erreur chargement")});
    w.analyse_page(1);
    QCOMPARE(w.UniTablebatch_page->state(), DatasetState::Browse);
    QCOMPARE(ligne(1, 1), avant);
    QVERIFY2(journal_erreurs().contains(
                 QStringLiteral("Lecture des caractères de la page impossible, batch numéro 1 page 1")),
             qPrintable(journal_erreurs()));
    QCOMPARE(boites.textes.size(), 1);
    // Neither does a zone read on them, nor the zone template.
    QCOMPARE(w.texte_dans_zone(1, 1, 300, 300), QString());
    QVERIFY(!w.ht_hors_acc3().has_value());

    // Read again, the page is analysed as before.
    OK(dossier_->execute(QStringLiteral("alter table elements_caches rename to Batch_numerisation_element")));
    w.recharge_page();
    QVERIFY(w.erreur_elements.isEmpty());
    QVERIFY(!w.texte_dans_zone(1, 1, 300, 300).isEmpty());

    // The window's own table of characters cannot be read: the user is told.
    QSqlQuery efface(w.table_element->database());
    QVERIFY(efface.exec(QStringLiteral("drop table \"%1\"").arg(w.table_element->tableName())));
    boites.textes.clear();
    w.analyse_page(1);
    QCOMPARE(ligne(1, 1), avant);
    QCOMPARE(boites.textes.size(), 1);
    QVERIFY2(boites.textes.value(0).startsWith(
                 QStringLiteral("Lecture des caractères de la page impossible, batch numéro 1 page 1 : ")),
             qPrintable(boites.textes.value(0)));
}

// A page row the database refuses to save after a run: the stored row is as
// it was, and the user of the batch window reads why.
void tst_analyse_fenetres::enregistrement_refuse()
{
    DOSSIER_DE_LA_LIGNE();
    OK(stocke(1, 1, QStringLiteral("bloc_bas_droite")));
    OK(dossier_->execute(serveur ? QStringLiteral("create trigger refus before update on Batch_numerisation_page "
                                                  "for each row signal sqlstate '45000' set message_text = 'refus'")
                                 : QStringLiteral("create trigger refus before update on Batch_numerisation_page "
                                                  "begin select raise(abort, 'refus'); end")));
    const QVariantMap avant = ligne(1, 1);
    batch_test::repondeur_messages boites;
    TfmVURK_batch w;
    QVERIFY(w.okinit);
    QVERIFY(place(w, 1, 1));
    w.analyse_page(1);
    QCOMPARE(w.UniTablebatch_page->state(), DatasetState::Browse);
    QCOMPARE(ligne(1, 1), avant);
    QCOMPARE(boites.textes.size(), 1);
    const QString vu = boites.textes.value(0);
    QVERIFY2(vu.startsWith(QStringLiteral("Champs de la page non enregistrés, batch numéro 1 page 1 : ")) &&
                 vu.contains(QStringLiteral("refus")),
             qPrintable(vu));
    QVERIFY2(journal_erreurs().contains(QStringLiteral("Champs de la page non enregistrés, batch numéro 1 page 1")),
             qPrintable(journal_erreurs()));

    // The background window writes the line and shows nothing.
    boites.textes.clear();
    TfmVURK_engine f;
    QVERIFY(f.okinit);
    QVERIFY(place(f, 1, 1));
    f.analyse_page(1);
    QCOMPARE(ligne(1, 1), avant);
    QVERIFY(boites.textes.isEmpty());
}

void tst_analyse_fenetres::ligne_deja_en_edition()
{
    DOSSIER_DE_LA_LIGNE();
    OK(stocke(1, 1, QStringLiteral("bloc_bas_droite")));
    const QVariantMap avant = ligne(1, 1);
    TfmVURK_batch w;
    QVERIFY(w.okinit);
    QVERIFY(place(w, 1, 1));
    Table* t = w.UniTablebatch_page;
    QVERIFY(t->edit());
    t->fieldByName(QStringLiteral("CPTE_HT")).set(QStringLiteral("607000"));
    w.analyse_page(1);
    // Written into the open edit, not saved.
    QCOMPARE(t->state(), DatasetState::Edit);
    QCOMPARE(ligne(1, 1), avant);
    QCOMPARE(t->fieldByName(QStringLiteral("REF_fournisseur")).asString(), QStringLiteral("73282932000074"));
    QCOMPARE(t->fieldByName(QStringLiteral("Total_TTC")).asFloat(), 1500.0);
    QCOMPARE(t->fieldByName(QStringLiteral("CPTE_HT")).asString(), QStringLiteral("607000"));
    // The rules of a browsed row do not run on it: the row keeps its state.
    QCOMPARE(t->fieldByName(QStringLiteral("autorise_compta")).asString(), QStringLiteral("O"));
    // Its owner saves it.
    QVERIFY2(t->post(), qPrintable(t->lastError()));
    const QVariantMap apres = ligne(1, 1);
    QCOMPARE(apres.value(QStringLiteral("REF_fournisseur")).toString(), QStringLiteral("73282932000074"));
    QCOMPARE(apres.value(QStringLiteral("Total_TTC")).toDouble(), 1500.0);
    QCOMPARE(apres.value(QStringLiteral("CPTE_HT")).toString(), QStringLiteral("607000"));
}

void tst_analyse_fenetres::regles_de_la_page()
{
    DOSSIER_DE_LA_LIGNE();
    OK(stocke(1, 1, QStringLiteral("bloc_bas_droite")));
    OK(stocke(1, 2, QStringLiteral("totaux_en_colonnes")));
    OK(regles(1, 1, {{500, 502, 1000, 2500}}));
    OK(regles(1, 2, {{1200, 1202, 1100, 2400}, {1800, 1801, 1100, 2400}}));
    TfmVURK_batch w;
    QVERIFY(w.okinit);
    // Page 1 just recognised: its detected rules are in the window.
    QVERIFY(place(w, 1, 1));
    w.marque_regles_page();
    std::memset(w.vline, 0, sizeof(w.vline));
    w.nbvline = 1;
    const int detectee[] = {0, 600, 603, 900, 2600, 3, 51, 51, 76, 220, 508, 510, 762, 2201};
    std::copy(std::begin(detectee), std::end(detectee), w.vline[1]);
    w.analyse_page(1);
    QVERIFY(w.analyseur);
    QCOMPARE(w.analyseur->nbvline, 1);
    QCOMPARE(w.analyseur->vline.value(0).X1pixel(), 600);

    // Page 2 analysed with editing afterwards (a recalculation): its own
    // stored rules, never page 1's.
    QVERIFY(place(w, 1, 2));
    w.analyse_page(1);
    QCOMPARE(w.analyseur->nbvline, 2);
    QCOMPARE(w.analyseur->vline.value(0).X1pixel(), 1200);
    QCOMPARE(w.analyseur->vline.value(1).X1pixel(), 1800);
    QCOMPARE(ligne(1, 2).value(QStringLiteral("REF_fournisseur")).toString(), QStringLiteral("44306184100047"));

    // Page 1 again, edited later: its stored rule.
    QVERIFY(place(w, 1, 1));
    w.marque_regles_page();  // as a new detection on page 1 would; then page 2 again
    QVERIFY(place(w, 1, 2));
    w.analyse_page(1);
    QCOMPARE(w.analyseur->vline.value(0).X1pixel(), 1200);
    QVERIFY(place(w, 1, 1));
    w.regles_ID_BATCH = 0;
    w.analyse_page(1);
    QCOMPARE(w.analyseur->nbvline, 1);
    QCOMPARE(w.analyseur->vline.value(0).X1pixel(), 500);
}

void tst_analyse_fenetres::cartes()
{
    DOSSIER_DE_LA_LIGNE();
    auto carte = [this](const QString& id, const QString& nom, const QString& cle_public = QString(),
                        const QString& cl3 = QString()) {
        return dossier_->execute(QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale, "
                                                "CLE_PUBLIC, CL3, HT_x, HT_y, HT_w, HT_yb) values (?, ?, ?, ?, 1, 2, 3, 4)"),
                                 {id, nom, cle_public, cl3});
    };
    OK(carte(QStringLiteral("443061841"), QStringLiteral("ATELIER MARTIN"), QStringLiteral("MARTINATELIER")));
    OK(carte(QStringLiteral("A%B_C"), QStringLiteral("CARTE MOTIF")));
    OK(carte(QStringLiteral("AXBYC"), QStringLiteral("CARTE LETTRES"), QString(), QStringLiteral("0145678900")));
    OK(carte(QStringLiteral("abc"), QStringLiteral("CARTE MINUSCULES")));

    TfmVURK_batch w;
    QVERIFY(w.okinit);
    QVERIFY(w.ouvrir_batch());
    Table* t = w.Cadrefournisseurs1->UniTablefournisseur;
    QStringList erreurs;
    cartes_table c(t, [&](const QString& e) { erreurs << e; });

    // Exact, with its case.
    QVERIFY(!c.carte(QStringLiteral("Identification"), QStringLiteral("ABC")));
    auto m = c.carte(QStringLiteral("Identification"), QStringLiteral("abc"));
    QVERIFY(m);
    QCOMPARE(m->Raison_sociale, QStringLiteral("CARTE MINUSCULES"));
    QCOMPARE(t->fieldByName(QStringLiteral("Identification")).asString(), QStringLiteral("abc"));
    // By keyword, the table on the card, its zones read.
    m = c.carte(QStringLiteral("CLE_PUBLIC"), QStringLiteral("MARTINATELIER"));
    QVERIFY(m);
    QCOMPARE(t->fieldByName(QStringLiteral("Identification")).asString(), QStringLiteral("443061841"));
    QCOMPARE(c.courante()->HT.yb, 4);
    QVERIFY(!c.carte(QStringLiteral("Raison_sociale = '' or 1=1 or Identification"), QStringLiteral("x")));
    // Beginning: "%" and "_" are plain characters, the case counts.
    QCOMPARE(c.carte_commencant(QStringLiteral("A%"))->Identification, QStringLiteral("A%B_C"));
    QVERIFY(!c.carte_commencant(QStringLiteral("A_B")));
    QCOMPARE(c.carte_commencant(QStringLiteral("AX"))->Identification, QStringLiteral("AXBYC"));
    QVERIFY(!c.carte_commencant(QStringLiteral("ax")));
    QVERIFY(!c.carte_commencant(QString()));
    QCOMPARE(c.carte_commencant(QStringLiteral("44306"))->Identification, QStringLiteral("443061841"));
    QCOMPARE(t->fieldByName(QStringLiteral("Identification")).asString(), QStringLiteral("443061841"));

    // The data module's card query takes an escaped pattern.
    Query* cherche = DataModule1->UniQuerycherchefourn;
    cherche->close();
    cherche->setParam(QStringLiteral("Identification"), motif_like_debut(QStringLiteral("A%")));
    QVERIFY2(cherche->open(), qPrintable(cherche->lastError()));
    QCOMPARE(cherche->recordCount(), 1);
    QCOMPARE(cherche->fieldByName(QStringLiteral("Identification")).asString(), QStringLiteral("A%B_C"));
    cherche->close();
    cherche->setParam(QStringLiteral("Identification"), motif_like_debut(QStringLiteral("A_")));
    QVERIFY(cherche->open());
    QCOMPARE(cherche->recordCount(), 0);
    cherche->close();

    // The walk in table order: the table on the card taken, else past the last.
    QStringList vues;
    c.parcourt([&](const carte_fournisseur& k) {
        vues << k.Identification;
        return k.CL3 == QLatin1String("0145678900");
    });
    QCOMPARE(vues, (QStringList{QStringLiteral("443061841"), QStringLiteral("A%B_C"), QStringLiteral("AXBYC")}));
    QCOMPARE(c.courante()->Identification, QStringLiteral("AXBYC"));
    c.parcourt([](const carte_fournisseur&) { return false; });
    QVERIFY(!c.courante());
    QVERIFY(t->eof());

    // A card whose name another card has: refused, cancelled, logged.
    QString raison;
    QVERIFY(!c.ajoute(QStringLiteral("55555555555555"), QStringLiteral("ATELIER MARTIN"), &raison));
    QVERIFY(!raison.isEmpty());
    QCOMPARE(t->state(), DatasetState::Browse);
    QCOMPARE(erreurs.size(), 1);
    QVERIFY(erreurs.first().contains(QStringLiteral("55555555555555")));
    QVERIFY(!c.carte(QStringLiteral("Identification"), QStringLiteral("55555555555555")));
    // A new one: saved, the table on it.
    QVERIFY(c.ajoute(QStringLiteral("55555555555555"), QStringLiteral("NOUVELLE CARTE")));
    QCOMPARE(t->fieldByName(QStringLiteral("Identification")).asString(), QStringLiteral("55555555555555"));
    QCOMPARE(dossier_->execute(QStringLiteral("delete from parametres_fournisseurs where Raison_sociale = ?"),
                               {QStringLiteral("NOUVELLE CARTE")}),
             QString());

    // The window's members: a name typed for an unknown identifier adds
    // its card once; a blank name adds nothing.
    QVERIFY(!w.ajout_fournisseur(QStringLiteral("66666666666666"), QStringLiteral("  ")));
    QVERIFY(w.ajout_fournisseur(QStringLiteral("66666666666666"), QStringLiteral("SAISIE UTILISATEUR")));
    QVERIFY(!w.ajout_fournisseur(QStringLiteral("66666666666666"), QStringLiteral("SAISIE UTILISATEUR")));
    QCOMPARE(w.cherche_fournisseur(QStringLiteral("66666666666666")), QStringLiteral("SAISIE UTILISATEUR"));
    QCOMPARE(t->fieldByName(QStringLiteral("Identification")).asString(), QStringLiteral("66666666666666"));
}

void tst_analyse_fenetres::carte_du_repertoire()
{
    DOSSIER_DE_LA_LIGNE();
    MemTable* sirets = DataModule1->table_siret;
    if (!sirets->active())
        sirets->open();
    sirets->emptyTable();
    sirets->refresh();
    auto entree = [sirets](const QString& libelle, const QString& code) {
        QVERIFY(sirets->append());
        sirets->fieldByName(QStringLiteral("Libelle")).set(libelle);
        if (!code.isNull())
            sirets->fieldByName(QStringLiteral("Code")).set(code);
        QVERIFY2(sirets->post(), qPrintable(sirets->lastError()));
    };
    entree(QStringLiteral("SANS CODE"), QString());
    entree(QStringLiteral("CODE VIDE"), QStringLiteral(""));
    entree(QStringLiteral("SOCIETE EXEMPLE SARL"), QStringLiteral("73282932000074"));
    entree(QStringLiteral("ATELIER MARTIN"), QStringLiteral("44306184100047"));
    // A name the cards already have.
    OK(dossier_->execute(QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale) values (?, ?)"),
                         {QStringLiteral("X1"), QStringLiteral("ATELIER MARTIN").leftJustified(50) +
                                                     QStringLiteral(" 47")}));

    annuaire_table a(sirets);
    QVERIFY(!a.code(QString()));
    QVERIFY(!a.code_commencant(QString()));
    QCOMPARE(a.code_commencant(QStringLiteral("443061841"))->Libelle, QStringLiteral("ATELIER MARTIN"));
    QVERIFY(!a.code(QStringLiteral("7328293200007")));
    QCOMPARE(a.code(QStringLiteral("73282932000074"))->Libelle, QStringLiteral("SOCIETE EXEMPLE SARL"));

    // The page analysed: the card made from the directory, the name padded
    // to 50 characters, a blank and the end of the establishment number.
    OK(stocke(1, 1, QStringLiteral("bloc_bas_droite")));
    OK(stocke(1, 2, QStringLiteral("totaux_en_colonnes")));
    TfmVURK_batch w;
    QVERIFY(w.okinit);
    QVERIFY(place(w, 1, 1));
    w.analyse_page(1);
    QSqlQuery q(dossier_->db());
    QVERIFY(q.exec(QStringLiteral("select Raison_sociale from parametres_fournisseurs where Identification = "
                                  "'73282932000074'")));
    QVERIFY2(q.next(), "fiche non créée depuis le répertoire");
    QCOMPARE(q.value(0).toString(), QStringLiteral("SOCIETE EXEMPLE SARL").leftJustified(50) + QStringLiteral(" 74"));
    const QVariantMap l = ligne(1, 1);
    QCOMPARE(l.value(QStringLiteral("Nom_fournisseur")).toString(), QStringLiteral("SOCIETE EXEMPLE SARL"));
    QCOMPARE(w.Cadrefournisseurs1->UniTablefournisseur->fieldByName(QStringLiteral("Identification")).asString(),
             QStringLiteral("73282932000074"));

    // A directory card whose name is taken: no card, the reason in the
    // error log, the page row saved with its other fields.
    QVERIFY(place(w, 1, 2));
    w.analyse_page(1);
    const QVariantMap l2 = ligne(1, 2);
    QCOMPARE(l2.value(QStringLiteral("REF_fournisseur")).toString(), QStringLiteral("44306184100047"));
    QCOMPARE(l2.value(QStringLiteral("Total_TTC")).toDouble(), 1008.0);
    QVERIFY(l2.value(QStringLiteral("Nom_fournisseur")).toString().trimmed().isEmpty() ||
            l2.value(QStringLiteral("Nom_fournisseur")).toString() == QLatin1String("<NULL>"));
    QCOMPARE(w.Cadrefournisseurs1->UniTablefournisseur->state(), DatasetState::Browse);
    QVERIFY2(journal_erreurs().contains(QStringLiteral("44306184100047")), qPrintable(journal_erreurs()));
}

void tst_analyse_fenetres::resultat_affiche()
{
    DOSSIER_DE_LA_LIGNE();
    OK(stocke(1, 1, QStringLiteral("bloc_bas_droite")));
    OK(stocke(1, 2, QStringLiteral("suite")));
    TfmVURK_batch w;
    QVERIFY(w.okinit);
    QVERIFY(place(w, 1, 1));
    w.analyse_page(1);

    // The labels show what the searches found, amounts with two decimals.
    QCOMPARE(w.lasiret->text(), QStringLiteral("73282932000074"));
    QString numero = w.lafacture->text();
    numero.remove(QRegularExpression(QStringLiteral("[^0-9]")));
    QCOMPARE(numero, QStringLiteral("20240153"));
    QCOMPARE(w.ladate->text(), QStringLiteral("15/03/2024"));
    QCOMPARE(w.laht->text(), QStringLiteral("1250.00"));
    QCOMPARE(w.latva->text(), QStringLiteral("250.00"));
    QCOMPARE(w.lattc->text(), QStringLiteral("1500.00"));

    // The row grid: one row per row of the run, in row order, with the
    // texts and positions the body builder reads.
    auto verifie_lignes = [&w]() {
        const QVector<ligne_page>& lignes = w.analyseur->tablerow;
        QVERIFY(w.tablerow);
        QAbstractItemModel* m = w.grillerow->model();
        QVERIFY(m);
        QCOMPARE(m, static_cast<QAbstractItemModel*>(w.DataSourcerow));
        QCOMPARE(m->rowCount(), lignes.size());
        QCOMPARE(w.tablerow->recordCount(), lignes.size());
        const int c_row = w.DataSourcerow->columnOfField(QStringLiteral("row"));
        const int c_texte = w.DataSourcerow->columnOfField(QStringLiteral("texte"));
        const int c_y = w.DataSourcerow->columnOfField(QStringLiteral("Y_en_MM"));
        const int c_x = w.DataSourcerow->columnOfField(QStringLiteral("X_mini_en_MM"));
        const int c_partie = w.DataSourcerow->columnOfField(QStringLiteral("partie"));
        const int c_ypixel = w.DataSourcerow->columnOfField(QStringLiteral("ypixel"));
        for (int c : {c_row, c_texte, c_y, c_x, c_partie, c_ypixel})
            QVERIFY(c >= 0);
        double y_avant = -1;
        for (int r = 0; r < lignes.size(); ++r) {
            const ligne_page& l = lignes.at(r);
            QCOMPARE(m->data(m->index(r, c_row)).toInt(), l.row);
            QCOMPARE(m->data(m->index(r, c_texte)).toString(), l.texte);
            QCOMPARE(m->data(m->index(r, c_y)).toDouble(), l.Y_en_MM);
            QCOMPARE(m->data(m->index(r, c_x)).toDouble(), l.X_mini_en_MM);
            QCOMPARE(m->data(m->index(r, c_partie)).toString(), l.partie);
            QCOMPARE(m->data(m->index(r, c_ypixel)).toInt(), l.ypixel);
            // Whole millimetres of the line's Y at 300 DPI, down the page.
            QVERIFY(qAbs(l.Y_en_MM - l.y * 25.4 / 300) <= 1.0);
            QVERIFY(l.Y_en_MM >= y_avant);
            QVERIFY(l.Y_en_MM <= 297);
            y_avant = l.Y_en_MM;
            // Only the part of a row can be typed (it sets the body limits).
            QVERIFY(m->flags(m->index(r, c_partie)) & Qt::ItemIsEditable);
            QVERIFY(!(m->flags(m->index(r, c_texte)) & Qt::ItemIsEditable));
        }
    };
    verifie_lignes();
    if (QTest::currentTestFailed())
        return;
    QVERIFY(w.analyseur->tablerow.size() > 5);
    bool total = false;
    for (int r = 0; r < w.grillerow->model()->rowCount(); ++r)
        total = total || w.grillerow->model()
                             ->data(w.grillerow->model()->index(r, w.DataSourcerow->columnOfField(QStringLiteral("texte"))))
                             .toString()
                             .contains(QStringLiteral("TOTAL"), Qt::CaseInsensitive);
    QVERIFY(total);

    // The next page: its own rows and results, nothing left of the first.
    QVERIFY(place(w, 1, 2));
    w.analyse_page(1);
    verifie_lignes();
    if (QTest::currentTestFailed())
        return;
    QCOMPARE(w.grillerow->model()->rowCount(), 5);
    QVERIFY(w.grillerow->model()
                ->data(w.grillerow->model()->index(0, w.DataSourcerow->columnOfField(QStringLiteral("texte"))))
                .toString()
                .contains(QStringLiteral("SOCIETE EXEMPLE")));
    QCOMPARE(w.ladate->text(), QString());
    QCOMPARE(w.lafacture->text(), QString());
    QCOMPARE(w.lattc->text(), QStringLiteral("0.00"));
}

void tst_analyse_fenetres::onglets_de_la_liste()
{
    DOSSIER_DE_LA_LIGNE();
    auto carte = [this](const QString& id, const QString& nom) {
        return dossier_->execute(
            QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale) values (?, ?)"),
            {id, nom});
    };
    // Table order (identifier) and list order (name) differ.
    OK(carte(QStringLiteral("11111111111111"), QStringLiteral("ZINC ET CIE")));
    OK(carte(QStringLiteral("73282932000074"), QStringLiteral("IMPRIMERIE DU CENTRE")));
    OK(carte(QStringLiteral("99999999999999"), QStringLiteral("ATELIER PREMIER")));
    OK(stocke(1, 1, QStringLiteral("bloc_bas_droite"), {{QStringLiteral("REF_fournisseur"), QStringLiteral("73282932000074")}}));
    OK(stocke(1, 2, QStringLiteral("suite"), {{QStringLiteral("REF_fournisseur"), QStringLiteral("INCONNU")}}));
    TfmVURK_batch w;
    QVERIFY(w.okinit);
    QVERIFY(place(w, 1, 1));
    TCadrefournisseurs* cadre = w.Cadrefournisseurs1;
    Table* cartes = cadre->UniTablefournisseur;
    QVERIFY(cartes->active());
    QVERIFY(!cadre->SpeedButton2->isHidden());

    // Filters set on both grids.
    auto filtre = [&] {
        cadre->Edit1->setText(QStringLiteral("ZINC"));
        cadre->je_filtre_les_fournisseurs();
        QCOMPARE(cadre->nombre_fiches_affichees(), 1);
        w.affiche_liste_erreurs();
        QVERIFY(w.filtre_erreurs);
    };
    filtre();
    // The supplier tab: filters off, the card table on the page's supplier.
    w.PageControl1->setCurrentWidget(w.TabSheet3);
    QCOMPARE(cadre->nombre_fiches_affichees(), 3);
    QVERIFY(cadre->Edit1->text().isEmpty());
    QVERIFY(!w.filtre_erreurs);
    QCOMPARE(w.SpeedButton7->text(), QStringLiteral("Voir liste des erreurs"));
    QCOMPARE(cartes->fieldByName(QStringLiteral("Identification")).asString(), QStringLiteral("73282932000074"));
    QCOMPARE(cadre->grillefournisseur->currentIndex().data().toString(), QStringLiteral("IMPRIMERIE DU CENTRE"));

    // The frame's button brings the page list back, its filters cleared too.
    filtre();
    cadre->SpeedButton2->click();
    QCOMPARE(w.PageControl1->currentWidget(), w.TabSheet1);
    QVERIFY(!w.filtre_erreurs);
    QCOMPARE(cadre->nombre_fiches_affichees(), 3);

    // A page whose supplier has no card: the list's first card.
    QVERIFY(w.UniTablebatch_page->locate(QStringLiteral("Page_BATCH"), 2));
    w.PageControl1->setCurrentWidget(w.TabSheet3);
    QCOMPARE(cartes->fieldByName(QStringLiteral("Identification")).asString(), QStringLiteral("99999999999999"));
    QCOMPARE(cadre->grillefournisseur->currentIndex().data().toString(), QStringLiteral("ATELIER PREMIER"));
    QCOMPARE(w.UniTablebatch_page->fieldByName(QStringLiteral("REF_fournisseur")).asString(), QStringLiteral("INCONNU"));
}

QTEST_MAIN(tst_analyse_fenetres)
#include "tst_analyse_fenetres.moc"

// The invoice body in the batch window, driven as the user does, on a
// dossier file and on a database of the test server: two invoices of one
// supplier drawn, rendered at 300 DPI and read by the build's engine, stored
// as page rows with their characters; the window opened in the
// accounting-only mode as every opener opens it, the mode left, the columns
// of the first invoice named from the preview's headings and the model
// saved, the next invoice's body recalculated, its lines read in the tab
// "Corps du document net" and in the dossier, and the body export written.
// Also: the separator menu of the character grid, and stores that fail
// (lines and model left as they were).

#include "tst_batch_outils.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTableWidget>
#include <QToolButton>

#include "Udatamodule1.h"
#include "analyse_fenetre.h"
#include "dataset.h"
#include "dossier_pages.h"
#include "factures_corps.h"
#include "fmocr_batch.h"
#include "mariadb_test.h"
#include "pages_dorees.h"
#include "reponse_question.h"
#include "sources_sql.h"

using pages_test::cols;

namespace {

const QString siret_dossier = QStringLiteral("35600000000048");

QHash<QString, QVector<element_page>>& caracteres_lus()
{
    static QHash<QString, QVector<element_page>> lus;
    return lus;
}

// Clicks the heading of column `c` of a grid.
void clique_entete(QTableView* grille, int c)
{
    QHeaderView* h = grille->horizontalHeader();
    grille->scrollTo(grille->model()->index(0, c));
    const QPoint p(h->sectionViewportPosition(c) + h->sectionSize(c) / 2, h->height() / 2);
    QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, p);
}

// The action of a shown menu by its text.
bool choisit(QMenu* menu, const QString& texte)
{
    if (!menu || !menu->isVisible())
        return false;
    for (QAction* a : menu->actions())
        if (a->text() == texte) {
            menu->hide();
            a->trigger();
            return true;
        }
    return false;
}

// Answers the window's body questions, asked in the shared two-choice box,
// with `bouton` and keeps their texts.
class reponse_corps : public reponse_question
{
public:
    explicit reponse_corps(const QString& bouton) : reponse_question(bouton, QString()) {}
};

// Answers the save dialog of the body export with `chemin` and keeps the
// name it proposed.
class reponse_enregistrement
{
public:
    explicit reponse_enregistrement(const QString& chemin)
    {
        t_.setInterval(10);
        QObject::connect(&t_, &QTimer::timeout, [this, chemin] {
            auto* d = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            if (!d || !d->isVisible() || d->objectName() != QLatin1String("SaveDialog1") || vu)
                return;
            vu = true;
            titre = d->windowTitle();
            if (auto* e = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                propose = e->text();
            d->selectFile(chemin);
            QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
        });
        t_.start();
    }
    bool vu = false;
    QString titre;
    QString propose;

private:
    QTimer t_;
};

// A statement without values, sent as text (a trigger's body holds ";").
QString execute_texte(const QString& sql)
{
    QSqlQuery q(batch_test::base());
    return q.exec(sql) ? QString() : q.lastError().text();
}

QString texte_lignes(int id, int page)
{
    QStringList r;
    for (const QVariantMap& m : batch_test::lignes(
             QStringLiteral("select ID_ligne, REF, LIBELLE, QTE, PUNET, MONTANT from Batch_numerisation_page_detail "
                            "where ID_BATCH = ? and ID_Page = ? order by ID_ligne"),
             {id, page}))
        r << QStringLiteral("%1|%2|%3|%4|%5|%6")
                 .arg(m.value(QStringLiteral("ID_ligne")).toInt())
                 .arg(m.value(QStringLiteral("REF")).toString(), m.value(QStringLiteral("LIBELLE")).toString())
                 .arg(m.value(QStringLiteral("QTE")).toDouble())
                 .arg(m.value(QStringLiteral("PUNET")).toDouble())
                 .arg(m.value(QStringLiteral("MONTANT")).toDouble());
    return r.join(u'\n');
}

QString attendu(const factures_corps::facture& f)
{
    QStringList r;
    int i = 0;
    for (const factures_corps::ligne& l : f.lignes)
        r << QStringLiteral("%1|%2|%3|%4|%5|%6")
                 .arg(++i)
                 .arg(l.reference, l.designation)
                 .arg(l.qte_lue)
                 .arg(l.punet_lu)
                 .arg(l.montant_lu);
    return r.join(u'\n');
}

// The rows of a test run on both dossier kinds: a file, a server database.
void les_deux_sortes()
{
    QTest::addColumn<bool>("serveur");
    QTest::newRow("fichier") << false;
    QTest::newRow("serveur") << true;
}

}  // namespace

class tst_fenetre_corps : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void cleanup();
    void cleanupTestCase();

    void modele_appris_puis_lignes_data();
    void modele_appris_puis_lignes();
    void separateur_sur_le_texte();
    void enregistrements_refuses_data();
    void enregistrements_refuses();
    void export_corps_lecture_impossible_data();
    void export_corps_lecture_impossible();

private:
    QString prepare(bool serveur);
    QString page(int p, const factures_corps::facture& f);

    serveur_mariadb serveur_{QStringLiteral("tst_fenetre_corps")};
    std::unique_ptr<pages_test::Dossier> dossier_;
    ocr_hote_simple hote_;
    QTemporaryDir dir_;
    int id_ = 0;
};

void tst_fenetre_corps::initTestCase()
{
    serveur_.connecte();
    hote_ocr = &hote_;
    if (!OKmessage)
        OKmessage = new TOKmessage();
    pages_dorees::lecteur lecteur;
    QVERIFY2(lecteur.erreur().isEmpty(), qPrintable(lecteur.erreur()));
    for (const factures_corps::facture& f : factures_corps::factures()) {
        const QString pdf = dir_.filePath(f.nom + QStringLiteral(".pdf"));
        QVERIFY(factures_corps::ecrit_pdf(f, pdf));
        QString erreur;
        const QVector<element_page> e = lecteur.lit_pdf(pdf, &erreur);
        QVERIFY2(e.size() > 100, qPrintable(erreur));
        caracteres_lus().insert(f.nom, e);
    }
}

void tst_fenetre_corps::cleanup()
{
    dossier_.reset();
    serveur_.supprime_bases();
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void tst_fenetre_corps::cleanupTestCase()
{
    serveur_.deconnecte();
    if (hote_ocr == &hote_)
        hote_ocr = nullptr;
    delete fmWait;
    fmWait = nullptr;
}

QString tst_fenetre_corps::prepare(bool serveur)
{
    dossier_ = std::make_unique<pages_test::Dossier>();
    QString e;
    if (serveur) {
        const QString base = serveur_.nouvelle_base(QString(), &e);
        if (base.isEmpty())
            return e;
        e = dossier_->ouvre(serveur_, base);
    } else {
        e = dossier_->ouvre();
    }
    if (!e.isEmpty())
        return e;
    const QString prog = DataModule1->chemin_prog;
    if (!QFile::link(QStringLiteral(TALVANE_APP_DIR "/bin_64"), prog + QStringLiteral("/bin_64")))
        return QStringLiteral("lien vers bin_64 impossible");
    e = dossier_->execute(QStringLiteral("update identification_societe set RENS_02 = ?, PER_DEBUT = ?, PER_FIN = ?"),
                          {dir_.path(), QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")});
    if (!e.isEmpty())
        return e;
    e = dossier_->societe(siret_dossier, QStringLiteral("BATIMENT MARTIN"));
    if (!e.isEmpty())
        return e;
    e = dossier_->execute(QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale) values (?, ?)"),
                          {factures_corps::siret_fournisseur, factures_corps::nom_fournisseur});
    if (!e.isEmpty())
        return e;
    id_ = batch_test::ajoute_batch(QStringLiteral("corps.pdf"), 2);
    if (id_ <= 0)
        return QStringLiteral("batch non écrit");
    const QVector<factures_corps::facture> f = factures_corps::factures();
    for (int p = 1; p <= 2; ++p) {
        e = page(p, f[p - 1]);
        if (!e.isEmpty())
            return e;
    }
    return QString();
}

// A page row read before (its supplier found) and its stored characters.
QString tst_fenetre_corps::page(int p, const factures_corps::facture& f)
{
    QString e = batch_test::ajoute_page(
        id_, p,
        cols({{QStringLiteral("traitee"), 0},
              {QStringLiteral("REF_fournisseur"), factures_corps::siret_fournisseur},
              {QStringLiteral("Nom_fournisseur"), factures_corps::nom_fournisseur},
              {QStringLiteral("REF_document"), f.numero},
              {QStringLiteral("Date_document"), QDate::fromString(f.date, QStringLiteral("dd/MM/yyyy"))}}));
    if (!e.isEmpty())
        return e;
    QVariantList c[11];
    for (const element_page& el : caracteres_lus().value(f.nom)) {
        const int v[11] = {id_, p, el.ID_nbre, el.Ypixel, el.Xpixel, el.Ydim, el.Xdim, el.Item, el.Qualite, el.item2,
                           el.Qualite2};
        for (int i = 0; i < 11; ++i)
            c[i] << v[i];
    }
    QSqlQuery q(dossier_->db());
    q.prepare(QStringLiteral("insert into Batch_numerisation_element (ID_BATCH, ID_PAGE, ID_nbre, Ypixel, Xpixel, Ydim, "
                             "Xdim, Item, Qualite, item2, Qualite2) values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"));
    for (auto& l : c)
        q.addBindValue(l);
    return q.execBatch() ? QString() : q.lastError().text();
}

void tst_fenetre_corps::modele_appris_puis_lignes_data()
{
    les_deux_sortes();
}

void tst_fenetre_corps::modele_appris_puis_lignes()
{
    QFETCH(bool, serveur);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    OK(prepare(serveur));
    const QVector<factures_corps::facture> f = factures_corps::factures();
    const QString fichier = dir_.filePath(serveur ? QStringLiteral("export_serveur.csv")
                                                  : QStringLiteral("export_fichier.csv"));
    TfmVURK_batch w;
    QVERIFY2(w.okinit, "moteur NSOCR introuvable");
    w.vaaubatch = id_;
    w.vapage = 1;
    w.Checkcompta->setChecked(true);
    batch_test::repondeur_messages boites;
    bool fini = false;
    execute_modal(w, [&] {
        QTRY_VERIFY(w.UniTablebatch->active() && !w.Timercherche->isActive());
        QCOMPARE(w.UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger(), 1);
        // Accounting only: no body tab, no body button, no body export.
        QVERIFY(!w.PageControl1->isTabVisible(w.PageControl1->indexOf(w.tabfinal)));
        QVERIFY(w.AdvGlowButton4->isHidden());
        QVERIFY(w.exportcorps->isHidden());
        // Out of it, the three show.
        w.Checkcompta->setChecked(false);
        QVERIFY(w.PageControl1->isTabVisible(w.PageControl1->indexOf(w.tabfinal)));
        QVERIFY(!w.AdvGlowButton4->isHidden());
        QVERIFY(!w.exportcorps->isHidden());

        // "Paramêtres corps": the page analysed again, the columns of its
        // body found by their blank lanes and shown in the preview.
        clique(w.AdvGlowButton4);
        QTRY_COMPARE(w.cxPageControldetail->currentWidget(), w.cxTabSheet4);
        QCOMPARE(w.cxPageControl2->currentWidget()->objectName(), QStringLiteral("tabprevisualisation"));
        QVERIFY(w.grid2->item(0, 1));
        QCOMPARE(w.grid2->item(0, 1)->text().trimmed(), f[0].lignes[0].reference);
        QCOMPARE(w.grid2->item(1, 2)->text().trimmed(), f[0].lignes[1].designation);
        QCOMPARE(w.grid1->horizontalHeaderItem(17)->text(), QStringLiteral("17"));
        QVERIFY(w.Label7->text().startsWith(QStringLiteral("Marge gauche en pixel : ")));
        QCOMPARE(w.grilleparamcol->model()->rowCount(), 5);
        // Naming the five columns from the preview's headings.
        for (int c = 1; c <= 5; ++c) {
            clique_entete(w.grid2, c);
            QTRY_VERIFY(w.PopupMenu2->isVisible());
            QVERIFY(choisit(w.PopupMenu2, factures_corps::noms_modele[c - 1]));
            QTRY_COMPARE(w.grid2->horizontalHeaderItem(c)->text(), factures_corps::noms_modele[c - 1]);
        }
        // Each name recalculated the body: the first invoice's lines are stored.
        QCOMPARE(texte_lignes(id_, 1), attendu(f[0]));
        QVERIFY(!w.advmaj->isHidden());
        clique(w.advmaj);
        QTRY_VERIFY(boites.textes.contains(QStringLiteral("Mise à jour modèle effectué")));
        QVERIFY(w.advmaj->isHidden());

        // The next invoice: the page list, the tab of the stored lines,
        // "Recalcul corps".
        clique(w.AdvGlowButton1);
        QCOMPARE(w.cxPageControldetail->currentWidget(), w.cxTabSheet3);
        QVERIFY(w.UniTablebatch_page->locate(QStringLiteral("Page_BATCH"), 2));
        w.PageControl1->setCurrentWidget(w.tabfinal);
        clique(w.SpeedButton4);
        QTRY_COMPARE(w.grillefinale->model()->rowCount(), 3);
        QAbstractItemModel* m = w.grillefinale->model();
        QStringList vues;
        for (int r = 0; r < 3; ++r) {
            QStringList l;
            for (int c = 0; c < 6; ++c)
                l << m->data(m->index(r, c)).toString();
            vues << l.join(u'|');
        }
        QCOMPARE(vues, (QStringList{"1|E5120|PINCE COUPANTE|7,25|4,00|29,00", "2|F6001|SCIE EGOINE|2,00|3,00|6,00",
                                    "3|G7215|METRE RUBAN 5M|4,10|6,00|24,60"}));
        QCOMPARE(m->headerData(6, Qt::Horizontal).toString(), QStringLiteral("Code TVA"));
        QCOMPARE(w.pied_grillefinale->model()->data(w.pied_grillefinale->model()->index(0, 5)).toString(),
                 QStringLiteral("59,60"));

        // Named into the program's common data folder, the body export is
        // refused with its message and writes nothing there.
        boites.textes.clear();
        {
            const QString refuse = DataModule1->chemin_commun + QStringLiteral("corps.CSV");
            reponse_enregistrement non(refuse);
            clique(w.exportcorps);
            QTRY_VERIFY(non.vu);
            QTRY_COMPARE(boites.textes.size(), 1);
            QVERIFY2(boites.textes.at(0).contains(QStringLiteral("Cet emplacement est celui des données du programme")),
                     qPrintable(boites.textes.at(0)));
            QVERIFY(!QFileInfo::exists(refuse));
        }

        // The body export of the batch.
        boites.textes.clear();
        reponse_enregistrement rep(fichier);
        clique(w.exportcorps);
        QTRY_VERIFY(rep.vu);
        QTRY_VERIFY(QFileInfo::exists(fichier));
        QCOMPARE(rep.titre, QStringLiteral("Export corps factures"));
        QCOMPARE(rep.propose,
                 QStringLiteral("BATCH%1%2CORPS FACTURES.CSV").arg(id_, 6, 10, QLatin1Char('0')).arg(2, 5, 10,
                                                                                                QLatin1Char('0')));
        QCOMPARE(w.UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger(), 1);
        fini = true;
        w.close();
    });
    QVERIFY(fini);
    QCOMPARE(texte_lignes(id_, 2), attendu(f[1]));
    // The model of the card, as stored.
    const QList<QVariantMap> rangs = batch_test::lignes(
        QStringLiteral("select Debut_col, Nom_col, Type_col, Largeur_col from parametres_colonnes where "
                       "ID_fournisseur = ?"),
        {factures_corps::siret_fournisseur});
    QStringList noms;
    QList<int> debuts;
    for (const QVariantMap& r : rangs) {
        noms << r.value(QStringLiteral("Nom_col")).toString();
        debuts << r.value(QStringLiteral("Debut_col")).toInt();
        QVERIFY(r.value(QStringLiteral("Largeur_col")).isNull());
    }
    QCOMPARE(noms, factures_corps::noms_modele);
    QCOMPARE(debuts.first(), 0);
    QVERIFY(std::is_sorted(debuts.cbegin(), debuts.cend()));

    // The file: heading and 7 lines (4 + 3), CR LF, ";" after every field.
    QFile csv(fichier);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    const QByteArray contenu = csv.readAll();
    QVERIFY(contenu.endsWith("\r\n"));
    QList<QByteArray> lignes = contenu.split('\n');
    QVERIFY(lignes.last().isEmpty());
    lignes.removeLast();
    QCOMPARE(lignes.size(), 8);
    for (const QByteArray& l : lignes) {
        QVERIFY2(l.endsWith(";\r"), l.constData());
        QCOMPARE(l.count(';'), 14);
    }
    QCOMPARE(lignes[0], QByteArray("ID_BATCH;ID_Page;ID_ligne;REF_FOURNISSEUR;REF_PIECE;DATE_PIECE;REF;CODEBAR;LIBELLE;"
                                   "QTE;PUNET;MONTANT;CODE_TVA;TAUX_TVA;\r"));
    QCOMPARE(QString::fromUtf8(lignes[6]),
             QStringLiteral("%1;2;2;%2;FA24168;26/03/2024;F6001;;SCIE EGOINE;3;2;6;;;\r")
                 .arg(id_)
                 .arg(factures_corps::siret_fournisseur));
    QVERIFY(lignes[4].startsWith(QByteArray::number(id_) + ";1;4;"));
}

// A separator asked for on the designations: the question, and No leaves
// the columns as they were.
void tst_fenetre_corps::separateur_sur_le_texte()
{
    OK(prepare(false));
    const factures_corps::facture f = factures_corps::factures().at(0);
    TfmVURK_batch w;
    QVERIFY2(w.okinit, "moteur NSOCR introuvable");
    w.vaaubatch = id_;
    w.vapage = 1;
    w.Checkcompta->setChecked(true);
    batch_test::repondeur_messages boites;
    bool fini = false;
    execute_modal(w, [&] {
        QTRY_VERIFY(w.UniTablebatch->active() && !w.Timercherche->isActive());
        w.Checkcompta->setChecked(false);
        // No stored line in the batch: nothing to export.
        clique(w.exportcorps);
        QTRY_VERIFY(boites.textes.contains(QStringLiteral("Pas de corps de facture à exporter")));
        clique(w.AdvGlowButton4);
        QTRY_COMPARE(w.cxPageControldetail->currentWidget(), w.cxTabSheet4);
        w.cxPageControl2->setCurrentWidget(w.grid1->parentWidget());
        const int x = int(std::lround(f.x_des - f.x_ref + 3));
        QCOMPARE(w.analyseur->controle_col(x), 9999);
        reponse_corps rep(QStringLiteral("No"));
        clique_entete(w.grid1, x);
        QTRY_VERIFY(w.PopupMenuparam->isVisible());
        QVERIFY(choisit(w.PopupMenuparam, QStringLiteral("Ajout col")));
        QTRY_COMPARE(rep.textes.size(), 1);
        QVERIFY(rep.textes.first().startsWith(QStringLiteral("Attention emplacement non vide")));
        QTRY_VERIFY(!w.Timerrecharge_col->isActive());
        QCOMPARE(w.grilleparamcol->model()->rowCount(), 5);
        QVERIFY(!w.PopupMenu2->isVisible());
        // Names typed in the model panel: the list's names, capitals; the
        // body follows.
        QAbstractItemModel* m = w.grilleparamcol->model();
        for (int i = 0; i < 5; ++i)
            QVERIFY(m->setData(m->index(i, 1), factures_corps::noms_modele[i].toLower()));
        QTRY_COMPARE(texte_lignes(id_, 1).count(u'\n'), 3);
        QCOMPARE(m->data(m->index(2, 1)).toString(), QStringLiteral("QTE"));
        QCOMPARE(m->data(m->index(2, 2)).toString(), QStringLiteral("Nombre"));
        // A row of the row grid typed as the footer: the manual limits
        // follow the parts, the body ends above it.
        {
            QAbstractItemModel* g = w.grillerow->model();
            int c_partie = -1, c_texte = -1;
            for (int c = 0; c < g->columnCount(); ++c) {
                if (g->headerData(c, Qt::Horizontal).toString() == QLatin1String("partie"))
                    c_partie = c;
                if (g->headerData(c, Qt::Horizontal).toString() == QLatin1String("texte"))
                    c_texte = c;
            }
            QVERIFY(c_partie >= 0 && c_texte >= 0);
            int ligne = -1;
            for (int r = 0; r < g->rowCount(); ++r)
                if (g->data(g->index(r, c_texte)).toString().contains(f.lignes[2].reference))
                    ligne = r;
            QVERIFY(ligne > 0);
            QVERIFY(g->setData(g->index(ligne, c_partie), QStringLiteral("Bas de page")));
            QTRY_VERIFY(w.cxeditcorpsfin->value() > 0);
            QTRY_COMPARE(texte_lignes(id_, 1).count(u'\n'), 1);
            QVERIFY(w.cxeditcorpsdebut->value() > 100);
        }
        // A file that cannot be written is reported and nothing is left.
        const QString mauvais = dir_.filePath(QStringLiteral("absent/sous/dossier.csv"));
        {
            reponse_enregistrement rep(mauvais);
            boites.textes.clear();
            clique(w.exportcorps);
            // The export reads every body line first: on a loaded machine
            // that outlasts the usual five seconds.
            QTRY_VERIFY_WITH_TIMEOUT(rep.vu, 30000);
            QTRY_VERIFY_WITH_TIMEOUT(!boites.textes.isEmpty(), 30000);
            QVERIFY2(boites.textes.first().startsWith(QStringLiteral("Ecriture impossible du fichier")),
                     qPrintable(boites.textes.join(u'|')));
            QVERIFY(!QFileInfo::exists(mauvais));
        }
        // Without an emitter on the page, the editor refuses.
        w.UniTablebatch_page->edit();
        w.UniTablebatch_page->fieldByName(QStringLiteral("Nom_fournisseur")).set(QString());
        QVERIFY(w.UniTablebatch_page->post());
        clique_entete(w.grid1, x);
        QTRY_VERIFY(boites.textes.contains(QStringLiteral("Ref emetteur doc obligatoire pour tout paramêtrage")));
        QVERIFY(!w.PopupMenuparam->isVisible());
        fini = true;
        w.close();
    });
    QVERIFY(fini);
}

// The stores refuse: the lines of a page and the model of a card are left
// as they were, whole.
void tst_fenetre_corps::enregistrements_refuses_data()
{
    les_deux_sortes();
}

void tst_fenetre_corps::enregistrements_refuses()
{
    QFETCH(bool, serveur);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    OK(prepare(serveur));
    // Two stored lines, then a replacement whose third line is refused.
    lignes_corps_sql lignes(TDataModule1::UNconnection_dossier);
    QVector<ligne_corps> deux(2);
    for (int i = 0; i < 2; ++i) {
        deux[i].ID_ligne = i + 1;
        deux[i].REF = QStringLiteral("ANCIEN%1").arg(i + 1);
        deux[i].LIBELLE = QStringLiteral("DÉSIGNATION; AVEC 50% ET ' GUILLEMET \"");
        deux[i].QTE = 1;
    }
    QString erreur;
    QVERIFY2(lignes.remplace(id_, 1, deux, &erreur), qPrintable(erreur));
    const QString avant = texte_lignes(id_, 1);
    QVERIFY(avant.contains(QStringLiteral("DÉSIGNATION; AVEC 50% ET ' GUILLEMET \"")));
    if (serveur) {
        OK(execute_texte(QStringLiteral(
            "CREATE TRIGGER refus_ligne BEFORE INSERT ON Batch_numerisation_page_detail FOR EACH ROW BEGIN "
            "IF NEW.ID_ligne = 3 THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'ligne refusee'; END IF; END")));
        OK(execute_texte(QStringLiteral(
            "CREATE TRIGGER refus_colonne BEFORE INSERT ON parametres_colonnes FOR EACH ROW BEGIN "
            "IF NEW.Nom_col = 'QTE' THEN SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'colonne refusee'; END IF; END")));
    } else {
        OK(execute_texte(QStringLiteral("CREATE TRIGGER refus_ligne BEFORE INSERT ON Batch_numerisation_page_detail "
                                            "WHEN NEW.ID_ligne = 3 BEGIN SELECT RAISE(ABORT, 'ligne refusee'); END")));
        OK(execute_texte(QStringLiteral("CREATE TRIGGER refus_colonne BEFORE INSERT ON parametres_colonnes "
                                            "WHEN NEW.Nom_col = 'QTE' BEGIN SELECT RAISE(ABORT, 'colonne refusee'); END")));
    }
    QVector<ligne_corps> trois(3);
    for (int i = 0; i < 3; ++i)
        trois[i].ID_ligne = i + 1;
    QVERIFY(!lignes.remplace(id_, 1, trois, &erreur));
    QVERIFY2(erreur.contains(QStringLiteral("ligne refusee")), qPrintable(erreur));
    QCOMPARE(texte_lignes(id_, 1), avant);

    // A model whose third column is refused: the card and its former
    // columns stay.
    OK(dossier_->execute(QStringLiteral("insert into parametres_colonnes (ID_fournisseur, Debut_col, Nom_col, Type_col) "
                                        "values (?, 0, 'ANCIENNE', 0)"),
                         {factures_corps::siret_fournisseur}));
    TfmVURK_batch w;
    QVERIFY2(w.okinit, "moteur NSOCR introuvable");
    w.vaaubatch = id_;
    w.vapage = 1;
    batch_test::repondeur_messages boites;
    bool fini = false;
    execute_modal(w, [&] {
        QTRY_VERIFY(w.UniTablebatch->active() && !w.Timercherche->isActive());
        w.Checkcompta->setChecked(false);
        clique(w.AdvGlowButton4);
        QTRY_COMPARE(w.cxPageControldetail->currentWidget(), w.cxTabSheet4);
        analyseur_fenetre& a = *w.analyseur;
        a.tablecol.clear();
        int i = 0;
        for (const QString& n : factures_corps::noms_modele) {
            colonne_corps c;
            c.Debut_col = 20 * i++;
            analyseur_page::tablecolNom_colValidate(c, n);
            a.tablecol << c;
        }
        w.cxeditmargegauche->setValue(12);
        w.editmotsclesdebut->setText(QStringLiteral("REFERENCE"));
        if (w.advmaj->isHidden())
            w.advmajClick();
        else
            clique(w.advmaj);
        QTRY_VERIFY(!boites.textes.isEmpty());
        QVERIFY2(boites.textes.last().startsWith(QStringLiteral("Mise à jour modèle impossible")),
                 qPrintable(boites.textes.join(u'|')));
        fini = true;
        w.close();
    });
    QVERIFY(fini);
    QCOMPARE(batch_test::valeur(QStringLiteral("select count(*) from parametres_colonnes where ID_fournisseur = ?"),
                                {factures_corps::siret_fournisseur})
                 .toInt(),
             1);
    QCOMPARE(batch_test::valeur(QStringLiteral("select Nom_col from parametres_colonnes")).toString(),
             QStringLiteral("ANCIENNE"));
    QVERIFY(batch_test::valeur(QStringLiteral("select marge_gauche from parametres_fournisseurs where Identification = ?"),
                               {factures_corps::siret_fournisseur})
                .toInt() != 12);
    QVERIFY(batch_test::valeur(QStringLiteral("select CLE_ENTETE1 from parametres_fournisseurs where Identification = ?"),
                               {factures_corps::siret_fournisseur})
                .toString() != QStringLiteral("REFERENCE"));
}

// The body export when the stored lines cannot be read: the failure is
// named, never taken for a batch without lines, and no file is offered.
void tst_fenetre_corps::export_corps_lecture_impossible_data()
{
    les_deux_sortes();
}

void tst_fenetre_corps::export_corps_lecture_impossible()
{
    QFETCH(bool, serveur);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    OK(prepare(serveur));
    lignes_corps_sql lignes(TDataModule1::UNconnection_dossier);
    QVector<ligne_corps> une(1);
    une[0].ID_ligne = 1;
    une[0].REF = QStringLiteral("A1");
    une[0].LIBELLE = QStringLiteral("VIS");
    QString erreur;
    QVERIFY2(lignes.remplace(id_, 1, une, &erreur), qPrintable(erreur));
    TfmVURK_batch w;
    QVERIFY2(w.okinit, "moteur NSOCR introuvable");
    w.vaaubatch = id_;
    w.vapage = 1;
    batch_test::repondeur_messages boites;
    bool fini = false;
    execute_modal(w, [&] {
        QTRY_VERIFY(w.UniTablebatch->active() && !w.Timercherche->isActive());
        w.Checkcompta->setChecked(false);
        QCOMPARE(w.exportcorps->text(), QStringLiteral("Export corps factures"));
        // A column the export reads is gone from the dossier.
        OK(execute_texte(QStringLiteral(
            "ALTER TABLE Batch_numerisation_page_detail RENAME COLUMN MONTANT TO MONTANT_ANCIEN")));
        reponse_enregistrement rep(dir_.filePath(QStringLiteral("jamais.csv")));
        clique(w.exportcorps);
        QTRY_VERIFY(!boites.textes.isEmpty());
        QVERIFY2(boites.textes.last().startsWith(QStringLiteral("Lecture des corps de facture impossible : ")),
                 qPrintable(boites.textes.join(u'|')));
        QVERIFY(!boites.textes.contains(QStringLiteral("Pas de corps de facture à exporter")));
        QTest::qWait(100);
        QVERIFY(!rep.vu);
        fini = true;
        w.close();
    });
    QVERIFY(fini);
    QVERIFY(!QFileInfo::exists(dir_.filePath(QStringLiteral("jamais.csv"))));
}

QTEST_MAIN(tst_fenetre_corps)
#include "tst_fenetre_corps.moc"

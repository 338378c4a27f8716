// The accounting review window driven as a user drives it, on a dossier file
// and on a server dossier (MariaDB, reached through TALVANE_TEST_MYSQL_HOST,
// _PORT, _USER and _PASSWORD) whose pages come from real invoices: drawn as
// PDF files, rendered, read by our NSOCR engine and stored with a JPEG
// preview, as the OCR windows store them.
//
// Screenshots of the window (image beside the grid, the incomplete-documents
// tab) and of the raw text viewer are written for looking at into the folder
// named by TALVANE_CAPTURES, else into a folder of the temporary directory;
// the test prints where.
#include "UOKdoc.h"
#include "UOKmessage.h"
#include "Uexport_comptable.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "dataset.h"
#include "ecrans.h"
#include "dossier_pages.h"
#include "fenetres_dossier.h"
#include "formprogress.h"
#include "grille_revue.h"
#include "modal.h"
#include "montant.h"
#include "pages_dorees.h"
#include "revue_outils.h"
#include "uOKcherche_cpte.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QToolButton>
#include <QBuffer>
#include <QDir>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QSplitter>
#include <QSqlQuery>
#include <QTabBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <poppler-qt6.h>

#include <memory>

using namespace pages_test;
using namespace revue_test;

using Codes = QList<QPair<int, int>>;

namespace {

QHash<QString, page_lue>& pages_lues()
{
    static QHash<QString, page_lue> p;
    return p;
}

const char* const noms_pages[] = {"bloc_bas_droite", "deux_taux", "avoir"};

QString dossier_captures()
{
    const QString env = qEnvironmentVariable("TALVANE_CAPTURES");
    const QString d = env.isEmpty() ? QDir::tempPath() + QStringLiteral("/talvane_captures_revue") : env;
    QDir().mkpath(d);
    return d;
}

void capture_dans(QWidget* w, const QString& nom)
{
    const QString chemin = dossier_captures() + QLatin1Char('/') + nom + QStringLiteral(".png");
    if (w->grab().save(chemin, "PNG"))
        qInfo("capture : %s", qPrintable(chemin));
}

// A name with quotes and backslashes, as SQL text would choke on.
const QString nom_difficile = QStringLiteral("L'ATELIER \\ \"DUPONT\" D'ANGLE");
const QString compte_long = QStringLiteral("6060000000123456789012345");  // 25 characters

} // namespace

// The start of a case run on both dossier kinds: the dossier of the data
// row's kind, the message boxes answered into `r` from then on, the window
// open.
#define OUVRE_REVUE(r)                \
    QFETCH(bool, serveur);            \
    if (serveur)                      \
        BESOIN_MARIADB(serveur_);     \
    OK(prepare(serveur));             \
    Repondeur r;                      \
    OK(ouvre_fenetre())

class TstFenetreRevue : public QObject
{
    Q_OBJECT

public:
    TstFenetreRevue() : serveur_(QStringLiteral("tst_fenetre_revue")) {}

private:
    serveur_mariadb serveur_;
    std::unique_ptr<Dossier> d_;
    std::unique_ptr<TFexport_comptable> f_;
    std::function<selecteur_tiers*(QWidget*)> selecteur_defaut_;

    // The dossier: company with its journals, work period 2024 and VAT rates,
    // a small chart, two cards and four pages:
    //   1/1 bloc_bas_droite, identifier of a card with all its accounts;
    //   1/2 deux_taux, the SIREN of a card keyed by a SIRET, whose name has
    //       quotes and backslashes;
    //   1/3 avoir, an identifier that matches no card, a name and a charge
    //       account typed by hand (25 characters on a file dossier);
    //   1/4 no totals at all (Null), a name, no identifier, no characters.
    QString prepare(bool serveur, bool journaux = true)
    {
        f_.reset();
        d_ = std::make_unique<Dossier>();
        QString e = d_->ouvre(serveur ? &serveur_ : nullptr);
        if (!e.isEmpty())
            return e;
        if (!(e = d_->societe(QStringLiteral("40483304800022"), QStringLiteral("Ma Societe"))).isEmpty())
            return e;
        e = d_->execute(QStringLiteral("update identification_societe set CODE_JO=?, CODE_JOVTE=?, PER_DEBUT=?, "
                                       "PER_FIN=?, TX_TVA_01=?, TX_TVA_02=?"),
                        {journaux ? QStringLiteral("AC") : QString(), journaux ? QStringLiteral("VT") : QString(),
                         QDate(2024, 1, 1), QDate(2024, 12, 31), 20.0, 5.5});
        if (!e.isEmpty())
            return e;
        d_->dm().reinit_societe();
        for (const auto& [c, l] : QList<QPair<QString, QString>>{{"6060000000", "ACHATS"},
                                                                 {"6064000000", "FOURNITURES"},
                                                                 {"6226000000", "HONORAIRES"},
                                                                 {"F000000001", "EXEMPLE SARL"},
                                                                 {"F000000002", "ATELIER"}})
            if (!(e = d_->compte(c, l)).isEmpty())
                return e;
        const QString carte = QStringLiteral(
            "insert into parametres_fournisseurs (Identification, Raison_sociale, NUM_ACC1, NUM_ACC2, NUM_ACC3, "
            "NUM_TIERS) values (?, ?, ?, ?, ?, ?)");
        if (!(e = d_->execute(carte, {"73282932000074", "SOCIETE EXEMPLE SARL", "6060000000", "", "", "F000000001"}))
                 .isEmpty())
            return e;
        if (!(e = d_->execute(carte, {"55210055400013", nom_difficile, "6226000000", "", "", "F000000002"})).isEmpty())
            return e;

        auto page_doree = [&](int page, const char* nom, const QVariantMap& plus) {
            return revue_test::page_doree(*d_, page, pages_lues().value(QString::fromLatin1(nom)), plus);
        };
        if (!(e = page_doree(1, "bloc_bas_droite", {})).isEmpty())
            return e;
        if (!(e = page_doree(2, "deux_taux", {})).isEmpty())
            return e;
        if (!(e = page_doree(3, "avoir",
                             cols({{"Nom_fournisseur", "FOURNISSEUR INCONNU"},
                                   {"REF_fournisseur", "99999999999999"},
                                   {"CPTE_HT", "6060000000"},
                                   {"CPTE_AC2", serveur ? QStringLiteral("6064000000") : compte_long}})))
                 .isEmpty())
            return e;
        return d_->page(1, 4,
                        cols({{"Nom_fournisseur", "SANS MONTANTS"},
                              {"REF_document", "A77"},
                              {"Date_document", QDate(2024, 5, 2)},
                              {"CPTE_HT", "6064000000"},
                              {"traitee", 0}}),
                        QString());
    }

    // Opens the window as the main window does and waits until the account
    // assignment that follows its showing has run.
    QString ouvre_fenetre() { return ouvre_revue(f_); }

    int ligne(int batch, int page) const
    {
        QAbstractItemModel* m = f_->grillepage->model();
        for (int r = 0; r < m->rowCount(); ++r)
            if (f_->DataSourcebatch_page->value(r, "ID_BATCH").toInt() == batch
                && f_->DataSourcebatch_page->value(r, "Page_BATCH").toInt() == page)
                return r;
        return -1;
    }

    QModelIndex cellule(int r, const char* col) const
    {
        return f_->grillepage->model()->index(r, f_->colonne(QString::fromLatin1(col)));
    }

    QString affiche(int r, const char* col) const { return cellule(r, col).data(Qt::DisplayRole).toString(); }

    // The cell editor the grid shows for a field.
    QLineEdit* editeur_ouvert(const QString& champ) const
    {
        for (QLineEdit* e : f_->grillepage->viewport()->findChildren<QLineEdit*>())
            if (e->isVisible() && e->objectName() == QStringLiteral("editeur_") + champ)
                return e;
        return nullptr;
    }

    // Types a text into a cell's editor and presses Enter.
    bool tape_cellule(int r, const char* col, const QString& texte)
    {
        const QModelIndex i = cellule(r, col);
        f_->grillepage->setFocus();
        f_->grillepage->setCurrentIndex(i);
        f_->grillepage->edit(i);
        QLineEdit* editeur = editeur_ouvert(QLatin1String(colonnes_revue[i.column()].champ));
        if (!editeur)
            return false;
        tape(editeur, texte);
        QTest::keyClick(editeur, Qt::Key_Return);
        QTest::qWait(20);
        return true;
    }

    // Goes to another row, which saves the row left.
    void va_ligne(int r)
    {
        f_->grillepage->setFocus();
        f_->grillepage->setCurrentIndex(cellule(r, "grillepageREF_document"));
        QTest::qWait(20);
    }

private Q_SLOTS:
    void initTestCase()
    {
        serveur_.connecte();
        selecteur_defaut_ = TFexport_comptable::cree_selecteur;
        if (!OKmessage)
            OKmessage = new TOKmessage();
        pages_dorees::lecteur lecteur;
        QVERIFY2(lecteur.erreur().isEmpty(), qPrintable(lecteur.erreur()));
        QTemporaryDir dir;
        for (const char* nom : noms_pages) {
            const QString pdf = dir.filePath(QString::fromLatin1(nom) + QStringLiteral(".pdf"));
            QVERIFY(pages_dorees::ecrit_pdf(QString::fromLatin1(nom), pdf));
            QString erreur;
            const QVector<element_page> e = lecteur.lit_pdf(pdf, &erreur);
            QVERIFY2(e.size() > 100, qPrintable(erreur));
            page_lue p;
            for (const pages_dorees::page_doree& a : pages_dorees::pages())
                if (a.nom == QLatin1String(nom))
                    p.attendu = a;
            for (const element_page& el : e)
                p.codes << qMakePair(el.Item, el.item2);
            // The preview: the page rendered small, as a JPEG.
            std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(pdf);
            QVERIFY(doc && doc->numPages() == 1);
            const QImage image = doc->page(0)->renderToImage(60.0, 60.0);
            QVERIFY(!image.isNull());
            p.taille = image.size();
            QBuffer b(&p.jpeg);
            b.open(QIODevice::WriteOnly);
            QVERIFY(image.save(&b, "JPEG", 85));
            pages_lues().insert(QString::fromLatin1(nom), p);
        }
        qInfo("captures d'écran : %s", qPrintable(dossier_captures()));
    }

    void cleanup()
    {
        f_.reset();
        d_.reset();
        serveur_.supprime_bases();
        QCOMPARE(Formprogresswexo, nullptr);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
        TFexport_comptable::cree_selecteur = selecteur_defaut_;
    }

    void cleanupTestCase() { serveur_.deconnecte(); }

    void largeur_panneau()
    {
        QCOMPARE(TFexport_comptable::largeur_panneau_image(1200), 400);
        QCOMPARE(TFexport_comptable::largeur_panneau_image(1201), 480);
        QCOMPARE(TFexport_comptable::largeur_panneau_image(1920), 768);
    }

    void second_ecran_data()
    {
        QTest::addColumn<int>("gauche");
        QTest::addColumn<QRect>("m0");
        QTest::addColumn<QRect>("m1");
        QTest::addColumn<int>("cible");
        const QRect a(0, 0, 1920, 1080), b(1920, 0, 1280, 1024);
        QTest::newRow("fenêtre sur le premier") << 100 << a << b << 1;
        QTest::newRow("fenêtre sur le second") << 2000 << a << b << 0;
        QTest::newRow("bord gauche hors écran") << -8 << a << b << 1;
        QTest::newRow("à moins de 300 du bord droit") << 1700 << a << b << 0;
    }
    void second_ecran()
    {
        QFETCH(int, gauche);
        QFETCH(QRect, m0);
        QFETCH(QRect, m1);
        QFETCH(int, cible);
        QCOMPARE(ecran_image(gauche, m0, m1), cible);
    }

    void deux_bases_data()
    {
        QTest::addColumn<bool>("serveur");
        QTest::newRow("fichier") << false;
        QTest::newRow("serveur") << true;
    }

    // Opening the window assigns the accounts of the pages whose card is
    // found and never empties what is stored on the others; the marks, the
    // footer and the incomplete-documents tab follow.
    void ouverture_data() { deux_bases_data(); }
    void ouverture()
    {
        OUVRE_REVUE(r);
        QCOMPARE(f_->windowTitle(),
                 QStringLiteral("TALVANE  - ") + d_->dm().nom_dossier + QStringLiteral(" - Ventilation et export cptable"));
        QCOMPARE(f_->date_debut, QStringLiteral("01/01/2024"));
        QCOMPARE(f_->date_fin, QStringLiteral("31/12/2024"));
        QCOMPARE(d_->dm().ID_date_debut, QStringLiteral("01/01/2024"));
        QCOMPARE(f_->grillepage->model()->rowCount(), 4);

        // Card found by its identifier: name and accounts from the card.
        QCOMPARE(d_->valeur(1, 1, "Nom_fournisseur"), QStringLiteral("SOCIETE EXEMPLE SARL"));
        QCOMPARE(d_->valeur(1, 1, "CPTE_HT"), QStringLiteral("6060000000"));
        QCOMPARE(d_->valeur(1, 1, "CPTE_TTC"), QStringLiteral("F000000001"));
        // Card found through the SIREN: the name with quotes and backslashes
        // arrives whole, in the dossier and in the grid.
        QCOMPARE(d_->valeur(1, 2, "Nom_fournisseur"), nom_difficile);
        const int l2 = ligne(1, 2);
        QCOMPARE(affiche(l2, "grillepageNom_fournisseur"), nom_difficile);
        QCOMPARE(affiche(l2, "grillepageCPTE_TTC"), QStringLiteral("F000000002"));
        // No card: identifier, name and accounts kept.
        QCOMPARE(d_->valeur(1, 3, "REF_fournisseur"), QStringLiteral("99999999999999"));
        QCOMPARE(d_->valeur(1, 3, "Nom_fournisseur"), QStringLiteral("FOURNISSEUR INCONNU"));
        QCOMPARE(d_->valeur(1, 3, "CPTE_HT"), QStringLiteral("6060000000"));
        const QString ac2 = serveur ? QStringLiteral("6064000000") : compte_long;
        QCOMPARE(d_->valeur(1, 3, "CPTE_AC2"), ac2);
        QCOMPARE(affiche(ligne(1, 3), "grillepageCPTE_AC2"), ac2);
        QCOMPARE(d_->valeur(1, 4, "Nom_fournisseur"), QStringLiteral("SANS MONTANTS"));
        QCOMPARE(d_->valeur(1, 4, "CPTE_HT"), QStringLiteral("6064000000"));
        QCOMPARE(d_->valeur(1, 4, "Total_TTC"), QStringLiteral("<NULL>"));

        // Marks: pages 1 and 2 are complete and balanced; page 3 has no
        // counterpart account, page 4 no totals.
        const int l1 = ligne(1, 1), l3 = ligne(1, 3), l4 = ligne(1, 4);
        QCOMPARE(affiche(l1, "grillepageerreur"), QString());
        QCOMPARE(affiche(l2, "grillepageerreur"), QString());
        QCOMPARE(affiche(l3, "grillepageerreur"), QStringLiteral("X"));
        QCOMPARE(affiche(l3, "grillepageErreur_saisie"), QStringLiteral("#"));
        QCOMPARE(affiche(l4, "grillepageerreur"), QStringLiteral("X"));
        QCOMPARE(affiche(l4, "grillepageErreur_tva"), QStringLiteral("#"));
        QCOMPARE(affiche(l4, "grillepageTotal_TTC"), QString());
        QCOMPARE(affiche(l1, "grillepageJO"), QStringLiteral("AC"));
        QCOMPARE(affiche(l1, "grillepageTP"), QStringLiteral("F"));
        QCOMPARE(affiche(l1, "grillepageTotal_TTC"), QStringLiteral("1500,00"));
        QCOMPARE(cellule(l1, "grillepageautorise_compta").data(Qt::CheckStateRole).toInt(), int(Qt::Checked));

        // Colours of the marks.
        auto couleur = [&](int l, const char* col, int role) {
            return cellule(l, col).data(role).value<QBrush>().color();
        };
        QCOMPARE(couleur(l1, "grillepageautorise_compta", Qt::BackgroundRole), QColor(232, 255, 232));
        QCOMPARE(couleur(l1, "grillepageJO", Qt::ForegroundRole), QColor(173, 135, 1));
        QVERIFY(!cellule(l1, "grillepageCPTE_TTC").data(Qt::ForegroundRole).isValid());
        QVERIFY(!cellule(l1, "grillepageDate_document").data(Qt::ForegroundRole).isValid());

        // Footer: identifiers counted, amounts summed over the rows shown
        // (a Null total counts as 0).
        QAbstractItemModel* pied = f_->pied_grillepage->model();
        QCOMPARE(pied->index(0, f_->colonne("REF_fournisseur")).data().toString(), QStringLiteral("3"));
        QCOMPARE(pied->index(0, f_->colonne("Total_TTC")).data().toString(), QStringLiteral("1905,50"));

        // The image of the current row beside the grid.
        f_->grillepage->setCurrentIndex(cellule(l1, "grillepageREF_document"));
        QTRY_VERIFY(!f_->bmp2.isNull());
        QCOMPARE(f_->bmp2.size(), pages_lues().value("bloc_bas_droite").taille);
        QVERIFY(f_->pbImg->isVisible());
        QTRY_VERIFY2(f_->pbImg->width() > 100, qPrintable(QStringLiteral("%1 %2 %3 %4 %5").arg(f_->pbImg->width()).arg(f_->cxScrollBox1->width()).arg(f_->pnImg->width()).arg(f_->Splitter1->width()).arg(f_->width())));
        capture_dans(f_.get(), serveur ? "revue_serveur" : "revue_fichier");
        // Zoom: the paint box doubles, then fits the panel again.
        const QSize ajustee = f_->pbImg->size();
        clique(f_->SpeedButton5);
        QCOMPARE(f_->SpeedButton5->text(), QStringLiteral("Zoom -"));
        QCOMPARE(f_->zoomfactor, 2);
        QCOMPARE(f_->pbImg->size(), ajustee * 2);
        clique(f_->SpeedButton5);
        QCOMPARE(f_->SpeedButton5->text(), QStringLiteral("Zoom +"));
        QCOMPARE(f_->pbImg->size(), ajustee);
        // A page without preview leaves the panel empty.
        f_->grillepage->setCurrentIndex(cellule(l4, "grillepageREF_document"));
        QTRY_VERIFY(f_->bmp2.isNull());
        f_->pbImg->repaint();

        // The incomplete documents.
        f_->panneau_recherche->setText("ATELIER");
        f_->cxTabControl1->setCurrentIndex(1);
        QCOMPARE(f_->panneau_recherche->text(), QString());
        QCOMPARE(f_->lignes_affichees(), (QVector<int>{l3, l4}));
        QCOMPARE(pied->index(0, f_->colonne("REF_fournisseur")).data().toString(), QStringLiteral("1"));
        capture_dans(f_.get(), serveur ? "revue_incomplets_serveur" : "revue_incomplets_fichier");
        f_->cxTabControl1->setCurrentIndex(0);
        QCOMPARE(f_->lignes_affichees().size(), 4);
        // The find panel, 1600 ms after typing.
        tape(f_->panneau_recherche, "ATELIER");
        QTRY_COMPARE_WITH_TIMEOUT(f_->lignes_affichees(), (QVector<int>{l2}), 4000);
        QVERIFY(r.textes.isEmpty());

        f_->close();
        // Closing saves nothing more.
        QCOMPARE(d_->valeur(1, 3, "Nom_fournisseur"), QStringLiteral("FOURNISSEUR INCONNU"));
        QCOMPARE(d_->valeur(1, 1, "traitee"), QStringLiteral("0"));
    }

    // An amount typed as an expression is stored evaluated, shown "#0.00",
    // and the save counts.
    void montant_expression_data() { deux_bases_data(); }
    void montant_expression()
    {
        OUVRE_REVUE(r);
        const int l1 = ligne(1, 1);
        QVERIFY(tape_cellule(l1, "grillepageTotal_accessoire1", "12,5*2"));
        QCOMPARE(affiche(l1, "grillepageTotal_accessoire1"), QStringLiteral("25,00"));
        QCOMPARE(d_->valeur(1, 1, "Total_accessoire1"), QStringLiteral("<NULL>"));  // not saved yet
        va_ligne(ligne(1, 2));
        QCOMPARE(d_->valeur(1, 1, "Total_accessoire1").toDouble(), 25.0);
        QCOMPARE(d_->valeur(1, 1, "traitee"), QStringLiteral("1"));
        // The page no longer balances: its mark says so.
        QCOMPARE(affiche(l1, "grillepageerreur"), QStringLiteral("X"));
        // Text that is no expression is 0, saved as Null.
        QVERIFY(tape_cellule(l1, "grillepageTotal_accessoire1", "douze"));
        va_ligne(ligne(1, 2));
        QCOMPARE(d_->valeur(1, 1, "Total_accessoire1"), QStringLiteral("<NULL>"));
        QCOMPARE(d_->valeur(1, 1, "traitee"), QStringLiteral("2"));
        QVERIFY2(r.textes.isEmpty(), qPrintable(r.textes.join(" | ")));
    }

    // "C" in an amount cell fills the amount that balances the page.
    void touche_c_data()
    {
        QTest::addColumn<QString>("colonne");
        QTest::addColumn<QVariantMap>("montants");
        QTest::addColumn<QString>("champ");
        QTest::addColumn<QVariant>("attendu");  // the field's value after the key
        QTest::addColumn<QString>("suivante");  // column of the focus after the key, empty: next row

        QTest::newRow("HT 1") << "grillepageTotal_HT" << cols({{"Total_TTC", 120.0}, {"Total_TVA", 20.0}})
                              << "Total_HT" << QVariant(100.0) << "grillepageTotal_TVA";
        QTest::newRow("HT 1 avec HT 2 et TVA 2")
            << "grillepageTotal_HT"
            << cols({{"Total_TTC", 130.0}, {"Total_TVA", 20.0}, {"Total_accessoire1", 7.5}, {"Total_accessoire3", 2.5}})
            << "Total_HT" << QVariant(100.0) << "grillepageTotal_TVA";
        QTest::newRow("HT exo") << "grillepageTotal_accessoire2"
                                << cols({{"Total_TTC", 150.0}, {"Total_TVA", 20.0}, {"Total_HT", 100.0}})
                                << "Total_accessoire2" << QVariant(30.0) << "grillepageTotal_TVA";
        QTest::newRow("HT 1 sans TTC") << "grillepageTotal_HT" << cols({{"Total_TVA", 20.0}}) << "Total_HT"
                                       << QVariant() << "grillepageTotal_HT";
        QTest::newRow("TVA") << "grillepageTotal_TVA" << cols({{"Total_TTC", 120.0}, {"Total_HT", 100.0}})
                             << "Total_TVA" << QVariant(20.0) << "grillepageTotal_TTC";
        QTest::newRow("TVA sans HT") << "grillepageTotal_TVA" << cols({{"Total_TTC", 120.0}}) << "Total_TVA"
                                     << QVariant() << "grillepageTotal_TVA";
        QTest::newRow("TTC") << "grillepageTotal_TTC"
                             << cols({{"Total_HT", 100.0}, {"Total_TVA", 20.0}, {"Total_accessoire3", 1.5}})
                             << "Total_TTC" << QVariant(121.5) << QString();
        QTest::newRow("TTC sans HT 1") << "grillepageTotal_TTC" << cols({{"Total_TVA", 20.0}}) << "Total_TTC"
                                       << QVariant() << "grillepageTotal_TTC";
    }

    void touche_c()
    {
        QFETCH(QString, colonne);
        QFETCH(QVariantMap, montants);
        QFETCH(QString, champ);
        QFETCH(QVariant, attendu);
        QFETCH(QString, suivante);
        OK(prepare(false));
        QVariantMap c = cols({{"REF_fournisseur", "73282932000074"},
                              {"REF_document", "F1"},
                              {"Date_document", QDate(2024, 6, 1)},
                              {"traitee", 0}});
        for (auto it = montants.cbegin(); it != montants.cend(); ++it)
            c.insert(it.key(), it.value());
        OK(d_->page(1, 0, c, QString()));
        Repondeur r;
        OK(ouvre_fenetre());
        const int l = ligne(1, 0);
        f_->grillepage->setFocus();
        f_->grillepage->setCurrentIndex(cellule(l, qPrintable(colonne)));
        QTest::keyClick(f_->grillepage, 'C');
        QTest::qWait(30);
        // The key never reaches the cell as text.
        QVERIFY(!qobject_cast<QLineEdit*>(QApplication::focusWidget()));
        const QVariant v = f_->DataSourcebatch_page->value(l, champ);
        if (attendu.isNull()) {
            QVERIFY2(v.isNull(), qPrintable(v.toString()));
            QCOMPARE(f_->UniTablebatch_page->state(), DatasetState::Browse);
        } else {
            QCOMPARE(en_centimes(v), en_centimes(attendu));
        }
        if (suivante.isEmpty()) {
            // The TTC moved on to the next row, which saved this one.
            QCOMPARE(f_->grillepage->currentIndex().row(), ligne(1, 1));
            QCOMPARE(en_centimes(QVariant(d_->valeur(1, 0, champ).toDouble())), en_centimes(attendu));
        } else {
            QCOMPARE(f_->grillepage->currentIndex().column(), f_->colonne(suivante));
        }
        // The same key inside an open editor.
        if (!attendu.isNull() && !suivante.isEmpty()) {
            f_->annule_ligne();
            const QModelIndex i = cellule(l, qPrintable(colonne));
            f_->grillepage->setCurrentIndex(i);
            f_->grillepage->edit(i);
            QLineEdit* editeur = editeur_ouvert(champ);
            QVERIFY(editeur);
            QTest::keyClick(editeur, 'c');
            QTRY_COMPARE(en_centimes(f_->DataSourcebatch_page->value(l, champ)), en_centimes(attendu));
            QTRY_COMPARE(f_->grillepage->currentIndex().column(), f_->colonne(suivante));
        }
        QVERIFY2(r.textes.isEmpty(), qPrintable(r.textes.join(" | ")));
    }

    // A date typed without its year is completed inside the work period; one
    // outside the period is refused with the period, and the row keeps it.
    void date_periode_data() { deux_bases_data(); }
    void date_periode()
    {
        OUVRE_REVUE(r);
        const int l1 = ligne(1, 1);
        QVERIFY(tape_cellule(l1, "grillepageDate_document", "15/03/2023"));
        QCOMPARE(affiche(l1, "grillepageDate_document"), QStringLiteral("15/03/2023"));
        QCOMPARE(cellule(l1, "grillepageDate_document").data(Qt::ForegroundRole).value<QBrush>().color(),
                 QColor(255, 0, 0));
        va_ligne(ligne(1, 2));
        QTRY_COMPARE(r.textes, QStringList{QStringLiteral("Date hors période\r(01/01/2024 31/12/2024)")});
        QCOMPARE(f_->UniTablebatch_page->state(), DatasetState::Edit);
        QCOMPARE(f_->grillepage->currentIndex().row(), l1);
        QCOMPARE(affiche(l1, "grillepageDate_document"), QStringLiteral("15/03/2023"));
        QCOMPARE(d_->valeur(1, 1, "Date_document").left(10), QStringLiteral("2024-03-15"));
        // Escape drops the change.
        QTest::keyClick(f_->grillepage, Qt::Key_Escape);
        QCOMPARE(f_->UniTablebatch_page->state(), DatasetState::Browse);
        QCOMPARE(affiche(l1, "grillepageDate_document"), QStringLiteral("15/03/2024"));
        // Day and month only: the year of the period.
        r.textes.clear();
        QVERIFY(tape_cellule(l1, "grillepageDate_document", "0704"));
        va_ligne(ligne(1, 2));
        QVERIFY2(r.textes.isEmpty(), qPrintable(r.textes.join(" | ")));
        QCOMPARE(d_->valeur(1, 1, "Date_document").left(10), QStringLiteral("2024-04-07"));
    }

    // Accounts typed in a "Cpte" cell: checked against the chart; a card
    // that disappeared while the window is open refuses the save; an account
    // other than the card's is counted.
    void comptes_data() { deux_bases_data(); }
    void comptes()
    {
        OUVRE_REVUE(r);
        const int l1 = ligne(1, 1), l2 = ligne(1, 2);
        // 25 characters: no such account.
        QVERIFY(tape_cellule(l1, "grillepageCPTE_HT", compte_long));
        QTRY_COMPARE(r.textes, QStringList{QStringLiteral(" Compte inexistant ")});
        QCOMPARE(affiche(l1, "grillepageCPTE_HT"), QStringLiteral("6060000000"));
        // A short form of a chart account, different from the card's.
        r.textes.clear();
        QVERIFY(tape_cellule(l1, "grillepageCPTE_HT", "6064"));
        QCOMPARE(affiche(l1, "grillepageCPTE_HT"), QStringLiteral("6064000000"));
        va_ligne(l2);
        QCOMPARE(d_->valeur(1, 1, "CPTE_HT"), QStringLiteral("6064000000"));
        QCOMPARE(d_->valeur(1, 1, "nbre_erreur_cpta"), QStringLiteral("1"));
        QCOMPARE(affiche(l1, "grillepagemodifcpte"), QStringLiteral("1"));
        // The card keeps its own accounts.
        QSqlQuery q(d_->db());
        QVERIFY(q.exec("select NUM_ACC1 from parametres_fournisseurs where Identification='73282932000074'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("6060000000"));
        q.finish();
        // The assignment that follows keeps the hand-made account.
        QTest::qWait(400);
        QTRY_VERIFY(!f_->en_traitement && !f_->Timeraffectation->isActive());
        QCOMPARE(d_->valeur(1, 1, "CPTE_HT"), QStringLiteral("6064000000"));

        // The card of page 2 is deleted by another workstation.
        OK(d_->execute("delete from parametres_fournisseurs where Identification='55210055400013'"));
        r.textes.clear();
        QVERIFY(tape_cellule(l2, "grillepageCPTE_HT", "6060000000"));
        va_ligne(l1);
        QTRY_COMPARE(r.textes.value(r.textes.size() - 1),
                     QStringLiteral("Ventilations cpte(s) impossible\rIdentifiant tiers inexistant"));
        QCOMPARE(f_->UniTablebatch_page->state(), DatasetState::Edit);
        QCOMPARE(d_->valeur(1, 2, "CPTE_HT"), QStringLiteral("6226000000"));
        QTest::keyClick(f_->grillepage, Qt::Key_Escape);
    }

    // A name without identifier is refused; the refusal keeps the row.
    void identifiant_obligatoire_data() { deux_bases_data(); }
    void identifiant_obligatoire()
    {
        OUVRE_REVUE(r);
        const int l4 = ligne(1, 4);
        QVERIFY(tape_cellule(l4, "grillepageREF_document", "a78"));
        QCOMPARE(affiche(l4, "grillepageREF_document"), QStringLiteral("A78"));
        va_ligne(ligne(1, 1));
        QTRY_COMPARE(r.textes, QStringList{QStringLiteral("Identifiant tiers obligatoire")});
        QCOMPARE(d_->valeur(1, 4, "REF_document"), QStringLiteral("A77"));
        // Unticking "Cpta" saves at once without any check.
        QTest::keyClick(f_->grillepage, Qt::Key_Escape);
        r.textes.clear();
        QVERIFY(f_->grillepage->model()->setData(cellule(l4, "grillepageautorise_compta"), Qt::Unchecked,
                                                  Qt::CheckStateRole));
        QCOMPARE(d_->valeur(1, 4, "autorise_compta"), QStringLiteral("N"));
        QVERIFY(r.textes.isEmpty());
    }

    // Typing an identifier: the card's name and accounts come with it; an
    // unknown one opens the picker, whose cancel leaves the row as it was.
    void identifiant_carte_data() { deux_bases_data(); }
    void identifiant_carte()
    {
        OUVRE_REVUE(r);
        struct faux : selecteur_tiers {
            QString choix;
            QStringList* filtres;
            void filtre(const QString& t) override { *filtres << t; }
            bool vide() override { return false; }
            void nouvelle_carte(const QString&) override {}
            int execute() override { return choix.isEmpty() ? 2 : 1; }
            QString identification() override { return choix; }
        };
        QStringList filtres;
        QString choix;
        TFexport_comptable::cree_selecteur = [&](QWidget*) {
            auto* s = new faux;
            s->choix = choix;
            s->filtres = &filtres;
            return s;
        };
        const int l3 = ligne(1, 3);
        QVERIFY(tape_cellule(l3, "grillepageREF_fournisseur", "73282932000074"));
        QCOMPARE(affiche(l3, "grillepageNom_fournisseur"), QStringLiteral("SOCIETE EXEMPLE SARL"));
        QCOMPARE(affiche(l3, "grillepageCPTE_TTC"), QStringLiteral("F000000001"));
        QCOMPARE(affiche(l3, "grillepageCPTE_HT"), QStringLiteral("6060000000"));
        // An account the card lacks leaves the page's own.
        QCOMPARE(affiche(l3, "grillepageCPTE_AC2"), serveur ? QStringLiteral("6064000000") : compte_long);
        QVERIFY(filtres.isEmpty());
        QTest::keyClick(f_->grillepage, Qt::Key_Escape);
        // Unknown identifier, picker cancelled: nothing changes.
        QVERIFY(tape_cellule(l3, "grillepageREF_fournisseur", "INCONNU42"));
        QCOMPARE(filtres, QStringList{QStringLiteral("INCONNU42")});
        QCOMPARE(affiche(l3, "grillepageREF_fournisseur"), QStringLiteral("99999999999999"));
        QCOMPARE(affiche(l3, "grillepageNom_fournisseur"), QStringLiteral("FOURNISSEUR INCONNU"));
        QTest::keyClick(f_->grillepage, Qt::Key_Escape);
        // "/" opens the picker; its choice becomes the identifier.
        choix = QStringLiteral("55210055400013");
        f_->grillepage->setFocus();
        f_->grillepage->setCurrentIndex(cellule(l3, "grillepageREF_fournisseur"));
        QTest::keyClick(f_->grillepage, '/');
        QTRY_COMPARE(affiche(l3, "grillepageREF_fournisseur"), choix);
        QCOMPARE(affiche(l3, "grillepageNom_fournisseur"), nom_difficile);
        va_ligne(ligne(1, 1));
        QCOMPARE(d_->valeur(1, 3, "REF_fournisseur"), choix);
        QCOMPARE(d_->valeur(1, 3, "Nom_fournisseur"), nom_difficile);
        QCOMPARE(d_->valeur(1, 3, "CPTE_TTC"), QStringLiteral("F000000002"));
        // The cell's button: a text that names no card opens the picker on
        // it, and the card chosen is written.
        filtres.clear();
        choix = QStringLiteral("73282932000074");
        const int l4 = ligne(1, 4);
        const QModelIndex i = cellule(l4, "grillepageREF_fournisseur");
        f_->grillepage->setFocus();
        f_->grillepage->setCurrentIndex(i);
        f_->grillepage->edit(i);
        QLineEdit* editeur = editeur_ouvert("REF_fournisseur");
        QVERIFY(editeur);
        tape(editeur, "exemple");
        QAction* bouton = editeur->findChild<QAction*>("bouton_REF_fournisseur");
        QVERIFY(bouton);
        QVERIFY(clique_action(editeur, bouton));
        QTRY_COMPARE(affiche(l4, "grillepageREF_fournisseur"), choix);
        QCOMPARE(filtres, QStringList{QStringLiteral("EXEMPLE")});
        QCOMPARE(affiche(l4, "grillepageNom_fournisseur"), QStringLiteral("SOCIETE EXEMPLE SARL"));
        QTest::keyClick(f_->grillepage, Qt::Key_Escape);
        QVERIFY2(r.textes.isEmpty(), qPrintable(r.textes.join(" | ")));
    }

    // A name typed for an identifier without card creates the card.
    void creation_carte_data() { deux_bases_data(); }
    void creation_carte()
    {
        OUVRE_REVUE(r);
        const int l3 = ligne(1, 3);
        QVERIFY(tape_cellule(l3, "grillepageNom_fournisseur", "nouveau fournisseur"));
        va_ligne(ligne(1, 1));
        QVERIFY2(r.textes.isEmpty(), qPrintable(r.textes.join(" | ")));
        QSqlQuery q(d_->db());
        QVERIFY(q.exec("select Raison_sociale, NUM_ACC1 from parametres_fournisseurs where "
                       "Identification='99999999999999'"));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("NOUVEAU FOURNISSEUR"));
        QCOMPARE(q.value(1).toString(), QStringLiteral("6060000000"));
        QCOMPARE(d_->valeur(1, 3, "Nom_fournisseur"), QStringLiteral("NOUVEAU FOURNISSEUR"));
        QCOMPARE(d_->valeur(1, 3, "CPTE_HT"), QStringLiteral("6060000000"));
    }

    // Without a purchase journal only its message shows, and the window
    // closes without assigning any account.
    void journal_manquant()
    {
        OK(prepare(false, false));
        Repondeur r;
        f_ = std::make_unique<TFexport_comptable>();
        f_->show();
        QTRY_COMPARE(r.textes, QStringList{QStringLiteral("Code journal d'achat non paramêtré dans IDENTIFICATION SOCIETE")});
        QTRY_VERIFY(!f_->isVisible());
        QTest::qWait(400);
        QCOMPARE(d_->valeur(1, 1, "Nom_fournisseur"), QString());
        QCOMPARE(d_->valeur(1, 1, "CPTE_HT"), QStringLiteral(""));
        QCOMPARE(r.textes.size(), 1);
    }

    // Linked pages select the pages before (positive) the row.
    void pages_liees_data() { deux_bases_data(); }
    void pages_liees()
    {
        OUVRE_REVUE(r);
        const int l3 = ligne(1, 3);
        f_->grillepage->setCurrentIndex(cellule(l3, "grillepagePage_document"));
        QVERIFY(f_->grillepage->model()->setData(cellule(l3, "grillepagePage_document"), 3, Qt::EditRole));
        QTRY_COMPARE(d_->valeur(1, 3, "Page_document"), QStringLiteral("2"));
        QTRY_COMPARE(f_->grillepage->selectionModel()->selectedRows().size(), 3);
        QCOMPARE(f_->grillepage->selectionModel()->isRowSelected(ligne(1, 1), QModelIndex()), true);
        // Negative: the pages just after.
        const int l1 = ligne(1, 1);
        f_->grillepage->setCurrentIndex(cellule(l1, "grillepagePage_document"));
        QVERIFY(f_->grillepage->model()->setData(cellule(l1, "grillepagePage_document"), -1, Qt::EditRole));
        QTRY_COMPARE(f_->grillepage->selectionModel()->selectedRows().size(), 2);
        QVERIFY(f_->grillepage->selectionModel()->isRowSelected(ligne(1, 2), QModelIndex()));
        QCOMPARE(d_->valeur(1, 1, "Page_document"), QStringLiteral("-1"));
        QVERIFY2(r.textes.isEmpty(), qPrintable(r.textes.join(" | ")));
    }

    // "Allez au batch selectionné" hands the row's page to the OCR batch
    // window; what was corrected there shows afterwards, and a page taken
    // out of the accounting leaves the list.
    void va_au_batch_data() { deux_bases_data(); }
    void va_au_batch()
    {
        QFETCH(bool, serveur);
        if (serveur)
            BESOIN_MARIADB(serveur_);
        OK(prepare(serveur));
        Repondeur r;
        int batch = 0, page = 0, vidages = 0;
        TFexport_comptable::vide_batch_a_traiter = [&] { ++vidages; };
        TFexport_comptable::ouvre_batch_ocr = [&](QWidget*, int b, int p) {
            batch = b;
            page = p;
            d_->execute("update Batch_numerisation_page set autorise_compta='N' where ID_BATCH=1 and Page_BATCH=2");
            d_->execute("update Batch_numerisation_page set REF_document='CORRIGE' where ID_BATCH=1 and Page_BATCH=3");
        };
        OK(ouvre_fenetre());
        QVERIFY(f_->Button1->isEnabled());
        f_->grillepage->setCurrentIndex(cellule(ligne(1, 2), "grillepageREF_document"));
        clique(f_->Button1);
        TFexport_comptable::ouvre_batch_ocr = nullptr;
        TFexport_comptable::vide_batch_a_traiter = nullptr;
        QCOMPARE(batch, 1);
        QCOMPARE(page, 2);
        QCOMPARE(vidages, 2);
        QCOMPARE(ligne(1, 2), -1);
        QCOMPARE(affiche(ligne(1, 3), "grillepageREF_document"), QStringLiteral("CORRIGE"));
        QCOMPARE(f_->grillepage->model()->rowCount(), 3);
    }

    // The assignment command asks whether every page is assigned again:
    // "Oui" rewrites a complete page from its card, "Non" keeps it.
    void affectation_commande_data()
    {
        QTest::addColumn<QString>("reponse");
        QTest::addColumn<QString>("cpte_ht");
        QTest::newRow("non") << "Non" << "6064000000";
        QTest::newRow("oui") << "Oui" << "6060000000";
    }
    void affectation_commande()
    {
        QFETCH(QString, reponse);
        QFETCH(QString, cpte_ht);
        OK(prepare(false));
        OK(ouvre_fenetre());
        // A complete page whose charge account is not the card's.
        OK(d_->execute("update Batch_numerisation_page set CPTE_HT='6064000000' where ID_BATCH=1 and Page_BATCH=1"));
        auto r = repond({{reponse, QStringLiteral("Voulez vous réaffecter toutes les factures")}});
        clique(f_->AdvGlowButton9);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QTRY_VERIFY(!f_->en_traitement);
        QCOMPARE(d_->valeur(1, 1, "CPTE_HT"), cpte_ht);
        QCOMPARE(affiche(ligne(1, 1), "grillepageCPTE_HT"), cpte_ht);
    }

    // "/" in a "Cpte" cell opens the account search on the cell's text: a
    // leading F is the kind of account and the rest goes to the label; the
    // search cancelled leaves the account as it was.
    void recherche_compte_data()
    {
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("numero");
        QTest::addColumn<QString>("libelle");
        QTest::newRow("fournisseur") << "F DUP" << "F" << "" << "DUP";
        QTest::newRow("compte général") << "6064" << "" << "6064" << "";
    }
    void recherche_compte()
    {
        QFETCH(QString, texte);
        QFETCH(QString, type);
        QFETCH(QString, numero);
        QFETCH(QString, libelle);
        OK(prepare(false));
        OK(d_->compte("F000000003", "DUPONT SA"));
        OK(ouvre_fenetre());
        const int l1 = ligne(1, 1);
        const QModelIndex i = cellule(l1, "grillepageCPTE_TTC");
        f_->grillepage->setFocus();
        f_->grillepage->setCurrentIndex(i);
        f_->grillepage->edit(i);
        QLineEdit* editeur = editeur_ouvert("CPTE_TTC");
        QVERIFY(editeur);
        tape(editeur, texte);
        QString vu_type, vu_numero, vu_libelle;
        bool vu = false;
        // The search runs at once; its "nothing found" box is answered OK.
        Repondeur messages;
        auto reponse = answer_modal(QStringLiteral("Annule"), 400, [&](QWidget* w) {
            auto* d = qobject_cast<TOKcherche_cpte*>(w);
            if (!d)
                return;
            vu = true;
            vu_type = d->type_cpte;
            vu_numero = d->Edit1->text().trimmed();
            vu_libelle = d->Edit2->text().trimmed();
        });
        QTest::keyClick(editeur, '/');
        QTRY_VERIFY2(reponse->pressed || !reponse->error.isEmpty(), "pas de recherche");
        QVERIFY2(reponse->pressed, qPrintable(reponse->error));
        QVERIFY(vu);
        QCOMPARE(vu_type, type);
        QCOMPARE(vu_numero, numero);
        QCOMPARE(vu_libelle, libelle);
        QTest::qWait(50);
        QCOMPARE(f_->DataSourcebatch_page->value(l1, "CPTE_TTC").toString(), QStringLiteral("F000000001"));
        QTest::keyClick(f_->grillepage, Qt::Key_Escape);
    }

    // "Liste fiches tiers" shows the card picker; leaving it with OK assigns
    // the accounts again, with "Annule" nothing runs.
    void liste_fiches_data()
    {
        QTest::addColumn<QString>("bouton");
        QTest::addColumn<QString>("cpte_ttc");
        QTest::newRow("OK") << "cxok" << "F000000001";
        QTest::newRow("Annule") << "cxannule" << "";
    }
    void liste_fiches()
    {
        QFETCH(QString, bouton);
        QFETCH(QString, cpte_ttc);
        OK(prepare(false));
        OK(ouvre_fenetre());
        OK(d_->execute("update Batch_numerisation_page set CPTE_TTC='' where ID_BATCH=1 and Page_BATCH=1"));
        auto r = answer_modal(bouton, 200);
        clique(f_->ToolButton2);
        QVERIFY2(r->pressed, qPrintable(r->error));
        QTRY_VERIFY(!f_->en_traitement);
        QCOMPARE(d_->valeur(1, 1, "CPTE_TTC"), cpte_ttc);
    }

    // Without any page waiting the image panel is hidden and the
    // incomplete-documents tab shows an empty grid.
    void sans_page()
    {
        OK(prepare(false));
        OK(d_->execute("update Batch_numerisation_page set OK_export_cpta='O'"));
        Repondeur r;
        OK(ouvre_fenetre());
        QCOMPARE(f_->grillepage->model()->rowCount(), 0);
        QTRY_VERIFY(!f_->pbImg->isVisible());
        f_->cxTabControl1->setCurrentIndex(1);
        QCOMPARE(f_->lignes_affichees().size(), 0);
        QVERIFY(r.textes.isEmpty());
    }

    // "Ventilation clients" asks first; "Non" changes nothing, "Oui" runs the
    // allocation on the pages shown and tells its result.
    void ventilation_commande()
    {
        OK(prepare(false));
        OK(ouvre_fenetre());
        const QStringList avant = d_->pages();
        auto r = repond({{QStringLiteral("Non"), QStringLiteral("Procédure de ventilation des cptes clients")}});
        clique(f_->AdvGlowButton1);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QCOMPARE(d_->pages(), avant);
        auto r2 = repond({{QStringLiteral("Oui"), QStringLiteral("Voulez vous ventiler les cptes clients")},
                          {QStringLiteral("OK"), QStringLiteral("ventilation")}});
        clique(f_->AdvGlowButton1);
        QTRY_VERIFY2_WITH_TIMEOUT(r2->finies(), qPrintable(r2->bilan()), 10000);
        QVERIFY2(r2->ok(), qPrintable(r2->bilan()));
        QVERIFY(!f_->en_traitement);
        QVERIFY(f_->AdvGlowButton1->isEnabled());
    }

    // The raw text of a page: its characters in reading order, one line per
    // end-of-line code.
    void doc_brut_data()
    {
        QTest::addColumn<Codes>("codes");
        QTest::addColumn<QString>("texte");
        using C = QList<QPair<int, int>>;
        QTest::newRow("vide") << C{} << QString();
        QTest::newRow("fin de ligne finale") << C{{65, 0}, {66, 0}, {13, 0}} << "AB\n";
        QTest::newRow("deux fins de ligne") << C{{65, 0}, {13, 0}, {13, 0}, {66, 0}} << "A\n\nB";
        QTest::newRow("second choix") << C{{0, 65}, {0, 0}, {66, 0}} << "AB";
        QTest::newRow("i tréma") << C{{239, 0}, {68, 0}} << "ID";
        QTest::newRow("accent") << C{{233, 0}, {8364, 0}} << QString::fromUtf8("é€");
    }

    void doc_brut()
    {
        QFETCH(Codes, codes);
        QFETCH(QString, texte);
        OK(prepare(false));
        // Stored with decreasing ID_nbre: the viewer follows reading order,
        // not the order rows were written.
        QList<QPair<int, int>> inverses(codes.crbegin(), codes.crend());
        OK(d_->caracteres(5, 1, inverses, 100, -1));
        TOKdocumentbrut v;
        v.UID_BATCH = 5;
        v.UPage_BATCH = 1;
        v.charge_document_brut();
        QCOMPARE(v.cxmemo1->toPlainText(), texte);
        // Shown, the viewer reads its page; with a batch or a page number of
        // 0 it reads nothing, even where characters are stored under it.
        OK(d_->caracteres(5, 0, {{90, 0}, {89, 0}}));
        OK(d_->caracteres(0, 1, {{87, 0}, {86, 0}}));
        const struct {
            int batch;
            int page;
            QString attendu;
        } vues[] = {{5, 1, texte}, {5, 0, QString()}, {0, 1, QString()}};
        for (const auto& vue : vues) {
            TOKdocumentbrut w;
            w.UID_BATCH = vue.batch;
            w.UPage_BATCH = vue.page;
            const int r = execute_modal(w, [&] { clique(w.Button1); });
            QCOMPARE(r, 2);
            QCOMPARE(w.cxmemo1->toPlainText(), vue.attendu);
        }
    }

    // "Doc brut" on a golden page: the text the engine read, line by line.
    void doc_brut_fenetre()
    {
        OK(prepare(false));
        Repondeur rep;
        OK(ouvre_fenetre());
        f_->grillepage->setCurrentIndex(cellule(ligne(1, 1), "grillepageREF_document"));
        QString attendu, ligne_cours;
        QStringList lignes;
        for (const auto& [a, b] : pages_lues().value("bloc_bas_droite").codes) {
            const int c = a ? a : b;
            if (c == 13) {
                lignes << ligne_cours;
                ligne_cours.clear();
            } else if (c > 0) {
                ligne_cours += c == 239 ? QChar(u'I') : QChar(c);
            }
        }
        lignes << ligne_cours;
        QString vu;
        auto reponse = answer_modal(QStringLiteral("Fermer"), 100, [&](QWidget* w) {
            auto* v = qobject_cast<TOKdocumentbrut*>(w);
            if (!v)
                return;
            vu = v->cxmemo1->toPlainText();
            capture_dans(v, "doc_brut");
        });
        clique(f_->Button2);
        QVERIFY2(reponse->pressed, qPrintable(reponse->error));
        QCOMPARE(vu, lignes.join('\n'));
        QVERIFY(vu.contains("SIRET"));
    }
};

QTEST_MAIN(TstFenetreRevue)
#include "tst_fenetre_revue.moc"

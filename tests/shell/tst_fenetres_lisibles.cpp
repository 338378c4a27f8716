// The windows read whole at their starting size, as a user first sees them:
// the main window's tiles (their captions wrapped inside the tile), the
// buttons of the batch window and of the accounting review window, and the
// headers and values of their page grids, filled with real page rows (a
// long SIRET, a document number, a date, amounts such as "1 250,00"), on a
// dossier file. Each window is also saved as a PNG (to $TALVANE_CAPTURES,
// else the temporary folder) for a person to look at.
#include "../ocr/tst_commandes_outils.h"

#include "Uexport_comptable.h"
#include "Umain.h"
#include "largeurs.h"
#include "mariadb_test.h"
#include "ocr_hote.h"

#include <QAbstractButton>
#include <QGroupBox>
#include <QHeaderView>
#include <QScrollBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QToolButton>

using namespace commandes_test;

namespace {

QString dossier_captures()
{
    const QString env = qEnvironmentVariable("TALVANE_CAPTURES");
    const QString d = env.isEmpty() ? QDir::tempPath() + QStringLiteral("/talvane_captures_lisibles") : env;
    QDir().mkpath(d);
    return d;
}

void enregistre_capture(QWidget* w, const QString& nom)
{
    const QString chemin = dossier_captures() + QLatin1Char('/') + nom + QStringLiteral(".png");
    if (w->grab().save(chemin, "PNG"))
        qInfo("capture : %s", qPrintable(chemin));
}

// A caption as it is drawn: "&&" is "&", a single "&" marks the shortcut.
QString legende(const QString& texte)
{
    QString t = texte;
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return t;
}

// A tile: its caption, wrapped at word boundaries, fits inside the tile.
QString tuile_coupee(QAbstractButton* tuile)
{
    const QStyle* s = tuile->style();
    const int marge = s->pixelMetric(QStyle::PM_ButtonMargin, nullptr, tuile)
                      + s->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, tuile);
    const QRect dispo = tuile->rect().adjusted(marge, marge, -marge, -marge);
    const QFontMetrics fm(tuile->font());
    const QString t = legende(tuile->text());
    const QRect besoin = fm.boundingRect(QRect(0, 0, dispo.width(), 100000), Qt::AlignCenter | Qt::TextWordWrap, t);
    if (besoin.width() <= dispo.width() && besoin.height() <= dispo.height())
        return QString();
    return QStringLiteral("%1 « %2 » : %3 x %4 pour %5 x %6")
        .arg(tuile->objectName(), t)
        .arg(dispo.width())
        .arg(dispo.height())
        .arg(besoin.width())
        .arg(besoin.height());
}

// Every shown button with a caption that its width cuts: the style's own
// need for the caption (its size hint) is more than the button has.
QStringList boutons_coupes(QWidget* fenetre)
{
    QStringList coupes;
    for (QAbstractButton* b : fenetre->findChildren<QAbstractButton*>()) {
        if (!b->isVisibleTo(fenetre) || legende(b->text()).trimmed().isEmpty())
            continue;
        if (qobject_cast<QPushButton*>(b) == nullptr && qobject_cast<QToolButton*>(b) == nullptr)
            continue;
        if (qobject_cast<bouton_replie*>(b)) {
            const QString c = tuile_coupee(b);  // the caption wraps inside the button
            if (!c.isEmpty())
                coupes << c;
        } else if (b->width() < b->sizeHint().width())
            coupes << QStringLiteral("%1 « %2 » : %3 px pour %4").arg(b->objectName(), legende(b->text()))
                          .arg(b->width()).arg(b->sizeHint().width());
        // Nor does any of the widgets that hold it cut it off.
        for (QWidget* a = b->parentWidget(); a; a = a->parentWidget()) {
            const QRect r(b->mapTo(a, QPoint(0, 0)), b->size());
            if (!a->rect().contains(r)) {
                coupes << QStringLiteral("%1 « %2 » : hors de %3").arg(b->objectName(), legende(b->text()), a->objectName());
                break;
            }
            if (a == fenetre)
                break;
        }
    }
    return coupes;
}

// Every visible column of `grille` whose header or one of whose values
// (as the grid draws them) is wider than the column leaves for text.
QStringList colonnes_coupees(QTableView* grille)
{
    QStringList coupees;
    QAbstractItemModel* m = grille->model();
    QHeaderView* entete = grille->horizontalHeader();
    const QStyle* s = grille->style();
    const int marge_titre = 2 * s->pixelMetric(QStyle::PM_HeaderMargin, nullptr, entete);
    const int marge_texte = 2 * (s->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, grille) + 1);
    const QFontMetrics fm_titre(entete->font());
    const QFontMetrics fm(grille->font());
    for (int c = 0; c < m->columnCount(); ++c) {
        if (grille->isColumnHidden(c))
            continue;
        const int largeur = grille->columnWidth(c);
        const QString titre = m->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        if (entete->defaultAlignment() & Qt::TextWordWrap) {
            // Wrapped at word boundaries, the caption holds in the header.
            const QRect besoin = fm_titre.boundingRect(QRect(0, 0, largeur - marge_titre, 100000),
                                                       Qt::AlignCenter | Qt::TextWordWrap, titre);
            if (besoin.width() > largeur - marge_titre || besoin.height() > entete->height() - marge_titre)
                coupees << QStringLiteral("titre « %1 » : %2 x %3 pour %4 x %5").arg(titre).arg(largeur).arg(
                               entete->height()).arg(besoin.width() + marge_titre).arg(besoin.height() + marge_titre);
        } else {
            for (const QString& ligne : titre.split(QLatin1Char('\n'))) {
                if (fm_titre.horizontalAdvance(ligne) + marge_titre > largeur)
                    coupees << QStringLiteral("titre « %1 » : %2 px pour %3").arg(ligne).arg(largeur).arg(
                                   fm_titre.horizontalAdvance(ligne) + marge_titre);
            }
        }
        for (int r = 0; r < m->rowCount(); ++r) {
            const QModelIndex i = m->index(r, c);
            const QVariant v = i.data(Qt::DisplayRole);
            if (!v.isValid())
                continue;
            auto* d = qobject_cast<QStyledItemDelegate*>(grille->itemDelegateForIndex(i));
            const QString texte = d ? d->displayText(v, grille->locale()) : v.toString();
            QFont police = grille->font();
            const QVariant f = i.data(Qt::FontRole);
            if (f.isValid())
                police = f.value<QFont>();
            const int besoin = QFontMetrics(police).horizontalAdvance(texte) + marge_texte;
            if (!texte.isEmpty() && besoin > largeur)
                coupees << QStringLiteral("« %1 » de « %2 » : %3 px pour %4").arg(texte, titre).arg(largeur).arg(besoin);
        }
    }
    Q_UNUSED(fm);
    return coupees;
}

// Every shown value of `grille` as the grid draws it, for the check that
// the rows are there.
QStringList valeurs(QTableView* grille)
{
    QStringList r;
    QAbstractItemModel* m = grille->model();
    for (int l = 0; l < m->rowCount(); ++l)
        for (int c = 0; c < m->columnCount(); ++c)
            if (!grille->isColumnHidden(c)) {
                const QModelIndex i = m->index(l, c);
                auto* d = qobject_cast<QStyledItemDelegate*>(grille->itemDelegateForIndex(i));
                const QVariant v = i.data(Qt::DisplayRole);
                if (v.isValid())
                    r << (d ? d->displayText(v, grille->locale()) : v.toString());
            }
    return r;
}

// The page rows of both grids: real invoices of a batch, with their
// identifier, supplier, number, date and amounts.
struct ligne_page {
    const char* siret;
    const char* nom;
    const char* numero;
    const char* date;
    double ht, tva, ttc;
};
const ligne_page lignes_pages[] = {
    {"73282932000074", "SOCIETE EXEMPLE DE FOURNITURES", "F2024-0153", "2024-03-15", 1250.0, 250.0, 1500.0},
    {"55210055400013", "ALPHA", "FA-000987654", "2024-11-30", 123456.78, 24691.36, 148148.14},
    {"40483304800022", "ATELIER DU NORD", "AV2024/12", "2024-02-01", 87.5, 17.5, 105.0},
};

}  // namespace

class tst_fenetres_lisibles : public QObject
{
    Q_OBJECT

    serveur_mariadb serveur_{QStringLiteral("tst_fenetres_lisibles")};
    ocr_hote_simple hote_;
    banc banc_{serveur_};
    int id_ = 0;

    // A dossier file with one batch of the pages above, allowed for
    // accounting and not exported, in the work period.
    QString prepare()
    {
        QString e = banc_.prepare(false);
        if (!e.isEmpty())
            return e;
        id_ = banc_.lot(QStringLiteral("lot_lisible.pdf"), int(std::size(lignes_pages)));
        if (id_ <= 0)
            return QStringLiteral("lot non créé");
        int p = 0;
        for (const ligne_page& l : lignes_pages) {
            e = banc_.page(id_, ++p,
                           {{QStringLiteral("REF_fournisseur"), QString::fromLatin1(l.siret)},
                            {QStringLiteral("Nom_fournisseur"), QString::fromLatin1(l.nom)},
                            {QStringLiteral("REF_document"), QString::fromLatin1(l.numero)},
                            {QStringLiteral("Date_document"), QString::fromLatin1(l.date)},
                            {QStringLiteral("Total_HT"), l.ht},
                            {QStringLiteral("Total_TVA"), l.tva},
                            {QStringLiteral("Total_TTC"), l.ttc},
                            {QStringLiteral("autorise_compta"), QStringLiteral("O")}});
            if (!e.isEmpty())
                return e;
        }
        return banc_.dossier->execute(QStringLiteral("update identification_societe set CODE_JO = ?, CODE_JOVTE = ?"),
                                      {QStringLiteral("AC"), QStringLiteral("VT")});
    }

private Q_SLOTS:
    void initTestCase() { banc_.debut(hote_); }
    void cleanupTestCase() { banc_.fin(hote_); }
    void cleanup()
    {
        banc_.fin_cas();
        Fmain = nullptr;
    }

    // The main window at its smallest start (the maximised window on a
    // screen of its minimum size) and at a common screen size: every tile
    // shows its whole caption, wrapped inside the tile, and every ribbon
    // button its caption.
    void fenetre_principale_data()
    {
        QTest::addColumn<QSize>("taille");
        QTest::newRow("minimum 950 x 585") << QSize(950, 585);
        QTest::newRow("1280 x 720") << QSize(1280, 720);
        QTest::newRow("1920 x 1040") << QSize(1920, 1040);
    }
    void fenetre_principale()
    {
        QFETCH(QSize, taille);
        OK(banc_.prepare(false));
        TFmain w({});
        w.resize(taille);
        w.show();
        w.Timerlance->stop();  // no catalogue here
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.voiemenu(true);
        QTest::qWait(50);
        enregistre_capture(&w, QStringLiteral("principale_%1x%2").arg(taille.width()).arg(taille.height()));
        QStringList coupees;
        int tuiles = 0;
        for (QGroupBox* g : {w.dxTileControl1Group1, w.dxTileControl1Group2, w.dxTileControl1Group3,
                             w.dxTileControl1Group4}) {
            QVERIFY(g->isVisible());
            for (QPushButton* t : g->findChildren<QPushButton*>()) {
                ++tuiles;
                QVERIFY2(t->isVisible(), qPrintable(t->objectName()));
                const QString c = tuile_coupee(t);
                if (!c.isEmpty())
                    coupees << c;
                // The tile lies wholly inside the window.
                const QRect r(t->mapTo(&w, QPoint(0, 0)), t->size());
                QVERIFY2(w.rect().contains(r), qPrintable(t->objectName()));
            }
        }
        QCOMPARE(tuiles, 10);
        QVERIFY2(coupees.isEmpty(), qPrintable(coupees.join(QLatin1Char('\n'))));
        // The ribbon's buttons wrap their caption under the icon as the tiles do.
        for (QToolButton* b : w.dxRibbon1->findChildren<QToolButton*>()) {
            if (!b->isVisible())
                continue;
            const QString c = tuile_coupee(b);
            if (!c.isEmpty())
                coupees << c;
            const QRect r(b->mapTo(&w, QPoint(0, 0)), b->size());
            QVERIFY2(w.rect().contains(r), qPrintable(b->objectName()));
        }
        QVERIFY2(coupees.isEmpty(), qPrintable(coupees.join(QLatin1Char('\n'))));
    }

    // The batch window as it opens on a batch: its buttons show their
    // captions, and the page grid its headers and every value whole.
    void fenetre_batch()
    {
        OK(prepare());
        auto w = std::make_unique<TfmVURK_batch>();
        QVERIFY(w->okinit);
        w->show();
        QVERIFY(QTest::qWaitForWindowExposed(w.get()));
        QDeadlineTimer fin(10000);
        while (!w->UniTablebatch->active() && !fin.hasExpired())
            QTest::qWait(20);
        QVERIFY(w->UniTablebatch->locate(QStringLiteral("ID"), id_));
        QTest::qWait(200);
        enregistre_capture(w.get(), QStringLiteral("batch"));
        QTableView* g = w->grillepage;
        QCOMPARE(g->model()->rowCount(), int(std::size(lignes_pages)));
        const QStringList vus = valeurs(g);
        for (const char* attendu : {"73282932000074", "SOCIETE EXEMPLE DE FOURNITURES", "FA-000987654", "15/03/2024",
                                    "1 250,00", "123 456,78", "148 148,14"})
            QVERIFY2(vus.contains(QString::fromLatin1(attendu)), attendu);
        const QStringList colonnes = colonnes_coupees(g);
        QVERIFY2(colonnes.isEmpty(), qPrintable(colonnes.join(QLatin1Char('\n'))));
        // The footer follows the columns.
        for (int c = 0; c < g->model()->columnCount(); ++c)
            if (!g->isColumnHidden(c))
                QVERIFY2(w->pied_grillepage->columnWidth(c) == g->columnWidth(c),
                         qPrintable(QStringLiteral("colonne %1 « %2 » : %3 sous %4")
                                        .arg(c)
                                        .arg(g->model()->headerData(c, Qt::Horizontal).toString())
                                        .arg(w->pied_grillepage->columnWidth(c))
                                        .arg(g->columnWidth(c))));
        const QStringList boutons = boutons_coupes(w.get());
        QVERIFY2(boutons.isEmpty(), qPrintable(boutons.join(QLatin1Char('\n'))));
        w->close();
    }

    // The accounting review window as "Export comptable" opens it.
    void fenetre_revue()
    {
        OK(prepare());
        auto f = std::make_unique<TFexport_comptable>();
        f->show();
        QVERIFY(QTest::qWaitForWindowExposed(f.get()));
        QDeadlineTimer fin(20000);
        while (!fin.hasExpired() && (f->Timeraffectation->isActive() || f->en_traitement))
            QTest::qWait(20);
        QVERIFY(!f->en_traitement);
        QTest::qWait(200);
        enregistre_capture(f.get(), QStringLiteral("revue"));
        QTableView* g = f->grillepage;
        QCOMPARE(g->model()->rowCount(), int(std::size(lignes_pages)));
        const QStringList vus = valeurs(g);
        for (const char* attendu : {"73282932000074", "FA-000987654", "1250,00", "123456,78", "148148,14"})
            QVERIFY2(vus.contains(QString::fromLatin1(attendu)), qPrintable(vus.join(QLatin1Char('|'))));
        const QStringList colonnes = colonnes_coupees(g);
        QVERIFY2(colonnes.isEmpty(), qPrintable(colonnes.join(QLatin1Char('\n'))));
        QStringList boutons = boutons_coupes(f.get());
        QVERIFY2(boutons.isEmpty(), qPrintable(boutons.join(QLatin1Char('\n'))));
        // Brought down to its smallest size, the image panel gives way to
        // the commands.
        f->showNormal();
        f->resize(f->minimumSize());
        QTest::qWait(100);
        enregistre_capture(f.get(), QStringLiteral("revue_minimum"));
        boutons = boutons_coupes(f.get());
        QVERIFY2(boutons.isEmpty(), qPrintable(boutons.join(QLatin1Char('\n'))));
        f->close();
    }
};

// Off screen, the windows open on a screen of 1920 x 1080 at 96 DPI, the
// size most desks have, instead of the platform's 800 x 600.
int main(int argc, char** argv)
{
    if (qEnvironmentVariable("QT_QPA_PLATFORM") == QLatin1String("offscreen")) {
        const QString config = QDir::tempPath() + QStringLiteral("/talvane_ecran_1920x1080.json");
        QFile f(config);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            f.write(R"({"screens":[{"name":"ecran","x":0,"y":0,"width":1920,"height":1080,)"
                    R"("logicalDpi":96,"logicalBaseDpi":96,"dpr":1}]})");
        f.close();
        qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).toLocal8Bit());
    }
    QApplication app(argc, argv);
    app.setAttribute(Qt::AA_Use96Dpi, true);
    tst_fenetres_lisibles t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}
#include "tst_fenetres_lisibles.moc"

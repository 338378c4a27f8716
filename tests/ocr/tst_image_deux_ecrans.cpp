// The page image sent to the second monitor, on a desktop of two monitors
// side by side (the offscreen platform given two screens): the button shows,
// and the image floats maximised on the monitor the rule picks, the image
// panel and the button hidden, the page still drawn in it.

#include "tst_batch_outils.h"

#include <QDialog>
#include <QDockWidget>
#include <QScreen>
#include <QScrollArea>
#include <QTemporaryDir>
#include <QToolButton>

#include "dataset.h"
#include "ecrans.h"
#include "dossier_pages.h"
#include "fmocr_batch.h"

using namespace batch_test;

namespace {

QByteArray apercu_page()
{
    QImage i(200, 280, QImage::Format_Grayscale8);
    i.fill(255);
    QPainter p(&i);
    p.fillRect(QRect(20, 20, 120, 10), Qt::black);
    p.end();
    return fenetre_ocr::jpeg_apercu(i);
}

}  // namespace

class tst_image_deux_ecrans : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void image_sur_l_autre_ecran_data();
    void image_sur_l_autre_ecran();
    void meme_place_pour_toutes_les_fenetres_data();
    void meme_place_pour_toutes_les_fenetres();

private:
    ocr_hote_simple hote_;
};

void tst_image_deux_ecrans::initTestCase()
{
    QCOMPARE(QGuiApplication::screens().size(), 2);
    QCOMPARE(QGuiApplication::screens().at(0)->geometry(), QRect(0, 0, 1600, 900));
    QCOMPARE(QGuiApplication::screens().at(1)->geometry(), QRect(1600, 0, 1280, 1024));
    hote_ocr = &hote_;
    if (!OKmessage)
        OKmessage = new TOKmessage();
}

void tst_image_deux_ecrans::cleanupTestCase()
{
    if (hote_ocr == &hote_)
        hote_ocr = nullptr;
    delete fmWait;
    fmWait = nullptr;
}

void tst_image_deux_ecrans::image_sur_l_autre_ecran_data()
{
    QTest::addColumn<int>("gauche");  // left edge of the window
    QTest::addColumn<int>("ecran");
    QTest::newRow("fenêtre sur l'écran gauche") << 100 << 1;
    QTest::newRow("fenêtre près du bord droit de l'écran gauche") << 1400 << 0;
    QTest::newRow("fenêtre sur l'écran droit") << 1700 << 0;
}

void tst_image_deux_ecrans::image_sur_l_autre_ecran()
{
    QFETCH(int, gauche);
    QFETCH(int, ecran);
    pages_test::Dossier dossier;
    OK(dossier.ouvre());
    QVERIFY(QFile::link(QStringLiteral(TALVANE_APP_DIR "/bin_64"), DataModule1->chemin_prog + QStringLiteral("/bin_64")));
    const int id = ajoute_batch(QStringLiteral("deux.pdf"), 1);
    QVERIFY(id > 0);
    OK(ajoute_page(id, 1, {{QStringLiteral("Document"), apercu_page()},
                           {QStringLiteral("Largeur_pixel"), 600},
                           {QStringLiteral("Hauteur_pixel"), 840}}));

    TfmVURK_batch w;
    QVERIFY2(w.okinit, "moteur NSOCR introuvable");
    w.resize(1000, 800);
    w.move(gauche, 50);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    QTRY_VERIFY(w.UniTablebatch_page->active() && !w.UniTablebatch_page->isEmpty());
    QVERIFY(w.SpeedMonitor->isVisible());
    QCOMPARE(w.SpeedMonitor->toolTip(), QStringLiteral("Document sur 2 eme ecran"));

    clique(w.SpeedMonitor);
    QVERIFY(w.dxDockPanel1->isFloating());
    QVERIFY(w.dxDockPanel1->isWindow());
    QCOMPARE(w.dxDockPanel1->windowTitle(), QStringLiteral("Document"));
    QTRY_VERIFY(w.dxDockPanel1->isVisible());
    QVERIFY(w.dxDockPanel1->windowState() & Qt::WindowMaximized);
    const QRect cible = QGuiApplication::screens().at(ecran)->geometry();
    QTRY_VERIFY2(cible.contains(w.dxDockPanel1->geometry().center()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(w.dxDockPanel1->geometry().x())
                                .arg(w.dxDockPanel1->geometry().y())
                                .arg(w.dxDockPanel1->width())
                                .arg(w.dxDockPanel1->height())));
    QVERIFY(!w.pnImg->isVisible());
    QVERIFY(!w.SpeedMonitor->isVisible());
    // The page is still drawn, in the floating image.
    QCOMPARE(w.dxDockPanel1->widget(), static_cast<QWidget*>(w.cxScrollBox1));
    w.pbImg->repaint();
    QCOMPARE(w.K, 1.0);
    QCOMPARE(w.taille_dessinee, QSize(200, 280));
    w.close();
}

void tst_image_deux_ecrans::meme_place_pour_toutes_les_fenetres_data()
{
    image_sur_l_autre_ecran_data();
}

// The accounting windows send their image the way the batch window does:
// the same monitor and the same place for the same main window.
void tst_image_deux_ecrans::meme_place_pour_toutes_les_fenetres()
{
    QFETCH(int, gauche);
    QFETCH(int, ecran);
    QWidget principale;
    principale.resize(900, 700);
    principale.move(gauche, 50);
    principale.show();
    QVERIFY(QTest::qWaitForWindowExposed(&principale));
    QRect places[2];
    for (int i = 0; i < 2; ++i) {
        // A window over the main one, its image panel holding the dock.
        QDialog fenetre(&principale);
        auto* panneau = new QWidget(&fenetre);
        auto* zoom = new QWidget(&fenetre);
        auto* dock = new QDockWidget(QStringLiteral("Document"), panneau);
        QTimer minuterie;
        minuterie.setSingleShot(true);
        minuterie.setInterval(10000);
        fenetre.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fenetre));
        if (i == 0) {
            detache_image(&fenetre, dock, panneau, zoom, &minuterie);
            QVERIFY(panneau->isHidden());
            QVERIFY(zoom->isHidden());
            QVERIFY(minuterie.isActive());
        } else {
            QVERIFY(envoie_image_second_ecran(&fenetre, &principale, dock));
        }
        QVERIFY(dock->isFloating());
        QVERIFY(dock->isWindow());
        QCOMPARE(dock->parentWidget(), static_cast<QWidget*>(&fenetre));
        QTRY_VERIFY(dock->isVisible());
        QVERIFY(dock->windowState() & Qt::WindowMaximized);
        const QRect cible = QGuiApplication::screens().at(ecran)->geometry();
        QTRY_VERIFY(cible.contains(dock->geometry().center()));
        places[i] = dock->geometry();
    }
    QCOMPARE(places[0], places[1]);
}

int main(int argc, char** argv)
{
    // Two monitors side by side: 1600 x 900 on the left, 1280 x 1024 on the
    // right; the platform numbers its screens in the order of their names.
    QTemporaryDir dir;
    const QString config = dir.filePath(QStringLiteral("ecrans.json"));
    QFile f(config);
    if (!f.open(QIODevice::WriteOnly))
        return 2;
    f.write(R"({"screens": [
        {"name": "b_droite", "x": 1600, "y": 0, "width": 1280, "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1},
        {"name": "a_gauche", "x": 0, "y": 0, "width": 1600, "height": 900, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}
    ]})");
    f.close();
    qputenv("QT_QPA_PLATFORM", QByteArray("offscreen:configfile=") + QFile::encodeName(config));
    QApplication app(argc, argv);
    tst_image_deux_ecrans t;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&t, argc, argv);
}

#include "tst_image_deux_ecrans.moc"

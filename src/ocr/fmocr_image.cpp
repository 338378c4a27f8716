// The page image of the batch window: the focused page's preview scaled to
// its panel (never enlarged), the zoom, the move of the image to a second
// monitor, the resize timer that refits it and sets the caption, and the
// page change of the result page, which loads the page into the engine again.
#include "fmocr_commun.h"
#include "ui_fmocr_commun.h"

#include <QCoreApplication>
#include <QDockWidget>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QScopedValueRollback>
#include <QScreen>
#include <QScrollArea>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include "Udatamodule1.h"
#include "dataset.h"
#include "ecrans.h"
#include "ocr_hote.h"

namespace {

// Background of the paint box where no page is drawn: a blue grey that no
// grey preview holds, so the page's own white stays visible.
const QColor fond_image(96, 112, 136);

// The paint box is being painted: a drawing made now is shown by this paint.
bool peinture_en_cours = false;

// Sends the paint and mouse events of the paint box to the window's handlers.
class filtre_pbimg : public QObject
{
public:
    filtre_pbimg(fenetre_ocr& f, QObject* parent) : QObject(parent), f_(f) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o != f_.pbImg)
            return false;
        switch (e->type()) {
        case QEvent::Paint:
            f_.pbImgPaint();
            return true;
        case QEvent::MouseButtonPress: {
            auto* m = static_cast<QMouseEvent*>(e);
            const QPoint p = m->position().toPoint();
            f_.pbImgMouseDown(m->button(), p.x(), p.y());
            return true;
        }
        case QEvent::MouseMove: {
            const QPoint p = static_cast<QMouseEvent*>(e)->position().toPoint();
            f_.pbImgMouseMove(p.x(), p.y());
            return true;
        }
        case QEvent::MouseButtonRelease: {
            auto* m = static_cast<QMouseEvent*>(e);
            const QPoint p = m->position().toPoint();
            f_.pbImgMouseUp(m->button(), p.x(), p.y());
            return true;
        }
        default:
            return false;
        }
    }

private:
    fenetre_ocr& f_;
};

// The image panel's resize handler is bound and does nothing.
class filtre_pnimg : public QObject
{
public:
    filtre_pnimg(fenetre_ocr& f, QObject* parent) : QObject(parent), f_(f) {}

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == f_.pnImg && e->type() == QEvent::Resize)
            f_.pnImgResize();
        return false;
    }

private:
    fenetre_ocr& f_;
};

}  // namespace

void fenetre_ocr::cree_vue_image()
{
    Splitter1 = ui->Splitter1;

    // The scroll box moves into the dock panel "Document", which takes its
    // place in the image panel; its caption shows only once it floats.
    dxDockPanel1 = new QDockWidget(QStringLiteral("Document"), pnImg);
    dxDockPanel1->setObjectName(QStringLiteral("dxDockPanel1"));
    dxDockPanel1->setFeatures(QDockWidget::DockWidgetFloatable);
    dxDockPanel1->setTitleBarWidget(new QWidget(dxDockPanel1));
    if (auto* disposition = pnImg->layout()) {
        disposition->removeWidget(cxScrollBox1);
        dxDockPanel1->setWidget(cxScrollBox1);
        disposition->addWidget(dxDockPanel1);
    }

    // Zoom, in the option bar above the page list.
    SpeedButton5 = new QToolButton(this);
    SpeedButton5->setObjectName(QStringLiteral("SpeedButton5"));
    SpeedButton5->setText(QStringLiteral("Zoom +"));
    if (auto* barre = qobject_cast<QBoxLayout*>(ui->Paneloptions->layout()))
        barre->insertWidget(0, SpeedButton5);

    // Page navigator of the result page.
    DBNavigator2 = new QWidget(this);
    DBNavigator2->setObjectName(QStringLiteral("DBNavigator2"));
    auto* boutons = new QHBoxLayout(DBNavigator2);
    boutons->setContentsMargins(0, 0, 0, 0);
    boutons->setSpacing(0);
    const char* const noms[] = {"DBNavigator2First", "DBNavigator2Prior", "DBNavigator2Next", "DBNavigator2Last"};
    const QString textes[] = {QStringLiteral("|<"), QStringLiteral("<"), QStringLiteral(">"), QStringLiteral(">|")};
    const QString bulles[] = {QStringLiteral("Premier"), QStringLiteral("Précédent"), QStringLiteral("Suivant"),
                              QStringLiteral("Dernier")};
    for (int i = 0; i < 4; ++i) {
        auto* b = new QToolButton(DBNavigator2);
        b->setObjectName(QString::fromLatin1(noms[i]));
        b->setText(textes[i]);
        b->setToolTip(bulles[i]);
        boutons->addWidget(b);
        connect(b, &QToolButton::clicked, this, [this, i] {
            if (UniTablebatch_page && UniTablebatch_page->active()) {
                // The page reached is analysed once, by the page-change
                // timer: the list's row change only follows it.
                const QScopedValueRollback<bool> navigation(navigation_resultat_, true);
                switch (i) {
                case 0: UniTablebatch_page->first(); break;
                case 1: UniTablebatch_page->prior(); break;
                case 2: UniTablebatch_page->next(); break;
                default: UniTablebatch_page->last(); break;
                }
            }
            DBNavigator2Click(i);
        });
    }
    if (auto* barre = qobject_cast<QBoxLayout*>(ui->Panelresultat->layout()))
        barre->insertWidget(qMin(2, barre->count()), DBNavigator2);

    // The background window never shows the image: only the batch window
    // draws it and lets the user draw zones on it.
    if (politique.tache_de_fond) {
        SpeedButton5->hide();
        return;
    }
    pbImg->setAttribute(Qt::WA_OpaquePaintEvent);
    pbImg->setCursor(Qt::CrossCursor);
    pbImg->installEventFilter(new filtre_pbimg(*this, pbImg));
    pnImg->installEventFilter(new filtre_pnimg(*this, pnImg));
    connect(Splitter1, &QSplitter::splitterMoved, this, [this](int, int) { Splitter1Moved(); });
    connect(SpeedButton5, &QToolButton::clicked, this, &fenetre_ocr::SpeedButton5Click);
    if (SpeedMonitor)
        connect(SpeedMonitor, &QToolButton::clicked, this, &fenetre_ocr::SpeedMonitorClick);
}

// ---------------------------------------------------------------------------
// Drawing

void fenetre_ocr::showdoc()
{
    kY = 0;
    K = 0;
    taille_dessinee = QSize();
    const QSize boite = pbImg ? pbImg->size() : QSize();
    bmp = QImage(boite.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    bmp.fill(fond_image);
    auto montre = [this] {
        if (pbImg && !peinture_en_cours)
            pbImg->update();
    };
    if (!UniTablebatch_page || !UniTablebatch_page->active())
        return montre();
    if (!UniTablebatch || !UniTablebatch->active() || UniTablebatch->isEmpty() ||
        UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger() < 1 || UniTablebatch_page->isEmpty())
        return montre();
    const Field document_page = UniTablebatch_page->fieldByName(QStringLiteral("Document"));
    if (document_page.isNull())
        return montre();
    // An unreadable preview leaves the image blank, as a missing one does.
    if (!Wimage.loadFromData(document_page.value().toByteArray(), "JPEG") || Wimage.isNull())
        return montre();
    bmp2 = Wimage.convertToFormat(QImage::Format_RGB32);
    const int lw = bmp2.width(), lh = bmp2.height();
    kX = static_cast<double>(boite.width()) / lw;
    kY = static_cast<double>(boite.height()) / lh;
    K = qMin(qMin(kX, kY), 1.0);
    const int hauteur = UniTablebatch_page->fieldByName(QStringLiteral("Hauteur_pixel")).asInteger();
    const int largeur = UniTablebatch_page->fieldByName(QStringLiteral("Largeur_pixel")).asInteger();
    kky = hauteur > 0 ? static_cast<double>(lh) / hauteur : 0.0;
    kkx = largeur > 0 ? static_cast<double>(lw) / largeur : 0.0;

    if (Dwn && K > 0) {
        // The band in preview pixels, outlined one pixel wide in red.
        const int l = qBound(0, static_cast<int>(Frame.left() / K), lw - 1);
        const int t = qBound(0, static_cast<int>(Frame.top() / K), lh - 1);
        const int r = qBound(0, static_cast<int>(Frame.right() / K), lw - 1);
        const int b = qBound(0, static_cast<int>(Frame.bottom() / K), lh - 1);
        const QRgb rouge = qRgb(255, 0, 0);
        for (int x = qMin(l, r); x <= qMax(l, r); ++x) {
            bmp2.setPixel(x, t, rouge);
            bmp2.setPixel(x, b, rouge);
        }
        for (int y = qMin(t, b); y <= qMax(t, b); ++y) {
            bmp2.setPixel(l, y, rouge);
            bmp2.setPixel(r, y, rouge);
        }
    }

    const QSize cible(qRound(lw * K), qRound(lh * K));
    if (!cible.isEmpty()) {
        QPainter p(&bmp);
        p.setRenderHint(QPainter::SmoothPixmapTransform, true);
        p.drawImage(QRect(QPoint(0, 0), cible), bmp2);
        taille_dessinee = cible;
    }
    montre();
}

void fenetre_ocr::pbImgPaint()
{
    // The preview is decoded and scaled again at every paint.
    peinture_en_cours = true;
    showdoc();
    peinture_en_cours = false;
    QPainter p(pbImg);
    p.fillRect(pbImg->rect(), fond_image);
    p.drawImage(0, 0, bmp);
}

void fenetre_ocr::pnImgResize() {}

// ---------------------------------------------------------------------------
// Panel size, zoom, second monitor

namespace {

QSize taille_ajustee(QScrollArea* boite)
{
    const QSize s = boite->maximumViewportSize() - QSize(2, 2);
    return s.expandedTo(QSize(1, 1));
}

}  // namespace

void fenetre_ocr::Splitter1Moved()
{
    if (zoomfactor == 0 && Timerresize)
        Timerresize->start();
}

void fenetre_ocr::TimerresizeTimer()
{
    Timerresize->stop();
    if (cxScrollBox1 && pbImg) {
        pbImg->resize(taille_ajustee(cxScrollBox1));
        pbImg->update();
    }
    zoomfactor = 0;
    if (SpeedButton5)
        SpeedButton5->setText(QStringLiteral("Zoom +"));
    QScreen* ecran = QGuiApplication::primaryScreen();
    const QSize taille = ecran ? ecran->size() : QSize();
    setWindowTitle(QStringLiteral("TALVANE ") + hote().version_fichier() + QStringLiteral(" - ") +
                   (DataModule1 ? DataModule1->nom_dossier : QString()) + QStringLiteral(" - ") +
                   QString::number(taille.width()) + QStringLiteral(" X ") + QString::number(taille.height()));
}

void fenetre_ocr::SpeedButton5Click()
{
    zoomfactor = bascule_zoom(pbImg, SpeedButton5, zoomfactor, taille_ajustee(cxScrollBox1));
}

void fenetre_ocr::SpeedMonitorClick()
{
    QWidget* principale = hote().fenetre() ? hote().fenetre() : window();
    if (!envoie_image_second_ecran(this, principale, dxDockPanel1))
        return;
    pnImg->hide();
    SpeedMonitor->hide();
}

// ---------------------------------------------------------------------------
// Page change of the result page

void fenetre_ocr::DBNavigator2Click(int bouton)
{
    if (bouton >= 0 && bouton <= 3 && Timerchangepage)
        Timerchangepage->start();
}

void fenetre_ocr::TimerchangepageTimer()
{
    Timerchangepage->stop();
    pbImg->show();
    const int page = UniTablebatch_page && UniTablebatch_page->active() && !UniTablebatch_page->isEmpty()
                         ? UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger()
                         : 0;
    affiche_page(page);
    QCoreApplication::processEvents();
}

void fenetre_ocr::affiche_page(int xpage)
{
    if (jai_fait_un_rescan) {
        pbImg->update();
        recharge_page();
        analyse_page(0);
    } else {
        if (xpage > 0 && IsImgLoaded())
            traitement_image_initial(xpage);
        pbImg->update();
        recharge_page();
        if (cxPageControldetail->currentWidget() == cxTabSheet4)
            analyse_page(0);
    }
    jai_fait_un_rescan = false;
}

void fenetre_ocr::TimershowselectionTimer()
{
    Timershowselection->stop();
}

#include "fmocr_engine.h"

#include <QCheckBox>
#include <QFrame>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "dataset.h"
#include "ocr_hote.h"

TfmVURK_engine* fmVURK_engine = nullptr;

TAdvTaskDialog::TAdvTaskDialog(QWidget* parent) : QMessageBox(parent)
{
    setObjectName(QStringLiteral("AdvTaskDialog1"));
    setWindowTitle(QStringLiteral("TALVANE TF"));
    setIcon(QMessageBox::Warning);
    setStandardButtons(QMessageBox::Ok);
}

void TAdvTaskDialog::Execute(const QString& texte)
{
    messages_vus << texte;
    setText(texte_affiche(texte));
    QTimer fermeture;
    fermeture.setSingleShot(true);
    connect(&fermeture, &QTimer::timeout, this, [this] { done(QMessageBox::Ok); });
    fermeture.start(delai_fermeture);
    exec();
}

politique_ocr TfmVURK_engine::politique_engine()
{
    politique_ocr p;
    p.tache_de_fond = true;
    p.limite_conversion = 21000000;
    p.corps_facture = false;
    p.vide_resultat_brut = false;
    p.efface_comptes = false;
    return p;
}

TfmVURK_engine::TfmVURK_engine(QWidget* parent)
    : fenetre_ocr(politique_engine(), QStringLiteral("fmVURK_engine"), parent)
{
    fmVURK_engine = this;
    AdvTaskDialog1 = new TAdvTaskDialog(this);
    Timerclose = new QTimer(this);
    Timerclose->setObjectName(QStringLiteral("Timerclose"));
    Timerclose->setInterval(200);
    connect(Timerclose, &QTimer::timeout, this, &TfmVURK_engine::TimercloseTimer);

    // The same form without the invoice-body components.
    for (QWidget* w : {static_cast<QWidget*>(grid1), static_cast<QWidget*>(grid2),
                       static_cast<QWidget*>(exportcorps), static_cast<QWidget*>(AdvGlowButton4),
                       static_cast<QWidget*>(Panel15), static_cast<QWidget*>(tabfinal),
                       static_cast<QWidget*>(TabSheet2)})
        delete w;
    grid1 = grid2 = nullptr;
    exportcorps = AdvGlowButton4 = nullptr;
    Panel15 = nullptr;
    tabfinal = TabSheet2 = nullptr;
    for (const char* onglet : {"tabprevisualisation", "tabparametrage"})
        delete cxPageControl2->findChild<QWidget*>(QString::fromLatin1(onglet));
    cxeditcorpsdebut = cxeditcorpsfin = cxeditmargegauche = nullptr;
    editmotsclesdebut = editmotsclesfin = nullptr;

    // Design state of the options.
    Checktiff->setChecked(true);
    Checkcompta->setChecked(true);
    Checkcompta->setEnabled(false);
    Checkcompta->show();
    Paneloptionpro->hide();

    // Placed just below the main window's top, a little smaller than it.
    if (QWidget* principale = hote().fenetre()) {
        const QRect g = principale->geometry();
        setGeometry(g.left() + 20, g.top() + 25, qMax(200, g.width() - 40), qMax(200, g.height() - 40));
    }
    FormCreate();
}

TfmVURK_engine::~TfmVURK_engine()
{
    if (fmVURK_engine == this)
        fmVURK_engine = nullptr;
}

void TfmVURK_engine::showEvent(QShowEvent* event)
{
    fenetre_ocr::showEvent(event);
    if (lance_)
        return;
    lance_ = true;
    if (okinit)
        timerlance->start();
    else
        Timerclose->start();
}

void TfmVURK_engine::TimercloseTimer()
{
    Timerclose->stop();
    close();
}

void TfmVURK_engine::ShowError(const QString& FuncName, int err)
{
    QString id;
    if (UniTablebatch_page->active() && !UniTablebatch_page->isEmpty())
        id = UniTablebatch_page->fieldByName(QStringLiteral("ID_BATCH")).asString();
    else if (ID_batch_selection > 0)
        // A page is read before its row is written: the batch being processed.
        id = QString::number(ID_batch_selection);
    const QString m = FuncName + QStringLiteral(" Error #") + code_hex(err) + QStringLiteral(" dans  batch numéro ") + id;
    politique_arret({m, QStringLiteral("Fin de tache de fond")}, true, m);
}

void TfmVURK_engine::politique_arret(const QStringList& messages, bool ligne_histo, const QString& texte_erreurs)
{
    // 1.
    hote().okfermer() = true;
    en_traitement = false;
    // 2.
    for (const QString& m : messages)
        AdvTaskDialog1->Execute(m);
    // 3.
    if (ligne_histo && DataModule1)
        DataModule1->ecritev(QStringLiteral("tache de fond stoppée du à une erreur"));
    // 4.
    liste_erreurs += texte_erreurs;
    // 5. A window whose start failed is closed by its show handler instead.
    if (okinit)
        Timerclose->start();
}

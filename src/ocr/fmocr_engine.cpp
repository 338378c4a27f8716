#include "fmocr_engine.h"

#include <QCheckBox>
#include <QFile>
#include <QFrame>
#include <QPointer>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolButton>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "dataset.h"
#include "fmWaitU.h"
#include "ocr_hote.h"

TfmVURK_engine* fmVURK_engine = nullptr;
int TfmVURK_engine::chargements_moteurs = 0;

namespace {

// The notices of an unattended run: one box at a time, each closing itself
// after its delay, the next one shown when it has gone. It belongs to the
// main window, so the notices outlive the background window that showed them.
class file_avis : public QMessageBox
{
public:
    explicit file_avis(QWidget* parent) : QMessageBox(parent)
    {
        setObjectName(QStringLiteral("avis_tache_de_fond"));
        setWindowTitle(QStringLiteral("TALVANE TF"));
        setIcon(QMessageBox::Warning);
        setStandardButtons(QMessageBox::Ok);
        setModal(false);
        setWindowModality(Qt::NonModal);
        setAttribute(Qt::WA_QuitOnClose, false);
        fermeture_.setSingleShot(true);
        fermeture_.setTimerType(Qt::PreciseTimer);
        connect(&fermeture_, &QTimer::timeout, this, [this] { done(QMessageBox::Ok); });
        connect(this, &QDialog::finished, this, [this] {
            fermeture_.stop();
            // The next notice once this one has gone.
            QTimer::singleShot(0, this, [this] { suivant(); });
        });
    }

    void ajoute(const QString& texte, int delai)
    {
        attente_.append({texte, delai});
        if (!isVisible() && !fermeture_.isActive())
            suivant();
    }

private:
    void suivant()
    {
        if (isVisible() || attente_.isEmpty())
            return;
        const auto [texte, delai] = attente_.takeFirst();
        setText(texte_affiche(texte));
        fermeture_.start(qMax(1, delai));
        show();
    }

    QTimer fermeture_;
    QList<std::pair<QString, int>> attente_;
};

QPointer<file_avis> avis_tache;

void avis_sans_attente(const QString& texte, int delai)
{
    if (!avis_tache)
        avis_tache = new file_avis(hote().fenetre());
    avis_tache->ajoute(texte, delai);
}

}  // namespace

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
    if (mode_tache_de_fond) {
        if (DataModule1)
            DataModule1->ecritev(QString(texte).replace(QStringLiteral("\r\n"), QStringLiteral(" "))
                                     .replace(QLatin1Char('\r'), QLatin1Char(' ')).simplified());
        avis_sans_attente(texte, delai_fermeture);
        return;
    }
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
    if (okinit) {
        ++chargements_moteurs;
        // A page whose recognition outlasts the limit is stopped by the
        // engine and reported as a failed page.
        limite_reconnaissance = limite_reconnaissance_ms();
        const QByteArray limite = QByteArray::number(limite_reconnaissance);
        NSOCR->Cfg_SetOption(CfgObj, 0, QStringLiteral("Main/TimeLimit"), QString::fromLatin1(limite));
        // The TOCR engine reads it from the environment.
        qputenv("TALVANE_OCR_LIMITE_MS", limite);
    }
}

int TfmVURK_engine::limite_reconnaissance_ms()
{
    constexpr int defaut = 300 * 1000;
    // The per-user settings file, section "Config", key "Limite reconnaissance
    // page": seconds, decimals allowed; missing, blank or not a positive number
    // gives the default.
    const QString valeur = reglage_config(QStringLiteral("Limite reconnaissance page"));
    if (valeur.isEmpty())
        return defaut;
    bool ok = false;
    const double secondes = QString(valeur).replace(QLatin1Char(','), QLatin1Char('.')).toDouble(&ok);
    if (!ok || !(secondes > 0))
        return defaut;
    return static_cast<int>(qBound(1.0, secondes * 1000.0, 2.0e9));
}

int TfmVURK_engine::traite_fichier()
{
    en_passage_ = true;
    // The state of a fresh opening for this file.
    lance_ = false;
    en_traitement = false;
    nouveau_batch = false;
    cest_le_deuxieme_passage = false;
    jai_fait_un_rescan = false;
    traitement_annule = false;
    ID_batch_selection = 0;
    const int r = exec();
    en_passage_ = false;
    return r;
}

void TfmVURK_engine::done(int r)
{
    if (!garde_ || !okinit || travail_en_cours() || fermee()) {
        fenetre_ocr::done(r);
        return;
    }
    // Kept for the next file: what the close does, the engines excepted. A
    // page row still being edited is saved, and the tables are closed.
    if (UniTablebatch_page && UniTablebatch_page->active()
        && (UniTablebatch_page->state() == DatasetState::Edit || UniTablebatch_page->state() == DatasetState::Insert)
        && !UniTablebatch_page->post()) {
        if (DataModule1)
            DataModule1->ecriteverreur(UniTablebatch_page->lastError());
        UniTablebatch_page->cancel();
    }
    en_traitement = false;
    ID_batch_selection = 0;
    fermer_batch();
    QDialog::done(r);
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
    if (!okinit)
        Timerclose->start();
    else if (fichiers_traites_++ == 0)
        timerlance->start();
    else
        // A window kept for the next file is already laid out: its launch
        // needs no delay for the first paint.
        QTimer::singleShot(0, this, [this] { timerlanceTimer(); });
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
    // One line per error in the pending list, like every other failure.
    politique_arret({m, QStringLiteral("Fin de tache de fond")}, true, m + QStringLiteral("\r\n"));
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

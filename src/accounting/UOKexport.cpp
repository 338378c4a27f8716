#include "UOKexport.h"
#include "ui_UOKexport.h"

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "dataset.h"
#include "format_export.h"
#include "formprogress.h"
#include "groupe_radio.h"
#include "images_export_pdf.h"
#include "memoire_export.h"
#include "societe_compta.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QSqlDatabase>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

namespace {

societe_compta societe_ouverte()
{
    if (!DataModule1 || !DataModule1->UniTable_societe)
        return {};
    Table* t = DataModule1->UniTable_societe;
    return lit_societe_compta([t](const QString& nom) { return t->fieldByName(nom).value(); });
}

// "Fichier format ECR CIEL |*.TXT" as a file dialog reads it.
QString filtre_qt(const QString& filtre)
{
    const qsizetype barre = filtre.indexOf(u'|');
    if (barre < 0)
        return filtre;
    return filtre.left(barre).trimmed() + QStringLiteral(" (") + filtre.mid(barre + 1).trimmed() + u')';
}

// The shared progress window following the passes of a writer: each pass
// gets a window of its own, with its caption, the file and its bar; there is
// no way to cancel an export.
class fenetre_suivi_export : public suivi_export
{
public:
    explicit fenetre_suivi_export(QWidget* parent) : parent_(parent) {}
    ~fenetre_suivi_export() override { ferme(); }

    void passe(const QString& titre, const QString& fichier, int total) override
    {
        ferme();
        Formprogresswexo = new TFormprogresswexo(parent_);
        TFormprogresswexo* f = Formprogresswexo;
        f->setWindowTitle(titre);
        f->annule->hide();
        f->label2->hide();
        maximum_ = std::max(1, total);
        f->ProgressBar1->setRange(1, maximum_);
        f->ProgressBar1->setValue(1);
        f->label1->setText(QStringLiteral("Fichier :") + fichier);
        f->label3->clear();
        f->show();
        QCoreApplication::processEvents();
    }

    void ligne(int i) override
    {
        if (Formprogresswexo) {
            Formprogresswexo->ProgressBar1->setValue(std::min(i, maximum_));
            Formprogresswexo->label3->setText(QString::number(i) + QStringLiteral(" sur ") + QString::number(maximum_));
        }
        QCoreApplication::processEvents();
    }

    void ferme()
    {
        delete Formprogresswexo;
        Formprogresswexo = nullptr;
    }

private:
    QWidget* parent_;
    int maximum_ = 1;
};

}  // namespace

TOKexport::TOKexport(const table_ecritures& table, QWidget* parent)
    : QDialog(parent), ui(new Ui::TOKexport), table_(table)
{
    ui->setupUi(this);
    cxtype = ui->cxtype;
    cxperdebut = ui->cxperdebut;
    cxperfin = ui->cxperfin;
    cxfile = ui->cxfile;
    Checkcomplete = ui->Checkcomplete;
    Okbtn = ui->Okbtn;
    BitBtn2 = ui->BitBtn2;

    auto* liste = new QVBoxLayout(cxtype);
    for (int i = 0; i < nombre_formats_export(); ++i) {
        const format_export& f = format_export_index(i);
        auto* b = new QRadioButton(QString::fromUtf8(f.libelle), cxtype);
        b->setObjectName(QStringLiteral("cxtype%1").arg(i));
        b->setEnabled(f.disponible);
        liste->addWidget(b);
    }
    cxtype->setItemIndex(0);

    QAction* ellipse = cxfile->addAction(style()->standardIcon(QStyle::SP_DialogOpenButton), QLineEdit::TrailingPosition);
    ellipse->setObjectName(QStringLiteral("cxfileEllipse"));
    connect(ellipse, &QAction::triggered, this, &TOKexport::cxfilePropertiesButtonClick);
    connect(cxtype, &groupe_radio::itemClique, this, [this](int) { cxtypePropertiesChange(); });
    connect(cxfile, &QLineEdit::textChanged, this, [this] { cxfilePropertiesChange(); });
    connect(Okbtn, &QPushButton::clicked, this, &TOKexport::OkbtnClick);
    connect(BitBtn2, &QPushButton::clicked, this, &QDialog::reject);

    choix_fichier = [this](const QString& fichier, const QString& filtre, const QString& extension) {
        QFileDialog d(this);
        d.setAcceptMode(QFileDialog::AcceptSave);
        d.setNameFilter(filtre);
        d.setDefaultSuffix(extension);
        d.selectFile(fichier);
        if (d.exec() != QDialog::Accepted || d.selectedFiles().isEmpty())
            return QString();
        return d.selectedFiles().constFirst();
    };

    // The export folder is the dossier's main folder unless the last export
    // remembered another one; the layout is the one last used.
    oldnom.clear();
    opdefaut = 0;
    xinitialdir = dossier_principal(societe_ouverte());
    chemin_mesdocuments = xinitialdir;
    if (!xinitialdir.isEmpty())
        QDir().mkpath(xinitialdir);
    const QString chemin = lit_chemin_export(xinitialdir);
    if (!chemin.isEmpty())
        chemin_mesdocuments = chemin;
    const int type = lit_type_export(xinitialdir);
    if (type >= 0) {
        opdefaut = type;
        cxtype->setItemIndex(opdefaut);
        cxtypePropertiesChange();
    }
    cxfilePropertiesChange();
}

TOKexport::~TOKexport()
{
    delete ui;
}

int TOKexport::index_choisi()
{
    const int i = cxtype->itemIndex();
    return i >= 0 && i < nombre_formats_export() ? i : 0;
}

void TOKexport::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    oldnom = cxfile->text();
    nom_fichier_export();
}

void TOKexport::nom_fichier_export()
{
    propose_ = ::nom_fichier_export(index_choisi(), chemin_mesdocuments, oldnom, heure_export(), societe_ouverte());
    cxfile->setText(propose_);
}

void TOKexport::cxtypePropertiesChange()
{
    nom_fichier_export();
    // Two layouts may propose the same name: the caption follows the layout
    // even when the text does not change.
    cxfilePropertiesChange();
}

void TOKexport::cxfilePropertiesChange()
{
    setWindowTitle(titre_export(index_choisi(), cxfile->text()));
}

void TOKexport::cxfilePropertiesButtonClick()
{
    // Layouts without a filter of their own keep the one in effect.
    const format_export& f = format_export_index(index_choisi());
    if (*f.filtre)
        filtre_ = filtre_qt(QString::fromUtf8(f.filtre));
    if (*f.extension)
        extension_ = QString::fromUtf8(f.extension);
    const QString choisi = choix_fichier ? choix_fichier(cxfile->text(), filtre_, extension_) : QString();
    if (!choisi.isEmpty())
        cxfile->setText(choisi);
}

void TOKexport::OkbtnClick()
{
    if (cxfile->text().trimmed().isEmpty()) {
        affiche_message(QStringLiteral("Nom de fichier d'exportation obligatoire!"), true, 0);
        cxfile->setFocus();
        return;
    }
    const int index = index_choisi();
    contexte_export ctx;
    ctx.societe = societe_ouverte();
    ctx.Checkcomplete = Checkcomplete->isChecked();
    ctx.heure = heure_export();
    ctx.fichier = cxfile->text();

    // The progress windows follow the writer's passes over the rows.
    QApplication::setOverrideCursor(Qt::WaitCursor);
    {
        fenetre_suivi_export suivi(this);
        ctx.suivi = &suivi;
        issue_ = lance_export_dossier(index, table_, ctx,
                                      QSqlDatabase::database(TDataModule1::UNconnection_dossier, false));
    }
    QApplication::restoreOverrideCursor();

    // A failed export leaves the dialog open and remembers nothing: the
    // user can choose another folder or layout and try again.
    affiche_message(issue_.message, issue_.alerte || !issue_.reussi, 0);
    if (!issue_.reussi)
        return;
    // The folder remembered is the one the user chose: the export folder
    // while the file stays in the folder the dialog proposed (the dated
    // sub-folder of QUADRATUS and Cegid included), otherwise the file's own.
    const QString dossier_fichier = QDir::cleanPath(QFileInfo(ctx.fichier).absolutePath());
    QString dossier_choisi = chemin_mesdocuments;
    if (dossier_fichier != QDir::cleanPath(QFileInfo(propose_).absolutePath()))
        dossier_choisi = dossier_fichier.endsWith(u'/') ? dossier_fichier : dossier_fichier + u'/';
    ecrit_memoires_export(xinitialdir, dossier_choisi, index);
    accept();
}

// The export dialog: writes the entry table of a period to one file in one
// of the thirteen layouts other accounting programs import, with the page
// images for the layouts that carry them, and remembers the export folder
// (the one the user chose) and the layout in the dossier's main folder for
// the next time.
//
// Use (the entries view):
//     TOKexport d(table, parent);
//     d.cxperdebut->setText(date_debut);
//     d.cxperfin->setText(date_fin);
//     d.cxfile->setText(nom_base_export(date_debut, date_fin));
//     if (d.exec() == QDialog::Accepted) ... // an export was written
//
// The dialog closes with Accepted only when the export file (and its page
// images) was written whole with at least one entry row; otherwise it stays
// open with the message, and nothing is remembered.
#pragma once

#include "ecritures.h"
#include "lance_export.h"

#include <QDialog>
#include <QString>

#include <functional>

class QCheckBox;
class QLineEdit;
class QPushButton;
class groupe_radio;
namespace Ui { class TOKexport; }

class TOKexport : public QDialog
{
    Q_OBJECT
public:
    // `table` is read, never changed (the dialog keeps a shared copy). The
    // company row and the dossier connection are those of DataModule1.
    explicit TOKexport(const table_ecritures& table, QWidget* parent = nullptr);
    ~TOKexport() override;

    // Writes the default file name of the selected layout into cxfile.
    void nom_fichier_export();

    // The save dialog behind the ellipsis button: given the proposed path,
    // the filter and the default extension, the chosen path or empty when
    // the user cancels. A test puts its own answer here.
    std::function<QString(const QString& fichier, const QString& filtre, const QString& extension)> choix_fichier;

    // What the last press on OK gave.
    const issue_export& issue() const { return issue_; }

    // Components.
    groupe_radio* cxtype = nullptr;     // the thirteen layouts
    QLineEdit* cxperdebut = nullptr;    // period start, shown only
    QLineEdit* cxperfin = nullptr;      // period end, shown only
    QLineEdit* cxfile = nullptr;        // full path of the export file
    QCheckBox* Checkcomplete = nullptr; // complete auxiliary accounts with zeros
    QPushButton* Okbtn = nullptr;
    QPushButton* BitBtn2 = nullptr;     // cancel

    // Fields.
    QString chemin_mesdocuments;  // export folder, ending with "/"
    QString xinitialdir;          // dossier's main folder, ending with "/"
    QString oldnom;               // the caller's file-name stem
    int opdefaut = 0;             // layout read from the memory file

protected:
    void showEvent(QShowEvent* event) override;

private:
    void cxtypePropertiesChange();
    void cxfilePropertiesChange();
    void cxfilePropertiesButtonClick();
    void OkbtnClick();
    int index_choisi();

    Ui::TOKexport* ui;
    const table_ecritures table_;
    issue_export issue_;
    QString filtre_;      // save-dialog filter in effect
    QString extension_;   // and its default extension
    QString propose_;     // the default name last proposed
};

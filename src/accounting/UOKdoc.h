// The raw text viewer: the text the recognition read on one page, rebuilt
// line by line from the page's stored characters in reading order, so that
// the bookkeeper can read what the field extraction worked from.
//
// Use: create, set UID_BATCH and UPage_BATCH, exec(); "Fermer" closes it
// with result 2. A batch or page number of 0 shows an empty text without
// reading the database.
#pragma once

#include <QDialog>
#include <QString>

class QPlainTextEdit;
class QPushButton;
class QTabWidget;
class QWidget;
namespace Ui { class TOKdocumentbrut; }

class TOKdocumentbrut : public QDialog
{
    Q_OBJECT
public:
    explicit TOKdocumentbrut(QWidget* parent = nullptr);
    ~TOKdocumentbrut() override;

    int UID_BATCH = 0;    // batch of the page shown
    int UPage_BATCH = 0;  // page number in the batch

    // Connection the characters are read on (default "UNconnection_dossier").
    void setConnectionName(const QString& nom);

    // Rebuilds the text of the page (UID_BATCH, UPage_BATCH) into cxmemo1:
    // one line per end-of-line code (13), the first choice of each character
    // or its second when the first is 0, "ï" shown as "I". A read error is
    // shown in the text box.
    void charge_document_brut();

    // Components.
    QWidget* Panel1 = nullptr;        // top panel
    QPushButton* Button1 = nullptr;   // "Fermer"
    QTabWidget* PageControl1 = nullptr;
    QWidget* TabSheet1 = nullptr;     // "Document brut"
    QPlainTextEdit* cxmemo1 = nullptr;

protected:
    void showEvent(QShowEvent* event) override;

private:
    Ui::TOKdocumentbrut* ui;
    QString tampscan;  // the line being rebuilt
    QString connexion_;
};

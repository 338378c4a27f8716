/*
 * Shows the stored characters of one page as plain text in a fixed-size dialog. The caller sets
 * the batch and page numbers before showing it, because the show event starts the load. The load
 * queries the characters in order, gathers them in a line buffer and puts the joined lines in the
 * text box.
 */
#include "UOKdoc.h"

#include "ui_UOKdoc.h"

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "dataset.h"

#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTabBar>
#include <QTabWidget>

TOKdocumentbrut::TOKdocumentbrut(QWidget* parent)
    : QDialog(parent), ui(new Ui::TOKdocumentbrut), connexion_(TDataModule1::UNconnection_dossier)
{
    ui->setupUi(this);
    Panel1 = ui->Panel1;
    Button1 = ui->Button1;
    PageControl1 = ui->PageControl1;
    TabSheet1 = ui->TabSheet1;
    cxmemo1 = ui->cxmemo1;
    PageControl1->tabBar()->hide();
    setFixedSize(784, 561);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    UID_BATCH = 0;
    UPage_BATCH = 0;
    tampscan.clear();
    cxmemo1->clear();
    connect(Button1, &QPushButton::clicked, this, [this] { done(2); });
}

TOKdocumentbrut::~TOKdocumentbrut()
{
    delete ui;
}

void TOKdocumentbrut::setConnectionName(const QString& nom)
{
    connexion_ = nom;
}

void TOKdocumentbrut::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, such as a restore after minimising;
    // without this return each would centre the dialog and query again.
    if (event->spontaneous())
        return;
    centre_sur_fenetre_principale(this);
    if (UID_BATCH > 0 && UPage_BATCH > 0)
        charge_document_brut();
}

void TOKdocumentbrut::charge_document_brut()
{
    cxmemo1->clear();
    tampscan.clear();
    // The characters in reading order; only the two codes shown are read.
    Query q;
    q.setConnectionName(connexion_);
    q.setSql(QStringLiteral("select Item, item2 from Batch_numerisation_element "
                            "where ID_BATCH=:ID_BATCH and ID_PAGE=:ID_PAGE order by ID_nbre"));
    q.setParam(QStringLiteral("ID_BATCH"), UID_BATCH);
    q.setParam(QStringLiteral("ID_PAGE"), UPage_BATCH);
    if (!q.open()) {
        cxmemo1->setPlainText(QStringLiteral("Lecture du document impossible : ") + q.lastError());
        return;
    }
    QStringList lignes;
    if (!q.isEmpty()) {
        for (q.first(); !q.eof(); q.next()) {
            int c = q.field(0).asInteger();
            // Only 0 falls back to item2: a negative first code is skipped below without trying
            // it.
            if (c == 0)
                c = q.field(1).asInteger();
            if (c <= 0)
                continue;
            if (c == 13) {
                lignes << tampscan;
                tampscan.clear();
            } else if (c == 239) {
                tampscan += QLatin1Char('I');
            } else {
                const char32_t c32 = char32_t(c);
                tampscan += QString::fromUcs4(&c32, 1);
            }
        }
        // The last line needs no end code: 79, 75, 13, 65 gives "OK" and "A". A page ending in 13
        // gets an empty last line.
        lignes << tampscan;
    }
    q.close();
    if (!lignes.isEmpty())
        cxmemo1->setPlainText(lignes.join(QLatin1Char('\n')));
}

/*
 * Asks the user to choose between two captions, or to answer yes or no, in a frameless modal box.
 * question_oui_non() puts its question in the label and hands over to choix_deux_options(), which
 * sets the button captions and turns the exec() result into 1, 2 or 0. Both use the shared
 * OKoption, created on first need; the destructor of that box resets the pointer.
 */
#include "Uokoption.h"
#include "ui_Uokoption.h"

#include <QApplication>
#include <QGuiApplication>
#include <QShowEvent>
#include <QStyleOptionButton>
#include <QStylePainter>

#include <memory>

#include "UOKmessage.h"
#include "Utools.h"

TOKoption* OKoption = nullptr;

namespace {

constexpr int marge_texte = 6;

} // namespace

bouton_multiligne::bouton_multiligne(QWidget* parent) : QPushButton(parent) {}

// The width is fixed at 200, so the text wraps within 200 - 2 * 6 = 188 and only the height
// follows the caption: 40 pixels of text ask for 40 + 12 + 8 = 60.
QSize bouton_multiligne::sizeHint() const
{
    const QFontMetrics fm(font());
    const int largeur = 200;
    const QRect r = fm.boundingRect(QRect(0, 0, largeur - 2 * marge_texte, 10000),
                                    Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic, text());
    return QSize(largeur, r.height() + 2 * marge_texte + 8);
}

QSize bouton_multiligne::minimumSizeHint() const
{
    const QFontMetrics fm(font());
    return QSize(4 * fm.averageCharWidth(), fm.height() + 2 * marge_texte);
}

// A style does not normally wrap a button's label, so the button is drawn with its text removed
// and the caption is then painted over it, wrapped inside the contents area.
void bouton_multiligne::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    const QString caption = opt.text;
    opt.text.clear();
    p.drawControl(QStyle::CE_PushButton, opt);
    const QRect zone = style()->subElementRect(QStyle::SE_PushButtonContents, &opt, this)
                           .adjusted(marge_texte, 0, -marge_texte, 0);
    p.setFont(font());
    style()->drawItemText(&p, zone, Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic,
                          opt.palette, isEnabled(), caption, QPalette::ButtonText);
}

TOKoption::TOKoption(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint), ui(new Ui::TOKoption)
{
    ui->setupUi(this);
    Panel1 = ui->Panel1;
    libelle = ui->libelle;
    cxoption1 = ui->cxoption1;
    cxoption2 = ui->cxoption2;

    setAttribute(Qt::WA_QuitOnClose, false);

    // Black frame around a panel of the ordinary window colour.
    QPalette pp = Panel1->palette();
    pp.setColor(QPalette::Window, QApplication::palette(Panel1).color(QPalette::Window));
    Panel1->setPalette(pp);
    QPalette p = palette();
    p.setColor(QPalette::Window, Qt::black);
    setPalette(p);

    setWindowTitle(QGuiApplication::applicationDisplayName());
    setFixedSize(size());

    // done() closes the box with a separate code for each button; choix_deux_options() reads any
    // other code as no choice.
    connect(cxoption1, &QPushButton::clicked, this, [this] { done(resultat_option1); });
    connect(cxoption2, &QPushButton::clicked, this, [this] { done(resultat_option2); });
}

TOKoption::~TOKoption()
{
    if (OKoption == this)
        OKoption = nullptr;
    delete ui;
}

void TOKoption::showEvent(QShowEvent* event)
{
    if (!event->spontaneous()) {
        // A long caption takes a smaller font; it is not set back for a
        // later, shorter caption.
        for (QPushButton* b : {static_cast<QPushButton*>(cxoption1), static_cast<QPushButton*>(cxoption2)}) {
            if (b->text().size() > 35) {
                QFont f = b->font();
                f.setPointSize(12);
                b->setFont(f);
            }
        }
        centre_sur_fenetre_principale(this);
    }
    QDialog::showEvent(event);
}

int choix_deux_options(const QString& option1, const QString& option2)
{
    // Nobody can choose in an unattended run: the answer is "no choice".
    if (mode_tache_de_fond || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return 0;

    if (!OKoption)
        OKoption = new TOKoption();

    // A choice asked for while the shared box is already up gets a box of
    // its own.
    TOKoption* fenetre = OKoption;
    // Owns the extra box and deletes it when the function returns; the shared box is not owned
    // here and stays for the next call.
    std::unique_ptr<TOKoption> autre;
    if (fenetre->isVisible()) {
        autre = std::make_unique<TOKoption>();
        fenetre = autre.get();
    }
    fenetre->cxoption1->setText(option1);
    fenetre->cxoption2->setText(option2);
    switch (fenetre->exec()) {
    case TOKoption::resultat_option1:
        return 1;
    case TOKoption::resultat_option2:
        return 2;
    default:
        return 0;
    }
}

bool question_oui_non(const QString& question, bool sans_reponse)
{
    if (mode_tache_de_fond || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return sans_reponse;
    if (!OKoption)
        OKoption = new TOKoption();
    const QString avant = OKoption->libelle->text();
    OKoption->libelle->setText(texte_affiche(question));
    const int choix = choix_deux_options(QStringLiteral("Oui"), QStringLiteral("Non"));
    // The pointer is checked again because exec() runs an event loop in which the box may be
    // destroyed, and its destructor then clears OKoption.
    if (OKoption)
        OKoption->libelle->setText(avant);
    // Only the first button means yes. A box left without a choice gives false, not sans_reponse.
    return choix == 1;
}

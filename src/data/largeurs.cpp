// Widths that follow the font in use: layout widths scaled to the font,
// grid columns fitted to what they show, buttons as wide as their caption,
// captions wrapped inside their button.
#include "largeurs.h"

#include <QAbstractItemDelegate>
#include <QAbstractItemModel>
#include <QEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QPointer>
#include <QResizeEvent>
#include <QRegularExpression>
#include <QStyleOptionButton>
#include <QStyleOptionToolButton>
#include <QStyleOptionViewItem>
#include <QStylePainter>
#include <QTableView>
#include <QTimer>

#include <algorithm>

namespace {

// The average character of the layouts' font (8-point Tahoma at 96 DPI).
constexpr double caractere_mise_en_page = 6.0;

// Both wrapped buttons draw with these flags. TextShowMnemonic turns "&" into an underline, so
// painting takes the raw text, while measuring goes through legende_dessinee.
constexpr int drapeaux_legende = Qt::AlignCenter | Qt::TextWordWrap | Qt::TextShowMnemonic;

// The longest word as the wrapping lays it out (every word on a line).
int mot_le_plus_large(const QFontMetrics& fm, const QString& texte)
{
    int l = 0;
    // The larger of the advance and the bounding box is kept, as glyphs may reach beyond their
    // advance. A text without words gives 0.
    for (const QString& mot : texte.split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts))
        l = std::max({l, fm.horizontalAdvance(mot), fm.boundingRect(QRect(0, 0, 100000, 100000), Qt::AlignCenter, mot).width()});
    return l;
}

int ligne_la_plus_large(const QFontMetrics& fm, const QString& texte)
{
    int l = 0;
    // Only explicit line breaks split the text here, as nothing is wrapped: the result is the
    // width the caption needs when it is left on its own lines.
    for (const QString& ligne : texte.split(QLatin1Char('\n')))
        l = std::max(l, fm.horizontalAdvance(ligne));
    return l;
}

// The widths a grid's columns need, kept between two readings of its rows,
// and their spreading over the grid's width at each resize.
class suivi_colonnes : public QObject
{
public:
    // The grid is the QObject parent, so it owns this object and deletes it. The signals are those
    // of the models set at this moment, so the grid needs its model before the call.
    suivi_colonnes(QTableView* grille, std::function<int(int)> largeur, std::function<bool(int)> extensible,
                   const QTableView* pied)
        : QObject(grille), grille_(grille), largeur_(std::move(largeur)), extensible_(std::move(extensible)), pied_(pied)
    {
        // Rows changed one by one (a long job walking the rows) are read
        // again together, once the changes pause.
        relecture_.setSingleShot(true);
        // Each start() restarts the 150 ms, so a hundred changes 10 ms apart lead to one reading,
        // 150 ms after the last of them.
        relecture_.setInterval(150);
        connect(&relecture_, &QTimer::timeout, this, [this] { relit(); });
        if (QAbstractItemModel* m = grille->model()) {
            // A reset or a new layout is a single event for the whole model, so it is read at
            // once, without the timer.
            connect(m, &QAbstractItemModel::modelReset, this, [this] { relit(); });
            connect(m, &QAbstractItemModel::layoutChanged, this, [this] { relit(); });
            connect(m, &QAbstractItemModel::rowsInserted, &relecture_, qOverload<>(&QTimer::start));
            connect(m, &QAbstractItemModel::rowsRemoved, &relecture_, qOverload<>(&QTimer::start));
            connect(m, &QAbstractItemModel::dataChanged, &relecture_, qOverload<>(&QTimer::start));
        }
        if (pied && pied->model())
            connect(pied->model(), &QAbstractItemModel::dataChanged, &relecture_, qOverload<>(&QTimer::start));
        // The viewport is watched and not the grid, because its width is the one to fill and it
        // also changes when a vertical scroll bar comes or goes.
        grille->viewport()->installEventFilter(this);
    }

    void relit()
    {
        // Emptying the cache is what makes repartit measure again: its size no longer matches the
        // column count.
        besoins_.clear();
        repartit();
    }

    void repartit()
    {
        QAbstractItemModel* m = grille_->model();
        if (!m)
            return;
        // Measuring goes through the rows, so it is done only after relit or when the number of
        // columns changed; a plain resize reuses the cached needs.
        if (besoins_.size() != m->columnCount()) {
            besoins_.fill(0, m->columnCount());
            for (int c = 0; c < m->columnCount(); ++c) {
                // A hidden column keeps a need of 0, so one shown later has to be followed by a
                // new reading to get its width.
                if (!grille_->isColumnHidden(c))
                    besoins_[c] = largeur_colonne(grille_, c, largeur_ ? largeur_(c) : 0, pied_);
            }
        }
        // The spreading works on a copy, so the cached needs never include width handed out for an
        // earlier grid size.
        QVector<int> l = besoins_;
        int total = 0, total_extensible = 0, derniere = -1;
        for (int c = 0; c < l.size(); ++c) {
            if (grille_->isColumnHidden(c))
                continue;
            total += l.at(c);
            if (extensible_ && extensible_(c)) {
                total_extensible += l.at(c);
                derniere = c;
            }
        }
        const int reste = grille_->viewport()->width() - total;
        // Extra width goes to the stretchable columns in proportion to their needs. For needs of
        // 100 (fixed), 50 and 100 in a viewport of 350, 100 are left: the second gets 100 * 50 /
        // 150 = 33 and the last the other 67, so 83 and 167. When nothing is left, the columns
        // keep their needs and the grid scrolls.
        if (reste > 0 && total_extensible > 0) {
            int donne = 0;
            for (int c = 0; c < l.size(); ++c) {
                if (grille_->isColumnHidden(c) || !extensible_(c) || c == derniere)
                    continue;
                const int part = int(qint64(reste) * l.at(c) / total_extensible);
                l[c] += part;
                donne += part;
            }
            // The last visible stretchable column takes the remainder, so the pixels lost by the
            // integer divisions are not left as a gap at the right.
            l[derniere] += reste - donne;
        }
        for (int c = 0; c < l.size(); ++c) {
            // Columns already at their width are left alone, which spares the grid a needless
            // resize and its signals.
            if (!grille_->isColumnHidden(c) && grille_->columnWidth(c) != l.at(c))
                grille_->setColumnWidth(c, l.at(c));
        }
    }

protected:
    bool eventFilter(QObject*, QEvent* event) override
    {
        // Showing measures everything again, while resizing only spreads the known needs. The
        // false below lets the viewport handle the event as usual.
        if (event->type() == QEvent::Show)
            relit();
        else if (event->type() == QEvent::Resize)
            repartit();
        return false;
    }

private:
    QTableView* grille_;
    std::function<int(int)> largeur_;
    std::function<bool(int)> extensible_;
    // The footer is not owned and may go before the grid, so it is held by a pointer that becomes
    // null; the grid itself is the parent and outlives this object's work.
    QPointer<const QTableView> pied_;
    QVector<int> besoins_;
    QTimer relecture_;
};

// The margins a push button leaves around its caption.
int marge_bouton(const QWidget* b)
{
    const QStyle* s = b->style();
    return s->pixelMetric(QStyle::PM_ButtonMargin, nullptr, b) + s->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, b);
}

// The width a header section needs for its caption: on one line, or, when
// the header wraps its captions, the narrowest width at which the wrapped
// caption holds in the header's height.
int largeur_titre(const QHeaderView* entete, int colonne)
{
    // The one-line width is also the fallback: it is returned when the header does not wrap, has
    // no model, or is too low for the wrapped caption even at the widest width tried.
    const int un_trait = entete->sectionSizeHint(colonne);
    if (!(entete->defaultAlignment() & Qt::TextWordWrap) || !entete->model())
        return un_trait;
    const QString titre = entete->model()->headerData(colonne, entete->orientation(), Qt::DisplayRole).toString();
    const int marge = 2 * entete->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, entete);
    const QFontMetrics fm(entete->font());
    const int hauteur = entete->height() - marge;
    const auto tient = [&](int l) {
        return fm.boundingRect(QRect(0, 0, l - marge, 100000), Qt::AlignCenter | Qt::TextWordWrap, titre).height() <= hauteur;
    };
    int bas = mot_le_plus_large(fm, titre) + marge, haut = std::max(bas, un_trait);
    if (!tient(haut))
        return un_trait;
    // Halves the interval and keeps haut at a width that fits. From 40 to 100, 70 is tried first;
    // if it fits, 55 comes next, and if that fails the search goes on from 56. It relies on a
    // caption never getting taller as it gets wider.
    while (bas < haut) {
        const int milieu = (bas + haut) / 2;
        if (tient(milieu))
            haut = milieu;
        else
            bas = milieu + 1;
    }
    return std::max(haut, mot_le_plus_large(fm, titre) + marge);
}

} // namespace

int largeur_a_la_police(int largeur, const QFontMetrics& fm)
{
    // A width of 0 or less means that the layout asks for none, and the contents alone then
    // decide.
    if (largeur <= 0)
        return 0;
    // A layout width of 60 with an average character of 7 pixels gives 60 * 7 / 6 = 70. A positive
    // width never rounds down to 0, which would read as "none".
    return std::max(1, int(std::lround(largeur * fm.averageCharWidth() / caractere_mise_en_page)));
}

int largeur_colonne(const QTableView* grille, int colonne, int largeur_mise_en_page, const QTableView* pied,
                    int lignes_max)
{
    // The scaled layout width is the floor; the caption, the grid's cells and the footer's cells
    // can only raise it.
    int besoin = largeur_a_la_police(largeur_mise_en_page, grille->fontMetrics());
    const QHeaderView* entete = grille->horizontalHeader();
    if (!entete->isHidden())
        besoin = std::max(besoin, largeur_titre(entete, colonne));
    const auto valeurs = [&](const QTableView* v) {
        QAbstractItemModel* m = v ? v->model() : nullptr;
        // A missing footer, a view without model and a footer with fewer columns than the grid add
        // nothing.
        if (!m || colonne >= m->columnCount())
            return;
        QStyleOptionViewItem o;
        o.initFrom(v);
        o.widget = v;
        o.font = v->font();
        o.fontMetrics = QFontMetrics(o.font);
        o.textElideMode = v->textElideMode();
        const int grille_ligne = v->showGrid() ? 1 : 0;
        // At most lignes_max rows are measured, which bounds the cost on a long table; a wider
        // value further down does not count.
        const int n = std::min(m->rowCount(), lignes_max);
        for (int r = 0; r < n; ++r) {
            const QModelIndex i = m->index(r, colonne);
            // The delegate is asked for the size because it knows how the value is shown,
            // formatting included; the grid line takes one more pixel of the section.
            if (QAbstractItemDelegate* d = v->itemDelegateForIndex(i))
                besoin = std::max(besoin, d->sizeHint(o, i).width() + grille_ligne);
        }
    };
    valeurs(grille);
    valeurs(pied);
    return besoin;
}

std::function<void()> suit_contenu_colonnes(QTableView* grille, const std::function<int(int)>& largeur_mise_en_page,
                                            const std::function<bool(int)>& extensible, const QTableView* pied)
{
    auto* s = new suivi_colonnes(grille, largeur_mise_en_page, extensible, pied);
    grille->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    s->repartit();
    // The returned function may be kept longer than the grid, which deletes the tracker with
    // itself; the guarded pointer is then null and the call does nothing.
    QPointer<suivi_colonnes> suivi = s;
    return [suivi] {
        if (suivi)
            suivi->relit();
    };
}

void boutons_a_leur_legende(QWidget* fenetre)
{
    for (QAbstractButton* b : fenetre->findChildren<QAbstractButton*>()) {
        if (!qobject_cast<QPushButton*>(b) && !qobject_cast<QToolButton*>(b))
            continue;
        if (qobject_cast<bouton_replie*>(b) || qobject_cast<bouton_ruban_replie*>(b))
            continue;  // their caption wraps
        // Buttons showing only an icon have no caption to protect and keep their size.
        if (legende_dessinee(b->text()).trimmed().isEmpty())
            continue;
        QSizePolicy p = b->sizePolicy();
        p.setHorizontalPolicy(QSizePolicy::Minimum);  // never below its size hint
        b->setSizePolicy(p);
        // A larger minimum set earlier is kept; this call can only raise it.
        b->setMinimumWidth(std::max(b->minimumWidth(), b->sizeHint().width()));
    }
}

QString legende_dessinee(const QString& texte)
{
    QString t = texte;
    // Doubled ampersands are set aside before the single ones are removed, then come back as one:
    // "A&&B &C" is drawn as "A&B C".
    t.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return t;
}

QSize taille_legende_repliee(const QFontMetrics& fm, const QString& texte, int largeur)
{
    const QString t = legende_dessinee(texte);
    // Below the width of its longest word a caption cannot wrap properly, so that width is the
    // least one used for the measure.
    const int l = std::max(largeur, mot_le_plus_large(fm, t));
    return fm.boundingRect(QRect(0, 0, l, 100000), Qt::AlignCenter | Qt::TextWordWrap, t).size();
}

// ---- bouton_replie ---------------------------------------------------------

bouton_replie::bouton_replie(QWidget* parent) : QPushButton(parent)
{
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Minimum);
}

QSize bouton_replie::minimumSizeHint() const
{
    const int marge = marge_bouton(this);
    const int largeur = mot_le_plus_large(fontMetrics(), legende_dessinee(text())) + 2 * marge;
    // The height is computed for the present width when that exceeds the minimum: a wider button
    // needs fewer lines.
    return QSize(largeur, hauteur_legende(std::max(largeur, width())));
}

QSize bouton_replie::sizeHint() const
{
    const int marge = marge_bouton(this);
    const int un_trait = ligne_la_plus_large(fontMetrics(), legende_dessinee(text())) + 2 * marge;
    // A wished width replaces the one-line width when it is set, but the longest word still has
    // the last say.
    const int largeur = std::max(minimumSizeHint().width(), largeur_souhaitee_ > 0 ? largeur_souhaitee_ : un_trait);
    return QSize(largeur, std::max({hauteur_souhaitee_, QPushButton::sizeHint().height(),
                                    hauteur_legende(std::max(largeur, width()))}));
}

void bouton_replie::retient_hauteur_legende()
{
    // Fixes the minimum height at the wished width, or at the hinted one without a wish, so it has
    // to be called again after a change of caption or font.
    setMinimumHeight(hauteur_legende(largeur_souhaitee_ > 0 ? largeur_souhaitee_ : sizeHint().width()));
}

int bouton_replie::hauteur_legende(int largeur) const
{
    const int marge = marge_bouton(this);
    // The margins come off the width before wrapping and go back onto the height: at width 100
    // with margins of 6, the caption wraps within 88 and 12 are added to its height.
    return taille_legende_repliee(fontMetrics(), text(), largeur - 2 * marge).height() + 2 * marge;
}

void bouton_replie::resizeEvent(QResizeEvent* event)
{
    QPushButton::resizeEvent(event);
    // The wrapped caption's height follows the width.
    if (event->oldSize().width() != width())
        updateGeometry();
}

void bouton_replie::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionButton o;
    initStyleOption(&o);
    // The style draws the button without its text, and the wrapped caption is drawn over it
    // afterwards; otherwise the caption would appear twice.
    o.text.clear();
    p.drawControl(QStyle::CE_PushButton, o);
    const int marge = marge_bouton(this);
    const QRect r = rect().adjusted(marge, marge, -marge, -marge);
    p.drawItemText(r, drapeaux_legende, palette(), isEnabled(), text(), QPalette::ButtonText);
}

// ---- bouton_ruban_replie ---------------------------------------------------

bouton_ruban_replie::bouton_ruban_replie(QWidget* parent) : QToolButton(parent)
{
    QSizePolicy p = sizePolicy();
    p.setHorizontalPolicy(QSizePolicy::Preferred);
    setSizePolicy(p);
}

QSize bouton_ruban_replie::minimumSizeHint() const
{
    const int marge = marge_bouton(this);
    const QString t = legende_dessinee(text());
    const int largeur = mot_le_plus_large(fontMetrics(), t) + 2 * marge;
    // The height is taken at the narrowest width, where the caption has the most lines, so it does
    // not depend on the present width and needs no new layout on resize.
    const int hauteur = taille_legende_repliee(fontMetrics(), text(), largeur - 2 * marge).height() + 2 * marge;
    return QSize(largeur, std::max(hauteur, minimumHeight()));
}

QSize bouton_ruban_replie::sizeHint() const
{
    const int marge = marge_bouton(this);
    const int un_trait = ligne_la_plus_large(fontMetrics(), legende_dessinee(text())) + 2 * marge;
    const QSize mini = minimumSizeHint();
    return QSize(std::max(mini.width(), un_trait), std::max(mini.height(), QToolButton::sizeHint().height()));
}

void bouton_ruban_replie::paintEvent(QPaintEvent*)
{
    QStylePainter p(this);
    QStyleOptionToolButton o;
    initStyleOption(&o);
    o.text.clear();
    p.drawComplexControl(QStyle::CC_ToolButton, o);
    const int marge = marge_bouton(this);
    QRect r = rect().adjusted(marge, marge, -marge, -marge);
    // A button with a menu gives up half the indicator's size at the bottom, which moves the
    // centred caption up, away from the arrow.
    if (o.features & QStyleOptionToolButton::HasMenu)
        r.adjust(0, 0, 0, -style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &o, this) / 2);
    p.drawItemText(r, drapeaux_legende, palette(), isEnabled(), text(), QPalette::ButtonText);
}

// Widths that follow the font in use, so that what a window shows at its
// starting size reads whole: the widths of the window layouts (given in
// pixels of the layouts' 8-point Tahoma at 96 DPI) scaled to the font the
// window really has, grid columns fitted to their header and values,
// buttons never narrower than their caption, and tiles whose caption wraps
// inside the tile.
#pragma once

#include <QPushButton>
#include <QString>
#include <QToolButton>

#include <functional>

class QFontMetrics;
class QTableView;
class QWidget;

// `largeur` pixels of the layouts' font, in the font of `fm` (never less
// than 1 for a positive width).
int largeur_a_la_police(int largeur, const QFontMetrics& fm);

// The width column `colonne` of `grille` needs to show its header and the
// values of its first `lignes_max` rows whole, as the grid draws them (the
// item delegate's own need, with the row's font; a header that wraps its
// captions, Qt::TextWordWrap in its default alignment, asks the narrowest
// width at which the caption holds in its height); at least the layout's
// width `largeur_mise_en_page` scaled to the grid's font (0: none). A
// `pied` grid (a footer row under the grid) adds its values.
int largeur_colonne(const QTableView* grille, int colonne, int largeur_mise_en_page = 0, const QTableView* pied = nullptr,
                    int lignes_max = 500);

// Every visible column of `grille` gets the width largeur_colonne gives it
// with the layout's width `largeur_mise_en_page(colonne)`, each time the
// grid is shown or resized or its rows change (the model must be set). When
// the columns then leave part of the grid's width unused, that part goes to
// the columns `extensible` accepts, in proportion to their widths; when they
// need more than the grid has, the grid scrolls sideways. A footer grid
// follows the widths (see lie_pied_grille) and its values count. Returns
// what fits the columns again at once (after a column is shown or hidden).
std::function<void()> suit_contenu_colonnes(QTableView* grille, const std::function<int(int)>& largeur_mise_en_page,
                                            const std::function<bool(int)>& extensible = {},
                                            const QTableView* pied = nullptr);

// Every push and tool button of `fenetre` that shows a caption is never made
// narrower than its caption needs: its minimum width is its size hint (the
// style's need for the caption and icon), kept when the caption changes.
void boutons_a_leur_legende(QWidget* fenetre);

// The caption of a button as it is drawn ("&&" is "&", a lone "&" marks
// the shortcut), and the size it takes wrapped at word boundaries inside
// `largeur` pixels of `fm` (its widest word when that is wider).
QString legende_dessinee(const QString& texte);
QSize taille_legende_repliee(const QFontMetrics& fm, const QString& texte, int largeur);

// A push button whose caption wraps at word boundaries inside its width
// (the tiles of the main window): narrower than its caption on one line,
// it shows it on several, centred, and asks the height they need. It is
// never narrower than its longest word.
class bouton_replie : public QPushButton
{
    Q_OBJECT
    // The height the layout asks when there is room (0: the caption's).
    Q_PROPERTY(int hauteur_souhaitee READ hauteur_souhaitee WRITE setHauteur_souhaitee)
public:
    // Narrower than its caption on one line when its row lacks room.
    explicit bouton_replie(QWidget* parent = nullptr);
    int hauteur_souhaitee() const { return hauteur_souhaitee_; }
    void setHauteur_souhaitee(int hauteur)
    {
        hauteur_souhaitee_ = hauteur;
        updateGeometry();
    }
    // The width the layout asks when there is room (0: the caption's).
    Q_PROPERTY(int largeur_souhaitee READ largeur_souhaitee WRITE setLargeur_souhaitee)
public:
    int largeur_souhaitee() const { return largeur_souhaitee_; }
    void setLargeur_souhaitee(int largeur)
    {
        largeur_souhaitee_ = largeur;
        updateGeometry();
    }
    // Its caption set: never lower than the caption wrapped at the wished
    // width, even in a window not laid out yet.
    void retient_hauteur_legende();
    // At least the longest word wide, and as high as the caption wrapped at
    // the button's width; wished at the wished size, or the caption's on one
    // line when it is wider.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int hauteur_legende(int largeur) const;
    int hauteur_souhaitee_ = 0;
    int largeur_souhaitee_ = 0;
};

// The same for a tool button with its caption under its icon (the ribbon of
// the main window).
class bouton_ruban_replie : public QToolButton
{
    Q_OBJECT
public:
    // Narrower than its caption on one line when the ribbon lacks room.
    explicit bouton_ruban_replie(QWidget* parent = nullptr);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

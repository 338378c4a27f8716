/*
 * Builds flat lists of page elements, each a character code with a pixel box, from three sources:
 * texts placed in millimetres, ready-made characters, or lines and words already read. Separators
 * are elements too: code 32 closes a word and 13 a line, and both take their box from the last
 * character. Placed texts are only collected at first; elements sorts them and lays them out. Each
 * route ends in numerote, once the order is final.
 */
#include "page_fixture.h"

#include "Utools_texte.h"
#include "fmocr_commun.h"

#include <QMap>

#include <algorithm>
#include <cmath>

namespace fixture_page {

// Rounds to the nearest pixel; 25.4 mm gives exactly dpi pixels.
int px(double mm)
{
    return int(std::lround(mm * dpi / 25.4));
}

// Positions and sizes are in millimetres. Returning the page lets calls be chained.
page_texte &page_texte::a(double y, double x, const QString &texte, double taille, double largeur)
{
    textes_ << texte_place{y, x, texte, taille, largeur};
    return *this;
}

// Each line reads "y,x:text" or "y,x,size:text"; "10,20:Total" puts Total at y 10, x 20 with size
// 2.5. Reading stops at the first bad line, and the texts placed before it stay on the page.
bool page_texte::depuis(const QStringList &lignes, QString *erreur)
{
    for (const QString &l : lignes) {
        // Only the first colon separates, so the text may hold others. A missing or leading colon
        // is refused.
        const qsizetype deux_points = l.indexOf(u':');
        bool ok = deux_points > 0;
        const QStringList nombres = l.left(deux_points).split(u',');
        ok = ok && (nombres.size() == 2 || nombres.size() == 3);
        double v[3] = {0, 0, 2.5};
        for (int i = 0; ok && i < nombres.size(); ++i)
            v[i] = nombres[i].trimmed().toDouble(&ok);
        if (!ok) {
            if (erreur)
                *erreur = QStringLiteral("ligne illisible : ") + l;
            return false;
        }
        // Drops a single space after the colon; further ones stay and shift the text to the right.
        QString texte = l.mid(deux_points + 1);
        if (texte.startsWith(u' '))
            texte.remove(0, 1);
        a(v[0], v[1], texte, v[2]);
    }
    return true;
}

// With y 10 and interligne 5 the lines land at 10, 15 and 20. An empty string yields no element
// but still takes up its row.
page_texte &page_texte::colonne(double y, double x, const QStringList &lignes, double interligne, double taille)
{
    for (const QString &l : lignes) {
        a(y, x, l, taille);
        y += interligne;
    }
    return *this;
}

namespace {

element_page element(int code, int x, int y, int w, int h)
{
    element_page e;
    e.Item = code;
    e.Qualite = 100;
    e.Xpixel = x;
    e.Ypixel = y;
    e.Xdim = w;
    e.Ydim = h;
    return e;
}

// ID_nbre is the index in the list, from 0, so this must run after the last insertion.
void numerote(QVector<element_page> &v, int id_batch, int id_page)
{
    for (int i = 0; i < v.size(); ++i) {
        v[i].ID_BATCH = id_batch;
        v[i].ID_PAGE = id_page;
        v[i].ID_nbre = i;
    }
}

}  // namespace

QVector<element_page> page_texte::elements(int id_batch, int id_page) const
{
    // Lines by y (top to bottom), texts of a line by x.
    QMap<qint64, QVector<texte_place>> lignes;
    // The key is y in whole thousandths of a millimetre, which avoids comparing doubles: 12.3 and
    // 12.3004 both give 12300 and share a line, 12.302 starts another.
    for (const texte_place &t : textes_)
        lignes[std::llround(t.y * 1000.0)] << t;
    QVector<element_page> v;
    for (auto it = lignes.begin(); it != lignes.end(); ++it) {
        QVector<texte_place> l = it.value();
        // Stable, so texts at the same x keep the order they were added in.
        std::stable_sort(l.begin(), l.end(), [](const texte_place &a, const texte_place &b) { return a.x < b.x; });
        int dernier_x = 0, dernier_y = 0, dernier_w = 0, dernier_h = 0;
        bool des_caracteres = false;
        for (const texte_place &t : l) {
            // Without a given width a character takes 0.6 of its size: 1.5 mm for 2.5.
            const double w = t.largeur > 0 ? t.largeur : t.taille * 0.6;
            const int y = px(t.y);
            const int h = std::max(1, px(t.taille));
            bool dans_mot = false;
            for (int i = 0; i < t.texte.size(); ++i) {
                const QChar c = t.texte.at(i);
                const int x = px(t.x + i * w);
                // The width is the gap between two rounded positions, so neighbouring boxes meet
                // exactly and rounding errors do not add up along the text.
                const int cw = std::max(1, px(t.x + (i + 1) * w) - x);
                // A run of spaces gives one element, and leading spaces give none, but each still
                // advances x through i.
                if (c == u' ') {
                    if (dans_mot)
                        v << element(32, dernier_x + dernier_w + 5, dernier_y, dernier_w, dernier_h);
                    dans_mot = false;
                    continue;
                }
                v << element(c.unicode(), x, y, cw, h);
                dernier_x = x;
                dernier_y = y;
                dernier_w = cw;
                dernier_h = h;
                dans_mot = true;
                des_caracteres = true;
            }
            // The last word is closed as well: "AB" alone on a line gives A, B, 32, 13.
            if (dans_mot)
                v << element(32, dernier_x + dernier_w + 5, dernier_y, dernier_w, dernier_h);
        }
        if (des_caracteres)
            v << element(13, dernier_x + dernier_w + 5, dernier_y, dernier_w, dernier_h);
    }
    numerote(v, id_batch, id_page);
    return v;
}

// Codes and boxes are taken as given; no separator is added, so the caller supplies them.
QVector<element_page> depuis_caracteres(const QVector<caractere> &c, int id_batch, int id_page)
{
    QVector<element_page> v;
    for (const caractere &k : c)
        v << element(k.code, k.x, k.y, k.largeur, k.hauteur);
    numerote(v, id_batch, id_page);
    return v;
}

QVector<element_page> depuis_lecture(const QVector<ligne_lue> &lignes, int id_batch, int id_page)
{
    QVector<element_page> v;
    auto code = [&v](int i) { return QString(QChar(char16_t(v[i].Item & 0xFFFF))); };
    for (const ligne_lue &l : lignes) {
        QString joint;
        for (const mot_lu &m : l.mots) {
            QString mot;
            for (const caractere_lu &c : m.caracteres)
                mot += c.texte;
            // The length test below counts what supprime_speciaux leaves of the whole line; under
            // three characters, the line yields nothing.
            joint += supprime_speciaux(mot);
        }
        if (joint.size() < 3)
            continue;
        bool fin_ligne = false;
        int gardes_ligne = 0;
        QRect derniere;
        for (const mot_lu &m : l.mots) {
            int gardes_mot = 0;
            const int n = int(m.caracteres.size());
            for (int ci = 0; ci < n; ++ci) {
                const int numitems = int(v.size());
                QString p1, p2, nx;
                // Every character adds one element, so inside a word the last element is the
                // previous character as already corrected. The numitems tests leave the first
                // characters of the page without this context.
                if (ci > 0 && numitems > 2)
                    p1 = code(numitems - 1);
                if (ci > 1 && numitems > 3)
                    p2 = code(numitems - 2);
                if (ci < n - 2)
                    nx = m.caracteres[ci + 1].texte;
                const caractere_lu &c = m.caracteres[ci];
                bool precedent_zero = false;
                const QString t = corrige_caractere_nsocr(c.texte, p1, p2, nx, precedent_zero);
                // Correcting one character can also turn the element before it into a '0'.
                if (precedent_zero && !v.isEmpty())
                    v.last().Item = '0';
                // A character corrected to nothing stays as a space with its own box; from a
                // longer result only the first UTF-16 unit is kept.
                int item = 32;
                if (!t.isEmpty()) {
                    item = t.at(0).unicode();
                    // Any of these line breaks becomes 13 and sets fin_ligne, so that no second 13
                    // is added at the end of the line.
                    if (item == 10 || item == 11 || item == 13) {
                        item = 13;
                        fin_ligne = true;
                    }
                }
                v << element(item, c.boite.x(), c.boite.y(), c.boite.width(), c.boite.height());
                derniere = c.boite;
                ++gardes_mot;
                ++gardes_ligne;
            }
            if (gardes_mot > 0)
                v << element(32, derniere.x() + derniere.width() + 5, derniere.y(), derniere.width(),
                             derniere.height());
        }
        if (!fin_ligne && gardes_ligne > 0)
            v << element(13, derniere.x() + derniere.width() + 5, derniere.y(), derniere.width(), derniere.height());
    }
    numerote(v, id_batch, id_page);
    return v;
}

}  // namespace fixture_page

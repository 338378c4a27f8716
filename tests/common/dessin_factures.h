// The drawing of the varied invoices: a page in millimetres on the 300-DPI
// A4 sheet, the usual blocks of a French invoice (seller, customer with its
// own identifier, table of articles, totals, legal footer) and the invoice
// models of each set, with what a reader finds on them.
#pragma once

#include "factures_variees.h"

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPen>

#include <cmath>
#include <functional>

namespace factures_variees {

inline const QString sans = QStringLiteral("DejaVu Sans");
inline const QString serif = QStringLiteral("DejaVu Serif");
inline const QString mono = QStringLiteral("DejaVu Sans Mono");

// An amount as French invoices print it: thousands blank, decimal comma.
inline QString fr(double v)
{
    QString t = QString::number(std::fabs(v), 'f', 2);
    t.replace(u'.', u',');
    for (qsizetype i = t.indexOf(u',') - 3; i > 0; i -= 3)
        t.insert(i, u' ');
    return v < 0 ? u'-' + t : t;
}

inline QString euros(double v)
{
    return fr(v) + QStringLiteral(" €");
}

// Drawing in millimetres on the 300-DPI page, text baselines at y.
struct page {
    QPainter &p;
    QString police = sans;
    double points = 10;

    QFont fonte(double pts, bool gras) const
    {
        QFont f(police);
        f.setPixelSize(qRound(pts * 300.0 / 72.0));
        f.setBold(gras);
        f.setStyleStrategy(QFont::NoFontMerging);
        return f;
    }
    static QPointF pt(double x, double y) { return QPointF(x * 300 / 25.4, y * 300 / 25.4); }
    void t(double x, double y, const QString &s, double pts = 0, bool gras = false)
    {
        p.setFont(fonte(pts > 0 ? pts : points, gras));
        p.drawText(pt(x, y), s);
    }
    // Text ending at x (amounts in columns).
    void d(double x, double y, const QString &s, double pts = 0, bool gras = false)
    {
        const QFont f = fonte(pts > 0 ? pts : points, gras);
        p.setFont(f);
        const double largeur = QFontMetricsF(f).horizontalAdvance(s);
        p.drawText(QPointF(x * 300 / 25.4 - largeur, y * 300 / 25.4), s);
    }
    void trait(double x1, double y1, double x2, double y2, double epaisseur = 4)
    {
        p.save();
        p.setPen(QPen(Qt::black, epaisseur));
        p.drawLine(pt(x1, y1), pt(x2, y2));
        p.restore();
    }
    void cadre(double x, double y, double l, double h)
    {
        p.save();
        p.setPen(QPen(Qt::black, 3));
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(pt(x, y), pt(x + l, y + h)));
        p.restore();
    }
    // A logo: a dark block with the initials in white, and a grey band.
    void logo(double x, double y, const QString &initiales)
    {
        p.save();
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(40, 60, 110));
        p.drawRoundedRect(QRectF(pt(x, y), pt(x + 24, y + 16)), 20, 20);
        p.setPen(Qt::white);
        p.setFont(fonte(18, true));
        p.drawText(QRectF(pt(x, y), pt(x + 24, y + 16)), Qt::AlignCenter, initiales);
        p.restore();
    }
    void bandeau(double y, double h)
    {
        p.fillRect(QRectF(pt(0, y), pt(210, y + h)), QColor(225, 225, 225));
    }
    // The seller at the top left: name, address lines.
    void vendeur(double y, const QString &nom, const QStringList &lignes, double pts_nom = 14)
    {
        t(15, y, nom, pts_nom, true);
        double yl = y + 6;
        for (const QString &l : lignes) {
            t(15, yl, l);
            yl += 5;
        }
    }
    // The customer at the right, in a frame, with its own identifier.
    void client(double y, const QString &libelle_siret, bool cadre_autour = true)
    {
        if (cadre_autour)
            cadre(112, y - 6, 85, 32);
        t(116, y, QStringLiteral("DEMO CONSEIL SAS"), 0, true);
        t(116, y + 6, QStringLiteral("4 place du Marché"));
        t(116, y + 11, QStringLiteral("21000 Dijon"));
        t(116, y + 17, libelle_siret);
    }
    // The table of articles: headings, rules, rows (designation, qty, unit
    // price, amount), amounts right-aligned.
    double tableau(double y, const QStringList &titres, const QVector<QStringList> &lignes)
    {
        const double x[] = {17, 128, 160, 195};
        trait(15, y - 6, 195, y - 6);
        for (int i = 0; i < 4 && i < titres.size(); ++i) {
            if (i == 0)
                t(x[0], y, titres[i], 0, true);
            else
                d(x[i], y, titres[i], 0, true);
        }
        trait(15, y + 3, 195, y + 3);
        double yl = y + 10;
        for (const QStringList &l : lignes) {
            t(x[0], yl, l.value(0));
            for (int i = 1; i < 4; ++i)
                d(x[i], yl, l.value(i));
            yl += points * 0.7;
        }
        trait(15, yl - 3, 195, yl - 3);
        return yl;
    }
    // The totals block, at the bottom right unless told: labels left,
    // amounts ending at `xmontants`.
    void totaux(double y, const QVector<QPair<QString, QString>> &lignes, double xlib = 120, double pas = 7,
                double xmontants = 195)
    {
        for (int i = 0; i < lignes.size(); ++i) {
            const bool dernier = i == lignes.size() - 1;
            t(xlib, y + i * pas, lignes[i].first, 0, dernier);
            d(xmontants, y + i * pas, lignes[i].second, 0, dernier);
        }
    }
    // The legal footer, small, centred lines.
    void pied(double y, const QStringList &lignes, double pts = 7.5)
    {
        for (int i = 0; i < lignes.size(); ++i) {
            const QFont f = fonte(pts, false);
            p.setFont(f);
            const double largeur = QFontMetricsF(f).horizontalAdvance(lignes[i]);
            p.drawText(QPointF(105 * 300 / 25.4 - largeur / 2, (y + i * 4) * 300 / 25.4), lignes[i]);
        }
    }
};

inline QStringList article(const QString &designation, double quantite, double prix)
{
    return {designation, QString::number(quantite).replace(u'.', u','), fr(prix), fr(quantite * prix)};
}

inline const QStringList titres_std = {QStringLiteral("Désignation"), QStringLiteral("Qté"), QStringLiteral("P.U. HT"),
                                QStringLiteral("Montant HT")};

struct modele {
    attendu a;
    QString police;
    double points;
    std::function<void(page &)> dessine;
};

// Customer identifier lines as printed in the customer block.
inline const QString client_siret = QStringLiteral("SIRET : 384 729 158 00012");
inline const QString client_siret_colle = QStringLiteral("Siret client : 38472915800012");

// The models of each set, in their file.
const QVector<modele> &modeles_variees();   // factures_variees.cpp
const QVector<modele> &modeles_mentions();  // factures_mentions.cpp: legal mentions, credit notes
const QVector<modele> &modeles_anglais();   // factures_anglais.cpp: English labels, totals in tables
const QVector<modele> &modeles_courantes(); // factures_courantes.cpp: everyday layouts drawn last

// A scanned copy of a model: same drawing, read from a page image turned,
// made 1-bit or grey with noise.
modele copie_scannee(const modele &m, scan variante, const QString &suffixe);

// Writes a one-page A4 PDF file from a drawing on the 300-DPI sheet: the
// drawing itself, or the page image a scanner gives of it (the noise drawn
// from the name, the same on every run).
bool ecrit_dessin_pdf(const std::function<void(QPainter &)> &dessin, scan variante, const QString &nom,
                      const QString &chemin);

}  // namespace factures_variees

/*
 * Draws small invoices with known article lines as one-page A4 PDF files and gives the column
 * boundaries that fit them. The data come from factures(), ecrit_pdf() lays them out through a
 * helper that turns millimetres into pixels, and debuts_modele() derives the boundaries from the
 * same x positions. Drawing and boundaries have to move together: an offset changed in one but not
 * in the other can put a separator through printed text.
 */
#include "factures_corps.h"

#include <QFont>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>

namespace factures_corps {

namespace {

// Borrows the painter, which must outlive it and be active on a 300 DPI device, since that
// resolution is written into each conversion. Vertical positions are baselines.
struct dessin {
    QPainter &p;
    void texte(double x, double y, const QString &t, double points = 10, bool gras = false)
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(qRound(points * 300.0 / 72.0));
        f.setBold(gras);
        f.setStyleStrategy(QFont::NoFontMerging);
        p.setFont(f);
        p.drawText(QPointF(x * 300 / 25.4, y * 300 / 25.4), t);
    }
    // A number right-aligned on `droite` mm.
    void nombre(double droite, double y, const QString &t, double points = 10)
    {
        QFont f(QStringLiteral("DejaVu Sans"));
        f.setPixelSize(qRound(points * 300.0 / 72.0));
        f.setStyleStrategy(QFont::NoFontMerging);
        p.setFont(f);
        // The font is sized in pixels, so this width is in pixels too and can be subtracted from
        // the converted right edge.
        const double largeur = QFontMetricsF(f).horizontalAdvance(t);
        p.drawText(QPointF(droite * 300 / 25.4 - largeur, y * 300 / 25.4), t);
    }
};

ligne l(const char *ref, const char *des, const char *q, const char *pu, const char *mt, double ql, double pl,
        double ml)
{
    return ligne{QString::fromUtf8(ref), QString::fromUtf8(des), QString::fromUtf8(q), QString::fromUtf8(pu),
                 QString::fromUtf8(mt),  ql, pl, ml};
}

}  // namespace

QVector<facture> factures()
{
    facture a;
    a.nom = QStringLiteral("corps_modele");
    a.numero = QStringLiteral("FA24117");
    a.date = QStringLiteral("12/03/2024");
    a.lignes = {l("A1001", "VIS INOX 4X40", "12,00", "0,35", "4,20", 12, 0.35, 4.2),
                l("B2040", "CHEVILLE NYLON 8MM", "10,00", "0,45", "4,50", 10, 0.45, 4.5),
                l("C3300", "FORET BETON 6MM", "2,00", "3,90", "7,80", 2, 3.9, 7.8),
                l("D4410", "MARTEAU MENUISIER", "1,00", "18,50", "18,50", 1, 18.5, 18.5)};
    // Starting from a copy keeps the column positions, so boundaries taught on one invoice fit the
    // other.
    facture b = a;
    b.nom = QStringLiteral("corps_suivante");
    b.numero = QStringLiteral("FA24168");
    b.date = QStringLiteral("26/03/2024");
    b.lignes = {l("E5120", "PINCE COUPANTE", "4,00", "7,25", "29,00", 4, 7.25, 29),
                l("F6001", "SCIE EGOINE", "3,00", "2,00", "5,00", 3, 2, 6),
                l("G7215", "METRE RUBAN 5M", "6,00", "4,10", "24,60", 6, 4.1, 24.6)};
    return {a, b};
}

QVector<int> debuts_modele(const facture &f)
{
    // Separators in the gaps between the columns, from the references' edge.
    const double l = f.x_ref;
    // With the default positions this gives 0, 22, 85, 109 and 143. Quantities end at x_qte, so
    // their separator stands 12 mm before it to leave room for the digits.
    return {0, int(std::lround(f.x_des - 3 - l)), int(std::lround(f.x_qte - 12 - l)),
            int(std::lround(f.x_pu - 8 - l)), int(std::lround(f.x_mt - 5 - l))};
}

bool ecrit_pdf(const facture &f, const QString &chemin)
{
    QPdfWriter w(chemin);
    w.setPageSize(QPageSize(QPageSize::A4));
    // Without margins the painter's origin is the corner of the sheet, which the positions in
    // millimetres assume.
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(300);
    QPainter p;
    if (!p.begin(&w))
        return false;
    p.setPen(Qt::black);
    dessin d{p};
    d.texte(20, 25, nom_fournisseur, 16, true);
    d.texte(20, 32, QStringLiteral("14 rue des Forges 69003 Lyon"));
    d.texte(20, 38, QStringLiteral("SIRET 732 829 320 00074"));
    d.texte(130, 55, QStringLiteral("FACTURE N° ") + f.numero, 12, true);
    d.texte(130, 62, QStringLiteral("Date : ") + f.date);
    d.texte(130, 75, QStringLiteral("Client : BATIMENT MARTIN"));
    const double yt = 100;
    // The body in 8 points: its characters lie less than 2 mm apart, so
    // that only the gaps between the columns are blank lanes.
    const double pt = 8;
    d.texte(f.x_ref, yt, QStringLiteral("REFERENCE"), pt);
    d.texte(f.x_des, yt, QStringLiteral("DESIGNATION"), pt);
    d.texte(f.x_qte - 7, yt, QStringLiteral("QTE"), pt);
    d.texte(f.x_pu - 2, yt, QStringLiteral("PU NET HT"), pt);
    d.texte(f.x_mt, yt, QStringLiteral("MONTANT HT"), pt);
    double y = yt + 9;
    double total = 0;
    for (const ligne &x : f.lignes) {
        d.texte(f.x_ref, y, x.reference, pt);
        d.texte(f.x_des, y, x.designation, pt);
        d.nombre(f.x_qte, y, x.qte, pt);
        d.nombre(f.x_pu + 14, y, x.punet, pt);
        d.nombre(f.x_mt + 20, y, x.montant, pt);
        // Adds the repaired amount, not the printed one: the second invoice totals 29 + 6 + 24.60
        // = 59.60 although one line shows 5,00.
        total += x.montant_lu;
        y += 7;
    }
    const QString ht = QString::number(total, 'f', 2).replace(u'.', u',');
    // The total times 20 is 20 % of it in cents, rounded before the division: 59.60 gives 1192, so
    // 11,92, and a TTC of 71,52.
    const QString tva = QString::number(std::round(total * 20) / 100, 'f', 2).replace(u'.', u',');
    const QString ttc =
        QString::number(total + std::round(total * 20) / 100, 'f', 2).replace(u'.', u',');
    d.texte(130, 215, QStringLiteral("TOTAL HT"));
    d.nombre(188, 215, ht);
    d.texte(130, 222, QStringLiteral("TVA 20 %"));
    d.nombre(188, 222, tva);
    d.texte(130, 229, QStringLiteral("TOTAL TTC"));
    d.nombre(188, 229, ttc);
    d.texte(20, 270, QStringLiteral("Paiement à 30 jours. Pénalités de retard au taux légal."), 8);
    return p.end();
}

}  // namespace factures_corps

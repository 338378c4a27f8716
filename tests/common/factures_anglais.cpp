// English-labelled invoices and invoices whose totals stand in a table:
// English labels ("Invoice No.", "Subtotal", "Amount due"), amounts written
// "2,350.00", dates written month first, ISO or with a month name; totals
// under column headers, per VAT rate, on the TOTAL row of the articles, and
// labels that say the base in words.
#include "dessin_factures.h"

#include <QLocale>

namespace factures_variees {

namespace {

// Amounts as English software prints them: comma for the thousands, point
// for the decimals.
QString en(double v)
{
    // The English (United States) locale groups thousands by default, so 2350 prints as
    // "2,350.00", 19.8 as "19.80" and 0 as "0.00". Naming the locale here keeps the text the same
    // whatever the system's regional settings are.
    return QLocale(QLocale::English, QLocale::UnitedStates).toString(v, 'f', 2);
}

// A sheet drawn in millimetres at 300 DPI; y is the text's baseline.
struct feuille {
    // Only a reference is kept, so the painter must outlive the sheet. Text calls leave their font
    // set on it, while `trait` and `cadre` put back the pen and the brush they change.
    QPainter &p;
    QString police;
    // Body size in points. It is used by any text drawn with `pts` at 0, and it also sets the row
    // height in `articles`, so raising it makes the table taller and moves down the totals placed
    // from its returned baseline.
    double points;

    // A size of zero or less means the sheet's own `points`, which lets callers skip the size and
    // still pass the bold flag after it.
    QFont fonte(double pts, bool gras) const
    {
        QFont f(police);
        // The size is set in pixels because a size in points would depend on the resolution of the
        // paint device. At 300 DPI, 10 points give 10 * 300 / 72 = 41.67, rounded to 42 pixels.
        f.setPixelSize(qRound((pts > 0 ? pts : points) * 300.0 / 72.0));
        f.setBold(gras);
        // Qt will not borrow a missing character from another font, so the chosen family itself
        // has to hold the accents and the "€" used in the texts below.
        f.setStyleStrategy(QFont::NoFontMerging);
        return f;
    }
    // An inch of 25.4 mm becomes 300 pixels, so the 105 mm used as the page centre in `pied`
    // becomes about 1240. The result is only right if the painter's coordinates are plain pixels
    // at 300 DPI.
    static double px(double mm) { return mm * 300.0 / 25.4; }
    // Text from x; `droite` ends it at x.
    void g(double x, double y, const QString &s, double pts = 0, bool gras = false, bool droite = false)
    {
        const QFont f = fonte(pts, gras);
        p.setFont(f);
        // The width is measured with the very font that draws the text, bold included, so
        // right-aligned amounts end exactly at x. It is already in pixels, which is why it is
        // subtracted after `px` has converted the millimetres.
        const double decale = droite ? QFontMetricsF(f).horizontalAdvance(s) : 0;
        p.drawText(QPointF(px(x) - decale, px(y)), s);
    }
    // Same as `g` with the end of the text at x. Amount columns use it, so their decimals line up
    // whatever the number of digits.
    void d(double x, double y, const QString &s, double pts = 0, bool gras = false) { g(x, y, s, pts, gras, true); }
    void trait(double x1, double y1, double x2, double y2)
    {
        // Text is drawn with the painter's current pen, so the line's own pen must not stay set
        // after the call. The width of 4 is in pixels, about a third of a millimetre.
        p.save();
        p.setPen(QPen(Qt::black, 4));
        p.drawLine(QPointF(px(x1), px(y1)), QPointF(px(x2), px(y2)));
        p.restore();
    }
    // Here y is the top edge and not a baseline, so a frame around text has to start a few
    // millimetres above the first line, as `client_fr` does with y - 6. The width `l` and the
    // height `h` are in millimetres.
    void cadre(double x, double y, double l, double h)
    {
        p.save();
        p.setPen(QPen(Qt::black, 3));
        // Without a brush the inside stays untouched, so a frame can be drawn before or after the
        // text it surrounds.
        p.setBrush(Qt::NoBrush);
        p.drawRect(QRectF(QPointF(px(x), px(y)), QPointF(px(x + l), px(y + h))));
        p.restore();
    }
    void lignes(double x, double y, const QStringList &l, double pas = 5, double pts = 0)
    {
        // An empty string draws nothing but still takes its step of `pas` millimetres.
        // "tab_libelles_seuls" relies on this to leave room for amounts between its labels.
        for (int i = 0; i < l.size(); ++i)
            g(x, y + i * pas, l[i], pts);
    }
    // The customer, the dossier's own company, in English or in French.
    void client_en(double x, double y)
    {
        // The heading sits at y and the four lines follow at y + 6, 11, 16 and 21. Anything placed
        // below the customer must start lower than y + 21.
        g(x, y, QStringLiteral("Bill to:"), 0, true);
        lignes(x, y + 6, {QStringLiteral("DEMO CONSEIL SAS"), QStringLiteral("4 place du Marché"),
                          QStringLiteral("21000 Dijon, France"), QStringLiteral("VAT No. FR 06 384729158")});
    }
    void client_fr(double x, double y)
    {
        // With x = 116 and y = 50 the frame runs from 112 to 197 mm across and from 44 to 76 mm
        // down. The SIRET printed in it belongs to the customer, so it is a second 14-digit number
        // on the sheet that must not be taken for the seller's.
        cadre(x - 4, y - 6, 85, 32);
        g(x, y, QStringLiteral("DEMO CONSEIL SAS"), 0, true);
        lignes(x, y + 6, {QStringLiteral("4 place du Marché"), QStringLiteral("21000 Dijon"),
                          QStringLiteral("SIRET : 384 729 158 00012")});
    }
    // The seller at the top left, the customer framed at the right, the
    // number and the date of a French invoice.
    void entete_fr(const QString &nom, const QStringList &adresse, const QString &numero, const QString &date,
                   double pts_numero = 14)
    {
        // All positions are fixed: three address lines end at 37 mm, the customer's frame at 76,
        // and the number and date follow at 88 and 95. The models that use this header start their
        // articles at 112, which puts the table's top rule at 106, clear of the date.
        g(15, 20, nom, 14, true);
        lignes(15, 27, adresse);
        client_fr(116, 50);
        g(15, 88, numero, pts_numero, true);
        g(15, 95, date);
    }
    // A table of articles: the first column from the left, the others
    // ending at their x; returns the baseline under the last row.
    double articles(double y, const QStringList &titres, const QVector<QStringList> &rangs,
                    const QVector<double> &xs = {120, 155, 195})
    {
        trait(15, y - 6, 195, y - 6);
        // `value(0)` gives an empty string for an empty list, where `titres[0]` would read out of
        // range. The rows below read their first cell the same way.
        g(17, y, titres.value(0), 0, true);
        // Column i ends at `xs[i - 1]`, since the first column has no entry in `xs`. A heading or
        // cell beyond the last x is left out without any error, so a table of five columns must
        // pass four positions instead of the default three.
        for (int i = 1; i < titres.size() && i - 1 < xs.size(); ++i)
            d(xs[i - 1], y, titres[i], 0, true);
        trait(15, y + 3, 195, y + 3);
        double yl = y + 10;
        for (const QStringList &r : rangs) {
            g(17, yl, r.value(0));
            for (int i = 1; i < r.size() && i - 1 < xs.size(); ++i)
                d(xs[i - 1], yl, r[i]);
            // The row height follows the text size: 7.5 mm at 10 points, 6 mm at 8 points and 9 mm
            // at 12 points.
            yl += points * 0.75;
        }
        // After the loop `yl` is already one row too low, so the closing rule goes back up by 4
        // mm. At 10 points it lies 3.5 mm under the last row's baseline.
        trait(15, yl - 4, 195, yl - 4);
        // Callers place their totals from this value. With y = 125, two rows and 10 points, the
        // rows fall at 135 and 142.5 and the result is 150, so a block at `y + 12` starts at 162.
        return yl;
    }
    // Labels at xl, amounts ending at xm, one pair a row.
    void bloc(double y, const QVector<QPair<QString, QString>> &l, double xl = 120, double xm = 195, double pas = 7)
    {
        for (int i = 0; i < l.size(); ++i) {
            // The last pair is set in bold, whatever its label says. An empty list draws nothing.
            const bool dernier = i == l.size() - 1;
            g(xl, y + i * pas, l[i].first, 0, dernier);
            d(xm, y + i * pas, l[i].second, 0, dernier);
        }
    }
    // A row of headers and the row of their values under them, each ending
    // at its x; with `grille`, framed.
    void tableau_totaux(double y, const QStringList &titres, const QVector<QStringList> &valeurs,
                        const QVector<double> &xs, bool grille = false, double pas = 7)
    {
        // Headings and cells index `xs` directly, without the bound check made in `articles`, so
        // `xs` needs at least as many entries as the longest row.
        for (int i = 0; i < titres.size(); ++i)
            d(xs[i], y, titres[i], 0, true);
        // Row r sits `r + 1` steps under the headings, the first one directly below them. A cell
        // has no label on its own line and can only be tied to its heading by its position across
        // the page.
        for (int r = 0; r < valeurs.size(); ++r)
            for (int i = 0; i < valeurs[r].size(); ++i)
                d(xs[i], y + (r + 1) * pas, valeurs[r][i]);
        // The grid is three horizontal rules, above the headings, under them and under the last
        // row, with no vertical lines to separate the columns.
        if (grille) {
            // The 6 mm above and 3 mm below leave room for the text around its baselines. With one
            // row and a step of 7, the grid runs from y - 6 to y + 10.
            const double haut = y - 6, bas = y + valeurs.size() * pas + 3;
            // The positions in `xs` are right edges, so the rule has to start well to the left of
            // the first one to cover that column's text. With a first x of 70 it starts at 28 mm.
            trait(xs.first() - 42, haut, xs.last() + 2, haut);
            trait(xs.first() - 42, y + 3, xs.last() + 2, y + 3);
            trait(xs.first() - 42, bas, xs.last() + 2, bas);
        }
    }
    void pied(double y, const QStringList &l, double pts = 7.5)
    {
        const QFont f = fonte(pts, false);
        p.setFont(f);
        for (int i = 0; i < l.size(); ++i) {
            // Half of each line's own width is taken off the middle of the page, 105 mm on a sheet
            // 210 mm wide, so lines of different lengths are each centred.
            const double largeur = QFontMetricsF(f).horizontalAdvance(l[i]);
            p.drawText(QPointF(px(105) - largeur / 2, px(y + i * 4)), l[i]);
        }
    }
};

// Builds the four cells in the order of `titres_en`. The quantity prints without padding, 2 as
// "2", and the amount comes from the unrounded unit price: 3000 words at 0.15 give "450.00". The
// totals are typed by hand in each model, so changing a quantity or a price here means changing
// them and the expected values too.
QStringList ligne_en(const QString &designation, double q, double pu)
{
    return {designation, QString::number(q), en(pu), en(q * pu)};
}

QStringList ligne_fr(const QString &designation, double q, double pu)
{
    // `QString::number` writes a decimal point whatever the locale, hence the replacement by a
    // comma. Whole quantities hold no point and stay as they are.
    return {designation, QString::number(q).replace(u'.', u','), fr(pu), fr(q * pu)};
}

// Four headings for the four cells of `ligne_en`; the last three match the default positions of
// `articles`. Adding a column means changing all three together.
const QStringList titres_en = {QStringLiteral("Description"), QStringLiteral("Qty"), QStringLiteral("Unit price"),
                               QStringLiteral("Amount")};
const QStringList titres_fr = {QStringLiteral("Désignation"), QStringLiteral("Qté"), QStringLiteral("P.U. HT"),
                               QStringLiteral("Montant HT")};

// A model drawn on the sheet above.
struct modele_feuille {
    // What should be read from the sheet. The initialisers give, in order, the model's name, the
    // seller's SIRET or an empty string when none is printed, the invoice number, the date, then
    // the amount before tax, the tax and the total. The number is given as digits only and the
    // date day first, even where the sheet prints them otherwise.
    attendu a;
    QString police;
    double points;
    // Draws the whole sheet. It receives a `feuille` already set up with the font and the size, so
    // a model only places its content.
    std::function<void(feuille &)> dessine;
};

const QVector<modele_feuille> &modeles_feuille()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid. In every entry the amounts drawn and the expected ones are separate literals and have
    // to be kept in agreement.
    static const QVector<modele_feuille> m = {
        // --- English labels ---------------------------------------------
        {{"en_classique", "", "10482", "14/03/2024", 2350.0, 470.0, 2820.0}, sans, 10,
         [](feuille &f) {
             f.g(15, 20, QStringLiteral("NORTHWIND CONSULTING LTD"), 14, true);
             f.lignes(15, 27, {QStringLiteral("22 Bishopsgate"), QStringLiteral("London EC2N 4BQ"),
                               QStringLiteral("VAT Reg. No. GB 927 4410 83")});
             f.g(140, 22, QStringLiteral("INVOICE"), 20, true);
             f.client_en(120, 50);
             // The due date is a second date on the sheet and must not be taken for the invoice's.
             // Day 14 cannot be a month, so the order day then month is certain here.
             f.lignes(15, 90, {QStringLiteral("Invoice No. 10482"), QStringLiteral("Invoice Date: 14/03/2024"),
                               QStringLiteral("Due Date: 13/04/2024")}, 6);
             const double y = f.articles(125, titres_en,
                                         {ligne_en(QStringLiteral("Strategy workshop (days)"), 2, 950),
                                          ligne_en(QStringLiteral("Travel expenses"), 1, 450)});
             // The currency stands before the figure on the total only, so the amount does not
             // begin its text. The articles add up to 2 * 950 + 450 = 2350, and 20% of that is
             // 470.
             f.bloc(y + 12, {{QStringLiteral("Subtotal"), en(2350)},
                             {QStringLiteral("VAT 20%"), en(470)},
                             {QStringLiteral("Total"), QStringLiteral("EUR ") + en(2820)}});
             f.pied(280, {QStringLiteral("Northwind Consulting Ltd - Registered in England No. 08812345")});
         }},
        {{"en_date_us", "", "20931", "10/04/2024", 1200.0, 0.0, 1200.0}, serif, 10,
         [](feuille &f) {
             f.g(15, 20, QStringLiteral("Blue Ridge Software Inc."), 15, true);
             f.lignes(15, 27, {QStringLiteral("1200 Congress Avenue"), QStringLiteral("Austin, TX 78701, USA")});
             f.client_en(120, 45);
             f.g(15, 80, QStringLiteral("INVOICE"), 18, true);
             // 04/10 is expected as 10 April. Taken alone it could be read either way; the due
             // date settles it, because 25 in second place cannot be a month. Keep a day above 12
             // there or the sheet loses that proof.
             f.lignes(15, 90, {QStringLiteral("Invoice number: 20931"), QStringLiteral("Invoice Date: 04/10/2024"),
                               QStringLiteral("Due Date: 04/25/2024")}, 6);
             const double y = f.articles(120, titres_en,
                                         {ligne_en(QStringLiteral("Annual licence, 10 seats"), 10, 120)});
             // A tax of 0.00 makes the subtotal and the total equal, so the expected tax is a real
             // zero and not a missing value.
             f.bloc(y + 12, {{QStringLiteral("Subtotal"), en(1200)},
                             {QStringLiteral("Tax (0%)"), en(0)},
                             {QStringLiteral("Total"), en(1200)}});
             f.pied(282, {QStringLiteral("Thank you for your business. Payment by wire transfer within 15 days.")});
         }},
        {{"en_date_us_seule", "", "7715", "08/03/2024", 860.0, 172.0, 1032.0}, sans, 9,
         [](feuille &f) {
             f.g(15, 18, QStringLiteral("HARBOR LIGHT MEDIA LLC"), 14, true);
             f.lignes(15, 25, {QStringLiteral("455 Market Street, Suite 300"), QStringLiteral("San Francisco, CA 94105")});
             f.g(130, 20, QStringLiteral("Invoice # 7715"), 13, true);
             // 03/08 is expected as 8 March, but no other date on the sheet shows the order. Only
             // the seller's American address and company form hint at it, so they are part of the
             // case and not mere decoration.
             f.g(130, 27, QStringLiteral("Date: 03/08/2024"));
             f.client_en(15, 50);
             const double y = f.articles(100, titres_en,
                                         {ligne_en(QStringLiteral("Video editing (hours)"), 8, 80),
                                          ligne_en(QStringLiteral("Stock footage licence"), 1, 220)});
             f.bloc(y + 15, {{QStringLiteral("Net total"), en(860)},
                             {QStringLiteral("Tax"), en(172)},
                             {QStringLiteral("Amount due"), en(1032)}});
         }},
        {{"en_societe_francaise", "62601815490834", "20240117", "05/09/2024", 3150.0, 630.0, 3780.0}, sans, 10,
         [](feuille &f) {
             f.g(15, 20, QStringLiteral("ATELIER NUMÉRIQUE SAS"), 14, true);
             f.lignes(15, 27, {QStringLiteral("8 quai Perrache"), QStringLiteral("69002 Lyon, France")});
             f.client_en(120, 45);
             f.g(15, 80, QStringLiteral("Invoice"), 18, true);
             // The labels are English as in the American models, yet 05/09 is expected as 5
             // September, since the seller is French. The number 2024-0117 is expected as
             // 20240117, without its dash.
             f.lignes(15, 90, {QStringLiteral("Invoice No.: 2024-0117"), QStringLiteral("Invoice Date: 05/09/2024")},
                      6);
             const double y = f.articles(115, titres_en,
                                         {ligne_en(QStringLiteral("Website redesign"), 1, 2800),
                                          ligne_en(QStringLiteral("Hosting (12 months)"), 1, 350)});
             f.bloc(y + 12, {{QStringLiteral("Total excl. VAT"), en(3150)},
                             {QStringLiteral("VAT 20%"), en(630)},
                             {QStringLiteral("Total incl. VAT"), en(3780)}});
             // The seller's SIRET appears only here at the foot of the page, and the VAT number on
             // the next line repeats its first nine digits.
             f.pied(278, {QStringLiteral("Atelier Numérique SAS - SIRET 626 018 154 90834 - RCS Lyon"),
                          QStringLiteral("VAT No. FR 45 626018154")});
         }},
        {{"en_net_total_tax", "", "4400871", "22/05/2024", 12480.0, 2496.0, 14976.0}, mono, 9,
         [](feuille &f) {
             f.g(15, 18, QStringLiteral("KRAUSE MASCHINENBAU GMBH"), 13, true);
             f.lignes(15, 25, {QStringLiteral("Industriestrasse 14"), QStringLiteral("70565 Stuttgart, Germany"),
                               QStringLiteral("VAT ID DE 300 912 455")});
             f.client_en(120, 45);
             f.g(15, 82, QStringLiteral("Invoice number 4400871"), 12, true);
             // The date is written with dots, day first, and is expected with slashes.
             f.g(15, 89, QStringLiteral("Date: 22.05.2024"));
             const double y = f.articles(110, titres_en,
                                         {ligne_en(QStringLiteral("Spindle unit SP-40"), 2, 5240),
                                          ligne_en(QStringLiteral("Commissioning"), 1, 2000)});
             f.bloc(y + 12, {{QStringLiteral("Net total"), en(12480)},
                             {QStringLiteral("Tax"), en(2496)},
                             {QStringLiteral("Amount due"), en(14976)}}, 115);
         }},
        {{"en_tax_total_deux_taux", "11661318360910", "6204", "18/06/2024", 1200.0, 211.0, 1411.0}, sans, 9,
         [](feuille &f) {
             f.g(15, 20, QStringLiteral("GOURMET SUPPLY SARL"), 14, true);
             f.lignes(15, 27, {QStringLiteral("3 rue des Halles"), QStringLiteral("75001 Paris"),
                               QStringLiteral("SIRET: 116 613 183 60910")});
             f.client_en(120, 45);
             f.g(15, 80, QStringLiteral("INVOICE No. 6204"), 13, true);
             f.g(15, 87, QStringLiteral("Invoice Date 18/06/2024"));
             const double y = f.articles(108, titres_en,
                                         {ligne_en(QStringLiteral("Catering, buffet for 40"), 1, 1000),
                                          ligne_en(QStringLiteral("Pastries (boxes)"), 10, 20)});
             // Two rates and their sum are all printed: 5.5% of 200 is 11, 20% of 1000 is 200, and
             // "Tax Total" gives the expected 211. That label also holds the word "Total" and
             // stands just above the real total of 1,411.00.
             f.bloc(y + 12, {{QStringLiteral("Subtotal"), en(1200)},
                             {QStringLiteral("VAT 5.5%"), en(11)},
                             {QStringLiteral("VAT 20%"), en(200)},
                             {QStringLiteral("Tax Total"), en(211)},
                             {QStringLiteral("Total"), en(1411)}}, 115, 195, 6);
         }},
        {{"en_mois_en_lettres_us", "49099603008249", "3391", "10/04/2024", 450.0, 90.0, 540.0}, serif, 10,
         [](feuille &f) {
             f.g(15, 20, QStringLiteral("Sirius Translations"), 15, true);
             f.lignes(15, 27, {QStringLiteral("12 avenue Jean Médecin"), QStringLiteral("06000 Nice"),
                               QStringLiteral("SIRET 490 996 030 08249")});
             f.client_en(120, 45);
             f.g(15, 82, QStringLiteral("INVOICE"), 16, true);
             // The month is a word placed before the day, so the order is not in doubt; it is
             // still expected as day, month, year in figures.
             f.lignes(15, 90, {QStringLiteral("Invoice No: 3391"), QStringLiteral("Date: April 10, 2024")}, 6);
             const double y = f.articles(115, titres_en,
                                         {ligne_en(QStringLiteral("Translation EN > FR (words)"), 3000, 0.15)});
             f.bloc(y + 12, {{QStringLiteral("Total excl. VAT"), en(450)},
                             {QStringLiteral("VAT"), en(90)},
                             {QStringLiteral("Total incl. VAT"), en(540)}});
         }},
        {{"en_date_iso", "", "58213", "16/05/2024", 99.0, 19.8, 118.8}, sans, 10,
         [](feuille &f) {
             f.g(15, 20, QStringLiteral("CloudLedger Ltd"), 16, true);
             f.lignes(15, 27, {QStringLiteral("Grand Canal Dock"), QStringLiteral("Dublin 2, Ireland"),
                               QStringLiteral("VAT IE 8563120 W")});
             f.g(130, 20, QStringLiteral("INVOICE"), 18, true);
             // The prefix "INV-" is not part of the expected number, which is 58213. The date is
             // printed year first.
             f.lignes(130, 28, {QStringLiteral("Invoice ID: INV-58213"), QStringLiteral("Issue date: 2024-05-16")});
             f.client_en(15, 55);
             const double y = f.articles(100, titres_en,
                                         {ligne_en(QStringLiteral("Accounting plan, monthly"), 1, 99)});
             f.bloc(y + 12, {{QStringLiteral("Subtotal"), en(99)},
                             {QStringLiteral("VAT (20%)"), en(19.8)},
                             {QStringLiteral("Total due"), en(118.8)}});
         }},
        {{"en_encart_droite", "72819482019938", "70044", "15/07/2024", 640.0, 128.0, 768.0}, sans, 9,
         [](feuille &f) {
             f.g(15, 20, QStringLiteral("PIXEL & PAPIER"), 15, true);
             f.lignes(15, 27, {QStringLiteral("5 rue Sainte-Catherine"), QStringLiteral("33000 Bordeaux"),
                               QStringLiteral("SIRET 728 194 820 19938")});
             f.g(140, 20, QStringLiteral("INVOICE"), 20, true);
             f.cadre(138, 26, 58, 22);
             // Labels and values are on separate rows, 8 mm apart, and are paired only by their x:
             // 141 for the number and 175 for the date. Read line by line, both labels come before
             // either value.
             f.g(141, 32, QStringLiteral("Invoice No."), 0, true);
             f.g(175, 32, QStringLiteral("Date"), 0, true);
             f.g(141, 40, QStringLiteral("70044"));
             f.g(175, 40, QStringLiteral("15/07/2024"));
             f.client_en(15, 60);
             const double y = f.articles(105, titres_en,
                                         {ligne_en(QStringLiteral("Brochures A4, 8 pages"), 500, 1.1),
                                          ligne_en(QStringLiteral("Design"), 1, 90)});
             f.bloc(y + 12, {{QStringLiteral("Net amount"), en(640)},
                             {QStringLiteral("VAT 20%"), en(128)},
                             {QStringLiteral("Total"), en(768)}});
         }},
        {{"en_total_eur", "61819093878659", "88214", "11/12/2023", 1562.5, 312.5, 1875.0}, sans, 11,
         [](feuille &f) {
             f.g(15, 20, QStringLiteral("ALPINE EVENTS"), 16, true);
             f.lignes(15, 28, {QStringLiteral("40 rue du Lac"), QStringLiteral("74000 Annecy"),
                               QStringLiteral("SIRET 618 190 938 78659")}, 6);
             f.client_en(115, 48);
             f.g(15, 88, QStringLiteral("Invoice: 88214"), 14, true);
             f.g(15, 96, QStringLiteral("Date 11/12/2023"));
             const double y = f.articles(118, titres_en,
                                         {ligne_en(QStringLiteral("Seminar room (days)"), 2, 625),
                                          ligne_en(QStringLiteral("Coffee breaks"), 25, 12.5)});
             // The currency is in the label this time. The tax of 312.50 is also the amount of the
             // second article, 25 * 12.5, so the same figure appears twice with two meanings.
             f.bloc(y + 12, {{QStringLiteral("Subtotal"), en(1562.5)},
                             {QStringLiteral("VAT 20 %"), en(312.5)},
                             {QStringLiteral("Total EUR"), en(1875)}}, 110, 195, 8);
         }},
        {{"en_balance_due", "89754323719480", "5010", "29/02/2024", 5000.0, 1000.0, 6000.0}, serif, 9,
         [](feuille &f) {
             f.g(15, 20, QStringLiteral("Meridian Audit"), 15, true);
             f.lignes(15, 27, {QStringLiteral("18 boulevard Haussmann"), QStringLiteral("75009 Paris"),
                               QStringLiteral("SIRET 897 543 237 19480")});
             f.client_en(120, 45);
             f.g(15, 80, QStringLiteral("INVOICE"), 16, true);
             f.lignes(15, 88, {QStringLiteral("Invoice No. 5010"), QStringLiteral("Invoice Date: 29/02/2024")}, 6);
             const double y = f.articles(110, titres_en,
                                         {ligne_en(QStringLiteral("Statutory audit 2023, fees"), 1, 5000)});
             // The expected total is the 6,000.00 of the invoice, not the 4,000.00 left after the
             // payment on account. The balance is the last row, so `bloc` prints it in bold and
             // the true total in plain type.
             f.bloc(y + 12, {{QStringLiteral("Subtotal"), en(5000)},
                             {QStringLiteral("VAT 20%"), en(1000)},
                             {QStringLiteral("Total"), en(6000)},
                             {QStringLiteral("Paid on account"), en(2000)},
                             {QStringLiteral("Balance due"), en(4000)}}, 115, 195, 6);
         }},
        {{"en_autoliquidation", "", "2024331", "30/04/2024", 800.0, 0.0, 800.0}, sans, 10,
         [](feuille &f) {
             f.g(15, 20, QStringLiteral("VAN DAM LOGISTICS B.V."), 14, true);
             f.lignes(15, 27, {QStringLiteral("Havenweg 7"), QStringLiteral("3011 Rotterdam, Netherlands"),
                               QStringLiteral("VAT NL 8563 1204 7 B01")});
             f.client_en(120, 45);
             // Letters and dashes are dropped from the expected number: NL-2024-331 becomes
             // 2024331.
             f.g(15, 82, QStringLiteral("Invoice number: NL-2024-331"), 12, true);
             f.g(15, 89, QStringLiteral("Invoice date: 30-04-2024"));
             const double y = f.articles(110, titres_en,
                                         {ligne_en(QStringLiteral("Road freight Rotterdam - Dijon"), 1, 800)});
             f.bloc(y + 12, {{QStringLiteral("Total excl. VAT"), en(800)},
                             {QStringLiteral("VAT 0%"), en(0)},
                             {QStringLiteral("Total incl. VAT"), en(800)}});
             // The totals end at y + 26, so this note stands clear of them. It gives the reason
             // for the zero tax.
             f.g(15, y + 40, QStringLiteral("VAT reverse charge, article 196 of Directive 2006/112/EC."));
         }},
        {{"en_bilingue", "85749118762525", "6120", "02/10/2024", 720.0, 144.0, 864.0}, sans, 9,
         [](feuille &f) {
             f.entete_fr(QStringLiteral("LUMEN ÉCLAIRAGE"),
                         {QStringLiteral("27 rue de la Paix"), QStringLiteral("44000 Nantes"),
                          QStringLiteral("SIRET : 857 491 187 62525")},
                         QStringLiteral("FACTURE / INVOICE N° 6120"), QStringLiteral("Date : 02/10/2024"), 13);
             const double y = f.articles(112, titres_fr, {ligne_fr(QStringLiteral("Suspensions LED"), 6, 120)});
             // Each label gives both languages around a slash, while the amounts keep the French
             // form with "€" after them. The left edge moves to 105 mm to make room for the longer
             // labels.
             f.bloc(y + 12, {{QStringLiteral("Total HT / Net total"), fr(720) + " €"},
                             {QStringLiteral("TVA / VAT 20 %"), fr(144) + " €"},
                             {QStringLiteral("Total TTC / Total"), fr(864) + " €"}}, 105);
         }},
        {{"en_colonnes", "86018955459796", "7781", "21/08/2024", 2350.0, 470.0, 2820.0}, sans, 9,
         [](feuille &f) {
             f.g(15, 20, QStringLiteral("OCEANIS YACHT SERVICES"), 14, true);
             f.lignes(15, 27, {QStringLiteral("Port Vauban"), QStringLiteral("06600 Antibes"),
                               QStringLiteral("SIRET 860 189 554 59796")});
             f.client_en(120, 45);
             f.g(15, 80, QStringLiteral("Invoice No. 7781"), 13, true);
             f.g(15, 87, QStringLiteral("Invoice Date: 21/08/2024"));
             const double y = f.articles(105, titres_en,
                                         {ligne_en(QStringLiteral("Hull cleaning"), 1, 1450),
                                          ligne_en(QStringLiteral("Antifouling paint (litres)"), 20, 45)});
             // The column of the rate stands between the base and the tax, so the second value of
             // the row is a percentage and not the tax amount.
             f.tableau_totaux(y + 14, {QStringLiteral("Net amount"), QStringLiteral("VAT rate"),
                                       QStringLiteral("VAT amount"), QStringLiteral("Total amount")},
                              {{en(2350), QStringLiteral("20%"), en(470), en(2820)}}, {70, 105, 145, 195}, true);
         }},
        // --- Totals in a table ----------------------------------------------
        {{"tab_montants_colonnes", "81147104497467", "24118", "12/04/2024", 1250.0, 250.0, 1500.0}, sans, 10,
         [](feuille &f) {
             f.entete_fr(QStringLiteral("MENUISERIE GAUTIER"),
                         {QStringLiteral("ZA du Moulin"), QStringLiteral("35000 Rennes"),
                          QStringLiteral("SIRET : 811 471 044 97467")},
                         QStringLiteral("FACTURE N° 24118"), QStringLiteral("Date : 12/04/2024"), 14);
             const double y = f.articles(112, titres_fr,
                                         {ligne_fr(QStringLiteral("Porte chêne massif"), 1, 980),
                                          ligne_fr(QStringLiteral("Pose"), 1, 270)});
             // The currency is written in the headings, and the values below carry no sign. No
             // grid is drawn, so alignment alone links the two rows.
             f.tableau_totaux(y + 16, {QStringLiteral("Montant HT (€)"), QStringLiteral("Taux TVA"),
                                       QStringLiteral("Montant TVA (€)"), QStringLiteral("Montant TTC (€)")},
                              {{fr(1250), QStringLiteral("20 %"), fr(250), fr(1500)}}, {60, 95, 145, 195});
         }},
        {{"tab_base_net_a_payer", "60752917903422", "3317", "07/05/2024", 3480.0, 696.0, 4176.0}, serif, 10,
         [](feuille &f) {
             f.g(15, 20, QStringLiteral("Transports Vidal"), 15, true);
             f.lignes(15, 27, {QStringLiteral("Route de Narbonne"), QStringLiteral("31400 Toulouse"),
                               QStringLiteral("SIRET : 607 529 179 03422")});
             f.client_fr(116, 50);
             f.g(15, 88, QStringLiteral("FACTURE N° 3317"), 14, true);
             f.g(15, 95, QStringLiteral("Date : 07/05/2024"));
             const double y = f.articles(112, titres_fr,
                                         {ligne_fr(QStringLiteral("Transport semi-remorque"), 4, 870)});
             f.tableau_totaux(y + 16, {QStringLiteral("Base HT"), QStringLiteral("TVA"),
                                       QStringLiteral("Net à payer")},
                              {{fr(3480), fr(696), fr(4176)}}, {115, 150, 195}, true);
         }},
        {{"tab_deux_taux", "46671276784265", "90231", "19/06/2024", 1200.0, 211.0, 1411.0}, sans, 9,
         [](feuille &f) {
             f.entete_fr(QStringLiteral("LA CAVE DU PALAIS"),
                         {QStringLiteral("2 rue Chabot-Charny"), QStringLiteral("21000 Dijon"),
                          QStringLiteral("SIRET : 466 712 767 84265")},
                         QStringLiteral("FACTURE N° 90231"), QStringLiteral("Date : 19/06/2024"), 13);
             const double y = f.articles(112, titres_fr,
                                         {ligne_fr(QStringLiteral("Vins de Bourgogne (cartons)"), 10, 100),
                                          ligne_fr(QStringLiteral("Jus de raisin (cartons)"), 10, 20)});
             // Neither the total base nor the total tax is printed. They have to be added up from
             // the rows: 200 + 1000 = 1200 and 11 + 200 = 211. The figure 200 appears both as the
             // base at 5.5% and as the tax at 20%.
             f.tableau_totaux(y + 16, {QStringLiteral("Taux"), QStringLiteral("Base HT"),
                                       QStringLiteral("Montant TVA")},
                              {{QStringLiteral("5,5 %"), fr(200), fr(11)},
                               {QStringLiteral("20 %"), fr(1000), fr(200)}},
                              {40, 80, 115}, true);
             // The table's last rule is at y + 33, so the label falls just below it, to the right.
             // Its amount is on the next line, 7 mm lower, and not beside it.
             f.g(140, y + 40, QStringLiteral("Net à payer"), 0, true);
             f.d(195, y + 47, fr(1411) + " €", 0, true);
         }},
        {{"tab_hors_taxes_mots", "94656321022333", "1766", "25/01/2024", 1250.0, 250.0, 1500.0}, serif, 11,
         [](feuille &f) {
             f.g(15, 20, QStringLiteral("Cabinet Roussel"), 16, true);
             f.lignes(15, 28, {QStringLiteral("9 place Bellecour"), QStringLiteral("69002 Lyon"),
                               QStringLiteral("SIRET : 946 563 210 22333")}, 6);
             f.client_fr(116, 52);
             f.g(15, 92, QStringLiteral("Facture n° 1766"), 14, true);
             // The date follows a town name, with no "Date" label to announce it.
             f.g(15, 100, QStringLiteral("Lyon, le 25/01/2024"));
             const double y = f.articles(118, titres_fr, {ligne_fr(QStringLiteral("Honoraires de conseil"), 1, 1250)});
             // The labels spell everything out and never use "HT" or "TTC". They are long at 11
             // points, so they start at 85 mm instead of 120.
             f.bloc(y + 14, {{QStringLiteral("Total hors taxes"), fr(1250) + " €"},
                             {QStringLiteral("TVA au taux de 20 %"), fr(250) + " €"},
                             {QStringLiteral("Total toutes taxes comprises"), fr(1500) + " €"}}, 85, 195, 8);
         }},
        {{"tab_base_soumise", "17924402568598", "40570", "03/07/2024", 840.0, 168.0, 1008.0}, sans, 10,
         [](feuille &f) {
             f.entete_fr(QStringLiteral("ÉLECTRICITÉ MOREAU"),
                         {QStringLiteral("14 rue Jean Jaurès"), QStringLiteral("21000 Dijon"),
                          QStringLiteral("SIRET : 179 244 025 68598")},
                         QStringLiteral("FACTURE N° 40570"), QStringLiteral("Date : 03/07/2024"), 14);
             const double y = f.articles(112, titres_fr,
                                         {ligne_fr(QStringLiteral("Tableau électrique"), 1, 640),
                                          ligne_fr(QStringLiteral("Main d'oeuvre (h)"), 4, 50)});
             // The label of the base contains both "TVA" and the figure 20, although its amount is
             // the base of 840 and not the tax.
             f.bloc(y + 14, {{QStringLiteral("Base soumise à la TVA de 20 % :"), fr(840) + " €"},
                             {QStringLiteral("Montant de la TVA :"), fr(168) + " €"},
                             {QStringLiteral("Net à payer :"), fr(1008) + " €"}}, 90);
         }},
        {{"tab_hors_tva_dessous", "62890786766617", "2290", "14/10/2024", 980.0, 196.0, 1176.0}, mono, 9,
         [](feuille &f) {
             f.g(15, 20, QStringLiteral("GARAGE DU CENTRE"), 13, true);
             f.lignes(15, 27, {QStringLiteral("1 avenue de la Gare"), QStringLiteral("71100 Chalon"),
                               QStringLiteral("SIRET 628 907 867 66617")});
             f.client_fr(116, 50);
             f.g(15, 88, QStringLiteral("FACTURE N° 2290"), 13, true);
             f.g(15, 95, QStringLiteral("Date : 14/10/2024"));
             const double y = f.articles(112, titres_fr,
                                         {ligne_fr(QStringLiteral("Distribution"), 1, 780),
                                          ligne_fr(QStringLiteral("Main d'oeuvre"), 4, 50)});
             // "Total hors TVA" names the base even though it ends with the word for the tax, and
             // the next heading carries a rate that is not one of the amounts.
             f.tableau_totaux(y + 16, {QStringLiteral("Total hors TVA"), QStringLiteral("TVA 20 %"),
                                       QStringLiteral("Total TTC")},
                              {{fr(980), fr(196), fr(1176)}}, {110, 150, 195});
         }},
        {{"tab_libelles_seuls", "52601815590833", "24377", "09/09/2024", 2100.0, 420.0, 2520.0}, sans, 10,
         [](feuille &f) {
             f.entete_fr(QStringLiteral("BUREAUTIQUE DU RHÔNE SARL"),
                         {QStringLiteral("14 rue Garibaldi"), QStringLiteral("69003 Lyon"),
                          QStringLiteral("SIRET : 526 018 155 90833")},
                         QStringLiteral("FACTURE N° 24377"), QStringLiteral("Date : 09/09/2024"), 14);
             const double y = f.articles(112, titres_fr,
                                         {ligne_fr(QStringLiteral("Traceur grand format"), 1, 2100)});
             f.cadre(140, y + 5, 56, 67);
             // With a step of 8 and two empty lines between labels, these fall at y + 12, 36 and
             // 60. The amounts drawn below at y + 20, 44 and 68 are each 8 mm under their label,
             // so a change of step here means moving them too.
             f.lignes(143, y + 12, {QStringLiteral("Total hors taxes"), QString(), QString(),
                                    QStringLiteral("TVA 20 %"), QString(), QString(),
                                    QStringLiteral("Net à payer")}, 8);
             f.d(193, y + 20, fr(2100) + " €");
             f.d(193, y + 44, fr(420) + " €");
             f.d(193, y + 68, fr(2520) + " €", 0, true);
         }},
        {{"tab_articles_total", "30917456300036", "51208", "28/03/2024", 1530.0, 306.0, 1836.0}, sans, 8,
         [](feuille &f) {
             f.g(15, 20, QStringLiteral("FOURNITURES PRO EST"), 13, true);
             f.lignes(15, 26, {QStringLiteral("Zone Nord"), QStringLiteral("67000 Strasbourg"),
                               QStringLiteral("SIRET : 309 174 563 00036")}, 4.5);
             f.client_fr(116, 48);
             f.g(15, 86, QStringLiteral("FACTURE N° 51208"), 12, true);
             f.g(15, 92, QStringLiteral("Date : 28/03/2024"));
             // Five columns need four positions, one more than the default of `articles`, or the
             // last column would not be drawn.
             const QVector<double> xs = {100, 135, 160, 195};
             // The totals are simply the last row of the articles: 230 + 300 + 1000 = 1530 before
             // tax, 306 of tax and 1836 in all. Its empty quantity keeps the three amounts in
             // their columns. No totals follow the table, so the returned baseline is not used.
             f.articles(110, {QStringLiteral("Désignation"), QStringLiteral("Qté"), QStringLiteral("Montant HT"),
                              QStringLiteral("TVA"), QStringLiteral("Montant TTC")},
                        {{QStringLiteral("Ramettes A4"), "50", fr(230), fr(46), fr(276)},
                         {QStringLiteral("Classeurs"), "100", fr(300), fr(60), fr(360)},
                         {QStringLiteral("Fauteuil de bureau"), "2", fr(1000), fr(200), fr(1200)},
                         {QStringLiteral("Total"), "", fr(1530), fr(306), fr(1836)}},
                        xs);
         }},
        {{"tab_grille_serif_12", "12768426484653", "100519", "22/11/2024", 615.0, 123.0, 738.0}, serif, 12,
         [](feuille &f) {
             f.g(15, 22, QStringLiteral("Imprimerie Centrale"), 16, true);
             f.lignes(15, 30, {QStringLiteral("7 rue de la Liberté"), QStringLiteral("21000 Dijon"),
                               QStringLiteral("SIRET 127 684 264 84653")}, 6);
             f.client_fr(116, 52);
             f.g(15, 94, QStringLiteral("FACTURE N° 100519"), 14, true);
             f.g(15, 102, QStringLiteral("Date : 22/11/2024"));
             const double y = f.articles(120, titres_fr, {ligne_fr(QStringLiteral("Affiches A2"), 300, 2.05)});
             // The step grows to 9 mm to suit the 12-point text, and the grid follows it down to
             // 12 mm under the headings.
             f.tableau_totaux(y + 18, {QStringLiteral("Total HT"), QStringLiteral("Total TVA"),
                                       QStringLiteral("Total TTC")},
                              {{fr(615), fr(123), fr(738)}}, {100, 148, 195}, true, 9);
         }},
        {{"tab_remise_net_ht", "21547280438529", "88470", "16/02/2024", 900.0, 180.0, 1080.0}, sans, 9,
         [](feuille &f) {
             f.entete_fr(QStringLiteral("SPORTS DIFFUSION"),
                         {QStringLiteral("Parc d'activités"), QStringLiteral("38000 Grenoble"),
                          QStringLiteral("SIRET : 215 472 804 38529")},
                         QStringLiteral("FACTURE N° 88470"), QStringLiteral("Date : 16/02/2024"), 13);
             const double y = f.articles(112, titres_fr,
                                         {ligne_fr(QStringLiteral("Ballons (lot de 10)"), 10, 100)});
             // "Total HT" is the amount before the discount. The expected base is "Net HT", 1000 -
             // 100 = 900, and the tax of 180 is computed on that.
             f.tableau_totaux(y + 16, {QStringLiteral("Total HT"), QStringLiteral("Remise"),
                                       QStringLiteral("Net HT"), QStringLiteral("TVA 20 %"),
                                       QStringLiteral("Net à payer")},
                              {{fr(1000), fr(100), fr(900), fr(180), fr(1080)}}, {55, 85, 115, 150, 195}, true);
         }},
        {{"tab_tva_dessous_anglais", "", "31207", "02/09/2024", 410.0, 82.0, 492.0}, serif, 10,
         [](feuille &f) {
             f.g(15, 20, QStringLiteral("Nordic Design AB"), 15, true);
             f.lignes(15, 27, {QStringLiteral("Birger Jarlsgatan 12"), QStringLiteral("114 34 Stockholm, Sweden")});
             f.client_en(120, 45);
             f.g(15, 82, QStringLiteral("INVOICE #31207"), 14, true);
             // The month is a word after the day, under the label "Date of issue".
             f.g(15, 90, QStringLiteral("Date of issue: 2 September 2024"));
             const double y = f.articles(110, titres_en, {ligne_en(QStringLiteral("Lounge chair"), 1, 410)});
             // Only the last value carries "EUR", placed before the figure, so the cells of one
             // row do not share the same form.
             f.tableau_totaux(y + 16, {QStringLiteral("Subtotal"), QStringLiteral("VAT"),
                                       QStringLiteral("Amount due")},
                              {{en(410), en(82), QStringLiteral("EUR ") + en(492)}}, {110, 150, 195});
         }},
    };
    return m;
}

}  // namespace

// Turns the sheet models into the `modele` type shared through the header, then adds the scanned
// copies after them. Each call returns the same list.
const QVector<modele> &modeles_anglais()
{
    // The lambda runs once, on the first call, which lets the list be filled step by step and
    // still be const.
    static const QVector<modele> m = [] {
        QVector<modele> r;
        for (const modele_feuille &f : modeles_feuille()) {
            // The closure outlives this loop, so it captures its own copy of the drawing function
            // instead of the loop's reference.
            const auto dessine = f.dessine;
            r.push_back(modele{f.a, f.police, f.points, [dessine](page &p) {
                                   // The sheet lives only for this one drawing and borrows the
                                   // page's painter. Font and size come from the page and not from
                                   // the model, so whatever the page holds at that moment is what
                                   // gets drawn.
                                   feuille fe{p.p, p.police, p.points};
                                   dessine(fe);
                               }});
        }
        // Scanned copies of some: turned, 1-bit, grey with noise.
        struct copie {
            // Must equal the `nom` of a model above, letter for letter. A name that matches
            // nothing adds no copy and gives no error, so a renamed model would quietly lose its
            // scanned version.
            const char *original;
            scan variante;
            const char *suffixe;
        };
        const QVector<copie> copies = {
            {"en_classique", scan::tourne, "tourne"},       {"tab_montants_colonnes", scan::tourne, "tourne"},
            {"en_date_us", scan::noir_et_blanc, "1bit"},     {"tab_deux_taux", scan::noir_et_blanc, "1bit"},
            {"tab_articles_total", scan::noir_et_blanc, "1bit"}, {"en_net_total_tax", scan::gris_bruite, "gris"},
            {"en_colonnes", scan::gris_bruite, "gris"},      {"tab_base_soumise", scan::gris_bruite, "gris"}};
        // Taken before any copy is added, so the search below covers the clean models only and a
        // copy is never copied again.
        const int propres = int(r.size());
        for (const copie &c : copies)
            for (int i = 0; i < propres; ++i)
                if (r[i].a.nom == QLatin1String(c.original))
                    r << copie_scannee(r[i], c.variante, QString::fromLatin1(c.suffixe));
        return r;
    }();
    return m;
}

}  // namespace factures_variees

/*
 * Draws a reproducible set of imaginary French invoices and credit notes, and keeps for each one
 * both the strokes that print it and the answers a reader should find. A seeded generator fills
 * the contents, then dessine lays out the blocks from top to bottom in millimetres, and
 * dessine_traces later replays the recorded strokes on a painter. Text widths depend on a shared
 * font name, set near the start of each invoice. toutes builds the set once, with the scanned
 * variants at its end, and the functions that give answers, write PDFs and print scores read that
 * same set.
 */
#include "factures_aveugles.h"
#include "dessin_factures.h"

#include <QColor>
#include <QDate>
#include <QFont>
#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <cstdlib>

namespace factures_aveugles {

namespace {

// The seed of the set: changing it draws another set.
constexpr quint64 graine_serie = 0x5eed7a1a2b3c4d5eull;

// The seed is read from the environment at the first call and kept for the run, so setting the
// variable later has no effect. An unset or malformed value leaves ok false, and the built-in seed
// is used.
quint64 graine_tirage()
{
    static const quint64 g = [] {
        bool ok = false;
        // Base 0 accepts a decimal value or, after 0x, a hexadecimal one, which is the form
        // tableau_scores prints.
        const quint64 autre = qEnvironmentVariable("TALVANE_GRAINE_EVALUATION").toULongLong(&ok, 0);
        return ok ? autre : graine_serie;
    }();
    return g;
}

// A small generator of our own (splitmix64), so that the set is the same
// with every compiler and library.
struct hasard {
    // The whole state of the generator: the same value gives the same sequence, so a draw added,
    // removed or moved changes what comes after it in that invoice.
    quint64 etat;
    quint64 suivant()
    {
        quint64 z = (etat += 0x9e3779b97f4a7c15ull);
        z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
        z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
        return z ^ (z >> 31);
    }
    // Gives 0 to n - 1. For n of 1 or less it returns 0 without calling suivant, so a choice with
    // a single outcome leaves the sequence where it was.
    int entier(int n) { return n <= 1 ? 0 : int(suivant() % quint64(n)); }
    // Both ends are included: entre(3, 6) is 3 + entier(4), thus 3, 4, 5 or 6.
    int entre(int a, int b) { return a + entier(b - a + 1); }
    // Keeps the 53 high bits, as many as a double can hold exactly, and divides by 2^53, so the
    // result goes from 0 up to but not including 1.
    double reel() { return double(suivant() >> 11) * (1.0 / 9007199254740992.0); }
    double reel(double a, double b) { return a + (b - a) * reel(); }
    // With p at 0.0 this is never true, since reel() is not negative, but it still uses up one
    // draw. Callers pass 0.0 to tire_couleur to rule out black.
    bool pile(double p) { return reel() < p; }
    // The list must not be empty, as index 0 would then be out of range. A word repeated in a list
    // is drawn more often, which is how several lists below weight their choices.
    QString un(const QStringList &v) { return v[entier(int(v.size()))]; }
    // Leading zeros may come out; callers that do not want one draw the first digit apart with
    // entre(1, 9).
    QString chiffres(int n)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'0' + entier(10));
        return s;
    }
    QString lettres(int n)
    {
        QString s;
        for (int i = 0; i < n; ++i)
            s += QChar(u'A' + entier(26));
        return s;
    }
};

// --- Identifiers ------------------------------------------------------------

// The digit that completes a Luhn number.
int cle_luhn(const QString &sans_cle)
{
    int somme = 0;
    // The rightmost digit is doubled first, because the key will come after it. For 12345678 the
    // digits count, from the right, 7, 7, 3, 5, 8, 3, 4 and 1, which makes 38, so the key is 2.
    bool double_chiffre = true;
    for (qsizetype i = sans_cle.size() - 1; i >= 0; --i) {
        int c = sans_cle[i].digitValue();
        if (double_chiffre) {
            c *= 2;
            if (c > 9)
                c -= 9;
        }
        somme += c;
        double_chiffre = !double_chiffre;
    }
    // The outer modulo turns 10 into 0 when the sum is already a multiple of ten.
    return (10 - somme % 10) % 10;
}

// One digit from 1 to 9, seven free ones and the key make nine. It draws again on the customer's
// own number: with the same number on both sides, the page could not show whether a reader had
// picked the seller's.
QString nouveau_siren(hasard &h)
{
    for (;;) {
        const QString s = QString::number(h.entre(1, 9)) + h.chiffres(7);
        const QString r = s + QChar(u'0' + cle_luhn(s));
        if (r != factures_variees::siren_client)
            return r;
    }
}

// Adds four digits to the SIREN, then a key computed over all thirteen, not over the four alone.
// With 123456782 and 0001 the sum is 40, so the key is 0 and the SIRET is 12345678200010.
QString nouveau_siret(const QString &siren, hasard &h)
{
    const QString nic = h.pile(0.6) ? QStringLiteral("000") + QString::number(h.entre(1, 9)) : h.chiffres(4);
    const QString s = siren + nic;
    return s + QChar(u'0' + cle_luhn(s));
}

// The two-digit key derives from the SIREN: 123456782 leaves 32 modulo 97, 12 + 3 * 32 is 108, and
// 108 modulo 97 is 11, which gives FR11123456782. A key under 10 is padded with a zero, and the
// cuts made by tva_imprime rely on that fixed length.
QString numero_tva(const QString &siren)
{
    const int cle = int((12 + 3 * (siren.toLongLong() % 97)) % 97);
    return QStringLiteral("FR%1%2").arg(cle, 2, 10, QLatin1Char('0')).arg(siren);
}

// The identifiers as invoices print them: glued, in groups, with points.
QString siren_imprime(const QString &s, hasard &h)
{
    // Draws 2 and 3 share the spaced form, which comes out half of the time; the glued and dotted
    // forms get a quarter each.
    switch (h.entier(4)) {
    case 0:
        return s;
    case 1:
        return s.left(3) + u'.' + s.mid(3, 3) + u'.' + s.mid(6);
    default:
        return s.left(3) + u' ' + s.mid(3, 3) + u' ' + s.mid(6);
    }
}

// Expects the fourteen digits of nouveau_siret. Two draws in five give groups of 3, 3, 3 and 5;
// the others leave the number glued, detach its last five digits, or cut it into 3, 3, 3, 3 and 2.
QString siret_imprime(const QString &s, hasard &h)
{
    switch (h.entier(5)) {
    case 0:
        return s;
    case 1:
        return s.left(9) + u' ' + s.mid(9);
    case 2:
        return s.left(3) + u' ' + s.mid(3, 3) + u' ' + s.mid(6, 3) + u' ' + s.mid(9, 3) + u' ' + s.mid(12);
    default:
        return s.left(3) + u' ' + s.mid(3, 3) + u' ' + s.mid(6, 3) + u' ' + s.mid(9);
    }
}

// Expects the thirteen characters of numero_tva. The last form turns FR11123456782 into FR 11 123
// 456 782.
QString tva_imprime(const QString &t, hasard &h)
{
    switch (h.entier(3)) {
    case 0:
        return t;
    case 1:
        return t.left(2) + u' ' + t.mid(2, 2) + u' ' + t.mid(4);
    default:
        return t.left(2) + u' ' + t.mid(2, 2) + u' ' + t.mid(4, 3) + u' ' + t.mid(7, 3) + u' ' + t.mid(10);
    }
}

// --- Amounts, rates, dates -------------------------------------------------

struct forme_montant {
    int milliers = 0;        // 0 blank, 1 point, 2 nothing
    bool point_decimal = false;
    int devise = 0;          // 0 none, 1 " €", 2 " EUR", 3 "€" glued, 4 "€ " before
};

// When devise is false the currency stays at none and no draw is spent on it.
forme_montant tire_forme(hasard &h, bool devise)
{
    forme_montant f;
    f.point_decimal = h.pile(0.1);
    const int m = h.entier(10);
    // Six in ten get a blank between thousands, two get nothing and two a point. The point gives
    // way to a blank when it already marks the decimals, so that 1.234.56 cannot come out.
    f.milliers = m < 6 ? 0 : m < 8 ? 2 : (f.point_decimal ? 0 : 1);
    if (devise) {
        const int d = h.entier(10);
        f.devise = d < 5 ? 1 : d < 7 ? 2 : d < 8 ? 3 : d < 9 ? 4 : 0;
    }
    return f;
}

// Takes signed cents. With -123456, points between thousands, a decimal comma and the euro sign
// after, 1234 becomes 1.234, then 1.234,56, then -1.234,56 €. The sign is put on before the
// currency, so a leading euro sign gives € -1.234,56.
QString montant(qint64 centimes, const forme_montant &f)
{
    const bool negatif = centimes < 0;
    const qint64 a = std::llabs(centimes);
    QString e = QString::number(a / 100);
    const QString sep = f.milliers == 0 ? QStringLiteral(" ") : f.milliers == 1 ? QStringLiteral(".") : QString();
    // Going from the right keeps the positions still to visit valid after an insertion, and
    // stopping above 0 keeps a number such as 123 from starting with a separator.
    if (!sep.isEmpty())
        for (qsizetype i = e.size() - 3; i > 0; i -= 3)
            e.insert(i, sep);
    QString t = e + (f.point_decimal ? u'.' : u',') + QStringLiteral("%1").arg(a % 100, 2, 10, QLatin1Char('0'));
    if (negatif)
        t.prepend(u'-');
    switch (f.devise) {
    case 1:
        return t + QStringLiteral(" €");
    case 2:
        return t + QStringLiteral(" EUR");
    case 3:
        return t + QStringLiteral("€");
    case 4:
        return QStringLiteral("€ ") + t;
    default:
        return t;
    }
}

// A rate in tenths of a percent as printed: 20 %, 20,00 %, 5,5%, 2,10 %.
QString taux_imprime(int dixiemes, int forme)
{
    // Rates are whole tenths of a percent, so nothing is rounded here: forms 0 to 3 print 55 as
    // 5,5 %, 5,50 %, 5,5% and 5,50%, and 200 as 20 %, 20,00 %, 20% and 20,00%.
    const int entier = dixiemes / 10, dixieme = dixiemes % 10;
    QString t;
    switch (forme % 4) {
    case 0:
        t = dixieme ? QStringLiteral("%1,%2").arg(entier).arg(dixieme) : QString::number(entier);
        return t + QStringLiteral(" %");
    case 1:
        return QStringLiteral("%1,%2%3 %").arg(entier).arg(dixieme).arg(0);
    case 2:
        t = dixieme ? QStringLiteral("%1,%2").arg(entier).arg(dixieme) : QString::number(entier);
        return t + u'%';
    default:
        return QString::number(entier) + u',' + QString::number(dixieme) + QStringLiteral("0%");
    }
}

// This list and the word lists below are built during static initialisation, so no invoice may be
// drawn from another unit's static initialiser, which could run before them.
const QStringList mois = {"janvier", "février", "mars", "avril", "mai", "juin",
                          "juillet", "août", "septembre", "octobre", "novembre", "décembre"};
// In the order of QDate::dayOfWeek, which gives 1 for Monday.
const QStringList jours = {"lundi", "mardi", "mercredi", "jeudi", "vendredi", "samedi", "dimanche"};

// Form 0 and any number without a case give dd/mm/yyyy. The date must be valid: an invalid QDate
// has month 0 and weekday 0, which would index the names at -1.
QString date_imprimee(const QDate &d, int forme)
{
    const QString jj = QStringLiteral("%1").arg(d.day(), 2, 10, QLatin1Char('0'));
    const QString mm = QStringLiteral("%1").arg(d.month(), 2, 10, QLatin1Char('0'));
    const QString aaaa = QString::number(d.year());
    switch (forme) {
    case 1:
        return jj + u'.' + mm + u'.' + aaaa;
    case 2:
        return jj + u'-' + mm + u'-' + aaaa;
    case 3:
        // The first of the month is written 1er here, while form 5, with the weekday, keeps a
        // plain 1.
        return QStringLiteral("%1 %2 %3").arg(d.day() == 1 ? QStringLiteral("1er") : QString::number(d.day()), mois[d.month() - 1], aaaa);
    case 4:
        return jj + u'/' + mm + u'/' + aaaa.right(2);
    case 5:
        return QStringLiteral("%1 %2 %3 %4").arg(jours[d.dayOfWeek() - 1]).arg(d.day()).arg(mois[d.month() - 1], aaaa);
    case 6:
        return QStringLiteral("%1 %2 %3").arg(jj, mois[d.month() - 1].toUpper(), aaaa);
    default:
        return jj + u'/' + mm + u'/' + aaaa;
    }
}

// Weights in twentieths: 9 for slashes, 2 for points, 2 for dashes, 3 for the month in words, 2
// for a two-digit year, 1 with the weekday and 1 with the month in capitals.
int tire_forme_date(hasard &h)
{
    const int r = h.entier(20);
    return r < 9 ? 0 : r < 11 ? 1 : r < 13 ? 2 : r < 16 ? 3 : r < 18 ? 4 : r < 19 ? 5 : 6;
}

// --- Words ------------------------------------------------------------------

const QStringList activites = {
    "Menuiserie", "Plomberie", "Boulangerie", "Imprimerie", "Transports", "Garage", "Cabinet", "Atelier",
    "Librairie", "Quincaillerie", "Électricité", "Pépinières", "Traiteur", "Informatique", "Nettoyage",
    "Serrurerie", "Maçonnerie", "Location", "Fournitures", "Bureautique", "Chauffage", "Papeterie",
    "Vins", "Fromagerie", "Carrosserie", "Peinture", "Agencement", "Sécurité", "Textiles", "Froid"};
// A draw picks a word modulo the size of its list, so adding, removing or moving an entry in these
// lists changes the set even with the same seed.
const QStringList patronymes = {
    "Bérard", "Delmas", "Fontaine", "Garnier", "Lemoine", "Marchal", "Perrot", "Rivière", "Sauvage",
    "Tessier", "Vidal", "Aubry", "Collin", "Drouet", "Évrard", "Gilles", "Hubert", "Jourdan", "Leclerc",
    "Maillard", "Noël", "Pasquier", "Renaud", "Texier", "Quéré", "Barbier", "Chevalier", "Lacombe"};
const QStringList lieux = {"du Val", "des Trois Ponts", "de la Vallée", "du Littoral", "des Coteaux", "de l'Ouest",
                           "du Centre", "des Alpes", "Océane", "du Plateau", "des Forges", "du Bocage"};
const QStringList formes = {"SARL", "SAS", "SA", "EURL", "SASU", "SNC"};
// Matches formes index for index: tire_contenu uses one draw for both, so the two lists must keep
// the same order and length.
const QStringList formes_longues = {"Société à responsabilité limitée", "Société par actions simplifiée",
                                    "Société anonyme", "Entreprise unipersonnelle à responsabilité limitée",
                                    "SAS unipersonnelle", "Société en nom collectif"};
// The postcode and its town are drawn together, so an address keeps them consistent. The seller's
// town is used again in the RCS mention and in a letter's date.
const QVector<QPair<QString, QString>> villes = {
    {"69003", "Lyon"}, {"13008", "Marseille"}, {"31000", "Toulouse"}, {"44000", "Nantes"},
    {"67000", "Strasbourg"}, {"33800", "Bordeaux"}, {"59000", "Lille"}, {"35000", "Rennes"},
    {"37000", "Tours"}, {"63000", "Clermont-Ferrand"}, {"74000", "Annecy"}, {"49100", "Angers"},
    {"87000", "Limoges"}, {"29200", "Brest"}, {"84000", "Avignon"}, {"25000", "Besançon"},
    {"51100", "Reims"}, {"76600", "Le Havre"}, {"64000", "Pau"}, {"86000", "Poitiers"},
    {"57000", "Metz"}, {"38100", "Grenoble"}, {"80000", "Amiens"}, {"45000", "Orléans"}};
const QStringList voies = {"rue", "avenue", "boulevard", "chemin", "allée", "impasse", "place", "quai", "route"};
const QStringList noms_voies = {"des Acacias", "Victor Hugo", "de la Gare", "du Moulin", "Jean Moulin",
                                "des Peupliers", "de la République", "du Stade", "Pasteur", "des Vignes",
                                "de l'Industrie", "du Port", "des Tilleuls", "Gambetta", "des Écoles",
                                "de Verdun", "Émile Zola", "du Château"};
const QStringList zones = {"ZA des Landes", "ZI Nord", "Parc d'activités du Bois", "ZAC des Portes",
                           "Zone artisanale de la Croix", "Espace Entreprises"};
const QStringList articles = {
    "Main d'œuvre", "Déplacement", "Forfait intervention", "Fourniture de câbles", "Ramette papier A4",
    "Cartouche d'encre noire", "Maintenance annuelle", "Location nacelle (jour)", "Vis inox 6x40 (boîte)",
    "Peinture acrylique 10 L", "Heures de conseil", "Transport et livraison", "Plateau repas",
    "Abonnement logiciel (mois)", "Nettoyage des locaux", "Contrôle périodique", "Pneumatique 205/55 R16",
    "Bois de chauffage (stère)", "Tirage couleur A3", "Formation bureautique (jour)", "Carton de déménagement",
    "Remplacement serrure", "Panneau OSB 18 mm", "Câble RJ45 cat. 6 (m)", "Coffret cadeau", "Vin rouge AOP (carton de 6)",
    "Livres scolaires", "Réparation chaudière", "Pièces détachées", "Étude préalable", "Audit sécurité",
    "Tuyau PER 16 mm (couronne 50 m)", "Disjoncteur 20 A", "Frais de port", "Étagère métallique 5 niveaux",
    "Pain de campagne (kg)", "Médicaments vétérinaires", "Prestation de traduction", "Mise en service",
    "Gaine électrique ICTA 20", "Repas d'affaires", "Fromages affinés (kg)", "Taille de haies (heure)"};

// --- The drawing ---------------------------------------------------------------

constexpr QRgb noir = 0xff000000;

QRgb tire_couleur(hasard &h, double p_noir)
{
    if (h.pile(p_noir))
        return noir;
    const QRgb choix[] = {qRgb(90, 90, 90),   qRgb(140, 140, 140), qRgb(128, 128, 128), qRgb(20, 60, 140),
                          qRgb(70, 120, 190), qRgb(150, 40, 30),   qRgb(20, 110, 60),   qRgb(120, 60, 140)};
    // The bound has to follow the number of colours in choix.
    return choix[h.entier(8)];
}

// The font of the invoice being drawn, for the widths of its texts.
QString police_mesure;

// The one place where a size in points becomes pixels, at 300 per inch: 10 points give 41.67,
// rounded to 42. Measuring and painting both come through here, so the layout's widths match what
// is painted. NoFontMerging keeps Qt from borrowing missing glyphs from another font.
QFont fonte(const QString &police, double pts, bool gras)
{
    QFont f(police);
    f.setPixelSize(qRound(pts * 300.0 / 72.0));
    f.setBold(gras);
    f.setStyleStrategy(QFont::NoFontMerging);
    return f;
}

// A text's width in millimetres in the invoice's font, a little generous,
// so that the blocks placed side by side do not run into one another.
double largeur(const QString &s, double pts, bool gras = false)
{
    // Pixels at 300 per inch become millimetres, then grow by 4 %: 300 pixels are 25.4 mm,
    // returned as 26.4. police_mesure must already hold the current invoice's font.
    return QFontMetricsF(fonte(police_mesure, pts, gras)).horizontalAdvance(s) * 25.4 / 300.0 * 1.04;
}

double interligne(double pts)
{
    // From one baseline to the next: 10 points are 3.53 mm, and 1.45 times that is about 5.1 mm.
    return pts * 25.4 / 72.0 * 1.45;
}

struct style {
    QRgb couleur = noir;
    bool gras = false;
    bool majuscules = false;
    QString apres{};  // what follows a label: " :", ":", "" ...
};

style tire_style(hasard &h, double p_noir)
{
    style s;
    s.couleur = tire_couleur(h, p_noir);
    s.gras = h.pile(0.4);
    s.majuscules = h.pile(0.25);
    // The repeats are weights: a blank and a colon come out 3 times in 7, nothing 2 times, a bare
    // colon and a dash once each.
    s.apres = h.un({" :", " :", ":", "", " :", "", " -"});
    return s;
}

// Records strokes instead of painting them. Positions are in millimetres, and y is the baseline
// for a text. The order of the calls is the painting order, so a filled block has to be recorded
// before the text that lies on it. A text size of 0 stands for the page's own, pts.
struct feuille {
    QVector<trace> t;
    double pts = 10;

    void texte(double x, double y, const QString &s, double p = 0, bool g = false, QRgb c = noir)
    {
        t << trace{trace::texte, x, y, 0, 0, s, p > 0 ? p : pts, g, c};
    }
    // Here x is the right end of the text. Its width is not taken off at this point:
    // dessine_traces does it when it paints.
    void fin(double x, double y, const QString &s, double p = 0, bool g = false, QRgb c = noir)
    {
        t << trace{trace::texte_fin, x, y, 0, 0, s, p > 0 ? p : pts, g, c};
    }
    void centre(double x, double y, const QString &s, double p = 0, bool g = false, QRgb c = noir)
    {
        t << trace{trace::texte_centre, x, y, 0, 0, s, p > 0 ? p : pts, g, c};
    }
    void trait(double x1, double y1, double x2, double y2, QRgb c = noir)
    {
        t << trace{trace::trait, x1, y1, x2, y2, QString(), 0, false, c};
    }
    void cadre(double x, double y, double l, double h, QRgb c = noir)
    {
        trait(x, y, x + l, y, c);
        trait(x, y + h, x + l, y + h, c);
        trait(x, y, x, y + h, c);
        trait(x + l, y, x + l, y + h, c);
    }
    // Takes a width and a height but records the opposite corner, as trait does, so dessine_traces
    // can convert both kinds in the same way.
    void pave(double x, double y, double l, double h, QRgb c)
    {
        t << trace{trace::pave, x, y, x + l, y + h, QString(), 0, false, c};
    }
    // A label in its style.
    void libelle(double x, double y, const QString &l, const style &s, double p = 0, bool fin_x = false)
    {
        // Capitals and suffix are applied here and, identically, in largeur_libelle. Changing one
        // without the other would make the measured width differ from the printed one. With fin_x,
        // x is the label's right end.
        const QString texte_libelle = (s.majuscules ? l.toUpper() : l) + s.apres;
        if (fin_x)
            fin(x, y, texte_libelle, p, s.gras, s.couleur);
        else
            texte(x, y, texte_libelle, p, s.gras, s.couleur);
    }
    static double largeur_libelle(const QString &l, const style &s, double p)
    {
        return largeur((s.majuscules ? l.toUpper() : l) + s.apres, p, s.gras);
    }
};

// A label and its value, as the references and totals blocks show them.
struct paire {
    QString libelle;
    QString valeur;
    bool forte = false;  // the total to pay: bold
};

// --- The invoice's contents ----------------------------------------------------

struct ligne_article {
    QString designation;
    QString reference;
    // Hundredths of a unit: 2.5 hours are 250. The price and the amount are whole cents and the
    // rate is in tenths of a percent, which keeps the arithmetic in integers.
    qint64 quantite_centiemes;
    qint64 prix;
    qint64 montant;
    int taux;
};

// Filled by tire_contenu, except for the activity line, which dessine draws afterwards. Amounts
// are in cents and stay positive for a credit note too: a minus sign belongs to the printing.
struct contenu {
    bool avoir = false;
    // Seller.
    QString nom, forme, forme_longue, rue, cp, ville, telephone, courriel, activite;
    QString siren, siret, tva;
    qint64 capital = 0;
    QString ape;
    // Customer.
    QString nom_client;
    // Document.
    QDate date;
    QString numero;
    // Set for credit notes only, together with the date of the invoice they correct.
    QString numero_corrige;
    QDate date_corrigee;
    QVector<ligne_article> lignes;
    // One entry for each rate of the invoice, with its taxable base and its VAT.
    QVector<ventilation> taux;
    // brut is the sum of the lines and ht what is left after remise, so the two are equal when
    // there is no discount.
    qint64 brut = 0, remise = 0;
    int remise_pct = 0;
    qint64 ht = 0, tva_totale = 0, ttc = 0;
};

// FA2023-0042 gives 20230042: letters and separators go, zeros stay. The expected number is stored
// in this form, and tire_contenu compares two numbers in it.
QString digits_of(const QString &s)
{
    QString r;
    for (const QChar c : s)
        if (c.isDigit())
            r += c;
    return r;
}

// For 2023 and the prefix FA, the forms give for instance 41873, FA2023-0042, FA202300042,
// 2023/417, FA-23417, FA000042, 417-23 and FA 417.
QString numero_document(hasard &h, const QDate &date, bool avoir)
{
    const QString annee = QString::number(date.year());
    const QString aa = annee.right(2);
    const QString prefixe = avoir ? h.un({"AV", "A", "AV-", "AVR", "NC", ""}) : h.un({"FA", "F", "FAC", "FV", "F-", "FC", "VT", ""});
    const int longueur = h.entre(3, 6);
    // Drawn before the form is known, so its draws are spent even by the forms that do not print
    // it. Moving it into the cases would change the documents that follow from the same seed.
    QString seq = QString::number(h.entre(1, 9)) + h.chiffres(longueur - 1);
    switch (h.entier(9)) {
    case 0:
    case 1:
        return QString::number(h.entre(1, 9)) + h.chiffres(h.entre(3, 6));
    case 2:
        return prefixe + annee + u'-' + QStringLiteral("%1").arg(h.entre(1, 9999), 4, 10, QLatin1Char('0'));
    case 3:
        return prefixe + annee + QStringLiteral("%1").arg(h.entre(1, 99999), 5, 10, QLatin1Char('0'));
    case 4:
        return annee + u'/' + seq;
    case 5:
        // The dash is added unless the prefix is empty or already ends with one, so that F- does
        // not become F--.
        return prefixe + (prefixe.isEmpty() || prefixe.endsWith(u'-') ? QString() : QStringLiteral("-")) + aa + seq;
    case 6:
        return prefixe + QStringLiteral("%1").arg(h.entre(1, 999999), 6, 10, QLatin1Char('0'));
    case 7:
        return seq + u'-' + aa;
    default:
        return prefixe + (prefixe.isEmpty() ? QString() : QStringLiteral(" ")) + seq;
    }
}

QString nom_societe(hasard &h)
{
    // The three words are drawn whatever the form, so the switch below starts from the same point
    // of the sequence each time.
    const QString a = h.un(activites), p = h.un(patronymes), l = h.un(lieux);
    QString n;
    switch (h.entier(7)) {
    case 0:
        n = a + u' ' + p;
        break;
    case 1:
        n = a + u' ' + l;
        break;
    case 2:
        n = p + QStringLiteral(" & Fils");
        break;
    case 3:
        n = QStringLiteral("Ets ") + p;
        break;
    case 4:
        n = h.lettres(3) + u' ' + a;
        break;
    case 5:
        n = p + u'-' + h.un(patronymes);
        break;
    default:
        n = a + QStringLiteral(" ") + p + QStringLiteral(" et Associés");
        break;
    }
    return h.pile(0.5) ? n.toUpper() : n;
}

QString adresse_rue(hasard &h)
{
    if (h.pile(0.15))
        return h.un(zones) + QStringLiteral(", lot ") + QString::number(h.entre(1, 40));
    const QString bis = h.pile(0.1) ? QStringLiteral(" bis") : QString();
    return QString::number(h.entre(1, 180)) + bis + u' ' + h.un(voies) + u' ' + h.un(noms_voies);
}

QString telephone(hasard &h)
{
    // Ten digits in all: a 0, a digit from 1 to 5, then four pairs, which may begin with a zero.
    QString n = QStringLiteral("0") + QString::number(h.entre(1, 5));
    for (int i = 0; i < 4; ++i)
        n += u' ' + h.chiffres(2);
    return n;
}

// The steps build on one another: the SIRET and VAT number need the SIREN, the document's number
// needs the date whose year it may carry, and the totals need the lines.
contenu tire_contenu(hasard &h, bool avoir)
{
    contenu c;
    c.avoir = avoir;
    c.nom = nom_societe(h);
    // One draw serves for the short and the long name of the legal form.
    const int fi = h.entier(int(formes.size()));
    c.forme = formes[fi];
    c.forme_longue = formes_longues[fi];
    c.rue = adresse_rue(h);
    const auto &v = villes[h.entier(int(villes.size()))];
    c.cp = v.first;
    c.ville = v.second;
    c.telephone = telephone(h);
    // Keeps the letters a to z alone, so accented letters, blanks and the & of a name drop out:
    // Vins Bérard gives vinsbrard. No more than 14 letters go into the address.
    QString slug;
    for (const QChar ch : c.nom.toLower())
        if (ch >= u'a' && ch <= u'z')
            slug += ch;
    c.courriel = h.un({"contact@", "compta@", "facturation@", "info@"}) + slug.left(14) + h.un({".fr", ".com", ".fr"});
    c.siren = nouveau_siren(h);
    c.siret = nouveau_siret(c.siren, h);
    c.tva = numero_tva(c.siren);
    c.capital = qint64(h.un({"1000", "2000", "5000", "7500", "8000", "10000", "15000", "20000", "37000", "50000", "100000", "150000"}).toLongLong());
    c.ape = QStringLiteral("%1%2").arg(h.entre(1000, 9699)).arg(QChar(u'A' + h.entier(26)));
    c.nom_client = h.un({"DEMO CONSEIL SAS", "Demo Conseil", "SAS DEMO CONSEIL", "DEMO CONSEIL", "Société Demo Conseil"});

    // entier leaves its bound out, so the dates go from 1 January 2019 to 30 October 2026.
    c.date = QDate(2019, 1, 1).addDays(h.entier(QDate(2019, 1, 1).daysTo(QDate(2026, 10, 31))));
    c.numero = numero_document(h, c.date, avoir);
    if (avoir) {
        c.date_corrigee = c.date.addDays(-h.entre(3, 120));
        c.numero_corrige = numero_document(h, c.date_corrigee, false);
        // The expected numbers are digits alone, so AV-23417 and FA 23417 would count as the same
        // answer. Drawing again until the digits differ makes it visible when a reader takes the
        // corrected invoice's number for the credit note's.
        while (digits_of(c.numero_corrige) == digits_of(c.numero))
            c.numero_corrige = numero_document(h, c.date_corrigee, false);
    }

    // The rates, then the lines, then the totals to the cent.
    static const QVector<QVector<int>> jeux = {{200}, {200}, {200}, {200}, {200}, {200}, {100}, {100}, {55}, {55},
                                               {21}, {200, 55}, {200, 55}, {200, 100}, {200, 100}, {100, 55},
                                               {200, 100, 55}, {200, 21}};
    // Repeated sets in jeux are weights: 20 % alone makes up 6 of the 18 entries, and 7 entries
    // hold several rates.
    const QVector<int> taux = jeux[h.entier(int(jeux.size()))];
    // There are at least as many lines as rates, which the choice of l.taux below needs in order
    // to give each rate a line.
    const int n = h.entre(int(taux.size()), taux.size() > 1 ? 6 : 5);
    for (int i = 0; i < n; ++i) {
        ligne_article l;
        l.designation = h.un(articles);
        l.reference = h.lettres(h.entre(1, 3)) + h.chiffres(h.entre(3, 5));
        const int q = h.entier(10);
        // Six times in ten a whole number from 1 to 12, twice exactly one unit, twice a multiple
        // of a quarter from 0.25 to 7.50.
        l.quantite_centiemes = q < 6 ? 100 * h.entre(1, 12) : q < 8 ? 100 : 25 * h.entre(1, 30);
        const int g = h.entier(20);
        // Half of the prices have 1 to 49 euros, 35 % have 50 to 499 and the rest 500 to 2900.
        const qint64 euros = g < 10 ? h.entre(1, 49) : g < 17 ? h.entre(50, 499) : h.entre(500, 2900);
        const int k = h.entier(10);
        const qint64 cents = k < 4 ? 0 : k < 6 ? 50 : h.entre(1, 99);
        l.prix = euros * 100 + cents;
        // Hundredths times cents is divided by 100, and the 50 rounds half a cent up: 0.75 at
        // 10.50 is 75 * 1050 = 78750, then 78800 / 100 = 788, or 7.88.
        l.montant = (l.quantite_centiemes * l.prix + 50) / 100;
        // The first lines take the rates in turn, so no rate is left with an empty base; the lines
        // after them take any of the rates.
        l.taux = i < taux.size() ? taux[i] : taux[h.entier(int(taux.size()))];
        c.lignes << l;
    }
    for (const int t : taux) {
        ventilation v;
        v.taux_dixiemes = t;
        for (const ligne_article &l : c.lignes)
            if (l.taux == t)
                v.base += l.montant;
        c.taux << v;
    }
    for (const ligne_article &l : c.lignes)
        c.brut += l.montant;
    // A discount is kept to invoices with a single rate, so it comes off one base and need not be
    // shared out. With a gross of 12345 cents and 3 %, (37035 + 50) / 100 gives 370, and the base
    // becomes 11975.
    if (taux.size() == 1 && h.pile(0.12)) {
        c.remise_pct = h.un({"2", "3", "5", "10", "15"}).toInt();
        c.remise = (c.brut * c.remise_pct + 50) / 100;
        c.taux[0].base = c.brut - c.remise;
    }
    for (ventilation &v : c.taux) {
        // VAT is rounded for each rate and the total adds the rounded amounts, so the printed
        // figures add up to the cent. A base of 11975 at 55 tenths gives (658625 + 500) / 1000 =
        // 659.
        v.tva = (v.base * v.taux_dixiemes + 500) / 1000;
        c.ht += v.base;
        c.tva_totale += v.tva;
    }
    c.ttc = c.ht + c.tva_totale;
    return c;
}

// --- Blocks of the page ------------------------------------------------------------

// Everything one drawing needs: the page, the contents, the chance.
struct dessin {
    // These are references: the three objects must outlive this one, and a draw made inside a
    // block function moves the same sequence that dessine goes on with.
    feuille &f;
    contenu &c;
    hasard &h;
    double pts;
    forme_montant forme_totaux, forme_lignes;
    int forme_taux;

    double il() const { return interligne(pts); }
};

// The seller's block; returns the Y below it. `identite` lists the
// identifier lines it prints (SIRET, VAT number...).
double bloc_vendeur(dessin &d, double x, double y, double largeur_bloc, bool centre, const QStringList &identite)
{
    // When centre is true, x is not used: the texts are centred on 105 mm, the middle of a page
    // 210 mm wide, and largeur_bloc still limits their width.
    const double pts_nom = d.pts + d.h.reel(2, 7);
    QRgb couleur_nom = d.h.pile(0.6) ? noir : tire_couleur(d.h, 0.0);
    if (d.h.pile(0.3)) {
        // A logo: a coloured block with the initials.
        const QRgb fond = tire_couleur(d.h, 0.0);
        const double lx = centre ? 105 - 12 : x;
        // Recorded before the white initials, which it would otherwise cover. It reaches 9 mm
        // below y, and the step that follows brings the name clear of it.
        d.f.pave(lx, y - 6, 24, 15, fond);
        // Up to three initials, taken from the words that begin with a letter, so the & of a name
        // is passed over.
        QString initiales;
        for (const QString &mot : d.c.nom.split(u' ', Qt::SkipEmptyParts))
            if (mot[0].isLetter() && initiales.size() < 3)
                initiales += mot[0].toUpper();
        d.f.centre(lx + 12, y + 4, initiales, 16, true, qRgb(255, 255, 255));
        y += 17 + interligne(d.pts);
    }
    QStringList lignes;
    if (d.h.pile(0.3))
        lignes << d.c.activite;
    lignes << d.c.rue << d.c.cp + u' ' + d.c.ville;
    // A centred heading puts the address on one line. This replaces the list, so the activity line
    // drawn above goes with it.
    if (centre)
        lignes = QStringList{d.c.rue + QStringLiteral(" - ") + d.c.cp + u' ' + d.c.ville};
    if (d.h.pile(0.7))
        lignes << d.h.un({"Tél. ", "Tél : ", "Téléphone : ", "T. ", "Tel "}) + d.c.telephone;
    if (d.h.pile(0.5))
        lignes << d.c.courriel;
    lignes << identite;
    lignes.removeAll(QString());
    const bool nom_avec_forme = d.h.pile(0.4);
    const QString nom = nom_avec_forme ? d.c.nom + u' ' + d.c.forme : d.c.nom;
    // The name shrinks by half points until it fits or is down to about the size of the body. The
    // step after it still uses pts_nom, so the space below the name does not depend on the
    // shrinking.
    double pn = pts_nom;
    while (largeur(nom, pn, true) > largeur_bloc && pn > d.pts)
        pn -= 0.5;
    if (centre)
        d.f.centre(105, y, nom, pn, true, couleur_nom);
    else
        d.f.texte(x, y, nom, pn, true, couleur_nom);
    y += interligne(pts_nom) * 0.9;
    const double p = d.pts * d.h.reel(0.85, 1.0);
    for (const QString &l : lignes) {
        // A line wider than the block is drawn smaller.
        double pl = p;
        while (largeur(l, pl) > largeur_bloc && pl > 5.5)
            pl -= 0.5;
        if (centre)
            d.f.centre(105, y, l, pl);
        else
            d.f.texte(x, y, l, pl);
        // The step uses p and not the reduced pl, so the lines stay evenly spaced even when one of
        // them is printed smaller.
        y += interligne(p);
    }
    return y;
}

// The customer's block: the dossier's own company, with its identifier in
// one of its forms, or none.
double bloc_client(dessin &d, double x, double y)
{
    const double p = d.pts;
    const bool cadre = d.h.pile(0.45);
    // Kept for the frame, which comes last because its height depends on how many lines get
    // printed in between.
    const double y0 = y;
    if (cadre)
        y += 5;
    const double xi = cadre ? x + 4 : x;
    if (d.h.pile(0.6)) {
        style s = tire_style(d.h, 0.6);
        // Replaces the suffix from tire_style, which could have been a dash.
        s.apres = d.h.un({" :", ":", ""});
        d.f.libelle(xi, y, d.h.un({"Client", "Facturé à", "Adresse de facturation", "Destinataire", "Doit", "Facturer à",
                                   "Vos coordonnées", "Client facturé"}),
                    s, p * 0.9);
        y += interligne(p);
    }
    d.f.texte(xi, y, d.c.nom_client, p * 1.05, true);
    y += interligne(p);
    if (d.h.pile(0.3)) {
        d.f.texte(xi, y, d.h.un({"Service comptabilité", "À l'attention de M. Roux", "Mme Lefort - Achats", "Comptabilité fournisseurs"}), p);
        y += interligne(p);
    }
    d.f.texte(xi, y, QStringLiteral("4 place du Marché"), p);
    y += interligne(p);
    d.f.texte(xi, y, d.h.pile(0.8) ? QStringLiteral("21000 Dijon") : QStringLiteral("21000 DIJON"), p);
    y += interligne(p);
    const QString siret_c = factures_variees::siret_client;
    const QString siren_c = factures_variees::siren_client;
    // Out of eight draws, two print the SIRET, two the VAT number, one the SIREN, one both SIRET
    // and VAT number, and two nothing. These numbers compete with the seller's, which is the one
    // expected.
    switch (d.h.entier(8)) {
    case 0:
    case 1:
        d.f.texte(xi, y, d.h.un({"SIRET : ", "Siret client : ", "N° SIRET ", "SIRET "}) + siret_imprime(siret_c, d.h), p * 0.9);
        y += interligne(p);
        break;
    case 2:
    case 3:
        d.f.texte(xi, y, d.h.un({"N° TVA : ", "TVA intracom. : ", "Votre n° TVA : ", "N° TVA client : ", "Identifiant TVA : "})
                             + tva_imprime(numero_tva(siren_c), d.h),
                  p * 0.9);
        y += interligne(p);
        break;
    case 4:
        d.f.texte(xi, y, d.h.un({"SIREN : ", "Siren "}) + siren_imprime(siren_c, d.h), p * 0.9);
        y += interligne(p);
        break;
    case 5:
        d.f.texte(xi, y, QStringLiteral("SIRET ") + siret_imprime(siret_c, d.h), p * 0.9);
        y += interligne(p);
        d.f.texte(xi, y, QStringLiteral("TVA ") + tva_imprime(numero_tva(siren_c), d.h), p * 0.9);
        y += interligne(p);
        break;
    default:
        break;
    }
    if (cadre) {
        d.f.cadre(x, y0, 84, y - y0 + 1, d.h.pile(0.7) ? noir : tire_couleur(d.h, 0.0));
        // Moves past the bottom of the frame, so that the next block does not touch it.
        y += 3;
    }
    return y;
}

// The width the pairs need, one a line, the values in a column of their own.
double largeur_paires(const QVector<paire> &paires, const style &s, double p)
{
    // The widest label and the widest value may belong to different pairs, since the values share
    // a column. The 8 mm cover the margin and the gap that bloc_paires puts around them.
    double l = 0, v = 0;
    for (const paire &q : paires) {
        l = qMax(l, feuille::largeur_libelle(q.libelle, s, p));
        v = qMax(v, largeur(q.valeur, p, q.forte));
    }
    return l + v + 8;
}

// The widest label or value of the pairs.
double plus_large(const QVector<paire> &paires, const style &s, double p)
{
    // Labels are measured at 0.9 of the size, as bloc_paires prints them when they stand above
    // their values.
    double l = 0;
    for (const paire &q : paires)
        l = qMax(l, qMax(feuille::largeur_libelle(q.libelle, s, p * 0.9), largeur(q.valeur, p, q.forte)));
    return l;
}

// Labels and values of the references block, in one of its layouts, in the
// column from x0 to x1; returns the Y below it.
double bloc_paires(dessin &d, QVector<paire> paires, double x0, double x1, double y, const style &s, int disposition)
{
    const double p = d.pts;
    const double il = interligne(p);
    if (disposition == 0 || disposition == 3) {
        // One pair a line: the value after its label, or in a column of its
        // own, or the labels ending at one column (disposition 3).
        double colonne = 0;
        for (const paire &q : paires)
            colonne = qMax(colonne, feuille::largeur_libelle(q.libelle, s, p));
        // Read by disposition 0 alone, but drawn for disposition 3 too, so both go on from the
        // same point of the sequence.
        const bool aligne = d.h.pile(0.6);
        const bool cadre = d.h.pile(0.25);
        // y is a baseline, so the frame's top is one line higher, and 2 mm are then added above
        // the first text.
        const double y0 = y - il;
        if (cadre)
            y += 2;
        for (const paire &q : paires) {
            if (disposition == 3) {
                d.f.libelle(x0 + colonne + 2, y, q.libelle, s, p, true);
                d.f.texte(x0 + colonne + 5, y, q.valeur, p, q.forte);
            } else {
                d.f.libelle(x0 + 2, y, q.libelle, s, p);
                const double xv = aligne ? x0 + 2 + colonne + 4 : x0 + 2 + feuille::largeur_libelle(q.libelle, s, p) + 2.5;
                d.f.texte(xv, y, q.valeur, p, q.forte);
            }
            y += il;
        }
        if (cadre)
            d.f.cadre(x0, y0, x1 - x0, y - y0 - il * 0.4, s.couleur == noir ? noir : s.couleur);
        return y;
    }
    // The labels above their values, k a row, in ruled cells (disposition 2)
    // or free (disposition 1).
    const bool regle = disposition == 2;
    const double largeur_totale = x1 - x0;
    // As many cells as fit, each with room for the widest text plus 4 mm and at least 40 mm, and
    // no more cells than pairs: 180 mm with a widest text of 51 give 180 / 55, thus 3 cells of 60
    // mm. The lower bound of 1 keeps the division below and the step of the loop from meeting a
    // zero.
    int k = qMax(1, qMin(int(paires.size()), int(largeur_totale / qMax(40.0, plus_large(paires, s, p) + 4))));
    const double lc = largeur_totale / k;
    const bool fond = regle && d.h.pile(0.5);
    const QRgb teinte = d.h.pile(0.5) ? qRgb(225, 225, 225) : qRgb(215, 228, 245);
    for (int i = 0; i < paires.size(); i += k) {
        const double haut = y - il;
        // The shading of the whole row goes first, so that a text running past its cell is not
        // covered by the next cell's block.
        for (int j = 0; j < k && i + j < paires.size(); ++j) {
            const double xc = x0 + j * lc;
            if (fond)
                d.f.pave(xc, haut, lc, il * 1.1, teinte);
        }
        for (int j = 0; j < k && i + j < paires.size(); ++j) {
            const paire &q = paires[i + j];
            const double xc = x0 + j * lc;
            // A label wider than its cell is drawn smaller.
            double pl = p * 0.9;
            while (feuille::largeur_libelle(q.libelle, s, pl) > lc - 3 && pl > 5.5)
                pl -= 0.5;
            d.f.libelle(xc + 1.5, y, q.libelle, s, pl);
            d.f.texte(xc + 1.5, y + il * 1.15, q.valeur, p, q.forte);
        }
        if (regle) {
            // The last row may hold fewer than k pairs; its rules then stop at its last filled
            // cell.
            const int n = qMin(k, int(paires.size()) - i);
            d.f.trait(x0, haut, x0 + n * lc, haut);
            d.f.trait(x0, haut + il * 1.1, x0 + n * lc, haut + il * 1.1);
            d.f.trait(x0, haut + il * 2.4, x0 + n * lc, haut + il * 2.4);
            for (int j = 0; j <= n; ++j)
                d.f.trait(x0 + j * lc, haut, x0 + j * lc, haut + il * 2.4);
        }
        y += il * 2.6;
    }
    return y;
}

// --- One invoice -----------------------------------------------------------------

facture dessine(int rang)
{
    // Each rank starts its own sequence from the seed, so an invoice can be drawn alone and adding
    // ranks leaves the earlier ones unchanged. The multiplier is odd, so two ranks do not start
    // from the same state, and the + 1 keeps rank 0 from starting at the bare seed.
    hasard h{graine_tirage() ^ (quint64(rang + 1) * 0x2545f4914f6cdd1dull)};
    facture r;
    const bool avoir = h.pile(0.2);
    contenu c = tire_contenu(h, avoir);
    c.activite = h.un({"Vente - Installation - Dépannage", "Depuis 1987", "Artisan qualifié", "Études et réalisations",
                       "Fournitures professionnelles", "Particuliers et entreprises"});
    feuille f;
    r.police = h.un({"DejaVu Sans", "DejaVu Sans", "DejaVu Serif", "DejaVu Sans Mono", "Nimbus Sans", "Nimbus Roman",
                     "URW Gothic", "C059", "Nimbus Sans Narrow", "DejaVu Sans Condensed"});
    // Read by largeur, so it has to be set before any block is measured. It keeps this value until
    // another invoice is drawn.
    police_mesure = r.police;
    const bool chasse_fixe = r.police.contains(QStringLiteral("Mono"));
    // Fixed-pitch texts take more width, so they are set smaller.
    const double pts = chasse_fixe ? h.reel(8.0, 9.0) : h.reel(8.5, 10.5);
    f.pts = pts;
    // Initialisers in braces are evaluated from left to right, so the form of the totals is drawn
    // before that of the lines. The lines carry no currency unless the totals' form replaces
    // theirs just below.
    dessin d{f, c, h, pts, tire_forme(h, true), tire_forme(h, false), h.entier(4)};
    if (h.pile(0.25))
        d.forme_lignes = d.forme_totaux;
    // Half of the credit notes print their amounts with a minus sign. m and ml change the sign at
    // printing time, so the contents and the expected answers remain positive.
    const bool montants_negatifs = avoir && h.pile(0.5);
    auto m = [&](qint64 centimes) { return montant(montants_negatifs ? -centimes : centimes, d.forme_totaux); };
    auto ml = [&](qint64 centimes) { return montant(montants_negatifs ? -centimes : centimes, d.forme_lignes); };

    // Where the seller's identifiers are printed, each independently.
    const bool siret_entete = h.pile(0.35);
    const bool tva_entete = h.pile(0.2);
    bool siret_pied = h.pile(0.45);
    bool rcs_pied = h.pile(0.6);
    bool tva_pied = h.pile(0.55);
    const bool siren_pied = h.pile(0.12);
    // The six places are drawn independently and may all fail. One of the RCS and VAT mentions is
    // then forced: both contain the SIREN, which is the expected answer when no SIRET is printed.
    if (!siret_entete && !tva_entete && !siret_pied && !rcs_pied && !tva_pied && !siren_pied)
        (h.pile(0.5) ? rcs_pied : tva_pied) = true;
    // Decides which identifier is expected at the end, so a new place that prints the seller's
    // SIRET has to be added here too.
    const bool siret_imprime_ = siret_entete || siret_pied;
    QStringList identite;
    if (siret_entete)
        identite << h.un({"SIRET : ", "Siret ", "N° SIRET : ", "SIRET n° ", "Siret : "}) + siret_imprime(c.siret, h);
    if (tva_entete)
        identite << h.un({"TVA : ", "N° TVA : ", "TVA intracom. ", "N° TVA intracommunautaire : "}) + tva_imprime(c.tva, h);

    // --- Top of the page: seller, customer, title, references. ---
    double yg = h.reel(14, 22), yd = yg;
    // yg and yd are the next free heights of the left and right columns. A block starts from one
    // of them and hands back the height below itself; a block that did not update its column would
    // be overprinted by the next.
    const int place_vendeur = h.entier(10);  // 0-4 left, 5-6 right, 7-8 centred, 9 band
    if (place_vendeur == 9) {
        const QRgb fond = h.pile(0.5) ? qRgb(230, 230, 230) : qRgb(220, 232, 245);
        // Recorded first so that the seller's texts lie on the band. What follows starts at 34 mm
        // or lower, clear of its 30 mm.
        f.pave(0, 0, 210, 30, fond);
        yg = yd = 12;
        yg = bloc_vendeur(d, 15, yg, 100, false, identite);
        yg = qMax(yg, 34.0);
        yd = 36;
    } else if (place_vendeur >= 7) {
        const double y = bloc_vendeur(d, 15, yg, 180, true, identite);
        yg = yd = y + 4;
    } else if (place_vendeur >= 5) {
        yd = bloc_vendeur(d, 112, yd, 83, false, identite);
    } else {
        yg = bloc_vendeur(d, 15, yg, 90, false, identite);
    }
    // The customer usually stands across from the seller: on the right 85 times in 100 when the
    // seller is on the left, and 15 when the seller is on the right.
    const bool client_a_droite = place_vendeur < 5 ? h.pile(0.85) : place_vendeur < 7 ? h.pile(0.15) : h.pile(0.6);
    // The title of the document, and how its number is shown.
    const QString titre = avoir ? h.un({"AVOIR", "Avoir", "FACTURE D'AVOIR", "AVOIR", "Facture d'avoir", "NOTE DE CRÉDIT - AVOIR"})
                                : h.un({"FACTURE", "Facture", "FACTURE", "FACTURE"});
    const int forme_numero = h.entier(10);  // 0-4 labelled in the references, 5-7 beside the title, 8-9 under the title
    const int forme_date = h.entier(10);    // 0-6 labelled in the references, 7-8 a letter's date, 9 with the title
    const QString date_texte = date_imprimee(c.date, tire_forme_date(h));
    r.numero_imprime = c.numero;

    QVector<paire> refs;
    if (forme_numero < 5) {
        const QString l = avoir ? h.un({"Avoir n°", "N° d'avoir", "Numéro d'avoir", "Avoir numéro", "Réf. avoir", "N° avoir",
                                        "Avoir N°", "Numéro"})
                                : h.un({"Facture n°", "N° de facture", "Numéro de facture", "Facture numéro", "Réf. facture",
                                        "N° facture", "Facture N°", "Numéro", "N°", "Référence facture", "Pièce n°",
                                        "Document n°", "Facture"});
        refs << paire{l, c.numero, h.pile(0.4)};
    }
    if (forme_date < 7) {
        const QString l = avoir ? h.un({"Date", "Date de l'avoir", "Date d'émission", "Émis le", "Date avoir", "Le"})
                                : h.un({"Date", "Date de facture", "Date d'émission", "Émise le", "Date facture", "Le",
                                        "Date de la facture", "Facturé le", "Établie le", "Date de facturation", "Du"});
        // The bound of size + 1 lets the date go at any place, the end included. When the number
        // is shown elsewhere the list is still empty and the date simply comes first.
        refs.insert(h.entier(int(refs.size()) + 1), paire{l, date_texte});
    }
    // Other references and other dates beside the document's own.
    const int autres = h.entre(1, 4);
    // All nine candidates are built before one to four of them are kept, so their draws are spent
    // whatever the count. They put other numbers and dates beside the expected ones, such as a due
    // date 0 to 60 days after the invoice's.
    QVector<paire> autres_refs;
    autres_refs << paire{h.un({"Code client", "N° client", "Client n°", "Réf. client", "Compte client", "Votre code client"}),
                         h.un({"C", "CL", "", "4110"}) + h.chiffres(h.entre(3, 6))};
    autres_refs << paire{h.un({"N° de commande", "Commande n°", "Bon de commande", "Réf. commande", "Votre commande", "N° commande"}),
                         h.un({"CMD-", "BC", "", "PO "}) + QString::number(c.date.year()) + u'-' + h.chiffres(4)};
    autres_refs << paire{h.un({"Bon de livraison n°", "BL n°", "N° BL", "Livraison n°", "Bon de livraison"}), h.un({"BL", "L", ""}) + h.chiffres(6)};
    autres_refs << paire{h.un({"Contrat n°", "N° de contrat", "Réf. contrat", "Contrat"}), h.un({"CT-", "K", ""}) + h.chiffres(5)};
    autres_refs << paire{h.un({"N° de transaction", "Transaction", "Réf. transaction", "N° d'opération"}), h.chiffres(4) + u' ' + h.chiffres(4) + u' ' + h.chiffres(4)};
    autres_refs << paire{h.un({"Votre référence", "Vos réf.", "Notre référence", "N/Réf.", "Affaire", "Dossier n°", "Devis n°"}),
                         h.un({"D", "AF", "", "DOS-"}) + h.chiffres(h.entre(3, 6))};
    autres_refs << paire{h.un({"Date d'échéance", "Échéance", "À régler avant le", "Date limite de paiement", "Payable le"}),
                         date_imprimee(c.date.addDays(h.un({"0", "15", "30", "45", "60"}).toInt()), tire_forme_date(h))};
    autres_refs << paire{h.un({"Date de commande", "Commande du", "Date commande"}), date_imprimee(c.date.addDays(-h.entre(2, 40)), tire_forme_date(h))};
    autres_refs << paire{h.un({"Date de livraison", "Livré le", "Date d'expédition", "Date de prestation", "Date d'intervention"}),
                         date_imprimee(c.date.addDays(-h.entre(0, 20)), tire_forme_date(h))};
    // takeAt removes the pair it returns, so the same kind is not printed twice, and nine
    // candidates are enough for the four at most.
    for (int i = 0; i < autres; ++i) {
        const paire q = autres_refs.takeAt(h.entier(int(autres_refs.size())));
        refs.insert(h.entier(int(refs.size()) + 1), q);
    }
    if (avoir && h.pile(0.5)) {
        refs.insert(h.entier(int(refs.size()) + 1),
                    paire{h.un({"Facture d'origine", "Sur facture n°", "Réf. facture", "Facture concernée", "Facture corrigée"}),
                          h.un({"%1 du %2", "%1 du %2", "%1 - %2", "%1 (%2)"}).arg(c.numero_corrige, date_imprimee(c.date_corrigee, 0))});
        // Filling this field here is what suppresses the sentence further down, so a credit note
        // names the invoice it corrects in one of the two places and not in both.
        r.facture_corrigee = c.numero_corrige;
    }

    const style style_refs = tire_style(h, 0.55);
    // The customer's block.
    if (place_vendeur >= 7) {
        if (client_a_droite)
            yd = bloc_client(d, 112, yd + 2);
        else
            yg = bloc_client(d, 15, yg + 2);
    } else if (client_a_droite) {
        // Half of the time the block is lowered to at least 44 mm from the top. If the seller is
        // on the right as well, yd is already below the seller and the customer follows.
        yd = bloc_client(d, 112, qMax(yd, h.pile(0.5) ? 40.0 : yd) + 4);
    } else {
        yg = bloc_client(d, 15, yg + 6);
    }
    // Sometimes a delivery address of another site.
    if (h.pile(0.15)) {
        // A reference to the height of the customer's column, so that what comes next also starts
        // under this address.
        double &y = client_a_droite ? yd : yg;
        const double x = client_a_droite ? 112 : 15;
        y += 3;
        f.libelle(x, y, h.un({"Adresse de livraison", "Livré à", "Lieu d'intervention", "Chantier"}), tire_style(h, 0.6), pts * 0.9);
        y += interligne(pts);
        f.texte(x, y, adresse_rue(h), pts * 0.9);
        y += interligne(pts);
        const auto &v = villes[h.entier(int(villes.size()))];
        f.texte(x, y, v.first + u' ' + v.second, pts * 0.9);
        y += interligne(pts);
    }
    // The title and the references: in the left column, the right one, or
    // across the page.
    int place_refs = h.entier(3);  // 0 left, 1 right, 2 across
    // The left column is 85 mm wide and the right one 83; references that need more than 84 go
    // across the page.
    if (place_refs < 2 && largeur_paires(refs, style_refs, pts) > 84)
        place_refs = 2;
    if (forme_date == 7 || forme_date == 8) {
        // A letter's date: the seller's town, then the date, in the column
        // the references leave.
        const QString t = c.ville + QStringLiteral(", le ") + date_texte;
        // The date is written 6 mm down and the column moves by 9, so that the next block in it
        // does not run over the date. With references across the page, the date goes to the right.
        if (place_refs == 1)
            f.texte(15, yg + 6, t, pts), yg += 9;
        else
            f.texte(120, yd + 6, t, pts), yd += 9;
    }
    double x0 = 15, x1 = 195, y;
    if (place_refs == 0) {
        x1 = 100;
        y = yg + 8;
    } else if (place_refs == 1) {
        x0 = 112;
        y = yd + 8;
    } else {
        y = qMax(yg, yd) + 8;
    }
    if (place_refs < 2 && refs.size() > 4 && h.pile(0.5)) {
        // Too many references for a column: across the page.
        x0 = 15, x1 = 195;
        // place_refs keeps its value although the block now spans the page, so only one column's
        // height is moved after it. That is enough, because the table starts under the greater of
        // the two.
        y = qMax(yg, yd) + 8;
    }
    const double pts_titre = pts + h.reel(4, 10);
    const QRgb couleur_titre = h.pile(0.6) ? noir : tire_couleur(h, 0.0);
    const bool titre_centre = place_refs == 2 && h.pile(0.4);
    // The room of a line of the block, and the size that fits a text in it.
    const double place_ligne = titre_centre ? 180 : place_refs == 2 ? 195 - x0 : x1 - x0;
    // Steps down by half points until the text fits in place_ligne or the size is no longer above
    // 6, so a very long text may still be too wide.
    auto ajuste = [&](const QString &t, double p, bool gras) {
        while (largeur(t, p, gras) > place_ligne && p > 6)
            p -= 0.5;
        return p;
    };
    auto ecrit_titre = [&](const QString &t) {
        // The title may be printed smaller, but the step below it keeps the size first drawn.
        const double pt = ajuste(t, pts_titre, true);
        if (titre_centre)
            f.centre(105, y, t, pt, true, couleur_titre);
        else
            f.texte(x0, y, t, pt, true, couleur_titre);
        y += interligne(pts_titre);
    };
    // The number goes beside the title for 5 to 7 and under it for 8 and 9, with the date after it
    // when forme_date is 9. Otherwise the number is among the references, and the title itself is
    // left out one time in four.
    if (forme_numero >= 5 && forme_numero <= 7) {
        QString t = titre + h.un({" N° ", " n° ", " ", " : ", " N°", " No "}) + c.numero;
        if (forme_date == 9)
            t += h.un({" du ", " du ", " - "}) + date_texte;
        ecrit_titre(t);
    } else if (forme_numero >= 8) {
        ecrit_titre(titre);
        const QString n = h.un({"N° ", "n° ", "", "Numéro ", "N° : "}) + c.numero
                          + (forme_date == 9 ? QStringLiteral(" du ") + date_texte : QString());
        if (titre_centre)
            f.centre(105, y, n, ajuste(n, pts * 1.2, true), true);
        else
            f.texte(x0, y, n, ajuste(n, pts * 1.2, true), true);
        y += interligne(pts * 1.2);
    } else if (h.pile(0.75)) {
        ecrit_titre(titre);
    }
    // With the number among the references there is no number line for the date to join, so the
    // date stands alone, without a label.
    if (forme_date == 9 && forme_numero < 5) {
        f.texte(x0, y, date_texte, pts);
        y += interligne(pts);
    }
    if (avoir && r.facture_corrigee.isEmpty()) {
        // The sentence that names the invoice corrected.
        const QString t = h.un({"Avoir sur facture n° %1 du %2", "Annule et remplace la facture n° %1 du %2",
                                "En remboursement de la facture %1 du %2", "Réf. facture d'origine : %1 du %2",
                                "Concerne votre facture n° %1 émise le %2", "Avoir relatif à la facture %1 du %2"})
                              .arg(c.numero_corrige, date_imprimee(c.date_corrigee, tire_forme_date(h)));
        f.texte(x0, y, t, ajuste(t, pts * 0.95, false), false, h.pile(0.7) ? noir : tire_couleur(h, 0.0));
        y += interligne(pts) * 1.2;
        r.facture_corrigee = c.numero_corrige;
    }
    y += 2;
    int disposition = h.entier(4);
    // Free cells need the width of the page; in a narrow column they give way to one pair a line.
    // Ruled cells are kept there.
    if (x1 - x0 < 120 && disposition == 1)
        disposition = 0;
    y = bloc_paires(d, refs, x0, x1, y, style_refs, disposition);
    if (place_refs == 0)
        yg = y;
    else if (place_refs == 1)
        yd = y;
    else
        yg = yd = y;

    // --- The table of articles. ---
    y = qMax(yg, yd) + h.reel(6, 12);
    // A rate column is likely when the lines carry different rates, and appears one time in five
    // when there is a single one.
    const bool colonne_taux = c.taux.size() > 1 ? h.pile(0.8) : h.pile(0.2);
    const bool colonne_ref = h.pile(0.35);
    // The order matters: from c_quantite on, a column is aligned on its right edge, and the tests
    // below compare against that value.
    enum genre_colonne { c_reference, c_designation, c_quantite, c_prix, c_taux, c_montant };
    struct colonne {
        QString titre;
        double fin;  // right edge of an amount column, left edge of a text one
        genre_colonne genre;
    };
    QVector<colonne> colonnes;
    const QString t_designation = h.un({"Désignation", "Description", "Libellé", "Article", "Produit / service", "Prestation", "Détail"});
    const QString t_quantite = h.un({"Qté", "Quantité", "Qté.", "Nb", "Qte"});
    const QString t_prix = h.un({"P.U. HT", "Prix unitaire", "PU HT", "Prix unit. HT", "Tarif", "P.U.", "Prix HT"});
    const QString t_montant = h.un({"Montant HT", "Total HT", "Montant", "Prix total", "Total", "Total ligne", "Montant H.T."});
    const QString t_taux = h.un({"TVA", "Taux TVA", "% TVA", "Tx TVA", "T.V.A."});
    const style style_entetes = tire_style(h, 0.6);
    double x = 16;
    if (colonne_ref) {
        colonnes << colonne{h.un({"Réf.", "Code", "Référence"}), x, c_reference};
        // As wide as its heading and its references.
        double l = largeur(style_entetes.majuscules ? colonnes.last().titre.toUpper() : colonnes.last().titre, pts * 0.95, true);
        for (const ligne_article &a : c.lignes)
            l = qMax(l, largeur(a.reference, pts));
        x += qMax(22.0, l + 4);
    }
    colonnes << colonne{t_designation, x, c_designation};
    // The amount columns from the right, each as wide as its heading and
    // its texts.
    auto colonne_large = [&](const QString &titre, const std::function<QString(const ligne_article &)> &texte) {
        double l = largeur(style_entetes.majuscules ? titre.toUpper() : titre, pts * 0.95, style_entetes.gras);
        for (const ligne_article &a : c.lignes)
            l = qMax(l, largeur(texte(a), pts));
        return l + 4;
    };
    const double fin_montant = 194;
    // The edges are worked out from right to left. With a rate column, if the amounts need 28 mm,
    // the prices 24 and the rates 16, then fin_prix is min(170, 194 - 28) = 166, fin_taux 142 and
    // fin_quantite 126. The fixed limits hold the columns in place when their texts are narrow.
    const double fin_prix = qMin(colonne_taux ? 170.0 : 163.0, fin_montant - colonne_large(t_montant, [&](const ligne_article &a) { return ml(a.montant); }));
    const double fin_taux = fin_prix - colonne_large(t_prix, [&](const ligne_article &a) { return ml(a.prix); });
    // Without a rate column, fin_taux is the edge left of the prices, and the quantities end there
    // or at 135, whichever is further left.
    const double fin_quantite = qMin(colonne_taux ? 128.0 : 135.0,
                                     colonne_taux ? fin_taux - colonne_large(t_taux, [&](const ligne_article &a) { return taux_imprime(a.taux, d.forme_taux); })
                                                  : fin_taux);
    // The columns are added from left to right, because the heading loop takes the room of each
    // from the edge of the one before it.
    colonnes << colonne{t_quantite, fin_quantite, c_quantite};
    if (colonne_taux)
        colonnes << colonne{t_taux, fin_taux, c_taux};
    colonnes << colonne{t_prix, fin_prix, c_prix};
    colonnes << colonne{t_montant, fin_montant, c_montant};
    const int regles = h.entier(4);  // 0 header rules, 1 every row, 2 shaded header, 3 frame and columns
    const double il = interligne(pts);
    const double haut_table = y - il;
    if (regles == 2)
        f.pave(15, haut_table, 180, il * 1.3, h.pile(0.5) ? qRgb(225, 225, 225) : qRgb(215, 228, 245));
    double fin_precedente = 0;
    for (const colonne &k : colonnes) {
        style s = style_entetes;
        s.apres.clear();
        double pe = pts * 0.95;
        // The heading of an amount column shrinks until it fits between the previous edge and its
        // own. For a text column fin is the left edge, so the end of the loop counts 30 mm more
        // for its text.
        if (k.genre >= c_quantite)
            while (feuille::largeur_libelle(k.titre, s, pe) > k.fin - fin_precedente - 3 && pe > 5.5)
                pe -= 0.5;
        f.libelle(k.fin, y, k.titre, s, pe, k.genre >= c_quantite);
        fin_precedente = k.genre >= c_quantite ? k.fin : k.fin + 30;
    }
    f.trait(15, haut_table, 195, haut_table);
    f.trait(15, y + il * 0.35, 195, y + il * 0.35);
    y += il * 1.4;
    for (const ligne_article &l : c.lignes) {
        for (const colonne &k : colonnes) {
            QString v;
            switch (k.genre) {
            case c_reference:
                v = l.reference;
                break;
            case c_designation:
                v = l.designation;
                break;
            case c_quantite:
                // A quantity that is not whole is a multiple of a quarter, so ,50 is the one
                // ending with a zero to drop: 250 gives 2,50 then 2,5, and 75 stays 0,75.
                // Quantities do not go through ml, so they stay positive on a negative credit
                // note.
                v = l.quantite_centiemes % 100 ? montant(l.quantite_centiemes, {2, false, 0}).replace(QStringLiteral(",50"), QStringLiteral(",5"))
                                               : QString::number(l.quantite_centiemes / 100);
                break;
            case c_taux:
                v = taux_imprime(l.taux, d.forme_taux);
                break;
            case c_prix:
                v = ml(l.prix);
                break;
            case c_montant:
                v = ml(l.montant);
                break;
            }
            // The same stroke kinds as the headings: left-aligned for the texts, right-aligned
            // from the quantity on.
            if (k.genre < c_quantite)
                f.texte(k.fin, y, v, pts);
            else
                f.fin(k.fin, y, v, pts);
        }
        if (regles == 1)
            f.trait(15, y + il * 0.35, 195, y + il * 0.35, qRgb(160, 160, 160));
        y += il * 1.15;
    }
    // y already stands on the row after the last one, so the closing rule comes back up.
    const double bas_table = y - il * 0.6;
    f.trait(15, bas_table, 195, bas_table);
    if (regles == 3) {
        f.trait(15, haut_table, 15, bas_table);
        f.trait(195, haut_table, 195, bas_table);
        // Text columns get a line on their left and amount columns on their right. The tests pass
        // over the first column, at 16, and the last, at 194, whose lines would double the frame.
        for (const colonne &k : colonnes)
            if (k.fin > 16 && k.fin < 190)
                f.trait(k.genre < c_quantite ? k.fin - 1 : k.fin + 1.5, haut_table, k.genre < c_quantite ? k.fin - 1 : k.fin + 1.5, bas_table);
    }

    // --- The totals. ---
    y = bas_table + h.reel(7, 13);
    const style style_totaux = tire_style(h, 0.6);
    const QString l_ht = h.un({"Total HT", "Montant HT", "Total hors taxes", "Base HT", "Net HT", "Total H.T.", "Montant hors taxes",
                               "Total HT net", "Montant total HT", "Sous-total HT", "HT", "Total net HT", "Prix total HT"});
    auto l_tva_taux = [&](int t) {
        // The wording is drawn at each call, so two rates of the same invoice may carry different
        // labels.
        return h.un({"TVA %1", "TVA à %1", "TVA (%1)", "T.V.A. %1", "Montant TVA %1", "TVA %1"}).arg(taux_imprime(t, d.forme_taux)).trimmed();
    };
    const QString l_tva = h.un({"Montant TVA", "Total TVA", "TVA", "T.V.A.", "Montant de la TVA", "Total T.V.A.", "Taxes", "Total taxes"});
    const QString l_ttc = avoir ? h.un({"Total TTC", "Montant TTC", "Total avoir TTC", "Montant de l'avoir", "Net à déduire", "Total T.T.C.",
                                        "À votre crédit", "Total"})
                                : h.un({"Total TTC", "Net à payer", "Montant TTC", "À payer", "Total T.T.C.", "Total à payer",
                                        "Montant à régler", "Net à régler", "Total toutes taxes comprises", "Montant total TTC",
                                        "Solde à payer", "Total général"});
    QVector<paire> totaux;
    if (c.remise) {
        totaux << paire{h.un({"Total brut HT", "Montant brut", "Sous-total", "Total articles"}), m(c.brut)};
        // The discount goes through m with its sign reversed: negative on an ordinary document,
        // and positive on a credit note whose other amounts are negative.
        totaux << paire{h.un({"Remise %1 %", "Remise (%1 %)", "Escompte commercial %1 %"}).arg(c.remise_pct), m(-c.remise)};
    }
    // Decided before the totals are listed: when the summary details the rates, the totals keep a
    // single VAT line. Without it, several rates get a line each, followed by their sum six times
    // in ten.
    const bool resume_taux = c.taux.size() > 1 ? h.pile(0.6) : h.pile(0.3);
    // This order, total first and then the VAT and net amount within it, is kept to a single rate,
    // so that one VAT line is enough.
    const bool ttc_d_abord = !avoir && c.taux.size() == 1 && h.pile(0.08);
    if (ttc_d_abord) {
        totaux << paire{l_ttc, m(c.ttc), true};
        totaux << paire{h.un({"dont TVA", "dont TVA %1"}).arg(taux_imprime(c.taux[0].taux_dixiemes, d.forme_taux)), m(c.tva_totale)};
        totaux << paire{h.un({"soit HT", "Montant HT", "Total HT"}), m(c.ht)};
    } else {
        totaux << paire{l_ht, m(c.ht)};
        if (resume_taux || c.taux.size() == 1) {
            totaux << paire{c.taux.size() == 1 && h.pile(0.5) ? l_tva_taux(c.taux[0].taux_dixiemes) : l_tva, m(c.tva_totale)};
        } else {
            for (const ventilation &v : c.taux)
                totaux << paire{l_tva_taux(v.taux_dixiemes), m(v.tva)};
            if (h.pile(0.6))
                totaux << paire{l_tva, m(c.tva_totale)};
        }
        totaux << paire{l_ttc, m(c.ttc), true};
        // A total whose label already has the word payer would only be repeated by this line, so
        // the line is added to the other labels alone.
        if (!avoir && h.pile(0.2) && !l_ttc.contains(QStringLiteral("payer")))
            totaux << paire{h.un({"Net à payer", "À payer", "Reste à payer"}), m(c.ttc), true};
    }
    const int place_totaux = h.entier(10);  // 0-4 right, 5 left, 6-7 a ruled row, 8 one line, 9 under the amount column
    double y_fin_totaux = y;
    // Prints between xr and xfin and returns the height below. It draws its style and headings
    // from h, so calling it moves the sequence. Its amounts take the form of the table's lines,
    // not that of the totals.
    auto resume = [&](double xr, double yr, double xfin) {
        // The VAT summary: rate, base, VAT.
        const style s = tire_style(h, 0.6);
        const QString a = h.un({"Taux", "Taux TVA", "Code", "TVA"});
        const QString b = h.un({"Base HT", "Base", "Assiette", "Montant HT", "Base imposable"});
        const QString t = h.un({"Montant TVA", "TVA", "Total TVA", "Taxe"});
        // The rate column as wide as its texts, the two amount columns
        // sharing the rest, the whole drawn smaller when it does not fit.
        double pr = pts * 0.95;
        double la = 0, lb = 0;
        for (;;) {
            la = feuille::largeur_libelle(a, s, pr);
            lb = qMax(feuille::largeur_libelle(b, s, pr), feuille::largeur_libelle(t, s, pr));
            for (const ventilation &v : c.taux) {
                la = qMax(la, largeur(taux_imprime(v.taux_dixiemes, d.forme_taux), pr));
                lb = qMax(lb, qMax(largeur(ml(v.base), pr), largeur(ml(v.tva), pr)));
            }
            // The 12 mm stand for the gaps around the columns. From 15 to 100, a rate column of 20
            // and amounts of 26 need 20 + 52 + 12 = 84 and fit; the rates then have up to 39 mm,
            // and each amount column gets 30.5.
            if (la + 2 * lb + 12 <= xfin - xr || pr <= 5.5)
                break;
            pr -= 0.5;
        }
        const double fin_a = xr + la + 4;
        const double l2 = (xfin - fin_a) / 2;
        f.libelle(xr + 1, yr, a, s, pr);
        f.libelle(fin_a + l2 - 1, yr, b, s, pr, true);
        f.libelle(xfin - 1, yr, t, s, pr, true);
        f.trait(xr, yr + il * 0.35, xfin, yr + il * 0.35);
        yr += il * 1.2;
        for (const ventilation &v : c.taux) {
            f.texte(xr + 1, yr, taux_imprime(v.taux_dixiemes, d.forme_taux), pr);
            f.fin(fin_a + l2 - 1, yr, ml(v.base), pr);
            f.fin(xfin - 1, yr, ml(v.tva), pr);
            yr += il * 1.1;
        }
        return yr;
    };
    if (place_totaux <= 5) {
        const bool droite = place_totaux <= 4;
        // Labels and amounts in bold at the size of the total, smaller
        // when the widest do not fit in 95 mm.
        style gras = style_totaux;
        gras.gras = true;
        double k = 1.0, lmax = 0, vmax = 0;
        for (;;) {
            // Measured for the worst case, with each pair in bold and at the size of the total, so
            // no printed text is wider than lmax or vmax. The scale k goes down in steps of 0.05
            // to about 0.6.
            lmax = vmax = 0;
            for (const paire &q : totaux) {
                lmax = qMax(lmax, feuille::largeur_libelle(q.libelle, gras, pts * 1.08 * k));
                vmax = qMax(vmax, largeur(q.valeur, pts * 1.08 * k, true));
            }
            if (lmax + vmax + 6 <= 95 || k <= 0.6)
                break;
            k -= 0.05;
        }
        // The left edge that was drawn gives way when the texts need more room, but not beyond 100
        // mm: with lmax 50 and vmax 30, 195 - 86 = 109 wins over any draw between 112 and 132.
        const double xl = droite ? qMax(100.0, qMin(h.reel(112, 132), 195 - lmax - vmax - 6)) : 15;
        const double xf = droite ? 195 : qMax(95.0, 15 + lmax + vmax + 6);
        const bool pointilles = h.pile(0.15);
        const bool cadre = h.pile(0.3);
        const double y0 = y - il;
        double yt = y;
        for (const paire &q : totaux) {
            // The shading is recorded before the label and the amount, so that both stay readable
            // on it.
            if (q.forte && h.pile(0.35))
                f.pave(xl - 1.5, yt - il * 0.8, xf - xl + 3, il * 1.05, h.pile(0.5) ? qRgb(225, 225, 225) : qRgb(215, 228, 245));
            const double pl = (q.forte ? pts * 1.08 : pts) * k;
            style s = style_totaux;
            s.gras = s.gras || q.forte;
            f.libelle(xl, yt, q.libelle, s, pl);
            if (pointilles) {
                QString p;
                const double debut = xl + feuille::largeur_libelle(q.libelle, s, pl) + 2;
                const double fin = xf - largeur(q.valeur, pl, q.forte) - 2;
                const double point = largeur(QStringLiteral("."), pl);
                // A dot is added while its right end stays before fin, so the row stops 2 mm short
                // of the amount. When there is no room, p stays empty and nothing is recorded.
                for (double xp = debut + point; xp < fin; xp += point)
                    p += u'.';
                if (!p.isEmpty())
                    f.texte(debut, yt, p, pl);
            }
            f.fin(xf, yt, q.valeur, pl, q.forte);
            // The spacing is drawn again for each line, so the lines of one block are not evenly
            // spaced.
            yt += il * h.reel(1.15, 1.5);
        }
        if (cadre)
            f.cadre(xl - 3, y0, xf - xl + 5, yt - y0 - il * 0.5);
        y_fin_totaux = yt;
        if (resume_taux) {
            // The VAT summary beside the totals, or under them when they
            // leave no room.
            double yr;
            // Totals on the right leave room beside them when they start at 108 mm or more, 8 mm
            // past the summary's edge at 100. Totals on the left do when they end by 105, since
            // the summary then starts at 112.
            if (droite)
                yr = xl >= 108 ? resume(15, y, qMin(100.0, xl - 8)) : resume(15, yt + il, 100);
            else
                yr = xf <= 105 ? resume(112, y, 195) : resume(112, yt + il, 195);
            // The two blocks may end at different heights, and the payment lines have to start
            // below the lower one.
            y_fin_totaux = qMax(y_fin_totaux, yr);
        }
    } else if (place_totaux <= 7) {
        // A ruled row: the labels in the heading cells, the amounts under
        // them.
        const bool sous_resume = resume_taux;
        double yt = y;
        if (sous_resume)
            yt = resume(15, y, 110) + il;
        const int n = int(totaux.size());
        // A row of three cells or fewer may start at 75 mm; a longer one starts at the margin.
        double x0r = n > 3 ? 15 : h.pile(0.5) ? 15 : 75;
        const bool fond = h.pile(0.5);
        // Each cell as wide as its label or amount needs, the room left
        // shared out; the row starts at the margin, then smaller, when it
        // does not fit.
        style s = style_totaux;
        s.apres.clear();
        double pl = pts * 0.9;
        QVector<double> besoin(n);
        double somme = 0;
        for (;;) {
            somme = 0;
            for (int i = 0; i < n; ++i) {
                // The amount is measured in bold at pl / 0.9, the size it is printed in below,
                // while its label uses pl.
                besoin[i] = qMax(feuille::largeur_libelle(totaux[i].libelle, s, pl), largeur(totaux[i].valeur, pl / 0.9, true)) + 4;
                somme += besoin[i];
            }
            // Moving the row to the margin is tried first and costs no type size; the sizes go
            // down only if the cells are still too wide there.
            if (somme > 195 - x0r && x0r > 15)
                x0r = 15;
            if (somme <= 195 - x0r || pl <= 5.5)
                break;
            pl -= 0.5;
        }
        QVector<double> bords{x0r};
        // The spare width is shared equally. Needs of 30, 25 and 35 from 75 mm leave 30 to share,
        // 10 for each cell, so the edges are 75, 115, 150 and 195.
        for (int i = 0; i < n; ++i)
            bords << bords.last() + besoin[i] + (195 - x0r - somme) / n;
        if (fond)
            f.pave(x0r, yt - il, 195 - x0r, il * 1.2, qRgb(225, 225, 225));
        for (int i = 0; i < n; ++i) {
            f.libelle(bords[i + 1] - 1.5, yt, totaux[i].libelle, s, pl, true);
            f.fin(bords[i + 1] - 1.5, yt + il * 1.3, totaux[i].valeur, pl / 0.9, totaux[i].forte);
        }
        f.trait(x0r, yt - il, 195, yt - il);
        f.trait(x0r, yt + il * 0.25, 195, yt + il * 0.25);
        f.trait(x0r, yt + il * 1.7, 195, yt + il * 1.7);
        for (int i = 0; i <= n; ++i)
            f.trait(bords[i], yt - il, bords[i], yt + il * 1.7);
        y_fin_totaux = yt + il * 2.5;
    } else if (place_totaux == 8) {
        // One line, the pairs side by side.
        double yt = y;
        if (resume_taux)
            yt = resume(110, y, 195) + il;
        double xt = 15;
        const double pl = pts * 0.95;
        for (const paire &q : totaux) {
            const double lq = feuille::largeur_libelle(q.libelle, style_totaux, pl) + largeur(q.valeur, pl, q.forte) + 10;
            // A pair that would pass 196 mm goes whole to the next line, so a label is not parted
            // from its amount.
            if (xt + lq > 196) {
                xt = 15;
                yt += il * 1.3;
            }
            f.libelle(xt, yt, q.libelle, style_totaux, pl);
            const double xv = xt + feuille::largeur_libelle(q.libelle, style_totaux, pl) + 2;
            f.texte(xv, yt, q.valeur, pl, q.forte);
            xt = xv + largeur(q.valeur, pl, q.forte) + 8;
        }
        y_fin_totaux = yt + il * 1.5;
    } else {
        // Under the table: the labels ending at the unit-price column, the
        // amounts in the amount column.
        double yt = bas_table + il * 1.1;
        // This layout continues the table, so it starts at bas_table and leaves aside the gap
        // drawn for the other layouts.
        double vmax = 0;
        for (const paire &q : totaux)
            vmax = qMax(vmax, largeur(q.valeur, pts, q.forte));
        // The labels end at the price column unless the widest amount needs more room, in which
        // case the boundary moves left.
        const double xl = qMin(fin_prix, fin_montant - vmax - 4);
        for (const paire &q : totaux) {
            style s = style_totaux;
            s.gras = s.gras || q.forte;
            f.libelle(xl, yt, q.libelle, s, pts, true);
            f.fin(fin_montant, yt, q.valeur, pts, q.forte);
            f.trait(xl + 2, yt + il * 0.35, 195, yt + il * 0.35, qRgb(150, 150, 150));
            yt += il * 1.2;
        }
        // After the loop yt is one row too far: the last rule is at yt - 1.2 il + 0.35 il, that is
        // yt - 0.85 il, where the vertical lines end.
        f.trait(xl + 2, bas_table, xl + 2, yt - il * 0.85);
        f.trait(195, bas_table, 195, yt - il * 0.85);
        y_fin_totaux = yt;
        if (resume_taux)
            y_fin_totaux = qMax(y_fin_totaux, resume(15, bas_table + il * 1.1, 95));
    }

    // --- Payment, third parties, legal footer. ---
    y = y_fin_totaux + il;
    QStringList conditions;
    if (h.pile(0.6))
        conditions << h.un({"Conditions de paiement : ", "Règlement : ", "Mode de règlement : ", "Paiement : "})
                          + h.un({"30 jours fin de mois", "à réception de facture", "virement à 45 jours", "chèque ou virement",
                                  "prélèvement à échéance", "comptant", "60 jours date de facture"});
    // The digits after FR76 are drawn one by one and no key is computed for them.
    if (h.pile(0.4))
        conditions << QStringLiteral("IBAN : FR76 %1 %2 %3 %4 %5 %6 - BIC : %7")
                          .arg(h.chiffres(4), h.chiffres(4), h.chiffres(4), h.chiffres(4), h.chiffres(4), h.chiffres(3), h.lettres(4) + QStringLiteral("FRPP"));
    // The penalty sentence is two entries of the list, so its second half comes on the line under
    // the first.
    if (h.pile(0.4))
        conditions << h.un({"En cas de retard de paiement, une pénalité égale à trois fois le taux d'intérêt légal sera exigible,",
                            "Pénalités de retard : taux directeur de la BCE majoré de 10 points ;",
                            "Tout retard de paiement entraîne des pénalités au taux annuel de 12 % et"})
                   << QStringLiteral("ainsi qu'une indemnité forfaitaire de 40 € pour frais de recouvrement.");
    if (h.pile(0.3))
        conditions << h.un({"Pas d'escompte pour paiement anticipé.", "Escompte pour paiement anticipé : néant.",
                            "Merci de rappeler le numéro de facture lors de votre règlement.", "Merci de votre confiance."});
    // This SIREN has a correct key and stands beside an RCS mention, yet it is not the seller's.
    // The expected identifier does not change.
    if (h.pile(0.1)) {
        // A factoring company named with its own identifier.
        const QString siren_affactureur = nouveau_siren(h);
        conditions << QStringLiteral("Pour être libératoire, votre règlement doit être effectué à l'ordre de FINANCIÈRE %1,")
                          .arg(h.un(lieux).toUpper())
                   << QStringLiteral("SA au capital de 9 000 000 €, RCS Paris %1, qui le reçoit par subrogation.").arg(siren_imprime(siren_affactureur, h));
    }
    const double pc = pts * 0.85;
    const bool conditions_couleur = h.pile(0.2);
    const QRgb cc = conditions_couleur ? tire_couleur(h, 0.0) : noir;
    for (const QString &l : conditions) {
        f.texte(15, y, l, pc, false, cc);
        y += interligne(pc);
    }
    // The legal mentions.
    QStringList mentions;
    // The capital is in whole euros, so its ,00 can be cut: 10000 becomes 1000000 cents, printed
    // 10 000,00 € and then 10 000 €.
    if (h.pile(0.6))
        mentions << h.un({"%1 au capital de %2", "%1 au capital social de %2"})
                        .arg(h.pile(0.7) ? c.forme : c.forme_longue,
                             montant(c.capital * 100, {0, false, h.pile(0.5) ? 1 : 0}).replace(QStringLiteral(",00"), QString()));
    // The places are numbered because one of the forms puts the number before the town.
    if (rcs_pied)
        mentions << h.un({"RCS %1 %2", "R.C.S. %1 B %2", "%2 RCS %1", "RCS %1 B %2", "Immatriculée au RCS de %1 sous le n° %2",
                          "RCS %1 : %2"})
                        .arg(c.ville, siren_imprime(c.siren, h));
    if (siret_pied)
        mentions << h.un({"SIRET %1", "Siret : %1", "N° SIRET %1", "SIRET n° %1", "Siret %1"}).arg(siret_imprime(c.siret, h));
    if (siren_pied)
        mentions << h.un({"SIREN %1", "Siren : %1", "N° SIREN %1"}).arg(siren_imprime(c.siren, h));
    if (h.pile(0.5))
        mentions << h.un({"APE %1", "Code NAF : %1", "NAF %1", "Code APE %1"}).arg(c.ape);
    if (tva_pied)
        mentions << h.un({"TVA intracommunautaire %1", "N° TVA intracom. : %1", "TVA : %1", "Identifiant TVA %1",
                          "N° d'identification TVA %1", "TVA FR : %1"})
                        .arg(tva_imprime(c.tva, h));
    // A Fisher-Yates shuffle from the end: each mention is swapped with one at or before its
    // place. With no mention, or one, the loop does not run. The seller's name is prepended
    // afterwards, so it stays first.
    for (int i = int(mentions.size()) - 1; i > 0; --i)
        mentions.swapItemsAt(i, h.entier(i + 1));
    if (h.pile(0.4))
        mentions.prepend(c.nom + (h.pile(0.5) ? QString() : QStringLiteral(" - ") + c.rue + u' ' + c.cp + u' ' + c.ville));
    const QString separateur = h.un({" - ", " – ", " | ", " • ", ", ", " · "});
    QStringList lignes_pied;
    QString courante;
    const double pp = h.reel(6.5, 8.0);
    for (const QString &mention : mentions) {
        const QString essai = courante.isEmpty() ? mention : courante + separateur + mention;
        // Mentions are joined until the line would pass 178 mm, or cut at random one time in five.
        // The test on courante avoids recording an empty line, and a mention that is too wide by
        // itself keeps a line of its own.
        if (!courante.isEmpty() && (largeur(essai, pp) > 178 || h.pile(0.2))) {
            lignes_pied << courante;
            courante = mention;
        } else {
            courante = essai;
        }
    }
    if (!courante.isEmpty())
        lignes_pied << courante;
    const int place_pied = h.entier(10);  // 0-6 bottom centred, 7-8 bottom left, 9 under the totals
    const QRgb couleur_pied = h.pile(0.6) ? noir : tire_couleur(h, 0.0);
    // At the bottom, the lines are counted back from 290 mm. If the body comes lower than that
    // start, the footer moves to 3 mm under the body instead of overlapping it.
    double yp = place_pied == 9 ? y + 4 : 290 - interligne(pp) * lignes_pied.size();
    if (yp < y + 3)
        yp = y + 3;
    if (h.pile(0.4))
        f.trait(15, yp - interligne(pp) * 0.9, 195, yp - interligne(pp) * 0.9, couleur_pied == noir ? qRgb(120, 120, 120) : couleur_pied);
    for (const QString &l : lignes_pied) {
        if (place_pied >= 7 && place_pied <= 8)
            f.texte(15, yp, l, pp, false, couleur_pied);
        else
            f.centre(105, yp, l, pp, false, couleur_pied);
        yp += interligne(pp);
    }
    // The page number follows the footer but is held between 292 and 294 mm.
    if (h.pile(0.3))
        f.fin(195, qMin(294.0, qMax(yp + 2, 292.0)), h.un({"Page 1/1", "Page 1 sur 1", "1/1", "p. 1"}), pp);

    r.traces = f.t;
    r.taux = c.taux;
    r.siren_vendeur = c.siren;
    // Rank 3 gives aveugle_04, or aveugle_04_avoir for a credit note. ecrit_pdf looks invoices up
    // by this name, so it has to stay unique.
    r.a.nom = QStringLiteral("aveugle_%1%2").arg(rang + 1, 2, 10, QLatin1Char('0')).arg(avoir ? QStringLiteral("_avoir") : QString());
    // A SIRET printed for the seller, at the top or in the footer, is the expected answer.
    // Otherwise it is the SIREN, which the RCS, VAT and SIREN mentions contain.
    r.a.lsiret = siret_imprime_ ? c.siret : c.siren;
    r.a.lfacture = digits_of(c.numero);
    r.a.ldate = c.date.toString(QStringLiteral("dd/MM/yyyy"));
    // Cents become euros, without the minus sign that some credit notes print. The date above is
    // likewise in one fixed form, whatever the page shows.
    r.a.lht = double(c.ht) / 100.0;
    r.a.ltva = double(c.tva_totale) / 100.0;
    r.a.lttc = double(c.ttc) / 100.0;
    r.a.avoir = avoir;
    r.a.serie = nom_serie;
    return r;
}

void dessine_traces(const facture &fa, QPainter &p)
{
    // On a page image, texts filled from their outlines, not from the
    // glyph cache: the same pixels however often the page is drawn in one
    // run.
    const bool image = p.device() && p.device()->devType() == QInternal::Image;
    for (const trace &t : fa.traces) {
        // Millimetres become units of 1/300 inch, the scale fonte uses for its sizes: a width of
        // 210 mm is 2480 units. The painter must use that scale.
        const QPointF a(t.x * 300 / 25.4, t.y * 300 / 25.4);
        switch (t.g) {
        case trace::trait:
            // The pen for the rule is 3 units wide, about 0.25 mm; save and restore put the
            // previous pen back.
            p.save();
            p.setPen(QPen(QColor::fromRgb(t.couleur), 3));
            p.drawLine(a, QPointF(t.x2 * 300 / 25.4, t.y2 * 300 / 25.4));
            p.restore();
            break;
        case trace::pave:
            p.fillRect(QRectF(a, QPointF(t.x2 * 300 / 25.4, t.y2 * 300 / 25.4)), QColor::fromRgb(t.couleur));
            break;
        default: {
            const QFont f = fonte(fa.police, t.points, t.gras);
            p.setFont(f);
            p.setPen(QColor::fromRgb(t.couleur));
            double x = a.x();
            if (t.g != trace::texte) {
                // The plain advance is used here, without the 4 % that largeur adds, so a
                // right-aligned text ends on x itself and a centred one is balanced around it.
                const double l = QFontMetricsF(f).horizontalAdvance(t.s);
                x -= t.g == trace::texte_fin ? l : l / 2;
            }
            if (image) {
                QPainterPath chemin;
                chemin.addText(QPointF(x, a.y()), f, t.s);
                p.fillPath(chemin, QColor::fromRgb(t.couleur));
            } else {
                p.drawText(QPointF(x, a.y()), t.s);
            }
            break;
        }
        }
    }
}

}  // namespace

// Draws one invoice afresh, without building the whole set. For a rank below nombre_propres it
// gives the same invoice as toutes at that index.
facture tire(int rang)
{
    return dessine(rang);
}

quint64 graine()
{
    return graine_tirage();
}

// False once the environment has given a different seed; a variable holding the built-in value
// still counts as the usual set.
bool echantillon_evaluation()
{
    return graine_tirage() == graine_serie;
}

// Built at the first call and kept until the program ends, so references to its elements remain
// valid. Drawing measures fonts, so a QGuiApplication has to exist by then.
const QVector<facture> &toutes()
{
    static const QVector<facture> v = [] {
        QVector<facture> r;
        for (int i = 0; i < nombre_propres; ++i)
            r << dessine(i);
        // Scanned copies of every fourth invoice, the three kinds in turn.
        for (int i = 1, k = 0; i < nombre_propres; i += 4, ++k) {
            // A copy with the same strokes and the same answers; the variant, the name and the
            // link to its source are what change. Indexes 1, 5 and 9 take the suffixes tourne,
            // 1bit and gris, and the cycle starts again at 13.
            facture s = r[i];
            const scan kinds[] = {scan::tourne, scan::noir_et_blanc, scan::gris_bruite};
            const char *suffixes[] = {"tourne", "1bit", "gris"};
            s.a.variante = kinds[k % 3];
            s.a.original = r[i].a.nom;
            s.a.nom = r[i].a.nom + u'_' + QLatin1String(suffixes[k % 3]);
            // Copies go after the clean invoices, so the indexes below nombre_propres still lead
            // to those.
            r << s;
        }
        return r;
    }();
    return v;
}

// The answers without the strokes, in the order of toutes: the clean invoices first, then the
// scanned copies.
QVector<attendu> factures()
{
    QVector<attendu> r;
    for (const facture &f : toutes())
        r << f.a;
    return r;
}

// Looks the name up among clean and scanned invoices and returns false if it is unknown; otherwise
// the result is that of ecrit_dessin_pdf. The lambda keeps a reference to f, which lives in the
// static list.
bool ecrit_pdf(const QString &nom, const QString &chemin)
{
    for (const facture &f : toutes())
        if (f.a.nom == nom)
            return factures_variees::ecrit_dessin_pdf([&f](QPainter &p) { dessine_traces(f, p); }, f.a.variante, f.a.nom, chemin);
    return false;
}

QString tableau_scores(const QHash<QString, QStringList> &lus, int *justes, int *total)
{
    QString t = factures_variees::tableau_scores(factures(), {nom_serie}, lus, justes, total);
    // Scores from another seed come from other invoices and cannot be compared with the usual
    // ones, so both seeds are then written under the table, in hexadecimal.
    if (graine_tirage() != graine_serie)
        t += QStringLiteral("graine du tirage : 0x%1 (le tirage habituel : 0x%2)\n")
                 .arg(graine_tirage(), 0, 16)
                 .arg(graine_serie, 0, 16);
    return t;
}

}  // namespace factures_aveugles

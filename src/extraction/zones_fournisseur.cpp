#include "zones_fournisseur.h"

#include "Utools_dates.h"
#include "Utools_identifiants.h"
#include "Utools_nombres.h"
#include "Utools_texte.h"
#include "fournisseurs.h"
#include "recherche_internes.h"
#include "regles_reelles.h"

#include <QPoint>
#include <QRegularExpression>
#include <QHash>
#include <QSet>
#include <QVarLengthArray>


#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <limits>
#include <set>
#include <tuple>

namespace {

long long cts(const std::optional<double> &v)
{
    return v ? champs::centimes(arrondi2(*v)) : 0;
}

double en_euros(long long c)
{
    return arrondi2(double(c) / 100.0);
}

bool lettre_ou_chiffre(int code)
{
    if (code >= 'a' && code <= 'z')
        code -= 32;
    return (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z');
}

}  // namespace

// --- Amounts and VAT ----------------------------------------------------------

bool est_type_avoir(const QString &option1)
{
    return option1.startsWith(QLatin1String("AV")) || option1.startsWith(QLatin1String("VA"));
}

double montant_zone(const QString &texte_zone, const QString &option1)
{
    double v = arrondi2(evalue_expression(nettoie_montant_ocr(texte_zone)));
    if (!std::isfinite(v))
        v = 0;
    if (est_type_avoir(option1))
        v = -std::fabs(v);
    return v == 0 ? 0.0 : v;  // never -0
}

void affecte_tva(valeurs_page &l, bool tva_de_zone, const QString &texte_total_du_scan)
{
    const long long ht = cts(l.Total_HT);
    const long long ttc = cts(l.Total_TTC);
    const long long tva = cts(l.Total_TVA);
    // 1. The ratio of one of the VAT rates.
    if (!tva_de_zone && tva == 0 && ttc != 0 && ht != 0) {
        const long long rapport = champs::centimes(arrondi2(std::fabs(double(ttc)) / std::fabs(double(ht)) * 10.0));
        for (double f : facteurs_tva) {
            if (f == 0)
                continue;
            if (rapport == champs::centimes(arrondi2(f * 10.0))) {
                l.Total_TVA = en_euros(ttc - ht);
                return;
            }
        }
    }
    // 2. A VAT below 34 % of the HT stays (whole cents: |TVA| × 100 < |HT| × 34).
    if (tva != 0 && std::llabs(tva) * 100 < std::llabs(ht) * 34)
        return;
    // 3. The difference, when plausible.
    long long d = 0;
    if (ht != 0 && ttc != 0) {
        d = std::llabs(ttc) - std::llabs(ht);
        if (d * 100 > std::llabs(ht) * 34)
            d = 0;
    }
    // 4. Taken when printed on the page.
    if (d != 0) {
        const champs::texte_sans_blancs scan(texte_total_du_scan);
        if (champs::position_montant(champs::texte_montant(en_euros(d)), scan) > 0)
            l.Total_TVA = en_euros(ttc - ht);
    }
}

// --- Zones of the page ----------------------------------------------------------

namespace {

// A page character as the zone reading places it: its top, bottom and left
// edge in whole millimetres of the page, and its code.
struct caractere_zone {
    int y = 0;
    int b = 0;
    int x = 0;
    int code = 0;
};

QVector<caractere_zone> caracteres_zone(analyseur_page &a)
{
    QVector<caractere_zone> r;
    r.reserve(a.table_element.size());
    for (const element_page &e : std::as_const(a.table_element)) {
        const qint64 bas_pixel = qint64(e.Ypixel) + e.Ydim;
        r.push_back({a.pixel_en_mm(e.Ypixel),
                     a.pixel_en_mm(int(std::clamp<qint64>(bas_pixel, 0, std::numeric_limits<int>::max()))),
                     a.pixel_en_mm(e.Xpixel), e.item_final()});
    }
    return r;
}

// The characters inside a rectangle, as read before the word corrections.
QString lit_rectangle(const QVector<caractere_zone> &cs, int left, int top, int right, int bottom)
{
    QString t;
    // Characters taken, by place and code.
    QVarLengthArray<std::tuple<int, int, int>, 64> pris;
    bool une_ligne = false;
    int y_ligne = 0;
    for (const caractere_zone &c : cs) {
        if (c.y >= top && c.b <= bottom) {
            if (c.x < left || c.x > right || std::find(pris.begin(), pris.end(), std::tuple(c.y, c.x, c.code)) != pris.end())
                continue;
            if (lettre_ou_chiffre(c.code) && (!une_ligne || c.y - y_ligne > 2)) {
                if (une_ligne)
                    t += u'+';
                une_ligne = true;
                y_ligne = c.y;
            }
            pris.push_back({c.y, c.x, c.code});
            t += QChar(char16_t(c.code & 0xFFFF));
        } else if (c.b > bottom && !t.isEmpty()) {
            // Below the zone once something was taken: the rest of the page
            // lies lower still.
            break;
        }
    }
    return t;
}

}  // namespace

QString analyseur_page::texte_dans_zone(int left, int top, int right, int bottom)
{
    if (left == 0 || top == 0 || right == 0 || bottom == 0)
        return QString();
    ecarte_debuts_de_ligne();
    return sans_accents(corrige_texte_ocr(lit_rectangle(caracteres_zone(*this), left, top, right, bottom)), true)
        .trimmed();
}

record_cell analyseur_page::cherche_cellule_mot_cle(const QString &mot, const QStringList &exclus,
                                                    double hauteur_maxi_mm)
{
    record_cell r;
    if (mot.trimmed().isEmpty())
        return r;
    for (const cellule_page &c : std::as_const(tablecells)) {
        // A cell without a resolution is at the page's (300 DPI when unknown).
        const int resolution = c.Resolution != 0 ? c.Resolution : resolution_page();
        if (pixels_en_mm(c.Ypixel, resolution) > hauteur_maxi_mm)
            continue;
        const QString t = sans_accents(c.texte, true);
        bool exclue = false;
        for (const QString &x : exclus)
            if (contient(t, x))
                exclue = true;
        if (exclue)
            continue;
        const qsizetype p = t.indexOf(mot) + 1;
        if (p < 1)
            continue;
        if (p > 1 && t.at(p - 2) != u' ' && t.at(p - 2) != u'\'')
            continue;
        r.ID_ligne = c.ID_LIGNE;
        r.ypixel = c.Ypixel;
        r.xpixel = c.Xpixel;
        r.resolution = c.Resolution;
        r.ID_COL_dixmm = c.ID_COL_dixmm;
        r.Xmini_dixmm = c.Xmini_dixmm;
        r.Xmaxi_dixmm = c.Xmaxi_dixmm;
        r.ID_COL_MM = 0;  // declared by the cell table, never computed
        r.Type_cell = c.Type_cell;
        r.Partie = c.Partie;
        r.texte = p == 1 ? c.texte : corrige_texte_ocr(c.texte);
        r.texte_traite = t;
        return r;
    }
    return r;
}

// --- Supplier lookups ------------------------------------------------------------

QString analyseur_page::cherche_fournisseur(const QString &identifiant)
{
    erreur_fournisseur.clear();
    if (!source_cartes)
        return QString();
    const QString nom = ::cherche_fournisseur(*source_cartes, source_repertoire, identifiant, &erreur_fournisseur);
    signale_erreur_fournisseur();
    return nom;
}

QString analyseur_page::recherche_fournisseur_par_mot_cle(const QString &texte)
{
    if (!source_cartes)
        return QString();
    return ::recherche_fournisseur_par_mot_cle(*source_cartes, texte);
}

bool analyseur_page::ajout_fournisseur(const QString &identifiant, const QString &nom)
{
    erreur_fournisseur.clear();
    if (!source_cartes)
        return false;
    const bool ajoute = ::ajout_fournisseur(*source_cartes, source_repertoire, identifiant, nom, &erreur_fournisseur);
    signale_erreur_fournisseur();
    return ajoute;
}

void analyseur_page::signale_erreur_fournisseur()
{
    // The analysis of a page looks a supplier up more than once: the same
    // refusal is written once per run.
    if (erreur_fournisseur.isEmpty() || erreur_fournisseur == erreur_fournisseur_signalee)
        return;
    erreur_fournisseur_signalee = erreur_fournisseur;
    if (observateur)
        observateur->erreur(erreur_fournisseur);
}

// --- Zone template ---------------------------------------------------------------
//
// A zone's value is evidence beside what the field searches read. It fills a
// field the searches left empty; it replaces a searched value only when it is
// itself a value of its field (a document number, a date) and, for amounts,
// when the totals it gives add up at a VAT rate where the searched ones do
// not. A zone that reads nothing, or an amount of 0, changes nothing. A zone
// that holds no value of its kind (a scan shifted by a few millimetres) takes
// the nearest one within `portee_mm`, never a whole line further; the amount
// zones of a totals block are moved together, so that a shifted block gives
// its own totals and not its neighbours'.

namespace {

QString texte_zone(analyseur_page &a, const zone_carte &z)
{
    return a.texte_dans_zone(z.x, z.y, z.w, z.yb);
}

// How far a zone looks around itself for a value of its kind, in mm.
constexpr int portee_mm = 4;

// The shifts of a zone within that reach, nearest first (the zone itself
// excluded).
const QVector<QPoint> &decalages()
{
    static const QVector<QPoint> d = [] {
        QVector<QPoint> v;
        for (int dy = -portee_mm; dy <= portee_mm; ++dy)
            for (int dx = -portee_mm; dx <= portee_mm; ++dx)
                if (dx != 0 || dy != 0)
                    v << QPoint(dx, dy);
        std::stable_sort(v.begin(), v.end(), [](const QPoint &p, const QPoint &q) {
            const int a = p.x() * p.x() + p.y() * p.y();
            const int b = q.x() * q.x() + q.y() * q.y();
            return a != b ? a < b : std::abs(p.y()) < std::abs(q.y());
        });
        return v;
    }();
    return d;
}

bool tient_un_montant(const QString &t);

// The zones of one page, read on its characters placed once.
class lecteur_zones {
public:
    explicit lecteur_zones(analyseur_page &a) : a_(a)
    {
        a.ecarte_debuts_de_ligne();
        caracteres_ = caracteres_zone(a);
    }
    // The text of the zone moved by `d` mm; empty for a zone without a left
    // or top edge (it reads nothing, moved or not). Moved, the zone reads the
    // characters around it only.
    QString texte(const zone_carte &z, QPoint d = QPoint(), int elargi = 0) const
    {
        if (!z.definie() || z.x == 0 || z.y == 0)
            return QString();
        const int left = std::max(1, z.x + d.x() - elargi);
        const int top = std::max(1, z.y + d.y());
        const int right = z.w + d.x() + elargi;
        const int bottom = z.yb + d.y();
        if (right < 1 || bottom < 1)
            return QString();
        const QVector<caractere_zone> &cs = d.isNull() && elargi == 0 ? caracteres_ : autour_de(z);
        const QString t = lit_rectangle(cs, left, top, right, bottom);
        if (t.isEmpty())
            return t;
        // Moved zones read the same lines again and again.
        auto it = lus_.constFind(t);
        if (it == lus_.constEnd())
            it = lus_.insert(t, sans_accents(a_.corrige_texte_ocr(t), true).trimmed());
        return *it;
    }

    // The amount a zone text holds, in cents with the sign rule; 0 when it
    // holds none. Each text is read once.
    long long montant(const QString &t, const QString &option1) const
    {
        if (t.isEmpty())
            return 0;
        auto it = montants_.constFind(t);
        if (it == montants_.constEnd())
            it = montants_.insert(t, tient_un_montant(t) ? champs::centimes(montant_zone(t, option1)) : 0);
        return *it;
    }

private:
    const QVector<caractere_zone> &autour_de(const zone_carte &z) const
    {
        const QString cle = QStringLiteral("%1 %2 %3 %4").arg(z.x).arg(z.y).arg(z.w).arg(z.yb);
        auto it = voisins_.find(cle);
        if (it != voisins_.end())
            return *it;
        QVector<caractere_zone> v;
        for (const caractere_zone &c : caracteres_)
            if (c.x >= z.x - 2 * portee_mm && c.x <= z.w + 2 * portee_mm && c.y >= z.y - portee_mm
                && c.b <= z.yb + portee_mm)
                v.push_back(c);
        return *voisins_.insert(cle, v);
    }

    analyseur_page &a_;
    QVector<caractere_zone> caracteres_;
    mutable QHash<QString, QVector<caractere_zone>> voisins_;
    mutable QHash<QString, QString> lus_;
    mutable QHash<QString, long long> montants_;
};

// --- Values of their kind ---

// A zone text holds an amount (perhaps 0): figures with two decimals, or
// figures alone with their signs, blanks, currency and "+" between lines.
bool tient_un_montant(const QString &t)
{
    static const QRegularExpression decimales(QStringLiteral("\\d[.,]\\d\\d(?!\\d)"));
    static const QRegularExpression chiffres(QStringLiteral("^[-+ .,\\s\u20AC$]*\\d[-+ .,\\s\u20AC$\\d]*$"));
    QString s = t;
    s.remove(QStringLiteral("EUROS")).remove(QStringLiteral("EUR"));
    return decimales.match(s).hasMatch() || chiffres.match(s).hasMatch();
}

// The document number a zone text holds: past a label ("FACTURE N°"), its
// first word holding a figure and the words of figures that follow it, kept
// to letters and figures; a date or an amount is no number. Empty when none
// is 3 to 25 characters long.
QString numero_de_zone(const QString &t)
{
    static const QRegularExpression mot(QStringLiteral("[A-Z0-9][A-Z0-9/_.\\-]*"));
    static const QRegularExpression date(QStringLiteral("^\\d{1,2}[/.\\-]\\d{1,2}[/.\\-]\\d{2,4}$"));
    static const QRegularExpression montant(QStringLiteral("\\d,\\d\\d(?!\\d)"));
    for (const QString &ligne : t.split(u'+', Qt::SkipEmptyParts)) {
        if (montant.match(ligne).hasMatch())
            continue;
        QString n;
        auto it = mot.globalMatch(ligne);
        while (it.hasNext()) {
            const QString m = it.next().captured(0);
            if (champs::a_chiffre(m) && !date.match(m).hasMatch())
                n += m;
            else if (!n.isEmpty())
                break;
        }
        n = garde_alphanum(n);
        if (n.size() >= 3 && n.size() <= 25)
            return n;
    }
    return QString();
}

// The date a zone text holds, read as the searches read the page's dates
// (figures, or a month's name or abbreviation), else as the zone editor
// reads it; DD/MM/YYYY, empty when none is a valid invoice date.
QString date_de_zone(const QString &t)
{
    for (const QString &ligne : t.split(u'+', Qt::SkipEmptyParts)) {
        QStringList d = dates_du_texte(ligne);
        const QString e = extrait_date(ligne);
        if (!e.isEmpty())
            d << e;
        for (const QString &x : std::as_const(d))
            if (date_valide(x))
                return x;
    }
    return QString();
}

// A stored date as DD/MM/YYYY (the dossier keeps YYYY-MM-DD).
QString forme_date(const QString &d)
{
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})"));
    const QRegularExpressionMatch m = iso.match(d.trimmed());
    if (m.hasMatch())
        return m.captured(3) + u'/' + m.captured(2) + u'/' + m.captured(1);
    return d.trimmed();
}

// A value a zone gives: read inside it (or inside it moved by the page's
// own shift), or only near it.
struct valeur_zone {
    QString valeur;
    bool dedans = false;
};

// Whether text `t` stands whole in `large` (the same reading widened on
// both sides): no letter, figure or decimal sign goes on beside it.
bool entier(const QString &t, const QString &large)
{
    if (t.isEmpty())
        return false;
    auto suite = [](QChar c) { return c.isLetterOrNumber() || c == u',' || c == u'.' || c == u'/' || c == u'-'; };
    for (qsizetype p = large.indexOf(t); p >= 0; p = large.indexOf(t, p + 1)) {
        const qsizetype f = p + t.size();
        if ((p == 0 || !suite(large.at(p - 1))) && (f >= large.size() || !suite(large.at(f))))
            return true;
    }
    return false;
}

// The value of kind `lit` of zone `z`: inside the zone moved by the page's
// shift `page` when the totals block showed one, inside the zone, then the
// nearest within reach that stands whole (a moved zone cutting a value
// through does not read it). `complete`: a value the zone's edge cuts is
// read whole (a number longer than the one the zone was drawn on).
valeur_zone valeur_de_zone(const lecteur_zones &lz, const zone_carte &z, const std::optional<QPoint> &page,
                           const std::function<QString(const QString &)> &lit, bool complete = false)
{
    valeur_zone v;
    if (!z.definie())
        return v;
    auto en = [&](QPoint d) {
        v.valeur = lit(lz.texte(z, d));
        if (!v.valeur.isEmpty() && complete) {
            const QString large = lit(lz.texte(z, d, portee_mm));
            if (large.size() > v.valeur.size() && large.contains(v.valeur))
                v.valeur = large;
        }
        return !v.valeur.isEmpty();
    };
    v.dedans = (page && en(*page)) || en(QPoint());
    if (v.dedans)
        return v;
    for (const QPoint &d : decalages()) {
        const QString t = lz.texte(z, d);
        v.valeur = lit(t);
        if (!v.valeur.isEmpty() && entier(t, lz.texte(z, d, portee_mm)))
            return v;
    }
    v.valeur.clear();
    return v;
}

// Whether a value of kind `lit` that matches `pareil` lies around the zone,
// within reach: the searched value printed where the template looks, the
// page shifted.
bool autour(const lecteur_zones &lz, const zone_carte &z, const std::function<QString(const QString &)> &lit,
            const std::function<bool(const QString &)> &pareil)
{
    QSet<QString> vus;
    QVector<QPoint> ds{QPoint()};
    ds += decalages();
    for (const QPoint &d : std::as_const(ds)) {
        const QString v = lit(lz.texte(z, d));
        if (v.isEmpty() || vus.contains(v))
            continue;
        vus.insert(v);
        if (pareil(v))
            return true;
    }
    return false;
}

// --- Totals ---

// Every French VAT rate of any date or place, in hundredths of a point.
constexpr std::array<int, 11> taux_francais{2000, 1960, 1300, 1000, 850, 700, 550, 210, 175, 105, 90};

bool meme_signe(long long ht, long long tva, long long ttc, bool avoir)
{
    for (long long v : {ht, tva, ttc})
        if (v != 0 && (avoir ? v > 0 : (v > 0) != (ttc > 0)))
            return false;
    return true;
}

// Searched totals that add up: HT + TVA = TTC to the cent, a VAT of at most
// a quarter of the HT (0 on a page without VAT), the signs of the document.
bool recherche_juste(long long ht, long long tva, long long ttc, bool avoir)
{
    if (ht == 0 || ttc == 0 || !meme_signe(ht, tva, ttc, avoir))
        return false;
    ht = std::llabs(ht);
    tva = std::llabs(tva);
    return ht + tva == std::llabs(ttc) && tva * 4 <= ht;
}

// Totals a zone gives that add up: 2 to the cent, 1 a cent off its rounded
// parts, 0 not. The VAT is the HT at a French rate, or, with several rates
// (a second VAT line, a second or exempt HT), between 0.9 and 20 % of it.
int zone_juste(long long ht, long long tva, long long ttc, bool avoir, bool plusieurs_taux)
{
    if (ht == 0 || tva == 0 || ttc == 0 || !meme_signe(ht, tva, ttc, avoir))
        return 0;
    ht = std::llabs(ht);
    tva = std::llabs(tva);
    const long long ecart = std::llabs(ht + tva - std::llabs(ttc));
    if (ecart > 1)
        return 0;
    const double tolerance = 2.0 + double(ht) * 0.0001;
    bool taux = false;
    if (plusieurs_taux)
        taux = double(tva) >= double(ht) * 0.009 - tolerance && double(tva) <= double(ht) * 0.2 + tolerance;
    else
        for (int t : taux_francais)
            taux = taux || std::fabs(double(tva) - double(ht) * t / 10000.0) <= tolerance;
    return taux ? (ecart == 0 ? 2 : 1) : 0;
}

enum champ_total { c_ht, c_acc1, c_acc2, c_tva, c_ttc, nb_champs };
enum zone_montant { z_ht, z_acc1, z_acc2, z_acc3, z_tva, z_tva2, z_ttc, nb_zones };

// The amounts of the amount zones at one place, in cents with the sign
// rule; 0 for a zone that reads no amount, or 0.
struct montants_zones {
    std::array<long long, nb_zones> c{};
    bool un() const
    {
        return std::any_of(c.begin(), c.end(), [](long long v) { return v != 0; });
    }
};

montants_zones lit_montants(const lecteur_zones &lz, const std::array<zone_carte, nb_zones> &z, QPoint d,
                            const QString &option1)
{
    montants_zones m;
    for (int i = 0; i < nb_zones; ++i)
        m.c[i] = lz.montant(lz.texte(z[i], d), option1);
    return m;
}

// A choice of totals: each field's value, which come from a zone, and
// whether the VAT is a zone's.
struct choix_totaux {
    std::array<long long, nb_champs> v{};
    std::array<bool, nb_champs> de_zone{};
    int force = 0;     // how well they add up (zone_juste)
    int changes = 0;   // fields whose searched value changes
};

// The best totals that add up among the searched values and the zones'
// (each field either), at least one zone value among them; force 0 when
// none add up.
choix_totaux meilleur_choix(const std::array<long long, nb_champs> &s, long long acc3_ligne, const montants_zones &m,
                            long long base_ht, bool avoir)
{
    // The options of each field: the searched value, then the zones'.
    struct option {
        long long v;
        bool zone;
        bool deux_taux;
    };
    std::array<QVector<option>, nb_champs> o;
    for (int f = 0; f < nb_champs; ++f)
        o[f] << option{s[f], false, false};
    const long long base = m.c[z_ht] != 0 ? m.c[z_ht] : base_ht;
    if (m.c[z_ht] != 0 || m.c[z_acc3] != 0)
        o[c_ht] << option{base + m.c[z_acc3], true, false};
    if (m.c[z_acc1] != 0)
        o[c_acc1] << option{m.c[z_acc1], true, false};
    if (m.c[z_acc2] != 0)
        o[c_acc2] << option{m.c[z_acc2], true, false};
    if (m.c[z_tva] != 0)
        o[c_tva] << option{m.c[z_tva], true, false};
    if (m.c[z_tva2] != 0) {
        if (m.c[z_tva] != 0)
            o[c_tva] << option{m.c[z_tva] + m.c[z_tva2], true, true};
        if (s[c_tva] != 0 && s[c_tva] != m.c[z_tva])
            o[c_tva] << option{s[c_tva] + m.c[z_tva2], true, true};
    }
    if (m.c[z_ttc] != 0)
        o[c_ttc] << option{m.c[z_ttc], true, false};

    choix_totaux meilleur;
    std::array<int, nb_champs> i{};
    for (;;) {
        choix_totaux c;
        bool zone = false;
        bool deux_taux = false;
        for (int f = 0; f < nb_champs; ++f) {
            const option &x = o[f][i[f]];
            c.v[f] = x.v;
            c.de_zone[f] = x.zone;
            zone = zone || x.zone;
            deux_taux = deux_taux || x.deux_taux;
            if (x.v != s[f])
                ++c.changes;
        }
        if (zone && c.changes > 0) {
            const long long ht = c.v[c_ht] + c.v[c_acc1] + c.v[c_acc2] + acc3_ligne;
            const bool plusieurs = deux_taux || c.v[c_acc1] != 0 || c.v[c_acc2] != 0;
            c.force = zone_juste(ht, c.v[c_tva], c.v[c_ttc], avoir, plusieurs);
            if (c.force > meilleur.force || (c.force > 0 && c.force == meilleur.force && c.changes < meilleur.changes))
                meilleur = c;
        }
        int f = 0;
        while (f < nb_champs && ++i[f] == o[f].size())
            i[f++] = 0;
        if (f == nb_champs)
            break;
    }
    return meilleur;
}

}  // namespace

double analyseur_page::ht_hors_acc3()
{
    const QString &option1 = resultat.ligne.option1;
    if (source_cartes) {
        const std::optional<carte_fournisseur> c = source_cartes->courante();
        if (c && c->HT.definie()) {
            const double v = montant_zone(texte_zone(*this, c->HT), option1);
            if (champs::centimes(v) != 0)
                return v;
        }
    }
    double v = arrondi2(lht_recherche);
    if (est_type_avoir(option1))
        v = -std::fabs(v);
    return v == 0 ? 0.0 : v;
}

void analyseur_page::applique_zones_fournisseur(bool force)
{
    jai_affecte_la_tva = false;
    if (!source_cartes)
        return;
    const std::optional<carte_fournisseur> carte = source_cartes->courante();
    if (!carte)
        return;
    valeurs_page &l = resultat.ligne;
    const lecteur_zones lz(*this);
    const bool avoir = est_type_avoir(l.option1);

    // Amounts first: a totals block found shifted tells how the page lies.
    std::optional<QPoint> decalage_page;
    const std::array<zone_carte, nb_zones> zones{carte->HT,  carte->ACC1, carte->ACC2, carte->ACC3,
                                                 carte->TVA, carte->TVA2, carte->TTC};
    const bool des_montants = std::any_of(zones.begin(), zones.end(), [](const zone_carte &z) { return z.definie(); });
    if (des_montants && (force || erreur_tva(l) == QLatin1String("#"))) {
        const std::array<long long, nb_champs> s{cts(l.Total_HT), cts(l.Total_accessoire1), cts(l.Total_accessoire2),
                                                 cts(l.Total_TVA), cts(l.Total_TTC)};
        const long long acc3_ligne = cts(l.Total_accessoire3);
        // The HT without the amount added to it (`ht_hors_acc3`).
        long long base_ht = lz.montant(lz.texte(carte->HT), l.option1);
        if (base_ht == 0) {
            base_ht = champs::centimes(arrondi2(lht_recherche));
            if (avoir)
                base_ht = -std::llabs(base_ht);
        }
        std::array<long long, nb_champs> v = s;
        std::array<bool, nb_champs> de_zone{};
        if (!recherche_juste(s[c_ht] + s[c_acc1] + s[c_acc2] + acc3_ligne, s[c_tva], s[c_ttc], avoir)) {
            // Totals that add up, read where the zones are or with the
            // whole block moved by a few millimetres, the nearest first.
            choix_totaux c = meilleur_choix(s, acc3_ligne, lit_montants(lz, zones, QPoint(), l.option1), base_ht, avoir);
            if (c.force == 0)
                for (const QPoint &d : decalages()) {
                    const montants_zones m = lit_montants(lz, zones, d, l.option1);
                    if (!m.un())
                        continue;
                    c = meilleur_choix(s, acc3_ligne, m, base_ht, avoir);
                    if (c.force > 0) {
                        // The block moved as a whole tells the page's shift
                        // when two of its totals at least are read there.
                        const int lus = int(m.c[z_ht] != 0 && m.c[z_ht] + m.c[z_acc3] == c.v[c_ht])
                                        + int(m.c[z_tva] != 0 && (m.c[z_tva] == c.v[c_tva]
                                                                  || m.c[z_tva] + m.c[z_tva2] == c.v[c_tva]))
                                        + int(m.c[z_ttc] != 0 && m.c[z_ttc] == c.v[c_ttc]);
                        if (lus >= 2)
                            decalage_page = d;
                        break;
                    }
                }
            if (c.force > 0) {
                v = c.v;
                de_zone = c.de_zone;
            } else {
                // None add up: a zone's amount fills an empty field when the
                // totals it then gives do not contradict each other.
                montants_zones m;
                for (int i = 0; i < nb_zones; ++i) {
                    const valeur_zone x = valeur_de_zone(lz, zones[i], std::nullopt, [](const QString &t) {
                        return tient_un_montant(t) ? t : QString();
                    });
                    if (!x.valeur.isEmpty())
                        m.c[i] = champs::centimes(montant_zone(x.valeur, l.option1));
                }
                const long long base = m.c[z_ht] != 0 ? m.c[z_ht] : base_ht;
                std::array<long long, nb_champs> z{};
                if (m.c[z_ht] != 0 || m.c[z_acc3] != 0)
                    z[c_ht] = base + m.c[z_acc3];
                z[c_acc1] = m.c[z_acc1];
                z[c_acc2] = m.c[z_acc2];
                z[c_tva] = m.c[z_tva] != 0 && m.c[z_tva2] != 0 ? m.c[z_tva] + m.c[z_tva2] : m.c[z_tva];
                z[c_ttc] = m.c[z_ttc];
                for (int f = 0; f < nb_champs; ++f) {
                    if (v[f] != 0 || z[f] == 0)
                        continue;
                    std::array<long long, nb_champs> essai = v;
                    essai[f] = z[f];
                    const long long ht = essai[c_ht] + essai[c_acc1] + essai[c_acc2] + acc3_ligne;
                    if (ht == 0 || essai[c_tva] == 0 || essai[c_ttc] == 0
                        || recherche_juste(ht, essai[c_tva], essai[c_ttc], avoir)) {
                        v = essai;
                        de_zone[f] = true;
                    }
                }
            }
        }
        std::optional<double> *colonnes[nb_champs] = {&l.Total_HT, &l.Total_accessoire1, &l.Total_accessoire2,
                                                      &l.Total_TVA, &l.Total_TTC};
        for (int f = 0; f < nb_champs; ++f)
            if (de_zone[f] && v[f] != s[f])
                *colonnes[f] = en_euros(v[f]);
        jai_affecte_la_tva = de_zone[c_tva];
    }

    // Number.
    if (carte->Num_fact.definie()) {
        const valeur_zone z = valeur_de_zone(lz, carte->Num_fact, decalage_page, numero_de_zone, true);
        const QString s = garde_alphanum(l.REF_document);
        bool prend = false;
        if (z.valeur.isEmpty() || z.valeur == s)
            prend = false;
        else if (s.isEmpty())
            prend = true;
        else if (!z.dedans || s.contains(z.valeur))
            prend = false;  // only near the zone, or the zone cut the number read
        else if (z.valeur.contains(s))
            prend = true;
        else
            prend = !autour(lz, carte->Num_fact, numero_de_zone,
                            [&](const QString &v) { return v == s || v.contains(s); });
        if (prend && !force)
            prend = champs::nbre_chiffres(z.valeur) >= champs::nbre_chiffres(l.REF_document)
                    && z.valeur.size() >= l.REF_document.trimmed().size();
        if (prend)
            l.REF_document = z.valeur;
    }
    // Date.
    if (carte->Date.definie() && (force || l.Date_document.trimmed().isEmpty())) {
        const valeur_zone z = valeur_de_zone(lz, carte->Date, decalage_page, date_de_zone);
        const QString s = forme_date(l.Date_document);
        bool prend = false;
        if (z.valeur.isEmpty() || z.valeur == s)
            prend = false;
        else if (s.isEmpty())
            prend = true;
        else if (!z.dedans)
            prend = false;
        else
            prend = !autour(lz, carte->Date, date_de_zone, [&](const QString &v) { return v == s; });
        if (prend)
            l.Date_document = z.valeur;
    }
}

void analyseur_page::affecte_tva()
{
    ::affecte_tva(resultat.ligne, jai_affecte_la_tva, texte_total_du_scan);
}

#include "zones_fournisseur.h"

#include "Utools_dates.h"
#include "Utools_identifiants.h"
#include "Utools_nombres.h"
#include "Utools_texte.h"
#include "fournisseurs.h"
#include "recherche_internes.h"


#include <algorithm>
#include <cmath>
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

QString analyseur_page::texte_dans_zone(int left, int top, int right, int bottom)
{
    if (left == 0 || top == 0 || right == 0 || bottom == 0)
        return QString();
    ecarte_debuts_de_ligne();
    QString t;
    // Characters taken, by place and code.
    std::set<std::tuple<int, int, int>> pris;
    bool arrete = false;
    bool une_ligne = false;
    int y_ligne = 0;
    for (const element_page &e : std::as_const(table_element)) {
        if (arrete)
            break;
        const int y = pixel_en_mm(e.Ypixel);
        const qint64 bas_pixel = qint64(e.Ypixel) + e.Ydim;
        const int b = pixel_en_mm(int(std::clamp<qint64>(bas_pixel, 0, std::numeric_limits<int>::max())));
        const int x = pixel_en_mm(e.Xpixel);
        const int code = e.item_final();
        if (y >= top && b <= bottom) {
            if (x < left || x > right || pris.count({y, x, code}) != 0)
                continue;
            if (lettre_ou_chiffre(code) && (!une_ligne || y - y_ligne > 2)) {
                if (une_ligne)
                    t += u'+';
                une_ligne = true;
                y_ligne = y;
            }
            pris.insert({y, x, code});
            t += QChar(char16_t(code & 0xFFFF));
        } else if (b > bottom && !t.isEmpty()) {
            // Below the zone once something was taken: the rest of the page
            // lies lower still.
            arrete = true;
        }
    }
    return sans_accents(corrige_texte_ocr(t), true).trimmed();
}

record_cell analyseur_page::cherche_cellule_mot_cle(const QString &mot, const QStringList &exclus,
                                                    double hauteur_maxi_mm)
{
    record_cell r;
    if (mot.trimmed().isEmpty())
        return r;
    for (const cellule_page &c : std::as_const(tablecells)) {
        const QString t = sans_accents(c.texte, true);
        // A cell without a resolution is at the page's (300 DPI when unknown).
        const int resolution = c.Resolution != 0 ? c.Resolution : resolution_page();
        if (pixels_en_mm(c.Ypixel, resolution) > hauteur_maxi_mm)
            continue;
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

namespace {

QString texte_zone(analyseur_page &a, const zone_carte &z)
{
    return a.texte_dans_zone(z.x, z.y, z.w, z.yb);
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

    // Number.
    if (carte->Num_fact.definie()) {
        const QString t = garde_alphanum(texte_zone(*this, carte->Num_fact));
        if (force
            || (champs::nbre_chiffres(t) >= champs::nbre_chiffres(l.REF_document)
                && t.trimmed().size() >= l.REF_document.trimmed().size()))
            l.REF_document = t;
    }
    // Date.
    if (carte->Date.definie() && (force || l.Date_document.isEmpty())) {
        const QString t = extrait_date(texte_zone(*this, carte->Date));
        if (!t.isEmpty())
            l.Date_document = t;
        else if (force)
            l.Date_document.clear();
    }
    // Amounts: on a page whose totals do not balance, or when forced.
    auto applicable = [&](const zone_carte &z) { return z.definie() && (force || erreur_tva(l) == QLatin1String("#")); };
    auto montant = [&](std::optional<double> &colonne, const zone_carte &z) {
        if (!applicable(z))
            return;
        const double v = montant_zone(texte_zone(*this, z), l.option1);
        if (champs::centimes(v) != 0)
            colonne = v;
        else if (force)
            colonne = 0.0;
    };
    montant(l.Total_HT, carte->HT);
    montant(l.Total_accessoire1, carte->ACC1);
    montant(l.Total_accessoire2, carte->ACC2);
    if (applicable(carte->ACC3)) {
        const double v = montant_zone(texte_zone(*this, carte->ACC3), l.option1);
        // Added to the HT read without it, so that the amount counts once
        // however often the zones are applied.
        if (champs::centimes(v) != 0)
            l.Total_HT = arrondi2(ht_hors_acc3() + v);
    }
    if (applicable(carte->TVA)) {
        jai_affecte_la_tva = true;
        l.Total_TVA = montant_zone(texte_zone(*this, carte->TVA), l.option1);
    }
    montant(l.Total_TTC, carte->TTC);
}

void analyseur_page::affecte_tva()
{
    ::affecte_tva(resultat.ligne, jai_affecte_la_tva, texte_total_du_scan);
}

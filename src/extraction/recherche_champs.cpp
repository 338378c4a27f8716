/*
 * Finds a page's supplier identifier, number, date and totals by running the searches in a fixed
 * order, then corrects the totals against one another. Each correction is tested by writing a
 * computed amount as text and looking for it on the page, which is what the position helpers in
 * the first half are for. These count characters from 1 and return 0 for "not found". The
 * etat_recherche passed in carries everything: the searches read it, the driver writes each result
 * into it, and the later searches and the reconciliation start from those values.
 */
#include "recherche_champs.h"

#include "recherche_internes.h"

#include "Utools_nombres.h"
#include "Utools_texte.h"

#include <cmath>

namespace champs {

// --- Characters and positions -------------------------------------------

int position(const QString &mot, const QString &texte, int depuis)
{
    if (mot.isEmpty() || texte.isEmpty())
        return 0;
    // A start below 1 is taken as the first character, while a start past the end finds nothing;
    // callers can therefore resume at p + 1 after a match on the last character.
    if (depuis < 1)
        depuis = 1;
    if (depuis > texte.size())
        return 0;
    const qsizetype p = texte.indexOf(mot, depuis - 1);
    return p < 0 ? 0 : int(p + 1);
}

int derniere(const QString &mot, const QString &texte)
{
    if (mot.isEmpty() || texte.isEmpty())
        return 0;
    const qsizetype p = texte.lastIndexOf(mot);
    return p < 0 ? 0 : int(p + 1);
}

bool contient_un(const QString &texte, const QStringList &mots)
{
    // The pair set is built once for the text and only rules words out cheaply; a word that passes
    // still has to be found by contient.
    const paires_majuscules paires(texte);
    for (const QString &m : mots)
        if (paires.peut_contenir(m) && contient(texte, m))
            return true;
    return false;
}

namespace {

// Ranks A to Z as 0 to 25 and gives -1 for everything else, accented capitals included, so those
// never enter the pair set.
inline int rang_majuscule(QChar c)
{
    const char16_t u = c.unicode();
    return u >= u'A' && u <= u'Z' ? int(u - u'A') : -1;
}

}  // namespace

// Records each two adjacent A-Z letters of the text as one bit of a 26 x 26 table: "HT" is 7 * 26
// + 19 = bit 201.
paires_majuscules::paires_majuscules(const QString &texte)
{
    const qsizetype n = texte.size();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const int a = rang_majuscule(texte.at(i));
        const int b = a < 0 ? -1 : rang_majuscule(texte.at(i + 1));
        if (b >= 0)
            paires_.set(size_t(a * 26 + b));
    }
}

// A false answer is certain, because the word holds a pair the text lacks; a true one only means
// "perhaps". Words without two adjacent A-Z letters always pass.
bool paires_majuscules::peut_contenir(const QString &mot) const
{
    const qsizetype n = mot.size();
    for (qsizetype i = 0; i + 1 < n; ++i) {
        const int a = rang_majuscule(mot.at(i));
        const int b = a < 0 ? -1 : rang_majuscule(mot.at(i + 1));
        if (b >= 0 && !paires_.test(size_t(a * 26 + b)))
            return false;
    }
    return true;
}

bool a_chiffre(const QString &texte)
{
    for (QChar c : texte)
        if (chiffre(c))
            return true;
    return false;
}

int nbre_chiffres(const QString &texte)
{
    int n = 0;
    for (QChar c : texte)
        if (chiffre(c))
            ++n;
    return n;
}

// Blanks n characters from position p in place. The length does not change, so positions computed
// earlier stay valid, and the part of the range outside the text is ignored.
void remplace_blancs(QString &texte, int p, int n)
{
    for (int q = p; q < p + n; ++q)
        if (q >= 1 && q <= texte.size())
            texte[q - 1] = u' ';
}

// --- Amounts sought in a text ---------------------------------------------

QString texte_montant(double x)
{
    return reel_en_texte_sans_zero(x, 12, 2).trimmed();
}

namespace {

// Whether a removed blank stood before a position: none in a plain text.
const auto sans_coupure = [](int) { return false; };

// Refuses a match that starts inside a longer number: "50.00" is not accepted within "150.00". If
// the page read "1 50.00", the removed blank counts as a boundary and the match stands.
template <typename Coupure>
bool borne_gauche(const QString &texte, int p, const Coupure &coupure_avant)
{
    if (coupure_avant(p))
        return true;
    const QChar c = car(texte, p - 1);
    return !(chiffre(c) || c == u'.' || c == u',');
}

// After an amount: the end, a non-digit, or one 0 then a non-digit.
template <typename Coupure>
bool borne_droite_montant(const QString &texte, int apres, const Coupure &coupure_avant)
{
    const QChar c = car(texte, apres);
    if (coupure_avant(apres) || !chiffre(c))
        return true;
    // One extra 0 is tolerated so that "12.5" matches a printed "12.50", but not "12.500" or
    // "12.55".
    return c == u'0' && (coupure_avant(apres + 1) || !chiffre(car(texte, apres + 1)));
}

// Tries each occurrence in turn until one has valid boundaries. With a prefix, the left boundary
// is not tested, since the prefix already stands there, and the position returned is that of the
// prefix.
template <typename Coupure>
int cherche_montant(const QString &montant, const QString &texte, const QString &prefixe, const Coupure &coupure)
{
    if (montant.isEmpty())
        return 0;
    const QString cherche = prefixe + montant;
    for (int p = position(cherche, texte); p > 0; p = position(cherche, texte, p + 1)) {
        if (prefixe.isEmpty() && !borne_gauche(texte, p, coupure))
            continue;
        if (borne_droite_montant(texte, p + int(cherche.size()), coupure))
            return p;
    }
    return 0;
}

// Only the left side is tested: the suffix, which must follow the number directly, is what ends
// it.
template <typename Coupure>
int cherche_nombre_suivi(const QString &nombre, const QString &suffixe, const QString &texte, const Coupure &coupure)
{
    if (nombre.isEmpty())
        return 0;
    const QString cherche = nombre + suffixe;
    for (int p = position(cherche, texte); p > 0; p = position(cherche, texte, p + 1))
        if (borne_gauche(texte, p, coupure))
            return p;
    return 0;
}

// The set is closed: a no-break space, for instance, is not in it and stays in the text.
bool blanc_retire(QChar c)
{
    switch (c.unicode()) {
    case 0x0000: case 0x0009: case 0x000A: case 0x000B: case 0x000D: case 0x0014: case 0x0020:
        return true;
    default:
        return false;
    }
}

}  // namespace

// Removes the blanks but remembers where they stood, so that digits brought together are not taken
// for one number. "A 1 B" gives "A1B" with the marks false, true, true, false.
texte_sans_blancs::texte_sans_blancs(const QString &avec_blancs)
{
    texte.reserve(avec_blancs.size());
    coupure.reserve(size_t(avec_blancs.size()) + 1);
    bool blanc = false;
    for (QChar c : avec_blancs) {
        if (blanc_retire(c)) {
            blanc = true;
            continue;
        }
        texte.append(c);
        coupure.push_back(blanc);
        blanc = false;
    }
    // One mark more than there are characters: it tells whether blanks ended the text, and serves
    // the boundary test just after the last character.
    coupure.push_back(blanc);
}

int position_montant(const QString &montant, const QString &texte, const QString &prefixe)
{
    return cherche_montant(montant, texte, prefixe, sans_coupure);
}

int position_montant(const QString &montant, const texte_sans_blancs &t, const QString &prefixe)
{
    return cherche_montant(montant, t.texte, prefixe, [&t](int p) { return t.coupure_avant(p); });
}

// Stricter on the right than the amount search: no digit may follow, not even a single 0.
int position_nombre(const QString &nombre, const QString &texte, int depuis)
{
    if (nombre.isEmpty())
        return 0;
    for (int p = position(nombre, texte, depuis); p > 0; p = position(nombre, texte, p + 1))
        if (borne_gauche(texte, p, sans_coupure) && !chiffre(car(texte, p + int(nombre.size()))))
            return p;
    return 0;
}

int position_nombre_suivi(const QString &nombre, const QString &suffixe, const texte_sans_blancs &t)
{
    return cherche_nombre_suivi(nombre, suffixe, t.texte, [&t](int p) { return t.coupure_avant(p); });
}

// Keeps as core the longest run of capitals in the word, the first one on a tie: "TOTAL H.T."
// gives "TOTAL". The core is empty when the word has no capital.
etape_masque::etape_masque(const QString &m, bool avant) : mot(m), efface_avant(avant)
{
    int debut = 0, longueur_max = 0;
    for (int i = 0; i < m.size();) {
        int j = i;
        while (j < m.size() && majuscule(m.at(j)))
            ++j;
        if (j - i > longueur_max) {
            longueur_max = j - i;
            debut = i;
        }
        i = j + 1;
    }
    noyau = m.mid(debut, longueur_max);
}

std::vector<etape_masque> etapes_masque(const QStringList &mots, const QString &efface_avant)
{
    std::vector<etape_masque> r;
    r.reserve(size_t(mots.size()));
    // The word must equal efface_avant exactly for its step to erase the number before it; an
    // empty efface_avant flags no step.
    for (const QString &m : mots)
        r.emplace_back(m, !efface_avant.isEmpty() && m == efface_avant);
    return r;
}

// Applies the steps in list order, each on the result of the one before, for at most four rounds.
QString masque_quatre_tours(const QString &ligne, const std::vector<etape_masque> &etapes)
{
    std::vector<const etape_masque *> utiles;
    utiles.reserve(etapes.size());
    // Steps are sorted out once, on the untouched line: a core missing here is not tried in later
    // rounds, which holds as long as masking does not bring in a core the line lacked. Steps
    // without a core are kept because nothing can rule them out.
    const paires_majuscules paires(ligne);
    for (const etape_masque &e : etapes)
        if (e.noyau.isEmpty() || (paires.peut_contenir(e.noyau) && ligne.contains(e.noyau)))
            utiles.push_back(&e);
    QString t = ligne;
    for (int tour = 0; tour < 4 && !utiles.empty(); ++tour) {
        const QString avant = t;
        for (const etape_masque *e : utiles)
            t = e->efface_avant ? efface_montant_avant(e->mot, t) : masque_libelle_et_montant(e->mot, t);
        // A round that changes nothing leaves the next ones nothing to do.
        if (t == avant)
            break;
    }
    return t;
}

// Amounts are compared as whole cents, so 0.1 + 0.2 and 0.3 are both 30. NaN and infinities count
// as 0, hence as "not found".
long long centimes(double x)
{
    if (!std::isfinite(x))
        return 0;
    return std::llround(x * 100.0);
}

long long centimes_arrondis(double x)
{
    return std::isfinite(x) ? centimes(arrondi2(x)) : 0;
}

}  // namespace champs

// --- Driver -------------------------------------------------------------

using namespace champs;

namespace {

// The page texts the cross-checks read, and the tests they make.
class controle_totaux {
public:
    // The blank-free text and its capitals are prepared once here, because the reconciliation
    // queries them many times.
    explicit controle_totaux(const etat_recherche &etat)
        : scan(etat.texte_total_du_scan),
          sans_blancs(etat.texte_total_du_scan),
          majuscules(garde_majuscules(etat.texte_total_du_scan))
    {
    }

    // The amount is written on the page (blank-free scan).
    bool ecrit(double x) const { return position_montant(texte_montant(x), sans_blancs) > 0; }
    // The amount is written in the scan as it is, with its blanks.
    bool ecrit_scan(double x) const { return position_montant(texte_montant(x), scan) > 0; }
    int position_sans_blancs(double x) const { return position_montant(texte_montant(x), sans_blancs); }

    // A reference into the search state, which must outlive this object.
    const QString &scan;
    const texte_sans_blancs sans_blancs;
    const QString majuscules;
};

double r2(double x)
{
    return arrondi2(x);
}

bool nul(double x)
{
    return centimes(x) == 0;
}

bool egal(double a, double b)
{
    return centimes(a) == centimes(b);
}

bool superieur(double a, double b)
{
    return centimes(a) > centimes(b);
}

QString texte_resultat(double x)
{
    return reel_en_texte(x, 12, 2).trimmed();
}

void montre(const etat_recherche &etat, const QString &label, const QString &texte)
{
    if (etat.observateur)
        etat.observateur->resultat(label, texte);
}

// A totals search under its own guard: a failure leaves the amount at 0 and
// is shown by the interactive window only.
double total_garde(const etat_recherche &etat, const recherches_champs &r, int type, double lht,
                   const char *message)
{
    try {
        const double v = r.total(etat, type, lht);
        // A non-finite amount is treated as not found, which keeps it out of the sums made later.
        return std::isfinite(v) ? v : 0.0;
    } catch (...) {
        if (!etat.options.fond && etat.observateur)
            etat.observateur->message(QString::fromLatin1(message));
        return 0.0;
    }
}

// Works directly on the state through references, so each step sees what the previous ones left.
// Their order matters: a total filled in or dropped early decides which later cases apply.
void reconcilie_totaux(etat_recherche &e)
{
    const controle_totaux ct(e);
    double &lht = e.lht;
    double &ltva = e.ltva;
    double &lttc = e.lttc;

    // A VAT equal to one of the totals is that total found twice.
    if (egal(ltva, lttc))
        ltva = 0;
    if (egal(ltva, lht))
        ltva = 0;

    // Total before tax found as the total including tax. Both totals at 0
    // mean that neither was found: the VAT alone is not turned into a total.
    if (superieur(lht, 0) && egal(lht, lttc) && superieur(ltva, 0)) {
        // When other taxes were found, the sum is accepted without looking for it. Otherwise the
        // page decides: with 108.50 found twice and a VAT of 8.50, a printed 100.00 leaves the
        // amounts as they are, and the inconsistent-triple step further down can then set lht to
        // 100.00.
        if (!nul(e.lht2)) {
            lttc = r2(lht + ltva);
        } else if (ct.ecrit_scan(r2(lht - ltva))) {
            // the VAT is included in the amount found
        } else if (ct.ecrit_scan(r2(lht + ltva))) {
            lttc = r2(lht + ltva);
        } else {
            // Neither the difference nor the sum is printed, so nothing supports this VAT.
            ltva = 0;
        }
    }

    // Missing VAT within a 24 % band.
    if (nul(ltva) && superieur(lht, 0) && superieur(lttc, lht)
        && centimes(lht) * 124 > centimes(lttc) * 100)
        ltva = r2(lttc - lht);

    // Total before tax missing.
    if (nul(lht)) {
        if (superieur(lttc, 0) && superieur(ltva, 0)) {
            if (!ct.ecrit(ltva)) {
                ltva = 0;
            } else if (superieur(lttc, ltva)) {
                lht = r2(lttc - ltva);
                // A printed difference confirms the three amounts, and a text with DONTTVA is
                // accepted as it is; both cases leave them unchanged.
                if (ct.ecrit(lht)) {
                } else if (contient(ct.majuscules, QStringLiteral("DONTTVA"))) {
                } else if (!ct.ecrit(r2(lht + ltva))) {
                    // lht was just derived as lttc - ltva, so this sum is lttc itself: the total
                    // is dropped when the page does not show it.
                    lttc = 0;
                } else if (ct.ecrit(r2(lttc + ltva))) {
                    // The total found was the one before tax. With lttc 100.00 and ltva 8.50,
                    // 91.50 is not printed but 108.50 is, so lht becomes 100.00 and lttc 108.50.
                    lht = lttc;
                    lttc = r2(lht + ltva);
                }
            } else if (centimes(r2(ltva * 8.5 / 100)) >= centimes(r2(lttc))) {
                // Found one place off: the VAT holds the total before tax and
                // the total holds the VAT at 8.5 %.
                const double ancienne_tva = ltva;
                const double ancien_ttc = lttc;
                // Found as ltva 100.00 and lttc 8.50, the amounts become lht 100.00, ltva 8.50 and
                // lttc 108.50.
                lht = ancienne_tva;
                ltva = ancien_ttc;
                lttc = r2(lht + ltva);
                // Without the new total on the page, only the amount moved to lht is kept.
                if (!ct.ecrit(lttc)) {
                    lttc = 0;
                    ltva = 0;
                }
            }
        } else if (superieur(lttc, 0) && nul(ltva)) {
            // The only amount found may be the one before tax: for 200.00, a printed 217.00 gives
            // ltva 17.00 and lttc 217.00.
            if (ct.ecrit(r2(lttc + lttc * 0.085))) {
                lht = lttc;
                ltva = r2(lttc * 0.085);
                lttc = r2(lht + ltva);
            } else if (ct.ecrit(r2(lttc + lttc * 0.085 + 0.01))) {
                lht = lttc;
                lttc = r2(lttc + lttc * 0.085 + 0.01);
                // The page rounds one cent higher here, so the VAT is taken by difference to keep
                // the sum exact: 10.00 and 10.86 give 0.86, not 0.85.
                ltva = r2(lttc - lht);
            }
        }
    }

    // Total including tax missing.
    if (nul(lttc)) {
        if (superieur(lht, 0) && nul(ltva)) {
            const int p1 = ct.position_sans_blancs(lht * 0.085);
            if (p1 > 0) {
                const int p2 = position(QStringLiteral("NONPERCU"), ct.sans_blancs.texte);
                // The VAT amount must stand more than 30 characters after NONPERCU. When that word
                // is absent p2 is 0, and the amount must then lie beyond position 30 of the
                // blank-free text.
                if (p1 - p2 > 30)
                    ltva = r2(lht * 0.085);
            }
        } else if (superieur(lht, 0) && superieur(ltva, 0)) {
            lttc = r2(lht + ltva);
            if (!ct.ecrit(lttc)) {
                if (!ct.ecrit(ltva))
                    ltva = 0;
                // A sum that is not printed survives only if lht1 is printed and other taxes were
                // added to it. With lht1 printed but no other taxes, lht itself serves as the
                // total; without a printed lht1, there is no total.
                if (nul(e.lht1) || !ct.ecrit(e.lht1))
                    lttc = 0;
                else if (nul(e.lht2))
                    lttc = lht;
            }
        }
    }

    // Inconsistent triple.
    if (!nul(lttc) && !nul(lht) && !nul(ltva) && !egal(lht + ltva, lttc) && ct.ecrit(lttc)) {
        if (ct.ecrit(ltva)) {
            // The printed total and VAT outweigh lht, but only if their difference is printed too:
            // 90.00, 8.50 and 108.50 become 100.00, 8.50 and 108.50 when the page shows 100.00.
            if (ct.ecrit(r2(lttc - ltva)))
                lht = r2(lttc - ltva);
        } else if (ct.ecrit(r2(ltva - 0.01))) {
            // The VAT is one cent above the printed one. lht takes the exact difference even when
            // the page shows it a cent lower, so that the three amounts add up.
            if (ct.ecrit(r2(lttc - ltva)))
                lht = r2(lttc - ltva);
            else if (ct.ecrit(r2(lttc - ltva - 0.01)))
                lht = r2(lttc - ltva);
        }
    }

    // No VAT at all.
    if (superieur(lttc, 0) && nul(lht + ltva)) {
        const QString &maj = ct.majuscules;
        // The total also becomes the amount before tax when the page states that VAT does not
        // apply, has no tax wording at all, or prints HT right before the amount. Otherwise lht
        // stays at 0.
        if (contient(maj, QStringLiteral("TVANONAPPLIC"))
            || contient(maj, QStringLiteral("AUTOENTREPRENEUR"))
            || (!contient(maj, QStringLiteral("TVA")) && !contient(maj, QStringLiteral("TAXE"))
                && !contient(maj, QStringLiteral("HT")))
            || position_montant(texte_montant(lttc), ct.sans_blancs, QStringLiteral("HT")) > 0)
            lht = lttc;
    }

    // A VAT above the total before tax.
    if (superieur(ltva, lht)) {
        // Nothing tells which of the two is wrong, so both go. A VAT left without any lht also
        // ends here, and the next step may rebuild the pair from lttc.
        ltva = 0;
        lht = 0;
    }

    if (superieur(lttc, 0)) {
        if (egal(lht, lttc) || nul(lht)) {
            // Splits the total at 8.5 % only if both parts are printed: 217.00 needs 200.00 and
            // 17.00 on the page.
            if (ct.ecrit(lttc / 1.085) && ct.ecrit(lttc - lttc / 1.085)) {
                lht = r2(lttc / 1.085);
                ltva = r2(lttc - lht);
            }
        } else if (superieur(lttc, lht) && superieur(lht, 0)) {
            if (ct.ecrit(lttc) && ct.ecrit(lht) && ct.ecrit(r2(lttc - lht)))
                ltva = r2(lttc - lht);
        }
        // The same amount as both totals: the document carries no VAT.
        if (std::llabs(std::llabs(centimes(lttc)) - std::llabs(centimes(lht))) < 10
            && centimes(lttc) > 1000 && ct.ecrit(lttc) && ct.ecrit(lht)) {
            // Reached when the totals differ by at most 9 cents and lttc exceeds 10.00. The
            // smaller lht is aligned on lttc: 49.95 and 50.00 both become 50.00.
            if (superieur(lttc, lht))
                lht = lttc;
            ltva = 0;
        }
    }
}

}  // namespace

void cherche_champs_document(etat_recherche &etat)
{
    cherche_champs_document(etat, recherches_champs());
}

void cherche_champs_document(etat_recherche &e, const recherches_champs &r)
{
    e.total_ht = e.total_tva = e.total_ttc = 0;
    e.lfacture.clear();
    e.ldate.clear();
    // Empty texts clear the results displayed for a previous page before any search runs.
    for (const char *label : {"lasiret", "lafacture", "ladate", "laht", "latva", "lattc"})
        montre(e, QString::fromLatin1(label), QString());
    e.lht = e.lttc = e.ltva = e.lht1 = e.lht2 = 0;

    // The identifier, number and date searches fail silently: the identifier
    // then keeps what it held, the number and the date stay empty.
    try {
        const QString siret = r.siret(e);
        e.lsiret2 = siret;
    } catch (...) {
    }
    // Copied after a failure too, so the identifier shown is then the one lsiret2 already held.
    e.lsiret = e.lsiret2;
    montre(e, QStringLiteral("lasiret"), e.lsiret);
    try {
        e.lfacture = r.numero(e);
    } catch (...) {
        e.lfacture.clear();
    }
    montre(e, QStringLiteral("lafacture"), e.lfacture);
    try {
        e.ldate = r.date(e);
    } catch (...) {
        e.ldate.clear();
    }
    montre(e, QStringLiteral("ladate"), e.ldate);

    // Total before tax and other taxes (the same amount found twice counts once).
    e.lht = total_garde(e, r, type_total_ht, 0, "Erreur HT1");
    if (e.lht < 0)
        e.lht = 0;
    // The reconciliation needs the two parts separately, because lht becomes their sum below:
    // 100.00 and 3.50 give 103.50.
    e.lht1 = e.lht;
    e.lht2 = total_garde(e, r, type_autres_taxes, 0, "Erreur HT2");
    if (e.lht2 < 0)
        e.lht2 = 0;
    if (egal(e.lht2, e.lht1))
        e.lht2 = 0;
    e.lht = r2(e.lht + e.lht2);
    montre(e, QStringLiteral("laht"), texte_resultat(e.lht));

    // lht must be complete by now, since the VAT and TTC searches receive it as a parameter.
    e.ltva = total_garde(e, r, type_total_tva, e.lht, "Erreur TVA");
    // Shown before a negative amount is set to 0, so the observer receives the value as it was
    // found.
    montre(e, QStringLiteral("latva"), texte_resultat(e.ltva));
    if (e.ltva < 0)
        e.ltva = 0;

    e.lttc = total_garde(e, r, type_total_ttc, e.lht, "Erreur TTC");
    e.lttc = r2(e.lttc);
    e.lht = r2(e.lht);
    e.ltva = r2(e.ltva);
    montre(e, QStringLiteral("lattc"), texte_resultat(e.lttc));
    if (!superieur(e.lttc, 0))
        e.lttc = 0;

    // Runs after the amounts were shown: the observer has the values found, while the state ends
    // up with the reconciled ones.
    reconcilie_totaux(e);
    e.lht = r2(e.lht);
    e.ltva = r2(e.ltva);
    e.lttc = r2(e.lttc);
}

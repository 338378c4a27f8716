// Private declarations of the field searches: the text helpers they share and
// the state of each search, one record per call. Positions are 1-based, as
// the searches count them; every character access is bounded, so a position
// outside the text reads as no character.
#pragma once

#include <bitset>

#include "extraction_types.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace champs {

// --- Characters and positions -------------------------------------------

inline QChar car(const QString &texte, int p)
{
    return (p >= 1 && p <= texte.size()) ? texte.at(p - 1) : QChar();
}

inline bool chiffre(QChar c)
{
    return c >= u'0' && c <= u'9';
}

inline bool majuscule(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

inline int longueur(const QString &texte)
{
    return int(texte.size());
}

// The search lines read: 1 to the count, and never past the array (the
// entries past the filled ones read empty, so stopping there changes nothing).
inline int nbre_lignes(const etat_recherche &etat)
{
    return qBound(0, etat.nbre_lignes_recherche, int(etat.texte_de_recherche.size()) - 1);
}

// Position of the first occurrence of mot in texte from position depuis, 0
// when absent. An empty word is found nowhere.
int position(const QString &mot, const QString &texte, int depuis = 1);
// Position of the last occurrence, 0 when absent or when the word is empty.
int derniere(const QString &mot, const QString &texte);
// Whether the text contains one of the words (`contient` of each).
bool contient_un(const QString &texte, const QStringList &mots);

// The pairs of capital letters standing side by side in a text: a word
// holding a pair the text lacks cannot occur in it. A quick test before the
// substring searches of the line cleanings, which try dozens of words on
// every line.
class paires_majuscules {
public:
    explicit paires_majuscules(const QString &texte);
    bool peut_contenir(const QString &mot) const;

private:
    std::bitset<26 * 26> paires_;
};
bool a_chiffre(const QString &texte);
int nbre_chiffres(const QString &texte);
// Replaces the characters p .. p + n - 1 (1-based, clipped to the text).
void remplace_blancs(QString &texte, int p, int n);

// --- Masking of a line in four rounds ------------------------------------

// One word of a masking list: masque_libelle_et_montant, or
// efface_montant_avant for the words that blank the amount before them.
struct etape_masque {
    etape_masque(const QString &m, bool avant = false);
    QString mot;
    QString noyau;  // its longest run of capital letters
    bool efface_avant = false;
};
std::vector<etape_masque> etapes_masque(const QStringList &mots, const QString &efface_avant = QString());
// Four rounds over the list, in order (fewer when a round changes nothing:
// the next ones would not either). A word whose longest run of capital
// letters is not in the line is passed over: masking never writes a capital
// letter, so such a word cannot appear in a later round either.
QString masque_quatre_tours(const QString &ligne, const std::vector<etape_masque> &etapes);

// --- Amounts sought in a text ---------------------------------------------

// Amount text of a value: rounded to cents, a decimal point, one final zero
// dropped (1234.50 gives 1234.5, 1234.00 gives 1234.0).
QString texte_montant(double x);
// Position of an amount text in a text, at number boundaries only: the amount
// is not preceded by a digit, a point or a comma, and is followed by the end
// of the text, a non-digit, or one "0" and then a non-digit. With a prefix
// (a word written just before the amount), prefix + amount is sought and the
// prefix stands for the left boundary. 0 when absent or empty.
int position_montant(const QString &montant, const QString &texte, const QString &prefixe = QString());
// A text without the blanks and control characters supprime_blancs removes,
// which remembers where they stood: a removed blank still ends a number, so
// amounts printed side by side ("100.00 8.50") stay apart.
struct texte_sans_blancs {
    explicit texte_sans_blancs(const QString &avec_blancs);
    // A removed blank stood just before position p (1-based; p may be one
    // past the end).
    bool coupure_avant(int p) const
    {
        return p >= 1 && size_t(p - 1) < coupure.size() && coupure[size_t(p - 1)];
    }
    QString texte;
    std::vector<bool> coupure;
};
int position_montant(const QString &montant, const texte_sans_blancs &texte, const QString &prefixe = QString());
// Position of a number followed by a fixed suffix (the euro sign, EURO), the
// number not preceded by a digit, a point or a comma.
int position_nombre_suivi(const QString &nombre, const QString &suffixe, const texte_sans_blancs &texte);

// Position of a whole number read on a line: not preceded by a digit, a point
// or a comma, not followed by a digit.
int position_nombre(const QString &nombre, const QString &texte, int depuis = 1);

// Money in cents, so that amounts compare exactly (0 for a value that is not
// a finite number).
long long centimes(double x);
// The same, of the amount as the program writes it (rounded to two decimals
// by its fixed-point text first), for values compared with stored ones.
long long centimes_arrondis(double x);
inline bool nul_centimes(double x)
{
    return centimes(x) == 0;
}

// --- Company identifier ----------------------------------------------------

class recherche_siret {
public:
    explicit recherche_siret(const etat_recherche &etat);
    QString cherche_siret();

    void cherche_libelle_identifiant(const QString &libelle, const QString &exclusion, bool chiffres);
    void cherche_libelle_rcs(const QString &libelle, const QString &exclusion, bool chiffres);
    void controle_identifiant();
    void controle_lignes_identifiant();
    void controle_identifiant_rcs();

    int ligne_trouvee = 0;
    int position = 0;
    QString texte;
    QString identifiant;

private:
    void cherche_libelle(const QString &libelle, const QString &exclusion, bool chiffres, bool rcs);
    QString valide_candidat(const QString &candidat) const;

    const etat_recherche &etat;
};

// --- Document number ------------------------------------------------------

class recherche_numero {
public:
    explicit recherche_numero(const etat_recherche &etat);
    QString cherche_numero_facture();

    bool cherche_libelle_numero(const QString &libelle, const QString &exclusion1,
                                const QString &exclusion2, bool chiffres, int ligne_debut);
    void lit_numero_facture();
    void controle_lignes_numero();

    int ligne_trouvee = 0;
    int ligne_libelle = 0;  // the line where the label was accepted
    int position = 0;
    QString texte;
    QString numero;
    int minimum = 3;

private:
    // The cleaned text of a search line, cleaned once per search.
    const QString &ligne_nettoyee(int i);
    // A line that holds a payment phrase or ARTICLE is never a label line.
    bool ligne_ignoree(int i);
    void etape(const QString &libelle, const QString &exclusion1, const QString &exclusion2,
               bool chiffres, int ligne_debut);

    const etat_recherche &etat;
    std::vector<std::optional<QString>> nettoyees;
    std::vector<signed char> ignorees;
};

// --- Date -------------------------------------------------------------------

class recherche_date {
public:
    explicit recherche_date(const etat_recherche &etat);
    QString cherche_date();

    bool cherche_libelle_date(const QString &libelle, const QString &exclusion, bool chiffres);
    bool cherche_libelle_date_bas(const QString &libelle, const QString &exclusion, bool chiffres);
    void controle_lignes_date(const QString &libelle);
    void lit_date();
    void cherche_date_en_lettres();
    QString date_en_lettres(int mois, double hauteur_maxi, int longueur_nom, int langue);
    QString lit_jour(int p, const QString &ligne) const;
    QString lit_annee(int p, const QString &nom, const QString &ligne) const;
    void cherche_date_chiffres();
    void cherche_ligne_date_chiffres();

    int ligne_trouvee = 0;
    int position = 0;
    QString texte;
    QString date;

private:
    bool examinee(int i) const;
    bool cherche_libelle(const QString &libelle, const QString &exclusion, bool chiffres, bool limite);

    const etat_recherche &etat;
};

// --- Totals ----------------------------------------------------------------

class recherche_total {
public:
    recherche_total(const etat_recherche &etat, int type, double lht);
    QString cherche();  // the amount text, empty when none

    void cherche_total_ht();
    void cherche_autres_taxes();
    void cherche_total_tva();
    void cherche_tva_passe1();
    void cherche_tva_passe2();
    void cherche_total_ttc();

    bool montant_apres_libelle(const QString &precedent1, const QString &libelle,
                               const QString &precedent2, const QString &exclusion1,
                               const QString &exclusion2, bool chiffre);
    bool montant_apres_libelle_borne(const QString &precedent1, const QString &libelle,
                                     const QString &precedent2, const QString &exclusion1,
                                     const QString &exclusion2, bool chiffre,
                                     int colonne_mini, double hauteur_mini);
    void releve_montant();
    void lit_montant_ligne();
    void filtre_telephone();

    int type = 0;
    int premiere_ligne = 1;
    int ligne_trouvee = 0;
    int position = 0;
    int borne_droite = 0;
    bool dessous = false;
    QString texte;
    QString resultat;
    // The window's totals height, taken as a parameter of the search: the
    // last TTC attempt lowers it for itself only.
    double pos_debut = 90.0;
    double lht = 0;

private:
    // The cleaned text of a search line, whether it is blank, and its pairs
    // of capitals, made once per search.
    struct ligne_propre {
        explicit ligne_propre(const QString &t) : texte(t), blanche(QStringView(t).trimmed().isEmpty()), paires(t) {}
        QString texte;
        bool blanche;
        paires_majuscules paires;
    };
    const ligne_propre &ligne_propre_de(int i);
    const QString &ligne_nettoyee(int i) { return ligne_propre_de(i).texte; }
    bool cherche_libelle(const QString &precedent1, const QString &libelle, const QString &precedent2,
                         const QString &exclusion1, const QString &exclusion2, bool chiffre,
                         bool borne, int colonne_mini, double hauteur_mini);
    // Tries the labels in order until one is found.
    bool essaie(const QStringList &libelles, const QString &precedent1 = QString(),
                const QString &precedent2 = QString(), const QString &exclusion1 = QString(),
                const QString &exclusion2 = QString(), bool chiffre = false);
    void passe_ligne_suivante();

    const etat_recherche &etat;
    texte_sans_blancs scan_sans_blancs;
    std::vector<std::optional<ligne_propre>> nettoyees;
};

}  // namespace champs

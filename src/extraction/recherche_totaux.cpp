// Totals: the total before tax, the other taxes, the VAT and the total
// including tax, each read after the first label of its vocabulary that the
// lower part of the page holds, on the label's line or in the column under
// it, on lines cleaned of amounts that are not totals.

#include "recherche_champs.h"
#include "recherche_internes.h"

#include "Utools_nombres.h"
#include "Utools_texte.h"

namespace champs {

namespace {

// Blank-free phrases that drop a line.
const QStringList phrases_exclues_totaux = {
    QStringLiteral("CUMULPART"),
    QStringLiteral("DETVAINTRA"),
    QStringLiteral("TVAINTRACOMMUN"),
    QStringLiteral("AUCAPITALDE"),
    QStringLiteral("TVAPAYEESUR"),
    QStringLiteral("TOTALDEVOSABONN"),
    QStringLiteral("ABONNEMEN"),
    QStringLiteral("CONSOMMAT"),
    QStringLiteral("FORFAITM"),
    QStringLiteral("TOTALDEVOSCONSO"),
    QStringLiteral("VOSSERVICES"),
    QStringLiteral("VOSFORFAIT"),
    QStringLiteral("COMMISSIONTTC"),
    QStringLiteral("COMMISSIONSTTC"),
    QStringLiteral("MONTANTSUNITAIRESTTC"),
    QStringLiteral("rerdutotalTTCdevotrefact").toUpper(),
    QStringLiteral("FACTUREPRECEDE"),
    QStringLiteral("DERNIERMONTANTD"),
    QStringLiteral("REGLEMENTSETAUTRESOP"),
    QStringLiteral("REGLEMENTINTEGRA"),
};

// Words followed by an identifier or a telephone number, erased with it.
const QStringList mots_identifiant = {
    QStringLiteral("FR "), QStringLiteral("RCS "), QStringLiteral("LOI "),
    QStringLiteral("ICS "), QStringLiteral("TEL"),  QStringLiteral("FAX"),
};

// Must stay defined before masques_communs_avant, which takes it as an entry: objects at namespace
// scope are initialised in the order in which one source file defines them.
const QString frf = QStringLiteral("FRF");

// Masking of every kind, before the words of the kind; FRF blanks the amount
// written before it.
const QStringList masques_communs_avant = {
    QStringLiteral("BANCAIRE AU"),
    QStringLiteral("EXONERE"),
    QStringLiteral("DE RETARD"),
    QStringLiteral("DECRET"),
    QStringLiteral("LOI"),
    QStringLiteral("CAPITAL"),
    QStringLiteral("SIRET"),
    QStringLiteral("SIREN"),
    QStringLiteral("RC "),
    QStringLiteral("TEL"),
    QStringLiteral("FAX"),
    QStringLiteral("REGLEMENT    "),
    QStringLiteral("ANTICIP"),
    QStringLiteral("TAUX MENSUE"),
    QStringLiteral("    REMISE "),
    QStringLiteral("TOTAL REMISE "),
    QStringLiteral("SOIT "),
    QStringLiteral("DERNIER MONTANT DU "),
    frf,
    QStringLiteral("FRANCS"),
    QStringLiteral("ESCOMPTE"),
};

// The labels of the other kinds. The labels that cherche_total_ht looks for are left out, since
// hiding one here would hide it from its own search; the same holds for a word added later.
const QStringList masques_ht = {
    QStringLiteral("TVA"),
    QStringLiteral("T.V.A"),
    QStringLiteral("AUTRE TAXE"),
    QStringLiteral("AUTRES TAXE"),
    QStringLiteral("TOTAL TAXE"),
    QStringLiteral("MONTANT TAXE"),
    QStringLiteral("T.T.C"),
    QStringLiteral("TTC"),
    QStringLiteral("A PAYER"),
    QStringLiteral("CNAPS"),
    QStringLiteral("DAOM"),
    QStringLiteral("OMR"),
    QStringLiteral("D.A.OM"),
    QStringLiteral("O.M.R"),
};

// CNAPS, DAOM, OMR and AUTRES TAXE are absent because cherche_autres_taxes searches for them.
const QStringList masques_autres_taxes = {
    QStringLiteral("TVA"),
    QStringLiteral("T.V.A"),
    QStringLiteral("HT"),
    QStringLiteral("MONTANT HT"),
    QStringLiteral("H.T"),
    QStringLiteral("MONTANT H.T"),
    QStringLiteral("TOTAL HT"),
    QStringLiteral("TOTAL H.T"),
    QStringLiteral("T.T.C"),
    QStringLiteral("TTC"),
    QStringLiteral("A PAYER"),
};

// TOTAL TAXE and MONTANT TAXE are absent because cherche_tva_passe1 uses them as VAT labels.
const QStringList masques_tva = {
    QStringLiteral("HT"),
    QStringLiteral("H.T"),
    QStringLiteral("T.T.C"),
    QStringLiteral("TTC"),
    QStringLiteral("A PAYER"),
    QStringLiteral("MONTANT HT"),
    QStringLiteral("MONTANT H.T"),
    QStringLiteral("TOTAL HT"),
    QStringLiteral("TOTAL H.T"),
    QStringLiteral("CNAPS"),
    QStringLiteral("DAOM"),
    QStringLiteral("OMR"),
    QStringLiteral("D.A.OM"),
    QStringLiteral("O.M.R"),
};

// TTC followed by a rate or by EXO belongs to a subtotal and is hidden, while TTC alone stays
// readable as a label of cherche_total_ttc.
const QStringList masques_ttc = {
    QStringLiteral("TVA"),
    QStringLiteral("T.V.A"),
    QStringLiteral("TAXE"),
    QStringLiteral("HT"),
    QStringLiteral("H.T"),
    QStringLiteral("MONTANT HT"),
    QStringLiteral("MONTANT H.T"),
    QStringLiteral("TOTAL HT"),
    QStringLiteral("TOTAL H.T"),
    QStringLiteral("CNAPS"),
    QStringLiteral("DAOM"),
    QStringLiteral("OMR"),
    QStringLiteral("D.A.OM"),
    QStringLiteral("O.M.R"),
    QStringLiteral("TTC EXO"),
    QStringLiteral("TTC 2.10%"),
    QStringLiteral("TTC 5.50%"),
    QStringLiteral("TTC 8.50%"),
    QStringLiteral("TTC 20.00%"),
    QStringLiteral("TTC 2.1%"),
    QStringLiteral("TTC 5.5%"),
    QStringLiteral("TTC 8.5%"),
    QStringLiteral("TTC 20.0%"),
};

const QStringList masques_communs_apres = {
    QStringLiteral("IBAN"),
    QStringLiteral("TOTAL REMISE"),
    QStringLiteral("TEL"),
    QStringLiteral("FAX"),
    QStringLiteral("SIRET"),
    QStringLiteral("SIREN"),
    QStringLiteral("RCS"),
    QStringLiteral("CAPITAL"),
    QStringLiteral("R.C.S"),
    QStringLiteral("TVA NON"),
};

// Words of an invoice-body heading: such a line is never searched.
const QStringList entetes_corps_totaux = {
    QStringLiteral("ARTICL"),
    QStringLiteral("QUANTIT"),
    QStringLiteral("QTE"),
    QStringLiteral("PRIX"),
    QStringLiteral("QUANTI"),
    QStringLiteral("PU"),
    QStringLiteral("P.U"),
    QStringLiteral("CARTO"),
    QStringLiteral("FACTURE N"),
    QStringLiteral("UNI."),
    QStringLiteral("PVTTC"),
    QStringLiteral("PVHT"),
};

// The masking of a line for each kind: the common words before, the words of
// the kind, the common words after.
const std::vector<etape_masque> &masques_du_type(int type)
{
    auto construit = [](const QStringList *du_type) {
        QStringList mots = masques_communs_avant;
        if (du_type)
            mots += *du_type;
        mots += masques_communs_apres;
        return etapes_masque(mots, frf);
    };
    // The first call builds the five lists, whatever the type; later calls reuse them. Being
    // static, they can be returned by reference and handed on for each line cleaned.
    static const std::vector<etape_masque> ht = construit(&masques_ht);
    static const std::vector<etape_masque> autres = construit(&masques_autres_taxes);
    static const std::vector<etape_masque> tva = construit(&masques_tva);
    static const std::vector<etape_masque> ttc = construit(&masques_ttc);
    static const std::vector<etape_masque> communs = construit(nullptr);
    switch (type) {
    case type_total_ht:
        return ht;
    case type_autres_taxes:
        return autres;
    case type_total_tva:
        return tva;
    case type_total_ttc:
        return ttc;
    // An unknown type still gets the masking common to every kind.
    default:
        return communs;
    }
}

// An identifier or a telephone number after the word is erased with the
// word, unless the stretch holds a comma, a hyphen or a point.
QString efface_identifiant_apres(const QString &mot, const QString &ligne)
{
    const int p = position(mot, ligne);
    if (p == 0)
        return ligne;
    const int len = longueur(ligne);
    // The search for the digit starts after the word. With no digit there, debut falls on the last
    // character, and the line is blanked from the word to its end unless that character is a
    // comma, a hyphen or a point.
    int q = p + int(mot.size());
    while (q <= len && !chiffre(car(ligne, q)))
        ++q;
    const int debut = q <= len ? q - 1 : len;
    int fin = len;
    int blancs = 0;
    // The scan starts one character before the first digit, so a blank there counts as the first
    // of the three that end the stretch: RCS 123 456 789 is blanked up to the blank after 456, and
    // 789 stays.
    for (int r = debut; r <= len; ++r) {
        const QChar c = car(ligne, r);
        if (r > debut && majuscule(c)) {
            fin = r - 1;
            break;
        }
        if (c == u' ' && ++blancs >= 3) {
            fin = r;
            break;
        }
    }
    // These signs may belong to an amount, so TEL 12.50 is returned as it came.
    for (int r = debut; r <= fin; ++r) {
        const QChar c = car(ligne, r);
        if (c == u',' || c == u'-' || c == u'.')
            return ligne;
    }
    QString t = ligne;
    // Blanks are written over the stretch instead of cutting it out: the text to its right keeps
    // its columns, on which the reading under a label depends.
    remplace_blancs(t, p, fin - p + 1);
    return t;
}

}  // namespace

// One object serves one search of one kind: nettoyees keeps lines cleaned for this type, so the
// type must not change during the object's life. Lines are numbered from 1, hence slot 0 goes
// unused.
recherche_total::recherche_total(const etat_recherche &e, int type_montant, double lht_trouve)
    : type(type_montant),
      pos_debut(e.Pos_debut_recherche_totaux_en_mm),
      lht(lht_trouve),
      etat(e),
      scan_sans_blancs(e.texte_total_du_scan),
      nettoyees(size_t(nbre_lignes(e)) + 6)
{
}

// Cleans a line at its first use and keeps the result, because each label tried goes through the
// page again. The reference points into nettoyees, which must not be resized while cherche_libelle
// holds it.
const recherche_total::ligne_propre &recherche_total::ligne_propre_de(int i)
{
    static const ligne_propre vide{QString()};
    // An index outside the page gives the shared empty line, not an access out of bounds.
    if (i < 1 || i > nbre_lignes(etat) || size_t(i) >= nettoyees.size())
        return vide;
    std::optional<ligne_propre> &n = nettoyees[size_t(i)];
    if (!n)
        n.emplace(nettoie_texte_totaux(etat.ligne_recherche(i).libelle, type));
    return *n;
}

// Each search works in two steps that share the members: cherche_libelle sets ligne_trouvee,
// texte, position, borne_droite and dessous, then releve_montant reads the amount there into
// resultat. The text returned is empty when no amount was read.
QString recherche_total::cherche()
{
    ligne_trouvee = 0;
    position = 0;
    resultat.clear();
    switch (type) {
    case type_total_ht:
        cherche_total_ht();
        break;
    case type_autres_taxes:
        cherche_autres_taxes();
        break;
    case type_total_tva:
        cherche_total_tva();
        break;
    case type_total_ttc:
        cherche_total_ttc();
        break;
    default:
        break;
    }
    return resultat;
}

bool recherche_total::montant_apres_libelle(const QString &precedent1, const QString &libelle,
                                            const QString &precedent2, const QString &exclusion1,
                                            const QString &exclusion2, bool chiffre_requis)
{
    // The two zeros are not looked at while the search is unbounded.
    return cherche_libelle(precedent1, libelle, precedent2, exclusion1, exclusion2, chiffre_requis, false, 0, 0);
}

bool recherche_total::montant_apres_libelle_borne(const QString &precedent1, const QString &libelle,
                                                  const QString &precedent2, const QString &exclusion1,
                                                  const QString &exclusion2, bool chiffre_requis,
                                                  int colonne_mini, double hauteur_mini)
{
    // Being bounded adds the least column and least height, and also lifts the refusal of lines
    // holding N PERC or NON PERC.
    return cherche_libelle(precedent1, libelle, precedent2, exclusion1, exclusion2, chiffre_requis, true,
                           colonne_mini, hauteur_mini);
}

// Goes down the page and stops at the first line where the label passes the tests. True means that
// a label was found, not that an amount was: releve_montant may still come back empty.
bool recherche_total::cherche_libelle(const QString &precedent1, const QString &libelle,
                                      const QString &precedent2, const QString &exclusion1,
                                      const QString &exclusion2, bool chiffre_requis, bool borne,
                                      int colonne_mini, double hauteur_mini)
{
    // This test stands before any member is reset, so a label already found keeps its state and a
    // run of calls acts as one list of choices. To search again, the caller must first put
    // ligne_trouvee back to 0.
    if (ligne_trouvee != 0)
        return false;
    texte.clear();
    borne_droite = 0;
    dessous = false;
    const int n = nbre_lignes(etat);
    // Reduced to capitals, TAUX followed by T.V.A gives TAUXTVA, so the points and blanks of the
    // line do not hide the pair.
    const QString avant1 = precedent1.isEmpty() ? QString() : garde_majuscules(precedent1 + libelle);
    const QString avant2 = precedent2.isEmpty() ? QString() : garde_majuscules(precedent2 + libelle);
    // premiere_ligne lets cherche_tva_passe2 resume below a line already used.
    for (int i = qMax(1, premiere_ligne); i <= n; ++i) {
        const rtexte_recherche &ligne = etat.ligne_recherche(i);
        // Lines above the totals height are not searched.
        if (ligne.yposmm < pos_debut)
            continue;
        if (borne && ligne.yposmm < hauteur_mini)
            continue;
        const ligne_propre &propre = ligne_propre_de(i);
        const QString &t = propre.texte;
        if (propre.blanche)
            continue;

        // The last occurrence of the label on its line (none where the line
        // lacks a pair of its capitals).
        if (!propre.paires.peut_contenir(libelle)) {
            position = 0;
            continue;
        }
        position = derniere(libelle, t);
        if (position <= 0)
            continue;
        if (!borne && (contient(t, QStringLiteral("N PERC")) || contient(t, QStringLiteral("NON PERC"))))
            position = 0;
        if (contient(t, exclusion1) || contient(t, exclusion2))
            position = 0;
        if (borne && position > 0 && position < colonne_mini)
            position = 0;
        // Kept because position moves on to the number below, while the reading under the label
        // needs the label's own column.
        const int pos_libelle = position;
        // The digit may stand anywhere on the line, even before the label.
        if (chiffre_requis && !a_chiffre(t))
            position = 0;
        if (!avant1.isEmpty() || !avant2.isEmpty()) {
            const QString maj = garde_majuscules(t);
            if (contient(maj, avant1) || contient(maj, avant2))
                position = 0;
        }
        if (position <= 0)
            continue;

        // The line is now chosen: whatever follows, no lower line is tried for this label.
        ligne_trouvee = i;
        texte = t;
        int len = longueur(texte);
        while (position < len && !chiffre(car(texte, position)))
            ++position;
        // A digit that is the last character of the line does not count as an amount here: the
        // search then goes under the label.
        if (chiffre(car(texte, position)) && position < len) {
            // Digits and points, one blank inside allowed.
            QString nombre;
            int q = position;
            while (q <= len) {
                const QChar c = car(texte, q);
                if (chiffre(c) || c == u'.') {
                    nombre.append(c);
                } else if (c == u' ' && q < len && car(texte, q + 1) != u' ' && !nombre.isEmpty()
                           && (chiffre(car(texte, q + 1)) || car(texte, q + 1) == u'.')) {
                    // a single blank between digits
                } else {
                    break;
                }
                ++q;
            }
            if (!nombre.contains(u'.')) {
                // An integer counts as an amount when the page writes it with
                // the euro sign, or when it ends its line.
                const QString ligne_sans_blancs = supprime_blancs(texte);
                // For TOTAL HT 150 the blank-free line is TOTALHT150: the number starts at 8, and
                // 8 + 3 - 1 = 10 is the length, so it ends the line and counts as an amount.
                const int p = position_nombre(nombre, ligne_sans_blancs);
                // The euro sign or word is looked for in the text of the scan, because
                // nettoie_texte_totaux has already blanked EURO and EUR in the cleaned line.
                const bool montant = position_nombre_suivi(nombre, QStringLiteral("\u20AC"), scan_sans_blancs) > 0
                                     || position_nombre_suivi(nombre, QStringLiteral("EURO"), scan_sans_blancs) > 0
                                     || (p > 0 && p + int(nombre.size()) - 1 == longueur(ligne_sans_blancs));
                // The decimals have to be written in, since lit_montant_ligne refuses a number
                // without a separator: 150 becomes 150.00.
                if (montant) {
                    // Only the occurrence read becomes a decimal amount.
                    if (texte.mid(position - 1, nombre.size()) == nombre)
                        texte.insert(position - 1 + int(nombre.size()), QStringLiteral(".00"));
                    len = longueur(texte);
                } else {
                    // Moving to the end of the line sends an integer that is not an amount to the
                    // reading under the label.
                    position = len;
                }
            }
        }
        if (position >= len) {
            // No amount after the label: it is read in the column under it.
            dessous = true;
            ligne_trouvee = i + 1;
            // The column runs from a little left of the label to two characters past its end, and
            // a short label is widened leftwards as if it had ten characters. TOTAL HT at column
            // 40 gives a right bound of 39 + 8 + 2 = 49 and a start of 39 - 2 = 37. The start may
            // fall below 1; lit_montant_ligne brings it back.
            position = pos_libelle - 1;
            borne_droite = position + int(libelle.size()) + 2;
            // Zero means no right bound: a label close to the end of its line may have a wider
            // amount under it.
            if (borne_droite >= longueur(t))
                borne_droite = 0;
            if (libelle.size() < 10)
                position -= 10 - int(libelle.size());
            texte = ligne_nettoyee(ligne_trouvee);
            // Nearly blank lines are passed over, down to the fourth line under the label at most.
            while (texte.trimmed().size() < 3 && ligne_trouvee < i + 4) {
                ++ligne_trouvee;
                texte = ligne_nettoyee(ligne_trouvee);
            }
        }
        return true;
    }
    return false;
}

// The order of the labels is their priority: a label is sought on the whole searched part of the
// page before the next one is tried, so an earlier label low on the page wins over a later one
// higher up.
bool recherche_total::essaie(const QStringList &libelles, const QString &precedent1, const QString &precedent2,
                             const QString &exclusion1, const QString &exclusion2, bool chiffre_requis)
{
    for (const QString &l : libelles) {
        // A label found by an earlier call also gives true, without any search.
        if (ligne_trouvee != 0)
            return true;
        montant_apres_libelle(precedent1, l, precedent2, exclusion1, exclusion2, chiffre_requis);
    }
    return ligne_trouvee != 0;
}

// position and borne_droite stay as they are, so the next line is read in the same column.
// ligne_trouvee then no longer names the label's line.
void recherche_total::passe_ligne_suivante()
{
    ++ligne_trouvee;
    texte = ligne_nettoyee(ligne_trouvee);
}

void recherche_total::releve_montant()
{
    // Without a label nothing is read and resultat is left untouched; the callers rely on its
    // being empty at that point before they try other labels.
    if (ligne_trouvee == 0 || texte.isEmpty())
        return;
    QString t[6];
    // The line prepared by cherche_libelle comes first, then up to eight lines below it.
    for (int k = 0; k < 9; ++k) {
        lit_montant_ligne();
        if (!resultat.isEmpty()) {
            // An amount that did not have to be sought under the label is final, with no
            // comparison against later lines.
            if (!dessous)
                return;
            t[1] = resultat;
            break;
        }
        passe_ligne_suivante();
    }
    // Under the label: the amounts of the next lines tell a total from the
    // first of its terms.
    for (int j = 2; j <= 5; ++j) {
        // Leaves the line of the previous amount, which would otherwise be read twice, then tries
        // up to seven lines for the next one.
        passe_ligne_suivante();
        for (int k = 0; k < 7; ++k) {
            lit_montant_ligne();
            if (!resultat.isEmpty()) {
                t[j] = resultat;
                break;
            }
            passe_ligne_suivante();
        }
    }
    // Amounts are compared in whole centimes, and one that was not read counts as zero.
    long long v[6] = {0, 0, 0, 0, 0, 0};
    for (int j = 1; j <= 5; ++j)
        v[j] = t[j].isEmpty() ? 0 : centimes(evalue_expression(t[j]));
    // With 100.00, 8.50, 2.00 and 110.50, 11050 + 9 reaches 10000 + 850 and the fourth amount is
    // kept. The margin of 9 centimes allows for rounding and applies to the fourth, not to the
    // fifth. With 100.00 alone, 9 and 0 are both below 10000 and the first amount stays.
    if (v[4] + 9 >= v[1] + v[2])
        resultat = t[4];
    else if (v[5] >= v[1] + v[2])
        resultat = t[5];
    else
        resultat = t[1];
}

// Reads at most one amount from texte into resultat, which is empty on failure. It works on a copy
// of position, so that the following lines are read from the same column.
void recherche_total::lit_montant_ligne()
{
    resultat.clear();
    const QString &l = texte;
    const int len = longueur(l);
    const int r = borne_droite;
    int p = position;
    // A line ending more than 20 characters before the column has nothing to offer there; one that
    // falls short by less is read from its last word.
    if (len == 0 || (r > 0 && p > r) || p > len + 20)
        return;
    // The widening of short labels in cherche_libelle can put the start at or before the left
    // edge.
    if (p < 1)
        p = 1;
    if (p > len) {
        p = len;
        while (p > 1 && car(l, p) != u' ')
            --p;
    }
    // A number cut by the left edge of the column is read whole.
    for (int k = 0; k < 2; ++k) {
        // Two rounds recover two groups of digits: in a line holding 1 234.50, a start on the 3
        // goes back to the blank before 234, then to the one before 1, and the number is read as
        // 1234.50.
        if (p > 1 && chiffre(car(l, p - 1))) {
            int q = p - 2;
            while (q > 1 && car(l, q) != u' ')
                --q;
            p = qMax(1, q);
        }
    }
    // Works with the increment below: a digit at the start is kept as the first digit, while any
    // other character is stepped over.
    if (chiffre(car(l, p)))
        --p;

    ++p;
    while (p <= len && !chiffre(car(l, p))) {
        // The number must begin within the column, though its digits may run past the right bound.
        if (r > 0 && p > r)
            return;
        ++p;
    }
    if (p > len)
        return;

    QString s;
    int blancs = 0;
    for (int q = p; q <= len; ++q) {
        const QChar c = car(l, q);
        if (chiffre(c) || c == u'.' || c == u',') {
            s.append(c);
            blancs = 0;
            if (c == u'.' || c == u',') {
                // Two decimals at most after the separator.
                if (q + 2 < len && !chiffre(car(l, q + 2))) {
                    if (chiffre(car(l, q + 1)))
                        s.append(car(l, q + 1));
                    break;
                }
                if (q + 3 < len && !chiffre(car(l, q + 3))) {
                    if (chiffre(car(l, q + 1)))
                        s.append(car(l, q + 1));
                    if (chiffre(car(l, q + 2)))
                        s.append(car(l, q + 2));
                    break;
                }
            }
        } else if (c == u' ') {
            // One or two blanks in a row may separate thousands and are left out of the number; a
            // third, or a blank past the right bound, ends it.
            if (r > 0 && q > r)
                break;
            if (++blancs >= 3)
                break;
        } else {
            break;
        }
    }
    // A number followed by a mere full stop loses it, and is then refused below as an integer.
    if (!s.isEmpty() && !chiffre(s.back()))
        s.chop(1);
    // An integer is more likely a reference or a quantity: resultat stays empty and the caller
    // moves to the next line.
    if (!s.contains(u'.') && !s.contains(u','))
        return;
    // Thousands separators.
    for (int k = 0; k < 2; ++k) {
        // The leftmost point goes while more than one separator remains, twice at most:
        // 1.234.567,89 becomes 1234567,89.
        if (compte_separateurs(s) > 1) {
            const qsizetype point = s.indexOf(u'.');
            if (point >= 0)
                s.remove(point, 1);
        }
    }
    resultat = s;
    filtre_telephone();
}

void recherche_total::filtre_telephone()
{
    // A telephone number written with points can pass for an amount: 0590.12.34 is read as
    // 0590.12, and its first digits give it away.
    if (resultat.startsWith(QStringLiteral("059")) || resultat.startsWith(QStringLiteral("069"))) {
        resultat.clear();
        return;
    }
    // Here the leading zero was not read. It must be present on the line, after a blank, for the
    // amount to be dropped; a plain 59.90 is kept.
    if ((resultat.startsWith(QStringLiteral("59")) || resultat.startsWith(QStringLiteral("69")))
        && contient(texte, QStringLiteral(" 0") + resultat))
        resultat.clear();
}

void recherche_total::cherche_total_ht()
{
    premiere_ligne = 1;
    // A longer label stands before the shorter one it contains, so TOTAL H gets its turn once
    // TOTAL HT has failed on the whole page.
    essaie({QStringLiteral("TOTAL HT AVEC REMISE"), QStringLiteral("NET H.T"), QStringLiteral("NET HT"),
            QStringLiteral("TOTAL HT"), QStringLiteral("TOTAL H.T"), QStringLiteral("TOTAL H"),
            QStringLiteral("TOTAL  H"), QStringLiteral("MONTANT HT"), QStringLiteral("MONTANT H.T"),
            QStringLiteral("T. H.T")});
    // H.T alone is a weak label: it is accepted from column 45 and height 160 on, not right after
    // BASE or PRIX, and not on a line holding REMIS.
    if (ligne_trouvee == 0)
        montant_apres_libelle_borne(QStringLiteral("BASE"), QStringLiteral("H.T"), QStringLiteral("PRIX"),
                                    QStringLiteral("REMIS"), QString(), false, 45, 160.0);
    releve_montant();

    if (resultat.isEmpty()) {
        // Needed before each new attempt: a label found without an amount leaves ligne_trouvee
        // set, and cherche_libelle would then return at once.
        ligne_trouvee = 0;
        montant_apres_libelle(QString(), QStringLiteral("T. H.T"), QString(), QString(), QString(), false);
        releve_montant();
    }
    if (resultat.isEmpty()) {
        ligne_trouvee = 0;
        montant_apres_libelle(QStringLiteral("BASE"), QStringLiteral("HORS TAXE"), QStringLiteral("PRIX"),
                              QString(), QString(), false);
        releve_montant();
    }
    if (resultat.isEmpty()) {
        ligne_trouvee = 0;
        // The last attempt is the widest: BASE HT and H.T are accepted wherever the search allows,
        // without the earlier exclusions.
        essaie({QStringLiteral("TOTAL HT"), QStringLiteral("TOTAL H.T"), QStringLiteral("NET H.T"),
                QStringLiteral("NET HT"), QStringLiteral("TOTAL H"), QStringLiteral("TOTAL  H"),
                QStringLiteral("MONTANT HT"), QStringLiteral("MONTANT H.T"), QStringLiteral("BASE HT"),
                QStringLiteral("BASE H.T"), QStringLiteral("H.T")});
        releve_montant();
    }
}

void recherche_total::cherche_autres_taxes()
{
    premiere_ligne = 1;
    // There is one pass for this kind: when the label found has no amount, the other labels are
    // not tried.
    essaie({QStringLiteral("AUTRES TAXE"), QStringLiteral("TAXES ADDIT"), QStringLiteral("COTISATION"),
            QStringLiteral("CNAPS"), QStringLiteral("DAOM"), QStringLiteral("OMR"), QStringLiteral("D.A.O.M"),
            QStringLiteral("O.M.R")});
    releve_montant();
}

void recherche_total::cherche_total_tva()
{
    premiere_ligne = 1;
    cherche_tva_passe1();
    // With a total before tax of 100.00 the tax equals its rate, 8.50 for 8.50 %, so the amount
    // cannot be doubted on that ground. Without a known total nothing is checked.
    if (!resultat.isEmpty() && !nul_centimes(lht) && centimes(lht) != 10000) {
        // A VAT rate read as the amount: the second pass looks further.
        const long long v = centimes(evalue_expression(resultat));
        // The rates 8.50, 2.10, 5.50 and 20.00, in centimes.
        if (v == 850 || v == 210 || v == 550 || v == 2000) {
            resultat.clear();
            cherche_tva_passe2();
        }
        // A text of more than 12 characters is dropped as too long for a tax amount.
        if (resultat.size() > 12)
            resultat.clear();
    }
}

void recherche_total::cherche_tva_passe1()
{
    resultat.clear();
    const QString taux = QStringLiteral("TAUX");
    const QString code = QStringLiteral("CODE");
    const QString npr = QStringLiteral("NPR");
    const QString non_per = QStringLiteral("NON PER");
    // The calls down to releve_montant form one list of choices: once a label is found, the later
    // ones return without searching, so their order is their priority.
    essaie({QStringLiteral("TOTAL CUMUL TVA"), QStringLiteral("TOTAL TV"), QStringLiteral("TOTAL  TV"),
            QStringLiteral("TOTAL T.V"), QStringLiteral("TOTAL DE TV"), QStringLiteral("TOTAL TAXE")});
    essaie({QStringLiteral("TVA PERCU")}, taux, code, npr, non_per, true);
    essaie({QStringLiteral("MONTANT DE TV"), QStringLiteral("MONTANT DE T.V"), QStringLiteral("MONTANT TV"),
            QStringLiteral("MONTANT T.V")},
           taux, code, npr, non_per);
    essaie({QStringLiteral("DONT TVA"), QStringLiteral("DONT T.V.A")}, QString(), QString(), npr, non_per);
    essaie({QStringLiteral("T. T.V.A")});
    essaie({QStringLiteral("MONTANT TAXE")}, taux, code, npr, non_per);
    // The bare label comes last, being part of most of the others. A line holding SUR is refused
    // here, as it tells what the tax is computed on.
    essaie({QStringLiteral("T.V.A"), QStringLiteral("TVA")}, taux, code, QStringLiteral("SUR"), non_per);
    releve_montant();
    if (resultat.isEmpty()) {
        ligne_trouvee = 0;
        essaie({QStringLiteral("TOTAL TVA"), QStringLiteral("TOTAL DE TV")});
        essaie({QStringLiteral("TVA")}, taux, code, npr, non_per);
        releve_montant();
    }
}

void recherche_total::cherche_tva_passe2()
{
    ligne_trouvee = 0;
    resultat.clear();
    const QString taux = QStringLiteral("TAUX");
    const QString code = QStringLiteral("CODE");
    const QStringList libelles_tva = {QStringLiteral("T.V.A"), QStringLiteral("TVA")};
    if (essaie({QStringLiteral("TOTAL TVA"), QStringLiteral("TOTAL DE TV")}))
        return;
    if (essaie(libelles_tva, taux, code, QStringLiteral("SUR"), QStringLiteral("NON PER"))) {
        // The second line holding the label.
        premiere_ligne = ligne_trouvee + 1;
        // Without this reset the next call would see the first line as found and return at once.
        // premiere_ligne has to be set before it, while ligne_trouvee still holds that line.
        ligne_trouvee = 0;
        essaie(libelles_tva, taux, code, QStringLiteral("SUR"), QStringLiteral("NON PER"));
    }
    // When no second line holds the label, ligne_trouvee is 0 and resultat stays empty, which
    // leads to the attempt below. That one still starts from the moved premiere_ligne.
    releve_montant();
    if (resultat.isEmpty()) {
        ligne_trouvee = 0;
        essaie({QStringLiteral("TVA")}, taux, code, QStringLiteral("NON PER"), QStringLiteral("NPR"));
        releve_montant();
    }
}

void recherche_total::cherche_total_ttc()
{
    premiere_ligne = 1;
    const QString mois = QStringLiteral("MOIS");
    essaie({QStringLiteral("TOTAL TTC"), QStringLiteral("TOTAL T.T.C"), QStringLiteral("MONTANT T.T.C"),
            QStringLiteral("MONTANT TTC"), QStringLiteral("NET A PAYER"), QStringLiteral("TOTAL NET"),
            QStringLiteral("TTC"), QStringLiteral("T.T.C"), QStringLiteral("PAYER"), QStringLiteral("NET A PA YER"),
            QStringLiteral("NET A PAY ER"), QStringLiteral("NET A PAVER")});
    // TOTAL with nothing after it could as well be the total before tax, so it is tried when that
    // total is unknown. The two blanks at the end of the label require a gap after the word.
    if (nul_centimes(lht))
        essaie({QStringLiteral("MONTANT TOTAL  "), QStringLiteral("TOTAL  ")}, QString(), QString(), mois);
    releve_montant();

    if (resultat.isEmpty() && nul_centimes(lht)) {
        ligne_trouvee = 0;
        montant_apres_libelle(QString(), QStringLiteral("TOTAL  "), QString(), mois, QString(), true);
        // A bare TOTAL is read when the line to read lies beyond the ninth; otherwise resultat
        // stays empty and the next labels are tried.
        if (ligne_trouvee > 9)
            releve_montant();
    }
    if (resultat.isEmpty()) {
        ligne_trouvee = 0;
        // The first attempt stops at the first label found, even if it has no amount. This one and
        // the next give the other labels their chance.
        montant_apres_libelle(QString(), QStringLiteral("NET A PA"), QString(), QString(), QString(), false);
        releve_montant();
    }
    if (resultat.isEmpty()) {
        ligne_trouvee = 0;
        montant_apres_libelle(QString(), QStringLiteral("SOLDE DU"), QString(), QString(), QString(), false);
        releve_montant();
    }
    if (resultat.isEmpty()) {
        // Last attempt from higher on the page, for this search only.
        const double hauteur = pos_debut;
        // Widens the search for cherche_libelle, which compares the height of each line with
        // pos_debut. The value is put back below, so no return may be added in between.
        pos_debut = 40.0;
        ligne_trouvee = 0;
        montant_apres_libelle(QString(), QStringLiteral("TOTAL TTC"), QString(), QString(), QString(), true);
        releve_montant();
        pos_debut = hauteur;
    }
}

}  // namespace champs

using namespace champs;

// Gives the line ready for the label search, or an empty text when the line must not be searched.
// The replacements written here have the length of what they replace, so columns still match from
// one line to the next; a new one must do the same.
QString nettoie_texte_totaux(const QString &ligne, int type)
{
    const QString sans_blancs = supprime_blancs(ligne);
    // Compared without blanks, so that a stray blank inside a word does not hide the phrase.
    if (contient_un(sans_blancs, phrases_exclues_totaux))
        return QString();
    if (contient(sans_blancs, QStringLiteral("TVAP")) && contient(sans_blancs, QStringLiteral("SUR")))
        return QString();
    // The line is kept when it also holds the net to pay, whose amount would be lost with it.
    if (contient(sans_blancs, QStringLiteral("CONDITIONSGENERAL")) && !contient(sans_blancs, QStringLiteral("NETAPAY")))
        return QString();
    if (ligne.trimmed().isEmpty())
        return QString();

    QString t = ligne;
    // What follows writes blanks, '#' and X in the line, never another
    // capital letter: a word without X holding a pair of capitals the line
    // lacks is not in it at any step, and its search is spared.
    const paires_majuscules paires(ligne);
    const auto peut_y_etre = [&paires](const QString &mot) { return paires.peut_contenir(mot); };
    for (const QString &mot : mots_identifiant)
        if (peut_y_etre(mot))
            t = efface_identifiant_apres(mot, t);
    // PU is one of the heading words tested at the end, so a word such as PUISSANCE would drop its
    // line. Written XXXSSANCE, it passes.
    for (const char *pu : {"PUI", "PUL", "PUT", "PUC"})
        if (const QString de = QString::fromLatin1(pu); peut_y_etre(de))
            t.replace(de, QStringLiteral("XXX"));
    if (peut_y_etre(QStringLiteral("EUR"))) {
        // EURO goes first: replacing EUR before it would leave a lone O. With the currency
        // blanked, the number in TOTAL HT 150 EUR ends its line, as cherche_libelle requires of an
        // integer.
        t.replace(QStringLiteral("EURO"), QStringLiteral("    "));
        t.replace(QStringLiteral("EUR"), QStringLiteral("   "));
    }

    // The masking depends on the type, so the same line can give different texts for two kinds of
    // total.
    t = masque_quatre_tours(t, masques_du_type(type));

    const auto y_est = [&](const QString &mot) { return peut_y_etre(mot) && contient(t, mot); };
    if (y_est(QStringLiteral("EST ATTENDU AVANT")) || y_est(QStringLiteral("TVA ACQUITTEE SUR")))
        return QString();
    // A tax-code reference such as ARTICLE would match the heading word ARTICL and drop the line;
    // it becomes XXXICLE. This must therefore come before the heading test.
    if (y_est(QStringLiteral("APPLICA")) || y_est(QStringLiteral("CGI")) || y_est(QStringLiteral("CG1"))
        || y_est(QStringLiteral("CGL")))
        t.replace(QStringLiteral("ART"), QStringLiteral("XXX"));
    if (contient_un(t, entetes_corps_totaux))
        return QString();
    return t;
}

// Zero stands for no amount found. lht is the total before tax already found, or 0: the VAT and
// the total including tax use it, so that total has to be searched first.
double cherche_total(const etat_recherche &etat, int type, double lht)
{
    recherche_total r(etat, type, lht);
    const QString montant = r.cherche();
    if (montant.isEmpty())
        return 0;
    // The amount text is read as single-byte text.
    return evalue_expression(QString::fromLatin1(montant.toLatin1()));
}

// Supplier identifier: a SIREN or SIRET read after its label (SIRET, SIREN,
// RCS, INSEE and their usual misreadings), or on a line of digits, with the
// company's own identifier passed over. Also the two masking helpers that the
// number and totals searches use to hide a label and the number after it.

#include "recherche_champs.h"
#include "recherche_internes.h"

#include "Utools_identifiants.h"
#include "Utools_texte.h"

namespace champs {

recherche_siret::recherche_siret(const etat_recherche &e) : etat(e) {}

QString recherche_siret::cherche_siret()
{
    identifiant.clear();
    ligne_trouvee = 0;
    const QString propre = etat.siren_societe;
    const QString aucune;

    struct libelle_passe {
        const char *libelle;
        bool propre;    // the own SIREN excludes a line
        bool chiffres;  // digits required on the label line
        bool rcs;       // trade-register label search
    };
    auto essaie = [&](std::initializer_list<libelle_passe> libelles) {
        for (const libelle_passe &l : libelles) {
            if (ligne_trouvee != 0)
                break;
            const QString lib = QString::fromLatin1(l.libelle);
            if (l.rcs)
                cherche_libelle_rcs(lib, l.propre ? propre : aucune, l.chiffres);
            else
                cherche_libelle_identifiant(lib, l.propre ? propre : aucune, l.chiffres);
        }
    };
    auto garde_siret = [&]() {
        if (identifiant.size() != 14) {
            identifiant.clear();
            ligne_trouvee = 0;
        }
    };

    // Pass 1: the SIRET and SIREN labels and their misreadings, then INSEE.
    essaie({{"SIRET", true, true, false},
            {"SIREN ", true, true, false},
            {"S1RET", true, true, false},
            {"S1REN", true, false, false},
            {"SREN", true, false, false},
            {"SRET", true, false, false},
            {"INSEE", false, false, false},
            {"1NSEE", false, false, false}});
    controle_lignes_identifiant();

    // Pass 2: the trade register.
    if (identifiant.isEmpty()) {
        ligne_trouvee = 0;
        essaie({{"RCS", true, false, true}, {"R.C.S", true, false, true}, {"RC", true, false, true}});
        controle_identifiant_rcs();
    }

    // Pass 3: INSEE, the own SIREN excluded this time.
    if (identifiant.isEmpty()) {
        ligne_trouvee = 0;
        essaie({{"INSEE", true, false, false}, {"1NSEE", true, false, false}});
        controle_lignes_identifiant();
    }

    // Pass 4: a lone S; only a full SIRET is kept.
    if (identifiant.isEmpty()) {
        ligne_trouvee = 0;
        essaie({{"S", true, false, false}});
        controle_lignes_identifiant();
        garde_siret();
    }

    // Pass 5: a line made only of digits; only a full SIRET is kept.
    if (identifiant.isEmpty()) {
        ligne_trouvee = 0;
        essaie({{"", true, true, false}});
        controle_lignes_identifiant();
        garde_siret();
    }

    // Pass 6: the labels again, the own identifier no longer excluded.
    if (identifiant.isEmpty()) {
        ligne_trouvee = 0;
        essaie({{"SIRET ", false, true, false},
                {"S1REN", false, false, false},
                {"SREN", false, false, false},
                {"SRET", false, false, false},
                {"RCS", false, false, true},
                {"R.C.S", false, false, true},
                {"RC", false, false, true}});
        controle_lignes_identifiant();
    }
    return identifiant;
}

void recherche_siret::cherche_libelle_identifiant(const QString &libelle, const QString &exclusion, bool chiffres)
{
    cherche_libelle(libelle, exclusion, chiffres, false);
}

void recherche_siret::cherche_libelle_rcs(const QString &libelle, const QString &exclusion, bool chiffres)
{
    cherche_libelle(libelle, exclusion, chiffres, true);
}

void recherche_siret::cherche_libelle(const QString &libelle, const QString &exclusion, bool chiffres, bool rcs)
{
    const int n = nbre_lignes(etat);
    const QString exclu = supprime_blancs(exclusion);
    for (int i = 1; i <= n && ligne_trouvee == 0; ++i) {
        const rtexte_recherche &ligne = etat.ligne_recherche(i);
        if (ligne.corps)
            continue;
        const QString t = ligne.libelle;
        const QString coupe = t.trimmed();
        if (coupe.isEmpty())
            continue;
        texte = t;

        if (!libelle.isEmpty())
            position = champs::position(libelle, texte);
        else
            position = garde_chiffres(texte).size() == coupe.size() ? 1 : 0;

        if (position > 1) {
            // What follows an intra-community VAT number is dropped.
            if (rcs) {
                for (const char *mot : {"FR", "COMMUNAUTAI", "TVA INTRA"}) {
                    const int p = champs::position(QString::fromLatin1(mot), texte);
                    if (p > 0 && position < p)
                        texte = texte.left(p - 1);
                }
            } else {
                const int p_fr = champs::position(QStringLiteral("FR"), texte);
                const int p_com = champs::position(QStringLiteral("COMMUNAUTAI"), texte);
                if (p_fr > 0 && position < p_fr)
                    texte = texte.left(p_fr - 1);
                else if (p_com > 0 && position < p_com)
                    texte = texte.left(p_com - 1);
            }
            // A short label must stand after a blank.
            if (libelle.size() < 5 && car(texte, position - 1) != u' ')
                position = 0;
        }
        if (chiffres && !a_chiffre(texte))
            position = 0;
        if (!exclu.isEmpty()) {
            if (contient(garde_chiffres(texte), exclu) || contient(supprime_blancs(texte), exclu))
                position = 0;
            // The trade-register search of the interactive window also refuses
            // the identifier written as it is.
            if (rcs && !etat.options.fond && contient(texte, exclusion))
                position = 0;
        }
        if (position <= 0)
            continue;

        ligne_trouvee = i;
        if (nbre_chiffres(texte) <= 2)
            break;
        const int pos_libelle = position;
        const int len = longueur(texte);
        // The number is sought after the label: the digit of a misread label
        // (S1RET, 1NSEE) is not its first digit.
        position += int(libelle.size());
        while (position <= len && !chiffre(car(texte, position)))
            ++position;
        // After SIRET 123 / 456 the number after the slash is read.
        const int memoire = position;
        int blancs = 0;
        while (position <= len && car(texte, position) != u'/') {
            if (car(texte, position) == u' ' && ++blancs >= 3)
                break;
            ++position;
        }
        if (car(texte, position) == u'/') {
            while (position <= len && !chiffre(car(texte, position)))
                ++position;
        } else {
            position = memoire;
        }
        if (position > len) {
            // No number after the label on its line.
            if (!rcs || pos_libelle < 10) {
                ligne_trouvee = i + 1;
                position = pos_libelle;
                texte = etat.ligne_recherche(i + 1).libelle;
                for (int k = 0; k < 6; ++k)
                    if (position > 1 && chiffre(car(texte, position - 1)))
                        --position;
            } else {
                // The label stands after its number.
                position = pos_libelle;
                while (position > 1 && !chiffre(car(texte, position)))
                    --position;
                while (position <= len && car(texte, position) != u' ' && !majuscule(car(texte, position)))
                    ++position;
            }
        }
        break;
    }
}

QString recherche_siret::valide_candidat(const QString &c) const
{
    switch (c.size()) {
    case 9:
        if (siren_valide(c))
            return c;
        if (c.startsWith(QStringLiteral("360"))) {
            const QString c8 = QStringLiteral("380") + c.mid(3);
            if (siren_valide(c8))
                return c8;
        }
        return QString();
    case 14:
        if (siret_valide(c))
            return c;
        // A SIRET whose check fails is not repaired: its SIREN is kept when
        // that part is valid.
        return siren_valide(c.left(9)) ? c.left(9) : QString();
    case 12:
    case 13:
        return siren_valide(c.left(9)) ? c.left(9) : QString();
    default:
        return QString();
    }
}

void recherche_siret::controle_identifiant()
{
    if (texte.isEmpty())
        return;
    const int entree = position;
    const int len = longueur(texte);
    for (int k = 0; k < 6; ++k)
        if (position > 1 && chiffre(car(texte, position - 1)))
            --position;
    if (chiffre(car(texte, position)))
        --position;
    while (position < len && identifiant.isEmpty()) {
        ++position;
        if (!chiffre(car(texte, position)))
            continue;
        // Groups of digits apart by one or two blanks, or by points, make
        // one number.
        QString candidat;
        int compteur = 0;
        int q = position;
        while (q <= len) {
            const QChar c = car(texte, q);
            if (chiffre(c) || c == u'.') {
                candidat.append(c);
                compteur = 0;
            } else {
                ++compteur;
                if (c != u' ')
                    break;
            }
            if (compteur > 2)
                break;
            ++q;
        }
        identifiant = valide_candidat(corrige_lettres_ocr(candidat));
        if (identifiant.isEmpty())
            position = entree;
        return;  // only the first number read counts
    }
}

void recherche_siret::controle_lignes_identifiant()
{
    if (ligne_trouvee == 0 || texte.isEmpty())
        return;
    const int memoire = position;
    controle_identifiant();
    position = memoire;
    for (int k = 0; k < 2 && identifiant.isEmpty(); ++k) {
        ++ligne_trouvee;
        texte = etat.ligne_recherche(ligne_trouvee).libelle;
        controle_identifiant();
        position = memoire;
    }
}

void recherche_siret::controle_identifiant_rcs()
{
    if (ligne_trouvee == 0 || texte.isEmpty())
        return;
    const int memoire = position;
    controle_identifiant();
    if (identifiant.isEmpty()) {
        // A number in groups written before the label: read from its first
        // group.
        const int len = longueur(texte);
        while (position > 2 && !chiffre(car(texte, position)))
            --position;
        while (position > 2 && car(texte, position) != u'-' && !majuscule(car(texte, position)))
            --position;
        if (position < 1)
            position = 1;
        while (position <= len && !chiffre(car(texte, position)))
            ++position;
        controle_identifiant();
    }
    position = memoire;
    for (int k = 0; k < 2 && identifiant.isEmpty(); ++k) {
        ++ligne_trouvee;
        texte = etat.ligne_recherche(ligne_trouvee).libelle;
        controle_identifiant();
        position = memoire;
    }
}

}  // namespace champs

using namespace champs;

QString cherche_siret(const etat_recherche &etat)
{
    recherche_siret r(etat);
    return r.cherche_siret();
}

QString efface_montant_avant(const QString &mot, const QString &texte)
{
    int p = position(mot, texte);
    if (p == 0)
        return texte;
    QString t = texte;
    while (p > 1 && !chiffre(car(t, p)))
        --p;
    // Leftwards from the nearest digit: digits become blanks until a blank or
    // a capital letter stands to the left.
    while (p > 1) {
        if (chiffre(car(t, p)))
            t[p - 1] = u' ';
        const QChar g = car(t, p - 1);
        if (g == u' ' || majuscule(g))
            break;
        --p;
    }
    // One thousands blank: the single digit before it goes too.
    if (p > 1 && car(t, p - 1) == u' ' && chiffre(car(t, p - 2)) && car(t, p - 3) == u' ')
        t[p - 3] = u' ';
    return t;
}

QString masque_libelle_et_montant(const QString &mot, const QString &texte)
{
    const int p = position(mot, texte);
    if (p == 0)
        return texte;
    QString t = texte;
    const int len = longueur(t);
    const int fin_mot = p + int(mot.size()) - 1;
    for (int q = p; q <= fin_mot + 1 && q <= len; ++q)
        if (majuscule(car(t, q)))
            t[q - 1] = u'#';

    // The number after the word, when at most two capital letters stand
    // between them.
    int q = fin_mot;
    int lettres = 0;
    while (q <= len && !chiffre(car(t, q))) {
        if (majuscule(car(t, q)) && ++lettres > 2)
            return t;
        ++q;
    }
    if (q > len)
        return t;
    int chiffres = 0;
    int blancs = 0;
    int arret = len;
    for (int r = q; r <= len; ++r) {
        const QChar c = car(t, r);
        if (chiffre(c))
            ++chiffres;
        else if (c == u' ')
            ++blancs;
        if (r >= len) {
            arret = len;
            break;
        }
        if (blancs >= 3 || majuscule(car(t, r + 1))) {
            arret = r + 1;
            break;
        }
    }
    if (chiffres >= 2) {
        remplace_blancs(t, fin_mot + 1, arret - fin_mot);
        if (chiffre(car(t, arret + 1)))
            t[arret] = u' ';
    }
    return t;
}

// Document number: the digits written after one of a fixed sequence of
// labels in the upper part of the page, on lines cleaned of amounts, totals
// vocabulary and payment phrases.

#include "recherche_champs.h"
#include "recherche_internes.h"

#include "Utools_texte.h"

namespace champs {

namespace {

// A line holding one of these is never used for the number.
const QStringList lignes_ignorees = {
    QStringLiteral("ARTICLE"),
    QStringLiteral("EN CAS DE PAIE"),
    QStringLiteral("ESCOMPTE"),
    QStringLiteral("A RECEPTION DE FACT"),
    QStringLiteral("NUMERO A RAP"),
    QStringLiteral("NUMER0 A RAP"),
};

// Blank-free phrases that drop the line before cleaning.
const QStringList phrases_exclues = {
    QStringLiteral("CUMULPART"),
    QStringLiteral("DETVAINTRA"),
    QStringLiteral("TVAINTRACOMMUN"),
    QStringLiteral("TVAPAYEESUR"),
    QStringLiteral("TOTALDEVOSABONN"),
    QStringLiteral("ABONNEMEN"),
    QStringLiteral("CONSOMMAT"),
    QStringLiteral("FORFAITM"),
    QStringLiteral("TOTALDEVOSCONSO"),
    QStringLiteral("VOSSERVICES"),
    QStringLiteral("COMMISSIONTTC"),
    QStringLiteral("COMMISSIONSTTC"),
    QStringLiteral("CONDITIONSGENERAL"),
    QStringLiteral("MONTANTSUNITAIRESTTC"),
    QStringLiteral("rerdutotalTTCdevotrefact").toUpper(),
    QStringLiteral("FACTUREPRECEDE"),
    QStringLiteral("DERNIERMONTANTD"),
    QStringLiteral("REGLEMENTSETAUTRESOP"),
    QStringLiteral("REGLEMENTINTEGRA"),
};

// Masked with the number after them, before FRF.
const QStringList masques_avant_frf = {
    QStringLiteral("DE RETARD"),
    QStringLiteral("BANCAIRE AU"),
    QStringLiteral("REGLEMENT    "),
    QStringLiteral("ANTICIP"),
    QStringLiteral("TAUX MENSUE"),
    QStringLiteral("   REMISE "),
    QStringLiteral("SOIT "),
};

// Masked with the number after them, after FRF.
const QStringList masques_apres_frf = {
    QStringLiteral("TVA"),
    QStringLiteral("T.V.A"),
    QStringLiteral("AUTRE TAXE"),
    QStringLiteral("AUTRES TAXE"),
    QStringLiteral("TOTAL TAXE"),
    QStringLiteral("MONTANT TAXE"),
    QStringLiteral("T.T.C"),
    QStringLiteral("TTC"),
    QStringLiteral("A PAYER"),
    QStringLiteral("FRANCS"),
    QStringLiteral("HT"),
    QStringLiteral("MONTANT HT"),
    QStringLiteral("H.T"),
    QStringLiteral("MONTANT H.T"),
    QStringLiteral("TOTAL HT"),
    QStringLiteral("TOTAL H.T"),
    QStringLiteral("TAXE"),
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

// Lines that read as an invoice body heading.
const QStringList entetes_corps = {
    QStringLiteral("ARTICL"),
    QStringLiteral("QUANTIT"),
    QStringLiteral("QTE"),
    QStringLiteral("PRIX"),
    QStringLiteral("QUANTI"),
    QStringLiteral("PU"),
    QStringLiteral("P.U"),
    QStringLiteral("CARTO"),
    QStringLiteral("UNI."),
};

}  // namespace

// Both tables are indexed by the 1-based line number; the two extra entries leave index 0 unused
// and give a place to the line after the last. The value -1 means not tested yet.
recherche_numero::recherche_numero(const etat_recherche &e)
    : etat(e),
      nettoyees(size_t(nbre_lignes(e)) + 2),
      ignorees(size_t(nbre_lignes(e)) + 2, -1)
{
}

// Gives an empty text outside the table, so the readers may step past the last line. The optional
// tells a line not yet cleaned from one cleaned to nothing, and the reference stays valid because
// the table is never resized.
const QString &recherche_numero::ligne_nettoyee(int i)
{
    static const QString vide;
    if (i < 1 || size_t(i) >= nettoyees.size())
        return vide;
    std::optional<QString> &n = nettoyees[size_t(i)];
    if (!n)
        n = nettoie_texte_facture(etat.ligne_recherche(i).libelle);
    return *n;
}

// The test is made on the raw text, before cleaning could blank part of a phrase, and its result
// is kept as 0 or 1.
bool recherche_numero::ligne_ignoree(int i)
{
    if (i < 1 || size_t(i) >= ignorees.size())
        return false;
    signed char &v = ignorees[size_t(i)];
    if (v < 0)
        v = contient_un(etat.ligne_recherche(i).libelle, lignes_ignorees) ? 1 : 0;
    return v == 1;
}

// Does nothing once a number is known, so calls can be chained in order of preference. The result
// of the search need not be looked at: a failed one leaves ligne_trouvee at zero, and the reading
// then returns at once.
void recherche_numero::etape(const QString &libelle, const QString &exclusion1, const QString &exclusion2,
                             bool chiffres, int ligne_debut)
{
    if (!numero.isEmpty())
        return;
    ligne_trouvee = 0;
    cherche_libelle_numero(libelle, exclusion1, exclusion2, chiffres, ligne_debut);
    controle_lignes_numero();
}

QString recherche_numero::cherche_numero_facture()
{
    numero.clear();
    ligne_trouvee = 0;
    minimum = 3;
    const QString aucune;

    // The first labels share one reading of the line they find.
    struct libelle_numero {
        const char *libelle;
        const char *exclusion1;
        const char *exclusion2;
        bool chiffres;
    };
    // The order matters: the first label that finds a line is the only one read, even if no number
    // comes out of it.
    const libelle_numero premiers[] = {
        {"FACTURE N", "", "PAR CB", true},
        {"FA", "FAX", "PAR CB", true},
        {"FC", "", "", true},
        {"NUMER", "CLIENT", "CHASSI", true},
        {"PIECE", "QTE", "", false},
        {"ACTURE N", "FAX", "PAR CB", true},
    };
    for (const libelle_numero &l : premiers)
        if (ligne_trouvee == 0)
            cherche_libelle_numero(QString::fromLatin1(l.libelle), QString::fromLatin1(l.exclusion1),
                                   QString::fromLatin1(l.exclusion2), l.chiffres, 1);
    controle_lignes_numero();

    // FACTU, then FACTU again below the line of the previous FACTU search.
    const QString factu = QStringLiteral("FACTU");
    const QString total = QStringLiteral("TOTAL");
    const QString par_cb = QStringLiteral("PAR CB");
    int apres_factu = 1;
    auto etape_factu = [&](int debut) {
        ligne_trouvee = 0;
        if (cherche_libelle_numero(factu, total, par_cb, false, debut))
            apres_factu = ligne_libelle + 1;
        controle_lignes_numero();
    };
    if (numero.isEmpty())
        etape_factu(1);
    if (numero.isEmpty())
        etape_factu(apres_factu);
    // A number of four characters beginning with 20 is a year.
    if (numero.size() == 4 && numero.startsWith(QStringLiteral("20"))) {
        // The year may come from the first labels as well as from FACTU; in the first case
        // apres_factu is still 1 and the whole page is searched.
        numero.clear();
        etape_factu(apres_factu);
    }
    if (numero.isEmpty())
        etape_factu(apres_factu);

    etape(QStringLiteral("PIECE"), QStringLiteral("QTE"), aucune, false, 1);
    etape(QStringLiteral("DOCUMEN"), QStringLiteral("QTE"), aucune, false, 1);
    etape(QStringLiteral("AVOIR"), QStringLiteral("MERC"), QStringLiteral("CHOIS"), false, 1);
    etape(QStringLiteral("NUMER"), QStringLiteral("QTE"), QStringLiteral("CHASSI"), false, 1);
    etape(QStringLiteral("FACTURE CLIENT"), aucune, aucune, false, 1);
    if (numero.isEmpty()) {
        // The minimum is a member and stays in force for later labels, so it is put back to 3
        // before VF.
        minimum = 2;
        etape(QStringLiteral("TICKET"), aucune, aucune, true, 1);
    }
    if (numero.isEmpty()) {
        minimum = 3;
        etape(QStringLiteral("VF"), QStringLiteral("FAX"), aucune, true, 1);
    }
    if (numero.isEmpty()) {
        minimum = 3;
        etape(QStringLiteral("REFERENCE/DATE"), aucune, aucune, true, 1);
    }
    // FACTU, then N° from the line found.
    if (numero.isEmpty()) {
        ligne_trouvee = 0;
        if (cherche_libelle_numero(factu, total, par_cb, false, 1)) {
            const int debut = ligne_trouvee;
            ligne_trouvee = 0;
            cherche_libelle_numero(QStringLiteral("N\u00B0"), aucune, aucune, true, debut);
            controle_lignes_numero();
        }
    }
    // The digit of the label is itself the first digit of the number: F12345 is found by F1 and
    // read as 12345.
    for (const char *f : {"F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F0"})
        etape(QString::fromLatin1(f), QStringLiteral("FACTURE"), par_cb, true, 1);
    if (numero.isEmpty()) {
        minimum = 2;
        etape(QStringLiteral("FACTURE N\u00B0"), aucune, par_cb, true, 1);
    }
    return numero;
}

// Finds the first acceptable line from ligne_debut on and prepares texte and position for
// lit_numero_facture. The caller must have set ligne_trouvee to zero. A true result means that a
// label was accepted, not that a number exists.
bool recherche_numero::cherche_libelle_numero(const QString &libelle, const QString &exclusion1,
                                              const QString &exclusion2, bool chiffres, int ligne_debut)
{
    const int n = nbre_lignes(etat);
    // Exclusions and text are compared without blanks, so PAR CB is recognised whatever its
    // spacing.
    const QString ex1 = supprime_blancs(exclusion1);
    const QString ex2 = supprime_blancs(exclusion2);
    for (int i = qMax(1, ligne_debut); i <= n && ligne_trouvee == 0; ++i) {
        const rtexte_recherche &ligne = etat.ligne_recherche(i);
        // An ignored line is treated as an empty one, so its label can never match.
        texte = ligne_ignoree(i) ? QString() : ligne_nettoyee(i);
        if (!ligne.entete && texte.trimmed().isEmpty())
            continue;
        // The number is read in the upper part of the page only.
        if (ligne.yposmm > 170.0) {
            texte.clear();
            return false;
        }
        position = champs::position(libelle, texte);
        if (position <= 0)
            continue;
        // FA also begins FACTU and FAX, so a later FA is looked for. If FACTU is the only one, the
        // position stays there and the two-letter test below refuses it, C being neither a blank
        // nor a digit.
        if (position > 1 && libelle == QStringLiteral("FA")) {
            if (texte.mid(position - 1, 5) == QStringLiteral("FACTU")) {
                const int p = champs::position(QStringLiteral("FA"), texte, position + 5);
                if (p > 0)
                    position = p;
            } else if (texte.mid(position - 1, 3) == QStringLiteral("FAX")) {
                position = champs::position(QStringLiteral("FA"), texte, position + 3);
            }
        }
        // In NO FACTURE 4512 DU 12/03/2015 the text is cut after 4512, so the date cannot be taken
        // for the number. FACTURE CLIENT is exempt because the cut would remove part of the label
        // itself.
        if (position > 1 && libelle != QStringLiteral("FACTURE CLIENT")) {
            // What follows the date or the customer after the label is dropped;
            // a DU inside an earlier word (PRODUIT, DUPONT) is not a cut.
            const int p_du = champs::position(QStringLiteral("DU"), texte, position + 1);
            if (p_du > 0) {
                texte = texte.left(p_du - 1);
            } else {
                const int p_client = champs::position(QStringLiteral("CLIENT"), texte, position + 1);
                if (p_client > 0)
                    texte = texte.left(p_client - 1);
            }
        }
        // Short labels such as VF turn up inside words and must therefore start one; FACTU or
        // NUMER may stand anywhere.
        if (position > 1 && libelle.size() < 5) {
            const QChar avant = car(texte, position - 1);
            if (avant != u' ' && avant != u'\u00B0')
                position = 0;
        }
        // A two-character label also needs a blank or a digit after it, and at least one more
        // character: FA 4512 passes, FAB does not.
        if (position > 1 && libelle.size() == 2) {
            const int apres = position + 2;
            const QChar c = car(texte, apres);
            if ((c != u' ' && !chiffre(c)) || apres >= longueur(texte))
                position = 0;
        }
        // The digit may stand on either side of the label, but it must be in the text left after
        // the cut above.
        if (chiffres && !a_chiffre(texte))
            position = 0;
        const QString sans_blancs = supprime_blancs(texte);
        if (contient(sans_blancs, ex1) || contient(sans_blancs, ex2))
            position = 0;
        if (position <= 0)
            continue;

        ligne_trouvee = i;
        ligne_libelle = i;
        // The line is too poor in digits, so the position stays on the label:
        // controle_lignes_numero then goes down to the next lines at that column.
        if (nbre_chiffres(texte) < minimum)
            return true;
        const int pos_libelle = position;
        const int len = longueur(texte);
        // With no digit after the label the position ends one past the text, which sends the
        // reading to the line below.
        while (position <= len && !chiffre(car(texte, position)))
            ++position;
        const int premier = position;
        int barres = 0;
        int points = 0;
        int arret = 0;
        bool blanc_vu = false;
        int q = position;
        // Looks a little beyond the first digit to see what kind of value it begins. Each blank
        // counts as one stop, as does each capital after the first blank; the third stop ends the
        // look.
        while (q <= len && arret < 3) {
            const QChar c = car(texte, q);
            if (c == u'/')
                ++barres;
            else if (c == u'.')
                ++points;
            if (c == u' ') {
                ++arret;
                blanc_vu = true;
            } else if (blanc_vu && majuscule(c)) {
                ++arret;
            }
            ++q;
        }
        if (barres < 2) {
            position = premier;
            // A single decimal point: an amount, not a number.
            if (points == 1) {
                // This ends the search for the label altogether, without trying lower lines; the
                // zero line lets the next of the first labels have its turn.
                position = 0;
                ligne_trouvee = 0;
                return false;
            }
        } else {
            // Two slashes mean that a date comes first, so the reading resumes where the look
            // ended: in 12/03/2015 NO 4512 the stops are the blank, N and O, and the next digit is
            // the 4.
            position = q;
            while (position <= len && !chiffre(car(texte, position)))
                ++position;
        }
        if (position > len) {
            // The number is on the line below.
            ligne_trouvee = i + 1;
            // A number printed under its label can begin further left, so the column of the label
            // is kept and then moved back over up to six digits.
            position = pos_libelle;
            texte = ligne_nettoyee(i + 1);
            for (int k = 0; k < 6; ++k)
                if (position > 1 && chiffre(car(texte, position - 1)))
                    --position;
        }
        return true;
    }
    return false;
}

// Reads the first group of digits from position on and stores it in numero if it is long enough.
// Only that group counts: a group that is too short ends the reading of the line.
void recherche_numero::lit_numero_facture()
{
    if (texte.isEmpty())
        return;
    const int entree = position;
    const int len = longueur(texte);
    for (int k = 0; k < 6; ++k)
        if (position > 1 && chiffre(car(texte, position - 1)))
            --position;
    // The scan steps right before it reads, so a start on a digit must begin one place earlier.
    if (chiffre(car(texte, position)))
        --position;
    while (position < len && numero.isEmpty()) {
        ++position;
        if (!chiffre(car(texte, position)))
            continue;
        QString n;
        int compteur = 0;
        int q = position;
        while (q <= len) {
            const QChar c = car(texte, q);
            if (chiffre(c)) {
                n.append(c);
                compteur = 0;
            } else {
                // Up to nine blanks in a row are bridged, so 45 12 reads as 4512; a tenth blank or
                // another character ends the group.
                ++compteur;
                if (c != u' ' || compteur > 9)
                    break;
            }
            ++q;
        }
        position = q;
        // The emptied text then fails the length test below, which ends the reading of this line.
        if (n.size() == 5 && n.startsWith(QStringLiteral("97")))
            n.clear();
        if (n.size() < minimum) {
            position = entree;
            return;
        }
        // Two digits glued after a blank before a separator belong to
        // something else.
        const QChar arret = car(texte, position);
        // In 4512 12/03/2015 the digits join into 451212 and stop at the slash in column 8; column
        // 5 is blank, so the last two are dropped and 4512 remains. If nothing remains, the scan
        // goes on.
        if (position > 3 && (arret == u'-' || arret == u'.' || arret == u'/') && car(texte, position - 3) == u' ')
            n.chop(2);
        if (!n.isEmpty()) {
            const int p = champs::position(n, texte);
            if (p > 0) {
                // The move back was limited to six places, so up to three more digits are fetched.
                // For 1234567890 entered at column 9, the scan begins at 3 and reads 34567890; the
                // 2 and the 1 are then put in front.
                for (int k = 1; k <= 3; ++k)
                    if (p > k && chiffre(car(texte, p - k)))
                        n.prepend(car(texte, p - k));
            }
        }
        numero = n;
    }
}

// Tries the line found and then the two below it, from the same column each time, until numero is
// filled. ligne_trouvee stays on the last line read.
void recherche_numero::controle_lignes_numero()
{
    if (ligne_trouvee == 0 || texte.isEmpty())
        return;
    const int memoire = position;
    lit_numero_facture();
    position = memoire;
    if (!numero.isEmpty())
        return;
    ++ligne_trouvee;
    texte = ligne_nettoyee(ligne_trouvee);
    if (position > 0 && garde_chiffres_blancs(texte.mid(position - 1, 3)).size() < minimum) {
        // Too little was kept from the three characters at this column, so the reading starts
        // after them; past the end of the line the first column tried is used again.
        position += 3;
        if (position > longueur(texte))
            position = memoire;
    }
    lit_numero_facture();
    position = memoire;
    if (!numero.isEmpty())
        return;
    ++ligne_trouvee;
    texte = ligne_nettoyee(ligne_trouvee);
    lit_numero_facture();
    position = memoire;
}

}  // namespace champs

using namespace champs;

QString cherche_numero_facture(const etat_recherche &etat)
{
    // The object lives for this one call, and the cleaned lines it keeps go with it; it refers to
    // etat without owning it.
    recherche_numero r(etat);
    return r.cherche_numero_facture();
}

// Returns the line ready for the label search, or an empty text when nothing on it may serve. The
// replacements written here keep the width, because a number on the next line is sought at the
// column of its label.
QString nettoie_texte_facture(const QString &ligne)
{
    QString t = sans_accents(ligne, true);
    // The phrases are compared without blanks, so uneven spacing in the line does not hide them.
    const QString sans_blancs = supprime_blancs(t);
    if (contient_un(sans_blancs, phrases_exclues))
        return QString();
    if (contient(sans_blancs, QStringLiteral("TVAP")) && contient(sans_blancs, QStringLiteral("SUR")))
        return QString();
    if (t.trimmed().isEmpty())
        return QString();

    // PU is one of the headings that drop a line further down; hiding these groups first saves
    // words such as DEPUIS, which becomes DEXXXS.
    for (const char *pu : {"PUI", "PUR", "PUL", "PUT", "PUC"})
        t.replace(QString::fromLatin1(pu), QStringLiteral("XXX"));
    // EURO goes before EUR, or its final O would be left behind.
    t.replace(QStringLiteral("EURO"), QStringLiteral("    "));
    t.replace(QStringLiteral("EUR"), QStringLiteral("   "));
    t.replace(u'\u00B0', u' ');
    t.replace(u'\u00EF', u'I');

    // Built once for all lines. FRF blanks the amount before it and stands between the two lists,
    // so the words of the first are masked before it and those of the second after it.
    static const std::vector<etape_masque> masques =
        etapes_masque(masques_avant_frf + QStringList{QStringLiteral("FRF")} + masques_apres_frf, QStringLiteral("FRF"));
    t = masque_quatre_tours(t, masques);

    if (contient(t, QStringLiteral("EST ATTENDU AVANT")) || contient(t, QStringLiteral("TVA ACQUITTEE SUR")))
        return QString();
    // Headings are looked for last, on the masked text, and one of them is enough to drop the
    // whole line.
    if (contient_un(t, entetes_corps) || contient(supprime_blancs(t), QStringLiteral("PAYERVOTREFAC")))
        return QString();
    return t;
}

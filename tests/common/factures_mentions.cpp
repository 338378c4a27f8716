/*
 * Draws invoices whose seller identifier, if there is one, stands in a line of legal mentions or
 * in a VAT number, then credit notes that cite another invoice. Each model pairs the values
 * expected from a reader with a font, a size and a lambda that draws the page, so a figure changed
 * in one must be changed in the other. propres() builds the clean models once. modeles_mentions()
 * starts from them and appends scanned copies of chosen models, taken from here and from
 * modeles_variees().
 */
#include "dessin_factures.h"

namespace factures_variees {

namespace {

// The seller's block without any identifier: the page prints it only in its
// legal mentions or VAT number.
void vendeur_sans_identifiant(page &p, double y, const QString &nom, const QString &rue, const QString &ville)
{
    // The fixed phone number puts ten digits into the block, and they are no identifier. The
    // caller has to print the SIREN elsewhere or expect an empty one.
    p.vendeur(y, nom, {rue, ville, QStringLiteral("Tél. 04 78 62 10 10")});
}

// A table and totals block at one VAT rate.
void corps_simple(page &p, double y, const QString &article_1, double quantite, double prix, double tva)
{
    // There is one article row, so the amount before tax is quantite × prix: 16 × 25 gives 400 in
    // the first model. Nothing here compares that product with the expected amount written in the
    // model, so the two must be kept equal by hand.
    p.tableau(y, titres_std, {article(article_1, quantite, prix)});
    const double ht = quantite * prix;
    // The label is a fixed 20 % while the amount comes from the caller, so tva must be 20 % of ht:
    // 80 for 400, which gives 480 with tax. A model with other rates draws its own table and
    // totals, as avoir_deux_taux does.
    p.totaux(y + 55, {{QStringLiteral("Total HT"), euros(ht)},
                      {QStringLiteral("TVA 20 %"), euros(tva)},
                      {QStringLiteral("Total TTC"), euros(ht + tva)}});
}

// Kept apart from the full list so that modeles_mentions() can search these models while it
// appends to its own vector.
const QVector<modele> &propres()
{
    // The inner braces are positional: name, identifier, number, date, amount before tax, VAT,
    // amount with tax, then true for a credit note. Two amounts swapped would still compile.
    static const QVector<modele> m = {
        // --- Supplier identifier in the legal mentions ----------------------
        {{"rcs_apres_siren_points", "261973069", "24117", "12/03/2024", 400.0, 80.0, 480.0}, sans, 10,
         [](page &p) {
             vendeur_sans_identifiant(p, 18, QStringLiteral("PAPETERIE DU CENTRE"), QStringLiteral("12 rue des Lilas"),
                                      QStringLiteral("69002 Lyon"));
             // The customer's number stands above the seller's, so the first identifier met on the
             // page is the wrong one. The expected 261973069 comes from the foot, where R.C.S.
             // follows the digits.
             p.client(50, client_siret);
             p.t(15, 92, QStringLiteral("FACTURE N° 24117"), 14, true);
             p.t(15, 100, QStringLiteral("Date : 12/03/2024"));
             corps_simple(p, 120, QStringLiteral("Ramettes papier A4 (carton)"), 16, 25, 80);
             p.pied(282, {QStringLiteral("SAS au capital de 20 000 € - 261 973 069 R.C.S. LYON - NAF 4762Z")}, 7);
         }},
        {{"lettre_siren_rcs", "140260662", "3318", "04/04/2024", 1250.0, 250.0, 1500.0}, serif, 10,
         [](page &p) {
             p.logo(15, 12, QStringLiteral("MV"));
             p.t(44, 18, QStringLiteral("MENUISERIE VALLET"), 14, true);
             p.t(44, 24, QStringLiteral("8 chemin des Saules - 01000 Bourg-en-Bresse"));
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("Facture n° 3318"), 13, true);
             p.t(15, 95, QStringLiteral("Date : 04/04/2024"));
             corps_simple(p, 115, QStringLiteral("Escalier chêne sur mesure"), 1, 1250, 250);
             // The letter B stands before the number and RCS after it. Neither belongs to the
             // expected value, which is the nine digits without blanks, 140260662.
             p.pied(276, {QStringLiteral("Menuiserie Vallet SARL - 8 chemin des Saules - 01000 Bourg-en-Bresse"),
                          QStringLiteral("B 140 260 662 RCS Bourg-en-Bresse - Code APE 1623Z")},
                    7);
         }},
        {{"rcs_ville_lettre_siren", "175006691", "90412", "15/05/2024", 820.0, 164.0, 984.0}, mono, 9,
         [](page &p) {
             vendeur_sans_identifiant(p, 18, QStringLiteral("LOGICIELS HORIZON"), QStringLiteral("92 avenue de la Défense"),
                                      QStringLiteral("92800 Puteaux"));
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("FACTURE N° 90412"), 12, true);
             p.t(15, 95, QStringLiteral("Date : 15/05/2024"));
             corps_simple(p, 112, QStringLiteral("Licence annuelle Horizon Pro"), 2, 410, 164);
             // Register, town and letter all come before the number, so the digits do not follow
             // RCS directly.
             p.pied(280, {QStringLiteral("SAS au capital de 50 000 euros - RCS Nanterre B 175 006 691")}, 7);
         }},
        {{"rcs_coupe_apres_lettre", "337384804", "2024311", "21/06/2024", 150.0, 30.0, 180.0}, sans, 9,
         [](page &p) {
             vendeur_sans_identifiant(p, 16, QStringLiteral("CONSEIL & DATA"), QStringLiteral("3 rue Jean Jaurès"),
                                      QStringLiteral("92100 Boulogne-Billancourt"));
             p.client(45, client_siret);
             p.t(15, 85, QStringLiteral("FACTURE N° 2024311"), 12, true);
             p.t(15, 92, QStringLiteral("Date : 21/06/2024"));
             corps_simple(p, 110, QStringLiteral("Atelier de cadrage (demi-journée)"), 1, 150, 30);
             // The break falls between the letter B and the digits. The second string opens with
             // 337 384 804, and what says that it is a SIREN is at the end of the first, so the
             // two strings must stay separate.
             p.pied(277, {QStringLiteral("Conseil & Data, société par actions simplifiée au capital de 1 000 € - RCS Nanterre B"),
                          QStringLiteral("337 384 804 - Code NAF 7022Z - Pénalités de retard : trois fois le taux d'intérêt légal")},
                    6.5);
         }},
        {{"siren_coupe_avant_registre", "242995371", "5120", "02/07/2024", 95.0, 19.0, 114.0}, serif, 10,
         [](page &p) {
             vendeur_sans_identifiant(p, 18, QStringLiteral("FLANDRES TRAITEUR"), QStringLiteral("14 rue Nationale"),
                                      QStringLiteral("59000 Lille"));
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("Facture N° 5120"), 13, true);
             p.t(15, 95, QStringLiteral("Date : 02/07/2024"));
             // 5 × 19 makes 95, and 20 % of 95 is again 19: the unit price and the VAT are the
             // same figure, told apart by their place and label.
             corps_simple(p, 115, QStringLiteral("Plateaux repas"), 5, 19, 19);
             // Here the number ends the first string and R.C.S. opens the second. The VAT number
             // repeats the same nine digits after its key 85, so both ways lead to 242995371.
             p.pied(278, {QStringLiteral("SARL au capital de 7 500 € - 242 995 371"),
                          QStringLiteral("R.C.S. Lille Métropole - TVA FR 85 242995371")},
                    7);
         }},
        {{"mentions_sous_les_totaux", "713013910", "61804", "09/09/2024", 560.0, 112.0, 672.0}, sans, 10,
         [](page &p) {
             vendeur_sans_identifiant(p, 18, QStringLiteral("VINS DE GIRONDE"), QStringLiteral("Quai des Chartrons"),
                                      QStringLiteral("33000 Bordeaux"));
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("FACTURE N° 61804"), 13, true);
             p.t(15, 95, QStringLiteral("Date : 09/09/2024"));
             // The table starts at y 112, so the totals start at 167 (112 + 55) and the mentions
             // at 200 still clear them.
             corps_simple(p, 112, QStringLiteral("Caisse Bordeaux supérieur (6 bt)"), 8, 70, 112);
             // The mentions right under the totals, far from the page's foot.
             p.t(15, 200, QStringLiteral("Vins de Gironde SAS - RCS Bordeaux B 713 013 910 - capital 30 000 €"), 7);
         }},
        {{"tva_intra_seule_blancs", "832294821", "1752", "13/02/2024", 240.0, 48.0, 288.0}, sans, 10,
         [](page &p) {
             vendeur_sans_identifiant(p, 18, QStringLiteral("GARAGE DES ALPES"), QStringLiteral("Route de Grenoble"),
                                      QStringLiteral("38500 Voiron"));
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("FACTURE N° 1752"), 13, true);
             p.t(15, 95, QStringLiteral("Date : 13/02/2024"));
             corps_simple(p, 112, QStringLiteral("Vidange et filtres"), 1, 240, 48);
             // The SIREN can be had from the VAT number alone: FR, a two-digit key 06, then
             // 832294821. The IBAN behind it also begins with FR and digits and must not be taken
             // for it.
             p.pied(280, {QStringLiteral("N° TVA intracommunautaire : FR 06 832 294 821 - IBAN FR76 3000 4000 0312 3456 7890 143")},
                    7);
         }},
        {{"tva_intra_collee_en_tete", "301724977", "88120", "30/04/2024", 75.5, 15.1, 90.6}, serif, 9,
         [](page &p) {
             // vendeur() is called directly because this header carries an identifier. Without
             // blanks, FR43301724977 gives 301724977 once FR and the key 43 are dropped.
             p.vendeur(18, QStringLiteral("IMPRIMERIE DU PORT"),
                       {QStringLiteral("1 quai Duguay-Trouin"), QStringLiteral("35400 Saint-Malo"),
                        QStringLiteral("TVA : FR43301724977")});
             // The customer has a VAT number in the same form, and its last nine digits would name
             // the wrong party.
             p.client(48, QStringLiteral("N° TVA : FR06384729158"));
             p.t(15, 88, QStringLiteral("FACTURE N° 88120"), 13, true);
             p.t(15, 95, QStringLiteral("Date : 30/04/2024"));
             corps_simple(p, 112, QStringLiteral("Cartes de visite (boîte de 500)"), 1, 75.5, 15.1);
         }},
        {{"tva_client_et_fournisseur", "178598835", "4471", "18/10/2024", 1300.0, 260.0, 1560.0}, sans, 9,
         [](page &p) {
             vendeur_sans_identifiant(p, 18, QStringLiteral("ACOUSTIQUE MODERNE"), QStringLiteral("5 rue de Metz"),
                                      QStringLiteral("31000 Toulouse"));
             // The customer's VAT number comes first down the page and the seller's is in the
             // foot, so taking the first FR number gives the wrong party. The expected 178598835
             // follows the key 42.
             p.client(48, QStringLiteral("TVA client : FR 06 384 729 158"));
             p.t(15, 88, QStringLiteral("FACTURE N° 4471"), 13, true);
             p.t(15, 95, QStringLiteral("Date : 18/10/2024"));
             corps_simple(p, 112, QStringLiteral("Panneaux acoustiques"), 13, 100, 260);
             p.pied(279, {QStringLiteral("Acoustique Moderne EURL - TVA intracom. FR 42 178 598 835 - Tél. 05 61 00 12 12")},
                    7);
         }},
        {{"sans_identifiant", "", "7004", "05/11/2024", 60.0, 12.0, 72.0}, mono, 10,
         [](page &p) {
             vendeur_sans_identifiant(p, 18, QStringLiteral("CORDONNERIE LUCAS"), QStringLiteral("2 rue Basse"),
                                      QStringLiteral("86000 Poitiers"));
             // This is the one SIRET on the page, and it is the customer's. The expected
             // identifier is empty, so falling back on it counts as an error.
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("Facture n° 7004"), 12, true);
             p.t(15, 95, QStringLiteral("Date : 05/11/2024"));
             corps_simple(p, 112, QStringLiteral("Ressemelage"), 2, 30, 12);
             // RCS appears with no number after it, among the digits of a phone number, an IBAN
             // and a due date. The expected date is 05/11/2024, not the 05/12/2024 printed here.
             p.pied(276, {QStringLiteral("Tél. 05 49 41 22 33 - IBAN FR76 1027 8364 0000 0201 2340 154"),
                          QStringLiteral("Échéance le 05/12/2024 - RCS en cours d'immatriculation")},
                    7);
         }},
        {{"rcs_a_droite_petit", "550047120", "30027", "22/01/2024", 45.0, 9.0, 54.0}, sans, 10,
         [](page &p) {
             vendeur_sans_identifiant(p, 18, QStringLiteral("ATELIER COULEURS"), QStringLiteral("40 rue Oberkampf"),
                                      QStringLiteral("75011 Paris"));
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("FACTURE N° 30027"), 13, true);
             p.t(15, 95, QStringLiteral("Date : 22/01/2024"));
             corps_simple(p, 112, QStringLiteral("Tirage photo grand format"), 3, 15, 9);
             // Drawn with t() because it needs its own x, 135, instead of a full foot line. The
             // digits have no blanks and RCS follows them.
             p.t(135, 285, QStringLiteral("550047120 RCS Paris"), 6.5);
         }},
        // --- Credit notes -----------------------------------------------------
        {{"avoir_numero_sous_titre", "52601815590833", "20240031", "08/02/2024", 320.0, 64.0, 384.0, true}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("BUREAUTIQUE DU RHÔNE SARL"),
                       {QStringLiteral("14 rue Garibaldi"), QStringLiteral("69003 Lyon"),
                        QStringLiteral("SIRET : 526 018 155 90833")});
             p.client(50, client_siret);
             p.t(15, 90, QStringLiteral("AVOIR"), 18, true);
             // The cited invoice comes before the note's own number, so the first number found is
             // wrong. AV-2024-0031 is expected as 20240031, which works because champ_juste()
             // compares digits alone.
             p.t(15, 98, QStringLiteral("Facture d'origine : FA-2024-0117"));
             p.t(15, 104, QStringLiteral("Numéro d'avoir : AV-2024-0031"));
             p.t(15, 110, QStringLiteral("Date : 08/02/2024"));
             corps_simple(p, 125, QStringLiteral("Retour toner (défectueux)"), 4, 80, 64);
         }},
        {{"note_de_credit", "44026859795281", "7781", "19/03/2024", 500.0, 100.0, 600.0, true}, serif, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("CABINET DUVAL"),
                       {QStringLiteral("1 cours Lafayette"), QStringLiteral("69006 Lyon"),
                        QStringLiteral("SIRET : 440 268 597 95281")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("NOTE DE CRÉDIT N° 7781"), 13, true);
             p.t(15, 95, QStringLiteral("Date : 19/03/2024"));
             // A reader that keeps the last match would return 50211 and 29/02/2024 instead of
             // 7781 and 19/03/2024.
             p.t(15, 101, QStringLiteral("Facture d'origine n° 50211 du 29/02/2024"));
             corps_simple(p, 118, QStringLiteral("Remise sur honoraires de février"), 1, 500, 100);
         }},
        {{"avoir_references_en_colonnes", "90937865579753", "1207", "14/05/2024", 84.0, 16.8, 100.8, true}, sans, 9,
         [](page &p) {
             p.vendeur(18, QStringLiteral("FLEURS DE LOIRE"),
                       {QStringLiteral("8 rue Nationale"), QStringLiteral("37000 Tours"),
                        QStringLiteral("SIRET : 909 378 655 79753")});
             p.client(48, client_siret);
             p.t(15, 85, QStringLiteral("AVOIR"), 16, true);
             p.cadre(15, 92, 120, 16);
             p.t(18, 98, QStringLiteral("N° Avoir"), 0, true);
             p.t(58, 98, QStringLiteral("Date"), 0, true);
             p.t(98, 98, QStringLiteral("Réf. facture"), 0, true);
             // Each value shares the x of its heading, seven units above: 1207 at 18, 8841 at 98.
             // That x is the link between them, so a column must be moved in both rows.
             p.t(18, 105, QStringLiteral("1207"));
             p.t(58, 105, QStringLiteral("14/05/2024"));
             p.t(98, 105, QStringLiteral("8841"));
             corps_simple(p, 122, QStringLiteral("Bouquets non livrés"), 2, 42, 16.8);
         }},
        {{"facture_d_avoir_sur_facture", "76122202597291", "4410", "02/04/2024", 120.0, 24.0, 144.0, true}, mono, 9,
         [](page &p) {
             p.vendeur(18, QStringLiteral("CAFE DU COMMERCE"),
                       {QStringLiteral("1 place de la Mairie"), QStringLiteral("86000 Poitiers"),
                        QStringLiteral("Siret 761 222 025 97291")});
             p.client(48, client_siret);
             // Two numbers share the title: 4410 is the note's own, 4398 the invoice it cancels.
             // The title opens with FACTURE, yet the model is flagged as a credit note.
             p.t(15, 88, QStringLiteral("FACTURE D'AVOIR N° 4410 sur facture n° 4398"), 11, true);
             p.t(15, 95, QStringLiteral("Date : 02/04/2024"));
             corps_simple(p, 112, QStringLiteral("Couverts annulés"), 4, 30, 24);
         }},
        {{"avoir_deux_taux", "43231948175740", "3312", "27/06/2024", 300.0, 31.0, 331.0, true}, serif, 9,
         [](page &p) {
             p.vendeur(18, QStringLiteral("EPICERIE FINE MARTIN"),
                       {QStringLiteral("3 place du Marché"), QStringLiteral("21000 Dijon"),
                        QStringLiteral("SIRET : 432 319 481 75740")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("Avoir n° 3312"), 13, true);
             p.t(15, 95, QStringLiteral("Date : 27/06/2024"));
             p.t(15, 101, QStringLiteral("Réf. facture : F-3290"));
             // The rows carry two rates: 2 × 100 at 5,5 % gives 11 and 1 × 100 at 20 % gives 20,
             // hence the VAT of 31 and the total of 331.
             p.tableau(115, titres_std,
                       {article(QStringLiteral("Coffrets gourmands (TVA 5,5 %)"), 2, 100),
                        article(QStringLiteral("Vaisselle (TVA 20 %)"), 1, 100)});
             // The totals are negative while the model expects 300, 31 and 331. champ_juste()
             // ignores the sign and leaves it to the credit note flag. The expected VAT is the
             // sum, not one of the two parts above it.
             p.totaux(170, {{QStringLiteral("Total HT"), euros(-300)},
                            {QStringLiteral("TVA 5,5 %"), euros(-11)},
                            {QStringLiteral("TVA 20 %"), euros(-20)},
                            {QStringLiteral("Total TVA"), euros(-31)},
                            {QStringLiteral("Total TTC"), euros(-331)}});
         }},
    };
    return m;
}

}  // namespace

// The supplier identifier in the legal mentions and VAT numbers, credit
// notes that cite the invoice they cancel, and scanned copies of some.
const QVector<modele> &modeles_mentions()
{
    // Runs on the first call; afterwards the vector no longer changes, so pointers to its elements
    // stay valid. modeles_variees() must not call back into this function, since entering a
    // static's initialiser again while it runs is undefined.
    static const QVector<modele> m = [] {
        QVector<modele> r = propres();
        // Appends a copy for each model of that name in the two clean sets. The loop walks
        // propres() and not r, so growing r cannot move the elements being read. A name found
        // nowhere adds nothing and reports nothing, so a renamed model loses its scan.
        auto copie = [&](const char *nom, scan v, const char *suffixe) {
            for (const QVector<modele> *serie : {&propres(), &modeles_variees()})
                for (const modele &p : *serie)
                    if (p.a.nom == QLatin1String(nom))
                        r << copie_scannee(p, v, QString::fromLatin1(suffixe));
        };
        // The suffix becomes part of the new name, here rcs_apres_siren_points_tourne, and has to
        // keep it unique.
        copie("rcs_apres_siren_points", scan::tourne, "tourne");
        copie("rcs_coupe_apres_lettre", scan::tourne, "tourne");
        copie("avoir_numero_sous_titre", scan::tourne, "tourne");
        copie("rcs_ville_lettre_siren", scan::noir_et_blanc, "1bit");
        copie("tva_intra_seule_blancs", scan::noir_et_blanc, "1bit");
        copie("note_de_credit", scan::noir_et_blanc, "1bit");
        copie("lettre_siren_rcs", scan::gris_bruite, "gris");
        copie("tva_client_et_fournisseur", scan::gris_bruite, "gris");
        copie("avoir_references_en_colonnes", scan::gris_bruite, "gris");
        // Scanned copies of varied invoices of other layouts.
        copie("classique", scan::tourne, "tourne");
        // These copies count in the mentions set although their originals are in the variees set.
        // The score finds the clean twin by name, so the sets may differ.
        copie("dense", scan::tourne, "tourne");
        copie("deux_taux", scan::noir_et_blanc, "1bit");
        copie("pied_complet", scan::noir_et_blanc, "1bit");
        copie("milliers", scan::gris_bruite, "gris");
        copie("remise", scan::gris_bruite, "gris");
        return r;
    }();
    return m;
}

}  // namespace factures_variees

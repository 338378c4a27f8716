// Everyday invoices of small suppliers, drawn after the others, to check the
// rules on layouts they were not built on: a deposit and the balance due
// under the totals, references in a ruled header box, a long date beside a
// delivery date, amounts followed by "EUR", a shop ticket with a two-digit
// year, a VAT-exempt invoice with a single total, order and delivery
// references above the number, a per-rate summary of three rates, a credit
// note citing the invoice it corrects, totals on the left beside the
// payment terms and an IBAN, the title and number in a frame, the place and
// date in the heading, a due date printed first, a two-column references
// box, VAT lines naming their base, a seller named only in the footer, a
// title, headers and totals' labels in white on coloured bands, labels in
// light grey.
#include "dessin_factures.h"

namespace factures_variees {

// Returns the layouts from a table built on the first call and kept until the program ends, so a
// reference to it stays valid. Each entry pairs the values a reader should find with a font, a
// text size and a function that draws the page. Those functions capture nothing: expected values
// and printed texts are linked only by hand, and an amount, date or number changed in one has to
// be changed in the other.
const QVector<modele> &modeles_courantes()
{
    // The expected document number keeps just the digits of the printed one, leading zeros
    // included: FA000452 gives 000452 and 2024/1187 gives 20241187. The seller is identified by 14
    // digits where the page prints its SIRET, and by 9 where it prints no more than a SIREN or an
    // RCS number.
    static const QVector<modele> m = {
        {{"cour_acompte_reste_du", "17388772094090", "20240312", "14/05/2024", 1480.0, 148.0, 1628.0}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("SARL PLOMBERIE MARTIN"),
                       {QStringLiteral("27 avenue Jean Jaurès"), QStringLiteral("44000 Nantes"),
                        QStringLiteral("Tél. 02 40 12 34 56")});
             p.client(48, client_siret);
             p.t(15, 90, QStringLiteral("Facture n° 2024-0312 du 14/05/2024"), 12, true);
             // The lines have to add up to the expected HT: 1150 + 5.5 x 60 = 1480, on which 10 %
             // makes 148.
             p.tableau(110, titres_std,
                       {article(QStringLiteral("Remplacement chauffe-eau 200 L"), 1, 1150),
                        article(QStringLiteral("Main d'oeuvre"), 5.5, 60)});
             // The column goes on after the total and ends on the balance, 1628 - 500 = 1128. The
             // expected TTC stays 1628, so taking the last amount of the block would be wrong.
             p.totaux(170, {{QStringLiteral("Total HT"), euros(1480)},
                            {QStringLiteral("TVA 10 %"), euros(148)},
                            {QStringLiteral("Total TTC"), euros(1628)},
                            {QStringLiteral("Acompte versé"), euros(500)},
                            {QStringLiteral("Reste à payer"), euros(1128)}});
             // The heading gives a phone number but no SIRET; the seller's is found here, in
             // groups of 3, 3, 3 and 5 digits, under a legal notice that holds an amount of its
             // own, 40 €.
             p.pied(272, {QStringLiteral("Pénalités de retard : trois fois le taux d'intérêt légal. Indemnité "
                                         "forfaitaire pour frais de recouvrement : 40 €."),
                          QStringLiteral("SARL Plomberie Martin - SIRET 173 887 720 94090 - APE 4322A")});
         }},
        {{"cour_cartouche_refs", "696295229", "10482", "03/09/2024", 2350.0, 470.0, 2820.0}, serif, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("Atelier Menuiserie Gironde"),
                       {QStringLiteral("Chemin des Palus"), QStringLiteral("33130 Bègles")});
             p.client(48, client_siret);
             p.t(15, 86, QStringLiteral("FACTURE"), 16, true);
             // Each box is 45 mm wide and starts where the one before ends, from 15 to 195 mm. A
             // value lies under its label, not beside it, so the two can be paired by column but
             // not by line.
             const double x[] = {15, 60, 105, 150};
             const QStringList titres = {QStringLiteral("Numéro"), QStringLiteral("Date"),
                                         QStringLiteral("Code client"), QStringLiteral("Échéance")};
             // Issue date and due date share one row and one format; only the label above tells
             // 03/09/2024 from 03/10/2024.
             const QStringList valeurs = {QStringLiteral("F-10482"), QStringLiteral("03/09/2024"),
                                          QStringLiteral("CL0087"), QStringLiteral("03/10/2024")};
             for (int i = 0; i < 4; ++i) {
                 p.cadre(x[i], 92, 45, 16);
                 p.t(x[i] + 3, 98, titres[i], 9, true);
                 p.t(x[i] + 3, 105, valeurs[i]);
             }
             p.tableau(125, titres_std,
                       {article(QStringLiteral("Escalier chêne sur mesure"), 1, 2100),
                        article(QStringLiteral("Pose"), 1, 250)});
             const double xt[] = {15, 60, 105, 150};
             const QStringList tt = {QStringLiteral("Base HT"), QStringLiteral("Taux TVA"),
                                     QStringLiteral("Montant TVA"), QStringLiteral("Total TTC")};
             // The totals run across the page as well: 2100 + 250 = 2350, 20 % of it is 470, and
             // together they make 2820. The order must follow the labels in tt.
             const QStringList vt = {fr(2350), QStringLiteral("20,00 %"), fr(470), fr(2820)};
             for (int i = 0; i < 4; ++i) {
                 p.cadre(xt[i], 200, 45, 16);
                 p.t(xt[i] + 3, 206, tt[i], 9, true);
                 // The amount ends 3 mm inside the right edge of its 45 mm box, as the label
                 // starts 3 mm inside the left one.
                 p.d(xt[i] + 42, 213, vt[i]);
             }
             // The nine digits after the RCS town are the seller's only identifier on the page,
             // hence the 9-digit expected value. The share capital on the same line is a number to
             // keep apart from them.
             p.pied(280, {QStringLiteral("SAS au capital de 20 000 € - RCS Bordeaux 696 295 229")});
         }},
        {{"cour_date_longue_emission", "96011739838615", "000452", "07/10/2024", 1212.0, 242.4, 1454.4}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("PIÈCES AUTO 38"),
                       {QStringLiteral("ZI des Béalières"), QStringLiteral("38400 Saint-Martin-d'Hères"),
                        QStringLiteral("Siret 96011739838615")});
             p.client(48, client_siret);
             p.t(15, 86, QStringLiteral("Facture FA000452"), 13, true);
             // The issue date is spelled out while the delivery date is in figures. A reader that
             // knows only DD/MM/YYYY would find 30/09/2024 here instead of the expected
             // 07/10/2024.
             p.t(15, 93, QStringLiteral("Date d'émission : 7 octobre 2024"));
             p.t(15, 99, QStringLiteral("Date de livraison : 30/09/2024"));
             p.tableau(115, titres_std,
                       {article(QStringLiteral("Kit embrayage"), 2, 450),
                        article(QStringLiteral("Disques de frein (paire)"), 3, 100)});
             // Carriage comes after the subtotal: 2 x 450 + 3 x 100 = 1200, and 12 more give the
             // expected HT of 1212. The VAT of 242.40 is 20 % of 1212, not of 1200.
             p.totaux(170, {{QStringLiteral("Sous-total HT"), fr(1200) + QStringLiteral(" EUR")},
                            {QStringLiteral("Frais de port HT"), fr(12) + QStringLiteral(" EUR")},
                            {QStringLiteral("Total HT"), fr(1212) + QStringLiteral(" EUR")},
                            {QStringLiteral("TVA (20 %)"), fr(242.4) + QStringLiteral(" EUR")},
                            {QStringLiteral("Total TTC"), fr(1454.4) + QStringLiteral(" EUR")}},
                      105);
         }},
        {{"cour_ticket_annee_courte", "50090792845208", "4518", "12/06/2024", 49.08, 9.82, 58.9}, mono, 9,
         [](page &p) {
             // The ticket is drawn text by text, without the block helpers. Each article row is a
             // single string whose amount lines up through the spaces inside it, so it needs a
             // fixed-width font.
             p.t(60, 20, QStringLiteral("LA CAVE DU PORT"), 12, true);
             p.t(60, 26, QStringLiteral("2 quai de la Fosse 44000 Nantes"));
             p.t(60, 31, QStringLiteral("SIRET 500 907 928 45208"));
             p.t(60, 40, QStringLiteral("Facture n° 4518"));
             // The year 24 has to come out as 2024, and the time that follows is no part of the
             // date.
             p.t(60, 45, QStringLiteral("Le 12/06/24 à 18:42"));
             p.t(60, 56, QStringLiteral("Muscadet 75 cl    x2      25,80"));
             p.t(60, 61, QStringLiteral("Rillettes         x1       8,90"));
             p.t(60, 66, QStringLiteral("Coffret bois      x1      24,20"));
             // The TTC is printed first and the HT last: 25.80 + 8.90 + 24.20 = 58.90, and 9.82 of
             // VAT taken off leaves 49.08. The x2 of the first article is already counted in its
             // 25,80.
             p.t(60, 76, QStringLiteral("TOTAL TTC                 58,90"), 9, true);
             p.t(60, 81, QStringLiteral("dont TVA 20%               9,82"));
             p.t(60, 86, QStringLiteral("Total HT                  49,08"));
             p.t(60, 96, QStringLiteral("Client : DEMO CONSEIL SAS"));
             p.t(60, 101, client_siret);
         }},
        {{"cour_franchise_total_seul", "522672773", "24017", "21/03/2024", 450.0, 0.0, 450.0}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("Julien Caradec"),
                       {QStringLiteral("Entrepreneur individuel - Photographe"), QStringLiteral("12 rue Crébillon"),
                        QStringLiteral("44000 Nantes"), QStringLiteral("SIREN : 522 672 773")},
                       13);
             p.client(52, client_siret);
             p.t(15, 96, QStringLiteral("Facture N° 24-017"), 12, true);
             p.t(15, 103, QStringLiteral("Fait à Nantes, le 21/03/2024"));
             p.tableau(120, titres_std, {article(QStringLiteral("Reportage photo (demi-journée)"), 1, 450)});
             // Neither an HT nor a VAT amount is printed. The expected values use the one amount,
             // 450, as both HT and TTC with a VAT of 0, which agrees with the exemption notice
             // below.
             p.totaux(160, {{QStringLiteral("Total"), euros(450)}, {QStringLiteral("Net à payer"), euros(450)}});
             p.t(15, 185, QStringLiteral("TVA non applicable, art. 293 B du CGI"));
         }},
        {{"cour_commande_et_livraison_avant", "89016223347253", "20241187", "05/12/2024", 845.5, 169.1, 1014.6}, sans,
         10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("DISTRIBUTION OUEST EMBALLAGES"),
                       {QStringLiteral("Parc d'activités du Moulin"), QStringLiteral("49000 Angers")});
             // Title, number and date are three separate texts, so the word FACTURE is not on the
             // line that holds the number.
             p.t(130, 20, QStringLiteral("FACTURE"), 18, true);
             p.t(130, 28, QStringLiteral("N° 2024/1187"));
             p.t(130, 34, QStringLiteral("Date 05/12/2024"));
             p.client(50, client_siret);
             // The order and the delivery note each have an n° and a date worded as an invoice
             // reference would be. The expected number and date are those of the heading,
             // 2024/1187 and 05/12/2024.
             p.t(15, 92, QStringLiteral("Votre commande n° 45871 du 28/11/2024"));
             p.t(15, 98, QStringLiteral("Bon de livraison n° BL-7789 du 02/12/2024"));
             p.tableau(115, titres_std,
                       {article(QStringLiteral("Cartons double cannelure (lot de 50)"), 7, 98.5),
                        article(QStringLiteral("Adhésif 50 mm x 100 m"), 12, 13)});
             p.totaux(175, {{QStringLiteral("Total HT"), euros(845.5)},
                            {QStringLiteral("TVA 20,00 %"), euros(169.1)},
                            {QStringLiteral("Total TTC"), euros(1014.6)}});
             // The VAT number ends with the first nine digits of the SIRET, 890162233, so both
             // must be changed together.
             p.pied(280, {QStringLiteral("Siret : 890 162 233 47253 - TVA FR81890162233")});
         }},
        {{"cour_recap_trois_taux", "39896408012207", "7731", "19/04/2024", 600.0, 61.0, 661.0}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("TRAITEUR DES HALLES"),
                       {QStringLiteral("5 rue des Halles"), QStringLiteral("37000 Tours"),
                        QStringLiteral("SIRET 398 964 080 12207")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("Facture : 7731"), 12, true);
             p.t(15, 95, QStringLiteral("Date facture : 19/04/2024"));
             p.tableau(112, titres_std,
                       {article(QStringLiteral("Plateaux repas"), 20, 10),
                        article(QStringLiteral("Service en salle"), 1, 300),
                        article(QStringLiteral("Location vaisselle"), 1, 100)});
             // This summary and the totals both start at 170 mm, side by side, so a reader that
             // joins texts by height alone would mix their figures.
             p.t(15, 170, QStringLiteral("Taux"), 0, true);
             p.d(70, 170, QStringLiteral("Base HT"), 0, true);
             p.d(100, 170, QStringLiteral("TVA"), 0, true);
             const QStringList taux = {QStringLiteral("5,5 %"), QStringLiteral("10 %"), QStringLiteral("20 %")};
             // Both arrays follow the order of taux. Each base is one article line: 20 x 10 = 200
             // at 5.5 % gives 11, 300 at 10 % gives 30 and 100 at 20 % gives 20, which add up to
             // the 600 and 61 of the totals.
             const double bases[] = {200, 300, 100}, tvas[] = {11, 30, 20};
             for (int i = 0; i < 3; ++i) {
                 p.t(15, 177 + i * 6, taux[i]);
                 p.d(70, 177 + i * 6, fr(bases[i]));
                 p.d(100, 177 + i * 6, fr(tvas[i]));
             }
             p.totaux(170, {{QStringLiteral("Total HT"), euros(600)},
                            {QStringLiteral("Total TVA"), euros(61)},
                            {QStringLiteral("Total TTC"), euros(661)}});
         }},
        {{"cour_avoir_retour", "43977142937877", "0091", "22/07/2024", 120.0, 24.0, 144.0, true}, serif, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("Librairie du Centre"),
                       {QStringLiteral("9 place Plumereau"), QStringLiteral("37000 Tours")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("AVOIR N° AV-0091"), 13, true);
             p.t(15, 95, QStringLiteral("Date : 22/07/2024"));
             // The cited invoice carries the number and date of cour_acompte_reste_du. The
             // expected values are the credit note's own, 0091 and 22/07/2024.
             p.t(15, 101, QStringLiteral("En remboursement de la facture n° 2024-0312 du 14/05/2024"));
             // Amounts are printed negative, 4 x -30 = -120, while the expected ones are positive
             // (120, 24, 144); the true at the end of the entry is what marks the credit note.
             p.tableau(118, titres_std, {article(QStringLiteral("Retour d'ouvrages"), 4, -30)});
             p.totaux(160, {{QStringLiteral("Total HT"), euros(-120)},
                            {QStringLiteral("TVA 20 %"), euros(-24)},
                            {QStringLiteral("Total TTC"), euros(-144)}});
             p.pied(280, {QStringLiteral("SARL au capital de 8 000 € - SIRET 439 771 429 37877 - RCS Tours")});
         }},
        {{"cour_totaux_a_gauche_iban", "69629522977382", "55120", "30/11/2024", 730.0, 146.0, 876.0}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("NETTOYAGE PRO SERVICES"),
                       {QStringLiteral("18 boulevard Carnot"), QStringLiteral("33000 Bordeaux"),
                        QStringLiteral("SIRET 696 295 229 77382")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("N° de facture : 55120"), 12, true);
             p.t(15, 95, QStringLiteral("Date : 30/11/2024"));
             p.tableau(112, titres_std, {article(QStringLiteral("Entretien des bureaux (novembre)"), 1, 730)});
             p.totaux(150,
                      {{QStringLiteral("Total HT"), euros(730)},
                       {QStringLiteral("TVA 20 %"), euros(146)},
                       {QStringLiteral("Total TTC"), euros(876)}},
                      15, 7, 90);
             // These three lines stand to the right of the totals and start at the same 150 mm.
             // The digit groups of the IBAN therefore come close to the amounts, and belong
             // neither to them nor to the SIRET.
             p.t(120, 150, QStringLiteral("Conditions : 30 jours fin de mois"));
             p.t(120, 157, QStringLiteral("IBAN FR76 3000 4000 0312 3456 7890 143"));
             p.t(120, 164, QStringLiteral("BIC BNPAFRPPXXX"));
         }},
        {{"cour_titre_encadre", "37759458507983", "2400871", "18/09/2024", 560.0, 112.0, 672.0}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("INFORMATIQUE SERVICES 72"),
                       {QStringLiteral("41 rue Nationale"), QStringLiteral("72000 Le Mans"),
                        QStringLiteral("SIRET 377 594 585 07983")});
             // The frame covers 125 to 195 mm across and 12 to 38 mm down. The last baseline
             // inside is at 34 mm, so a fourth line would need a taller frame.
             p.cadre(125, 12, 70, 26);
             p.t(130, 21, QStringLiteral("FACTURE"), 16, true);
             p.t(130, 28, QStringLiteral("N° FC24-00871"));
             p.t(130, 34, QStringLiteral("du 18/09/2024"));
             p.client(55, client_siret);
             // The quote number D24-0412 resembles the invoice number FC24-00871 but stands
             // outside the frame; the expected 2400871 comes from inside it.
             p.t(15, 60, QStringLiteral("Référence devis : D24-0412"));
             p.t(15, 66, QStringLiteral("Votre contact : M. Leroy"));
             // 2 x 230 + 100 = 560, then 112 of VAT at 20 % and 672 in all.
             p.tableau(100, titres_std,
                       {article(QStringLiteral("Poste de travail reconditionné"), 2, 230),
                        article(QStringLiteral("Installation et paramétrage"), 1, 100)});
             p.totaux(160, {{QStringLiteral("Total HT"), euros(560)},
                            {QStringLiteral("TVA 20 %"), euros(112)},
                            {QStringLiteral("Total TTC"), euros(672)}});
         }},
        {{"cour_lieu_et_date_en_tete", "694111519", "2402015", "02/02/2024", 1500.0, 300.0, 1800.0}, serif, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("Cabinet Estève Conseil"),
                       {QStringLiteral("60 La Canebière"), QStringLiteral("13001 Marseille")});
             // The date has no label, only the town before it, and its month is in letters; it is
             // expected as 02/02/2024. The subject line further down names another month, January
             // 2024.
             p.t(130, 20, QStringLiteral("Marseille, le 2 février 2024"));
             p.client(45, client_siret);
             p.t(15, 88, QStringLiteral("Facture n° 2402-015"), 12, true);
             p.t(15, 95, QStringLiteral("Objet : mission d'accompagnement, janvier 2024"));
             p.tableau(112, titres_std, {article(QStringLiteral("Honoraires (jours)"), 3, 500)});
             p.totaux(160, {{QStringLiteral("Total HT"), euros(1500)},
                            {QStringLiteral("TVA au taux de 20 %"), euros(300)},
                            {QStringLiteral("Total TTC"), euros(1800)}});
             // The nine digits come before RCS here, the reverse of cour_cartouche_refs, and
             // appear again at the end of the VAT number. With no SIRET for the seller, they are
             // the whole expected identifier.
             p.pied(280, {QStringLiteral("SAS au capital de 5 000 € - 694 111 519 RCS Marseille - "
                                         "TVA FR67694111519")});
         }},
        {{"cour_echeance_avant_date", "94134826090593", "86213", "16/12/2024", 212.0, 42.4, 254.4}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("TRANSPORTS RAPIDES DU NORD"),
                       {QStringLiteral("Rue de l'Épinette"), QStringLiteral("59000 Lille"),
                        QStringLiteral("SIRET : 941 348 260 90593")});
             p.client(48, client_siret);
             // The due date is printed above the invoice date in the same format, so taking the
             // first date of the page would give 15/01/2025. The label on the next line is what
             // points to 16/12/2024.
             p.t(15, 84, QStringLiteral("Échéance : 15/01/2025"));
             p.t(15, 90, QStringLiteral("Date de facture : 16/12/2024"));
             p.t(15, 96, QStringLiteral("Facture N° 86213"), 12, true);
             // 2 x 96 + 20 = 212; the second line is part of the HT like any article, so the VAT
             // of 42.40 covers it too.
             p.tableau(112, titres_std,
                       {article(QStringLiteral("Enlèvement palette Lille - Dijon"), 2, 96),
                        article(QStringLiteral("Taxe gazole"), 1, 20)});
             p.totaux(165, {{QStringLiteral("Total HT"), euros(212)},
                            {QStringLiteral("TVA 20 %"), euros(42.4)},
                            {QStringLiteral("Total TTC"), euros(254.4)}});
         }},
        {{"cour_cartouche_droite_deux_colonnes", "29818847518729", "2024110457", "30/11/2024", 96.5, 19.3, 115.8}, sans,
         9,
         [](page &p) {
             p.vendeur(18, QStringLiteral("Fournitures Bureau Express"),
                       {QStringLiteral("3 allée des Tilleuls"), QStringLiteral("67000 Strasbourg"),
                        QStringLiteral("SIRET 298 188 475 18729")});
             const QStringList libelles = {QStringLiteral("Facture n°"), QStringLiteral("Date"),
                                           QStringLiteral("Client"), QStringLiteral("Page")};
             // The number contains 2024-11, which can pass for a year and a month, while the real
             // date is one row lower. All its digits count, which gives 2024110457.
             const QStringList valeurs = {QStringLiteral("F2024-11-0457"), QStringLiteral("30/11/2024"),
                                          QStringLiteral("411DEMO"), QStringLiteral("1/1")};
             // Each row is 7 mm high with its baseline 5 mm below the top; labels lie between 120
             // and 150 mm, values between 150 and 195 mm. Labels and values are paired by index,
             // so both lists need the four entries the loop reads.
             for (int i = 0; i < 4; ++i) {
                 p.cadre(120, 14 + i * 7, 30, 7);
                 p.cadre(150, 14 + i * 7, 45, 7);
                 p.t(122, 19 + i * 7, libelles[i], 0, true);
                 p.t(152, 19 + i * 7, valeurs[i]);
             }
             p.client(55, client_siret);
             p.tableau(100, titres_std,
                       {article(QStringLiteral("Ramettes A4 80 g"), 10, 5.9),
                        article(QStringLiteral("Classeurs à levier"), 15, 2.5)});
             // 10 x 5.90 + 15 x 2.50 = 96.50, on which 20 % makes 19.30 and the total 115.80.
             p.totaux(150, {{QStringLiteral("Total HT"), euros(96.5)},
                            {QStringLiteral("TVA 20 %"), euros(19.3)},
                            {QStringLiteral("Total TTC"), euros(115.8)}});
         }},
        {{"cour_tva_sur_base", "27186854931215", "3390", "08/04/2024", 1000.0, 142.0, 1142.0}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("LA FERME DES TROIS CHÊNES"),
                       {QStringLiteral("Lieu-dit Kerlann"), QStringLiteral("29000 Quimper"),
                        QStringLiteral("SIRET 271 868 549 31215")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("FACTURE 3390"), 12, true);
             p.t(15, 95, QStringLiteral("Date : 08/04/2024"));
             p.tableau(112, titres_std,
                       {article(QStringLiteral("Paniers de légumes"), 20, 20),
                        article(QStringLiteral("Animation atelier cuisine"), 1, 600)});
             // Each VAT label contains its base, so a row shows two amounts and the VAT is the
             // second: 22, not 400,00. No line gives the whole VAT; the expected 142 is 22 + 120.
             p.totaux(160, {{QStringLiteral("Total HT"), euros(1000)},
                            {QStringLiteral("TVA 5,5 % sur 400,00"), euros(22)},
                            {QStringLiteral("TVA 20 % sur 600,00"), euros(120)},
                            {QStringLiteral("Total TTC"), euros(1142)}},
                      100);
         }},
        {{"cour_vendeur_en_pied_seulement", "89007944502177", "12877", "04/03/2024", 380.0, 76.0, 456.0}, sans, 10,
         [](page &p) {
             // The customer opens the page, with its name, its address and the text client_siret.
             // Taking the first company met as the seller would give the wrong one here.
             p.t(15, 20, QStringLiteral("DEMO CONSEIL SAS"), 11, true);
             p.t(15, 26, QStringLiteral("4 place du Marché - 21000 Dijon"));
             p.t(15, 31, client_siret);
             p.t(15, 36, QStringLiteral("N° client : 00451"));
             p.t(130, 20, QStringLiteral("FACTURE N° 12877"), 13, true);
             p.t(130, 27, QStringLiteral("Date : 04/03/2024"));
             p.tableau(70, titres_std,
                       {article(QStringLiteral("Mise en conformité tableau électrique"), 1, 300),
                        article(QStringLiteral("Déplacement"), 1, 80)});
             p.totaux(130, {{QStringLiteral("Total HT"), euros(380)},
                            {QStringLiteral("TVA 20 %"), euros(76)},
                            {QStringLiteral("Total TTC"), euros(456)}});
             // The seller's name and SIRET are printed in this footer alone. The VAT number
             // repeats the first nine digits of the SIRET, 890079445, and the capital is no
             // invoice amount.
             p.pied(275, {QStringLiteral("ÉLEC SERVICES BOURGOGNE SAS - 15 rue de la Liberté - 21000 Dijon"),
                          QStringLiteral("SIRET 890 079 445 02177 - TVA FR37890079445 - Capital 10 000 €")});
         }},
        {{"cour_bandeaux_inverses", "61766675598587", "50231", "27/05/2024", 640.0, 128.0, 768.0}, sans, 10,
         [](page &p) {
             // Modern layout: the title, the table's headers and the totals'
             // labels printed in white on a coloured band.
             const QColor bleu(30, 70, 140);
             // A band has to be filled before its texts are drawn, because a later fill would
             // cover them. This goes straight to the painter p.p, with page::pt converting the
             // corners.
             p.p.fillRect(QRectF(page::pt(0, 8), page::pt(210, 30)), bleu);
             p.p.setPen(Qt::white);
             p.t(15, 22, QStringLiteral("STUDIO GRAPHIQUE AZUR"), 15, true);
             p.t(150, 22, QStringLiteral("FACTURE"), 16, true);
             // The pen keeps its colour until it is set again, and white text outside a band would
             // not show on the white page.
             p.p.setPen(Qt::black);
             p.t(15, 38, QStringLiteral("12 cours Saleya - 06300 Nice - SIRET 617 666 755 98587"));
             p.client(52, client_siret);
             p.t(15, 90, QStringLiteral("Facture n° 50231"), 12, true);
             p.t(15, 97, QStringLiteral("Date : 27/05/2024"));
             // The table is drawn piece by piece so that its headers can be white on the band. The
             // positions 17, 128, 160 and 195 serve again for the rows below and have to match
             // there.
             p.p.fillRect(QRectF(page::pt(15, 106), page::pt(195, 114)), bleu);
             p.p.setPen(Qt::white);
             p.t(17, 112, QStringLiteral("Désignation"), 0, true);
             p.d(128, 112, QStringLiteral("Qté"), 0, true);
             p.d(160, 112, QStringLiteral("P.U. HT"), 0, true);
             p.d(195, 112, QStringLiteral("Montant HT"), 0, true);
             p.p.setPen(Qt::black);
             // The loop reads four texts from each row, in the order of the headers: description,
             // quantity, unit price, amount. 400 + 2 x 120 gives the expected HT of 640.
             const QVector<QStringList> lignes = {article(QStringLiteral("Charte graphique"), 1, 400),
                                                  article(QStringLiteral("Déclinaison cartes de visite"), 2, 120)};
             for (int i = 0; i < lignes.size(); ++i) {
                 p.t(17, 121 + i * 7, lignes[i][0]);
                 p.d(128, 121 + i * 7, lignes[i][1]);
                 p.d(160, 121 + i * 7, lignes[i][2]);
                 p.d(195, 121 + i * 7, lignes[i][3]);
             }
             const QStringList libelles = {QStringLiteral("Total HT"), QStringLiteral("TVA 20 %"),
                                           QStringLiteral("Total TTC")};
             const double montants[] = {640, 128, 768};
             for (int i = 0; i < 3; ++i) {
                 // Bands are 7 mm high and repeat every 8 mm, which leaves 1 mm between them. They
                 // stop at 155 mm, so the amount ending at 195 mm is outside and needs the black
                 // pen set again on each turn.
                 p.p.fillRect(QRectF(page::pt(120, 160 + i * 8), page::pt(155, 167 + i * 8)), bleu);
                 p.p.setPen(Qt::white);
                 p.t(122, 165 + i * 8, libelles[i], 0, true);
                 p.p.setPen(Qt::black);
                 // Only the last row, the TTC, is in bold; the index 2 goes with the order of
                 // libelles.
                 p.d(195, 165 + i * 8, euros(montants[i]), 0, i == 2);
             }
         }},
        {{"cour_libelles_gris_clair", "98090549186249", "7304", "11/10/2024", 275.0, 55.0, 330.0}, sans, 10,
         [](page &p) {
             // Labels in light grey, values in black.
             const QColor gris(165, 165, 165);
             p.vendeur(18, QStringLiteral("Maison Aubry Décoration"),
                       {QStringLiteral("7 rue des Carmes"), QStringLiteral("45000 Orléans"),
                        QStringLiteral("SIRET 980 905 491 86249")});
             p.client(48, client_siret);
             // Label and value are separate texts here because they differ in colour, so the
             // number 7304 stands alone, 30 mm to the right of the start of its label. If the grey
             // labels are missed, nothing beside it says what it is.
             p.p.setPen(gris);
             p.t(15, 86, QStringLiteral("Facture n°"));
             p.t(15, 93, QStringLiteral("Date"));
             p.p.setPen(Qt::black);
             p.t(45, 86, QStringLiteral("7304"), 0, true);
             p.t(45, 93, QStringLiteral("11/10/2024"));
             p.tableau(110, titres_std,
                       {article(QStringLiteral("Coussins lin lavé"), 5, 35),
                        article(QStringLiteral("Plaid laine"), 1, 100)});
             const QStringList libelles = {QStringLiteral("Total HT"), QStringLiteral("TVA 20 %"),
                                           QStringLiteral("Total TTC")};
             // 5 x 35 + 100 = 275, then 55 of VAT at 20 % and 330 in all, in the order of
             // libelles.
             const double montants[] = {275, 55, 330};
             for (int i = 0; i < 3; ++i) {
                 // The pen changes twice per row, grey for the label and black for the amount, and
                 // each turn ends on black.
                 p.p.setPen(gris);
                 p.t(120, 160 + i * 7, libelles[i]);
                 p.p.setPen(Qt::black);
                 p.d(195, 160 + i * 7, euros(montants[i]), 0, i == 2);
             }
         }},
    };
    return m;
}

}  // namespace factures_variees

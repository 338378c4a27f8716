/*
 * Builds the largest list of drawn invoices here, then writes models of four sets as PDF files and
 * scores what was read from them. A model's name is the key throughout: ecrit_pdf() finds the
 * drawing by it, and tableau_scores() looks up the reading by it. valeurs_lues() runs the page
 * analyser on a page's elements and valeurs_attendues() gives the known values. Both return seven
 * fields in the same order, and champ_juste() chooses its comparison by that position. Scanned
 * copies take the same path, with image_scannee() spoiling the page before it goes into the file.
 */
#include "factures_variees.h"
#include "dessin_factures.h"

#include "analyseur_page.h"
#include "sources_analyse.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>

#include <cmath>
#include <functional>

namespace factures_variees {

const QVector<modele> &modeles_variees()
{
    // Names have to be unique across the sets, because readings and drawings are looked up by
    // name. The same seller may return under several names, as the values are tied to the page and
    // not to the seller.
    static const QVector<modele> m = {
        {{"classique", "52601815590833", "24031", "12/03/2024", 1250.0, 250.0, 1500.0}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("BUREAUTIQUE DU RHÔNE SARL"),
                       {QStringLiteral("14 rue Garibaldi"), QStringLiteral("69003 Lyon"),
                        QStringLiteral("SIRET : 526 018 155 90833")});
             p.client(50, client_siret);
             p.t(15, 92, QStringLiteral("FACTURE N° 24031"), 14, true);
             p.t(15, 100, QStringLiteral("Date : 12/03/2024"));
             // The due date stands right under the invoice date, and its label also begins with
             // Date. The expected date is 12/03/2024, so the rest of the label has to be read.
             p.t(15, 105, QStringLiteral("Date d'échéance : 11/04/2024"));
             p.tableau(122, titres_std,
                       {article(QStringLiteral("Photocopieur A3 couleur"), 1, 1100),
                        article(QStringLiteral("Installation"), 1, 150)});
             p.totaux(200, {{QStringLiteral("Total HT"), euros(1250)},
                            {QStringLiteral("TVA 20 %"), euros(250)},
                            {QStringLiteral("Total TTC"), euros(1500)}});
             // The SIREN returns here after RCS and in the VAT number. The expected value is the
             // fourteen-digit SIRET of the header, and this field is compared as exact text, so
             // nine digits from the foot would count as wrong.
             p.pied(280, {QStringLiteral("SARL au capital de 10 000 € - RCS Lyon B 526 018 155 - APE 4665Z"),
                          QStringLiteral("N° TVA intracommunautaire FR 83 526018155")});
         }},
        {{"serif_numero_de_facture", "60913909296031", "170245", "05/11/2017", 480.0, 96.0, 576.0}, serif, 10,
         [](page &p) {
             p.vendeur(20, QStringLiteral("Imprimerie Lacroix"),
                       {QStringLiteral("3, quai Saint-Vincent"), QStringLiteral("69001 Lyon"),
                        QStringLiteral("Tél. 04 78 28 14 30")});
             p.client(48, client_siret);
             // The date has no label of its own: it follows a town and the word le, and stands
             // above the invoice number.
             p.t(15, 88, QStringLiteral("Lyon, le 05/11/2017"));
             p.t(15, 96, QStringLiteral("Numéro de facture : 170245"), 12, true);
             p.tableau(118, titres_std,
                       {article(QStringLiteral("Cartes de visite (boîte de 500)"), 4, 45),
                        article(QStringLiteral("Dépliants A5 recto verso"), 1, 300)});
             p.totaux(190, {{QStringLiteral("Montant HT"), euros(480)},
                            {QStringLiteral("TVA 20 %"), euros(96)},
                            {QStringLiteral("Montant TTC"), euros(576)}});
             // The header offers a phone number and no identifier. The seller's SIRET is here, in
             // one block of fourteen digits, after the customer's in page order.
             p.pied(282, {QStringLiteral("Imprimerie Lacroix - Siret 60913909296031 - APE 1812Z")});
         }},
        {{"mono_n_de_facture", "94821993651815", "880312", "03/02/2023", 312.5, 62.5, 375.0}, mono, 9,
         [](page &p) {
             p.vendeur(18, QStringLiteral("GARAGE DES CEDRES"),
                       {QStringLiteral("ZA des Cèdres"), QStringLiteral("31200 Toulouse"),
                        QStringLiteral("SIRET 948 219 936 51815")});
             p.client(45, client_siret_colle, false);
             p.t(15, 85, QStringLiteral("N° de facture : 880312"), 11, true);
             p.t(15, 91, QStringLiteral("Date de facture : 03/02/2023"));
             p.t(110, 91, QStringLiteral("Immat. : AB-123-CD"));
             // The rows add up to 89.5 + 143 + 1.5 × 53.33 = 312.495 while the totals give 312.5.
             // Comparing the rows with the total therefore needs a tolerance of a cent.
             p.tableau(110, titres_std,
                       {article(QStringLiteral("Vidange + filtre"), 1, 89.5),
                        article(QStringLiteral("Plaquettes de frein AV"), 1, 143),
                        article(QStringLiteral("Main d'oeuvre (h)"), 1.5, 53.33)});
             // No line says TTC: the amount with tax, 375, is labelled Net à payer. The VAT label
             // gives no rate, though 62.5 is 20 % of 312.5.
             p.totaux(180, {{QStringLiteral("Total H.T."), euros(312.5)},
                            {QStringLiteral("Total TVA"), euros(62.5)},
                            {QStringLiteral("Net à payer"), euros(375)}});
         }},
        {{"date_en_lettres", "90937865579753", "4512", "12/03/2024", 90.0, 18.0, 108.0}, sans, 10,
         [](page &p) {
             p.logo(15, 10, QStringLiteral("FL"));
             p.t(44, 16, QStringLiteral("FLEURS DE LOIRE"), 14, true);
             p.t(44, 22, QStringLiteral("8 rue Nationale - 37000 Tours"));
             p.client(45, client_siret);
             p.t(15, 85, QStringLiteral("Facture n° 4512"), 13, true);
             // The month is a word here and a number in the expected 12/03/2024. Dates are
             // compared as exact text, so the reader has to convert it.
             p.t(15, 92, QStringLiteral("Le 12 mars 2024"));
             p.tableau(110, titres_std, {article(QStringLiteral("Compositions florales"), 3, 30)});
             p.totaux(170, {{QStringLiteral("Total HT"), euros(90)},
                            {QStringLiteral("TVA 20 %"), euros(18)},
                            {QStringLiteral("Total TTC"), euros(108)}});
             p.pied(280, {QStringLiteral("EURL Fleurs de Loire - SIRET : 909 378 655 79753 - RCS Tours")});
         }},
        {{"deux_taux", "43231948175740", "10877", "28/06/2024", 300.0, 45.5, 345.5}, sans, 9,
         [](page &p) {
             p.vendeur(18, QStringLiteral("EPICERIE FINE DURAND"),
                       {QStringLiteral("22 place du Marché"), QStringLiteral("21000 Dijon")});
             p.client(42, client_siret);
             p.t(15, 82, QStringLiteral("FACTURE N° : 10877"), 12, true);
             p.t(15, 88, QStringLiteral("Date : 28/06/2024"));
             p.tableau(105, titres_std,
                       {article(QStringLiteral("Moutarde à l'ancienne"), 10, 10),
                        article(QStringLiteral("Coffret cadeau"), 4, 50)});
             // 10 × 10 at 5,5 % gives 5.5 and 4 × 50 at 20 % gives 40. The expected VAT is the
             // sum, 45.5, on the third VAT line; stopping at the first one gives 5.5.
             p.totaux(180, {{QStringLiteral("Total HT"), euros(300)},
                            {QStringLiteral("TVA 5,5%"), euros(5.5)},
                            {QStringLiteral("TVA 20 %"), euros(40)},
                            {QStringLiteral("Total TVA"), euros(45.5)},
                            {QStringLiteral("Total TTC"), euros(345.5)}});
             // The seller's SIRET is in the foot alone. The VAT number after it repeats its first
             // nine digits, which would not be enough.
             p.pied(280, {QStringLiteral("SIRET 432 319 481 75740 - N° TVA FR 70 432319481")});
         }},
        {{"dom_8_5", "91186252276016", "20416", "09/01/2024", 2000.0, 170.0, 2170.0}, serif, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("CARAÏBES FROID SAS"),
                       {QStringLiteral("Zone de Jarry"), QStringLiteral("97122 Baie-Mahault"),
                        QStringLiteral("SIRET : 911 862 522 76016")});
             p.client(50, client_siret);
             p.t(15, 92, QStringLiteral("FACTURE N° 20416"), 13, true);
             p.t(15, 99, QStringLiteral("Date : 09/01/2024"));
             p.tableau(118, titres_std, {article(QStringLiteral("Climatiseur mural 3,5 kW"), 2, 1000)});
             // 8.5 % of 2000 is 170. A reader that assumed 20 % would look for 400, so the rate
             // has to come from the label or from the amounts.
             p.totaux(185, {{QStringLiteral("Total HT"), euros(2000)},
                            {QStringLiteral("TVA 8,5 %"), euros(170)},
                            {QStringLiteral("Total TTC"), euros(2170)}});
         }},
        {{"dom_1_75", "59540176162456", "R-2024-311", "14/05/2024", 1000.0, 17.5, 1017.5}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("PAPETERIE DES HAUTS"),
                       {QStringLiteral("12 chemin des Letchis"), QStringLiteral("97430 Le Tampon"),
                        QStringLiteral("SIRET 595 401 761 62456")});
             p.client(50, client_siret);
             // The number begins with a letter, has no N° before it and contains a year. Both
             // sides are reduced to 2024311 when compared, so a reading without the R or the
             // hyphens still counts.
             p.t(15, 92, QStringLiteral("FACTURE R-2024-311"), 13, true);
             p.t(15, 99, QStringLiteral("Le Tampon, le 14/05/2024"));
             p.tableau(118, titres_std, {article(QStringLiteral("Cahiers et classeurs (lot)"), 10, 100)});
             // The totals in one row, each label under its figure.
             p.d(110, 190, euros(1000));
             p.d(150, 190, euros(17.5));
             p.d(195, 190, euros(1017.5));
             // Each label repeats the x of its amount and lies 6 lower, so the pairs are read
             // upwards: 17.5 at x 150 belongs to the label beneath it. Changing one x alone would
             // break a pair.
             p.d(110, 196, QStringLiteral("Total HT"));
             p.d(150, 196, QStringLiteral("TVA 1,75 %"));
             p.d(195, 196, QStringLiteral("Total TTC"));
         }},
        {{"corse_0_9", "72362099321777", "2024-0087", "03/10/2024", 600.0, 5.4, 605.4}, serif, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("Imprimerie du Golfe SARL"),
                       {QStringLiteral("4 cours Napoléon"), QStringLiteral("20000 Ajaccio"),
                        QStringLiteral("SIRET : 723 620 993 21777")});
             p.client(50, client_siret);
             p.t(15, 90, QStringLiteral("Facture n° 2024-0087"), 12, true);
             p.t(15, 97, QStringLiteral("Date : 03/10/2024"));
             p.tableau(115, titres_std, {article(QStringLiteral("Impression de journaux (mille)"), 4, 150)});
             // 0.9 % of 600 is 5.4, so the VAT is under one hundredth of the net. A plausibility
             // check on the rate must let such small values through.
             p.totaux(180, {{QStringLiteral("Montant HT"), euros(600)},
                            {QStringLiteral("TVA 0,9 %"), euros(5.4)},
                            {QStringLiteral("Net à payer"), euros(605.4)}});
         }},
        {{"dom_1_05", "54569647871309", "F24-1190", "21/11/2024", 400.0, 4.2, 404.2}, mono, 9,
         [](page &p) {
             p.vendeur(18, QStringLiteral("ANTILLES PRESSE DIFFUSION"),
                       {QStringLiteral("Immeuble Les Flamboyants"), QStringLiteral("97200 Fort-de-France"),
                        QStringLiteral("SIRET 545 696 478 71309")});
             p.client(50, client_siret);
             // Number and date share the title line. F24-1190 is compared as 241190; if the digits
             // of the date were joined to it, the field would be wrong.
             p.t(15, 92, QStringLiteral("FACTURE N° F24-1190 du 21/11/2024"), 12, true);
             p.tableau(118, titres_std, {article(QStringLiteral("Abonnements presse"), 8, 50)});
             // The labels come first and the amounts 6 below them at the same x, the reverse of
             // dom_1_75.
             p.d(120, 186, QStringLiteral("Total HT"));
             p.d(150, 186, QStringLiteral("TVA 1,05 %"));
             p.d(190, 186, QStringLiteral("Total TTC"));
             p.d(120, 192, euros(400));
             p.d(150, 192, euros(4.2));
             p.d(190, 192, euros(404.2));
         }},
        {{"tva_non_applicable", "89555979771141", "2024017", "15/02/2024", 650.0, 0.0, 650.0}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("Claire Moreau - Traductions"),
                       {QStringLiteral("5 impasse des Vignes"), QStringLiteral("33000 Bordeaux"),
                        QStringLiteral("SIRET 895 559 797 71141")},
                       12);
             p.client(50, client_siret);
             p.t(15, 90, QStringLiteral("Facture n° 2024017"), 12, true);
             p.t(15, 97, QStringLiteral("Date de facture : 15/02/2024"));
             p.tableau(115, titres_std, {article(QStringLiteral("Traduction technique (pages)"), 13, 50)});
             // No VAT line is drawn. The expected VAT of 0 becomes an empty string in
             // valeurs_attendues(), and the amounts with and without tax are both 650.
             p.totaux(175, {{QStringLiteral("Total"), euros(650)}, {QStringLiteral("Net à payer"), euros(650)}});
             p.t(15, 200, QStringLiteral("TVA non applicable, art. 293 B du CGI"), 9);
         }},
        {{"avoir_positif", "71049746250753", "3021", "20/04/2024", 50.0, 10.0, 60.0, true}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("SOCIÉTÉ EXEMPLE SARL"),
                       {QStringLiteral("12 rue des Lilas"), QStringLiteral("75011 Paris"),
                        QStringLiteral("SIRET : 710 497 462 50753")});
             p.client(50, client_siret);
             p.t(15, 90, QStringLiteral("AVOIR N° 3021"), 14, true);
             p.t(15, 97, QStringLiteral("Date : 20/04/2024"));
             p.tableau(115, titres_std, {article(QStringLiteral("Retour marchandise"), 1, 50)});
             // The amounts are positive, as on an invoice, so the title is what shows that this is
             // a credit note.
             p.totaux(180, {{QStringLiteral("Total HT"), euros(50)},
                            {QStringLiteral("TVA 20 %"), euros(10)},
                            {QStringLiteral("Total TTC"), euros(60)}});
         }},
        {{"avoir_negatif", "29170342936679", "5590", "02/10/2023", 120.0, 24.0, 144.0, true}, serif, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("ALPES INFORMATIQUE SAS"),
                       {QStringLiteral("5 avenue de la Gare"), QStringLiteral("38000 Grenoble"),
                        QStringLiteral("Siret 29170342936679")});
             p.client(50, client_siret);
             p.t(15, 90, QStringLiteral("Avoir n° 5590"), 14, true);
             p.t(15, 97, QStringLiteral("Date : 02/10/2023"));
             // The quantity of -1 makes the row negative, like the totals below it. The model
             // still lists 120, 24 and 144, because the comparison drops the sign.
             p.tableau(115, titres_std, {article(QStringLiteral("Remboursement clavier défectueux"), -1, 120)});
             p.totaux(180, {{QStringLiteral("Total HT"), euros(-120)},
                            {QStringLiteral("TVA 20 %"), euros(-24)},
                            {QStringLiteral("Total TTC"), euros(-144)}});
         }},
        {{"facturx_propre", "12768426484653", "100087", "31/01/2024", 4200.0, 840.0, 5040.0}, sans, 9,
         [](page &p) {
             p.bandeau(0, 30);
             p.t(15, 15, QStringLiteral("Nuage Logiciels"), 16, true);
             p.t(15, 22, QStringLiteral("SAS au capital de 50 000 € · SIREN 127 684 264"), 8);
             p.t(140, 15, QStringLiteral("FACTURE"), 18, true);
             // FX-100087 is expected as 100087, since digits alone are compared. The large title
             // FACTURE is 30 units higher and has no number beside it.
             p.t(140, 45, QStringLiteral("Facture n° FX-100087"));
             p.t(140, 50, QStringLiteral("Date d'émission : 31/01/2024"));
             p.t(140, 55, QStringLiteral("Échéance : 01/03/2024"));
             p.t(15, 45, QStringLiteral("Facturé à"), 0, true);
             p.t(15, 50, QStringLiteral("DEMO CONSEIL SAS"));
             p.t(15, 55, QStringLiteral("4 place du Marché, 21000 Dijon"));
             // The customer's SIREN stands at the same x as the seller's header line, so the
             // column does not tell the parties apart. The heading Facturé à above it does.
             p.t(15, 60, QStringLiteral("SIREN 384 729 158"));
             p.tableau(80, {QStringLiteral("Description"), QStringLiteral("Qté"), QStringLiteral("Prix HT"),
                            QStringLiteral("Total HT")},
                       {article(QStringLiteral("Licence annuelle (utilisateurs)"), 12, 300),
                        article(QStringLiteral("Support premium"), 1, 600)});
             p.totaux(150, {{QStringLiteral("Total HT"), euros(4200)},
                            {QStringLiteral("TVA (20 %)"), euros(840)},
                            {QStringLiteral("Total TTC"), euros(5040)}},
                      135, 6);
             // The full SIRET of the seller is found here, while the top of the page gives its
             // nine-digit SIREN. The expected value is the longer one, so a reader must not stop
             // at the first match.
             p.pied(275, {QStringLiteral("Nuage Logiciels SAS - 10 rue de la Paix 75002 Paris - SIRET 127 684 264 84653"),
                          QStringLiteral("RCS Paris 127 684 264 - TVA FR95127684264 - IBAN FR76 3000 4000 0312 3456 7890 143")});
         }},
        {{"references_en_colonnes", "63212233907927", "45871", "14/06/2024", 860.0, 172.0, 1032.0}, sans, 9,
         [](page &p) {
             p.vendeur(18, QStringLiteral("TRANSPORTS BERNARD"),
                       {QStringLiteral("Route de Paris"), QStringLiteral("45000 Orléans"),
                        QStringLiteral("SIRET : 632 122 339 07927")});
             p.client(45, client_siret);
             p.t(15, 85, QStringLiteral("FACTURE"), 16, true);
             p.cadre(15, 90, 180, 14);
             p.t(18, 95, QStringLiteral("N° de facture"), 0, true);
             p.t(60, 95, QStringLiteral("Date"), 0, true);
             p.t(100, 95, QStringLiteral("Code client"), 0, true);
             p.t(150, 95, QStringLiteral("Échéance"), 0, true);
             // The row holds two dates: 14/06/2024 at x 60 is the invoice date and 14/07/2024 at x
             // 150 the due date. The heading 6 units above, at the same x, is what separates them.
             // The same holds for 45871 and the customer code.
             p.t(18, 101, QStringLiteral("45871"));
             p.t(60, 101, QStringLiteral("14/06/2024"));
             p.t(100, 101, QStringLiteral("C0042"));
             p.t(150, 101, QStringLiteral("14/07/2024"));
             p.tableau(120, titres_std,
                       {article(QStringLiteral("Transport Orléans - Lyon"), 1, 760),
                        article(QStringLiteral("Hayon élévateur"), 1, 100)});
             p.totaux(180, {{QStringLiteral("Total HT"), euros(860)},
                            {QStringLiteral("TVA 20 %"), euros(172)},
                            {QStringLiteral("Total TTC"), euros(1032)}});
         }},
        {{"rcs_et_tva_seulement", "440268597", "6233", "18/09/2023", 75.0, 15.0, 90.0}, serif, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("CABINET DUVAL"),
                       {QStringLiteral("1 cours Lafayette"), QStringLiteral("69006 Lyon")});
             p.client(45, client_siret);
             p.t(15, 85, QStringLiteral("Facture n° 6233"), 13, true);
             p.t(15, 92, QStringLiteral("Date : 18/09/2023"));
             p.tableau(110, titres_std, {article(QStringLiteral("Honoraires septembre"), 1, 75)});
             p.totaux(170, {{QStringLiteral("Total HT"), euros(75)},
                            {QStringLiteral("TVA 20 %"), euros(15)},
                            {QStringLiteral("Total TTC"), euros(90)}});
             // The seller's SIRET is nowhere on the page, so nine digits are expected. A reader
             // that prefers fourteen digits to nine would return the customer's number instead.
             p.pied(278, {QStringLiteral("SELARL au capital de 8 000 € - RCS Lyon B 440 268 597"),
                          QStringLiteral("N° TVA intracommunautaire FR 65 440268597")});
         }},
        {{"pied_complet", "90786666917609", "31250", "07/07/2024", 1840.0, 368.0, 2208.0}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("MENUISERIE VIDAL"),
                       {QStringLiteral("Lieu-dit Les Granges"), QStringLiteral("26000 Valence"),
                        QStringLiteral("Tél. 04 75 12 34 56 - Fax 04 75 12 34 57")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("FACTURE N° 31250"), 13, true);
             p.t(15, 95, QStringLiteral("Date : 07/07/2024"));
             p.tableau(115, titres_std,
                       {article(QStringLiteral("Porte chêne massif"), 2, 620),
                        article(QStringLiteral("Pose"), 1, 600)});
             p.totaux(180, {{QStringLiteral("Total HT"), euros(1840)},
                            {QStringLiteral("TVA 20 %"), euros(368)},
                            {QStringLiteral("Total TTC"), euros(2208)}});
             // RCS, SIRET and VAT number all carry the same nine digits. The expected value is the
             // fourteen after the word SIRET; ending at 907866669 counts as wrong.
             p.pied(278, {QStringLiteral("SARL au capital de 10 000 € - RCS Romans B 907 866 669 - SIRET 907 866 669 17609"),
                          QStringLiteral("APE 1623Z - N° TVA intracommunautaire FR 69 907866669 - Tél. 04 75 12 34 56")});
         }},
        {{"milliers", "31372159901095", "7702", "22/05/2024", 12450.0, 2490.0, 14940.0}, serif, 10,
         [](page &p) {
             p.logo(15, 10, QStringLiteral("BTP"));
             p.t(44, 15, QStringLiteral("BATIR OUEST"), 14, true);
             p.t(44, 21, QStringLiteral("Parc d'activités - 44800 Saint-Herblain"));
             p.t(44, 26, QStringLiteral("SIRET : 313 721 599 01095"));
             p.client(45, client_siret);
             p.t(15, 85, QStringLiteral("FACTURE N° 7702"), 13, true);
             p.t(15, 92, QStringLiteral("Date : 22/05/2024"));
             p.tableau(110, titres_std,
                       {article(QStringLiteral("Gros oeuvre - situation n° 2"), 1, 9850),
                        article(QStringLiteral("Location d'échafaudage"), 4, 650)});
             // 9850 + 4 × 650 makes 12450. VAT and total follow as 2490 and 14940, so all three
             // have to be read with their thousands.
             p.totaux(180, {{QStringLiteral("Total HT"), euros(12450)},
                            {QStringLiteral("TVA 20 %"), euros(2490)},
                            {QStringLiteral("Total TTC"), euros(14940)}});
         }},
        {{"ref_facture", "28159013396249", "77421", "03/03/2022", 64.0, 12.8, 76.8}, mono, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("PRESSING DU PARC"),
                       {QStringLiteral("2 avenue Foch"), QStringLiteral("54000 Nancy"),
                        QStringLiteral("SIRET 281 590 133 96249")});
             p.client(48, client_siret);
             // Here Réf. facture labels the invoice's own number. In avoir_references_en_colonnes
             // the same label points to another invoice, so the label alone does not settle whose
             // number follows.
             p.t(15, 88, QStringLiteral("Réf. facture : 77421"), 12, true);
             p.t(15, 95, QStringLiteral("Date : 03/03/2022"));
             p.tableau(112, titres_std, {article(QStringLiteral("Nettoyage vestes"), 8, 8)});
             p.totaux(170, {{QStringLiteral("Total HT"), euros(64)},
                            {QStringLiteral("TVA 20 %"), euros(12.8)},
                            {QStringLiteral("Total TTC"), euros(76.8)}});
         }},
        {{"numero_sous_le_libelle", "59571177177417", "20240877", "18/07/2024", 75.0, 15.0, 90.0}, serif, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("ÉDITIONS DU LAC"),
                       {QStringLiteral("9 quai des Arts"), QStringLiteral("74000 Annecy"),
                        QStringLiteral("SIRET : 595 711 771 77417")});
             p.client(48, client_siret);
             p.t(15, 86, QStringLiteral("FACTURE N°"), 14, true);
             // The number lies 7 units under its label at the same x, and nothing follows N° on
             // the label's own line.
             p.t(15, 93, QStringLiteral("20240877"), 12);
             p.t(15, 100, QStringLiteral("Date : 18/07/2024"));
             p.tableau(118, titres_std, {article(QStringLiteral("Abonnement juillet"), 1, 75)});
             p.totaux(180, {{QStringLiteral("Total HT"), euros(75)},
                            {QStringLiteral("TVA 20 %"), euros(15)},
                            {QStringLiteral("Total TTC"), euros(90)}});
         }},
        {{"totaux_en_colonnes", "21547280438529", "88001", "02/02/2024", 840.0, 168.0, 1008.0}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("ATELIER MARTIN"),
                       {QStringLiteral("4 rue du Four"), QStringLiteral("35000 Rennes"),
                        QStringLiteral("SIRET 215 472 804 38529")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("Facture n° 88001"), 14, true);
             p.t(15, 95, QStringLiteral("Le 02/02/2024"));
             p.tableau(115, titres_std,
                       {article(QStringLiteral("Réparation portail"), 2, 300),
                        article(QStringLiteral("Déplacement"), 1, 240)});
             p.cadre(15, 185, 180, 16);
             p.t(20, 191, QStringLiteral("Total HT"), 0, true);
             p.t(80, 191, QStringLiteral("TVA 20 %"), 0, true);
             p.t(140, 191, QStringLiteral("Total TTC"), 0, true);
             // The amounts are typed as text instead of going through euros(), so they must be
             // kept equal to the expected 840, 168 and 1008 by hand. They carry no currency sign,
             // and 1 008,00 has a blank after the thousands.
             p.t(20, 198, QStringLiteral("840,00"));
             p.t(80, 198, QStringLiteral("168,00"));
             p.t(140, 198, QStringLiteral("1 008,00"));
         }},
        {{"grand_corps_12pt", "80841485825384", "9120", "11/12/2023", 540.0, 108.0, 648.0}, sans, 12,
         [](page &p) {
             p.vendeur(18, QStringLiteral("PLOMBERIE ROUX"),
                       {QStringLiteral("7 rue Pasteur"), QStringLiteral("63000 Clermont-Ferrand"),
                        QStringLiteral("SIRET : 808 414 858 25384")},
                       16);
             p.client(55, client_siret);
             p.t(15, 100, QStringLiteral("FACTURE N° 9120"), 16, true);
             p.t(15, 108, QStringLiteral("Date : 11/12/2023"));
             // 420 + 2 × 60 makes the expected 540. The larger body font takes more height, so the
             // blocks of this page start lower than in most models of 10 points.
             p.tableau(125, titres_std,
                       {article(QStringLiteral("Chauffe-eau 200 L"), 1, 420),
                        article(QStringLiteral("Main d'oeuvre"), 2, 60)});
             p.totaux(185, {{QStringLiteral("Total HT"), euros(540)},
                            {QStringLiteral("TVA 20 %"), euros(108)},
                            {QStringLiteral("Total TTC"), euros(648)}},
                      115, 9);
         }},
        {{"petit_corps_8pt", "88539336333879", "52018", "29/04/2024", 237.6, 47.52, 285.12}, sans, 8,
         [](page &p) {
             p.vendeur(15, QStringLiteral("FOURNITURES PRO"),
                       {QStringLiteral("Zone Industrielle Nord"), QStringLiteral("59000 Lille"),
                        QStringLiteral("SIRET : 885 393 363 33879 - Tél. 03 20 11 22 33")},
                       11);
             p.client(40, client_siret);
             p.t(15, 75, QStringLiteral("FACTURE N° 52018"), 11, true);
             p.t(15, 80, QStringLiteral("Date : 29/04/2024"));
             p.tableau(95, titres_std,
                       {article(QStringLiteral("Gants nitrile (boîte)"), 10, 6.9),
                        article(QStringLiteral("Essuie-mains"), 6, 12.4),
                        article(QStringLiteral("Savon 5 L"), 2, 15.3),
                        article(QStringLiteral("Sacs poubelle 100 L"), 5, 9.88),
                        article(QStringLiteral("Désinfectant"), 1, 14.2)});
             // The five rows give 69 + 74.4 + 30.6 + 49.4 + 14.2 = 237.6, and 20 % of that is
             // 47.52. Amounts are compared in whole cents, so one wrong digit in the decimals
             // already fails.
             p.totaux(150, {{QStringLiteral("Total HT"), euros(237.6)},
                            {QStringLiteral("TVA 20 %"), euros(47.52)},
                            {QStringLiteral("Total TTC"), euros(285.12)}},
                      130, 5);
         }},
        {{"hors_taxes_en_toutes_lettres", "50047439057555", "1488", "16/08/2023", 250.0, 50.0, 300.0}, serif, 11,
         [](page &p) {
             p.vendeur(18, QStringLiteral("Atelier Photo Lumière"),
                       {QStringLiteral("18 rue de la République"), QStringLiteral("13001 Marseille"),
                        QStringLiteral("SIRET : 500 474 390 57555")});
             p.client(50, client_siret);
             p.t(15, 92, QStringLiteral("FACTURE N° 1488"), 13, true);
             p.t(15, 99, QStringLiteral("Marseille, le 16/08/2023"));
             p.tableau(118, titres_std, {article(QStringLiteral("Reportage photo entreprise"), 1, 250)});
             // The three labels all begin with Total, so the first word does not separate them.
             // The tax words are spelled out or have points between the letters, unlike the usual
             // HT, TVA and TTC.
             p.totaux(180, {{QStringLiteral("Total hors taxes"), euros(250)},
                            {QStringLiteral("Total T.V.A. 20 %"), euros(50)},
                            {QStringLiteral("Total T.T.C."), euros(300)}});
         }},
        {{"date_aout", "13137353279909", "23114", "03/08/2023", 100.0, 5.5, 105.5}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("LIBRAIRIE DES QUAIS"),
                       {QStringLiteral("40 quai de la Tournelle"), QStringLiteral("75005 Paris"),
                        QStringLiteral("SIRET 131 373 532 79909")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("Facture n° 23114"), 13, true);
             // The day has one digit and the month an accent. The expected 03/08/2023 pads both
             // parts to two digits.
             p.t(15, 95, QStringLiteral("Paris, le 3 août 2023"));
             p.tableau(115, titres_std, {article(QStringLiteral("Ouvrages techniques"), 4, 25)});
             p.totaux(175, {{QStringLiteral("Total HT"), euros(100)},
                            {QStringLiteral("TVA 5,5 %"), euros(5.5)},
                            {QStringLiteral("Total TTC"), euros(105.5)}});
         }},
        {{"client_en_premier", "75116372665160", "3390", "25/03/2024", 410.0, 82.0, 492.0}, sans, 10,
         [](page &p) {
             // The customer block stands higher than anything of the seller.
             p.client(20, client_siret);
             p.t(15, 20, QStringLiteral("SERRURERIE MAS"), 14, true);
             p.t(15, 26, QStringLiteral("11 rue Carnot - 30000 Nîmes"));
             p.t(15, 60, QStringLiteral("FACTURE N° 3390"), 13, true);
             p.t(15, 67, QStringLiteral("Date : 25/03/2024"));
             p.tableau(90, titres_std,
                       {article(QStringLiteral("Ouverture de porte"), 1, 250),
                        article(QStringLiteral("Cylindre sécurité"), 1, 160)});
             p.totaux(160, {{QStringLiteral("Total HT"), euros(410)},
                            {QStringLiteral("TVA 20 %"), euros(82)},
                            {QStringLiteral("Total TTC"), euros(492)}});
             // The seller's SIRET is at the very bottom while the customer's stands near the top,
             // so page order gives the wrong party first.
             p.pied(282, {QStringLiteral("Serrurerie Mas - SIRET : 751 163 726 65160 - APE 4332B")});
         }},
        {{"dont_tva", "76122202597291", "40017", "14/02/2024", 25.0, 5.0, 30.0}, mono, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("CAFE DU COMMERCE"),
                       {QStringLiteral("1 place de la Mairie"), QStringLiteral("86000 Poitiers"),
                        QStringLiteral("Siret 761 222 025 97291")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("Facture n° 40017"), 12, true);
             p.t(15, 95, QStringLiteral("Date : 14/02/2024"));
             p.tableau(112, titres_std, {article(QStringLiteral("Repas d'affaires"), 2, 12.5)});
             // The VAT label begins with dont, so a search for lines that start with TVA misses
             // it. 2 × 12.5 makes 25, and 5 of tax brings it to 30.
             p.totaux(165, {{QStringLiteral("Total HT"), euros(25)},
                            {QStringLiteral("dont TVA 20 %"), euros(5)},
                            {QStringLiteral("Total TTC"), euros(30)}});
         }},
        {{"remise", "63304348439548", "6080", "30/09/2024", 950.0, 190.0, 1140.0}, serif, 9,
         [](page &p) {
             p.vendeur(18, QStringLiteral("MOBILIER CONTEMPORAIN"),
                       {QStringLiteral("Avenue de l'Europe"), QStringLiteral("67000 Strasbourg"),
                        QStringLiteral("SIRET : 633 043 484 39548")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("FACTURE N° 6080"), 13, true);
             p.t(15, 95, QStringLiteral("Date : 30/09/2024"));
             p.tableau(112, titres_std,
                       {article(QStringLiteral("Bureau direction"), 1, 700),
                        article(QStringLiteral("Fauteuil ergonomique"), 1, 300)});
             // The rows add up to 1000, but the expected net is 950, after 5 % off. The VAT is 20
             // % of 950, which is 190. Taking the subtotal or the sum of the rows as the net would
             // be wrong.
             p.totaux(170, {{QStringLiteral("Sous-total"), euros(1000)},
                            {QStringLiteral("Remise 5 %"), euros(-50)},
                            {QStringLiteral("Total HT"), euros(950)},
                            {QStringLiteral("TVA 20 %"), euros(190)},
                            {QStringLiteral("Total TTC"), euros(1140)}});
             p.t(15, 215, QStringLiteral("Pas d'escompte pour paiement anticipé. Pénalités de retard : 3 fois le taux légal."), 8);
         }},
        {{"montant_ttc_net", "86205798168284", "731", "10/06/2024", 450.0, 90.0, 540.0}, sans, 11,
         [](page &p) {
             p.vendeur(18, QStringLiteral("JEAN LEROY CONSULTANT"),
                       {QStringLiteral("3 allée des Pins"), QStringLiteral("06000 Nice"),
                        QStringLiteral("SIRET 862 057 981 68284")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("FACTURE N° 731"), 13, true);
             p.t(15, 95, QStringLiteral("Date : 10/06/2024"));
             p.tableau(112, titres_std, {article(QStringLiteral("Formation bureautique (jours)"), 3, 150)});
             // Two lines carry the same 540, so either label leads to the expected amount with
             // tax.
             p.totaux(170, {{QStringLiteral("Montant HT"), euros(450)},
                            {QStringLiteral("TVA 20 %"), euros(90)},
                            {QStringLiteral("Montant TTC"), euros(540)},
                            {QStringLiteral("Net à payer"), euros(540)}});
         }},
        {{"avoir_origine", "28807290322276", "60012", "08/01/2024", 200.0, 40.0, 240.0, true}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("TEXTILES DU NORD"),
                       {QStringLiteral("Rue de la Gare"), QStringLiteral("59100 Roubaix"),
                        QStringLiteral("SIRET : 288 072 903 22276")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("AVOIR N° 60012"), 14, true);
             p.t(15, 95, QStringLiteral("Date : 08/01/2024"));
             // The cited invoice brings a second number and a second date below the note's own.
             // 59980 and 12/12/2023 are wrong answers here.
             p.t(15, 101, QStringLiteral("Sur facture n° 59980 du 12/12/2023"));
             p.tableau(118, titres_std, {article(QStringLiteral("Draps coton retournés"), 10, 20)});
             p.totaux(178, {{QStringLiteral("Total HT"), euros(200)},
                            {QStringLiteral("TVA 20 %"), euros(40)},
                            {QStringLiteral("Total TTC"), euros(240)}});
         }},
        {{"dense", "91805888471804", "118204", "19/03/2024", 769.5, 153.9, 923.4}, sans, 8,
         [](page &p) {
             p.vendeur(15, QStringLiteral("DISTRIBUTION CENTRE"),
                       {QStringLiteral("ZAC des Portes"), QStringLiteral("18000 Bourges"),
                        QStringLiteral("SIRET 918 058 884 71804 - Tél. 02 48 00 11 22")},
                       12);
             p.client(38, client_siret);
             p.t(15, 70, QStringLiteral("FACTURE N° 118204"), 12, true);
             p.t(15, 75, QStringLiteral("Date : 19/03/2024"));
             p.t(15, 80, QStringLiteral("Date d'échéance : 18/04/2024"));
             // The rows come from three parallel arrays: entry i of each belongs to the same
             // article, so an insertion has to be made at the same place in all three.
             QVector<QStringList> l;
             const char *articles[] = {"Papier A4 80 g (ramette)", "Stylos bille bleus (x50)", "Classeurs dos 8 cm",
                                       "Agrafeuse de bureau", "Agrafes 24/6 (x5000)", "Enveloppes C5 (x500)",
                                       "Post-it 76x76 (x12)", "Surligneurs (x4)", "Chemises cartonnées (x100)",
                                       "Cartouche toner noir", "Calculatrice de bureau", "Ruban adhésif (x10)"};
             const double prix[] = {4.5, 12.0, 2.8, 18.0, 6.5, 28.0, 9.9, 3.6, 14.0, 79.0, 24.0, 7.8};
             const double qte[] = {40, 2, 30, 2, 3, 2, 4, 5, 2, 3, 1, 3};
             // The bound 12 is the length of each array; a larger one would read past their ends.
             // fromUtf8() is needed because the names are plain char strings with accents. The
             // products, from 40 × 4.5 = 180 on, add up to 769.5, so a changed row also changes
             // the totals.
             for (int i = 0; i < 12; ++i)
                 l << article(QString::fromUtf8(articles[i]), qte[i], prix[i]);
             // The twelve rows have to fit between y 92 and the totals at 200. More rows would
             // need the totals moved down.
             p.tableau(92, titres_std, l);
             p.totaux(200, {{QStringLiteral("Total HT"), euros(769.5)},
                            {QStringLiteral("TVA 20 %"), euros(153.9)},
                            {QStringLiteral("Total TTC"), euros(923.4)}},
                      130, 5);
             p.pied(280, {QStringLiteral("SAS au capital de 150 000 € - RCS Bourges 918 058 884 - APE 4649Z"),
                          QStringLiteral("Conditions générales de vente au verso - Escompte pour paiement anticipé : néant")});
         }},
        {{"facture_deux_pages_style", "33401878501759", "2318", "04/04/2024", 3000.0, 600.0, 3600.0}, serif, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("CONSEIL & STRATEGIE"),
                       {QStringLiteral("25 boulevard Haussmann"), QStringLiteral("75009 Paris")});
             p.client(45, client_siret);
             p.t(15, 85, QStringLiteral("FACTURE N° 2318"), 13, true);
             p.t(15, 92, QStringLiteral("Date de facture : 04/04/2024"));
             // The order adds another n° and another date just under the invoice's own. 45120 and
             // 15/03/2024 must not replace 2318 and 04/04/2024.
             p.t(15, 97, QStringLiteral("Votre commande n° 45120 du 15/03/2024"));
             p.tableau(112, titres_std, {article(QStringLiteral("Mission d'audit (jours)"), 5, 600)});
             p.totaux(170, {{QStringLiteral("Total HT"), euros(3000)},
                            {QStringLiteral("TVA 20 %"), euros(600)},
                            {QStringLiteral("Total TTC"), euros(3600)}});
             p.t(15, 230, QStringLiteral("Règlement par virement - IBAN FR76 1234 5678 9012 3456 7890 123"), 8);
             // The only SIRET of the seller is here. The IBAN drawn higher up has more digits than
             // it, so length alone is no guide.
             p.pied(282, {QStringLiteral("SAS au capital de 20 000 € - SIRET 334 018 785 01759 - RCS Paris")});
         }},
        {{"facturx_ventilation", "98983478387830", "20180023", "29/01/2018", 1200.0, 211.0, 1411.0}, sans, 9,
         [](page &p) {
             p.t(15, 18, QStringLiteral("LE FOURNISSEUR"), 14, true);
             p.t(15, 24, QStringLiteral("35 rue d'Ambiorix - 75018 PARIS"));
             p.t(15, 29, QStringLiteral("SIRET : 989 834 783 87830"));
             p.t(15, 34, QStringLiteral("TVA : FR02989834783"));
             p.t(130, 18, QStringLiteral("FACTURE"), 20, true);
             // The number has no label on its line: it stands under the title at the same x, with
             // an F joined to the digits. It is compared as 20180023.
             p.t(130, 26, QStringLiteral("F20180023"), 12, true);
             p.client(45, client_siret);
             p.t(15, 80, QStringLiteral("Date de facture : 29/01/2018"));
             p.t(15, 85, QStringLiteral("Date d'échéance : 28/02/2018"));
             p.t(15, 90, QStringLiteral("Référence commande : PO445"));
             p.tableau(105, {QStringLiteral("Article"), QStringLiteral("Quantité"), QStringLiteral("Prix unitaire HT"),
                             QStringLiteral("Total HT")},
                       {article(QStringLiteral("Lot de 10 cahiers"), 20, 50),
                        article(QStringLiteral("Livres pour enfants"), 20, 10)});
             // The VAT breakdown, then the totals.
             p.t(15, 150, QStringLiteral("Taux TVA"), 0, true);
             p.t(45, 150, QStringLiteral("Base HT"), 0, true);
             p.t(75, 150, QStringLiteral("Montant TVA"), 0, true);
             p.t(15, 156, QStringLiteral("20,00 %"));
             // 20 % of 1000 is 200 and 5,5 % of 200 is 11. The figure 200 thus appears twice, as
             // the VAT of one rate and the base of the other, and its column decides which it is.
             p.d(65, 156, fr(1000));
             p.d(95, 156, fr(200));
             p.t(15, 161, QStringLiteral("5,50 %"));
             p.d(65, 161, fr(200));
             p.d(95, 161, fr(11));
             // This block begins at y 150, level with the headings of the breakdown, so one visual
             // row holds both. The expected values are the sums 1200, 211 and 1411; the zero
             // deposit leaves the net to pay equal to the total.
             p.totaux(150, {{QStringLiteral("Total HT"), euros(1200)},
                            {QStringLiteral("Total TVA"), euros(211)},
                            {QStringLiteral("Total TTC"), euros(1411)},
                            {QStringLiteral("Acompte"), euros(0)},
                            {QStringLiteral("Net à payer"), euros(1411)}},
                      130, 6);
             p.pied(280, {QStringLiteral("SAS au capital de 18 000 € - RCS Paris 989 834 783")});
         }},
        {{"numero_annee_tiret", "52601815590833", "20240153", "14/05/2024", 320.0, 64.0, 384.0}, serif, 10,
         [](page &p) {
             // The hyphen of the number is read as a blank between its digits.
             p.vendeur(18, QStringLiteral("BUREAUTIQUE DU RHÔNE SARL"),
                       {QStringLiteral("14 rue Garibaldi"), QStringLiteral("69003 Lyon"),
                        QStringLiteral("SIRET : 526 018 155 90833")});
             p.client(48, client_siret);
             // Expected as 20240153. The digits are compared as text, so the zero in 0153 counts
             // and neither half alone is enough.
             p.t(15, 88, QStringLiteral("Facture n° 2024-0153"), 13, true);
             p.t(15, 95, QStringLiteral("Date : 14/05/2024"));
             p.tableau(112, titres_std, {article(QStringLiteral("Maintenance trimestrielle"), 1, 320)});
             p.totaux(170, {{QStringLiteral("Total HT"), euros(320)},
                            {QStringLiteral("TVA 20 %"), euros(64)},
                            {QStringLiteral("Total TTC"), euros(384)}});
         }},
        {{"encart_droite", "80841485825384", "2024117", "14/05/2024", 1500.0, 300.0, 1800.0}, sans, 9,
         [](page &p) {
             p.logo(15, 12, QStringLiteral("PR"));
             p.t(15, 36, QStringLiteral("PLOMBERIE ROUX"), 12, true);
             p.t(15, 41, QStringLiteral("7 rue Pasteur 63000 Clermont-Ferrand"));
             p.t(150, 20, QStringLiteral("FACTURE"), 18, true);
             p.cadre(130, 26, 65, 22);
             // In this box a label and its value share y, with the value 32 units to the right. A
             // reader has to pair them along the row, although the rows are just 6 apart.
             p.t(133, 32, QStringLiteral("Numéro"));
             p.t(165, 32, QStringLiteral("2024117"), 0, true);
             p.t(133, 38, QStringLiteral("Date"));
             p.t(165, 38, QStringLiteral("14/05/2024"), 0, true);
             p.t(133, 44, QStringLiteral("Client"));
             p.t(165, 44, QStringLiteral("C0042"), 0, true);
             p.client(62, client_siret);
             p.tableau(105, titres_std, {article(QStringLiteral("Remplacement chaudière"), 1, 1500)});
             p.totaux(160, {{QStringLiteral("Total HT"), euros(1500)},
                            {QStringLiteral("TVA 20 %"), euros(300)},
                            {QStringLiteral("Total TTC"), euros(1800)}});
             p.pied(280, {QStringLiteral("SIRET 808 414 858 25384 - APE 4322A - Tél. 04 73 00 00 00")});
         }},
        {{"date_a_points", "710497462", "58120", "12/03/2024", 84.0, 16.8, 100.8}, mono, 9,
         [](page &p) {
             p.vendeur(18, QStringLiteral("SOCIETE EXEMPLE"),
                       {QStringLiteral("12 rue des Lilas"), QStringLiteral("75011 Paris"),
                        QStringLiteral("SIREN 710 497 462")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("FACTURE N° 58120"), 12, true);
             // The points have to become slashes, as the expected text is 12/03/2024. Digits with
             // points could also pass for an amount, so the label matters.
             p.t(15, 95, QStringLiteral("Date : 12.03.2024"));
             p.tableau(112, titres_std, {article(QStringLiteral("Abonnement logiciel"), 1, 84)});
             p.totaux(170, {{QStringLiteral("Total HT"), euros(84)},
                            {QStringLiteral("TVA 20 %"), euros(16.8)},
                            {QStringLiteral("Total TTC"), euros(100.8)}});
         }},
        {{"facture_d_avoir", "91186252276016", "1234", "15/01/2024", 300.0, 60.0, 360.0, true}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("CARAÏBES FROID SAS"),
                       {QStringLiteral("Zone de Jarry"), QStringLiteral("97122 Baie-Mahault"),
                        QStringLiteral("SIRET : 911 862 522 76016")});
             p.client(50, client_siret);
             // The title opens with FACTURE but the expected flag is that of a credit note. The
             // amounts are positive and give no hint, so the word AVOIR decides.
             p.t(15, 90, QStringLiteral("FACTURE D'AVOIR N° 1234"), 13, true);
             p.t(15, 97, QStringLiteral("Date : 15/01/2024"));
             p.tableau(115, titres_std, {article(QStringLiteral("Geste commercial"), 1, 300)});
             p.totaux(175, {{QStringLiteral("Total HT"), euros(300)},
                            {QStringLiteral("TVA 20 %"), euros(60)},
                            {QStringLiteral("Total TTC"), euros(360)}});
         }},
        {{"pointilles", "43231948175740", "77810", "21/11/2023", 1250.0, 250.0, 1500.0}, serif, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("EPICERIE FINE DURAND"),
                       {QStringLiteral("22 place du Marché"), QStringLiteral("21000 Dijon"),
                        QStringLiteral("SIRET 432 319 481 75740")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("FACTURE N° 77810"), 13, true);
             p.t(15, 95, QStringLiteral("Date : 21/11/2023"));
             p.tableau(112, titres_std, {article(QStringLiteral("Paniers garnis"), 25, 50)});
             // The leader dots belong to the text of the label, and the amount is a separate text
             // at x 195. The dots must not be read as a decimal point of that amount.
             p.t(110, 170, QStringLiteral("Total HT ........................"));
             p.d(195, 170, euros(1250));
             p.t(110, 177, QStringLiteral("TVA 20 % ........................"));
             p.d(195, 177, euros(250));
             p.t(110, 184, QStringLiteral("Total TTC ......................."), 0, true);
             p.d(195, 184, euros(1500), 0, true);
         }},
        {{"euro_colle", "60913909296031", "30415", "08/08/2024", 96.0, 19.2, 115.2}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("Imprimerie Lacroix"),
                       {QStringLiteral("3, quai Saint-Vincent"), QStringLiteral("69001 Lyon"),
                        QStringLiteral("Siret : 609 139 092 96031")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("FACTURE N° : 30415"), 12, true);
             p.t(15, 95, QStringLiteral("Date : 08/08/2024"));
             p.tableau(112, titres_std, {article(QStringLiteral("Affiches A2"), 12, 8)});
             // The sign is appended straight to the figure, with no blank added between them. The
             // last line has its currency in the label instead and a bare figure.
             p.totaux(170, {{QStringLiteral("Total HT"), fr(96) + QStringLiteral("€")},
                            {QStringLiteral("TVA 20 %"), fr(19.2) + QStringLiteral("€")},
                            {QStringLiteral("Total TTC EUR"), fr(115.2)}});
         }},
        {{"ticket_mono_8pt", "76122202597291", "900412", "27/07/2024", 41.67, 8.33, 50.0}, mono, 8,
         [](page &p) {
             p.t(60, 15, QStringLiteral("CAFE DU COMMERCE"), 12, true);
             p.t(60, 20, QStringLiteral("1 place de la Mairie 86000 Poitiers"));
             p.t(60, 24, QStringLiteral("Tel 05 49 00 00 00"));
             p.t(60, 28, QStringLiteral("Siret 761 222 025 97291"));
             p.t(60, 36, QStringLiteral("Facture n° 900412"), 10, true);
             p.t(60, 40, QStringLiteral("Le 27/07/2024 à 12:41"));
             // The seller's SIRET and this one are both at x 60, so the column does not separate
             // them. The name in front of the number marks it as the customer's.
             p.t(60, 44, QStringLiteral("Client : DEMO CONSEIL SAS - SIRET 38472915800012"));
             p.t(60, 52, QStringLiteral("2 x Menu du jour"));
             p.d(150, 52, fr(36));
             p.t(60, 56, QStringLiteral("2 x Café"));
             p.d(150, 56, fr(4));
             p.t(60, 60, QStringLiteral("1 x Eau minérale"));
             p.d(150, 60, fr(10));
             p.trait(60, 63, 150, 63);
             // The rows above include tax: 36 + 4 + 10 = 50, which is the total with tax and not
             // the net. The net is 50 / 1.2, rounded to 41.67, and the VAT is the remaining 8.33.
             p.t(60, 68, QStringLiteral("Total HT"));
             p.d(150, 68, fr(41.67));
             p.t(60, 72, QStringLiteral("TVA 20 %"));
             p.d(150, 72, fr(8.33));
             p.t(60, 76, QStringLiteral("Total TTC"), 0, true);
             p.d(150, 76, fr(50), 0, true);
             p.t(60, 84, QStringLiteral("Payé par CB"));
         }},
        {{"siret_cote_a_cote", "30917456300036", "44120", "06/05/2024", 700.0, 140.0, 840.0}, sans, 9,
         [](page &p) {
             // The seller's and the customer's identifiers on one visual row.
             p.vendeur(18, QStringLiteral("GARAGE DES CEDRES"),
                       {QStringLiteral("ZA des Cèdres"), QStringLiteral("31200 Toulouse")});
             p.t(116, 18, QStringLiteral("DEMO CONSEIL SAS"), 0, true);
             p.t(116, 24, QStringLiteral("4 place du Marché"));
             p.t(116, 29, QStringLiteral("21000 Dijon"));
             // Both numbers sit at y 36, the seller's at x 15 and the customer's at x 116. If the
             // row is read as one line it holds two SIRETs, and the left one is expected.
             p.t(15, 36, QStringLiteral("SIRET 309 174 563 00036"));
             p.t(116, 36, client_siret);
             p.t(15, 60, QStringLiteral("FACTURE N° 44120"), 12, true);
             p.t(15, 66, QStringLiteral("Date : 06/05/2024"));
             p.tableau(90, titres_std, {article(QStringLiteral("Révision complète"), 1, 700)});
             p.totaux(160, {{QStringLiteral("Total HT"), euros(700)},
                            {QStringLiteral("TVA 20 %"), euros(140)},
                            {QStringLiteral("Total TTC"), euros(840)}});
         }},
        {{"numero_et_date_sur_une_ligne", "90937865579753", "118", "12/03/2024", 210.0, 42.0, 252.0}, serif, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("FLEURS DE LOIRE"),
                       {QStringLiteral("8 rue Nationale"), QStringLiteral("37000 Tours"),
                        QStringLiteral("SIRET : 909 378 655 79753")});
             p.client(48, client_siret);
             // The number has three digits, fewer than the year beside it, so the longest run of
             // digits on the line is the wrong choice. The word du ends the number.
             p.t(15, 88, QStringLiteral("Facture N° 118 du 12/03/2024"), 12, true);
             p.tableau(110, titres_std, {article(QStringLiteral("Décoration de salle"), 1, 210)});
             p.totaux(170, {{QStringLiteral("Total HT"), euros(210)},
                            {QStringLiteral("TVA 20 %"), euros(42)},
                            {QStringLiteral("Total TTC"), euros(252)}});
         }},
        {{"tva_10", "76122202597291", "40218", "03/09/2024", 1230.0, 123.0, 1353.0}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("CAFE DU COMMERCE"),
                       {QStringLiteral("1 place de la Mairie"), QStringLiteral("86000 Poitiers"),
                        QStringLiteral("Siret 761 222 025 97291")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("Facture n° 40218"), 12, true);
             p.t(15, 95, QStringLiteral("Date : 03/09/2024"));
             p.tableau(112, titres_std, {article(QStringLiteral("Repas de fin d'année (couverts)"), 30, 41)});
             // 30 × 41 makes 1230, and 10 % of it is 123. With 20 % assumed, 246 would be looked
             // for.
             p.totaux(170, {{QStringLiteral("Total HT"), euros(1230)},
                            {QStringLiteral("TVA 10 %"), euros(123)},
                            {QStringLiteral("Total TTC"), euros(1353)}});
         }},
        {{"taux_avec_decimales", "63212233907927", "45990", "17/06/2024", 860.0, 172.0, 1032.0}, serif, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("TRANSPORTS BERNARD"),
                       {QStringLiteral("Route de Paris"), QStringLiteral("45000 Orléans"),
                        QStringLiteral("SIRET : 632 122 339 07927")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("FACTURE N° 45990"), 12, true);
             p.t(15, 95, QStringLiteral("Date : 17/06/2024"));
             p.tableau(112, titres_std, {article(QStringLiteral("Transport Orléans - Lyon"), 1, 860)});
             // The rate has two decimals, as an amount would, so 20,00 could be taken for the VAT.
             // The per cent sign marks it as a rate; the VAT is 172.
             p.totaux(170, {{QStringLiteral("Total HT"), euros(860)},
                            {QStringLiteral("TVA 20,00 %"), euros(172)},
                            {QStringLiteral("Total TTC"), euros(1032)}});
         }},
        {{"avoir_milliers_negatif", "31372159901095", "7790", "30/06/2024", 2500.0, 500.0, 3000.0, true}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("BATIR OUEST"),
                       {QStringLiteral("Parc d'activités"), QStringLiteral("44800 Saint-Herblain"),
                        QStringLiteral("SIRET : 313 721 599 01095")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("AVOIR N° 7790"), 14, true);
             p.t(15, 95, QStringLiteral("Date : 30/06/2024"));
             p.tableau(112, titres_std, {article(QStringLiteral("Annulation situation n° 3"), -1, 2500)});
             // The sign and the thousands have to be read together. -3000 and the expected 3000
             // both become 300000 cents in champ_juste().
             p.totaux(170, {{QStringLiteral("Total HT"), euros(-2500)},
                            {QStringLiteral("TVA 20 %"), euros(-500)},
                            {QStringLiteral("Total TTC"), euros(-3000)}});
         }},
        {{"date_mois_apres_libelle", "12768426484653", "100412", "05/03/2024", 600.0, 120.0, 720.0}, mono, 9,
         [](page &p) {
             p.vendeur(18, QStringLiteral("NUAGE LOGICIELS"),
                       {QStringLiteral("10 rue de la Paix"), QStringLiteral("75002 Paris"),
                        QStringLiteral("SIRET 127 684 264 84653")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("Facture n° 100412"), 12, true);
             // The label Date is followed by a month in words, so finding the label is not enough.
             // The expected text is 05/03/2024.
             p.t(15, 95, QStringLiteral("Date : 5 mars 2024"));
             p.tableau(112, titres_std, {article(QStringLiteral("Support premium"), 1, 600)});
             p.totaux(170, {{QStringLiteral("Total HT"), euros(600)},
                            {QStringLiteral("TVA 20 %"), euros(120)},
                            {QStringLiteral("Total TTC"), euros(720)}});
         }},
        {{"totaux_en_grille", "59571177177417", "20240991", "26/09/2024", 345.0, 69.0, 414.0}, sans, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("ÉDITIONS DU LAC"),
                       {QStringLiteral("9 quai des Arts"), QStringLiteral("74000 Annecy"),
                        QStringLiteral("SIRET : 595 711 771 77417")});
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("FACTURE N° 20240991"), 13, true);
             p.t(15, 95, QStringLiteral("Date : 26/09/2024"));
             p.tableau(112, titres_std, {article(QStringLiteral("Livres (lot)"), 3, 115)});
             // A ruled box: labels in one column, amounts in the other.
             for (int i = 0; i <= 3; ++i)
                 p.trait(115, 165 + i * 8, 195, 165 + i * 8, 3);
             // The loop has drawn rules at y 165, 173, 181 and 189, so the uprights run from 165
             // to 189 to close the box. The texts below use the same step of 8, at 171, 179 and
             // 187. One more row means changing the loop bound, the uprights and the texts
             // together.
             p.trait(115, 165, 115, 189, 3);
             p.trait(160, 165, 160, 189, 3);
             p.trait(195, 165, 195, 189, 3);
             p.t(118, 171, QStringLiteral("Total HT"));
             p.d(192, 171, euros(345));
             p.t(118, 179, QStringLiteral("TVA 20 %"));
             p.d(192, 179, euros(69));
             p.t(118, 187, QStringLiteral("Total TTC"), 0, true);
             p.d(192, 187, euros(414), 0, true);
         }},
        {{"siret_sous_le_libelle", "44026859795281", "8841", "19/02/2024", 150.0, 30.0, 180.0}, serif, 10,
         [](page &p) {
             p.vendeur(18, QStringLiteral("CABINET DUVAL"),
                       {QStringLiteral("1 cours Lafayette"), QStringLiteral("69006 Lyon")});
             // The label fills its own line and the digits come 5 units below it, so nothing is
             // found to the right of N° SIRET.
             p.t(15, 36, QStringLiteral("N° SIRET"));
             p.t(15, 41, QStringLiteral("440 268 597 95281"));
             p.client(48, client_siret);
             p.t(15, 88, QStringLiteral("Facture n° 8841"), 13, true);
             p.t(15, 95, QStringLiteral("Date : 19/02/2024"));
             p.tableau(112, titres_std, {article(QStringLiteral("Honoraires février"), 1, 150)});
             p.totaux(170, {{QStringLiteral("Total HT"), euros(150)},
                            {QStringLiteral("TVA 20 %"), euros(30)},
                            {QStringLiteral("Total TTC"), euros(180)}});
         }},
    };
    return m;
}

namespace {

// Every model with the name of its set.
QVector<QPair<const modele *, QString>> tous_modeles()
{
    // Holds pointers into the sets, not copies. They outlive this vector because each set function
    // returns a reference to a lasting list; one that returned a temporary would leave them
    // dangling.
    QVector<QPair<const modele *, QString>> r;
    // This order is the order of factures(), and if a name occurred in two sets ecrit_pdf() would
    // take the first. The set names are written again in the short tableau_scores() and must
    // match, as the report filters by that text.
    const QPair<const QVector<modele> *, QString> series[] = {{&modeles_variees(), QStringLiteral("variees")},
                                                             {&modeles_mentions(), QStringLiteral("mentions")},
                                                             {&modeles_anglais(), QStringLiteral("anglais")},
                                                             {&modeles_courantes(), QStringLiteral("courantes")}};
    for (const auto &s : series)
        for (const modele &m : *s.first)
            r << qMakePair(&m, s.second);
    return r;
}

// A small deterministic generator: the same noise on every run.
struct aleatoire {
    // The whole state of the generator. It must be given a value before the first draw, and each
    // draw changes it, so the same seed and the same order of draws give the same noise.
    quint32 etat;
    quint32 suivant()
    {
        // A linear congruential step. Unsigned arithmetic wraps modulo 2^32, which C++ defines; a
        // signed type would overflow here.
        etat = etat * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after very short cycles, the lowest one merely
        // alternating, so eight are dropped. Of the 24 left, normal() uses 16.
        return etat >> 8;
    }
    // Roughly normal, mean 0, deviation 1.
    double normal()
    {
        // Adds twelve uniform values in [0, 1). Each has mean 1/2 and variance 1/12, so the sum
        // has mean 6 and variance 1.
        double s = 0;
        for (int i = 0; i < 12; ++i)
            s += (suivant() & 0xffff) / 65536.0;
        // Centres the sum on 0. The result lies in [-6, 6), so the noise is bounded as well:
        // weighted by 9, it stays within 54 grey levels.
        return s - 6.0;
    }
};

// The page as a scanner gives it: turned by a small angle about its centre
// (white around), made 1-bit with a fixed threshold, or grey with a tinted
// background, a slight blur and noise.
QImage image_scannee(const QImage &propre, scan variante, const QString &nom)
{
    // With scan::aucun no branch applies and the image comes back unchanged. tourne is turned,
    // noir_et_blanc is turned and then thresholded, gris_bruite is not turned. The pixel loops
    // read one byte per pixel, so propre has to be in Format_Grayscale8.
    QImage image = propre;
    // The seed comes from the name, so each copy has its own noise and keeps it when it is drawn
    // again. The grey variant is the one that draws from it.
    aleatoire a{static_cast<quint32>(qHash(nom))};
    if (variante == scan::tourne || variante == scan::noir_et_blanc) {
        // Turned by 2° one way or the other (a 1-bit scan by a little less).
        const double sens = (qHash(nom) & 1) ? 1.0 : -1.0;
        // On a sheet 3508 pixels high the middle of the top edge is 1754 pixels from the centre.
        // It moves sideways by about 61 pixels at 2° and by about 18 at 0.6°.
        const double angle = sens * (variante == scan::tourne ? 2.0 : 0.6);
        QImage tournee(propre.size(), QImage::Format_Grayscale8);
        // A new QImage holds arbitrary bytes. The corners that the turned page does not cover keep
        // this white, and without it they would show garbage.
        tournee.fill(Qt::white);
        QPainter p(&tournee);
        // Mixes neighbouring pixels when the page is turned; taking the nearest pixel instead
        // would put steps into the strokes.
        p.setRenderHint(QPainter::SmoothPixmapTransform);
        // QPainter applies the last call first: the centre goes to the origin, the page turns
        // there, then it moves back. Without the shifts it would turn about its top left corner,
        // and the bottom edge would slide by about 122 pixels at 2°.
        p.translate(propre.width() / 2.0, propre.height() / 2.0);
        p.rotate(angle);
        p.translate(-propre.width() / 2.0, -propre.height() / 2.0);
        p.drawImage(0, 0, propre);
        // Painting has to be finished before the image is shared with another variable.
        p.end();
        image = tournee;
    }
    if (variante == scan::noir_et_blanc) {
        QImage mono(image.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < image.height(); ++y) {
            // The row pointer is fetched for each line because QImage pads its lines to a multiple
            // of four bytes. constScanLine() also keeps a shared image from being copied just to
            // be read.
            const uchar *s = image.constScanLine(y);
            uchar *d = mono.scanLine(y);
            // 149 becomes black and 150 white. The grey edges left by antialiasing and by the turn
            // fall on one side or the other, so a higher limit gives thicker strokes.
            for (int x = 0; x < image.width(); ++x)
                d[x] = s[x] < 150 ? 0 : 255;
        }
        // The pixels are already 0 or 255, so this just packs them into bits. ThresholdDither
        // replaces Qt's default diffusion, which is meant for images with real greys.
        return mono.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
    }
    if (variante == scan::gris_bruite) {
        QImage grise(image.size(), QImage::Format_Grayscale8);
        for (int y = 0; y < image.height(); ++y) {
            const uchar *s = image.constScanLine(y);
            // The first row has no row above it, so it stands in for its own neighbour. The left
            // neighbour at x = 0 is bounded in the same way.
            const uchar *h = image.constScanLine(qMax(0, y - 1));
            // The result goes into a second image, so each pixel is blurred from the unchanged
            // page and not from neighbours already blurred.
            uchar *d = grise.scanLine(y);
            for (int x = 0; x < image.width(); ++x) {
                // A light blur of the scanner's optics, a grey paper, noise.
                const double flou = (2.0 * s[x] + s[qMax(0, x - 1)] + h[x]) / 4.0;
                // Squeezes 0..255 into 28..232 and adds noise of deviation 9. A black pixel with
                // white to its left and above has flou = (0 + 255 + 255) / 4 = 127.5, which gives
                // 28 + 102 = 130 before the noise.
                const double v = 28 + flou * (232 - 28) / 255.0 + 9.0 * a.normal();
                // White paper at 232 passes 255 once the noise exceeds about 2.6 deviations. The
                // bound comes before the cast because converting an out-of-range double to uchar
                // is undefined.
                d[x] = static_cast<uchar>(qBound(0.0, v, 255.0));
            }
        }
        return grise;
    }
    return image;
}

// Builds a new page helper with the model's font and size, then lets the model's lambda draw on
// it. The painter must already be active: the caller begins and ends it.
bool dessine(const modele &m, QPainter &painter)
{
    painter.setPen(Qt::black);
    page p{painter, m.police, m.points};
    m.dessine(p);
    return true;
}

}  // namespace

// Makes a model that draws the same page and expects the same values under a new name: classique
// with the suffix tourne becomes classique_tourne. No image is made here; the variant is applied
// when the file is written.
modele copie_scannee(const modele &m, scan variante, const QString &suffixe)
{
    modele c = m;
    c.a.nom = m.a.nom + u'_' + suffixe;
    c.a.variante = variante;
    // tableau_scores() uses this name to find the reading of the clean page. A copy made from a
    // copy would point to that first copy, so models passed in should be clean ones.
    c.a.original = m.a.nom;
    return c;
}

QVector<attendu> factures()
{
    // Values are copied here without fonts or drawings, so a caller may change its list without
    // touching the models.
    QVector<attendu> r;
    for (const auto &m : tous_modeles()) {
        r << m.first->a;
        // The set name is filled in on the copy, as the models listed in this file leave it unset.
        // Without it the lines per set would find no invoice.
        r.last().serie = m.second;
    }
    return r;
}

// With scan::aucun the drawing goes straight into the file and text stays text. With another
// variant it goes onto an image first, and the PDF then holds a picture without any text. nom
// serves to seed the turn and the noise. Returns false when painting cannot begin, for example on
// a path that cannot be written.
bool ecrit_dessin_pdf(const std::function<void(QPainter &)> &dessin, scan variante, const QString &nom,
                      const QString &chemin)
{
    QPdfWriter w(chemin);
    // Size, margins and resolution are set before begin() so that they apply to the first page.
    // With no margins the origin is the corner of the sheet, and at 300 DPI the page is about as
    // large in units as the image used for scans.
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(300);
    // Declared after the writer, hence destroyed before it: a painter must not outlive the device
    // it paints on.
    QPainter painter;
    if (!painter.begin(&w))
        return false;
    if (variante == scan::aucun) {
        painter.setPen(Qt::black);
        dessin(painter);
        // Reports what end() returns, so a failure to close the painting reaches the caller.
        return painter.end();
    }
    // The page drawn on a 300-DPI sheet image, then scanned.
    QImage propre(2480, 3508, QImage::Format_Grayscale8);
    // The sheet is A4 at 300 DPI: 210 / 25.4 × 300 ≈ 2480 and 297 / 25.4 × 300 ≈ 3508. It must be
    // white before drawing, as antialiasing mixes black with whatever lies beneath.
    propre.fill(Qt::white);
    QPainter p(&propre);
    // The soft edges give the later steps grey levels to work on. With hard edges the threshold of
    // 150 would have less to decide.
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    p.setPen(Qt::black);
    dessin(p);
    // Closes the painter before propre is read; otherwise it would stay active on the image until
    // the function returns.
    p.end();
    const QImage image = image_scannee(propre, variante, nom);
    // The image is stretched over the whole page, so a pixel of rounding between its size and the
    // writer's leaves no blank edge.
    painter.drawImage(QRectF(0, 0, w.width(), w.height()), image);
    return painter.end();
}

// Finds the model by its full name, suffix included, and writes it with its own variant. An
// unknown name returns false before any file is opened.
bool ecrit_pdf(const QString &nom, const QString &chemin)
{
    for (const auto &mm : tous_modeles()) {
        // The lambda below keeps this pointer by value. It stays valid because it points into a
        // set and not into the temporary list of the loop.
        const modele *m = mm.first;
        if (m->a.nom == nom)
            return ecrit_dessin_pdf([m](QPainter &painter) { dessine(*m, painter); }, m->a.variante, m->a.nom, chemin);
    }
    return false;
}

// The order is a contract: identifier, number, date, three amounts, credit note flag.
// valeurs_lues() returns the same order, champ_juste() chooses its rule by index, and noms_champs
// supplies the name for each index.
QStringList valeurs_attendues(const attendu &f)
{
    // An amount that rounds to zero cents becomes an empty string, so a VAT of 0 and a missing VAT
    // look alike. Other amounts get two decimals with a point whatever the locale: 5.4 becomes
    // 5.40. valeurs_lues() has the same lambda, and the two must stay alike.
    auto montant = [](double x) { return std::llround(x * 100) == 0 ? QString() : QString::number(x, 'f', 2); };
    return {f.lsiret, f.lfacture, f.ldate, montant(f.lht), montant(f.ltva), montant(f.lttc), f.avoir ? "1" : "0"};
}

// Runs a new analyser on the elements of one page and returns its findings in the layout of
// valeurs_attendues(). lignes is optional and receives the search lines as text, to show what the
// analyser had to work with.
QStringList valeurs_lues(const QVector<element_page> &elements, QString *lignes)
{
    // Declared before the analyser, which is given its address, so it is still alive when the
    // analyser is destroyed.
    societe_memoire societe;
    societe.valeurs.SIREN = siren_client;
    societe.valeurs.SIRET = siret_client;
    analyseur_page a;
    a.options.fond = true;
    a.options.corps = false;
    a.source_dossier = &societe;
    // Matches the 300 that ecrit_dessin_pdf() sets for its pages; a change in one place needs the
    // other.
    a.page.Resolution_PPP = 300;
    // The source is attached before this call, and the elements are set before the analysis
    // starts. Keep that order, since each step works on what the one before has put in place.
    a.charge_societe();
    a.table_element = elements;
    const resultat_page &r = a.analyse_page(true);
    // A null pointer means the caller does not want the lines. Otherwise the string is emptied
    // first, so one string can serve for several pages.
    if (lignes) {
        lignes->clear();
        // Lines are counted from 1. The second limit keeps the index within max_lignes_recherche
        // even if the count is higher.
        for (int i = 1; i <= a.nbre_lignes_recherche && i <= max_lignes_recherche; ++i) {
            // A line comes out as position, zone letters, text, with more than one letter when
            // several flags are set. The text is inserted last, so a per cent sign followed by a
            // digit in it is not taken for a place marker by arg().
            const rtexte_recherche &l = a.ligne_recherche(i);
            *lignes += QStringLiteral("%1|%2%3%4|%5\n")
                           .arg(l.yposmm)
                           .arg(l.entete ? "E" : "")
                           .arg(l.corps ? "C" : "")
                           .arg(l.bas_de_page ? "B" : "")
                           .arg(l.libelle);
        }
    }
    auto montant = [](double x) { return std::llround(x * 100) == 0 ? QString() : QString::number(x, 'f', 2); };
    // The identifier and the flag come from the result, the other fields from the analyser itself.
    // They are gathered into the list while both still exist.
    return {r.ligne.REF_fournisseur, a.lfacture, a.ldate, montant(a.lht), montant(a.ltva), montant(a.lttc),
            r.avoir ? "1" : "0"};
}

// Index 1 compares digits and indexes 3 to 5 compare amounts. The identifier, the date and the
// flag have to be equal as text, so a SIREN does not match the SIRET that begins with it.
bool champ_juste(int champ, const QString &attendu, const QString &lu)
{
    // The number is stored as printed; the set knows its digits.
    if (champ == 1) {
        // Drops letters, blanks and hyphens: AV-2024-0031 becomes 20240031. The result stays text,
        // so leading zeros count.
        auto chiffres = [](const QString &t) {
            QString c;
            for (const QChar x : t)
                if (x.isDigit())
                    c += x;
            return c;
        };
        // A reading with letters but no digits is also reduced to nothing. The second test keeps
        // it from matching an expected number that is empty.
        return chiffres(attendu) == chiffres(lu) && attendu.isEmpty() == lu.isEmpty();
    }
    // Compares whole cents without the sign: -331.00 and 331.00 are both 33100. Text that is empty
    // or not a number converts to 0, so a blank reading matches an expected zero. The sign is
    // judged through the credit note flag instead.
    if (champ >= 3 && champ <= 5)
        return std::llround(std::fabs(attendu.toDouble()) * 100) == std::llround(std::fabs(lu.toDouble()) * 100);
    return attendu == lu;
}

QString tableau_scores(const QHash<QString, QStringList> &lus, int *justes, int *total)
{
    // Takes the invoices of the four sets, and the order of these names is the order of their
    // lines in the report. A set left out here still counts in the overall score but gets no line
    // of its own.
    return tableau_scores(factures(),
                          {QStringLiteral("variees"), QStringLiteral("mentions"), QStringLiteral("anglais"),
                           QStringLiteral("courantes")},
                          lus, justes, total);
}

// Builds the report: a row per invoice with its errors beneath, the hits per field, the overall
// score, then the scores by set and for scans. lus maps an invoice name to its values in the order
// of valeurs_attendues(). justes and total may be null.
QString tableau_scores(const QVector<attendu> &liste, const QStringList &series, const QHash<QString, QStringList> &lus,
                       int *justes, int *total)
{
    QString t;
    int j = 0, n = 0;
    // Starts at zero for each field. noms_champs needs at least as many names as
    // valeurs_attendues() has values, because both lists are indexed by the same i.
    QVector<int> par_champ(noms_champs.size());
    // A negative width pads on the right. Longer text is not cut, so
    // avoir_references_en_colonnes_gris, with 33 characters, pushes its row out of line.
    t += QStringLiteral("%1").arg(QStringLiteral("facture"), -28);
    for (const QString &c : noms_champs)
        t += QStringLiteral(" | %1").arg(c, -14);
    t += u'\n';
    int lues = 0;
    for (const attendu &f : liste) {
        // An invoice without a reading counts neither as right nor as wrong, so a partial run is
        // scored on what it read. For a failed reading to count, the caller has to store an entry
        // for it, even an empty list.
        if (!lus.contains(f.nom))
            continue;
        ++lues;
        const QStringList e = valeurs_attendues(f);
        // May be shorter than the expected list. value(i) then yields an empty string, so missing
        // fields are judged as blanks instead of breaking the index.
        const QStringList l = lus.value(f.nom);
        QString ligne = QStringLiteral("%1").arg(f.nom, -28);
        QString detail;
        for (int i = 0; i < e.size(); ++i) {
            const bool ok = champ_juste(i, e[i], l.value(i));
            // A bool adds 0 or 1. j and n run over all fields together, so 50 invoices of seven
            // fields make n = 350.
            j += ok;
            ++n;
            par_champ[i] += ok;
            // A wrong cell shows what was read, and the expected value goes to a line of its own
            // below the row. The row itself stays one line however many fields are wrong.
            ligne += QStringLiteral(" | %1").arg(ok ? QStringLiteral("ok") : QStringLiteral("X ") + l.value(i), -14);
            // The arg() with three strings fills its markers in one pass, so a reading that
            // contains a marker such as %3 is printed as it is.
            if (!ok)
                detail += QStringLiteral("    %1: attendu \"%2\", lu \"%3\"\n").arg(noms_champs[i], e[i], l.value(i));
        }
        t += ligne + u'\n' + detail;
    }
    // The divisor for each field is the number of invoices read, not n, since an invoice supplies
    // each field once.
    t += QStringLiteral("par champ :");
    for (int i = 0; i < noms_champs.size(); ++i)
        t += QStringLiteral(" %1 %2/%3").arg(noms_champs[i]).arg(par_champ[i]).arg(lues);
    // The test on n avoids a division by zero when nothing was read and gives 0.0 instead. 345
    // right out of 350 gives 98.6.
    t += QStringLiteral("\nscore : %1/%2 = %3 %\n").arg(j).arg(n).arg(n ? 100.0 * j / n : 0, 0, 'f', 1);
    // By set, and the scanned copies beside the same invoices clean.
    auto score = [&](const std::function<bool(const attendu &)> &garde, const std::function<QString(const attendu &)> &lu_de) {
        // garde chooses the invoices and lu_de names the reading to fetch for each. They are
        // separate so that a scanned copy can be judged on the reading of its clean original.
        int justes_serie = 0, champs_serie = 0;
        for (const attendu &f : liste) {
            // The reading is tested under the name it will be fetched by. If a copy was read but
            // its original was not, it counts in one score and not in the other, so the two totals
            // may differ.
            if (!garde(f) || !lus.contains(lu_de(f)))
                continue;
            // These also fit the reading of the original, because copie_scannee() leaves the
            // expected values as they are.
            const QStringList e = valeurs_attendues(f);
            const QStringList l = lus.value(lu_de(f));
            for (int i = 0; i < e.size(); ++i) {
                justes_serie += champ_juste(i, e[i], l.value(i));
                ++champs_serie;
            }
        }
        // With no field counted there is nothing to divide by, and a dash keeps that apart from a
        // true 0 %.
        return champs_serie ? QStringLiteral("%1/%2 = %3 %").arg(justes_serie).arg(champs_serie).arg(100.0 * justes_serie / champs_serie, 0, 'f', 1)
                            : QStringLiteral("-");
    };
    auto nom = [](const attendu &f) { return f.nom; };
    // Used together with scannee, since the clean models listed here have no original to name.
    auto original = [](const attendu &f) { return f.original; };
    // Scanned copies are filtered out, so a line measures how well the set's clean pages are read.
    // They appear in the next line instead, whatever their set.
    for (const QString &serie : series)
        t += QStringLiteral("série %1 (propres) : %2\n").arg(serie, score([&](const attendu &f) { return f.serie == serie && f.variante == scan::aucun; }, nom));
    const auto scannee = [](const attendu &f) { return f.variante != scan::aucun; };
    // Both scores go over the same scanned copies and change just the reading, so when all pages
    // were read the gap between them is what scanning cost. An original with two copies counts
    // twice in the second one.
    t += QStringLiteral("copies scannées : %1 ; les mêmes factures propres : %2\n").arg(score(scannee, nom), score(scannee, original));
    // The counts are handed out when asked for. Both are numbers of fields, not of invoices.
    if (justes)
        *justes = j;
    if (total)
        *total = n;
    return t;
}

}  // namespace factures_variees

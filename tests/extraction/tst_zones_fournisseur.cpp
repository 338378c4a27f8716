// Supplier zone templates on pages built at known millimetre positions: the
// text inside a rectangle (exactly the characters inside it), the keyword
// cell of the credit-note test, the zone application forced and not forced,
// the amount added to the HT counted once, and the VAT assignment; then
// through the page analysis: a zone template filling the page row and a
// supplier found by a card keyword.
#include "analyseur_page.h"
#include "Utools_nombres.h"
#include "page_fixture.h"
#include "zones_fournisseur.h"

#include <QTest>

using namespace fixture_page;

Q_DECLARE_METATYPE(zone_carte)

namespace {

const QString siret = QStringLiteral("73282932000074");

// An invoice: glyphs 2.5 mm high and 1.5 mm wide, so the character i of a
// text placed at x mm has its left edge at x + 1.5 i mm.
page_texte facture(double dx = 0, double dy = 0)
{
    page_texte p;
    auto a = [&](double y, double x, const QString &t) { p.a(y + dy, x + dx, t); };
    a(15, 20, "SOCIETE EXEMPLE SARL");
    a(15, 110, "Facture N°");
    a(15, 140, "F2024-0153");
    a(22, 110, "Date :");
    a(22, 140, "15/03/2024");
    a(60, 20, "Désignation");
    a(60, 120, "Quantité");
    a(60, 160, "Montant");
    a(70, 20, "Prestation conseil");
    a(70, 120, "1");
    a(70, 160, "100,00");
    a(200, 120, "Total HT");
    a(200, 165, "100,00");
    a(207, 120, "Port");
    a(207, 166.5, "12,50");
    a(214, 120, "Eco-participation");
    a(214, 166.5, "15,00");
    a(221, 120, "TVA 20 %");
    a(221, 166.5, "25,50");
    a(228, 120, "Total TTC");
    a(228, 165, "153,00");
    a(280, 20, "SIRET 732 829 320 00074");
    return p;
}

// The zones of the invoice above (left, top, right, bottom in mm).
carte_fournisseur carte_facture()
{
    carte_fournisseur c;
    c.Identification = siret;
    c.Raison_sociale = "SOCIETE EXEMPLE";
    c.Num_fact = {139, 14, 156, 18};
    c.Date = {139, 21, 156, 25};
    c.HT = {164, 199, 174, 203};
    c.ACC1 = {164, 206, 174, 210};
    c.ACC3 = {164, 213, 174, 217};
    c.TVA = {164, 220, 174, 224};
    c.TTC = {164, 227, 174, 231};
    return c;
}

// An analyser on a page, positioned on one card.
struct montage {
    fournisseurs_memoire cartes;
    analyseur_page a;
    explicit montage(const QVector<element_page> &elements, const carte_fournisseur &c = carte_fournisseur())
    {
        cartes.cartes = {c};
        cartes.position = 0;
        a.source_cartes = &cartes;
        a.page.Resolution_PPP = 300;
        a.table_element = elements;
    }
    montage(const montage &) = delete;
};

QString total(const std::optional<double> &v)
{
    return v ? QString::number(*v, 'f', 2) : QStringLiteral("Null");
}

valeurs_page totaux(double ht, double tva, double ttc)
{
    valeurs_page v;
    v.Total_HT = ht;
    v.Total_TVA = tva;
    v.Total_TTC = ttc;
    return v;
}

QString courante_id(fournisseurs_memoire &f)
{
    const std::optional<carte_fournisseur> c = f.courante();
    return c ? c->Identification : QString();
}

QVector<element_page> renumerote(QVector<element_page> e)
{
    for (int i = 0; i < e.size(); ++i)
        e[i].ID_nbre = i;
    return e;
}

}  // namespace

class tst_zones_fournisseur : public QObject {
    Q_OBJECT

private slots:
    void texte_dans_zone_data();
    void texte_dans_zone();
    void zone_arretee_sous_le_rectangle();
    void caractere_lu_deux_fois();
    void zone_corrigee_sans_accents();
    void autre_resolution();
    void cellule_mot_cle_data();
    void cellule_mot_cle();
    void cellule_mot_cle_champs();
    void zones_forcees();
    void signe_des_avoirs_data();
    void signe_des_avoirs();
    void acc3_une_seule_fois();
    void signe_en_debut_de_ligne();
    void zones_non_forcees();
    void zone_sans_bord();
    void zone_sans_valeur_data();
    void zone_sans_valeur();
    void totaux_qui_tombent_juste_data();
    void totaux_qui_tombent_juste();
    void bloc_decale_data();
    void bloc_decale();
    void numero_voisin();
    void date_de_zone_data();
    void date_de_zone();
    void deuxieme_taux();
    void affecte_tva_data();
    void affecte_tva();
    void tva_de_la_zone();
    void analyse_avec_modele();
    void fournisseur_par_mot_cle_de_fiche();
};

void tst_zones_fournisseur::texte_dans_zone_data()
{
    QTest::addColumn<zone_carte>("zone");
    QTest::addColumn<QString>("texte");
    QTest::newRow("montant seul, libellé à gauche") << zone_carte{164, 199, 174, 203} << "100,00";
    // "100,00" at 165 mm: its characters at 165.0, 166.5 … 172.5 mm, read 165 … 172.
    QTest::newRow("bord droit au dernier chiffre") << zone_carte{165, 199, 172, 203} << "100,00";
    QTest::newRow("bord droit avant le dernier chiffre") << zone_carte{165, 199, 171, 203} << "100,0";
    QTest::newRow("bord gauche après le premier chiffre") << zone_carte{166, 199, 174, 203} << "00,00";
    // The line: top 200 mm, bottom 202 mm.
    QTest::newRow("haut à la ligne") << zone_carte{164, 200, 174, 202} << "100,00";
    QTest::newRow("haut sous la ligne") << zone_carte{164, 201, 174, 203} << "";
    QTest::newRow("bas au-dessus du pied") << zone_carte{164, 199, 174, 201} << "";
    // The blank and the line end stored after a number lie 1.9 mm right of
    // its last character.
    QTest::newRow("deux lignes jointes par +") << zone_carte{164, 199, 172, 210} << "100,00+12,50";
    QTest::newRow("deux lignes, blanc et fin de ligne compris")
        << zone_carte{164, 199, 174, 210} << "100,00 \r+12,50";
    QTest::newRow("numéro") << zone_carte{139, 14, 156, 18} << "F2024-0153";
    QTest::newRow("libellé et numéro") << zone_carte{109, 14, 156, 18} << "FACTURE N° F2024-0153";
    QTest::newRow("bord gauche 0") << zone_carte{0, 14, 156, 18} << "";
    QTest::newRow("bord haut 0") << zone_carte{139, 0, 156, 18} << "";
    QTest::newRow("bord droit 0") << zone_carte{139, 14, 0, 18} << "";
    QTest::newRow("bord bas 0") << zone_carte{139, 14, 156, 0} << "";
    QTest::newRow("zone vide") << zone_carte{10, 100, 50, 150} << "";
}

void tst_zones_fournisseur::texte_dans_zone()
{
    QFETCH(zone_carte, zone);
    QFETCH(QString, texte);
    montage m(facture().elements());
    QCOMPARE(m.a.texte_dans_zone(zone.x, zone.y, zone.w, zone.yb), texte);
}

void tst_zones_fournisseur::zone_arretee_sous_le_rectangle()
{
    // Two lines of a column, 5 mm apart: 100.00 and 20.00 (right-aligned).
    page_texte p;
    p.a(200, 160, "100.00").a(205, 161.5, "20.00").a(230, 160, "999.99");
    montage m(p.elements());
    QCOMPARE(m.a.texte_dans_zone(159, 199, 168, 208), QStringLiteral("100.00+20.00"));
    QCOMPARE(montant_zone(m.a.texte_dans_zone(159, 199, 168, 208), QString()), 120.0);
    // Wider, the blanks and line ends after the numbers come in; the amount
    // is the same.
    const QString large = m.a.texte_dans_zone(150, 199, 190, 208);
    QVERIFY2(large.startsWith("100.00") && large.contains("+20.00"), qPrintable(large));
    QCOMPARE(montant_zone(large, QString()), 120.0);

    // Stored out of order: a line inside the zone after a line below it.
    const QVector<element_page> a = page_texte().a(200, 160, "100.00").elements();
    const QVector<element_page> b = page_texte().a(230, 160, "999.99").elements();
    const QVector<element_page> c = page_texte().a(201, 160, "555.55").elements();
    montage n(renumerote(a + b + c));
    QCOMPARE(n.a.texte_dans_zone(159, 199, 168, 208), QStringLiteral("100.00"));
    // Nothing taken yet: a line below does not stop the reading.
    montage o(renumerote(b + a));
    QCOMPARE(o.a.texte_dans_zone(159, 199, 168, 208), QStringLiteral("100.00"));
}

void tst_zones_fournisseur::caractere_lu_deux_fois()
{
    QVector<element_page> e = page_texte().a(200, 165, "100,00").elements();
    QVector<element_page> double_lecture;
    for (const element_page &x : e) {
        double_lecture << x;
        if (x.Item != 32 && x.Item != 13)
            double_lecture << x;
    }
    montage m(renumerote(double_lecture));
    QCOMPARE(m.a.texte_dans_zone(164, 199, 174, 203), QStringLiteral("100,00"));
    // The second choice read with a better quality is the character taken.
    e[0].item2 = '7';
    e[0].Qualite2 = e[0].Qualite + 1;
    montage n(e);
    QCOMPARE(n.a.texte_dans_zone(164, 199, 174, 203), QStringLiteral("700,00"));
}

void tst_zones_fournisseur::zone_corrigee_sans_accents()
{
    montage m(page_texte().a(30, 20, "Réf Frals généraux").elements());
    m.a.corrections = {{"Frals", "Frais", false}};
    QCOMPARE(m.a.texte_dans_zone(19, 29, 60, 33), QStringLiteral("REF FRAIS GENERAUX"));
}

// A page of another resolution: the millimetres are the page's.
void tst_zones_fournisseur::autre_resolution()
{
    page_texte p = facture();
    p.a(140, 120, "AVOIR N° 12");
    QVector<element_page> e = p.elements();
    for (element_page &x : e) {
        x.Xpixel *= 2;
        x.Ypixel *= 2;
        x.Xdim *= 2;
        x.Ydim *= 2;
    }
    montage m(e);
    m.a.page.Resolution_PPP = 600;
    QCOMPARE(m.a.texte_dans_zone(164, 199, 174, 203), QStringLiteral("100,00"));
    QCOMPARE(m.a.texte_dans_zone(139, 14, 156, 18), QStringLiteral("F2024-0153"));
    m.a.analyse_page(false);
    QVERIFY(m.a.cherche_cellule_mot_cle("AVOIR", {}, 130.0).texte.isEmpty());
    QVERIFY(!m.a.cherche_cellule_mot_cle("AVOIR", {}, 150.0).texte.isEmpty());
}

void tst_zones_fournisseur::cellule_mot_cle_data()
{
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("cellule");
    QTest::addColumn<QString>("mot");
    QTest::addColumn<bool>("prise");
    QTest::newRow("AVOIR N° en haut") << 20.0 << "AVOIR N° 12" << "AVOIR" << true;
    QTest::newRow("avoir en minuscules") << 20.0 << "Avoir n° 12" << "AVOIR" << true;
    QTest::newRow("à 130 mm") << 129.0 << "AVOIR N° 12" << "AVOIR" << true;
    QTest::newRow("sous 130 mm") << 140.0 << "AVOIR N° 12" << "AVOIR" << false;
    QTest::newRow("MERCI") << 20.0 << "MERCI DE VOTRE AVOIR" << "AVOIR" << false;
    QTest::newRow("choisi") << 20.0 << "AVOIR CHOISI" << "AVOIR" << false;
    QTest::newRow("pris") << 20.0 << "AVOIR PRIS EN COMPTE" << "AVOIR" << false;
    QTest::newRow("D'AVOIR") << 20.0 << "FACTURE D'AVOIR N° 3" << "AVOIR" << true;
    QTest::newRow("après un blanc") << 20.0 << "REMBOURSEMENT AVOIR 3" << "AVOIR" << true;
    QTest::newRow("PAVOIR") << 20.0 << "PAVOIR" << "AVOIR" << false;
    QTest::newRow("première occurrence seule") << 20.0 << "PAVOIR D'AVOIR" << "AVOIR" << false;
    QTest::newRow("AVOIR N°") << 20.0 << "AVOIR N° 12" << "AVOIR N°" << true;
    QTest::newRow("AVOIR N absent") << 20.0 << "AVOIR DU 12" << "AVOIR N" << false;
    QTest::newRow("mot vide") << 20.0 << "AVOIR" << "" << false;
    QTest::newRow("mot blanc") << 20.0 << "AVOIR" << "  " << false;
}

void tst_zones_fournisseur::cellule_mot_cle()
{
    QFETCH(double, y);
    QFETCH(QString, cellule);
    QFETCH(QString, mot);
    QFETCH(bool, prise);
    page_texte p;
    p.a(10, 20, "SOCIETE EXEMPLE").a(y, 120, cellule).a(250, 20, "AVOIR N° 99");
    for (int resolution : {300, 0}) {
        // A page row without a resolution is a 300-DPI page.
        montage m(p.elements());
        m.a.page.Resolution_PPP = resolution;
        m.a.analyse_page(false);
        const record_cell r = m.a.cherche_cellule_mot_cle(mot, {"MERCI", "CHOISI", "PRIS"}, 130.0);
        // The cell text as stored ends with the blank after its last word.
        QCOMPARE(r.texte.trimmed(), prise ? cellule : QString());
    }
}

void tst_zones_fournisseur::cellule_mot_cle_champs()
{
    page_texte p;
    p.a(10, 20, "SOCIETE EXEMPLE").a(20, 120, "Facture d'avoir Frals");
    montage m(p.elements());
    m.a.analyse_page(false);
    m.a.corrections = {{"Frals", "Frais", false}};
    const record_cell r = m.a.cherche_cellule_mot_cle("AVOIR", {}, 130.0);
    // Found after the first position: the text with the word corrections.
    QCOMPARE(r.texte.trimmed(), QStringLiteral("Facture d'avoir Frais"));
    QCOMPARE(r.texte_traite, QStringLiteral("FACTURE D'AVOIR FRALS"));  // trimmed by the folding
    QCOMPARE(r.ID_ligne, 2);
    QCOMPARE(r.ypixel, px(20));
    QCOMPARE(r.xpixel, px(120));
    QCOMPARE(r.Xmini_dixmm, 1200);
    QCOMPARE(r.resolution, 300);
    QCOMPARE(r.Type_cell, QStringLiteral("A"));
    // At the first position: the text as stored.
    const record_cell s = m.a.cherche_cellule_mot_cle("FACTURE", {}, 130.0);
    QCOMPARE(s.texte.trimmed(), QStringLiteral("Facture d'avoir Frals"));
    // An excluded word empty excludes nothing.
    QCOMPARE(m.a.cherche_cellule_mot_cle("AVOIR", {"", "MERCI"}, 130.0).ID_ligne, 2);
}

void tst_zones_fournisseur::zones_forcees()
{
    montage m(facture().elements(), carte_facture());
    m.a.resultat.ligne = totaux(1, 2, 3);
    m.a.resultat.ligne.REF_document = "ANCIEN-NUMERO-123456";
    m.a.resultat.ligne.Date_document = "01/01/2024";
    m.a.applique_zones_fournisseur(true);
    const valeurs_page &l = m.a.resultat.ligne;
    QCOMPARE(l.REF_document, QStringLiteral("F20240153"));
    QCOMPARE(l.Date_document, QStringLiteral("15/03/2024"));
    QCOMPARE(total(l.Total_HT), QStringLiteral("115.00"));
    QCOMPARE(total(l.Total_accessoire1), QStringLiteral("12.50"));
    QCOMPARE(total(l.Total_accessoire2), QStringLiteral("Null"));  // no HT exo zone
    QCOMPARE(total(l.Total_TVA), QStringLiteral("25.50"));
    QCOMPARE(total(l.Total_TTC), QStringLiteral("153.00"));
    QVERIFY(m.a.jai_affecte_la_tva);
    // The zone application leaves the TVA of the zone to the VAT assignment.
    m.a.affecte_tva();
    QCOMPARE(total(l.Total_TVA), QStringLiteral("25.50"));
}

void tst_zones_fournisseur::signe_des_avoirs_data()
{
    QTest::addColumn<QString>("option1");
    QTest::addColumn<QString>("imprime");
    QTest::addColumn<QString>("ht");
    QTest::newRow("AV") << "AV" << "120,00" << "-120.00";
    QTest::newRow("commence par VA") << "VA" << "120,00" << "-120.00";
    QTest::newRow("AV, lu négatif") << "AV" << "-120,00" << "-120.00";
    QTest::newRow("facture") << "FA" << "120,00" << "120.00";
    QTest::newRow("facture, lu négatif") << "" << "-120,00" << "-120.00";
    QTest::newRow("NO EXP") << "NO EXP" << "120,00" << "120.00";
}

void tst_zones_fournisseur::signe_des_avoirs()
{
    QFETCH(QString, option1);
    QFETCH(QString, imprime);
    QFETCH(QString, ht);
    carte_fournisseur c;
    c.HT = {150, 199, 185, 203};
    montage m(page_texte().a(200, 120, "Total HT").a(200, 160, imprime).elements(), c);
    m.a.resultat.ligne.option1 = option1;
    m.a.applique_zones_fournisseur(true);
    QCOMPARE(total(m.a.resultat.ligne.Total_HT), ht);
}

// The amount added to the HT counts once, however often the zones are
// applied, from the HT zone or from the field search's HT.
void tst_zones_fournisseur::acc3_une_seule_fois()
{
    {
        montage m(facture().elements(), carte_facture());
        for (int i = 0; i < 3; ++i) {
            m.a.applique_zones_fournisseur(true);
            QCOMPARE(total(m.a.resultat.ligne.Total_HT), QStringLiteral("115.00"));
        }
        QCOMPARE(m.a.ht_hors_acc3(), 100.0);
    }
    {
        // No HT zone: the HT of the field search.
        carte_fournisseur c = carte_facture();
        c.HT = zone_carte();
        montage m(facture().elements(), c);
        m.a.lht_recherche = 100;
        m.a.resultat.ligne.Total_HT = 100;
        m.a.applique_zones_fournisseur(true);
        m.a.applique_zones_fournisseur(true);
        QCOMPARE(total(m.a.resultat.ligne.Total_HT), QStringLiteral("115.00"));
        // Not forced on totals that do not balance: once still.
        m.a.resultat.ligne.Total_TTC = 999;
        m.a.applique_zones_fournisseur(false);
        QCOMPARE(total(m.a.resultat.ligne.Total_HT), QStringLiteral("115.00"));
        // A credit note: both negative.
        m.a.resultat.ligne.option1 = "AV";
        m.a.applique_zones_fournisseur(true);
        QCOMPARE(total(m.a.resultat.ligne.Total_HT), QStringLiteral("-115.00"));
        QCOMPARE(m.a.ht_hors_acc3(), -100.0);
    }
    {
        // An HT zone that reads nothing falls back on the field search too.
        carte_fournisseur c = carte_facture();
        c.HT = {10, 100, 50, 110};
        montage m(facture().elements(), c);
        m.a.lht_recherche = 100;
        m.a.applique_zones_fournisseur(true);
        QCOMPARE(total(m.a.resultat.ligne.Total_HT), QStringLiteral("115.00"));
    }
    {
        // Through the page analysis, then applied again as the batch
        // recalculation does.
        fournisseurs_memoire f;
        f.cartes = {carte_facture()};
        f.cartes[0].HT = zone_carte();
        analyseur_page a;
        a.source_cartes = &f;
        a.page.Resolution_PPP = 300;
        a.table_element = facture().elements();
        a.analyse_page(true);
        QCOMPARE(a.lht_recherche, 100.0);
        QCOMPARE(total(a.resultat.ligne.Total_HT), QStringLiteral("115.00"));
        a.page.ligne = a.resultat.ligne;
        a.page.etat = etat_ligne_page::consultation;
        a.analyse_page(false);
        QVERIFY(!a.cherche_fournisseur(siret).isEmpty());
        a.applique_zones_fournisseur(true);
        a.affecte_tva();
        QCOMPARE(total(a.resultat.ligne.Total_HT), QStringLiteral("115.00"));

        // The second recognition pass reloads the stored HT (which holds the
        // added amount); the template adds it to the HT read on the page.
        a.page.ligne = a.resultat.ligne;
        a.cest_le_deuxieme_passage = true;
        a.analyse_page(true);
        QCOMPARE(a.lht, 115.0);
        QCOMPARE(total(a.resultat.ligne.Total_HT), QStringLiteral("115.00"));
        QCOMPARE(erreur_tva(a.resultat.ligne), QString());
    }
}

// A line that opens with a sign: the cells leave the sign out, and so does
// every reading of a zone, on characters just loaded (the zone editor) as on
// characters the analysis went through (the template); on the first line of
// the page the sign stays for both.
void tst_zones_fournisseur::signe_en_debut_de_ligne()
{
    page_texte p;
    p.a(15, 160, "-5,00").a(30, 20, "SOCIETE EXEMPLE SARL");
    p.a(200, 120, "Total HT").a(200, 165, "100,00").a(207, 165, "-12,50");
    carte_fournisseur c = carte_facture();
    c.ACC1 = zone_carte();
    c.TVA = zone_carte();
    c.TTC = zone_carte();
    c.ACC3 = {164, 206, 174, 210};
    const QVector<element_page> e = p.elements();

    montage editeur(e);
    montage modele(e, c);
    modele.a.analyse_page(false);
    for (analyseur_page *a : {&editeur.a, &modele.a}) {
        QCOMPARE(a->texte_dans_zone(164, 206, 174, 210), QStringLiteral("12,50"));
        QCOMPARE(a->texte_dans_zone(159, 14, 170, 18), QStringLiteral("-5,00"));
    }
    bool cellule = false;
    for (const cellule_page &x : std::as_const(modele.a.tablecells))
        cellule = cellule || x.texte.trimmed() == QLatin1String("12,50");
    QVERIFY(cellule);

    // Both add the cumulated zone to the HT: the template here (on totals
    // that add up with it), the zone editor with the text it showed.
    modele.a.resultat.ligne = totaux(100, 22.5, 135);
    modele.a.applique_zones_fournisseur(true);
    QCOMPARE(total(modele.a.resultat.ligne.Total_HT), QStringLiteral("112.50"));
    const double n = montant_zone(editeur.a.texte_dans_zone(164, 206, 174, 210), QString());
    QCOMPARE(total(arrondi2(modele.a.ht_hors_acc3() + n)), QStringLiteral("112.50"));
}

void tst_zones_fournisseur::zones_non_forcees()
{
    // Balanced totals: no amount zone, the number only when as long and
    // with as many digits, the date only when empty.
    montage m(facture().elements(), carte_facture());
    valeurs_page &l = m.a.resultat.ligne;
    l = totaux(100, 20, 120);
    l.REF_document = "20240153";
    l.Date_document = "01/02/2024";
    m.a.applique_zones_fournisseur(false);
    QCOMPARE(l.REF_document, QStringLiteral("F20240153"));
    QCOMPARE(l.Date_document, QStringLiteral("01/02/2024"));
    QCOMPARE(total(l.Total_HT), QStringLiteral("100.00"));
    QCOMPARE(total(l.Total_TVA), QStringLiteral("20.00"));
    QCOMPARE(total(l.Total_TTC), QStringLiteral("120.00"));
    QCOMPARE(total(l.Total_accessoire1), QStringLiteral("Null"));
    QVERIFY(!m.a.jai_affecte_la_tva);

    for (const QString &stocke : {QStringLiteral("2024-0153-99"), QStringLiteral("F20240153X")}) {
        l.REF_document = stocke;
        m.a.applique_zones_fournisseur(false);
        QCOMPARE(l.REF_document, stocke);
    }
    l.REF_document = "ABCDEFGHI";  // as long, fewer digits
    m.a.applique_zones_fournisseur(false);
    QCOMPARE(l.REF_document, QStringLiteral("F20240153"));
    l.Date_document.clear();
    m.a.applique_zones_fournisseur(false);
    QCOMPARE(l.Date_document, QStringLiteral("15/03/2024"));

    // Totals that do not balance: the amount zones apply.
    l = totaux(100, 20, 150);
    m.a.applique_zones_fournisseur(false);
    QCOMPARE(total(l.Total_HT), QStringLiteral("115.00"));
    QCOMPARE(total(l.Total_TTC), QStringLiteral("153.00"));
    QVERIFY(m.a.jai_affecte_la_tva);
}

void tst_zones_fournisseur::zone_sans_bord()
{
    // Zones whose left edge is 0 read nothing: forced, they change nothing.
    carte_fournisseur c;
    c.Date = {0, 21, 156, 25};
    c.HT = {0, 199, 174, 203};
    c.TVA = {0, 220, 174, 224};
    c.ACC3 = {0, 213, 174, 217};
    montage m(facture().elements(), c);
    valeurs_page &l = m.a.resultat.ligne;
    l = totaux(100, 20, 150);
    l.Date_document = "15/03/2024";
    m.a.applique_zones_fournisseur(true);
    QCOMPARE(l.Date_document, QStringLiteral("15/03/2024"));
    QCOMPARE(total(l.Total_HT), QStringLiteral("100.00"));
    QCOMPARE(total(l.Total_TVA), QStringLiteral("20.00"));
    QCOMPARE(total(l.Total_TTC), QStringLiteral("150.00"));
    QVERIFY(!m.a.jai_affecte_la_tva);
    // A zone whose right or bottom edge is 0 is not applied at all.
    carte_fournisseur d;
    d.Date = {139, 21, 0, 25};
    d.HT = {164, 199, 174, 0};
    montage n(facture().elements(), d);
    n.a.resultat.ligne = totaux(100, 20, 120);
    n.a.resultat.ligne.Date_document = "01/01/2024";
    n.a.applique_zones_fournisseur(true);
    QCOMPARE(n.a.resultat.ligne.Date_document, QStringLiteral("01/01/2024"));
    QCOMPARE(total(n.a.resultat.ligne.Total_HT), QStringLiteral("100.00"));
}

// A zone that reads nothing of its kind, or an amount of 0, leaves the
// searched value as it is; forced or not.
void tst_zones_fournisseur::zone_sans_valeur_data()
{
    QTest::addColumn<QString>("champ");
    QTest::addColumn<zone_carte>("zone");
    // Blank paper, far from any text.
    const zone_carte vide{20, 100, 60, 110};
    QTest::newRow("numéro, zone vide") << "numero" << vide;
    QTest::newRow("numéro, libellé seul") << "numero" << zone_carte{109, 14, 126, 18};
    QTest::newRow("date, zone vide") << "date" << vide;
    QTest::newRow("date, libellé seul") << "date" << zone_carte{109, 21, 120, 25};
    QTest::newRow("date, autre texte") << "date" << zone_carte{119, 246, 160, 250};
    QTest::newRow("HT, zone vide") << "ht" << vide;
    QTest::newRow("HT, libellé seul") << "ht" << zone_carte{119, 199, 140, 203};
    QTest::newRow("HT à 0") << "ht" << zone_carte{164, 239, 174, 243};
    QTest::newRow("TVA, zone vide") << "tva" << vide;
    QTest::newRow("TVA à 0") << "tva" << zone_carte{164, 239, 174, 243};
    QTest::newRow("TTC, zone vide") << "ttc" << vide;
    QTest::newRow("TTC à 0") << "ttc" << zone_carte{164, 239, 174, 243};
}

void tst_zones_fournisseur::zone_sans_valeur()
{
    QFETCH(QString, champ);
    QFETCH(zone_carte, zone);
    page_texte p = facture();
    p.a(240, 120, "Acompte versé").a(240, 166.5, "0,00");
    p.a(247, 120, "Échéance : à réception");
    carte_fournisseur c;
    (champ == "numero" ? c.Num_fact : champ == "date" ? c.Date : champ == "ht" ? c.HT : champ == "tva" ? c.TVA : c.TTC) =
        zone;
    for (const bool force : {true, false}) {
        for (const bool juste : {true, false}) {
            montage m(p.elements(), c);
            valeurs_page &l = m.a.resultat.ligne;
            // Searched totals that add up, or that do not.
            l = juste ? totaux(127.5, 25.5, 153) : totaux(100, 20, 150);
            l.REF_document = "20240153";
            l.Date_document = "15/03/2024";
            const valeurs_page avant = l;
            m.a.applique_zones_fournisseur(force);
            QCOMPARE(l.REF_document, avant.REF_document);
            QCOMPARE(l.Date_document, avant.Date_document);
            QCOMPARE(total(l.Total_HT), total(avant.Total_HT));
            QCOMPARE(total(l.Total_TVA), total(avant.Total_TVA));
            QCOMPARE(total(l.Total_TTC), total(avant.Total_TTC));
            QVERIFY(!m.a.jai_affecte_la_tva);
        }
        // Empty fields stay empty.
        montage m(p.elements(), c);
        m.a.applique_zones_fournisseur(force);
        const valeurs_page &l = m.a.resultat.ligne;
        QVERIFY(l.REF_document.isEmpty());
        QVERIFY(l.Date_document.isEmpty());
        for (const std::optional<double> &t : {l.Total_HT, l.Total_TVA, l.Total_TTC})
            QCOMPARE(total(t), QStringLiteral("Null"));
    }
}

// The amounts of the zones replace the searched ones only when the totals
// they give add up where the searched ones do not; a zone amount fills an
// empty field when the totals it gives do not contradict each other.
void tst_zones_fournisseur::totaux_qui_tombent_juste_data()
{
    QTest::addColumn<QString>("cherche");   // HT|TVA|TTC searched, "-" for none
    QTest::addColumn<QString>("imprime");   // HT|TVA|TTC printed in the zones, "-" for none
    QTest::addColumn<QString>("attendu");   // HT|TVA|TTC of the row
    QTest::addColumn<bool>("tva_de_zone");
    QTest::newRow("recherche juste, zones autres") << "100|20|120" << "200|40|240" << "100|20|120" << false;
    QTest::newRow("recherche juste, zones fausses") << "100|20|120" << "200|13|250" << "100|20|120" << false;
    QTest::newRow("recherche fausse, zones justes") << "100|20|150" << "125|25|150" << "125|25|150" << true;
    QTest::newRow("une zone corrige la TVA") << "100|13|120" << "-|20|-" << "100|20|120" << true;
    QTest::newRow("une zone corrige le TTC") << "100|20|102" << "-|-|120" << "100|20|120" << false;
    QTest::newRow("à 5,5 %") << "200|0|211" << "200|11|211" << "200|11|211" << true;
    QTest::newRow("à un taux inconnu, rien") << "100|20|150" << "100|30|130" << "100|20|150" << false;
    QTest::newRow("rien ne tombe juste") << "100|20|150" << "110|21|140" << "100|20|150" << false;
    QTest::newRow("champ vide rempli") << "100|-|-" << "-|20|-" << "100|20|-" << true;
    QTest::newRow("champ vide qui contredirait") << "100|-|120" << "-|35|-" << "100|-|120" << false;
    QTest::newRow("champs vides, zones justes") << "-|-|-" << "100|20|120" << "100|20|120" << true;
}

void tst_zones_fournisseur::totaux_qui_tombent_juste()
{
    QFETCH(QString, cherche);
    QFETCH(QString, imprime);
    QFETCH(QString, attendu);
    QFETCH(bool, tva_de_zone);
    const QStringList c = cherche.split('|'), i = imprime.split('|'), e = attendu.split('|');
    // A totals block of three lines 7 mm apart, amounts right-aligned.
    page_texte p;
    p.a(15, 20, "SOCIETE EXEMPLE SARL");
    const char *libelles[] = {"Total HT", "TVA", "Total TTC"};
    carte_fournisseur carte;
    zone_carte *zones[] = {&carte.HT, &carte.TVA, &carte.TTC};
    for (int k = 0; k < 3; ++k) {
        const double y = 200 + 7 * k;
        p.a(y, 120, libelles[k]);
        *zones[k] = {150, int(y) - 1, 180, int(y) + 3};
        if (i[k] != "-") {
            const QString t = QString::number(i[k].toDouble(), 'f', 2).replace('.', ',');
            p.a(y, 175 - 1.5 * t.size(), t);
        }
    }
    montage m(p.elements(), carte);
    valeurs_page &l = m.a.resultat.ligne;
    std::optional<double> *colonnes[] = {&l.Total_HT, &l.Total_TVA, &l.Total_TTC};
    for (int k = 0; k < 3; ++k)
        if (c[k] != "-")
            *colonnes[k] = c[k].toDouble();
    m.a.applique_zones_fournisseur(true);
    for (int k = 0; k < 3; ++k)
        QCOMPARE(total(*colonnes[k]), e[k] == "-" ? QStringLiteral("Null") : QString::number(e[k].toDouble(), 'f', 2));
    QCOMPARE(m.a.jai_affecte_la_tva, tva_de_zone);
}

// A scan shifted by a few millimetres: the zones drawn on the straight page
// read the shifted block's own totals, number and date, never the
// neighbouring lines'.
void tst_zones_fournisseur::bloc_decale_data()
{
    QTest::addColumn<double>("dx");
    QTest::addColumn<double>("dy");
    QTest::newRow("droit") << 0.0 << 0.0;
    QTest::newRow("3 mm plus bas") << 0.0 << 3.0;
    QTest::newRow("4 mm plus bas") << 0.0 << 4.0;
    QTest::newRow("4 mm plus haut") << 0.0 << -4.0;
    QTest::newRow("3 mm à droite, 3 mm plus bas") << 3.0 << 3.0;
    QTest::newRow("3 mm à gauche, 4 mm plus bas") << -3.0 << 4.0;
    QTest::newRow("4 mm à droite") << 4.0 << 0.0;
}

void tst_zones_fournisseur::bloc_decale()
{
    QFETCH(double, dx);
    QFETCH(double, dy);
    {
        // The searches found nothing: the zones fill every field.
        montage m(facture(dx, dy).elements(), carte_facture());
        m.a.applique_zones_fournisseur(true);
        const valeurs_page &l = m.a.resultat.ligne;
        QCOMPARE(l.REF_document, QStringLiteral("F20240153"));
        QCOMPARE(l.Date_document, QStringLiteral("15/03/2024"));
        QCOMPARE(total(l.Total_HT), QStringLiteral("115.00"));
        QCOMPARE(total(l.Total_accessoire1), QStringLiteral("12.50"));
        QCOMPARE(total(l.Total_TVA), QStringLiteral("25.50"));
        QCOMPARE(total(l.Total_TTC), QStringLiteral("153.00"));
    }
    {
        // Searched totals that do not add up are replaced by the block's.
        montage m(facture(dx, dy).elements(), carte_facture());
        m.a.resultat.ligne = totaux(100, 12.5, 999);
        m.a.applique_zones_fournisseur(true);
        const valeurs_page &l = m.a.resultat.ligne;
        QCOMPARE(total(l.Total_HT), QStringLiteral("115.00"));
        QCOMPARE(total(l.Total_TVA), QStringLiteral("25.50"));
        QCOMPARE(total(l.Total_TTC), QStringLiteral("153.00"));
    }
}

// A number zone that the shift fills with the next line's reference keeps
// the number the search read beside it.
void tst_zones_fournisseur::numero_voisin()
{
    page_texte p = facture(0, -5);
    p.a(15, 110, "Client N°").a(15, 140, "C-0451");
    carte_fournisseur c;
    c.Num_fact = {139, 14, 156, 18};
    montage m(p.elements(), c);
    QCOMPARE(m.a.texte_dans_zone(139, 14, 156, 18), QStringLiteral("C-0451"));
    m.a.resultat.ligne.REF_document = "F20240153";
    m.a.applique_zones_fournisseur(true);
    QCOMPARE(m.a.resultat.ligne.REF_document, QStringLiteral("F20240153"));
    // Read elsewhere on the page: the zone's number replaces it.
    m.a.resultat.ligne.REF_document = "4521";
    m.a.applique_zones_fournisseur(true);
    QCOMPARE(m.a.resultat.ligne.REF_document, QStringLiteral("C0451"));
    // Cut by the zone's edge: the number read stays.
    montage n(facture(-3, 0).elements(), c);
    n.a.resultat.ligne.REF_document = "F20240153";
    n.a.applique_zones_fournisseur(true);
    QCOMPARE(n.a.resultat.ligne.REF_document, QStringLiteral("F20240153"));
}

// Dates in a zone read as the searches read them: figures, or a month's
// name or abbreviation.
void tst_zones_fournisseur::date_de_zone_data()
{
    QTest::addColumn<QString>("imprime");
    QTest::addColumn<QString>("date");
    QTest::newRow("chiffres") << "15/03/2024" << "15/03/2024";
    QTest::newRow("points, année courte") << "15.03.24" << "15/03/2024";
    QTest::newRow("sept. abrégé") << "17 sept. 2025" << "17/09/2025";
    QTest::newRow("févr. abrégé") << "3 févr. 2025" << "03/02/2025";
    QTest::newRow("avr. abrégé") << "28 avr. 2025" << "28/04/2025";
    QTest::newRow("déc. abrégé") << "9 déc. 2025" << "09/12/2025";
    QTest::newRow("1er") << "1er juillet 2024" << "01/07/2024";
    QTest::newRow("mois entier") << "17 septembre 2025" << "17/09/2025";
    QTest::newRow("libellé compris") << "Le 28 avr. 2025" << "28/04/2025";
    QTest::newRow("date impossible") << "31/02/2025" << "";
    QTest::newRow("pas de date") << "à réception" << "";
}

void tst_zones_fournisseur::date_de_zone()
{
    QFETCH(QString, imprime);
    QFETCH(QString, date);
    page_texte p;
    p.a(15, 20, "SOCIETE EXEMPLE SARL").a(22, 110, "Date :").a(22, 130, imprime);
    carte_fournisseur c;
    c.Date = {129, 21, 175, 25};
    for (const bool force : {true, false}) {
        montage m(p.elements(), c);
        m.a.applique_zones_fournisseur(force);
        QCOMPARE(m.a.resultat.ligne.Date_document, date);
        // A date the search read stays when the zone reads none; forced, the
        // zone's date replaces another.
        m.a.resultat.ligne.Date_document = "01/01/2025";
        m.a.applique_zones_fournisseur(force);
        QCOMPARE(m.a.resultat.ligne.Date_document,
                 force && !date.isEmpty() ? date : QStringLiteral("01/01/2025"));
    }
}

// Two VAT lines: the zone of the second rate's VAT adds to the first's.
void tst_zones_fournisseur::deuxieme_taux()
{
    page_texte p;
    p.a(15, 20, "EPICERIE FINE").a(200, 120, "Total HT").a(200, 165, "300,00");
    p.a(207, 120, "TVA 5,5 %").a(207, 168, "5,50");
    p.a(214, 120, "TVA 20 %").a(214, 166.5, "40,00");
    p.a(221, 120, "Total TTC").a(221, 165, "345,50");
    carte_fournisseur c;
    c.HT = {160, 199, 180, 203};
    c.TVA = {160, 206, 180, 210};
    c.TVA2 = {160, 213, 180, 217};
    c.TTC = {160, 220, 180, 224};
    {
        // The search read the first rate's VAT only.
        montage m(p.elements(), c);
        m.a.resultat.ligne = totaux(300, 5.5, 345.5);
        m.a.applique_zones_fournisseur(true);
        QCOMPARE(total(m.a.resultat.ligne.Total_TVA), QStringLiteral("45.50"));
        QVERIFY(m.a.jai_affecte_la_tva);
    }
    {
        // Nothing read: the zones give the whole VAT.
        montage m(p.elements(), c);
        m.a.applique_zones_fournisseur(true);
        QCOMPARE(total(m.a.resultat.ligne.Total_HT), QStringLiteral("300.00"));
        QCOMPARE(total(m.a.resultat.ligne.Total_TVA), QStringLiteral("45.50"));
        QCOMPARE(total(m.a.resultat.ligne.Total_TTC), QStringLiteral("345.50"));
    }
    {
        // The whole VAT read: it stays.
        montage m(p.elements(), c);
        m.a.resultat.ligne = totaux(300, 45.5, 345.5);
        m.a.applique_zones_fournisseur(true);
        QCOMPARE(total(m.a.resultat.ligne.Total_TVA), QStringLiteral("45.50"));
    }
}

void tst_zones_fournisseur::affecte_tva_data()
{
    QTest::addColumn<double>("ht");
    QTest::addColumn<double>("ttc");
    QTest::addColumn<double>("tva");
    QTest::addColumn<bool>("zone_tva");
    QTest::addColumn<QString>("scan");
    QTest::addColumn<QString>("attendu");
    const QString sans = "TOTAL HT 100.00 TOTAL TTC";
    QTest::newRow("5.5 %") << 100.0 << 105.50 << 0.0 << false << sans << "5.50";
    QTest::newRow("20 %") << 100.0 << 120.0 << 0.0 << false << sans << "20.00";
    QTest::newRow("2.1 %") << 100.0 << 102.10 << 0.0 << false << sans << "2.10";
    QTest::newRow("19.6 %") << 250.0 << 299.0 << 0.0 << false << sans << "49.00";
    QTest::newRow("avoir 20 %") << -100.0 << -120.0 << 0.0 << false << sans << "-20.00";
    QTest::newRow("150: plus de 34 %") << 100.0 << 150.0 << 0.0 << false << "TOTAL 50.00" << "0.00";
    QTest::newRow("113 sans 13.00") << 100.0 << 113.0 << 0.0 << false << "HT 100.00 TTC 113.00" << "0.00";
    QTest::newRow("113 avec 13.00") << 100.0 << 113.0 << 0.0 << false << "HT 100.00 TVA 13.00 TTC 113.00"
                                    << "13.00";
    QTest::newRow("113 avec 13.0 seul") << 100.0 << 113.0 << 0.0 << false << "TVA 13.0 EUR" << "13.00";
    QTest::newRow("113 avec 13 collé à un chiffre") << 100.0 << 113.0 << 0.0 << false << "N 213.00" << "0.00";
    QTest::newRow("113 avec 13.00 entre blancs") << 100.0 << 113.0 << 0.0 << false << "100.00 13.00 113.00"
                                                 << "13.00";
    QTest::newRow("TVA plausible gardée") << 100.0 << 120.0 << 33.99 << false << sans << "33.99";
    QTest::newRow("TVA à 34 % remplacée si imprimée")
        << 100.0 << 120.0 << 34.0 << false << "TVA 20.00" << "20.00";
    QTest::newRow("TVA à 34 % gardée sinon") << 100.0 << 120.0 << 34.0 << false << sans << "34.00";
    QTest::newRow("zone TVA 0: pas de taux, différence imprimée")
        << 100.0 << 105.50 << 0.0 << true << "TVA 5.50" << "5.50";
    QTest::newRow("zone TVA 0: pas de taux, rien d'imprimé") << 100.0 << 105.50 << 0.0 << true << sans << "0.00";
    QTest::newRow("zone TVA gardée") << 100.0 << 120.0 << 19.0 << true << "TVA 20.00" << "19.00";
    QTest::newRow("HT nul") << 0.0 << 120.0 << 0.0 << false << "120.0" << "0.00";
    QTest::newRow("TTC nul") << 100.0 << 0.0 << 0.0 << false << "100.0" << "0.00";
    QTest::newRow("différence à 34 % pile") << 100.0 << 134.0 << 0.0 << false << "34.00" << "34.00";
}

void tst_zones_fournisseur::affecte_tva()
{
    QFETCH(double, ht);
    QFETCH(double, ttc);
    QFETCH(double, tva);
    QFETCH(bool, zone_tva);
    QFETCH(QString, scan);
    QFETCH(QString, attendu);
    valeurs_page l = totaux(ht, tva, ttc);
    ::affecte_tva(l, zone_tva, scan);
    QCOMPARE(total(l.Total_TVA), attendu);
    // A Null VAT is 0.
    valeurs_page n = totaux(ht, 0, ttc);
    n.Total_TVA.reset();
    ::affecte_tva(n, zone_tva, scan);
    if (tva == 0)
        QCOMPARE(n.Total_TVA ? total(n.Total_TVA) : QStringLiteral("0.00"), attendu);
}

void tst_zones_fournisseur::tva_de_la_zone()
{
    // The analyser's VAT assignment reads the flag of its last zone
    // application; a new run starts without it.
    carte_fournisseur c;
    c.TVA = {164, 220, 174, 224};
    montage m(facture().elements(), c);
    // The zone's VAT gives totals that add up.
    m.a.resultat.ligne = totaux(127.5, 0, 153);
    m.a.applique_zones_fournisseur(true);
    QVERIFY(m.a.jai_affecte_la_tva);
    QCOMPARE(total(m.a.resultat.ligne.Total_TVA), QStringLiteral("25.50"));
    m.a.resultat.ligne.Total_TVA = 0.0;
    m.a.affecte_tva();
    QCOMPARE(total(m.a.resultat.ligne.Total_TVA), QStringLiteral("0.00"));
    m.a.analyse_page(false);
    QVERIFY(!m.a.jai_affecte_la_tva);
    m.a.resultat.ligne = totaux(100, 0, 105.5);
    m.a.affecte_tva();
    QCOMPARE(total(m.a.resultat.ligne.Total_TVA), QStringLiteral("5.50"));
}

// A card with a zone template: the page analysis finds the card by the
// SIRET printed on the page and the zones fill the page row.
void tst_zones_fournisseur::analyse_avec_modele()
{
    page_texte p = facture();
    // The field search would read other values: the zones win.
    fournisseurs_memoire f;
    carte_fournisseur c = carte_facture();
    c.Identification = siret;
    f.cartes = {c};
    analyseur_page a;
    a.source_cartes = &f;
    a.page.Resolution_PPP = 300;
    a.page.ligne.REF_document = "ANCIEN";
    a.table_element = p.elements();
    const resultat_page &r = a.analyse_page(true);
    QCOMPARE(r.ligne.REF_fournisseur, siret);
    QCOMPARE(r.ligne.Nom_fournisseur, QStringLiteral("SOCIETE EXEMPLE"));
    // The number zone holds the number the search read, as printed: it stays.
    QCOMPARE(r.ligne.REF_document, QStringLiteral("F2024-0153"));
    QCOMPARE(r.ligne.Date_document, QStringLiteral("15/03/2024"));
    QCOMPARE(total(r.ligne.Total_HT), QStringLiteral("115.00"));
    QCOMPARE(total(r.ligne.Total_accessoire1), QStringLiteral("12.50"));
    QCOMPARE(total(r.ligne.Total_TVA), QStringLiteral("25.50"));
    QCOMPARE(total(r.ligne.Total_TTC), QStringLiteral("153.00"));
    QCOMPARE(erreur_tva(r.ligne), QString());
    QCOMPARE(courante_id(f), siret);

    // Without the card, the field search's values stand.
    analyseur_page b;
    b.page.Resolution_PPP = 300;
    b.table_element = p.elements();
    b.analyse_page(true);
    QCOMPARE(b.resultat.ligne.REF_document, QStringLiteral("F2024-0153"));
    QCOMPARE(total(b.resultat.ligne.Total_accessoire1), QStringLiteral("Null"));
}

void tst_zones_fournisseur::fournisseur_par_mot_cle_de_fiche()
{
    page_texte p;
    p.a(15, 20, "Boulangerie du Coin").a(15, 130, "Ticket 4521");
    p.a(22, 20, "Tél. 01 23 45 67 89");
    p.a(200, 120, "Total TTC").a(200, 165, "12,00");
    fournisseurs_memoire f;
    carte_fournisseur autre;
    autre.Identification = "40483304800022";
    autre.Raison_sociale = "AUTRE";
    autre.CLE_PUBLIC = "PATISSERIE";
    carte_fournisseur boulangerie;
    boulangerie.Identification = "BDC";
    boulangerie.Raison_sociale = "BOULANGERIE DU COIN";
    boulangerie.CL3 = "0123 456 789";
    f.cartes = {autre, boulangerie};
    analyseur_page a;
    a.source_cartes = &f;
    a.page.Resolution_PPP = 300;
    a.table_element = p.elements();
    const resultat_page &r = a.analyse_page(true);
    QVERIFY(a.lsiret == "BDC");
    QCOMPARE(r.ligne.REF_fournisseur, QStringLiteral("BDC"));
    QCOMPARE(r.ligne.Nom_fournisseur, QStringLiteral("BOULANGERIE DU COIN"));
    // By its public keyword, written in capitals.
    boulangerie.CL3.clear();
    boulangerie.CLE_PUBLIC = "BOULANGERIE DU COIN";
    f.cartes = {autre, boulangerie};
    QCOMPARE(a.analyse_page(true).ligne.REF_fournisseur, QStringLiteral("BDC"));
    // In small letters it matches nothing.
    boulangerie.CLE_PUBLIC = "boulangerie du coin";
    f.cartes = {autre, boulangerie};
    QVERIFY(a.analyse_page(true).ligne.REF_fournisseur.isEmpty());
}

QTEST_GUILESS_MAIN(tst_zones_fournisseur)
#include "tst_zones_fournisseur.moc"

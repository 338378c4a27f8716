// The run of the page analysis: what it writes into the page row (access to
// accounting, credit notes, direct-debit notices, the second recognition
// pass, Null totals), what a run without editing leaves alone, bad pages,
// and the sources read from a real dossier file.
#include "analyseur_page.h"
#include "mariadb_test.h"
#include "memtable.h"
#include "page_fixture.h"
#include "sources_sql.h"
#include "Utools_texte.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <stdexcept>

using namespace fixture_page;

// Makes the two structs usable inside a QVariant. addColumn and QFETCH carry every table value
// that way, so the data-driven tests below could not hold rows of these types without it.
Q_DECLARE_METATYPE(valeurs_page)
Q_DECLARE_METATYPE(champs_trouves)

namespace {

// An analyser whose later steps are scripted: the keyword cell, the supplier
// lookups; it records the zone application.
class analyseur_test : public analyseur_page {
public:
    // Text handed back for the keyword "AVOIR" alone. Left empty, it plays a page on which no
    // credit-note cell was found.
    QString cellule_avoir;
    QString fournisseur_par_mot_cle;
    // Supplier cards, id to name. An id without an entry yields an empty name, which stands for a
    // supplier without a card.
    QHash<QString, QString> fiches;
    // Counts the calls of applique_zones_fournisseur, so a test can tell whether the zone step
    // ran, and how often.
    int zones = 0;
    QStringList mots_cherches;

    // Answers from cellule_avoir for the exact word "AVOIR"; other keywords get a cell without
    // text. The fallback keywords can thus be seen in mots_cherches without succeeding by
    // accident. The exclusions and the height limit are ignored here; avoir_sur_la_page runs the
    // real search.
    record_cell cherche_cellule_mot_cle(const QString &mot, const QStringList &exclus, double limite) override
    {
        mots_cherches << mot;
        Q_UNUSED(exclus);
        Q_UNUSED(limite);
        record_cell c;
        if (mot == QLatin1String("AVOIR"))
            c.texte = cellule_avoir;
        return c;
    }
    QString recherche_fournisseur_par_mot_cle(const QString &) override { return fournisseur_par_mot_cle; }
    QString cherche_fournisseur(const QString &id) override { return fiches.value(id); }
    void applique_zones_fournisseur(bool) override { ++zones; }
};

// Builds a row with the three main totals set and the other fields at their defaults. A 0 passed
// here is a stored zero, which total() prints as "0.00", and not a Null.
valeurs_page stockee(double ht, double tva, double ttc)
{
    valeurs_page v;
    v.Total_HT = ht;
    v.Total_TVA = tva;
    v.Total_TTC = ttc;
    return v;
}

// Turns a total into text so that Null and 0.00 compare as different results, and so that 20.5 and
// 20.50 compare equal without a raw comparison of doubles.
QString total(const std::optional<double> &v)
{
    return v ? QString::number(*v, 'f', 2) : QStringLiteral("Null");
}

}  // namespace

// Qt Test runs the private slots in their order of declaration, with initTestCase before them and
// cleanupTestCase after. A slot whose name ends in _data fills the table for the slot of the same
// name, which then runs once per row.
class tst_analyse_page : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void regles_de_page_data();
    void regles_de_page();
    void avoir_data();
    void avoir();
    void erreur_tva_data();
    void erreur_tva();
    void deuxieme_passage_data();
    void deuxieme_passage();
    void page_de_suite_refusee();
    void ligne_deja_en_edition();
    void sans_edition_rien_n_est_ecrit();
    void chaque_analyse_part_de_zero();
    void avoir_dans_l_analyse();
    void avoir_sur_la_page_data();
    void avoir_sur_la_page();
    void avis_de_prelevement();
    void deuxieme_passage_dans_l_analyse();
    void fournisseur();
    void pages_mauvaises_data();
    void pages_mauvaises();
    void sources_d_un_dossier_fichier();
    void sources_d_un_dossier_serveur();
    void source_en_panne();
    void observateur();
    void corrections_d_une_table();

private:
    // One server object for the whole class: initTestCase connects it, the server dossier test
    // takes a new database from it, and cleanupTestCase disconnects it.
    serveur_mariadb serveur_{QStringLiteral("tst_analyse_page")};
};

// Both rules are checked on each row, so a row also proves that the other rule stays quiet. The
// nearly-empty limit lies between 7 and 8 characters with blanks left out: "A B C D E F G" counts
// 7 and is nearly empty, one more letter and it is not.
void tst_analyse_page::regles_de_page_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<bool>("suite");
    QTest::addColumn<bool>("presque_vide");
    QTest::newRow("suite page") << "REPORT SUITE PAGE 2 XXXX" << true << false;
    QTest::newRow("suitepage collé") << "SUITEPAGE XXXXXXX" << true << false;
    // The words of a continuation page are there but the run of X is missing, so the page stays an
    // ordinary one.
    QTest::newRow("suite sans XXXX") << "SUITE PAGE 2 TOTAL" << false << false;
    QTest::newRow("7 caractères") << "A B C D E F G" << false << true;
    QTest::newRow("8 caractères") << "A B C D E F G H" << false << false;
    // Six letters surrounded by signs. Counting every sign that is not a blank would pass the
    // limit of 7, so the expected true shows that such signs are left out of the count.
    QTest::newRow("guillemets et apostrophes") << "\"&'§ ABC'DEF\"" << false << true;
    QTest::newRow("vide") << "" << false << true;
}

void tst_analyse_page::regles_de_page()
{
    QFETCH(QString, texte);
    QFETCH(bool, suite);
    QFETCH(bool, presque_vide);
    QCOMPARE(est_page_de_suite(texte), suite);
    QCOMPARE(est_page_presque_vide(texte), presque_vide);
}

// Cells that hold the word AVOIR but use it as a verb or in another phrase must be refused. Upper
// case, lower case, accents and glued words are mixed so that the comparison cannot depend on the
// exact spelling.
void tst_analyse_page::avoir_data()
{
    QTest::addColumn<QString>("cellule");
    QTest::addColumn<bool>("avoir");
    QTest::newRow("AVOIR N° 12") << "AVOIR N° 12" << true;
    QTest::newRow("minuscules") << "avoir n° 12" << true;
    QTest::newRow("reconnais avoir") << "RECONNAIS AVOIR" << false;
    QTest::newRow("reconnait avoir collé") << "Reconnaitavoir" << false;
    QTest::newRow("déclare avoir") << "DÉCLARE AVOIR" << false;
    QTest::newRow("donné avoir") << "Donné avoir" << false;
    // The letters ET are looked for inside words too: they sit in NET here and in RETOUR in the
    // next row, and either is enough to refuse the cell.
    QTest::newRow("avoir net à payer (ET)") << "AVOIR NET A PAYER" << false;
    QTest::newRow("retour avoir (ET)") << "RETOUR AVOIR" << false;
    QTest::newRow("facture") << "FACTURE N° 12" << false;
    QTest::newRow("vide") << "" << false;
}

void tst_analyse_page::avoir()
{
    QFETCH(QString, cellule);
    QFETCH(bool, avoir);
    QCOMPARE(est_texte_avoir(cellule), avoir);
}

// "#" marks a row whose totals are in error, an empty text a row that is accepted.
void tst_analyse_page::erreur_tva_data()
{
    QTest::addColumn<valeurs_page>("ligne");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("juste") << stockee(100, 20, 120) << "";
    // There is no tolerance of a cent: 100 + 20 = 120 against 120.01 is already an error.
    QTest::newRow("un centime d'écart") << stockee(100, 20, 120.01) << "#";
    QTest::newRow("TTC nul") << stockee(100, 20, 0) << "#";
    // 0 + 20 = 20 adds up, yet the row is in error, since a zero HT is refused for itself.
    QTest::newRow("HT nul") << stockee(0, 20, 20) << "#";
    QTest::newRow("avoir négatif") << stockee(-100, -20, -120) << "";
    // Zero totals would give "#", as in the rows above. The NO EXP option, and further down the
    // refusal in accounting, each lift the check on their own.
    valeurs_page hors = stockee(0, 0, 0);
    hors.option1 = "NO EXP";
    QTest::newRow("NO EXP") << hors << "";
    valeurs_page refuse = stockee(0, 0, 0);
    refuse.autorise_compta = "N";
    QTest::newRow("refusée en compta") << refuse << "";
    // The accessory amounts belong to the sum: 80 + 10 + 10 = 100 before tax, 16 + 4 = 20 of tax,
    // 120 in total. With the main totals alone, 80 + 16 = 96 would not match 120.
    valeurs_page acc = stockee(80, 16, 120);
    acc.Total_accessoire1 = 10;
    acc.Total_accessoire2 = 10;
    acc.Total_accessoire3 = 4;
    QTest::newRow("HT 2, HT exo et TVA 2") << acc << "";
    QTest::newRow("Null partout") << valeurs_page() << "#";
}

void tst_analyse_page::erreur_tva()
{
    QFETCH(valeurs_page, ligne);
    QFETCH(QString, attendu);
    // The leading :: is needed because the slot of the same name hides the free function inside
    // this class.
    QCOMPARE(::erreur_tva(ligne), attendu);
}

// The rules may change both of their arguments, so each row gives the stored line and the new
// fields before the call, then the same two after it. The fields are listed as supplier, number,
// date, HT, TVA, TTC.
void tst_analyse_page::deuxieme_passage_data()
{
    QTest::addColumn<valeurs_page>("ligne");
    QTest::addColumn<champs_trouves>("champs");
    QTest::addColumn<valeurs_page>("ligne_apres");
    QTest::addColumn<champs_trouves>("champs_apres");
    const valeurs_page juste = stockee(100, 20, 120);
    {
        // The new totals add up with the same HT: they replace the stored ones.
        valeurs_page apres = stockee(100, 20.5, 120.5);
        // 100 + 20.5 = 120.5 adds up and the HT equals the stored 100, so the stored row takes
        // 20.50 and 120.50 and the fields stay as they were read.
        QTest::newRow("nouveaux totaux justes, même HT")
            << juste << champs_trouves{"", "", "", 100, 20.5, 120.5} << apres
            << champs_trouves{"", "", "", 100, 20.5, 120.5};
    }
    // 100 + 25 = 125 and not 130: the new totals are dropped and the fields go back to the stored
    // 100, 20 and 120.
    QTest::newRow("nouveaux totaux faux: les stockés gagnent")
        << juste << champs_trouves{"", "", "", 100, 25, 130} << juste << champs_trouves{"", "", "", 100, 20, 120};
    // 90 + 18 = 108 is right in itself, but the stored totals also add up and have another HT, so
    // the first pass wins.
    QTest::newRow("autre HT: les stockés gagnent")
        << juste << champs_trouves{"", "", "", 90, 18, 108} << juste << champs_trouves{"", "", "", 100, 20, 120};
    // The sum 100 + 0 = 100 is right and the HT is the same. The missing TVA alone makes the
    // stored totals win.
    QTest::newRow("sans TVA: les stockés gagnent")
        << juste << champs_trouves{"", "", "", 100, 0, 100} << juste << champs_trouves{"", "", "", 100, 20, 120};
    {
        // 100 + 20 is not 150, so the stored totals cannot overrule the new ones. The fields keep
        // 90, 18 and 108, while the stored row itself is left unchanged by the rules.
        const valeurs_page fausse = stockee(100, 20, 150);
        QTest::newRow("stockés faux: les nouveaux restent")
            << fausse << champs_trouves{"", "", "", 90, 18, 108} << fausse
            << champs_trouves{"", "", "", 90, 18, 108};
    }
    {
        valeurs_page l = juste;
        l.REF_document = "F2024-0153";
        l.Date_document = "15/03/2024";
        l.REF_fournisseur = "73282932000074";
        // Each field is decided on its own. "153" is shorter than the stored "F2024-0153", the
        // year 2019 lies outside the 2024 period and the supplier is empty, so all three come from
        // the stored row.
        QTest::newRow("numéro plus long, date hors période, fournisseur vide")
            << l << champs_trouves{"", "153", "15/03/2019", 100, 20, 120} << l
            << champs_trouves{"73282932000074", "F2024-0153", "15/03/2024", 100, 20, 120};
        // "F2024-0153-B" is longer than the stored number and 16/03/2024 lies in the period, so
        // both stay. The new supplier stays too, because the stored one has no name.
        QTest::newRow("numéro plus court gardé, date dans la période gardée")
            << l << champs_trouves{"40483304800022", "F2024-0153-B", "16/03/2024", 100, 20, 120} << l
            << champs_trouves{"40483304800022", "F2024-0153-B", "16/03/2024", 100, 20, 120};
        // The same stored row with a supplier name: the stored supplier now wins even over a
        // supplier that was just read.
        valeurs_page nomme = l;
        nomme.Nom_fournisseur = "EXEMPLE";
        QTest::newRow("fournisseur stocké avec son nom")
            << nomme << champs_trouves{"40483304800022", "", "", 100, 20, 120} << nomme
            << champs_trouves{"73282932000074", "F2024-0153", "15/03/2024", 100, 20, 120};
    }
    {
        // A stored date outside the period does not replace a new one inside it, but it still
        // comes back when no new date was read, as the next row shows.
        valeurs_page l = juste;
        l.Date_document = "15/03/2019";
        QTest::newRow("date stockée hors période: la nouvelle reste")
            << l << champs_trouves{"", "", "16/03/2024", 100, 20, 120} << l
            << champs_trouves{"", "", "16/03/2024", 100, 20, 120};
        QTest::newRow("pas de nouvelle date: la stockée")
            << l << champs_trouves{"", "", "", 100, 20, 120} << l
            << champs_trouves{"", "", "15/03/2019", 100, 20, 120};
    }
}

void tst_analyse_page::deuxieme_passage()
{
    QFETCH(valeurs_page, ligne);
    QFETCH(champs_trouves, champs);
    QFETCH(valeurs_page, ligne_apres);
    QFETCH(champs_trouves, champs_apres);
    // The period is the year 2024, which is what puts the 2019 dates of the table out of range.
    // The call changes ligne and champs in place, and the comparisons below read them afterwards.
    regles_deuxieme_passage(ligne, champs, "01/01/2024", "31/12/2024");
    QCOMPARE(total(ligne.Total_HT), total(ligne_apres.Total_HT));
    QCOMPARE(total(ligne.Total_TVA), total(ligne_apres.Total_TVA));
    QCOMPARE(total(ligne.Total_TTC), total(ligne_apres.Total_TTC));
    QCOMPARE(ligne.REF_document, ligne_apres.REF_document);
    QCOMPARE(ligne.Date_document, ligne_apres.Date_document);
    QCOMPARE(champs.lsiret, champs_apres.lsiret);
    QCOMPARE(champs.lfacture, champs_apres.lfacture);
    QCOMPARE(champs.ldate, champs_apres.ldate);
    QCOMPARE(champs.lht, champs_apres.lht);
    QCOMPARE(champs.ltva, champs_apres.ltva);
    QCOMPARE(champs.lttc, champs_apres.lttc);
}

void tst_analyse_page::page_de_suite_refusee()
{
    page_texte t;
    // The arguments are the height y, then x, then the text. The three lines together give the
    // page text its SUITE PAGE and its run of X, although no single line holds both.
    t.a(20, 20, "Facture 12").a(40, 20, "Suite page 2").a(60, 20, "XXXXXXXXXX");
    analyseur_test a;
    a.table_element = t.elements();
    const resultat_page &r = a.analyse_page(true);
    QVERIFY(r.ecrit);
    QVERIFY(r.edition_ouverte);
    QCOMPARE(r.ligne.autorise_compta, QStringLiteral("N"));
    // Totals of 0 are Null; nothing found, nothing written.
    QCOMPARE(total(r.ligne.Total_HT), QStringLiteral("Null"));
    QCOMPARE(total(r.ligne.Total_TTC), QStringLiteral("Null"));
    QCOMPARE(total(r.ligne.Total_TVA), QStringLiteral("Null"));
    QVERIFY(r.ligne.Date_document.isEmpty());
    QVERIFY(r.ligne.REF_fournisseur.isEmpty());

    // A page of 7 significant characters.
    page_texte v;
    // Seven letters remain once the blanks, the apostrophe and the double quote are left out.
    v.a(20, 20, "ab cd 'e\"fg");
    analyseur_test b;
    b.table_element = v.elements();
    QCOMPARE(b.analyse_page(true).ligne.autorise_compta, QStringLiteral("N"));
    // And one of 8 stays allowed.
    page_texte w;
    w.a(20, 20, "abcd efgh");
    analyseur_test c;
    c.table_element = w.elements();
    QCOMPARE(c.analyse_page(true).ligne.autorise_compta, QStringLiteral("O"));
}

void tst_analyse_page::ligne_deja_en_edition()
{
    analyseur_test a;
    // The row is already being edited before the run starts, so the analysis writes its values
    // into it without opening an edit of its own.
    a.page.etat = etat_ligne_page::edition;
    a.page.ligne = stockee(10, 2, 12);
    a.fiches.insert("X", "NOM");
    const resultat_page &r = a.analyse_page(true);
    QVERIFY(r.ecrit);
    QVERIFY(!r.edition_ouverte);
    // Neither the page rules nor the Null rule run: the owner of the edit saves.
    QCOMPARE(r.ligne.autorise_compta, QStringLiteral("O"));
    // The stored 10, 2 and 12 give way to the zeros of an empty page and stay zeros. When the
    // analysis opens the edit itself, as in page_de_suite_refusee, the same zeros become Null.
    QCOMPARE(total(r.ligne.Total_HT), QStringLiteral("0.00"));
    QCOMPARE(total(r.ligne.Total_TTC), QStringLiteral("0.00"));
    QCOMPARE(a.zones, 0);
    // A row being inserted counts as open in the same way as a row being edited.
    a.page.etat = etat_ligne_page::insertion;
    QVERIFY(!a.analyse_page(true).edition_ouverte);
}

void tst_analyse_page::sans_edition_rien_n_est_ecrit()
{
    page_texte t;
    // This text and the scripted credit-note cell would both change the row in a run with editing,
    // so the untouched fields below show that neither rule was applied.
    t.a(20, 20, "Suite page XXXX");
    analyseur_test a;
    a.table_element = t.elements();
    a.page.ligne = stockee(10, 2, 12);
    a.page.ligne.REF_document = "A1";
    a.cellule_avoir = "AVOIR N° 1";
    const resultat_page &r = a.analyse_page(false);
    QVERIFY(!r.ecrit);
    QVERIFY(!r.edition_ouverte);
    QCOMPARE(r.ligne.autorise_compta, QStringLiteral("O"));
    QCOMPARE(total(r.ligne.Total_TTC), QStringLiteral("12.00"));
    QCOMPARE(r.ligne.REF_document, QStringLiteral("A1"));
    // The keyword search is not even started, which is stronger than a search whose result is
    // thrown away.
    QVERIFY(a.mots_cherches.isEmpty());
    QVERIFY(!r.avoir);
    // The rules are reloaded from the page: a run without editing forgets the
    // rules it held.
    regle_page regle;
    // No source is attached, so the reload in a run without editing ends with 0 rules. A run with
    // editing does not reload and keeps the one held rule.
    a.vline = {regle};
    a.nbvline = 1;
    a.analyse_page(false);
    QCOMPARE(a.nbvline, 0);
    a.vline = {regle};
    a.nbvline = 1;
    a.analyse_page(true);
    QCOMPARE(a.nbvline, 1);
}

void tst_analyse_page::chaque_analyse_part_de_zero()
{
    analyseur_test a;
    // Values as a previous page would leave them. Any that survived the run would be written into
    // the row of the next page.
    a.lsiret = "73282932000074";
    a.lsiret2 = "73282932000074";
    a.lfacture = "F12";
    a.ldate = "12/03/2024";
    a.lht = 100;
    a.lttc = 120;
    a.ltva = 20;
    a.analyse_page(true);
    QVERIFY(a.lsiret.isEmpty());
    QVERIFY(a.lsiret2.isEmpty());
    QVERIFY(a.lfacture.isEmpty());
    QVERIFY(a.ldate.isEmpty());
    QCOMPARE(a.lht + a.lttc + a.ltva, 0.0);
    QVERIFY(a.tablecells.size() <= 1);
    QVERIFY(a.tablerow.isEmpty());
    QVERIFY(a.texte_total_du_scan.isEmpty());
    // An empty page falls under the nearly-empty rule, hence the refusal in accounting.
    QCOMPARE(a.resultat.ligne.autorise_compta, QStringLiteral("N"));
}

void tst_analyse_page::avoir_dans_l_analyse()
{
    analyseur_test a;
    a.cellule_avoir = "AVOIR N° 12";
    // The second pass is what keeps the stored totals on an empty page; without it there would be
    // no amounts left to turn negative. 100, 20 and 120 are first taken back, then become -100,
    // -20 and -120.
    a.cest_le_deuxieme_passage = true;
    a.page.ligne = stockee(100, 20, 120);
    const resultat_page &r = a.analyse_page(true);
    QCOMPARE(a.mots_cherches.first(), QStringLiteral("AVOIR"));
    QVERIFY(r.avoir);
    QCOMPARE(r.ligne.option1, QStringLiteral("AV"));
    QCOMPARE(total(r.ligne.Total_HT), QStringLiteral("-100.00"));
    QCOMPARE(total(r.ligne.Total_TVA), QStringLiteral("-20.00"));
    QCOMPARE(total(r.ligne.Total_TTC), QStringLiteral("-120.00"));
    // No cell: both other keywords are tried.
    analyseur_test b;
    b.analyse_page(true);
    // The full list fixes the order of the attempts and their number: the two longer forms are
    // tried after the plain word gave nothing.
    QCOMPARE(b.mots_cherches, (QStringList{"AVOIR", "AVOIR N°", "AVOIR N"}));
    QVERIFY(!b.resultat.avoir);
    QVERIFY(b.resultat.ligne.option1.isEmpty());
    // A cell holding ET is no credit note.
    analyseur_test c;
    c.cellule_avoir = "AVOIR NET A PAYER";
    QVERIFY(!c.analyse_page(true).avoir);
}

// The height limit for the keyword lies between 125 mm, accepted, and 140 mm, refused. The last
// four rows sit at 15 mm, so it is their text and not their place that refuses them.
void tst_analyse_page::avoir_sur_la_page_data()
{
    QTest::addColumn<double>("y");
    QTest::addColumn<QString>("cellule");
    QTest::addColumn<bool>("avoir");
    QTest::newRow("AVOIR N° en haut") << 15.0 << "AVOIR N° 3021" << true;
    QTest::newRow("facture d'avoir") << 15.0 << "FACTURE D'AVOIR N° 7" << true;
    QTest::newRow("avoir à 125 mm") << 125.0 << "Avoir n° 3021" << true;
    QTest::newRow("avoir à 140 mm") << 140.0 << "AVOIR N° 3021" << false;
    QTest::newRow("reconnais avoir") << 15.0 << "Je reconnais avoir reçu" << false;
    QTest::newRow("avoir net à payer") << 15.0 << "AVOIR NET A PAYER" << false;
    QTest::newRow("merci") << 15.0 << "MERCI DE VOTRE AVOIR" << false;
    // AVOIR inside a longer word is not the keyword.
    QTest::newRow("pavoir") << 15.0 << "PAVOIR 3021" << false;
}

// The credit-note keyword cell read on the page itself.
void tst_analyse_page::avoir_sur_la_page()
{
    QFETCH(double, y);
    QFETCH(QString, cellule);
    QFETCH(bool, avoir);
    page_texte p;
    // At 15 mm the tested cell shares its line with the company name, 100 mm further right. The
    // two must stay separate cells, as the comparison of the found cell at the end requires.
    p.a(15, 20, "SOCIETE EXEMPLE SARL").a(y, 120, cellule);
    p.a(60, 20, "Désignation").a(60, 120, "Quantité").a(60, 160, "Montant");
    p.a(70, 20, "Retour marchandise").a(70, 120, "1").a(70, 160, "100,00");
    p.a(200, 120, "Total HT").a(200, 165, "100,00");
    p.a(207, 120, "TVA 20 %").a(207, 165, "20,00");
    p.a(214, 120, "Total TTC").a(214, 165, "120,00");
    // The real analyser, not the scripted one: the keyword search, its exclusions and its height
    // limit all take part.
    analyseur_page a;
    a.page.Resolution_PPP = 300;
    a.table_element = p.elements();
    const resultat_page &r = a.analyse_page(true);
    QCOMPARE(r.avoir, avoir);
    QCOMPARE(r.ligne.option1, avoir ? QStringLiteral("AV") : QString());
    // The page prints positive amounts in every row. A credit note must flip the sign of all three
    // totals together, so that -100 - 20 = -120 still passes the VAT check below.
    const QString signe = avoir ? "-" : "";
    QCOMPARE(total(r.ligne.Total_HT), signe + "100.00");
    QCOMPARE(total(r.ligne.Total_TVA), signe + "20.00");
    QCOMPARE(total(r.ligne.Total_TTC), signe + "120.00");
    QCOMPARE(::erreur_tva(r.ligne), QString());
    // rcell is compared for credit notes alone, where it must hold the cell that decided the case
    // and not a neighbour on the line.
    if (avoir)
        QCOMPARE(sans_accents(a.rcell.texte, true).trimmed(), sans_accents(cellule, true));
}

void tst_analyse_page::avis_de_prelevement()
{
    page_texte t;
    t.a(20, 20, "AVIS DE PRELEVEMENT").a(40, 20, "Echeance 12,00");
    analyseur_test a;
    a.table_element = t.elements();
    // One stored total is non-zero and two are zero, so that a kept value and a zero turned into
    // Null can be told apart in the same run.
    a.page.ligne = stockee(10, 0, 0);
    const resultat_page &r = a.analyse_page(true);
    QVERIFY(r.avis_prelevement);
    QCOMPARE(r.ligne.option1, QStringLiteral("NO EXP"));
    // The stored totals stay; the zeros become Null.
    QCOMPARE(total(r.ligne.Total_HT), QStringLiteral("10.00"));
    QCOMPARE(total(r.ligne.Total_TTC), QStringLiteral("Null"));
    // With the word FACT it is an invoice.
    page_texte f;
    // The first line is unchanged; the invoice word on the second line is enough to lift the
    // notice.
    f.a(20, 20, "AVIS DE PRELEVEMENT").a(40, 20, "Facture 12");
    analyseur_test b;
    b.table_element = f.elements();
    b.page.ligne = stockee(10, 0, 0);
    QVERIFY(!b.analyse_page(true).avis_prelevement);
    QVERIFY(b.resultat.ligne.option1.isEmpty());
}

void tst_analyse_page::deuxieme_passage_dans_l_analyse()
{
    analyseur_test a;
    a.cest_le_deuxieme_passage = true;
    // The rules of the second pass judge dates against this period; the stored 15/03/2024 lies
    // inside it.
    a.per_debut = "01/01/2024";
    a.per_fin = "31/12/2024";
    a.page.ligne = stockee(100, 20, 120);
    a.page.ligne.REF_document = "F2024-0153";
    a.page.ligne.Date_document = "15/03/2024";
    a.page.ligne.REF_fournisseur = "73282932000074";
    // The name matters: with it the stored supplier wins over whatever this pass reads.
    a.page.ligne.Nom_fournisseur = "EXEMPLE";
    const resultat_page &r = a.analyse_page(true);
    // Nothing was read on the empty page: the first pass's values stay.
    QCOMPARE(total(r.ligne.Total_HT), QStringLiteral("100.00"));
    QCOMPARE(total(r.ligne.Total_TTC), QStringLiteral("120.00"));
    QCOMPARE(r.ligne.REF_document, QStringLiteral("F2024-0153"));
    QCOMPARE(r.ligne.Date_document, QStringLiteral("15/03/2024"));
    QCOMPARE(r.ligne.REF_fournisseur, QStringLiteral("73282932000074"));
    QCOMPARE(a.lsiret2, QStringLiteral("73282932000074"));
}

void tst_analyse_page::fournisseur()
{
    analyseur_test a;
    // The keyword lookup yields the id, the card lookup turns the id into a name, and the
    // supplier's zones are applied once a name was found.
    a.fournisseur_par_mot_cle = "40483304800022";
    a.fiches.insert("40483304800022", "SOCIETE B");
    const resultat_page &r = a.analyse_page(true);
    QCOMPARE(r.ligne.REF_fournisseur, QStringLiteral("40483304800022"));
    QCOMPARE(r.ligne.Nom_fournisseur, QStringLiteral("SOCIETE B"));
    QCOMPARE(a.zones, 1);
    QCOMPARE(a.lsiret2, QStringLiteral("40483304800022"));
    // Without a card, no zones.
    analyseur_test b;
    b.fournisseur_par_mot_cle = "40483304800022";
    b.analyse_page(true);
    // The id is written even without a card; the name and the zone step are what depend on the
    // card.
    QCOMPARE(b.resultat.ligne.REF_fournisseur, QStringLiteral("40483304800022"));
    QVERIFY(b.resultat.ligne.Nom_fournisseur.isEmpty());
    QCOMPARE(b.zones, 0);
}

// Damaged or extreme pages, each with the number of rows the analysis must still produce.
void tst_analyse_page::pages_mauvaises_data()
{
    QTest::addColumn<QVector<element_page>>("elements");
    QTest::addColumn<int>("lignes");
    QTest::newRow("aucun caractère") << QVector<element_page>() << 0;
    {
        page_texte t;
        // A step of 0.05 mm keeps 5000 lines on one page: the last one lies at 1 + 4999 × 0.05 =
        // 250.95 mm.
        for (int i = 0; i < 5000; ++i)
            t.a(1 + i * 0.05, 20 + (i % 7) * 20, QStringLiteral("T%1").arg(i), 0.05);
        QTest::newRow("5000 lignes") << t.elements() << 5000;
        // Characters numbered from 40000 on are raw text only.
        page_texte u;
        for (int i = 0; i < 5000; ++i)
            u.a(1 + i * 0.05, 20, QStringLiteral("Ligne %1 TOTAL HT %2,00").arg(i).arg(i), 0.05);
        const QVector<element_page> e = u.elements();
        // Rows are expected for the end-of-line codes (13) numbered below 40000. The 1 added
        // further down is the line that the limit cuts before its end-of-line code.
        int lignes = 0;
        for (const element_page &x : e)
            if (x.ID_nbre < 40000 && x.Item == 13)
                ++lignes;
        QTest::newRow("5000 lignes longues") << e << lignes + 1;
    }
    {
        // The damaged characters all belong to the first line. Two rows are still expected, so a
        // wild position must not split a line or lose one.
        QVector<element_page> e = page_texte().a(20, 20, "Total TTC 12,00").a(30, 20, "TVA 2,00").elements();
        e[0].Xpixel = -5000;
        e[1].Ypixel = -300;
        e[2].Xpixel = 32000;
        e[3].Ypixel = 2000000000;
        e[4].Xdim = -40;
        e[5].Xpixel = std::numeric_limits<int>::min();
        e[6].Xpixel = std::numeric_limits<int>::max();
        // Position and width are both at the largest int, so their sum does not fit in an int.
        // Code that adds them must use a wider type or limit them first, since signed overflow is
        // undefined in C++.
        e[6].Xdim = std::numeric_limits<int>::max();
        QTest::newRow("caractères hors de la page") << e << 2;
    }
    {
        QString longue;
        // One word of 2000 letters without a blank, far above the text lengths that
        // pages_mauvaises allows for cells and rows.
        for (int i = 0; i < 2000; ++i)
            longue += QChar(u'A' + i % 26);
        QTest::newRow("ligne de 2000 caractères") << page_texte().a(20, 1, longue, 2.5, 0.1).elements() << 1;
        QString mots;
        for (int i = 0; i < 400; ++i)
            mots += "TTC ";
        QTest::newRow("ligne de 400 mots") << page_texte().a(20, 1, mots, 2.5, 0.1).elements() << 1;
    }
    QTest::newRow("montants mal formés")
        << page_texte().a(20, 20, "Total TTC").a(20, 120, "1.234.567,89").a(30, 20, "TVA").a(30, 120, "-")
               .a(40, 20, "Remise").a(40, 120, "12,5%").a(50, 20, "Total HT ,,,..").elements()
        << 4;
    QTest::newRow("que des chiffres")
        << page_texte().a(20, 20, "1234567890123456789").a(30, 20, "12 345 678 901 234").elements() << 2;
    {
        QVector<element_page> e;
        // Every fiftieth code is an end of line and the others are blanks. The six line ends must
        // produce no row, as there is nothing visible between them.
        for (int i = 0; i < 300; ++i)
            e << element_page{1, 1, i, 100, 100 + i, 30, 20, i % 50 == 49 ? 13 : 32, 100, 0, 0, 0, 0};
        QTest::newRow("que des blancs") << e << 0;
    }
    {
        QVector<element_page> e = page_texte().a(20, 20, "AB").elements();
        // Codes outside ordinary text, one of them with a second reading, must neither stop the
        // run nor remove the row.
        e[0].Item = 0;
        e[1].Item = 0xFFFF;
        e[1].item2 = 65;
        e[1].Qualite2 = 200;
        QTest::newRow("codes nuls") << e << 1;
    }
}

void tst_analyse_page::pages_mauvaises()
{
    QFETCH(QVector<element_page>, elements);
    QFETCH(int, lignes);
    analyseur_test a;
    a.table_element = elements;
    const resultat_page &r = a.analyse_page(true);
    QVERIFY(r.ecrit);
    QCOMPARE(int(a.tablerow.size()), lignes);
    // The count covers every row of the page, also those beyond the 399 that get a search line.
    QCOMPARE(a.nbre_lignes_recherche, lignes);
    // The first 399 rows have their search line, in row order; the entries
    // after them stay empty however many rows the page has.
    const int listees = qMin(lignes, 399);
    // The search lines are numbered from 1 and the rows from 0, hence the shift by one.
    for (int i = 1; i <= listees; ++i)
        QCOMPARE(a.texte_de_recherche[i].ligne, a.tablerow[i - 1].row);
    for (int i = listees + 1; i <= taille_texte_de_recherche; ++i) {
        QVERIFY(a.texte_de_recherche[i].libelle.isEmpty());
        QCOMPARE(a.texte_de_recherche[i].ligne, 0);
    }
    // Long texts are cut: at most 250 characters in a cell and 255 in a row.
    for (const cellule_page &c : a.tablecells)
        QVERIFY(c.texte.size() <= 250);
    for (const ligne_page &l : a.tablerow)
        QVERIFY(l.texte.size() <= 255);
    // The list shown to the user follows the search lines, so it too stops at 399 entries.
    QCOMPARE(int(a.Memo1.size()), listees);
    // The run can start again on the same page.
    a.analyse_page(false);
    // The rows are rebuilt, not added to the earlier ones; otherwise 5000 rows would become 10000
    // here.
    QCOMPARE(int(a.tablerow.size()), lignes);
}

namespace {

// Runs the statements of a supplied script, its comment lines left out.
QString execute_script(QSqlQuery &q, const QString &chemin)
{
    // An empty return value means success; otherwise the text says which script is absent or what
    // the database answered.
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("script absent : ") + chemin;
    QString texte;
    // Comment lines go before the text is split, so a semicolon inside one cannot cut a statement
    // in two.
    for (const QString &l : QString::fromUtf8(f.readAll()).split('\n'))
        if (!l.trimmed().startsWith("--"))
            texte += l + '\n';
    // The split is a plain one at each semicolon, so the scripts must not hold one inside a quoted
    // text. Blank pieces, such as the one after the last statement, are skipped, and the first
    // failing statement ends the run.
    for (const QString &o : texte.split(';'))
        if (!o.trimmed().isEmpty() && !q.exec(o))
            return q.lastError().text();
    return QString();
}

// The dossier tables made by the supplied scripts of `dossier_scripts`,
// rows written, then read back through the sources and the analyser.
void verifie_sources(const QString &connexion, const QString &dossier_scripts, const QString &script_societe)
{
    {
        // The query lives in this block alone and is gone before the sources read through the same
        // connection.
        QSqlQuery q(QSqlDatabase::database(connexion));
        for (const QString &script : {QStringLiteral("create_batch_numerisation_element.sql.txt"),
                                      QStringLiteral("create_batch_numerisation_page_ligne.sql.txt"), script_societe}) {
            const QString e = execute_script(q, dossier_scripts + script);
            // A failed check returns from this helper but not from the calling test, which still
            // goes on to close and remove its connection.
            QVERIFY2(e.isEmpty(), qPrintable(script + ": " + e));
        }
        // Stored out of order, and on another page with the same numbers.
        for (int n : {3, 0, 2, 1}) {
            QVERIFY(q.prepare("INSERT INTO Batch_numerisation_element (ID_BATCH, ID_PAGE, ID_nbre, Ypixel, Xpixel, "
                              "Ydim, Xdim, Item, Qualite, item2, Qualite2) VALUES (7, 2, ?, 10, ?, 30, 20, ?, 90, 66, 95)"));
            q.addBindValue(n);
            // The position follows the number, so character 2 lies at 100 + 2 × 25 = 150, the
            // value checked after the reading.
            q.addBindValue(100 + n * 25);
            // The cast binds the character code as a number; character 2 is stored as 67, the code
            // of C.
            q.addBindValue(int("ABCD"[n]));
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        }
        // A Z on page 3 under a number that page 2 also uses. It would show up in the text read
        // below if the page were not part of the selection.
        QVERIFY(q.exec("INSERT INTO Batch_numerisation_element (ID_BATCH, ID_PAGE, ID_nbre, Item) VALUES (7, 3, 0, 90)"));
        // Rule 2 is written before rule 1, so the reading has to put them in order. Each column
        // gets its own value, which lets the checks tell the columns apart.
        QVERIFY(q.exec("INSERT INTO Batch_numerisation_page_ligne (ID_BATCH, ID_Page, ID_ligne, X1pixel, X2pixel, "
                       "X1dixmm, X2dixmm, Y1pixel, Y2pixel, Y1dixmm, Y2dixmm) VALUES (7, 2, 2, 1, 2, 3, 4, 5, 6, 7, 8)"));
        QVERIFY(q.exec("INSERT INTO Batch_numerisation_page_ligne (ID_BATCH, ID_Page, ID_ligne, X1pixel, X2pixel, "
                       "X1dixmm, X2dixmm, Y1pixel, Y2pixel, Y1dixmm, Y2dixmm) VALUES (7, 2, 1, 10, 20, 30, 40, 50, 60, 70, 80)"));
        // An UPDATE needs an existing row, so this relies on the company script having inserted
        // one. Without it the SIREN check below would fail.
        QVERIFY(q.exec("UPDATE identification_societe SET SIRET = '73282932000074', SIREN = '732829320', "
                       "PER_DEBUT = '2024-01-01', PER_FIN = '2024-12-31'"));
    }
    pages_sql pages(connexion);
    QVector<element_page> e;
    QVERIFY(pages.elements(7, 2, e));
    QCOMPARE(e.size(), 4);
    QString texte;
    for (const element_page &x : e)
        texte += QChar(x.Item);
    QCOMPARE(texte, QStringLiteral("ABCD"));
    QCOMPARE(e[2].Xpixel, 150);
    QCOMPARE(e[2].ID_nbre, 2);
    QCOMPARE(e[2].ID_BATCH, 7);
    QCOMPARE(e[2].ID_PAGE, 2);
    // The second reading, 66 with a quality of 95, is taken over the C read with 90.
    QCOMPARE(e[2].item_final(), 66);
    QVector<regle_page> r;
    QVERIFY(pages.regles(7, 2, r));
    QCOMPARE(r.size(), 2);
    // The positions in v do not follow the column order of the table: v[0] is X1pixel, v[3] is
    // Y2pixel, v[9] is X1dixmm and v[12] is Y2dixmm.
    QCOMPARE(r[0].v[0], 10);
    QCOMPARE(r[0].v[3], 60);
    QCOMPARE(r[0].v[9], 30);
    QCOMPARE(r[0].v[12], 80);
    // A page without characters is a success with an empty list. The four elements left in e by
    // the earlier call must be cleared.
    QVERIFY(pages.elements(7, 9, e));
    QVERIFY(e.isEmpty());
    societe_sql societe(connexion);
    const societe_analyse soc = societe.societe();
    QCOMPARE(soc.SIREN, QStringLiteral("732829320"));
    // The dates are stored year first and come out as day/month/year, the form that
    // controle_periode is given below.
    QCOMPARE(soc.PER_DEBUT, QStringLiteral("01/01/2024"));
    QCOMPARE(soc.PER_FIN, QStringLiteral("31/12/2024"));
    // The analyser reads them through the sources.
    analyseur_page a;
    // The sources and the page numbers must be set before anything is reloaded, since the reload
    // uses both.
    a.source = &pages;
    a.source_dossier = &societe;
    a.page.ID_BATCH = 7;
    a.page.Page_BATCH = 2;
    QVERIFY(a.recharge_elements());
    a.charge_societe();
    QCOMPARE(a.siren_societe, QStringLiteral("732829320"));
    QVERIFY(a.controle_periode("15/03/2024"));
    QVERIFY(!a.controle_periode("15/03/2025"));
    QCOMPARE(a.table_element.size(), 4);
    a.analyse_page(false);
    // The run without editing loads the rules from the source by itself; no call of
    // recharge_regles is needed. The second entry is rule 2, whose X1pixel is 1.
    QCOMPARE(a.nbvline, 2);
    QCOMPARE(a.vline[1].v[0], 1);
}

}  // namespace

void tst_analyse_page::initTestCase()
{
    serveur_.connecte();
}

void tst_analyse_page::cleanupTestCase()
{
    serveur_.deconnecte();
}

void tst_analyse_page::sources_d_un_dossier_fichier()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // The handle stays in this block because Qt requires that no QSqlDatabase object of a
        // connection is left when removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "sources");
        db.setDatabaseName(dir.filePath("dossier.db"));
        QVERIFY(db.open());
    }
    verifie_sources("sources", QStringLiteral(TALVANE_SOURCE_DIR "/SQL_sqlite/"),
                    "create_identification_societe.sql.txt");
    // Closed before it is removed, and both before the temporary folder deletes itself with the
    // file at the end of the test.
    QSqlDatabase::database("sources").close();
    QSqlDatabase::removeDatabase("sources");
    // A connection that is gone: the read fails and says why.
    pages_sql perdue("absente");
    QVector<element_page> e;
    QString erreur;
    QVERIFY(!perdue.elements(1, 1, e, &erreur));
    QVERIFY(!erreur.isEmpty());
}

void tst_analyse_page::sources_d_un_dossier_serveur()
{
    BESOIN_MARIADB(serveur_);
    const QString base = serveur_.nouvelle_base();
    QVERIFY(!base.isEmpty());
    // An empty text means that the connection is open; otherwise it holds the reason. The checks
    // are those of the file dossier, run with the server's own scripts on a new database.
    const QString e = serveur_.ouvre("sources_serveur", base);
    QVERIFY2(e.isEmpty(), qPrintable(e));
    verifie_sources("sources_serveur", QStringLiteral(TALVANE_SOURCE_DIR "/sql/"),
                    "create_identification_societe.sql.txt");
    QSqlDatabase::database("sources_serveur").close();
    QSqlDatabase::removeDatabase("sources_serveur");
}

void tst_analyse_page::source_en_panne()
{
    pages_memoire stock;
    stock.pose_elements(1, 1, page_texte().a(20, 20, "Total TTC 12,00").elements());
    analyseur_page a;
    a.source = &stock;
    a.page.ID_BATCH = 1;
    a.page.Page_BATCH = 1;
    QVERIFY(a.recharge_elements());
    QVERIFY(!a.table_element.isEmpty());
    // From here on the in-memory source refuses every read tried below, as a lost database would.
    stock.en_panne = true;
    QString erreur;
    QVERIFY(!a.recharge_elements(&erreur));
    QVERIFY(!erreur.isEmpty());
    // Nothing of the previous page is left to analyse.
    QVERIFY(a.table_element.isEmpty());
    QVERIFY(!a.recharge_regles(&erreur));
    // A failed reload of the rules leaves none behind, so the rules of an earlier page cannot be
    // applied to this one.
    QCOMPARE(a.nbvline, 0);
    a.analyse_page(false);
    QVERIFY(a.tablerow.isEmpty());
    // No current page: nothing is read, nothing written.
    stock.en_panne = false;
    // Without a current page the reload succeeds with nothing to show, unlike the failure above,
    // and even a run with editing writes nothing.
    a.page.presente = false;
    QVERIFY(a.recharge_elements());
    QVERIFY(a.table_element.isEmpty());
    QVERIFY(!a.analyse_page(true).ecrit);
}

namespace {

// Records the callbacks in one common list, so the tests can check their order across the
// different kinds of call. The texts received are kept apart for comparison with the analyser's
// own.
struct observateur_test : observateur_analyse {
    QStringList evenements;
    QStringList brut;
    QStringList recherche;
    void curseur_attente(bool attente) override { evenements << (attente ? "attente" : "normal"); }
    void texte_brut(const QStringList &l) override
    {
        evenements << "brut";
        brut = l;
    }
    void lignes_recherche(const QStringList &l) override
    {
        evenements << "recherche";
        recherche = l;
    }
    // Only the label is recorded; the value is dropped because the tests here look at the order of
    // events.
    void resultat(const QString &label, const QString &) override { evenements << label; }
};

}  // namespace

void tst_analyse_page::observateur()
{
    observateur_test o;
    analyseur_page a;
    a.observateur = &o;
    a.table_element = page_texte().a(20, 20, "Total TTC 12,00").a(30, 20, "Merci").elements();
    a.analyse_page(false);
    QCOMPARE(o.brut, a.Memobrut);
    QCOMPARE(o.recherche, a.Memo1);
    QCOMPARE(o.recherche.size(), 2);
    // The raw text, the wait cursor around the searches, then the default cursor.
    QCOMPARE(o.evenements.first(), QStringLiteral("brut"));
    QCOMPARE(o.evenements.last(), QStringLiteral("normal"));
    // The wait cursor must be set before the search lines are shown. indexOf gives the first
    // occurrence of each, which is enough for this order.
    QVERIFY(o.evenements.indexOf("attente") < o.evenements.indexOf("recherche"));
    // A body builder that fails leaves the default cursor.
    struct corps_en_echec : analyseur_page {
        // Fails in the middle of the run, while the wait cursor is on, to check that the cursor is
        // restored as the exception passes through.
        void analyse_corps(bool) override { throw std::runtime_error("corps"); }
    } c;
    observateur_test oc;
    c.observateur = &oc;
    QVERIFY_THROWS_EXCEPTION(std::runtime_error, c.analyse_page(false));
    QCOMPARE(oc.evenements.last(), QStringLiteral("normal"));
    // The second switch to the wait cursor shows that the failure struck in the body step, after
    // the searches had used the first.
    QCOMPARE(oc.evenements.count("attente"), 2);
    // The background window builds no body lines.
    struct corps_compte : analyseur_page {
        // Counts the body steps: 0 after the background run, then 1 when the same analyser runs
        // with the option off.
        int n = 0;
        void analyse_corps(bool) override { ++n; }
    } d;
    d.options.fond = true;
    d.analyse_page(false);
    QCOMPARE(d.n, 0);
    d.options.fond = false;
    d.analyse_page(false);
    QCOMPARE(d.n, 1);
    // The background window shows nothing of the searches but its log.
    observateur_test fond;
    analyseur_page b;
    b.options.fond = true;
    b.observateur = &fond;
    // The same characters as in the first run, so the raw text of the background run can be
    // compared with it directly.
    b.table_element = a.table_element;
    b.analyse_page(false);
    QCOMPARE(fond.brut, a.Memobrut);
}

void tst_analyse_page::corrections_d_une_table()
{
    ColonneMem mot, correction, debut;
    mot.nom = "Mot_a_corriger";
    // The three columns carry the names that corrections_table reads. Debut_ligne is a yes/no
    // column and says that the correction applies at the start of a line.
    mot.largeur = 100;
    correction.nom = "Correction";
    correction.largeur = 100;
    debut.nom = "Debut_ligne";
    debut.type = QMetaType::Bool;
    MemTable t({mot, correction, debut});
    QVERIFY(t.open());
    const QList<std::tuple<QString, QString, bool>> lignes{{"Frals", "Frais", false}, {"OLDE ", "SOLDE ", true}};
    // Inside the loop these names are the values of one row and hide the column definitions above.
    // Each row is appended, filled and posted before the next one.
    for (const auto &[mot, correction, debut] : lignes) {
        QVERIFY(t.append());
        t.fieldByName("Mot_a_corriger").set(mot);
        t.fieldByName("Correction").set(correction);
        t.fieldByName("Debut_ligne").set(debut);
        QVERIFY(t.post());
    }
    corrections_table source(&t);
    const QVector<correction_ocr> c = source.corrections();
    QCOMPARE(c.size(), 2);
    QCOMPARE(c[0].Mot_a_corriger, QStringLiteral("Frals"));
    QVERIFY(!c[0].Debut_ligne);
    QCOMPARE(c[1].Correction, QStringLiteral("SOLDE "));
    QVERIFY(c[1].Debut_ligne);
    page_texte p;
    // "OLDE " opens the line and becomes "SOLDE ", "Frals" becomes "Frais", and the search line
    // holds the result in upper case. Applied anywhere in a line, the first correction would also
    // turn a correct "SOLDE " into "SSOLDE ", hence its restriction to the start.
    p.a(20, 20, "OLDE Frals");
    analyseur_page a;
    a.source_filtres = &source;
    a.table_element = p.elements();
    a.analyse_page(false);
    QVERIFY(a.ligne_recherche(1).libelle.contains("SOLDE FRAIS"));
}

// Supplies a main with a QCoreApplication and no graphical interface, so the tests also run on a
// machine without a display.
QTEST_GUILESS_MAIN(tst_analyse_page)
#include "tst_analyse_page.moc"

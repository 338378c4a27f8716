// The invoice body: keyword lists, column names and types, the heading-line
// filter, the repairs of a line; then whole pages drawn as invoices,
// rendered at 300 DPI and read by our engine: the columns found without a
// model, a model taught on one invoice and saved, the next invoice of the
// supplier cut into lines with it; the body limits; bad input (overlapping
// or out-of-grid columns, 300 body lines, a store that fails); the CSV export.
#include "analyseur_page.h"
#include "factures_corps.h"
#include "page_fixture.h"
#include "pages_dorees.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace fixture_page;

namespace {

struct observateur_test : observateur_analyse {
    QStringList messages;
    QStringList erreurs;
    QStringList questions;
    bool reponse = false;
    int attente = 0;
    void message(const QString &t) override { messages << t; }
    void erreur(const QString &t) override { erreurs << t; }
    bool question(const QString &t) override
    {
        questions << t;
        return reponse;
    }
    void curseur_attente(bool a) override { attente += a ? 1 : -1; }
};

// An analyser on in-memory cards, models and lines, with the body feature on.
struct banc {
    pages_memoire pages;
    fournisseurs_memoire cartes;
    annuaire_memoire annuaire;
    modeles_memoire modeles;
    lignes_memoire lignes;
    societe_memoire societe;
    observateur_test vue;
    analyseur_page a;

    banc()
    {
        societe.valeurs.SIREN = QStringLiteral("384729158");
        societe.valeurs.PER_DEBUT = QStringLiteral("01/01/2024");
        societe.valeurs.PER_FIN = QStringLiteral("31/12/2024");
        a.source = &pages;
        a.source_dossier = &societe;
        a.source_cartes = &cartes;
        a.source_repertoire = &annuaire;
        a.source_modeles = &modeles;
        a.source_lignes = &lignes;
        a.observateur = &vue;
        a.options.corps = true;
        a.charge_societe();
        cartes.ajoute(factures_corps::siret_fournisseur, factures_corps::nom_fournisseur);
    }
    // The page rows as the runs with editing left them.
    QHash<int, valeurs_page> rangs;
    // Page `p` of batch 7 with these characters, analysed with editing.
    const resultat_page &analyse(int p, const QVector<element_page> &e, bool edition = true)
    {
        a.page = page_courante();
        a.page.ligne = rangs.value(p);
        a.page.ID_BATCH = 7;
        a.page.Page_BATCH = p;
        a.page.Resolution_PPP = 300;
        a.document_resolution = 0;
        a.table_element = e;
        for (element_page &x : a.table_element) {
            x.ID_BATCH = 7;
            x.ID_PAGE = p;
        }
        const resultat_page &r = a.analyse_page(edition);
        if (edition)
            rangs.insert(p, r.ligne);
        return r;
    }
    QVector<ligne_corps> stockees(int p) const { return lignes.pages.value({7, p}); }
};

// The characters our engine reads on each drawn invoice.
QHash<QString, QVector<element_page>> &lus()
{
    static QHash<QString, QVector<element_page>> l;
    return l;
}

QString resume(const ligne_corps &l)
{
    auto n = [](const std::optional<double> &v) { return v ? QString::number(*v) : QStringLiteral("-"); };
    return QStringLiteral("%1|%2|%3|%4|%5").arg(l.REF, l.LIBELLE, n(l.QTE), n(l.PUNET), n(l.MONTANT));
}

QStringList resumes(const QVector<ligne_corps> &l)
{
    QStringList r;
    for (const ligne_corps &x : l)
        r << resume(x);
    return r;
}

QStringList attendues(const factures_corps::facture &f)
{
    QStringList r;
    for (const factures_corps::ligne &l : f.lignes)
        r << QStringLiteral("%1|%2|%3|%4|%5")
                 .arg(l.reference, l.designation, QString::number(l.qte_lue), QString::number(l.punet_lu),
                      QString::number(l.montant_lu));
    return r;
}

// The model of the supplier as a user names the columns found.
QVector<colonne_corps> modele(const QVector<int> &debuts, const QStringList &noms)
{
    QVector<colonne_corps> m;
    for (int i = 0; i < debuts.size(); ++i) {
        colonne_corps c;
        c.Debut_col = debuts[i];
        analyseur_page::tablecolNom_colValidate(c, noms.value(i));
        m << c;
    }
    return m;
}

// A page of placed text: a heading row, `n` body lines and a total.
QVector<element_page> page_longue(int n, double interligne = 0.9)
{
    page_texte p;
    p.a(8, 20, QStringLiteral("REFERENCE"), 0.8).a(8, 45, QStringLiteral("DESIGNATION"), 0.8)
        .a(8, 110, QStringLiteral("QTE"), 0.8).a(8, 130, QStringLiteral("PU NET"), 0.8)
        .a(8, 160, QStringLiteral("MONTANT"), 0.8);
    double y = 9;
    for (int i = 1; i <= n; ++i) {
        y = 9 + i * interligne;
        p.a(y, 20, QStringLiteral("R%1").arg(i, 4, 10, QLatin1Char('0')), 0.8)
            .a(y, 45, QStringLiteral("ARTICLE NUMERO %1").arg(i), 0.8)
            .a(y, 115, QStringLiteral("2"), 0.8)
            .a(y, 135, QStringLiteral("1.50"), 0.8)
            .a(y, 165, QStringLiteral("3.00"), 0.8);
    }
    p.a(y + 2, 130, QStringLiteral("TOTAL HT 900.00"), 0.8);
    return p.elements();
}

}  // namespace

Q_DECLARE_METATYPE(std::optional<double>)

class tst_corps_facture : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();

    void mots_cles_data();
    void mots_cles();
    void types_des_noms_data();
    void types_des_noms();
    void lignes_d_entete_data();
    void lignes_d_entete();
    void reparations_data();
    void reparations();

    void colonnes_sans_modele();
    void modele_appris_puis_applique();
    void chargement_et_reinitialisation();
    void commandes_des_separateurs();
    void limites_manuelles();
    void mode_comptable_seul();

    void colonnes_qui_se_chevauchent();
    void colonnes_hors_grille();
    void corps_de_300_lignes();
    void enregistrements_en_echec();

    void export_csv();

private:
    QTemporaryDir dir_;
};

void tst_corps_facture::initTestCase()
{
    QVERIFY(dir_.isValid());
    pages_dorees::lecteur l;
    QVERIFY2(l.erreur().isEmpty(), qPrintable(l.erreur()));
    for (const factures_corps::facture &f : factures_corps::factures()) {
        const QString pdf = dir_.filePath(f.nom + QStringLiteral(".pdf"));
        QVERIFY(factures_corps::ecrit_pdf(f, pdf));
        QString erreur;
        const QVector<element_page> e = l.lit_pdf(pdf, &erreur);
        QVERIFY2(!e.isEmpty(), qPrintable(f.nom + QStringLiteral(": ") + erreur));
        lus().insert(f.nom, e);
    }
}

// --- Rules ----------------------------------------------------------------------

void tst_corps_facture::mots_cles_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QStringList>("mots");
    QTest::newRow("deux et fin") << "REF;DESIGNATION;" << QStringList{"REF", "DESIGNATION"};
    QTest::newRow("sans fin") << "ref;designation" << QStringList{"REF", "DESIGNATION"};
    QTest::newRow("vide au milieu") << "REF;;QTE" << QStringList{"REF", "", "QTE"};
    QTest::newRow("une lettre") << "REF;X" << QStringList{"REF", "X"};
    QTest::newRow("un seul") << "Qté" << QStringList{"QTÉ"};
    QTest::newRow("rien") << "" << QStringList{};
}

void tst_corps_facture::mots_cles()
{
    QFETCH(QString, texte);
    QFETCH(QStringList, mots);
    QCOMPARE(liste_mots_cles(texte), mots);
    // A card column holds 150 characters: never more keywords than the lists hold.
    QVERIFY(liste_mots_cles(QString(400, u';')).size() <= max_mots_cles_corps);
}

void tst_corps_facture::types_des_noms_data()
{
    QTest::addColumn<QString>("nom");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("champ");
    QTest::newRow("QTE") << "QTE" << 1 << "QTE";
    QTest::newRow("COL CACHEE") << "COL CACHEE" << 30 << "";
    QTest::newRow("REFERENCE") << "REFERENCE" << 0 << "REF";
    QTest::newRow("TOTALTTC") << "TOTALTTC" << 1 << "";
    QTest::newRow("TOTALHT") << "TOTALHT" << 1 << "MONTANT";
    QTest::newRow("PUNETHT") << "PUNETHT" << 1 << "PUNET";
    QTest::newRow("PUBRUTHT") << "PUBRUTHT" << 1 << "PU";
    QTest::newRow("DESIGNATION") << "DESIGNATION" << 0 << "LIBELLE";
    QTest::newRow("TVA") << "TVA" << 0 << "CODE_TVA";
    QTest::newRow("CODEBAR") << "CODEBAR" << 0 << "CODEBAR";
    QTest::newRow("A COMPLETER") << "COL A COMPLETER MANUELLEMENT" << 0 << "";
}

void tst_corps_facture::types_des_noms()
{
    QFETCH(QString, nom);
    QFETCH(int, type);
    QFETCH(QString, champ);
    QCOMPARE(type_nom_colonne(nom), type);
    QCOMPARE(champ_de_colonne(QString(nom).remove(u' ')), champ);
    QVERIFY(noms_colonnes_menu().contains(nom));
}

void tst_corps_facture::lignes_d_entete_data()
{
    QTest::addColumn<QString>("ligne");
    QTest::addColumn<bool>("gardee");
    QTest::newRow("entête") << "REF\tDESIGNATION\tQTE\tPU\tMONTANT" << false;
    QTest::newRow("désignation accentuée") << "Désignation\t\tMontant" << false;
    QTest::newRow("code et prix") << "CODE\tARTICLE\tPU HT" << false;
    QTest::newRow("commande") << "Votre commande du 12/03" << false;
    QTest::newRow("article") << "A1001\tVIS INOX 4X40\t12\t0,35\t4,20" << true;
    QTest::newRow("ref sans prix") << "REF 1254\tPLAQUE" << true;
}

void tst_corps_facture::lignes_d_entete()
{
    QFETCH(QString, ligne);
    QFETCH(bool, gardee);
    QCOMPARE(nettoiedetailfinal(ligne), gardee);
}

void tst_corps_facture::reparations_data()
{
    using opt = std::optional<double>;
    QTest::addColumn<opt>("qte");
    QTest::addColumn<opt>("pu");
    QTest::addColumn<opt>("punet");
    QTest::addColumn<opt>("montant");
    QTest::addColumn<bool>("gardee");
    QTest::addColumn<opt>("pu_final");
    QTest::addColumn<opt>("punet_final");
    QTest::addColumn<opt>("montant_final");
    QTest::addColumn<opt>("remise");
    QTest::newRow("prix net du montant") << opt(2) << opt() << opt() << opt(10) << true << opt(5) << opt(5) << opt(10)
                                         << opt();
    QTest::newRow("remise") << opt(2) << opt(6.25) << opt(5) << opt(10) << true << opt(6.25) << opt(5) << opt(10)
                            << opt(20);
    QTest::newRow("montant lu trop petit") << opt(3) << opt() << opt(2) << opt(5) << true << opt(2) << opt(2)
                                           << opt(6) << opt();
    QTest::newRow("montant absent") << opt(3) << opt() << opt(2) << opt() << true << opt(2) << opt(2) << opt(6)
                                    << opt();
    QTest::newRow("centimes") << opt(3) << opt() << opt() << opt(10) << true << opt(3.3333) << opt(3.3333)
                              << opt(10) << opt();
    QTest::newRow("montant énorme") << opt(1) << opt() << opt(250000) << opt(250000) << false << opt() << opt()
                                    << opt() << opt();
    QTest::newRow("ni quantité ni prix") << opt() << opt() << opt() << opt(50) << false << opt() << opt() << opt()
                                         << opt();
}

void tst_corps_facture::reparations()
{
    using opt = std::optional<double>;
    QFETCH(opt, qte);
    QFETCH(opt, pu);
    QFETCH(opt, punet);
    QFETCH(opt, montant);
    QFETCH(bool, gardee);
    ligne_corps l;
    l.QTE = qte;
    l.PU = pu;
    l.PUNET = punet;
    l.MONTANT = montant;
    repare_ligne_corps(l);
    QCOMPARE(ligne_corps_gardee(l), gardee);
    if (!gardee)
        return;
    QFETCH(opt, pu_final);
    QFETCH(opt, punet_final);
    QFETCH(opt, montant_final);
    QFETCH(opt, remise);
    QCOMPARE(l.PU, pu_final);
    QCOMPARE(l.PUNET, punet_final);
    QCOMPARE(l.MONTANT, montant_final);
    QCOMPARE(l.TXREMISE.has_value(), remise.has_value());
    if (remise)
        QCOMPARE(*l.TXREMISE, *remise);
}

// --- Whole pages ---------------------------------------------------------------------

// Without a model, the blank lanes between the printed columns give the
// columns; the heading row opens the body and the totals close it.
void tst_corps_facture::colonnes_sans_modele()
{
    const factures_corps::facture f = factures_corps::factures().at(0);
    banc b;
    const resultat_page &r = b.analyse(1, lus().value(f.nom));
    QCOMPARE(r.ligne.REF_fournisseur, factures_corps::siret_fournisseur);
    QCOMPARE(b.a.tablecol.size(), 5);
    const QVector<int> attendus = factures_corps::debuts_modele(f);
    QCOMPARE(b.a.tablecol.first().Debut_col, 0);
    // Each start found lies in the gap before its column: after the end of
    // the column on its left, before the column it opens.
    const double droites[] = {0, f.x_ref + 12, f.x_des + 39, f.x_qte, f.x_pu + 14};
    const double gauches[] = {0, f.x_des, f.x_qte - 3, f.x_pu + 14 - 8, f.x_mt + 20 - 8};
    for (int i = 1; i < 5; ++i) {
        const double debut = b.a.tablecol[i].Debut_col + f.x_ref;
        QVERIFY2(debut >= droites[i] - 1 && debut < gauches[i],
                 qPrintable(QStringLiteral("colonne %1 à %2 mm").arg(i).arg(debut)));
        QVERIFY(b.a.tablecol[i].Nom_col.isEmpty());
    }
    Q_UNUSED(attendus);
    // The body rows are the four article lines, one grid row each; the
    // heading row and the totals are marked around them.
    QCOMPARE(b.a.rowfincorps - b.a.rowdebutcorps + 1, 4);
    QCOMPARE(b.a.lignes_grille_corps, 5);
    QStringList parties;
    for (const ligne_page &l : b.a.tablerow)
        if (!l.partie.isEmpty())
            parties << l.partie;
    QCOMPARE(parties, (QStringList{"Entete", "Corps", "Corps", "Corps", "Corps", "Bas de page"}));
    // The preview holds the texts of the lines, column by column.
    QCOMPARE(b.a.grid2.cellule(1, 1).trimmed(), f.lignes[0].reference);
    QCOMPARE(b.a.grid2.cellule(2, 2).trimmed(), f.lignes[1].designation);
    QCOMPARE(b.a.grid2.cellule(5, 4).trimmed(), f.lignes[3].montant);
    // Unnamed columns fill no field: every line lacks quantity and price.
    QVERIFY(b.stockees(1).isEmpty());
    QCOMPARE(b.lignes.ecritures, 1);
}

// The columns named on the first invoice and saved; the next invoice of the
// supplier is cut with the stored model.
void tst_corps_facture::modele_appris_puis_applique()
{
    const QVector<factures_corps::facture> f = factures_corps::factures();
    banc b;
    b.analyse(1, lus().value(f[0].nom));
    QCOMPARE(b.a.tablecol.size(), 5);
    // The user names the columns from the preview's headings.
    for (int i = 0; i < 5; ++i) {
        b.a.tablecol_courant = i;
        b.a.nomme_colonne(factures_corps::noms_modele[i]);
    }
    QCOMPARE(b.stockees(1).size(), 4);
    QCOMPARE(resumes(b.stockees(1)), attendues(f[0]));
    b.a.editmotsclesdebut = QStringLiteral("REFERENCE;DESIGNATION");
    b.a.cxeditmargegauche = 15;
    b.vue.messages.clear();
    QVERIFY(b.a.mise_a_jour_modele(factures_corps::siret_fournisseur));
    QCOMPARE(b.vue.messages, QStringList{"Mise à jour modèle effectué"});
    QCOMPARE(b.vue.attente, 0);
    QVector<colonne_corps> stockees;
    QVERIFY(b.modeles.colonnes(factures_corps::siret_fournisseur, stockees));
    QCOMPARE(stockees.size(), 5);
    QStringList noms;
    QList<int> types;
    for (const colonne_corps &c : stockees) {
        noms << c.Nom_col;
        types << c.type_col;
    }
    QCOMPARE(noms, factures_corps::noms_modele);
    QCOMPARE(types, (QList<int>{0, 0, 1, 1, 1}));
    QCOMPARE(b.modeles.cartes.value(factures_corps::siret_fournisseur).CLE_ENTETE1, "REFERENCE;DESIGNATION");
    QCOMPARE(b.modeles.cartes.value(factures_corps::siret_fournisseur).marge_gauche, 15);

    // The next invoice, in a new run of the window: the model is loaded
    // from the card.
    banc c;
    c.modeles = b.modeles;
    c.cartes.cartes.first().CLE_ENTETE1 = QStringLiteral("REFERENCE;DESIGNATION");
    c.cartes.cartes.first().marge_gauche = 0;
    c.analyse(2, lus().value(f[1].nom));
    QCOMPARE(c.a.nombre_col, 5);
    QCOMPARE(c.a.editmotsclesdebut, "REFERENCE;DESIGNATION");
    QCOMPARE(c.a.nbdzc, 2);
    const QVector<ligne_corps> l = c.stockees(2);
    // 3 x 2,00 printed 5,00 is stored as 6; the heading line is left out.
    QCOMPARE(resumes(l), attendues(f[1]));
    for (const ligne_corps &x : l) {
        QCOMPARE(x.ID_BATCH, 7);
        QCOMPARE(x.ID_Page, 2);
        QCOMPARE(x.COL[0].trimmed(), x.REF);
        QCOMPARE(x.COL[1].trimmed(), x.LIBELLE);
        QVERIFY(x.COL[5].isEmpty());
    }
    // Lines numbered by their preview row, placed at their printed height
    // (baselines 109, 116 and 123 mm).
    QCOMPARE((QList<int>{l[0].ID_ligne, l[1].ID_ligne, l[2].ID_ligne}), (QList<int>{1, 2, 3}));
    for (int i = 0; i < l.size(); ++i) {
        QVERIFY(l[i].Ypixel.has_value());
        const double mm = *l[i].Ypixel / (300 / 25.4);
        QVERIFY2(std::fabs(mm - (109 + 7 * i - 2)) < 2.5, qPrintable(QString::number(mm)));
    }
    // An analysis without writing rebuilds the grids and stores nothing.
    const int ecritures = c.lignes.ecritures;
    c.analyse(2, lus().value(f[1].nom), false);
    QCOMPARE(c.lignes.ecritures, ecritures);
    QCOMPARE(c.a.grid2.cellule(1, 0), "REFERENCE");
}

// Loading a card without stored columns, a card that does not exist, and
// the reset.
void tst_corps_facture::chargement_et_reinitialisation()
{
    banc b;
    b.a.init_modele();
    QCOMPARE(b.a.nom_col[1], "Col 01");
    QCOMPARE(b.a.nom_col[30], "Col 30");
    b.a.tablecol = modele({0, 20}, {"REFERENCE", "QTE"});
    b.a.charge_modele(QStringLiteral("99999999999999"));
    // No card: the model stays reset and the table as it was.
    QCOMPARE(b.a.nombre_col, 0);
    QCOMPARE(b.a.tablecol.size(), 2);
    QVERIFY(!b.a.maj_tablecol);
    b.a.charge_modele(factures_corps::siret_fournisseur);
    QCOMPARE(b.a.nombre_col, 0);
    QVERIFY(b.a.tablecol.isEmpty());
    // A stored row without a name takes its Col nn name and keeps one row
    // from the end out of the table.
    b.modeles.lignes = {{factures_corps::siret_fournisseur, {0, "REFERENCE", 0}},
                        {factures_corps::siret_fournisseur, {20, "", 0}},
                        {factures_corps::siret_fournisseur, {60, "QTE", 1}},
                        {factures_corps::siret_fournisseur, {80, "TXREM", 20}}};
    b.a.charge_modele(factures_corps::siret_fournisseur);
    QCOMPARE(b.a.nombre_col, 3);
    QCOMPARE(b.a.col_remise, 4);
    QVERIFY(b.a.maj_tablecol);
    QCOMPARE(b.a.tablecol.size(), 3);
    QCOMPARE(b.a.tablecol[1].Nom_col, "Col 02");
    QCOMPARE(b.a.tablecol[2].type_col, 1);
    // 17 named records: the first 15 are saved; unnamed ones count.
    b.a.tablecol.clear();
    for (int i = 0; i < 17; ++i)
        b.a.tablecol << colonne_corps{i * 10, i == 3 ? QString() : QStringLiteral("C%1").arg(i), 0};
    QVERIFY(b.a.mise_a_jour_modele(factures_corps::siret_fournisseur));
    QVector<colonne_corps> s;
    b.modeles.colonnes(factures_corps::siret_fournisseur, s);
    QCOMPARE(s.size(), 14);
    QCOMPARE(s.last().Nom_col, "C14");
    // An unknown emitter is refused with its message and nothing is saved.
    b.vue.messages.clear();
    QVERIFY(!b.a.mise_a_jour_modele(QStringLiteral("12345678900000")));
    QCOMPARE(b.vue.messages, QStringList{"Ref emetteur doc non trouvée"});
}

// The separator commands of the character grid on the first invoice.
void tst_corps_facture::commandes_des_separateurs()
{
    const factures_corps::facture f = factures_corps::factures().at(0);
    banc b;
    b.analyse(1, lus().value(f.nom), false);
    QCOMPARE(b.a.tablecol.size(), 5);
    const int designation = b.a.tablecol[1].Debut_col;
    QCOMPARE(b.a.controle_col(designation), 8888);
    QCOMPARE(b.a.controle_col(designation + 1), designation);
    // Moving the first column is refused.
    b.a.la_colonne_de_parametrage = 5;
    b.a.optionmenuparam = 2;
    QVERIFY(!b.a.gere_separation_col());
    QCOMPARE(b.vue.messages, QStringList{"Première colonne non déplacable"});
    // A separator over the designations asks first; No changes nothing.
    const int dans_le_texte = int(std::lround(f.x_des - f.x_ref + 3));
    QCOMPARE(b.a.controle_col(dans_le_texte), 9999);
    b.a.la_colonne_de_parametrage = dans_le_texte;
    b.a.optionmenuparam = 1;
    QVERIFY(!b.a.gere_separation_col());
    QCOMPARE(b.vue.questions.size(), 1);
    QVERIFY(b.vue.questions.first().startsWith("Attention emplacement non vide"));
    QCOMPARE(b.a.tablecol.size(), 5);
    // Yes adds it and opens the name menu on it.
    b.vue.reponse = true;
    QVERIFY(b.a.gere_separation_col());
    QCOMPARE(b.a.tablecol.size(), 6);
    QCOMPARE(b.a.tablecol[b.a.tablecol_courant].Debut_col, dans_le_texte);
    b.a.nomme_colonne(QStringLiteral("UNITE"));
    QCOMPARE(b.a.tablecol[2].Nom_col, "UNITE");
    // Delete it again, on its separator, after the question.
    b.a.optionmenuparam = 4;
    QVERIFY(!b.a.gere_separation_col());
    QCOMPARE(b.a.tablecol.size(), 5);
    // Moving the right separator of a column.
    b.a.la_colonne_de_parametrage = designation - 2;
    b.a.optionmenuparam = 3;
    b.a.gere_separation_col();
    QCOMPARE(b.a.tablecol[1].Debut_col, designation - 2);
    // Rename: the column that holds x.
    b.a.la_colonne_de_parametrage = designation + 10;
    b.a.optionmenuparam = 5;
    QVERIFY(b.a.gere_separation_col());
    QCOMPARE(b.a.tablecol_courant, 1);
    // On an empty model, a first separator brings the margin column with it.
    banc c;
    c.analyse(1, lus().value(f.nom), false);
    c.a.tablecol.clear();
    c.a.la_colonne_de_parametrage = designation;
    c.a.optionmenuparam = 1;
    c.vue.reponse = true;
    QVERIFY(c.a.gere_separation_col());
    QCOMPARE(c.a.tablecol.size(), 2);
    QCOMPARE(c.a.tablecol[0].Debut_col, 0);
    QCOMPARE(c.a.tablecol_courant, 1);
}

// The manual limits and the keywords of the model decide the body.
void tst_corps_facture::limites_manuelles()
{
    const factures_corps::facture f = factures_corps::factures().at(0);
    banc b;
    // The page analysed again (its parts as the classification marks them)
    // with the model of the supplier, then the body with the manual limits.
    auto recalcule = [&](int haut, int bas) {
        b.analyse(1, lus().value(f.nom), false);
        b.a.tablecol = modele(factures_corps::debuts_modele(f), factures_corps::noms_modele);
        b.a.cxeditcorpsdebut = haut;
        b.a.cxeditcorpsfin = bas;
        b.a.recalcul_corps();
    };
    // Top at 110 mm: the first article line (its top near 107 mm) is out.
    recalcule(110, 0);
    QCOMPARE(b.stockees(1).size(), 3);
    QCOMPARE(b.stockees(1).first().REF, "B2040");
    // Bottom at 118 mm: the body ends before the first row below it.
    recalcule(0, 118);
    QCOMPARE(resumes(b.stockees(1)), attendues(f).mid(0, 2));
    // The parts of the rows as limits: the rows the classification marked.
    recalcule(0, 0);
    QCOMPARE(resumes(b.stockees(1)), attendues(f));
    // The limits from the parts keep the same four lines.
    b.a.limites_depuis_parties();
    QVERIFY2(b.a.cxeditcorpsdebut > 100 && b.a.cxeditcorpsdebut < 110, qPrintable(QString::number(b.a.cxeditcorpsdebut)));
    QVERIFY2(b.a.cxeditcorpsfin > 125 && b.a.cxeditcorpsfin < 135, qPrintable(QString::number(b.a.cxeditcorpsfin)));
    QCOMPARE(resumes(b.stockees(1)), attendues(f));
    // Without parts, the start keywords of the model open the body on the
    // row after the one that holds them all.
    b.analyse(1, lus().value(f.nom), false);
    b.a.tablecol = modele(factures_corps::debuts_modele(f), factures_corps::noms_modele);
    for (ligne_page &l : b.a.tablerow)
        l.partie.clear();
    b.a.editmotsclesdebut = QStringLiteral("reference;designation;");
    b.a.editmotsclesfin = QStringLiteral("TOTAL HT");
    b.a.mots_cles_depuis_editeurs();
    QCOMPARE(b.a.nbdzc, 2);
    QCOMPARE(b.a.nbfzc, 1);
    QCOMPARE(resumes(b.stockees(1)), attendues(f));
    // A footer row above the body start leaves an empty body.
    b.analyse(1, lus().value(f.nom), false);
    b.a.tablecol = modele(factures_corps::debuts_modele(f), factures_corps::noms_modele);
    for (ligne_page &l : b.a.tablerow)
        l.partie = l.row == b.a.tablerow.first().row + 1 ? QStringLiteral("Bas de page") : QString();
    b.a.tablerow.last().partie = QStringLiteral("Corps");
    b.a.recalcul_corps();
    QVERIFY(b.stockees(1).isEmpty());
}

// In the accounting-only mode nothing of the body is loaded, built or stored.
void tst_corps_facture::mode_comptable_seul()
{
    const factures_corps::facture f = factures_corps::factures().at(1);
    banc b;
    b.modeles.lignes = {{factures_corps::siret_fournisseur, {0, "REFERENCE", 0}}};
    b.a.options.corps = false;
    b.analyse(2, lus().value(f.nom));
    QCOMPARE(b.a.nombre_col, 0);
    QVERIFY(b.a.tablecol.isEmpty());
    QCOMPARE(b.lignes.ecritures, 0);
    QCOMPARE(b.a.grid2.cellule(1, 1), QString());
    b.a.recalcul_corps();
    QCOMPARE(b.lignes.ecritures, 0);
}

// --- Bad input -------------------------------------------------------------------------

// Two separators at one place and a model stored out of order: the model is
// read in start order, the empty column between the two takes nothing and
// the lines are still cut and repaired.
void tst_corps_facture::colonnes_qui_se_chevauchent()
{
    const factures_corps::facture f = factures_corps::factures().at(1);
    const QVector<int> d = factures_corps::debuts_modele(f);
    banc b;
    for (const colonne_corps &c : modele({d[3], d[0], d[1], d[2], d[2], d[4]},
                                         {"PUNETHT", "REFERENCE", "DESIGNATION", "UNITE", "QTE", "TOTALHT"}))
        b.modeles.lignes << modeles_memoire::entree{factures_corps::siret_fournisseur, c};
    b.analyse(2, lus().value(f.nom));
    QCOMPARE(b.a.nombre_col, 6);
    QList<int> debuts;
    for (const colonne_corps &c : b.a.tablecol)
        debuts << c.Debut_col;
    QVERIFY(std::is_sorted(debuts.cbegin(), debuts.cend()));
    const QVector<ligne_corps> l = b.stockees(2);
    QCOMPARE(l.size(), 3);
    for (const ligne_corps &x : l) {
        QVERIFY(x.REF.startsWith(u'E') || x.REF.startsWith(u'F') || x.REF.startsWith(u'G'));
        QVERIFY(x.MONTANT.has_value());
    }
}

// Columns past the grid's last column and more than 17 columns: nothing is
// read or written outside the grids, at most 17 columns are stored.
void tst_corps_facture::colonnes_hors_grille()
{
    const factures_corps::facture f = factures_corps::factures().at(1);
    banc b;
    QVector<int> d;
    QStringList noms;
    for (int i = 0; i < 22; ++i) {
        d << (i == 0 ? 0 : 8 * i);
        noms << (i == 0 ? QStringLiteral("REFERENCE") : i == 20 ? QStringLiteral("QTE") : QString());
    }
    d << 298 << 299 << 305 << 650;
    noms << "PUNETHT" << "TOTALHT" << "TVA" << "CODEBAR";
    for (const colonne_corps &c : modele(d, noms))
        b.modeles.lignes << modeles_memoire::entree{factures_corps::siret_fournisseur, c};
    b.analyse(2, lus().value(f.nom));
    QCOMPARE(b.a.grid1.cellule(305, 1), QString());
    QCOMPARE(b.a.controle_col(650), -1);
    b.a.remplie_col(700);
    QCOMPARE(b.a.grid1.cellule(700, 1), QString());
    QVERIFY(b.a.colonnes_grille_apercu <= 99);
    for (const ligne_corps &l : b.stockees(2))
        QCOMPARE(int(l.COL.size()), 17);
    // The lanes of a page without model stop at the grid's edge.
    banc c;
    c.a.tablecol.clear();
    c.analyse(2, lus().value(f.nom));
    for (const colonne_corps &x : c.a.tablecol)
        QVERIFY(x.Debut_col < colonnes_grid1);
}

// A body of 300 lines: the first 299 are placed and stored, the rest not.
void tst_corps_facture::corps_de_300_lignes()
{
    banc b;
    QVector<colonne_corps> m = modele({0, 20, 80, 105, 135}, {"REFERENCE", "DESIGNATION", "QTE", "PUNETHT",
                                                              "TOTALHT"});
    b.cartes.ajoute(QStringLiteral("55203253400646"), QStringLiteral("LONGUE LISTE"));
    for (const colonne_corps &c : m)
        b.modeles.lignes << modeles_memoire::entree{QStringLiteral("55203253400646"), c};
    b.a.charge_modele(QStringLiteral("55203253400646"));
    b.analyse(1, page_longue(300), false);
    // The run reloads no model without a supplier: set the model and recalculate.
    b.a.tablecol = m;
    b.a.recalcul_corps();
    QCOMPARE(b.a.rowfincorps - b.a.rowdebutcorps + 1, 300);
    const QVector<ligne_corps> l = b.stockees(1);
    QCOMPARE(l.size(), 299);
    QCOMPARE(l.last().ID_ligne, 299);
    QCOMPARE(l.last().REF, "R0299");
    QCOMPARE(l.last().MONTANT, std::optional<double>(3));
}

// A store that fails: the model save says so and changes nothing; lines
// that cannot be written leave the page's former lines and an error line.
void tst_corps_facture::enregistrements_en_echec()
{
    const factures_corps::facture f = factures_corps::factures().at(1);
    banc b;
    for (const colonne_corps &c : modele(factures_corps::debuts_modele(f), factures_corps::noms_modele))
        b.modeles.lignes << modeles_memoire::entree{factures_corps::siret_fournisseur, c};
    b.analyse(2, lus().value(f.nom));
    const QVector<ligne_corps> avant = b.stockees(2);
    QCOMPARE(avant.size(), 3);
    b.lignes.en_panne = true;
    b.a.cxeditcorpsdebut = 112;
    b.a.recalcul_corps();
    QCOMPARE(b.stockees(2), avant);
    QCOMPARE(b.vue.erreurs.size(), 1);
    QVERIFY(b.vue.erreurs.first().startsWith("Lignes du corps non enregistrées, batch numéro 7 page 2"));
    b.modeles.en_panne = true;
    const auto lignes_modele = b.modeles.lignes;
    b.vue.messages.clear();
    QVERIFY(!b.a.mise_a_jour_modele(factures_corps::siret_fournisseur));
    QCOMPARE(b.vue.messages.size(), 1);
    QVERIFY(b.vue.messages.first().startsWith("Mise à jour modèle impossible"));
    QCOMPARE(b.modeles.lignes.size(), lignes_modele.size());
    QCOMPARE(b.vue.attente, 0);
}

// --- Export ------------------------------------------------------------------------------

void tst_corps_facture::export_csv()
{
    QCOMPARE(nom_export_corps(12, 3), "BATCH00001200003CORPS FACTURES.CSV");
    QCOMPARE(nom_export_corps(1234567, 123456), "BATCH12345612345CORPS FACTURES.CSV");
    ligne_export_corps a;
    a.ID_BATCH = 12;
    a.ID_Page = 1;
    a.ID_ligne = 1;
    a.REF_FOURNISSEUR = factures_corps::siret_fournisseur;
    a.REF_PIECE = QStringLiteral("FA24168");
    a.DATE_PIECE = QDate(2024, 3, 26);
    a.LIBELLE = QStringLiteral("VIS; INOX 50% REMISE\r\nLOT");
    a.QTE = 3;
    a.PUNET = 2.125;
    a.MONTANT = 6.38;
    ligne_export_corps b;
    b.ID_BATCH = 12;
    b.ID_Page = 3;
    b.ID_ligne = 2;
    b.REF = QStringLiteral("E5120");
    const QByteArray csv = csv_export_corps({a, b});
    const QList<QByteArray> lignes = csv.split('\n');
    QCOMPARE(lignes.size(), 4);
    QVERIFY(lignes.last().isEmpty());
    for (int i = 0; i < 3; ++i)
        QVERIFY2(lignes[i].endsWith(";\r"), lignes[i].constData());
    QCOMPARE(lignes[0], QByteArray("ID_BATCH;ID_Page;ID_ligne;REF_FOURNISSEUR;REF_PIECE;DATE_PIECE;REF;CODEBAR;LIBELLE;"
                                   "QTE;PUNET;MONTANT;CODE_TVA;TAUX_TVA;\r"));
    QCOMPARE(QString::fromUtf8(lignes[1]),
             "12;1;1;73282932000074;FA24168;26/03/2024;;;VIS  INOX 50%% REMISE%c%nLOT;3;2.125;6.38;;;\r");
    QCOMPARE(lignes[2], QByteArray("12;3;2;;;;E5120;;;;;;;;\r"));
    // Every line has its 14 fields whatever the texts held.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(lignes[i].count(';'), 14);
    // UTF-8 without a byte-order mark.
    ligne_export_corps c = b;
    c.LIBELLE = QStringLiteral("ÉCROU À OREILLES");
    const QByteArray u = csv_export_corps({c});
    QVERIFY(!u.startsWith("\xEF\xBB\xBF"));
    QVERIFY(u.contains(QStringLiteral("ÉCROU À OREILLES").toUtf8()));
}

QTEST_MAIN(tst_corps_facture)
#include "tst_corps_facture.moc"

// The jobs of the accounting review window on real dossier files and on a
// MariaDB server dossier: the card lookups, the account assignment with its
// duplicate marks, the customer allocation of sales pages; what a cancelled
// or failing run leaves behind (nothing), and what no run ever empties.
#include "Udatamodule1.h"
#include "affectation_comptable.h"
#include "dossier_pages.h"
#include "fiches_tiers.h"
#include "formprogress.h"
#include "pages_dorees.h"
#include "societe_compta.h"
#include "ventilation_ventes.h"

#include <QApplication>
#include <QSqlQuery>
#include <QTest>

using namespace pages_test;

namespace {

// Two establishments of one company: both SIRETs start with the SIREN 404483109 and pass the Luhn
// check. siret_b belongs to another company, whose SIREN is 512345679. The lookup tests rely on
// these keys being valid, so a digit cannot be changed freely.
const QString siren_a = QStringLiteral("404483109");
const QString siret_a1 = QStringLiteral("40448310900017");
const QString siret_a2 = QStringLiteral("40448310900025");
const QString siret_b = QStringLiteral("51234567900017");

// The jobs under test take this connection name and not the Dossier object, so the dossier has to
// be open before they are called.
const QString connexion() { return TDataModule1::UNconnection_dossier; }

// A card with every column the review reads.
struct carte {
    // CLE_PUBLIC and CL3 can be matched by a page's identifier; CLE_PUBLIC and CLE_PRIVE are also
    // looked for in the page's text.
    QString Identification, Raison_sociale, CLE_PUBLIC, CLE_PRIVE, CL3;
    // Where these land on a page: NUM_ACC1 in CPTE_HT, NUM_ACC2 in CPTE_AC1, NUM_ACC3 in CPTE_AC2
    // and NUM_TIERS in CPTE_TTC.
    QString NUM_ACC1, NUM_ACC2, NUM_ACC3, NUM_TIERS;
    // Takes the place of NUM_ACC1 once the page's net total is above ACC1_seuil_immo; the pair
    // below does the same from a higher threshold.
    QString ACC1_immo;
    double ACC1_seuil_immo = 0;
    QString ACC1_immo2;
    double ACC1_seuil_immo2 = 0;
};

QString ajoute_carte(Dossier& d, const carte& c)
{
    // The thirteen values are bound by position, so the column list and the value list must keep
    // the same order. Binding also lets names with quotes and backslashes reach the table as they
    // are.
    return d.execute(QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale, CLE_PUBLIC, "
                                    "CLE_PRIVE, CL3, NUM_ACC1, NUM_ACC2, NUM_ACC3, NUM_TIERS, ACC1_immo, "
                                    "ACC1_seuil_immo, ACC1_immo2, ACC1_seuil_immo2) "
                                    "values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                     {c.Identification, c.Raison_sociale, c.CLE_PUBLIC, c.CLE_PRIVE, c.CL3, c.NUM_ACC1, c.NUM_ACC2,
                      c.NUM_ACC3, c.NUM_TIERS, c.ACC1_immo, c.ACC1_seuil_immo, c.ACC1_immo2, c.ACC1_seuil_immo2});
}

// The usual supplier card of these tests. It has all four accounts but no keyword, so by default
// it is found through its SIRET alone; a test that needs a keyword, another key or thresholds
// changes its own copy.
carte carte_a()
{
    carte c;
    c.Identification = siret_a1;
    c.Raison_sociale = QStringLiteral("PAPETERIE ALPHA");
    c.NUM_ACC1 = QStringLiteral("606400");
    c.NUM_ACC2 = QStringLiteral("606300");
    c.NUM_ACC3 = QStringLiteral("606100");
    c.NUM_TIERS = QStringLiteral("FALPHA");
    return c;
}

// The characters the recognition stores for a rendered invoice, as
// (Item, item2) pairs in reading order; empty with `erreur` set when the
// page could not be drawn or read.
QList<QPair<int, int>> caracteres_facture(const QString& nom, QString* erreur)
{
    // The folder goes away when the function returns, so the PDF must be drawn and fully read
    // before then.
    QTemporaryDir dir;
    const QString pdf = dir.filePath(nom + QStringLiteral(".pdf"));
    if (!pages_dorees::ecrit_pdf(nom, pdf)) {
        *erreur = QStringLiteral("page non dessinée : ") + nom;
        return {};
    }
    pages_dorees::lecteur l;
    // A reader that could not start is reported here, before it is given a page, so the caller's
    // failure message names the real cause.
    if (!l.erreur().isEmpty()) {
        *erreur = l.erreur();
        return {};
    }
    QList<QPair<int, int>> r;
    for (const element_page& e : l.lit_pdf(pdf, erreur))
        r << qMakePair(e.Item, e.item2);
    return r;
}

// Every page of the dossier in key order, as the grid would list them.
QVector<cle_page> toutes(Dossier& d)
{
    // The order matters to the callers: of several identical invoices, the one listed first is the
    // original and the later ones get the duplicate mark.
    QVector<cle_page> r;
    QSqlQuery q(d.db());
    q.exec(QStringLiteral("select ID_BATCH, Page_BATCH from Batch_numerisation_page order by ID_BATCH, Page_BATCH"));
    while (q.next())
        r << cle_page{q.value(0).toInt(), q.value(1).toInt()};
    return r;
}

// The accounting columns of a page, in one text.
QString comptes(Dossier& d, int b, int p)
{
    // The order of the columns fixes how every expected text reads: identifier, name, third-party
    // account, net account, then the two extra accounts. Two bars with nothing between them mean
    // an empty column.
    QStringList r;
    for (const char* c : {"REF_fournisseur", "Nom_fournisseur", "CPTE_TTC", "CPTE_HT", "CPTE_AC1", "CPTE_AC2"})
        r << d.valeur(b, p, QString::fromLatin1(c));
    return r.join(QLatin1Char('|'));
}

societe_compta societe_test()
{
    // The name differs from the chart account CDUPSA, "DUPONT SA", only by its case. The
    // allocation has to see through that, or the company would become its own customer.
    societe_compta s;
    s.SIRET = siret_societe;
    s.RAISON_SOC = QStringLiteral("Dupont SA");
    return s;
}

// The rows of every case (name, text, expected) on both dossier kinds, the
// kind first in the name and in the row.
void lignes_des_deux_genres(const QList<std::tuple<const char*, QString, QString>>& cas)
{
    // The calling slot must declare its columns in this order: kind, text, expected. All three are
    // QString, so Qt Test's type check would not notice two of them swapped.
    for (const char* g : {"fichier", "serveur"})
        for (const auto& [nom, texte, attendu] : cas)
            QTest::newRow(qPrintable(QStringLiteral("%1 %2").arg(QLatin1String(g), QLatin1String(nom))))
                << QString::fromLatin1(g) << texte << attendu;
}

} // namespace

// Opens the dossier of the row's kind: a file, or a new database of the test
// server.
#define OUVRE(d)                                          \
    do {                                                  \
        QFETCH(QString, genre);                           \
        const bool sur_serveur_ = genre == "serveur";     \
        if (sur_serveur_)                                 \
            BESOIN_MARIADB(serveur);                      \
        OK((d).ouvre(sur_serveur_ ? &serveur : nullptr)); \
    } while (0)

// Each test builds its own dossier, adds the cards, chart accounts and pages it needs, runs a job
// through the connection name and reads the stored columns back. Slots ending in _data supply the
// rows, mostly each case once on a file and once on the server, and OUVRE opens the kind a row
// asks for. Tests that call ouvre() without a server run on a file only. Comparing d.pages()
// before and after a run is how a test shows that nothing was written.
class TstRevueAffectation : public banc_pages
{
    Q_OBJECT

public:
    TstRevueAffectation() : banc_pages(QStringLiteral("tst_revue_affectation")) {}

private:
    // Both dossier kinds for a test without other data.
    static void deux_genres()
    {
        // The column has to be called genre, because OUVRE fetches it by that name.
        QTest::addColumn<QString>("genre");
        QTest::newRow("fichier") << QStringLiteral("fichier");
        QTest::newRow("serveur") << QStringLiteral("serveur");
    }

private Q_SLOTS:
    // ---- card lookups -----------------------------------------------------------

    void chaine_de_recherche_data()
    {
        QTest::addColumn<QString>("genre");
        QTest::addColumn<QString>("identifiant");
        QTest::addColumn<QString>("attendu");  // Identification of the card found, empty: none
        // The cards in play are keyed siren_a and siret_b. 40448310900025 matches neither, but its
        // first nine digits are siren_a. 40448310900018 starts with the same nine digits, yet its
        // Luhn sum is 51 instead of 50 for the key ending in 17, so the SIREN is not tried. In the
        // other direction, the SIREN 512345679 finds the card whose SIRET begins with it.
        const QList<std::tuple<const char*, QString, QString>> cas = {
            {"identifiant exact", siret_b, siret_b},
            {"SIRET valide, carte au SIREN", siret_a2, siren_a},
            {"SIRET à clé fausse: pas de SIREN", QStringLiteral("40448310900018"), QString()},
            {"SIREN valide, carte au SIRET", QStringLiteral("512345679"), siret_b},
            {"mot clé public égal", QStringLiteral("ALPHA-PAP"), siren_a},
            {"CL3 égal", QStringLiteral("0102030405"), siret_b},
            {"casse différente", QStringLiteral("alpha-pap"), QString()},
            {"identifiant vide", QString(), QString()},
        };
        lignes_des_deux_genres(cas);
    }

    void chaine_de_recherche()
    {
        QFETCH(QString, identifiant);
        QFETCH(QString, attendu);
        Dossier d;
        OUVRE(d);
        carte a = carte_a();
        // Keyed by the SIREN here, so that a SIRET of either establishment has to be shortened
        // before it can find the card.
        a.Identification = siren_a;
        a.CLE_PUBLIC = QStringLiteral("ALPHA-PAP");
        OK(ajoute_carte(d, a));
        carte b;
        b.Identification = siret_b;
        b.Raison_sociale = QStringLiteral("BETA");
        b.CL3 = QStringLiteral("0102030405");
        b.NUM_TIERS = QStringLiteral("FBETA");
        OK(ajoute_carte(d, b));

        fiches_tiers f(connexion());
        QCOMPARE(f.trouve_fiche_tiers(identifiant), !attendu.isEmpty());
        // A failed search leaves no current card, which reads as an empty Identification.
        QCOMPARE(f.identification_courante(), attendu);
        if (attendu == siren_a) {
            QCOMPARE(f.tampon().tampnom, QStringLiteral("PAPETERIE ALPHA"));
            QCOMPARE(f.tampon().tampcpte_ht, QStringLiteral("606400"));
            QCOMPARE(f.tampon().tampcpte_tiers, QStringLiteral("FALPHA"));
            QCOMPARE(f.tampon().tampref, QString());  // set only by the text search
        }
        QCOMPARE(f.nom_fiche_tiers(identifiant),
                 attendu.isEmpty() ? QString() : attendu == siren_a ? QStringLiteral("PAPETERIE ALPHA") : "BETA");
        // An identifier that finds no card is not looked for in the text.
        OK(d.page(1, 1, {}, "FACTURE PAPETERIE ALPHA ALPHA-PAP"));
        // The page's text holds the keyword ALPHA-PAP, so the empty identifier succeeds through
        // the text. The identifier "alpha-pap" meets the same text and still fails: an unknown
        // identifier blocks the text search, a blank one starts it.
        QCOMPARE(f.recherche_fournisseur(identifiant, 1, 1), !attendu.isEmpty() || identifiant.isEmpty());
    }

    // A SIREN shared by two establishments gives the first card in
    // Identification order.
    void siren_deux_etablissements()
    {
        Dossier d;
        OK(d.ouvre());
        carte c2 = carte_a();
        c2.Identification = siret_a2;
        c2.Raison_sociale = QStringLiteral("ALPHA LYON");
        // The second establishment goes in first, so a lookup that followed insertion order would
        // return siret_a2 and fail.
        OK(ajoute_carte(d, c2));
        OK(ajoute_carte(d, carte_a()));
        fiches_tiers f(connexion());
        QVERIFY(f.trouve_fiche_tiers(siren_a));
        QCOMPARE(f.identification_courante(), siret_a1);
    }

    void recherche_dans_le_texte_data()
    {
        QTest::addColumn<QString>("genre");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("attendu");
        // Blanks are dropped on both sides: "SARL  DU PONT" on the page and "SARL DUPONT" on the
        // card both become SARLDUPONT. In the SIRET case the letters O and L are read as 0 and 1,
        // which turns 4O448310900OL7 into 40448310900017.
        const QList<std::tuple<const char*, QString, QString>> cas = {
            {"mot clé avec blancs", QStringLiteral("FACTURE\rSARL  DU PONT\r12 RUE"), siret_b},
            {"mot clé en minuscules jamais trouvé", QStringLiteral("FACTURE\rGAMMA ET CIE\r"), QString()},
            {"SIRET lu avec O et L", QStringLiteral("SIRET 4O448310900OL7\r"), siret_a1},
            {"rien", QStringLiteral("FACTURE 12\r"), QString()},
            {"page sans caractères", QString(), QString()},
        };
        lignes_des_deux_genres(cas);
    }

    void recherche_dans_le_texte()
    {
        QFETCH(QString, texte);
        QFETCH(QString, attendu);
        Dossier d;
        OUVRE(d);
        OK(ajoute_carte(d, carte_a()));
        carte b;
        b.Identification = siret_b;
        b.Raison_sociale = QStringLiteral("DU PONT");
        b.CLE_PRIVE = QStringLiteral("SARL DUPONT");
        OK(ajoute_carte(d, b));
        carte g;
        g.Identification = QStringLiteral("GAMMA01");
        g.Raison_sociale = QStringLiteral("GAMMA");
        // The keyword is compared as stored, so lower case does not match the capitals of the
        // page. The page also contains this card's name, GAMMA, and the expected empty result
        // shows that the name alone is not enough.
        g.CLE_PUBLIC = QStringLiteral("gamma et cie");
        OK(ajoute_carte(d, g));
        OK(d.page(1, 1, {}, texte));
        fiches_tiers f(connexion());
        // An identifier made of blanks counts as no identifier, so the search goes on to the text
        // of page 1/1.
        QCOMPARE(f.recherche_fournisseur(QStringLiteral("  "), 1, 1), !attendu.isEmpty());
        QCOMPARE(f.tampon().tampref, attendu);
    }

    // ---- account assignment -----------------------------------------------------

    void affectation_depuis_la_fiche_data() { deux_genres(); }

    void affectation_depuis_la_fiche()
    {
        Dossier d;
        OUVRE(d);
        OK(ajoute_carte(d, carte_a()));
        carte b;
        b.Identification = siret_b;
        b.Raison_sociale = QStringLiteral("DU PONT");
        // Stored without a blank while the pages print "SARL DUPONT". The card has no second or
        // third account, so the pages tied to it keep CPTE_AC1 and CPTE_AC2 empty.
        b.CLE_PUBLIC = QStringLiteral("SARLDUPONT");
        b.NUM_ACC1 = QStringLiteral("607000");
        b.NUM_TIERS = QStringLiteral("CDUPONT");
        OK(ajoute_carte(d, b));
        // An identifier and no accounts: the plain case, where everything comes from the card.
        OK(d.page(1, 1, cols({{"REF_fournisseur", siret_a1}}), ""));
        OK(d.page(1, 2, cols({{"Nom_fournisseur", ""}}), "FACTURE\rSARL DUPONT\r"));  // found by its text
        // No card answers to this identifier. Its C account also makes it the one page counted as
        // a customer page in the first run.
        OK(d.page(1, 3, cols({{"REF_fournisseur", "99999999999999"}, {"CPTE_TTC", "C0001"}}), ""));
        OK(d.page(1, 4, cols({{"REF_fournisseur", "   "}}), "SARL DUPONT"));  // a blank identifier

        // The plan says what changes and writes nothing.
        const QStringList stockees = d.pages();
        const plan_affectation plan = calcule_affectation(connexion(), affectation_normale, toutes(d));
        QCOMPARE(d.pages(), stockees);
        // Pages 1, 2 and 4 change. Page 3 has no card and gets no entry, and page 2 comes second
        // in the plan as it does in the list.
        QCOMPARE(plan.modifications.size(), 3);
        QCOMPARE(plan.modifications.at(1).ID_BATCH, 1);
        QCOMPARE(plan.modifications.at(1).Page_BATCH, 2);
        // Only the columns the card can fill are listed; the two extra accounts it lacks are
        // absent rather than set to empty.
        QCOMPARE(plan.modifications.at(1).colonnes,
                 (QVariantMap{{"REF_fournisseur", siret_b}, {"Nom_fournisseur", "DU PONT"}, {"CPTE_TTC", "CDUPONT"},
                              {"CPTE_HT", "607000"}}));

        const resultat_affectation r = affectation_comptable(connexion(), affectation_normale, toutes(d));
        QCOMPARE(r.erreur, QString());
        QVERIFY(!r.annule);
        QCOMPARE(comptes(d, 1, 1), siret_a1 + "|PAPETERIE ALPHA|FALPHA|606400|606300|606100");
        QCOMPARE(comptes(d, 1, 2), siret_b + "|DU PONT|CDUPONT|607000||");
        // No card: the page keeps what it holds.
        QCOMPARE(comptes(d, 1, 3), QStringLiteral("99999999999999|INCONNU|C0001|||"));
        QCOMPARE(comptes(d, 1, 4), siret_b + "|DU PONT|CDUPONT|607000||");
        QCOMPARE(r.nbclient, 1);  // counted on the accounts read before the run
        QCOMPARE(r.pages_modifiees, 3);

        // A second run finds everything in place and writes nothing.
        const QStringList avant = d.pages();
        const resultat_affectation r2 = affectation_comptable(connexion(), affectation_normale, toutes(d));
        QCOMPARE(r2.pages_modifiees, 0);
        // CDUPONT, written on pages 2 and 4 by the first run, now counts along with C0001 on page
        // 3; FALPHA on page 1 does not.
        QCOMPARE(r2.nbclient, 3);
        QCOMPARE(d.pages(), avant);
    }

    void modes_et_comptes_saisis_data()
    {
        QTest::addColumn<QString>("genre");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QVariantMap>("page");
        QTest::addColumn<QString>("attendu");
        // With identifier, name and both main accounts present, the normal mode leaves the page
        // alone, even though the card would give other values for all of them except the
        // identifier.
        const QVariantMap complete = cols({{"REF_fournisseur", siret_a1}, {"Nom_fournisseur", "ANCIEN NOM"},
                                           {"CPTE_TTC", "F0LD"}, {"CPTE_HT", "601"}});
        // Differs from sans_saisie only by nbre_erreur_cpta. With 2, the accounts already on the
        // page, 622600 and 622700, win over the card's, and the empty CPTE_AC1 still takes 606300.
        // With 0, the card replaces them.
        const QVariantMap saisie = cols({{"REF_fournisseur", siret_a1}, {"CPTE_HT", "622600"},
                                         {"CPTE_AC2", "622700"}, {"nbre_erreur_cpta", 2}});
        const QVariantMap sans_saisie = cols({{"REF_fournisseur", siret_a1}, {"CPTE_HT", "622600"},
                                              {"CPTE_AC2", "622700"}, {"nbre_erreur_cpta", 0}});
        for (const char* g : {"fichier", "serveur"}) {
            const QString G = QString::fromLatin1(g);
            QTest::newRow(qPrintable(G + " complète, normal: intouchée"))
                << G << affectation_normale << complete << siret_a1 + "|ANCIEN NOM|F0LD|601||";
            QTest::newRow(qPrintable(G + " complète, tout réaffecter"))
                << G << affectation_re_affecte_tout << complete
                << siret_a1 + "|PAPETERIE ALPHA|FALPHA|606400|606300|606100";
            QTest::newRow(qPrintable(G + " comptes saisis gardés"))
                << G << affectation_normale << saisie << siret_a1 + "|PAPETERIE ALPHA|FALPHA|622600|606300|622700";
            QTest::newRow(qPrintable(G + " comptes non saisis: ceux de la fiche"))
                << G << affectation_normale << sans_saisie
                << siret_a1 + "|PAPETERIE ALPHA|FALPHA|606400|606300|606100";
        }
    }

    void modes_et_comptes_saisis()
    {
        QFETCH(int, mode);
        QFETCH(QVariantMap, page);
        QFETCH(QString, attendu);
        Dossier d;
        OUVRE(d);
        OK(ajoute_carte(d, carte_a()));
        OK(d.page(1, 1, page, ""));
        // The error is checked first, so that a failed run is not mistaken for a page deliberately
        // left untouched.
        QCOMPARE(affectation_comptable(connexion(), mode, toutes(d)).erreur, QString());
        QCOMPARE(comptes(d, 1, 1), attendu);
    }

    void seuils_immobilisation_data()
    {
        QTest::addColumn<QString>("genre");
        QTest::addColumn<QVariant>("ht");
        QTest::addColumn<QString>("compte");
        for (const char* g : {"fichier", "serveur"}) {
            // The total is rounded to centimes and must be strictly above the threshold: 500.004
            // becomes 500.00 and keeps 606400, while 500.01 moves to 218300. 2500 is above both
            // thresholds and takes the second account. A NULL total stays on the ordinary account.
            const QString G = QString::fromLatin1(g);
            QTest::newRow(qPrintable(G + " au seuil")) << G << QVariant(500.00) << "606400";
            QTest::newRow(qPrintable(G + " un centime au-dessus")) << G << QVariant(500.01) << "218300";
            QTest::newRow(qPrintable(G + " arrondi au seuil")) << G << QVariant(500.004) << "606400";
            QTest::newRow(qPrintable(G + " second seuil dépassé")) << G << QVariant(2500.0) << "218400";
            QTest::newRow(qPrintable(G + " total nul (NULL)")) << G << QVariant() << "606400";
        }
    }

    void seuils_immobilisation()
    {
        QFETCH(QVariant, ht);
        QFETCH(QString, compte);
        Dossier d;
        OUVRE(d);
        carte c = carte_a();
        c.ACC1_immo = QStringLiteral("218300");
        // The thresholds are in whole currency units, like Total_HT on the page, and the second
        // must be the higher one for the two steps to follow each other.
        c.ACC1_seuil_immo = 500;
        c.ACC1_immo2 = QStringLiteral("218400");
        c.ACC1_seuil_immo2 = 2000;
        OK(ajoute_carte(d, c));
        OK(d.page(1, 1, cols({{"REF_fournisseur", siret_a1}, {"Total_HT", ht}}), ""));
        QCOMPARE(affectation_comptable(connexion(), affectation_normale, toutes(d)).erreur, QString());
        QCOMPARE(d.valeur(1, 1, "CPTE_HT"), compte);
    }

    // ---- duplicates -------------------------------------------------------------

    void doublons_data() { deux_genres(); }

    void doublons()
    {
        Dossier d;
        OUVRE(d);
        OK(ajoute_carte(d, carte_a()));
        // Only the total and the number vary between the pages; supplier, date and third-party
        // account are the same, so a missing mark can come only from one of those two values.
        const auto facture = [](const QVariant& ttc, const QString& numero) {
            return cols({{"REF_fournisseur", siret_a1}, {"REF_document", numero}, {"Date_document", "2026-03-14"},
                         {"CPTE_TTC", "FALPHA"}, {"Total_TTC", ttc}, {"Total_HT", 100.0}});
        };
        OK(d.page(1, 1, facture(120.0, "F123"), ""));
        OK(d.page(1, 2, facture(120.0, "F123"), ""));
        OK(d.page(2, 1, facture(120.001, "F123"), ""));  // the same total once rounded
        OK(d.page(2, 2, facture(99.0, "F123"), ""));      // another total
        OK(d.page(2, 3, facture(0.0, "F123"), ""));       // no total
        OK(d.page(2, 4, facture(QVariant(), "F123"), ""));  // NULL total
        OK(d.page(2, 5, facture(120.0, ""), ""));         // no number

        resultat_affectation r = affectation_comptable(connexion(), affectation_normale, toutes(d));
        QCOMPARE(r.erreur, QString());
        // The original is not counted: only pages 1/2 and 2/1 are duplicates.
        QCOMPARE(r.nbdoublon, 2);
        QCOMPARE(d.valeur(1, 1, "REF_COMPTA"), QStringLiteral("<NULL>"));
        QCOMPARE(d.valeur(1, 2, "REF_COMPTA"), QStringLiteral("Doublon 1/1"));
        // The mark gives batch and page of the original. This third copy refers to 1/1 as well,
        // not to the copy just before it.
        QCOMPARE(d.valeur(2, 1, "REF_COMPTA"), QStringLiteral("Doublon 1/1"));
        for (int p = 2; p <= 5; ++p)
            QCOMPARE(d.valeur(2, p, "REF_COMPTA"), QStringLiteral("<NULL>"));

        // A run over the second page alone keeps its mark while its first
        // page still matches in the dossier.
        r = affectation_comptable(connexion(), affectation_normale, {{1, 2}});
        QCOMPARE(d.valeur(1, 2, "REF_COMPTA"), QStringLiteral("Doublon 1/1"));

        // The first page changes its number: the marks are computed afresh.
        OK(d.execute("update Batch_numerisation_page set REF_document = 'F124' where ID_BATCH = 1 and Page_BATCH = 1"));
        r = affectation_comptable(connexion(), affectation_normale, {{1, 2}});
        // A mark that is taken away leaves an empty text, whereas a page that was never marked
        // keeps NULL. The checks below depend on that difference.
        QCOMPARE(d.valeur(1, 2, "REF_COMPTA"), QString());
        r = affectation_comptable(connexion(), affectation_normale, toutes(d));
        QCOMPARE(r.nbdoublon, 1);
        QCOMPARE(d.valeur(1, 1, "REF_COMPTA"), QStringLiteral("<NULL>"));
        QCOMPARE(d.valeur(1, 2, "REF_COMPTA"), QString());
        // With 1/1 now numbered F124, page 1/2 is the first of the remaining pair, so the mark on
        // 2/1 moves from 1/1 to 1/2.
        QCOMPARE(d.valeur(2, 1, "REF_COMPTA"), QStringLiteral("Doublon 1/2"));

        // The first page deleted: the mark goes with it.
        OK(d.execute("delete from Batch_numerisation_page where ID_BATCH = 1 and Page_BATCH = 2"));
        r = affectation_comptable(connexion(), affectation_normale, {{2, 1}});
        QCOMPARE(d.valeur(2, 1, "REF_COMPTA"), QString());
        // Page 2/1 is the last of the three copies still in the dossier with that number, so it
        // has no original left.
        QCOMPARE(r.nbdoublon, 0);
    }

    // The grid's order decides which page is the first one.
    void doublons_ordre_de_la_grille()
    {
        Dossier d;
        OK(d.ouvre());
        // No supplier identifier and no card here: duplicates are found from the number, date,
        // account and total without either.
        const QVariantMap f = cols({{"REF_document", "F1"}, {"Date_document", "2026-01-02"}, {"CPTE_TTC", "F1"},
                                    {"Total_TTC", 10.0}});
        OK(d.page(1, 1, f, ""));
        OK(d.page(1, 2, f, ""));
        affectation_comptable(connexion(), affectation_normale, {{1, 1}, {1, 2}});
        QCOMPARE(d.valeur(1, 2, "REF_COMPTA"), QStringLiteral("Doublon 1/1"));
        // The same two pages in reverse order. 1/2 becomes the original and must lose the mark
        // from the first run, otherwise each page would point at the other.
        affectation_comptable(connexion(), affectation_normale, {{1, 2}, {1, 1}});
        QCOMPARE(d.valeur(1, 1, "REF_COMPTA"), QStringLiteral("Doublon 1/2"));
        QCOMPARE(d.valeur(1, 2, "REF_COMPTA"), QString());  // never both
        // A page listed twice is not its own duplicate.
        OK(d.execute("delete from Batch_numerisation_page where Page_BATCH = 2"));
        // The two entries carry the same key, and page 1/2 is deleted, so the old "Doublon 1/2" on
        // 1/1 has to go too.
        const resultat_affectation r = affectation_comptable(connexion(), affectation_normale, {{1, 1}, {1, 1}});
        QCOMPARE(r.nbdoublon, 0);
        QCOMPARE(d.valeur(1, 1, "REF_COMPTA"), QString());
    }

    // ---- what no run empties ----------------------------------------------------

    void rien_n_est_vide_data() { deux_genres(); }

    void rien_n_est_vide()
    {
        Dossier d;
        OUVRE(d);
        carte vide;
        vide.Identification = siret_a1;
        vide.Raison_sociale = QString();  // a card without name or accounts
        // The only account this card can give, which makes it visible below which values came from
        // the card.
        vide.NUM_ACC1 = QStringLiteral("611000");
        OK(ajoute_carte(d, vide));
        // No identifier, a name, no card in the text: kept.
        OK(d.page(1, 1, cols({{"Nom_fournisseur", "SAISI A LA MAIN"}, {"CPTE_HT", "604000"}}), "FACTURE\r"));
        // A card with empty values: a page complete enough keeps its own in
        // the normal mode.
        OK(d.page(1, 2, cols({{"REF_fournisseur", siret_a1}, {"Nom_fournisseur", "NOM GARDE"}, {"CPTE_TTC", "FGARDE"},
                              {"CPTE_AC1", "AC1GARDE"}}),
                  ""));
        QCOMPARE(affectation_comptable(connexion(), affectation_normale, toutes(d)).erreur, QString());
        QCOMPARE(comptes(d, 1, 1), QStringLiteral("|SAISI A LA MAIN||604000||"));
        // CPTE_HT stays empty although the card offers 611000: with its identifier, name and
        // third-party account, the page is not touched in the normal mode.
        QCOMPARE(comptes(d, 1, 2), siret_a1 + "|NOM GARDE|FGARDE||AC1GARDE|");
        // Re-assigning all starts the four accounts empty and takes the card's:
        // the accounts the card lacks are cleared, the name stays.
        QCOMPARE(affectation_comptable(connexion(), affectation_re_affecte_tout, toutes(d)).erreur, QString());
        // Even the mode that re-assigns everything leaves this page alone, because no card was
        // found for it and there is nothing to replace 604000 with.
        QCOMPARE(comptes(d, 1, 1), QStringLiteral("|SAISI A LA MAIN||604000||"));
        // FGARDE and AC1GARDE are gone and 611000 has come in. The name survives because the card
        // has none to put in its place.
        QCOMPARE(comptes(d, 1, 2), siret_a1 + "|NOM GARDE||611000||");

        // The card deleted since: nothing changes, in either mode.
        OK(d.execute("delete from parametres_fournisseurs"));
        // Taken after the card is deleted, so it describes the pages as the two previous runs left
        // them.
        const QStringList avant = d.pages();
        for (int mode : {affectation_normale, affectation_re_affecte_tout})
            QCOMPARE(affectation_comptable(connexion(), mode, toutes(d)).pages_modifiees, 0);
        QCOMPARE(d.pages(), avant);
    }

    // Names with quotes and backslashes, an account longer than the page's
    // column: both dossier kinds store the same values.
    void valeurs_delicates_data() { deux_genres(); }

    void valeurs_delicates()
    {
        // Fetched here as well because the genre inside OUVRE lives only in the macro's own block.
        QFETCH(QString, genre);
        Dossier d;
        OUVRE(d);
        if (genre == QLatin1String("serveur"))  // the card's column holds what a file dossier may hold
            OK(d.execute("alter table parametres_fournisseurs modify NUM_ACC1 varchar(30)"));
        carte c = carte_a();
        // Mixes what could be altered on its way through SQL text: both kinds of quotes, a
        // backslash before a quote, \N, and the LIKE wildcards % and _.
        c.Raison_sociale = QStringLiteral("L'ATELIER \"O\\'NEIL\" \\N %_");
        c.NUM_ACC1 = QStringLiteral("6064000000000000000012345");  // 25 characters
        c.CLE_PUBLIC = QStringLiteral("O'NEIL\\");
        OK(ajoute_carte(d, c));
        OK(d.page(1, 1, cols({{"REF_fournisseur", siret_a1}}), ""));
        // The three pages reach the card by three routes: its SIRET, its keyword within the text,
        // and its keyword used as the identifier.
        OK(d.page(1, 2, {}, "FACTURE O'NEIL\\ 2026"));
        OK(d.page(1, 3, cols({{"REF_fournisseur", "O'NEIL\\"}}), ""));
        QCOMPARE(affectation_comptable(connexion(), affectation_normale, toutes(d)).erreur, QString());
        for (int p = 1; p <= 3; ++p) {
            QCOMPARE(d.valeur(1, p, "Nom_fournisseur"), c.Raison_sociale);
            // The page keeps the first 20 of the 25 characters, 6064 followed by sixteen zeros;
            // the closing 12345 is cut off without an error.
            QCOMPARE(d.valeur(1, p, "CPTE_HT"), c.NUM_ACC1.left(20));
        }
        QCOMPARE(d.valeur(1, 2, "REF_fournisseur"), siret_a1);
        // A page that already has an identifier keeps it, here the keyword itself. Page 2 had none
        // and received the card's SIRET.
        QCOMPARE(d.valeur(1, 3, "REF_fournisseur"), QStringLiteral("O'NEIL\\"));
    }

    // ---- cancel, failure, progress ----------------------------------------------

    void echec_en_cours_d_ecriture_data() { deux_genres(); }

    void echec_en_cours_d_ecriture()
    {
        QFETCH(QString, genre);
        Dossier d;
        OUVRE(d);
        OK(ajoute_carte(d, carte_a()));
        // The chart accounts serve the allocation run further down, which would move these pages
        // from CDIVERS to CMARTIN.
        OK(d.compte("CDIVERS", "CLIENTS DIVERS"));
        OK(d.compte("CMARTIN", "MARTIN ET FILS"));
        for (int p = 1; p <= 4; ++p)
            OK(d.page(1, p, cols({{"REF_fournisseur", siret_a1}, {"CPTE_TTC", "CDIVERS"}}), "FACTURE\rMARTIN ET FILS\r"));
        // Pages 1 and 2 are accepted and page 3 is refused, so the failure comes once the run has
        // already written something. MariaDB and SQLite need different trigger syntax for this.
        if (genre == QLatin1String("serveur"))
            OK(d.execute("create trigger refus before update on Batch_numerisation_page for each row "
                         "begin if new.Page_BATCH = 3 then signal sqlstate '45000' set message_text = 'verrou'; "
                         "end if; end"));
        else
            OK(d.execute("create trigger refus before update on Batch_numerisation_page "
                         "when new.Page_BATCH = 3 begin select raise(abort, 'page verrouillée'); end"));
        const QStringList avant = d.pages();
        const resultat_affectation r = affectation_comptable(connexion(), affectation_normale, toutes(d));
        QCOMPARE(r.erreur, QStringLiteral("Erreur transaction pendant l'afection des comptes"));
        // The updates of pages 1 and 2 went through before the refusal, but they are undone and so
        // must not be counted.
        QCOMPARE(r.pages_modifiees, 0);
        QCOMPARE(d.pages(), avant);

        // The rollback above left CDIVERS on all four pages, which gives this run pages to
        // allocate and lets it meet the same trigger.
        const resultat_ventilation v = ventilation_clients(connexion(), ventilation_rapport, societe_test(), toutes(d));
        QCOMPARE(v.erreur, QStringLiteral("Erreur transaction pendant l'afection des comptes clients"));
        QCOMPARE(v.message, QString());
        QCOMPARE(d.pages(), avant);
    }

    void annulation()
    {
        Dossier d;
        OK(d.ouvre());
        OK(ajoute_carte(d, carte_a()));
        OK(d.compte("CDIVERS", "CLIENTS DIVERS"));
        OK(d.compte("CMARTIN", "MARTIN ET FILS"));
        // Thirty pages are enough for several progress reports from each job, which report at
        // different intervals.
        for (int p = 1; p <= 30; ++p)
            OK(d.page(1, p, cols({{"REF_fournisseur", siret_a1}, {"CPTE_TTC", "CDIVERS"}}), "MARTIN ET FILS"));
        const QStringList avant = d.pages();
        QStringList vus;
        const auto annule_a = [&](int n) {
            // The job goes on while this returns true, so it stops at the first report that
            // reaches n. n is copied because it is a parameter of the outer lambda and no longer
            // exists when the job calls back; vus outlives both runs and can be held by reference.
            return [&vus, n](int fait, int maximum, const QString& l2, const QString& l3) {
                vus << QStringLiteral("%1/%2 %3 | %4").arg(fait).arg(maximum).arg(l2, l3);
                return fait < n;
            };
        };
        const resultat_affectation r = affectation_comptable(connexion(), affectation_normale, toutes(d), annule_a(6));
        QVERIFY(r.annule);
        // Assignment reports on every second page, and the run ends with the report for page 6.
        // The maximum is the number of pages plus 5, 30 + 5 = 35. Batch 1 and page 2 are shown as
        // 0000010002.
        QCOMPARE(vus, (QStringList{"2/35 Affectation doc N° 0000010002 | 2 sur 35",
                                   "4/35 Affectation doc N° 0000010004 | 4 sur 35",
                                   "6/35 Affectation doc N° 0000010006 | 6 sur 35"}));
        vus.clear();
        const resultat_ventilation v =
            ventilation_clients(connexion(), ventilation_rapport, societe_test(), toutes(d), annule_a(22));
        QVERIFY(v.annule);
        QCOMPARE(v.message, QString());
        // Allocation reports on every eleventh page. By the second report 22 pages had been
        // allocated, and the comparison below shows that none of them was kept.
        QCOMPARE(vus, (QStringList{"11/35 Analyse doc N° 0000010011 | 11 nouvelle(s) facture(s) client(s) ventilée(s)",
                                   "22/35 Analyse doc N° 0000010022 | 22 nouvelle(s) facture(s) client(s) ventilée(s)"}));
        QCOMPARE(d.pages(), avant);
    }

    // The window's progress dialog: caption, labels, cancel button.
    void fenetre_de_progression()
    {
        Dossier d;
        OK(d.ouvre());
        for (int p = 1; p <= 8; ++p)
            OK(d.page(1, p, {}, ""));
        // Created before the window so that it is already watching when the window opens; it
        // records what is shown and presses the cancel button.
        Observateur o(4);
        resultat_affectation r;
        {
            // The inner block destroys the window before the checks that follow it. 13 is the
            // eight pages plus 5, the same rule that gives 35 for thirty pages.
            fenetre_progression_revue f(titre_affectation, ligne1_affectation, ligne2_re_affectation, 13);
            r = affectation_comptable(connexion(), affectation_re_affecte_tout, toutes(d), f.suivi());
        }
        QVERIFY(r.annule);
        QVERIFY(o.annule_presse);
        // Guards the call to last() below, which must not be made on an empty list.
        QVERIFY(!o.vues.isEmpty());
        const Vue& v = o.vues.last();
        QCOMPARE(v.titre, QStringLiteral("Affectation comptable en cours"));
        QCOMPARE(v.ligne1, QStringLiteral("Affectation comptable"));
        QVERIFY(v.annule_visible);
        for (const Vue& w : o.vues)
            QCOMPARE(w.maximum, 13);
        // Both the global window pointer and the wait cursor must be restored after a cancelled
        // run too, or the application would look busy for good.
        QCOMPARE(Formprogresswexo, nullptr);
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    // ---- rendered invoices ------------------------------------------------------

    // A recognised invoice without identifier is tied to the card keyed by
    // the SIRET it prints in groups of digits; a sales page the company
    // issued itself goes to the chart customer it names.
    void factures_rendues_data() { deux_genres(); }

    void factures_rendues()
    {
        Dossier d;
        OUVRE(d);
        QString erreur;
        // An empty list is the sign of failure, and erreur then carries the text that QVERIFY2
        // prints.
        const QList<QPair<int, int>> atelier = caracteres_facture(QStringLiteral("totaux_en_colonnes"), &erreur);
        QVERIFY2(!atelier.isEmpty(), qPrintable(erreur));
        const QList<QPair<int, int>> exemple = caracteres_facture(QStringLiteral("bloc_bas_droite"), &erreur);
        QVERIFY2(!exemple.isEmpty(), qPrintable(erreur));

        carte c = carte_a();
        c.Identification = QStringLiteral("44306184100047");
        c.Raison_sociale = QStringLiteral("ATELIER MARTIN");
        c.NUM_TIERS = QStringLiteral("FMARTIN");
        OK(ajoute_carte(d, c));
        // The identifier, the name and the text are left empty, so the characters added on the
        // next line are all the job has to find the supplier with.
        OK(d.page(1, 1, cols({{"Nom_fournisseur", ""}}), ""));
        OK(d.caracteres(1, 1, atelier));
        QCOMPARE(affectation_comptable(connexion(), affectation_normale, toutes(d)).erreur, QString());
        QCOMPARE(comptes(d, 1, 1), QStringLiteral("44306184100047|ATELIER MARTIN|FMARTIN|606400|606300|606100"));

        OK(d.compte("CDIVERS", "CLIENTS DIVERS"));
        OK(d.compte("CEXEMPLE", "SOCIÉTÉ EXEMPLE SARL"));
        // The company's own SIRET as identifier is what makes this a sales page; it has no
        // customer account yet.
        OK(d.page(1, 2, cols({{"REF_fournisseur", siret_societe}}), ""));
        OK(d.caracteres(1, 2, exemple));
        const resultat_ventilation v = ventilation_clients(connexion(), ventilation_rapport, societe_test(), toutes(d));
        QCOMPARE(v.erreur, QString());
        // Page 1 was given FMARTIN by the assignment above, so only page 2 is left to allocate.
        QCOMPARE(v.nb_ventiles, 1);
        QCOMPARE(d.valeur(1, 2, "CPTE_TTC"), QStringLiteral("CEXEMPLE"));
        QCOMPARE(d.valeur(1, 2, "Nom_fournisseur"), QStringLiteral("SOCIÉTÉ EXEMPLE SARL"));
        QCOMPARE(d.valeur(1, 1, "CPTE_TTC"), QStringLiteral("FMARTIN"));  // a supplier's page stays
    }

    // ---- customer allocation ----------------------------------------------------

    void ventilation_data() { deux_genres(); }

    void ventilation()
    {
        Dossier d;
        OUVRE(d);
        OK(d.societe(siret_societe, "Dupont SA"));
        OK(d.compte("CDIVERS", "CLIENTS DIVERS"));
        OK(d.compte("CDUPSA", "DUPONT SA"));  // the company's own name
        OK(d.compte("CDUPONTF", "DUPONT ET FILS SARL"));
        OK(d.compte("CMARCH", "CLIENT MARCHAND"));
        // Contains a quote, a backslash and both LIKE wildcards, and still has to be found
        // literally in the text of page 3.
        OK(d.compte("CQUOTE", "L'ATELIER \\ 100% BIO_NAT"));
        OK(d.carte(siret_societe, "706000", "", ""));  // the company's own card: its income accounts
        OK(d.page(1, 1, cols({{"CPTE_TTC", "CDIVERS"}}), "FACTURE\rDUPONT ET FILS SARL\r3 RUE\r"));
        // Names the company before the customer. The company's own name has to be passed over, or
        // the page would go to CDUPSA.
        OK(d.page(1, 2, cols({{"REF_fournisseur", siret_societe}}), "DUPONT SA\rFACTURE\rDUPONT ET FILS SARL\r"));
        OK(d.page(1, 3, cols({{"CPTE_TTC", "CDUPSA"}}), "FACTURE\rL'ATELIER \\ 100% BIO_NAT\r"));
        OK(d.page(1, 4, cols({{"CPTE_TTC", "CMARCH"}}), "FACTURE\rDUPONT ET FILS SARL\r"));
        OK(d.page(1, 5, cols({{"CPTE_TTC", "CDIVERS"}, {"CPTE_HT", "701"}}), "FACTURE\rPERSONNE\r"));
        OK(d.page(1, 6, cols({{"CPTE_TTC", "F0001"}}), "FACTURE\rDUPONT ET FILS SARL\r"));

        const resultat_ventilation r = ventilation_clients(connexion(), ventilation_rapport, societe_test(), toutes(d));
        QCOMPARE(r.erreur, QString());
        // Pages 1, 2 and 3 move: they held the catch-all account, no account, and the account
        // bearing the company's own name.
        QCOMPARE(r.nb_ventiles, 3);
        QCOMPARE(r.message, QStringLiteral("3 ventilation(s) client(s) dans les facture de ventes"));
        QCOMPARE(comptes(d, 1, 1), QStringLiteral("|DUPONT ET FILS SARL|CDUPONTF|||"));
        // 706000 comes from the company's card, reached through the identifier on this page. Page
        // 1 has no identifier and its CPTE_HT stays empty.
        QCOMPARE(comptes(d, 1, 2), siret_societe + "|DUPONT ET FILS SARL|CDUPONTF|706000||");
        QCOMPARE(comptes(d, 1, 3), QStringLiteral("|L'ATELIER \\ 100% BIO_NAT|CQUOTE|||"));
        QCOMPARE(comptes(d, 1, 4), QStringLiteral("|INCONNU|CMARCH|||"));   // never reallocated
        QCOMPARE(comptes(d, 1, 5), QStringLiteral("|INCONNU|CDIVERS|701||"));  // nobody named: kept
        QCOMPARE(comptes(d, 1, 6), QStringLiteral("|INCONNU|F0001|||"));    // a supplier's page

        // Nothing new the second time; the silent mode says nothing.
        const resultat_ventilation r2 = ventilation_clients(connexion(), ventilation_rapport, societe_test(), toutes(d));
        // Pages 1 to 3 now hold real customers, and page 5, still on CDIVERS, names nobody in the
        // chart.
        QCOMPARE(r2.message, QStringLiteral("Pas de nouvelles ventilation client"));
        const resultat_ventilation r3 =
            ventilation_clients(connexion(), ventilation_silencieuse, societe_test(), toutes(d));
        QCOMPARE(r3.message, QString());
    }

    // Only the rows the grid shows are allocated, in its order.
    void ventilation_lignes_montrees()
    {
        Dossier d;
        OK(d.ouvre());
        OK(d.compte("CDIVERS", "CLIENTS DIVERS"));
        OK(d.compte("CDUPONTF", "DUPONT ET FILS SARL"));
        OK(d.page(1, 1, cols({{"CPTE_TTC", "CDIVERS"}}), "FACTURE\rDUPONT ET FILS SARL\r"));
        OK(d.page(1, 2, cols({{"CPTE_TTC", "CDIVERS"}}), "FACTURE\rDUPONT ET FILS SARL\r"));
        // Page 7/7 is not in the dossier: it is passed over without stopping the run and is not
        // counted.
        QCOMPARE(ventilation_clients(connexion(), ventilation_rapport, societe_test(), {{1, 2}, {7, 7}}).nb_ventiles, 1);
        QCOMPARE(d.valeur(1, 1, "CPTE_TTC"), QStringLiteral("CDIVERS"));
        QCOMPARE(d.valeur(1, 2, "CPTE_TTC"), QStringLiteral("CDUPONTF"));
    }

    // A read error ends the run with the message and writes nothing.
    void erreur_de_lecture()
    {
        Dossier d;
        OK(d.ouvre());
        OK(d.page(1, 1, cols({{"CPTE_TTC", "CDIVERS"}}), "FACTURE"));
        // Removing a table makes the job's reading fail, so the error comes before any page could
        // be written.
        OK(d.execute("drop table parametres_fournisseurs"));
        QCOMPARE(affectation_comptable(connexion(), affectation_normale, toutes(d)).erreur,
                 QStringLiteral("Erreur transaction pendant l'afection des comptes"));
        // The allocation finds its customers in this chart of accounts, so this run cannot get
        // past reading either.
        OK(d.execute("drop table Plan_comptable2014"));
        QCOMPARE(ventilation_clients(connexion(), ventilation_rapport, societe_test(), toutes(d)).erreur,
                 QStringLiteral("Erreur transaction pendant l'afection des comptes clients"));
        QCOMPARE(Formprogresswexo, nullptr);
    }
};

// Creates a full QApplication, which the progress window and its wait cursor need; a main without
// a GUI would not do.
QTEST_MAIN(TstRevueAffectation)
#include "tst_revue_affectation.moc"

// The supplier card of a page: found by identifier, by the SIREN part of a
// SIRET, by keyword, created from the company directory (and what a refused
// save leaves), found from the page text alone, and added when the user types
// a supplier; through the analyser, a card that cannot be saved leaves the
// page analysis going.
#include "analyseur_page.h"
#include "fournisseurs.h"
#include "page_fixture.h"
#include "Utools_identifiants.h"

#include <QTest>

using namespace fixture_page;

// Runs the supplier lookup functions against card tables and directories held in memory, and
// checks three outcomes after a call: the text returned, the card the table is left on and the
// cards it then holds. Each test builds its own tables, so no state passes from one test to the
// next. The data-driven tests send one row at a time through a single call; the others chain calls
// on the same table, where the order matters because an earlier call may have created a card. The
// last two tests reach the same functions through the page analyser. These declarations let the
// types travel as columns of test data.
Q_DECLARE_METATYPE(carte_fournisseur)
Q_DECLARE_METATYPE(QVector<carte_fournisseur>)
Q_DECLARE_METATYPE(QVector<entree_annuaire>)

namespace {

const QString siret = QStringLiteral("73282932000074");
const QString siren = QStringLiteral("732829320");
// Only the last digit differs from the SIRET above, which moves its Luhn sum from 50 to 51, no
// longer a multiple of ten; the first nine digits still sum to 40.
const QString siret_faux = QStringLiteral("73282932000075");  // valid SIREN, wrong establishment check

// The keys are positional, so a card with only a CL3 passes "" for the two before it.
carte_fournisseur carte(const QString &id, const QString &nom, const QString &cle_public = QString(),
                        const QString &cle_prive = QString(), const QString &cl3 = QString())
{
    carte_fournisseur c;
    c.Identification = id;
    c.Raison_sociale = nom;
    c.CLE_PUBLIC = cle_public;
    c.CLE_PRIVE = cle_prive;
    c.CL3 = cl3;
    return c;
}

// The placeholder keeps "no current card" apart from a current card whose identifier is empty.
QString courante(fournisseurs_memoire &f)
{
    const std::optional<carte_fournisseur> c = f.courante();
    return c ? c->Identification : QStringLiteral("(aucune)");
}

// The name a card made from the directory gets.
QString nom_annuaire(const QString &libelle, const QString &id)
{
    // The third argument of leftJustified also cuts longer names, so this part is 50 characters in
    // either case. mid(12, 2) takes the 13th and 14th digits: "74" for the SIRET above, nothing
    // for a nine-digit SIREN, which gives 53 or 51 characters.
    return libelle.leftJustified(50, u' ', true) + u' ' + id.mid(12, 2);
}

}  // namespace

// Qt Test runs the slots in the order declared here and calls a slot ending in _data to fill the
// rows of the test it is named after. As the class lives in a .cpp file, the .moc include at the
// end is needed to build it.
class tst_fournisseurs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cherche_fournisseur_data();
    void cherche_fournisseur();
    void carte_de_l_annuaire();
    void nom_deja_pris();
    void edition_en_cours_annulee();
    void par_mot_cle_data();
    void par_mot_cle();
    void par_mot_cle_ordre_et_position();
    void ajout_fournisseur_data();
    void ajout_fournisseur();
    void analyse_sans_cartes();
    void analyse_avec_carte_refusee();
};

// Qt Test calls this before the other tests and skips them if it fails: their rows mean nothing
// unless these constants are valid or invalid as intended.
void tst_fournisseurs::initTestCase()
{
    QVERIFY(siret_valide(siret));
    QVERIFY(siren_valide(siren));
    QVERIFY(!siret_valide(siret_faux));
    QVERIFY(siren_valide(siret_faux.left(9)));
}

// The rows cover cards alone, then keys used as identifiers, then the directory. An empty expected
// name goes with no current card and an unchanged number of cards.
void tst_fournisseurs::cherche_fournisseur_data()
{
    QTest::addColumn<QVector<carte_fournisseur>>("cartes");
    QTest::addColumn<QVector<entree_annuaire>>("annuaire");
    QTest::addColumn<QString>("identifiant");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<QString>("position");  // card the table is left on
    QTest::addColumn<int>("nbre_cartes");   // cards afterwards

    const QVector<entree_annuaire> vide;
    // In both tables the card to find comes second, so a lookup that merely stopped on the first
    // card would fail.
    const QVector<carte_fournisseur> siren_seul{carte("11111111111111", "AUTRE"), carte(siren, "EXEMPLE SIREN")};
    const QVector<carte_fournisseur> siret_seul{carte("11111111111111", "AUTRE"), carte(siret, "EXEMPLE SIRET")};

    QTest::newRow("identifiant exact") << siret_seul << vide << siret << "EXEMPLE SIRET" << siret << 2;
    // The card "abc" is not found by "ABC": identifiers are compared with their case.
    QTest::newRow("casse comptée") << QVector<carte_fournisseur>{carte("abc", "MINUSCULES")} << vide << "ABC" << ""
                                   << "(aucune)" << 1;
    // The position expected is the identifier of the card found, nine digits, and not the fourteen
    // searched.
    QTest::newRow("SIRET -> fiche au SIREN") << siren_seul << vide << siret << "EXEMPLE SIREN" << siren << 2;
    QTest::newRow("SIREN -> fiche au SIRET") << siret_seul << vide << siren << "EXEMPLE SIRET" << siret << 2;
    // The table does hold the first nine digits of this number, yet nothing is found: a SIRET is
    // shortened to its SIREN only if its own check passes.
    QTest::newRow("SIRET faux non raccourci") << siren_seul << vide << siret_faux << "" << "(aucune)" << 2;
    QTest::newRow("SIREN faux sans fiche au SIRET")
        << siret_seul << vide << QStringLiteral("732829321") << "" << "(aucune)" << 2;
    {
        // Each card holds a searchable value in a different field. A1 and A2 share the same one,
        // so with both present the public key of A1 answers; the private key row leaves A1 out to
        // reach A2.
        const QVector<carte_fournisseur> cles{carte("A1", "PAR CLE PUBLIQUE", siret_faux),
                                              carte("A2", "PAR CLE PRIVEE", "", siret_faux),
                                              carte("A3", "PAR CL3", "", "", "0123456789")};
        QTest::newRow("SIRET faux retrouvé par clé publique") << cles << vide << siret_faux << "PAR CLE PUBLIQUE"
                                                              << "A1" << 3;
        QTest::newRow("clé privée") << QVector<carte_fournisseur>{cles[1], cles[2]} << vide << siret_faux
                                    << "PAR CLE PRIVEE" << "A2" << 2;
        QTest::newRow("CL3 exact") << cles << vide << "0123456789" << "PAR CL3" << "A3" << 3;
        // The identifier lookup takes CL3 as it is written, blanks included, whereas the keyword
        // search further down ignores them.
        QTest::newRow("CL3 non exact") << cles << vide << "01 23 45 67 89" << "" << "(aucune)" << 3;
    }
    // Two blanks and 48 N make exactly 50 characters, so cutting and then trimming leaves the 48
    // N. Trimming first would let "SU" into the name.
    QTest::newRow("nom coupé à 50 et rogné")
        << QVector<carte_fournisseur>{carte("X", "  " + QString(48, u'N') + "SUITE COUPEE")} << vide << "X"
        << QString(48, u'N') << "X" << 1;
    QTest::newRow("identifiant vide") << siret_seul << vide << "" << "" << "(aucune)" << 2;
    // Directory.
    const QVector<entree_annuaire> annuaire{{"SOCIETE SANS CODE", ""}, {"SOCIETE EXEMPLE", siret},
                                            {"SOCIETE SIREN", "404833048"}, {"", "55210055400013"}};
    // The table starts empty and ends with one card, made from the directory entry and left
    // current.
    QTest::newRow("annuaire, code exact") << QVector<carte_fournisseur>() << annuaire << siret << "SOCIETE EXEMPLE"
                                          << siret << 1;
    // The entry is coded by SIRET, but the card made from it takes the identifier searched, here
    // the SIREN. The next row shows the same the other way round.
    QTest::newRow("annuaire, SIREN d'un SIRET")
        << QVector<carte_fournisseur>() << annuaire << siren << "SOCIETE EXEMPLE" << siren << 1;
    QTest::newRow("annuaire au SIREN, SIRET lu")
        << QVector<carte_fournisseur>() << annuaire << QStringLiteral("40483304800022") << "SOCIETE SIREN"
        << "40483304800022" << 1;
    // Thirteen digits are neither a SIREN nor a SIRET, so the nine digits they start with are not
    // tried against the directory.
    QTest::newRow("annuaire, autre longueur: exact seulement")
        << QVector<carte_fournisseur>() << annuaire << QStringLiteral("7328293200007") << "" << "(aucune)" << 0;
    // An empty code is a prefix of any text, so a comparison by prefix that did not skip such
    // entries would give this supplier to every unknown number.
    QTest::newRow("entrée sans code jamais prise")
        << QVector<carte_fournisseur>() << annuaire << QStringLiteral("99999999999999") << "" << "(aucune)" << 0;
    // The code matches, but a card cannot be made without a name, so the table stays empty.
    QTest::newRow("entrée sans nom: pas de fiche")
        << QVector<carte_fournisseur>() << annuaire << QStringLiteral("55210055400013") << "" << "(aucune)" << 0;
    QTest::newRow("la fiche passe avant l'annuaire")
        << siret_seul << annuaire << siret << "EXEMPLE SIRET" << siret << 2;
}

void tst_fournisseurs::cherche_fournisseur()
{
    QFETCH(QVector<carte_fournisseur>, cartes);
    QFETCH(QVector<entree_annuaire>, annuaire);
    QFETCH(QString, identifiant);
    QFETCH(QString, nom);
    QFETCH(QString, position);
    QFETCH(int, nbre_cartes);
    fournisseurs_memoire f;
    f.cartes = cartes;
    annuaire_memoire a;
    a.entrees = annuaire;
    // Filled beforehand to show that the call clears an old reason, even when it finds nothing.
    QString erreur = "ancienne";
    // The leading :: is needed: inside the class, the test method of the same name hides the
    // function under test.
    QCOMPARE(::cherche_fournisseur(f, &a, identifiant, &erreur), nom);
    QVERIFY(erreur.isEmpty());
    QCOMPARE(courante(f), position);
    QCOMPARE(int(f.cartes.size()), nbre_cartes);
    // Without a directory, the cards alone.
    fournisseurs_memoire g;
    g.cartes = cartes;
    // Rows where the directory adds a card are left out, since without it there is no name to
    // find: "annuaire, code exact" goes from 0 cards to 1 and is skipped.
    if (cartes.size() == nbre_cartes)
        QCOMPARE(::cherche_fournisseur(g, nullptr, identifiant), nom);
}

void tst_fournisseurs::carte_de_l_annuaire()
{
    fournisseurs_memoire f;
    f.cartes = {carte("11111111111111", "AUTRE")};
    annuaire_memoire a;
    a.entrees = {{"ETABLISSEMENTS DUPONT ET FILS, MATERIAUX DE CONSTRUCTION DU SUD-OUEST", siren}};
    const QString nom = ::cherche_fournisseur(f, &a, siret);
    // The name returned is the first 50 characters of the stored one, so the digits that tell
    // establishments apart do not show in it.
    QCOMPARE(nom, QStringLiteral("ETABLISSEMENTS DUPONT ET FILS, MATERIAUX DE CONSTR"));
    QCOMPARE(f.cartes.size(), 2);
    // A lookup that creates a card leaves the table on it, so the optional holds a value here.
    const carte_fournisseur c = *f.courante();
    QCOMPARE(c.Identification, siret);
    // Padded or cut to 50, a blank and the last two digits of the SIRET.
    QCOMPARE(c.Raison_sociale, QStringLiteral("ETABLISSEMENTS DUPONT ET FILS, MATERIAUX DE CONSTR 74"));
    QCOMPARE(c.Raison_sociale.size(), 53);
    // The second lookup finds that card and creates nothing.
    f.position = -1;
    QCOMPARE(::cherche_fournisseur(f, &a, siret), nom);
    QCOMPARE(f.cartes.size(), 2);
    QCOMPARE(courante(f), siret);

    // A short name is padded; another establishment gets a name of its own.
    a.entrees = {{"DUPONT", siren}};
    fournisseurs_memoire g;
    QCOMPARE(::cherche_fournisseur(g, &a, siret), QStringLiteral("DUPONT"));
    // Both numbers share the SIREN of the directory entry, but the card of one establishment does
    // not answer for another: a second card is made.
    QCOMPARE(::cherche_fournisseur(g, &a, "73282932000017"), QStringLiteral("DUPONT"));
    QCOMPARE(g.cartes.size(), 2);
    // Created second but found first: a new card takes its place by identifier, and ...17 comes
    // before ...74.
    QCOMPARE(g.cartes[0].Raison_sociale, nom_annuaire("DUPONT", "73282932000017"));
    QCOMPARE(g.cartes[1].Raison_sociale, nom_annuaire("DUPONT", siret));
    // A SIREN gets the name, a blank, and no digits.
    fournisseurs_memoire h;
    QCOMPARE(::cherche_fournisseur(h, &a, siren), QStringLiteral("DUPONT"));
    // value(0) gives an empty card if none was created, so the comparison fails cleanly instead of
    // reading past the end.
    QCOMPARE(h.cartes.value(0).Raison_sociale, QString("DUPONT").leftJustified(50) + " ");
}

// A directory card whose name another card holds: nothing is created,
// nothing lost, the name is empty and the reason given.
void tst_fournisseurs::nom_deja_pris()
{
    fournisseurs_memoire f;
    // This card has another identifier, so the lookup does not find it; the clash appears only
    // when the new card, with the same Raison_sociale, is saved.
    f.cartes = {carte("22222222222222", nom_annuaire("DUPONT", siret))};
    annuaire_memoire a;
    a.entrees = {{"DUPONT", siret}};
    QString erreur;
    QCOMPARE(::cherche_fournisseur(f, &a, siret, &erreur), QString());
    QVERIFY(erreur.contains(siret));
    QVERIFY2(erreur.contains("Raison sociale"), qPrintable(erreur));
    QCOMPARE(f.cartes.size(), 1);
    QCOMPARE(f.cartes[0].Identification, QStringLiteral("22222222222222"));
    QCOMPARE(f.cartes[0].Raison_sociale, nom_annuaire("DUPONT", siret));
    // The next lookup says it again and still creates nothing.
    QCOMPARE(::cherche_fournisseur(f, &a, siret, &erreur), QString());
    // A call clears the reason first, as the lookup test shows, so this text comes from the second
    // refusal and is not left over.
    QVERIFY(!erreur.isEmpty());
    QCOMPARE(f.cartes.size(), 1);
}

// A lookup has to move through the table, so it first cancels an insertion left open. An empty
// identifier returns before that and leaves the insertion alone.
void tst_fournisseurs::edition_en_cours_annulee()
{
    fournisseurs_memoire f;
    f.cartes = {carte(siret, "EXEMPLE")};
    f.en_insertion = true;
    // An empty identifier returns at once.
    QCOMPARE(::cherche_fournisseur(f, nullptr, QString()), QString());
    QVERIFY(f.en_insertion);
    QCOMPARE(::cherche_fournisseur(f, nullptr, siret), QStringLiteral("EXEMPLE"));
    QVERIFY(!f.en_insertion);
    // One cancellation over both calls: the one with an empty identifier made none.
    QCOMPARE(f.annulations, 1);
}

// Each row tries a single card against a page text. Keys, CL3 and identifier follow different
// rules on blanks and on letters misread for digits, and the rows come in pairs that show where
// each rule stops.
void tst_fournisseurs::par_mot_cle_data()
{
    QTest::addColumn<carte_fournisseur>("c");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<bool>("trouve");

    // Blanks are ignored on both sides: the key becomes 0123456789 and is found in
    // "TEL.0123456789FAX".
    QTest::newRow("CL3 téléphone, autres blancs")
        << carte("T", "TEL", "", "", "01 23 45 67 89") << "TEL. 0123 456 789 FAX" << true;
    QTest::newRow("CL3 téléphone, sans blancs") << carte("T", "TEL", "", "", "01 23 45 67 89") << "TEL0123456789"
                                                << true;
    QTest::newRow("CL3 téléphone, O lu pour 0")
        << carte("T", "TEL", "", "", "01 23 45 67 89") << "TEL O1 23 45 67 89" << true;
    QTest::newRow("clé publique avec blancs") << carte("P", "P", "BOULANGERIE DU COIN") << "BOULANGERIE  DU\rCOIN"
                                              << true;
    // The tolerance goes one way only: a digit in the key accepts the letter it resembles on the
    // page (0 for O, 1 for L), but a letter in the key does not accept the digit, as the next rows
    // show.
    QTest::newRow("clé au chiffre 0, page lue O") << carte("P", "P", "B0UCHERIE") << "BOUCHERIE" << true;
    QTest::newRow("clé à la lettre O, page lue 0") << carte("P", "P", "BOUCHERIE") << "B0UCHERIE" << false;
    QTest::newRow("clé au chiffre 1, page lue L") << carte("P", "P", "AT1AS") << "ATLAS" << true;
    QTest::newRow("clé à la lettre L, page lue 1") << carte("P", "P", "ATLAS") << "AT1AS" << false;
    QTest::newRow("clé en minuscules") << carte("P", "P", "atlas") << "ATLAS" << false;
    QTest::newRow("clé privée") << carte("P", "P", "", "ZEBRE") << "LE ZEBRE BLEU" << true;
    // Keys have no minimum length, so a single letter matches any page that contains it.
    QTest::newRow("clé d'une lettre") << carte("P", "P", "Z") << "LE ZEBRE" << true;
    QTest::newRow("clés vides") << carte("P", "P", "", "", "") << "TOUT TEXTE" << false;
    // Without their blanks these keys are empty, and an empty text is contained in any other: they
    // must be skipped, or this card would match every page.
    QTest::newRow("clés blanches") << carte("P", "P", "   ", " ", "  ") << "TOUT TEXTE" << false;
    QTest::newRow("SIRET en groupes") << carte(siret, "S") << "SIRET 732 829 320 00074" << true;
    QTest::newRow("SIRET lu avec des O") << carte(siret, "S") << "SIRET 7328293200OO74" << true;
    // Blanks inside a stored identifier are not removed as they are in keys: this one counts 17
    // characters instead of 14 and is not searched for.
    QTest::newRow("SIRET rangé avec des blancs") << carte("732 829 320 00074", "S") << "73282932000074" << false;
    QTest::newRow("SIREN") << carte(siren, "S") << "RCS PARIS 732829320" << true;
    QTest::newRow("SIREN lu avec un O") << carte(siren, "S") << "RCS 7328293 2O" << true;
    // The page is the very same text, but only identifiers of 9 or 14 characters are looked for.
    QTest::newRow("identifiant d'une autre longueur") << carte("ABC12", "S") << "ABC12" << false;
    QTest::newRow("identifiant vide") << carte("", "S") << "TOUT TEXTE" << false;
    QTest::newRow("texte vide") << carte(siren, "S", "X", "Y", "Z") << "" << false;
}

void tst_fournisseurs::par_mot_cle()
{
    QFETCH(carte_fournisseur, c);
    QFETCH(QString, texte);
    QFETCH(bool, trouve);
    fournisseurs_memoire f;
    f.cartes = {c};
    QCOMPARE(::recherche_fournisseur_par_mot_cle(f, texte), trouve ? c.Identification : QString());
    // For a card with an empty identifier the returned text is empty whether it matched or not;
    // only the position tells the two apart.
    QCOMPARE(courante(f), trouve ? c.Identification : QStringLiteral("(aucune)"));
}

void tst_fournisseurs::par_mot_cle_ordre_et_position()
{
    fournisseurs_memoire f;
    // Table order first: the first card that matches by any of its tests.
    f.cartes = {carte("A", "A", "", "NEANT"), carte("B", "B", "", "ZEBRE"), carte("C", "C", "", "", "ZEBRE")};
    QCOMPARE(::recherche_fournisseur_par_mot_cle(f, "LE ZEBRE"), QStringLiteral("B"));
    QCOMPARE(courante(f), QStringLiteral("B"));
    // None: the table is left past the last card.
    QCOMPARE(::recherche_fournisseur_par_mot_cle(f, "RIEN"), QString());
    // Three cards occupy positions 0 to 2, so 3 is one past the last and courante() gives nothing
    // there.
    QCOMPARE(f.position, 3);
    QVERIFY(!f.courante());
    // The identifier of a card keeps its stored form.
    f.cartes = {carte(" " + siren, "S")};
    // The leading blank does not prevent the match, yet it is returned with the identifier, so the
    // result still equals the stored field.
    QCOMPARE(::recherche_fournisseur_par_mot_cle(f, siren), " " + siren);
}

// The rows share the two cards and the directory set up in the test. A false result without an
// error means there was nothing to add: a blank name, an empty identifier or a supplier already
// found.
void tst_fournisseurs::ajout_fournisseur_data()
{
    QTest::addColumn<QString>("identifiant");
    QTest::addColumn<QString>("nom");
    QTest::addColumn<bool>("ajoute");
    QTest::addColumn<bool>("erreur");
    QTest::addColumn<QStringList>("cartes");  // Identification=Raison_sociale afterwards

    const QString dupont = nom_annuaire("DUPONT", "40483304800022");
    // The new card is listed first because identifiers are ordered as text: "12345" comes before
    // "404...".
    QTest::newRow("nouvelle fiche") << "12345" << "NOUVEAU" << true << false
                                    << QStringList{"12345=NOUVEAU", "40483304800022=" + dupont, siret + "=EXEMPLE"};
    QTest::newRow("nom vide") << "12345" << "" << false << false
                              << QStringList{"40483304800022=" + dupont, siret + "=EXEMPLE"};
    QTest::newRow("nom blanc") << "12345" << "   " << false << false
                               << QStringList{"40483304800022=" + dupont, siret + "=EXEMPLE"};
    QTest::newRow("identifiant vide") << "" << "NOUVEAU" << false << false
                                      << QStringList{"40483304800022=" + dupont, siret + "=EXEMPLE"};
    QTest::newRow("fiche existante") << siret << "AUTRE NOM" << false << false
                                     << QStringList{"40483304800022=" + dupont, siret + "=EXEMPLE"};
    // The existing card is stored under the SIRET; the add goes through the same lookup, so the
    // SIREN finds it and no second card is made.
    QTest::newRow("fiche par le SIREN") << siren << "AUTRE NOM" << false << false
                                        << QStringList{"40483304800022=" + dupont, siret + "=EXEMPLE"};
    // The lookup that precedes the add makes the card from the directory, so the table grows
    // although the result is false, and the typed name is dropped. The number has a Luhn sum of
    // 62, yet its first nine digits still match the directory.
    QTest::newRow("fiche créée par l'annuaire")
        << "40483304800099" << "AUTRE NOM" << false << false
        << QStringList{"40483304800022=" + dupont, "40483304800099=" + nom_annuaire("DUPONT", "40483304800099"),
                       siret + "=EXEMPLE"};
    // The identifier is free but the name belongs to another card, so the save itself is refused:
    // the only row that gives a reason.
    QTest::newRow("nom déjà pris") << "12345" << "EXEMPLE" << false << true
                                   << QStringList{"40483304800022=" + dupont, siret + "=EXEMPLE"};
}

void tst_fournisseurs::ajout_fournisseur()
{
    QFETCH(QString, identifiant);
    QFETCH(QString, nom);
    QFETCH(bool, ajoute);
    QFETCH(bool, erreur);
    QFETCH(QStringList, cartes);
    fournisseurs_memoire f;
    f.cartes = {carte("40483304800022", nom_annuaire("DUPONT", "40483304800022")), carte(siret, "EXEMPLE")};
    annuaire_memoire a;
    a.entrees = {{"DUPONT", "404833048"}};
    QString pourquoi;
    QCOMPARE(::ajout_fournisseur(f, &a, identifiant, nom, &pourquoi), ajoute);
    // The reason is what separates a refused save from a supplier that did not need adding, since
    // both return false.
    QCOMPARE(!pourquoi.isEmpty(), erreur);
    QStringList lues;
    for (const carte_fournisseur &c : f.cartes)
        lues << c.Identification + "=" + c.Raison_sociale;
    QCOMPARE(lues, cartes);
    if (ajoute)
        QCOMPARE(courante(f), identifiant);
}

// Neither source is set on the analyser here, so each call has to return without touching a table.
void tst_fournisseurs::analyse_sans_cartes()
{
    // A tool without a dossier: no card, no lookup, no zone.
    analyseur_page a;
    QCOMPARE(a.cherche_fournisseur(siret), QString());
    QCOMPARE(a.recherche_fournisseur_par_mot_cle("SIRET " + siret), QString());
    QVERIFY(!a.ajout_fournisseur(siret, "EXEMPLE"));
    // Filled beforehand so that a change made by the supplier zones would show.
    a.resultat.ligne.REF_document = "F1";
    a.applique_zones_fournisseur(true);
    QCOMPARE(a.resultat.ligne.REF_document, QStringLiteral("F1"));
}

namespace {

// Keeps the two channels apart, so the test can show that a refused card goes to the errors and
// that no message is sent.
struct observateur_erreurs : observateur_analyse {
    QStringList erreurs;
    QStringList messages;
    void erreur(const QString &t) override { erreurs << t; }
    void message(const QString &t) override { messages << t; }
};

}  // namespace

// The page reads a SIRET whose directory card cannot be saved: the page row
// is still written, without a name, and the reason goes to the error log.
void tst_fournisseurs::analyse_avec_carte_refusee()
{
    // The first number places a text down the page and the second across it, so texts sharing the
    // first form one line. The amounts agree (100,00 plus 20 % is 120,00), which leaves the
    // supplier card as the only thing to go wrong.
    page_texte p;
    p.a(15, 20, "DUPONT SARL").a(15, 130, "FACTURE N° 2024-0153");
    p.a(22, 130, "Date : 15/03/2024");
    p.a(60, 20, "Désignation").a(60, 120, "Quantité").a(60, 160, "Montant");
    p.a(70, 20, "Prestation").a(70, 120, "1").a(70, 160, "100,00");
    p.a(200, 120, "Total HT").a(200, 165, "100,00");
    p.a(207, 120, "TVA 20 %").a(207, 165, "20,00");
    p.a(214, 120, "Total TTC").a(214, 165, "120,00");
    p.a(280, 20, "SIRET 732 829 320 00074");

    fournisseurs_memoire f;
    f.cartes = {carte("22222222222222", nom_annuaire("DUPONT", siret))};
    annuaire_memoire an;
    an.entrees = {{"DUPONT", siret}};
    observateur_erreurs o;
    analyseur_page a;
    // The analyser keeps plain pointers to these three objects; they are declared before it and so
    // are destroyed after it.
    a.source_cartes = &f;
    a.source_repertoire = &an;
    a.observateur = &o;
    a.page.Resolution_PPP = 300;
    a.table_element = p.elements();
    const resultat_page &r = a.analyse_page(true);
    QVERIFY(r.ecrit);
    QVERIFY(r.edition_ouverte);
    // The SIRET read on the page stays in the row even though no card stands behind it.
    QCOMPARE(r.ligne.REF_fournisseur, siret);
    QVERIFY(r.ligne.Nom_fournisseur.isEmpty());
    QCOMPARE(r.ligne.REF_document, QStringLiteral("2024-0153"));
    QCOMPARE(r.ligne.Total_TTC.value_or(0), 120.0);
    QCOMPARE(f.cartes.size(), 1);
    // Looked up twice in the run, written once.
    QCOMPARE(o.erreurs.size(), 1);
    QVERIFY(o.erreurs.first().contains(siret));
    QVERIFY(o.messages.isEmpty());
    QVERIFY(!a.erreur_fournisseur.isEmpty());

    // The next page (or run) writes it again.
    a.analyse_page(true);
    // One error per run: the reason is held back within a run but not from one run to the next.
    QCOMPARE(o.erreurs.size(), 2);

    // Once the directory name is free, the same page creates the card.
    f.cartes.clear();
    // Emptied so that the check below concerns only the third run.
    o.erreurs.clear();
    a.analyse_page(true);
    // The row gets the trimmed name, while the card stores it padded and followed by the digits.
    QCOMPARE(a.resultat.ligne.Nom_fournisseur, QStringLiteral("DUPONT"));
    QCOMPARE(f.cartes.size(), 1);
    QCOMPARE(f.cartes[0].Identification, siret);
    QVERIFY(o.erreurs.isEmpty());
    // A lookup that succeeds also clears the reason kept from the runs before.
    QVERIFY(a.erreur_fournisseur.isEmpty());
}

// Nothing is drawn here, so a core application is enough, without fonts or a display platform.
QTEST_GUILESS_MAIN(tst_fournisseurs)
#include "tst_fournisseurs.moc"

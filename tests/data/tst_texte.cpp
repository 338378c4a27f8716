// Text functions: filters, accent folding, fixed widths, positions and field
// values read from a real SQLite file.
#include "Utools_texte.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

namespace {

using Filtre = std::function<QString(const QString&)>;

// Turns the function name in a data row into something callable. An unknown name gives an empty
// std::function, and calling that would throw std::bad_function_call, so callers test the result
// before using it.
Filtre filtre_nomme(const QString& nom)
{
    // Built once, on the first call. Each key is spelled exactly like its function, which lets a
    // test row carry the function as plain text and a failure message print it.
    static const QHash<QString, Filtre> filtres = {
        {"garde_majuscules", garde_majuscules},
        {"garde_chiffres", garde_chiffres},
        {"garde_chiffres_signes", garde_chiffres_signes},
        {"garde_chiffres_blancs", garde_chiffres_blancs},
        {"garde_lettres", garde_lettres},
        {"garde_lettres_blancs", garde_lettres_blancs},
        {"supprime_blancs", supprime_blancs},
        {"supprime_speciaux", supprime_speciaux},
        {"supprime_guillemets", supprime_guillemets},
        {"garde_alphanum", garde_alphanum},
        {"texte_nom_fichier", texte_nom_fichier},
        {"filtre_libelle", filtre_libelle},
        {"remplace_speciaux", remplace_speciaux},
        {"corrige_lettres_ocr", corrige_lettres_ocr},
        {"majuscule_initiale", majuscule_initiale},
        {"sans_accents_maj", sans_accents_maj},
    };
    // QHash::value returns a default-constructed Filtre for a missing key, and that converts to
    // false in the callers' QVERIFY2.
    return filtres.value(nom);
}

}  // namespace

// Qt Test runs a slot such as filtres() once for each row built by filtres_data(), matching them
// by the _data suffix; a slot without such a partner runs once. Several slots bear the name of the
// free function they test and hide it inside the class, hence the leading :: in their bodies.
class TestTexte : public QObject
{
    Q_OBJECT

private slots:
    void filtres_data();
    void filtres();
    void filtres_vides();
    void sans_accents_variantes_data();
    void sans_accents_variantes();
    void texte_largeur_data();
    void texte_largeur();
    void coupe_texte_data();
    void coupe_texte();
    void texte_zeros_data();
    void texte_zeros();
    void compte_separateurs_data();
    void compte_separateurs();
    void derniere_position_data();
    void derniere_position();
    void contient_data();
    void contient();
    void espace_mots_data();
    void espace_mots();
    void valeurs_de_champs_sqlite();
    void motifs_like_sqlite_data();
    void motifs_like_sqlite();
    void variant_en_texte_data();
    void variant_en_texte();
    void variant_en_reel_data();
    void variant_en_reel();
    void variant_en_entier_data();
    void variant_en_entier();
    void conversions_refusees_data();
    void conversions_refusees();
};

// The filters share one table: the first column names the function, and filtres() resolves it
// through filtre_nomme().
void TestTexte::filtres_data()
{
    QTest::addColumn<QString>("fonction");
    QTest::addColumn<QString>("entree");
    QTest::addColumn<QString>("attendu");

    // Capitals means A to Z here: É is dropped along with the lower-case letters, the digit and
    // the blank.
    QTest::newRow("majuscules") << "garde_majuscules" << u"aB9ÉZ x"_qs << "BZ";
    QTest::newRow("chiffres") << "garde_chiffres" << u"a1b2 3é4\t5"_qs << "12345";
    // Comma, point, plus and minus survive with the digits. The blanks, the euro sign, the slash,
    // the star and the letter go, so "-1/x*2" closes up to "-12".
    QTest::newRow("chiffres signes")
        << "garde_chiffres_signes" << u"1 234,50 € +3.2-1/x*2"_qs << "1234,50+3.2-12";
    // The blank is kept but the tab is not, and the tab is not turned into a blank either: "ab\t"
    // vanishes whole and leaves "12 3 ".
    QTest::newRow("chiffres blancs") << "garde_chiffres_blancs" << u"12 ab\t3 "_qs << "12 3 ";
    // Among the accented letters è, à and é are kept, while the capital É is dropped with the
    // apostrophe, the blanks and the digit.
    QTest::newRow("lettres") << "garde_lettres" << u"Élève à l'été 2"_qs << u"lèveàlété"_qs;
    QTest::newRow("lettres blancs")
        << "garde_lettres_blancs" << u"Élève à l'été 2"_qs << u"lève à lété "_qs;
    // ô, ë, ç and À are outside the accepted letters, so they disappear rather than turn into o,
    // e, c or A.
    QTest::newRow("lettres autres accents") << "garde_lettres" << u"ôëçÀa"_qs << "a";

    // U+0014 (code 20) is removed, the form feed U+000C stays.
    QTest::newRow("blancs et controles")
        << "supprime_blancs" << QString::fromUtf16(u"a\tb\nc\u000Bd\re\u0014f g\u0000h\u000Ci", 17)
        << QString::fromUtf16(u"abcdefgh\u000Ci", 10);
    QTest::newRow("blancs garde le reste") << "supprime_blancs" << u"€ é_"_qs << u"€é_"_qs;
    QTest::newRow("speciaux ascii")
        << "supprime_speciaux" << u"a\"#%&'()*:<=>@[]^~b"_qs << "ab";
    // The codes U+008C, U+0092 and U+009C are removed here, whereas the real characters œ and ’ of
    // the next row are kept.
    QTest::newRow("speciaux latin")
        << "supprime_speciaux" << u"x\u008C\u0092\u009C£§©«®µ»y"_qs << "xy";
    QTest::newRow("speciaux garde")
        << "supprime_speciaux" << u"!$,-./;?_{}|+œ’é"_qs << u"!$,-./;?_{}|+œ’é"_qs;
    QTest::newRow("speciaux blancs") << "supprime_speciaux" << u"a b\tc\u0014d"_qs << "abcd";
    // A narrower filter than supprime_speciaux: both quote characters, & and § go, but the blank,
    // # and « stay.
    QTest::newRow("guillemets") << "supprime_guillemets" << u"l'\"A&B\"§ #«"_qs << u"lAB #«"_qs;

    // Accents are folded before the selection, so É and è come out as E instead of being lost; the
    // inner blank, ° and the hyphen are dropped.
    QTest::newRow("alphanum") << "garde_alphanum" << u" Élève n°12-b "_qs << "ELEVEN12B";
    // The ends are trimmed but the inner blank stays. é folds to E, while ë has no folding and is
    // dropped, which gives NOL and not NOEL.
    QTest::newRow("nom de fichier")
        << "texte_nom_fichier" << u" Café/Noël 2024 "_qs << "CAFENOL 2024";
    // Ç and ç become C and Ù becomes U through the extended folding. Parentheses, plus, comma,
    // minus and slash are kept; blanks, the semicolon and the exclamation mark are not.
    QTest::newRow("libelle etendu")
        << "filtre_libelle" << u"Façade (Ç) + 10,5 - x/y ; Ùn!"_qs << "FACADE(C)+10,5-X/YUN";
    // À and ô have no folding, even in the extended table, so nothing is left of this text.
    QTest::newRow("libelle sans etendu hors table") << "filtre_libelle" << u"Àô"_qs << "";
    // An unaccepted character is replaced by % instead of being dropped, so the text keeps its
    // length apart from the trimmed ends.
    QTest::newRow("speciaux remplaces") << "remplace_speciaux" << u"Café & Co"_qs << "CAFE % CO";
    // The underscore and the colon become %, the other signs pass unchanged, and the outer blanks
    // are trimmed rather than replaced.
    QTest::newRow("speciaux gardes")
        << "remplace_speciaux" << u"  a_b:c;d=e@f!g#h(1)+2-3.  "_qs << "A%B%C;D=E@F!G#H(1)+2-3.";
    QTest::newRow("speciaux accent hors table") << "remplace_speciaux" << u"Noël"_qs << "NO%L";
    // A character outside the BMP is two code units, hence two signs.
    QTest::newRow("speciaux hors bmp") << "remplace_speciaux" << u"a😀b"_qs << "A%%B";

    QTest::newRow("ocr code") << "corrige_lettres_ocr" << u"4O1-LI"_qs << "40111";
    // Lower-case letters are converted like capitals, and a letter without a look-alike digit
    // stays as a folded capital: é gives E.
    QTest::newRow("ocr separateurs") << "corrige_lettres_ocr" << u"o.i;l,é"_qs << "011E";
    QTest::newRow("ocr etendu") << "corrige_lettres_ocr" << u" Ç12Ù "_qs << "C12U";

    // Only the first character of the text may be raised; the letter after the hyphen starts no
    // new word and is lowered.
    QTest::newRow("initiale") << "majuscule_initiale" << u"jEAN-PIERRE"_qs << "Jean-pierre";
    // Case changes touch ASCII letters alone: the leading é is not raised and both É of ÉTÉ stay,
    // while the T between them is lowered.
    QTest::newRow("initiale accent") << "majuscule_initiale" << u"élan ÉTÉ"_qs << u"élan ÉtÉ"_qs;
    // The first character is a blank, so there is nothing to raise, and the first letter after it
    // stays lower case.
    QTest::newRow("initiale blanc") << "majuscule_initiale" << u" aB"_qs << " ab";
    QTest::newRow("maj") << "sans_accents_maj" << u" café "_qs << "CAFE";
}

void TestTexte::filtres()
{
    QFETCH(QString, fonction);
    QFETCH(QString, entree);
    QFETCH(QString, attendu);
    const Filtre f = filtre_nomme(fonction);
    // Stops the row before the call when the name is missing from the table, and prints that name.
    QVERIFY2(f, qPrintable(fonction));
    QCOMPARE(f(entree), attendu);
}

// Empty, all-blank and non-Latin texts go through every filter without harm.
void TestTexte::filtres_vides()
{
    // These sixteen names are the keys of the table in filtre_nomme(). A filter added there is
    // covered by this test once its name is added here too.
    const QStringList noms = {
        "garde_majuscules", "garde_chiffres", "garde_chiffres_signes", "garde_chiffres_blancs",
        "garde_lettres", "garde_lettres_blancs", "supprime_blancs", "supprime_speciaux",
        "supprime_guillemets", "garde_alphanum", "texte_nom_fichier", "filtre_libelle",
        "remplace_speciaux", "corrige_lettres_ocr", "majuscule_initiale", "sans_accents_maj"};
    for (const QString& nom : noms) {
        const Filtre f = filtre_nomme(nom);
        QVERIFY2(f, qPrintable(nom));
        QVERIFY2(f(QString()).isEmpty(), qPrintable(nom));
        // The emoji is a valid surrogate pair; the appended U+D800 is a lone high surrogate, hence
        // malformed UTF-16. The result is ignored because reaching the next statement is the test.
        f(u"Ωμέγα 日本 😀 "_qs + QChar(0xD800));  // must not crash
    }
    // A null QString compares equal to an empty one, so this accepts either form.
    QCOMPARE(garde_alphanum(u"  \t "_qs), QString());
    QCOMPARE(remplace_speciaux(u"  \t "_qs), QString());
    // Both ideographs lie inside the BMP and take one code unit each, hence one sign each, unlike
    // the emoji of the filter table.
    QCOMPARE(remplace_speciaux(u"日本"_qs), "%%");
}

// The variante column picks one of three functions. "normal" trims the ends and folds the base
// table, "etendu" also folds Ç, Ù and Ú, and "simple" folds like "normal" but keeps the outer
// blanks.
void TestTexte::sans_accents_variantes_data()
{
    QTest::addColumn<QString>("variante");
    QTest::addColumn<QString>("entree");
    QTest::addColumn<bool>("majuscules");
    QTest::addColumn<QString>("attendu");

    // É is not touched by the ASCII-only lower-casing and folds through the table.
    QTest::newRow("eleve") << "normal" << u" Élève "_qs << false << "eleve";
    QTest::newRow("eleve maj") << "normal" << u" Élève "_qs << true << "ELEVE";
    QTest::newRow("noel") << "normal" << u"Noël"_qs << false << u"noël"_qs;
    // ë is not in the table and upper-casing is limited to ASCII, so it stays in lower case
    // between capitals.
    QTest::newRow("noel maj") << "normal" << u"Noël"_qs << true << u"NOëL"_qs;
    // Eight letters in, eight out: the seven others become a, but the capital À has no entry and
    // passes through unchanged.
    QTest::newRow("a") << "normal" << u"ÀÁÂÃÄÅàâ"_qs << false << u"Àaaaaaaa"_qs;
    QTest::newRow("e") << "normal" << u"ÈÉÊËèéê"_qs << false << "eeeeeee";
    // The table is not symmetrical between cases: Ï and î fold to i, while Î here and ï in the
    // next row stay as they are.
    QTest::newRow("i c u") << "normal" << u"ÏîçùûÎ"_qs << false << u"iicuuÎ"_qs;
    QTest::newRow("hors table") << "normal" << u"ëïôöüáñ"_qs << false << u"ëïôöüáñ"_qs;
    QTest::newRow("c u majuscules gardes") << "normal" << u"Ç Ù Ú"_qs << false << u"Ç Ù Ú"_qs;
    QTest::newRow("etendu") << "etendu" << u"Ç Ù Ú"_qs << false << "c u u";
    QTest::newRow("etendu maj") << "etendu" << u" Ça Ùn "_qs << true << "CA UN";
    QTest::newRow("etendu comme normal") << "etendu" << u" Élève "_qs << false << "eleve";
    // Trimming also removes control characters such as a tab or a line feed, not just blanks.
    QTest::newRow("controles coupes") << "normal" << u"\tABC\n"_qs << false << "abc";
    QTest::newRow("blancs seuls") << "normal" << u"   "_qs << false << "";
    QTest::newRow("vide") << "normal" << QString() << true << "";
    QTest::newRow("simple garde les blancs") << "simple" << u"  Élan  "_qs << false << "  elan  ";
    QTest::newRow("simple maj") << "simple" << u" é a "_qs << true << " E A ";
    // Without trimming, a text of blanks comes back as it was; the "normal" variant gives an empty
    // text for the same input.
    QTest::newRow("simple blancs seuls") << "simple" << u"   "_qs << false << "   ";
    QTest::newRow("simple vide") << "simple" << QString() << false << "";
    QTest::newRow("simple pas etendu") << "simple" << u"Ç"_qs << false << u"Ç"_qs;
    QTest::newRow("non latin") << "normal" << u"Ωμέγα 日本"_qs << true << u"Ωμέγα 日本"_qs;
}

void TestTexte::sans_accents_variantes()
{
    QFETCH(QString, variante);
    QFETCH(QString, entree);
    QFETCH(bool, majuscules);
    QFETCH(QString, attendu);
    // Any variante other than "normal" or "etendu" goes to sans_accents_simple, so a new variant
    // needs its own branch before the last else.
    QString r;
    if (variante == "normal")
        r = sans_accents(entree, majuscules);
    else if (variante == "etendu")
        r = sans_accents_etendu(entree, majuscules);
    else
        r = sans_accents_simple(entree, majuscules);
    QCOMPARE(r, attendu);
}

// For a positive n the result has exactly n characters: longer texts lose their end, shorter ones
// are filled with blanks on the right. A zero or negative n gives an empty text.
void TestTexte::texte_largeur_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("coupe") << "ABCDEF" << 4 << "ABCD";
    QTest::newRow("complete") << "AB" << 4 << "AB  ";
    QTest::newRow("vide") << "" << 3 << "   ";
    QTest::newRow("juste") << "ABC" << 3 << "ABC";
    QTest::newRow("largeur nulle") << "AB" << 0 << "";
    QTest::newRow("largeur negative") << "AB" << -1 << "";
    // Leading blanks count towards the width: " A" already holds two characters, so a single blank
    // is added.
    QTest::newRow("blancs gardes") << " A" << 3 << " A ";
}

void TestTexte::texte_largeur()
{
    QFETCH(QString, texte);
    QFETCH(int, n);
    QFETCH(QString, attendu);
    QCOMPARE(::texte_largeur(texte, n), attendu);
}

// The ends are trimmed first, then the length is checked. A text still longer than n is rejected
// as a whole and gives an empty result, not its first n characters. A zero or negative n means no
// limit.
void TestTexte::coupe_texte_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("trop long") << "ABC" << 2 << "";
    // Four characters with the blanks, two without: the limit of 2 applies to the trimmed text.
    QTest::newRow("coupe puis tient") << " AB " << 2 << "AB";
    QTest::newRow("sans limite") << "ABC" << 0 << "ABC";
    QTest::newRow("limite negative") << " ABC" << -1 << "ABC";
    QTest::newRow("controles") << "\t X \n" << 5 << "X";
    QTest::newRow("blancs seuls") << "   " << 2 << "";
}

void TestTexte::coupe_texte()
{
    QFETCH(QString, texte);
    QFETCH(int, n);
    QFETCH(QString, attendu);
    QCOMPARE(::coupe_texte(texte, n), attendu);
}

// Blanks and control characters are removed, then zeros are added on the left up to n characters.
// A text that is too long keeps its first n characters.
void TestTexte::texte_zeros_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("attendu");
    // "12 3" becomes "123" once the inner blank is gone, and three zeros bring it to the width of
    // 6.
    QTest::newRow("blanc retire") << "12 3" << 6 << "000123";
    QTest::newRow("trop long") << "1234567" << 5 << "12345";
    QTest::newRow("vide") << "" << 3 << "000";
    QTest::newRow("largeur nulle") << "12" << 0 << "";
    QTest::newRow("controles") << "\t7\r" << 2 << "07";
    QTest::newRow("juste") << "123" << 3 << "123";
}

void TestTexte::texte_zeros()
{
    QFETCH(QString, texte);
    QFETCH(int, n);
    QFETCH(QString, attendu);
    QCOMPARE(::texte_zeros(texte, n), attendu);
}

// Commas and points are counted together, one by one, even when they follow each other; the
// semicolon and the colon of the second row do not count.
void TestTexte::compte_separateurs_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<int>("attendu");
    QTest::newRow("deux") << "1.234,56" << 2;
    QTest::newRow("aucun") << "abc ;:" << 0;
    QTest::newRow("vide") << "" << 0;
    QTest::newRow("plusieurs") << ",.,.x." << 5;
}

void TestTexte::compte_separateurs()
{
    QFETCH(QString, texte);
    QFETCH(int, attendu);
    QCOMPARE(::compte_separateurs(texte), attendu);
}

// The searched text comes first and the text second. Positions start at 1, so 0 is free to mean
// not found.
void TestTexte::derniere_position_data()
{
    QTest::addColumn<QString>("cherche");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<int>("attendu");
    // The occurrences start at positions 1 and 4, and the last one wins.
    QTest::newRow("derniere") << "AB" << "ABxAB" << 4;
    QTest::newRow("egal") << "AB" << "AB" << 1;
    QTest::newRow("plus long") << "ABC" << "AB" << 0;
    QTest::newRow("meme longueur differente") << "AC" << "AB" << 0;
    QTest::newRow("absent") << "Z" << "ABC" << 0;
    QTest::newRow("a la fin") << "A" << "ABA" << 3;
    // Occurrences may overlap: "AA" starts at 1 and again at 2 in "AAA".
    QTest::newRow("recouvrement") << "AA" << "AAA" << 2;
    QTest::newRow("casse") << "ab" << "ABxAB" << 0;
    // An empty search text gives the length of the text, here 3, while two empty texts give 1, as
    // two equal texts do in the second row.
    QTest::newRow("cherche vide") << "" << "ABC" << 3;
    QTest::newRow("deux vides") << "" << "" << 1;
    QTest::newRow("texte vide") << "A" << "" << 0;
}

void TestTexte::derniere_position()
{
    QFETCH(QString, cherche);
    QFETCH(QString, texte);
    QFETCH(int, attendu);
    QCOMPARE(::derniere_position(cherche, texte), attendu);
}

// The one substring test of the analysis and of the customer search: an
// empty needle is found nowhere, not even in an empty text.
void TestTexte::contient_data()
{
    // The arguments are in the opposite order to derniere_position(): the text first, then what is
    // searched.
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("cherche");
    QTest::addColumn<bool>("trouve");
    QTest::newRow("au milieu") << "SARL DUPONT ET FILS" << "DUPONT" << true;
    QTest::newRow("au début") << "DUPONT" << "DUP" << true;
    QTest::newRow("texte entier") << "DUPONT" << "DUPONT" << true;
    QTest::newRow("casse différente") << "Dupont" << "DUPONT" << false;
    QTest::newRow("plus long que le texte") << "DUP" << "DUPONT" << false;
    // Unlike QString::contains(), which answers true for an empty argument.
    QTest::newRow("aiguille vide") << "DUPONT" << "" << false;
    QTest::newRow("tout vide") << "" << "" << false;
}

void TestTexte::contient()
{
    QFETCH(QString, texte);
    QFETCH(QString, cherche);
    QFETCH(bool, trouve);
    QCOMPARE(::contient(texte, cherche), trouve);
}

// The gap runs from the end of the last mot_cle to the start of the first mot_suivant. It becomes
// a single blank when it is empty or holds at least two and at most n characters; wide gaps must
// also be blank. In other cases the text comes back unchanged.
void TestTexte::espace_mots_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QString>("mot_cle");
    QTest::addColumn<QString>("mot_suivant");
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("attendu");

    QTest::newRow("colles") << "TOTALHT 12" << "TOTAL" << "HT" << 3 << "TOTAL HT 12";
    QTest::newRow("ecart remplace") << "TOTAL...HT" << "TOTAL" << "HT" << 3 << "TOTAL HT";
    // The same gap of three points as in the previous row, now above the limit of 2.
    QTest::newRow("ecart trop grand") << "TOTAL...HT" << "TOTAL" << "HT" << 2 << "TOTAL...HT";
    QTest::newRow("un blanc") << "TOTAL HT" << "TOTAL" << "HT" << 3 << "TOTAL HT";
    // A gap of one character is left alone, even if that character is not a blank.
    QTest::newRow("un point") << "TOTAL.HT" << "TOTAL" << "HT" << 3 << "TOTAL.HT";
    QTest::newRow("blancs") << "TOTAL   HT" << "TOTAL" << "HT" << 3 << "TOTAL HT";
    // Measured from the first TOTAL, the gap would be ten characters and nothing would change;
    // from the last one it is two points.
    QTest::newRow("dernier mot cle") << "TOTAL x TOTAL..HT" << "TOTAL" << "HT" << 3
                                     << "TOTAL x TOTAL HT";
    // Taking the last HT would give a gap of three characters, "HT ", within the limit, and the
    // first HT would be lost.
    QTest::newRow("premier mot suivant") << "TOTALHT HT" << "TOTAL" << "HT" << 3 << "TOTAL HT HT";
    QTest::newRow("mot cle apres") << "HT TOTAL" << "TOTAL" << "HT" << 3 << "HT TOTAL";
    QTest::newRow("mot suivant absent") << "TOTAL 12" << "TOTAL" << "HT" << 3 << "TOTAL 12";
    // BC starts inside AB, before the key word ends, so there is no gap to work on.
    QTest::newRow("chevauchement") << "ABC" << "AB" << "BC" << 3 << "ABC";
    // Eight characters are within n = 10, yet the text is untouched because they are not blanks.
    // The rows below show the contrast: wide blanks are reduced, and six points are still
    // replaced.
    QTest::newRow("grand ecart non blanc") << "TOTAL:.......HT" << "TOTAL" << "HT" << 10
                                           << "TOTAL:.......HT";
    QTest::newRow("grand ecart blanc") << "TOTAL        HT" << "TOTAL" << "HT" << 10 << "TOTAL HT";
    QTest::newRow("ecart six non blanc") << "TOTAL......HT" << "TOTAL" << "HT" << 10 << "TOTAL HT";
    QTest::newRow("limite six") << "TOTAL:.......HT" << "TOTAL" << "HT" << 6 << "TOTAL:.......HT";
    QTest::newRow("texte vide") << "" << "TOTAL" << "HT" << 3 << "";
    QTest::newRow("mot cle vide") << "TOTALHT" << "" << "HT" << 3 << "TOTALHT";
    QTest::newRow("mot suivant vide") << "TOTALHT" << "TOTAL" << "" << 3 << "TOTALHT";
}

void TestTexte::espace_mots()
{
    QFETCH(QString, texte);
    QFETCH(QString, mot_cle);
    QFETCH(QString, mot_suivant);
    QFETCH(int, n);
    QFETCH(QString, attendu);
    QCOMPARE(::espace_mots(texte, mot_cle, mot_suivant, n), attendu);
}

// Field values as the SQLite driver hands them over, nulls included.
void TestTexte::valeurs_de_champs_sqlite()
{
    // The directory and the database file in it are removed when dir goes out of scope.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    {
        // The inner block makes db and q die before removeDatabase(); Qt warns that the connection
        // is still in use if either of them survives.
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tst_texte");
        db.setDatabaseName(dir.filePath("champs.db"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY(q.exec("create table t (id integer primary key, n integer, r real, s text)"));
        QVERIFY(q.exec("insert into t values (1, 42, 12.5, 'Café')"));
        QVERIFY(q.exec("insert into t values (2, null, null, null)"));
        QVERIFY(q.exec("insert into t values (3, -7, 0.0, '')"));
        QVERIFY(q.exec("insert into t values (4, 3, 2.5, '12,75')"));
        // The checks below walk the rows with next(), so they depend on this order by id.
        QVERIFY(q.exec("select n, r, s from t order by id"));

        QVERIFY(q.next());
        QCOMPARE(::variant_en_entier(q.value(0)), 42);
        QCOMPARE(::variant_en_reel(q.value(1)), 12.5);
        QCOMPARE(::variant_en_texte(q.value(2)), u"Café"_qs);
        QCOMPARE(::variant_en_texte(q.value(0)), "42");
        QCOMPARE(::variant_en_texte(q.value(1)), "12,5");

        QVERIFY(q.next());
        QVERIFY(q.value(0).isNull());
        QCOMPARE(::variant_en_entier(q.value(0)), 0);
        QCOMPARE(::variant_en_reel(q.value(1)), 0.0);
        QCOMPARE(::variant_en_texte(q.value(2)), QString());
        // A null text is worth 0, whereas a text that cannot be read as a number raises an error,
        // as conversions_refusees() checks.
        QCOMPARE(::variant_en_entier(q.value(2)), 0);

        QVERIFY(q.next());
        QCOMPARE(::variant_en_entier(q.value(0)), -7);
        QCOMPARE(::variant_en_reel(q.value(1)), 0.0);
        // An empty string also counts as zero, although a string of blanks is refused.
        QCOMPARE(::variant_en_reel(q.value(2)), 0.0);

        QVERIFY(q.next());
        QCOMPARE(::variant_en_entier(q.value(1)), 2);  // 2.5 rounds to the even neighbour
        QCOMPARE(::variant_en_reel(q.value(2)), 12.75);
        // The text "12,75" is read as a number and then rounded, not cut at the comma: 13, not 12.
        QCOMPARE(::variant_en_entier(q.value(2)), 13);
        db.close();
    }
    QSqlDatabase::removeDatabase("tst_texte");
}

// The patterns run in a real "LIKE ... ESCAPE '!'" statement: the text's
// wildcards and escape character match only themselves.
void TestTexte::motifs_like_sqlite_data()
{
    QTest::addColumn<bool>("debut");
    QTest::addColumn<QString>("texte");
    QTest::addColumn<QStringList>("trouves");

    QTest::newRow("debut pourcent") << true << "A%" << QStringList{"A%B_C"};
    // No stored text starts with a literal "A_". If the underscore still acted as a wildcard, the
    // four texts starting with A would be found.
    QTest::newRow("debut souligne") << true << "A_" << QStringList{};
    QTest::newRow("debut echappement") << true << "A!" << QStringList{"A!B"};
    QTest::newRow("debut simple") << true << "A" << QStringList{"A!B", "A%B_C", "AB", "AXBYC"};
    // An empty start matches the six stored texts. The expected lists follow the byte order of
    // "order by s": digits before letters, and ! before % before B.
    QTest::newRow("debut vide") << true << "" << QStringList{"5_0", "A!B", "A%B_C", "AB", "AXBYC", "XA%B"};
    QTest::newRow("contient pourcent") << false << "%B" << QStringList{"A%B_C", "XA%B"};
    QTest::newRow("contient souligne") << false << "_" << QStringList{"5_0", "A%B_C"};
    QTest::newRow("contient echappement") << false << "!" << QStringList{"A!B"};
    QTest::newRow("contient milieu") << false << "XB" << QStringList{"AXBYC"};
}

void TestTexte::motifs_like_sqlite()
{
    QFETCH(bool, debut);
    QFETCH(QString, texte);
    QFETCH(QStringList, trouves);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QStringList lus;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "tst_texte_like");
        db.setDatabaseName(dir.filePath("like.db"));
        QVERIFY2(db.open(), qPrintable(db.lastError().text()));
        QSqlQuery q(db);
        QVERIFY(q.exec("create table t (s text)"));
        for (const char* s : {"A%B_C", "AXBYC", "A!B", "AB", "XA%B", "5_0"})
            QVERIFY(q.exec(QStringLiteral("insert into t values ('%1')").arg(QLatin1String(s))));
        // The escape character is written into the statement while the pattern is bound as a
        // value, so quotes in the pattern need no treatment.
        QVERIFY(q.prepare(QStringLiteral("select s from t where s like ? escape '") + echappement_like
                          + QStringLiteral("' order by s")));
        q.addBindValue(debut ? motif_like_debut(texte) : motif_like_contient(texte));
        QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
        while (q.next())
            lus << q.value(0).toString();
        db.close();
    }
    QSqlDatabase::removeDatabase("tst_texte_like");
    // Compared after the connection is gone, because a failing QCOMPARE leaves the function at
    // once and would skip the clean-up.
    QCOMPARE(lus, trouves);
}

// Nulls give an empty text whether or not they carry a type, and numbers use the decimal comma
// without grouping.
void TestTexte::variant_en_texte_data()
{
    QTest::addColumn<QVariant>("valeur");
    QTest::addColumn<QString>("attendu");
    QTest::newRow("nul") << QVariant() << "";
    QTest::newRow("texte nul") << QVariant(QMetaType::fromType<QString>()) << "";
    QTest::newRow("reel nul") << QVariant(QMetaType::fromType<double>()) << "";
    QTest::newRow("texte") << QVariant(u" Café "_qs) << u" Café "_qs;
    QTest::newRow("entier") << QVariant(-12) << "-12";
    QTest::newRow("reel virgule") << QVariant(1234.5) << "1234,5";
    QTest::newRow("reel entier") << QVariant(3.0) << "3";
    QTest::newRow("date") << QVariant(QDate(2024, 3, 7)) << "07/03/2024";
    QTest::newRow("date heure") << QVariant(QDateTime(QDate(2024, 3, 7), QTime(9, 5, 2)))
                                << "07/03/2024 09:05:02";
    // A time of exactly midnight is left out, so the value prints like a plain date.
    QTest::newRow("date minuit") << QVariant(QDateTime(QDate(2024, 3, 7), QTime(0, 0)))
                                 << "07/03/2024";
}

void TestTexte::variant_en_texte()
{
    QFETCH(QVariant, valeur);
    QFETCH(QString, attendu);
    QCOMPARE(::variant_en_texte(valeur), attendu);
}

void TestTexte::variant_en_reel_data()
{
    QTest::addColumn<QVariant>("valeur");
    QTest::addColumn<double>("attendu");
    QTest::newRow("nul") << QVariant() << 0.0;
    QTest::newRow("texte nul") << QVariant(QMetaType::fromType<QString>()) << 0.0;
    QTest::newRow("texte vide") << QVariant(QString("")) << 0.0;
    QTest::newRow("virgule") << QVariant(QString("12,5")) << 12.5;
    QTest::newRow("point") << QVariant(QString("12.5")) << 12.5;
    QTest::newRow("blancs autour") << QVariant(QString(" -7 ")) << -7.0;
    // The comma is accepted together with an exponent: 1,5E3 is 1.5 times 1000.
    QTest::newRow("exposant") << QVariant(QString("1,5E3")) << 1500.0;
    QTest::newRow("entier") << QVariant(3) << 3.0;
    QTest::newRow("reel") << QVariant(2.25) << 2.25;
    QTest::newRow("booleen") << QVariant(true) << 1.0;
}

void TestTexte::variant_en_reel()
{
    QFETCH(QVariant, valeur);
    QFETCH(double, attendu);
    QCOMPARE(::variant_en_reel(valeur), attendu);
}

void TestTexte::variant_en_entier_data()
{
    QTest::addColumn<QVariant>("valeur");
    QTest::addColumn<int>("attendu");
    QTest::newRow("nul") << QVariant() << 0;
    QTest::newRow("entier nul") << QVariant(QMetaType::fromType<int>()) << 0;
    QTest::newRow("texte vide") << QVariant(QString("")) << 0;
    QTest::newRow("texte") << QVariant(QString("42")) << 42;
    QTest::newRow("texte negatif") << QVariant(QString(" -7 ")) << -7;
    QTest::newRow("texte decimal") << QVariant(QString("12,4")) << 12;
    // Halves go to the even neighbour: 2.5 gives 2, and 3.5 in the next row gives 4.
    QTest::newRow("reel demi pair") << QVariant(2.5) << 2;
    QTest::newRow("reel demi impair") << QVariant(3.5) << 4;
    // The lowest value of a 32-bit int is still accepted; the limit itself is not an overflow.
    QTest::newRow("long") << QVariant(qlonglong(-2147483648LL)) << int(-2147483648LL);
    QTest::newRow("booleen") << QVariant(true) << 1;
}

void TestTexte::variant_en_entier()
{
    QFETCH(QVariant, valeur);
    QFETCH(int, attendu);
    QCOMPARE(::variant_en_entier(valeur), attendu);
}

// A value that is not a number reaches the caller as a conversion error.
void TestTexte::conversions_refusees_data()
{
    // The two flags say which conversions must throw, as a value may be a valid real and yet not
    // fit an int.
    QTest::addColumn<QVariant>("valeur");
    QTest::addColumn<bool>("pour_reel");
    QTest::addColumn<bool>("pour_entier");
    QTest::newRow("lettres") << QVariant(QString("abc")) << true << true;
    QTest::newRow("lettres apres chiffres") << QVariant(QString("12a")) << true << true;
    QTest::newRow("deux separateurs") << QVariant(QString("1.234,5")) << true << true;
    QTest::newRow("blancs seuls") << QVariant(QString("  ")) << true << true;
    QTest::newRow("infini") << QVariant(QString("inf")) << true << true;
    QTest::newRow("nan") << QVariant(QString("nan")) << true << true;
    QTest::newRow("non latin") << QVariant(u"日本"_qs) << true << true;
    // 5000000000 is above 2147483647, the largest 32-bit int, but a double holds it exactly.
    QTest::newRow("trop grand") << QVariant(qlonglong(5000000000LL)) << false << true;
    QTest::newRow("texte trop grand") << QVariant(QString("5000000000")) << false << true;
    QTest::newRow("reel trop grand") << QVariant(1e12) << false << true;
}

void TestTexte::conversions_refusees()
{
    QFETCH(QVariant, valeur);
    QFETCH(bool, pour_reel);
    QFETCH(bool, pour_entier);
    if (pour_reel)
        QVERIFY_THROWS_EXCEPTION(erreur_conversion, ::variant_en_reel(valeur));
    else
        ::variant_en_reel(valeur);
    // No other branch is needed: the ten rows all expect the integer conversion to throw.
    if (pour_entier)
        QVERIFY_THROWS_EXCEPTION(erreur_conversion, ::variant_en_entier(valeur));
}

// A QCoreApplication is enough here: the SQL driver is a plugin and needs an application object,
// but nothing is displayed.
QTEST_GUILESS_MAIN(TestTexte)
#include "tst_texte.moc"

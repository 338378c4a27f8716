// Stored passwords: the server-password cipher (compatible with the texts
// already stored in catalogues and settings files), the installation
// passphrase file, and the dossier password hashes.

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <openssl/err.h>

#include <sys/stat.h>

#include "Utoolscrypt.h"

namespace {

// Exercises the password functions by calling them as a program would, partly against values
// computed elsewhere. The cipher works on state shared by the whole module: definit_phrase_secrete
// or charge_phrase_secrete sets the key, crypte_texte and decrypte_texte use it, and
// oublie_phrase_secrete drops it. A test that ciphers therefore loads a phrase first, and cleanup
// drops it afterwards. The dossier hash tests load no phrase, because a stored hash carries its
// own salt and iteration count. Functions ending in _data supply the rows for the test of the same
// name.
QByteArray utf16le(const QString& s)
{
    QByteArray b;
    for (const QChar c : s) {
        // Low byte first, whatever the byte order of the host: "€" (U+20AC) gives AC 20. An emoji
        // is two QChars, a surrogate pair, and so gives four bytes.
        b.append(char(c.unicode() & 0xFF));
        b.append(char(c.unicode() >> 8));
    }
    return b;
}

QString lit_fichier(const QString& chemin)
{
    QFile f(chemin);
    // A file that cannot be opened gives an empty text, the same result as an empty file.
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(f.readAll());
}

void ecrit_fichier(const QString& chemin, const QByteArray& contenu)
{
    QFile f(chemin);
    // Without the Text flag the bytes reach the disk as given, so the CR LF and blanks that some
    // tests write are what the loader reads. Truncate leaves nothing of an earlier, longer
    // content.
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QCOMPARE(f.write(contenu), contenu.size());
}

// Key of the passphrase "secret" (its UTF-16LE bytes hashed with SHA-1, then
// the CryptoAPI derivation), computed outside this program.
const char* const cle_secret_hex = "33137ff49fdfaa4e8b4ae2cfc61edcb4";

}  // namespace

class tst_crypt : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, passed or failed. Without it
    // the key of one test would still be loaded in the next, and dossier_programme_absent, which
    // expects no phrase to be loaded, would depend on the order of the tests.
    void cleanup() { oublie_phrase_secrete(); }

    // ---- key derivation and cipher ----
    void derivation_de_cle();
    void vecteurs_connus_data();
    void vecteurs_connus();
    void aller_retour_data();
    void aller_retour();
    void autre_phrase_refusee_data();
    void autre_phrase_refusee();
    void autre_phrase_ne_rend_jamais_le_mot_de_passe();
    void texte_invalide_refuse_data();
    void texte_invalide_refuse();
    void texte_vide_et_blancs();
    void sans_phrase_chargee();

    // ---- passphrase file ----
    void fichier_phrase_cree_puis_reutilise();
    void fichier_phrase_existant_utilise();
    void fichier_phrase_illisible_jamais_remplace_data();
    void fichier_phrase_illisible_jamais_remplace();
    void dossier_programme_absent();

    // ---- dossier password hashes ----
    void hache_verifie_data();
    void hache_verifie();
    void hache_forme_et_largeur();
    void hache_sale();
    void hache_vecteur_connu();
    void mot_de_passe_en_clair_data();
    void mot_de_passe_en_clair();
    void valeur_pas_un_hache_data();
    void valeur_pas_un_hache();
};

void tst_crypt::derivation_de_cle()
{
    // The derivation step on the SHA-1 of the bytes "secret".
    const QByteArray sha1_secret = QCryptographicHash::hash("secret", QCryptographicHash::Sha1);
    // Checks the input of the derivation first, so that a failure on the next line can come from
    // derive_cle_aes alone.
    QCOMPARE(sha1_secret.toHex(), QByteArray("e53e230f35ee1f058832fec639bce320e95a6ebf"));
    // The 20-byte digest becomes a 16-byte key, 32 hexadecimal digits, which is the key size of
    // AES-128.
    QCOMPARE(derive_cle_aes(sha1_secret).toHex(), QByteArray("bcac526698a788c038c02515cc8137e6"));

    // The passphrase itself is hashed as UTF-16LE text.
    QCOMPARE(cle_aes_phrase(QStringLiteral("secret")).toHex(), QByteArray(cle_secret_hex));
    // Rebuilds the key from its three steps: "secret" becomes 12 bytes (73 00 65 00 and so on),
    // these are hashed with SHA-1, and the digest is derived. If cle_aes_phrase changed its
    // encoding, texts already stored could no longer be read.
    QCOMPARE(cle_aes_phrase(QStringLiteral("secret")),
             derive_cle_aes(QCryptographicHash::hash(utf16le(QStringLiteral("secret")), QCryptographicHash::Sha1)));
    QVERIFY(cle_aes_phrase(QStringLiteral("Secret")) != cle_aes_phrase(QStringLiteral("secret")));
}

void tst_crypt::vecteurs_connus_data()
{
    // Produced by `openssl enc -aes-128-cbc -base64 -A -K <key of "secret">
    // -iv 00000000000000000000000000000000` on the UTF-16LE bytes.
    QTest::addColumn<QString>("clair");
    QTest::addColumn<QString>("crypte");
    // 10 characters are 20 bytes, padded to two blocks of 16; 32 bytes make 44 Base64 characters.
    QTest::newRow("ascii") << QStringLiteral("motdepasse") << QStringLiteral("cdWo4XO3L+rNc1isf8yyygBVoe1UFLhgN/SiiGYzp80=");
    // Six UTF-16 units, the emoji counting for two: 12 bytes, padded to one block and written as
    // 24 characters.
    QTest::newRow("accents, euro, emoji") << QStringLiteral("Été€🔑") << QStringLiteral("oNyCG82UgK8fPfAgv92LMQ==");
    QTest::newRow("8 characters: full padding block") << QStringLiteral("12345678")
                                                      << QStringLiteral("0W2gdLb2G58WDiZowHhHB1RUR9IQ4JaYaIREoculwd4=");
    // No bytes at all still give one block, made of padding alone.
    QTest::newRow("empty") << QString() << QStringLiteral("bY7/YCWT4FrB2Ck1emDaAA==");
}

void tst_crypt::vecteurs_connus()
{
    QFETCH(QString, clair);
    QFETCH(QString, crypte);
    // Both directions are compared with the fixed text. A round trip alone would not notice a
    // change made alike in crypte_texte and decrypte_texte, yet such a change would break the
    // texts already stored.
    definit_phrase_secrete(QStringLiteral("secret"));
    QCOMPARE(crypte_texte(clair), crypte);
    QCOMPARE(decrypte_texte(crypte), clair);
}

void tst_crypt::aller_retour_data()
{
    QTest::addColumn<QString>("clair");
    QTest::newRow("empty") << QString();
    QTest::newRow("one char") << QStringLiteral("a");
    // 14 bytes leave room for two bytes of padding, so this is the longest text that fits one
    // block.
    QTest::newRow("7 characters: one block") << QStringLiteral("abcdefg");
    // 16 bytes fill the block exactly, and the padding then needs a second one.
    QTest::newRow("8 characters: full padding block") << QStringLiteral("abcdefgh");
    QTest::newRow("accents") << QStringLiteral("éèêëàâäîïôöùûüçÉÈÀÇœŒ");
    QTest::newRow("euro") << QStringLiteral("prix 100€");
    QTest::newRow("emoji (surrogate pair)") << QStringLiteral("clé🔑🙂");
    // Blanks inside the clear text belong to the password, unlike those around the ciphered text,
    // which texte_vide_et_blancs shows to be ignored.
    QTest::newRow("blanks kept") << QStringLiteral("  mot de passe  ");
    QTest::newRow("symbols") << QStringLiteral("p@$$w0rd;'\"=\\/%_");
    QTest::newRow("long") << QString(200, QLatin1Char('x'));
}

void tst_crypt::aller_retour()
{
    QFETCH(QString, clair);
    // 24 Base64 characters, the shape that fichier_phrase_cree_puis_reutilise expects of a
    // generated phrase.
    definit_phrase_secrete(QStringLiteral("Zm6gGiCpBvR9lMP2HUQlXXF5"));
    const QString crypte = crypte_texte(clair);
    // Holds for the empty row too: an empty password gives a block of text, so it stays distinct
    // from an empty stored value.
    QVERIFY(!crypte.isEmpty());
    QVERIFY(crypte != clair || clair.isEmpty());
    // One line of Base64, of whole blocks: (2n/16 + 1) * 16 bytes.
    const auto decode = QByteArray::fromBase64Encoding(crypte.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    // The result converts to true only if decoding met no error. With the abort flag, a line break
    // or other foreign character in the output would fail here instead of being skipped.
    QVERIFY(decode);
    // size() counts UTF-16 units, two bytes each. "a" gives 2/16 + 1 = 1 block, "abcdefgh" gives
    // 16/16 + 1 = 2 blocks, and the 200 x give 400/16 + 1 = 26 blocks, 416 bytes.
    QCOMPARE(decode.decoded.size(), (2 * clair.size() / 16 + 1) * 16);
    QCOMPARE(decrypte_texte(crypte), clair);
    // Deterministic: stored texts can be compared.
    QCOMPARE(crypte_texte(clair), crypte);
}

void tst_crypt::autre_phrase_refusee_data()
{
    QTest::addColumn<QString>("clair");
    QTest::newRow("ascii") << QStringLiteral("motdepasse");
    QTest::newRow("empty") << QString();
    QTest::newRow("8 characters") << QStringLiteral("12345678");
    QTest::newRow("accents") << QStringLiteral("Été€🔑");
}

void tst_crypt::autre_phrase_refusee()
{
    // The cipher is deterministic, so a given row ends the same way in each run. A row added here
    // could by chance decrypt to well-formed padding under the other phrase; the next test is the
    // one that allows for such cases.
    QFETCH(QString, clair);
    definit_phrase_secrete(QStringLiteral("secret"));
    const QString crypte = crypte_texte(clair);
    definit_phrase_secrete(QStringLiteral("autre phrase"));
    QVERIFY_THROWS_EXCEPTION(erreur_crypto, decrypte_texte(crypte));
    // OpenSSL keeps its errors in a queue per thread. An entry left behind by the refused text
    // could be taken by later OpenSSL code in the same thread for its own failure.
    QCOMPARE(ERR_peek_error(), 0UL);
    // The right passphrase still reads it afterwards.
    definit_phrase_secrete(QStringLiteral("secret"));
    QCOMPARE(decrypte_texte(crypte), clair);
}

void tst_crypt::autre_phrase_ne_rend_jamais_le_mot_de_passe()
{
    // Whatever the padding check lets through by chance, the password never
    // comes out under another passphrase, and nothing but erreur_crypto escapes.
    int refuses = 0;
    // The lengths vary with the number: "mdp-0-é" is 14 bytes and one block, "mdp-10-é" is 16
    // bytes and two blocks.
    for (int i = 0; i < 300; ++i) {
        const QString clair = QStringLiteral("mdp-%1-é").arg(i);
        // The key is global, so each turn sets phrase A to cipher and then phrase B to read.
        definit_phrase_secrete(QStringLiteral("phrase A"));
        const QString crypte = crypte_texte(clair);
        definit_phrase_secrete(QStringLiteral("phrase B"));
        try {
            // Reached when the padding happens to look right: the result may then be some other
            // text, but not the password. An exception of another type is not caught below and
            // fails the test.
            QVERIFY(decrypte_texte(crypte) != clair);
        } catch (const erreur_crypto&) {
            ++refuses;
        }
        QCOMPARE(ERR_peek_error(), 0UL);
    }
    // A wrong key ends in valid padding about once in 256 tries, so one or two of the 300 texts
    // may come through. The bound of 250 leaves a wide margin and still shows that refusal is the
    // normal outcome.
    QVERIFY(refuses > 250);
}

void tst_crypt::texte_invalide_refuse_data()
{
    QTest::addColumn<QString>("crypte");
    QTest::newRow("not Base64") << QStringLiteral("ceci n'est pas du base64 !");
    // Valid Base64, but 3 bytes are not a whole number of 16-byte blocks.
    QTest::newRow("Base64 of 3 bytes") << QStringLiteral("AAAA");
    QTest::newRow("truncated to 15 bytes") << QStringLiteral("cdWo4XO3L+rNc1isf8yy");
    // A whole block that decrypts to "motdepas". Its last byte is the zero high byte of "s", which
    // is no valid padding length, so the cut is noticed.
    QTest::newRow("first block only") << QStringLiteral("cdWo4XO3L+rNc1isf8yyyg==");
    // A change of one ciphered byte scrambles the whole block it belongs to, here the one that
    // holds the padding.
    QTest::newRow("last byte changed") << QStringLiteral("cdWo4XO3L+rNc1isf8yyygBVoe1UFLhgN/SiiGYzp90=");
    // All ten letters belong to the Base64 alphabet, so the characters alone do not tell; they
    // hold 60 bits, less than one block.
    QTest::newRow("clear text left in place") << QStringLiteral("motdepasse");
    // A lenient Base64 decoder would skip the "!" and return the password.
    QTest::newRow("stray character") << QStringLiteral("cdWo4XO3L+rNc1isf8yyygBVoe1UFLhgN/SiiGYzp80=!");
}

void tst_crypt::texte_invalide_refuse()
{
    QFETCH(QString, crypte);
    // The right phrase is loaded, so the refusal comes from the text and not from the key.
    definit_phrase_secrete(QStringLiteral("secret"));
    QVERIFY_THROWS_EXCEPTION(erreur_crypto, decrypte_texte(crypte));
    QCOMPARE(ERR_peek_error(), 0UL);
}

void tst_crypt::texte_vide_et_blancs()
{
    definit_phrase_secrete(QStringLiteral("secret"));
    // No password stored (folder dossiers, a settings file without "mdp serveur").
    QCOMPARE(decrypte_texte(QString()), QString());
    QCOMPARE(decrypte_texte(QStringLiteral("  ")), QString());
    // Line breaks and blanks around the Base64 text do not matter.
    QCOMPARE(decrypte_texte(QStringLiteral(" cdWo4XO3L+rNc1isf8yy\r\nygBVoe1UFLhgN/SiiGYzp80=\n")),
             QStringLiteral("motdepasse"));
}

void tst_crypt::sans_phrase_chargee()
{
    oublie_phrase_secrete();
    QVERIFY(!phrase_secrete_chargee());
    QVERIFY_THROWS_EXCEPTION(erreur_crypto, crypte_texte(QStringLiteral("x")));
    // This text reads well under "secret" in the other tests; the missing key is thus the one
    // reason left for the exception.
    QVERIFY_THROWS_EXCEPTION(erreur_crypto, decrypte_texte(QStringLiteral("cdWo4XO3L+rNc1isf8yyygBVoe1UFLhgN/SiiGYzp80=")));
    definit_phrase_secrete(QStringLiteral("secret"));
    QVERIFY(phrase_secrete_chargee());
}

void tst_crypt::fichier_phrase_cree_puis_reutilise()
{
    QTemporaryDir prog;
    QVERIFY(prog.isValid());
    const QString chemin = QDir(prog.path()).filePath(nom_fichier_phrase_secrete);
    // Pins the name as well. Under another name the phrase of an existing installation would not
    // be found, a new one would be created, and the stored texts would no longer decrypt.
    QCOMPARE(nom_fichier_phrase_secrete, QStringLiteral("talvane_cle.ini"));

    QVERIFY(charge_phrase_secrete(prog.path()));
    QVERIFY(phrase_secrete_chargee());
    QVERIFY(QFile::exists(chemin));

    struct stat st {};
    QCOMPARE(::stat(QFile::encodeName(chemin).constData(), &st), 0);
    // The mask drops the file type and keeps the permission and special bits: read and write for
    // the owner, nothing for group and others.
    QCOMPARE(int(st.st_mode & 07777), 0600);

    // One phrase= line of 24 Base64 characters, and nothing left behind.
    const QString contenu = lit_fichier(chemin);
    const QRegularExpression ligne(QStringLiteral("^phrase=([A-Za-z0-9+/=]{24})$"),
                                   QRegularExpression::MultilineOption);
    const auto m = ligne.match(contenu);
    QVERIFY2(m.hasMatch(), qPrintable(contenu));
    // Hidden files are listed too, so a temporary file whose name starts with a dot would be
    // counted.
    QCOMPARE(QDir(prog.path()).entryList(QDir::Files | QDir::Hidden).size(), 1);
    // 24 characters without "=" stand for 24 / 4 * 3 = 18 bytes; a padded phrase would decode to
    // fewer.
    QCOMPARE(QByteArray::fromBase64(m.captured(1).toLatin1()).size(), 18);

    // Ciphered under the generated phrase, then used below to tell whether a later load brings
    // back the same key.
    const QString crypte = crypte_texte(QStringLiteral("mot de passe serveur"));

    // A second start reads the same file, unchanged.
    oublie_phrase_secrete();
    QVERIFY(charge_phrase_secrete(prog.path()));
    QCOMPARE(lit_fichier(chemin), contenu);
    QCOMPARE(decrypte_texte(crypte), QStringLiteral("mot de passe serveur"));

    // The phrase in the file is the one in use.
    definit_phrase_secrete(m.captured(1));
    QCOMPARE(crypte_texte(QStringLiteral("mot de passe serveur")), crypte);

    // Another installation gets its own random phrase.
    QTemporaryDir autre;
    QVERIFY(charge_phrase_secrete(autre.path()));
    QVERIFY(lit_fichier(QDir(autre.path()).filePath(nom_fichier_phrase_secrete)) != contenu);
    // The second load replaced the key in use, so the same password now gives another text.
    QVERIFY(crypte_texte(QStringLiteral("mot de passe serveur")) != crypte);
}

void tst_crypt::fichier_phrase_existant_utilise()
{
    // An installation given the passphrase of another one reads its passwords.
    QTemporaryDir prog;
    const QString chemin = QDir(prog.path()).filePath(nom_fichier_phrase_secrete);
    // A file as someone might edit it by hand: a comment line, CR LF endings, and blanks around
    // the "=" and after the value. The phrase read from it must be exactly "secret", as the next
    // decryption shows.
    ecrit_fichier(chemin, "; copied from the main installation\r\n[Cryptage]\r\nphrase = secret \r\n");
    QVERIFY(charge_phrase_secrete(prog.path()));
    QCOMPARE(decrypte_texte(QStringLiteral("cdWo4XO3L+rNc1isf8yyygBVoe1UFLhgN/SiiGYzp80=")), QStringLiteral("motdepasse"));
    // Loading an existing file writes nothing back: its comment, blanks and line ends stay.
    QCOMPARE(lit_fichier(chemin), QStringLiteral("; copied from the main installation\r\n[Cryptage]\r\nphrase = secret \r\n"));
}

void tst_crypt::fichier_phrase_illisible_jamais_remplace_data()
{
    QTest::addColumn<QByteArray>("contenu");
    QTest::newRow("empty file") << QByteArray();
    QTest::newRow("no phrase line") << QByteArray("[Cryptage]\nautre=1\n");
    // A value made of blanks counts as no phrase.
    QTest::newRow("empty phrase") << QByteArray("[Cryptage]\nphrase=   \n");
}

void tst_crypt::fichier_phrase_illisible_jamais_remplace()
{
    // Replacing the file would make every stored password unreadable: the
    // load fails, the file stays as it is and the key in use is kept.
    QFETCH(QByteArray, contenu);
    QTemporaryDir prog;
    const QString chemin = QDir(prog.path()).filePath(nom_fichier_phrase_secrete);
    ecrit_fichier(chemin, contenu);
    // Gives the module a key before the failing load, so that the last check can show it survived.
    definit_phrase_secrete(QStringLiteral("secret"));
    QVERIFY(!charge_phrase_secrete(prog.path()));
    QCOMPARE(lit_fichier(chemin).toUtf8(), contenu);
    QCOMPARE(decrypte_texte(QStringLiteral("cdWo4XO3L+rNc1isf8yyygBVoe1UFLhgN/SiiGYzp80=")), QStringLiteral("motdepasse"));
}

void tst_crypt::dossier_programme_absent()
{
    QTemporaryDir base;
    const QString absent = QDir(base.path()).filePath(QStringLiteral("absent"));
    // The missing folder is neither created nor replaced by another place, and the empty path is
    // refused in the same way.
    QVERIFY(!charge_phrase_secrete(absent));
    QVERIFY(!charge_phrase_secrete(QString()));
    QVERIFY(!QFileInfo::exists(absent));
    // Relies on cleanup having dropped the phrase of the test before.
    QVERIFY(!phrase_secrete_chargee());
}

void tst_crypt::hache_verifie_data()
{
    QTest::addColumn<QString>("mot_de_passe");
    QTest::addColumn<QString>("saisi");
    QTest::addColumn<bool>("accepte");
    QTest::newRow("right") << QStringLiteral("Dossier2024") << QStringLiteral("Dossier2024") << true;
    QTest::newRow("case differs") << QStringLiteral("Dossier2024") << QStringLiteral("dossier2024") << false;
    QTest::newRow("one more char") << QStringLiteral("Dossier2024") << QStringLiteral("Dossier20245") << false;
    QTest::newRow("prefix only") << QStringLiteral("Dossier2024") << QStringLiteral("Dossier") << false;
    QTest::newRow("empty typed") << QStringLiteral("Dossier2024") << QString() << false;
    // The typed text is not trimmed before it is compared.
    QTest::newRow("trailing blank") << QStringLiteral("Dossier2024") << QStringLiteral("Dossier2024 ") << false;
    QTest::newRow("accents right") << QStringLiteral("clé€🔑") << QStringLiteral("clé€🔑") << true;
    QTest::newRow("accent folded") << QStringLiteral("clé€🔑") << QStringLiteral("cle€🔑") << false;
    // "(hash)" is a marker: the salt is random, so the hash is not known before the test has made
    // it, and hache_verifie puts it in place of the marker.
    QTest::newRow("typed the hash") << QStringLiteral("x") << QStringLiteral("(hash)") << false;
}

void tst_crypt::hache_verifie()
{
    QFETCH(QString, mot_de_passe);
    QFETCH(QString, saisi);
    QFETCH(bool, accepte);
    const QString stocke = hache_mot_de_passe(mot_de_passe);
    if (saisi == QLatin1String("(hash)"))
        saisi = stocke;
    QVERIFY(est_hache(stocke));
    // With the marker, the stored hash itself is typed and must be refused: reading the column is
    // not enough to open the dossier.
    QCOMPARE(verifie_mot_de_passe(saisi, stocke), accepte);
}

void tst_crypt::hache_forme_et_largeur()
{
    // RENS_20 and RENS_15 are 150-character text columns.
    const int largeur_colonne = 150;
    // From no character to 1000, with 150 euro signs that take 450 bytes in UTF-8. The length of
    // the password must not show in the length of the hash.
    const QStringList essais = {QString(), QStringLiteral("a"), QString(150, QChar(0x20AC)), QString(1000, QLatin1Char('z'))};
    for (const QString& mdp : essais) {
        const QString stocke = hache_mot_de_passe(mdp);
        QVERIFY2(stocke.size() <= largeur_colonne, qPrintable(stocke));
        // 21 characters up to the third "$", 24 for the 16-byte salt, 1 separator and 44 for the
        // 32-byte hash: 90.
        QCOMPARE(stocke.size(), 90);
        QVERIFY(stocke.startsWith(QStringLiteral("pbkdf2$sha256$600000$")));
        const QStringList parties = stocke.split(QLatin1Char('$'));
        // "$" is not in the Base64 alphabet, so splitting on it cannot cut the salt or the hash.
        QCOMPARE(parties.size(), 5);
        QCOMPARE(QByteArray::fromBase64(parties.at(3).toLatin1()).size(), 16);
        QCOMPARE(QByteArray::fromBase64(parties.at(4).toLatin1()).size(), 32);
        QVERIFY(verifie_mot_de_passe(mdp, stocke));
        // Stays a hash once cut to the column's width.
        QVERIFY(est_hache(stocke.left(largeur_colonne)));
    }
}

void tst_crypt::hache_sale()
{
    const QString a = hache_mot_de_passe(QStringLiteral("même mot de passe"));
    const QString b = hache_mot_de_passe(QStringLiteral("même mot de passe"));
    QVERIFY(a != b);
    // Part 3 is the salt, drawn anew for each hash. Two hashes of one password thus differ, and
    // comparing them as texts says nothing; verifie_mot_de_passe has to recompute.
    QVERIFY(a.section(QLatin1Char('$'), 3, 3) != b.section(QLatin1Char('$'), 3, 3));
    QVERIFY(verifie_mot_de_passe(QStringLiteral("même mot de passe"), a));
    QVERIFY(verifie_mot_de_passe(QStringLiteral("même mot de passe"), b));
}

void tst_crypt::hache_vecteur_connu()
{
    // PBKDF2-HMAC-SHA256 of the UTF-8 bytes, 1000 iterations, salt 00..0f,
    // computed outside this program: a stored value made with other
    // parameters is still checked with its own.
    const QString stocke = QStringLiteral("pbkdf2$sha256$1000$AAECAwQFBgcICQoLDA0ODw==$8KPQDT+OjI+1Vx/Pv9fSl9sKaoqzKdLqW9bO7+xDdz4=");
    QVERIFY(est_hache(stocke));
    // The count of 1000 is taken from the stored value, while new hashes are made with 600000.
    // Raising the count for new hashes therefore leaves older ones readable.
    QVERIFY(verifie_mot_de_passe(QStringLiteral("Mot€dé🔑"), stocke));
    QVERIFY(!verifie_mot_de_passe(QStringLiteral("Mot€de🔑"), stocke));
    QVERIFY(!verifie_mot_de_passe(stocke, stocke));
}

void tst_crypt::mot_de_passe_en_clair_data()
{
    // Rows written before hashes were used hold the password as typed.
    QTest::addColumn<QString>("stocke");
    QTest::addColumn<QString>("saisi");
    QTest::addColumn<bool>("accepte");
    QTest::newRow("equal") << QStringLiteral("secret") << QStringLiteral("secret") << true;
    QTest::newRow("case-sensitive") << QStringLiteral("secret") << QStringLiteral("Secret") << false;
    QTest::newRow("prefix") << QStringLiteral("secret") << QStringLiteral("secre") << false;
    QTest::newRow("longer") << QStringLiteral("secret") << QStringLiteral("secrets") << false;
    QTest::newRow("blank matters") << QStringLiteral("secret") << QStringLiteral("secret ") << false;
    QTest::newRow("accents") << QStringLiteral("été€") << QStringLiteral("été€") << true;
    QTest::newRow("accents differ") << QStringLiteral("été€") << QStringLiteral("ete€") << false;
    QTest::newRow("empty typed") << QStringLiteral("secret") << QString() << false;
}

void tst_crypt::mot_de_passe_en_clair()
{
    QFETCH(QString, stocke);
    QFETCH(QString, saisi);
    QFETCH(bool, accepte);
    // Without the hash form the value is compared as typed, case, accents and blanks included.
    QVERIFY(!est_hache(stocke));
    QCOMPARE(verifie_mot_de_passe(saisi, stocke), accepte);
    // What the caller does at once: store the hash, which still opens.
    if (accepte) {
        // The clear value is replaced once the password has been accepted, the one moment when the
        // typed text is known to be right.
        const QString nouveau = hache_mot_de_passe(saisi);
        QVERIFY(est_hache(nouveau));
        QVERIFY(verifie_mot_de_passe(saisi, nouveau));
    }
}

void tst_crypt::valeur_pas_un_hache_data()
{
    // Salt and hash of the known vector, 16 and 32 bytes. Rows built from both are wrong in one
    // place, so each one tests a single rule of the form.
    const QString sel = QStringLiteral("AAECAwQFBgcICQoLDA0ODw==");
    const QString h = QStringLiteral("8KPQDT+OjI+1Vx/Pv9fSl9sKaoqzKdLqW9bO7+xDdz4=");
    QTest::addColumn<QString>("stocke");
    QTest::newRow("plain") << QStringLiteral("motdepasse");
    QTest::newRow("empty") << QString();
    QTest::newRow("prefix alone") << QStringLiteral("pbkdf2$sha256$");
    QTest::newRow("other digest") << QStringLiteral("pbkdf2$sha1$1000$") + sel + QLatin1Char('$') + h;
    QTest::newRow("upper-case prefix") << QStringLiteral("PBKDF2$SHA256$1000$") + sel + QLatin1Char('$') + h;
    QTest::newRow("missing hash") << QStringLiteral("pbkdf2$sha256$1000$") + sel;
    QTest::newRow("extra part") << QStringLiteral("pbkdf2$sha256$1000$") + sel + QLatin1Char('$') + h + QStringLiteral("$x");
    // A parser that accepts exponents would read 1e3 as 1000; the next row does the same with a
    // sign.
    QTest::newRow("iterations not digits") << QStringLiteral("pbkdf2$sha256$1e3$") + sel + QLatin1Char('$') + h;
    QTest::newRow("iterations signed") << QStringLiteral("pbkdf2$sha256$+1000$") + sel + QLatin1Char('$') + h;
    // 10 is under the accepted minimum, while the known vector shows 1000 to be accepted.
    QTest::newRow("iterations too few") << QStringLiteral("pbkdf2$sha256$10$") + sel + QLatin1Char('$') + h;
    // About 167 times the count of new hashes; a value like this, if obeyed, would hold up the
    // check of a single password for very long.
    QTest::newRow("iterations absurd") << QStringLiteral("pbkdf2$sha256$99999999$") + sel + QLatin1Char('$') + h;
    QTest::newRow("salt not Base64") << QStringLiteral("pbkdf2$sha256$1000$@@@@$") + h;
    QTest::newRow("hash too short") << QStringLiteral("pbkdf2$sha256$1000$") + sel + QStringLiteral("$AAAA");
    // Four characters fewer leave 40, which decode to 30 bytes instead of 32.
    QTest::newRow("hash cut") << (QStringLiteral("pbkdf2$sha256$1000$") + sel + QLatin1Char('$') + h).chopped(4);
}

void tst_crypt::valeur_pas_un_hache()
{
    // Anything not exactly in the hash form is a password in clear: it is
    // matched only by typing it as it stands.
    QFETCH(QString, stocke);
    QVERIFY(!est_hache(stocke));
    // Holds for the empty row as well: with nothing stored, typing nothing matches.
    QVERIFY(verifie_mot_de_passe(stocke, stocke));
    QVERIFY(!verifie_mot_de_passe(stocke + QLatin1Char('x'), stocke));
}

// Runs the tests under a QCoreApplication, without a display. The .moc file included below holds
// the meta-object code that a Q_OBJECT class declared in a .cpp file needs.
QTEST_GUILESS_MAIN(tst_crypt)
#include "tst_crypt.moc"

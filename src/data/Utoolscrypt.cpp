/*
 * Encrypts server passwords so that they can be read back, and hashes dossier passwords one way.
 * Loading the passphrase derives an AES key into a process-wide slot guarded by a mutex;
 * encryption and decryption each take a copy of it and raise an error until it is loaded. The
 * hashing side needs no key: everything required to check a password travels in the stored text.
 * Library failures are raised as one exception type, which the loading and verifying functions
 * turn into false.
 */
#include "Utoolscrypt.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>
#include <QTemporaryFile>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <unistd.h>

#include <array>
#include <memory>
#include <mutex>

// The extern declaration in the header gives this constant external linkage; without it a
// namespace-level const would be private to this unit.
const QString nom_fichier_phrase_secrete = QStringLiteral("talvane_cle.ini");

// what() holds the message as UTF-8, so a caller that displays it must decode it as such.
erreur_crypto::erreur_crypto(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

namespace {

constexpr int taille_cle = 16;  // AES-128
// Serves as the IV length, the spare room in the output buffer and the divisor that valid
// ciphertext lengths must have.
constexpr int taille_bloc = 16;

// The key of the loaded passphrase. Only the derived key is kept in memory.
std::mutex verrou_cle;
std::array<unsigned char, taille_cle> cle_chargee{};
// Tells whether cle_chargee may be used. Both are read and written only under verrou_cle, so no
// thread can see a half-copied key.
bool cle_presente = false;

// Text of the library's first pending error (or the given fallback), with the
// error queue emptied so that nothing leaks into the next call.
QString erreur_openssl(const QString& defaut)
{
    const unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0)
        return defaut;
    // ERR_error_string_n cuts its text to the buffer and ends it with a zero, so the conversion
    // below cannot run past it.
    char tampon[256];
    ERR_error_string_n(code, tampon, sizeof tampon);
    return defaut + QStringLiteral(" (") + QString::fromLatin1(tampon) + QLatin1Char(')');
}

// Being noreturn, it lets functions with a result call it on failure without a return statement
// after it.
[[noreturn]] void echec(const QString& message)
{
    throw erreur_crypto(erreur_openssl(message));
}

// Writes the low byte first on any machine: "é" (U+00E9) becomes E9 00. Both the key derivation
// and the encrypted texts depend on this order, so changing it would make stored passwords
// unreadable.
QByteArray utf16le(const QString& texte)
{
    QByteArray octets;
    octets.reserve(texte.size() * 2);
    for (const QChar c : texte) {
        const char16_t u = c.unicode();
        octets.append(char(u & 0xFF));
        octets.append(char(u >> 8));
    }
    return octets;
}

QByteArray sha1(const QByteArray& octets)
{
    unsigned char empreinte[EVP_MAX_MD_SIZE];
    unsigned int longueur = 0;
    if (EVP_Digest(octets.constData(), size_t(octets.size()), empreinte, &longueur,
                   EVP_sha1(), nullptr) != 1)
        echec(QStringLiteral("Calcul SHA-1 impossible"));
    return QByteArray(reinterpret_cast<const char*>(empreinte), int(longueur));
}

// Gives 32 bytes whatever the input length, which lets verifie_mot_de_passe compare texts of
// different lengths as equal-sized blocks.
QByteArray sha256(const QByteArray& octets)
{
    unsigned char empreinte[EVP_MAX_MD_SIZE];
    unsigned int longueur = 0;
    if (EVP_Digest(octets.constData(), size_t(octets.size()), empreinte, &longueur,
                   EVP_sha256(), nullptr) != 1)
        echec(QStringLiteral("Calcul SHA-256 impossible"));
    return QByteArray(reinterpret_cast<const char*>(empreinte), int(longueur));
}

// Raises rather than return predictable bytes: the results become salts and passphrases.
QByteArray octets_aleatoires(int nombre)
{
    QByteArray octets(nombre, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(octets.data()), nombre) != 1)
        echec(QStringLiteral("Générateur aléatoire indisponible"));
    return octets;
}

// Returns a copy so that the lock is not held during the encryption; an operation already under
// way finishes with its own key even if the shared one is replaced or forgotten.
std::array<unsigned char, taille_cle> cle_courante()
{
    std::lock_guard<std::mutex> garde(verrou_cle);
    if (!cle_presente)
        throw erreur_crypto(QStringLiteral("Phrase secrète de cryptage non chargée"));
    return cle_chargee;
}

// `cle` must hold at least 16 bytes, since the copy does not check its size; derive_cle_aes
// returns exactly 16.
void installe_cle(const QByteArray& cle)
{
    std::lock_guard<std::mutex> garde(verrou_cle);
    std::copy(cle.cbegin(), cle.cbegin() + taille_cle, cle_chargee.begin());
    cle_presente = true;
}

// Lets the smart pointer free the context on every way out, including the exceptions raised by
// echec.
struct libere_contexte
{
    void operator()(EVP_CIPHER_CTX* ctx) const { EVP_CIPHER_CTX_free(ctx); }
};
using contexte_chiffre = std::unique_ptr<EVP_CIPHER_CTX, libere_contexte>;

// AES-128-CBC with a zero IV and PKCS#7 padding, both directions.
QByteArray aes_128_cbc(const QByteArray& entree, const std::array<unsigned char, taille_cle>& cle,
                       bool chiffrer)
{
    // Drops errors left by earlier library calls, so that a failure here is not reported with
    // someone else's reason.
    ERR_clear_error();
    contexte_chiffre ctx(EVP_CIPHER_CTX_new());
    if (!ctx)
        echec(QStringLiteral("Contexte de cryptage indisponible"));
    const unsigned char iv[taille_bloc] = {};
    if (EVP_CipherInit_ex(ctx.get(), EVP_aes_128_cbc(), nullptr, cle.data(), iv, chiffrer ? 1 : 0) != 1)
        echec(QStringLiteral("Initialisation du cryptage AES impossible"));

    // Padding adds 1 to 16 bytes when encrypting: 10 bytes become 16, but 16 become 32. One extra
    // block is therefore always enough.
    QByteArray sortie(entree.size() + taille_bloc, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sortie.data());
    int ecrit = 0;
    if (EVP_CipherUpdate(ctx.get(), out, &ecrit, reinterpret_cast<const unsigned char*>(entree.constData()),
                         int(entree.size())) != 1)
        echec(chiffrer ? QStringLiteral("Cryptage impossible") : QStringLiteral("Décryptage impossible"));
    int fin = 0;
    // The last block is written here, after what Update produced. When decrypting, this is also
    // where the padding is checked, so a wrong key usually shows up at this call.
    if (EVP_CipherFinal_ex(ctx.get(), out + ecrit, &fin) != 1)
        echec(chiffrer ? QStringLiteral("Cryptage impossible")
                       : QStringLiteral("Texte crypté invalide ou crypté avec une autre phrase secrète"));
    // Trims the buffer to the bytes really written: decrypting 16 bytes that hold a 5-character
    // password leaves 10.
    sortie.resize(ecrit + fin);
    return sortie;
}

// ---- Passphrase file --------------------------------------------------------

// The value of "phrase=" in the file, empty when the file holds none.
QString lit_phrase(const QByteArray& contenu)
{
    const QStringList lignes = QString::fromUtf8(contenu).split(QLatin1Char('\n'));
    for (const QString& brute : lignes) {
        const QString ligne = brute.trimmed();
        // Section headers are skipped like comments, so the entry is found under any section.
        if (ligne.isEmpty() || ligne.startsWith(QLatin1Char(';')) || ligne.startsWith(QLatin1Char('#'))
            || ligne.startsWith(QLatin1Char('[')))
            continue;
        const qsizetype egal = ligne.indexOf(QLatin1Char('='));
        if (egal <= 0)
            continue;
        // The first matching entry wins, even with an empty value. Only the first "=" separates,
        // so "Phrase = ab=c" gives "ab=c".
        if (ligne.left(egal).trimmed().compare(QLatin1String("phrase"), Qt::CaseInsensitive) == 0)
            return ligne.mid(egal + 1).trimmed();
    }
    return QString();
}

// Writes a new passphrase file under the final name without ever replacing a
// file that appeared meanwhile (another instance starting at the same time):
// the content goes to a private temporary file (0600) which is then renamed
// to the final name only if that name is still free.
void cree_fichier_phrase(const QString& chemin)
{
    const QString phrase = QString::fromLatin1(octets_aleatoires(18).toBase64());  // 24 characters
    QByteArray contenu;
    // Accents are spelled as UTF-8 bytes. A hex escape swallows any hex digits that follow it, so
    // check the next letter when editing these texts.
    contenu += "; Phrase secr\xC3\xA8te de cette installation : elle prot\xC3\xA8ge les mots de passe "
               "serveur enregistr\xC3\xA9s.\n";
    contenu += "; Toute installation qui doit lire ces mots de passe doit utiliser la m\xC3\xAAme.\n";
    contenu += "[Cryptage]\n";
    contenu += "phrase=" + phrase.toLatin1() + "\n";

    // The temporary file sits in the target's folder so that the rename stays within one file
    // system.
    QTemporaryFile temp(chemin + QStringLiteral(".XXXXXX"));
    // Failure is not reported here: charge_phrase_secrete finds no file to open and returns false.
    if (!temp.open())
        return;
    temp.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    // The content is forced to disk before the rename; otherwise a power cut could leave the final
    // name on an empty or partial file.
    const bool ecrit = temp.write(contenu) == contenu.size() && temp.flush() && ::fsync(temp.handle()) == 0;
    // Must come before close(): on Linux the temporary file may have no name on disk until
    // fileName() is called.
    const QString nom_temp = temp.fileName();
    // From here this function is responsible for the file, which is either renamed or removed
    // below.
    temp.setAutoRemove(false);
    temp.close();
    // QFile::rename refuses an existing target and renames without replacing.
    if (!ecrit || !QFile::rename(nom_temp, chemin))
        QFile::remove(nom_temp);
}

// ---- Password hashes --------------------------------------------------------

const QString prefixe_hache = QStringLiteral("pbkdf2$sha256$");
// Bounds for an iteration count read from a stored text; the upper one limits how long a single
// check can take. iterations_pbkdf2 must stay between them, or new hashes would not be recognised.
constexpr qint64 iterations_min = 1000;
constexpr qint64 iterations_max = 5000000;

// The fields count only when lit_hache returned true; a refused text may have filled some of them.
struct hache_lu
{
    int iterations = 0;
    QByteArray sel;
    QByteArray hache;
};

// Refuses characters outside the alphabet, which Qt's default decoding skips. Empty text is
// refused separately because it would decode to zero bytes without error. `octets` is left alone
// on failure.
bool decode_base64_strict(const QString& texte, QByteArray& octets)
{
    if (texte.isEmpty())
        return false;
    const auto r = QByteArray::fromBase64Encoding(texte.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!r)
        return false;
    octets = r.decoded;
    return true;
}

bool lit_hache(const QString& stocke, hache_lu& h)
{
    if (!stocke.startsWith(prefixe_hache))
        return false;
    // The prefix with its own two "$" is removed first, so a valid text leaves exactly three
    // parts: iterations, salt and hash.
    const QStringList parties = stocke.mid(prefixe_hache.size()).split(QLatin1Char('$'));
    if (parties.size() != 3)
        return false;
    const QString& texte_iter = parties.at(0);
    // Eight digits at most, so the conversion below cannot overflow and its result needs no error
    // check.
    if (texte_iter.isEmpty() || texte_iter.size() > 8)
        return false;
    // Checked by hand because toLongLong would also accept a sign or surrounding blanks.
    for (const QChar c : texte_iter)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    const qint64 iterations = texte_iter.toLongLong();
    if (iterations < iterations_min || iterations > iterations_max)
        return false;
    // Salts of 8 to 64 bytes are accepted although new ones have 16, so the salt size can change
    // within these limits without losing older hashes.
    if (!decode_base64_strict(parties.at(1), h.sel) || h.sel.size() < 8 || h.sel.size() > 64)
        return false;
    if (!decode_base64_strict(parties.at(2), h.hache) || h.hache.size() != taille_hache_pbkdf2)
        return false;
    h.iterations = int(iterations);
    return true;
}

// Creation and checking both pass through here, so they agree on encoding and length. The password
// is taken as UTF-8, unlike the UTF-16LE used elsewhere; changing that would invalidate the
// existing hashes.
QByteArray pbkdf2(const QString& mot_de_passe, const QByteArray& sel, int iterations)
{
    const QByteArray mdp = mot_de_passe.toUtf8();
    QByteArray sortie(taille_hache_pbkdf2, '\0');
    ERR_clear_error();
    if (PKCS5_PBKDF2_HMAC(mdp.constData(), int(mdp.size()), reinterpret_cast<const unsigned char*>(sel.constData()),
                          int(sel.size()), iterations, EVP_sha256(), int(sortie.size()),
                          reinterpret_cast<unsigned char*>(sortie.data())) != 1)
        echec(QStringLiteral("Calcul du mot de passe impossible"));
    return sortie;
}

// The sizes are compared first because CRYPTO_memcmp takes a single length for both buffers.
bool memes_octets(const QByteArray& a, const QByteArray& b)
{
    return a.size() == b.size() && CRYPTO_memcmp(a.constData(), b.constData(), size_t(a.size())) == 0;
}

}  // namespace

// ---- Server passwords -------------------------------------------------------

QByteArray derive_cle_aes(const QByteArray& empreinte_sha1)
{
    // Both blocks are 64 bytes, the SHA-1 block size. A 20-byte digest alters only the first 20: a
    // first byte A1 gives 97 in one block and FD in the other, and the rest keep their fill value.
    QByteArray tampon1(64, char(0x36));
    QByteArray tampon2(64, char(0x5C));
    for (int i = 0; i < empreinte_sha1.size() && i < 64; ++i) {
        tampon1[i] = char(tampon1[i] ^ empreinte_sha1[i]);
        tampon2[i] = char(tampon2[i] ^ empreinte_sha1[i]);
    }
    // The two digests make 40 bytes and the first 16 are kept, all from the first digest; the
    // second would matter only for keys longer than 20 bytes.
    return (sha1(tampon1) + sha1(tampon2)).left(taille_cle);
}

QByteArray cle_aes_phrase(const QString& phrase)
{
    return derive_cle_aes(sha1(utf16le(phrase)));
}

// The key is computed before the lock is taken; if that raises, the key in place stays in use.
void definit_phrase_secrete(const QString& phrase)
{
    installe_cle(cle_aes_phrase(phrase));
}

void oublie_phrase_secrete()
{
    std::lock_guard<std::mutex> garde(verrou_cle);
    // Unlike an ordinary fill, this wipe is not dropped by the optimiser.
    OPENSSL_cleanse(cle_chargee.data(), cle_chargee.size());
    cle_presente = false;
}

// The answer can be out of date as soon as the lock is released, so callers of crypte_texte must
// still expect its exception.
bool phrase_secrete_chargee()
{
    std::lock_guard<std::mutex> garde(verrou_cle);
    return cle_presente;
}

bool charge_phrase_secrete(const QString& chemin_prog)
{
    if (chemin_prog.isEmpty() || !QFileInfo(chemin_prog).isDir())
        return false;
    const QString chemin = QDir(chemin_prog).filePath(nom_fichier_phrase_secrete);
    if (!QFileInfo::exists(chemin))
        cree_fichier_phrase(chemin);
    // Read back whatever is now under the name: ours, or the one another
    // instance created first.
    QFile fichier(chemin);
    if (!fichier.open(QIODevice::ReadOnly))
        return false;
    // Only the first 65,536 bytes are read, so the phrase entry must lie within them.
    const QString phrase = lit_phrase(fichier.read(64 * 1024));
    if (phrase.isEmpty())
        return false;
    try {
        definit_phrase_secrete(phrase);
    } catch (const erreur_crypto&) {
        return false;
    }
    return true;
}

// The same text under the same key always gives the same result. For "abc", 6 bytes are padded to
// 16 and become 24 Base64 characters.
QString crypte_texte(const QString& texte)
{
    const auto cle = cle_courante();
    return QString::fromLatin1(aes_128_cbc(utf16le(texte), cle, true).toBase64());
}

QString decrypte_texte(const QString& texte_crypte)
{
    QString propre;
    propre.reserve(texte_crypte.size());
    // Blanks are removed here because the strict decoder would refuse a text broken over several
    // lines.
    for (const QChar c : texte_crypte)
        if (!c.isSpace())
            propre.append(c);
    if (propre.isEmpty())
        return QString();

    // Taken after the empty-text return, so a missing password needs no key, and before the
    // checks, so an unloaded key is reported ahead of a malformed text.
    const auto cle = cle_courante();
    QByteArray chiffre;
    if (!decode_base64_strict(propre, chiffre) || chiffre.isEmpty() || chiffre.size() % taille_bloc != 0)
        throw erreur_crypto(QStringLiteral("Texte crypté invalide"));
    const QByteArray clair = aes_128_cbc(chiffre, cle, false);
    // A wrong key sometimes passes the padding check by chance; what comes
    // out is then no UTF-16 text.
    if (clair.size() % 2 != 0)
        throw erreur_crypto(QStringLiteral("Texte crypté invalide ou crypté avec une autre phrase secrète"));
    QString resultat;
    resultat.reserve(clair.size() / 2);
    // Rebuilds each character from its low then high byte, as utf16le wrote them. The uchar casts
    // stop a byte such as E9 from being sign-extended into the high half.
    for (qsizetype i = 0; i < clair.size(); i += 2)
        resultat.append(QChar(char16_t(uchar(clair[i]) | (uchar(clair[i + 1]) << 8))));
    if (!resultat.isValidUtf16())
        throw erreur_crypto(QStringLiteral("Texte crypté invalide ou crypté avec une autre phrase secrète"));
    return resultat;
}

// ---- Dossier passwords ------------------------------------------------------

QString hache_mot_de_passe(const QString& mot_de_passe)
{
    // A new salt on each call makes two hashes of one password differ, so they must be compared
    // through verifie_mot_de_passe, never as texts.
    const QByteArray sel = octets_aleatoires(taille_sel_pbkdf2);
    const QByteArray hache = pbkdf2(mot_de_passe, sel, iterations_pbkdf2);
    // The length is 14 for the prefix, 6 for the count, 24 for the salt, 44 for the hash and 2
    // separators: 90. A seventh digit in the count would make it 91.
    return prefixe_hache + QString::number(iterations_pbkdf2) + QLatin1Char('$')
           + QString::fromLatin1(sel.toBase64()) + QLatin1Char('$') + QString::fromLatin1(hache.toBase64());
}

// Only the form is examined; no hash is computed, so the call is cheap.
bool est_hache(const QString& stocke)
{
    hache_lu h;
    return lit_hache(stocke, h);
}

bool verifie_mot_de_passe(const QString& saisi, const QString& stocke)
{
    hache_lu h;
    if (lit_hache(stocke, h)) {
        try {
            // Salt and iteration count come from the stored text, not from the current constants,
            // so older hashes still verify after iterations_pbkdf2 changes.
            return memes_octets(pbkdf2(saisi, h.sel, h.iterations), h.hache);
        } catch (const erreur_crypto&) {
            return false;
        }
    }
    // A password still stored in clear: compare digests of the two texts so
    // that the time taken does not depend on their common beginning.
    try {
        return memes_octets(sha256(utf16le(saisi)), sha256(utf16le(stocke)));
    } catch (const erreur_crypto&) {
        return false;
    }
}

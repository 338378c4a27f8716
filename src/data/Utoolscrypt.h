// Stored passwords.
//
// Server passwords (catalogue column RENS_04, "mdp serveur" of the per-user
// settings file) are kept encrypted and can be read back:
//   key        = CryptoAPI-style derivation (AES-128, no salt) from
//                SHA-1(passphrase as UTF-16LE bytes)
//   ciphertext = AES-128-CBC, zero IV, PKCS#7 padding, of the password's
//                UTF-16LE bytes (no terminator), as Base64 text.
// The passphrase is a setting of the installation, read from the file
// nom_fichier_phrase_secrete in the program folder (created with a random
// value, mode 0600, when missing). It is never built into the program and
// never written to a log.
//
// Dossier passwords (company row RENS_20 / RENS_15) are never stored in
// clear: hache_mot_de_passe gives a salted PBKDF2-HMAC-SHA256 text
//   "pbkdf2$sha256$<iterations>$<salt Base64>$<hash Base64>"
// which verifie_mot_de_passe checks. A value written before hashes were
// used (plain text) is still accepted; est_hache tells the caller so that it
// can store the hash at once.
#pragma once

#include <QByteArray>
#include <QString>

#include <stdexcept>

// Raised by crypte_texte / decrypte_texte: no passphrase loaded, a text that
// is not valid Base64, was truncated or was encrypted under another
// passphrase, or a failure of the cryptographic library. The message never
// contains the password or the passphrase.
class erreur_crypto : public std::runtime_error
{
public:
    explicit erreur_crypto(const QString& message);
};

// ---- Server passwords -------------------------------------------------------

// Name of the installation's passphrase file in the program folder.
extern const QString nom_fichier_phrase_secrete;  // "talvane_cle.ini"

// Loads the installation passphrase from the program folder; when the file is
// missing, creates it first with a new random passphrase (24 Base64
// characters) and mode 0600. An existing file is never replaced: when it
// cannot be read or holds no passphrase, false is returned and the key
// loaded before (if any) is left as it was. True when a key is now loaded.
bool charge_phrase_secrete(const QString& chemin_prog);

// Uses the given passphrase from now on (tests, or an installation that
// obtains it by other means).
void definit_phrase_secrete(const QString& phrase);

// Forgets the loaded key: crypte_texte and decrypte_texte then raise.
void oublie_phrase_secrete();

bool phrase_secrete_chargee();

// Encrypts a password into its Base64 text under the loaded passphrase.
// Raises erreur_crypto when no passphrase is loaded.
QString crypte_texte(const QString& texte);

// Decrypts a Base64 text made by crypte_texte. Blanks and line breaks in the
// text are ignored; an empty text (no password stored) gives an empty text.
// Raises erreur_crypto for anything else that does not decrypt.
QString decrypte_texte(const QString& texte_crypte);

// The AES-128 key of a passphrase, and the derivation step on its own (from
// a 20-byte SHA-1 digest): first 16 bytes of
// SHA1((0x36 x 64) xor digest) || SHA1((0x5C x 64) xor digest).
QByteArray cle_aes_phrase(const QString& phrase);
QByteArray derive_cle_aes(const QByteArray& empreinte_sha1);

// ---- Dossier passwords ------------------------------------------------------

// Parameters of new hashes. The text is 90 characters long and fits the
// 150-character RENS_xx columns.
constexpr int iterations_pbkdf2 = 600000;
constexpr int taille_sel_pbkdf2 = 16;   // bytes
constexpr int taille_hache_pbkdf2 = 32; // bytes (SHA-256)

// Salted one-way hash of a typed password, in the stored text form.
// Raises erreur_crypto only when the system has no random source.
QString hache_mot_de_passe(const QString& mot_de_passe);

// True when the typed text matches the stored value: a hash made by
// hache_mot_de_passe, or a value still stored in clear (exact, case-sensitive
// equality). Both comparisons take a time independent of where the texts
// differ.
bool verifie_mot_de_passe(const QString& saisi, const QString& stocke);

// True when the stored value is in the hash form (as opposed to a password
// still stored in clear).
bool est_hache(const QString& stocke);

// Text functions shared by every subsystem: character filters, accent folding,
// fixed-width fields and field-value conversions.
//
// A character is one UTF-16 code unit. Case changes touch the ASCII letters
// only; trimming removes every code unit of U+0020 or lower at both ends.
// No function keeps state between calls.
#pragma once

#include <QString>
#include <QVariant>

#include <stdexcept>

// The one substring test: `cherche` occurs in `texte`. An empty needle
// never matches, so an empty identifier, keyword or name excludes nothing
// and finds nothing.
bool contient(const QString& texte, const QString& cherche);

// Character filters: keep only the characters of the function's set.
QString garde_majuscules(const QString& s);       // A-Z
QString garde_chiffres(const QString& s);         // 0-9
QString garde_chiffres_signes(const QString& s);  // 0-9 + , - .
QString garde_chiffres_blancs(const QString& s);  // 0-9 and blank
QString garde_lettres(const QString& s);          // A-Z a-z à è é
QString garde_lettres_blancs(const QString& s);   // A-Z a-z à è é and blank

// Character filters: remove the characters of the function's set.
QString supprime_blancs(const QString& s);      // NUL, TAB, LF, VT, CR, U+0014, blank
QString supprime_speciaux(const QString& s);    // the blanks above and punctuation signs
QString supprime_guillemets(const QString& s);  // " & ' §

// Accent-folded, upper-case filters.
QString garde_alphanum(const QString& s);     // 0-9 A-Z
QString texte_nom_fichier(const QString& s);  // blank 0-9 A-Z
QString filtre_libelle(const QString& s);     // ( ) + , - / 0-9 A-Z (extended folding)
QString remplace_speciaux(const QString& s);  // any other character becomes %

// Accent folding: ASCII lower-casing, trimming, then the folding table.
QString sans_accents(const QString& s, bool majuscules);
QString sans_accents_maj(const QString& s);
QString sans_accents_etendu(const QString& s, bool majuscules);  // also Ç Ù Ú
QString sans_accents_simple(const QString& s, bool majuscules);  // without trimming

// OCR'd codes: O read as 0, I and L as 1, , - . ; dropped.
QString corrige_lettres_ocr(const QString& s);

// Number of commas and points.
int compte_separateurs(const QString& s);

// Without every code unit of U+0020 or lower at both ends.
QString coupe_blancs(const QString& s);
// Control characters of imported text: C0 (NUL, TAB, LF, ESC, ...), DEL, C1,
// the Unicode format characters (soft hyphen, zero-width blank, joiners,
// direction marks, byte-order mark, ...) and the line and paragraph
// separators. None is ever stored from a file or a paste.
bool est_caractere_controle(QChar c);
bool contient_caractere_controle(const QString& s);
// Every control character of `s` becomes a blank.
QString controles_en_blancs(const QString& s);
// Exactly n characters: cut on the right or filled with blanks on the right.
QString texte_largeur(const QString& s, int n);
// The trimmed text, or the empty text when n > 0 and it is longer than n.
QString coupe_texte(const QString& s, int n);
// A file name made from dossier data (company name or code, piece
// reference, supplier name): "/", "\", control characters and a leading "."
// or "-" become "_", so that the name is one entry of its folder, neither
// hidden nor a path elsewhere nor taken for an option.
QString nom_fichier_sur(const QString& s);
// Without blanks, zero-filled on the left to n characters, cut to n.
QString texte_zeros(const QString& s, int n);
// Lower-cased with an upper-case first letter.
QString majuscule_initiale(const QString& s);

// 1-based position of the last occurrence of cherche in texte, 0 when absent.
int derniere_position(const QString& cherche, const QString& texte);
// One blank between the keyword and the first following word after it.
QString espace_mots(const QString& texte, const QString& mot_cle,
                    const QString& mot_suivant, int n);

// LIKE patterns matching the text literally, for statements written
// "... LIKE :x ESCAPE '!'": "%", "_" and "!" of the text are preceded by the
// escape character, so they match themselves on SQLite and MariaDB alike.
inline constexpr QChar echappement_like = u'!';
QString motif_like_debut(const QString& debut);      // texts beginning with `debut`
QString motif_like_contient(const QString& texte);   // texts containing `texte`

// Raised by variant_en_reel and variant_en_entier for a non-numeric value.
class erreur_conversion : public std::runtime_error
{
public:
    explicit erreur_conversion(const QString& message);
};

// Field values: a null value gives the empty text or 0.
QString variant_en_texte(const QVariant& v);
double variant_en_reel(const QVariant& v);
int variant_en_entier(const QVariant& v);

/*
 * Filters, folds, pads and reshapes texts, and converts QVariant field values to text or numbers.
 * The character filters hand a test to filtre, and those that ignore accents first pass the text
 * through plie_accents, so their test sees folded, upper-case letters. The numeric conversions
 * turn null and empty values into 0 and throw erreur_conversion for a text they cannot read. The
 * last functions build LIKE patterns whose literal part is escaped. No state is kept between
 * calls, and the inputs are left untouched.
 */
#include "Utools_texte.h"

#include <QDateTime>

#include <cmath>
#include <limits>

namespace {

bool est_chiffre(QChar c)
{
    // ASCII digits only, unlike QChar::isDigit, which also accepts the digits of other scripts.
    return c >= u'0' && c <= u'9';
}

bool est_majuscule(QChar c)
{
    return c >= u'A' && c <= u'Z';
}

bool est_minuscule(QChar c)
{
    return c >= u'a' && c <= u'z';
}

// The code units every "blank" filter removes: NUL, TAB, LF, VT, CR, the
// control character of code 20 and the blank.
bool est_blanc_large(QChar c)
{
    // The form feed and the no-break space are not in this list, so they survive the filters built
    // on it.
    switch (c.unicode()) {
    case 0x0000: case 0x0009: case 0x000A: case 0x000B: case 0x000D:
    case 0x0014: case 0x0020:
        return true;
    default:
        return false;
    }
}

// Keeps, in their order, the characters for which garde is true. The result cannot be longer than
// s, so one reservation is enough.
template <typename Garde>
QString filtre(const QString& s, Garde garde)
{
    QString r;
    r.reserve(s.size());
    for (QChar c : s)
        if (garde(c))
            r.append(c);
    return r;
}

QString minuscules_ascii(const QString& s)
{
    QString r = s;
    // Only A to Z move, by the fixed ASCII distance of 32; accented capitals are left for replie
    // to handle.
    for (QChar& c : r)
        if (est_majuscule(c))
            c = QChar(c.unicode() + 32);
    return r;
}

QString majuscules_ascii(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (est_minuscule(c))
            c = QChar(c.unicode() - 32);
    return r;
}

}  // namespace

QString coupe_blancs(const QString& s)
{
    // Both ends stop at each other, so a text of blanks gives an empty result. Control characters
    // are cut too, but a no-break space stays, unlike with QString::trimmed.
    qsizetype debut = 0;
    qsizetype fin = s.size();
    while (debut < fin && s.at(debut).unicode() <= 0x20)
        ++debut;
    while (fin > debut && s.at(fin - 1).unicode() <= 0x20)
        --fin;
    return s.mid(debut, fin - debut);
}

namespace {

// The folding table shared by the accent functions; the extended table also
// folds Ç, Ù and Ú. Letters outside the table (À, ë, ï, ô, ö, ü, á, ñ, …)
// are kept as they are.
QChar replie(QChar c, bool etendu)
{
    // The folded letter is returned in lower case even for a capital, because plie_accents has
    // already lowered the ASCII letters and raises them again at the end if asked.
    const char16_t u = c.unicode();
    if ((u >= 0x00C1 && u <= 0x00C5) || u == 0x00E0 || u == 0x00E2)
        return u'a';
    if ((u >= 0x00C8 && u <= 0x00CB) || (u >= 0x00E8 && u <= 0x00EA))
        return u'e';
    if (u == 0x00CF || u == 0x00EE)
        return u'i';
    if (u == 0x00E7)
        return u'c';
    if (u == 0x00F9 || u == 0x00FB)
        return u'u';
    if (etendu) {
        if (u == 0x00C7)
            return u'c';
        if (u == 0x00D9 || u == 0x00DA)
            return u'u';
    }
    return c;
}

QString plie_accents(const QString& s, bool majuscules, bool etendu, bool coupe)
{
    // Lowering comes first so that ASCII letters and folded ones share one case. "Élève" gives
    // "ELEVE" in upper case, but a letter outside the table keeps its form: "Hôtel" gives "HôTEL".
    // Apart from the trimming, each step replaces one character by one.
    QString r = minuscules_ascii(s);
    if (coupe)
        r = coupe_blancs(r);
    if (r.isEmpty())
        return QString();
    for (QChar& c : r)
        c = replie(c, etendu);
    return majuscules ? majuscules_ascii(r) : r;
}

}  // namespace

// --- Character filters --------------------------------------------------

QString garde_majuscules(const QString& s)
{
    return filtre(s, est_majuscule);
}

QString garde_chiffres(const QString& s)
{
    return filtre(s, est_chiffre);
}

QString garde_chiffres_signes(const QString& s)
{
    return filtre(s, [](QChar c) {
        return est_chiffre(c) || c == u'+' || c == u',' || c == u'-' || c == u'.';
    });
}

QString garde_chiffres_blancs(const QString& s)
{
    return filtre(s, [](QChar c) { return est_chiffre(c) || c == u' '; });
}

static bool est_lettre_gardee(QChar c)
{
    // Of the accented letters only à, è and é pass; ê or ç is dropped, not folded.
    return est_majuscule(c) || est_minuscule(c) || c == u'\u00E0' || c == u'\u00E8'
           || c == u'\u00E9';
}

QString garde_lettres(const QString& s)
{
    return filtre(s, est_lettre_gardee);
}

QString garde_lettres_blancs(const QString& s)
{
    return filtre(s, [](QChar c) { return est_lettre_gardee(c) || c == u' '; });
}

bool est_caractere_controle(QChar c)
{
    const char16_t u = c.unicode();
    if (u < 0x20 || (u >= 0x7F && u <= 0x9F))
        return true;
    if (u == 0x2028 || u == 0x2029)
        return true;
    // Format characters are invisible marks such as zero-width and text-direction signs.
    return c.category() == QChar::Other_Format;
}

namespace {
// A format character beyond the first plane (tags, musical format signs),
// written as a surrogate pair at `i`.
bool paire_de_format(const QString& s, qsizetype i)
{
    // The bound check comes first, so a high surrogate at the very end is not read past. Each half
    // alone has the surrogate category, so only the joined code point can reveal a format
    // character.
    if (i + 1 >= s.size() || !s.at(i).isHighSurrogate() || !s.at(i + 1).isLowSurrogate())
        return false;
    return QChar::category(QChar::surrogateToUcs4(s.at(i), s.at(i + 1))) == QChar::Other_Format;
}
} // namespace

bool contient_caractere_controle(const QString& s)
{
    for (qsizetype i = 0; i < s.size(); ++i) {
        if (est_caractere_controle(s.at(i)) || paire_de_format(s, i))
            return true;
    }
    return false;
}

QString controles_en_blancs(const QString& s)
{
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        // The pair becomes one blank and its second half is skipped, so the result is one unit
        // shorter for each pair. Putting a blank instead of removing the character keeps the words
        // on either side apart.
        if (paire_de_format(s, i)) {
            r += u' ';
            ++i;
        } else {
            r += est_caractere_controle(s.at(i)) ? QChar(u' ') : s.at(i);
        }
    }
    return r;
}

QString supprime_blancs(const QString& s)
{
    return filtre(s, [](QChar c) { return !est_blanc_large(c); });
}

QString supprime_speciaux(const QString& s)
{
    return filtre(s, [](QChar c) {
        if (est_blanc_large(c))
            return false;
        // Whatever is not listed is kept, including the comma, the point, the slash and accented
        // letters.
        switch (c.unicode()) {
        case 0x0022: case 0x0023: case 0x0025: case 0x0026: case 0x0027:
        case 0x0028: case 0x0029: case 0x002A: case 0x003A: case 0x003C:
        case 0x003D: case 0x003E: case 0x0040: case 0x005B: case 0x005D:
        case 0x005E: case 0x007E:
        case 0x008C: case 0x0092: case 0x009C: case 0x00A3: case 0x00A7:
        case 0x00A9: case 0x00AB: case 0x00AE: case 0x00B5: case 0x00BB:
            return false;
        default:
            return true;
        }
    });
}

QString supprime_guillemets(const QString& s)
{
    return filtre(s, [](QChar c) {
        return c != u'"' && c != u'&' && c != u'\'' && c != u'\u00A7';
    });
}

// --- Accent-folded filters ----------------------------------------------

QString garde_alphanum(const QString& s)
{
    // Folding must come before the filter: "é" survives as "E", while "ô", which the table does
    // not fold, is dropped.
    return filtre(sans_accents(s, true), [](QChar c) {
        return est_chiffre(c) || est_majuscule(c) || est_minuscule(c);
    });
}

QString texte_nom_fichier(const QString& s)
{
    // The trimming happens before the filter, so a blank uncovered by a dropped character stays:
    // "- Facture" gives " FACTURE".
    return filtre(sans_accents(s, true), [](QChar c) {
        return c == u' ' || est_chiffre(c) || est_majuscule(c) || est_minuscule(c);
    });
}

QString filtre_libelle(const QString& s)
{
    // Blanks are not in the accepted set: "Frais (TVA) 5,5" gives "FRAIS(TVA)5,5".
    return filtre(sans_accents_etendu(s, true), [](QChar c) {
        switch (c.unicode()) {
        case u'(': case u')': case u'+': case u',': case u'-': case u'/':
            return true;
        default:
            return est_chiffre(c) || est_majuscule(c) || est_minuscule(c);
        }
    });
}

QString remplace_speciaux(const QString& s)
{
    // Other characters are replaced one for one, not removed, so positions in the folded text
    // still hold: "A/B*C" gives "A%B%C".
    QString r = sans_accents(s, true);
    for (QChar& c : r) {
        switch (c.unicode()) {
        case u' ': case u'!': case u'#': case u'(': case u')': case u'+':
        case u'-': case u'.': case u';': case u'=': case u'@':
            break;
        default:
            if (!est_chiffre(c) && !est_majuscule(c) && !est_minuscule(c))
                c = u'%';
        }
    }
    return r;
}

// --- Accent folding -----------------------------------------------------

QString sans_accents(const QString& s, bool majuscules)
{
    return plie_accents(s, majuscules, false, true);
}

QString sans_accents_maj(const QString& s)
{
    return sans_accents(s, true);
}

QString sans_accents_etendu(const QString& s, bool majuscules)
{
    return plie_accents(s, majuscules, true, true);
}

QString sans_accents_simple(const QString& s, bool majuscules)
{
    // Without trimming the result has the same length as s, so a position found in it is also
    // valid in s.
    return plie_accents(s, majuscules, false, false);
}

QString corrige_lettres_ocr(const QString& s)
{
    // Upper case first, so that a small "l" or "o" is corrected too: "FR-l2o" gives "FR120".
    const QString plie = sans_accents_etendu(s, true);
    QString r;
    r.reserve(plie.size());
    for (QChar c : plie) {
        if (c == u'O')
            r.append(u'0');
        else if (c == u'I' || c == u'L')
            r.append(u'1');
        else if (c != u',' && c != u'-' && c != u'.' && c != u';')
            r.append(c);
    }
    return majuscules_ascii(r);
}

int compte_separateurs(const QString& s)
{
    int n = 0;
    for (QChar c : s)
        if (c == u',' || c == u'.')
            ++n;
    return n;
}

// --- Widths -------------------------------------------------------------

QString texte_largeur(const QString& s, int n)
{
    // QString::left would return the whole text for a negative width.
    if (n <= 0)
        return QString();
    return s.left(n).leftJustified(n, u' ');
}

QString coupe_texte(const QString& s, int n)
{
    // The width is a limit, not a cut: a trimmed text longer than n gives an empty result, and n
    // of 0 or less sets no limit.
    const QString t = coupe_blancs(s);
    if (n > 0 && t.size() > n)
        return QString();
    return t;
}

QString nom_fichier_sur(const QString& s)
{
    QString r = s;
    for (qsizetype i = 0; i < r.size(); ++i) {
        const char16_t u = r.at(i).unicode();
        if (u == u'/' || u == u'\\' || u < 0x20 || (u >= 0x7F && u <= 0x9F))
            r[i] = u'_';
    }
    // A leading point hides a file on Unix and a leading minus can be read as a command option;
    // ".." becomes "_.". An empty name stays empty.
    if (r.startsWith(u'.') || r.startsWith(u'-'))
        r[0] = u'_';
    return r;
}

QString texte_zeros(const QString& s, int n)
{
    // Inner blanks go as well, so "12 3" in a width of 5 gives "00123". A text that is too long
    // keeps its first n characters.
    QString t = supprime_blancs(s);
    if (t.size() < n)
        t = t.rightJustified(n, u'0');
    return texte_largeur(t, n);
}

QString majuscule_initiale(const QString& s)
{
    // ASCII letters only: "DUPONT" gives "Dupont", while an accented first letter keeps its case.
    QString r = minuscules_ascii(s);
    if (!r.isEmpty() && est_minuscule(r.at(0)))
        r[0] = QChar(r.at(0).unicode() - 32);
    return r;
}

// --- Positions ----------------------------------------------------------

int derniere_position(const QString& cherche, const QString& texte)
{
    // Positions are 1-based and 0 means not found. Near the end mid() returns fewer characters
    // than sought, so those positions cannot match a longer text.
    if (cherche.size() < texte.size()) {
        // From the last position down to the first; an empty sought text
        // matches at once, at the last position.
        for (qsizetype i = texte.size(); i >= 1; --i)
            if (QStringView(texte).mid(i - 1, cherche.size()) == cherche)
                return int(i);
        return 0;
    }
    // With equal lengths only an identical text matches, at position 1, which includes two empty
    // texts; a longer sought text gives 0.
    return cherche == texte ? 1 : 0;
}

// Leaves one blank between a keyword and the first occurrence of the word that follows it. With
// "TOTAL" and "TTC", "TOTALTTC" becomes "TOTAL TTC", and so does "TOTAL   TTC" when n is at least
// 3.
QString espace_mots(const QString& texte, const QString& mot_cle,
                    const QString& mot_suivant, int n)
{
    if (texte.isEmpty() || mot_cle.isEmpty() || mot_suivant.isEmpty())
        return texte;
    const qsizetype p = texte.indexOf(mot_suivant) + 1;
    if (p == 0)
        return texte;
    // The last keyword before the next word is the one used. The searched part includes that
    // word's first character, so the two may overlap by one; the gap is then -1 and the text is
    // returned unchanged.
    const int k = derniere_position(mot_cle, texte.left(p));
    if (k == 0)
        return texte;
    const qsizetype fin_cle = k + mot_cle.size();  // 1-based position after the keyword
    const qsizetype ecart = p - fin_cle;
    if (ecart == 0) {
        QString r = texte;
        r.insert(p - 1, u' ');
        return r;
    }
    // A single character between the words is kept, whatever it is.
    if (ecart <= 1)
        return texte;
    // A gap of more than 6 is closed only if it is all blanks; a shorter one is replaced whatever
    // it holds, as long as it does not exceed n.
    if (n > 6 && ecart > 6) {
        for (qsizetype i = fin_cle; i < p; ++i)
            if (texte.at(i - 1) != u' ')
                return texte;
    }
    if (ecart > n)
        return texte;
    return texte.left(fin_cle - 1) + u' ' + texte.mid(p - 1);
}

// --- Field values -------------------------------------------------------

erreur_conversion::erreur_conversion(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

namespace {

bool est_type_entier(const QVariant& v)
{
    switch (v.typeId()) {
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong:
    case QMetaType::ULongLong: case QMetaType::Long: case QMetaType::ULong:
    case QMetaType::Short: case QMetaType::UShort: case QMetaType::Char:
    case QMetaType::SChar: case QMetaType::UChar: case QMetaType::Bool:
        return true;
    default:
        return false;
    }
}

bool est_type_reel(const QVariant& v)
{
    return v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float;
}

// A decimal number written the French way (comma) or with a point, with an
// optional sign and exponent; blanks around it are allowed.
bool lit_reel(const QString& texte, double& valeur)
{
    QString t = texte.trimmed();
    // At most one mark in all, so a thousands separator is refused: "1.234,50" is not read.
    if (t.count(u',') + t.count(u'.') > 1)
        return false;
    t.replace(u',', u'.');
    for (QChar c : t)
        if (!est_chiffre(c) && c != u'.' && c != u'+' && c != u'-' && c != u'e' && c != u'E')
            return false;  // refuses inf, nan and hexadecimal forms
    bool ok = false;
    // valeur may be written even when the result is false, so callers use it only on success.
    valeur = t.toDouble(&ok);
    return ok && std::isfinite(valeur);
}

}  // namespace

// Numbers and dates are written as the French locale writes them: a decimal
// comma, DD/MM/YYYY dates, HH:MM:SS times (a midnight date-time shows its
// date only).
QString variant_en_texte(const QVariant& v)
{
    if (v.isNull())
        return QString();
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
        // Fifteen significant digits hide binary residue: 0.1 + 0.2 shows as "0,3". From 1e15
        // upwards the exponent form appears.
        return QString::number(v.toDouble(), 'g', 15).replace(u'.', u',');
    case QMetaType::QDate:
        return v.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QTime:
        return v.toTime().toString(QStringLiteral("HH:mm:ss"));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return dt.date().toString(QStringLiteral("dd/MM/yyyy"));
        return dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    default:
        return v.toString();
    }
}

double variant_en_reel(const QVariant& v)
{
    if (v.isNull())
        return 0.0;
    if (est_type_reel(v) || est_type_entier(v))
        return v.toDouble();
    // Other types are read through their text. A text of blanks is not empty, so it reaches
    // lit_reel, fails there and throws.
    const QString t = v.toString();
    if (t.isEmpty())
        return 0.0;
    double r = 0.0;
    if (!lit_reel(t, r))
        throw erreur_conversion(
            QStringLiteral("'%1' n'est pas une valeur en virgule flottante correcte").arg(t));
    return r;
}

int variant_en_entier(const QVariant& v)
{
    if (v.isNull())
        return 0;
    const QString t = v.toString();
    if (t.isEmpty())
        return 0;
    // Builds the exception without throwing it; each refusal below throws what it returns.
    const auto refus = [&t]() {
        return erreur_conversion(
            QStringLiteral("'%1' n'est pas une valeur entière correcte").arg(t));
    };
    double r = 0.0;
    if (est_type_entier(v)) {
        bool ok = false;
        const qlonglong n = v.toLongLong(&ok);
        // Tested as unsigned first, because a huge value wraps when read as signed:
        // 18446744073709551615 would become -1 and pass the range test.
        if (v.typeId() == QMetaType::ULongLong || v.typeId() == QMetaType::ULong) {
            if (v.toULongLong() > qulonglong(std::numeric_limits<int>::max()))
                throw refus();
        }
        if (!ok || n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
            throw refus();
        return int(n);
    }
    if (est_type_reel(v)) {
        r = v.toDouble();
    } else {
        // Whole numbers are read exactly, in base 10 even with leading zeros; only a text this
        // rejects is tried as a decimal.
        bool ok = false;
        const qlonglong n = t.trimmed().toLongLong(&ok, 10);
        if (ok) {
            if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
                throw refus();
            return int(n);
        }
        if (!lit_reel(t, r))
            throw refus();
    }
    // A fractional value is rounded to the nearest integer, halves to even.
    r = std::nearbyint(r);
    // The range is tested after rounding and before the cast, which is undefined for a value
    // outside int. "12,5" gives 12 and "13,5" gives 14.
    if (!std::isfinite(r) || r < double(std::numeric_limits<int>::min())
        || r > double(std::numeric_limits<int>::max()))
        throw refus();
    return int(r);
}

namespace {

// The text as a literal part of a LIKE pattern.
QString litteral_like(const QString& texte)
{
    QString r;
    r.reserve(texte.size() * 2 + 2);
    for (const QChar c : texte) {
        // The escape character is escaped too, otherwise it would alter the character after it.
        // The pattern holds only in a query that declares echappement_like as its escape
        // character.
        if (c == echappement_like || c == u'%' || c == u'_')
            r += echappement_like;
        r += c;
    }
    return r;
}

}  // namespace

QString motif_like_debut(const QString& debut)
{
    // The final % stays outside the escaping, so it acts as the wildcard; an empty text gives "%",
    // which matches any non-null value.
    return litteral_like(debut) + QLatin1Char('%');
}

QString motif_like_contient(const QString& texte)
{
    return QLatin1Char('%') + litteral_like(texte) + QLatin1Char('%');
}

bool contient(const QString& texte, const QString& cherche)
{
    // QString::contains is true for an empty text, so that case is excluded first. The comparison
    // is case-sensitive.
    return !cherche.isEmpty() && texte.contains(cherche);
}

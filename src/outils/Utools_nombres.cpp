#include "Utools_nombres.h"

#include "Utools_texte.h"

#include <cmath>

namespace {

bool est_chiffre(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Trimming of every code unit of U+0020 or lower at both ends.
QString coupe(const QString& s)
{
    return coupe_texte(s, 0);
}

// The fixed-point text every formatter starts from: x rounded to d decimals
// (halves away from zero), a point as decimal mark whatever the locale, a
// minus sign only when the rounded value is not zero, right-aligned with
// blanks in at least w characters. A value that is not a finite number is
// written as 0.
QString texte_fixe(double x, int w, int d)
{
    if (!std::isfinite(x))
        x = 0.0;
    if (d < 0)
        d = 0;
    QString t = QString::number(x, 'f', d);
    if (t.startsWith(u'-')) {
        bool que_des_zeros = true;
        for (qsizetype i = 1; i < t.size(); ++i)
            if (t.at(i) != u'0' && t.at(i) != u'.')
                que_des_zeros = false;
        if (que_des_zeros)
            t.remove(0, 1);
    }
    return t.rightJustified(w, u' ');
}

// Checks a number text the way the standard decimal conversion reads it:
// digits, optionally a point and digits, optionally E or e, a sign and
// digits, nothing else. Returns 0 when the whole text is a number, else the
// 1-based position of the first character that cannot belong to it.
int controle_nombre(const QString& t)
{
    const qsizetype n = t.size();
    qsizetype i = 0;
    const qsizetype debut = i;
    while (i < n && est_chiffre(t.at(i)))
        ++i;
    if (i == debut)
        return int(i + 1);
    if (i < n && t.at(i) == u'.') {
        ++i;
        while (i < n && est_chiffre(t.at(i)))
            ++i;
    }
    if (i < n && (t.at(i) == u'E' || t.at(i) == u'e')) {
        ++i;
        if (i < n && (t.at(i) == u'+' || t.at(i) == u'-'))
            ++i;
        const qsizetype debut_exposant = i;
        while (i < n && est_chiffre(t.at(i)))
            ++i;
        if (i == debut_exposant)
            return int(i + 1);
    }
    return i == n ? 0 : int(i + 1);
}

// Recursive-descent evaluation of one prepared expression. The scanner skips
// blanks before every character it reads and gives a carriage return past
// the end of the text.
class Evaluateur
{
public:
    explicit Evaluateur(const QString& texte) : s(texte) {}

    double evalue()
    {
        suivant();
        const double v = somme();
        if (erreur != 0 || trop_profond || !std::isfinite(v))
            return 0.0;
        return v;
    }

private:
    // Deeper nesting than this is refused rather than risking the stack.
    static constexpr int profondeur_max = 200;

    const QString& s;
    qsizetype pos = 0;  // 1-based position of ch
    QChar ch;
    int erreur = 0;
    int profondeur = 0;
    bool trop_profond = false;

    void suivant()
    {
        do {
            ++pos;
            ch = pos <= s.size() ? s.at(pos - 1) : QChar(u'\r');
        } while (ch == u' ');
    }

    double somme()
    {
        double a = produit();
        while (ch == u'+' || ch == u'-') {
            bool plus = ch == u'+';
            suivant();
            if (ch == u'-') {
                plus = !plus;
                suivant();
            } else if (ch == u'+') {
                suivant();
            }
            const double b = produit();
            a = plus ? a + b : a - b;
        }
        return a;
    }

    double produit()
    {
        double a = puissance();
        while (ch == u'*' || ch == u'/') {
            const bool fois = ch == u'*';
            suivant();
            bool negatif = false;
            if (ch == u'+') {
                suivant();
            } else if (ch == u'-') {
                negatif = true;
                suivant();
            }
            if (fois) {
                double b = puissance();
                if (negatif)
                    b = -b;
                a = a * b;
            } else {
                // A dividend or a divisor of less than half a cent gives 0,
                // so a division never fails.
                if (a > -0.005 && a < 0.005)
                    a = 0.0;
                double b = puissance();
                if (negatif)
                    b = -b;
                if (b > -0.005 && b < 0.005)
                    a = 0.0;
                if (a != 0.0)
                    a = a / b;
            }
        }
        return a;
    }

    double puissance()
    {
        double a = facteur();
        while (ch == u'^') {
            suivant();
            const double b = facteur();
            // Powers are taken through the logarithm: a base that is not
            // positive, or a result of 1e13 or more, gives 0.
            if (a > 0.0) {
                const double r = std::exp(std::log(a) * b);
                a = r < 1e13 ? r : 0.0;
            } else {
                a = 0.0;
            }
        }
        return a;
    }

    double facteur()
    {
        if (est_chiffre(ch))
            return nombre();
        if (ch == u'(') {
            if (profondeur >= profondeur_max) {
                trop_profond = true;
                return 0.0;
            }
            ++profondeur;
            suivant();
            const double v = somme();
            --profondeur;
            if (ch == u')')
                suivant();
            else
                erreur = int(pos);
            return v;
        }
        return 0.0;
    }

    // The number's text runs from its first digit to just before the
    // character where scanning stopped, blanks included, so "1 000" is not a
    // number while "12 " before an operator sets the error indicator until a
    // later valid number clears it.
    double nombre()
    {
        const qsizetype debut = pos;
        do
            suivant();
        while (est_chiffre(ch));
        if (ch == u'.') {
            do
                suivant();
            while (est_chiffre(ch));
        }
        if (ch == u'E' || ch == u'e') {
            suivant();  // the exponent's sign, or its first digit
            do
                suivant();
            while (est_chiffre(ch));
        }
        const QString texte = s.mid(debut - 1, pos - debut);
        erreur = controle_nombre(texte);
        // A rejected text still gives the value of the digits read before the
        // rejected character (12 for "12 "); it matters once a later valid
        // number has cleared the error.
        QString lu = erreur == 0 ? texte : texte.left(erreur - 1);
        while (!lu.isEmpty() && !est_chiffre(lu.back()) && lu.back() != u'.')
            lu.chop(1);
        bool ok = false;
        const double v = lu.toDouble(&ok);
        if (!ok || !std::isfinite(v)) {
            if (erreur == 0)
                erreur = int(texte.size());
            return 0.0;
        }
        return v;
    }
};

}  // namespace

// --- Expressions --------------------------------------------------------

QString prepare_expression(const QString& expression)
{
    QString t = expression;
    for (int i = 0; i < 10; ++i)
        if (!t.isEmpty() && !est_chiffre(t.back()))
            t.chop(1);
    for (int i = 0; i < 10; ++i)
        t.replace(QStringLiteral("++"), QStringLiteral("+"));
    return t;
}

QString analyse_expression(const QString& expression)
{
    QString t = expression;
    t.replace(u',', u'.');
    if (t.startsWith(u'.'))
        t.prepend(u'0');
    if (t.startsWith(u'-'))
        t.prepend(u'0');
    if (t.startsWith(u'+'))
        t.remove(0, 1);
    return t;
}

double evalue_expression(const QString& expression)
{
    QString t = prepare_expression(coupe(expression));
    if (t.isEmpty())
        t = QStringLiteral("0");
    t = analyse_expression(t);
    return Evaluateur(t).evalue();
}

// --- Rounding -----------------------------------------------------------

double arrondi2(double x)
{
    // The value of x's fixed-point text with two decimals, read back as the
    // expression reader reads a lone number: a rounded zero is 0 (never -0),
    // a value that is not a finite number 0.
    if (!std::isfinite(x))
        return 0.0;
    bool ok = false;
    const double v = QString::number(x, 'f', 2).toDouble(&ok);
    if (!ok || !std::isfinite(v) || v == 0.0)
        return 0.0;
    return v;
}

double arrondi_si(double x, int decimales)
{
    return decimales == 2 ? arrondi2(x) : x;
}

// --- Fixed-width formatters ---------------------------------------------

QString reel_en_texte(double x, int largeur, int decimales)
{
    x = arrondi_si(x, decimales);
    return texte_largeur(texte_fixe(x, largeur, decimales), largeur);
}

QString reel_en_texte_sans_zero(double x, int largeur, int decimales)
{
    x = arrondi_si(arrondi2(x), decimales);
    QString t = texte_fixe(x, largeur, decimales);
    if (t.endsWith(u'0'))
        t.chop(1);
    return texte_largeur(t, largeur);
}

QString reel_virgule(double x, int largeur, int decimales)
{
    x = arrondi_si(x, decimales);
    QString t = texte_fixe(x, largeur, decimales);
    const qsizetype point = t.indexOf(u'.');
    if (point >= 0)
        t[point] = u',';
    return texte_largeur(t, largeur);
}

QString montant_virgule(double x, int largeur, int decimales)
{
    x = arrondi_si(x, decimales);
    QString t = texte_fixe(x, largeur, decimales);
    if (t.size() > 3 && t.at(t.size() - 3) == u'.')
        t[t.size() - 3] = u',';
    if (coupe(t) == QStringLiteral("0,00"))
        t.clear();
    return texte_largeur(t, largeur);
}

QString montant_point14(double x)
{
    const QString t = x == 0.0 ? QStringLiteral("0") : texte_fixe(arrondi2(x), 14, 2);
    return supprime_blancs(texte_largeur(t, 14));
}

QString montant_centimes(double x, int largeur)
{
    const double v = arrondi2(x) * 100.0;
    const QString t = v == 0.0 ? QString() : coupe(texte_fixe(v, largeur, 0));
    return texte_zeros(t, largeur);
}

QString entier_en_texte(int valeur, int largeur)
{
    return QString::number(valeur).rightJustified(largeur, u' ');
}

QString entier_zeros(int valeur, int largeur)
{
    QString t = QString::number(valeur);
    if (t.size() < largeur)
        t = t.rightJustified(largeur, u'0');
    return texte_largeur(t, largeur);
}

QString entier_zeros_court(qint16 valeur, qint16 largeur)
{
    // The zero-filled text holds at most 6 characters; a wider field is
    // completed with blanks on the right.
    QString t = QString::number(valeur);
    const int plein = qMin<int>(largeur, 6);
    if (t.size() < plein)
        t = t.rightJustified(plein, u'0');
    return texte_largeur(t, largeur);
}

// --- Cleaners -----------------------------------------------------------

QString nettoie_nombre(const QString& texte, int mode, int& extra)
{
    // The French decimal comma, whatever the system locale says.
    const QChar sep = u',';
    extra = 0;
    QString r;
    r.reserve(texte.size());
    if (mode != 1) {
        for (QChar c : texte)
            if (est_chiffre(c) || c == u'-')
                r.append(c);
        return r;
    }
    int separateurs = 0;
    for (QChar c : texte) {
        if (est_chiffre(c) || c == u'-') {
            r.append(c);
        } else if (c == u',' || c == u'.') {
            r.append(sep);
            ++separateurs;
        }
    }
    if (separateurs > 1) {
        const qsizetype dernier = r.lastIndexOf(sep);
        QString garde;
        garde.reserve(r.size());
        for (qsizetype i = 0; i < r.size(); ++i)
            if (r.at(i) != sep || i == dernier)
                garde.append(r.at(i));
        r = garde;
        extra = separateurs - 1;
    }
    return r;
}

QString nettoie_expression(const QString& texte)
{
    QString t = coupe(texte);
    if (t.isEmpty())
        return QString();
    t.replace(u',', u'.');
    if (t.front() == u'.' && t.size() > 3)
        t[0] = u' ';
    if (t.back() == u'.')
        t.back() = u' ';
    t = coupe(t);
    // Each term between plus signs keeps only its rightmost point.
    int points = 0;
    for (qsizetype i = t.size() - 1; i >= 0; --i) {
        if (t.at(i) == u'+') {
            points = 0;
        } else if (t.at(i) == u'.') {
            ++points;
            if (points > 1)
                t[i] = u' ';
        }
    }
    return supprime_blancs(t);
}

QString nettoie_montant_ocr(const QString& texte)
{
    QString t = supprime_blancs(sans_accents(texte, true));
    if (t.startsWith(QStringLiteral("--")))
        t.remove(0, 1);

    static const char* const mots[] = {
        "TOTAL", "TTC", "T.T.C.", "T.T.C", "TVA", "T.V.A.", "T.V.A", "BASE", "IMPOSABLE",
        "TAXE", "MONTANT", "HT", "H.T.", "H.T", ".EUR0S", ",EUR0S", ".EUR0", ",EUR0", ".EUR",
        ",EUR"};
    for (const char* mot : mots)
        t.remove(QLatin1String(mot), Qt::CaseSensitive);

    // Characters the OCR reads for a 1, or a slash, alone are no amount.
    const auto lu_comme_un = [](QChar c) {
        return c == u'!' || c == u'I' || c == u'J' || c == u'L' || c == u'l' || c == u'|';
    };
    if ((t.size() == 1 && lu_comme_un(t.front())) || t == QStringLiteral("/"))
        t.clear();

    t.replace(QStringLiteral("+L+"), QStringLiteral("+"));
    t.replace(QStringLiteral("+J+"), QStringLiteral("+"));
    t.replace(QStringLiteral("+!+"), QStringLiteral("+"));

    static const char16_t* const devises[] = {
        u"EUR0", u"EUR", u"EU.", u"EU,", u"EU/", u"EU", u",E", u",\u20AC", u".E", u".\u20AC",
        u"E", u"\u20AC"};
    for (const char16_t* devise : devises)
        t.remove(QString::fromUtf16(devise), Qt::CaseSensitive);

    QString r;
    r.reserve(t.size());
    for (qsizetype i = 0; i < t.size(); ++i) {
        const QChar c = t.at(i);
        if (c == u'O') {
            r.append(u'0');
        } else if (c == u'/') {
            r.append(u'7');
        } else if (lu_comme_un(c)) {
            const QChar avant = i > 0 ? t.at(i - 1) : QChar();
            if (i == 0 || est_chiffre(avant) || avant == u'+' || avant == u',' || avant == u'-'
                || avant == u'.')
                r.append(u'1');
        } else if (c == u',' || c == u'.') {
            r.append(u'.');
        } else {
            r.append(c);
        }
    }
    return garde_chiffres_signes(nettoie_expression(r));
}

// Credit notes: on a page titled "Avoir", "AVOIR N°", "Facture d'avoir" or
// "Note de crédit", the document number is the credit note's own, never the
// number of the invoice it refers to ("Facture d'origine", "Réf. facture",
// "sur facture n°"). A page titled so is a credit note.

#include "regles_reelles.h"

#include "analyseur_page.h"
#include "Utools_texte.h"

#include <QRegularExpression>

namespace {

// How far down the page a title stands.
constexpr double hauteur_titre_mm = 130.0;

// The credit note's title at the start of a cell, with what follows it.
const QRegularExpression &titre_avoir()
{
    static const QRegularExpression t(
        QStringLiteral("^(?:FACTURE ?D'? ?AVOIR|AVOIR|NOTE DE CREDIT|NOTE D'? ?AVOIR|CREDIT NOTE)\\b(.*)$"));
    return t;
}

bool est_titre_avoir(const QString &texte)
{
    return titre_avoir().match(texte).hasMatch() && !texte.contains(QLatin1String("RECONNAI"))
        && !texte.contains(QLatin1String("DECLAR"));
}

// The labels of the invoice a credit note refers to; the number follows.
const QRegularExpression &libelle_reference()
{
    static const QRegularExpression r(QStringLiteral(
        "(?:FACTURES? ?D'? ?ORIGINE|FACT(?:URE)?\\.? (?:D'? ?)?ORIGINE|FACTURE INITIALE|FACTURE CONCERNEE|"
        "REF(?:\\.|ERENCE)? ?(?:DE (?:LA )?)?FACTURE|(?:SUR|VOTRE|NOTRE|DE LA|ANNULE LA|ANNULANT LA|CONCERNANT LA) FACTURE|"
        "FACTURE|ORIGINAL INVOICE|(?:REF(?:\\.|ERENCE)?|RELATED|AGAINST|ON) INVOICE|INVOICE)\\b"));
    return r;
}

// The labels of the credit note's own number: one that names the credit
// note ("N° d'avoir"), or a bare number label at the start of a cell.
const QRegularExpression &libelle_numero_avoir()
{
    static const QRegularExpression r(QStringLiteral(
        "(?:N ?°|NO|NUMERO|REF(?:\\.|ERENCE)?) ?(?:DE L' ?|DE L |D' ?|D |DE LA |DU |DE )? ?(?:AVOIR|NOTE DE CREDIT)\\b|"
        "CREDIT NOTE (?:N ?°|NO\\.?|NUMBER)"));
    return r;
}

const QRegularExpression &libelle_propre()
{
    static const QRegularExpression r(libelle_numero_avoir().pattern() + QStringLiteral("|^(?:N ?°|NO\\b|NUMERO|NUM\\.?)"));
    return r;
}

// Number labels of other things: a cell that holds one gives no number.
bool est_autre_reference(const QString &texte)
{
    static const QRegularExpression autre(QStringLiteral(
        "CLIENT|COMMANDE|\\bCDE\\b|TVA|SIRE[NT]|\\bTEL|FAX|DOSSIER|CONTRAT|\\bBON\\b|LIVRAISON|COMPTE|IBAN|RCS|"
        "AFFAIRE|DEVIS|PAGE|ADHERENT|TIERS|SIRET|CODE"));
    return autre.match(texte).hasMatch();
}

// The text after a number label: the blanks, colons and hyphens, a "N°",
// "NO" or "NUMERO" and what separates it from the number dropped. (The
// recognition often reads a colon or an apostrophe as a blank.)
QString apres_libelle_numero(const QString &texte)
{
    static const QRegularExpression tete(QStringLiteral("^[ :#.\\-]*(?:(?:N ?°|NO|NUMERO|NUM\\.?)(?![A-Z0-9]))?[ :#.°\\-]*"));
    return texte.mid(tete.match(texte).capturedLength());
}

// The number at the start of the text: its first word and the words of
// digits that follow it ("AV-2024-0031", "FA 2024 0117"), up to a word that
// is not one, or a date. Its digits, when there are at least 3.
QString numero_en_tete(const QString &texte)
{
    static const QRegularExpression date(QStringLiteral("^\\d{1,2}[/.\\-]\\d{1,2}[/.\\-]\\d{2,4}$"));
    static const QRegularExpression mot(QStringLiteral("^[A-Z0-9][A-Z0-9/_.\\-]*$"));
    const QStringList mots = apres_libelle_numero(texte).split(u' ', Qt::SkipEmptyParts);
    QString chiffres;
    for (int i = 0; i < mots.size(); ++i) {
        const QString &w = mots[i];
        if (!mot.match(w).hasMatch() || date.match(w).hasMatch() || (i > 0 && !w.front().isDigit()))
            break;
        chiffres += garde_chiffres(w);
    }
    return chiffres.size() >= 3 ? chiffres : QString();
}

// The number after a label that ends at `fin` in cell i: on the cell itself,
// else in the next cell of its row, else in the cell under it.
QString numero_apres(const QVector<morceau_page> &m, int i, qsizetype fin)
{
    if (!apres_libelle_numero(m[i].texte.mid(fin)).trimmed().isEmpty())
        return numero_en_tete(m[i].texte.mid(fin));
    QString n;
    if (i + 1 < m.size() && m[i + 1].ligne == m[i].ligne && m[i + 1].x_debut_mm - m[i].x_fin_mm < 60.0) {
        n = numero_en_tete(m[i + 1].texte);
        if (!n.isEmpty())
            return n;
    }
    for (const int j : morceaux_dessous(m, i, 9.0)) {
        n = numero_en_tete(m[j].texte);
        if (!n.isEmpty())
            return n;
    }
    return QString();
}

}  // namespace

void regles_avoirs(analyseur_page &page, const QVector<morceau_page> &m)
{
    // The title, else (a title the recognition lost) the label of the credit
    // note's own number.
    int titre = -1;
    bool libelle_avoir = false;
    for (int i = 0; i < m.size() && titre < 0; ++i)
        if (m[i].y_mm <= hauteur_titre_mm && est_titre_avoir(m[i].texte))
            titre = i;
    for (int i = 0; i < m.size() && titre < 0 && !libelle_avoir; ++i)
        libelle_avoir = m[i].y_mm <= hauteur_titre_mm && libelle_numero_avoir().match(m[i].texte).hasMatch();
    if (titre < 0 && !libelle_avoir)
        return;
    const QRegularExpressionMatch t = titre < 0 ? QRegularExpressionMatch() : titre_avoir().match(m[titre].texte);
    // A title alone or followed by its number makes the page a credit note
    // (the credit-note cell test does not know "Note de crédit"); a title
    // followed by other words ("AVOIR NET A PAYER") is left to that test.
    static const QRegularExpression suite_titre(QStringLiteral("^[ :#\\-]*(?:(?:N ?°|NO|NUMERO|NUM\\.?)(?![A-Z])|\\d|$)"));
    if (titre >= 0 && suite_titre.match(t.captured(1)).hasMatch())
        page.avoir_titre = true;

    // The numbers of the invoices the credit note refers to.
    QStringList references;
    auto lit_references = [&](int i, qsizetype depuis) {
        auto it = libelle_reference().globalMatch(m[i].texte.mid(depuis));
        while (it.hasNext()) {
            const QRegularExpressionMatch r = it.next();
            const QString n = numero_apres(m, i, depuis + r.capturedEnd());
            if (!n.isEmpty())
                references << n;
        }
    };
    // The credit note's own number: after its title, or after its own label.
    QString propre;
    if (titre >= 0) {
        propre = numero_apres(m, titre, t.capturedStart(1));
        lit_references(titre, t.capturedStart(1));
    }
    for (int i = 0; i < m.size(); ++i) {
        if (i == titre || m[i].y_mm > hauteur_titre_mm + 40.0)
            continue;
        if (libelle_reference().match(m[i].texte).hasMatch()) {
            lit_references(i, 0);
            continue;
        }
        if (!propre.isEmpty() || est_autre_reference(m[i].texte))
            continue;
        // Without a title only a label that names the credit note counts.
        const QRegularExpressionMatch l = (titre >= 0 ? libelle_propre() : libelle_numero_avoir()).match(m[i].texte);
        if (l.hasMatch())
            propre = numero_apres(m, i, l.capturedEnd());
    }
    references.removeAll(propre);

    // The field search's number stands unless it is missing or is the
    // referenced invoice's.
    const QString lu = page.lfacture;
    bool de_reference = false;
    for (const QString &r : std::as_const(references))
        if (!lu.isEmpty() && (r == lu || (lu.size() >= 3 && (r.contains(lu) || lu.contains(r)))))
            de_reference = true;
    if (lu.isEmpty() || de_reference)
        page.lfacture = propre;
    // A page titled as a credit note with its own number is that credit
    // note, whatever label names the invoice it corrects.
    if (titre >= 0 && !propre.isEmpty()) {
        page.lfacture = propre;
        page.avoir_titre = true;
    }
}

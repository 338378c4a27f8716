// The document's own number and date among the other references a page
// prints. A number label is of one of two classes by its words: the
// document's own ("N° facture", "Facture n°", "Numéro de facture", "Avoir
// N°" on a credit note, in any order and spelling), or another reference's
// (customer, order, delivery, contract, transaction, GLN, VAT or SIRET
// number, telephone, the invoice a credit note corrects). The document's own
// number is the one to the right of its label or under it; while the page
// prints it, no other reference's number is taken.
//
// The document's date is the date printed on the line of its number, else
// under or after a label naming the document's date ("Date de facture",
// "Date d'émission", "Facture du"), else after a bare "Date"; a date
// labelled as an order, delivery, due, payment, period or printing date is
// never the document's.
#include "regles_reelles.h"

#include "analyseur_page.h"
#include "regles_anglais_tableaux.h"
#include "Utools_dates.h"
#include "Utools_identifiants.h"
#include "Utools_texte.h"

#include <QDate>
#include <QRegularExpression>

#include <algorithm>
#include <optional>

using namespace regles_pages;

namespace {

// How far down the page the references stand.
constexpr double hauteur_references_mm = 170.0;

const QString motif_numero = QStringLiteral("(?:N ?[°º*'\"^]|N[O0](?![A-Z])\\.?|NUM(?:ERO)?(?![A-Z])\\.?|NR(?![A-Z])\\.?|N(?![A-Z0-9])|#)");
const QString motif_facture = QStringLiteral("(?:FACTURE|FACT(?![A-Z])\\.?|INVOICE)");
const QString motif_avoir =
    QStringLiteral("(?:FACTURE ?D'? ?AVOIR|NOTE D'? ?AVOIR|NOTE DE CREDIT|CREDIT NOTE|AVOIR)");

// The labels of the document's own number, for a document of the kind
// `doc` names: "N° (de la) facture" or "Facture n°".
QRegularExpression libelle_propre(const QString &doc)
{
    return QRegularExpression(QStringLiteral("(?<![A-Z0-9])(?:") + motif_numero
                              + QStringLiteral("[ .:]*(?:DE LA |DE L' ?|DE |DU |D' ?|D )?") + doc + QStringLiteral("|")
                              + doc + QStringLiteral("[ .:]*") + motif_numero + QStringLiteral(")(?![A-Z])"));
}

// A document title followed by its number at the start of a cell
// ("FACTURE FA-2024-118").
QRegularExpression titre_numerote(const QString &doc)
{
    return QRegularExpression(QStringLiteral("^") + doc + QStringLiteral("[ :#\\-]*(?=[A-Z]{0,4}[ \\-/]?\\d)"));
}

// Words that make a document label another document's: the invoice of
// origin, the invoice a document corrects or cancels, a pro forma.
bool qualifie_autre_document(const QString &avant, const QString &apres)
{
    static const QRegularExpression derriere(QStringLiteral(
        "^[ .:]*(?:D'? ?ORIGINE|INITIALE|CONCERNEE|RECTIFIEE|CORRIGEE|ANNULEE|REMPLACEE|PRO ?FORMA|D'? ?ACOMPTE|"
        "FOURNISSEUR|CLIENT|ASSOCIEE|LIEE|D'? ?AVOIR|DE REFERENCE)\\b"));
    static const QRegularExpression devant(QStringLiteral(
        "\\b(?:SUR|VOTRE|VOS|ANNULE|ANNULANT|REMPLACE|REMPLACANT|CORRIGE|CORRIGEANT|RECTIFIE|CONCERNANT|SELON|"
        "ORIGINE|REF(?:ERENCE)?|RELATIVE|RELATIF|AVOIR|AVOIRS)[ .:'A-Z]{0,12}$"));
    return derriere.match(apres).hasMatch() || devant.match(avant.right(24)).hasMatch();
}

// A text that labels another reference's number or date.
const QRegularExpression &autre_reference()
{
    static const QRegularExpression r(QStringLiteral(
        "\\b(?:CLIENT|CLIENTS|COMMANDE|COMMANDES|CDE|BC|LIVRAISON|LIVRAISONS|BL|BON|CONTRAT|TRANSACTION|GLN|TVA|"
        "SIRET|SIREN|TEL|TELEPHONE|FAX|MOBILE|PORTABLE|DOSSIER|COMPTE|AFFAIRE|DEVIS|ADHERENT|ABONNE|ABONNEMENT|"
        "POLICE|LOT|IBAN|BIC|RIB|ORDER|CUSTOMER|DELIVERY|CONTRACT|VAT|PHONE|PO|PROJET|CHANTIER|MANDAT|RUM|"
        "EXPEDITION|TIERS|CODE|IDENTIFIANT|REFERENCE CLIENT|PAGE|VOS REF(?:ERENCES?)?|VOTRE REF(?:ERENCE)?|"
        "YOUR REF(?:ERENCE)?)\\b"));
    return r;
}

// Date labels of other dates than the document's.
const QRegularExpression &autre_date()
{
    static const QRegularExpression r(QStringLiteral(
        "\\b(?:COMMANDE|CDE|BC|LIVRAISON|LIVRE|LIVREE|EXPEDITION|EXPEDIE|ECHEANCE|ECHEANCES|ECHU|EXIGIBLE|"
        "EXIGIBILITE|PAIEMENT|REGLEMENT|REGLER|PAYER|PAYABLE|LIMITE|VALIDITE|VALABLE|PERIODE|AU|JUSQU'?A|"
        "IMPRESSION|IMPRIME|IMPRIMEE|EDITE|EDITEE|EDITION|TIRAGE|DEVIS|BL|PRESTATION|INTERVENTION|PRELEVEMENT|"
        "VERSEMENT|VIREMENT|ENVOI|RECEPTION|DEPART|ARRIVEE|NAISSANCE|DEBUT|FIN|DEPUIS|CONTRAT|SOUSCRIPTION|"
        "ORDER|DELIVERY|DUE|PAYMENT|PRINTED|PERIOD|SHIPPING|SHIPPED|EXPIRY|VALUE|SERVICE|ORIGINE|OUVERTURE|"
        "RELEVE|CONSOMMATION|ASSOCIEE|ASSOCIE|INITIALE|PRECEDENTE|CORRIGEE|RECTIFIEE|ANNULEE)\\b"));
    return r;
}

// Date labels that name the document's own date.
const QRegularExpression &date_propre()
{
    static const QRegularExpression r(QStringLiteral(
        "\\b(?:DATE (?:DE (?:LA )?|DE L' ?|D' ?)?(?:FACTURE|FACTURATION|EMISSION|L'? ?AVOIR|AVOIR|DOCUMENT|PIECE)|"
        "(?:FACTURE|FACTUREE?|AVOIR|EMISE?|ETABLIE?|INVOICE) (?:DU|LE|LE :|DATE|DATED)|DATE FACT|INVOICE DATE|"
        "DATE OF (?:INVOICE|ISSUE)|ISSUE DATE|(?:^|, ?)LE(?= \\d))\\b"));
    return r;
}

const QRegularExpression &motif_date()
{
    static const QRegularExpression d(QStringLiteral(
        "(?<![\\d./\\-])(\\d{1,2}) ?([/.\\-]) ?(\\d{1,2}) ?\\2 ?(\\d{4}|\\d{2})(?!\\d)(?![./\\-]\\d)"
        "|(?<!\\d)(\\d{1,2})(?:ER)? (JANVIER|JANV|JAN|FEVRIER|FEVR|FEV|MARS|MAR|AVRIL|AVR|MAI|JUIN|JUILLET|JUIL|AOUT|"
        "SEPTEMBRE|SEPT|SEP|OCTOBRE|OCT|NOVEMBRE|NOV|DECEMBRE|DEC)\\.? (\\d{4})(?!\\d)"
        "|(?<![\\d./\\-])(\\d{4})-(\\d{2})-(\\d{2})(?![\\d./\\-])"));
    return d;
}

int mois_nomme(const QString &nom)
{
    if (nom.startsWith(QLatin1String("JUIN")))
        return 6;
    if (nom.startsWith(QLatin1String("JUIL")))
        return 7;
    static const QStringList mois = {"JAN", "FEV", "MAR", "AVR", "MAI", "", "", "AOU", "SEP", "OCT", "NOV", "DEC"};
    for (int i = 0; i < mois.size(); ++i)
        if (!mois[i].isEmpty() && nom.startsWith(mois[i]))
            return i + 1;
    return 0;
}

struct date_lue {
    QString date;  // DD/MM/YYYY
    int debut = 0;
    int fin = 0;
};

QVector<date_lue> dates_de(const QString &t)
{
    QVector<date_lue> r;
    auto it = motif_date().globalMatch(t);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        int j, mo, a;
        if (!m.captured(1).isEmpty()) {
            j = m.captured(1).toInt();
            mo = m.captured(3).toInt();
            a = m.captured(4).toInt();
        } else if (!m.captured(5).isEmpty()) {
            j = m.captured(5).toInt();
            mo = mois_nomme(m.captured(6));
            a = m.captured(7).toInt();
        } else {
            a = m.captured(8).toInt();
            mo = m.captured(9).toInt();
            j = m.captured(10).toInt();
        }
        if (a < 100)
            a += 2000;
        if (j < 1 || j > 31 || mo < 1 || mo > 12 || a < 1990 || a > 2099)
            continue;
        const QString d = QStringLiteral("%1/%2/%3")
                              .arg(j, 2, 10, QLatin1Char('0'))
                              .arg(mo, 2, 10, QLatin1Char('0'))
                              .arg(a, 4, 10, QLatin1Char('0'));
        if (date_valide(d))
            r.push_back({d, int(m.capturedStart()), int(m.capturedEnd())});
    }
    return r;
}

// The number at the start of a text once separators are dropped: its first
// word and the words of digits that follow it ("FA-2024-0118", "2024 0117"),
// up to another word or a date; its digits, when there are at least 3.
// Empty when a word without digits comes first (a sentence goes on).
QString numero_au_debut(const QString &texte)
{
    static const QRegularExpression tete(
        QStringLiteral("^[ :#.°\\-]*(?:(?:N ?[°º*'\"^]|N[O0]\\.?(?![A-Z])|NUMERO(?![A-Z])|NUM\\.?(?![A-Z]))[ :#.°\\-]*)?"));
    static const QRegularExpression mot(QStringLiteral("^[A-Z0-9][A-Z0-9/_.\\-]*$"));
    const QString reste = texte.mid(tete.match(texte).capturedLength());
    if (!dates_de(reste).isEmpty() && dates_de(reste).first().debut == 0)
        return QString();
    const QStringList mots = reste.split(u' ', Qt::SkipEmptyParts);
    QString chiffres;
    for (int i = 0; i < mots.size(); ++i) {
        QString w = mots[i];
        // A hyphen or a slash standing alone between the number's parts
        // ("2024 - 0118").
        if (i > 0 && !chiffres.isEmpty() && (w == QLatin1String("-") || w == QLatin1String("/")) && i + 1 < mots.size()
            && mots[i + 1].front().isDigit())
            continue;
        while (w.endsWith(u'.') || w.endsWith(u'-') || w.endsWith(u'/') || w.endsWith(u':') || w.endsWith(u','))
            w.chop(1);
        if (w.isEmpty() || !mot.match(w).hasMatch() || !dates_de(w).isEmpty())
            break;
        const QString c = garde_chiffres(w);
        // A short prefix in letters may stand apart ("FA 2024-0118").
        if (c.isEmpty() && i == 0 && w.size() <= 4 && mots.size() > 1 && mots[1].front().isDigit())
            continue;
        if (c.isEmpty() || (i > 0 && !w.front().isDigit()))
            break;
        // An amount is no number.
        static const QRegularExpression decimales(QStringLiteral("[.,]\\d{2}$"));
        if (w.contains(decimales) && !montants(w).isEmpty())
            return QString();
        chiffres += c;
        if (!w.back().isDigit() && i == 0)
            break;
    }
    return chiffres.size() >= 3 ? chiffres : QString();
}

// Where a label stands in its cell, in tenths of mm, from the share of the
// cell's text before and up to it.
std::pair<int, int> etendue(const case_rangee &c, int debut, int fin)
{
    const int n = std::max<int>(1, int(c.brut.size()));
    const int l = c.x1 - c.x0;
    return {c.x0 + l * debut / n, c.x0 + l * fin / n};
}

// The cell under an extent on the rows below within `ecart_mm`: the one that
// overlaps it most.
const case_rangee *dessous(const QVector<rangee> &r, int k, std::pair<int, int> x, double ecart_mm, int *rang)
{
    for (int j = k + 1; j < r.size() && r[j].ymm - r[k].ymm <= ecart_mm; ++j) {
        if (const case_rangee *meilleure = case_recouvrante(r[j], x.first, x.second, -40)) {
            *rang = j;
            return meilleure;
        }
    }
    return nullptr;
}

// The part of a cell below a label's extent: a cell that holds several
// values side by side under several labels keeps the words that stand
// under this one.
QString partie_sous(const case_rangee &d, std::pair<int, int> x)
{
    if (d.brut.isEmpty() || (d.x0 >= x.first - 40 && d.x1 <= x.second + 200))
        return d.brut;
    const int n = int(d.brut.size());
    const int l = std::max(1, d.x1 - d.x0);
    const int debut = std::clamp((x.first - 30 - d.x0) * n / l, 0, n);
    int i = debut;
    while (i > 0 && d.brut.at(i - 1) != u' ')
        --i;
    return d.brut.mid(i);
}

struct numero_propre {
    QString numero;
    int rangee = -1;           // the label's row
    int rangee_valeur = -1;    // the number's row
    int cellule = -1;
    int fin_valeur = 0;        // in the number's cell, where it ends (-1: unknown)
    int cellule_valeur = -1;
    bool sous_le_titre = false;  // read beside or under a bare title, not after a label
};

// The number after a label of cell i of row k that ends at `fin`: in the
// cell, in the next cell of the row, or under the label.
numero_propre numero_apres(const QVector<rangee> &r, int k, int i, int debut, int fin)
{
    numero_propre n;
    const case_rangee &c = r[k].cases[i];
    const QString reste = c.brut.mid(fin);
    static const QRegularExpression separateurs(QStringLiteral("^[ :#.°\\-]*$"));
    n.rangee = k;
    n.cellule = i;
    if (!separateurs.match(reste).hasMatch()) {
        n.numero = numero_au_debut(reste);
        n.rangee_valeur = k;
        n.cellule_valeur = i;
        n.fin_valeur = fin;
        return n;
    }
    if (i + 1 < r[k].cases.size() && r[k].cases[i + 1].x0 - c.x1 < 600) {
        n.numero = numero_au_debut(r[k].cases[i + 1].brut);
        if (!n.numero.isEmpty()) {
            n.rangee_valeur = k;
            n.cellule_valeur = i + 1;
            return n;
        }
    }
    int j = -1;
    const std::pair<int, int> x = etendue(c, debut, fin);
    if (const case_rangee *d = dessous(r, k, x, 12.0, &j)) {
        n.numero = numero_au_debut(partie_sous(*d, x));
        n.rangee_valeur = j;
        n.cellule_valeur = int(d - r[j].cases.data());
    }
    // A label under its number: the lone number of the cell just above it.
    if (n.numero.isEmpty() && debut == 0 && k > 0) {
        static const QRegularExpression un_mot(QStringLiteral("^[A-Z]{0,4}[ \\-/]?\\d[A-Z0-9/_.\\-]*$"));
        for (int a = k - 1; a >= 0 && r[k].ymm - r[a].ymm <= 8.0; --a) {
            const case_rangee *meilleure = case_recouvrante(r[a], c.x0, c.x1);
            if (!meilleure)
                continue;
            if (un_mot.match(meilleure->brut).hasMatch() && dates_de(meilleure->brut).isEmpty()) {
                const QString v = numero_au_debut(meilleure->brut);
                if (!v.isEmpty()) {
                    n.numero = v;
                    n.rangee_valeur = a;
                    n.cellule_valeur = int(meilleure - r[a].cases.data());
                }
            }
            break;
        }
    }
    return n;
}

// The credit note's title at the top of the page.
bool titre_avoir(const QVector<rangee> &r)
{
    static const QRegularExpression t(QStringLiteral("^" ) + motif_avoir + QStringLiteral("(?![A-Z])"));
    for (const rangee &l : r) {
        if (l.ymm > 130.0)
            break;
        for (const case_rangee &c : l.cases)
            if (t.match(c.brut).hasMatch() && !c.brut.contains(QLatin1String("RECONNAI"))
                && !c.brut.contains(QLatin1String("DECLAR")) && !c.brut.contains(QLatin1String(" NET")))
                return true;
    }
    return false;
}

numero_propre cherche_numero_propre(const QVector<rangee> &r, bool avoir)
{
    // An invoice's own number may be labelled as the document's or the
    // accounting piece's ("N° de pièce", "Document n°").
    static const QRegularExpression libelles[2] = {
        libelle_propre(QStringLiteral("(?:") + motif_facture + QStringLiteral("|PIECE|DOCUMENT)")),
        libelle_propre(motif_avoir)};
    static const QRegularExpression titres[2] = {titre_numerote(motif_facture), titre_numerote(motif_avoir)};
    static const QRegularExpression seuls[2] = {
        QRegularExpression(QStringLiteral("^") + motif_facture + QStringLiteral("[ :]*$")),
        QRegularExpression(QStringLiteral("^") + motif_avoir + QStringLiteral("[ :]*$"))};
    const QRegularExpression &libelle = libelles[avoir ? 1 : 0];
    const QRegularExpression &titre = titres[avoir ? 1 : 0];
    const QRegularExpression &seul = seuls[avoir ? 1 : 0];
    numero_propre sans_numero;
    for (int k = 0; k < r.size() && r[k].ymm <= hauteur_references_mm; ++k) {
        for (int i = 0; i < r[k].cases.size(); ++i) {
            const QString &b = r[k].cases[i].brut;
            auto it = libelle.globalMatch(b);
            while (it.hasNext()) {
                const QRegularExpressionMatch m = it.next();
                if (qualifie_autre_document(b.left(m.capturedStart()), b.mid(m.capturedEnd())))
                    continue;
                const numero_propre n = numero_apres(r, k, i, int(m.capturedStart()), int(m.capturedEnd()));
                if (!n.numero.isEmpty())
                    return n;
                if (sans_numero.rangee < 0)
                    sans_numero = n;
            }
            const QRegularExpressionMatch t = titre.match(b);
            if (t.hasMatch() && !qualifie_autre_document(QString(), b.mid(t.capturedEnd()))) {
                const numero_propre n = numero_apres(r, k, i, 0, int(t.capturedEnd()));
                if (!n.numero.isEmpty())
                    return n;
            }
        }
    }
    // Under the document's title, a bare number label opening its cell
    // ("N° : 8841", "Numéro 8841") that names no other reference.
    static const QRegularExpression titres_seuls[2] = {
        QRegularExpression(QStringLiteral("^") + motif_facture + QStringLiteral("(?![A-Z])")),
        QRegularExpression(QStringLiteral("^") + motif_avoir + QStringLiteral("(?![A-Z])"))};
    static const QRegularExpression nu(QStringLiteral("^(?:N ?[°º*'\"^]|N[O0](?![A-Z])\\.?|NUMERO(?![A-Z])|NUM(?![A-Z])\\.?)"));
    for (int k = 0; k < r.size() && r[k].ymm <= 130.0; ++k) {
        bool titre_vu = false;
        for (const case_rangee &c : r[k].cases)
            titre_vu = titre_vu || titres_seuls[avoir ? 1 : 0].match(c.brut).hasMatch();
        if (!titre_vu)
            continue;
        for (int j = k; j < r.size() && r[j].ymm - r[k].ymm <= 40.0; ++j)
            for (int i = 0; i < r[j].cases.size(); ++i) {
                const QString &b = r[j].cases[i].brut;
                const QRegularExpressionMatch m = nu.match(b);
                if (!m.hasMatch() || autre_reference().match(b).hasMatch())
                    continue;
                numero_propre n = numero_apres(r, j, i, 0, int(m.capturedEnd()));
                n.sous_le_titre = true;
                if (!n.numero.isEmpty())
                    return n;
            }
        break;
    }
    // A title alone with its number under it ("FACTURE" over "F20180023").
    for (int k = 0; k < r.size() && r[k].ymm <= hauteur_references_mm; ++k)
        for (int i = 0; i < r[k].cases.size(); ++i) {
            const QString &b = r[k].cases[i].brut;
            if (!seul.match(b).hasMatch())
                continue;
            // A lone number, with or without its "N°".
            static const QRegularExpression un_mot(QStringLiteral(
                "^[ :#]*(?:(?:N ?[°º]|N[O0]\\.?|NUMERO)[ :.]*)?[A-Z]{0,4}[ \\-/]?\\d[A-Z0-9/_.\\-]*$"));
            if (i + 1 < r[k].cases.size() && r[k].cases[i + 1].x0 - r[k].cases[i].x1 < 400
                && un_mot.match(r[k].cases[i + 1].brut).hasMatch()) {
                numero_propre n;
                n.numero = numero_au_debut(r[k].cases[i + 1].brut);
                n.rangee = n.rangee_valeur = k;
                n.cellule = i;
                n.cellule_valeur = i + 1;
                n.sous_le_titre = true;
                if (!n.numero.isEmpty())
                    return n;
            }
            int j = -1;
            const case_rangee *d = dessous(r, k, {r[k].cases[i].x0, r[k].cases[i].x1}, 12.0, &j);
            if (d && un_mot.match(d->brut).hasMatch()) {
                numero_propre n;
                n.numero = numero_au_debut(d->brut);
                n.rangee = k;
                n.cellule = i;
                n.rangee_valeur = j;
                n.cellule_valeur = int(d - r[j].cases.data());
                n.sous_le_titre = true;
                if (!n.numero.isEmpty())
                    return n;
            }
        }
    sans_numero.numero.clear();
    return sans_numero;
}

// The dates of a row after position `depuis` of cell `cellule`, each with
// the words before it (back to the previous value).
struct date_placee {
    QString date;
    QString libelle;
};

QVector<date_placee> dates_de_rangee(const rangee &l, int cellule, int depuis)
{
    QVector<date_placee> r;
    QString libelle;
    for (int i = std::max(0, cellule); i < l.cases.size(); ++i) {
        const QString b = i == cellule ? l.cases[i].brut.mid(depuis) : l.cases[i].brut;
        int pos = 0;
        for (const date_lue &d : dates_de(b)) {
            libelle += u' ' + b.mid(pos, d.debut - pos);
            r.push_back({d.date, libelle.simplified()});
            libelle.clear();
            pos = d.fin;
        }
        libelle += u' ' + b.mid(pos);
        // Only the last few words before a date label it.
        libelle = libelle.right(40);
    }
    return r;
}

// The words just before a value: back to the previous value (a word with a
// digit), at most five.
QString libelle_proche(const QString &avant)
{
    const QStringList mots = avant.split(u' ', Qt::SkipEmptyParts);
    int debut = int(mots.size());
    while (debut > 0 && mots.size() - debut < 5) {
        bool chiffre = false;
        for (QChar c : mots[debut - 1])
            chiffre = chiffre || c.isDigit();
        if (chiffre)
            break;
        --debut;
    }
    return mots.mid(debut).join(u' ');
}

bool libelle_autre_date(const QString &avant)
{
    const QString libelle = libelle_proche(avant);
    // The words since the last value: a date after "Commande du" or
    // "Échéance :" is that date.
    return autre_date().match(libelle).hasMatch() || autre_reference().match(libelle).hasMatch();
}

// The cell above an extent on the rows above within `ecart_mm`: the one
// that overlaps it most.
const case_rangee *dessus(const QVector<rangee> &r, int k, std::pair<int, int> x, double ecart_mm)
{
    for (int j = k - 1; j >= 0 && r[k].ymm - r[j].ymm <= ecart_mm; --j) {
        if (const case_rangee *meilleure = case_recouvrante(r[j], x.first, x.second))
            return meilleure;
    }
    return nullptr;
}

bool a_des_lettres(const QString &t)
{
    for (QChar c : t)
        if (c.isLetter())
            return true;
    return false;
}

// The label of a value that opens cell i of row k (nothing but separators
// before it on its row since the last value): the header cell over it, of
// a references table read by column, else the label cell under it; empty
// when neither holds words without a date.
QString libelle_de_colonne(const QVector<rangee> &r, int k, int i)
{
    const case_rangee &c = r[k].cases[i];
    if (const case_rangee *d = dessus(r, k, {c.x0, c.x1}, 12.0))
        if (a_des_lettres(d->brut) && dates_de(d->brut).isEmpty())
            return d->brut;
    int j = -1;
    if (const case_rangee *d = dessous(r, k, {c.x0, c.x1}, 8.0, &j))
        if (a_des_lettres(d->brut) && dates_de(d->brut).isEmpty() && montants(d->brut).isEmpty())
            return d->brut;
    return QString();
}

// The dates of the references zone, each with its label: the words before
// it on its row, else its column's header or the label under it.
struct date_libellee {
    QString date;
    QString libelle;
};

QVector<date_libellee> dates_libellees(const QVector<rangee> &r)
{
    QVector<date_libellee> res;
    for (int k = 0; k < r.size() && r[k].ymm <= hauteur_references_mm; ++k) {
        QString avant;
        for (int i = 0; i < r[k].cases.size(); ++i) {
            const QString &b = r[k].cases[i].brut;
            int pos = 0;
            for (const date_lue &d : dates_de(b)) {
                avant += u' ' + b.mid(pos, d.debut - pos);
                pos = d.fin;
                QString libelle = libelle_proche(avant);
                if (!a_des_lettres(libelle) && !a_des_lettres(b.left(d.debut)))
                    libelle = libelle_de_colonne(r, k, i);
                res.push_back({d.date, libelle});
                avant += QStringLiteral(" 0 ");
            }
            avant += u' ' + b.mid(pos);
            avant = avant.right(60);
        }
    }
    return res;
}

bool autre_date_libellee(const QString &libelle)
{
    return autre_date().match(libelle).hasMatch() || autre_reference().match(libelle).hasMatch();
}

// Order and delivery dates before the document's, due dates after it.
bool date_anterieure(const QString &libelle)
{
    static const QRegularExpression r(QStringLiteral(
        "\\b(?:COMMANDE|CDE|BC|LIVRAISON|LIVRE|LIVREE|EXPEDITION|EXPEDIE|DEVIS|BL|PRESTATION|INTERVENTION|ORDER|"
        "DELIVERY|SHIPPING|SHIPPED)\\b"));
    return r.match(libelle).hasMatch();
}

bool date_posterieure(const QString &libelle)
{
    static const QRegularExpression r(QStringLiteral(
        "\\b(?:ECHEANCE|ECHEANCES|EXIGIBLE|EXIGIBILITE|LIMITE|PAYABLE|REGLER|PAYER|DUE|VALIDITE|VALABLE)\\b"));
    return r.match(libelle).hasMatch();
}

QDate en_date(const QString &d)
{
    return QDate::fromString(d, QStringLiteral("dd/MM/yyyy"));
}

// Where the document's date may lie: not before the latest order or
// delivery date of the page, nor after its earliest due date (each bound
// invalid when the page prints none).
struct bornes_dates {
    QDate min, max;
    explicit bornes_dates(const QVector<date_libellee> &dates)
    {
        for (const date_libellee &d : dates) {
            const QDate x = en_date(d.date);
            if (date_anterieure(d.libelle) && (!min.isValid() || x > min))
                min = x;
            if (date_posterieure(d.libelle) && (!max.isValid() || x < max))
                max = x;
        }
    }
};

// The document's date among dates no label names: the first that is not
// earlier than an order or delivery date of the page nor later than a due
// date; empty when none is unlabelled.
QString date_sans_libelle(const QVector<date_libellee> &dates)
{
    const bornes_dates b(dates);
    const QDate &min = b.min, &max = b.max;
    QString premiere;
    for (const date_libellee &d : dates) {
        if (autre_date_libellee(d.libelle))
            continue;
        const QDate x = en_date(d.date);
        if ((!min.isValid() || x >= min) && (!max.isValid() || x <= max))
            return d.date;
        if (premiere.isEmpty())
            premiere = d.date;
    }
    return premiere;
}

// Whether a date the searches read is printed only as another date, or is
// earlier than an order or delivery date, or later than a due date.
bool date_d_une_autre(const QVector<date_libellee> &dates, const QString &valeur)
{
    bool vue = false, propre = false;
    for (const date_libellee &d : dates) {
        if (d.date == valeur) {
            vue = true;
            propre = propre || !autre_date_libellee(d.libelle);
        }
    }
    if (!vue)
        return false;
    if (!propre)
        return true;
    const bornes_dates b(dates);
    const QDate v = en_date(valeur);
    return (b.min.isValid() && v < b.min) || (b.max.isValid() && v > b.max);
}

// A date whose separator the recognition lost, at the start of a value
// that a date label heads: "03/0717" or "0307/17" (day, month and year in
// pairs, or the year whole, one of the two separators left).
QString date_abimee(const QString &t)
{
    static const QRegularExpression e(QStringLiteral(
        "^[ :.]*(?:(\\d{2})[/.\\-](\\d{2})(\\d{4}|\\d{2})|(\\d{2})(\\d{2})[/.\\-](\\d{4}|\\d{2}))(?![\\d/.\\-])"));
    const QRegularExpressionMatch m = e.match(t);
    if (!m.hasMatch())
        return QString();
    const int o = m.captured(1).isEmpty() ? 3 : 0;
    int a = m.captured(o + 3).toInt();
    if (a < 100)
        a += 2000;
    const QString d = QStringLiteral("%1/%2/%3").arg(m.captured(o + 1), m.captured(o + 2)).arg(a, 4, 10, QLatin1Char('0'));
    return date_valide(d) ? d : QString();
}

// The document's date: on the line of its number, else under or after a
// label naming it, else after a bare "Date" (`*nue` then says so).
QString cherche_date_propre(const QVector<rangee> &r, const numero_propre &n, bool *nue)
{
    *nue = false;
    if (n.rangee_valeur >= 0) {
        // After the number on its line, with no other date's label before it.
        for (const date_placee &d :
             dates_de_rangee(r[n.rangee_valeur], n.rangee_valeur == n.rangee ? n.cellule : n.cellule_valeur,
                             n.rangee_valeur == n.rangee ? n.fin_valeur : 0))
            if (!libelle_autre_date(d.libelle))
                return d.date;
    }
    static const QRegularExpression date_seule(QStringLiteral("(?<![A-Z'])DATE(?![A-Z])"));
    for (int niveau = 0; niveau < 2; ++niveau) {
        for (int k = 0; k < r.size() && r[k].ymm <= hauteur_references_mm; ++k) {
            for (int i = 0; i < r[k].cases.size(); ++i) {
                const case_rangee &c = r[k].cases[i];
                QRegularExpressionMatch m = (niveau == 0 ? date_propre() : date_seule).match(c.brut);
                if (!m.hasMatch())
                    continue;
                const QString apres = c.brut.mid(m.capturedEnd());
                // The date of the invoice a document relates to ("Date de
                // facture associée", "Date de la facture d'origine").
                if (niveau == 0 && qualifie_autre_document(c.brut.left(m.capturedStart()), apres))
                    continue;
                // A bare "Date" qualified by the words after it ("Date de
                // commande", "Date d'échéance") is another date.
                if (niveau == 1) {
                    static const QRegularExpression qualifie(QStringLiteral("^[ .:]*(?:DE |D' ?|DU |DES )"));
                    if (qualifie.match(apres).hasMatch() || libelle_autre_date(c.brut.left(m.capturedStart()).right(20)))
                        continue;
                }
                *nue = niveau == 1;
                const QVector<date_lue> ici = dates_de(apres);
                if (!ici.isEmpty()) {
                    if (!libelle_autre_date(apres.left(ici.first().debut)))
                        return ici.first().date;
                    continue;
                }
                static const QRegularExpression separateurs(QStringLiteral("^[ :.\\-]*$"));
                if (!separateurs.match(apres).hasMatch())
                    continue;
                if (i + 1 < r[k].cases.size()) {
                    const QVector<date_lue> d = dates_de(r[k].cases[i + 1].brut);
                    if (!d.isEmpty() && d.first().debut <= 2)
                        return d.first().date;
                    if (const QString a = date_abimee(r[k].cases[i + 1].brut); !a.isEmpty())
                        return a;
                }
                int j = -1;
                const std::pair<int, int> x = etendue(c, int(m.capturedStart()), int(m.capturedEnd()));
                if (const case_rangee *d = dessous(r, k, x, 12.0, &j)) {
                    const QVector<date_lue> dd = dates_de(partie_sous(*d, x));
                    if (!dd.isEmpty() && dd.first().debut <= 2)
                        return dd.first().date;
                    if (const QString a = date_abimee(partie_sous(*d, x)); !a.isEmpty())
                        return a;
                }
                // The label under its date.
                if (const case_rangee *d = dessus(r, k, {c.x0, c.x1}, 8.0)) {
                    const QVector<date_lue> dd = dates_de(d->brut);
                    if (dd.size() == 1 && dd.first().debut <= 2)
                        return dd.first().date;
                }
            }
        }
    }
    return QString();
}

// Whether a value the searches read is printed only as another reference:
// each place the page prints it follows another reference's label on its
// row, or the label of another date. A value the page does not print as
// such counts as another's too.
bool valeur_d_une_autre_reference(const QVector<rangee> &r, const QString &valeur, bool date)
{
    for (const rangee &l : r) {
        QString avant;
        for (const case_rangee &c : l.cases) {
            const QString &b = c.brut;
            if (date) {
                int pos = 0;
                for (const date_lue &d : dates_de(b)) {
                    avant += u' ' + b.mid(pos, d.debut - pos);
                    pos = d.fin;
                    if (d.date != valeur)
                        continue;
                    if (!libelle_autre_date(avant))
                        return false;
                }
                avant += u' ' + b.mid(pos);
                continue;
            }
            const QStringList mots = b.split(u' ', Qt::SkipEmptyParts);
            for (const QString &w : mots) {
                if (garde_chiffres(w) == valeur) {
                    if (!autre_reference().match(libelle_proche(avant)).hasMatch())
                        return false;
                }
                avant += u' ' + w;
            }
        }
    }
    return true;
}

// What a value printed at [debut, fin) of a cell's text is when it can be
// no document's number: a date, an amount, a postcode before its town, a
// telephone number, an account or a company identifier, or the number of a
// reference another label names.
bool place_impossible(const QString &b, int debut, int fin, const QString &avant_rangee, const QString &suite)
{
    const auto recouvre = [&](int d, int f) { return d < fin && f > debut; };
    for (const date_lue &d : dates_de(b))
        if (recouvre(d.debut, d.fin))
            return true;
    for (const montant_ecrit &m : montants(b))
        if (recouvre(m.debut, m.fin))
            return true;
    const QString v = b.mid(debut, fin - debut);
    // Eight digits that read as a day, a month and a year.
    static const QRegularExpression huit(QStringLiteral("^\\d{8}$"));
    if (huit.match(v).hasMatch()) {
        const int j = v.left(2).toInt(), mo = v.mid(2, 2).toInt(), a = v.mid(4).toInt();
        if (j >= 1 && j <= 31 && mo >= 1 && mo <= 12 && a >= 1990 && a <= 2099
            && date_valide(QStringLiteral("%1/%2/%3").arg(v.left(2), v.mid(2, 2), v.mid(4))))
            return true;
    }
    // Telephone numbers ("04 73 12 34 56", "04.73.12.34.56", "+33 4 73 …"),
    // IBANs, VAT numbers and groups of three digits that make a SIREN or a
    // SIRET, wherever the value lies in them.
    static const QRegularExpression formes(QStringLiteral(
        "(?<![A-Z0-9])(?:(?:\\+ ?33 ?\\(?0?\\)? ?|0)[1-9](?:[ .\\-]?\\d\\d){4}"
        "|[A-Z]{2} ?\\d{2}(?: ?[A-Z0-9]{4}){3,}(?: ?[A-Z0-9]{1,4})?"
        "|FR ?[0-9A-Z]{2} ?\\d{3} ?\\d{3} ?\\d{3}"
        "|\\d{3} ?\\d{3} ?\\d{3}(?: ?\\d{5})?)(?![0-9])"));
    auto it = formes.globalMatch(b);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        if (!recouvre(int(m.capturedStart()), int(m.capturedEnd())))
            continue;
        const QString c = m.captured();
        const QString g = garde_chiffres(c);
        if (c.front().isLetter() || c.front() == u'+' || (c.front() == u'0' && g.size() == 10))
            return true;
        if ((c.contains(u' ') || g.size() == 14) && (siren_valide(g) || siret_valide(g)))
            return true;
    }
    // A postcode: five digits followed by a town's name.
    static const QRegularExpression cinq(QStringLiteral("^(?:0[1-9]|[1-8]\\d|9[0-8])\\d{3}$"));
    static const QRegularExpression ville(QStringLiteral("^[ ,\\-]*([A-Z][A-Z'\\-]+)"));
    static const QSet<QString> mots_courants = {"DU", "DE", "DES", "LE", "LA", "LES", "AU", "ET", "EN", "DATE", "EUR",
                                                "EUROS", "HT", "TTC", "TVA", "A", "PAGE", "REF", "POUR", "SUR"};
    if (cinq.match(v).hasMatch()) {
        const QRegularExpressionMatch m = ville.match(suite);
        if (m.hasMatch() && m.captured(1).size() >= 2 && !mots_courants.contains(m.captured(1)))
            return true;
    }
    // The number of a reference another label names.
    const QString libelle = libelle_proche(avant_rangee);
    static const QRegularExpression rcs(QStringLiteral("\\b(?:RCS|RM|APE|NAF|CAPITAL|SWIFT|CEDEX|CS|BP)\\b"));
    if (autre_reference().match(libelle).hasMatch() || rcs.match(libelle).hasMatch())
        return !libelle_propre(motif_facture).match(libelle).hasMatch() && !libelle_propre(motif_avoir).match(libelle).hasMatch();
    return false;
}

// Where the page prints a number's digits: each run of words of the cells
// whose digits are the value's, or begin with them and go on (the run's
// digits then in `plus_long`). A run counts as the value's place when it is
// no other kind of value (place_impossible).
struct places_numero {
    int possibles = 0;
    int impossibles = 0;
    QString plus_long;  // a longer number the value opens, in a possible place
};

places_numero places_de(const QVector<rangee> &r, const QString &valeur)
{
    places_numero p;
    const auto a_un_chiffre = [](const QString &w) {
        return std::any_of(w.cbegin(), w.cend(), [](QChar c) { return c >= u'0' && c <= u'9'; });
    };
    for (const rangee &l : r) {
        QString avant;
        for (int ci = 0; ci < l.cases.size(); ++ci) {
            const QString &b = l.cases[ci].brut;
            const QString suite_rangee = ci + 1 < l.cases.size() ? l.cases[ci + 1].brut : QString();
            // The words of the cell and where each starts.
            QVector<std::pair<int, int>> mots;
            for (int i = 0; i < b.size();) {
                while (i < b.size() && b.at(i) == u' ')
                    ++i;
                const int d = i;
                while (i < b.size() && b.at(i) != u' ')
                    ++i;
                if (i > d)
                    mots.push_back({d, i});
            }
            for (int s = 0; s < mots.size(); ++s) {
                QString acc;
                for (int e = s; e < mots.size(); ++e) {
                    const QString w = b.mid(mots[e].first, mots[e].second - mots[e].first);
                    if (!a_un_chiffre(w) && !(e > s && (w == QLatin1String("-") || w == QLatin1String("/"))))
                        break;
                    acc += garde_chiffres(w);
                    if (acc.size() < valeur.size() && acc == valeur.left(acc.size()))
                        continue;
                    if (!acc.startsWith(valeur))
                        break;
                    const int debut = mots[s].first, fin = mots[e].second;
                    // The digits of the first word may only open the run.
                    const QString premier = garde_chiffres(b.mid(mots[s].first, mots[s].second - mots[s].first));
                    if (!valeur.startsWith(premier) && !premier.startsWith(valeur))
                        break;
                    const QString suite = b.mid(fin) + u' ' + suite_rangee;
                    if (place_impossible(b, debut, fin, avant + u' ' + b.left(debut), suite)) {
                        ++p.impossibles;
                    } else if (acc == valeur) {
                        ++p.possibles;
                    } else if (p.plus_long.isEmpty()) {
                        const QString n = numero_au_debut(b.mid(debut) + u' ' + suite_rangee);
                        if (n.size() > valeur.size() && n.startsWith(valeur))
                            p.plus_long = n;
                    }
                    break;
                }
            }
            avant += u' ' + b;
            avant = avant.right(60);
        }
    }
    return p;
}

// Whether a value read as the document's number is printed only as a value
// that no document number is.
bool numero_impossible(const QVector<rangee> &r, const QString &valeur)
{
    const places_numero p = places_de(r, valeur);
    return p.possibles == 0 && p.impossibles > 0;
}

}  // namespace

void regles_references(analyseur_page &page, const QVector<rangee> &r)
{
    const bool avoir = page.avoir_titre || titre_avoir(r);
    const numero_propre n = cherche_numero_propre(r, avoir);
    // On a credit note the credit-note rules have read its own number. A
    // number read after its label is the document's; one read under a bare
    // title replaces only a number the page prints as another reference's.
    if (!avoir && !n.numero.isEmpty()
        && (!n.sous_le_titre || page.lfacture.isEmpty() || valeur_d_une_autre_reference(r, page.lfacture, false)))
        page.lfacture = n.numero;
    bool nue = false;
    const QString d = cherche_date_propre(r, n, &nue);
    if (!d.isEmpty() && (!nue || page.ldate.isEmpty() || valeur_d_une_autre_reference(r, page.ldate, true))) {
        page.ldate = d;
        return;
    }
    // No date names itself the document's: a date the searches read that
    // the page prints only as another date (by the words before it or its
    // column's header), or that is earlier than an order or delivery date or
    // later than a due date, gives way to the first date of the references
    // that no label makes another's and that stands between them.
    if (d.isEmpty() && !page.ldate.isEmpty()) {
        const QVector<date_libellee> dates = dates_libellees(r);
        if (date_d_une_autre(dates, page.ldate) || valeur_d_une_autre_reference(r, page.ldate, true)) {
            const QString x = date_sans_libelle(dates);
            if (!x.isEmpty())
                page.ldate = x;
        }
    }
}

void regles_numero_possible(analyseur_page &page, const QVector<rangee> &r)
{
    if (page.lfacture.isEmpty())
        return;
    const places_numero p = places_de(r, page.lfacture);
    if (p.possibles > 0)
        return;
    // The value opens a longer number the page prints ("2022-708" read
    // as its year): the whole number.
    if (!p.plus_long.isEmpty()) {
        page.lfacture = p.plus_long;
        return;
    }
    if (p.impossibles == 0)
        return;
    // A date, a postcode, a telephone, an identifier or another
    // reference's number: the document's own if the page prints it, else
    // nothing.
    const bool avoir = page.avoir_titre || titre_avoir(r);
    const numero_propre n = cherche_numero_propre(r, avoir);
    if (!n.numero.isEmpty() && !numero_impossible(r, n.numero))
        page.lfacture = n.numero;
    else
        page.lfacture.clear();
}

QStringList dates_du_texte(const QString &texte)
{
    QStringList r;
    for (const date_lue &d : dates_de(texte))
        r << d.date;
    return r;
}

namespace {

// A printed number that gives the digits read, with where it stands.
struct numero_ecrit {
    QString texte;
    int rang = 3;  // 0: after the document's own label; 1: a place a number can stand; 2: elsewhere
};

// Whether the text just before a value ends with the document's own number
// label ("Facture n°", "N° d'avoir", "Invoice No.") or its bare title
// ("FACTURE FA-…"), nothing but separators after it.
bool apres_libelle_propre(const QString &avant)
{
    static const QRegularExpression fin(QStringLiteral("[ :#.°\\-]*$"));
    static const QRegularExpression libelles[] = {
        libelle_propre(QStringLiteral("(?:") + motif_facture + QStringLiteral("|PIECE|DOCUMENT)")),
        libelle_propre(motif_avoir),
        QRegularExpression(QStringLiteral("(?:^|[^A-Z])(?:") + motif_facture + QStringLiteral("|") + motif_avoir
                           + QStringLiteral(")$"))};
    const QString t = avant.right(40);
    const QString sans_fin = t.left(t.size() - int(fin.match(t).capturedLength()));
    for (const QRegularExpression &e : libelles) {
        auto it = e.globalMatch(sans_fin);
        QRegularExpressionMatch dernier;
        while (it.hasNext())
            dernier = it.next();
        if (dernier.hasMatch() && dernier.capturedEnd() == sans_fin.size())
            return true;
    }
    return false;
}

}  // namespace

void regles_numero_imprime(analyseur_page &page, const QVector<rangee> &r)
{
    const QString d = page.lfacture;
    // Only digits are completed; a number a rule already read whole stays.
    if (d.isEmpty() || garde_chiffres(d) != d)
        return;
    // A label glued before the number ("N°FA-118") is no part of it; signs
    // other than the separators of a number end it.
    static const QRegularExpression tete(
        QStringLiteral("^(?:(?:N ?[°º*'\"^]|N[O0]\\.?(?=[0-9])|#)[ :.\\-]*)?[:#°]*"));
    static const QRegularExpression mot(QStringLiteral("^[A-Z0-9][A-Z0-9/_.\\-]*$"));
    numero_ecrit meilleur;
    for (int k = 0; k < r.size() && meilleur.rang > 0; ++k) {
        QString avant_rangee;
        for (int ci = 0; ci < r[k].cases.size() && meilleur.rang > 0; ++ci) {
            const QString &b = r[k].cases[ci].brut;
            const QString suite_rangee = ci + 1 < r[k].cases.size() ? r[k].cases[ci + 1].brut : QString();
            QVector<std::pair<int, int>> mots;
            for (int i = 0; i < b.size();) {
                while (i < b.size() && b.at(i) == u' ')
                    ++i;
                const int debut = i;
                while (i < b.size() && b.at(i) != u' ')
                    ++i;
                if (i > debut)
                    mots.push_back({debut, i});
            }
            for (int s = 0; s < mots.size(); ++s) {
                QString acc, texte;
                int debut = mots[s].first;
                for (int e = s; e < mots.size(); ++e) {
                    QString w = b.mid(mots[e].first, mots[e].second - mots[e].first);
                    if (e == s) {
                        const int l = int(tete.match(w).capturedLength());
                        w = w.mid(l);
                        debut += l;
                    }
                    // A hyphen or a slash standing alone between two parts.
                    if (e > s && (w == QLatin1String("-") || w == QLatin1String("/")) && e + 1 < mots.size()
                        && b.at(mots[e + 1].first).isDigit()) {
                        texte += w;
                        continue;
                    }
                    while (!w.isEmpty() && QStringLiteral(".-/:,_").contains(w.back()))
                        w.chop(1);
                    if (w.isEmpty() || !mot.match(w).hasMatch() || (e > s && !w.front().isDigit()))
                        break;
                    const QString c = garde_chiffres(w);
                    if (c.isEmpty())
                        break;
                    acc += c;
                    if (!texte.isEmpty() && !texte.endsWith(u'-') && !texte.endsWith(u'/'))
                        texte += u' ';
                    texte += w;
                    if (acc.size() < d.size() && d.startsWith(acc))
                        continue;
                    if (acc != d)
                        break;
                    // Where it stands: after the document's own label on its
                    // cell or the cell before it, else a place a number can
                    // stand (no date, amount, postcode, telephone, account,
                    // identifier or other reference's number).
                    const int fin = mots[e].second;
                    numero_ecrit n;
                    // A short prefix in letters standing apart ("FA 2024
                    // 0118", "AV 2024-0031") is the number's, not a label.
                    if (s > 0 && texte.front().isDigit()) {
                        static const QRegularExpression prefixe(QStringLiteral("^[A-Z]{1,4}$"));
                        static const QSet<QString> libelles = {"N", "NO", "NR", "NUM", "REF", "DU", "DE", "LE", "LA",
                                                               "AU", "D", "L", "DES", "FACT", "DATE", "CODE", "PAGE",
                                                               "TVA", "BON", "CDE", "BL", "BC", "ET", "EN", "SUR", "PAR"};
                        const QString p = b.mid(mots[s - 1].first, mots[s - 1].second - mots[s - 1].first);
                        if (prefixe.match(p).hasMatch() && !libelles.contains(p)) {
                            texte = p + u' ' + texte;
                            debut = mots[s - 1].first;
                        }
                    }
                    n.texte = texte;
                    const QString avant = debut > 0 ? b.left(debut) : (ci > 0 ? r[k].cases[ci - 1].brut : QString());
                    if (apres_libelle_propre(avant))
                        n.rang = 0;
                    else if (!place_impossible(b, debut, fin, avant_rangee + u' ' + b.left(debut),
                                               b.mid(fin) + u' ' + suite_rangee))
                        n.rang = 1;
                    else
                        n.rang = 2;
                    if (n.rang < meilleur.rang)
                        meilleur = n;
                    break;
                }
            }
            avant_rangee += u' ' + b;
            avant_rangee = avant_rangee.right(60);
        }
    }
    // The printed number replaces its digits where it stands as a number
    // and fits the stored field.
    if (meilleur.rang <= 1 && meilleur.texte.size() <= 40)
        page.lfacture = meilleur.texte;
}

// The supplier identifier in the legal mentions: a SIREN printed beside the
// trade register's name ("512 345 678 R.C.S. LYON", "RCS Nanterre B 512 345
// 678"), on one line or cut across two, and, where no SIRET or SIREN is
// printed at all, the SIREN inside the intra-community VAT number, taken only
// when its key checks. The dossier company's identifier and the customer's
// printed on the page are never the supplier's.

#include "regles_reelles.h"

#include "analyseur_page.h"
#include "Utools_identifiants.h"
#include "Utools_texte.h"

#include <QRegularExpression>
#include <QSet>

namespace {

// The highest a line may start and still open the addressee's block in an
// envelope's window, from the top of the sheet. A window envelope's window
// opens some 40 to 50 mm down the sheet and a letter's address block starts
// some 40 to 45 mm down; 35 mm leaves room for a block printed a little
// high or headed by a line of its own ("Client :"), and still leaves out
// the letterhead, title and references blocks that open the page above it.
constexpr double haut_fenetre_mm = 35.0;

// An identifier labelled as the customer's ("SIRET client", "Votre n° TVA").
bool est_identifiant_client(const QString &texte)
{
    static const QRegularExpression client(QStringLiteral(
        "(?:CLIENT|ACHETEUR|DESTINATAIRE|VOTRE|VOS|CUSTOMER|BUYER)\\W+(?:\\w+\\W+){0,3}?(?:SIRE|TVA|VAT|RCS|R\\.C\\.S|IDENTIFIANT|N ?°|NO\\b)"
        "|(?:SIRE[NT]|TVA|VAT|RCS|R\\.C\\.S|IDENTIFIANT)\\W+(?:\\w+\\W+){0,2}?(?:CLIENT|ACHETEUR|DESTINATAIRE|CUSTOMER|BUYER)"));
    return client.match(texte).hasMatch();
}

// The label that heads the customer's block ("Client :", "Facturé à").
bool est_tete_bloc_client(const QString &texte)
{
    static const QRegularExpression tete(QStringLiteral(
        "^(?:CLIENT|ACHETEUR|DESTINATAIRE|FACTURE A|FACTURER A|FACTURE AU NOM|ADRESSE DE FACTURATION|LIVRE A|"
        "LIVRAISON|DOIT|ADRESSE DE LIVRAISON|ADRESSE CLIENT|EXPEDIE A|EXPEDIER A|VOS COORDONNEES|VOS IDENTIFIANTS|"
        "BENEFICIAIRE|BILL TO|BILLED TO|SHIP TO|SOLD TO|INVOICE TO|CUSTOMER|BUYER|DELIVERY ADDRESS|BILLING ADDRESS|"
        "INVOICE ADDRESS)\\b"));
    return tete.match(texte).hasMatch();
}

// Texts that hold numbers of other kinds: a register line never reads them.
bool est_autre_numero(const QString &texte)
{
    static const QRegularExpression autre(QStringLiteral("IBAN|BIC|SWIFT|\\bTEL\\b|TELEPHONE|\\bFAX\\b"));
    return autre.match(texte).hasMatch();
}

// The nine digits of a SIREN printed in groups ("512 345 678", "512.345.678",
// "512345678"), possibly followed by the five digits of the establishment.
const QString motif_siren = QStringLiteral("(\\d{3})[ .]?(\\d{3})[ .]?(\\d{3})(?:[ .]?(\\d{5}))?(?![ .]?\\d)");
// The register's name, with or without points, and its usual misreading.
const QString motif_rcs = QStringLiteral("(?:R\\.? ?C\\.? ?[S5]\\.?|\\bRC\\b|REGISTRE DU COMMERCE(?: ET DES SOCIETES)?)");

// Identifier of a match: the SIRET when its 14 digits check, else the SIREN
// when its 9 digits check; empty otherwise.
QString identifiant_lu(const QRegularExpressionMatch &m, int premier_groupe)
{
    const QString siren = m.captured(premier_groupe) + m.captured(premier_groupe + 1) + m.captured(premier_groupe + 2);
    const QString etablissement = m.captured(premier_groupe + 3);
    if (!etablissement.isEmpty() && siret_valide(siren + etablissement))
        return siren + etablissement;
    return siren_valide(siren) ? siren : QString();
}

// The identifiers a register mention of the text gives, in the text's order:
// the number after the register's name and its city (a few words: "RCS de
// Lyon sous le n°"), with or without the register's letter, and the number (the letter before it) just before the
// register's name.
QStringList identifiants_rcs(const QString &texte)
{
    static const QRegularExpression apres(motif_rcs + QStringLiteral("[ .:,\\-]*(?:\\(?[A-Z][A-Z'\\-°.]*\\)? ){0,6}?(?:[AB] ?)?")
                                          + motif_siren);
    static const QRegularExpression avant(QStringLiteral("(?<![0-9A-Z])(?:[AB] ?)?") + motif_siren
                                          + QStringLiteral("[ .:,\\-]*") + motif_rcs);
    QStringList r;
    for (const QRegularExpression *e : {&apres, &avant}) {
        auto it = e->globalMatch(texte);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            const QString id = identifiant_lu(m, 1);
            if (!id.isEmpty())
                r << id;
        }
    }
    return r;
}

// The SIRENs inside intra-community VAT numbers of the text ("FR 45 512 345
// 678", "FR45512345678") whose key is (12 + 3 × (SIREN mod 97)) mod 97.
QStringList sirens_tva(const QString &texte)
{
    static const QRegularExpression tva(QStringLiteral("(?<![0-9A-Z])FR[ .\\-]?(\\d{2})[ .\\-]?(\\d{3})[ .]?(\\d{3})[ .]?(\\d{3})(?![ .]?\\d)"));
    QStringList r;
    auto it = tva.globalMatch(texte);
    while (it.hasNext()) {
        const QRegularExpressionMatch m = it.next();
        const QString siren = m.captured(2) + m.captured(3) + m.captured(4);
        const int cle = m.captured(1).toInt();
        if (siren_valide(siren) && cle == (12 + 3 * (siren.toLongLong() % 97)) % 97)
            r << siren;
    }
    return r;
}

// The texts the rules read: each cell, and each cell joined to the cell
// under it (a mention cut across two lines), footer cells first; with the
// customer's cells apart.
struct textes_mentions {
    QStringList fournisseur;
    QStringList client;
};

// The cell of the row above cell i whose span overlaps it, -1 when none lies
// within `ecart_mm`.
int morceau_dessus(const QVector<morceau_page> &m, int i, double ecart_mm)
{
    int j = i - 1;
    while (j >= 0 && m[j].ligne == m[i].ligne)
        --j;
    if (j < 0 || m[i].y_mm - m[j].y_mm > ecart_mm)
        return -1;
    for (const int ligne = m[j].ligne; j >= 0 && m[j].ligne == ligne; --j)
        if (m[j].x_debut_mm <= m[i].x_fin_mm && m[j].x_fin_mm >= m[i].x_debut_mm)
            return j;
    return -1;
}

// A line of the legal mentions: the share capital, the trade register, the
// activity code.
bool est_ligne_mentions(const QString &texte)
{
    static const QRegularExpression mentions(QStringLiteral("\\bCAPITAL\\b|") + motif_rcs + QStringLiteral("|\\bAPE\\b|\\bNAF\\b|CODE APE|REGISTRE|\\bRM\\b|REPERTOIRE DES METIERS"));
    return mentions.match(texte).hasMatch();
}

// The top cell of the block cell i stands in: the cells one under the other,
// at most 10 mm apart.
int haut_du_bloc(const QVector<morceau_page> &m, int i)
{
    int haut = i;
    for (int pas = 0, k = i; pas < 12; ++pas) {
        k = morceau_dessus(m, k, 10.0);
        if (k < 0)
            break;
        haut = k;
    }
    return haut;
}

// Whether cell i belongs to the addressee's block: the cells one under the
// other (at most 10 mm apart) that a line in the envelope's window opens,
// on the right of the page, above the body. A legal-mention line is the
// seller's wherever it stands.
bool dans_la_fenetre(const QVector<morceau_page> &m, int i)
{
    if (m[i].x_debut_mm < 85.0 || (m[i].bas_de_page && !m[i].entete) || m[i].y_mm > 140.0)
        return false;
    const int haut = haut_du_bloc(m, i);
    return m[haut].x_debut_mm >= 85.0 && m[haut].y_mm >= haut_fenetre_mm && m[haut].y_mm <= 120.0;
}

textes_mentions textes_a_lire(const QVector<morceau_page> &m)
{
    textes_mentions t;
    QStringList bas, haut;
    for (int i = 0; i < m.size(); ++i) {
        QString texte = m[i].texte;
        const QVector<int> dessous = morceaux_dessous(m, i, 8.0);
        QString joint;
        if (!dessous.isEmpty())
            joint = texte + u' ' + m[dessous.first()].texte;
        // A customer's cell: its text names the customer, or it belongs to a
        // block (cells one under the other, at most 8 mm apart) headed by
        // such a label.
        // (A page without a body has every line in both parts.)
        const bool pied = m[i].bas_de_page && !m[i].entete;
        bool client = est_identifiant_client(texte) || (!pied && est_tete_bloc_client(texte))
                      || (!est_ligne_mentions(texte) && dans_la_fenetre(m, i));
        for (int k = i, pas = 0; !client && !pied && k >= 0 && pas < 8; ++pas) {
            k = morceau_dessus(m, k, 8.0);
            client = k >= 0 && est_tete_bloc_client(m[k].texte);
        }
        if (client) {
            t.client << texte;
            if (!joint.isEmpty())
                t.client << joint;
            continue;
        }
        QStringList &cible = pied ? bas : haut;
        cible << texte;
        if (!joint.isEmpty())
            cible << joint;
    }
    t.fournisseur = bas + haut;
    return t;
}


// The identifiers a label gives on a line ("SIRET : 512 345 678 00014",
// "SIREN 512345678").
QStringList identifiants_libelles(const QString &texte)
{
    static const QRegularExpression libelle(QStringLiteral("SIRE[NT][ .:°N]*(?:NO?|N°)?[ .:]*") + motif_siren);
    QStringList r;
    auto it = libelle.globalMatch(texte);
    while (it.hasNext()) {
        const QString id = identifiant_lu(it.next(), 1);
        if (!id.isEmpty())
            r << id;
    }
    return r;
}

// The seller's identifier on a line of its legal mentions: the register's
// number, a labelled SIRET or SIREN, or, beside one of them, the SIREN of
// the VAT number; empty when no such line names one apart from the
// excluded.
QString identifiant_des_mentions(const QStringList &textes, const QSet<QString> &exclus)
{
    for (const QString &texte : textes) {
        // A labelled identifier beside the VAT number of the same SIREN.
        const QStringList tva = sirens_tva(texte);
        for (const QString &id : identifiants_libelles(texte))
            if (tva.contains(id.left(9)) && !exclus.contains(id.left(9)))
                return id;
        if (!est_ligne_mentions(texte) || est_autre_numero(texte))
            continue;
        for (const QString &id : identifiants_rcs(texte) + identifiants_libelles(texte) + sirens_tva(texte))
            if (!exclus.contains(id.left(9)))
                return id;
    }
    return QString();
}

// The seller's identifier as the page prints it at its longest: its SIRET
// when a line outside the customer's block prints one of that SIREN.
QString siret_du_vendeur(const QStringList &textes, const QString &id)
{
    if (id.size() == 14)
        return id;
    static const QRegularExpression nombre(motif_siren);
    for (const QString &texte : textes) {
        auto it = nombre.globalMatch(texte);
        while (it.hasNext()) {
            const QString lu = identifiant_lu(it.next(), 1);
            if (lu.size() == 14 && lu.startsWith(id.left(9)))
                return lu;
        }
    }
    return id;
}

// Whether an identifier is printed in another party's block: a block headed
// by the customer's label, or, above the body, the right-hand half of the
// page where the addressee's address stands (the seller's own block opens
// the page on the left). An identifier printed only on a legal-mention line
// is the seller's.
bool chez_un_tiers(const QVector<morceau_page> &m, const QString &id, const QSet<QString> &exclus)
{
    const QString siren = id.left(9);
    if (exclus.contains(siren))
        return true;
    bool a_droite = false, ailleurs = false;
    for (int i = 0; i < m.size(); ++i) {
        const morceau_page &c = m[i];
        if (!garde_chiffres(c.texte).contains(siren))
            continue;
        if (est_ligne_mentions(c.texte))
            return false;
        const bool pied = c.bas_de_page && !c.entete;
        if (c.x_debut_mm >= 85.0 && c.y_mm <= 120.0 && !pied) {
            a_droite = true;
            continue;
        }
        // The last lines of the addressee's block, below the window: the
        // block is the cells one under the other (at most 10 mm apart)
        // that a line in the window on the right opens.
        const int haut = haut_du_bloc(m, i);
        if (!pied && c.x_debut_mm >= 85.0 && m[haut].x_debut_mm >= 85.0 && m[haut].y_mm >= haut_fenetre_mm
            && m[haut].y_mm <= 120.0)
            a_droite = true;
        else
            ailleurs = true;
    }
    return a_droite && !ailleurs;
}

}  // namespace

void regles_mentions_legales(analyseur_page &page, const QVector<morceau_page> &m)
{
    // Every SIREN the company row names is the company's own.
    QSet<QString> propres;
    if (!page.siren_societe.trimmed().isEmpty())
        propres.insert(page.siren_societe.trimmed().left(9));
    for (const QString &s : page.sirens_societe)
        propres.insert(s.left(9));
    const bool lu_propre = !page.lsiret.isEmpty() && propres.contains(page.lsiret.left(9));
    const textes_mentions t = textes_a_lire(m);
    // The company's own identifier and every identifier the customer's block
    // prints are never taken for the supplier's.
    QSet<QString> client;
    for (const QString &c : t.client) {
        for (const QString &id : identifiants_rcs(c))
            client.insert(id.left(9));
        for (const QString &id : sirens_tva(c))
            client.insert(id);
        static const QRegularExpression nombre(motif_siren);
        auto it = nombre.globalMatch(c);
        while (it.hasNext()) {
            const QRegularExpressionMatch m = it.next();
            client.insert(m.captured(1) + m.captured(2) + m.captured(3));
        }
    }
    for (const QString &p : std::as_const(propres))
        client.remove(p);
    QSet<QString> exclus = client;
    exclus.unite(propres);
    // The searches' identifier stands, unless it is the company's own or the
    // page's legal mentions name another seller: on a purchase invoice an
    // identifier printed in another party's block is that party's, while the
    // line of the share capital, the trade register or the activity code is
    // the seller's own.
    if (!page.lsiret.isEmpty() && !lu_propre) {
        const QString vendeur = identifiant_des_mentions(t.fournisseur, exclus);
        // Printed only in the customer's block, it is still the one
        // identifier the page gives: it stays, as evidence, not a veto.
        if (vendeur.isEmpty())
            return;
        if (vendeur.left(9) == page.lsiret.left(9) || !chez_un_tiers(m, page.lsiret, exclus))
            return;
        page.lsiret = page.lsiret2 = siret_du_vendeur(t.fournisseur, vendeur);
        return;
    }
    auto accepte = [&](const QStringList &ids) {
        for (const QString &id : ids)
            if (!exclus.contains(id.left(9))) {
                page.lsiret = page.lsiret2 = id;
                return true;
            }
        return false;
    };
    for (const QString &texte : t.fournisseur)
        if (!est_autre_numero(texte) && accepte(identifiants_rcs(texte)))
            return;
    for (const QString &texte : t.fournisseur)
        if (accepte(sirens_tva(texte)))
            return;
    // A labelled SIRET or SIREN outside the customer's block.
    for (const QString &texte : t.fournisseur)
        if (!est_autre_numero(texte) && accepte(identifiants_libelles(texte)))
            return;
    // The company's own identifier is never the seller of a purchase.
    if (lu_propre)
        page.lsiret = page.lsiret2 = QString();
}

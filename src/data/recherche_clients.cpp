/*
 * Finds the customer that a recognised page names. clients_du_plan builds the candidates from the
 * chart of accounts, lecteur_page rebuilds the page text from its stored characters,
 * limite_recherche derives a bound from that text, and cherche_client_page runs its passes and
 * returns an index into the list. The first match wins, so the list must keep the order
 * clients_du_plan gave it. Database errors are raised as erreur_donnees.
 */
#include "recherche_clients.h"

#include "Utools.h"
#include "memtable.h"

#include <algorithm>

namespace recherche_clients {

// Nine characters long, so it would pass the lowest length threshold of the search (more than 8);
// the passes on names have to exclude it explicitly.
const QString marqueur_generique = QStringLiteral("XYXY#@AZ#");

QString majuscules(const QString& s)
{
    QString r = s;
    for (QChar& c : r)
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 0x20);
    return r;
}

QString rogne(const QString& s)
{
    int debut = 0;
    int fin = s.size();
    while (debut < fin && s.at(debut).unicode() <= 0x20)
        ++debut;
    while (fin > debut && s.at(fin - 1).unicode() <= 0x20)
        --fin;
    return s.mid(debut, fin - debut);
}

int position(const QString& texte, const QString& cherche)
{
    // indexOf finds an empty text at 0, which would become position 1, a match; a customer with an
    // empty search name would then be found in every page.
    if (cherche.isEmpty())
        return 0;
    return texte.indexOf(cherche) + 1;
}

bool compte_client(const QString& compte)
{
    return compte.startsWith(QLatin1Char('C')) || compte.startsWith(QLatin1String("41"))
           || compte.startsWith(QLatin1String("01"));
}

QString corrige_comptoir(const QString& texte)
{
    QString r = texte;
    const int p = r.indexOf(QLatin1String("COMPTOLR"), 0, Qt::CaseInsensitive);
    // Both words have 8 characters, so positions in the rest of the text do not move. The
    // replacement is in capitals whatever the case found.
    if (p >= 0)
        r.replace(p, 8, QStringLiteral("COMPTOIR"));
    return r;
}

QString forme_recherche(const QString& texte)
{
    return corrige_lettres_ocr(supprime_blancs(texte_nom_fichier(texte)));
}

QVector<client> clients_du_plan(const QString& connexion, const QString& nom_societe_maj)
{
    QVector<client> clients;
    Query plan;
    plan.setConnectionName(connexion);
    plan.setSql(QStringLiteral("select Compte, Libelle from Plan_comptable2014 "
                               "where Compte like 'C%' or Compte like '41%' or Compte like '01%' order by Compte"));
    if (!plan.open())
        throw erreur_donnees(plan.lastError());
    for (plan.first(); !plan.eof(); plan.next()) {
        const QString compte = plan.field(0).asString();
        // Depending on the database, "like" may ignore case; this test does not, so an account
        // such as "c123" is dropped.
        if (!compte_client(compte))
            continue;
        const QString libelle = plan.field(1).asString();
        QString l = libelle;
        // Only the working copy changes: the account becomes generic through the DIVERS test
        // below, while Libelle keeps the real label.
        if (l.contains(QLatin1String("MARCHAND")))
            l = QStringLiteral("DIVERS");
        const QString l_sans_blancs = supprime_blancs(l);
        const QString l_rogne = rogne(l);
        const bool generique = l_sans_blancs.contains(QLatin1String("CLIENTCOMPTANT"))
                               || l_sans_blancs.contains(QLatin1String("CLIENTSCOMPTANT"))
                               || l_rogne == QLatin1String("COMPTOIR") || l_rogne == QLatin1String("CLIENTS")
                               || l_rogne == QLatin1String("CLIENT") || l.contains(QLatin1String("DIVERS"))
                               || contient(majuscules(l_sans_blancs), nom_societe_maj);
        client c;
        c.Compte = compte.left(20);
        c.Libelle = libelle.left(50);
        // The search form is made from the whole label and cut afterwards, so LONG never exceeds
        // 50.
        c.Librech = generique ? marqueur_generique : forme_recherche(libelle).left(50);
        c.LONG = int(c.Librech.size());
        clients << c;
    }
    plan.close();
    // Longest first, so that a short name contained in a longer one does not win over it. The
    // stable sort keeps the account order of the query among equal lengths.
    std::stable_sort(clients.begin(), clients.end(), [](const client& a, const client& b) { return a.LONG > b.LONG; });
    return clients;
}

bool libelle_a_ventiler(const QString& libelle, const QString& nom_societe_maj)
{
    const QString sans_blancs = supprime_blancs(libelle);
    return sans_blancs.contains(QLatin1String("CLIENTCOMPTANT"))
           || sans_blancs.contains(QLatin1String("CLIENTSCOMPTANT")) || sans_blancs == QLatin1String("COMPTOIR")
           || sans_blancs == QLatin1String("CLIENT") || majuscules(sans_blancs) == nom_societe_maj
           || libelle.contains(QLatin1String("DIVERS"));
}

int limite_recherche(const QString& brut)
{
    const QString maj = majuscules(brut);
    // The next spelling is tried only when the one before is absent, so the result is not always
    // the earliest mention in the page.
    int p = position(maj, QStringLiteral(" IMM"));
    if (p == 0)
        p = position(maj, QStringLiteral("IMM."));
    if (p == 0)
        p = position(maj, QStringLiteral("IMMEUBL"));
    // Also covers p = 0, no mention at all. A mention at 150 gives 150, one at 40 gives
    // sans_limite.
    return p < 100 ? sans_limite : p;
}

int cherche_client_page(const QVector<client>& clients, const QString& brut, const QString& recherche, int limite)
{
    const auto nomme = [](const client& c) { return c.Librech != marqueur_generique; };
    // A search name of 20 characters is first tried at threshold 18, one of 9 only at threshold 8.
    for (const int seuil : {22, 18, 14, 8}) {
        for (int i = 0; i < clients.size(); ++i) {
            const client& c = clients.at(i);
            if (!nomme(c) || c.LONG <= seuil)
                continue;
            const int p = position(recherche, c.Librech);
            if (p > 0 && p <= limite)
                return i;
        }
    }
    for (int i = 0; i < clients.size(); ++i) {
        const client& c = clients.at(i);
        if (!nomme(c) || c.Libelle.size() <= 5)
            continue;
        const int p = position(recherche, c.Librech);
        // Shorter names come in here, so one at the very start of the text (p = 1) is not
        // accepted.
        if (p > 1 && p <= limite)
            return i;
    }
    for (int i = 0; i < clients.size(); ++i) {
        const client& c = clients.at(i);
        // The label is compared as written, blanks and accents included, and the limit does not
        // apply. The leading blank makes it start a word.
        if (nomme(c) && c.Libelle.size() > 3 && position(brut, QLatin1Char(' ') + c.Libelle) > 1)
            return i;
    }
    for (int i = 0; i < clients.size(); ++i) {
        const client& c = clients.at(i);
        // The account without its first character: "C123456789" is looked for as "123456789".
        if (c.Compte.size() == 10 && position(brut, c.Compte.mid(1, 9)) > 1)
            return i;
    }
    return -1;
}

lecteur_page::lecteur_page(const QString& connexion)
{
    q_.setConnectionName(connexion);
    q_.setSql(QStringLiteral("select Item, item2 from Batch_numerisation_element "
                             "where ID_BATCH=:ID_BATCH and ID_PAGE=:ID_PAGE order by ID_nbre"));
}

// Runs the query prepared by the constructor again for each page; it is closed at the end so that
// the next call can open it with new parameters.
QString lecteur_page::texte(int id_batch, int page, bool compact)
{
    q_.setParam(QStringLiteral("ID_BATCH"), id_batch);
    q_.setParam(QStringLiteral("ID_PAGE"), page);
    if (!q_.open())
        throw erreur_donnees(q_.lastError());
    QString r;
    for (q_.first(); !q_.eof(); q_.next()) {
        int code = q_.field(0).asInteger();
        if (code == 0)
            code = q_.field(1).asInteger();
        if (code <= 0)
            continue;
        // Done before the compact filter, which would otherwise drop code 239 and the small
        // letters.
        if (code == 239)
            code = 'I';
        else if (code >= 'a' && code <= 'z')
            code -= 0x20;
        if (compact && !(code == '-' || (code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z')))
            continue;
        // Codes above U+FFFF do not fit one QChar and take two, so the text can be longer than its
        // number of characters.
        if (code > 0xFFFF) {
            const char32_t c32 = char32_t(code);
            r += QString::fromUcs4(&c32, 1);
        } else {
            r += QChar(char16_t(code));
        }
    }
    q_.close();
    return r;
}

QString texte_page_client(lecteur_page& lecteur, int id_batch, int page)
{
    return corrige_comptoir(lecteur.texte(id_batch, page, false));
}

} // namespace recherche_clients

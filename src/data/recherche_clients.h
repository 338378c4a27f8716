// The customer search of the allocation of sales pages, shared by the data
// module's unattended allocation and the review window's: the customer
// accounts of the chart with their search names, the page text in reading
// order, and the passes that find the customer named in a page.
//
// Search form of a text: accents removed, capitals, digits and letters only,
// no blanks, O read as 0 and I and L as 1, so that recognition confusions
// between letters and digits do not prevent a match.
#pragma once

#include "dataset.h"

#include <QString>
#include <QVector>

namespace recherche_clients {

// Librech of the generic customer accounts (counter sales, "divers", the
// company itself): the name passes of the search skip them.
extern const QString marqueur_generique;
// Search limit meaning "anywhere in the page".
constexpr int sans_limite = 19999;

struct client {
    QString Compte;   // the customer account of the chart
    QString Libelle;  // its label (50 characters)
    QString Librech;  // search form of the label, or marqueur_generique
    int LONG = 0;     // length of Librech
};

// Trimming as the text functions do it: every code unit of U+0020 or lower.
QString rogne(const QString& s);
// a to z as A to Z, nothing else changed.
QString majuscules(const QString& s);
// 1-based position of `cherche` in `texte`, 0 when absent; an empty text is
// found nowhere.
int position(const QString& texte, const QString& cherche);
QString forme_recherche(const QString& texte);
// A customer account of the chart: it begins with "C", "41" or "01" (as
// written, not trimmed).
bool compte_client(const QString& compte);
// The first "COMPTOLR" (case ignored) read as "COMPTOIR".
QString corrige_comptoir(const QString& texte);

// The customer accounts of the chart (`Plan_comptable2014`: accounts
// beginning with "C", "41" or "01"), longest search name first, accounts of
// equal length in chart order. `nom_societe_maj`: the company's own name
// without blanks, in capitals (an empty name matches nothing). Raises
// erreur_donnees on a read error.
QVector<client> clients_du_plan(const QString& connexion, const QString& nom_societe_maj);

// The customer label of a page's counterpart account calls for an
// allocation: CLIENT(S) COMPTANT, COMPTOIR, CLIENT, the company's own name
// (blanks removed), or DIVERS anywhere.
bool libelle_a_ventiler(const QString& libelle, const QString& nom_societe_maj);

// Position of the first mention of a building (" IMM", "IMM.", "IMMEUBL") in
// the page: customer names found after it belong to an address. Mentions in
// the first 100 characters do not count (sans_limite).
int limite_recherche(const QString& brut);

// The first customer of the list found in the page, pass after pass
// (search names of more than 22, 18, 14, 8 characters up to the limit; a
// label of more than 5 characters from the second position up to the limit;
// " " + a label of more than 3 characters in the raw text; characters 2 to
// 10 of a 10-character account in the raw text); -1 when none.
int cherche_client_page(const QVector<client>& clients, const QString& brut, const QString& recherche, int limite);

// Reads the recognised characters of pages in reading order (ID_nbre).
class lecteur_page
{
public:
    explicit lecteur_page(const QString& connexion);
    // The page's characters: Item, or item2 when Item is 0; codes of 0 or
    // less skipped; 239 read as I; a to z as capitals. With `compact` only
    // "-", the digits and A to Z are kept. Raises erreur_donnees.
    QString texte(int id_batch, int page, bool compact);

private:
    Query q_;
};

// The page text of the customer search: the page's characters with
// "COMPTOLR" repaired.
QString texte_page_client(lecteur_page& lecteur, int id_batch, int page);

} // namespace recherche_clients

// The annex pages of a document: the pages of its batch around it that
// belong to it without being invoices themselves (continuation pages, pages
// without totals, attached documents). The consultation window shows them
// in a strip under its grid and writes them with the document's PDF.
//
// A document's neighbourhood is the five pages before and the five after it
// in its batch; the walk goes outwards from the document on each side and
// stops at the first page that is missing or is no annex.
#pragma once

#include "page_compta.h"

#include <QHash>
#include <QString>
#include <QVector>

#include <functional>

// The document date as the annex rule compares it: "dd/MM/yyyy", empty when
// the page has none.
QString date_texte_annexe(const page_compta& p);

// Whether a card matches an identifier: `exacte` tells whether a card's
// Identification equals a text, `debut` whether one begins with it. A
// 14-character valid SIRET also matches a card keyed by its SIREN, a
// 9-character valid SIREN a card whose key begins with it. An empty
// identifier matches nothing.
using recherche_carte = std::function<bool(const QString&)>;
bool fiche_tiers_existe(const QString& identifiant, const recherche_carte& exacte, const recherche_carte& debut);

// Whether the neighbour `n` is an annex of the document `d`; `siret` is the
// company's (its own documents take neighbours that have a card), `fiche`
// tells whether an identifier has a card.
bool est_annexe(const page_compta& d, const page_compta& n, const QString& siret,
                const std::function<bool(const QString&)>& fiche);

// The annexes of `d` among its neighbours (keyed by page number), in the
// order found: the pages before it going backwards, then the pages after it.
QVector<page_compta> collecte_annexes(const page_compta& d, const QHash<int, page_compta>& voisins,
                                      const QString& siret, const std::function<bool(const QString&)>& fiche);

// The pages whose previews the strip shows, for the annexes found around
// page `page`: all of them in the order found, except that exactly one page
// before and the page right after give only the page after.
QVector<int> pages_bande_annexes(const QVector<page_compta>& annexes, int page);

// The entry lines of one generation run and the table that holds them.
//
// A line carries every column of the entry table in its declared order. The
// columns the generation leaves empty are kept so that the entries view can
// show them; an amount or an error count of 0 is an empty cell. The table
// keeps its lines in the order they were appended, which is the order every
// export writer reads them in.
#pragma once

#include "montant.h"

#include <QDate>
#include <QSet>
#include <QString>
#include <QVariant>
#include <QVector>

#include <utility>

struct ligne_ecriture {
    int NUM_IMPORT = 0;     // the page's ID_BATCH
    int NUM_PAGE = 0;       // the page's Page_BATCH
    int NUM_LIGNE = 0;      // not filled
    int Piece = 0;          // piece number, from 1 in each run
    int lip = 0;            // line of the piece, 1 for the counterpart line
    int ID_BANQUE = 0;      // not filled
    QString JO;             // journal code
    QString COMPTE;         // the account as booked
    QString COMPTE_NUM;     // numeric form: 411/401 + name for C/F accounts
    QDate DATE_ECRIT;
    QString REF_PIECE;      // prefix, document number on 6 digits, page on 5
    QString LIBELLE;        // name, ":" and document number
    centimes DEBIT = 0;     // 0: empty
    centimes CREDIT = 0;    // 0: empty
    QString Lib_cpte;       // chart label of the account, or an error mark
    int Erreur = 0;         // faults on the line; 0: empty
    QString Devise;         // "E"
    QDate Emis_le;          // not filled
    QString flag;           // not filled
    bool CHQ = false;       // not filled
    int nbre_ligne = 0;     // lines of the piece on its counterpart line, else 0
};

// The declared columns: name, kind, width of a text column, display label.
enum class type_colonne { entier, texte, date, reel, booleen };
struct colonne_ecriture {
    const char* nom;
    type_colonne type;
    int largeur;        // texts only
    const char* libelle;
};
int nombre_colonnes_ecritures();
const colonne_ecriture& colonne_ecritures(int index);
int index_colonne_ecritures(const QString& nom);  // -1 when unknown
// A column's value as the entries view shows it: an invalid QVariant for an
// empty cell, a double in euros for the amounts.
QVariant valeur_colonne(const ligne_ecriture& l, int index);

// The in-memory entry table of the run.
class table_ecritures
{
public:
    const QVector<ligne_ecriture>& lignes() const { return m_lignes; }
    int size() const { return int(m_lignes.size()); }
    bool isEmpty() const { return m_lignes.isEmpty(); }
    const ligne_ecriture& at(int i) const { return m_lignes.at(i); }
    QVector<ligne_ecriture>::const_iterator begin() const { return m_lignes.cbegin(); }
    QVector<ligne_ecriture>::const_iterator end() const { return m_lignes.cend(); }

    void vide() { m_lignes.clear(); }
    void ajoute(const ligne_ecriture& l) { m_lignes.append(l); }
    void reserve(int n) { m_lignes.reserve(n); }

    // Lines counted in error (`Erreur` above 0).
    int nombre_lignes_en_erreur() const;
    centimes total_debit() const;
    centimes total_credit() const;
    // The pages (ID_BATCH, Page_BATCH) that gave at least one line, as a set
    // and in the order of their first line.
    QSet<std::pair<int, int>> pages() const;
    QVector<std::pair<int, int>> pages_dans_l_ordre() const;

private:
    QVector<ligne_ecriture> m_lignes;
};

// The piece numbers whose lines do not sum to zero (debit minus credit).
QVector<int> pieces_non_soldees(const table_ecritures& t);

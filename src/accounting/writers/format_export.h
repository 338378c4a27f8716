// What every export writer shares: the table of layouts with their default
// file names, the context a writer runs in and what it gives back, the
// values of an entry row (amount and sense, net debit and credit, account
// split), and the preparation of texts for a file of another accounting
// program (one Windows-1252 byte per character, no line break inside a
// record, no separator inside a delimited value).
#pragma once

#include "ecritures.h"
#include "montant.h"
#include "societe_compta.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVector>

#include <functional>

// The layouts of the export dialog, by their index in its list.
enum index_export {
    export_index_ciel = 0,
    export_index_point_virgule = 1,
    export_index_quadra = 2,
    export_index_eic = 3,
    export_index_sage_pnm = 4,
    export_index_inforce = 5,
    export_index_cogilog = 6,
    export_index_cegid = 7,
    export_index_sage_pnm_401_411 = 8,
    export_index_simili_fec = 9,
    export_index_simili_fec_6 = 10,
    export_index_simili_fec_8 = 11,
    export_index_simili_fec_10 = 12,
};

struct format_export {
    const char* libelle;    // caption in the dialog's list
    const char* filtre;     // save-dialog filter, empty when the dialog keeps its own
    const char* extension;  // default extension, empty likewise
    bool disponible;        // a writer exists for it
};
int nombre_formats_export();
const format_export& format_export_index(int index);  // index 0 to 12

// The export time: the system clock, unless a test has fixed it.
QDateTime heure_export();
void fixe_heure_export(const QDateTime& heure);
void libere_heure_export();

// The date and time reduced to its digits as the French settings write it:
// day, month, four-digit year, hour, minute, second.
QString chiffres_date_heure(const QDateTime& heure);

// The stem of the export file names for a period: "Ecritures comptables "
// and " du " + start + " au " + end in file-name form (no slashes, capitals).
QString nom_base_export(const QString& date_debut, const QString& date_fin);

// The default file name of a layout: the export folder (ending with "/"),
// the caller's stem, the export time for the layouts that write into a new
// sub-folder, the dossier code for INFORCE.
QString nom_fichier_export(int index, const QString& dossier_export, const QString& nom_base,
                           const QDateTime& heure, const societe_compta& societe);

// The dialog's caption for a layout and a file: "Export " + layout + " : "
// + the file name between double quotes.
QString titre_export(int index, const QString& fichier);

// A row of the chart of accounts (`Compte`, `Libelle`), in the chart's order.
struct ligne_plan {
    QString Compte;
    QString Libelle;
};

// Told as a writer goes through the rows of a pass, so that a progress
// window follows the writing: each pass starts with its caption, the file's
// name and its row count, then row i (from 1) of the pass is told.
class suivi_export
{
public:
    virtual ~suivi_export() = default;
    virtual void passe(const QString& titre, const QString& fichier, int total) = 0;
    virtual void ligne(int i) = 0;
};

// The captions of the passes: the entry rows of every layout, the account
// records of Cegid and the chart file of SAGE.
inline constexpr const char* titre_passe_ecritures = "Export fichier ecritures ";
inline constexpr const char* titre_passe_comptes_cegid = "Export plan comptable ";
inline constexpr const char* titre_passe_plan_pnc = "Export plan cptable PNC ";

// What a writer is given.
struct contexte_export {
    societe_compta societe;
    bool Checkcomplete = false;  // complete auxiliary accounts with zeros
    QDateTime heure;             // export time
    QString fichier;             // full path of the export file
    QVector<ligne_plan> plan;    // the dossier's chart, for the layouts that write it
    suivi_export* suivi = nullptr;  // the progress window, when one follows
    // The refusal of a file the export is not to write (a file of the
    // program itself), empty when it may: asked for every file before
    // anything is written.
    std::function<QString(const QString& chemin)> refuse_cible;
};

// One pass of a writer as its progress window sees it.
class passe_export
{
public:
    passe_export(const contexte_export& ctx, const char* titre, int total, const QString& fichier = QString());
    // The next row of the pass.
    void avance();

private:
    suivi_export* suivi_;
    int i_ = 0;
};

// How the files of the further pages of a multi-page document are named:
// batch and page on 4 digits each (QUADRATUS), or the 2-character prefix,
// the batch on 6 digits and the page on 5 (Cegid, as the piece references).
enum class nommage_pages { quatre_chiffres, prefixe_6_5 };

// A page image a writer asks to be written beside its file: the page of an
// entry row, the exact path its record names, and how the files of the
// pages linked to it are named in the same folder.
struct travail_image {
    int ID_BATCH = 0;
    int Page_BATCH = 0;
    QString chemin;
    nommage_pages nommage = nommage_pages::quatre_chiffres;
    QString prefixe;  // for prefixe_6_5
};

// A further file a layout writes beside its export file.
struct fichier_joint {
    QString chemin;
    QStringList lignes;
};

// What a writer gives back: the records of the file (without line ends),
// the page images to write, the number of entry rows written, or the reason
// it refuses the table (then nothing is to be written).
struct sortie_export {
    QStringList lignes;
    QVector<travail_image> images;
    QVector<fichier_joint> joints;
    int nbl = 0;
    QString refus;
    bool cree_dossier = true;  // the file's missing folders are created
};

// Amount and sense of a row: v = debit - credit; "D" when v >= 0.
struct valeurs_ligne {
    centimes v = 0;
    centimes montant = 0;  // |v|
    QChar sens;            // 'D' or 'C'
    centimes debit_net = 0;
    centimes credit_net = 0;
};
valeurs_ligne valeurs_de_ligne(const ligne_ecriture& l);

// The refusal of a table holding an amount that does not fit a fixed-width
// amount field of `chiffres` digits (the two decimals included: 12 for the
// 13 characters "9999999999.99"), naming the piece; empty when every amount
// fits. No layout cuts digits off an amount.
QString refus_montants(const table_ecritures& table, const QString& format, int chiffres);

// Client ("C…" or "411…"), supplier ("F…" or "401…") or general account,
// tested in that order, with the auxiliary code after the prefix.
enum class genre_compte { general, client, fournisseur };
struct compte_decompose {
    genre_compte genre = genre_compte::general;
    QString auxiliaire;
};
compte_decompose decompose_compte(const QString& compte);

// A text value ready for a record: control characters (CR, LF, TAB…) and
// the given separator become blanks, and each character Windows-1252 cannot
// write becomes one "?", so that one character is one byte of the file.
QString texte_export(const QString& s, QChar separateur = QChar());
// The same, without leading and trailing blanks.
QString texte_export_rogne(const QString& s, QChar separateur = QChar());

// A piece reference for a 12-character field: the leading digit of the
// 6-digit document number is dropped, so that the page number stays whole
// (AB00001200003 becomes AB0001200003).
QString reference_piece_12(const QString& ref);

// Dates of a row: dd/mm/yyyy, yyyymmdd, ddmmyy and ddmmyyyy, empty for an
// empty date.
QString date_jj_mm_aaaa(const QDate& d);
QString date_aaaammjj_export(const QDate& d);
QString date_jjmmaa(const QDate& d);
QString date_jjmmaaaa(const QDate& d);

// An integer with leading zeros to n characters, cut to its first n.
QString zeros_largeur(qint64 valeur, int n);

// The folder of the export file, ending with "/".
QString dossier_du_fichier(const QString& fichier);

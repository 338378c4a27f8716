// Chart-of-accounts imports: accounts read from text the user copied to the
// clipboard ("Coller", a table whose header row names its columns, and
// "Coller depuis COALA", the COALA layout without header) or from the files
// of other accounting programs (QUADRATUS chart, EIC and DIA trial balances,
// Sage PNC chart, INFORCE trial balance), merged into Plan_comptable2014 of
// the open dossier: the accounts the chart lacks are added with their label,
// the accounts it holds get the new label when it changed, and nothing else
// of the chart is touched.
//
// Two layers:
// - the import itself, on a connection name, with no window: it reads the
//   chart once, decides every line in memory, then writes all the changes in
//   one transaction (bound parameters, all or nothing). A failure leaves the
//   chart as it was and says why in French.
// - the commands of the chart editors, which ask the question, choose the
//   file, show the progress window, run the import and show the summary or
//   the error box. The editor hands over its chart table (suspended during
//   the run, refreshed after it) and its import flag (set for the whole run,
//   cleared on every way out).
//
// Accounts are normalised by normalise_compte (first character a digit, C, F
// or S, completed to 10 characters); a line whose account does not follow
// that rule is skipped, and an account longer than the chart's 20
// characters is not imported and is counted apart.
#pragma once

#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

class QWidget;
class Table;

// The file layouts, one per command.
enum class format_fichier_plan {
    quadratus,  // "Import fichier QUADRATUS"
    eic,        // "Import depuis balance EIC"
    dia,        // "Import depuis balance DIA"
    pnc,        // "Import fichier PNC SAGE"
    inforce,    // "Import depuis balance INFORCE"
};

// The clipboard layouts.
enum class format_collage {
    coller,  // "Coller": line 1 names the columns
    coala,   // "Coller depuis COALA": no header, account in cell 1, label in cell 3
};

// How a paste is decided and written.
// - lot (settings dialog): every line is decided against a copy of the chart
//   taken at the start (an account added by the paste is held there with an
//   empty label); the changes are written at the end in one transaction;
//   cancelling writes nothing. "Coller" finds the account column by
//   COMPTE, NUMERO or CODE and the label column by LIBELL, INTITUL or NOM; a
//   line needs a label with letters.
// - ligne (stand-alone chart window): every line is decided against the
//   chart as the lines before it left it; cancelling keeps the lines already
//   done (written in one transaction when the run stops). "Coller" finds
//   the account column by COMPTE only and the label column by LIBELL or
//   INTITUL; a label is not required (an empty cell, or one without
//   letters, becomes the account's label).
enum class mode_collage { lot, ligne };

// What a run did.
struct bilan_import_plan {
    int lignes = 0;        // lines read (file or clipboard)
    int nouveaux = 0;      // accounts added
    int modifies = 0;      // labels changed
    int trop_longs = 0;    // accounts not imported: longer than 20 characters
    int sans_libelle = 0;  // "Coller" in mode lot: lines without a label
    int controles = 0;     // accounts not imported: holding a control character
    bool annule = false;   // the user cancelled (mode lot: nothing written)
    bool abandon = false;  // nothing ran: question refused, no file chosen, file missing
    QString erreur;        // French message of a failure (chart unchanged); empty otherwise
    bool reussi() const { return erreur.isEmpty() && !abandon; }
};

// One step of a run, for the progress window: the line index counted from
// 0, the number of lines and the texts of its lines 2 and 3 (empty when the
// step leaves them as they are).
struct etape_import_plan {
    int indice = 0;
    int total = 0;
    QString ligne2;
    QString ligne3;
};
// Called on the steps of a run; returns false to cancel it (file imports
// cannot be cancelled and ignore the answer).
using suivi_import_plan = std::function<bool(const etape_import_plan&)>;

// ---- The imports, without any window -------------------------------------

// The lines of a text file of another accounting program: Windows-1252,
// unless a byte-order mark names UTF-8 or UTF-16, the file is UTF-16 without
// its mark (told by the zero bytes of its Latin characters, at the odd
// places or at the even ones), or the whole file is valid UTF-8 with
// characters beyond ASCII;
// lines end with CR LF, LF or CR alone. False with the French reason in
// `erreur` when the file cannot be read or is not text (NUL bytes).
bool lit_lignes_fichier_plan(const QString& chemin, QStringList& lignes, QString* erreur = nullptr);

// The account (normalised, maybe longer than 20 characters) and the label
// (converted, upper case) one line of a layout carries; nothing for a line
// the layout does not take (headings, totals, short lines, an account or
// label that comes out empty).
struct compte_importe {
    QString compte;
    QString libelle;
};
std::optional<compte_importe> lit_ligne_plan(format_fichier_plan format, const QString& ligne);

// Merges the accounts of `lignes` (the lines of the file `nom_fichier`) into
// the chart of the dossier on `connexion`. `suivi` sees every line ("i sur
// n" in ligne3). An account holding a control character (C0, DEL, C1, a
// format character, a line or paragraph separator) is not imported
// (counted apart); in a label each becomes a blank. A file that is not one
// of the layout writes nothing and the run fails with its message: no line
// is an account line ("Importation impossible.\rAucun compte reconnu ..."),
// an account holds a character no chart uses (letters, digits, blanks and
// - _ . / & ' + , ( ) are a chart's), or most of its non-blank lines are
// neither account lines nor the titles, headings, totals and left-out
// accounts a chart or trial balance carries.
bilan_import_plan importe_lignes_plan(const QString& connexion, format_fichier_plan format, const QStringList& lignes,
                                      const suivi_import_plan& suivi = {}, const QString& nom_fichier = QString());
// The same from the file `chemin`: a missing file gives `abandon`, a file
// without any line the error "Fichier vide".
bilan_import_plan importe_fichier_plan(const QString& connexion, format_fichier_plan format, const QString& chemin,
                                       const suivi_import_plan& suivi = {});

// Merges the clipboard text `texte` (lines split at CR LF, LF or CR, cells
// at tabs, 40 cells at most) into the chart. An empty text gives the error
// "Presse papier vide". `suivi` sees every eleventh line in mode lot, every
// line in mode ligne; returning false cancels.
bilan_import_plan importe_collage_plan(const QString& connexion, format_collage format, mode_collage mode,
                                       const QString& texte, const suivi_import_plan& suivi = {});

// The summaries the commands show.
// "Importation plan comptable depuis <nom>\r<n> cpte(s) importé(s) \r<m> cpte(s) modifié(s)" (+ accounts too long).
QString message_bilan_fichier(const QString& nom_fichier, const bilan_import_plan& bilan);
// "Importation plan comptable depuis le presse papier\r..." with the lines of
// accounts too long and (Coller, mode lot) of lines without label.
QString message_bilan_collage(format_collage format, mode_collage mode, const bilan_import_plan& bilan);

// ---- The commands of the chart editors -----------------------------------

// What an editor hands to a command.
struct cible_import_plan {
    QString connexion;                      // empty: the data module's dossier connection
    Table* plan = nullptr;                  // the editor's chart table: pending row saved first,
                                            // updates suspended during the run, refreshed after it
    bool* charge_plan_comptable = nullptr;  // the editor's import flag: true for the whole run
};

// "Import fichier QUADRATUS", "Import depuis balance EIC", "Import depuis
// balance DIA", "Import fichier PNC SAGE" (stand-alone window: at once) and
// the INFORCE import: the file dialog with the importer's title and filter,
// the progress window (no cancel button), the run and its summary, or the
// error box with the database's text. Refused in consultation mode.
bilan_import_plan importe_plan_depuis_fichier(QWidget* parent, format_fichier_plan format,
                                              const cible_import_plan& cible = {});

// "Import autres formats" of the settings dialog: the choice dialog
// TOKchoiximport_plan (PNC or INFORCE), the confirmation, then the import.
bilan_import_plan importe_plan_autres_formats(QWidget* parent, const cible_import_plan& cible = {});

// "Coller" and "Coller depuis COALA": the confirmation (Yes/No), the
// clipboard's text, the progress window with its cancel button, the run and
// its summary. Mode lot for the settings dialog, ligne for the stand-alone
// window. Refused in consultation mode.
bilan_import_plan importe_plan_depuis_presse_papier(QWidget* parent, format_collage format, mode_collage mode,
                                                    const cible_import_plan& cible = {});

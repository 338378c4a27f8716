// Chart-of-accounts imports without any window: the file layouts and the
// clipboard layouts read line by line, decided in memory against one
// reading of the chart, and written in one transaction.
#include "imports_plan.h"

#include "Udatamodule1.h"
#include "Utools_identifiants.h"
#include "Utools_texte.h"
#include "cp1252.h"
#include "dataset.h"

#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSqlDatabase>
#include <QStringDecoder>

#include <algorithm>

namespace {

constexpr int largeur_compte = 20;   // Compte of Plan_comptable2014
constexpr int largeur_libelle = 50;  // Libelle of Plan_comptable2014
constexpr int cellules_max = 40;     // cells read on a clipboard line
constexpr int rythme_lot = 11;       // a batch paste shows every eleventh line
constexpr int lignes_par_insertion = 200;

// Upper case for the letters a to z only.
QString maj(const QString& s)
{
    QString r = s;
    for (QChar& c : r) {
        if (c >= u'a' && c <= u'z')
            c = QChar(c.unicode() - 'a' + 'A');
    }
    return r;
}

// Characters `debut` to `fin` of `s`, positions counted from 1; what lies
// beyond the end is simply missing.
QString zone(const QString& s, int debut, int fin)
{
    if (fin < debut || debut > s.size())
        return QString();
    return s.mid(debut - 1, fin - debut + 1);
}

// Character `pos` (from 1), or NUL past the end.
QChar caractere(const QString& s, int pos)
{
    return pos >= 1 && pos <= s.size() ? s.at(pos - 1) : QChar();
}

bool contient_controle(const QString& s)
{
    return contient_caractere_controle(s);
}

// The control characters of a label become blanks.
QString sans_controles(const QString& s)
{
    return controles_en_blancs(s);
}

// The characters of an account of a chart: letters, digits, blanks and the
// punctuation of names (- _ . / & ' + , ( )). Anything else (currency and
// typographic signs, symbols, a character of no script) is no account of
// any chart: a line whose account holds one is not a line of the layout.
bool caractere_de_compte(QChar c)
{
    const char16_t u = c.unicode();
    if ((u >= u'0' && u <= u'9') || u == u' ')
        return true;
    switch (u) {
    case u'-': case u'_': case u'.': case u'/': case u'&': case u'\'': case u'+': case u',': case u'(': case u')':
        return true;
    default:
        break;
    }
    return c.isLetter();
}

// No character of the account is foreign to a chart (control characters
// are counted apart: the account is refused, the file is not).
bool compte_de_plan(const QString& compte)
{
    const QString sans = sans_controles(compte);
    return std::all_of(sans.cbegin(), sans.cend(), caractere_de_compte);
}

// The label of a file line: control characters blanked, accents folded,
// trimmed, upper case.
QString libelle_converti(const QString& s)
{
    return maj(coupe_blancs(sans_accents_etendu(sans_controles(s), true)));
}

// The name of a file layout in the messages.
QString nom_format(format_fichier_plan format)
{
    switch (format) {
    case format_fichier_plan::quadratus:
        return QStringLiteral("QUADRATUS");
    case format_fichier_plan::eic:
        return QStringLiteral("EIC");
    case format_fichier_plan::dia:
        return QStringLiteral("DIA");
    case format_fichier_plan::pnc:
        return QStringLiteral("PNC SAGE");
    case format_fichier_plan::inforce:
        return QStringLiteral("INFORCE");
    }
    return QString();
}

// UTF-16 written without its byte-order mark: an even number of bytes, and
// the zero bytes of the text's Latin characters (digits, blanks, letters,
// line ends: their high byte) standing at the odd places (little-endian) or
// at the even places (big-endian) for at least half of the characters. The
// other places hold fewer zeros: only the characters whose code ends in 00
// (U+0100, U+0300, ...) put one there. A NUL character (both bytes zero) is
// found when the text is decoded.
std::optional<QStringConverter::Encoding> utf16_sans_marque(const QByteArray& octets)
{
    if (octets.size() < 2 || octets.size() % 2 != 0)
        return std::nullopt;
    qsizetype zeros_pairs = 0, zeros_impairs = 0;
    for (qsizetype i = 0; i < octets.size(); ++i) {
        if (octets.at(i) == '\0')
            ++(i % 2 == 0 ? zeros_pairs : zeros_impairs);
    }
    const qsizetype caracteres = octets.size() / 2;
    if (zeros_impairs * 2 >= caracteres && zeros_impairs > zeros_pairs)
        return QStringConverter::Utf16LE;
    if (zeros_pairs * 2 >= caracteres && zeros_pairs > zeros_impairs)
        return QStringConverter::Utf16BE;
    return std::nullopt;
}

QString plie(const QString& s)
{
    return sans_accents_etendu(s, true);
}

// A line a chart or a trial balance carries besides its accounts: a title,
// the column headings, a total, report or page line (one of their words),
// or an account line the layout leaves out (class 9, a code run into its
// label), which begins with a number of at least 3 digits.
bool ligne_d_accompagnement(const QString& ligne)
{
    const QString l = maj(plie(ligne));
    static const char* const mots[] = {"COMPTE", "LIBELL", "INTITUL", "DEBIT",    "CREDIT",  "SOLDE",
                                       "TOTAL",  "BALANCE", "PLAN",  "PAGE",     "CLASSE",  "REPORT",
                                       "EXERCICE", "PERIODE", "EDITION", "MOUVEMENT", "CUMUL"};
    for (const char* mot : mots) {
        if (l.contains(QLatin1String(mot)))
            return true;
    }
    int chiffres = 0;
    while (chiffres < l.size() && l.at(chiffres) >= u'0' && l.at(chiffres) <= u'9')
        ++chiffres;
    return chiffres >= 3;
}

// Lines of a text: CR LF, LF or CR end a line; a line end at the very end
// opens no further line.
QStringList coupe_lignes(const QString& texte)
{
    QStringList lignes;
    qsizetype debut = 0;
    const qsizetype n = texte.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = texte.at(i);
        if (c == u'\r' || c == u'\n') {
            lignes << texte.mid(debut, i - debut);
            if (c == u'\r' && i + 1 < n && texte.at(i + 1) == u'\n')
                ++i;
            debut = i + 1;
        }
    }
    if (debut < n)
        lignes << texte.mid(debut);
    return lignes;
}

// ---- Reading the chart and writing the changes --------------------------

// The chart as the run sees it and the changes the run decided, one per
// account touched (its final label), in the order the accounts were first
// touched. Writing the final state of each account gives the same chart as
// writing every change in turn.
class fusion_plan
{
public:
    bool charge(const QString& connexion, QString& erreur)
    {
        connexion_ = connexion;
        Query q;
        q.setConnectionName(connexion);
        q.setSql(QStringLiteral("select Compte, Libelle from Plan_comptable2014"));
        if (!q.open()) {
            erreur = q.lastError();
            return false;
        }
        Field compte = q.fieldByName(QStringLiteral("Compte"));
        Field libelle = q.fieldByName(QStringLiteral("Libelle"));
        for (q.first(); !q.eof(); q.next()) {
            const QString c = compte.asString();
            const QString l = libelle.asString();
            stocke_.insert(c, l);
            vue_.insert(c, l);
        }
        q.close();
        return true;
    }

    bool contient(const QString& compte) const { return vue_.contains(compte); }
    QString libelle_vu(const QString& compte) const { return vue_.value(compte); }
    // What later lines compare with (a batch paste keeps its copy as it was).
    void voit(const QString& compte, const QString& libelle) { vue_.insert(compte, libelle); }

    // A new account (a null label leaves the column NULL).
    void ajoute(const QString& compte, const QString& libelle) { change(compte, libelle, true); }
    // A new label for an account of the chart, or for one added by the run.
    void modifie(const QString& compte, const QString& libelle) { change(compte, libelle, false); }

    int changements() const { return int(ordre_.size()); }

    // Writes every change in one transaction: all or nothing.
    bool ecrit(QString& erreur) const
    {
        QList<BoundStatement> lot;
        QList<const changement*> nouveaux;
        for (const changement& c : ordre_) {
            if (c.nouveau) {
                nouveaux << &c;
            } else if (c.libelle != stocke_.value(c.compte)) {
                BoundStatement st;
                st.sql = QStringLiteral("update Plan_comptable2014 set Libelle = :libelle where Compte = :compte");
                st.params.insert(QStringLiteral("libelle"), valeur(c.libelle));
                st.params.insert(QStringLiteral("compte"), c.compte);
                lot << st;
            }
        }
        for (qsizetype debut = 0; debut < nouveaux.size(); debut += lignes_par_insertion) {
            BoundStatement st;
            st.sql = QStringLiteral("insert into Plan_comptable2014 (Compte, Libelle) values ");
            const qsizetype fin = qMin(nouveaux.size(), debut + lignes_par_insertion);
            for (qsizetype i = debut; i < fin; ++i) {
                const QString n = QString::number(i - debut);
                if (i > debut)
                    st.sql += QStringLiteral(", ");
                st.sql += QStringLiteral("(:c") + n + QStringLiteral(", :l") + n + QLatin1Char(')');
                st.params.insert(QStringLiteral("c") + n, nouveaux.at(i)->compte);
                st.params.insert(QStringLiteral("l") + n, valeur(nouveaux.at(i)->libelle));
            }
            lot << st;
        }
        if (lot.isEmpty())
            return true;
        return exec_statements(QSqlDatabase::database(connexion_, false), lot, &erreur);
    }

private:
    // A null label is written as NULL, an empty one as an empty text.
    static QVariant valeur(const QString& libelle)
    {
        return libelle.isNull() ? QVariant() : QVariant(libelle);
    }

    struct changement {
        QString compte;
        QString libelle;
        bool nouveau = false;
    };

    void change(const QString& compte, const QString& libelle, bool nouveau)
    {
        const auto it = index_.constFind(compte);
        if (it != index_.constEnd()) {
            ordre_[*it].libelle = libelle;  // a new account stays new
            return;
        }
        index_.insert(compte, int(ordre_.size()));
        ordre_.append({compte, libelle, nouveau});
    }

    QString connexion_;
    QHash<QString, QString> stocke_;  // the chart as read
    QHash<QString, QString> vue_;
    QList<changement> ordre_;
    QHash<QString, int> index_;
};

QString connexion_ou_dossier(const QString& connexion)
{
    return connexion.isEmpty() ? TDataModule1::UNconnection_dossier : connexion;
}

// ---- File layouts ---------------------------------------------------------

std::optional<compte_importe> resultat(const QString& compte, const QString& libelle)
{
    if (compte.isEmpty() || libelle.isEmpty())
        return std::nullopt;
    return compte_importe{compte, libelle};
}

std::optional<compte_importe> ligne_quadratus(const QString& l)
{
    if (caractere(l, 1) != u'C')
        return std::nullopt;
    QString code = coupe_blancs(maj(zone(l, 2, 9)));
    if (code.size() != 8)
        return std::nullopt;
    if (code.startsWith(QLatin1String("01")))
        code = QLatin1Char('C') + zone(code, 3, 8);
    else if (code.startsWith(QLatin1String("08")))
        code = QLatin1Char('F') + zone(code, 3, 8);
    return resultat(normalise_compte(code), libelle_converti(zone(l, 10, 39)));
}

std::optional<compte_importe> ligne_eic(const QString& l)
{
    const QChar c = caractere(l, 1);
    if (c < u'1' || c > u'8' || caractere(l, 19) != u' ' || caractere(l, 20) == u' ' || l.size() < 20)
        return std::nullopt;
    const QString code = normalise_compte(coupe_blancs(maj(zone(l, 1, 9))));
    return resultat(code, libelle_converti(zone(l, 20, 52)));
}

std::optional<compte_importe> ligne_dia(const QString& l)
{
    if (maj(zone(l, 14, 19)) == QLatin1String("LIBELL") || maj(l.left(6)) == QLatin1String("COMPTE"))
        return std::nullopt;
    const QString code = normalise_compte(coupe_blancs(maj(zone(l, 1, 12))));
    return resultat(code, libelle_converti(zone(l, 14, 45)));
}

// The auxiliary prefix a Sage collective account gives: C for customers,
// F for suppliers, none otherwise.
QString prefixe_collectif(const QString& l)
{
    const QString collectif = zone(l, 40, 79);
    if (collectif.contains(QLatin1String("411")))
        return QStringLiteral("C");
    if (collectif.contains(QLatin1String("401")))
        return QStringLiteral("F");
    return QString();
}

std::optional<compte_importe> ligne_pnc(const QString& ligne)
{
    const QString l = maj(ligne);
    QString code;
    if (l.startsWith(u'G') && caractere(l, 14) == u' ') {
        code = coupe_blancs(zone(l, 2, 14));
    } else if (l.startsWith(u'X')) {
        code = coupe_blancs(zone(l, 2, 14));
        if (!code.isEmpty())
            code = prefixe_collectif(l) + code;
    } else {
        code = coupe_blancs(zone(l, 1, 13));
        if (!code.isEmpty()) {
            const QString prefixe = prefixe_collectif(l);
            if (!prefixe.isEmpty())
                code = prefixe + code;
            else if (code.at(0) < u'1' || code.at(0) > u'8')
                code.clear();
        }
    }
    if (!code.isEmpty())
        code = normalise_compte(code);
    const QString libelle = caractere(l, 14) == u' ' ? zone(l, 15, 38) : zone(l, 14, 37);
    return resultat(code, libelle_converti(libelle));
}

// Field n of an INFORCE line: between the (n-1)th and the nth ";" (to the
// end of the line for the last field), double quotes removed, trimmed, cut
// to 26 characters, trimmed again, upper case.
QString champ_inforce(const QString& l, int n)
{
    qsizetype debut = 0;
    for (int i = 1; i < n; ++i) {
        const qsizetype p = l.indexOf(u';', debut);
        if (p < 0)
            return QString();
        debut = p + 1;
    }
    qsizetype fin = l.indexOf(u';', debut);
    if (fin < 0)
        fin = l.size();
    QString champ = l.mid(debut, fin - debut);
    champ.remove(u'"');
    return maj(coupe_blancs(coupe_blancs(champ).left(26)));
}

std::optional<compte_importe> ligne_inforce(const QString& ligne)
{
    const QString l = maj(ligne);
    QString a = coupe_blancs(champ_inforce(l, 10));
    const qsizetype barre = a.indexOf(u'/');
    if (barre < 0) {
        if (a.size() == 13) {
            if (a.startsWith(QLatin1String("40")))
                a = coupe_blancs(QLatin1Char('F') + zone(a, 9, 13));
            else if (a.startsWith(QLatin1String("41")))
                a = coupe_blancs(QLatin1Char('C') + zone(a, 9, 13));
        }
    } else if (a.startsWith(QLatin1String("40"))) {
        a = coupe_blancs(QLatin1Char('F') + a.mid(barre + 1));
    } else if (a.startsWith(QLatin1String("41"))) {
        a = coupe_blancs(QLatin1Char('C') + a.mid(barre + 1));
    }
    const QString compte = normalise_compte(a);
    if (compte.startsWith(u'9'))
        return std::nullopt;
    return resultat(compte, maj(champ_inforce(sans_controles(l), 11)));
}

// ---- Clipboard layouts ----------------------------------------------------

QStringList cellules(const QString& ligne)
{
    QStringList c = ligne.split(u'\t');
    if (c.size() > cellules_max)
        c.resize(cellules_max);
    return c;
}

// Cell n (from 1); a column no header cell named (0) reads as empty.
QString cellule(const QStringList& c, int n)
{
    return n >= 1 && n <= c.size() ? c.at(n - 1) : QString();
}

// The account and label columns a header line names; 0 when none does.
void colonnes_entete(const QString& entete, mode_collage mode, int& col_compte, int& col_libelle)
{
    col_compte = 0;
    col_libelle = 0;
    const QStringList c = cellules(entete);
    struct passe {
        const char* compte;
        const char* libelle;
    };
    const QList<passe> lot = {{"COMPTE", "LIBELL"}, {"NUMERO", "INTITUL"}, {"CODE", "NOM"}};
    const QList<passe> ligne = {{"COMPTE", "LIBELL"}, {nullptr, "INTITUL"}};
    for (const passe& p : mode == mode_collage::lot ? lot : ligne) {
        for (int i = 0; i < c.size(); ++i) {
            const QString cel = maj(c.at(i));
            if (col_compte == 0 && p.compte && cel.contains(QLatin1String(p.compte)))
                col_compte = i + 1;
            if (col_libelle == 0 && p.libelle && cel.contains(QLatin1String(p.libelle)))
                col_libelle = i + 1;
        }
    }
}

} // namespace

// ---- Public functions -----------------------------------------------------

bool lit_lignes_fichier_plan(const QString& chemin, QStringList& lignes, QString* erreur)
{
    lignes.clear();
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly)) {
        if (erreur)
            *erreur = QStringLiteral("Lecture impossible du fichier ") + chemin + QStringLiteral("\r") + f.errorString();
        return false;
    }
    const QByteArray octets = f.readAll();
    if (f.error() != QFileDevice::NoError) {
        if (erreur)
            *erreur = QStringLiteral("Lecture impossible du fichier ") + chemin + QStringLiteral("\r") + f.errorString();
        return false;
    }
    f.close();

    // Not text: NUL bytes outside UTF-16, or UTF-16 that does not decode.
    const QString pas_du_texte = QStringLiteral("Importation impossible.\rLe fichier ") + QFileInfo(chemin).fileName()
                                 + QStringLiteral(" n'est pas un fichier texte.");
    QString texte;
    std::optional<QStringConverter::Encoding> bom = QStringConverter::encodingForData(octets);
    if (bom && *bom == QStringConverter::Latin1)
        bom.reset();
    if (!bom)
        bom = utf16_sans_marque(octets);
    if (bom) {
        QStringDecoder d(*bom, QStringConverter::Flag::Stateless);  // skips a byte-order mark
        texte = d.decode(octets);
        if (d.hasError() || texte.contains(QChar(0))) {
            if (erreur)
                *erreur = pas_du_texte;
            return false;
        }
    } else if (octets.contains('\0')) {
        if (erreur)
            *erreur = pas_du_texte;
        return false;
    } else {
        bool ascii = true;
        for (const char c : octets) {
            if (static_cast<unsigned char>(c) >= 0x80) {
                ascii = false;
                break;
            }
        }
        if (!ascii) {
            // A file saved in UTF-8 without its mark: Windows-1252 text with
            // accents almost never forms valid UTF-8.
            QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
            const QString essai = utf8.decode(octets);
            if (!utf8.hasError())
                texte = essai;
            else
                texte = depuis_cp1252(octets);
        } else {
            texte = QString::fromLatin1(octets);
        }
    }
    if (texte.startsWith(QChar(0xFEFF)))
        texte.remove(0, 1);
    lignes = coupe_lignes(texte);
    return true;
}

std::optional<compte_importe> lit_ligne_plan(format_fichier_plan format, const QString& ligne)
{
    const QString l = coupe_blancs(ligne);
    switch (format) {
    case format_fichier_plan::quadratus:
        return ligne_quadratus(l);
    case format_fichier_plan::eic:
        return ligne_eic(l);
    case format_fichier_plan::dia:
        return ligne_dia(l);
    case format_fichier_plan::pnc:
        return ligne_pnc(l);
    case format_fichier_plan::inforce:
        return ligne_inforce(l);
    }
    return std::nullopt;
}

bilan_import_plan importe_lignes_plan(const QString& connexion, format_fichier_plan format, const QStringList& lignes,
                                      const suivi_import_plan& suivi, const QString& nom_fichier)
{
    bilan_import_plan bilan;
    bilan.lignes = int(lignes.size());
    fusion_plan plan;
    if (!plan.charge(connexion_ou_dossier(connexion), bilan.erreur))
        return bilan;
    const QString sur = QStringLiteral(" sur ") + QString::number(lignes.size());
    int reconnus = 0;       // lines the layout takes as an account line
    int non_blanches = 0;   // lines holding anything but blanks
    int ligne_etrangere = 0;  // the first line whose account no chart could hold (from 1)
    int accompagnement = 0; // titles, headings, totals, accounts the layout leaves out
    for (int i = 0; i < lignes.size(); ++i) {
        if (suivi)
            suivi({i, int(lignes.size()), QString(), QString::number(i) + sur});
        if (!coupe_blancs(sans_controles(lignes.at(i))).isEmpty())
            ++non_blanches;
        const std::optional<compte_importe> lu = lit_ligne_plan(format, lignes.at(i));
        if (!lu) {
            if (ligne_d_accompagnement(lignes.at(i)))
                ++accompagnement;
            continue;
        }
        ++reconnus;
        if (!compte_de_plan(lu->compte)) {
            if (ligne_etrangere == 0)
                ligne_etrangere = i + 1;
            continue;
        }
        if (contient_controle(lu->compte)) {
            ++bilan.controles;
            continue;
        }
        if (lu->compte.size() > largeur_compte) {
            ++bilan.trop_longs;
            continue;
        }
        if (plan.contient(lu->compte)) {
            if (lu->libelle != plie(plan.libelle_vu(lu->compte))) {
                plan.modifie(lu->compte, lu->libelle);
                plan.voit(lu->compte, lu->libelle);
                ++bilan.modifies;
            }
        } else {
            plan.ajoute(lu->compte, lu->libelle);
            plan.voit(lu->compte, lu->libelle);
            ++bilan.nouveaux;
        }
    }
    // A file that is not one of the layout was not understood: nothing is
    // written, nothing is reported as imported. That is a file of which no
    // line is an account line, one whose lines are mostly something else,
    // or one carrying an account that no chart could hold (the bytes of a
    // binary file read as text).
    const QString fichier = nom_fichier.isEmpty() ? QStringLiteral("Ce fichier")
                                                  : QStringLiteral("Le fichier ") + nom_fichier;
    const QString pas_du_format = QStringLiteral("Importation impossible.\r") + fichier
                                  + QStringLiteral(" n'est pas au format ") + nom_format(format) + QStringLiteral(" :\r");
    if (reconnus == 0) {
        bilan.erreur = QStringLiteral("Importation impossible.\rAucun compte reconnu")
                       + (nom_fichier.isEmpty() ? QString() : QStringLiteral(" dans ") + nom_fichier)
                       + QStringLiteral(" au format ") + nom_format(format) + QLatin1Char('.');
    } else if (ligne_etrangere > 0) {
        bilan.erreur = pas_du_format + QStringLiteral("le compte de la ligne ") + QString::number(ligne_etrangere)
                       + QStringLiteral(" contient des caractères qu'aucun plan comptable n'utilise.");
    } else if ((reconnus + accompagnement) * 2 < non_blanches) {
        bilan.erreur = pas_du_format + QString::number(non_blanches - reconnus - accompagnement)
                       + QStringLiteral(" ligne(s) sur ")
                       + QString::number(non_blanches) + QStringLiteral(" ne sont pas des lignes de compte.");
    }
    if (!bilan.erreur.isEmpty()) {
        bilan.nouveaux = 0;
        bilan.modifies = 0;
        bilan.controles = 0;
        bilan.trop_longs = 0;
        return bilan;
    }
    if (!plan.ecrit(bilan.erreur)) {
        bilan.nouveaux = 0;
        bilan.modifies = 0;
    }
    return bilan;
}

bilan_import_plan importe_fichier_plan(const QString& connexion, format_fichier_plan format, const QString& chemin,
                                       const suivi_import_plan& suivi)
{
    bilan_import_plan bilan;
    if (chemin.isEmpty() || !QFile::exists(chemin)) {
        bilan.abandon = true;
        return bilan;
    }
    QStringList lignes;
    if (!lit_lignes_fichier_plan(chemin, lignes, &bilan.erreur))
        return bilan;
    if (lignes.isEmpty()) {
        bilan.erreur = QStringLiteral("Fichier vide");
        return bilan;
    }
    return importe_lignes_plan(connexion, format, lignes, suivi, QFileInfo(chemin).fileName());
}

bilan_import_plan importe_collage_plan(const QString& connexion, format_collage format, mode_collage mode,
                                       const QString& texte, const suivi_import_plan& suivi)
{
    bilan_import_plan bilan;
    if (texte.isEmpty()) {
        bilan.erreur = QStringLiteral("Presse papier vide");
        return bilan;
    }
    if (texte.contains(QChar(0))) {
        bilan.erreur = QStringLiteral("Importation impossible.\rLe presse papier ne contient pas de texte.");
        return bilan;
    }
    fusion_plan plan;
    if (!plan.charge(connexion_ou_dossier(connexion), bilan.erreur))
        return bilan;
    const QStringList lignes = coupe_lignes(texte);
    bilan.lignes = int(lignes.size());
    const bool lot = mode == mode_collage::lot;

    int col_compte = 1;
    int col_libelle = 3;
    int debut = 0;
    if (format == format_collage::coller) {
        colonnes_entete(lignes.value(0), mode, col_compte, col_libelle);
        debut = 1;
    }
    const QString sur = QStringLiteral(" compte(s) traités sur ") + QString::number(lignes.size());
    int reconnus = 0;

    for (int i = debut; i < lignes.size(); ++i) {
        const QStringList c = cellules(lignes.at(i));
        // Control characters of a label become blanks; an account holding
        // one is not imported.
        const QString cel_libelle = sans_controles(cellule(c, col_libelle));
        const QString cel_compte = coupe_blancs(cellule(c, col_compte));
        const bool a_des_lettres = !garde_lettres(coupe_blancs(cel_libelle)).isEmpty();
        const bool controle = contient_controle(cel_compte);
        if (!cel_compte.isEmpty()
            && (controle || cel_compte.size() > largeur_compte || !normalise_compte(maj(cel_compte)).isEmpty()))
            ++reconnus;
        QString compte;
        if (lot && !a_des_lettres)
            ++bilan.sans_libelle;
        if (!cel_compte.isEmpty() && (a_des_lettres || !lot)) {
            const QString saisi = maj(cel_compte);
            if (controle) {
                ++bilan.controles;
            } else if (saisi.size() > largeur_compte) {
                ++bilan.trop_longs;
            } else {
                compte = normalise_compte(saisi);
            }
        }
        if (!compte.isEmpty()) {
            if (lot) {
                const QString ecrit = coupe_blancs(plie(cel_libelle).left(largeur_libelle));
                if (plan.contient(compte)) {
                    if (plie(cel_libelle) != plie(plan.libelle_vu(compte))) {
                        ++bilan.modifies;
                        plan.modifie(compte, ecrit);
                    }
                } else {
                    // The copy holds the new account with an empty label.
                    plan.voit(compte, QString());
                    ++bilan.nouveaux;
                    plan.ajoute(compte, ecrit);
                }
            } else {
                // No label is required: an empty cell, or one without
                // letters, is the account's label as it stands. Without a
                // label column a new row's label stays NULL.
                const bool colonne_libelle = col_libelle > 0;
                QString ecrit;
                if (colonne_libelle)
                    ecrit = plie(cel_libelle).left(largeur_libelle);
                if (colonne_libelle && ecrit.isNull())
                    ecrit = QStringLiteral("");
                if (plan.contient(compte)) {
                    if (colonne_libelle && plie(cel_libelle) != plie(plan.libelle_vu(compte))) {
                        ++bilan.modifies;
                        plan.modifie(compte, ecrit);
                        plan.voit(compte, ecrit);
                    }
                } else {
                    ++bilan.nouveaux;
                    plan.ajoute(compte, ecrit);
                    plan.voit(compte, ecrit);
                }
            }
        }

        if (!suivi)
            continue;
        bool continuer = true;
        if (lot) {
            if (i % rythme_lot == 0) {
                const QString numero = QString::number(i + 1) + sur;
                const QString ligne2 = format == format_collage::coller
                                           ? (compte.isEmpty() ? maj(cel_compte) : compte) + QStringLiteral("  ") + numero
                                           : numero;
                continuer = suivi({i, int(lignes.size()), ligne2,
                                   QString::number(bilan.nouveaux) + QStringLiteral(" nouveau compte(s) ")});
            }
        } else {
            continuer = suivi({i, int(lignes.size()), QString::number(i + 1) + sur, QString()});
        }
        if (!continuer) {
            bilan.annule = true;
            break;
        }
    }

    if (bilan.annule && lot)
        return bilan;  // nothing is written
    // A paste of which no line carries an account was not understood.
    if (reconnus == 0 && !bilan.annule) {
        bilan.erreur = QStringLiteral("Importation impossible.\rAucun compte reconnu dans le presse papier.");
        return bilan;
    }
    if (!plan.ecrit(bilan.erreur)) {
        bilan.nouveaux = 0;
        bilan.modifies = 0;
    }
    return bilan;
}

namespace {

// The summary's line of the accounts refused for a control character.
QString ligne_controles(const bilan_import_plan& bilan)
{
    if (bilan.controles == 0)
        return QString();
    return QStringLiteral("\r") + QString::number(bilan.controles)
           + QStringLiteral(" cpte(s) non importé(s) (caractère de contrôle dans le compte)");
}

} // namespace

QString message_bilan_fichier(const QString& nom_fichier, const bilan_import_plan& bilan)
{
    QString m = QStringLiteral("Importation plan comptable depuis ") + nom_fichier + QStringLiteral("\r")
                + QString::number(bilan.nouveaux) + QStringLiteral(" cpte(s) importé(s) ") + QStringLiteral("\r")
                + QString::number(bilan.modifies) + QStringLiteral(" cpte(s) modifié(s)");
    if (bilan.trop_longs > 0)
        m += QStringLiteral("\r") + QString::number(bilan.trop_longs)
             + QStringLiteral(" cpte(s) non importé(s) (longueur cpte >20 charactères)");
    return m + ligne_controles(bilan);
}

QString message_bilan_collage(format_collage format, mode_collage mode, const bilan_import_plan& bilan)
{
    QString m = QStringLiteral("Importation plan comptable depuis le presse papier\r") + QString::number(bilan.nouveaux)
                + QStringLiteral(" cpte(s) importé(s) ") + QStringLiteral("\r") + QString::number(bilan.modifies)
                + QStringLiteral(" cpte(s) modifié(s)");
    if (bilan.trop_longs > 0)
        m += QStringLiteral("\r") + QString::number(bilan.trop_longs)
             + QStringLiteral(" cpte(s) non importé(s) (longueur cpte >20 charactères)");
    m += ligne_controles(bilan);
    if (format == format_collage::coller && mode == mode_collage::lot && bilan.sans_libelle > 0)
        m += QStringLiteral("\r") + QString::number(bilan.sans_libelle)
             + QStringLiteral(" cpte(s) non importé(s), pas de libellé");
    return m;
}

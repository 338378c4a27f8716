/*
 * Supplies the pieces that writers combine into records: layout lookups by index, values drawn
 * from an entry row, texts fitted to a field, dates and numbers as digits, and progress calls. The
 * layout table, the index_export values and the switch in nom_fichier_export share one numbering
 * and must change together. The fixed export time is the only state kept between calls, and one
 * mutex covers its reading, setting and release. The text helpers hold to one output character per
 * input character, on which fixed-width fields depend.
 */
#include "format_export.h"

#include "Utools_texte.h"

#include <QFileInfo>

#include <array>
#include <mutex>
#include <optional>

namespace {

// Found by position: entry i must describe the layout whose index_export value is i, so a new
// layout goes at the end or shifts the enum too. The size is also the upper bound that
// nombre_formats_export gives for index checks.
const std::array<format_export, 13> formats = {{
    {"Ecritures format CIEL SAGE* ASCII", "Fichier format ECR CIEL |*.TXT", "TXT", true},
    {"Ecritures format ASCII délimiteur point virgule ;", "Fichier format ASCII POINT VIRGULE |*.TXT", "TXT", true},
    {"Ecritures format QUADRATUS * ASCII", "Fichier format QUADRA ASCII |*.TXT", "TXT", true},
    {"Export format EIC *ASCII", "Fichier format EIC ASCII |*.TXT", "TXT", true},
    {"Export format SAGE * PNM", "Fichier format SAGE PNM |*.PNM", "PNM", true},
    {"Export format INFORCE *", "Fichier format INFORCE |*.INF", "INF", true},
    {"Export format Cogilog*", "Fichier format COGILOG |*.TXT", "TXT", true},
    {"Export format Cegid*", "", "", true},
    {"Export format SAGE* PNM avec 401 et 411", "", "", true},
    {"Export simili fec", "", "", true},
    {"Export simili FEC SAGE 50* (6chars)", "", "", true},
    {"Export simili FEC SAGE 50* (8chars)", "", "", true},
    {"Export simili FEC SAGE 50* (10chars)", "", "", true},
}};

std::mutex verrou_heure;
std::optional<QDateTime> heure_fixee;

// The Windows-1252 characters above U+00FF.
bool special_cp1252(char16_t u)
{
    // These are Unicode code points, not file bytes: the euro sign is tested as 0x20AC although
    // Windows-1252 stores it as 0x80.
    switch (u) {
    case 0x20AC: case 0x201A: case 0x0192: case 0x201E: case 0x2026: case 0x2020: case 0x2021:
    case 0x02C6: case 0x2030: case 0x0160: case 0x2039: case 0x0152: case 0x017D: case 0x2018:
    case 0x2019: case 0x201C: case 0x201D: case 0x2022: case 0x2013: case 0x2014: case 0x02DC:
    case 0x2122: case 0x0161: case 0x203A: case 0x0153: case 0x017E: case 0x0178:
        return true;
    default:
        return false;
    }
}

}  // namespace

int nombre_formats_export()
{
    return int(formats.size());
}

const format_export& format_export_index(int index)
{
    // at() throws std::out_of_range on a bad index, and a negative one becomes a huge size_t that
    // throws as well. Callers with an unchecked index test it first, as titre_export does.
    return formats.at(size_t(index));
}

QDateTime heure_export()
{
    std::lock_guard<std::mutex> g(verrou_heure);
    // The value is copied out while the lock is held, so a concurrent release cannot take it away
    // during the read.
    return heure_fixee ? *heure_fixee : QDateTime::currentDateTime();
}

void fixe_heure_export(const QDateTime& heure)
{
    std::lock_guard<std::mutex> g(verrou_heure);
    heure_fixee = heure;
}

void libere_heure_export()
{
    std::lock_guard<std::mutex> g(verrou_heure);
    heure_fixee.reset();
}

QString chiffres_date_heure(const QDateTime& heure)
{
    const QDate d = heure.date();
    const QTime t = heure.time();
    // 5 March 2024 at 14:30:07 gives 05032024143007. The day comes first, so sub-folders named
    // this way do not sort by time.
    return QString::asprintf("%02d%02d%04d%02d%02d%02d", d.day(), d.month(), d.year(), t.hour(), t.minute(),
                             t.second());
}

QString nom_base_export(const QString& date_debut, const QString& date_fin)
{
    return QStringLiteral("Ecritures comptables ")
           + texte_nom_fichier(QStringLiteral(" du ") + date_debut + QStringLiteral(" au ") + date_fin);
}

QString nom_fichier_export(int index, const QString& dossier_export, const QString& nom_base,
                           const QDateTime& heure, const societe_compta& societe)
{
    const QString& F = dossier_export;
    const QString& S = nom_base;
    switch (index) {
    case export_index_ciel: return F + S + QStringLiteral(" CIEL ASCII.txt");
    case export_index_point_virgule: return F + S + QStringLiteral(" ECR ASCII delimiteur point virgule.txt");
    case export_index_quadra: return F + chiffres_date_heure(heure) + u'/' + S + QStringLiteral(" QUADRA ASCII.txt");
    case export_index_eic: return F + S + QStringLiteral(" EIC ASCII.txt");
    case export_index_sage_pnm: return F + S + QStringLiteral(" SAGE PNM.pnm");
    // The dossier code is the company's data: it names one file of the
    // export folder, never a path elsewhere.
    case export_index_inforce: return F + nom_fichier_sur(code_dossier(societe)) + QStringLiteral("t01.inf");
    case export_index_cogilog: return F + S + QStringLiteral(" COGILOG ASCII.txt");
    case export_index_cegid: return F + chiffres_date_heure(heure) + u'/' + S + QStringLiteral(" CEGID.TRA");
    case export_index_sage_pnm_401_411: return F + S + QStringLiteral(" SAGE PNM.pnm");
    case export_index_simili_fec: return F + S + QStringLiteral(" SIMILI FEC PROVISOIRE.txt");
    case export_index_simili_fec_6:
        return F + S + QStringLiteral(" SIMILI FEC PROVISOIRE FORMAT SAGE 50 6chars.txt");
    case export_index_simili_fec_8:
        return F + S + QStringLiteral(" SIMILI FEC PROVISOIRE FORMAT SAGE 50 8chars.txt");
    case export_index_simili_fec_10:
        return F + S + QStringLiteral(" SIMILI FEC PROVISOIRE FORMAT SAGE 50 10chars.txt");
    default: return QString();
    }
}

QString titre_export(int index, const QString& fichier)
{
    // An index outside the table leaves the layout name empty instead of letting
    // format_export_index throw.
    const QString libelle = index >= 0 && index < nombre_formats_export()
                                ? QString::fromUtf8(format_export_index(index).libelle)
                                : QString();
    return QStringLiteral("Export ") + libelle + QStringLiteral(" : ") + u'"' + QFileInfo(fichier).fileName() + u'"';
}

valeurs_ligne valeurs_de_ligne(const ligne_ecriture& l)
{
    valeurs_ligne r;
    // A debit of 100 and a credit of 250 give v = -150, sense C, amount 150 and a net credit of
    // 150. A row that balances to zero has sense D and both nets at 0.
    r.v = l.DEBIT - l.CREDIT;
    r.sens = r.v >= 0 ? u'D' : u'C';
    r.montant = valeur_absolue(r.v);
    if (r.v > 0) {
        r.debit_net = r.v;
    } else {
        r.credit_net = l.CREDIT - l.DEBIT;
    }
    return r;
}

QString refus_montants(const table_ecritures& table, const QString& format, int chiffres)
{
    if (chiffres >= 18)
        return QString();  // wider than any amount in cents
    centimes maxi = 1;
    for (int i = 0; i < chiffres; ++i)
        maxi *= 10;
    // Four digits give 10000 - 1 = 9999 cents, so 99.99 is the largest amount accepted.
    maxi -= 1;
    for (const ligne_ecriture& l : table) {
        // The test bears on the net amount without its sign, not on the debit and credit apart.
        // The first row that is too large ends the search and is the one named.
        const valeurs_ligne v = valeurs_de_ligne(l);
        if (v.montant <= maxi)
            continue;
        return QStringLiteral("Export ") + format + QStringLiteral(" impossible : montant trop grand pour le format")
               + u'\r' + QStringLiteral("Pièce ") + l.REF_PIECE.trimmed() + QStringLiteral(" (N° import ")
               + QString::number(l.NUM_IMPORT) + QStringLiteral(" page ") + QString::number(l.NUM_PAGE)
               + QStringLiteral(") : ") + texte_point(v.montant) + u'\r' + QStringLiteral("Le format ") + format
               + QStringLiteral(" accepte ") + texte_point(maxi) + QStringLiteral(" au plus.");
    }
    return QString();
}

compte_decompose decompose_compte(const QString& compte)
{
    compte_decompose r;
    // The letter prefixes are one character and the numeric ones three, hence mid(1) and mid(3):
    // "CDUPONT" and "411DUPONT" both give client DUPONT. A bare "411" is still a client, with an
    // empty auxiliary code. The tests are case-sensitive, and an account that matches none stays
    // general.
    if (compte.startsWith(u'C')) {
        r.genre = genre_compte::client;
        r.auxiliaire = compte.mid(1);
    } else if (compte.startsWith(u'F')) {
        r.genre = genre_compte::fournisseur;
        r.auxiliaire = compte.mid(1);
    } else if (compte.startsWith(QLatin1String("411"))) {
        r.genre = genre_compte::client;
        r.auxiliaire = compte.mid(3);
    } else if (compte.startsWith(QLatin1String("401"))) {
        r.genre = genre_compte::fournisseur;
        r.auxiliaire = compte.mid(3);
    }
    return r;
}

QString texte_export(const QString& s, QChar separateur)
{
    QString r;
    r.reserve(s.size());
    for (qsizetype i = 0; i < s.size(); ++i) {
        const char16_t u = s.at(i).unicode();
        // Tested before the characters that are kept, because a separator such as ";" is itself
        // plain ASCII and would otherwise pass. The range 7F to 9F holds DEL and the C1 controls.
        if (u < 0x20 || (u >= 0x7F && u <= 0x9F) || (!separateur.isNull() && u == separateur.unicode())) {
            r.append(u' ');
        } else if (u < 0x80 || (u >= 0xA0 && u <= 0xFF) || special_cp1252(u)) {
            r.append(QChar(u));
        } else {
            // One "?" for the whole character, a surrogate pair included.
            if (QChar::isHighSurrogate(u) && i + 1 < s.size() && QChar::isLowSurrogate(s.at(i + 1).unicode()))
                ++i;
            r.append(u'?');
        }
    }
    return r;
}

QString texte_export_rogne(const QString& s, QChar separateur)
{
    // Trimming comes after the conversion, so a tab or separator at either end, already turned
    // into a blank, goes too.
    return coupe_blancs(texte_export(s, separateur));
}

QString reference_piece_12(const QString& ref)
{
    if (ref.size() <= 12)
        return ref;
    // The size is at least 13 here, so the start is 2 or more. The last 11 characters are the
    // 6-digit number and the 5-digit page; if one of them is not a digit, the reference has
    // another form and is simply cut to 12.
    const qsizetype debut_numero = ref.size() - 11;
    for (qsizetype i = debut_numero; i < ref.size(); ++i)
        if (ref.at(i) < u'0' || ref.at(i) > u'9')
            return ref.left(12);
    QString r = ref;
    r.remove(debut_numero, 1);
    return r.left(12);
}

QString date_jj_mm_aaaa(const QDate& d)
{
    if (!d.isValid())
        return QString();
    return QString::asprintf("%02d/%02d/%04d", d.day(), d.month(), d.year());
}

QString date_aaaammjj_export(const QDate& d)
{
    if (!d.isValid())
        return QString();
    return QString::asprintf("%04d%02d%02d", d.year(), d.month(), d.day());
}

QString date_jjmmaa(const QDate& d)
{
    if (!d.isValid())
        return QString();
    // The remainder keeps the last two digits of the year, padded: 2005 gives 05.
    return QString::asprintf("%02d%02d%02d", d.day(), d.month(), d.year() % 100);
}

QString date_jjmmaaaa(const QDate& d)
{
    if (!d.isValid())
        return QString();
    return QString::asprintf("%02d%02d%04d", d.day(), d.month(), d.year());
}

QString zeros_largeur(qint64 valeur, int n)
{
    // The sign is added after the padding, which leaves it one place: -42 on 6 characters becomes
    // 00042, then -00042. Padding the signed text would put the zeros before the minus.
    QString t = QString::number(valeur < 0 ? -valeur : valeur).rightJustified(valeur < 0 ? n - 1 : n, u'0');
    if (valeur < 0)
        t.prepend(u'-');
    return t.left(n);
}

QString dossier_du_fichier(const QString& fichier)
{
    QString d = QFileInfo(fichier).absolutePath();
    // A root folder already ends with "/", so the slash is added only when absent and a file name
    // can be appended directly.
    if (!d.endsWith(u'/'))
        d += u'/';
    return d;
}

passe_export::passe_export(const contexte_export& ctx, const char* titre, int total, const QString& fichier)
    : suivi_(ctx.suivi)
{
    // An empty `fichier` stands for the export file itself; a pass over another file, such as the
    // chart, gives its own path. The follower is only borrowed and must outlive this object.
    if (suivi_)
        suivi_->passe(QString::fromUtf8(titre), QFileInfo(fichier.isEmpty() ? ctx.fichier : fichier).fileName(),
                      total);
}

void passe_export::avance()
{
    // The counter goes up before the call, so the first row told is 1. Without a follower the call
    // does nothing, and writers need no test of their own.
    if (suivi_)
        suivi_->ligne(++i_);
}

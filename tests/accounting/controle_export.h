// A structural check of export files as the other accounting programs read
// them, written from the record layouts alone (it shares no code with the
// writers): the bytes of each file (Windows-1252, CR LF, no control byte),
// the length or the field count of every record, its fixed texts, dates and
// amounts, the balance of every piece, the accounts of the entries against
// the account records or the chart file, and the page files the records
// name (there, a PDF, with its document's page count).
//
// A folder of layouts holds one sub-folder per layout, named by its index
// in the export dialog's list on two digits ("00" to "12"), with the file
// under its default name (the QUADRATUS and Cegid files in a sub-folder
// named by the export time's 14 digits).
#pragma once

#include <QByteArray>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>

#include <poppler-qt6.h>

#include <functional>
#include <memory>
#include <optional>

namespace controle_export {

// What the check knows of the exported table, each optional.
struct attentes {
    // -1 means not known and turns the count check off; 0 is a real expected count.
    int lignes = -1;         // entry rows of the table
    int comptes_plan = -1;   // accounts of the dossier's chart (SAGE chart file)
    // A null date or time likewise turns its comparison off, though the form of the field or
    // folder name is still checked.
    QDate jour_export;       // the FEC-like ValidDate
    QDateTime heure_export;  // names the sub-folder of QUADRATUS and Cegid
    // Page count of the PDF file of each name; a name not listed needs at
    // least one page.
    QHash<QString, int> pages_pdf;
};

// One report is passed by reference through the checks, so faults and counters add up over the
// layouts. The counters show how much was really read when there is no fault.
struct rapport {
    QStringList fautes;
    // Counts the files that could be opened, empty ones included.
    int fichiers = 0;
    // Entry rows, plus the accounts of the SAGE chart file; headers and the second record of a
    // pair are left out.
    int enregistrements = 0;
    int pieces = 0;
    // Distinct page files named within each export file, counted even when the file turns out to
    // be absent.
    int pdf = 0;

    void faute(const QString& ou, const QString& quoi)
    {
        // Faults past the 500th are dropped without a sign, so a list of 500 means at least that
        // many.
        if (fautes.size() < 500)
            fautes << ou + QStringLiteral(": ") + quoi;
    }
};

namespace detail {

using octets = QByteArray;

// Records are numbered from 1 in the messages, so callers pass their index plus one.
inline QString ou(const QString& fichier, int numero)
{
    return QFileInfo(fichier).fileName() + u':' + QString::number(numero);
}

// True for an empty text as well. As mid() past the end gives an empty text, a record's length
// must be checked before its blank columns.
inline bool blancs(const octets& t)
{
    for (char c : t)
        if (c != ' ')
            return false;
    return true;
}

// False for an empty text, a sign or a blank, which makes it stricter than toInt.
inline bool chiffres(const octets& t)
{
    if (t.isEmpty())
        return false;
    for (char c : t)
        if (c < '0' || c > '9')
            return false;
    return true;
}

// Dates in the layouts' forms; a two-digit year is of this century.
inline bool date_valide(const octets& t, const char* forme)
{
    const QString f = QString::fromLatin1(forme);
    // The length is compared first, so the fixed positions read below exist.
    if (t.size() != f.size())
        return false;
    int j = 0, m = 0, a = 0;
    // Digits are checked before the conversion because toInt would also take a sign, as in "+3".
    auto nombre = [&t](qsizetype de, qsizetype n, int& v) {
        const octets p = t.mid(de, n);
        if (!chiffres(p))
            return false;
        v = p.toInt();
        return true;
    };
    if (f == QLatin1String("yyyymmdd")) {
        if (!nombre(0, 4, a) || !nombre(4, 2, m) || !nombre(6, 2, j))
            return false;
    } else if (f == QLatin1String("ddmmyyyy")) {
        if (!nombre(0, 2, j) || !nombre(2, 2, m) || !nombre(4, 4, a))
            return false;
    } else if (f == QLatin1String("ddmmyy")) {
        // "150324" gives day 15, month 3 and year 24, which becomes 2024.
        if (!nombre(0, 2, j) || !nombre(2, 2, m) || !nombre(4, 2, a))
            return false;
        a += 2000;
    } else if (f == QLatin1String("dd/mm/yyyy")) {
        if (t.at(2) != '/' || t.at(5) != '/' || !nombre(0, 2, j) || !nombre(3, 2, m) || !nombre(6, 4, a))
            return false;
    } else {
        // A form not listed above makes every date invalid, so a mistyped form shows up as faults.
        return false;
    }
    // QDate refuses days missing from the calendar, such as 31 April or 29 February 2023.
    return QDate(a, m, j).isValid();
}

// "-12.50" (point) or "12,50" (comma), two decimals, no blank, in cents.
inline std::optional<qint64> montant(const octets& t, char marque)
{
    // The pattern asks for a digit before the mark and two after it, so ".50", "12.5" and "+12.50"
    // are refused.
    static const QRegularExpression point(QStringLiteral("^-?[0-9]+\\.[0-9]{2}$"));
    static const QRegularExpression virgule(QStringLiteral("^-?[0-9]+,[0-9]{2}$"));
    const QString s = QString::fromLatin1(t);
    if (!(marque == '.' ? point : virgule).match(s).hasMatch())
        return std::nullopt;
    QString c = s;
    // The mark stands third from the end: "-12.50" loses its character 3 and becomes "-1250",
    // which is -1250 cents.
    c.remove(c.size() - 3, 1);
    bool ok = false;
    const qint64 v = c.toLongLong(&ok);
    // Digits that overflow 64 bits give no value rather than a wrong one.
    return ok ? std::optional<qint64>(v) : std::nullopt;
}

// An amount right-aligned with blanks in its field.
inline std::optional<qint64> montant_aligne(const octets& champ, char marque)
{
    // A blank at the end means that the amount isn't aligned to the right; an empty field has no
    // amount either.
    if (champ.isEmpty() || champ.endsWith(' '))
        return std::nullopt;
    // In a field of 13, "12.50" takes five characters and the eight before it must be blanks. That
    // part is tested again because trimmed() drops other white space too.
    const octets t = champ.trimmed();
    if (t.isEmpty() || !blancs(champ.left(champ.size() - t.size())))
        return std::nullopt;
    return montant(t, marque);
}

// The records of a file, each without its CR LF, after the checks every
// layout shares; empty (with a fault) when the file cannot be read.
inline QList<octets> enregistrements(const QString& fichier, bool tabulation, rapport& r)
{
    QFile f(fichier);
    if (!f.open(QIODevice::ReadOnly)) {
        r.faute(fichier, QStringLiteral("fichier absent ou illisible"));
        return {};
    }
    const octets tout = f.readAll();
    // Counted before the test for an empty file, which is thus both counted and reported.
    ++r.fichiers;
    if (tout.isEmpty()) {
        r.faute(fichier, QStringLiteral("fichier vide"));
        return {};
    }
    // Reported without stopping, so the records can still be examined.
    if (!tout.endsWith("\r\n"))
        r.faute(fichier, QStringLiteral("le dernier enregistrement ne finit pas par CR LF"));
    // "A\r\nB\r\n" splits into "A\r", "B\r" and an empty piece, which is dropped. Without a final
    // LF the last piece is a real record and stays.
    QList<octets> recs = tout.split('\n');
    if (recs.last().isEmpty())
        recs.removeLast();
    for (int i = 0; i < recs.size(); ++i) {
        // The reference matters: chop() below works on the list itself, and the layouts' lengths
        // are counted without the CR.
        octets& e = recs[i];
        if (!e.endsWith('\r'))
            r.faute(ou(fichier, i + 1), QStringLiteral("LF sans CR"));
        else
            e.chop(1);
        for (char c : std::as_const(e)) {
            // Where char is signed, a byte such as 0xE9 is negative and would pass for a control
            // byte in the comparison below.
            const unsigned char u = static_cast<unsigned char>(c);
            // Tabs are let through for the layouts that use them as separator; elsewhere they are
            // control bytes.
            if (c == '\t' && tabulation)
                continue;
            if (u < 0x20 || u == 0x7F) {
                r.faute(ou(fichier, i + 1), QStringLiteral("octet de contrôle 0x%1").arg(u, 2, 16, QLatin1Char('0')));
                // Leaving at the first bad byte gives at most one such fault per record.
                break;
            }
            // These five values have no character in Windows-1252.
            if (u == 0x81 || u == 0x8D || u == 0x8F || u == 0x90 || u == 0x9D) {
                r.faute(ou(fichier, i + 1), QStringLiteral("octet 0x%1 hors Windows-1252").arg(u, 2, 16));
                break;
            }
        }
    }
    return recs;
}

// Debit minus credit of each piece, all zero at the end.
struct soldes {
    // The map is ordered by piece, so the faults come out in that order.
    QMap<QString, qint64> m;
    // A new piece starts at zero: 12000 - 10000 - 2000 brings it back there.
    void ajoute(const QString& piece, qint64 v) { m[piece] += v; }
    void verifie(const QString& fichier, rapport& r) const
    {
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            if (it.value() != 0)
                r.faute(fichier, QStringLiteral("pièce %1 non soldée (%2 centimes)").arg(it.key()).arg(it.value()));
        // Pieces are counted whether balanced or not, per file, so the same piece in two layouts
        // counts twice.
        r.pieces += int(m.size());
    }
};

// A piece counter that starts at 1 and goes up by one at most.
struct compteur {
    int precedent = 0;
    bool suit(int j)
    {
        const bool ok = j == precedent || j == precedent + 1;
        // The number read is kept even when it is refused, so a jump is reported once: in 1, 2, 4,
        // 4, 5 only the first 4 fails. A step back is refused as well.
        precedent = j;
        return ok;
    }
};

// The caller gives the number of rows because records and rows differ: a header or a paired record
// is not a row.
inline void nombre_lignes(const QString& fichier, int trouvees, const attentes& a, rapport& r)
{
    r.enregistrements += trouvees;
    if (a.lignes >= 0 && trouvees != a.lignes)
        r.faute(fichier, QStringLiteral("%1 lignes d'écriture au lieu de %2").arg(trouvees).arg(a.lignes));
}

// A page file a record names: there under that exact name, a PDF with its
// document's pages.
inline void fichier_pdf(const QString& chemin, const attentes& a, QSet<QString>& vus, rapport& r)
{
    // Several entries can name the same page, so its file is opened once per set `vus`, and its
    // faults are reported once.
    if (vus.contains(chemin))
        return;
    vus.insert(chemin);
    ++r.pdf;
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly)) {
        r.faute(chemin, QStringLiteral("fichier PDF nommé par l'enregistrement absent"));
        return;
    }
    // The signature is read first, so a file of another kind gets its own message before Poppler
    // tries to load it.
    if (!f.read(5).startsWith("%PDF-")) {
        r.faute(chemin, QStringLiteral("n'est pas un PDF"));
        return;
    }
    f.close();
    std::unique_ptr<Poppler::Document> doc = Poppler::Document::load(chemin);
    // load() gives a null pointer on failure, which must be tested before the other calls; a
    // locked document is one that needs a password.
    if (!doc || doc->isLocked() || doc->numPages() < 1) {
        r.faute(chemin, QStringLiteral("PDF illisible ou sans page"));
        return;
    }
    const QString nom = QFileInfo(chemin).fileName();
    // The expected count is looked up by file name without the folder, so files of one name in
    // different folders share it.
    const auto attendu = a.pages_pdf.constFind(nom);
    if (attendu != a.pages_pdf.constEnd() && doc->numPages() != *attendu)
        r.faute(chemin, QStringLiteral("%1 page(s) au lieu de %2").arg(doc->numPages()).arg(*attendu));
}

// Empty fields are kept: "a;;b" gives three. Nothing is quoted, so a separator inside a text adds
// a field and fails the caller's count.
inline QList<octets> champs(const octets& e, char separateur)
{
    return e.split(separateur);
}

// ---- CIEL: 142 characters -------------------------------------------------
inline void ciel(const QString& fichier, const attentes& a, rapport& r)
{
    const QList<octets> recs = enregistrements(fichier, false, r);
    soldes s;
    compteur j;
    for (int i = 0; i < recs.size(); ++i) {
        const octets& e = recs.at(i);
        const QString o = ou(fichier, i + 1);
        // The fixed positions below need the full length, so a record of another length is
        // skipped. It still counts in the number of rows.
        if (e.size() != 142) {
            r.faute(o, QStringLiteral("longueur %1 au lieu de 142").arg(e.size()));
            continue;
        }
        // The number is aligned to the right: in "   12" two digits remain and the three
        // characters before them must be blank. The counter is asked only for a readable number,
        // so a bad one doesn't move it.
        const octets num = e.mid(0, 5);
        if (!chiffres(num.trimmed()) || !blancs(num.left(5 - num.trimmed().size())))
            r.faute(o, QStringLiteral("numéro de pièce"));
        else if (!j.suit(num.trimmed().toInt()))
            r.faute(o, QStringLiteral("numéro de pièce hors suite"));
        if (!date_valide(e.mid(7, 8), "yyyymmdd"))
            r.faute(o, QStringLiteral("date"));
        if (!blancs(e.mid(15, 8)) || !blancs(e.mid(85, 18)))
            r.faute(o, QStringLiteral("colonnes blanches"));
        if (e.mid(137, 5) != "O2003")
            r.faute(o, QStringLiteral("fin O2003"));
        const auto m = montant_aligne(e.mid(71, 13), '.');
        const char sens = e.at(84);
        // The side letter carries the sign, so a negative amount is a fault. `m` is tested before
        // it is read.
        if (!m || *m < 0 || (sens != 'D' && sens != 'C'))
            r.faute(o, QStringLiteral("montant ou sens"));
        else
            s.ajoute(QString::fromLatin1(num.trimmed()), sens == 'D' ? *m : -*m);
    }
    nombre_lignes(fichier, int(recs.size()), a, r);
    s.verifie(fichier, r);
}

// ---- semicolon: 16 fields -------------------------------------------------
inline void point_virgule(const QString& fichier, const attentes& a, rapport& r)
{
    const QList<octets> recs = enregistrements(fichier, false, r);
    soldes s;
    compteur j;
    for (int i = 0; i < recs.size(); ++i) {
        const QString o = ou(fichier, i + 1);
        const QList<octets> f = champs(recs.at(i), ';');
        // The count comes first because the tests below reach field 15; a line that fails is left
        // out of the balances.
        if (f.size() != 16) {
            r.faute(o, QStringLiteral("%1 champs au lieu de 16").arg(f.size()));
            continue;
        }
        // An unreadable number ends the test before suit(), leaving the counter where it was.
        if (!chiffres(f.at(0)) || !j.suit(f.at(0).toInt()))
            r.faute(o, QStringLiteral("numéro de pièce"));
        if (f.at(1).isEmpty() || f.at(1).size() > 4 || f.at(2).isEmpty() || f.at(3).size() != 8)
            r.faute(o, QStringLiteral("journal ou comptes"));
        if (!date_valide(f.at(5), "dd/mm/yyyy"))
            r.faute(o, QStringLiteral("date"));
        if (!f.at(10).isEmpty() || f.at(12) != "E" || !f.at(13).isEmpty() || !f.at(14).isEmpty() || !f.at(15).isEmpty())
            r.faute(o, QStringLiteral("champs fixes"));
        const auto d = montant(f.at(8), '.');
        const auto c = montant(f.at(9), '.');
        // At most one side may be other than zero; two zeros are accepted. Debit 120.00 adds 12000
        // to the piece, credit 120.00 takes it off.
        if (!d || !c || *d < 0 || *c < 0 || (*d != 0 && *c != 0))
            r.faute(o, QStringLiteral("débit et crédit"));
        else
            s.ajoute(QString::fromLatin1(f.at(0)), *d - *c);
    }
    nombre_lignes(fichier, int(recs.size()), a, r);
    s.verifie(fichier, r);
}

// ---- QUADRATUS: "C" records of 219, then "M" records of 193 -------------
inline void quadra(const QString& fichier, const attentes& a, rapport& r)
{
    const QList<octets> recs = enregistrements(fichier, false, r);
    // The page files are looked for beside the export file.
    const QString dossier = QFileInfo(fichier).absolutePath() + u'/';
    if (recs.size() % 2 != 0)
        r.faute(fichier, QStringLiteral("nombre impair d'enregistrements"));
    // The C records fill the first half and the M records the second, so record i goes with record
    // n + i: of four, 0 with 2 and 1 with 3. An odd count, already reported, leaves the last one
    // out.
    const int n = int(recs.size() / 2);
    soldes s;
    QSet<QString> vus;
    for (int i = 0; i < n; ++i) {
        const octets& c = recs.at(i);
        const octets& m = recs.at(n + i);
        const QString oc = ou(fichier, i + 1);
        const QString om = ou(fichier, n + i + 1);
        // The length is tested before at(0), which needs a character to read.
        if (c.size() != 219 || c.at(0) != 'C') {
            r.faute(oc, QStringLiteral("enregistrement C de longueur %1").arg(c.size()));
            continue;
        }
        if (m.size() != 193 || m.at(0) != 'M') {
            r.faute(om, QStringLiteral("enregistrement M de longueur %1").arg(m.size()));
            continue;
        }
        const octets genre = c.mid(217, 2);
        const octets collectif = c.mid(98, 8);
        if (c.mid(46, 52) != "+000000000000+000000000000+000000000000+000000000000" || !blancs(c.mid(106, 111)))
            r.faute(oc, QStringLiteral("colonnes fixes"));
        // The kind, the collective account and the start of the account must agree: GN has no
        // collective account, CN has 41100000 with an account in 01, FN has 40100000 with one in
        // 08.
        if (!((genre == "GN" && blancs(collectif)) || (genre == "CN" && collectif == "41100000" && c.mid(1, 2) == "01")
              || (genre == "FN" && collectif == "40100000" && c.mid(1, 2) == "08")))
            r.faute(oc, QStringLiteral("genre, collectif et compte"));
        if (blancs(c.mid(1, 8)))
            r.faute(oc, QStringLiteral("compte vide"));
        if (m.mid(1, 8) != c.mid(1, 8))
            r.faute(om, QStringLiteral("compte différent de son enregistrement C"));
        if (m.mid(11, 3) != "000" || m.at(42) != '+' || !blancs(m.mid(55, 52)) || m.mid(107, 3) != "EUR"
            || !blancs(m.mid(113, 3)) || !blancs(m.mid(146, 35)) || m.mid(189, 4) != ".PDF")
            r.faute(om, QStringLiteral("colonnes fixes"));
        if (!date_valide(m.mid(14, 6), "ddmmyy"))
            r.faute(om, QStringLiteral("date"));
        const char sens = m.at(41);
        // Without a side or plain digits the line can give no balance and no page name, so it is
        // left here.
        if ((sens != 'D' && sens != 'C') || !chiffres(m.mid(43, 12)) || !chiffres(m.mid(181, 8))) {
            r.faute(om, QStringLiteral("sens, montant ou page"));
            continue;
        }
        // The amount has no decimal mark: "000000012000" is 12000 cents, or 120.00.
        const qint64 v = m.mid(43, 12).toLongLong();
        // The eight digits of the page serve as the piece, so each page must balance by itself.
        s.ajoute(QString::fromLatin1(m.mid(181, 8)), sens == 'D' ? v : -v);
        // Twelve characters from the same place take those digits and the ".PDF" after them, which
        // together are the file name.
        fichier_pdf(dossier + QString::fromLatin1(m.mid(181, 12)), a, vus, r);
    }
    nombre_lignes(fichier, n, a, r);
    s.verifie(fichier, r);
}

// ---- EIC: 151 characters --------------------------------------------------
inline void eic(const QString& fichier, const attentes& a, rapport& r)
{
    const QList<octets> recs = enregistrements(fichier, false, r);
    soldes s;
    for (int i = 0; i < recs.size(); ++i) {
        const octets& e = recs.at(i);
        const QString o = ou(fichier, i + 1);
        // This must hold before the positions below are read, as at() does not accept one past the
        // end.
        if (e.size() != 151) {
            r.faute(o, QStringLiteral("longueur %1 au lieu de 151").arg(e.size()));
            continue;
        }
        if (!date_valide(e.mid(0, 10), "dd/mm/yyyy"))
            r.faute(o, QStringLiteral("date"));
        // These columns count from 1, hence the minus one. Columns 120 and 136 are the blanks
        // before the debit and the credit.
        for (int col : {11, 66, 71, 84, 120, 136})
            if (e.at(col - 1) != ' ')
                r.faute(o, QStringLiteral("colonne %1 non blanche").arg(col));
        const octets d = e.mid(120, 15);
        const octets c = e.mid(136, 15);
        // A blank side counts as zero here, but the test below refuses a written zero: "0,00" is a
        // fault where blanks are not. Both sides blank pass.
        const auto vd = blancs(d) ? std::optional<qint64>(0) : montant_aligne(d, ',');
        const auto vc = blancs(c) ? std::optional<qint64>(0) : montant_aligne(c, ',');
        if (!vd || !vc || *vd < 0 || *vc < 0 || (*vd != 0 && *vc != 0) || (!blancs(d) && *vd == 0)
            || (!blancs(c) && *vc == 0))
            r.faute(o, QStringLiteral("débit et crédit"));
        else
            s.ajoute(QString::fromLatin1(e.mid(71, 12).trimmed()), *vd - *vc);
    }
    nombre_lignes(fichier, int(recs.size()), a, r);
    s.verifie(fichier, r);
}

// ---- SAGE PNM (199) and its chart file PNC (192) -------------------------
inline void sage(const QString& fichier, const attentes& a, rapport& r)
{
    const QList<octets> recs = enregistrements(fichier, false, r);
    // The fault is already in the report; leaving here also skips the chart file.
    if (recs.isEmpty())
        return;
    if (!recs.first().isEmpty())
        r.faute(ou(fichier, 1), QStringLiteral("la première ligne n'est pas vide"));
    soldes s;
    int lignes = 0;
    int classes_6_7 = 0, analytiques = 0;
    QSet<QString> comptes;  // accounts the entries use, as the chart file writes them
    // Starts after the empty first line, so the messages count that line as number 1.
    for (int i = 1; i < recs.size(); ++i) {
        const octets& e = recs.at(i);
        const QString o = ou(fichier, i + 1);
        if (e.size() != 199) {
            r.faute(o, QStringLiteral("longueur %1 au lieu de 199").arg(e.size()));
            continue;
        }
        if (!date_valide(e.mid(3, 6), "ddmmyy") || e.mid(9, 2) != "TR")
            r.faute(o, QStringLiteral("date ou TR"));
        if (!blancs(e.mid(76, 7)) || e.at(104) != 'N' || !blancs(e.mid(105, 33)) || e.mid(138, 3) != "EUR"
            || !blancs(e.mid(141, 58)))
            r.faute(o, QStringLiteral("colonnes fixes"));
        const octets general = e.mid(11, 13);
        const octets aux = e.mid(24, 14).trimmed();
        // The first letter tells the lines apart: A for an analytic line, X for a client or
        // supplier, blank for a general account alone.
        if (aux.startsWith('A')) {
            // An analytic line repeats the line before it on a class 6 or 7 account.
            const octets& p = recs.at(i - 1);
            // The two lines must be the same outside characters 24 to 37, which are blank on the
            // first. At i == 1 the line before is the empty one, so there is nothing to repeat.
            if (i == 1 || p.size() != 199 || p.left(24) != e.left(24) || p.mid(38) != e.mid(38)
                || !blancs(p.mid(24, 14)) || !(general.startsWith('6') || general.startsWith('7')))
                r.faute(o, QStringLiteral("ligne analytique sans sa ligne d'écriture"));
            ++analytiques;
            // An analytic line is neither a row nor part of the balance, since its amount has been
            // added with the line it repeats.
            continue;
        }
        ++lignes;
        if (general.startsWith('6') || general.startsWith('7'))
            ++classes_6_7;
        if (blancs(general))
            r.faute(o, QStringLiteral("compte général vide"));
        if (!aux.isEmpty()) {
            if (!aux.startsWith('X') || !(general.startsWith("41") || general.startsWith("40")))
                r.faute(o, QStringLiteral("compte auxiliaire sans X ou sans collectif"));
            // The code is kept with its X, as the chart file has it.
            comptes.insert(QString::fromLatin1(aux));
        } else {
            // Eight characters are kept behind a G: "6060000000" becomes "G60600000", the form
            // compared with the chart file.
            comptes.insert(u'G' + QString::fromLatin1(general.left(8)).trimmed());
        }
        const auto m = montant_aligne(e.mid(84, 20), '.');
        const char sens = e.at(83);
        if (!m || *m < 0 || (sens != 'D' && sens != 'C'))
            r.faute(o, QStringLiteral("montant ou sens"));
        else
            s.ajoute(QString::fromLatin1(e.mid(38, 13).trimmed()), sens == 'D' ? *m : -*m);
    }
    // Analytic lines are all there or not there at all. Layouts 4 and 8 share this check, so both
    // cases pass.
    if (analytiques != 0 && analytiques != classes_6_7)
        r.faute(fichier, QStringLiteral("%1 lignes analytiques pour %2 lignes de classe 6 ou 7")
                             .arg(analytiques)
                             .arg(classes_6_7));
    nombre_lignes(fichier, lignes, a, r);
    s.verifie(fichier, r);

    // Only the extension is replaced: "X SAGE PNM.pnm" leads to "X SAGE PNM.PNC". The capitals
    // matter where file names are case-sensitive.
    const QString pnc = fichier.chopped(3) + QStringLiteral("PNC");
    const QList<octets> plan = enregistrements(pnc, false, r);
    if (plan.isEmpty())
        return;
    if (!plan.first().isEmpty())
        r.faute(ou(pnc, 1), QStringLiteral("la première ligne n'est pas vide"));
    // The empty first line is not an account, hence the minus one.
    if (a.comptes_plan >= 0 && plan.size() - 1 != a.comptes_plan)
        r.faute(pnc, QStringLiteral("%1 comptes au lieu de %2").arg(plan.size() - 1).arg(a.comptes_plan));
    QSet<QString> connus;
    for (int i = 1; i < plan.size(); ++i) {
        const octets& e = plan.at(i);
        const QString o = ou(pnc, i + 1);
        if (e.size() != 192) {
            r.faute(o, QStringLiteral("longueur %1 au lieu de 192").arg(e.size()));
            continue;
        }
        const char type = e.at(45);
        const octets collectif = e.mid(48, 8);
        // The type letter, the first letter of the account and the collective account must agree:
        // G with none, C with X and 41, F with X and 40.
        const bool ok = (type == 'G' && e.at(0) == 'G' && blancs(collectif))
                        || (type == 'C' && e.at(0) == 'X' && collectif.startsWith("41") && !collectif.contains(' '))
                        || (type == 'F' && e.at(0) == 'X' && collectif.startsWith("40") && !collectif.contains(' '));
        if (!ok || !blancs(e.mid(46, 2)) || !blancs(e.mid(56)))
            r.faute(o, QStringLiteral("type, compte ou collectif"));
        // A record with a fault of content is still known here, so the entries that use it don't
        // add a second fault.
        connus.insert(QString::fromLatin1(e.mid(0, 14).trimmed()));
    }
    r.enregistrements += int(plan.size()) - 1;
    // Goes one way: an account of the chart that no entry uses is no fault, and a missing one is
    // reported once however many entries use it.
    for (const QString& c : std::as_const(comptes))
        if (!connus.contains(c))
            r.faute(pnc, QStringLiteral("compte %1 des écritures absent du plan").arg(c));
}

// ---- INFORCE: 18 fields ---------------------------------------------------
inline void inforce(const QString& fichier, const attentes& a, rapport& r)
{
    const QList<octets> recs = enregistrements(fichier, false, r);
    // Zero is written "0" without decimals, and other amounts may have a minus, unlike in most
    // layouts here.
    static const QRegularExpression point14(QStringLiteral("^(0|-?[0-9]+\\.[0-9]{2})$"));
    soldes s;
    int piece = 0;
    int lignes_piece = 0;
    octets annonce;
    // Closes the piece under way by comparing its lines with the number announced. That number has
    // one digit, so only the start is compared: 3 lines fit "3" and 12 lines fit "1". Before the
    // first piece there is nothing to close.
    auto ferme = [&](const QString& o) {
        if (piece > 0 && !QString::number(lignes_piece).startsWith(QString::fromLatin1(annonce)))
            r.faute(o, QStringLiteral("la pièce %1 a %2 lignes, annoncées %3").arg(piece).arg(lignes_piece)
                           .arg(QString::fromLatin1(annonce)));
    };
    for (int i = 0; i < recs.size(); ++i) {
        const QString o = ou(fichier, i + 1);
        const QList<octets> f = champs(recs.at(i), ';');
        if (f.size() != 18) {
            r.faute(o, QStringLiteral("%1 champs au lieu de 18").arg(f.size()));
            continue;
        }
        if (f.at(0).size() != 5 || f.at(1).size() != 2 || f.at(3).size() != 29 || f.at(9).isEmpty()
            || f.at(9).size() > 25)
            r.faute(o, QStringLiteral("largeurs"));
        if (!date_valide(f.at(2), "ddmmyy"))
            r.faute(o, QStringLiteral("date"));
        if (f.at(4) != "0" || f.at(6) != "0" || f.at(17) != "EUR")
            r.faute(o, QStringLiteral("champs fixes"));
        for (int k = 11; k <= 16; ++k)
            if (f.at(k) != "0")
                r.faute(o, QStringLiteral("champ %1").arg(k + 1));
        if (f.at(5).size() != 1 || !chiffres(f.at(5)))
            r.faute(o, QStringLiteral("nombre de lignes"));
        // A count other than 0 marks the first line of a piece. The piece before must be closed
        // first, while its count and its announced digit are still there.
        if (f.at(5) != "0") {
            ferme(o);
            ++piece;
            lignes_piece = 0;
            annonce = f.at(5);
        } else if (piece == 0) {
            r.faute(o, QStringLiteral("ligne hors pièce"));
        }
        // Counted before the amounts are read, so a line with bad amounts still belongs to its
        // piece.
        ++lignes_piece;
        const QString d = QString::fromLatin1(f.at(7));
        const QString c = QString::fromLatin1(f.at(8));
        if (!point14.match(d).hasMatch() || !point14.match(c).hasMatch()) {
            r.faute(o, QStringLiteral("montants"));
            continue;
        }
        // The bare "0" is taken apart because montant() wants two decimals and would give no
        // value.
        const qint64 vd = d == QLatin1String("0") ? 0 : *montant(f.at(7), '.');
        const qint64 vc = c == QLatin1String("0") ? 0 : *montant(f.at(8), '.');
        // The piece is known by its rank in the file, the counter kept above.
        s.ajoute(QString::number(piece), vd - vc);
    }
    // No line follows the last piece to close it, so it is closed here, under the file's name.
    ferme(fichier);
    nombre_lignes(fichier, int(recs.size()), a, r);
    s.verifie(fichier, r);
}

// ---- Cogilog: 13 fields, tab-separated ------------------------------------
inline void cogilog(const QString& fichier, const attentes& a, rapport& r)
{
    // true lets the tabs through, as they separate the fields here.
    const QList<octets> recs = enregistrements(fichier, true, r);
    soldes s;
    for (int i = 0; i < recs.size(); ++i) {
        const QString o = ou(fichier, i + 1);
        const QList<octets> f = champs(recs.at(i), '\t');
        if (f.size() != 13) {
            r.faute(o, QStringLiteral("%1 champs au lieu de 13").arg(f.size()));
            continue;
        }
        if (f.at(0).isEmpty() || f.at(0).size() > 4 || f.at(2).isEmpty() || f.at(3).isEmpty())
            r.faute(o, QStringLiteral("journal, pièce ou compte"));
        if (!date_valide(f.at(1), "dd/mm/yyyy"))
            r.faute(o, QStringLiteral("date"));
        // Field 4 may stay empty on any account, but when filled it needs an account starting with
        // 6 or 7.
        if (!f.at(4).isEmpty() && !(f.at(3).startsWith('6') || f.at(3).startsWith('7')))
            r.faute(o, QStringLiteral("centre analytique hors classe 6 ou 7"));
        if (!f.at(6).isEmpty() || !f.at(9).isEmpty() || !f.at(11).isEmpty() || !f.at(12).isEmpty())
            r.faute(o, QStringLiteral("champs vides"));
        const auto d = montant(f.at(7), '.');
        const auto c = montant(f.at(8), '.');
        if (!d || !c || *d < 0 || *c < 0 || (*d != 0 && *c != 0))
            r.faute(o, QStringLiteral("débit et crédit"));
        else
            s.ajoute(QString::fromLatin1(f.at(2)), *d - *c);
    }
    nombre_lignes(fichier, int(recs.size()), a, r);
    s.verifie(fichier, r);
}

// ---- Cegid TRA ------------------------------------------------------------
inline octets queue_cegid()
{
    // Holds characters 175 to 1318 of an entry line, which is columns 176 to 1319 counted from 1.
    octets q(1319 - 175, ' ');
    // Column 176 is offset 0, so column 216 goes to offset 40. As many characters are replaced as
    // are put in, which keeps the length.
    auto met = [&q](int colonne, const char* t) { q.replace(colonne - 176, int(qstrlen(t)), t); };
    met(216, "001");
    met(258, "0101190001011900");
    met(294, "01011900");
    met(324, "0");
    met(447, "010119000101190001011900");
    met(998, "0101190001011900");
    met(1021, "RI");
    met(1237, "0");
    return q;
}

// Reads the file in one pass with a single index: the exercise record, the journals, the accounts,
// then the entries in pairs. Each loop stops at the first record that isn't its own, so a
// misplaced one ends up among the entries and fails there. The journals and accounts must come
// first because the entries are checked against them.
inline void cegid(const QString& fichier, const attentes& a, rapport& r)
{
    const QList<octets> recs = enregistrements(fichier, false, r);
    if (recs.isEmpty())
        return;
    const QString dossier = QFileInfo(fichier).absolutePath() + u'/';
    const octets& x = recs.first();
    if (x.size() != 66 || !x.startsWith("***EXO001") || !chiffres(x.mid(9, 3)) || !date_valide(x.mid(12, 8), "ddmmyyyy")
        || !date_valide(x.mid(20, 8), "ddmmyyyy") || x.mid(28, 6) != "OUVOUV" || x.mid(34, 14) != "Exercice au : "
        || !date_valide(x.mid(48, 10), "dd/mm/yyyy"))
        r.faute(ou(fichier, 1), QStringLiteral("enregistrement d'exercice"));
    int i = 1;
    QSet<QString> journaux;
    for (; i < recs.size() && recs.at(i).startsWith("***JAL"); ++i) {
        const octets& e = recs.at(i);
        const bool achat = e.mid(44, 3) == "ACH";
        if (e.size() != 495 || !(achat || e.mid(44, 3) == "VTE") || e.mid(9, 35).trimmed() != (achat ? "ACHAT" : "VENTE")
            || e.mid(50, 3) != "SIM" || !blancs(e.mid(53, 20)) || e.mid(73, 3) != "BOR" || !blancs(e.mid(76, 400))
            || e.mid(476) != (achat ? "Achats           --" : "Vente            --"))
            r.faute(ou(fichier, i + 1), QStringLiteral("enregistrement de journal"));
        journaux.insert(QString::fromLatin1(e.mid(6, 3).trimmed()));
    }
    // The index started at 1, so after two journals it is 3.
    if (i > 3)
        r.faute(fichier, QStringLiteral("plus de deux journaux"));
    static const QSet<octets> natures = {"CHA-------", "BQE-------", "CAI-------", "IMO-------", "PRO-------",
                                         "DIV-------"};
    QSet<octets> cles;
    QSet<QString> generaux, tiers;
    for (; i < recs.size() && (recs.at(i).startsWith("***CGN") || recs.at(i).startsWith("***CAE")); ++i) {
        const octets& e = recs.at(i);
        const QString o = ou(fichier, i + 1);
        const bool general = e.startsWith("***CGN");
        const octets nature = e.mid(58);
        // A general record is 58 characters plus a nature of 10, so 68; a client or supplier has
        // 21 after the same start, so 79.
        bool ok = e.size() == (general ? 68 : 79) && blancs(e.mid(14, 9)) && !blancs(e.mid(6, 8));
        if (general)
            ok = ok && natures.contains(nature);
        else
            ok = ok && (nature.startsWith("CLIX41") || nature.startsWith("FOUX40")) && chiffres(nature.mid(4, 6))
                 && blancs(nature.mid(10));
        if (!ok)
            r.faute(o, QStringLiteral("enregistrement de compte"));
        // A general account is known by the 6 characters of the entry lines,
        // a client or supplier by its whole code.
        const octets cle = e.mid(6, general ? 6 : 8) + nature;
        if (cles.contains(cle))
            r.faute(o, QStringLiteral("compte écrit deux fois"));
        cles.insert(cle);
        (general ? generaux : tiers).insert(QString::fromLatin1(e.mid(6, 8).trimmed()));
    }
    const octets queue = queue_cegid();
    soldes s;
    QSet<QString> vus;
    int lignes = 0;
    for (; i < recs.size(); i += 2) {
        const octets& e = recs.at(i);
        const QString o = ou(fichier, i + 1);
        if (i + 1 >= recs.size()) {
            r.faute(o, QStringLiteral("ligne d'écriture sans sa ligne PDF"));
            break;
        }
        const octets& p = recs.at(i + 1);
        // Counted before the lengths are tested, so a bad pair still counts as one row.
        ++lignes;
        if (e.size() != 1319 || p.size() != 338) {
            r.faute(o, QStringLiteral("longueurs %1 et %2 au lieu de 1319 et 338").arg(e.size()).arg(p.size()));
            continue;
        }
        // The fixed text at 159 has 16 characters and ends at 175, just where the tail built by
        // queue_cegid() begins.
        if (!date_valide(e.mid(3, 8), "ddmmyyyy") || e.mid(11, 2) != "OD" || !blancs(e.mid(19, 11))
            || e.mid(121, 8) != "01011900" || e.at(150) != 'N' || !blancs(e.mid(151, 8))
            || e.mid(159, 16) != "EUR1,00000   E--" || e.mid(175) != queue)
            r.faute(o, QStringLiteral("colonnes fixes"));
        // A file without journal records is not reported again on each entry.
        if (!journaux.isEmpty() && !journaux.contains(QString::fromLatin1(e.mid(0, 3).trimmed())))
            r.faute(o, QStringLiteral("journal sans enregistrement de journal"));
        const bool est_tiers = e.at(30) == 'X';
        const QString aux = QString::fromLatin1(e.mid(31, 17).trimmed());
        // A client or supplier line needs a code that has its account record; a general line needs
        // the same 18 characters blank.
        if (est_tiers ? aux.isEmpty() || !tiers.contains(aux) : !blancs(e.mid(30, 18)))
            r.faute(o, QStringLiteral("compte auxiliaire sans enregistrement de compte"));
        if (!est_tiers) {
            bool trouve = false;
            const QString g = QString::fromLatin1(e.mid(13, 6).trimmed());
            // The entry has six characters of the account and the record up to eight, so only the
            // start is compared: "606000" finds "60600000".
            for (const QString& c : std::as_const(generaux))
                trouve = trouve || c.left(6) == g;
            if (!trouve)
                r.faute(o, QStringLiteral("compte général sans enregistrement de compte"));
        }
        const auto m = montant_aligne(e.mid(130, 20), '.');
        const char sens = e.at(129);
        // The piece has two uses: the balances are kept by it, and the page file of the second
        // line must be named after it.
        const QString piece = QString::fromLatin1(e.mid(48, 35).trimmed());
        if (!m || *m < 0 || (sens != 'D' && sens != 'C'))
            r.faute(o, QStringLiteral("montant ou sens"));
        else
            s.ajoute(piece, sens == 'D' ? *m : -*m);

        const QString op = ou(fichier, i + 2);
        // The second line repeats the auxiliary code with G in the place of X, or G and 17 blanks
        // for a general account.
        const octets attendu_aux = est_tiers ? "G" + e.mid(31, 17) : octets("G") + octets(17, ' ');
        const octets nom = p.mid(83, 38).trimmed();
        // The name must be ".\" followed by the piece and ".PDF". Case is ignored in this
        // comparison, but the file is then opened under the name as written.
        if (p.left(30) != e.left(30) || p.mid(30, 18) != attendu_aux || p.mid(48, 35) != e.mid(48, 35)
            || !blancs(p.mid(121)) || !nom.startsWith(".\\")
            || nom.mid(2).toUpper() != (piece + QStringLiteral(".PDF")).toLatin1().toUpper())
            r.faute(op, QStringLiteral("ligne PDF"));
        else
            fichier_pdf(dossier + QString::fromLatin1(nom.mid(2)), a, vus, r);
    }
    nombre_lignes(fichier, lignes, a, r);
    s.verifie(fichier, r);
}

// ---- FEC-like: a header of 22 names, then 22 tab-separated fields --------
inline void simili_fec(const QString& fichier, int variante, const attentes& a, rapport& r)
{
    static const octets entete =
        "JournalCode\tJournalLib\tEcritureNum\tEcritureDate\tCompteNum\tCompteLib\tCompAuxNum\tCompAuxLib\tPieceRef\t"
        "PieceDate\tEcritureLib\tDebit\tCredit\tEcritureLet\tDateLet\tValidDate\tMontantdevise\tIdevise\tDateRglt\t"
        "ModeRglt\tNatOp\tIdClient";
    // No minus is allowed, so the amounts read below cannot be negative.
    static const QRegularExpression virgule(QStringLiteral("^[0-9]+,[0-9]{2}$"));
    static const QRegularExpression numero(QStringLiteral("^ *[0-9]+$"));
    const QList<octets> recs = enregistrements(fichier, true, r);
    if (recs.isEmpty())
        return;
    if (recs.first() != entete)
        r.faute(ou(fichier, 1), QStringLiteral("en-tête"));
    // Variant 0 has no fixed width, and 0 turns the width tests off; 1, 2 and 3 ask for 6, 8 and
    // 10 characters.
    const int largeur = variante == 1 ? 6 : variante == 2 ? 8 : variante == 3 ? 10 : 0;
    soldes s;
    compteur j;
    for (int i = 1; i < recs.size(); ++i) {
        const QString o = ou(fichier, i + 1);
        const octets& e = recs.at(i);
        // 21 tabs make 22 fields, so the indexes 0 to 21 used below exist.
        if (e.count('\t') != 21) {
            r.faute(o, QStringLiteral("%1 tabulations au lieu de 21").arg(e.count('\t')));
            continue;
        }
        const QList<octets> f = champs(e, '\t');
        if (f.at(0).isEmpty() || f.at(1) != "Banque")
            r.faute(o, QStringLiteral("journal"));
        const QString num = QString::fromLatin1(f.at(2));
        // The number takes five characters with blanks before it, as "    7". The counter moves
        // only when the form is right.
        if (f.at(2).size() != 5 || !numero.match(num).hasMatch() || !j.suit(num.trimmed().toInt()))
            r.faute(o, QStringLiteral("EcritureNum"));
        // Indexes count from 0 and the messages from 1: field 3 is reported as 4.
        for (int k : {3, 9, 15, 18})
            if (!date_valide(f.at(k), "yyyymmdd"))
                r.faute(o, QStringLiteral("date du champ %1").arg(k + 1));
        if (f.at(9) != f.at(3) || f.at(18) != f.at(3))
            r.faute(o, QStringLiteral("PieceDate ou DateRglt différente d'EcritureDate"));
        if (a.jour_export.isValid() && f.at(15) != a.jour_export.toString(QStringLiteral("yyyyMMdd")).toLatin1())
            r.faute(o, QStringLiteral("ValidDate n'est pas le jour de l'export"));
        const octets& compte = f.at(4);
        if (compte.isEmpty() || (largeur > 0 && compte.size() != largeur))
            r.faute(o, QStringLiteral("CompteNum de %1 caractères").arg(compte.size()));
        if (f.at(5).isEmpty() || f.at(8).isEmpty() || f.at(10).isEmpty())
            r.faute(o, QStringLiteral("CompteLib, PieceRef ou EcritureLib vide"));
        // The auxiliary account and its name are both filled or both empty, and the variants with
        // a fixed width must leave them empty.
        if (f.at(6).isEmpty() != f.at(7).isEmpty() || (largeur > 0 && !f.at(6).isEmpty()))
            r.faute(o, QStringLiteral("compte auxiliaire"));
        // An auxiliary account goes with a collective account of ten digits starting with 41 or
        // 40.
        if (!f.at(6).isEmpty()
            && !(compte.size() == 10 && chiffres(compte) && (compte.startsWith("41") || compte.startsWith("40"))))
            r.faute(o, QStringLiteral("compte auxiliaire sans collectif"));
        for (int k : {13, 14, 16, 17, 19, 20, 21})
            if (!f.at(k).isEmpty())
                r.faute(o, QStringLiteral("champ %1 non vide").arg(k + 1));
        const QString d = QString::fromLatin1(f.at(11));
        const QString c = QString::fromLatin1(f.at(12));
        if (!virgule.match(d).hasMatch() || !virgule.match(c).hasMatch()) {
            r.faute(o, QStringLiteral("Debit ou Credit"));
            continue;
        }
        const qint64 vd = *montant(f.at(11), ',');
        const qint64 vc = *montant(f.at(12), ',');
        if (vd != 0 && vc != 0)
            r.faute(o, QStringLiteral("Debit et Credit ensemble"));
        s.ajoute(num.trimmed(), vd - vc);
    }
    // The header of names is not a row.
    nombre_lignes(fichier, int(recs.size()) - 1, a, r);
    s.verifie(fichier, r);
}

// The one file of a folder whose name ends with `fin`.
inline QString seul_fichier(const QString& dossier, const QString& fin, rapport& r)
{
    QStringList trouves;
    for (const QFileInfo& f : QDir(dossier).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name))
        if (f.fileName().endsWith(fin))
            trouves << f.absoluteFilePath();
    // With none or several, an empty path is returned after the fault, and the caller then skips
    // the layout's check.
    if (trouves.size() != 1) {
        r.faute(dossier, QStringLiteral("%1 fichier(s) « …%2 » au lieu d'un").arg(trouves.size()).arg(fin));
        return QString();
    }
    return trouves.first();
}

// The sub-folder of the export time: 14 digits, day, month, year, hour,
// minute, second.
inline QString sous_dossier_heure(const QString& dossier, const attentes& a, rapport& r)
{
    const QStringList d = QDir(dossier).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    if (d.size() != 1) {
        r.faute(dossier, QStringLiteral("%1 sous-dossier(s) au lieu d'un").arg(d.size()));
        return QString();
    }
    const QString nom = d.first();
    // "05032024143015" reads as 5 March 2024, 14:30:15.
    const QDateTime h = QDateTime::fromString(nom, QStringLiteral("ddMMyyyyHHmmss"));
    // The length is tested as well as the date. A wrong name is reported without stopping, so the
    // file inside can still be checked.
    if (nom.size() != 14 || !h.isValid())
        r.faute(dossier + u'/' + nom, QStringLiteral("sous-dossier non nommé par la date et l'heure"));
    else if (a.heure_export.isValid() && h != a.heure_export)
        r.faute(dossier + u'/' + nom, QStringLiteral("sous-dossier d'une autre heure d'export"));
    return dossier + u'/' + nom;
}

}  // namespace detail

// The file of a layout in its folder and its check.
inline void controle_format(int index, const QString& dossier, const attentes& a, rapport& r)
{
    using namespace detail;
    if (!QFileInfo(dossier).isDir()) {
        r.faute(dossier, QStringLiteral("dossier absent"));
        return;
    }
    QString f;
    switch (index) {
    case 0:
        // `f` is set inside the condition; an empty path means that the fault is already reported.
        if (!(f = seul_fichier(dossier, QStringLiteral(" CIEL ASCII.txt"), r)).isEmpty())
            ciel(f, a, r);
        break;
    case 1:
        if (!(f = seul_fichier(dossier, QStringLiteral(" ECR ASCII delimiteur point virgule.txt"), r)).isEmpty())
            point_virgule(f, a, r);
        break;
    case 2: {
        const QString sous = sous_dossier_heure(dossier, a, r);
        if (!sous.isEmpty() && !(f = seul_fichier(sous, QStringLiteral(" QUADRA ASCII.txt"), r)).isEmpty())
            quadra(f, a, r);
        break;
    }
    case 3:
        if (!(f = seul_fichier(dossier, QStringLiteral(" EIC ASCII.txt"), r)).isEmpty())
            eic(f, a, r);
        break;
    case 4:
    // Both layouts use the same file name and record form, so they share one check.
    case 8:
        if (!(f = seul_fichier(dossier, QStringLiteral(" SAGE PNM.pnm"), r)).isEmpty())
            sage(f, a, r);
        break;
    case 5:
        if (!(f = seul_fichier(dossier, QStringLiteral("t01.inf"), r)).isEmpty()) {
            // Five characters of code and the seven of "t01.inf" make 12.
            if (QFileInfo(f).fileName().size() != 12)
                r.faute(f, QStringLiteral("nom sans le code du dossier sur 5 caractères"));
            inforce(f, a, r);
        }
        break;
    case 6:
        if (!(f = seul_fichier(dossier, QStringLiteral(" COGILOG ASCII.txt"), r)).isEmpty())
            cogilog(f, a, r);
        break;
    case 7: {
        const QString sous = sous_dossier_heure(dossier, a, r);
        if (!sous.isEmpty() && !(f = seul_fichier(sous, QStringLiteral(" CEGID.TRA"), r)).isEmpty())
            cegid(f, a, r);
        break;
    }
    case 9:
        if (!(f = seul_fichier(dossier, QStringLiteral(" SIMILI FEC PROVISOIRE.txt"), r)).isEmpty())
            simili_fec(f, 0, a, r);
        break;
    case 10:
    case 11:
    case 12: {
        // 10, 11 and 12 become variants 1, 2 and 3, which set both the file name looked for and
        // the account width.
        const int v = index - 9;
        const QString fin = QStringLiteral(" SIMILI FEC PROVISOIRE FORMAT SAGE 50 %1chars.txt").arg(v == 1 ? 6 : v == 2 ? 8 : 10);
        if (!(f = seul_fichier(dossier, fin, r)).isEmpty())
            simili_fec(f, v, a, r);
        break;
    }
    default:
        r.faute(dossier, QStringLiteral("format inconnu"));
    }
}

// Every layout of a folder of layouts, "00" to "12".
inline rapport controle_sortie(const QString& dossier, const attentes& a)
{
    rapport r;
    // All 13 folders are expected: an absent one is a fault. The index is padded to two digits, so
    // 7 gives "/07".
    for (int index = 0; index < 13; ++index)
        controle_format(index, dossier + QStringLiteral("/%1").arg(index, 2, 10, QLatin1Char('0')), a, r);
    return r;
}

}  // namespace controle_export

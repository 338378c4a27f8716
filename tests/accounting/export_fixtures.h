// Shared by the tests of the export layouts: the two rows of a purchase of
// DUPONT SA, the export context, the bytes of a written file, its records,
// and entry tables generated from many random pages with awkward names, as
// the entries view lets them through to an export.
#pragma once

#include "compta_fixtures.h"
#include "format_export.h"

#include <QByteArray>
#include <QDateTime>
#include <QFile>
#include <QList>
#include <QMap>
#include <QRandomGenerator>

#include <iterator>
#include <limits>

namespace export_test {

// Credit 120.50 on FDUPONT (401DUPONT), debit 120.50 on 6060000000, batch
// 12 page 3, piece AB00001200003.
inline table_ecritures table_exemple()
{
    table_ecritures t;
    ligne_ecriture l;
    l.NUM_IMPORT = 12;
    l.NUM_PAGE = 3;
    l.Piece = 1;
    l.lip = 1;
    l.JO = QStringLiteral("HA");
    l.COMPTE = QStringLiteral("FDUPONT");
    l.COMPTE_NUM = QStringLiteral("401DUPONT");
    l.DATE_ECRIT = QDate(2024, 3, 15);
    l.REF_PIECE = QStringLiteral("AB00001200003");
    l.LIBELLE = QStringLiteral("DUPONT SA:F123");
    l.CREDIT = 12050;
    l.Lib_cpte = QStringLiteral("DUPONT SA");
    l.Devise = QStringLiteral("E");
    l.nbre_ligne = 2;
    t.ajoute(l);
    l.lip = 2;
    l.COMPTE = l.COMPTE_NUM = QStringLiteral("6060000000");
    l.CREDIT = 0;
    l.DEBIT = 12050;
    l.Lib_cpte = QStringLiteral("ACHATS NON STOCKES");
    l.nbre_ligne = 0;
    t.ajoute(l);
    return t;
}

// One row of the table on another account, its amount a debit (positive)
// or a credit (negative).
inline ligne_ecriture ligne(const QString& compte, centimes montant, int lip = 1)
{
    ligne_ecriture l = table_exemple().at(0);
    l.lip = lip;
    l.COMPTE = l.COMPTE_NUM = compte;
    l.DEBIT = montant > 0 ? montant : 0;
    l.CREDIT = montant < 0 ? -montant : 0;
    return l;
}

inline table_ecritures table_de(std::initializer_list<ligne_ecriture> lignes)
{
    table_ecritures t;
    for (const ligne_ecriture& l : lignes)
        t.ajoute(l);
    return t;
}

inline contexte_export contexte(const QString& fichier = QStringLiteral("/tmp/export/essai.txt"))
{
    contexte_export c;
    c.societe = societe_test();
    c.societe.CODE_JO = QStringLiteral("HA");
    c.societe.DEBUT_EXER = QStringLiteral("01/01/2024");
    c.societe.FIN_EXER = QStringLiteral("31/12/2024");
    c.societe.option09 = 1;
    c.heure = QDateTime(QDate(2024, 4, 2), QTime(9, 5, 7));
    c.fichier = fichier;
    return c;
}

inline QByteArray lit(const QString& chemin)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray("<absent>");
    return f.readAll();
}

// The records of a file, each without its CR LF; `termine` tells whether
// every record, the last included, ends with CR LF and no bare CR or LF
// stands elsewhere.
inline QList<QByteArray> enregistrements(const QString& chemin, bool& termine)
{
    QByteArray tout = lit(chemin);
    termine = tout.endsWith("\r\n") && tout.count("\r\n") == tout.count('\n') && tout.count('\r') == tout.count('\n');
    if (!tout.endsWith("\r\n"))
        return {};
    tout.chop(2);
    QList<QByteArray> r;
    for (const QByteArray& l : tout.split('\n'))
        r.append(l.endsWith('\r') ? l.chopped(1) : l);
    return r;
}

// "  -120.50" or "120,50" in cents; blanks read as 0; anything else as the
// smallest value.
inline centimes centimes_lus(QByteArray t)
{
    t = t.trimmed();
    if (t.isEmpty())
        return 0;
    const qsizetype n = t.size();
    if (n < 4 || (t.at(n - 3) != '.' && t.at(n - 3) != ','))
        return std::numeric_limits<centimes>::min();
    t.remove(n - 3, 1);
    bool ok = false;
    const centimes c = t.toLongLong(&ok);
    return ok ? c : std::numeric_limits<centimes>::min();
}

// The entry tables of many random periods, only their pieces without a
// faulty line, with names and numbers that hold separators, line breaks,
// accents and characters Windows-1252 lacks.
inline QVector<table_ecritures> tables_generees(quint32 graine, int essais)
{
    const QString noms[] = {QStringLiteral("DUPONT SA"),
                            QStringLiteral("Société Générale d'Études"),
                            QStringLiteral("DU;PONT\tET\r\nFILS"),
                            QStringLiteral("ŒUVRES € ™ «ÇA»"),
                            QStringLiteral("Ω ÅNGSTRÖM 😀 ԱԲ"),
                            QStringLiteral("  BLANCS  "),
                            QString()};
    const QString numeros[] = {QStringLiteral("F1"), QStringLiteral("FA-2024;001"), QStringLiteral("N°\t12\n3"),
                               QStringLiteral("12345678901234567890")};
    QRandomGenerator g(graine);
    const plan_memoire plan = plan_test();
    QVector<table_ecritures> r;
    for (int essai = 0; essai < essais; ++essai) {
        QVector<page_compta> pages;
        const int n = int(g.bounded(1, 30));
        for (int i = 0; i < n; ++i) {
            page_compta p = page_au_hasard(g, essai * 7 + 1, i + 1);
            p.Nom_fournisseur = noms[g.bounded(int(std::size(noms)))];
            p.REF_document = numeros[g.bounded(int(std::size(numeros)))];
            pages.append(p);
        }
        table_ecritures generee;
        generation_ecritures(pages, societe_test(), periode_mars(), plan, fiches_memoire(), generee);
        QMap<int, bool> en_erreur;
        for (const ligne_ecriture& l : generee)
            en_erreur[l.Piece] = en_erreur.value(l.Piece) || l.Erreur > 0;
        table_ecritures t;
        for (const ligne_ecriture& l : generee)
            if (!en_erreur.value(l.Piece))
                t.ajoute(l);
        if (!t.isEmpty())
            r.append(t);
    }
    return r;
}

// True when no byte of the record is a control byte.
inline bool sans_controle(const QByteArray& r, char permis = 0)
{
    for (char o : r)
        if (static_cast<unsigned char>(o) < 0x20 && o != permis)
            return false;
    return true;
}

// Whether the records read back held the accented name in Windows-1252 and
// the characters that code page lacks as "?".
struct textes_vus {
    bool accents = false;
    bool remplaces = false;
    void note(const QByteArray& r)
    {
        accents = accents || r.contains("Soci\xE9t\xE9 G\xE9n\xE9rale");
        remplaces = remplaces || r.contains("? \xC5NGSTR\xD6M ? ??");
    }
};

}  // namespace export_test

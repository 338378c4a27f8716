/*
 * Builds random invoices as lines of text placed in millimetres, each page with the fields it
 * really shows. tire() takes its choices from one generator seeded by graine, through entre(),
 * pile() and un(), so a draw added, removed or moved changes what follows it. A seed repeats its
 * pages with a given standard library, but the distribution may give other values in another one.
 * A field is filled only when the page shows it, and elements() then turns the lines into the
 * items the analysis receives.
 */
#include "pages_pieges.h"

#include "page_fixture.h"

#include <QDate>
#include <QLocale>

#include <cmath>
#include <random>

namespace pages_pieges {

namespace {

using tirage = std::mt19937;

int entre(tirage &g, int a, int b)
{
    return std::uniform_int_distribution<int>(a, b)(g);
}

bool pile(tirage &g, int pourcent = 50)
{
    // Of the equally likely values 1 to 100, 25 pass for pourcent = 25, none for 0 and all for
    // 100.
    return entre(g, 1, 100) <= pourcent;
}

// The vector must not be empty, or the last index would be -1. The result is a reference: with a
// temporary list, as several callers pass, it must be used or copied within the same statement.
template <typename T>
const T &un(tirage &g, const QVector<T> &v)
{
    return v[entre(g, 0, int(v.size()) - 1)];
}

// The Luhn key that completes the digits.
int cle_luhn(const QString &debut)
{
    // Digits doubled from the right once the key is appended.
    int somme = 0;
    // The key will take the last place, so the digit before it is doubled, then every second one
    // to the left. For 73282932 the sum is 4+3+9+2+7+2+6+7 = 40.
    for (int i = 0; i < debut.size(); ++i) {
        int d = debut[debut.size() - 1 - i].digitValue();
        if (i % 2 == 0) {
            d *= 2;
            if (d > 9)
                d -= 9;
        }
        somme += d;
    }
    // The outer remainder turns 10 into 0: a sum of 40 gives key 0, while 39, from 44306184, gives
    // 1.
    return (10 - somme % 10) % 10;
}

QString chiffres_au_hasard(tirage &g, int n)
{
    QString s;
    s += QChar(u'1' + entre(g, 0, 8));
    while (s.size() < n)
        s += QChar(u'0' + entre(g, 0, 9));
    return s;
}

QString siren(tirage &g)
{
    const QString d = chiffres_au_hasard(g, 8);
    return d + QString::number(cle_luhn(d));
}

QString groupes(const QString &s)
{
    return s.size() == 9 ? s.left(3) + u' ' + s.mid(3, 3) + u' ' + s.mid(6) : s;
}

QString montant(long long centimes)
{
    // 125000 centimes give 1 250,00. The locale may group thousands with a no-break space, narrow
    // or normal; both become plain blanks.
    return QLocale(QLocale::French).toString(double(centimes) / 100.0, 'f', 2).replace(QChar(0x202F), u' ').replace(QChar(0xA0), u' ');
}

QString ligne(double y, double x, const QString &t, double taille = 0)
{
    // arg() writes these numbers with a decimal point, the form page_texte::depuis() takes, as in
    // "15.0, 115.0: text". The text goes in last, so a percent sign in it cannot be taken for a
    // place marker.
    const QString yx = QStringLiteral("%1, %2").arg(y, 0, 'f', 1).arg(x, 0, 'f', 1);
    return taille > 0 ? QStringLiteral("%1, %2: %3").arg(yx).arg(taille, 0, 'f', 1).arg(t) : yx + QStringLiteral(": ") + t;
}

const QVector<QString> noms{QStringLiteral("ATELIER ROCHE"),      QStringLiteral("SARL LEBRUN ET FILS"),
                            QStringLiteral("QUINCAILLERIE DU PORT"), QStringLiteral("MENUISERIE VALLET"),
                            QStringLiteral("GARAGE DES TILLEULS"), QStringLiteral("BOULANGERIE MOREAU"),
                            QStringLiteral("ELEC SERVICES"),       QStringLiteral("IMPRIMERIE CARON")};
const QVector<QString> clients{QStringLiteral("CABINET FAURE"), QStringLiteral("SCI LES ORMES"),
                               QStringLiteral("TRANSPORTS GIRAUD"), QStringLiteral("M. et Mme PERRIN")};
// Each entry needs a five-digit postcode and a blank in front: tire() cuts the town out with
// mid(6).
const QVector<QString> villes{QStringLiteral("69006 Lyon"), QStringLiteral("33000 Bordeaux"),
                              QStringLiteral("44100 Nantes"), QStringLiteral("59800 Lille"),
                              QStringLiteral("13008 Marseille"), QStringLiteral("21000 Dijon")};
const QVector<QString> articles{QStringLiteral("Ponceuse orbitale"), QStringLiteral("Disques abrasifs"),
                                QStringLiteral("Coffret de forets"), QStringLiteral("Main d'oeuvre"),
                                QStringLiteral("Déplacement"),       QStringLiteral("Peinture blanche 10 L"),
                                QStringLiteral("Câble 3G2,5"),       QStringLiteral("Forfait entretien")};

}  // namespace

// Pages are drawn one after the other, so for one seed a smaller n gives the first pages of a
// larger one.
QVector<page> tire(quint32 graine, int n)
{
    tirage g(graine);
    QVector<page> r;
    for (int k = 0; k < n; ++k) {
        page p;
        p.nom = QStringLiteral("piege-%1").arg(k, 3, 10, QLatin1Char('0'));
        QStringList &l = p.lignes;
        // The seller, the customer in the window.
        const QString vendeur = siren(g);
        l << ligne(15, 15, un(g, noms), 4) << ligne(22, 15, QStringLiteral("%1 rue des Lilas").arg(entre(g, 1, 90)))
          << ligne(27, 15, un(g, villes));
        const bool telephone = pile(g, 60);
        if (telephone)
            l << ligne(32, 15, QStringLiteral("Tél. 0%1.%2.%3.%4.%5")
                                   .arg(entre(g, 1, 5))
                                   .arg(entre(g, 10, 99))
                                   .arg(entre(g, 10, 99))
                                   .arg(entre(g, 10, 99))
                                   .arg(entre(g, 10, 99)));
        l << ligne(40, 115, un(g, clients)) << ligne(45, 115, QStringLiteral("%1 avenue Foch").arg(entre(g, 1, 60)))
          << ligne(50, 115, un(g, villes));
        // The seller's SIREN alone under its address, in groups, now and then.
        const bool siren_en_tete = pile(g, 25);
        if (siren_en_tete)
            l << ligne(telephone ? 37 : 32, 15, groupes(vendeur));
        // The references: the document's own number or none, beside others.
        l << ligne(75, 15, pile(g, 20) ? QStringLiteral("NOTE") : QStringLiteral("FACTURE"), 4);
        // The references stack downward by 5 mm, so the date stands at 85, 90 or 95 mm, clear of
        // the table heading at 110.
        double y = 85;
        if (pile(g)) {
            // The number printed bare, with letters, or in parts.
            const int an = entre(g, 2019, 2026), rang = entre(g, 1, 9999);
            const QString parties = QStringLiteral("%1").arg(rang, 4, 10, QLatin1Char('0'));
            QString imprime;
            switch (entre(g, 0, 4)) {
            case 0: imprime = QString::number(entre(g, 1000, 999999)); break;
            case 1: imprime = QStringLiteral("FA-%1-%2").arg(an).arg(parties); break;
            case 2: imprime = QStringLiteral("%1 - %2").arg(an).arg(parties); break;
            case 3: imprime = QStringLiteral("F%1/%2").arg(an).arg(parties); break;
            default: imprime = QStringLiteral("%1%2").arg(an % 100).arg(parties); break;
            }
            // Only the digits are expected: year 2024 and rank 42 printed as F2024/0042 give
            // 20240042.
            for (const QChar c : imprime)
                if (c.isDigit())
                    p.numero += c;
            l << ligne(y, 15, QStringLiteral("%1 %2").arg(un(g, QVector<QString>{QStringLiteral("N° facture :"), QStringLiteral("Facture n°"), QStringLiteral("Numéro :"), QStringLiteral("Facture N° :")}), imprime));
            y += 5;
        }
        if (pile(g, 50)) {
            l << ligne(y, 15, QStringLiteral("%1 %2").arg(un(g, QVector<QString>{QStringLiteral("N° client :"), QStringLiteral("Commande n°"), QStringLiteral("Réf. devis")}), entre(g, 10000, 99999)));
            y += 5;
        }
        const QDate d = QDate(2023, 1, 1).addDays(entre(g, 0, 1000));
        const QDate echeance = d.addDays(un(g, QVector<int>{15, 30, 45, 60}));
        if (pile(g, 15)) {
            // Written month first, as English invoices do; the due date
            // tells which way the figures read.
            p.date = d.toString(QStringLiteral("dd/MM/yyyy"));
            // The expected date stays day first: 5 March 2024 is printed 03/05/2024 and expected
            // as 05/03/2024.
            l << ligne(y, 15, QStringLiteral("Invoice Date ") + d.toString(QStringLiteral("MM/dd/yyyy")));
            // Half of the due dates go to 62 mm, above the heading at 75 mm, and so come before
            // the invoice date.
            if (pile(g, 80))
                l << ligne(pile(g) ? y + 5 : 62, 15, QStringLiteral("Due Date ") + echeance.toString(QStringLiteral("MM/dd/yyyy")));
        } else if (pile(g, 70)) {
            p.date = d.toString(QStringLiteral("dd/MM/yyyy"));
            static const QVector<QString> mois{QStringLiteral("janv."), QStringLiteral("févr."), QStringLiteral("mars"),
                                               QStringLiteral("avr."),  QStringLiteral("mai"),   QStringLiteral("juin"),
                                               QStringLiteral("juil."), QStringLiteral("août"),  QStringLiteral("sept."),
                                               QStringLiteral("oct."),  QStringLiteral("nov."),  QStringLiteral("déc.")};
            // In figures or in words.
            const QString ecrite = pile(g, 30) ? QStringLiteral("%1 %2 %3").arg(d.day()).arg(mois[d.month() - 1]).arg(d.year())
                                               : p.date;
            l << ligne(y, 15, un(g, QVector<QString>{QStringLiteral("Date : "), QStringLiteral("Date de facture : "), QStringLiteral("Le ")}) + ecrite);
            if (pile(g, 30))
                l << ligne(y + 5, 15, QStringLiteral("Échéance : ") + echeance.toString(QStringLiteral("dd/MM/yyyy")));
        } else {
            // About a quarter of the pages (30 % of the remaining 85 %) print no date, and p.date
            // is not filled.
            l << ligne(y, 15, QStringLiteral("Livraison prévue sous huit jours"));
        }
        // The articles.
        l << ligne(110, 15, QStringLiteral("Désignation")) << ligne(110, 110, QStringLiteral("Qté"))
          << ligne(110, 170, QStringLiteral("Montant"));
        QVector<long long> lignes_montants;
        if (pile(g, 40)) {
            // Lines that add up by chance at a VAT rate: a, a × rate, a × (1 + rate).
            const long long a = entre(g, 20, 900) * 100;
            // Rates are in hundredths of a percent: 550 is 5.5 %. With a = 10000 centimes and
            // 2000, the articles read 100,00, 20,00 and 120,00, like HT, VAT and total, yet they
            // add up to 240,00.
            const int taux = un(g, QVector<int>{2000, 1000, 550});
            const long long t = std::llround(double(a) * taux / 10000.0);
            lignes_montants = {a, t, a + t};
        } else {
            for (int i = entre(g, 1, 4); i > 0; --i)
                lignes_montants << entre(g, 500, 90000);
        }
        double ya = 120;
        long long somme = 0;
        for (long long m : lignes_montants) {
            l << ligne(ya, 15, un(g, articles)) << ligne(ya, 110, QString::number(entre(g, 1, 6)))
              << ligne(ya, 170, montant(m));
            somme += m;
            ya += 7;
        }
        // The totals, or none.
        ya += 10;
        // One draw splits the pages: 20 % with a single total, 45 % with VAT, 35 % with no total.
        const int sorte = entre(g, 1, 100);
        if (sorte <= 20) {
            // No VAT: one total, the exemption named or not.
            p.ht = p.ttc = double(somme) / 100.0;
            l << ligne(ya, 130, un(g, QVector<QString>{QStringLiteral("Net à payer"), QStringLiteral("Total"),
                                                      QStringLiteral("Montant total")}))
              << ligne(ya, 175, montant(somme));
            if (pile(g))
                l << ligne(ya + 10, 15, QStringLiteral("TVA non applicable, art. 293 B du CGI"));
            if (pile(g, 30)) {
                // The balance is a subtraction in whole centimes, so both parts add up exactly;
                // the expected total stays the full sum, not the balance.
                const long long acompte = std::llround(double(somme) * 0.4);
                l << ligne(ya + 6, 130, QStringLiteral("Acompte versé")) << ligne(ya + 6, 175, montant(acompte))
                  << ligne(ya + 12, 130, QStringLiteral("Solde")) << ligne(ya + 12, 175, montant(somme - acompte));
            }
        } else if (sorte <= 65) {
            const int taux = un(g, QVector<int>{2000, 1000, 550});
            // Rounded to whole centimes before adding: 12345 at 5.5 % is 678.975, so 679, and the
            // total is 13024. The printed figures thus add up.
            const long long tva = std::llround(double(somme) * taux / 10000.0);
            p.ht = double(somme) / 100.0;
            p.tva = double(tva) / 100.0;
            p.ttc = double(somme + tva) / 100.0;
            // Whole division would turn 550 into 5, so this rate is written out.
            const QString t = taux == 550 ? QStringLiteral("5,5") : QString::number(taux / 100);
            l << ligne(ya, 130, QStringLiteral("Total HT")) << ligne(ya, 175, montant(somme))
              << ligne(ya + 6, 130, QStringLiteral("TVA %1 %").arg(t)) << ligne(ya + 6, 175, montant(tva))
              << ligne(ya + 12, 130, QStringLiteral("Total TTC")) << ligne(ya + 12, 175, montant(somme + tva));
            if (pile(g, 40)) {
                // A deposit and the balance, adding up to the total.
                const long long acompte = std::llround(double(somme + tva) * 0.3);
                l << ligne(ya + 18, 130, QStringLiteral("Acompte versé")) << ligne(ya + 18, 175, montant(acompte))
                  << ligne(ya + 24, 130, QStringLiteral("Reste à payer"))
                  << ligne(ya + 24, 175, montant(somme + tva - acompte));
            }
        } else if (pile(g, 40)) {
            // The deposit is the only amount under the articles here, and the total fields are not
            // filled.
            l << ligne(ya, 130, QStringLiteral("Acompte versé")) << ligne(ya, 175, montant(std::llround(double(somme) * 0.3)));
        }
        // The legal mentions: the seller's SIREN, or none.
        if (siren_en_tete)
            p.siren = vendeur;
        // The footer repeats the number when the header had it; with neither, on about 30 % of the
        // pages, p.siren is not filled.
        if (pile(g, 60)) {
            p.siren = vendeur;
            l << ligne(280, 20, QStringLiteral("SARL au capital de %1 € - RCS %2 %3")
                                    .arg(entre(g, 1, 90) * 1000)
                                    .arg(un(g, villes).mid(6))
                                    .arg(groupes(vendeur)),
                       2);
        } else {
            l << ligne(280, 20, QStringLiteral("Merci de votre confiance"), 2);
        }
        r << p;
    }
    return r;
}

QVector<element_page> elements(const page &p, int id_batch, int id_page)
{
    fixture_page::page_texte t;
    // One refused line empties the whole result, so a test gets no items instead of a partial
    // page.
    if (!t.depuis(p.lignes))
        return {};
    return t.elements(id_batch, id_page);
}

}  // namespace pages_pieges

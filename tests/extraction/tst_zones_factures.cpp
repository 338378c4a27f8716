// Supplier zone templates on drawn invoices read through our engine: for each
// drawn supplier, a few invoices of one layout are drawn as PDF files,
// rendered at 300 DPI and recognised; the template is drawn around the
// values of the first invoice as the user draws it on the page image, and
// every later invoice is analysed as the background window analyses it, once
// with the supplier's card without zones and once with the template. The
// suppliers: a layout that never moves, bodies growing longer (the totals
// block lower), scans shifted by a few millimetres, dates written with an
// abbreviated month. With the template, a later invoice never reads fewer
// fields right than without, and reads them all when the layout does not
// move.
#include "analyseur_page.h"
#include "dessin_factures.h"
#include "factures_variees.h"
#include "pages_dorees.h"
#include "sources_analyse.h"
#include "Utools_texte.h"

#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <climits>
#include <cmath>

using namespace factures_variees;

namespace {

// One invoice of a supplier: what is printed, and where the page lies on the
// sheet (a scan shifted by dx, dy mm).
struct facture_f {
    QString numero;
    QString date_imprimee;
    QString date;  // DD/MM/YYYY
    QVector<QStringList> articles;
    double ht = 0;
    double tva = 0;
    double ttc = 0;
    double dx = 0;
    double dy = 0;
};

struct fournisseur_f {
    QString nom;
    QString siret;
    // Draws one invoice on the 300-DPI sheet.
    std::function<void(page &, const facture_f &)> dessine;
    QVector<facture_f> factures;  // the first one carries the template
};

QVector<QStringList> articles(int n, double prix)
{
    QVector<QStringList> r;
    for (int i = 0; i < n; ++i)
        r << article(QStringLiteral("Fourniture réf. %1").arg(101 + i), 1, prix);
    return r;
}

facture_f facture(const QString &numero, const QString &imprimee, const QString &date, int lignes, double prix,
                  double dx = 0, double dy = 0)
{
    facture_f f;
    f.numero = numero;
    f.date_imprimee = imprimee;
    f.date = date;
    f.articles = articles(lignes, prix);
    f.ht = lignes * prix;
    f.tva = std::round(f.ht * 20) / 100;
    f.ttc = f.ht + f.tva;
    f.dx = dx;
    f.dy = dy;
    return f;
}

// The blocks every drawn supplier shares: seller, customer, number and date,
// the table, the totals (right under the table, or at a fixed height), and
// the legal footer with the seller's identifier.
void dessine_commun(page &p, const QString &nom, const QString &siret_imprime, const facture_f &f,
                    const QString &libelle_numero, const QString &libelle_date, double y_totaux)
{
    p.vendeur(18, nom, {QStringLiteral("12 avenue des Tilleuls"), QStringLiteral("69006 Lyon")});
    p.client(50, client_siret);
    p.t(15, 90, libelle_numero + f.numero, 12, true);
    p.t(15, 97, libelle_date + f.date_imprimee);
    p.t(15, 103, QStringLiteral("Échéance : à réception"));
    const double fin = p.tableau(118, titres_std, f.articles);
    p.totaux(y_totaux > 0 ? y_totaux : fin + 8,
             {{QStringLiteral("Total HT"), euros(f.ht)},
              {QStringLiteral("TVA 20 %"), euros(f.tva)},
              {QStringLiteral("Total TTC"), euros(f.ttc)}});
    p.pied(280, {QStringLiteral("SAS au capital de 20 000 € - SIRET ") + siret_imprime + QStringLiteral(" - APE 4690Z")});
}

const QVector<fournisseur_f> &fournisseurs()
{
    static const QVector<fournisseur_f> f = {
        // The layout never moves: the totals block at a fixed height.
        {QStringLiteral("fixe"), QStringLiteral("72055729710001"),
         [](page &p, const facture_f &x) {
             dessine_commun(p, QStringLiteral("ROBINETTERIE DU LYONNAIS"), QStringLiteral("720 557 297 10001"), x,
                            QStringLiteral("Facture N° "), QStringLiteral("Date : "), 200);
         },
         {facture(QStringLiteral("FA25-0411"), QStringLiteral("03/02/2025"), QStringLiteral("03/02/2025"), 2, 215),
          facture(QStringLiteral("FA25-0468"), QStringLiteral("14/03/2025"), QStringLiteral("14/03/2025"), 3, 187.5),
          facture(QStringLiteral("FA25-0533"), QStringLiteral("22/04/2025"), QStringLiteral("22/04/2025"), 1, 642),
          facture(QStringLiteral("FA25-0590"), QStringLiteral("05/06/2025"), QStringLiteral("05/06/2025"), 2, 330.4)}},
        // The totals follow the table: a longer body puts them lower.
        {QStringLiteral("corps_long"), QStringLiteral("93881738410001"),
         [](page &p, const facture_f &x) {
             dessine_commun(p, QStringLiteral("PAPETERIES DU FOREZ"), QStringLiteral("938 817 384 10001"), x,
                            QStringLiteral("Facture N° "), QStringLiteral("Date : "), 0);
         },
         {facture(QStringLiteral("P-20417"), QStringLiteral("10/01/2025"), QStringLiteral("10/01/2025"), 2, 120),
          facture(QStringLiteral("P-20452"), QStringLiteral("07/02/2025"), QStringLiteral("07/02/2025"), 3, 95),
          facture(QStringLiteral("P-20503"), QStringLiteral("11/03/2025"), QStringLiteral("11/03/2025"), 5, 64),
          facture(QStringLiteral("P-20577"), QStringLiteral("16/04/2025"), QStringLiteral("16/04/2025"), 8, 41.5)}},
        // The later invoices come from a scanner that shifts the page.
        {QStringLiteral("scan_decale"), QStringLiteral("11968568310002"),
         [](page &p, const facture_f &x) {
             dessine_commun(p, QStringLiteral("TRANSPORTS MARCHAND"), QStringLiteral("119 685 683 10002"), x,
                            QStringLiteral("Facture N° "), QStringLiteral("Date : "), 200);
         },
         {facture(QStringLiteral("T5102"), QStringLiteral("02/05/2025"), QStringLiteral("02/05/2025"), 2, 260),
          facture(QStringLiteral("T5139"), QStringLiteral("19/05/2025"), QStringLiteral("19/05/2025"), 2, 310, 0, 4),
          facture(QStringLiteral("T5186"), QStringLiteral("06/06/2025"), QStringLiteral("06/06/2025"), 2, 275, 3, 3),
          facture(QStringLiteral("T5230"), QStringLiteral("27/06/2025"), QStringLiteral("27/06/2025"), 2, 298, -3,
                  -4)}},
        // Labels the searches know little of: the number as a "Pièce", the
        // totals as a base, a tax and a sum due; the layout does not move.
        {QStringLiteral("libelles_rares"), QStringLiteral("94215106910004"),
         [](page &p, const facture_f &x) {
             p.vendeur(18, QStringLiteral("SCIERIE DES COMBES"), {QStringLiteral("Route des Combes"),
                                                                   QStringLiteral("39200 Saint-Claude")});
             p.client(50, client_siret);
             p.t(15, 90, QStringLiteral("Pièce ") + x.numero, 12, true);
             p.t(15, 97, QStringLiteral("Saint-Claude, ") + x.date_imprimee);
             p.tableau(118, titres_std, x.articles);
             p.totaux(200, {{QStringLiteral("Base"), fr(x.ht)},
                            {QStringLiteral("Taxe"), fr(x.tva)},
                            {QStringLiteral("Somme due"), fr(x.ttc)}});
             p.pied(280, {QStringLiteral("SARL - SIRET 942 151 069 10004 - APE 1610A")});
         },
         {facture(QStringLiteral("SC-7710"), QStringLiteral("04/03/2025"), QStringLiteral("04/03/2025"), 2, 410),
          facture(QStringLiteral("SC-7746"), QStringLiteral("18/03/2025"), QStringLiteral("18/03/2025"), 2, 385),
          facture(QStringLiteral("SC-7803"), QStringLiteral("09/04/2025"), QStringLiteral("09/04/2025"), 2, 452.5)}},
        // Dates written with an abbreviated month.
        {QStringLiteral("mois_abrege"), QStringLiteral("87649752010009"),
         [](page &p, const facture_f &x) {
             dessine_commun(p, QStringLiteral("ATELIER GRAPHIQUE MERCIER"), QStringLiteral("876 497 520 10009"), x,
                            QStringLiteral("Facture N° "), QStringLiteral("Émise le "), 200);
         },
         {facture(QStringLiteral("G-3301"), QStringLiteral("17 sept. 2025"), QStringLiteral("17/09/2025"), 2, 180),
          facture(QStringLiteral("G-3342"), QStringLiteral("3 févr. 2025"), QStringLiteral("03/02/2025"), 2, 210),
          facture(QStringLiteral("G-3378"), QStringLiteral("28 avr. 2025"), QStringLiteral("28/04/2025"), 2, 195),
          facture(QStringLiteral("G-3415"), QStringLiteral("9 déc. 2025"), QStringLiteral("09/12/2025"), 2, 240)}},
    };
    return f;
}

// Millimetres of a pixel position as the zone reading measures them (300 DPI).
int mm(int pixels)
{
    const double v = pixels / (300 / 25.4);
    const int t = static_cast<int>(v);
    return v - t > 0.6 ? t + 1 : t;
}

// A zone drawn around the first occurrence of `motif` among the characters
// (in reading order), `marge` mm beyond them on every side; empty when the
// text is not on the page.
zone_carte zone_autour(const QVector<element_page> &e, const QRegularExpression &motif, int marge = 1)
{
    QString texte;
    for (const element_page &c : e)
        texte += QChar(static_cast<char16_t>(c.item_final() & 0xFFFF));
    const QRegularExpressionMatch m = motif.match(texte);
    zone_carte z;
    if (!m.hasMatch())
        return z;
    int gauche = INT_MAX, droite = 0, haut = INT_MAX, bas = 0;
    for (qsizetype i = m.capturedStart(); i < m.capturedEnd(); ++i) {
        const element_page &c = e[i];
        if (c.Xpixel == 0 || c.Item == 32)
            continue;
        gauche = qMin(gauche, mm(c.Xpixel));
        droite = qMax(droite, mm(c.Xpixel));
        haut = qMin(haut, mm(c.Ypixel));
        bas = qMax(bas, mm(c.Ypixel + c.Ydim));
    }
    z.x = gauche - marge;
    z.w = droite + marge;
    z.y = haut - marge;
    z.yb = bas + marge;
    return z;
}

// The pattern of a printed text among the characters, blanks optional.
QRegularExpression motif_de(const QString &imprime)
{
    QString m;
    for (const QChar c : imprime)
        if (c != u' ')
            m += QRegularExpression::escape(QString(c)) + QStringLiteral(" ?");
    return QRegularExpression(m);
}

// The template drawn on an invoice: number, date, HT, TVA and TTC.
carte_fournisseur carte_dessinee(const fournisseur_f &f, const QVector<element_page> &e, QString *manque)
{
    const facture_f &x = f.factures.first();
    carte_fournisseur c;
    c.Identification = f.siret;
    c.Raison_sociale = f.nom.toUpper();
    c.Num_fact = zone_autour(e, motif_de(x.numero));
    c.Date = zone_autour(e, motif_de(x.date_imprimee));
    // The amounts from a few millimetres left of their figures: wider ones
    // still fall inside.
    c.HT = zone_autour(e, motif_de(fr(x.ht)));
    c.TVA = zone_autour(e, motif_de(fr(x.tva)));
    c.TTC = zone_autour(e, motif_de(fr(x.ttc)));
    for (zone_carte *z : {&c.HT, &c.TVA, &c.TTC})
        z->x -= 6;
    QStringList m;
    if (!c.Num_fact.definie())
        m << x.numero;
    if (!c.Date.definie())
        m << x.date_imprimee;
    if (!c.HT.definie() || !c.TVA.definie() || !c.TTC.definie())
        m << QStringLiteral("totaux");
    *manque = m.join(u',');
    return c;
}

// The five fields of the page row an analysis gives, and how many are right.
struct lecture_f {
    QStringList champs;  // number, date, HT, TVA, TTC
    int justes = 0;
};

QString chiffres(const QString &s)
{
    QString r;
    for (const QChar c : s)
        if (c.isDigit())
            r += c;
    return r;
}

QString montant(const std::optional<double> &v)
{
    return v && std::llround(*v * 100) != 0 ? QString::number(*v, 'f', 2) : QString();
}

lecture_f lit(const QVector<element_page> &e, const carte_fournisseur &carte, const facture_f &x)
{
    societe_memoire societe;
    societe.valeurs.SIREN = siren_client;
    societe.valeurs.SIRET = siret_client;
    fournisseurs_memoire cartes;
    cartes.cartes = {carte};
    analyseur_page a;
    a.options.fond = true;
    a.options.corps = false;
    a.source_dossier = &societe;
    a.source_cartes = &cartes;
    a.page.Resolution_PPP = 300;
    a.charge_societe();
    a.table_element = e;
    const valeurs_page &l = a.analyse_page(true).ligne;
    lecture_f r;
    r.champs = {l.REF_document, l.Date_document, montant(l.Total_HT), montant(l.Total_TVA), montant(l.Total_TTC)};
    const QStringList attendus{x.numero, x.date, QString::number(x.ht, 'f', 2), QString::number(x.tva, 'f', 2),
                               QString::number(x.ttc, 'f', 2)};
    for (int i = 0; i < 5; ++i) {
        const bool juste = i == 0 ? !r.champs[0].isEmpty() && chiffres(r.champs[0]) == chiffres(attendus[0])
                                  : r.champs[i] == attendus[i];
        if (juste)
            ++r.justes;
    }
    return r;
}

}  // namespace

class tst_zones_factures : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void modele_du_premier_envoi_data();
    void modele_du_premier_envoi();
    void cleanupTestCase();

private:
    QTemporaryDir dir_;
    // The characters read on each invoice, by supplier and invoice.
    QHash<QString, QVector<QVector<element_page>>> lus_;
    int justes_sans_ = 0;
    int justes_avec_ = 0;
    int champs_ = 0;
};

void tst_zones_factures::initTestCase()
{
    QVERIFY(dir_.isValid());
    pages_dorees::lecteur l;
    QVERIFY2(l.erreur().isEmpty(), qPrintable(l.erreur()));
    for (const fournisseur_f &f : fournisseurs()) {
        for (int i = 0; i < f.factures.size(); ++i) {
            const facture_f &x = f.factures[i];
            const QString nom = QStringLiteral("%1_%2").arg(f.nom).arg(i + 1);
            const QString pdf = dir_.filePath(nom + QStringLiteral(".pdf"));
            QVERIFY(ecrit_dessin_pdf(
                [&](QPainter &painter) {
                    painter.translate(x.dx * 300 / 25.4, x.dy * 300 / 25.4);
                    page p{painter, sans, 10};
                    f.dessine(p, x);
                },
                scan::aucun, nom, pdf));
            QString erreur;
            const QVector<element_page> e = l.lit_pdf(pdf, &erreur);
            QVERIFY2(e.size() > 100, qPrintable(nom + QStringLiteral(": ") + erreur));
            lus_[f.nom] << e;
        }
    }
}

void tst_zones_factures::modele_du_premier_envoi_data()
{
    QTest::addColumn<int>("n");
    QTest::addColumn<bool>("fixe");
    for (int i = 0; i < fournisseurs().size(); ++i)
        QTest::newRow(qPrintable(fournisseurs()[i].nom))
            << i << (fournisseurs()[i].nom == QLatin1String("fixe") || fournisseurs()[i].nom == QLatin1String("libelles_rares"));
}

void tst_zones_factures::modele_du_premier_envoi()
{
    QFETCH(int, n);
    QFETCH(bool, fixe);
    const fournisseur_f &f = fournisseurs()[n];
    const QVector<QVector<element_page>> &e = lus_.value(f.nom);
    QCOMPARE(e.size(), f.factures.size());
    QString manque;
    const carte_fournisseur modele = carte_dessinee(f, e.first(), &manque);
    QVERIFY2(manque.isEmpty(), qPrintable(QStringLiteral("zones non dessinées : ") + manque));
    carte_fournisseur sans_zones;
    sans_zones.Identification = modele.Identification;
    sans_zones.Raison_sociale = modele.Raison_sociale;
    QVERIFY(!sans_zones.a_un_modele());
    QVERIFY(modele.a_un_modele());

    // The invoice the template was drawn on reads all its fields with it.
    QCOMPARE(lit(e.first(), modele, f.factures.first()).justes, 5);
    int sans = 0, avec = 0;
    QStringList bilan;
    for (int i = 1; i < f.factures.size(); ++i) {
        const facture_f &x = f.factures[i];
        const lecture_f s = lit(e[i], sans_zones, x);
        const lecture_f a = lit(e[i], modele, x);
        sans += s.justes;
        avec += a.justes;
        bilan << QStringLiteral("%1: sans %2 (%3), avec %4 (%5)")
                     .arg(i + 1)
                     .arg(s.justes)
                     .arg(s.champs.join(u'|'))
                     .arg(a.justes)
                     .arg(a.champs.join(u'|'));
        QVERIFY2(a.justes >= s.justes, qPrintable(bilan.last()));
        if (fixe)
            QVERIFY2(a.justes == 5, qPrintable(bilan.last()));
    }
    justes_sans_ += sans;
    justes_avec_ += avec;
    champs_ += 5 * (f.factures.size() - 1);
    qInfo("%s: champs justes sans modèle %d, avec %d sur %d\n%s", qPrintable(f.nom), sans, avec,
          5 * int(f.factures.size() - 1), qPrintable(bilan.join(u'\n')));
}

void tst_zones_factures::cleanupTestCase()
{
    qInfo("Champs justes des factures suivantes : sans modèle %d, avec %d sur %d", justes_sans_, justes_avec_,
          champs_);
}

QTEST_MAIN(tst_zones_factures)
#include "tst_zones_factures.moc"

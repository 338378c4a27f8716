// Golden pages end to end: invoices of several layouts drawn as PDF files,
// rendered at 300 DPI, recognised by our engine, stored as the recognition
// stores them, then analysed as the background window analyses a page.
#include "analyseur_page.h"
#include "pages_dorees.h"
#include "Utools_identifiants.h"

#include <QGuiApplication>
#include <QHash>
#include <QTemporaryDir>
#include <QTest>

using namespace pages_dorees;

namespace {

QString montant(double x)
{
    return QString::number(x, 'f', 2);
}

QString lignes(const analyseur_page &a)
{
    QString t;
    for (int i = 1; i <= a.nbre_lignes_recherche && i <= max_lignes_recherche; ++i)
        t += QString::number(a.ligne_recherche(i).yposmm) + "|" + a.ligne_recherche(i).libelle + "\n";
    return t;
}

}  // namespace

class tst_pages_dorees : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void forme_stockee();
    void lecture_data();
    void lecture();
    void champs_data();
    void champs();

private:
    QHash<QString, QVector<element_page>> lus_;
    QTemporaryDir dir_;
};

void tst_pages_dorees::initTestCase()
{
    QVERIFY(dir_.isValid());
    lecteur l;
    QVERIFY2(l.erreur().isEmpty(), qPrintable(l.erreur()));
    for (const page_doree &p : pages()) {
        if (p.lsiret.size() == 14)
            QVERIFY2(siret_valide(p.lsiret), qPrintable(p.lsiret));
        else
            QVERIFY2(siren_valide(p.lsiret), qPrintable(p.lsiret));
        const QString pdf = dir_.filePath(p.nom + ".pdf");
        QVERIFY(ecrit_pdf(p.nom, pdf));
        QString erreur;
        const QVector<element_page> e = l.lit_pdf(pdf, &erreur);
        QVERIFY2(!e.isEmpty(), qPrintable(p.nom + ": " + erreur));
        lus_.insert(p.nom, e);
    }
}

// The characters read are stored as the placed-text pages of the other tests
// store them: a blank after every word, a line end after every line, each
// character at its place on the 300-DPI page.
void tst_pages_dorees::forme_stockee()
{
    for (const page_doree &p : pages()) {
        const QVector<element_page> &e = lus_.value(p.nom);
        int fins = 0;
        for (int i = 0; i < e.size(); ++i) {
            QCOMPARE(e[i].ID_nbre, i);
            if (e[i].Item == 13) {
                ++fins;
                QVERIFY2(i > 0 && e[i - 1].Item == 32, qPrintable(p.nom));
            }
            QVERIFY2(e[i].Xpixel >= 0 && e[i].Xpixel < 2480 + 40 && e[i].Ypixel >= 0 && e[i].Ypixel < 3508,
                     qPrintable(p.nom));
        }
        QVERIFY2(fins >= 8, qPrintable(p.nom));
        QCOMPARE(e.last().Item, 13);
    }
}

void tst_pages_dorees::lecture_data()
{
    QTest::addColumn<QString>("nom");
    for (const page_doree &p : pages())
        QTest::newRow(qPrintable(p.nom)) << p.nom;
}

// What the field searches stand on: the rows, the body found under the
// table heading, the footer opened by the totals, and every printed amount
// in a search line, in the column it was printed in.
void tst_pages_dorees::lecture()
{
    QFETCH(QString, nom);
    const page_doree p = [&] {
        for (const page_doree &x : pages())
            if (x.nom == nom)
                return x;
        return page_doree();
    }();
    analyseur_page a;
    a.options.fond = true;
    a.options.corps = false;
    a.page.Resolution_PPP = 300;
    a.table_element = lus_.value(nom);
    a.analyse_page(false);
    const QString texte = lignes(a);
    QVERIFY2(a.entete_trouvee, qPrintable(texte));
    QVERIFY2(a.corpsdebut > 1, qPrintable(texte));
    QVERIFY2(a.bas_de_page_trouve, qPrintable(texte));
    QVERIFY2(a.corpsfin >= a.corpsdebut, qPrintable(texte));
    // The heading row lies at 90 mm, the totals at 190 mm or lower.
    QVERIFY2(qAbs(a.postionenteteenmm - 87) <= 3, qPrintable(QString::number(a.postionenteteenmm)));
    QVERIFY2(a.positionbasdepageenmm >= 185, qPrintable(QString::number(a.positionbasdepageenmm)));
    for (double m : {p.lht, p.ltva, p.lttc}) {
        if (m == 0)
            continue;
        QString ecrit = montant(m);
        if (m >= 1000)
            ecrit.insert(ecrit.size() - 6, u' ');
        QVERIFY2(texte.contains(ecrit), qPrintable(ecrit + " absent de\n" + texte));
    }
    QVERIFY2(a.texte_total_du_scan.contains(p.ldate.left(2)), qPrintable(a.texte_total_du_scan));
    QVERIFY(a.nbre_lignes_recherche == a.tablerow.size());
}

void tst_pages_dorees::champs_data()
{
    lecture_data();
}

// The fields a reader finds on each page.
void tst_pages_dorees::champs()
{
    QFETCH(QString, nom);
    page_doree p;
    for (const page_doree &x : pages())
        if (x.nom == nom)
            p = x;
    analyseur_page a;
    a.options.fond = true;
    a.options.corps = false;
    a.page.Resolution_PPP = 300;
    a.table_element = lus_.value(nom);
    a.analyse_page(true);
    const QString texte = lignes(a);
    // The identifier the search read goes into the page row; the supplier
    // lookup that follows may leave `lsiret` empty when no card matches.
    const QString lu = QStringList{a.resultat.ligne.REF_fournisseur, a.lfacture, a.ldate, montant(a.lht), montant(a.ltva), montant(a.lttc)}
                           .join(';');
    // A credit note's totals are stored negative.
    const double signe = p.avoir ? -1 : 1;
    const QString attendu = QStringList{p.lsiret, p.lfacture, p.ldate, montant(signe * p.lht),
                                        montant(signe * p.ltva), montant(signe * p.lttc)}
                                .join(';');
    QVERIFY2(lu == attendu, qPrintable("lu " + lu + "\nattendu " + attendu + "\n" + texte));
    QCOMPARE(a.resultat.avoir, p.avoir);
    QCOMPARE(a.resultat.ligne.option1, p.avoir ? QStringLiteral("AV") : QString());
    QCOMPARE(a.resultat.ligne.Total_TTC.value_or(0), signe * p.lttc);
    QCOMPARE(a.lsiret2, p.lsiret);
    QCOMPARE(a.resultat.ligne.REF_document, p.lfacture);
    QCOMPARE(a.resultat.ligne.Date_document, p.ldate);
}

int main(int argc, char **argv)
{
    // The pages are drawn with fonts: a GUI application on the offscreen platform.
    QGuiApplication app(argc, argv);
    tst_pages_dorees t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_pages_dorees.moc"

// Varied French invoices and credit notes end to end: drawn as PDF files,
// rendered at 300 DPI, recognised by our engine, stored as the recognition
// stores them and analysed as the background window analyses a page, with
// the dossier's own company printed as the customer. Every field read right
// today is asserted, so the reading cannot silently get worse; the fields
// known to be read otherwise are listed with their reason and only reported.
#include "factures_variees.h"
#include "pages_dorees.h"
#include "Utools_identifiants.h"

#include <QGuiApplication>
#include <QHash>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

using namespace factures_variees;

namespace {

// Invoice and field (as named in noms_champs) read otherwise, and why.
const QHash<QString, QString> &ecarts_connus()
{
    static const QHash<QString, QString> e = {
        // The recognition reads the bold serif 576,00 as 276,00; the
        // cross-checks then take 276 - 96 = 180 (a body amount) as the HT.
        {"serif_numero_de_facture/ht", "reconnaissance"},
        {"serif_numero_de_facture/ttc", "reconnaissance"},
        // No identifier but the customer's: the identifier search returns
        // the dossier's own, as on a document the company issued.
        {"sans_identifiant/siret", "identifiant propre"},
        // The recognition reads "Siret 96011739838615" as "96011/739838615"
        // and "FA000452" with one zero more.
        {"cour_date_longue_emission/siret", "reconnaissance"},
        {"cour_date_longue_emission/numero", "reconnaissance"},
    };
    return e;
}

}  // namespace

class tst_factures_variees : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void attendus();
    void champs_data();
    void champs();
    void copies_scannees();
    void cleanupTestCase();

private:
    QHash<QString, QStringList> lus_;
    QTemporaryDir dir_;
};

void tst_factures_variees::initTestCase()
{
    QVERIFY(dir_.isValid());
    pages_dorees::lecteur l;
    QVERIFY2(l.erreur().isEmpty(), qPrintable(l.erreur()));
    for (const attendu &f : factures()) {
        const QString pdf = dir_.filePath(f.nom + ".pdf");
        QVERIFY(ecrit_pdf(f.nom, pdf));
        QString erreur;
        const QVector<element_page> e = l.lit_pdf(pdf, &erreur);
        QVERIFY2(!e.isEmpty(), qPrintable(f.nom + ": " + erreur));
        lus_.insert(f.nom, valeurs_lues(e));
    }
}

// The invoices are varied and their expected values sound: valid seller
// identifiers apart from the customer's, totals that add up.
void tst_factures_variees::attendus()
{
    const QVector<attendu> f = factures();
    QVERIFY(f.size() >= 25);
    QSet<QString> noms;
    int avoirs = 0;
    for (const attendu &a : f) {
        QVERIFY2(!noms.contains(a.nom), qPrintable(a.nom));
        noms.insert(a.nom);
        QVERIFY2((a.variante == scan::aucun) == a.original.isEmpty(), qPrintable(a.nom));
        QVERIFY2(a.original.isEmpty() || noms.contains(a.original), qPrintable(a.nom));
        // An invoice without any identifier expects none.
        QVERIFY2(a.lsiret.isEmpty() || (a.lsiret.size() == 14 ? siret_valide(a.lsiret) : siren_valide(a.lsiret)),
                 qPrintable(a.nom));
        QVERIFY2(!a.lsiret.startsWith(siren_client), qPrintable(a.nom));
        QCOMPARE(std::llround((a.lht + a.ltva) * 100), std::llround(a.lttc * 100));
        QCOMPARE(a.ldate.size(), 10);
        avoirs += a.avoir;
    }
    QVERIFY(siret_valide(siret_client));
    QVERIFY(avoirs >= 2);
    for (const QString &k : ecarts_connus().keys())
        QVERIFY2(noms.contains(k.section(u'/', 0, 0)) && noms_champs.contains(k.section(u'/', 1)), qPrintable(k));
}

void tst_factures_variees::champs_data()
{
    QTest::addColumn<QString>("nom");
    for (const attendu &f : factures())
        QTest::newRow(qPrintable(f.nom)) << f.nom;
}

void tst_factures_variees::champs()
{
    QFETCH(QString, nom);
    attendu f;
    for (const attendu &a : factures())
        if (a.nom == nom)
            f = a;
    const QStringList e = valeurs_attendues(f);
    const QStringList l = lus_.value(nom);
    QCOMPARE(l.size(), e.size());
    QStringList faux;
    for (int i = 0; i < e.size(); ++i) {
        const QString cle = nom + u'/' + noms_champs[i];
        const bool juste = champ_juste(i, e[i], l[i]);
        if (ecarts_connus().contains(cle)) {
            if (juste)
                qInfo("%s lu juste désormais (%s)", qPrintable(cle), qPrintable(ecarts_connus().value(cle)));
            continue;
        }
        if (!juste)
            faux << QStringLiteral("%1 : attendu \"%2\", lu \"%3\"").arg(noms_champs[i], e[i], l[i]);
    }
    QVERIFY2(faux.isEmpty(), qPrintable(faux.join(u'\n')));
}

// A scanned copy (turned by up to 2°, 1-bit, grey with noise) reads within 2
// points of the same invoices clean, over each kind of copy.
void tst_factures_variees::copies_scannees()
{
    QHash<int, QPair<int, int>> propres, scannees;  // kind -> right, total
    int copies = 0;
    for (const attendu &f : factures()) {
        if (f.variante == scan::aucun)
            continue;
        ++copies;
        attendu o;
        for (const attendu &a : factures())
            if (a.nom == f.original)
                o = a;
        const QStringList e = valeurs_attendues(o);
        const QStringList lp = lus_.value(o.nom);
        const QStringList ls = lus_.value(f.nom);
        QPair<int, int> &p = propres[int(f.variante)];
        QPair<int, int> &s = scannees[int(f.variante)];
        for (int i = 0; i < e.size(); ++i) {
            p.first += champ_juste(i, e[i], lp.value(i));
            s.first += champ_juste(i, e[i], ls.value(i));
            ++p.second;
            ++s.second;
        }
    }
    QVERIFY(copies >= 6);
    for (auto it = propres.cbegin(); it != propres.cend(); ++it) {
        const double propre = 100.0 * it->first / it->second;
        const double scannee = 100.0 * scannees[it.key()].first / scannees[it.key()].second;
        qInfo("copies de type %d : %.1f %% (propres %.1f %%)", it.key(), scannee, propre);
        QVERIFY2(scannee >= propre - 2.0, qPrintable(QStringLiteral("%1 : %2 % contre %3 %").arg(it.key()).arg(scannee).arg(propre)));
    }
}

void tst_factures_variees::cleanupTestCase()
{
    int justes = 0, total = 0;
    const QString t = tableau_scores(lus_, &justes, &total);
    qInfo().noquote() << "\n" << t;
}

int main(int argc, char **argv)
{
    // The pages are drawn with fonts: a GUI application on the offscreen platform.
    QGuiApplication app(argc, argv);
    tst_factures_variees t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_factures_variees.moc"

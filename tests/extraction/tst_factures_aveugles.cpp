// The evaluation invoices: the set is drawn the same on every run, every
// invoice's expected values hold together and are printed on its page, and
// the pages are laid out without texts running into one another. The
// reading of these invoices is a measure (scripts/factures_variees.sh prints
// it), never asserted here.
#include "factures_aveugles.h"
#include "Utools_identifiants.h"

#include <QCryptographicHash>
#include <QDate>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <poppler-qt6.h>

#include <cmath>

using namespace factures_aveugles;

namespace {

QString chiffres(const QString &s)
{
    QString r;
    for (const QChar c : s)
        if (c.isDigit())
            r += c;
    return r;
}

// Every text drawn on the page, joined.
QString textes(const facture &f)
{
    QString t;
    for (const trace &x : f.traces)
        if (x.g == trace::texte || x.g == trace::texte_fin || x.g == trace::texte_centre)
            t += x.s + u'\n';
    return t;
}

// Whether an amount of the invoice is printed, in any of the forms the
// generator writes (blank, point or no thousands separator, comma or point).
bool montant_imprime(const QString &texte, double valeur)
{
    const qint64 c = std::llround(std::fabs(valeur) * 100);
    const QString e = QString::number(c / 100);
    const QString d = QStringLiteral("%1").arg(c % 100, 2, 10, QLatin1Char('0'));
    auto groupe = [&](const QString &sep) {
        QString g = e;
        for (qsizetype i = g.size() - 3; i > 0; i -= 3)
            g.insert(i, sep);
        return g;
    };
    for (const QString &sep : {QStringLiteral(" "), QStringLiteral("."), QString()})
        for (const QChar virgule : {u',', u'.'})
            if (texte.contains(groupe(sep) + virgule + d))
                return true;
    return false;
}

QByteArray empreinte(const QVector<facture> &v)
{
    QCryptographicHash h(QCryptographicHash::Sha1);
    for (const facture &f : v) {
        h.addData(f.a.nom.toUtf8());
        h.addData(f.police.toUtf8());
        for (const trace &t : f.traces)
            h.addData(QStringLiteral("%1|%2|%3|%4|%5|%6|%7|%8|%9\n")
                          .arg(int(t.g))
                          .arg(t.x, 0, 'f', 3)
                          .arg(t.y, 0, 'f', 3)
                          .arg(t.x2, 0, 'f', 3)
                          .arg(t.y2, 0, 'f', 3)
                          .arg(t.s)
                          .arg(t.points, 0, 'f', 3)
                          .arg(int(t.gras))
                          .arg(t.couleur)
                          .toUtf8());
    }
    return h.result().toHex();
}

}  // namespace

class tst_factures_aveugles : public QObject {
    Q_OBJECT

private slots:
    void meme_tirage();
    void attendus_data();
    void attendus();
    void ensemble();
    void mise_en_page();
    void pdf_dessine();
};

// Drawn again, every invoice is the same, drawing and values; the scanned
// copies are the same drawings as their invoices.
void tst_factures_aveugles::meme_tirage()
{
    const QVector<facture> &v = toutes();
    QVERIFY(v.size() > nombre_propres);
    QVector<facture> encore;
    for (int i = 0; i < nombre_propres; ++i) {
        const facture f = tire(i);
        QVERIFY2(f == v[i], qPrintable(f.a.nom));
        QCOMPARE(factures_variees::valeurs_attendues(f.a), factures_variees::valeurs_attendues(v[i].a));
        encore << f;
    }
    QCOMPARE(empreinte(encore), empreinte(v.mid(0, nombre_propres)));
    for (int i = nombre_propres; i < v.size(); ++i) {
        QVERIFY2(v[i].a.variante != scan::aucun, qPrintable(v[i].a.nom));
        bool trouve = false;
        for (int j = 0; j < nombre_propres; ++j)
            if (v[j].a.nom == v[i].a.original) {
                trouve = true;
                QCOMPARE(v[i].traces, v[j].traces);
                QCOMPARE(factures_variees::valeurs_attendues(v[i].a), factures_variees::valeurs_attendues(v[j].a));
            }
        QVERIFY2(trouve, qPrintable(v[i].a.nom));
    }
}

void tst_factures_aveugles::attendus_data()
{
    QTest::addColumn<int>("rang");
    for (int i = 0; i < toutes().size(); ++i)
        QTest::newRow(qPrintable(toutes()[i].a.nom)) << i;
}

// One invoice's expected values hold together: the seller's identifier
// with its keys and apart from the customer's, the totals to the cent over
// French VAT rates, a date of the work period, a number of its own printed
// on the page; a credit note names the invoice it corrects.
void tst_factures_aveugles::attendus()
{
    QFETCH(int, rang);
    const facture &f = toutes()[rang];
    const attendu &a = f.a;
    QVERIFY(siren_valide(f.siren_vendeur));
    QVERIFY(f.siren_vendeur != factures_variees::siren_client);
    QVERIFY(a.lsiret.startsWith(f.siren_vendeur));
    if (a.lsiret.size() == 14)
        QVERIFY(siret_valide(a.lsiret));
    else
        QCOMPARE(a.lsiret, f.siren_vendeur);

    qint64 base = 0, tva = 0;
    for (const ventilation &v : f.taux) {
        QVERIFY2(QList<int>({200, 100, 55, 21}).contains(v.taux_dixiemes), qPrintable(QString::number(v.taux_dixiemes)));
        QVERIFY(v.base > 0);
        QCOMPARE(v.tva, (v.base * v.taux_dixiemes + 500) / 1000);
        base += v.base;
        tva += v.tva;
    }
    QCOMPARE(std::llround(a.lht * 100), base);
    QCOMPARE(std::llround(a.ltva * 100), tva);
    QCOMPARE(std::llround(a.lttc * 100), base + tva);
    QCOMPARE(std::llround((a.lht + a.ltva) * 100), std::llround(a.lttc * 100));

    const QDate d = QDate::fromString(a.ldate, QStringLiteral("dd/MM/yyyy"));
    QVERIFY2(d.isValid(), qPrintable(a.ldate));
    QVERIFY(d >= QDate(2017, 1, 1) && d <= QDate(2026, 12, 31));

    QVERIFY(a.lfacture.size() >= 3);
    QCOMPARE(a.lfacture, chiffres(f.numero_imprime));
    const QString t = textes(f);
    QVERIFY2(t.contains(f.numero_imprime), qPrintable(f.numero_imprime));
    bool identifiant = false;
    for (QString ligne : t.split(u'\n'))
        identifiant = identifiant || ligne.remove(u' ').remove(u'.').contains(a.lsiret);
    QVERIFY2(identifiant, qPrintable(a.lsiret));
    QVERIFY2(montant_imprime(textes(f), a.lttc), qPrintable(QString::number(a.lttc)));
    QVERIFY2(montant_imprime(textes(f), a.lht), qPrintable(QString::number(a.lht)));

    QCOMPARE(a.avoir, a.nom.contains(QStringLiteral("_avoir")));
    if (a.avoir) {
        QVERIFY(!f.facture_corrigee.isEmpty());
        QVERIFY(textes(f).contains(f.facture_corrigee));
        QVERIFY(chiffres(f.facture_corrigee) != a.lfacture);
    } else {
        QVERIFY(f.facture_corrigee.isEmpty());
    }
    QCOMPARE(a.serie, nom_serie);
}

// The set as a whole: enough invoices, names of their own, credit notes,
// one and several VAT rates, every kind of scanned copy, several fonts.
void tst_factures_aveugles::ensemble()
{
    const QVector<attendu> v = factures();
    QCOMPARE(v.size(), toutes().size());
    QVERIFY(nombre_propres >= 60);
    QSet<QString> noms, polices, numeros;
    int avoirs = 0, plusieurs_taux = 0, siren_seul = 0;
    QSet<int> copies;
    for (const facture &f : toutes()) {
        QVERIFY2(!noms.contains(f.a.nom), qPrintable(f.a.nom));
        noms << f.a.nom;
        polices << f.police;
        if (f.a.variante != scan::aucun) {
            copies << int(f.a.variante);
            continue;
        }
        numeros << f.a.lfacture;
        avoirs += f.a.avoir;
        plusieurs_taux += f.taux.size() > 1;
        siren_seul += f.a.lsiret.size() == 9;
    }
    QVERIFY(numeros.size() >= nombre_propres - 2);
    QVERIFY(avoirs >= 6);
    QVERIFY(plusieurs_taux >= 8);
    QVERIFY(siren_seul >= 8);
    QCOMPARE(copies.size(), 3);
    QVERIFY(polices.size() >= 6);
}

// Every text stays on the sheet, and no two texts of a page cover each
// other (the sizes estimated as the generator estimates them, a little
// smaller).
void tst_factures_aveugles::mise_en_page()
{
    QStringList fautes;
    for (int i = 0; i < nombre_propres; ++i) {
        const facture &f = toutes()[i];
        QVector<QRectF> boites;
        QVector<QString> s;
        QFont police(f.police);
        for (const trace &t : f.traces) {
            if (t.g == trace::trait || t.g == trace::pave || t.s.trimmed().isEmpty())
                continue;
            police.setPixelSize(qRound(t.points * 300.0 / 72.0));
            police.setBold(t.gras);
            const QFontMetricsF fm(police);
            const double l = fm.horizontalAdvance(t.s) * 25.4 / 300;
            const double haut = fm.capHeight() * 25.4 / 300;
            const double x = t.g == trace::texte ? t.x : t.g == trace::texte_fin ? t.x - l : t.x - l / 2;
            const QRectF b(x, t.y - haut, l, haut);
            if (b.left() < 0 || b.right() > 210 || b.top() < 0 || b.bottom() > 297)
                fautes << QStringLiteral("%1 : « %2 » hors de la page").arg(f.a.nom, t.s);
            for (int j = 0; j < boites.size(); ++j)
                if (boites[j].adjusted(0.3, 0.3, -0.3, -0.3).intersects(b.adjusted(0.3, 0.3, -0.3, -0.3)))
                    fautes << QStringLiteral("%1 : « %2 » sur « %3 »").arg(f.a.nom, t.s, s[j]);
            boites << b;
            s << t.s;
        }
    }
    QVERIFY2(fautes.isEmpty(), qPrintable(fautes.join(u'\n')));
}

// The PDF file of an invoice and of a scanned copy: one A4 page, drawn the
// same twice; a name outside the set writes nothing.
void tst_factures_aveugles::pdf_dessine()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const facture &propre = toutes()[1];
    const facture &copie = toutes()[nombre_propres];
    QCOMPARE(copie.a.original, propre.a.nom);
    for (const facture *f : {&propre, &copie}) {
        QImage images[2];
        for (int k = 0; k < 2; ++k) {
            const QString chemin = dir.filePath(QStringLiteral("%1_%2.pdf").arg(f->a.nom).arg(k));
            QVERIFY(ecrit_pdf(f->a.nom, chemin));
            const auto doc = Poppler::Document::load(chemin);
            QVERIFY(doc);
            QCOMPARE(doc->numPages(), 1);
            const auto page = doc->page(0);
            QCOMPARE(qRound(page->pageSizeF().width() * 25.4 / 72), 210);
            QCOMPARE(qRound(page->pageSizeF().height() * 25.4 / 72), 297);
            images[k] = page->renderToImage(75, 75);
        }
        QVERIFY(!images[0].isNull());
        QCOMPARE(images[0], images[1]);
    }
    QVERIFY(!ecrit_pdf(QStringLiteral("absente"), dir.filePath(QStringLiteral("absente.pdf"))));
}

int main(int argc, char **argv)
{
    // The pages are drawn with fonts: a GUI application on the offscreen platform.
    QGuiApplication app(argc, argv);
    tst_factures_aveugles t;
    return QTest::qExec(&t, argc, argv);
}

#include "tst_factures_aveugles.moc"

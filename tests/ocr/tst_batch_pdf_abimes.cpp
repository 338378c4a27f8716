// PDF files damaged as mailing and billing software damage them (offsets of
// the cross-reference table a few bytes off, stream lengths that lie, no
// "startxref", a page tree that miscounts its pages) are documents like any
// other: the batch window ("Nouveau batch", the engine reading the PDF
// itself or the page rendering to TIFF) and the background window of the
// scan-folder task store every page, in order, with its characters, under
// the document's own name. A file nothing can read leaves no batch, and
// the error log says why.

#include "tst_batch_outils.h"

#include <QCheckBox>

#include "fmocr_batch.h"
#include "fmocr_engine.h"
#include "pdf_abimes.h"

using namespace batch_test;
using pdf_abimes::abimage;
Q_DECLARE_METATYPE(pdf_abimes::abimage)

namespace {

enum class fenetre { lecture_pdf, rendu_tiff, fond };

// Everything the error log received today.
QString journal_erreurs()
{
    QString texte;
    for (const QFileInfo& f :
         QDir(DataModule1->chemin_log).entryInfoList({QStringLiteral("talvane erreurs*")}, QDir::Files)) {
        QFile fichier(f.filePath());
        if (fichier.open(QIODevice::ReadOnly))
            texte += QString::fromUtf8(fichier.readAll());
    }
    return texte;
}

// The characters stored for a page, as text without blanks.
QString texte_page(int id, int page)
{
    QString t;
    for (const QVariantMap& m :
         lignes(QStringLiteral("select Item from Batch_numerisation_element where ID_BATCH = ? and ID_PAGE = ? "
                               "order by ID_nbre"),
                {id, page}))
        t += QChar(m.value(QStringLiteral("Item")).toInt());
    t.remove(QLatin1Char(' '));
    return t;
}

}  // namespace

Q_DECLARE_METATYPE(fenetre)

class tst_batch_pdf_abimes : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void pdf_repare_traite_en_entier_data();
    void pdf_repare_traite_en_entier();
    void pdf_illisible_sans_batch_data();
    void pdf_illisible_sans_batch();

private:
    // The document damaged as asked, in the scan folder; its path.
    QString prepare(abimage dommage, const QString& nom);
    // "Nouveau batch" on `relatif`, or the background window on `chemin`;
    // the messages and notices shown.
    QStringList lance(fenetre f, const QString& chemin, const QString& relatif);

    banc banc_;
    QString intact_;
};

void tst_batch_pdf_abimes::initTestCase()
{
    const QString e = banc_.prepare();
    QVERIFY2(e.isEmpty(), qPrintable(e));
    intact_ = banc_.dossier.racine() + QStringLiteral("/intact.pdf");
    QVERIFY(ecrit_pdf(intact_, 3).isEmpty());
}

void tst_batch_pdf_abimes::cleanupTestCase()
{
    delete fmWait;
    fmWait = nullptr;
}

void tst_batch_pdf_abimes::init()
{
    banc_.hote.v_okfermer = false;
    banc_.hote.v_TFnombre_batch = 0;
    banc_.hote.v_TFnombre_doc = 0;
    banc_.hote.v_TFnombre_erreur = 0;
    liste_erreurs.clear();
}

QString tst_batch_pdf_abimes::prepare(abimage dommage, const QString& nom)
{
    const QString chemin = banc_.scans + QStringLiteral("/abimes/") + nom;
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    const QString e = pdf_abimes::abime_fichier(intact_, chemin, dommage);
    return e.isEmpty() ? chemin : QString();
}

QStringList tst_batch_pdf_abimes::lance(fenetre f, const QString& chemin, const QString& relatif)
{
    QStringList vus;
    if (f == fenetre::fond) {
        repondeur_messages boites(false);
        banc_.hote.v_nom_batch_a_traiter_fond = chemin;
        TfmVURK_engine w;
        w.AdvTaskDialog1->delai_fermeture = 50;
        if (execute_modal(w, [] {}) == -1)
            vus << QStringLiteral("<fenêtre restée ouverte>");
        return vus << w.AdvTaskDialog1->messages_vus << boites.textes;
    }
    repondeur_messages boites;
    TfmVURK_batch w;
    if (!w.okinit)
        return {QStringLiteral("<moteur NSOCR introuvable>")};
    execute_modal(w, [&] {
        w.Checktiff->setChecked(f == fenetre::rendu_tiff);
        if (w.ouvrir_document(relatif))
            w.traitement_batch(true);
        w.close();
    });
    return vus << boites.textes;
}

void tst_batch_pdf_abimes::pdf_repare_traite_en_entier_data()
{
    QTest::addColumn<abimage>("dommage");
    QTest::addColumn<fenetre>("f");
    const QList<QPair<const char*, abimage>> dommages{{"xref décalée", abimage::xref_decale},
                                                       {"longueurs fausses", abimage::longueur_fausse},
                                                       {"sans startxref", abimage::sans_startxref},
                                                       {"compte de pages faux", abimage::compte_faux}};
    for (const auto& [nom, d] : dommages) {
        QTest::addRow("%s, nouveau batch lisant le PDF", nom) << d << fenetre::lecture_pdf;
        QTest::addRow("%s, nouveau batch rendu en TIFF", nom) << d << fenetre::rendu_tiff;
        QTest::addRow("%s, tache de fond", nom) << d << fenetre::fond;
    }
}

void tst_batch_pdf_abimes::pdf_repare_traite_en_entier()
{
    QFETCH(abimage, dommage);
    QFETCH(fenetre, f);
    const QString nom = QStringLiteral("d%1_f%2.pdf").arg(int(dommage)).arg(int(f));
    const QString chemin = prepare(dommage, nom);
    QVERIFY(!chemin.isEmpty());
    const QStringList vus = lance(f, chemin, QStringLiteral("abimes/") + nom);

    // The batch names the document as an intact one would: the PDF read
    // by the engine, or the TIFF rendered beside it.
    const QString base = QStringLiteral("abimes/") + QFileInfo(nom).completeBaseName();
    const QString nom_batch = base + (f == fenetre::lecture_pdf ? QStringLiteral(".pdf") : QStringLiteral(".tiff"));
    const int id = id_batch(nom_batch);
    QVERIFY2(id > 0, qPrintable(nom_batch + QStringLiteral(" : ") + vus.join(QLatin1Char('|'))));
    const QStringList attendus =
        f == fenetre::fond
            ? QStringList{QStringLiteral("Importation batch  n° %1 terminé 3 page(s) traitée(s)").arg(id)}
            : QStringList{QStringLiteral("Importation batch terminé 3 page(s) traitée(s)")};
    QCOMPARE(vus, attendus);
    QCOMPARE(valeur(QStringLiteral("select Nbre_pages_doc from Batch_numerisation where ID = ?"), {id}).toInt(), 3);
    QCOMPARE(pages_du_batch(id), (QList<int>{1, 2, 3}));
    // Each page is itself, read whole: the invoice, then the two pages of terms.
    QVERIFY2(texte_page(id, 1).contains(QStringLiteral("FACTURE")), qPrintable(texte_page(id, 1)));
    for (int p = 2; p <= 3; ++p) {
        const QString t = texte_page(id, p);
        QVERIFY2(t.contains(QStringLiteral("CONDITIONS")) && t.contains(QStringLiteral("%1/3").arg(p)), qPrintable(t));
    }
    // Nothing else is left beside the document (no repaired copy).
    QStringList fichiers = QDir(QFileInfo(chemin).absolutePath())
                               .entryList({QFileInfo(nom).completeBaseName() + QStringLiteral("*")},
                                          QDir::Files | QDir::Hidden);
    fichiers.sort();
    QStringList restants{nom};
    if (f != fenetre::lecture_pdf)
        restants << QFileInfo(nom).completeBaseName() + QStringLiteral(".tiff");
    restants.sort();
    QCOMPARE(fichiers, restants);
    if (f == fenetre::fond) {
        QCOMPARE(banc_.hote.v_okfermer, false);
        QCOMPARE(banc_.hote.v_TFnombre_doc, 3);
        QCOMPARE(liste_erreurs, QString());
    }
}

void tst_batch_pdf_abimes::pdf_illisible_sans_batch_data()
{
    QTest::addColumn<abimage>("dommage");
    QTest::addColumn<fenetre>("f");
    QTest::newRow("illisible, nouveau batch") << abimage::illisible << fenetre::lecture_pdf;
    QTest::newRow("illisible, tache de fond") << abimage::illisible << fenetre::fond;
}

void tst_batch_pdf_abimes::pdf_illisible_sans_batch()
{
    QFETCH(abimage, dommage);
    QFETCH(fenetre, f);
    const QString nom = QStringLiteral("illisible_d%1_f%2.pdf").arg(int(dommage)).arg(int(f));
    const QString chemin = prepare(dommage, nom);
    QVERIFY(!chemin.isEmpty());
    const int avant = valeur(QStringLiteral("select count(*) from Batch_numerisation")).toInt();
    const QStringList vus = lance(f, chemin, QStringLiteral("abimes/") + nom);
    QCOMPARE(valeur(QStringLiteral("select count(*) from Batch_numerisation")).toInt(), avant);
    // Said, not passed over in silence, and the reason is in the error
    // log; the file stays as it was.
    QVERIFY(!vus.isEmpty());
    const QString e = journal_erreurs();
    QVERIFY2(e.contains(QStringLiteral("Conversion TIFF de ") + chemin
                        + QStringLiteral(" : document PDF illisible, même après réparation")),
             qPrintable(e));
    QVERIFY(QFile::exists(chemin));
    if (f == fenetre::fond) {
        QCOMPARE(banc_.hote.v_okfermer, true);
        QVERIFY(!liste_erreurs.isEmpty());
    }
}

QTEST_MAIN(tst_batch_pdf_abimes)
#include "tst_batch_pdf_abimes.moc"

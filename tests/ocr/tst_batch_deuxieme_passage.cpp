// The PRO edition's second pass: a page read by TOCR whose fields look wrong
// is read again by NSOCR when "2 passages sur erreur" is checked, unless it
// is not meant for accounting; the options are given back afterwards.
// NSOCR's characters always carry the quality 100, TOCR's their confidence,
// so the stored characters tell which engine read the page last.

#include "tst_batch_outils.h"

#include <QCheckBox>

#include "fmocr_batch.h"

using namespace batch_test;

class tst_batch_deuxieme_passage : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void deuxieme_passage_data();
    void deuxieme_passage();

private:
    banc banc_;
};

void tst_batch_deuxieme_passage::initTestCase()
{
    const QString e = banc_.prepare(true);
    QVERIFY2(e.isEmpty(), qPrintable(e));
}

void tst_batch_deuxieme_passage::cleanupTestCase()
{
    delete fmWait;
    fmWait = nullptr;
}

void tst_batch_deuxieme_passage::deuxieme_passage_data()
{
    QTest::addColumn<bool>("deux_passages");
    QTest::addColumn<bool>("compta");
    QTest::addColumn<bool>("relue");
    QTest::newRow("page en erreur relue par NSOCR") << true << true << true;
    QTest::newRow("option décochée") << false << true << false;
    QTest::newRow("page non autorisée en compta") << true << false << false;
}

void tst_batch_deuxieme_passage::deuxieme_passage()
{
    QFETCH(bool, deux_passages);
    QFETCH(bool, compta);
    QFETCH(bool, relue);
    const QString fichier = QStringLiteral("passage_%1.pdf").arg(QTest::currentDataTag()).replace(QLatin1Char(' '),
                                                                                                   QLatin1Char('_'));
    QVERIFY(ecrit_pdf(banc_.scans + QLatin1Char('/') + fichier, 1, false).isEmpty());

    bool pro = false, pro_apres = false, flou_apres = true, passage_apres = true;
    repondeur_messages boites;
    {
        TfmVURK_batch w;
        QVERIFY2(w.okinit, "moteur NSOCR introuvable");
        execute_modal(w, [&] {
            pro = w.moteur_ocr == 1 && w.Checkpro->isChecked();
            w.Check2passages->setChecked(deux_passages);
            w.Checkcompta->setChecked(compta);
            w.cbBlur->setChecked(true);
            if (w.ouvrir_document(fichier))
                w.traitement_batch(false);
            pro_apres = w.Checkpro->isChecked();
            flou_apres = w.cbBlur->isChecked();
            passage_apres = w.cest_le_deuxieme_passage;
            w.close();
        });
    }
    QVERIFY2(pro, "édition PRO attendue (TOCR chargé, Moteur pro coché)");
    QVERIFY2(boites.textes.isEmpty(), qPrintable(boites.textes.join(QLatin1Char('|'))));
    const int id = id_batch(fichier);
    QVERIFY(id > 0);
    QCOMPARE(pages_du_batch(id), QList<int>{1});
    // The page has an error mark: the terms page names no supplier.
    QVERIFY(valeur(QStringLiteral("select trim(coalesce(REF_fournisseur, '')) from Batch_numerisation_page where "
                                  "ID_BATCH = ?"),
                   {id})
                .toString()
                .isEmpty());

    const int total =
        valeur(QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = ?"), {id}).toInt();
    const int nsocr =
        valeur(QStringLiteral("select count(*) from Batch_numerisation_element where ID_BATCH = ? and Qualite = 100"),
               {id})
            .toInt();
    QVERIFY2(total > 20, qPrintable(QString::number(total)));
    if (relue)
        QCOMPARE(nsocr, total);
    else
        QVERIFY2(nsocr < total, qPrintable(QStringLiteral("%1 sur %2").arg(nsocr).arg(total)));

    QVERIFY(pro_apres);
    QVERIFY(!passage_apres);
    // "Doc dégradé" is unchecked by a second pass, kept otherwise.
    QCOMPARE(flou_apres, !relue);
}

QTEST_MAIN(tst_batch_deuxieme_passage)
#include "tst_batch_deuxieme_passage.moc"

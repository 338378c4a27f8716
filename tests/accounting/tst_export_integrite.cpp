// What an export leaves on the disk when things go wrong, through the real
// export dialog and runner on a real dossier:
// - a full disk: in every layout, one message with the system's reason, the
//   dialog stays open (so the pages are never offered for marking), and the
//   earlier export file and page files are there byte for byte, with no
//   temporary file left;
// - a re-export of the same period that fails while placing its page files
//   (before the first one, or after some took their places) leaves the
//   earlier export file and page files as they were;
// - dossier codes and piece references with separators, paths, tabs and
//   leading dashes name files inside the export folder only;
// - amounts of ten billion euros and more: the fixed-width layouts refuse
//   them naming the piece, the others write every digit;
// - the workbook and the page PDFs of the entries view on a full disk;
// - a read-only export folder: the page-image layouts name the folder and
//   the system's reason.

#include "UOKexport.h"
#include "UOKmessage.h"
#include "dataset.h"
#include "Udatamodule1.h"
#include "Uecritures_comptables.h"
#include "Updf.h"
#include "disque_plein.h"
#include "dossier_pages.h"
#include "ecriture_sure.h"
#include "export_cegid.h"
#include "export_fixtures.h"
#include "export_sage.h"
#include "format_export.h"
#include "groupe_radio.h"
#include "images_export_pdf.h"
#include "lance_export.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLineEdit>
#include <QMap>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <unistd.h>

using namespace pages_test;
using namespace export_test;

namespace {

const QString stem = QStringLiteral("Ecritures comptables  DU 01032024 AU 31032024");
const QDateTime heure_fixe(QDate(2024, 4, 2), QTime(9, 5, 7));

QByteArray apercu(int page)
{
    QImage image(200 + 10 * page, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(20, 20, 50, 50 + page, Qt::black);
    p.end();
    QByteArray jpeg;
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG", 85);
    return jpeg;
}

bool ecrit_brut(const QString& chemin, const QByteArray& octets)
{
    QDir().mkpath(QFileInfo(chemin).absolutePath());
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly) && f.write(octets) == octets.size() && f.flush();
}

// Every entry under a folder, hidden ones included, with the bytes of each
// file ("<dossier>" for a folder).
QMap<QString, QByteArray> etat(const QString& racine, const QString& sous = QString())
{
    QMap<QString, QByteArray> r;
    const QDir d(racine + u'/' + sous);
    for (const QFileInfo& f : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        const QString nom = sous.isEmpty() ? f.fileName() : sous + u'/' + f.fileName();
        if (f.isDir()) {
            r.insert(nom + u'/', "<dossier>");
            r.insert(etat(racine, nom));
        } else {
            r.insert(nom, lit(f.absoluteFilePath()));
        }
    }
    return r;
}

QStringList noms(const QMap<QString, QByteArray>& e)
{
    return e.keys();
}

// Two rows (supplier and charge) of a piece on page `page` of batch 12.
void ajoute_piece(table_ecritures& t, int page, int piece, centimes montant = 12050)
{
    ligne_ecriture a = table_exemple().at(0);
    ligne_ecriture b = table_exemple().at(1);
    for (ligne_ecriture* l : {&a, &b}) {
        l->NUM_PAGE = page;
        l->Piece = piece;
        l->REF_PIECE = QStringLiteral("AB000012%1").arg(page, 5, 10, QLatin1Char('0'));
    }
    a.CREDIT = montant;
    b.DEBIT = montant;
    t.ajoute(a);
    t.ajoute(b);
}

QString prepare_societe(Dossier& d, const QString& principal)
{
    const QString e = d.execute(
        QStringLiteral("update identification_societe set RENS_02=?, RENS_19=?, RENS_16=?, CODE_JO=?, DEBUT_EXER=?, "
                       "FIN_EXER=?"),
        {principal, QStringLiteral("DUP01"), QStringLiteral("AB"), QStringLiteral("HA"), QDate(2024, 1, 1),
         QDate(2024, 12, 31)});
    d.dm().reinit_societe();
    return e;
}

societe_compta societe_du_dossier()
{
    Table* t = DataModule1->UniTable_societe;
    return lit_societe_compta([t](const QString& nom) { return t->fieldByName(nom).value(); });
}

void clique(QAbstractButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

void lignes_des_formats()
{
    QTest::addColumn<int>("index");
    for (int i = 0; i < nombre_formats_export(); ++i)
        QTest::newRow(format_export_index(i).libelle) << i;
}

}  // namespace

class tst_export_integrite : public banc_pages
{
    Q_OBJECT

public:
    tst_export_integrite() : banc_pages(QStringLiteral("tst_export_integrite")) {}

private:
    // Batch 12, pages 1 to 8 with their previews: page 3 takes the two
    // pages before it, page 5 the page after it.
    static QString remplit(Dossier& d)
    {
        for (int p = 1; p <= 8; ++p) {
            const int liees = p == 3 ? 2 : p == 5 ? -1 : 0;
            const QString e = d.page(12, p, cols({{"Document", apercu(p)}, {"Page_document", liees}}), QString());
            if (!e.isEmpty())
                return e;
        }
        return QString();
    }

    static table_ecritures table_pages(centimes montant = 12050)
    {
        table_ecritures t;
        ajoute_piece(t, 3, 1, montant);
        ajoute_piece(t, 5, 2, montant);
        ajoute_piece(t, 8, 3, montant);
        return t;
    }

private Q_SLOTS:
    void init() { fixe_heure_export(heure_fixe); }
    void cleanup() { libere_heure_export(); }

    void disque_plein_data() { lignes_des_formats(); }
    void disque_plein()
    {
        QFETCH(int, index);
        ::disque_plein disque;
        BESOIN_DISQUE_PLEIN(disque);
        Dossier d;
        OK(d.ouvre());
        OK(remplit(d));
        const QString principal = disque.chemin() + QStringLiteral("/principal");
        QVERIFY(QDir().mkpath(principal));
        OK(prepare_societe(d, principal));

        // The export made earlier under the same name, with its page files
        // and its chart.
        const QString fichier = nom_fichier_export(index, principal + u'/', stem, heure_fixe, societe_du_dossier());
        const QString dossier = QFileInfo(fichier).absolutePath() + u'/';
        QVERIFY(ecrit_brut(fichier, "export precedent\r\n"));
        if (index == export_index_quadra)
            QVERIFY(ecrit_brut(dossier + QStringLiteral("00120003.PDF"), "ancienne page"));
        if (index == export_index_cegid)
            QVERIFY(ecrit_brut(dossier + QStringLiteral("AB00001200003.PDF"), "ancienne page"));
        if (index == export_index_sage_pnm || index == export_index_sage_pnm_401_411)
            QVERIFY(ecrit_brut(fichier_pnc(fichier), "ancien plan"));
        const QMap<QString, QByteArray> avant = etat(principal);
        const QString plein = disque.remplit();
        QVERIFY2(plein.isEmpty(), qPrintable(plein));

        const table_ecritures table = table_pages();
        Repondeur repondeur;
        TOKexport dlg(table);
        dlg.cxperdebut->setText(QStringLiteral("01/03/2024"));
        dlg.cxperfin->setText(QStringLiteral("31/03/2024"));
        dlg.cxfile->setText(stem);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        clique(dlg.cxtype->findChild<QRadioButton*>(QStringLiteral("cxtype%1").arg(index)));
        QCOMPARE(dlg.cxfile->text(), fichier);
        clique(dlg.Okbtn);

        // One message, with the system's reason; nothing said written.
        QTRY_COMPARE(repondeur.textes.size(), 1);
        QTest::qWait(50);
        QCOMPARE(repondeur.textes.size(), 1);
        const QString m = repondeur.textes.at(0);
        QVERIFY2(m.contains(raison_systeme(ENOSPC)), qPrintable(m));
        QVERIFY2(!m.contains(QLatin1String("Export écritures effectué.")), qPrintable(m));
        QVERIFY2(m.endsWith(QLatin1String("Pas de nouvelle exportation!")), qPrintable(m));
        // The dialog stays open: the entries view records no export, and the
        // marking of the pages is never offered.
        QVERIFY(dlg.isVisible());
        QVERIFY(dlg.result() != QDialog::Accepted);
        QVERIFY(!dlg.issue().reussi);
        QVERIFY(dlg.issue().images.isEmpty());
        // The earlier files byte for byte, nothing more (no memory file, no
        // temporary file).
        QCOMPARE(noms(etat(principal)), noms(avant));
        QVERIFY(etat(principal) == avant);
        dlg.reject();
    }

    void reexport_echoue_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("derniere_page");
        QTest::newRow("QUADRATUS") << int(export_index_quadra) << "00120008.PDF";
        QTest::newRow("Cegid") << int(export_index_cegid) << "AB00001200008.PDF";
    }
    void reexport_echoue()
    {
        QFETCH(int, index);
        QFETCH(QString, derniere_page);
        Dossier d;
        OK(d.ouvre());
        OK(remplit(d));
        QTemporaryDir dir;
        contexte_export c = contexte(nom_fichier_export(index, dir.path() + u'/', stem, heure_fixe, societe_test()));
        const issue_export premier = lance_export_dossier(index, table_pages(), c, d.db());
        QVERIFY2(premier.reussi, qPrintable(premier.message));
        QCOMPARE(premier.images.size(), 6);
        const QString dossier = QFileInfo(c.fichier).absolutePath() + u'/';
        QVERIFY(QFileInfo(dossier + derniere_page).isFile());

        // Before the second export of the period, a folder takes the place of
        // the last page file the export puts in place.
        QVERIFY(QFile::remove(dossier + derniere_page));
        QVERIFY(QDir().mkpath(dossier + derniere_page));
        const QMap<QString, QByteArray> avant = etat(dir.path());

        // Other amounts, other linked pages: every new file differs.
        OK(d.execute(QStringLiteral("update Batch_numerisation_page set Page_document = 0")));
        const issue_export second = lance_export_dossier(index, table_pages(99999), c, d.db());
        QVERIFY(!second.reussi);
        QVERIFY(second.alerte);
        QCOMPARE(second.message, QStringLiteral("Ecriture du fichier impossible : ") + dossier + derniere_page
                                     + QStringLiteral(" : ") + raison_systeme(EISDIR)
                                     + QStringLiteral("\rPas de nouvelle exportation!"));
        QCOMPARE(noms(etat(dir.path())), noms(avant));
        QVERIFY(etat(dir.path()) == avant);

        // The folder gone, the same export goes through and replaces them all.
        QVERIFY(QDir(dossier + derniere_page).removeRecursively());
        const issue_export troisieme = lance_export_dossier(index, table_pages(99999), c, d.db());
        QVERIFY2(troisieme.reussi, qPrintable(troisieme.message));
        QVERIFY(lit(c.fichier) != avant.value(QFileInfo(c.fichier).absoluteFilePath().mid(dir.path().size() + 1)));
        QVERIFY(!noms(etat(dir.path())).join(u' ').contains(u'/' + QStringLiteral(".")));
    }

    // A re-export whose last page file cannot be replaced (the earlier file
    // is immutable) after the first ones took their places: those are put
    // back, and the folder holds the earlier export file and page files as
    // they were.
    void reexport_echoue_en_cours_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("derniere_page");
        QTest::newRow("QUADRATUS") << int(export_index_quadra) << "00120008.PDF";
        QTest::newRow("Cegid") << int(export_index_cegid) << "AB00001200008.PDF";
    }
    void reexport_echoue_en_cours()
    {
        QFETCH(int, index);
        QFETCH(QString, derniere_page);
        Dossier d;
        OK(d.ouvre());
        OK(remplit(d));
        QTemporaryDir dir;
        contexte_export c = contexte(nom_fichier_export(index, dir.path() + u'/', stem, heure_fixe, societe_test()));
        const issue_export premier = lance_export_dossier(index, table_pages(), c, d.db());
        QVERIFY2(premier.reussi, qPrintable(premier.message));
        const QString dossier = QFileInfo(c.fichier).absolutePath() + u'/';
        const QString verrouille = dossier + derniere_page;
        struct immuable {
            QString chemin;
            bool pose(bool oui)
            {
                const int fd = ::open(QFile::encodeName(chemin).constData(), O_RDONLY);
                if (fd < 0)
                    return false;
                int drapeaux = 0;
                bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &drapeaux) == 0;
                drapeaux = oui ? drapeaux | FS_IMMUTABLE_FL : drapeaux & ~FS_IMMUTABLE_FL;
                ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &drapeaux) == 0;
                ::close(fd);
                return ok;
            }
            ~immuable() { pose(false); }
        } garde{verrouille};
        if (!garde.pose(true))
            QSKIP("no file can be made immutable here: the case is not tried");
        const QMap<QString, QByteArray> avant = etat(dir.path());

        OK(d.execute(QStringLiteral("update Batch_numerisation_page set Page_document = 0")));
        const issue_export second = lance_export_dossier(index, table_pages(99999), c, d.db());
        QVERIFY(!second.reussi);
        QVERIFY(second.alerte);
        QCOMPARE(second.message, QStringLiteral("Ecriture du fichier impossible : ") + verrouille
                                     + QStringLiteral(" : ") + raison_systeme(EPERM)
                                     + QStringLiteral("\rPas de nouvelle exportation!"));
        QCOMPARE(noms(etat(dir.path())), noms(avant));
        QVERIFY(etat(dir.path()) == avant);
    }

    // A read-only export folder (a disk mounted read-only, which stops root
    // as well): the message of the page-image layouts names the folder and
    // the system's reason, and nothing changes.
    void dossier_en_lecture_seule_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("reexport");
        QTest::newRow("QUADRATUS, new folder") << int(export_index_quadra) << false;
        QTest::newRow("QUADRATUS, earlier folder") << int(export_index_quadra) << true;
        QTest::newRow("Cegid, new folder") << int(export_index_cegid) << false;
        QTest::newRow("Cegid, earlier folder") << int(export_index_cegid) << true;
    }
    void dossier_en_lecture_seule()
    {
        QFETCH(int, index);
        QFETCH(bool, reexport);
        ::disque_plein disque;
        BESOIN_DISQUE_PLEIN(disque);
        Dossier d;
        OK(d.ouvre());
        OK(remplit(d));
        const QString racine = disque.chemin() + QStringLiteral("/export");
        QVERIFY(QDir().mkpath(racine));
        const contexte_export c = contexte(nom_fichier_export(index, racine + u'/', stem, heure_fixe, societe_test()));
        const QString dossier = QFileInfo(c.fichier).absolutePath();
        if (reexport) {
            const issue_export premier = lance_export_dossier(index, table_pages(), c, d.db());
            QVERIFY2(premier.reussi, qPrintable(premier.message));
        }
        QVERIFY2(::mount("tmpfs", QFile::encodeName(disque.chemin()).constData(), "tmpfs", MS_REMOUNT | MS_RDONLY,
                         "size=512k")
                     == 0,
                 std::strerror(errno));
        const QMap<QString, QByteArray> avant = etat(disque.chemin());

        const issue_export r = lance_export_dossier(index, table_pages(99999), c, d.db());
        QVERIFY(!r.reussi);
        QVERIFY(r.alerte);
        const QString attendu = (reexport ? QStringLiteral("Ecriture impossible dans le dossier ")
                                          : QStringLiteral("Création du dossier impossible : "))
                                + dossier + QStringLiteral(" : ") + raison_systeme(EROFS);
        QVERIFY2(r.message.contains(attendu), qPrintable(r.message));
        QVERIFY(r.message.contains(c.fichier));
        QVERIFY(!r.message.contains(QLatin1String("effectué")));
        QVERIFY(r.message.endsWith(QLatin1String("Pas de nouvelle exportation!")));
        QVERIFY(etat(disque.chemin()) == avant);
    }

    void noms_inforce_data()
    {
        QTest::addColumn<QString>("RENS_19");
        QTest::addColumn<QString>("RAISON_SOC");
        QTest::addColumn<QString>("nom");
        QTest::newRow("slash in the code") << "A/B CONSEIL" << "X" << "A_B Ct01.inf";
        QTest::newRow("path up") << "../../ETC" << "X" << "_._..t01.inf";
        QTest::newRow("code ../..") << "../.." << "X" << "_._..t01.inf";
        QTest::newRow("backslash") << "..\\AB" << "X" << "_._ABt01.inf";
        QTest::newRow("tab") << "A\tBCD" << "X" << "A_BCDt01.inf";
        QTest::newRow("leading dash") << "-RF" << "X" << "_RF  t01.inf";
        QTest::newRow("leading dot") << ".HID" << "X" << "_HID t01.inf";
        QTest::newRow("company name with a slash") << "" << "A/B CONSEIL" << "A_BCOt01.inf";
    }
    void noms_inforce()
    {
        QFETCH(QString, RENS_19);
        QFETCH(QString, RAISON_SOC);
        QFETCH(QString, nom);
        QTemporaryDir dir;
        contexte_export c = contexte();
        c.societe.RENS_19 = RENS_19;
        c.societe.RAISON_SOC = RAISON_SOC;
        const QString dossier = dir.path() + QStringLiteral("/a/b/export/");
        QVERIFY(QDir().mkpath(dossier));
        c.fichier = nom_fichier_export(export_index_inforce, dossier, stem, heure_fixe, c.societe);
        QCOMPARE(c.fichier, dossier + nom);
        const issue_export r = lance_export(export_index_inforce, table_exemple(), c);
        QVERIFY2(r.reussi, qPrintable(r.message));
        QCOMPARE(noms(etat(dir.path())), (QStringList{"a/", "a/b/", "a/b/export/", "a/b/export/" + nom}));
    }

    // The page prefix and the piece references with a slash: every page
    // file in the export folder, each named by its PDF line.
    void noms_cegid()
    {
        Dossier d;
        OK(d.ouvre());
        OK(remplit(d));
        table_ecritures pieces;
        ajoute_piece(pieces, 3, 1);
        ajoute_piece(pieces, 8, 2);
        table_ecritures t;
        for (ligne_ecriture l : pieces) {
            l.REF_PIECE.replace(0, 2, QStringLiteral("A/"));
            t.ajoute(l);
        }
        QTemporaryDir dir;
        contexte_export c = contexte(dir.filePath(QStringLiteral("x/E CEGID.TRA")));
        c.societe.RENS_16 = QStringLiteral("A/");
        const issue_export r = lance_export_dossier(export_index_cegid, t, c, d.db());
        QVERIFY2(r.reussi, qPrintable(r.message));
        QCOMPARE(noms(etat(dir.path())),
                 (QStringList{"x/", "x/A_00001200001.PDF", "x/A_00001200002.PDF", "x/A_00001200003.PDF",
                              "x/A_00001200008.PDF", "x/E CEGID.TRA"}));
        bool termine = false;
        int lignes_pdf = 0;
        for (const QByteArray& e : enregistrements(c.fichier, termine)) {
            if (e.size() != longueur_pdf_cegid)
                continue;
            ++lignes_pdf;
            const QByteArray nom = e.mid(83, 38).trimmed();
            QVERIFY2(QFileInfo(dir.filePath(QStringLiteral("x/") + QString::fromLatin1(nom.mid(2)))).isFile(),
                     nom.constData());
        }
        QCOMPARE(lignes_pdf, 4);
    }

    void montants_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<qlonglong>("montant");
        QTest::addColumn<QString>("ecrit");  // the amount as the file holds it, empty when refused
        const qlonglong grand = 1234567890123LL;  // 12 345 678 901.23
        const QString point = QStringLiteral("12345678901.23");
        const QString virgule = QStringLiteral("12345678901,23");
        QTest::newRow("CIEL refuses") << int(export_index_ciel) << grand << QString();
        QTest::newRow("; writes it whole") << int(export_index_point_virgule) << grand << point;
        QTest::newRow("QUADRATUS refuses") << int(export_index_quadra) << grand << QString();
        QTest::newRow("EIC holds it") << int(export_index_eic) << grand << virgule;
        QTest::newRow("SAGE PNM holds it") << int(export_index_sage_pnm) << grand << point;
        QTest::newRow("INFORCE writes it whole") << int(export_index_inforce) << grand << point;
        QTest::newRow("Cogilog writes it whole") << int(export_index_cogilog) << grand << point;
        QTest::newRow("Cegid holds it") << int(export_index_cegid) << grand << point;
        QTest::newRow("SAGE PNM 401 holds it") << int(export_index_sage_pnm_401_411) << grand << point;
        QTest::newRow("simili FEC") << int(export_index_simili_fec) << grand << virgule;
        QTest::newRow("simili FEC 6") << int(export_index_simili_fec_6) << grand << virgule;
        QTest::newRow("simili FEC 8") << int(export_index_simili_fec_8) << grand << virgule;
        QTest::newRow("simili FEC 10") << int(export_index_simili_fec_10) << grand << virgule;
        QTest::newRow("EIC refuses a thousand billion")
            << int(export_index_eic) << 123456789012345LL << QString();
        QTest::newRow("CIEL at its widest") << int(export_index_ciel) << 999999999999LL
                                            << QStringLiteral("9999999999.99");
        QTest::newRow("QUADRATUS at its widest") << int(export_index_quadra) << 999999999999LL
                                                 << QStringLiteral("999999999999");
    }
    void montants()
    {
        QFETCH(int, index);
        QFETCH(qlonglong, montant);
        QFETCH(QString, ecrit);
        Dossier d;
        OK(d.ouvre());
        OK(remplit(d));
        table_ecritures t;
        ajoute_piece(t, 3, 1);
        ajoute_piece(t, 5, 2, centimes(montant));
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("x"))));
        const contexte_export c = contexte(dir.filePath(QStringLiteral("x/E.txt")));
        const issue_export r = lance_export_dossier(index, t, c, d.db());
        if (ecrit.isEmpty()) {
            QVERIFY(!r.reussi);
            QVERIFY(r.alerte);
            QVERIFY2(r.message.contains(QLatin1String("montant trop grand")), qPrintable(r.message));
            QVERIFY2(r.message.contains(QStringLiteral("Pièce AB00001200005 (N° import 12 page 5)")),
                     qPrintable(r.message));
            QCOMPARE(noms(etat(dir.path())), QStringList{"x/"});
            return;
        }
        QVERIFY2(r.reussi, qPrintable(r.message));
        const QByteArray fichier = lit(c.fichier);
        // Both rows of the piece carry the whole amount, and the other piece
        // is untouched.
        QCOMPARE(fichier.count(ecrit.toLatin1()), 2);
        const QString petit = index == export_index_quadra ? QStringLiteral("000000012050")
                              : ecrit.contains(u',')       ? QStringLiteral("120,50")
                                                           : QStringLiteral("120.50");
        QVERIFY(fichier.count(petit.toLatin1()) >= 2);
    }

    // The workbook on a full disk: the earlier workbook is kept whole and no
    // export is counted.
    void classeur_disque_plein()
    {
        ::disque_plein disque;
        BESOIN_DISQUE_PLEIN(disque);
        const QString cible = disque.chemin() + QStringLiteral("/sortie.xlsx");
        QVERIFY(ecrit_brut(cible, "classeur precedent"));
        const QString plein = disque.remplit();
        QVERIFY2(plein.isEmpty(), qPrintable(plein));
        const auto defaut = TFecritures_comptables::choisit_fichier;
        TFecritures_comptables::choisit_fichier = [&](QWidget*, const QString&, const QString&, const QString&,
                                                      const QString&) { return cible; };
        const table_ecritures table = table_pages();
        TFecritures_comptables v(table);
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        Repondeur repondeur;
        clique(v.AdvGlowButton13);
        TFecritures_comptables::choisit_fichier = defaut;
        QTRY_COMPARE(repondeur.textes.size(), 1);
        QVERIFY2(repondeur.textes.at(0).startsWith(QStringLiteral("Impossible d'écrire le fichier ") + cible),
                 qPrintable(repondeur.textes.at(0)));
        QVERIFY(!v.jai_exporter);
        QCOMPARE(lit(cible), QByteArray("classeur precedent"));
        QCOMPARE(noms(etat(disque.chemin())), (QStringList{".remplissage", "sortie.xlsx"}));
    }

    // The page PDFs of the entries view on a full disk: one message with the
    // file and the system's reason, then nothing more.
    void pdf_des_pages_disque_plein()
    {
        ::disque_plein disque;
        BESOIN_DISQUE_PLEIN(disque);
        const QString plein = disque.remplit();
        QVERIFY2(plein.isEmpty(), qPrintable(plein));
        const auto defaut = TFecritures_comptables::choisit_dossier;
        TFecritures_comptables::choisit_dossier = [&](QWidget*, const QString&, const QString&) {
            return disque.chemin();
        };
        const table_ecritures table = table_pages();
        TFecritures_comptables v(table);
        v.prefixe_pages = QStringLiteral("AB");
        v.pages = [](int, int p) {
            image_page i;
            i.trouvee = true;
            i.Document = apercu(p);
            i.Page_document = p == 3 ? 2 : 0;
            return i;
        };
        v.show();
        QVERIFY(QTest::qWaitForWindowExposed(&v));
        Repondeur repondeur;
        clique(v.SpeedButton3);
        TFecritures_comptables::choisit_dossier = defaut;
        QTRY_COMPARE(repondeur.textes.size(), 1);
        QTest::qWait(50);
        QCOMPARE(repondeur.textes.size(), 1);
        QCOMPARE(repondeur.textes.at(0), QStringLiteral("Export impossible : ") + disque.chemin()
                                             + QStringLiteral("/AB00001200003.PDF\r") + raison_systeme(ENOSPC));
        QCOMPARE(noms(etat(disque.chemin())), QStringList{".remplissage"});
    }
};

QTEST_MAIN(tst_export_integrite)
#include "tst_export_integrite.moc"

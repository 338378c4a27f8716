// The export dialog on a real dossier, driven as the bookkeeper does it: a
// layout is clicked, the folder chosen, OK pressed; the file it writes is
// the writer's, byte for byte, and the two memory files remember the folder
// in effect and the layout. A folder that cannot be written shows the
// writer's message, leaves no file, keeps the dialog open and remembers
// nothing. Then the marking of the exported pages, on a dossier file and on
// a server dossier: exactly the pages that gave lines, nothing without both
// answers, and nothing at all when one update fails.

#include "UOKexport.h"
#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "dataset.h"
#include "dossier_pages.h"
#include "export_fixtures.h"
#include "format_export.h"
#include "groupe_radio.h"
#include "images_export_pdf.h"
#include "lance_export.h"
#include "marquage_export.h"
#include "formprogress.h"
#include "modal.h"

#include <QAction>
#include <QBuffer>
#include <QImage>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTest>

using namespace pages_test;
using namespace export_test;

namespace {

// Typed into cxfile before the dialog shows, so the dialog adds the folder and the layout's suffix
// to it. The double space is part of the name, and the dates match the period 01/03/2024 to
// 31/03/2024 that the first test enters. Changing it changes most of the expected file names
// below.
const QString stem = QStringLiteral("Ecritures comptables  DU 01032024 AU 31032024");

// Returns an empty string on success and a message on failure, the convention of the Dossier
// calls, so a call can be wrapped in OK like theirs.
QString ecrit(const QString& chemin, const QByteArray& contenu)
{
    QFile f(chemin);
    // QFile::write gives the number of bytes written, or -1 on error, so one comparison catches
    // both a failed write and a short one.
    if (!f.open(QIODevice::WriteOnly) || f.write(contenu) != contenu.size())
        return QStringLiteral("écriture impossible : ") + chemin;
    return QString();
}

// Puts the dossier's main folder at `dossier` and the settings the layouts
// read into the company row.
QString prepare_societe(Dossier& d, const QString& dossier)
{
    // The update has no where clause and writes to the whole table. RENS_19 is the value that
    // comes back in the INFORCE file name DUP01t01.inf, and the financial year 2024 contains the
    // March period of the entries.
    const QString e = d.execute(
        QStringLiteral("update identification_societe set RENS_02=?, RENS_19=?, CODE_JO=?, DEBUT_EXER=?, FIN_EXER=?"),
        {dossier, QStringLiteral("DUP01"), QStringLiteral("HA"), QDate(2024, 1, 1), QDate(2024, 12, 31)});
    // Runs after the update so that the data module is brought back in step with the new row. It
    // also runs when the update failed; the error returned is the update's.
    d.dm().reinit_societe();
    return e;
}

// Builds the company settings from the data module's own table, column by column through a reader
// callback. The global DataModule1 must therefore exist and hold the current row, which is why
// tests call this after prepare_societe.
societe_compta societe_du_dossier()
{
    Table* t = DataModule1->UniTable_societe;
    return lit_societe_compta([t](const QString& nom) { return t->fieldByName(nom).value(); });
}

// A white page preview, as the recognition stores it.
QByteArray apercu_blanc()
{
    // A QImage built from a size has undefined pixels, so the fill is needed to get the same
    // picture on each run. The result is a real JPEG held in memory, which a layout that exports
    // page images can decode.
    QImage image(120, 160, QImage::Format_RGB32);
    image.fill(Qt::white);
    QByteArray jpeg;
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG");
    return jpeg;
}

// The radio buttons are found by object name, "cxtype" followed by the layout index: index 1 gives
// "cxtype1". The result is null when no button has that name, and clique would then dereference
// it.
QRadioButton* item(TOKexport& d, int index)
{
    return d.cxtype->findChild<QRadioButton*>(QStringLiteral("cxtype%1").arg(index));
}

void clique(QAbstractButton* b)
{
    // A radio button reacts only over its indicator and label, so a click in the middle of a
    // button wider than its text could miss. Eight pixels from the left edge at half height lands
    // on the indicator, and on a push button as well.
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

// A folder no file can be written in: read-only, or, when the tests run
// with rights that ignore that, a path under a plain file.
QString dossier_interdit(const QString& base)
{
    // Both results end with a slash, because callers write the path to chemin_export.param as it
    // stands and expect the proposed file name to start with it.
    const QString d = base + QStringLiteral("/lecture_seule");
    QDir().mkpath(d);
    // Without the write right the folder can still be listed and entered, but no file can be
    // created in it. The test that uses the folder gives the right back at its end.
    QFile::setPermissions(d, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    QFile essai(d + QStringLiteral("/essai"));
    // The rights are tried out rather than assumed: an administrator account can create the file
    // in spite of them. Only a refused probe proves that the folder serves its purpose.
    if (!essai.open(QIODevice::WriteOnly))
        return d + u'/';
    essai.close();
    essai.remove();
    // A plain file takes the place of a folder, so a path such as base/fichier/x.txt cannot be
    // opened by any user, whatever the rights.
    ecrit(base + QStringLiteral("/fichier"), "x");
    return base + QStringLiteral("/fichier/");
}

}  // namespace

// Qt Test runs the private slots as tests and takes the rows of a test from the slot with the same
// name plus _data. The tests share no dossier: each opens its own, usually in a temporary folder
// of its own, so their order does not matter. The private helpers fill the pages, read them back
// as a generation does and sum up their export marks in one string.
class tst_export_dialogue : public banc_pages
{
    Q_OBJECT

public:
    tst_export_dialogue() : banc_pages(QStringLiteral("tst_export_dialogue")) {}

private:
    // Pages 1 to 4 of batch 12, not exported.
    QString remplit(Dossier& d)
    {
        // Stops at the first page that fails and hands back its error. Once it succeeds, marques
        // gives "NNNN", the starting point of the marking tests.
        for (int p = 1; p <= 4; ++p) {
            const QString e = d.page(12, p, cols({{"OK_export_cpta", "N"}}), QString());
            if (!e.isEmpty())
                return e;
        }
        return QString();
    }

    // Lines for pages 3 and 1 of batch 12 (page 3 twice), none for 2 and 4.
    static table_ecritures table_pages_1_3()
    {
        // The two lines are copied before their page number changes, so the originals stay on page
        // 3. The table then holds page 3 before page 1, out of key order, and has two lines for
        // each page; the marking must cope with both.
        table_ecritures t = table_exemple();
        ligne_ecriture a = t.at(0);
        ligne_ecriture b = t.at(1);
        a.NUM_PAGE = b.NUM_PAGE = 1;
        t.ajoute(a);
        t.ajoute(b);
        return t;
    }

    // Gives one value per page in page order, so "ONON" means that pages 1 and 3 are marked. A
    // deleted page shows as "<absent>" in its place, as in "OO<absent>N".
    static QString marques(Dossier& d)
    {
        QString r;
        for (int p = 1; p <= 4; ++p)
            r += d.valeur(12, p, QStringLiteral("OK_export_cpta"));
        return r;
    }

    // Opens the dossier as a local file or in a new base on the test server. The error goes to the
    // log and the caller gets a bool, which suits QVERIFY.
    bool ouvre(Dossier& d, bool serveur_dossier)
    {
        const QString e = serveur_dossier ? d.ouvre(serveur, serveur.nouvelle_base()) : d.ouvre();
        if (!e.isEmpty())
            qWarning("%s", qPrintable(e));
        return e.isEmpty();
    }

    // Pages 1 to 4 of batch 12 as a generation reads them on `db`.
    static QVector<page_compta> lues(const QSqlDatabase& db)
    {
        // A failed query is logged and gives an empty list, since next() then returns false. Tests
        // that depend on the content check the size or the marks afterwards.
        QVector<page_compta> r;
        QSqlQuery q(db);
        // The column list comes from colonnes_page_compta, next to the reader lit_page_compta, so
        // the test reads the same columns as a generation. This matters because the marking
        // compares these values with the database to detect changes by other workstations.
        q.prepare(QStringLiteral("select ") + colonnes_page_compta().join(QStringLiteral(", ")) +
                  QStringLiteral(" from Batch_numerisation_page where ID_BATCH = 12 order by Page_BATCH"));
        if (!q.exec())
            qWarning("%s", qPrintable(q.lastError().text()));
        while (q.next()) {
            const QSqlRecord l = q.record();
            // The reader gets a lambda that looks values up by column name, so the order of the
            // columns in the select has no influence.
            r.append(lit_page_compta([&l](const QString& nom) { return l.value(nom); }));
        }
        return r;
    }

    // A second workstation on the same dossier: its own connection to the
    // same file (without the shared cache of this process) or database.
    static QSqlDatabase autre_poste(Dossier& d, const QString& nom)
    {
        // cloneDatabase copies the driver, database name and options but leaves the new connection
        // closed. It is registered under `nom`, and the caller must remove it by that name once
        // its copies and queries are gone.
        QSqlDatabase a = QSqlDatabase::cloneDatabase(d.db(), nom);
        // Connection options count only when the database is opened, so they are cleared before
        // open(). With the shared cache kept, both connections would work on one cache inside this
        // process instead of behaving as two separate programs.
        if (a.driverName() == QLatin1String("QSQLITE"))
            a.setConnectOptions(QString());
        if (!a.open())
            qWarning("%s", qPrintable(a.lastError().text()));
        return a;
    }

private Q_SLOTS:
    // Qt Test calls this before each test and each data row. The fixed clock, 2 April 2024 at
    // 09:05:07, is what makes dated names predictable: it gives the sub-folder 02042024090507. It
    // also lets two exports of the same table be compared byte for byte.
    void init() { fixe_heure_export(QDateTime(QDate(2024, 4, 2), QTime(9, 5, 7))); }

    void ok_ecrit_le_fichier_du_format_data()
    {
        // `nom` is relative to the main folder. The rows cover three ways of naming: the stem with
        // the layout's suffix, a name built without the stem (INFORCE), and a file inside a
        // sub-folder named after the clock.
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("nom");
        QTest::addColumn<bool>("serveur_dossier");
        QTest::newRow("CIEL") << int(export_index_ciel) << stem + " CIEL ASCII.txt" << false;
        QTest::newRow("point virgule") << int(export_index_point_virgule)
                                       << stem + " ECR ASCII delimiteur point virgule.txt" << false;
        QTest::newRow("EIC") << int(export_index_eic) << stem + " EIC ASCII.txt" << false;
        QTest::newRow("SAGE PNM 401 411") << int(export_index_sage_pnm_401_411) << stem + " SAGE PNM.pnm" << false;
        QTest::newRow("INFORCE") << int(export_index_inforce) << QStringLiteral("DUP01t01.inf") << false;
        QTest::newRow("QUADRATUS") << int(export_index_quadra) << "02042024090507/" + stem + " QUADRA ASCII.txt"
                                   << false;
        QTest::newRow("Cegid") << int(export_index_cegid) << "02042024090507/" + stem + " CEGID.TRA" << false;
        QTest::newRow("simili FEC 8") << int(export_index_simili_fec_8)
                                      << stem + " SIMILI FEC PROVISOIRE FORMAT SAGE 50 8chars.txt" << false;
        // The server rows repeat one layout that writes a single file and one that also writes
        // page images, since the previews are then read from the server.
        QTest::newRow("CIEL server dossier") << int(export_index_ciel) << stem + " CIEL ASCII.txt" << true;
        QTest::newRow("QUADRATUS server dossier")
            << int(export_index_quadra) << "02042024090507/" + stem + " QUADRA ASCII.txt" << true;
    }
    // Runs the export twice: once through the dialog with clicks, once by calling the writer
    // directly into another folder. The two files must be identical, which shows that the dialog
    // passes on the table, company row, clock and file name unchanged.
    void ok_ecrit_le_fichier_du_format()
    {
        QFETCH(int, index);
        QFETCH(QString, nom);
        QFETCH(bool, serveur_dossier);
        if (serveur_dossier)
            BESOIN_MARIADB(serveur);
        Dossier d;
        QVERIFY(ouvre(d, serveur_dossier));
        QTemporaryDir dir;
        const QString principal = dir.path() + QStringLiteral("/principal");
        OK(prepare_societe(d, principal));
        // The page of the entries, with its preview for the page images.
        const QByteArray jpeg = apercu_blanc();
        OK(d.page(12, 3, cols({{"Document", jpeg}}), QString()));

        const table_ecritures table = table_exemple();
        // Collects the texts of the message boxes. It is in place before the dialog so that the
        // message following OK is found in its list.
        Repondeur repondeur;
        TOKexport dlg(table);
        // The period and the stem are filled in before show(), because the dialog works out its
        // proposed file name from the stem when it appears or when a layout is clicked.
        dlg.cxperdebut->setText(QStringLiteral("01/03/2024"));
        dlg.cxperfin->setText(QStringLiteral("31/03/2024"));
        dlg.cxfile->setText(stem);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // No type_export.param exists yet in this new folder, so the dialog starts on layout 0.
        // The CIEL row then clicks the layout already selected.
        QCOMPARE(dlg.cxtype->itemIndex(), 0);
        clique(item(dlg, index));
        QCOMPARE(dlg.cxtype->itemIndex(), index);
        const QString fichier = principal + u'/' + nom;
        // Clicking a layout replaces the bare stem by a full path. For CIEL it is the main folder,
        // a slash, the stem and " CIEL ASCII.txt".
        QCOMPARE(dlg.cxfile->text(), fichier);
        QCOMPARE(dlg.windowTitle(), titre_export(index, fichier));
        // The sub-folder of the date is made by the export, not the dialog.
        QVERIFY(!QFileInfo::exists(QFileInfo(fichier).absolutePath()) || !nom.contains(u'/'));

        // Created after the layout click and before OK, so that it sees the progress windows of
        // the export from the first one.
        Observateur progression;
        clique(dlg.Okbtn);
        // The dialog closes while events are being processed, so the test waits for it instead of
        // checking at once. The result and the issue are read only after that.
        QTRY_VERIFY(!dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY2(dlg.issue().reussi, qPrintable(dlg.issue().message));
        // The window of the entry rows (Cegid shows its account records first).
        const auto ecritures = std::find_if(progression.vues.cbegin(), progression.vues.cend(), [](const Vue& v) {
            return v.titre == QLatin1String("Export fichier ecritures ");
        });
        // A missing window leaves the iterator at the end, and the lines below dereference it.
        QVERIFY(ecritures != progression.vues.cend());
        QCOMPARE(ecritures->ligne1, "Fichier :" + QFileInfo(fichier).fileName());
        QCOMPARE(ecritures->maximum, table.size());
        QVERIFY(!ecritures->annule_visible);
        QCOMPARE(repondeur.textes.size(), 1);
        QVERIFY2(repondeur.textes.at(0).startsWith(titre_export(index, fichier) + "Export écritures effectué."),
                 qPrintable(repondeur.textes.at(0)));

        // The writer's own file, byte for byte, from the same table, company
        // row and clock.
        const QByteArray ecrit_par_le_dialogue = lit(fichier);
        // lit gives "<absent>" for a missing file. Without this check, two missing files would
        // compare as equal further down and the test would pass with nothing written.
        QVERIFY(ecrit_par_le_dialogue != "<absent>");
        QTemporaryDir ref;
        // The direct export gets its own temporary folder, so it cannot overwrite the dialog's
        // file. The settings are the same: company row from the data module, and the clock fixed
        // in init.
        contexte_export c;
        c.societe = societe_du_dossier();
        c.heure = heure_export();
        // The relative name is kept in full, with the dated sub-folder for QUADRATUS and Cegid.
        // The content is compared, so the two names must not differ beyond the root folder.
        c.fichier = ref.filePath(nom);
        const issue_export attendu = lance_export_dossier(index, table, c, d.db());
        QVERIFY2(attendu.reussi, qPrintable(attendu.message));
        QCOMPARE(ecrit_par_le_dialogue, lit(c.fichier));
        // Only the number of images can be compared directly, as their paths lie under two
        // different roots.
        QCOMPARE(dlg.issue().images.size(), attendu.images.size());
        // Compares two booleans: images must be present for QUADRATUS and Cegid and absent for the
        // other layouts in the table.
        QCOMPARE(!dlg.issue().images.isEmpty(), index == export_index_quadra || index == export_index_cegid);
        for (const QString& image : dlg.issue().images)
            QVERIFY2(QFileInfo(image).isFile() && image.startsWith(QFileInfo(fichier).absolutePath()),
                     qPrintable(image));

        // The memory file holds the folder with its final slash, in UTF-8 and without the file
        // name. trimmed() removes the line ending, which is not what is tested here.
        QCOMPARE(lit(principal + "/chemin_export.param").trimmed(), (principal + u'/').toUtf8());
        QCOMPARE(lit(principal + "/type_export.param").trimmed(), QByteArray::number(index));
    }

    // The progress windows follow the writing: every pass of the writer
    // shows its caption and file, and its third label runs from "1 sur n"
    // to its end (QUADRATUS counts on through its second pass; SAGE and
    // Cegid show a second window, for the chart file and the account
    // records).
    void progression_suit_l_ecriture_data()
    {
        QTest::addColumn<int>("index");
        // For CIEL the text is "Export fichier ecritures |<stem> CIEL ASCII.txt|3 sur 3". The
        // caption keeps its trailing space, which is part of the window title compared.
        QTest::addColumn<QStringList>("passes");  // caption|file|last label, in order
        QTest::newRow("CIEL") << int(export_index_ciel)
                              << QStringList{"Export fichier ecritures |" + stem + " CIEL ASCII.txt|3 sur 3"};
        QTest::newRow("simili FEC") << int(export_index_simili_fec)
                                    << QStringList{"Export fichier ecritures |" + stem
                                                   + " SIMILI FEC PROVISOIRE.txt|3 sur 3"};
        // The second window counts accounts, not entries: its maximum of 4 matches the four
        // accounts the test creates, while the first window runs over the 3 lines.
        QTest::newRow("SAGE PNM") << int(export_index_sage_pnm)
                                  << QStringList{"Export fichier ecritures |" + stem + " SAGE PNM.pnm|3 sur 3",
                                                 "Export plan cptable PNC |" + stem + " SAGE PNM.PNC|4 sur 4"};
        // The counter runs on through both passes over the 3 lines while the maximum stays at 3,
        // so the last label is "6 sur 3".
        QTest::newRow("QUADRATUS") << int(export_index_quadra)
                                   << QStringList{"Export fichier ecritures |" + stem + " QUADRA ASCII.txt|6 sur 3"};
        QTest::newRow("Cegid") << int(export_index_cegid)
                               << QStringList{"Export plan comptable |" + stem + " CEGID.TRA|3 sur 3",
                                              "Export fichier ecritures |" + stem + " CEGID.TRA|3 sur 3"};
    }
    void progression_suit_l_ecriture()
    {
        QFETCH(int, index);
        QFETCH(QStringList, passes);
        Dossier d;
        QVERIFY(ouvre(d, false));
        QTemporaryDir dir;
        const QString principal = dir.path() + QStringLiteral("/principal");
        OK(prepare_societe(d, principal));
        // Four accounts in the chart, a number different from the 3 entry lines, so that a window
        // counting the wrong thing would show in its maximum.
        for (const auto& [c, l] : QList<QPair<QString, QString>>{{"6060000000", "ACHATS"},
                                                                 {"6064000000", "FOURNITURES"},
                                                                 {"4456600000", "TVA DEDUCTIBLE"},
                                                                 {"FDUPONT", "DUPONT SA"}})
            OK(d.compte(c, l));
        const QByteArray jpeg = apercu_blanc();
        OK(d.page(12, 3, cols({{"Document", jpeg}}), QString()));
        table_ecritures table = table_exemple();
        // A copy of the second line, moved to another account, brings the table to three lines.
        // The labels then have a middle step, "2 sur 3", between the first and the last.
        ligne_ecriture tva = table.at(1);
        tva.lip = 3;
        tva.COMPTE = tva.COMPTE_NUM = QStringLiteral("4456600000");
        table.ajoute(tva);

        Repondeur repondeur;
        TOKexport dlg(table);
        dlg.cxfile->setText(stem);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        clique(item(dlg, index));
        Observateur progression;
        clique(dlg.Okbtn);
        QTRY_VERIFY(!dlg.isVisible());
        QVERIFY2(dlg.issue().reussi, qPrintable(dlg.issue().message));

        // The windows in the order they showed, each with the labels it went
        // through, one row at a time.
        QStringList vues;
        // `vues` keeps one entry per window with its latest label; `etapes` keeps the succession
        // of labels. The first proves the order and the end of the passes, the second that no row
        // was skipped.
        QStringList etapes;
        for (const Vue& v : progression.vues) {
            // The first label reads "Fichier :" followed by the name. The prefix is cut off by its
            // length to leave the name that the expected text uses.
            const QString fenetre = v.titre + u'|' + v.ligne1.mid(QStringLiteral("Fichier :").size());
            // Only the last entry is compared, so repeated views of one window stay together. A
            // window that came back after another would be added again and make the final
            // comparison fail.
            if (vues.isEmpty() || !vues.last().startsWith(fenetre + u'|'))
                vues << fenetre + u'|';
            // Views that show the same label in a row count once. Views without a third label are
            // left out, as the window may show before its first row.
            if (!v.ligne3.isEmpty() && (etapes.isEmpty() || etapes.last() != fenetre + u'|' + v.ligne3))
                etapes << fenetre + u'|' + v.ligne3;
            // Overwrites the entry at each step. An entry goes from "caption|file|" to
            // "caption|file|1 sur 3" and ends as "caption|file|3 sur 3", the form of the expected
            // passes.
            if (!v.ligne3.isEmpty())
                vues.last() = fenetre + u'|' + v.ligne3;
            QVERIFY(!v.annule_visible);
        }
        QCOMPARE(vues, passes);
        // Every row of every pass was shown in turn.
        for (const QString& p : passes) {
            const QStringList morceaux = p.split(u'|');
            // For "6 sur 3" the words are 6, sur and 3: fin is 6 and maxi is 3. The loop then
            // looks for "1 sur 3" up to "6 sur 3", which covers both passes of QUADRATUS.
            const int fin = morceaux.at(2).section(u' ', 0, 0).toInt();
            const QString maxi = morceaux.at(2).section(u' ', 2, 2);
            for (int i = 1; i <= fin; ++i) {
                const QString attendue = morceaux.at(0) + u'|' + morceaux.at(1) + u'|' + QString::number(i)
                                         + QStringLiteral(" sur ") + maxi;
                QVERIFY2(etapes.contains(attendue), qPrintable(attendue + u'\n' + etapes.join(u'\n')));
            }
        }
        // The global progress form must be gone once the export ends, so that the next one does
        // not meet a leftover window.
        QCOMPARE(Formprogresswexo, nullptr);
    }

    // Two layouts that propose the same file name: the caption names the
    // layout chosen last.
    void titre_suit_le_format()
    {
        Dossier d;
        OK(d.ouvre());
        QTemporaryDir dir;
        OK(prepare_societe(d, dir.path() + QStringLiteral("/principal")));
        TOKexport dlg(table_exemple());
        dlg.cxfile->setText(stem);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        clique(item(dlg, export_index_sage_pnm));
        const QString nom = dlg.cxfile->text();
        QCOMPARE(dlg.windowTitle(), titre_export(export_index_sage_pnm, nom));
        clique(item(dlg, export_index_sage_pnm_401_411));
        // The text of cxfile does not change between these two layouts, so a caption refreshed
        // only by a change of the file name would still name the first one. The click back at the
        // end checks the other direction.
        QCOMPARE(dlg.cxfile->text(), nom);
        QCOMPARE(dlg.windowTitle(), titre_export(export_index_sage_pnm_401_411, nom));
        QVERIFY(dlg.windowTitle().contains(QStringLiteral("avec 401 et 411")));
        clique(item(dlg, export_index_sage_pnm));
        QCOMPARE(dlg.windowTitle(), titre_export(export_index_sage_pnm, nom));
    }

    void memoires_relues_data()
    {
        // The type is the raw content of type_export.param. Both line endings are accepted, and a
        // value that is not taken over (10, or text) falls back to layout 0. An empty value means
        // that the file is not created at all.
        QTest::addColumn<QByteArray>("type");
        QTest::addColumn<int>("attendu");
        QTest::newRow("8") << QByteArray("8\r\n") << 8;
        QTest::newRow("2") << QByteArray("2\n") << 2;
        QTest::newRow("FEC 10 gives CIEL") << QByteArray("10\n") << 0;
        QTest::newRow("not a number") << QByteArray("abc\n") << 0;
        QTest::newRow("no file") << QByteArray() << 0;
    }
    void memoires_relues()
    {
        QFETCH(QByteArray, type);
        QFETCH(int, attendu);
        Dossier d;
        OK(d.ouvre());
        QTemporaryDir dir;
        const QString principal = dir.path() + QStringLiteral("/principal");
        OK(prepare_societe(d, principal));
        // The memory files are written before the dialog exists, and opening a QFile for writing
        // does not create missing folders.
        QVERIFY(QDir().mkpath(principal));
        const QString ailleurs = dir.path() + QStringLiteral("/ailleurs/");
        OK(ecrit(principal + "/chemin_export.param", ailleurs.toUtf8() + "\n"));
        if (!type.isEmpty())
            OK(ecrit(principal + "/type_export.param", type));

        TOKexport dlg(table_exemple());
        dlg.cxfile->setText(stem);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        QCOMPARE(dlg.cxtype->itemIndex(), attendu);
        // The expected name comes from the naming function itself, given the remembered folder and
        // layout. The folder `ailleurs` is not created: proposing a name there needs only its
        // path.
        QCOMPARE(dlg.cxfile->text(),
                 nom_fichier_export(attendu, ailleurs, stem, heure_export(), societe_du_dossier()));
        QVERIFY(dlg.cxfile->text().startsWith(ailleurs));
    }

    // The folder chosen in the save dialog takes the file, and is the
    // folder remembered for the next export.
    void choix_du_dossier()
    {
        Dossier d;
        OK(d.ouvre());
        QTemporaryDir dir;
        const QString principal = dir.path() + QStringLiteral("/principal");
        OK(prepare_societe(d, principal));

        Repondeur repondeur;
        TOKexport dlg(table_exemple());
        QString propose, filtre, extension;
        const QString choisi = dir.path() + QStringLiteral("/choisi/export.txt");
        // Takes the place of the system's save dialog, which a test cannot operate. It notes the
        // proposed name, filter and extension, then answers with a fixed path, in a folder the
        // test has not created.
        dlg.choix_fichier = [&](const QString& f, const QString& fl, const QString& e) {
            propose = f;
            filtre = fl;
            extension = e;
            return choisi;
        };
        dlg.cxfile->setText(stem);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        clique(item(dlg, export_index_point_virgule));
        const QString defaut = dlg.cxfile->text();
        // The button inside the edit field is an action that belongs to cxfile and is found by its
        // object name.
        QAction* ellipse = dlg.cxfile->findChild<QAction*>(QStringLiteral("cxfileEllipse"));
        QVERIFY(ellipse);
        ellipse->trigger();
        QCOMPARE(propose, defaut);
        QCOMPARE(filtre, QStringLiteral("Fichier format ASCII POINT VIRGULE (*.TXT)"));
        QCOMPARE(extension, QStringLiteral("TXT"));
        // The chosen path is taken exactly as returned: no suffix of the layout is added, and the
        // caption follows it.
        QCOMPARE(dlg.cxfile->text(), choisi);
        QCOMPARE(dlg.windowTitle(), titre_export(export_index_point_virgule, choisi));

        // A layout without a filter of its own keeps the last one.
        clique(item(dlg, export_index_simili_fec));
        ellipse->trigger();
        QCOMPARE(filtre, QStringLiteral("Fichier format ASCII POINT VIRGULE (*.TXT)"));
        // The layout is set back to index 1 and the path chosen again, because a click on a layout
        // proposes a new name. The checks after OK count on both `choisi` and the remembered index
        // 1.
        clique(item(dlg, export_index_point_virgule));
        ellipse->trigger();

        clique(dlg.Okbtn);
        QTRY_VERIFY2(!dlg.isVisible(), qPrintable(repondeur.textes.join(u'|')));
        QCOMPARE(dlg.result(), int(QDialog::Accepted));
        QVERIFY(QFileInfo(choisi).isFile());
        // Nothing may be left at the name proposed first: the choice replaces the target rather
        // than adding a second one.
        QVERIFY(!QFileInfo::exists(defaut));
        // Only the folder of the chosen file is remembered. The name export.txt is dropped, which
        // is why the next dialog proposes the layout's usual name in that folder.
        QCOMPARE(lit(principal + "/chemin_export.param").trimmed(), (dir.path() + "/choisi/").toUtf8());
        QCOMPARE(lit(principal + "/type_export.param").trimmed(), QByteArray("1"));

        // The next showing proposes the chosen folder.
        TOKexport suivant(table_exemple());
        suivant.cxfile->setText(stem);
        suivant.show();
        QVERIFY(QTest::qWaitForWindowExposed(&suivant));
        QCOMPARE(suivant.cxfile->text(), dir.path() + "/choisi/" + stem + " ECR ASCII delimiteur point virgule.txt");
    }

    void nom_vide_refuse()
    {
        Dossier d;
        OK(d.ouvre());
        QTemporaryDir dir;
        const QString principal = dir.path() + QStringLiteral("/principal");
        OK(prepare_societe(d, principal));
        Repondeur repondeur;
        TOKexport dlg(table_exemple());
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        // Set after show(), since showing the dialog fills the field with a proposed name. Three
        // spaces rather than an empty text check that blanks count as no name.
        dlg.cxfile->setText(QStringLiteral("   "));
        clique(dlg.Okbtn);
        QTRY_COMPARE(repondeur.textes.size(), 1);
        QCOMPARE(repondeur.textes.at(0), QStringLiteral("Nom de fichier d'exportation obligatoire!"));
        QVERIFY(dlg.isVisible());
        // Rejected is also the result of a dialog that has not been closed, so together with
        // isVisible() this shows that OK did not accept it.
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!QFileInfo::exists(principal + "/type_export.param"));
        QCOMPARE(QDir(principal).entryList(QDir::Files), QStringList());
    }

    // An export into a folder that cannot be written, or of an empty table:
    // the writer's message, no file, the dialog stays open, nothing
    // remembered and nothing marked. Another folder then exports.
    void export_refuse_data()
    {
        QTest::addColumn<bool>("interdit");
        QTest::addColumn<bool>("vide");
        QTest::newRow("read-only folder") << true << false;
        QTest::newRow("empty table") << false << true;
    }
    // Both rows take the same path through the dialog and differ only in what makes the writer
    // refuse: the target folder or the table without lines.
    void export_refuse()
    {
        QFETCH(bool, interdit);
        QFETCH(bool, vide);
        Dossier d;
        OK(d.ouvre());
        OK(remplit(d));
        QTemporaryDir dir;
        const QString principal = dir.path() + QStringLiteral("/principal");
        OK(prepare_societe(d, principal));
        QVERIFY(QDir().mkpath(principal));
        // The empty table gets the main folder, where writing works, so that the refusal can come
        // only from the missing lines.
        const QString dossier = interdit ? dossier_interdit(dir.path()) : principal + u'/';
        // The folder is given to the dialog through its memory file, as if an earlier export had
        // gone there. It also provides the value that must still be there after the refusal.
        OK(ecrit(principal + "/chemin_export.param", dossier.toUtf8() + "\n"));

        Repondeur repondeur;
        const table_ecritures table = vide ? table_ecritures() : table_exemple();
        TOKexport dlg(table);
        dlg.cxfile->setText(stem);
        dlg.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dlg));
        const QString fichier = dlg.cxfile->text();
        QVERIFY(fichier.startsWith(dossier));
        clique(dlg.Okbtn);
        QTRY_COMPARE(repondeur.textes.size(), 1);
        // Only the common ending of the message is checked, as its beginning depends on the reason
        // for the refusal.
        QVERIFY2(repondeur.textes.at(0).contains(QStringLiteral("Pas de nouvelle exportation!")),
                 qPrintable(repondeur.textes.at(0)));
        QVERIFY(dlg.isVisible());
        QCOMPARE(dlg.result(), int(QDialog::Rejected));
        QVERIFY(!dlg.issue().reussi);
        QVERIFY(!QFileInfo::exists(fichier));
        QVERIFY(!QFileInfo::exists(principal + "/type_export.param"));
        QCOMPARE(lit(principal + "/chemin_export.param").trimmed(), dossier.toUtf8());

        // The entries view passes on that no export was made.
        const issue_marquage m =
            marque_pages_exportees(d.db(), table, lues(d.db()), dlg.result() == QDialog::Accepted, true, true);
        // Both answers are yes here, so the result of the dialog alone prevents the marking. The
        // pages were filled with "N" at the start and must still read "NNNN".
        QVERIFY(!m.marque);
        QCOMPARE(marques(d), QStringLiteral("NNNN"));

        if (interdit) {
            // The user picks a folder that can be written and exports.
            const QString choisi = dir.path() + QStringLiteral("/choisi/export.txt");
            // The same dialog is used again without being reopened, which shows that a refused
            // export leaves it in working order.
            dlg.choix_fichier = [&](const QString&, const QString&, const QString&) { return choisi; };
            dlg.cxfile->findChild<QAction*>(QStringLiteral("cxfileEllipse"))->trigger();
            clique(dlg.Okbtn);
            QTRY_VERIFY2(!dlg.isVisible(), qPrintable(repondeur.textes.join(u'|')));
            QCOMPARE(dlg.result(), int(QDialog::Accepted));
            QVERIFY(QFileInfo(choisi).isFile());
            // No layout was clicked and no type was remembered, so the successful export stores
            // layout 0.
            QCOMPARE(lit(principal + "/type_export.param").trimmed(), QByteArray("0"));
            // The write right is given back before the temporary folder is deleted. The folder
            // exists even when dossier_interdit returned the path under a plain file, so this
            // applies in both cases.
            QFile::setPermissions(dir.path() + QStringLiteral("/lecture_seule"),
                                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        }
    }

    void marquage_data()
    {
        QTest::addColumn<bool>("serveur_dossier");
        QTest::newRow("dossier file") << false;
        QTest::newRow("server dossier") << true;
    }
    void marquage()
    {
        QFETCH(bool, serveur_dossier);
        if (serveur_dossier)
            BESOIN_MARIADB(serveur);
        const table_ecritures table = table_pages_1_3();

        // Exactly the pages that gave lines.
        {
            // Each block opens a fresh dossier, so that marks set by one case cannot hide a
            // failure in the next.
            Dossier d;
            QVERIFY(ouvre(d, serveur_dossier));
            OK(remplit(d));
            const issue_marquage m = marque_pages_exportees(d.db(), table, lues(d.db()), true, true, true);
            QVERIFY2(m.marque, qPrintable(m.erreur));
            // The count is of pages, not of lines: page 3 and page 1 have two lines each and count
            // once.
            QCOMPARE(m.pages, 2);
            QVERIFY(m.message().isEmpty());
            QCOMPARE(marques(d), QStringLiteral("ONON"));
            // The key of a marked page must be untouched, so the update changed the mark and not
            // the identity of the row.
            QCOMPARE(d.valeur(12, 3, QStringLiteral("ID_BATCH")), QStringLiteral("12"));
        }
        // Without the export or one of the two answers, nothing.
        for (const auto& [fait, reussi, finale] : {std::tuple{false, true, true}, std::tuple{true, false, true},
                                                   std::tuple{true, true, false}}) {
            Dossier d;
            QVERIFY(ouvre(d, serveur_dossier));
            OK(remplit(d));
            const issue_marquage m = marque_pages_exportees(d.db(), table, lues(d.db()), fait, reussi, finale);
            QVERIFY(!m.marque);
            // A marking that was not asked for is not an error: marque is false, but erreur stays
            // empty, unlike the refused update below.
            QVERIFY(m.erreur.isEmpty());
            QCOMPARE(marques(d), QStringLiteral("NNNN"));
        }
        // An update the database refuses (page 3, after page 1 was updated:
        // the pages go in key order) leaves every page as it was.
        {
            Dossier d;
            QVERIFY(ouvre(d, serveur_dossier));
            OK(remplit(d));
            // The trigger refuses page 3 only, so page 1 has already been updated when the error
            // comes. In SQLite, RAISE(ABORT) undoes just the failing statement and leaves the
            // transaction open, so page 1 returns to "N" only through a rollback by the marking.
            // SIGNAL plays the same part on the server.
            OK(d.execute(serveur_dossier
                             ? QStringLiteral("CREATE TRIGGER refus BEFORE UPDATE ON Batch_numerisation_page "
                                              "FOR EACH ROW BEGIN IF NEW.Page_BATCH = 3 THEN "
                                              "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'refus'; END IF; END")
                             : QStringLiteral("CREATE TRIGGER refus BEFORE UPDATE ON Batch_numerisation_page "
                                              "WHEN NEW.Page_BATCH = 3 BEGIN SELECT RAISE(ABORT, 'refus'); END")));
            // The error of the database must reach the caller with its own text, here the word
            // "refus" raised by the trigger.
            const issue_marquage m = marque_pages_exportees(d.db(), table, lues(d.db()), true, true, true);
            QVERIFY(!m.marque);
            QVERIFY2(m.erreur.contains(QStringLiteral("refus")), qPrintable(m.erreur));
            QCOMPARE(marques(d), QStringLiteral("NNNN"));
            // The connection is usable afterwards: no transaction left open.
            OK(d.execute(QStringLiteral("DROP TRIGGER refus")));
            // With the trigger gone, the same call on the same connection must succeed. A
            // transaction still open from the failure would get in its way.
            QVERIFY(marque_pages_exportees(d.db(), table, lues(d.db()), true, true, true).marque);
            QCOMPARE(marques(d), QStringLiteral("ONON"));
        }
    }

    // Two workstations generate the same period at once and both export: the
    // first marking marks the pages, the second marks none and names them.
    void deux_generations_a_la_fois_data()
    {
        QTest::addColumn<bool>("serveur_dossier");
        QTest::newRow("dossier file") << false;
        QTest::newRow("server dossier") << true;
    }
    void deux_generations_a_la_fois()
    {
        QFETCH(bool, serveur_dossier);
        if (serveur_dossier)
            BESOIN_MARIADB(serveur);
        Dossier d;
        QVERIFY(ouvre(d, serveur_dossier));
        OK(remplit(d));
        const table_ecritures table = table_pages_1_3();
        {
            // The inner block ends the life of this connection object before removeDatabase is
            // called. Qt warns and leaves queries unusable when a connection is removed while
            // still in use.
            QSqlDatabase poste2 = autre_poste(d, QStringLiteral("poste2"));
            QVERIFY(poste2.isOpen());
            // Both lists are read before either marking, so both workstations believe that the
            // four pages are not exported. That is the situation the second marking must detect.
            const QVector<page_compta> lues1 = lues(d.db());
            const QVector<page_compta> lues2 = lues(poste2);
            QCOMPARE(lues2.size(), 4);

            const issue_marquage m1 = marque_pages_exportees(d.db(), table, lues1, true, true, true);
            QVERIFY2(m1.marque, qPrintable(m1.erreur));
            QCOMPARE(m1.pages, 2);
            QVERIFY(m1.message().isEmpty());

            const issue_marquage m2 = marque_pages_exportees(poste2, table, lues2, true, true, true);
            // marque is true although no page was marked: it says that the marking ran to its end,
            // while pages gives the number of marks set.
            QVERIFY2(m2.marque, qPrintable(m2.erreur));
            QCOMPARE(m2.pages, 0);
            // The pairs are batch and page, in key order, although the table holds page 3 before
            // page 1. Pages 2 and 4 are not named, as they gave no lines.
            QCOMPARE(m2.deja_exportees, (QVector<std::pair<int, int>>{{12, 1}, {12, 3}}));
            QVERIFY(m2.modifiees.isEmpty());
            const QString avis = m2.message();
            // The message uses a bare carriage return between its lines, so the expected texts do
            // the same.
            QVERIFY2(avis.startsWith(QStringLiteral("ATTENTION\r0 document(s) marqué(s) exporté(s) en compta")),
                     qPrintable(avis));
            QVERIFY2(avis.contains(QStringLiteral("entre-temps par un autre poste")), qPrintable(avis));
            QVERIFY2(avis.contains(QStringLiteral("\r  N° import 12 page 1\r  N° import 12 page 3")), qPrintable(avis));
            QCOMPARE(marques(d), QStringLiteral("ONON"));
        }
        QSqlDatabase::removeDatabase(QStringLiteral("poste2"));
    }

    // A page edited by another workstation between the generation and the
    // marking: a change of what the generation read leaves the page
    // unmarked and named, a change of anything else does not; the changed
    // page is marked by the next export.
    void page_modifiee_entre_temps_data()
    {
        QTest::addColumn<bool>("serveur_dossier");
        QTest::addColumn<QString>("modification");
        QTest::addColumn<QVariant>("valeur");
        QTest::addColumn<bool>("lue");  // the generation reads the column
        // The same eight changes are tried on both kinds of dossier, sixteen rows in total,
        // because the two databases may hand back numbers and dates in different types.
        for (const bool serveur_dossier : {false, true}) {
            const char* sorte = serveur_dossier ? "server" : "file";
            QTest::addRow("%s, total TTC", sorte) << serveur_dossier << "Total_TTC" << QVariant(130.5) << true;
            QTest::addRow("%s, TVA 2", sorte) << serveur_dossier << "Total_accessoire3" << QVariant(1.0) << true;
            QTest::addRow("%s, date", sorte) << serveur_dossier << "Date_document" << QVariant(QDate(2024, 3, 16))
                                             << true;
            QTest::addRow("%s, compte", sorte) << serveur_dossier << "CPTE_TTC" << QVariant("FMARTIN") << true;
            QTest::addRow("%s, référence", sorte) << serveur_dossier << "REF_document" << QVariant("F124") << true;
            QTest::addRow("%s, retirée de la compta", sorte)
                << serveur_dossier << "autorise_compta" << QVariant("N") << true;
            // The last two changes touch columns that the generation does not read. The page must
            // then be marked as usual, or a harmless save elsewhere would hold back the export
            // mark.
            QTest::addRow("%s, colonne non lue", sorte) << serveur_dossier << "option2" << QVariant("X") << false;
            QTest::addRow("%s, enregistrée sans changement", sorte)
                << serveur_dossier << "traitee" << QVariant(3) << false;
        }
    }
    void page_modifiee_entre_temps()
    {
        QFETCH(bool, serveur_dossier);
        QFETCH(QString, modification);
        QFETCH(QVariant, valeur);
        QFETCH(bool, lue);
        if (serveur_dossier)
            BESOIN_MARIADB(serveur);
        Dossier d;
        QVERIFY(ouvre(d, serveur_dossier));
        OK(remplit(d));
        // Gives the pages known values first, so that each later change really differs from what
        // was read: 120.5 becomes 130.5, 15 March becomes 16 March, F123 becomes F124.
        OK(d.execute(QStringLiteral("update Batch_numerisation_page set Total_HT = 100, Total_TVA = 20.5, "
                                    "Total_TTC = 120.5, Date_document = ?, CPTE_TTC = 'FDUPONT', "
                                    "CPTE_HT = '6060000000', REF_document = 'F123', traitee = 1"),
                     {QDate(2024, 3, 15)}));
        const table_ecritures table = table_pages_1_3();
        {
            // Read before the other workstation's update. This list is the picture of the pages
            // that the marking compares with the database.
            const QVector<page_compta> generees = lues(d.db());
            QSqlDatabase poste2 = autre_poste(d, QStringLiteral("poste2"));
            QVERIFY(poste2.isOpen());
            QSqlQuery q(poste2);
            // A placeholder cannot stand for a column name, so the name from the data row is
            // joined into the statement and only the value is bound.
            QVERIFY(q.prepare(QStringLiteral("update Batch_numerisation_page set ") + modification +
                              QStringLiteral(" = ? where ID_BATCH = 12 and Page_BATCH = 3")));
            q.addBindValue(valeur);
            QVERIFY2(q.exec(), qPrintable(q.lastError().text()));
            // Makes sure that the change reached page 3. Otherwise the rows that expect no effect
            // would pass for the wrong reason.
            QCOMPARE(q.numRowsAffected(), 1);
            // Releases the statement of the second connection before the first one writes to the
            // same database.
            q.finish();

            const issue_marquage m = marque_pages_exportees(d.db(), table, generees, true, true, true);
            QVERIFY2(m.marque, qPrintable(m.erreur));
            QVERIFY(m.deja_exportees.isEmpty());
            if (!lue) {
                QCOMPARE(m.pages, 2);
                QVERIFY(m.modifiees.isEmpty());
                QVERIFY(m.message().isEmpty());
                QCOMPARE(marques(d), QStringLiteral("ONON"));
            } else {
                // Page 1 is marked even though page 3 is held back: a changed page does not undo
                // the others, unlike an update that the database refuses.
                QCOMPARE(m.pages, 1);
                QCOMPARE(m.modifiees, (QVector<std::pair<int, int>>{{12, 3}}));
                const QString avis = m.message();
                QVERIFY2(avis.startsWith(QStringLiteral("ATTENTION\r1 document(s) marqué(s) exporté(s) en compta")),
                         qPrintable(avis));
                QVERIFY2(avis.contains(QStringLiteral("\r\rDocument(s) modifié(s) par un autre poste depuis la "
                                                      "génération des écritures, non marqué(s) :\r  N° import 12 page 3\r")),
                         qPrintable(avis));
                QVERIFY2(!avis.contains(QStringLiteral("supprimé")), qPrintable(avis));
                QVERIFY2(avis.contains(QStringLiteral("seront proposés au prochain export")), qPrintable(avis));
                QVERIFY2(!avis.contains(QStringLiteral("page 1")), qPrintable(avis));
                QCOMPARE(marques(d), QStringLiteral("ONNN"));
                // The next export reads the page as it now is and marks it.
                const issue_marquage suivant = marque_pages_exportees(d.db(), table, lues(d.db()), true, true, true);
                QVERIFY2(suivant.marque, qPrintable(suivant.erreur));
                // This time the list was read after the change, so page 3 matches and is marked.
                // Page 1, marked in the first round, is reported as already exported and not
                // counted again.
                QCOMPARE(suivant.pages, 1);
                QCOMPARE(suivant.deja_exportees, (QVector<std::pair<int, int>>{{12, 1}}));
                QCOMPARE(marques(d), QStringLiteral("ONON"));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("poste2"));
    }

    // Another workstation removes one page of the generated period and
    // changes another before the marking: neither is marked; the removed page
    // is named as removed (its entries are in the file, the page is gone),
    // and only the changed one is offered again at the next export.
    void page_supprimee_par_un_autre_poste_data()
    {
        QTest::addColumn<bool>("serveur_dossier");
        QTest::addColumn<bool>("aussi_modifiee");
        QTest::newRow("file, removed") << false << false;
        QTest::newRow("file, removed and changed") << false << true;
        QTest::newRow("server, removed") << true << false;
        QTest::newRow("server, removed and changed") << true << true;
    }
    void page_supprimee_par_un_autre_poste()
    {
        QFETCH(bool, serveur_dossier);
        QFETCH(bool, aussi_modifiee);
        if (serveur_dossier)
            BESOIN_MARIADB(serveur);
        Dossier d;
        QVERIFY(ouvre(d, serveur_dossier));
        OK(remplit(d));
        // Lines for pages 1, 2 and 3.
        table_ecritures table = table_pages_1_3();
        // The braces copy both lines into a list before the loop starts, so adding to the table
        // while looping is harmless. `l` is a copy too, and the lines already in the table keep
        // their page.
        for (ligne_ecriture l : {table.at(0), table.at(1)}) {
            l.NUM_PAGE = 2;
            table.ajoute(l);
        }
        {
            const QVector<page_compta> generees = lues(d.db());
            QSqlDatabase poste2 = autre_poste(d, QStringLiteral("poste2"));
            QVERIFY(poste2.isOpen());
            QSqlQuery q(poste2);
            // The page is deleted after the generation read it, so its entries are in the table
            // while its row is gone.
            QVERIFY2(q.exec(QStringLiteral("delete from Batch_numerisation_page where ID_BATCH = 12 and Page_BATCH = 3")),
                     qPrintable(q.lastError().text()));
            QCOMPARE(q.numRowsAffected(), 1);
            if (aussi_modifiee) {
                QVERIFY2(q.exec(QStringLiteral("update Batch_numerisation_page set Total_TTC = 130.5 "
                                               "where ID_BATCH = 12 and Page_BATCH = 2")),
                         qPrintable(q.lastError().text()));
                QCOMPARE(q.numRowsAffected(), 1);
            }
            q.finish();

            const issue_marquage m = marque_pages_exportees(d.db(), table, generees, true, true, true);
            QVERIFY2(m.marque, qPrintable(m.erreur));
            QVERIFY(m.deja_exportees.isEmpty());
            QCOMPARE(m.supprimees, (QVector<std::pair<int, int>>{{12, 3}}));
            using pages = QVector<std::pair<int, int>>;
            const pages changees = aussi_modifiee ? pages{{12, 2}} : pages();
            QCOMPARE(m.modifiees, changees);
            // Three pages gave lines. Less the removed page 3 that leaves 2, and less the changed
            // page 2 as well, 1.
            QCOMPARE(m.pages, aussi_modifiee ? 1 : 2);
            // Page 4 stays "N" in both cases because it gave no lines; page 2 stays "N" only when
            // it was changed.
            QCOMPARE(marques(d), aussi_modifiee ? QStringLiteral("ON<absent>N") : QStringLiteral("OO<absent>N"));

            const QString avis = m.message();
            const QString supprimee = QStringLiteral(
                "\r\rDocument(s) supprimé(s) par un autre poste depuis la génération des écritures, non marqué(s) :"
                "\r  N° import 12 page 3"
                "\rVotre fichier contient leurs écritures, mais ces documents n'existent plus dans le dossier.");
            QVERIFY2(avis.startsWith(QStringLiteral("ATTENTION\r") + QString::number(m.pages)
                                     + QStringLiteral(" document(s) marqué(s) exporté(s) en compta")),
                     qPrintable(avis));
            QVERIFY2(avis.contains(supprimee), qPrintable(avis));
            // This ending belongs to the changed pages alone, as a removed page cannot be exported
            // again. It must therefore appear once when page 2 was changed and be missing when
            // there is only a removal.
            const QString prochain = QStringLiteral("seront proposés au prochain export.");
            if (aussi_modifiee) {
                const QString modifiee = QStringLiteral(
                    "\r\rDocument(s) modifié(s) par un autre poste depuis la génération des écritures, "
                    "non marqué(s) :\r  N° import 12 page 2\rVotre fichier contient les écritures générées avant "
                    "la modification ; ces documents restent à exporter et ") + prochain;
                QVERIFY2(avis.contains(modifiee), qPrintable(avis));
                QCOMPARE(avis.count(prochain), 1);
                QVERIFY2(!avis.contains(QStringLiteral("page 1")), qPrintable(avis));
            } else {
                QVERIFY2(!avis.contains(prochain), qPrintable(avis));
                QVERIFY2(!avis.contains(QStringLiteral("modifié(s)")), qPrintable(avis));
                QVERIFY2(!avis.contains(QStringLiteral("page 2")), qPrintable(avis));
            }
        }
        QSqlDatabase::removeDatabase(QStringLiteral("poste2"));
    }

    // A page removed meanwhile, or one the generation did not read, is not
    // marked and is named.
    void page_supprimee_ou_inconnue()
    {
        const table_ecritures table = table_pages_1_3();
        {
            Dossier d;
            QVERIFY(ouvre(d, false));
            OK(remplit(d));
            const QVector<page_compta> generees = lues(d.db());
            // Deleted here through the dossier's own connection, so being reported as removed does
            // not depend on which connection did it.
            OK(d.execute(QStringLiteral("delete from Batch_numerisation_page where ID_BATCH = 12 and Page_BATCH = 3")));
            const issue_marquage m = marque_pages_exportees(d.db(), table, generees, true, true, true);
            QVERIFY2(m.marque, qPrintable(m.erreur));
            QCOMPARE(m.pages, 1);
            QCOMPARE(m.supprimees, (QVector<std::pair<int, int>>{{12, 3}}));
            QVERIFY(m.modifiees.isEmpty());
            QCOMPARE(d.valeur(12, 1, QStringLiteral("OK_export_cpta")), QStringLiteral("O"));
        }
        {
            Dossier d;
            QVERIFY(ouvre(d, false));
            OK(remplit(d));
            QVector<page_compta> generees = lues(d.db());
            // Page 1 has lines in the table and a row in the database, but no values to compare
            // with.
            generees.removeIf([](const page_compta& p) { return p.Page_BATCH == 1; });
            const issue_marquage m = marque_pages_exportees(d.db(), table, generees, true, true, true);
            QVERIFY2(m.marque, qPrintable(m.erreur));
            QCOMPARE(m.pages, 1);
            // A page that the generation did not read is listed with the changed ones, not the
            // removed ones, because its row still exists. Page 3 is marked as usual, which gives
            // "NNON".
            QCOMPARE(m.modifiees, (QVector<std::pair<int, int>>{{12, 1}}));
            QCOMPARE(marques(d), QStringLiteral("NNON"));
        }
    }
};

// Supplies main() with the application object that the widgets need. The .moc include after it is
// required because the class with Q_OBJECT is declared in this source file and not in a header.
QTEST_MAIN(tst_export_dialogue)
#include "tst_export_dialogue.moc"

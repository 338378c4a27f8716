// Exports cut while they put their files in a folder the user chose in the
// export dialog, then the dossier opened again by the program ("Charge
// dossier"), on a dossier file and on a server dossier.
//
// A real export program (tests/tools/talvane_export_coupure) re-exports
// QUADRATUS with its page files into the chosen folder and is killed at each
// step of its placing in turn; meanwhile the remembered export folder has
// moved on to another folder, so only the dossier's record of the export
// leads the opening there. After the opening the folder holds the earlier
// set or the new set whole, nothing hidden, the record is cleared, and one
// message says which. Records whose folder cannot be reached or is seen
// empty stay and are named; one whose export still runs stays and nothing
// is said; a record naming someone else's folder leaves it as it is and
// names it; an export whose record cannot be written is refused before
// anything is placed; the remembered folder follows the folder the user
// chose.

#include "../accounting/coupure_pose.h"

#include "UOKexport.h"
#include "Udatamodule1.h"
#include "Umain.h"
#include "format_export.h"
#include "groupe_radio.h"
#include "pose_journal.h"

#include <QAction>
#include <QLineEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QSqlQuery>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <unistd.h>

using namespace pages_test;
using namespace export_test;

namespace {

const QString stem = QStringLiteral("Ecritures comptables  DU 01032024 AU 31032024");
const QDateTime heure_fixe(QDate(2024, 4, 2), QTime(9, 5, 7));
const QString titre_reprise = QStringLiteral("Exports interrompus repris à l'ouverture du dossier :\r");
const QString ligne_annule = QStringLiteral("Export interrompu annulé, fichiers d'avant l'export conservés : ");
const QString ligne_termine =
    QStringLiteral("Export interrompu terminé, nouveaux fichiers en place (documents non marqués exportés) : ");

QString ecrit(const QString& chemin, const QByteArray& contenu)
{
    QFile f(chemin);
    if (!f.open(QIODevice::WriteOnly) || f.write(contenu) != contenu.size())
        return QStringLiteral("écriture impossible : ") + chemin;
    return QString();
}

// The dossier's main folder and the settings the layouts read.
QString prepare_societe(Dossier& d, const QString& principal)
{
    const QString e = d.execute(
        QStringLiteral("update identification_societe set RENS_02=?, RENS_19=?, CODE_JO=?, DEBUT_EXER=?, FIN_EXER=?"),
        {principal, QStringLiteral("DUP01"), QStringLiteral("HA"), QDate(2024, 1, 1), QDate(2024, 12, 31)});
    d.dm().reinit_societe();
    return e;
}

// The folders of the placings the dossier records, in their order.
QStringList notes(Dossier& d)
{
    QStringList r;
    QSqlQuery q(d.db());
    if (!q.exec(QStringLiteral("select Dossier_pose from exports_en_cours order by ID")))
        return {QStringLiteral("<lecture impossible>")};
    while (q.next())
        r << q.value(0).toString();
    return r;
}

void clique(QAbstractButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton, {}, QPoint(8, b->height() / 2));
}

resultat_export lance_programme(const QString& dossier, int index, const QString& fichier, centimes montant,
                                int arret)
{
    return export_test::lance_programme(QStringLiteral(TALVANE_EXPORT_COUPURE), dossier, index, fichier, montant,
                                        arret);
}

}  // namespace

class tst_ouverture_exports : public banc_pages
{
    Q_OBJECT

public:
    tst_ouverture_exports() : banc_pages(QStringLiteral("tst_ouverture_exports")) {}

private:
    // The dossier of the case: a dossier file, or a new database of the
    // test server. `base` is the name the program opens it by, `programme`
    // the dossier as the export program is told it.
    bool ouvre(Dossier& d, bool serveur_dossier, QString& base, QString& programme)
    {
        QString e;
        if (serveur_dossier) {
            base = serveur.nouvelle_base();
            e = base.isEmpty() ? QStringLiteral("pas de base") : d.ouvre(serveur, base);
            programme = QStringLiteral("mysql:") + base;
        } else {
            e = d.ouvre();
            base = QStringLiteral("Essai");
            programme = d.db().databaseName();
        }
        if (!e.isEmpty())
            qWarning("%s", qPrintable(e));
        return e.isEmpty();
    }

    // "Charge dossier" as the user presses it, the dossier chosen by base=
    // and the period given: the texts of the messages it showed.
    static QStringList ouvre_par_le_programme(const QString& base)
    {
        Repondeur repondeur;
        TFmain w({QStringLiteral("base=") + base, QStringLiteral("perd=01/01/2024"), QStringLiteral("perf=31/12/2024")});
        Fmain = &w;
        w.dxBarLargeButton3Click();
        Fmain = nullptr;
        return repondeur.textes;
    }

    // An export of the dialog into the file the user picks with the save
    // dialog; the issue of the press on OK, the dialog left open on failure.
    static issue_export exporte_par_le_dialogue(int index, const table_ecritures& table, const QString& fichier,
                                                QStringList& messages)
    {
        Repondeur repondeur;
        TOKexport dlg(table);
        dlg.choix_fichier = [&](const QString&, const QString&, const QString&) { return fichier; };
        dlg.cxfile->setText(stem);
        dlg.show();
        if (!QTest::qWaitForWindowExposed(&dlg))
            return {};
        clique(dlg.cxtype->findChild<QRadioButton*>(QStringLiteral("cxtype%1").arg(index)));
        dlg.cxfile->findChild<QAction*>(QStringLiteral("cxfileEllipse"))->trigger();
        if (dlg.cxfile->text() != fichier)
            return {};
        clique(dlg.Okbtn);
        // The message of the export, then the dialog closes when it succeeded.
        if (QTest::qWaitFor([&] { return !repondeur.textes.isEmpty(); }, 60000))
            (void)QTest::qWaitFor([&] { return !dlg.isVisible(); }, 2000);
        messages = repondeur.textes;
        return dlg.issue();
    }

private Q_SLOTS:
    void init() { fixe_heure_export(heure_fixe); }

    void coupure_dans_le_dossier_choisi_data()
    {
        QTest::addColumn<bool>("serveur_dossier");
        QTest::newRow("dossier file") << false;
        QTest::newRow("server dossier") << true;
    }
    void coupure_dans_le_dossier_choisi()
    {
        QFETCH(bool, serveur_dossier);
        if (serveur_dossier)
            BESOIN_MARIADB(serveur);
        Dossier d;
        QString base, programme;
        QVERIFY(ouvre(d, serveur_dossier, base, programme));
        OK(remplit_pages(d, 0, true));
        QTemporaryDir dir;
        const QString principal = dir.filePath(QStringLiteral("principal"));
        const QString choisi = dir.filePath(QStringLiteral("choisi"));
        OK(prepare_societe(d, principal));
        QVERIFY(QDir().mkpath(choisi));
        const int index = export_index_quadra;
        const QString fichier = choisi + u'/' + stem + QStringLiteral(" QUADRA ASCII.txt");
        const QString relatif = QFileInfo(fichier).fileName();

        // The earlier set: the dialog's export into the folder the user
        // picked, which the dialog then remembers.
        QStringList vus;
        const issue_export premier = exporte_par_le_dialogue(index, table_coupure(12050), fichier, vus);
        QVERIFY2(premier.reussi, qPrintable(premier.message + vus.join(u'|')));
        QCOMPARE(lit(principal + QStringLiteral("/chemin_export.param")).trimmed(), (choisi + u'/').toUtf8());
        QCOMPARE(notes(d), QStringList());
        const etat_disque ancien = etat(choisi);
        QVERIFY(ancien.size() > 3);  // the export file and its page files

        // The new set: other previews and amounts, no linked pages, made
        // once by an export that runs to its end.
        OK(remplit_pages(d, 1, false));
        const QString reference = dir.filePath(QStringLiteral("reference"));
        QVERIFY(restaure(reference, ancien));
        const resultat_export r = lance_programme(programme, index, reference + u'/' + relatif, 99999, 0);
        QVERIFY2(!r.tue && r.code == 0, qPrintable(r.sortie));
        const etat_disque nouveau = etat(reference);
        QVERIFY(nouveau != ancien);
        QCOMPARE(notes(d), QStringList());  // an export that ends clears its record

        QStringList issues;
        bool fini = false;
        for (int arret = 1; arret < 40 && !fini; ++arret) {
            QVERIFY(restaure(choisi, ancien));
            const resultat_export t = lance_programme(programme, index, fichier, 99999, arret);
            if (!t.tue) {
                QVERIFY2(t.code == 0, qPrintable(t.sortie));
                QCOMPARE(notes(d), QStringList());
                fini = true;
                continue;
            }
            // The placing was recorded before anything was placed.
            QCOMPARE(notes(d), QStringList{choisi});
            // Another export remembered another folder since.
            OK(ecrit(principal + QStringLiteral("/chemin_export.param"), dir.filePath(QStringLiteral("autre/")).toUtf8() + "\r\n"));

            const QStringList messages = ouvre_par_le_programme(base);
            const etat_disque e = etat(choisi);
            for (const QString& n : e.keys())
                QVERIFY2(!cache(n), qPrintable(QStringLiteral("step %1 left %2").arg(arret).arg(n)));
            QCOMPARE(notes(d), QStringList());
            if (e == ancien) {
                QCOMPARE(messages, QStringList{titre_reprise + ligne_annule + fichier});
                issues << QStringLiteral("earlier");
            } else {
                const QString ecart = ecart_nouveau(choisi, e, reference, ancien, nouveau, relatif);
                QVERIFY2(ecart.isEmpty(), qPrintable(QStringLiteral("step %1: neither set: ").arg(arret) + ecart));
                QCOMPARE(messages, QStringList{titre_reprise + ligne_termine + fichier});
                issues << QStringLiteral("new");
            }
        }
        QVERIFY(fini);
        // Undone up to the last placing (a kill before the journal, after
        // it, after each file placed), finished after the end mark and
        // after the work folder went.
        const qsizetype anciens = issues.count(QStringLiteral("earlier"));
        QVERIFY2(anciens >= 6, qPrintable(issues.join(u' ')));
        QVERIFY2(issues.count(QStringLiteral("new")) >= 2, qPrintable(issues.join(u' ')));
        for (qsizetype i = 0; i < issues.size(); ++i)
            QCOMPARE(issues.at(i), i < anciens ? QStringLiteral("earlier") : QStringLiteral("new"));

        // Nothing left to settle: the next opening says nothing.
        QCOMPARE(ouvre_par_le_programme(base), QStringList());
    }

    // A placing cut short is settled by the next export into its folder
    // too: its record goes with it, and the dossier's opening then has
    // nothing to say.
    void coupure_reprise_par_l_export_suivant()
    {
        Dossier d;
        OK(d.ouvre());
        QTemporaryDir dir;
        OK(prepare_societe(d, dir.filePath(QStringLiteral("principal"))));
        const QString choisi = dir.filePath(QStringLiteral("choisi"));
        QVERIFY(QDir().mkpath(choisi));
        const QString fichier = choisi + QStringLiteral("/E CIEL ASCII.txt");
        OK(ecrit(fichier, "export precedent\r\n"));
        const QString programme = d.db().databaseName();
        const resultat_export tue = lance_programme(programme, export_index_ciel, fichier, 12050, 3);
        QVERIFY2(tue.tue, qPrintable(tue.sortie));
        QCOMPARE(notes(d), QStringList{choisi});
        const resultat_export suivant = lance_programme(programme, export_index_ciel, fichier, 99999, 0);
        QVERIFY2(!suivant.tue && suivant.code == 0, qPrintable(suivant.sortie));
        QCOMPARE(notes(d), QStringList());
        const etat_disque e = etat(choisi);
        QCOMPARE(e.keys(), QStringList{QStringLiteral("E CIEL ASCII.txt")});
        QVERIFY(e.first() != "export precedent\r\n");
        QCOMPARE(ouvre_par_le_programme(QStringLiteral("Essai")), QStringList());
    }

    // Records the opening keeps: a folder this workstation cannot reach and
    // a folder seen empty (a disk not plugged in) are named, with the
    // promise of a later try; an export still running and a work folder
    // gone that another workstation made are not. A record of this
    // workstation whose work folder is gone from a folder that holds files
    // names nothing to settle: it is cleared without a word.
    void notes_gardees_data()
    {
        QTest::addColumn<QString>("cas");
        QTest::addColumn<bool>("gardee");
        QTest::addColumn<QString>("raison");
        QTest::newRow("folder out of reach") << QStringLiteral("inaccessible") << true << QStringLiteral("dossier inaccessible");
        QTest::newRow("folder seen empty") << QStringLiteral("vide") << true
                                           << QStringLiteral("dossier vide (disque non branché ?)");
        QTest::newRow("export still running") << QStringLiteral("en cours") << true << QString();
        QTest::newRow("other workstation, work folder gone") << QStringLiteral("autre poste") << true << QString();
        QTest::newRow("this workstation, work folder gone") << QStringLiteral("orpheline") << false << QString();
    }
    void notes_gardees()
    {
        QFETCH(QString, cas);
        QFETCH(bool, gardee);
        QFETCH(QString, raison);
        Dossier d;
        OK(d.ouvre());
        QTemporaryDir dir;
        OK(prepare_societe(d, dir.filePath(QStringLiteral("principal"))));
        QString dossier = dir.filePath(QStringLiteral("exports"));
        QVERIFY(QDir().mkpath(dossier));
        QString travail = QStringLiteral(".talvane-export-1a2b3c");
        QString poste = QSysInfo::machineHostName();
        chantier_pose vivant;
        if (cas == QLatin1String("inaccessible")) {
            dossier = dir.filePath(QStringLiteral("disque/absent"));
        } else if (cas == QLatin1String("en cours")) {
            OK(vivant.ouvre(dossier));
            travail = QFileInfo(vivant.travail()).fileName();
        } else if (cas == QLatin1String("autre poste")) {
            poste = QStringLiteral("autre-poste-") + poste;
        } else if (cas == QLatin1String("orpheline")) {
            OK(ecrit(dossier + QStringLiteral("/E CIEL ASCII.txt"), "export\r\n"));
        }
        const QString fichier = dossier + QStringLiteral("/E CIEL ASCII.txt");
        OK(d.execute(QStringLiteral("insert into exports_en_cours (Dossier_pose, Travail, Fichier_export, Poste, "
                                    "Processus, Debut, Termine) values (?, ?, ?, ?, ?, ?, 0)"),
                     {dossier, travail, fichier, poste, 4242, QStringLiteral("2024-04-02 09:05:07")}));

        const QStringList dit = ouvre_par_le_programme(QStringLiteral("Essai"));
        if (raison.isEmpty())
            QCOMPARE(dit, QStringList());
        else
            QCOMPARE(dit, QStringList{titre_reprise + QStringLiteral("Export interrompu non repris : ") + fichier
                                      + QStringLiteral(" : ") + raison
                                      + QStringLiteral(" : sera repris quand le dossier sera accessible")});
        QCOMPARE(notes(d), gardee ? QStringList{dossier} : QStringList());
        if (vivant.ouvert()) {
            // The running export's work folder is untouched and still
            // places its files.
            QVERIFY(QFileInfo(vivant.travail()).isDir());
            int erreur = 0;
            const QString sous = vivant.sous_dossier(erreur);
            QVERIFY(!sous.isEmpty());
            OK(ecrit(sous + QStringLiteral("/E CIEL ASCII.txt"), "nouveau\r\n"));
            vivant.ajoute(sous + QStringLiteral("/E CIEL ASCII.txt"), dossier + QStringLiteral("/E CIEL ASCII.txt"));
            const issue_ecriture p = vivant.pose();
            QVERIFY2(p.ecrit, qPrintable(p.erreur));
            QCOMPARE(lit(dossier + QStringLiteral("/E CIEL ASCII.txt")), QByteArray("nouveau\r\n"));
        }
    }

    // A record naming a folder of someone else's (any workstation can
    // write the records of a server dossier): a copy there of a real cut
    // placing's work folder, or one another user owns. The opening settles
    // the real one, leaves that folder exactly as it is, names it once, and
    // keeps its record.
    void note_vers_un_dossier_etranger_data()
    {
        QTest::addColumn<bool>("serveur_dossier");
        QTest::addColumn<bool>("autre_utilisateur");
        QTest::newRow("dossier file, a copy") << false << false;
        QTest::newRow("dossier file, another user's") << false << true;
        QTest::newRow("server dossier, a copy") << true << false;
        QTest::newRow("server dossier, another user's") << true << true;
    }
    void note_vers_un_dossier_etranger()
    {
        QFETCH(bool, serveur_dossier);
        QFETCH(bool, autre_utilisateur);
        if (serveur_dossier)
            BESOIN_MARIADB(serveur);
        if (autre_utilisateur && ::geteuid() != 0)
            QSKIP("changing a folder's owner needs the root user");
        Dossier d;
        QString base, programme;
        QVERIFY(ouvre(d, serveur_dossier, base, programme));
        QTemporaryDir dir;
        OK(prepare_societe(d, dir.filePath(QStringLiteral("principal"))));
        const QString choisi = dir.filePath(QStringLiteral("choisi"));
        const QString etranger = dir.filePath(QStringLiteral("etranger"));
        QVERIFY(QDir().mkpath(choisi));
        const QString fichier = choisi + QStringLiteral("/E CIEL ASCII.txt");
        OK(ecrit(fichier, "export precedent\r\n"));
        const resultat_export tue = lance_programme(programme, export_index_ciel, fichier, 12050, 3);
        QVERIFY2(tue.tue, qPrintable(tue.sortie));
        const QStringList travaux = QDir(choisi).entryList({QStringLiteral(".talvane-export-*")}, QDir::Dirs | QDir::Hidden);
        QCOMPARE(travaux.size(), 1);
        const QString nom = travaux.first();

        // The copy, with the file its journal names beside it.
        QVERIFY(QProcess::execute(QStringLiteral("cp"), {QStringLiteral("-a"), choisi, etranger}) == 0);
        if (autre_utilisateur) {
            // Its mark names the folder where it is: only its owner tells.
            const QString marque = etranger + u'/' + nom + QStringLiteral("/marque");
            QByteArray m = lit(marque);
            m.replace(QUrl::toPercentEncoding(choisi), QUrl::toPercentEncoding(etranger));
            OK(ecrit(marque, m));
            QVERIFY(QProcess::execute(QStringLiteral("chown"), {QStringLiteral("-R"), QStringLiteral("4242:4242"),
                                                                etranger + u'/' + nom})
                    == 0);
        }
        OK(d.execute(QStringLiteral("insert into exports_en_cours (Dossier_pose, Travail, Fichier_export, Poste, "
                                    "Processus, Debut, Termine) values (?, ?, ?, ?, ?, ?, 0)"),
                     {etranger, nom, etranger + QStringLiteral("/E CIEL ASCII.txt"), QSysInfo::machineHostName(), 4242,
                      QStringLiteral("2024-04-02 09:05:07")}));
        const etat_disque avant = etat(etranger);

        const QStringList dit = ouvre_par_le_programme(base);
        QCOMPARE(dit, QStringList{titre_reprise + ligne_annule + fichier + u'\r'
                                  + QStringLiteral("Export interrompu laissé tel quel : ") + etranger + u'/' + nom
                                  + (autre_utilisateur ? QStringLiteral(" (d'un autre utilisateur)")
                                                       : QStringLiteral(" (copie d'un autre dossier)"))});
        QCOMPARE(etat(etranger), avant);
        QCOMPARE(etat(choisi), (etat_disque{{QStringLiteral("E CIEL ASCII.txt"), "export precedent\r\n"}}));
        QCOMPARE(notes(d), QStringList{etranger});
    }

    // A record the dossier refuses refuses the export, before anything is
    // placed: the folder keeps its earlier file, nothing hidden, nothing
    // remembered, the dialog stays open with the reason.
    void note_refusee_refuse_l_export_data()
    {
        QTest::addColumn<bool>("serveur_dossier");
        QTest::newRow("dossier file") << false;
        QTest::newRow("server dossier") << true;
    }
    void note_refusee_refuse_l_export()
    {
        QFETCH(bool, serveur_dossier);
        if (serveur_dossier)
            BESOIN_MARIADB(serveur);
        Dossier d;
        QString base, programme;
        QVERIFY(ouvre(d, serveur_dossier, base, programme));
        QTemporaryDir dir;
        const QString principal = dir.filePath(QStringLiteral("principal"));
        OK(prepare_societe(d, principal));
        const QString choisi = dir.filePath(QStringLiteral("choisi"));
        QVERIFY(QDir().mkpath(choisi));
        const QString fichier = choisi + QStringLiteral("/E CIEL ASCII.txt");
        OK(ecrit(fichier, "export precedent\r\n"));
        OK(d.execute(serveur_dossier
                         ? QStringLiteral("CREATE TRIGGER refus_note BEFORE INSERT ON exports_en_cours FOR EACH ROW "
                                          "SIGNAL SQLSTATE '45000' SET MESSAGE_TEXT = 'note refusee'")
                         : QStringLiteral("CREATE TRIGGER refus_note BEFORE INSERT ON exports_en_cours "
                                          "BEGIN SELECT RAISE(ABORT, 'note refusee'); END")));

        QStringList vus;
        const issue_export r = exporte_par_le_dialogue(export_index_ciel, table_coupure(12050), fichier, vus);
        QVERIFY(!r.reussi);
        QCOMPARE(vus.size(), 1);
        QVERIFY2(vus.first().startsWith(QStringLiteral("Export impossible : l'export ne peut être noté dans le dossier\r")),
                 qPrintable(vus.first()));
        QVERIFY2(vus.first().contains(QStringLiteral("note refusee")), qPrintable(vus.first()));
        QVERIFY(vus.first().endsWith(QStringLiteral("Pas de nouvelle exportation!")));
        QCOMPARE(etat(choisi), (etat_disque{{QStringLiteral("E CIEL ASCII.txt"), "export precedent\r\n"}}));
        QVERIFY(!QFileInfo::exists(principal + QStringLiteral("/chemin_export.param")));
        QCOMPARE(notes(d), QStringList());
    }
};

QTEST_MAIN(tst_ouverture_exports)
#include "tst_ouverture_exports.moc"

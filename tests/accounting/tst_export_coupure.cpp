// An export killed while it puts its files in place: a real export program
// (tests/tools/talvane_export_coupure) runs on a real dossier file and is
// killed at each step of its placing in turn (the files made, the journal
// written, after each file placed, the end mark, the work folder gone). Then
// the program's start for the dossier settles what it left, or the next
// export does, and the export folder holds the earlier set of files or the
// new one, whole, with no work folder or temporary file; at no moment does a
// page folder show without its export file. QUADRATUS and Cegid with their
// page files, and CIEL, each as a first export and as a re-export, also on a
// disk without hard links. The user's files and folders named like the
// program's temporaries survive all of it; two exports into one folder, the
// first stopped inside its placing and killed after the second ended, leave
// the second's files and the first's earlier file set aside and named.

#include "Updf.h"
#include "coupure_pose.h"
#include "dossier_pages.h"
#include "export_coupure.h"
#include "format_export.h"
#include "memoire_export.h"
#include "pose_journal.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QMap>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>

using namespace pages_test;
using namespace export_test;

namespace {

const QString stem = QStringLiteral("Ecritures comptables  DU 01032024 AU 31032024");
const QDateTime heure_fixe(QDate(2024, 4, 2), QTime(9, 5, 7));

resultat_export lance_programme(const QString& dossier, int index, const QString& fichier, centimes montant,
                                int arret, bool sans_liens = false)
{
    return export_test::lance_programme(QStringLiteral(TALVANE_EXPORT_COUPURE), dossier, index, fichier, montant,
                                        arret, sans_liens);
}

}  // namespace

class tst_export_coupure : public banc_pages
{
    Q_OBJECT

public:
    tst_export_coupure() : banc_pages(QStringLiteral("tst_export_coupure")) {}

private Q_SLOTS:
    void init() { fixe_heure_export(heure_fixe); }

    void tue_pendant_la_pose_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("reexport");
        QTest::addColumn<bool>("sans_liens");
        QTest::newRow("QUADRATUS, first export") << int(export_index_quadra) << false << false;
        QTest::newRow("QUADRATUS, re-export") << int(export_index_quadra) << true << false;
        QTest::newRow("Cegid, first export") << int(export_index_cegid) << false << false;
        QTest::newRow("Cegid, re-export") << int(export_index_cegid) << true << false;
        QTest::newRow("CIEL, first export") << int(export_index_ciel) << false << false;
        QTest::newRow("CIEL, re-export") << int(export_index_ciel) << true << false;
        // A disk without second names (a share, FAT): the earlier files are
        // kept by copies.
        QTest::newRow("QUADRATUS, re-export, no hard links") << int(export_index_quadra) << true << true;
        QTest::newRow("Cegid, re-export, no hard links") << int(export_index_cegid) << true << true;
        QTest::newRow("CIEL, re-export, no hard links") << int(export_index_ciel) << true << true;
    }
    void tue_pendant_la_pose()
    {
        QFETCH(int, index);
        QFETCH(bool, reexport);
        QFETCH(bool, sans_liens);
        Dossier d;
        OK(d.ouvre());
        OK(remplit_pages(d, 0, true));
        const QString base = d.db().databaseName();
        QTemporaryDir dir;
        const QString racine = dir.filePath(QStringLiteral("export"));
        const QString racine_ref = dir.filePath(QStringLiteral("reference"));
        QVERIFY(QDir().mkpath(racine));
        societe_compta societe = societe_test();
        societe.RENS_02 = racine;
        const QString fichier = nom_fichier_export(index, racine + u'/', stem, heure_fixe, societe);
        const QString relatif = fichier.mid(racine.size() + 1);
        const bool avec_pages = index != export_index_ciel;

        // The earlier set: nothing, or an export of other amounts and
        // linked pages.
        if (reexport) {
            const resultat_export r = lance_programme(base, index, fichier, 12050, 0);
            QVERIFY2(!r.tue && r.code == 0, qPrintable(r.sortie));
        }
        const etat_disque ancien = etat(racine);
        if (reexport && avec_pages)
            QVERIFY(ancien.size() > 3);

        // The new set: other previews, no linked pages, other amounts; made
        // once by an export that runs to its end.
        OK(remplit_pages(d, 1, false));
        QVERIFY(restaure(racine_ref, ancien));
        const QString fichier_ref = racine_ref + u'/' + relatif;
        const resultat_export r = lance_programme(base, index, fichier_ref, 99999, 0);
        QVERIFY2(!r.tue && r.code == 0, qPrintable(r.sortie));
        const etat_disque nouveau = etat(racine_ref);
        QVERIFY(nouveau != ancien);
        for (const QString& n : nouveau.keys())
            QVERIFY2(!cache(n), qPrintable(n));

        // Killed at each step in turn, until the export runs to its end.
        QStringList issues;
        bool fini = false;
        for (int arret = 1; arret < 40 && !fini; ++arret) {
            QVERIFY(restaure(racine, ancien));
            const resultat_export t = lance_programme(base, index, fichier, 99999, arret, sans_liens);
            if (!t.tue) {
                QVERIFY2(t.code == 0, qPrintable(t.sortie));
                fini = true;
            } else {
                // Before anything settles it: no page folder shows without
                // its export file.
                const etat_disque brut = etat(racine);
                for (auto it = brut.constBegin(); it != brut.constEnd(); ++it) {
                    const QString& n = it.key();
                    if (cache(n) || !n.endsWith(QLatin1String(".PDF")))
                        continue;
                    const QString export_voisin = QFileInfo(n).path() + u'/' + QFileInfo(relatif).fileName();
                    QVERIFY2(brut.contains(QDir::cleanPath(export_voisin)),
                             qPrintable(QStringLiteral("step %1: %2 without its export file").arg(arret).arg(n)));
                }
                // The program's start for the dossier settles it.
                const reprise_poses reprise = reprend_exports_du_dossier(societe, travaux_notes(d.db()));
                QVERIFY2(reprise.erreurs.isEmpty(), qPrintable(reprise.erreurs.join(u'\n')));
            }
            const etat_disque e = etat(racine);
            for (const QString& n : e.keys())
                QVERIFY2(!cache(n), qPrintable(QStringLiteral("step %1 left %2").arg(arret).arg(n)));
            if (e == ancien) {
                QVERIFY2(!fini, "the export said it was done and left the earlier files");
                issues.append(QStringLiteral("earlier"));
                continue;
            }
            const QString ecart = ecart_nouveau(racine, e, racine_ref, ancien, nouveau, relatif);
            QVERIFY2(ecart.isEmpty(), qPrintable(QStringLiteral("step %1: neither set: ").arg(arret) + ecart));
            issues.append(QStringLiteral("new"));
        }
        QVERIFY(fini);
        // Earlier set up to the last placing, the new set once it is over;
        // the kills fell before, during and after the placings.
        const qsizetype anciens = issues.count(QStringLiteral("earlier"));
        QVERIFY2(anciens >= 3, qPrintable(issues.join(u' ')));
        QVERIFY2(issues.count(QStringLiteral("new")) >= 3, qPrintable(issues.join(u' ')));
        for (qsizetype i = 0; i < issues.size(); ++i)
            QCOMPARE(issues.at(i), i < anciens ? QStringLiteral("earlier") : QStringLiteral("new"));
        if (reexport && avec_pages)
            QVERIFY2(anciens >= 6, qPrintable(issues.join(u' ')));  // a kill after each of several placings

        // Killed after its last placing, before its end mark, the export is
        // undone by the next export into that folder, which then writes the
        // new set; a placing of a new page folder, whose work folder is in
        // the folder above, is settled at the dossier's opening without
        // touching the next export's files.
        QVERIFY(restaure(racine, ancien));
        const resultat_export t = lance_programme(base, index, fichier, 99999, anciens, sans_liens);
        QVERIFY(t.tue);
        const resultat_export suivant = lance_programme(base, index, fichier, 99999, 0, sans_liens);
        QVERIFY2(!suivant.tue && suivant.code == 0, qPrintable(suivant.sortie));
        const reprise_poses ouverture = reprend_exports_du_dossier(societe, travaux_notes(d.db()));
        QVERIFY2(ouverture.erreurs.isEmpty(), qPrintable(ouverture.erreurs.join(u'\n')));
        QVERIFY(ouverture.conserves.isEmpty());
        const etat_disque e = etat(racine);
        for (const QString& n : e.keys())
            QVERIFY2(!cache(n), qPrintable(n));
        const QString ecart = ecart_nouveau(racine, e, racine_ref, ancien, nouveau, relatif);
        QVERIFY2(ecart.isEmpty(), qPrintable(ecart));
    }

    // A work folder that a running export holds is left alone; the marked
    // work folder of a dead one goes; a folder or a file that only looks
    // like the program's (no mark), however old, stays.
    void travail_en_cours_respecte()
    {
        QTemporaryDir dir;
        chantier_pose vivant;
        OK(vivant.ouvre(dir.path()));
        int e = 0;
        const QString sous = vivant.sous_dossier(e);
        QVERIFY(!sous.isEmpty());
        QFile f(sous + QStringLiteral("/x.txt"));
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();
        // The work folder of an export killed once its files were made.
        Dossier d;
        OK(d.ouvre());
        const resultat_export mort = lance_programme(d.db().databaseName(), export_index_ciel,
                                                     dir.filePath(QStringLiteral("E.txt")), 12050, 1);
        QVERIFY(mort.tue);
        QStringList travaux = QDir(dir.path()).entryList({QStringLiteral(".talvane-export-*")},
                                                         QDir::Dirs | QDir::Hidden);
        QCOMPARE(travaux.size(), 2);
        // A folder and a file named like the program's, an hour old.
        const QString sosie = dir.filePath(QStringLiteral(".talvane-export-dead"));
        QVERIFY(QDir().mkpath(sosie + QStringLiteral("/brouillon")));
        QFile v(sosie + QStringLiteral("/verrou"));
        QVERIFY(v.open(QIODevice::WriteOnly));
        v.close();
        const QString temporaire = dir.filePath(QStringLiteral(".E.txt.nouveau-1a2b"));
        QFile t(temporaire);
        QVERIFY(t.open(QIODevice::WriteOnly));
        t.write("partiel");
        t.close();
        QVERIFY(t.open(QIODevice::ReadWrite));
        QVERIFY(t.setFileTime(QDateTime::currentDateTime().addSecs(-3600), QFileDevice::FileModificationTime));
        t.close();

        const reprise_poses r = reprend_poses_interrompues(dir.path(), travaux_notes(d.db()));
        QVERIFY(r.erreurs.isEmpty());
        QCOMPARE(r.nettoyes, 1);
        QVERIFY(QFileInfo::exists(sous + QStringLiteral("/x.txt")));
        QVERIFY(QFileInfo::exists(sosie + QStringLiteral("/verrou")));
        QCOMPARE(lit(temporaire), QByteArray("partiel"));

        vivant.ajoute(sous + QStringLiteral("/x.txt"), dir.filePath(QStringLiteral("x.txt")));
        const issue_ecriture p = vivant.pose();
        QVERIFY2(p.ecrit, qPrintable(p.erreur));
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral(".E.txt.nouveau-1a2b"), QStringLiteral(".talvane-export-dead"),
                              QStringLiteral("x.txt")}));
    }

    // The user's own files and folders whose names look like the program's
    // temporary files and work folders, an hour old, beside, inside and
    // above the export folder and in its sub-folders: an export, a kill at
    // every step of its placing, the settling at the dossier's opening and
    // the next export leave every one of them as it was.
    void sosies_intacts_data()
    {
        QTest::addColumn<int>("index");
        QTest::newRow("CIEL") << int(export_index_ciel);
        QTest::newRow("QUADRATUS") << int(export_index_quadra);
    }
    void sosies_intacts()
    {
        QFETCH(int, index);
        Dossier d;
        OK(d.ouvre());
        OK(remplit_pages(d, 0, true));
        const QString base = d.db().databaseName();
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home"));
        const QString compta = home + QStringLiteral("/compta");
        const QString racine = compta + QStringLiteral("/export");
        QVERIFY(QDir().mkpath(racine + QStringLiteral("/sous/plus_bas")));
        societe_compta societe = societe_test();
        societe.RENS_02 = compta;
        QVERIFY(ecrit_memoires_export(dossier_principal(societe), racine + u'/', index));
        const QString fichier = nom_fichier_export(index, racine + u'/', stem, heure_fixe, societe);
        const QString nom = QFileInfo(fichier).fileName();
        const QString pages = QFileInfo(fichier).absolutePath().mid(home.size() + 1);
        const resultat_export premier = lance_programme(base, index, fichier, 12050, 0);
        QVERIFY2(!premier.tue && premier.code == 0, qPrintable(premier.sortie));

        QStringList dossiers{QStringLiteral(".images-backup"),
                             QStringLiteral("compta/.images-photos"),
                             QStringLiteral("compta/export/.images-scan24"),
                             QStringLiteral("compta/export/sous/.images-abc123"),
                             QStringLiteral("compta/export/.talvane-export-0011aabb"),
                             QStringLiteral("compta/export/sous/.talvane-export-99ff")};
        QStringList fichiers{QStringLiteral("compta/.notes.ancien-cafe"),
                             QStringLiteral("compta/.budget.xlsx.nouveau-2024"),
                             QStringLiteral("compta/export/.") + nom + QStringLiteral(".nouveau-1a2b3c"),
                             QStringLiteral("compta/export/.") + nom + QStringLiteral(".ancien-1a2b3c"),
                             QStringLiteral("compta/export/sous/plus_bas/.releve.ods.nouveau-ff"),
                             QStringLiteral("compta/export/.talvane-export-0011aabb/journal")};
        if (pages != QLatin1String("compta/export")) {
            dossiers << pages + QStringLiteral("/.images-sc4n00");
            fichiers << pages + QStringLiteral("/.") + nom + QStringLiteral(".ancien-00ff");
        }
        QStringList tous;
        for (const QString& n : std::as_const(dossiers)) {
            QVERIFY(QDir().mkpath(home + u'/' + n));
            const QString dedans = n + QStringLiteral("/photo.jpg");
            QFile f(home + u'/' + dedans);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("photo de l'utilisateur");
            f.close();
            tous << dedans;
        }
        for (const QString& n : std::as_const(fichiers)) {
            QFile f(home + u'/' + n);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write("fichier de l'utilisateur " + n.toUtf8());
            f.close();
            tous << n;
        }
        tous << dossiers;
        // An hour old, as the user's old files.
        for (const QString& n : std::as_const(tous)) {
            const struct timespec t[2] = {{::time(nullptr) - 3600, 0}, {::time(nullptr) - 3600, 0}};
            QVERIFY(::utimensat(AT_FDCWD, QFile::encodeName(home + u'/' + n).constData(), t, 0) == 0);
        }
        auto releve = [&] {
            QMap<QString, QString> r;
            for (const QString& n : std::as_const(tous)) {
                const QFileInfo i(home + u'/' + n);
                r.insert(n, !i.exists() ? QStringLiteral("<absent>")
                                        : QString::number(i.lastModified().toSecsSinceEpoch()) + u' '
                                              + QString::fromUtf8(i.isDir() ? QByteArray("<dossier>") : lit(i.filePath())));
            }
            return r;
        };
        // No work folder of the program is left anywhere: only the user's.
        auto travaux = [&] {
            QStringList r;
            QDirIterator it(home, {QStringLiteral(".talvane-export-*")}, QDir::Dirs | QDir::Hidden,
                            QDirIterator::Subdirectories);
            while (it.hasNext())
                r << it.next().mid(home.size() + 1);
            r.sort();
            return r;
        };
        const QMap<QString, QString> avant = releve();
        QVERIFY(!avant.values().contains(QStringLiteral("<absent>")));
        const QStringList sosies_travail = travaux();

        bool fini = false;
        for (int arret = 1; arret < 40 && !fini; ++arret) {
            const resultat_export t = lance_programme(base, index, fichier, arret % 2 ? 99999 : 12050, arret);
            fini = !t.tue;
            if (fini)
                QVERIFY2(t.code == 0, qPrintable(t.sortie));
            QCOMPARE(releve(), avant);
            // Settled by the dossier's opening, or else by the next export.
            if (arret % 2 == 1 || fini) {
                const reprise_poses r = reprend_exports_du_dossier(societe, travaux_notes(d.db()));
                QVERIFY2(r.erreurs.isEmpty(), qPrintable(r.erreurs.join(u'\n')));
                QVERIFY(r.conserves.isEmpty());
                QCOMPARE(releve(), avant);
                QCOMPARE(travaux(), sosies_travail);
            }
            QVERIFY(QFileInfo::exists(fichier));
        }
        QVERIFY(fini);
        const resultat_export suivant = lance_programme(base, index, fichier, 55555, 0);
        QVERIFY2(!suivant.tue && suivant.code == 0, qPrintable(suivant.sortie));
        QCOMPARE(releve(), avant);
        QCOMPARE(travaux(), sosies_travail);
    }

    // Two workstations export into one shared folder: A is stopped just
    // after it placed its first file, B's export runs to its end, then A is
    // killed. The next export, or the dossier's opening, settles A's
    // placing: B's file stays (or the next export's), A's earlier file that
    // it kept is left aside under a name of its own, and named; without an
    // earlier file nothing of B's is removed.
    void deux_postes_un_dossier_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<bool>("precedent");
        QTest::addColumn<bool>("par_l_export_suivant");
        QTest::newRow("CIEL, earlier file, opening") << int(export_index_ciel) << true << false;
        QTest::newRow("CIEL, earlier file, next export") << int(export_index_ciel) << true << true;
        QTest::newRow("CIEL, first export, opening") << int(export_index_ciel) << false << false;
        QTest::newRow("CIEL, first export, next export") << int(export_index_ciel) << false << true;
        QTest::newRow("QUADRATUS, earlier files, opening") << int(export_index_quadra) << true << false;
        QTest::newRow("QUADRATUS, first export, opening") << int(export_index_quadra) << false << false;
    }
    void deux_postes_un_dossier()
    {
        QFETCH(int, index);
        QFETCH(bool, precedent);
        QFETCH(bool, par_l_export_suivant);
        Dossier d;
        OK(d.ouvre());
        OK(remplit_pages(d, 0, true));
        const QString base = d.db().databaseName();
        QTemporaryDir dir;
        const QString racine = dir.filePath(QStringLiteral("export"));
        QVERIFY(QDir().mkpath(racine));
        societe_compta societe = societe_test();
        societe.RENS_02 = racine;
        const QString fichier = nom_fichier_export(index, racine + u'/', stem, heure_fixe, societe);
        if (precedent) {
            const resultat_export r = lance_programme(base, index, fichier, 12050, 0);
            QVERIFY2(!r.tue && r.code == 0, qPrintable(r.sortie));
        }
        const etat_disque ancien = etat(racine);

        // A, stopped at step 3 (after its first file took its place).
        QProcess a;
        a.setProcessEnvironment(environnement_pose(0, false, 3));
        a.start(QStringLiteral(TALVANE_EXPORT_COUPURE),
                {base, QString::number(index), fichier, QString::number(33333)});
        QVERIFY(a.waitForStarted());
        const qint64 pid = a.processId();
        auto arrete = [pid] {
            QFile f(QStringLiteral("/proc/") + QString::number(pid) + QStringLiteral("/stat"));
            if (!f.open(QIODevice::ReadOnly))
                return false;
            const QByteArray s = f.readAll();
            const qsizetype i = s.lastIndexOf(')');
            return i > 0 && s.mid(i + 2, 1) == "T";
        };
        QTRY_VERIFY_WITH_TIMEOUT(arrete(), 120000);

        // B runs to its end meanwhile (its page files may hold the same
        // bytes as A's: only the files' identities tell them apart), then A
        // is killed.
        const resultat_export b = lance_programme(base, index, fichier, 99999, 0);
        QVERIFY2(!b.tue && b.code == 0, qPrintable(b.sortie));
        etat_disque de_b;
        const etat_disque apres_b = etat(racine);
        for (auto [n, o] : apres_b.asKeyValueRange())
            if (!cache(n))
                de_b.insert(n, o);
        a.kill();
        QVERIFY(a.waitForFinished(60000));

        reprise_poses r;
        if (par_l_export_suivant) {
            const resultat_export c = lance_programme(base, index, fichier, 55555, 0);
            QVERIFY2(!c.tue && c.code == 0, qPrintable(c.sortie));
            // Its message says where A's earlier file was set aside.
            QCOMPARE(c.sortie.contains(QStringLiteral(" : fichier précédent conservé sous ") + racine + u'/'), precedent);
        }
        r = reprend_exports_du_dossier(societe, travaux_notes(d.db()));
        QVERIFY2(r.erreurs.isEmpty(), qPrintable(r.erreurs.join(u'\n')));
        // A later export wrote over A's names: A is not "undone", nothing
        // is put back over B's files.
        QCOMPARE(r.annulees, 0);
        QCOMPARE(r.exports_annules, QStringList());

        const etat_disque e = etat(racine);
        etat_disque visibles;
        QStringList gardes;
        for (auto [n, o] : e.asKeyValueRange()) {
            QVERIFY2(!cache(n), qPrintable(n));
            if (n.contains(QStringLiteral(" (conservé ")))
                gardes << n;
            else
                visibles.insert(n, o);
        }
        if (par_l_export_suivant) {
            QCOMPARE(visibles.keys(), de_b.keys());
            QVERIFY(visibles.value(fichier.mid(racine.size() + 1)) != de_b.value(fichier.mid(racine.size() + 1)));
        } else {
            QCOMPARE(visibles, de_b);  // B's export, whole and untouched
        }
        if (!precedent) {
            QCOMPARE(gardes, QStringList());
            QVERIFY(r.conserves.isEmpty());
            if (!par_l_export_suivant)
                QCOMPARE(r.exports_remplaces, QStringList{fichier});
            return;
        }
        // A's earlier file of its one name placed: left aside beside its
        // name with its bytes when B's file there holds other bytes (the
        // export file of other amounts always does; a page file of the same
        // page holds the same bytes, and the name then keeps them).
        QVERIFY2(gardes.size() <= 1, qPrintable(gardes.join(u'|')));
        if (index == export_index_ciel)
            QCOMPARE(gardes.size(), 1);
        if (gardes.isEmpty()) {
            QVERIFY(r.conserves.isEmpty());
            return;
        }
        const QString garde = gardes.first();
        QString origine = garde;
        origine.remove(QRegularExpression(QStringLiteral(" \\(conservé [0-9-]+( [0-9]+)?\\)")));
        QVERIFY2(ancien.contains(origine), qPrintable(garde));
        QCOMPARE(e.value(garde), ancien.value(origine));
        QVERIFY(e.value(origine) != ancien.value(origine));
        if (!par_l_export_suivant) {
            QCOMPARE(r.conserves, QStringList{racine + u'/' + origine + QStringLiteral(" : fichier précédent conservé sous ")
                                              + racine + u'/' + garde});
            // One line for that file: the export is not named twice.
            QCOMPARE(r.exports_remplaces, origine == fichier.mid(racine.size() + 1) ? QStringList() : QStringList{fichier});
        }
    }

    // A symbolic link at the export file's name (the user's link to a copy
    // kept in step elsewhere) refuses the export before anything is
    // written, naming the link and its target: both stay as they were,
    // nothing hidden, nothing recorded.
    void lien_au_nom_de_l_export()
    {
        Dossier d;
        OK(d.ouvre());
        QTemporaryDir dir;
        const QString racine = dir.filePath(QStringLiteral("export"));
        QVERIFY(QDir().mkpath(racine));
        const QString cible = dir.filePath(QStringLiteral("synchro.txt"));
        QFile c(cible);
        QVERIFY(c.open(QIODevice::WriteOnly));
        c.write("copie synchronisée");
        c.close();
        const QString fichier = racine + QStringLiteral("/E CIEL ASCII.txt");
        QVERIFY(QFile::link(cible, fichier));
        const resultat_export r = lance_programme(d.db().databaseName(), export_index_ciel, fichier, 12050, 0);
        QVERIFY(!r.tue);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.sortie.contains(fichier + QStringLiteral(" est un lien symbolique vers ") + cible), qPrintable(r.sortie));
        QVERIFY2(r.sortie.contains(QStringLiteral("Pas de nouvelle exportation!")), qPrintable(r.sortie));
        QVERIFY(QFileInfo(fichier).isSymLink());
        QCOMPARE(lit(cible), QByteArray("copie synchronisée"));
        QCOMPARE(QDir(racine).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 QStringList{QStringLiteral("E CIEL ASCII.txt")});
        QCOMPARE(travaux_notes(d.db()), QStringList());
    }
};

QTEST_MAIN(tst_export_coupure)
#include "tst_export_coupure.moc"

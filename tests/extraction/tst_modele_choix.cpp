// The chooser's model: fitted on a small table of candidates, written, read
// back and scoring as it was fitted; damaged files refused with a message
// naming them; the installed model read once, and missing, leaves the
// chooser unloaded and says so once.
#include "candidats_champs.h"
#include "modele_choix.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <thread>

using namespace choix;

namespace {

// Width of each row of features. The matrix is flat, row r starting at index r * largeur, so
// table() has to push exactly four values per candidate.
constexpr int largeur = 4;

// Groups of five candidates; in each, the right one is the only one whose
// first feature is set and whose second is the smallest; the other two are
// noise.
exemples table(int groupes, bool avec_groupes)
{
    exemples e;
    e.m.colonnes = largeur;
    // The generator starts from the same state on each call, so two calls with the same arguments
    // give identical examples. The comparison of two fitted files below depends on it.
    quint32 x = 12345;
    auto bruit = [&x] {
        x = x * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly; divided by 2^24, the
        // result stays in [0, 1).
        return float(x >> 8) / float(1 << 24);
    };
    for (int g = 0; g < groupes; ++g) {
        // The right place moves from group to group (0, 1, 2, 3, 4, 0...), so a model that favours
        // a fixed position cannot pass.
        const int juste = g % 5;
        for (int i = 0; i < 5; ++i) {
            const bool j = i == juste;
            // The right candidate gets 1 and 0.1; the others get 0 and a value in [0.5, 1.5), so
            // 0.1 stays the smallest of its group whatever the noise.
            e.m.traits << (j ? 1.f : 0.f) << (j ? 0.1f : 0.5f + bruit()) << bruit() << bruit();
            e.etiquettes << (j ? 1.f : 0.f);
        }
        // Group sizes, not group numbers: 60 groups give 60 entries of 5 for 300 rows. Left empty,
        // the fit has only the labels to go by.
        if (avec_groupes)
            e.groupes << 5;
    }
    return e;
}

// A file that cannot be opened gives the same empty array as an empty one, so callers check first
// that the fit succeeded.
QByteArray contenu(const QString &chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True only when every byte was accepted. The file is closed as f goes out of scope, so the caller
// can read it back at once.
bool ecrit(const QString &chemin, const QByteArray &octets)
{
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(octets) == octets.size();
}

}  // namespace

// Most tests fit a model with entraine, which writes a file, then load it with modele::charge and
// score rows. The last three work on the model shared by the whole process through
// modele::installe(); as it is read once, its absence has to be tried in a separate process,
// started by the_installed_model_missing_leaves_the_searches.
class tst_modele_choix : public QObject {
    Q_OBJECT

private slots:
    void a_fitted_model_read_back_scores_the_right_candidates_first_data();
    void a_fitted_model_read_back_scores_the_right_candidates_first();
    void rows_of_another_width_get_no_scores();
    void a_damaged_file_is_refused_with_its_name_data();
    void a_damaged_file_is_refused_with_its_name();
    void bad_examples_write_no_model();
    void several_analyses_score_at_once();
    void the_installed_model_is_read_once();
    void the_installed_model_missing_leaves_the_searches();
    // The child process is started with this name, and its output is searched for it: a new name
    // has to be changed there too.
    void installed_model_missing_here();
};

void tst_modele_choix::a_fitted_model_read_back_scores_the_right_candidates_first_data()
{
    QTest::addColumn<bool>("groupes");
    QTest::addColumn<QString>("nom");
    QTest::newRow("rangs par groupe, json") << true << "modele.json";
    QTest::newRow("rangs par groupe, ubj") << true << "modele.ubj";
    QTest::newRow("logistique, json") << false << "modele.json";
}

void tst_modele_choix::a_fitted_model_read_back_scores_the_right_candidates_first()
{
    QFETCH(bool, groupes);
    QFETCH(QString, nom);
    QTemporaryDir dir;
    // filePath only builds the path and nothing here creates the folder, so the fit succeeds only
    // if entraine makes it. The blank in the name is part of the test.
    const QString chemin = dir.filePath(QStringLiteral("sous dossier/") + nom);
    QString erreur;
    QVERIFY2(entraine(table(60, groupes), chemin, 7, 2, &erreur, 40), qPrintable(erreur));

    // The same examples, seed and threads write the same file.
    const QString autre = dir.filePath(QStringLiteral("encore_") + nom);
    QVERIFY2(entraine(table(60, groupes), autre, 7, 2, &erreur, 40), qPrintable(erreur));
    QCOMPARE(contenu(autre), contenu(chemin));

    modele m;
    // An unloaded model answers with zero columns and no scores instead of failing; a refused file
    // has to bring a model back to this state.
    QVERIFY(!m.pret());
    QCOMPARE(m.colonnes(), 0);
    QVERIFY(m.scores(table(1, false).m).isEmpty());
    QVERIFY2(m.charge(chemin, &erreur, largeur), qPrintable(erreur));
    QVERIFY(m.pret());
    QCOMPARE(m.colonnes(), largeur);

    // Candidates of pages the model never saw: each group's right one first.
    exemples essai = table(12, true);
    // table(12) repeats the first twelve groups of table(60), since the noise restarts from the
    // same state. Replacing the third feature by 1 - x is what makes these rows differ from the
    // fitted ones.
    for (int i = 0; i < essai.m.traits.size(); i += largeur)
        essai.m.traits[i + 2] = 1.f - essai.m.traits[i + 2];
    const QVector<float> s = m.scores(essai.m);
    QCOMPARE(s.size(), essai.m.lignes());
    // The strict comparison keeps the first candidate on a tie, so a model giving equal scores
    // everywhere would choose 0 and fail at group 1, where 1 is expected.
    for (int g = 0; g < 12; ++g) {
        int meilleur = 0;
        for (int i = 1; i < 5; ++i)
            if (s[g * 5 + i] > s[g * 5 + meilleur])
                meilleur = i;
        QCOMPARE(meilleur, g % 5);
    }
}

void tst_modele_choix::rows_of_another_width_get_no_scores()
{
    QTemporaryDir dir;
    const QString chemin = dir.filePath(QStringLiteral("m.json"));
    QVERIFY(entraine(table(20, true), chemin, 1, 1, nullptr, 10));
    modele m;
    QVERIFY(m.charge(chemin));
    // Two complete rows of five: the matrix is consistent in itself, and only the width of the
    // model rules it out.
    matrice large;
    large.colonnes = largeur + 1;
    large.traits.fill(0.f, 2 * (largeur + 1));
    QVERIFY(m.scores(large).isEmpty());
    matrice boiteuse;  // a row cut short
    boiteuse.colonnes = largeur;
    // Six values at width 4 make one whole row and half of another.
    boiteuse.traits.fill(0.f, largeur + 2);
    QVERIFY(m.scores(boiteuse).isEmpty());
    matrice vide;
    // The right width but no row at all.
    vide.colonnes = largeur;
    QVERIFY(m.scores(vide).isEmpty());
}

void tst_modele_choix::a_damaged_file_is_refused_with_its_name_data()
{
    // "cas" selects the branch that prepares the file, "raison" is a piece of text the message
    // must contain. A case without a branch would point at a file that was never written and be
    // refused as absent.
    QTest::addColumn<QString>("cas");
    QTest::addColumn<QString>("raison");
    QTest::newRow("absent") << "absent" << "fichier absent";
    QTest::newRow("vide") << "vide" << "fichier vide";
    QTest::newRow("tronqué json") << "tronque_json" << "tronqué";
    // Cut anywhere, even by one byte: XGBoost's own reader runs past the end
    // of a binary model.
    QTest::newRow("tronqué ubj") << "tronque_ubj" << "tronqué";
    QTest::newRow("tronqué ubj au tiers") << "tronque_ubj_tiers" << "tronqué";
    QTest::newRow("tronqué ubj d'un octet") << "tronque_ubj_octet" << "tronqué";
    QTest::newRow("arbres coupés") << "arbres" << "aucun arbre";
    // Content that was never a model is expected to be reported as cut, like a real model missing
    // its end.
    QTest::newRow("texte quelconque") << "texte" << "tronqué";
    QTest::newRow("octets quelconques") << "octets" << "tronqué";
    QTest::newRow("un dossier") << "dossier" << "pas un fichier";
    QTest::newRow("autre largeur") << "largeur" << "traits par candidat";
}

void tst_modele_choix::a_damaged_file_is_refused_with_its_name()
{
    QFETCH(QString, cas);
    QFETCH(QString, raison);
    QTemporaryDir dir;
    const QString json = dir.filePath(QStringLiteral("bon.json"));
    const QString ubj = dir.filePath(QStringLiteral("bon.ubj"));
    // Both files stay intact: the damaged copies are made from their bytes, and the JSON one also
    // puts the model in the ready state before the refusal.
    QVERIFY(entraine(table(20, true), json, 3, 1, nullptr, 10));
    QVERIFY(entraine(table(20, true), ubj, 3, 1, nullptr, 10));
    const QByteArray octets_json = contenu(json);
    const QByteArray octets_ubj = contenu(ubj);

    QString chemin = dir.filePath(QStringLiteral("modèle abîmé.json"));
    int attendu = largeur;
    if (cas == QLatin1String("absent")) {
        chemin = dir.filePath(QStringLiteral("nulle part/choix.json"));
    } else if (cas == QLatin1String("vide")) {
        QVERIFY(ecrit(chemin, {}));
    } else if (cas == QLatin1String("tronque_json")) {
        QVERIFY(ecrit(chemin, octets_json.left(octets_json.size() / 2)));
    } else if (cas.startsWith(QLatin1String("tronque_ubj"))) {
        chemin = dir.filePath(QStringLiteral("modèle abîmé.ubj"));
        // For a model of 900 bytes this keeps 300, 899 or, for the plain "tronque_ubj", 600.
        const qsizetype garde = cas.endsWith(QLatin1String("tiers")) ? octets_ubj.size() / 3
                                : cas.endsWith(QLatin1String("octet")) ? octets_ubj.size() - 1
                                                                       : octets_ubj.size() * 2 / 3;
        QVERIFY(ecrit(chemin, octets_ubj.left(garde)));
    } else if (cas == QLatin1String("arbres")) {
        // Well-formed JSON whose trees are gone.
        QByteArray b = octets_json;
        // Both searches must succeed before the bytes are cut: indexOf gives -1 when the writer's
        // layout differs, and the replacement would then damage the wrong place.
        const int debut = b.indexOf("\"trees\":[");
        QVERIFY(debut > 0);
        const int fin = b.indexOf("]},\"name\":\"gbtree\"", debut);
        QVERIFY(fin > debut);
        // 9 is the length of "trees":[ with its quotes, so the cut starts after the opening
        // bracket and stops before the closing one. With debut 100 and fin 500, the 391 bytes from
        // 109 to 499 go and [] remains.
        b.replace(debut + 9, fin - debut - 9, "");
        QVERIFY(ecrit(chemin, b));
    } else if (cas == QLatin1String("texte")) {
        QVERIFY(ecrit(chemin, "Ceci n'est pas un modèle.\n"));
    } else if (cas == QLatin1String("octets")) {
        QByteArray b;
        // Fixed bytes, the same on each run: 13, 110, 207, 48... As 97 is odd, each run of 256
        // holds every byte value once.
        for (int i = 0; i < 4096; ++i)
            b += char((i * 97 + 13) & 0xff);
        QVERIFY(ecrit(chemin, b));
    } else if (cas == QLatin1String("dossier")) {
        chemin = dir.filePath(QStringLiteral("un dossier.json"));
        QVERIFY(QDir().mkpath(chemin));
    } else if (cas == QLatin1String("largeur")) {
        chemin = json;
        // The only case with an undamaged file: the model has 4 features per candidate and the
        // caller asks for 7.
        attendu = largeur + 3;
    }

    // A model that was ready is unloaded by the refused file.
    modele m;
    QVERIFY(m.charge(json));
    QString erreur;
    QVERIFY(!m.charge(chemin, &erreur, attendu));
    QVERIFY(!m.pret());
    QCOMPARE(m.colonnes(), 0);
    QVERIFY(m.scores(table(1, false).m).isEmpty());
    // The message is checked in three parts, prefix, path as the platform writes it, and reason,
    // so rewording the loader's messages means changing these tests.
    QVERIFY2(erreur.startsWith(QStringLiteral("Modèle d'extraction illisible : ")), qPrintable(erreur));
    QVERIFY2(erreur.contains(QDir::toNativeSeparators(chemin)), qPrintable(erreur));
    QVERIFY2(erreur.contains(raison), qPrintable(erreur));
}

void tst_modele_choix::bad_examples_write_no_model()
{
    QTemporaryDir dir;
    const QString chemin = dir.filePath(QStringLiteral("m.json"));
    exemples e = table(4, true);
    // The sizes 5, 5, 5 and 4 cover 19 of the 20 rows.
    e.groupes.last() = 4;  // the groups miss a row
    QString erreur;
    QVERIFY(!entraine(e, chemin, 1, 1, &erreur, 5));
    QVERIFY2(erreur.contains(chemin), qPrintable(erreur));
    e = table(4, false);
    // Here 19 labels face 20 rows.
    e.etiquettes.removeLast();
    QVERIFY(!entraine(e, chemin, 1, 1, &erreur, 5));
    QVERIFY(!entraine(exemples{}, chemin, 1, 1, &erreur, 5));
    // The three refused fits were given the same path, so this one check covers them all.
    QVERIFY(!QFile::exists(chemin));
}

void tst_modele_choix::several_analyses_score_at_once()
{
    QTemporaryDir dir;
    const QString chemin = dir.filePath(QStringLiteral("m.json"));
    QVERIFY(entraine(table(40, true), chemin, 5, 1, nullptr, 30));
    modele m;
    QVERIFY(m.charge(chemin));
    const exemples essai = table(30, true);
    const QVector<float> attendu = m.scores(essai.m);
    QCOMPARE(attendu.size(), essai.m.lignes());
    std::vector<std::thread> fils;
    std::atomic<int> differents{0};
    // The threads share m, essai and attendu by reference and only count differences. The check
    // waits until all have joined, because a failing QCOMPARE leaves the function, and destroying
    // a std::thread still joinable ends the program.
    for (int t = 0; t < 6; ++t)
        fils.emplace_back([&] {
            for (int k = 0; k < 50; ++k)
                if (m.scores(essai.m) != attendu)
                    ++differents;
        });
    for (std::thread &f : fils)
        f.join();
    QCOMPARE(differents.load(), 0);
}

void tst_modele_choix::the_installed_model_is_read_once()
{
    // The build lays the model beside the tests as beside the program.
    QVERIFY2(QFile::exists(modele::chemin_installe()), qPrintable(modele::chemin_installe()));
    QVERIFY(modele::chemin_installe().startsWith(QCoreApplication::applicationDirPath()));
    QStringList journal;
    // The function given captures a local list by reference, so it is taken back at the end,
    // before the list goes away.
    modele::journal([&journal](const QString &t) { journal << t; });
    const modele &m = modele::installe();
    QVERIFY(m.pret());
    // The installed model has to match the number of features the program computes now; changing
    // that number calls for a newly fitted model.
    QCOMPARE(m.colonnes(), nb_traits_candidat());
    QCOMPARE(&modele::installe(), &m);
    matrice ligne;
    ligne.colonnes = nb_traits_candidat();
    ligne.traits.fill(0.f, ligne.colonnes);
    QCOMPARE(m.scores(ligne).size(), 1);
    QVERIFY2(journal.isEmpty(), qPrintable(journal.join(u'\n')));
    modele::journal({});
}

void tst_modele_choix::the_installed_model_missing_leaves_the_searches()
{
    // This program copied alone into a folder without the model runs the
    // check below there.
    QTemporaryDir dir;
    const QString copie = dir.filePath(QStringLiteral("tst_modele_choix"));
    QVERIFY(QFile::copy(QCoreApplication::applicationFilePath(), copie));
    QVERIFY(QFile::setPermissions(copie, QFile::permissions(QCoreApplication::applicationFilePath())));
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Lifts the skip in installed_model_missing_here, which a normal run of this program leaves in
    // place.
    env.insert(QStringLiteral("TALVANE_TEST_SANS_MODELE"), QStringLiteral("1"));
    p.setProcessEnvironment(env);
    p.start(copie, {QStringLiteral("installed_model_missing_here")});
    QVERIFY(p.waitForFinished(60000));
    const QString sortie = QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QVERIFY2(p.exitCode() == 0, qPrintable(sortie));
    // A skipped test also exits with 0, so the exit code alone would not show that the check ran.
    QVERIFY2(sortie.contains(QStringLiteral("PASS   : tst_modele_choix::installed_model_missing_here()")),
             qPrintable(sortie));
}

void tst_modele_choix::installed_model_missing_here()
{
    if (qEnvironmentVariableIsEmpty("TALVANE_TEST_SANS_MODELE"))
        QSKIP("run by the_installed_model_missing_leaves_the_searches from a folder without the model");
    QVERIFY(!QFile::exists(modele::chemin_installe()));
    // A reference comes back even without a file, so callers test pret() and need no null check.
    const modele &m = modele::installe();
    QVERIFY(!m.pret());
    QVERIFY(m.scores(table(1, false).m).isEmpty());
    QCOMPARE(&modele::installe(), &m);

    // The failure, met before the error log was given, reaches it once.
    QStringList journal;
    // Setting the log function is what delivers the message kept since installe() failed.
    modele::journal([&journal](const QString &t) { journal << t; });
    QCOMPARE(journal.size(), 1);
    QVERIFY2(journal[0].startsWith(QStringLiteral("Modèle d'extraction illisible : ")), qPrintable(journal[0]));
    QVERIFY(journal[0].contains(QDir::toNativeSeparators(modele::chemin_installe())));
    QVERIFY(journal[0].contains(QStringLiteral("fichier absent")));
    // Neither asking for the model again nor giving the log a second time repeats the message.
    modele::installe();
    modele::journal([&journal](const QString &t) { journal << t; });
    QCOMPARE(journal.size(), 1);
    modele::journal({});
}

// A QCoreApplication is needed for applicationDirPath() and applicationFilePath(), but no display.
QTEST_GUILESS_MAIN(tst_modele_choix)
#include "tst_modele_choix.moc"

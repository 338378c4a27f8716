// The connection window, driven as a user would: a folder of dossier files
// and a real MariaDB server as locations, the two pages, the refresh mode,
// the per-user settings file and the creation of databases and files.
#include "UFconnection_database.h"
#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Umain.h"
#include "Utools.h"
#include "Utoolscrypt.h"
#include "inifile.h"
#include "memtable.h"
#include "modal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRandomGenerator>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabBar>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

// Answers the modal dialogs that show one after the other while the code
// under test runs: each step waits for the next modal widget (a shared box
// shown again counts as a new one), checks the text it shows and presses a
// button, or hands it to an action. Presses are deferred to the event loop,
// so that a dialog opened by the press is answered by the next step.
struct Etape {
    Etape(const QString& b, const QString& c = QString(), std::function<void(QWidget*)> a = {})
        : bouton(b), contient(c), action(std::move(a))
    {
    }
    QString bouton;
    QString contient;  // text the dialog shows ("\r" as a line break); empty: any
    std::function<void(QWidget*)> action;
};

class Reponses : public QObject
{
public:
    explicit Reponses(const QList<Etape>& etapes) : etapes_(etapes)
    {
        echeance_ = QDeadlineTimer(15000);
        connect(&minuterie_, &QTimer::timeout, this, &Reponses::tic);
        minuterie_.start(20);
    }
    bool finies() const { return suivante_ >= etapes_.size(); }
    QString bilan() const
    {
        QString b = erreurs_.join(QLatin1Char('\n'));
        if (!finies())
            b += QStringLiteral("\nstep %1 of %2 never came; dialogs seen: %3")
                     .arg(suivante_ + 1)
                     .arg(etapes_.size())
                     .arg(textes.join(QStringLiteral(" | ")));
        return b;
    }
    bool ok() const { return finies() && erreurs_.isEmpty(); }
    QStringList textes;  // what each answered dialog showed

    static QString texte_de(QWidget* w)
    {
        QStringList t;
        for (QLabel* l : w->findChildren<QLabel*>())
            if (l->isVisible() && !l->text().isEmpty())
                t << l->text();
        return t.join(QLatin1Char('\n'));
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (o == derniere_ && e->type() == QEvent::Hide)
            partie_ = true;
        return false;
    }

private:
    void tic()
    {
        if (finies() || echeance_.hasExpired()) {
            minuterie_.stop();
            return;
        }
        QWidget* w = QApplication::activeModalWidget();
        if (derniere_ && w != derniere_)
            partie_ = true;
        if (!w || !w->isVisible() || (w == derniere_ && !partie_))
            return;
        const Etape& e = etapes_[suivante_++];
        const QString texte = texte_de(w);
        textes << texte;
        QString attendu = e.contient;
        attendu.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        if (!attendu.isEmpty() && !texte.contains(attendu))
            erreurs_ << QStringLiteral("step %1: expected \"%2\" in \"%3\"").arg(suivante_).arg(attendu, texte);
        if (derniere_)
            derniere_->removeEventFilter(this);
        derniere_ = w;
        partie_ = false;
        w->installEventFilter(this);
        QPointer<QWidget> cible(w);
        if (e.action) {
            e.action(w);
            return;
        }
        const QString bouton = e.bouton;
        const int n = suivante_;
        QTimer::singleShot(0, this, [this, cible, bouton, n] {
            if (!press_button(cible, bouton))
                erreurs_ << QStringLiteral("step %1: no button \"%2\"").arg(n).arg(bouton);
        });
    }

    QList<Etape> etapes_;
    int suivante_ = 0;
    QTimer minuterie_;
    QDeadlineTimer echeance_;
    QPointer<QWidget> derniere_;
    bool partie_ = false;
    QStringList erreurs_;
};

std::unique_ptr<Reponses> repond(const QList<Etape>& etapes)
{
    return std::make_unique<Reponses>(etapes);
}

void clique(QAbstractButton* b)
{
    QTest::mouseClick(b, Qt::LeftButton, Qt::NoModifier, b->rect().center());
}

// Types the text, accented letters included.
void tape_suite(QWidget* editeur, const QString& texte)
{
    for (const QChar c : texte) {
        if (c.unicode() < 0x80)
            QTest::keyClick(editeur, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, editeur, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Replaces the text of an editor by typing.
void tape(QWidget* editeur, const QString& texte)
{
    editeur->setFocus();
    QTest::keyClick(editeur, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(editeur, Qt::Key_Delete);
    tape_suite(editeur, texte);
}

QStringList liste(TFconnection_database& f)
{
    QStringList l;
    MemTable* m = f.memdatabases;
    const int garde = m->recNo();
    for (m->first(); !m->eof(); m->next())
        l << m->fieldByName(QStringLiteral("databases")).asString();
    if (garde >= 0)
        m->moveTo(garde);
    return l;
}

void capture(QWidget* w, const QString& nom)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    w->grab().save(QStringLiteral("screenshots/") + nom + QStringLiteral(".png"), "PNG");
}

struct Serveur {
    QString hote, utilisateur, mdp;
    int port = 0;
    QString absent;  // why there is none
};

Serveur serveur_de_test()
{
    Serveur s;
    s.hote = qEnvironmentVariable("TALVANE_TEST_MYSQL_HOST");
    if (s.hote.isEmpty()) {
        s.absent = QStringLiteral("TALVANE_TEST_MYSQL_HOST is not set: no MariaDB server to test the server "
                                  "location against (scripts/test.sh starts one)");
        return s;
    }
    s.port = qEnvironmentVariableIntValue("TALVANE_TEST_MYSQL_PORT");
    s.utilisateur = qEnvironmentVariable("TALVANE_TEST_MYSQL_USER");
    s.mdp = qEnvironmentVariable("TALVANE_TEST_MYSQL_PASSWORD");
    return s;
}

} // namespace

#define EXIGE_SERVEUR(s)                                                                          \
    do {                                                                                          \
        if (!(s).absent.isEmpty()) {                                                              \
            if (qEnvironmentVariable("CI") == QLatin1String("true"))                              \
                QFAIL(qPrintable((s).absent));                                                    \
            QSKIP(qPrintable((s).absent));                                                        \
        }                                                                                         \
    } while (false)

class TstConnexionFenetre : public QObject
{
    Q_OBJECT
    QTemporaryDir tmp_;
    QString dossiers_;  // a folder of dossier files
    QStringList bases_a_supprimer_;
    QStringList utilisateurs_a_supprimer_;

    QString ini() const { return fichier_ini_utilisateur(); }

    void ecrit_ini(const QByteArray& contenu)
    {
        QFile f(ini());
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(contenu);
    }

    // An administration connection to the test server, apart from the
    // program's own connections.
    static QSqlDatabase admin(const Serveur& s)
    {
        const QString nom = QStringLiteral("tst_admin");
        QSqlDatabase db = QSqlDatabase::contains(nom) ? QSqlDatabase::database(nom, false)
                                                      : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), nom);
        db.setHostName(s.hote);
        db.setPort(s.port);
        db.setUserName(s.utilisateur);
        db.setPassword(s.mdp);
        if (!db.isOpen())
            db.open();
        return db;
    }

    static QString unique(const QString& prefixe)
    {
        return prefixe + QString::number(QRandomGenerator::global()->bounded(100000000));
    }

    // Fills in the first page for the test server.
    static void adresse_serveur(TFconnection_database& f, const Serveur& s, const QString& mdp)
    {
        tape(f.adresse_serveur->lineEdit(), s.hote);
        tape(f.port_serveur, QString::number(s.port));
        tape(f.utilisateur_serveur, s.utilisateur);
        tape(f.mdp_serveur, mdp);
    }

private Q_SLOTS:
    void initTestCase()
    {
        for (const char* d : {"sql", "SQL_sqlite"}) {
            QDir src(QStringLiteral(TALVANE_SOURCE_DIR "/") + QLatin1String(d));
            QDir().mkpath(tmp_.filePath(QLatin1String(d)));
            for (const QString& f : src.entryList(QDir::Files))
                QFile::copy(src.filePath(f), tmp_.filePath(QLatin1String(d) + QLatin1Char('/') + f));
        }
        DataModule1 = new TDataModule1(tmp_.path());
        Fmain = new TFmain({});
        QVERIFY(phrase_secrete_chargee());
        dossiers_ = tmp_.filePath(QStringLiteral("Mes dossiers"));
        QVERIFY(QDir().mkpath(dossiers_));
    }

    void cleanupTestCase()
    {
        const Serveur s = serveur_de_test();
        if (s.absent.isEmpty() && (!bases_a_supprimer_.isEmpty() || !utilisateurs_a_supprimer_.isEmpty())) {
            QSqlDatabase db = admin(s);
            QSqlQuery q(db);
            for (QString b : std::as_const(bases_a_supprimer_))
                q.exec(QStringLiteral("DROP DATABASE IF EXISTS `") + b.replace(QLatin1Char('`'), QStringLiteral("``"))
                       + QLatin1Char('`'));
            for (const QString& u : std::as_const(utilisateurs_a_supprimer_))
                q.exec(QStringLiteral("DROP USER IF EXISTS '") + u + QStringLiteral("'@'%'"));
        }
        deconnecte_serveur();
        delete Fmain;
        Fmain = nullptr;
        delete DataModule1;
        DataModule1 = nullptr;
    }

    void init() { QFile::remove(ini()); }
    void cleanup() { deconnecte_serveur(); }

    void folder_location_lists_its_files_and_creates_a_dossier_file()
    {
        // What the folder already holds: one dossier file, a file of another
        // kind and a folder whose name ends in .db.
        QFile dupont(dossiers_ + QStringLiteral("/Dupont.db"));
        QVERIFY(dupont.open(QIODevice::WriteOnly));
        dupont.close();
        QFile texte(dossiers_ + QStringLiteral("/notes.txt"));
        QVERIFY(texte.open(QIODevice::WriteOnly));
        texte.close();
        QVERIFY(QDir().mkpath(dossiers_ + QStringLiteral("/archive.db")));

        TFconnection_database f;
        QCOMPARE(f.windowTitle(), QStringLiteral("Parametrage connection serveur base de données"));
        QCOMPARE(f.adresse(), QStringLiteral("à configuer"));  // no settings file yet
        QCOMPARE(f.port_serveur->value(), 0);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QCOMPARE(f.cxPageControl1->currentIndex(), 0);
        QVERIFY(!f.BitBtn6->isEnabled());
        QCOMPARE(f.BitBtn1->text(), QStringLiteral("Suivant"));
        QCOMPARE(f.mdp_serveur->echoMode(), QLineEdit::Password);
        QVERIFY(f.adresse_serveur->hasFocus() || f.adresse_serveur->lineEdit()->hasFocus());

        tape(f.adresse_serveur->lineEdit(), dossiers_);
        tape(f.utilisateur_serveur, QStringLiteral("ignoré"));
        capture(&f, QStringLiteral("connexion_page1"));
        {
            auto r = repond({{QStringLiteral("OK"),
                         QStringLiteral("Chemin base de données monoposte ") + dossiers_ + QStringLiteral("/ OK.")},
                        {QStringLiteral("Oui"), QStringLiteral("Paramêtrage connection serveur par defaut?")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QCOMPARE(f.cxPageControl1->currentIndex(), 1);
        QTRY_COMPARE(f.BitBtn1->text(), QStringLiteral("OK"));
        QVERIFY(f.BitBtn6->isEnabled());
        QCOMPARE(f.Labelserveur->text(), dossiers_ + QStringLiteral("/"));
        // The probe file is left in the folder and listed as "X"; the folder
        // named *.db and the other file are not dossiers.
        QVERIFY(QFile::exists(dossiers_ + QStringLiteral("/X.db")));
        QCOMPARE(liste(f), (QStringList{QStringLiteral("Dupont"), QStringLiteral("X")}));
        QCOMPARE(f.cxGrid1Pied->text(), QStringLiteral("2"));
        QCOMPARE(f.cxDBTextEdit1->text(), QStringLiteral("Dupont"));
        QVERIFY(!serveur_connecte());
        // In folder use the server fields are emptied, and that is what the
        // defaults keep; the password only ever in encrypted form.
        QCOMPARE(f.utilisateur_serveur->text(), QString());
        const IniFile lu(ini());
        QCOMPARE(lu.readString("Config", "Adresse serveur"), dossiers_);
        QCOMPARE(lu.readString("Config", "port serveur"), QStringLiteral("0"));
        QCOMPARE(lu.readString("Config", "utilisateur serveur"), QString());
        QVERIFY(!lu.readString("Config", "mdp serveur").isEmpty());
        QCOMPARE(decrypte_texte(lu.readString("Config", "mdp serveur")), QString());

        // Second page: a new dossier file.
        capture(&f, QStringLiteral("connexion_page2"));
        tape(f.cxTextEdit1, QStringLiteral("  Martin et fils "));
        {
            auto r = repond({{QStringLiteral("Oui"), QStringLiteral("Confirmer la création de la base de donnée \rMartin et fils")},
                        {QStringLiteral("OK"), QStringLiteral("Création base de données Martin et fils effectuée")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTRY_VERIFY(!f.isVisible());
        QCOMPARE(f.result(), 1);
        QVERIFY(QFile::exists(dossiers_ + QStringLiteral("/Martin et fils.db")));
        QCOMPARE(f.memdatabasesdatabases(), QStringLiteral("Martin et fils"));
        QCOMPARE(f.cxTextEdit1->text(), QString());
        QVERIFY(!serveur_connecte());
        QFile::remove(dossiers_ + QStringLiteral("/Martin et fils.db"));
    }

    void leaving_the_first_page_needs_a_location_that_answers()
    {
        const QString absent = tmp_.filePath(QStringLiteral("nulle part"));
        TFconnection_database f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        tape(f.adresse_serveur->lineEdit(), absent);
        const QString echec = QStringLiteral("Connection chemin base de données monoposte impossible \r"
                                             "Demandez à l'administrateur les bons paramêtres de connection");
        {
            auto r = repond({{QStringLiteral("OK"), echec}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QCOMPARE(f.cxPageControl1->currentIndex(), 0);
        QTRY_VERIFY(f.focusWidget() == f.adresse_serveur || f.focusWidget() == f.adresse_serveur->lineEdit());
        QVERIFY(!QFile::exists(absent));

        // Clicking the second tab is the same move, tested the same way.
        QTabBar* onglets = f.cxPageControl1->tabBar();
        {
            auto r = repond({{QStringLiteral("OK"), echec}});
            QTest::mouseClick(onglets, Qt::LeftButton, Qt::NoModifier, onglets->tabRect(1).center());
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTest::qWait(50);
        QCOMPARE(f.cxPageControl1->currentIndex(), 0);

        tape(f.adresse_serveur->lineEdit(), dossiers_);
        {
            auto r = repond({{QStringLiteral("OK"), QStringLiteral(" OK.")}, {QStringLiteral("Non")}});
            QTest::mouseClick(onglets, Qt::LeftButton, Qt::NoModifier, onglets->tabRect(1).center());
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTRY_COMPARE(f.cxPageControl1->currentIndex(), 1);
        QVERIFY(!QFile::exists(ini()));  // "Non": nothing kept

        // Back to the first page is free.
        QTRY_VERIFY(f.BitBtn6->isEnabled());
        clique(f.BitBtn6);
        QCOMPARE(f.cxPageControl1->currentIndex(), 0);
        clique(f.BitBtn2);
        QCOMPARE(f.result(), 2);
    }

    void the_defaults_are_offered_only_after_a_change()
    {
        ecrit_ini(QByteArray("[Config]\nAdresse serveur=") + dossiers_.toUtf8() + "\nport serveur=0\n"
                  "utilisateur serveur=\nmdp serveur=" + crypte_texte(QString()).toUtf8() + "\n");
        const QByteArray avant = [this] {
            QFile f(ini());
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        }();
        TFconnection_database f;
        QCOMPARE(f.adresse(), dossiers_);
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        {
            // Nothing changed: the test succeeds without any question.
            auto r = repond({{QStringLiteral("OK"), QStringLiteral(" OK.")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QTRY_COMPARE(f.cxPageControl1->currentIndex(), 1);
            QTest::qWait(100);
            QCOMPARE(r->textes.size(), 1);
        }
        QTRY_VERIFY(f.BitBtn6->isEnabled());
        clique(f.BitBtn6);
        const QString autre = tmp_.filePath(QStringLiteral("Autres dossiers"));
        QVERIFY(QDir().mkpath(autre));
        tape(f.adresse_serveur->lineEdit(), autre);
        {
            // The plain test button never offers to keep the settings.
            auto r = repond({{QStringLiteral("OK"), QStringLiteral(" OK.")}});
            clique(f.BitBtn3);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QTest::qWait(100);
            QCOMPARE(r->textes.size(), 1);
            QCOMPARE(f.cxPageControl1->currentIndex(), 0);
        }
        {
            auto r = repond({{QStringLiteral("OK")},
                        {QStringLiteral("Non"), QStringLiteral("Paramêtrage connection serveur par defaut?")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTRY_COMPARE(f.cxPageControl1->currentIndex(), 1);
        QFile relu(ini());
        QVERIFY(relu.open(QIODevice::ReadOnly));
        QCOMPARE(relu.readAll(), avant);
        relu.close();
        // Once changed, each test asks again.
        QTRY_VERIFY(f.BitBtn6->isEnabled());
        clique(f.BitBtn6);
        {
            auto r = repond({{QStringLiteral("OK")},
                        {QStringLiteral("Oui"), QStringLiteral("Paramêtrage connection serveur par defaut?")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTRY_COMPARE(f.cxPageControl1->currentIndex(), 1);
        QCOMPARE(IniFile(ini()).readString("Config", "Adresse serveur"), autre);
    }

    void settings_file_is_read_data()
    {
        QTest::addColumn<QByteArray>("contenu");  // empty: no file
        QTest::addColumn<QString>("adresse");
        QTest::addColumn<int>("port");
        QTest::addColumn<QString>("utilisateur");
        QTest::addColumn<QString>("mdp");
        QTest::addColumn<QString>("message");  // empty: none
        const QByteArray mdp = crypte_texte(QStringLiteral("sécret")).toUtf8();
        QTest::newRow("no file") << QByteArray() << "à configuer" << 0 << "" << "" << "";
        QTest::newRow("all keys") << QByteArray("[Config]\nAdresse serveur=srv.local\nport serveur=3307\n"
                                                "utilisateur serveur=compta\nmdp serveur=" + mdp + "\n")
                                  << "srv.local" << 3307 << "compta" << "sécret" << "";
        QTest::newRow("blank address and port") << QByteArray("[Config]\nAdresse serveur=  \nport serveur=\n")
                                                << "à configuer" << 0 << "" << "" << "";
        QTest::newRow("port that is not a number: later keys unread")
            << QByteArray("[Config]\nAdresse serveur=srv\nport serveur=33o7\nutilisateur serveur=compta\n")
            << "srv" << 0 << "" << "" << "'33o7' n'est pas une valeur entière valide";
        QTest::newRow("password of another installation")
            << QByteArray("[Config]\nAdresse serveur=srv\nutilisateur serveur=compta\nmdp serveur=AAAAAAAAAAAAAAAAAAAAAA==\n")
            << "srv" << 0 << "compta" << "" << "*";
    }
    void settings_file_is_read()
    {
        QFETCH(QByteArray, contenu);
        QFETCH(QString, message);
        if (!contenu.isEmpty())
            ecrit_ini(contenu);
        QList<Etape> etapes;
        if (!message.isEmpty())
            etapes << Etape{QStringLiteral("OK"), message == QLatin1String("*") ? QString() : message};
        auto r = repond(etapes);
        TFconnection_database f;
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QTEST(f.adresse(), "adresse");
        QTEST(f.port_serveur->value(), "port");
        QTEST(f.utilisateur_serveur->text(), "utilisateur");
        QTEST(f.mdp_serveur->text(), "mdp");
    }

    void new_file_names_are_checked_data()
    {
        QTest::addColumn<QString>("nom");
        QTest::addColumn<QString>("reponse");  // to the confirmation; empty: none asked
        QTest::addColumn<QString>("message");  // empty: none
        QTest::newRow("blanks only") << "   " << "" << "Rubrique nouvelle base de données non saisie";
        QTest::newRow("existing, other case") << "dupont" << "" << "Base de données déja existante.";
        QTest::newRow("climbs out of the folder") << "../Evasion" << "" << "Nom de base de données refusé";
        QTest::newRow("sub-folder") << "a/b" << "" << "Nom de base de données refusé";
        QTest::newRow("backslash") << "a\\b" << "" << "Nom de base de données refusé";
        QTest::newRow("not confirmed") << "Durand" << "Non" << "";
    }
    void new_file_names_are_checked()
    {
        QFETCH(QString, nom);
        QFETCH(QString, reponse);
        QFETCH(QString, message);
        QFile dupont(dossiers_ + QStringLiteral("/Dupont.db"));
        QVERIFY(dupont.open(QIODevice::WriteOnly));
        dupont.close();
        const QStringList avant = QDir(dossiers_).entryList(QDir::Files);
        const QStringList au_dessus = QDir(tmp_.path()).entryList(QDir::Files);

        TFconnection_database f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        tape(f.adresse_serveur->lineEdit(), dossiers_);
        {
            auto r = repond({{QStringLiteral("OK")}, {QStringLiteral("Non")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        }
        QTRY_COMPARE(f.cxPageControl1->currentIndex(), 1);
        f.cxTextEdit1->setFocus();
        tape_suite(f.cxTextEdit1, nom);
        QList<Etape> etapes;
        if (!reponse.isEmpty())
            etapes << Etape{reponse, QStringLiteral("Confirmer la création de la base de donnée")};
        if (!message.isEmpty())
            etapes << Etape{QStringLiteral("OK"), message};
        auto r = repond(etapes);
        clique(f.BitBtn1);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QTest::qWait(50);
        QVERIFY(f.isVisible());  // the window stays open
        QCOMPARE(f.cxTextEdit1->text(), QString());
        QCOMPARE(QDir(dossiers_).entryList(QDir::Files), avant);
        QCOMPARE(QDir(tmp_.path()).entryList(QDir::Files), au_dessus);
        f.close();
    }

    void server_location_lists_databases_without_the_system_ones()
    {
        const Serveur s = serveur_de_test();
        EXIGE_SERVEUR(s);
        const QString base = unique(QStringLiteral("fc_dossier_"));
        const QString systemes = unique(QStringLiteral("fc_systemes_"));
        const QString mysqlx = unique(QStringLiteral("fc_mysqlx_"));
        {
            QSqlDatabase db = admin(s);
            QVERIFY2(db.isOpen(), qPrintable(db.lastError().text()));
            QSqlQuery q(db);
            for (const QString& b : {base, systemes, mysqlx}) {
                QVERIFY2(q.exec(QStringLiteral("CREATE DATABASE `") + b + QLatin1Char('`')), qPrintable(q.lastError().text()));
                bases_a_supprimer_ << b;
            }
        }
        TFconnection_database f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        adresse_serveur(f, s, s.mdp);
        {
            auto r = repond({{QStringLiteral("OK"), QStringLiteral("Serveur ") + s.hote + QStringLiteral(" connecté.")},
                        {QStringLiteral("Non"), QStringLiteral("Paramêtrage connection serveur par defaut?")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTRY_COMPARE(f.cxPageControl1->currentIndex(), 1);
        QCOMPARE(f.Labelserveur->text(), s.hote);
        const QStringList l = liste(f);
        QVERIFY2(l.contains(base), qPrintable(l.join(QLatin1Char(','))));
        QVERIFY2(l.contains(systemes), qPrintable(l.join(QLatin1Char(','))));  // "SYS" inside is listed here
        for (const QString& cache : {mysqlx, QStringLiteral("mysql"), QStringLiteral("information_schema"),
                                     QStringLiteral("performance_schema"), QStringLiteral("sys")})
            QVERIFY2(!l.contains(cache, Qt::CaseInsensitive), qPrintable(cache));
        QVERIFY(!serveur_connecte());
        capture(&f, QStringLiteral("connexion_serveur_page2"));
        f.close();
    }

    void server_database_created_with_a_backquote_in_its_name()
    {
        const Serveur s = serveur_de_test();
        EXIGE_SERVEUR(s);
        const QString nom = unique(QStringLiteral("fc_d`artagnan_"));
        bases_a_supprimer_ << nom;
        TFconnection_database f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        adresse_serveur(f, s, s.mdp);
        {
            auto r = repond({{QStringLiteral("OK")}, {QStringLiteral("Non")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        }
        QTRY_COMPARE(f.cxPageControl1->currentIndex(), 1);
        tape(f.cxTextEdit1, nom);
        {
            auto r = repond({{QStringLiteral("Oui"), QStringLiteral("Confirmer la création de la base de donnée \r") + nom},
                        {QStringLiteral("OK"), QStringLiteral("Création base de données ") + nom + QStringLiteral(" effectuée")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTRY_VERIFY(!f.isVisible());
        QCOMPARE(f.result(), 1);
        QCOMPARE(f.memdatabasesdatabases(), nom);
        QSqlQuery q(admin(s));
        QVERIFY(q.exec(QStringLiteral("SHOW DATABASES")));
        QStringList noms;
        while (q.next())
            noms << q.value(0).toString();
        QVERIFY2(noms.contains(nom), qPrintable(noms.join(QLatin1Char(','))));

        // The same name again is refused before anything is asked.
        TFconnection_database g;
        g.show();
        QVERIFY(QTest::qWaitForWindowExposed(&g));
        adresse_serveur(g, s, s.mdp);
        {
            auto r = repond({{QStringLiteral("OK")}, {QStringLiteral("Non")}});
            clique(g.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        }
        QTRY_COMPARE(g.cxPageControl1->currentIndex(), 1);
        tape(g.cxTextEdit1, nom.toUpper());
        {
            auto r = repond({{QStringLiteral("OK"), QStringLiteral("Base de données déja existante.")}});
            clique(g.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QVERIFY(g.isVisible());
        g.close();
    }

    void wrong_server_password_keeps_the_first_page()
    {
        const Serveur s = serveur_de_test();
        EXIGE_SERVEUR(s);
        TFconnection_database f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        adresse_serveur(f, s, s.mdp + QStringLiteral("-faux"));
        {
            auto r = repond({{QStringLiteral("OK"), QStringLiteral("Connection serveur base de données ") + s.hote
                                                    + QStringLiteral(" impossible \rDemandez à l'administrateur "
                                                                     "les bons paramêtres de connection")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTest::qWait(50);
        QCOMPARE(f.cxPageControl1->currentIndex(), 0);
        QVERIFY(!serveur_connecte());
        QVERIFY(!QFile::exists(ini()));
        f.close();
    }

    void no_new_name_and_an_empty_list_closes_with_no_choice()
    {
        const Serveur s = serveur_de_test();
        EXIGE_SERVEUR(s);
        // A server user who sees no database but the system ones.
        const QString utilisateur = unique(QStringLiteral("fc_vide_"));
        {
            QSqlQuery q(admin(s));
            QVERIFY2(q.exec(QStringLiteral("CREATE USER '") + utilisateur + QStringLiteral("'@'%' IDENTIFIED BY 'vide'")),
                     qPrintable(q.lastError().text()));
            utilisateurs_a_supprimer_ << utilisateur;
        }
        TFconnection_database f;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        Serveur autre = s;
        autre.utilisateur = utilisateur;
        adresse_serveur(f, autre, QStringLiteral("vide"));
        {
            auto r = repond({{QStringLiteral("OK"), QStringLiteral(" connecté.")}, {QStringLiteral("Non")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTRY_COMPARE(f.cxPageControl1->currentIndex(), 1);
        QCOMPARE(liste(f), QStringList());
        clique(f.BitBtn1);
        QVERIFY(!f.isVisible());
        QCOMPARE(f.result(), 1);
        QCOMPARE(f.memdatabasesdatabases(), QString());
    }

    void refresh_mode_leaves_the_server_connection_open()
    {
        const Serveur s = serveur_de_test();
        EXIGE_SERVEUR(s);
        TFconnection_database f;
        f.setWindowTitle(QStringLiteral("Rafraichir la liste dossiers du serveur"));
        f.testconnect = true;
        f.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f));
        QTRY_COMPARE(f.BitBtn1->text(), QStringLiteral("OK"));
        QVERIFY(f.BitBtn6->isHidden());
        QVERIFY(f.cxPageControl1->tabBar()->isHidden());
        capture(&f, QStringLiteral("connexion_rafraichir"));
        adresse_serveur(f, s, s.mdp);
        {
            auto r = repond({{QStringLiteral("OK"), QStringLiteral(" connecté.")},
                        {QStringLiteral("Oui"), QStringLiteral("Paramêtrage connection serveur par defaut?")}});
            clique(f.BitBtn1);
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
        }
        QTRY_VERIFY(!f.isVisible());
        QCOMPARE(f.result(), 1);
        QVERIFY(serveur_connecte());
        const QSqlDatabase db = QSqlDatabase::database(TDataModule1::UniConnectionserveur, false);
        QCOMPARE(db.driverName(), QStringLiteral("QMYSQL"));
        QCOMPARE(db.hostName(), s.hote);
        // The defaults now name this server; its password is kept encrypted.
        const IniFile lu(ini());
        QCOMPARE(lu.readString("Config", "Adresse serveur"), s.hote);
        QCOMPARE(lu.readString("Config", "port serveur"), QString::number(s.port));
        QCOMPARE(lu.readString("Config", "utilisateur serveur"), s.utilisateur);
        QVERIFY(lu.readString("Config", "mdp serveur") != s.mdp);
        QCOMPARE(decrypte_texte(lu.readString("Config", "mdp serveur")), s.mdp);
        QFile brut(ini());
        QVERIFY(brut.open(QIODevice::ReadOnly));
        QVERIFY(!brut.readAll().contains("mdp serveur=" + s.mdp.toUtf8() + "\n"));
    }
};

QTEST_MAIN(TstConnexionFenetre)
#include "tst_connexion_fenetre.moc"

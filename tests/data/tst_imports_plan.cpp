// Chart-of-accounts imports on dossier files and server dossiers (MariaDB,
// reached through TALVANE_TEST_MYSQL_HOST, _PORT, _USER and _PASSWORD): the
// five file layouts read from small Windows-1252 files, the clipboard
// layouts in both modes, what the chart holds afterwards (accounts added,
// labels changed, every other column as it was) and the counts; bad input
// (other encodings, CR line ends, cut lines, a large file, accounts too
// long, quotes, a database that refuses a row); and the editors' commands
// driven as a user drives them: questions, file dialog, choice dialog,
// progress window, cancel button, summary and error boxes.
#include "Udatamodule1.h"
#include "UOKmessage.h"
#include "Utools.h"
#include "cp1252.h"
#include "dataset.h"
#include "dossier_pages.h"
#include "fenetres_dossier.h"
#include "formprogress.h"
#include "groupe_radio.h"
#include "imports_plan.h"
#include "imports_plan_choix.h"
#include "modal.h"

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRandomGenerator>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace pages_test;

namespace {

// The macro has to expand to a string literal, since the compiler joins it to the folder name that
// follows.
const QString fixtures = QStringLiteral(TALVANE_SOURCE_DIR "/tests/data/tst_imports_plan_fixtures/");

// The chart every case starts from; two accounts carry other columns that
// no import may touch.
const QStringList plan_initial = {
    "4010000000|Fournisseurs",
    "5120000000|Banque",
    "6070000000|Achats de marchandises",
    "CDUPONT000|Dupont",
};
// The fields follow the order printed by autres_colonnes: Compte, Collectif, Accelerateur, Debit,
// Credit, Compte_collectif. The two accounts absent from this list have NULL in every other
// column, so an import that filled one of them would add a line here and fail the comparison.
const QStringList autres_initiales = {
    "4010000000|O|FRN|12.5|<NULL>|4010000000",
    "5120000000|<NULL>|BQ|<NULL>|3.25|<NULL>",
};

// Fills an empty chart so that it matches plan_initial and autres_initiales; a change to one of
// the three has to be made in the others. The inserts stop at the first error, whose text is
// returned, and an empty text means success. 12.5 and 3.25 have exact binary forms, so they read
// back as the same text from either database.
QString seme(Dossier& d)
{
    QString e = d.execute(QStringLiteral("insert into Plan_comptable2014 (Compte, Libelle, Collectif, Accelerateur, Debit, "
                                         "Compte_collectif) values (?, ?, ?, ?, ?, ?)"),
                          {"4010000000", "Fournisseurs", "O", "FRN", 12.5, "4010000000"});
    if (e.isEmpty())
        e = d.execute(QStringLiteral("insert into Plan_comptable2014 (Compte, Libelle, Accelerateur, Credit) values (?, ?, ?, ?)"),
                      {"5120000000", "Banque", "BQ", 3.25});
    if (e.isEmpty())
        e = d.compte(QStringLiteral("6070000000"), QStringLiteral("Achats de marchandises"));
    if (e.isEmpty())
        e = d.compte(QStringLiteral("CDUPONT000"), QStringLiteral("Dupont"));
    return e;
}

// Keeps NULL apart from an empty text. The pastes rely on it: one case expects "6260000000|<NULL>"
// for a label that was not read, another "6270000000|" for a label that was read and is empty.
QString texte(const QVariant& v)
{
    return v.isNull() ? QStringLiteral("<NULL>") : v.toString();
}

// The chart as "account|label" lines, in account order.
QStringList plan(Dossier& d)
{
    // An SQL error comes back as the single line of the list, so a comparison with the expected
    // chart fails and shows the database's message instead of an unexplained empty list.
    QSqlQuery q(d.db());
    QStringList r;
    if (!q.exec(QStringLiteral("select Compte, Libelle from Plan_comptable2014")))
        return {QStringLiteral("erreur : ") + q.lastError().text()};
    while (q.next())
        r << texte(q.value(0)) + QLatin1Char('|') + texte(q.value(1));
    // Sorted here rather than by the query, because the two databases may order letters and digits
    // by different collations; the expected lists are sorted by the same QStringList::sort.
    r.sort();
    return r;
}

// The other columns of the rows that have any.
QStringList autres_colonnes(Dossier& d)
{
    QSqlQuery q(d.db());
    QStringList r;
    if (!q.exec(QStringLiteral("select Compte, Collectif, Accelerateur, Debit, Credit, Compte_collectif, Centralisable, "
                               "Ventilation_1, Ventilation_2, Compte_reciproque from Plan_comptable2014")))
        return {QStringLiteral("erreur : ") + q.lastError().text()};
    while (q.next()) {
        // The nine columns after the account are all examined, although six fields at most are
        // printed. A value in Centralisable, the two Ventilation columns or Compte_reciproque
        // alone is therefore enough to bring the row into the list and make a test fail.
        bool vide = true;
        for (int i = 1; i < 10; ++i)
            vide = vide && q.value(i).isNull();
        if (!vide)
            r << QStringList{texte(q.value(0)), texte(q.value(1)), texte(q.value(2)), texte(q.value(3)),
                             texte(q.value(4)), texte(q.value(5))}
                     .join(QLatin1Char('|'));
    }
    r.sort();
    return r;
}

// Gives -1 when the query fails, a value no expected count can equal, so an error is not taken for
// an empty chart.
int nombre_comptes(Dossier& d)
{
    QSqlQuery q(d.db());
    return q.exec(QStringLiteral("select count(*) from Plan_comptable2014")) && q.next() ? q.value(0).toInt() : -1;
}

// A file that can't be opened reads as empty bytes, the same as an empty file. A fixture that was
// not found therefore shows up as a failed comparison in the test that uses it.
QByteArray lit(const QString& chemin)
{
    QFile f(chemin);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// True when every byte was accepted. The QFile is closed as it goes out of scope, which flushes
// it, so the import that follows finds the whole content on disk.
bool ecrit(const QString& chemin, const QByteArray& octets)
{
    QFile f(chemin);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(octets) == octets.size();
}

// Gives exactly n characters: n blanks are added, then the text is cut at n. A text longer than
// the column loses its end, as pad("abcd", 3) gives "abc"; this keeps the fixed columns aligned
// whatever the row contains.
QString pad(const QString& s, int n)
{
    return (s + QString(n, QLatin1Char(' '))).left(n);
}

// One line of a DIA trial balance.
QString ligne_dia(const QString& compte, const QString& libelle)
{
    // The account takes columns 1 to 12, column 13 is blank and the label takes columns 14 to 45;
    // the amounts behind are there so that the label is not the end of the line. With its line
    // end, such a line is 67 characters long.
    return pad(compte, 12) + QLatin1Char(' ') + pad(libelle, 32) + QStringLiteral("   1234,56      0,00");
}

// The DIA fixture as text, with its expected outcome.
const QStringList plan_apres_dia = {
    "4010000000|Fournisseurs",
    "5120000000|Banque",
    "6070000000|ACHATS MARCHANDISES FRANCE",
    "6260000000|TELECOMMUNICATIONS",
    "CDUPONT000|DUPONT SARL",
    "FMARTIN000|MARTIN ET FILS",
};

// A file dialog step: types the file's path and opens it; keeps what the
// dialog showed.
struct vu_dialogue {
    // Filled while the dialog is open and read after the command has returned, when the dialog
    // itself may be gone; hence copies of its texts and not a pointer to it.
    QString titre, nom;
    QStringList filtres;
};
// The step runs later, from inside the command's dialog, so the lambda captures by value: the
// shared pointers keep their targets alive until then. drapeau is a plain pointer, and the bool
// behind it has to outlive the step. Both vu and the flag pair are optional.
Etape ouvre_fichier(const QString& chemin, std::shared_ptr<vu_dialogue> vu = {}, bool* drapeau = nullptr,
                    std::shared_ptr<bool> drapeau_vu = {})
{
    return Etape(QString(), QString(), [=](QWidget* w) {
        auto* fd = qobject_cast<QFileDialog*>(w);
        if (!fd) {
            qWarning("pas de dialogue de fichier");
            // Some other window came up. It is closed so that its modal loop ends and the test can
            // go on to fail, instead of waiting for a user.
            if (auto* d = qobject_cast<QDialog*>(w))
                d->reject();
            return;
        }
        if (vu) {
            vu->titre = fd->windowTitle();
            vu->nom = fd->objectName();
            vu->filtres = fd->nameFilters();
        }
        // Samples the caller's flag at the moment the dialog is open. The command raises it for
        // its own duration, so its value before and after the call would not show that.
        if (drapeau && drapeau_vu)
            *drapeau_vu = *drapeau;
        // fileNameEdit is the input field of Qt's own file dialog. When it isn't found, the file
        // is selected through the class and accept is called by name, because QFileDialog declares
        // accept as protected.
        auto* nom = fd->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        if (!nom) {
            fd->selectFile(chemin);
            QMetaObject::invokeMethod(fd, "accept");
            return;
        }
        // Typing the path and pressing Return goes through the dialog's own checks, as for a user,
        // which a direct call would not exercise in the same way.
        nom->setText(chemin);
        QTest::keyClick(nom, Qt::Key_Return);
    });
}

// Answers a dialog as its cancel button would. The command must then report abandon and show no
// further window.
Etape ferme_dialogue()
{
    return Etape(QString(), QString(), [](QWidget* w) {
        if (auto* d = qobject_cast<QDialog*>(w))
            d->reject();
    });
}

// A chart table as an editor holds it.
std::unique_ptr<Table> table_plan()
{
    // The table is returned closed, bound to the dossier connection; the caller opens it. Tests
    // hand it to a command to see that the rows on screen are read again after the import and that
    // its controls are released.
    auto t = std::make_unique<Table>();
    t->setConnectionName(TDataModule1::UNconnection_dossier);
    t->setTableName(QStringLiteral("Plan_comptable2014"));
    t->setOrderBy(QStringLiteral("Compte"));
    return t;
}

} // namespace

// Each test opens a dossier of its own with the OUVRE macro, runs an import and compares the chart
// with full expected lists, so no row depends on another. The first half calls the import
// functions directly and looks at the returned counts; the second half runs the editors' commands,
// with the answers to their windows prepared beforehand by repond.
class TstImportsPlan : public banc_pages
{
    Q_OBJECT

public:
    TstImportsPlan() : banc_pages(QStringLiteral("tst_imports_plan")) {}

private:
    // A dossier of the kind with the starting chart.
    std::unique_ptr<Dossier> dossier(bool sur_serveur, QString& erreur)
    {
        // Returns null as soon as one step fails, with the reason in erreur. An error from the
        // opening is kept, since each later step is skipped once erreur is set.
        auto d = std::make_unique<Dossier>();
        if (sur_serveur) {
            // A server dossier gets a new database for each call, so what one row imports can't be
            // seen by the next. An empty name means the database could not be created.
            const QString base = serveur.nouvelle_base(QString(), &erreur);
            if (base.isEmpty())
                return nullptr;
            erreur = d->ouvre(serveur, base);
        } else {
            erreur = d->ouvre();
        }
        // Without this check, a server row that had been opened on a local file would pass and
        // prove nothing about MariaDB.
        if (erreur.isEmpty() && d->db().driverName() != (sur_serveur ? QLatin1String("QMYSQL") : QLatin1String("QSQLITE")))
            erreur = QStringLiteral("dossier ouvert sur ") + d->db().driverName();
        if (erreur.isEmpty())
            erreur = seme(*d);
        return erreur.isEmpty() ? std::move(d) : nullptr;
    }

// A macro and not a function, because QVERIFY2 leaves the function it stands in: from a helper it
// would leave the helper, and the test would go on with a null dossier. It declares two variables,
// so it can be used once in a scope, and the caller supplies the final semicolon.
#define OUVRE(d, sur_serveur)                              \
    if (sur_serveur)                                       \
        BESOIN_MARIADB(serveur);                           \
    QString erreur_;                                       \
    std::unique_ptr<Dossier> d = dossier(sur_serveur, erreur_); \
    QVERIFY2(d, qPrintable(erreur_))

    // Calls the given function once for each kind of dossier, which doubles the rows of a test.
    // The word becomes the first part of the row's name, so a failure tells which database it
    // happened on.
    static void deux_sortes(const std::function<void(const char*, bool)>& ligne)
    {
        ligne("fichier", false);
        ligne("serveur", true);
    }

private Q_SLOTS:
    // QtTest calls init before each test and before each row of its table. Clearing the clipboard
    // keeps the text of one row from being pasted by the next one that forgets to set its own.
    void init()
    {
        QGuiApplication::clipboard()->clear();
    }

    // ---- One line of each file layout -------------------------------------

    void lignes_des_fichiers_data()
    {
        // The layouts are stored as int and cast back to the enum in the test. An empty expected
        // text stands for a line that gives no account; a line that gives one has at least the "|"
        // in its result, so the two can't be confused.
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("ligne");
        QTest::addColumn<QString>("attendu");  // "account|label", empty: skipped
        const int q = int(format_fichier_plan::quadratus), e = int(format_fichier_plan::eic),
                  d = int(format_fichier_plan::dia), p = int(format_fichier_plan::pnc),
                  i = int(format_fichier_plan::inforce);
        // After the C come eight characters of code, here 01DUPONT. The prefix 01 marks a customer
        // and becomes the letter C, 08 a supplier and becomes F; the rest is filled to ten
        // characters, giving CDUPONT000. Any other code is taken as an account number.
        QTest::newRow("quadra client 01") << q << "C01DUPONT DUPONT SARL" << "CDUPONT000|DUPONT SARL";
        // The label field is 30 characters wide, columns 10 to 39. XYZ begins in column 40 and
        // must not reach the label.
        QTest::newRow("quadra fournisseur 08") << q << "C08MARTIN" + pad("Martin & fils", 30) + "XYZ" << "FMARTIN000|MARTIN & FILS";
        QTest::newRow("quadra général") << q << "C60700000Achats" << "6070000000|ACHATS";
        QTest::newRow("quadra blancs devant") << q << "   C60700000Achats   " << "6070000000|ACHATS";
        QTest::newRow("quadra c minuscule") << q << "c60700000Achats" << "";
        // The code field holds "4110" and four blanks. A code that doesn't fill its eight
        // characters is not accepted, although 4110 alone would be a possible account.
        QTest::newRow("quadra code court") << q << "C4110    Clients" << "";
        QTest::newRow("quadra libellé au-delà de 39") << q << "C60700000" + QString(30, u' ') + "Hors zone" << "";
        QTest::newRow("quadra ligne coupée") << q << "C607" << "";
        QTest::newRow("quadra libellé accentué") << q << QString("C62600000Télécom à Paris") << "6260000000|TELECOM A PARIS";
        // The account has the first 18 columns, the 19th must be blank and the label starts in the
        // 20th. The next two rows break one of these conditions each: a digit in the 19th column,
        // then a blank in the 20th.
        QTest::newRow("eic compte") << e << pad("607000000", 18) + " " + pad("Achats", 33) + "   12,00" << "6070000000|ACHATS";
        QTest::newRow("eic 19e non blanc") << e << "6070000001234567890Achats" << "";
        QTest::newRow("eic 20e blanc") << e << pad("607000000", 19) + " Achats" << "";
        // Accounts of class 9 are left out in this layout, as they are in pnc and in the lines
        // with semicolons below, even when the line is well formed.
        QTest::newRow("eic classe 9") << e << pad("900000000", 19) + "Analytique" << "";
        QTest::newRow("eic lettre") << e << pad("CDUPONT", 19) + "Dupont" << "";
        QTest::newRow("eic ligne coupée") << e << "607000000" << "";
        // Twelve characters are read for the account, and the zeros after the 10th are dropped:
        // 607000000000 gives 6070000000.
        QTest::newRow("dia compte long") << d << ligne_dia("607000000000", "Achats") << "6070000000|ACHATS";
        QTest::newRow("dia auxiliaire") << d << ligne_dia("fmartin", "Martin") << "FMARTIN000|MARTIN";
        // Headings and totals have the shape of account lines, with a text in the account column
        // and one in the label column. They have to be recognised by their words, or "Compte"
        // would be taken for a customer account because of its C.
        QTest::newRow("dia entête libellé") << d << "N° compte    Libellé     Débit" << "";
        QTest::newRow("dia entête compte") << d << "Compte       Intitulé" << "";
        QTest::newRow("dia total") << d << ligne_dia("Total classe", "6") << "";
        QTest::newRow("dia sans libellé") << d << "401" << "";
        QTest::newRow("dia guillemets") << d << ligne_dia("6250", "L'OREAL \"PARIS\"") << "6250000000|L'OREAL \"PARIS\"";
        // One letter of type, then the account up to the 14th column, then 24 columns of label.
        // The collective account, when there is one, stands after one more blank.
        QTest::newRow("pnc général") << p << pad("G607000", 14) + pad("Achats", 24) << "6070000000|ACHATS";
        // For an auxiliary account the letter comes from the collective account: 411 gives C and
        // 401 gives F. With 467 there is no letter to give, so DIVERS is skipped, whereas 467100
        // is a number and can stand by itself.
        QTest::newRow("pnc auxiliaire client") << p << pad("XDUPONT", 14) + pad("Dupont", 24) + " 4110000000" << "CDUPONT000|DUPONT";
        QTest::newRow("pnc auxiliaire fournisseur") << p << pad("XMARTIN", 14) + pad("Martin", 24) + " 4010000000" << "FMARTIN000|MARTIN";
        QTest::newRow("pnc auxiliaire sans collectif lettre") << p << pad("XDIVERS", 14) + pad("Divers", 24) + " 4670000000" << "";
        QTest::newRow("pnc auxiliaire sans collectif chiffre") << p << pad("X467100", 14) + pad("Divers", 24) + " 4670000000" << "4671000000|DIVERS";
        QTest::newRow("pnc sans type") << p << pad("512100", 14) + pad("Banque 2", 24) << "5121000000|BANQUE 2";
        // Without a type letter the name begins in the first column. The collective account still
        // decides: 401 makes this a supplier, and the next row, which has none, is skipped.
        QTest::newRow("pnc sans type collectif 401") << p << pad("DURAND", 14) + pad("Durand", 24) + " 4010000000" << "FDURAND000|DURAND";
        QTest::newRow("pnc sans type lettre") << p << pad("DURAND", 14) + pad("Durand", 24) << "";
        QTest::newRow("pnc classe 9") << p << pad("900000", 14) + pad("Analytique", 24) << "";
        // The account is 13 digits long and the label follows at once in the 14th column, so that
        // column belongs to the label here and not to a separator.
        QTest::newRow("pnc 14e non blanc") << p << "5121000000000Banque trois" << "5121000000|BANQUE TROIS";
        QTest::newRow("pnc X sans code") << p << "X" + QString(13, u' ') + pad("Rien", 24) + " 4110000000" << "";
        // The account is the 10th field and the label the 11th. A 13-character account is a
        // collective number followed by a name: 40100000DUPON gives F and DUPON, and the same with
        // 411 gives C.
        QTest::newRow("inforce 13 car fournisseur") << i << "1;2;3;4;5;6;7;8;9;40100000DUPON;Dupon SA;1" << "FDUPON0000|DUPON SA";
        QTest::newRow("inforce 13 car client") << i << "1;2;3;4;5;6;7;8;9;41100000DUPON;Dupon SA;1" << "CDUPON0000|DUPON SA";
        // With a slash, the part before it chooses the letter and the part after it is the name,
        // put in capitals: 411/xyz gives CXYZ000000.
        QTest::newRow("inforce barre") << i << "1;2;3;4;5;6;7;8;9;411/xyz;Xyz;1" << "CXYZ000000|XYZ";
        QTest::newRow("inforce barre fournisseur") << i << "1;2;3;4;5;6;7;8;9;\"401/ABC\";\"Abc\"" << "FABC000000|ABC";
        QTest::newRow("inforce classe 9") << i << "1;2;3;4;5;6;7;8;9;900000;Analytique;1" << "";
        // In this layout é stays as it is while the plain letters become capitals; the same label
        // gives TELECOM in the other layouts. The fixture test counts on this difference for its
        // second import.
        QTest::newRow("inforce accents gardés") << i << "1;2;3;4;5;6;7;8;9;626000;Télécom;1" << QString("6260000000|TéLéCOM");
        QTest::newRow("inforce libellé dernier champ") << i << "1;2;3;4;5;6;7;8;9;626000;Telecom" << "6260000000|TELECOM";
        QTest::newRow("inforce libellé coupé à 26") << i << "1;2;3;4;5;6;7;8;9;626000;" + QString(30, u'a') << "6260000000|" + QString(26, u'A');
        QTest::newRow("inforce champs manquants") << i << "1;2;3;626000" << "";
        QTest::newRow("inforce libellé vide") << i << "1;2;3;4;5;6;7;8;9;512000;\"\";1" << "";
    }
    void lignes_des_fichiers()
    {
        QFETCH(int, format);
        QFETCH(QString, ligne);
        QFETCH(QString, attendu);
        // lit_ligne_plan gives no value for a line to skip, which is turned into an empty text to
        // compare with the row.
        const std::optional<compte_importe> lu = lit_ligne_plan(format_fichier_plan(format), ligne);
        QCOMPARE(lu ? lu->compte + QLatin1Char('|') + lu->libelle : QString(), attendu);
    }

    // ---- The fixture files on both kinds ----------------------------------

    void fichiers_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("fichier");
        QTest::addColumn<int>("nouveaux");
        QTest::addColumn<int>("modifies");
        QTest::addColumn<QStringList>("attendu");
        QTest::addColumn<int>("modifies_ensuite");  // on the second import of the same file
        deux_sortes([](const char* sorte, bool srv) {
            // Of the four accounts recognised, 607 and CDUPONT get another label and 626 and
            // FMARTIN are new, hence 2 and 2. The last column is 0, since a second reading finds
            // the labels it wrote.
            QTest::addRow("%s quadratus", sorte)
                << srv << int(format_fichier_plan::quadratus) << "plan_quadratus.txt" << 2 << 2
                << QStringList{"4010000000|Fournisseurs", "5120000000|Banque", "6070000000|ACHATS MARCHANDISES FRANCE",
                               "6260000000|TELECOMMUNICATIONS", "CDUPONT000|DUPONT SARL", "FMARTIN000|MARTIN ET FILS"}
                << 0;
            // The customer is written 411DUPONT in this file and has a digit first, so it becomes
            // a separate account, 411DUPONT0. CDUPONT000 keeps its label, which leaves one
            // modified account.
            QTest::addRow("%s eic", sorte)
                << srv << int(format_fichier_plan::eic) << "balance_eic.txt" << 2 << 1
                << QStringList{"4010000000|Fournisseurs", "411DUPONT0|DUPONT SARL", "5120000000|Banque",
                               "6070000000|ACHATS MARCHANDISES FRANCE", "6260000000|TELECOMMUNICATIONS", "CDUPONT000|Dupont"}
                << 0;
            QTest::addRow("%s dia", sorte) << srv << int(format_fichier_plan::dia) << "balance_dia.txt" << 2 << 2
                                           << plan_apres_dia << 0;
            // The label field of this layout is 24 characters wide, which is why the expected
            // label stops at "FRAN".
            QTest::addRow("%s pnc", sorte)
                << srv << int(format_fichier_plan::pnc) << "plan_sage.pnc" << 3 << 2
                << QStringList{"4010000000|Fournisseurs", "5120000000|Banque", "5121000000|BANQUE 2",
                               "6070000000|ACHATS MARCHANDISES FRAN", "6260000000|TELECOMMUNICATIONS",
                               "CDUPONT000|DUPONT SARL", "FMARTIN000|MARTIN ET FILS"}
                << 0;
            QTest::addRow("%s inforce", sorte)
                << srv << int(format_fichier_plan::inforce) << "balance_inforce.inf" << 3 << 2
                << QStringList{"4010000000|Fournisseurs", "5120000000|Banque", "6070000000|ACHATS MARCHANDISES FRANCE",
                               QString("6260000000|TéLéCOM"), "CDUPONT000|DUPONT SARL", "CXYZ000000|XYZ SARL",
                               "FDUPON0000|DUPON SA"}
                << 1;  // the label with accents is compared without them
        });
    }
    void fichiers()
    {
        QFETCH(bool, sur_serveur);
        QFETCH(int, format);
        QFETCH(QString, fichier);
        QFETCH(int, nouveaux);
        QFETCH(int, modifies);
        QFETCH(QStringList, attendu);
        QFETCH(int, modifies_ensuite);
        OUVRE(d, sur_serveur);

        // The progress callback collects each step and returns true to let the run go on. Qt runs
        // no window here: the import function works without one and reports through this callback
        // alone.
        QList<etape_import_plan> etapes;
        const bilan_import_plan b = importe_fichier_plan(QString(), format_fichier_plan(format), fixtures + fichier,
                                                         [&](const etape_import_plan& e) {
                                                             etapes << e;
                                                             return true;
                                                         });
        QVERIFY2(b.reussi(), qPrintable(b.erreur));
        QCOMPARE(b.nouveaux, nouveaux);
        QCOMPARE(b.modifies, modifies);
        QCOMPARE(b.trop_longs, 0);
        QCOMPARE(plan(*d), attendu);
        QCOMPARE(autres_colonnes(*d), autres_initiales);
        // Every line is shown: "i sur n".
        QCOMPARE(etapes.size(), b.lignes);
        // The position shown counts from zero, so a file of 9 lines ends on "8 sur 9".
        QCOMPARE(etapes.last().ligne3, QString::number(b.lignes - 1) + " sur " + QString::number(b.lignes));

        // Importing the same file again must add nothing and leave the same chart.
        // modifies_ensuite is the number of labels still counted as different on that second run.
        const bilan_import_plan encore = importe_fichier_plan(QString(), format_fichier_plan(format), fixtures + fichier);
        QVERIFY2(encore.reussi(), qPrintable(encore.erreur));
        QCOMPARE(encore.nouveaux, 0);
        QCOMPARE(encore.modifies, modifies_ensuite);
        QCOMPARE(plan(*d), attendu);
    }

    // The same account twice in a file: the second line sees what the first
    // wrote.
    void compte_repete_dans_un_fichier()
    {
        // 626 and 626000 both become 6260000000. The first line adds the account with TELEPHONE,
        // the second brings the same label and counts for nothing, the third changes it to
        // INTERNET: one new, one modified. Comparing with the chart as it was before the run would
        // have tried to add the account three times.
        OUVRE(d, false);
        QTemporaryDir tmp;
        const QString chemin = tmp.filePath("b.txt");
        QVERIFY(ecrit(chemin, vers_cp1252(ligne_dia("626", "Téléphone") + "\r\n" + ligne_dia("626000", "TELEPHONE") + "\r\n"
                                           + ligne_dia("626", "Internet") + "\r\n")));
        const bilan_import_plan b = importe_fichier_plan(QString(), format_fichier_plan::dia, chemin);
        QVERIFY2(b.reussi(), qPrintable(b.erreur));
        QCOMPARE(b.nouveaux, 1);
        QCOMPARE(b.modifies, 1);
        QVERIFY(plan(*d).contains("6260000000|INTERNET"));
    }

    // ---- Bad input --------------------------------------------------------

    void encodages_et_fins_de_ligne_data()
    {
        // One text, that of the DIA fixture, is written in each encoding and with each line end,
        // and the chart must come out the same. The text is decoded from Windows-1252 first, so
        // the variants differ in their bytes and not in their content.
        QTest::addColumn<bool>("sur_serveur");
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QStringList>("attendu");
        const QString texte = depuis_cp1252(lit(fixtures + "balance_dia.txt"));
        deux_sortes([&](const char* sorte, bool srv) {
            QTest::addRow("%s windows-1252", sorte) << srv << vers_cp1252(texte) << plan_apres_dia;
            QTest::addRow("%s utf-8 sans marque", sorte) << srv << texte.toUtf8() << plan_apres_dia;
            QTest::addRow("%s utf-8 avec marque", sorte) << srv << "\xEF\xBB\xBF" + texte.toUtf8() << plan_apres_dia;
            // The bytes are placed by hand, low byte first, so the result doesn't depend on the
            // byte order of the machine running the test. Dropping the first two bytes gives the
            // same file without its mark.
            QByteArray utf16("\xFF\xFE", 2);
            for (const QChar c : texte) {
                utf16.append(char(c.unicode() & 0xFF));
                utf16.append(char(c.unicode() >> 8));
            }
            QTest::addRow("%s utf-16 avec marque", sorte) << srv << utf16 << plan_apres_dia;
            QTest::addRow("%s utf-16 sans marque", sorte) << srv << utf16.mid(2) << plan_apres_dia;
            QByteArray utf16be;
            for (const QChar c : texte) {
                utf16be.append(char(c.unicode() >> 8));
                utf16be.append(char(c.unicode() & 0xFF));
            }
            QTest::addRow("%s utf-16 gros-boutiste sans marque", sorte) << srv << utf16be << plan_apres_dia;
            QString cr = texte;
            // A lone CR as line end must split the lines as CR LF does; otherwise the whole file
            // would be read as a single line.
            cr.replace("\r\n", "\r");
            QTest::addRow("%s CR seuls", sorte) << srv << vers_cp1252(cr) << plan_apres_dia;
            QString lf = texte;
            lf.replace("\r\n", "\n");
            QTest::addRow("%s LF seuls", sorte) << srv << vers_cp1252(lf) << plan_apres_dia;
            // The file ends in the middle of a label, then in the middle of an account.
            QString coupe = texte;
            // Six more characters after the start of the name keep "Martin" and drop " et fils"
            // with all that follows. The last line then has no line end, and its shortened label
            // is still imported.
            coupe = coupe.left(coupe.indexOf("Martin et fils") + 6);
            // (the line of 626 comes after it and is lost with the rest)
            QStringList sans_martin = plan_apres_dia;
            sans_martin.removeAll("6260000000|TELECOMMUNICATIONS");
            sans_martin.replace(sans_martin.indexOf("FMARTIN000|MARTIN ET FILS"), "FMARTIN000|MARTIN");
            QTest::addRow("%s ligne coupée", sorte) << srv << vers_cp1252(coupe) << sans_martin;
            QStringList sans = sans_martin;
            sans.removeAll("FMARTIN000|MARTIN");
            // The text stops after "FMAR", before any label. A line without a label is skipped, so
            // no account FMAR appears in the chart.
            QTest::addRow("%s compte coupé", sorte) << srv << vers_cp1252(texte.left(texte.indexOf("FMARTIN") + 4)) << sans;
        });
    }
    void encodages_et_fins_de_ligne()
    {
        QFETCH(bool, sur_serveur);
        QFETCH(QByteArray, octets);
        QFETCH(QStringList, attendu);
        OUVRE(d, sur_serveur);
        QTemporaryDir tmp;
        const QString chemin = tmp.filePath("balance.txt");
        QVERIFY(ecrit(chemin, octets));
        const bilan_import_plan b = importe_fichier_plan(QString(), format_fichier_plan::dia, chemin);
        QVERIFY2(b.reussi(), qPrintable(b.erreur));
        QCOMPARE(plan(*d), attendu);
        QCOMPARE(autres_colonnes(*d), autres_initiales);
    }

    void fichier_absent_ou_vide()
    {
        // A file that can't be found ends the run as abandon with no error text, while an empty
        // one gives an error text to show. The two cases are told apart by which member of the
        // result is set.
        OUVRE(d, false);
        QTemporaryDir tmp;
        bilan_import_plan b = importe_fichier_plan(QString(), format_fichier_plan::dia, tmp.filePath("absent.txt"));
        QVERIFY(b.abandon);
        QVERIFY(b.erreur.isEmpty());
        QVERIFY(ecrit(tmp.filePath("vide.txt"), QByteArray()));
        b = importe_fichier_plan(QString(), format_fichier_plan::dia, tmp.filePath("vide.txt"));
        QCOMPARE(b.erreur, QStringLiteral("Fichier vide"));
        // Blank lines are lines, but none is an account line: the file was
        // not understood, nothing is reported as imported.
        QVERIFY(ecrit(tmp.filePath("blancs.txt"), "\r\n   \r\n"));
        b = importe_fichier_plan(QString(), format_fichier_plan::dia, tmp.filePath("blancs.txt"));
        QCOMPARE(b.erreur, QStringLiteral("Importation impossible.\rAucun compte reconnu dans blancs.txt au format DIA."));
        // The lines read are counted even though the run is refused.
        QCOMPARE(b.lignes, 2);
        QCOMPARE(b.nouveaux + b.modifies, 0);
        QCOMPARE(plan(*d), plan_initial);
    }

    // Control characters in a file's accounts and labels, on every layout:
    // an account holding one is not imported and is counted apart; in a
    // label each becomes a blank. Nothing stored holds one.
    void caracteres_de_controle_data()
    {
        // The literals are cut in two after an escape, as in "6\x1b""21": a hexadecimal escape
        // takes in every hex digit that follows, so in one piece the 21 would become part of the
        // character. The pair \xc2\x85 is U+0085 in UTF-8, one of the C1 control characters.
        QTest::addColumn<bool>("sur_serveur");
        QTest::addColumn<int>("format");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<int>("refuses");
        QTest::addColumn<QStringList>("ajouts");
        deux_sortes([](const char* sorte, bool srv) {
            // Four accounts are refused, holding an escape, a delete, a C1 character and a tab. In
            // the label of 625 the three characters in a row become three blanks, not one, so its
            // length is kept: "FRAIS   DE PORT".
            QTest::addRow("%s dia", sorte)
                << srv << int(format_fichier_plan::dia)
                << ligne_dia(QString::fromUtf8("6\x1b""21"), "Echap") + "\r\n" + ligne_dia(QString::fromUtf8("62\x7f""2"), "Suppr") + "\r\n"
                       + ligne_dia(QString::fromUtf8("6\xc2\x85""23"), "C1") + "\r\n" + ligne_dia("62\t4", "Tab") + "\r\n"
                       + ligne_dia("625", QString::fromUtf8("Frais\x1b\x7f\xc2\x9b""de\tport")) + "\r\n"
                << 4 << QStringList{"6250000000|FRAIS   DE PORT"};
            QTest::addRow("%s quadratus", sorte)
                << srv << int(format_fichier_plan::quadratus)
                << QString::fromUtf8("C4\x01""010000Fournisseur\r\nC60\x1b""00000Achats\r\nC62500000Frais\tdivers\r\n") << 2
                << QStringList{"6250000000|FRAIS DIVERS"};
            QTest::addRow("%s inforce", sorte)
                << srv << int(format_fichier_plan::inforce)
                << QString::fromUtf8("1;2;3;4;5;6;7;8;9;62\x1b""6;Echap;1\r\n1;2;3;4;5;6;7;8;9;625;Frais\xc2\x85port;1\r\n") << 1
                << QStringList{"6250000000|FRAIS PORT"};
            // Format characters (zero-width blank, soft hyphen, joiner,
            // direction mark, byte-order mark, a tag beyond the first plane)
            // and the line and paragraph separators.
            QTest::addRow("%s dia caractères de format", sorte)
                << srv << int(format_fichier_plan::dia)
                << ligne_dia(QStringLiteral("62") + QChar(0x200B) + "1", "Blanc nul") + "\r\n"
                       + ligne_dia(QStringLiteral("62") + QChar(0x2028) + "2", "Ligne") + "\r\n"
                       + ligne_dia(QStringLiteral("62") + QChar(0x2029) + "3", "Paragraphe") + "\r\n"
                       + ligne_dia(QStringLiteral("62") + QChar(0x00AD) + "4", "Trait") + "\r\n"
                       + ligne_dia(QStringLiteral("62") + QChar(0x200D) + "5", "Liant") + "\r\n"
                       + ligne_dia(QStringLiteral("62") + QChar(0x200F) + "6", "Sens") + "\r\n"
                       + ligne_dia(QStringLiteral("62") + QChar(0xFEFF) + "7", "Marque") + "\r\n"
                       + ligne_dia(QStringLiteral("62") + QChar(0xDB40) + QChar(0xDC01) + "8", "Etiquette") + "\r\n"
                       + ligne_dia("629", QStringLiteral("Frais") + QChar(0x200B) + "de" + QChar(0x2028) + "port"
                                              + QChar(0x00AD) + "x" + QChar(0xDB40) + QChar(0xDC01) + "y")
                       + "\r\n"
                << 8 << QStringList{"6290000000|FRAIS DE PORT X Y"};
            // The refused account holds a zero-width blank that no one would see on screen: stored
            // as it is, it would be a second 607 that no search finds.
            QTest::addRow("%s pnc caractères de format", sorte)
                << srv << int(format_fichier_plan::pnc)
                << pad(QStringLiteral("G6") + QChar(0x200B) + "07", 14) + pad("Achats", 24) + "\r\n"
                       + pad("G626", 14) + pad(QStringLiteral("Tele") + QChar(0x2029) + "com", 24) + "\r\n"
                << 1 << QStringList{"6260000000|TELE COM"};
        });
    }
    void caracteres_de_controle()
    {
        QFETCH(bool, sur_serveur);
        QFETCH(int, format);
        QFETCH(QString, texte);
        QFETCH(int, refuses);
        QFETCH(QStringList, ajouts);
        OUVRE(d, sur_serveur);
        QTemporaryDir tmp;
        const QString chemin = tmp.filePath("controles.txt");
        // UTF-8 with its mark, so that C1 characters reach the reading.
        QVERIFY(ecrit(chemin, "\xEF\xBB\xBF" + texte.toUtf8()));
        const bilan_import_plan b = importe_fichier_plan(QString(), format_fichier_plan(format), chemin);
        QVERIFY2(b.reussi(), qPrintable(b.erreur));
        // Refused accounts have a count of their own, and the run still succeeds: the other lines
        // of the file are imported.
        QCOMPARE(b.controles, refuses);
        QCOMPARE(b.nouveaux, ajouts.size());
        QStringList attendu = plan_initial + ajouts;
        attendu.sort();
        QCOMPARE(plan(*d), attendu);
        QVERIFY(message_bilan_fichier("controles.txt", b)
                    .endsWith(QStringLiteral("\r%1 cpte(s) non importé(s) (caractère de contrôle dans le compte)").arg(refuses)));
        // Reads both columns back from the database and looks at each UTF-16 unit, so the check
        // rests on what was stored and not on the counts. The surrogate test covers characters
        // beyond the first plane, which take two units and whose halves have no format category of
        // their own.
        QSqlQuery q(d->db());
        QVERIFY(q.exec(QStringLiteral("select Compte, Libelle from Plan_comptable2014")));
        while (q.next())
            for (int i = 0; i < 2; ++i)
                for (const QChar c : q.value(i).toString())
                    QVERIFY2(c.unicode() >= 0x20 && (c.unicode() < 0x7f || c.unicode() > 0x9f) && c.category() != QChar::Other_Format
                                 && c.category() != QChar::Separator_Line && c.category() != QChar::Separator_Paragraph
                                 && !c.isSurrogate(),
                             qPrintable(q.value(0).toString()));
    }

    // A file that is not text for the layout: random bytes (NUL bytes in
    // them), or text of which no line is an account line of the layout, is
    // refused with its message; the chart is unchanged.
    void fichier_qui_n_est_pas_du_texte_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("octets");
        QTest::addColumn<QString>("erreur");
        // 64 KB drawn from a fixed seed: the bytes are the same at each run, so a failure can be
        // repeated. Values from 0 to 255 are drawn, and at this size NUL bytes are certain in
        // practice, which is what these rows need.
        QByteArray hasard(64 * 1024, Qt::Uninitialized);
        QRandomGenerator alea(20240315);
        for (char& c : hasard)
            c = char(alea.bounded(256));
        const QString binaire = "Importation impossible.\rLe fichier f.txt n'est pas un fichier texte.";
        deux_sortes([&](const char* sorte, bool srv) {
            QTest::addRow("%s octets au hasard dia", sorte) << srv << int(format_fichier_plan::dia) << hasard << binaire;
            QTest::addRow("%s octets au hasard pnc", sorte) << srv << int(format_fichier_plan::pnc) << hasard << binaire;
            QTest::addRow("%s octets au hasard quadratus", sorte)
                << srv << int(format_fichier_plan::quadratus) << hasard << binaire;
            // The NUL byte is added as a separate QByteArray of one byte, because a literal passed
            // as const char* would end there and the rest of the line would be lost.
            QTest::addRow("%s un nul dans du texte", sorte)
                << srv << int(format_fichier_plan::dia) << QByteArray("607          Achats\r\n4") + QByteArray(1, '\0') + QByteArray("\x01""0100000  Nul\r\n")
                << binaire;
            // Its account lines begin with a C, and the EIC layout accepts accounts that begin
            // with a digit. It is text, so the message speaks of no account recognised and not of
            // a file that isn't text.
            QTest::addRow("%s texte d'un autre format", sorte)
                << srv << int(format_fichier_plan::eic) << lit(fixtures + "plan_quadratus.txt")
                << "Importation impossible.\rAucun compte reconnu dans f.txt au format EIC.";
        });
    }
    void fichier_qui_n_est_pas_du_texte()
    {
        QFETCH(bool, sur_serveur);
        QFETCH(int, format);
        QFETCH(QByteArray, octets);
        QFETCH(QString, erreur);
        OUVRE(d, sur_serveur);
        QTemporaryDir tmp;
        const QString chemin = tmp.filePath("f.txt");
        QVERIFY(ecrit(chemin, octets));
        const bilan_import_plan b = importe_fichier_plan(QString(), format_fichier_plan(format), chemin);
        QCOMPARE(b.erreur, erreur);
        QCOMPARE(b.nouveaux + b.modifies, 0);
        QCOMPARE(plan(*d), plan_initial);
        QCOMPARE(autres_colonnes(*d), autres_initiales);
    }

    // Bytes that are no text, without a single NUL byte among them (so that
    // they pass as Windows-1252), chosen as a file of each layout: the
    // file is refused with a message of its own, nothing is reported as
    // imported and the chart is unchanged. Several sizes and draws.
    void binaire_sans_nul_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        QTest::addColumn<int>("format");
        QTest::addColumn<QByteArray>("octets");
        // Draws values from 1 to 255, so no byte is NUL. The NUL check that stops the files of the
        // previous test can't help here, and the refusal must come from the content.
        const auto bruit = [](quint32 graine, int taille) {
            QByteArray o(taille, Qt::Uninitialized);
            QRandomGenerator alea(graine);
            for (char& c : o)
                c = char(1 + alea.bounded(255));
            return o;
        };
        const struct {
            const char* nom;
            format_fichier_plan format;
        } formats[] = {{"dia", format_fichier_plan::dia},
                       {"pnc", format_fichier_plan::pnc},
                       {"eic", format_fichier_plan::eic},
                       {"quadratus", format_fichier_plan::quadratus},
                       {"inforce", format_fichier_plan::inforce}};
        deux_sortes([&](const char* sorte, bool srv) {
            for (const auto& f : formats) {
                // The size grows with the seed: 512 << 2 is 2 KB for the first draw and 512 << 10
                // is 512 KB for the fifth. A short file could hold few lines by chance, and a long
                // one gives more chances for a line that looks like an account.
                for (const quint32 graine : {1u, 2u, 3u, 4u, 5u}) {
                    QTest::addRow("%s %s tirage %u", sorte, f.nom, graine)
                        << srv << int(f.format) << bruit(graine * 7919, 512 << (graine * 2));
                }
            }
            // Random bytes of the printable range, with line ends: text that
            // is no chart.
            QByteArray lisible = bruit(99, 40000);
            // Each byte is brought into the range 0x20 to 0x7E, the 95 printable ASCII characters.
            for (char& c : lisible)
                c = char(0x20 + (static_cast<unsigned char>(c) % 95));
            // A line end at 70, 141, 212 and so on cuts the text into lines of 70 characters, long
            // enough to cover the account and label columns of both layouts.
            for (int i = 70; i < lisible.size(); i += 71)
                lisible[i] = '\n';
            QTest::addRow("%s dia caractères imprimables", sorte) << srv << int(format_fichier_plan::dia) << lisible;
            QTest::addRow("%s pnc caractères imprimables", sorte) << srv << int(format_fichier_plan::pnc) << lisible;
        });
    }
    void binaire_sans_nul()
    {
        QFETCH(bool, sur_serveur);
        QFETCH(int, format);
        QFETCH(QByteArray, octets);
        // Guards the test itself: with a NUL in the bytes it would pass for the reason checked
        // elsewhere.
        QVERIFY(!octets.contains('\0'));
        OUVRE(d, sur_serveur);
        QTemporaryDir tmp;
        const QString chemin = tmp.filePath("bruit.txt");
        QVERIFY(ecrit(chemin, octets));
        const bilan_import_plan b = importe_fichier_plan(QString(), format_fichier_plan(format), chemin);
        // If the run is taken as a success by mistake, the failure message shows the summary a
        // user would have seen.
        QVERIFY2(!b.reussi(), qPrintable(message_bilan_fichier("bruit.txt", b)));
        QVERIFY2(b.erreur.startsWith(QStringLiteral("Importation impossible.\r")), qPrintable(b.erreur));
        QVERIFY2(b.erreur.contains(QStringLiteral("bruit.txt")), qPrintable(b.erreur));
        QCOMPARE(b.nouveaux + b.modifies, 0);
        QCOMPARE(plan(*d), plan_initial);
        QCOMPARE(autres_colonnes(*d), autres_initiales);
    }

    // A text file that is mostly something else than account lines of the
    // layout (a letter, a report, another layout with a few matching lines)
    // is refused, with the count of its foreign lines; one that is at least
    // half account lines (headings, totals, blank lines aside) is imported.
    // An account holding signs no chart uses makes the file refused.
    void fichier_d_un_autre_contenu_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("erreur");  // empty: imported
        QTest::addColumn<int>("nouveaux");
        // Seven lines of a letter against three account lines: 7 of 10 are foreign, more than
        // half, so the file is refused and even its three valid accounts are not stored.
        QString lettre;
        for (int i = 0; i < 7; ++i)
            lettre += QStringLiteral("Madame, nous vous prions de trouver ci-joint notre relevé n° %1.\r\n").arg(i);
        const QString comptes = ligne_dia("6260", "Telephone") + "\r\n" + ligne_dia("6250", "Voyages") + "\r\n"
                                + ligne_dia("6810", "Dotations") + "\r\n";
        deux_sortes([&](const char* sorte, bool srv) {
            QTest::addRow("%s lettre avec trois comptes", sorte)
                << srv << comptes + lettre
                << "Importation impossible.\rLe fichier f.txt n'est pas au format DIA :\r7 ligne(s) sur 10 ne sont pas "
                   "des lignes de compte."
                << 0;
            // section keeps the first three lines of the letter: three foreign lines against three
            // accounts, which is just enough. The blank lines and the form feed that follow are
            // left out of the count, or the file would fall below half.
            QTest::addRow("%s moitié de comptes", sorte)
                << srv << comptes + lettre.section("\r\n", 0, 2) + "\r\n\r\n   \r\n\f\r\n" << QString() << 3;
            QTest::addRow("%s signe monétaire dans un compte", sorte)
                << srv << comptes + ligne_dia(QString::fromUtf8("62€1"), "Frais") + "\r\n"
                << "Importation impossible.\rLe fichier f.txt n'est pas au format DIA :\rle compte de la ligne 4 "
                   "contient des caractères qu'aucun plan comptable n'utilise."
                << 0;
            QTest::addRow("%s symbole dans un compte", sorte)
                << srv << ligne_dia(QString::fromUtf8("C¤§ÿ‰"), "Frais") + "\r\n" + comptes
                << "Importation impossible.\rLe fichier f.txt n'est pas au format DIA :\rle compte de la ligne 1 "
                   "contient des caractères qu'aucun plan comptable n'utilise."
                << 0;
            // The counterpart of the two cases above: apostrophe, hyphen, ampersand, underscore,
            // dot, slash and plus occur in names of customers and must not cause a refusal.
            QTest::addRow("%s ponctuation de noms", sorte)
                << srv << comptes + ligne_dia("CL'OR-&_./+", "L'Or") + "\r\n" << QString() << 4;
        });
    }
    void fichier_d_un_autre_contenu()
    {
        QFETCH(bool, sur_serveur);
        QFETCH(QString, texte);
        QFETCH(QString, erreur);
        QFETCH(int, nouveaux);
        OUVRE(d, sur_serveur);
        QTemporaryDir tmp;
        const QString chemin = tmp.filePath("f.txt");
        QVERIFY(ecrit(chemin, "\xEF\xBB\xBF" + texte.toUtf8()));
        const bilan_import_plan b = importe_fichier_plan(QString(), format_fichier_plan::dia, chemin);
        QCOMPARE(b.erreur, erreur);
        QCOMPARE(b.nouveaux, nouveaux);
        // A refused file must leave the chart exactly as it was; for an imported one the count is
        // enough, as the content of the lines is checked by other tests.
        if (!erreur.isEmpty())
            QCOMPARE(plan(*d), plan_initial);
        else
            QCOMPARE(nombre_comptes(*d), plan_initial.size() + nouveaux);
    }

    // UTF-16 without its byte-order mark, either byte order, holding
    // characters whose code ends in 00 (Ā U+0100, the combining grave
    // accent U+0300, Ȁ U+0200): read as UTF-16, labels kept whole. A NUL
    // character in it is refused as binary.
    void utf16_sans_marque_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        QTest::addColumn<bool>("gros_boutiste");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QStringList>("ajouts");  // empty: refused as not text
        // In these characters the zero is the low byte, whereas in plain letters it is the high
        // one. A reader that told the byte order by where zeros stand, or that took any zero byte
        // for binary data, would be misled by them.
        const QString deux = ligne_dia("6260", QString::fromUtf8("Télécom Ā")) + "\r\n"
                             + ligne_dia("6250", QStringLiteral("Cafe") + QChar(0x0300) + QChar(0x0200)) + "\r\n";
        const QStringList ajouts{QString::fromUtf8("6260000000|TELECOM Ā"),
                                 QStringLiteral("6250000000|CAFE") + QChar(0x0300) + QChar(0x0200)};
        deux_sortes([&](const char* sorte, bool srv) {
            QTest::addRow("%s petit-boutiste", sorte) << srv << false << deux << ajouts;
            QTest::addRow("%s gros-boutiste", sorte) << srv << true << deux << ajouts;
            // A label of 30 such characters puts many zeros on the side opposite to that of the
            // plain text, the hardest mix for recognising the byte order. Ā is also kept as it is,
            // while é becomes E.
            QTest::addRow("%s que des Ā", sorte)
                << srv << false << ligne_dia("6260", QString(30, QChar(0x0100))) + "\r\n"
                << QStringList{"6260000000|" + QString(30, QChar(0x0100))};
            QTest::addRow("%s caractère NUL", sorte) << srv << false << deux + QChar(0) + "\r\n" << QStringList();
        });
    }
    void utf16_sans_marque()
    {
        QFETCH(bool, sur_serveur);
        QFETCH(bool, gros_boutiste);
        QFETCH(QString, texte);
        QFETCH(QStringList, ajouts);
        OUVRE(d, sur_serveur);
        QByteArray octets;
        for (const QChar c : texte) {
            // Each character is split into its two bytes and written in the order the row asks
            // for, without a mark at the head of the file.
            const char haut = char(c.unicode() >> 8), bas = char(c.unicode() & 0xFF);
            octets.append(gros_boutiste ? haut : bas);
            octets.append(gros_boutiste ? bas : haut);
        }
        QTemporaryDir tmp;
        const QString chemin = tmp.filePath("u16.txt");
        QVERIFY(ecrit(chemin, octets));
        const bilan_import_plan b = importe_fichier_plan(QString(), format_fichier_plan::dia, chemin);
        // An empty list of additions marks the row that must be refused. The NUL character there
        // is two zero bytes in a row, which no other character in UTF-16 gives at its own place.
        if (ajouts.isEmpty()) {
            QCOMPARE(b.erreur, QStringLiteral("Importation impossible.\rLe fichier u16.txt n'est pas un fichier texte."));
            QCOMPARE(plan(*d), plan_initial);
            return;
        }
        QVERIFY2(b.reussi(), qPrintable(b.erreur));
        QStringList attendu = plan_initial + ajouts;
        attendu.sort();
        QCOMPARE(plan(*d), attendu);
    }

    // Accounts longer than the chart's 20 characters are counted apart and
    // named in the summary; the other lines are imported.
    void comptes_trop_longs_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        deux_sortes([](const char* sorte, bool srv) { QTest::addRow("%s", sorte) << srv; });
    }
    void comptes_trop_longs()
    {
        QFETCH(bool, sur_serveur);
        OUVRE(d, sur_serveur);
        QTemporaryDir tmp;
        const QString chemin = tmp.filePath("b.inf");
        // The limit applies to the account as it would be stored. The first two lines stay longer
        // than 20 and are counted, the third has exactly 20 and is added, and the fourth has
        // nothing but zeros after 607, so it is cut to 6070000000 and changes the label of a known
        // account.
        QVERIFY(ecrit(chemin, vers_cp1252("1;2;3;4;5;6;7;8;9;607123456789012345678901234567;Trente chiffres;1\r\n"
                                           "1;2;3;4;5;6;7;8;9;41/ABCDEFGHIJKLMNOPQRSTUVWXYZ;Client long;1\r\n"
                                           "1;2;3;4;5;6;7;8;9;60712345678901234567;Vingt chiffres;1\r\n"
                                           "1;2;3;4;5;6;7;8;9;607000000000000000000000000000;Zeros;1\r\n")));
        const bilan_import_plan b = importe_fichier_plan(QString(), format_fichier_plan::inforce, chemin);
        QVERIFY2(b.reussi(), qPrintable(b.erreur));
        QCOMPARE(b.trop_longs, 2);
        QCOMPARE(b.nouveaux, 1);
        QCOMPARE(b.modifies, 1);
        QStringList attendu = plan_initial;
        // Index 2 is the account 6070000000 in plan_initial; the list's order matters here and in
        // commande_collage.
        attendu.replace(2, "6070000000|ZEROS");
        attendu << "60712345678901234567|VINGT CHIFFRES";
        attendu.sort();
        QCOMPARE(plan(*d), attendu);
        QCOMPARE(message_bilan_fichier("b.inf", b),
                 QStringLiteral("Importation plan comptable depuis b.inf\r1 cpte(s) importé(s) \r1 cpte(s) modifié(s)\r2 "
                                "cpte(s) non importé(s) (longueur cpte >20 charactères)"));
    }

    // A file of 10 MB: every account is added, in one run, on both kinds.
    void grand_fichier_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        deux_sortes([](const char* sorte, bool srv) { QTest::addRow("%s", sorte) << srv; });
    }
    void grand_fichier()
    {
        QFETCH(bool, sur_serveur);
        OUVRE(d, sur_serveur);
        QTemporaryDir tmp;
        const QString chemin = tmp.filePath("grande.txt");
        // A line takes 67 bytes, so the loop writes about 156,500 accounts. vers_cp1252 gives one
        // byte for é, which keeps the columns at the same place in each line.
        QByteArray octets;
        int n = 0;
        while (octets.size() < 10 * 1024 * 1024) {
            ++n;
            // 7 and nine digits make exactly ten characters, 7000000001 for the first. Nothing is
            // filled or cut, so each line gives an account of its own and the number of new
            // accounts must equal the number of lines.
            octets += vers_cp1252(ligne_dia(QStringLiteral("7%1").arg(n, 9, 10, QLatin1Char('0')),
                                            QStringLiteral("Produit numéro %1").arg(n))
                                  + "\r\n");
        }
        QVERIFY(ecrit(chemin, octets));
        const bilan_import_plan b = importe_fichier_plan(QString(), format_fichier_plan::dia, chemin);
        QVERIFY2(b.reussi(), qPrintable(b.erreur));
        QCOMPARE(b.lignes, n);
        QCOMPARE(b.nouveaux, n);
        QCOMPARE(nombre_comptes(*d), n + plan_initial.size());
        // The last account written is looked up by name: it shows that the end of the file
        // arrived, with the right label, which the counts alone would not.
        QSqlQuery q(d->db());
        QVERIFY(q.exec(QStringLiteral("select Libelle from Plan_comptable2014 where Compte = '7%1'").arg(n, 9, 10, QLatin1Char('0'))));
        QVERIFY(q.next());
        QCOMPARE(q.value(0).toString(), QStringLiteral("PRODUIT NUMERO %1").arg(n));
    }

    // A row the database refuses: nothing of the run is kept, and the
    // database's text is the message.
    void refus_de_la_base_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        deux_sortes([](const char* sorte, bool srv) { QTest::addRow("%s", sorte) << srv; });
    }
    void refus_de_la_base()
    {
        QFETCH(bool, sur_serveur);
        OUVRE(d, sur_serveur);
        // Both triggers refuse the same account with the same text, each in its database's own
        // syntax. They act on insert, so changes of label made earlier in the run go through and
        // have to be undone for the chart to be as before.
        const QString e = sur_serveur
            ? d->execute("create trigger refus before insert on Plan_comptable2014 for each row begin "
                         "if new.Compte = 'FMARTIN000' then signal sqlstate '45000' set message_text = 'compte refuse ici'; "
                         "end if; end")
            : d->execute("create trigger refus before insert on Plan_comptable2014 when new.Compte = 'FMARTIN000' "
                         "begin select raise(abort, 'compte refuse ici'); end");
        QVERIFY2(e.isEmpty(), qPrintable(e));

        bilan_import_plan b = importe_fichier_plan(QString(), format_fichier_plan::dia, fixtures + "balance_dia.txt");
        QVERIFY(b.erreur.contains("compte refuse ici"));
        QCOMPARE(plan(*d), plan_initial);
        QCOMPARE(autres_colonnes(*d), autres_initiales);

        // Same check for a paste: 607 is changed by the first line, FMARTIN000 is refused by the
        // second, and the label of 607 must be the old one afterwards.
        QGuiApplication::clipboard()->setText("Compte\tLibelle\n607\tAutre\nFMARTIN\tMartin\n");
        b = importe_collage_plan(QString(), format_collage::coller, mode_collage::lot, QGuiApplication::clipboard()->text());
        QVERIFY(b.erreur.contains("compte refuse ici"));
        QCOMPARE(plan(*d), plan_initial);

        // The connection is usable afterwards: no transaction was left open.
        QVERIFY(d->db().transaction());
        QVERIFY(d->db().commit());
        QCOMPARE(d->compte("6999000000", "Encore"), QString());
        // Exactly one account more: the commit above has not brought back any row of the two
        // refused runs.
        QCOMPARE(nombre_comptes(*d), plan_initial.size() + 1);
    }

    // ---- Clipboard layouts ------------------------------------------------

    void collages_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("texte");
        // The four counts are in the order in which collages builds its list from the result, and
        // a row lists all four so that an account counted in the wrong place is noticed.
        QTest::addColumn<QList<int>>("comptes");  // new, modified, too long, without label
        QTest::addColumn<QStringList>("attendu");
        const int coller = int(format_collage::coller), coala = int(format_collage::coala);
        const int lot = int(mode_collage::lot), ligne = int(mode_collage::ligne);
        // Builds the expected chart from plan_initial: changes replaces the label of accounts
        // already there, ajouts brings the new lines, and the sort puts them in the order plan
        // gives. Keys of changes must be full ten-character accounts.
        const auto avec = [](const QStringList& ajouts, const QMap<QString, QString>& changes = {}) {
            QStringList r;
            for (const QString& l : plan_initial) {
                const QString c = l.section('|', 0, 0);
                r << (changes.contains(c) ? c + "|" + changes.value(c) : l);
            }
            r << ajouts;
            r.sort();
            return r;
        };
        deux_sortes([&](const char* sorte, bool srv) {
            // 607 and CDUPONT bring the label they already have, in another case, so they are
            // neither counted nor rewritten: the chart keeps "Dupont" and not "DUPONT". 401 gets a
            // new label and 626 is new, hence the counts 1 and 1.
            const QString base = "Compte\tLibellé\n6070000000\tAchats de marchandises\n401\tFournisseurs divers\n626\tTélécom\n"
                                 "CDUPONT\tdupont\n";
            QTest::addRow("%s coller lot", sorte) << srv << coller << lot << base << QList<int>{1, 1, 0, 0}
                                                  << avec({"6260000000|TELECOM"}, {{"4010000000", "FOURNISSEURS DIVERS"}});
            QTest::addRow("%s coller ligne", sorte) << srv << coller << ligne << base << QList<int>{1, 1, 0, 0}
                                                    << avec({"6260000000|TELECOM"}, {{"4010000000", "FOURNISSEURS DIVERS"}});
            // This layout has no heading line: the account is in the first column and the label in
            // the third. The x in the second column is there to show that it is ignored.
            QTest::addRow("%s coala lot", sorte) << srv << coala << lot << "607\t\tAchats France\r\nFMARTIN\tx\tMartin\r\n"
                                                 << QList<int>{1, 1, 0, 0}
                                                 << avec({"FMARTIN000|MARTIN"}, {{"6070000000", "ACHATS FRANCE"}});
            QTest::addRow("%s coala ligne", sorte) << srv << coala << ligne << "607\t\tAchats France\rFMARTIN\t\tMartin\r"
                                                   << QList<int>{1, 1, 0, 0}
                                                   << avec({"FMARTIN000|MARTIN"}, {{"6070000000", "ACHATS FRANCE"}});
            QTest::addRow("%s numéro et intitulé", sorte)
                << srv << coller << lot << "Numéro de compte\tIntitulé\n626\tTéléphone\n" << QList<int>{1, 0, 0, 0}
                << avec({"6260000000|TELEPHONE"});
            // The columns are found by their headings, in either order.
            QTest::addRow("%s intitulé en mode ligne", sorte)
                << srv << coller << ligne << "Intitulé\tCompte\nTéléphone\t626\n" << QList<int>{1, 0, 0, 0}
                << avec({"6260000000|TELEPHONE"});
            QTest::addRow("%s code et nom en lot", sorte)
                << srv << coller << lot << "Nom\tCode\nTelephone\t626\n" << QList<int>{1, 0, 0, 0}
                << avec({"6260000000|TELEPHONE"});
            // The label heading comes after 40 others, in a column that isn't read. In mode lot
            // the account is then without a label and is not added; in mode ligne it is added with
            // a NULL label, as the next row shows.
            QStringList cellules(40, "x");
            cellules[0] = "Compte";
            QTest::addRow("%s libellé en 41e colonne lot", sorte)
                << srv << coller << lot << cellules.join('\t') + "\tLibelle\n626" + QString(40, '\t') + "Tel\n"
                << QList<int>{0, 0, 0, 1} << avec({});
            QTest::addRow("%s libellé en 41e colonne ligne", sorte)
                << srv << coller << ligne << cellules.join('\t') + "\tLibelle\n626" + QString(40, '\t') + "Tel\n"
                << QList<int>{1, 0, 0, 0} << avec({"6260000000|<NULL>"});
            // Both lines give 6260000000. The second must be seen as a change of the account just
            // added, in mode lot too, where nothing may have been written yet; a second insert
            // would repeat the account.
            QTest::addRow("%s compte nouveau deux fois lot", sorte)
                << srv << coller << lot << "Compte\tLibelle\n626\tTelecom\n626000\tTelephone\n" << QList<int>{1, 1, 0, 0}
                << avec({"6260000000|TELEPHONE"});
            QTest::addRow("%s compte nouveau deux fois ligne", sorte)
                << srv << coller << ligne << "Compte\tLibelle\n626\tTelecom\n626000\tTelephone\n" << QList<int>{1, 1, 0, 0}
                << avec({"6260000000|TELEPHONE"});
            // Each line counts, so one account gives two changes, and the last label is the one
            // kept.
            QTest::addRow("%s compte connu deux fois lot", sorte)
                << srv << coller << lot << "Compte\tLibelle\n607\tAchats A\n607\tAchats B\n" << QList<int>{0, 2, 0, 0}
                << avec({}, {{"6070000000", "ACHATS B"}});
            // Sixty characters are pasted and fifty stored: the final z is there to show that the
            // end is what is lost.
            QTest::addRow("%s libellé de 60", sorte)
                << srv << coller << lot << "Compte\tLibelle\n626\t" + QString(59, 'a') + "z\n" << QList<int>{1, 0, 0, 0}
                << avec({"6260000000|" + QString(50, 'A')});
            // Here 21 characters are too many even though the 11th to the 20th are zeros. In
            // comptes_trop_longs an account of 607 and zeros alone is shortened instead and
            // accepted.
            QTest::addRow("%s 20 et 21 caractères", sorte)
                << srv << coller << lot << "Compte\tLibelle\n60700000000000000001\tVingt\n607000000000000000001\tVingt et un\n"
                << QList<int>{1, 0, 1, 0} << avec({"60700000000000000001|VINGT"});
            QTest::addRow("%s 30 caractères ligne", sorte)
                << srv << coller << ligne << "Compte\tLibelle\n" + QString(30, '6') + "\tTrente\n" << QList<int>{0, 0, 1, 0}
                << avec({});
            // In mode lot a blank line in the middle is counted as an account without a label,
            // hence the final 1; the lines after it are still read.
            QTest::addRow("%s ligne vide", sorte)
                << srv << coller << lot << "Compte\tLibelle\n626\tTel\n\n627\tBanque\n" << QList<int>{2, 0, 0, 1}
                << avec({"6260000000|TEL", "6270000000|BANQUE"});
            // A label needs at least one letter in mode lot. 2024 is refused like an empty one, so
            // 626 is not added and 607 keeps its label.
            QTest::addRow("%s libellé sans lettres lot", sorte)
                << srv << coller << lot << "Compte\tLibelle\n626\t2024\n607\t\n" << QList<int>{0, 0, 0, 2} << avec({});
            // In mode ligne an empty or letterless label is the account's
            // label, for a known account too.
            QTest::addRow("%s libellé sans lettres ligne", sorte)
                << srv << coller << ligne << "Compte\tLibelle\n626\t2024\n607\t\n627\t\n401\t - \n"
                << QList<int>{2, 2, 0, 0}
                << avec({"6260000000|2024", "6270000000|"}, {{"6070000000", ""}, {"4010000000", "-"}});
            QTest::addRow("%s coala libellé vide ligne", sorte)
                << srv << coala << ligne << "607\t\t\r\nCDUPONT\tx\t  \r\n512\t\tBanque\r\n" << QList<int>{0, 2, 0, 0}
                << avec({}, {{"6070000000", ""}, {"CDUPONT000", ""}});
            // X123 and the line without an account are passed over and appear in none of the
            // counts. Blanks around the account and the label are removed.
            QTest::addRow("%s compte hors règles", sorte)
                << srv << coller << lot << "Compte\tLibelle\nX123\tDivers\n 626\tBlancs autour \n\tSans compte\n"
                << QList<int>{1, 0, 0, 0} << avec({"6260000000|BLANCS AUTOUR"});
            // Quotes and a semicolon have to reach the chart unchanged, which a value pasted into
            // the text of an SQL command would not survive.
            QTest::addRow("%s guillemets", sorte)
                << srv << coala << lot << "6250\t\tL'OREAL \"PARIS\" ; 'x'\n" << QList<int>{1, 0, 0, 0}
                << avec({"6250000000|L'OREAL \"PARIS\" ; 'X'"});
            QTest::addRow("%s minuscules", sorte)
                << srv << coller << ligne << "compte\tlibelle\ncmartin\tmartin\n" << QList<int>{1, 0, 0, 0}
                << avec({"CMARTIN000|MARTIN"});
        });
    }
    void collages()
    {
        QFETCH(bool, sur_serveur);
        QFETCH(int, format);
        QFETCH(int, mode);
        QFETCH(QString, texte);
        QFETCH(QList<int>, comptes);
        QFETCH(QStringList, attendu);
        OUVRE(d, sur_serveur);
        // The text goes through the clipboard, as the commands read it.
        QGuiApplication::clipboard()->setText(texte);
        // mode_collage::lot and mode_collage::ligne are compared with the same kind of
        // expectation; where they differ, the rows above say so.
        const bilan_import_plan b = importe_collage_plan(QString(), format_collage(format), mode_collage(mode),
                                                         QGuiApplication::clipboard()->text());
        QVERIFY2(b.reussi(), qPrintable(b.erreur));
        // The extra parentheses are needed: the preprocessor would take the commas between the
        // braces for further arguments of QCOMPARE.
        QCOMPARE((QList<int>{b.nouveaux, b.modifies, b.trop_longs, b.sans_libelle}), comptes);
        QCOMPARE(plan(*d), attendu);
        QCOMPARE(autres_colonnes(*d), autres_initiales);
    }

    // Control characters in what a paste reads: an account holding one is
    // not imported and counted apart, in a label each becomes a blank.
    void collage_caracteres_de_controle_data() { annulation_data(); }
    // The rows are borrowed from annulation_data, which has the two columns needed here, the kind
    // of dossier and the mode. A change to its columns affects this test too.
    void collage_caracteres_de_controle()
    {
        QFETCH(bool, sur_serveur);
        QFETCH(int, mode);
        OUVRE(d, sur_serveur);
        // Six accounts hold a control or format character and are refused; 629 and 634 have such
        // characters in the label alone and are added. In the label of 629 the escape and the C1
        // character become blanks, "[0m" stays as ordinary text in capitals, and the blank left by
        // the final delete is trimmed.
        const QString texte = QString::fromUtf8("Compte\tLibelle\n"
                                                "6\x1b""26\tEchap\n"
                                                "62\x7f""7\tSuppr\n"
                                                "628\xc2\x85\tC1\n"
                                                "629\tAchats\x1b[0m\xc2\x9b""divers\x7f\n")
                              // Format characters and the separators of lines and paragraphs.
                              + QStringLiteral("63") + QChar(0x200B) + QStringLiteral("1\tBlanc nul\n63") + QChar(0x2028)
                              + QStringLiteral("2\tLigne\n63") + QChar(0x00AD) + QStringLiteral("3\tTrait\n")
                              + QStringLiteral("634\tFin") + QChar(0x2029) + QStringLiteral("de") + QChar(0x200E)
                              + QStringLiteral("ligne\n");
        QGuiApplication::clipboard()->setText(texte);
        const bilan_import_plan b = importe_collage_plan(QString(), format_collage::coller, mode_collage(mode),
                                                         QGuiApplication::clipboard()->text());
        QVERIFY2(b.reussi(), qPrintable(b.erreur));
        QCOMPARE(b.controles, 6);
        QCOMPARE(b.nouveaux, 2);
        QStringList attendu = plan_initial;
        attendu << "6290000000|ACHATS [0M DIVERS" << "6340000000|FIN DE LIGNE";
        attendu.sort();
        QCOMPARE(plan(*d), attendu);
        QVERIFY2(message_bilan_collage(format_collage::coller, mode_collage(mode), b)
                     .endsWith("\r6 cpte(s) non importé(s) (caractère de contrôle dans le compte)"),
                 qPrintable(message_bilan_collage(format_collage::coller, mode_collage(mode), b)));
    }

    // A paste that is not text, or of which no line carries an account, is
    // refused with its message and changes nothing.
    void collage_incompris_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("erreur");
        const QString rien = "Importation impossible.\rAucun compte reconnu dans le presse papier.";
        const int coller = int(format_collage::coller), coala = int(format_collage::coala);
        const int lot = int(mode_collage::lot), ligne = int(mode_collage::ligne);
        deux_sortes([&](const char* sorte, bool srv) {
            // The same headings are accepted by mode lot in collages: Code and Nom are known
            // there, while mode ligne looks for the words of account and label.
            QTest::addRow("%s code et nom en ligne", sorte)
                << srv << coller << ligne << "Nom\tCode\nTelephone\t626\n" << rien;
            // There is a label column but no heading for the account, so the numbers in the second
            // column are not guessed to be accounts.
            QTest::addRow("%s libellé sans compte", sorte)
                << srv << coller << lot << "Libellé\tAutre\nAchats\t607\n\t626\n" << rien;
            QTest::addRow("%s coala sans compte", sorte) << srv << coala << lot << "Total\t\tAchats\n\n" << rien;
            // QChar(0) is joined separately, as a NUL inside a literal would be hard to see and
            // could end the text.
            QTest::addRow("%s caractère nul", sorte)
                << srv << coala << ligne << QStringLiteral("607\t\tAchats\n628") + QChar(0) + QStringLiteral("\t\tNul\n")
                << "Importation impossible.\rLe presse papier ne contient pas de texte.";
        });
    }
    void collage_incompris()
    {
        QFETCH(bool, sur_serveur);
        QFETCH(int, format);
        QFETCH(int, mode);
        QFETCH(QString, texte);
        QFETCH(QString, erreur);
        OUVRE(d, sur_serveur);
        // The text is passed directly and not through the clipboard, so the NUL character reaches
        // the import whatever the platform does with it.
        const bilan_import_plan b = importe_collage_plan(QString(), format_collage(format), mode_collage(mode), texte);
        QCOMPARE(b.erreur, erreur);
        QCOMPARE(b.nouveaux + b.modifies, 0);
        QCOMPARE(plan(*d), plan_initial);
    }

    // A label cut to 50 characters differs from the pasted one: the next
    // paste of the same text counts it again.
    void libelle_long_compte_a_nouveau()
    {
        // The comparison is made with the label before it is cut: 60 letters against the 50 stored
        // differ at each paste, so the second one counts a change although the chart stays the
        // same. With 50 letters the two are equal and nothing is counted.
        OUVRE(d, false);
        const QString t = "Compte\tLibelle\n626\t" + QString(60, 'a') + "\n";
        QCOMPARE(importe_collage_plan(QString(), format_collage::coller, mode_collage::lot, t).nouveaux, 1);
        const bilan_import_plan b = importe_collage_plan(QString(), format_collage::coller, mode_collage::lot, t);
        QCOMPARE(b.nouveaux, 0);
        QCOMPARE(b.modifies, 1);
        const bilan_import_plan b2 = importe_collage_plan(QString(), format_collage::coller, mode_collage::lot,
                                                          "Compte\tLibelle\n626\t" + QString(50, 'a') + "\n");
        QCOMPARE(b2.modifies, 0);
    }

    void messages_du_collage()
    {
        // The counts are set by hand, so the texts are checked without a dossier. Lines for
        // accounts not imported appear when their count isn't zero, separated by \r.
        bilan_import_plan b;
        b.nouveaux = 3;
        b.modifies = 1;
        QCOMPARE(message_bilan_collage(format_collage::coller, mode_collage::lot, b),
                 QStringLiteral("Importation plan comptable depuis le presse papier\r3 cpte(s) importé(s) \r1 cpte(s) modifié(s)"));
        b.trop_longs = 2;
        b.sans_libelle = 4;
        QCOMPARE(message_bilan_collage(format_collage::coller, mode_collage::lot, b),
                 QStringLiteral("Importation plan comptable depuis le presse papier\r3 cpte(s) importé(s) \r1 cpte(s) modifié(s)"
                                "\r2 cpte(s) non importé(s) (longueur cpte >20 charactères)"
                                "\r4 cpte(s) non importé(s), pas de libellé"));
        // sans_libelle is still 4 here: the line about labels belongs to the coller layout in mode
        // lot, and the other combinations leave it out whatever the count.
        for (auto [f, m] : {std::pair{format_collage::coala, mode_collage::lot},
                            std::pair{format_collage::coller, mode_collage::ligne}})
            QVERIFY(!message_bilan_collage(f, m, b).contains("pas de libellé"));
        // An empty text is refused at once; this test has opened no dossier.
        QVERIFY(importe_collage_plan(QString(), format_collage::coller, mode_collage::lot, QString()).erreur
                == QStringLiteral("Presse papier vide"));
    }

    // ---- The commands, driven as a user drives them -----------------------

    void commande_fichier_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        deux_sortes([](const char* sorte, bool srv) { QTest::addRow("%s", sorte) << srv; });
    }
    void commande_fichier()
    {
        QFETCH(bool, sur_serveur);
        OUVRE(d, sur_serveur);
        // The editor's table, with a row being edited.
        auto t = table_plan();
        QVERIFY(t->open());
        // An edit is left unsaved on purpose. The command must save it before the import, or the
        // user's typing would be lost when the table is read again; "Banque postale" is expected
        // in the chart further down.
        QVERIFY(t->locate("Compte", "5120000000"));
        QVERIFY(t->edit());
        t->fieldByName("Libelle").set("Banque postale");
        bool drapeau = false;
        auto drapeau_vu = std::make_shared<bool>(false);
        auto vu = std::make_shared<vu_dialogue>();
        Observateur o;
        // The answers are prepared before the command starts, since the command doesn't return
        // until its windows are closed. They are used in order: the file dialog, then the summary.
        auto r = repond({ouvre_fichier(fixtures + "balance_dia.txt", vu, &drapeau, drapeau_vu),
                         {"OK", "Importation plan comptable depuis balance_dia.txt\r2 cpte(s) importé(s) \r2 cpte(s) modifié(s)"}});
        const bilan_import_plan b = importe_plan_depuis_fichier(nullptr, format_fichier_plan::dia, {QString(), t.get(), &drapeau});
        // The last answer may finish just after the command returns, so the test waits for it, and
        // the report of the steps explains a failure.
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QVERIFY2(b.reussi(), qPrintable(b.erreur));
        QCOMPARE(vu->titre, QStringLiteral("Import balance DIA "));
        QCOMPARE(vu->nom, QStringLiteral("OpenDialog1"));
        QVERIFY(vu->filtres.first().startsWith("Fichier TEXTE"));
        // The flag was up while the file dialog was open and is down again now. An editor would
        // otherwise keep behaving as during an import.
        QVERIFY(*drapeau_vu);
        QVERIFY(!drapeau);

        QStringList attendu = plan_apres_dia;
        // Index 1 is the account 5120000000 in the list.
        attendu.replace(1, "5120000000|Banque postale");
        QCOMPARE(plan(*d), attendu);
        // The editor's table shows what was imported and follows its grid again.
        QCOMPARE(t->state(), DatasetState::Browse);
        QVERIFY(!t->controlsDisabled());
        QCOMPARE(t->recordCount(), attendu.size());

        // The observer has to be created before the command, as it records the progress window
        // while it exists.
        QVERIFY(!o.vues.isEmpty());
        const Vue& v = o.vues.last();
        QCOMPARE(v.titre, QStringLiteral("Import plan comptable DIA"));
        QCOMPARE(v.ligne1, QStringLiteral("Fichier :balance_dia.txt"));
        // A file import shows no cancel button and blocks the whole application; the paste in
        // annulation shows one and blocks its parent window.
        QVERIFY(!v.annule_visible);
        QCOMPARE(v.modalite, Qt::ApplicationModal);
        QCOMPARE(v.minimum, 1);
        // The fixture has nine lines, and the bar runs from 1 to that number.
        QCOMPARE(v.maximum, 9);
        QVERIFY(v.ligne3.endsWith(" sur 9"));
        // The global pointer to the progress window is null again, so the next run starts from a
        // clean state.
        QCOMPARE(Formprogresswexo, nullptr);
    }

    void commande_fichier_annulee_ou_vide()
    {
        OUVRE(d, false);
        bool drapeau = false;
        {
            // Collects the message boxes that come up; an abandoned command must show none. The
            // block ends its life, and that of the answers, before the second command needs its
            // own.
            Repondeur messages;
            auto r = repond({ferme_dialogue()});
            const bilan_import_plan b = importe_plan_depuis_fichier(nullptr, format_fichier_plan::quadratus, {QString(), nullptr, &drapeau});
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY(b.abandon);
            QVERIFY(!drapeau);
            QVERIFY(messages.textes.isEmpty());
        }
        QTemporaryDir tmp;
        QVERIFY(ecrit(tmp.filePath("vide.txt"), QByteArray()));
        // An empty file is reported in a box and in the result alike, with the same text.
        auto r = repond({ouvre_fichier(tmp.filePath("vide.txt")), {"OK", "Fichier vide"}});
        const bilan_import_plan b = importe_plan_depuis_fichier(nullptr, format_fichier_plan::eic, {QString(), nullptr, &drapeau});
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QCOMPARE(b.erreur, QStringLiteral("Fichier vide"));
        QVERIFY(!drapeau);
        QCOMPARE(plan(*d), plan_initial);
    }

    // The command on a file that is not text, and on a UTF-16 file without
    // its mark: the first is refused in an error box and nothing of it is
    // stored; the second is read and summed up as any file.
    void commande_fichier_binaire_ou_utf16_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        deux_sortes([](const char* sorte, bool srv) { QTest::addRow("%s", sorte) << srv; });
    }
    void commande_fichier_binaire_ou_utf16()
    {
        QFETCH(bool, sur_serveur);
        OUVRE(d, sur_serveur);
        QTemporaryDir tmp;
        // Smaller than the data of the direct tests, as the point is what the user sees: one error
        // box, no summary, and the progress window gone.
        QByteArray hasard(16 * 1024, Qt::Uninitialized);
        QRandomGenerator alea(7);
        for (char& c : hasard)
            c = char(alea.bounded(256));
        QVERIFY(ecrit(tmp.filePath("image.pnc"), hasard));
        {
            auto r = repond({ouvre_fichier(tmp.filePath("image.pnc")),
                             {"OK", "Importation impossible.\rLe fichier image.pnc n'est pas un fichier texte."}});
            // The empty braces stand for a call with no table to refresh and no flag to raise; the
            // command must work without them.
            const bilan_import_plan b = importe_plan_depuis_fichier(nullptr, format_fichier_plan::pnc, {});
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
            QVERIFY(!b.reussi());
            QCOMPARE(plan(*d), plan_initial);
            QCOMPARE(Formprogresswexo, nullptr);
        }
        // Random bytes without any NUL, as a DIA and as a PNC file: the
        // error box only, no summary.
        for (const format_fichier_plan format : {format_fichier_plan::dia, format_fichier_plan::pnc}) {
            // The generator is not started again, so each layout is tried with other bytes.
            for (char& c : hasard)
                c = char(1 + alea.bounded(255));
            QVERIFY(ecrit(tmp.filePath("bruit.txt"), hasard));
            // The text names the beginning of the message alone, because the reason that follows
            // depends on the bytes; the file name is checked in the result below.
            auto r = repond({ouvre_fichier(tmp.filePath("bruit.txt")), {"OK", "Importation impossible.\r"}});
            const bilan_import_plan b = importe_plan_depuis_fichier(nullptr, format, {});
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
            QVERIFY(!b.reussi());
            QVERIFY2(b.erreur.contains("bruit.txt"), qPrintable(b.erreur));
            QCOMPARE(plan(*d), plan_initial);
            QCOMPARE(Formprogresswexo, nullptr);
        }
        const QString texte = depuis_cp1252(lit(fixtures + "balance_dia.txt"));
        // Low byte first and no mark, the bytes used for the direct import; the outcome must be
        // that of the Windows-1252 file, up to the summary.
        QByteArray utf16;
        for (const QChar c : texte) {
            utf16.append(char(c.unicode() & 0xFF));
            utf16.append(char(c.unicode() >> 8));
        }
        QVERIFY(ecrit(tmp.filePath("balance16.txt"), utf16));
        auto r = repond({ouvre_fichier(tmp.filePath("balance16.txt")),
                         {"OK", "Importation plan comptable depuis balance16.txt\r2 cpte(s) importé(s) \r2 cpte(s) modifié(s)"}});
        const bilan_import_plan b = importe_plan_depuis_fichier(nullptr, format_fichier_plan::dia, {});
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QVERIFY2(b.reussi(), qPrintable(b.erreur));
        QCOMPARE(plan(*d), plan_apres_dia);
    }

    void commande_fichier_refusee_par_la_base()
    {
        OUVRE(d, false);
        // The same refusal as in refus_de_la_base, now to see what the command leaves behind it.
        QVERIFY(d->execute("create trigger refus before insert on Plan_comptable2014 when new.Compte = 'FMARTIN000' "
                           "begin select raise(abort, 'compte refuse ici'); end")
                    .isEmpty());
        auto t = table_plan();
        QVERIFY(t->open());
        auto r = repond({ouvre_fichier(fixtures + "balance_dia.txt"), {"OK", "compte refuse ici"}});
        const bilan_import_plan b = importe_plan_depuis_fichier(nullptr, format_fichier_plan::dia, {QString(), t.get(), nullptr});
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QVERIFY(!b.erreur.isEmpty());
        QCOMPARE(plan(*d), plan_initial);
        // On the error path too the table must follow its controls again and the wait cursor must
        // be taken off; otherwise the editor would stay frozen in appearance after the box is
        // closed.
        QVERIFY(!t->controlsDisabled());
        QCOMPARE(QApplication::overrideCursor(), nullptr);
    }

    void autres_formats_data()
    {
        // choix is the position of the item in the dialog, 0 or 1. An empty file name marks the
        // row where the user answers no, after which no file dialog may open.
        QTest::addColumn<int>("choix");
        QTest::addColumn<QString>("reponse");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("fichier");
        QTest::addColumn<QString>("resume");
        QTest::newRow("pnc") << 0 << "Oui"
                             << "Confirmer l'import du plan comptable depuis le format pnc sage\r\rFormat fixe sans délimiteur "
                                "\r\rType de cpte\rcompte sur 13 car \rLibelle\rCollectif"
                             << "plan_sage.pnc"
                             << "Importation plan comptable depuis plan_sage.pnc\r3 cpte(s) importé(s) \r2 cpte(s) modifié(s)";
        QTest::newRow("inforce") << 1 << "Oui" << "Confirmer l'import du plan comptable depuis une balance INFORCE"
                                 << "balance_inforce.inf"
                                 << "Importation plan comptable depuis balance_inforce.inf\r3 cpte(s) importé(s) \r2 cpte(s) modifié(s)";
        QTest::newRow("inforce refusé") << 1 << "Non" << "Confirmer l'import du plan comptable depuis une balance INFORCE"
                                        << "" << "";
    }
    void autres_formats()
    {
        QFETCH(int, choix);
        QFETCH(QString, reponse);
        QFETCH(QString, question);
        QFETCH(QString, fichier);
        QFETCH(QString, resume);
        OUVRE(d, false);
        // Starts at -2, which would remain if the dialog step never ran; a wrong window title sets
        // -3. The expected 0 therefore proves both that the step ran and which item was chosen at
        // the opening.
        auto choisi = std::make_shared<int>(-2);
        auto vu = std::make_shared<vu_dialogue>();
        QList<Etape> etapes{
            Etape(QString(), QString(), [choix, choisi](QWidget* w) {
                auto* c = qobject_cast<TOKchoiximport_plan*>(w);
                if (!c) {
                    // Another window than the one expected is closed, so that the command can end
                    // and the test report it.
                    qobject_cast<QDialog*>(w)->reject();
                    return;
                }
                *choisi = c->cxtype->itemIndex();
                if (c->windowTitle() != QStringLiteral("Import plan comptable"))
                    *choisi = -3;
                // The item is clicked even when it is chosen already, so both rows take the same
                // path.
                clique_radio(c->cxtype->items().at(choix));
                clique_plus_tard(c->cxButton2);
            }),
            {reponse, question}};
        // The two further steps are added when a file is to be opened. After "Non" a window that
        // still came up would have no answer prepared.
        if (!fichier.isEmpty())
            etapes << ouvre_fichier(fixtures + fichier, vu) << Etape("OK", resume);
        auto r = repond(etapes);
        const bilan_import_plan b = importe_plan_autres_formats(nullptr, {});
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QCOMPARE(*choisi, 0);  // the PNC item is chosen when the dialog opens
        // The refused row ends here: the checks below need a dialog that was seen.
        if (fichier.isEmpty()) {
            QVERIFY(b.abandon);
            QCOMPARE(plan(*d), plan_initial);
            return;
        }
        QVERIFY2(b.reussi(), qPrintable(b.erreur));
        // Each format has its own dialog, with a title and an object name that follow the item
        // chosen.
        QCOMPARE(vu->titre, choix == 0 ? QStringLiteral("Import fichier PNC ") : QStringLiteral("Import balance INFORCE "));
        QCOMPARE(vu->nom, choix == 0 ? QStringLiteral("OpenDialogpnc") : QStringLiteral("OpenDialogINFORCE"));
        QCOMPARE(plan(*d).size(), plan_initial.size() + 3);
    }

    void choix_annule()
    {
        OUVRE(d, false);
        // This dialog is built to read its texts and isn't shown. The command below opens one of
        // its own, which is closed without a choice.
        TOKchoiximport_plan c;
        QCOMPARE(c.cxtype->items().size(), 2);
        QCOMPARE(c.cxtype->items().at(0)->text(), QStringLiteral("Import fichier PNC SAGE*"));
        QCOMPARE(c.cxtype->items().at(1)->text(), QStringLiteral("Import depuis balance INFORCE*"));
        QCOMPARE(c.Label1->text(), QStringLiteral("* Marque déposée"));
        auto r = repond({ferme_dialogue()});
        QVERIFY(importe_plan_autres_formats(nullptr, {}).abandon);
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QCOMPARE(plan(*d), plan_initial);
    }

    void commande_collage_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        QTest::addColumn<int>("format");
        QTest::addColumn<int>("mode");
        QTest::addColumn<QString>("question");
        QTest::addColumn<QString>("texte");
        QTest::addColumn<QString>("resume");
        // The question tells the user which headings are looked for; the other layout has none and
        // gives the order of the columns instead.
        const QString q_coller = "Confirmer l'import du plan comptable depuis le presse papier\r\rParamêtres entete colonnes\r"
                                 "1er col mot clé : COMPTE\r2eme col mot clé : LIBELLE ou INTITULE";
        const QString q_coala = "Confirmer l'import du plan comptable COALA depuis le presse papier\r\rParamêtres colonnes (pas "
                                "d'entète)\r1er col COMPTE\r2 eme col vide \r3eme  LIBELLE ";
        deux_sortes([&](const char* sorte, bool srv) {
            // One line for each count: 626 is new, 607 changes, the blank line has no label, and
            // 25 letters A are too long for an account.
            QTest::addRow("%s coller lot", sorte)
                << srv << int(format_collage::coller) << int(mode_collage::lot) << q_coller
                << "Compte\tLibelle\n626\tTel\n607\tAchats\n\n" + QString(25, 'A') + "\tTrop long\n"
                << "Importation plan comptable depuis le presse papier\r1 cpte(s) importé(s) \r1 cpte(s) modifié(s)\r1 "
                   "cpte(s) non importé(s) (longueur cpte >20 charactères)\r1 cpte(s) non importé(s), pas de libellé";
            // The blank line is there again, but this mode and layout say nothing about it in the
            // summary.
            QTest::addRow("%s coala ligne", sorte)
                << srv << int(format_collage::coala) << int(mode_collage::ligne) << q_coala << "626\t\tTel\n607\t\tAchats\n\n"
                << "Importation plan comptable depuis le presse papier\r1 cpte(s) importé(s) \r1 cpte(s) modifié(s)";
        });
    }
    void commande_collage()
    {
        QFETCH(bool, sur_serveur);
        QFETCH(int, format);
        QFETCH(int, mode);
        QFETCH(QString, question);
        QFETCH(QString, texte);
        QFETCH(QString, resume);
        OUVRE(d, sur_serveur);
        auto t = table_plan();
        QVERIFY(t->open());
        bool drapeau = false;
        QGuiApplication::clipboard()->setText(texte);
        // A paste has no file dialog: the question comes first, then the summary.
        auto r = repond({{"Oui", question}, {"OK", resume}});
        const bilan_import_plan b =
            importe_plan_depuis_presse_papier(nullptr, format_collage(format), mode_collage(mode), {QString(), t.get(), &drapeau});
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QVERIFY2(b.reussi(), qPrintable(b.erreur));
        QVERIFY(!drapeau);
        QStringList attendu = plan_initial;
        // Index 2 is the account 6070000000 in plan_initial.
        attendu.replace(2, "6070000000|ACHATS");
        attendu << "6260000000|TEL";
        attendu.sort();
        QCOMPARE(plan(*d), attendu);
        // The table was open before the import, so the new account can be in its count only if the
        // rows were read again.
        QCOMPARE(t->recordCount(), attendu.size());
        QVERIFY(!t->controlsDisabled());
    }

    void commande_collage_refusee_ou_vide()
    {
        OUVRE(d, false);
        bool drapeau = false;
        QGuiApplication::clipboard()->setText("Compte\tLibelle\n626\tTel\n");
        {
            Repondeur messages;
            // The clipboard holds valid text, so it is the answer "Non" alone that keeps the chart
            // unchanged.
            auto r = repond({{"Non", "Confirmer l'import du plan comptable depuis le presse papier"}});
            const bilan_import_plan b = importe_plan_depuis_presse_papier(nullptr, format_collage::coller, mode_collage::lot,
                                                                          {QString(), nullptr, &drapeau});
            QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
            QVERIFY2(r->ok(), qPrintable(r->bilan()));
            QVERIFY(b.abandon);
            QVERIFY(!drapeau);
        }
        QGuiApplication::clipboard()->clear();
        // The question is asked before the clipboard is looked at: the user confirms first and
        // then learns that it is empty.
        auto r = repond({{"Oui"}, {"OK", "Presse papier vide"}});
        const bilan_import_plan b = importe_plan_depuis_presse_papier(nullptr, format_collage::coala, mode_collage::ligne,
                                                                      {QString(), nullptr, &drapeau});
        QTRY_VERIFY2(r->finies(), qPrintable(r->bilan()));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QCOMPARE(b.erreur, QStringLiteral("Presse papier vide"));
        QVERIFY(!drapeau);
        QCOMPARE(plan(*d), plan_initial);
    }

    // The cancel button of the progress window, pressed over the editor
    // that runs the command: a batch paste writes nothing, a row paste keeps
    // the lines done.
    void annulation_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        QTest::addColumn<int>("mode");
        deux_sortes([](const char* sorte, bool srv) {
            QTest::addRow("%s lot", sorte) << srv << int(mode_collage::lot);
            QTest::addRow("%s ligne", sorte) << srv << int(mode_collage::ligne);
        });
    }
    void annulation()
    {
        QFETCH(bool, sur_serveur);
        QFETCH(int, mode);
        OUVRE(d, sur_serveur);
        // The first line changes a known account and the 600 others add one each, 7000010000 for
        // the first. With the heading that makes 602 lines, the total shown by the progress
        // window.
        QString texte = "Compte\tLibelle\n607\tAutre libelle\n";
        for (int i = 1; i <= 600; ++i)
            texte += QStringLiteral("7%1\tProduit %1\n").arg(i, 5, 10, QLatin1Char('0'));
        QGuiApplication::clipboard()->setText(texte);

        // The command is run from inside the modal loop of this dialog, as from an editor. The
        // progress window must be a child of it to receive the click on its button, since the
        // modal dialog blocks other windows.
        QDialog editeur;
        bool drapeau = false;
        bilan_import_plan b;
        // Held outside the lambda so that what was seen can be examined after the editor has
        // closed, and created inside it, once the editor is open.
        std::unique_ptr<Observateur> o;
        std::unique_ptr<Repondeur> messages;
        std::unique_ptr<Reponses> r;
        execute_modal(editeur, [&] {
            r = repond({{"Oui"}});
            o = std::make_unique<Observateur>(100);
            messages = std::make_unique<Repondeur>();
            b = importe_plan_depuis_presse_papier(&editeur, format_collage::coller, mode_collage(mode),
                                                  {QString(), nullptr, &drapeau});
            // Closes the editor once the command has returned; without it the modal loop would go
            // on.
            editeur.accept();
        });
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QVERIFY(o->annule_presse);
        // A cancelled run is marked as such and is not an error: its error text is empty.
        QVERIFY(b.annule);
        QVERIFY(!drapeau);  // the chart's row rules apply again
        QVERIFY2(b.erreur.isEmpty(), qPrintable(b.erreur));
        QCOMPARE(o->vues.first().titre, QStringLiteral("Import plan comptable"));
        QCOMPARE(o->vues.first().parent, static_cast<QWidget*>(&editeur));
        QVERIFY(o->vues.first().annule_visible);
        QCOMPARE(o->vues.first().modalite, Qt::WindowModal);
        // A batch is written as a whole or not at all, so cancelling leaves the starting chart.
        if (mode_collage(mode) == mode_collage::lot) {
            QCOMPARE(plan(*d), plan_initial);
            QVERIFY(messages->textes.isEmpty());
            // What the window showed on its lines, every eleventh line.
            const Vue& v = o->vues.last();
            QVERIFY2(v.ligne2.contains(" compte(s) traités sur 602"), qPrintable(v.ligne2));
            QVERIFY2(v.ligne3.endsWith(" nouveau compte(s) "), qPrintable(v.ligne3));
        } else {
            // The lower bound is 99 because the first account handled, 607, is a change and not an
            // addition. The upper bound shows that the run did stop before the end; the exact
            // number depends on when the click is handled.
            QVERIFY(b.nouveaux >= 99 && b.nouveaux < 600);
            QCOMPARE(nombre_comptes(*d), plan_initial.size() + b.nouveaux);
            QVERIFY(plan(*d).contains("6070000000|AUTRE LIBELLE"));
            // The run stops at the button: no summary follows.
            QVERIFY2(messages->textes.isEmpty(), qPrintable(messages->textes.join(" | ")));
        }
        QCOMPARE(Formprogresswexo, nullptr);
    }

    void consultation()
    {
        OUVRE(d, false);
        // No answers are prepared in this test: a window opened by one of the three commands would
        // have nobody to close it.
        mode_consultation = true;
        QGuiApplication::clipboard()->setText("Compte\tLibelle\n626\tTel\n");
        const bool refuse_collage =
            importe_plan_depuis_presse_papier(nullptr, format_collage::coller, mode_collage::lot, {}).abandon;
        const bool refuse_fichier = importe_plan_depuis_fichier(nullptr, format_fichier_plan::dia, {}).abandon;
        const bool refuse_autres = importe_plan_autres_formats(nullptr, {}).abandon;
        // The mode is a global and is put back before the check, since QVERIFY leaves the function
        // on failure and the later tests would then run in consultation.
        mode_consultation = false;
        QVERIFY(refuse_collage && refuse_fichier && refuse_autres);
        QCOMPARE(plan(*d), plan_initial);

        // An unattended run: no dialog waits, nothing is imported.
        mode_tache_de_fond = true;
        // The && stops at the first command that isn't abandoned, so the others are not started in
        // that case.
        const bool sans_personne = importe_plan_depuis_presse_papier(nullptr, format_collage::coller, mode_collage::lot, {}).abandon
                                   && importe_plan_depuis_fichier(nullptr, format_fichier_plan::dia, {}).abandon
                                   && importe_plan_autres_formats(nullptr, {}).abandon;
        mode_tache_de_fond = false;
        QVERIFY(sans_personne);
        QCOMPARE(plan(*d), plan_initial);
        // No modal window is left waiting behind the commands.
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }
};

// The dialogs need a full QApplication, which this macro creates before it runs the tests.
QTEST_MAIN(TstImportsPlan)
#include "tst_imports_plan.moc"

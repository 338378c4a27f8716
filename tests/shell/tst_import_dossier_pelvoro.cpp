// The chart import from the other accounting program's record file
// "…1FI.D8T", run from the main window on record files written here from
// the record layout, on both dossier kinds.
#include "UOKmessage.h"
#include "UOKparametres.h"
#include "Udatamodule1.h"
#include "Umain.h"
#include "Utools.h"
#include "cp1252.h"
#include "dossier_pages.h"
#include "fenetres_dossier.h"
#include "fichiers_enregistrements.h"
#include "formprogress.h"
#include "mariadb_test.h"
#include "programme_essai.h"
#include "programme_test.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QPushButton>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

namespace {

// One server object shared by the whole run: initTestCase connects it, cleanupTestCase disconnects
// it, and ouvre asks it for a new base when a row has sur_serveur set. The tests call
// BESOIN_MARIADB before such a row opens anything; the file rows never go through that check.
serveur_mariadb serveur(QStringLiteral("tst_import_pelvoro"));

// One data record as the layout gives it.
struct enreg
{
    // The first letter is the kind the import filters on. C and F accounts keep it in the chart,
    // while N401000000 is expected there as 4010000000: letter dropped, one zero added to come
    // back to ten characters.
    QString compte;
    QString libelle;
    // Written as four consecutive 6-byte reals from offset 1030. A negative amount counts as a
    // movement too: CEXISTANT0 has only -3 in the last slot and is still imported.
    double mouvements[4] = {0, 0, 0, 0};
    // With 'O' the record is left out of a type T import but not of a type F one, as the
    // F000EXCLU0 rows show.
    char drapeau = 'N';
};

// Encodes a double as a 6-byte Pascal real: exponent in byte 0, a 39-bit mantissa low byte first
// in bytes 1 to 5, and the sign in the top bit of byte 5. 10 gives 84 00 00 00 00 20 and -3 gives
// 82 00 00 00 00 C0. Zero has no normalised form, so it is six zero bytes.
QByteArray reel48(double v)
{
    QByteArray o(6, '\0');
    if (v == 0)
        return o;
    int e = 0;
    // frexp returns m in [0.5, 1), so m * 2 - 1 drops the leading one, which the format does not
    // store. For 10, m is 0.625 and e is 4: the fraction is 0.25, the mantissa 2^37, hence 0x20 in
    // byte 5, and the exponent byte is 4 - 1 + 129 = 132.
    const double m = std::frexp(std::fabs(v), &e);
    const quint64 mantisse = quint64(std::llround((m * 2 - 1) * std::ldexp(1.0, 39)));
    o[0] = char(e - 1 + 129);
    for (int i = 1; i <= 5; ++i)
        o[i] = char((mantisse >> (8 * (i - 1))) & 0xff);
    // The 39-bit mantissa leaves bit 7 of the last byte free for the sign; for -3 the byte goes
    // from 0x40 to 0xC0.
    if (v < 0)
        o[5] = char(quint8(o[5]) | 0x80);
    return o;
}

// Builds one fixed 1078-byte record. Both texts are Windows-1252 with a length byte in front: the
// account at 2 with its text from 3, the label at 17 with its text from 18. The replace calls swap
// equal lengths, so the record never changes size and the later offsets stay valid. The label is
// not cut, so it must be at most 255 bytes for its length byte to hold it.
QByteArray enregistrement(const enreg& e)
{
    QByteArray r(1078, '\0');
    r[0] = 'P';
    r[1] = 'V';
    // Fourteen bytes is all the room between offset 3 and the label's length byte at 17.
    const QByteArray compte = vers_cp1252(e.compte).left(14);
    r[2] = char(compte.size());
    r.replace(3, compte.size(), compte);
    const QByteArray libelle = vers_cp1252(e.libelle);
    r[17] = char(libelle.size());
    r.replace(18, libelle.size(), libelle);
    for (int i = 0; i < 4; ++i)
        r.replace(1030 + 6 * i, 6, reel48(e.mouvements[i]));
    r[1054] = e.drapeau;
    return r;
}

// The header record, then the records; the header states `nombre_entete`
// records (-1: the true count) of `taille` bytes.
QByteArray fichier_plan(const QList<enreg>& enregs, int taille = 1078, int nombre_entete = -1)
{
    // The header takes a full record's room, so record i starts at 1078 * i and the first account
    // is record 1. `taille` changes only the size stated here; the records themselves stay 1078
    // bytes long, which is how a mismatch is produced.
    QByteArray entete(1078, '\0');
    for (int i = 0; i < 12; ++i)
        entete[i] = char(0x10 + i);
    // The stated count includes the header itself: the eleven records of `exemple` give 12.
    const qint32 n = nombre_entete < 0 ? qint32(enregs.size() + 1) : nombre_entete;
    for (int i = 0; i < 4; ++i) {
        // Both numbers are 32-bit, low byte first: the count at 12 to 15, the record size at 16 to
        // 19. 1078 is 0x436, so bytes 16 and 17 are 36 04.
        entete[12 + i] = char((quint32(n) >> (8 * i)) & 0xff);
        entete[16 + i] = char((quint32(taille) >> (8 * i)) & 0xff);
    }
    QByteArray f = entete;
    for (const enreg& e : enregs)
        f += enregistrement(e);
    return f;
}

// One record for each rule of the import. C00000ZERO has amounts too small to count as movement;
// the 11 and 9 character accounts are skipped for their length; CMEMELIB00 matches the stored ETE
// CAFE once accents and case are removed, so it is no change. C000DUPONT comes twice and the order
// matters: the first adds the account, the second changes its label, giving one import and one
// modification.
const QList<enreg> exemple = {
    {QStringLiteral("C000DUPONT"), QStringLiteral("Dupont Sarl"), {10, 0, 0, 0}},
    {QStringLiteral("F000MARTIN"), QStringLiteral("Martin Frères"), {0, 5.5, 0, 0}},
    {QStringLiteral("N401000000"), QStringLiteral("Fournisseurs divers"), {0, 0, 1, 0}},
    {QStringLiteral("S000000001"), QStringLiteral("Section"), {1, 0, 0, 0}},
    {QStringLiteral("C00000ZERO"), QStringLiteral("Sans mouvement"), {0.001, -0.001, 0, 0}},
    {QStringLiteral("C000LONGUE1"), QStringLiteral("Trop long"), {1, 0, 0, 0}},
    {QStringLiteral("C00COURT0"), QStringLiteral("Trop court"), {1, 0, 0, 0}},
    {QStringLiteral("CEXISTANT0"), QStringLiteral("Nouveau libellé"), {0, 0, 0, -3}},
    {QStringLiteral("CMEMELIB00"), QStringLiteral("été café"), {2, 0, 0, 0}},
    {QStringLiteral("C000DUPONT"), QStringLiteral("Dupont Autre"), {1, 0, 0, 0}},
    {QStringLiteral("F000EXCLU0"), QStringLiteral("Exclu"), {1, 0, 0, 0}, 'O'},
};

// Plays the user: keeps the messages, answers the file dialog with
// `fichier` (cancels it when empty), and cancels the progress window at its
// first refresh when asked.
struct utilisateur : QObject
{
    // Texts of the message boxes in the order shown; the tests compare the whole list, so an extra
    // box fails them as much as a missing one.
    QStringList messages;
    QString fichier;
    // Also the guard that makes the probe answer the file dialog once only, since the timer may
    // fire again before the dialog has closed.
    bool dialogue_vu = false;
    bool annule = false;
    // Takes the result of press_button, so the press is tried again at the next tick until it
    // succeeds. Tests check it to be sure the cancel really took place.
    bool annule_presse = false;
    QTimer sonde;

    utilisateur()
    {
        // The import blocks its caller while a modal window is open, but that window's own event
        // loop still delivers timer events, so this handler can answer from inside the call. The
        // progress window is looked up through its global pointer, separately from the active
        // modal widget, and is considered refreshed once label2 has text.
        connect(&sonde, &QTimer::timeout, this, [this] {
            if (TFormprogresswexo* f = Formprogresswexo; annule && !annule_presse && f && f->isVisible()
                                                          && !f->label2->text().isEmpty())
                annule_presse = press_button(f, QStringLiteral("annule"));
            QWidget* m = QApplication::activeModalWidget();
            if (!m || !m->isVisible())
                return;
            if (auto* b = qobject_cast<TOKmessage*>(m)) {
                messages << b->message();
                press_button(b, QStringLiteral("OK"));
            } else if (auto* d = qobject_cast<QFileDialog*>(m); d && !dialogue_vu) {
                dialogue_vu = true;
                if (fichier.isEmpty()) {
                    d->reject();
                } else {
                    d->selectFile(fichier);
                    // accept is a protected slot of QFileDialog, hence the call by name. It is
                    // queued so that the dialog closes after this handler has returned, not in the
                    // middle of it.
                    QMetaObject::invokeMethod(d, "accept", Qt::QueuedConnection);
                }
            }
        });
        // A zero interval fires whenever the event loop has nothing else waiting, so the user must
        // exist before the import starts and be stopped before another one takes over.
        sonde.start(0);
    }
};

// The closing message to the letter, with \r between its lines and a blank before the second \r.
// It is expected even when both counts are zero.
QString bilan(int importes, int modifies)
{
    return QStringLiteral("Importation plan comptable depuis Pelvoro2022\r") + QString::number(importes)
           + QStringLiteral(" cpte(s) importé(s) \r") + QString::number(modifies) + QStringLiteral(" cpte(s) modifié(s)");
}

} // namespace

// Each test opens a dossier with a known chart through ouvre, writes a record file with ecrit,
// runs importe with an `utilisateur` answering the windows, then compares the messages and the
// whole chart read back by plan. Comparing the whole chart also catches accounts that were touched
// and should not have been.
class TstImportPelvoro : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> tmp_;
    std::unique_ptr<TDataModule1> dm_;
    QString fichiers_;

    // Opens a dossier of the asked kind and leaves exactly three accounts in its chart. Returns an
    // empty string on success, otherwise the error text, which is what the OK checks receive. The
    // same connect call serves both kinds: base, host, port and login for the server, or a name
    // and a folder with port 0 for the file.
    QString ouvre(bool sur_serveur)
    {
        const QString lieu = tmp_->filePath(QStringLiteral("dossiers"));
        QDir().mkpath(lieu);
        mode_tache_de_fond = true;
        bool ok = false;
        if (sur_serveur) {
            const QString base = serveur.nouvelle_base(QStringLiteral("plan"));
            ok = dm_->dossier_base_connect(base, serveur.hote, serveur.port, serveur.utilisateur, serveur.mot_de_passe);
        } else {
            ok = dm_->dossier_base_connect(QStringLiteral("Plan"), lieu, 0, QString(), QString());
        }
        // Background mode covers the opening only; it must be off again before the import, whose
        // message boxes are part of what is tested. Errors collected while opening are dropped so
        // they do not mix with those of the run.
        mode_tache_de_fond = false;
        liste_erreurs.clear();
        if (!ok)
            return QStringLiteral("ouverture impossible");
        QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier));
        if (!q.exec(QStringLiteral("delete from Plan_comptable2014")))
            return q.lastError().text();
        // One account whose label the sample file changes, one whose label it repeats, and one it
        // never mentions and that must survive as it is.
        for (const auto& [c, l] : {std::pair{"CEXISTANT0", "ANCIEN"}, std::pair{"CMEMELIB00", "ETE CAFE"},
                                   std::pair{"6060000000", "ACHATS"}}) {
            q.prepare(QStringLiteral("insert into Plan_comptable2014 (Compte, Libelle) values (?, ?)"));
            q.addBindValue(QString::fromLatin1(c));
            q.addBindValue(QString::fromLatin1(l));
            if (!q.exec())
                return q.lastError().text();
        }
        return QString();
    }

    // Reads the chart as account to label, so two charts compare with one QCOMPARE whatever order
    // the rows come back in.
    QMap<QString, QString> plan()
    {
        QMap<QString, QString> m;
        QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier));
        q.exec(QStringLiteral("select Compte, Libelle from Plan_comptable2014"));
        while (q.next()) {
            // A text column can arrive as a byte array instead of a string; it is then decoded as
            // UTF-8, so both dossier kinds give comparable maps.
            auto texte = [](const QVariant& v) {
                return v.typeId() == QMetaType::QByteArray ? QString::fromUtf8(v.toByteArray()) : v.toString();
            };
            m.insert(texte(q.value(0)), texte(q.value(1)));
        }
        return m;
    }

    // Returns the full path, or an empty string when the file cannot be opened or is not written
    // whole. Writing an existing name replaces its content, which the damaged file test relies on.
    QString ecrit(const QString& nom, const QByteArray& contenu)
    {
        const QString chemin = fichiers_ + QLatin1Char('/') + nom;
        QFile f(chemin);
        if (!f.open(QIODevice::WriteOnly) || f.write(contenu) != contenu.size())
            return QString();
        return chemin;
    }

    // Runs the import from the main window; the messages it showed.
    QStringList importe(utilisateur& u, const QString& chemin, const QString& ns, const QString& an, const QString& type,
                        bool mouvemente)
    {
        // The global Fmain must point at a living window during the import, and is cleared before
        // `w` goes out of scope so that it never outlives it.
        TFmain w({});
        Fmain = &w;
        w.importplandepuispelvoro(chemin, ns, an, type, mouvemente);
        Fmain = nullptr;
        u.sonde.stop();  // the next run has its own user
        return u.messages;
    }

    // The error report file. A successful import must not create it; a damaged file must.
    QString rapport() const { return dm_->chemin_log + QStringLiteral("DBIOERR.OR"); }

private Q_SLOTS:
    void initTestCase() { serveur.connecte(); }
    void cleanupTestCase() { serveur.deconnecte(); }

    void init() { QVERIFY(ouvre_programme(tmp_, dm_, QStringLiteral("pelvoro"), fichiers_)); }

    // The progress window must be gone after every test, whether the import ended, failed or was
    // cancelled.
    void cleanup()
    {
        QCOMPARE(Formprogresswexo, nullptr);
        ferme_programme(tmp_, dm_, serveur);
    }

    void accounts_of_the_chosen_kind_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        QTest::addColumn<QString>("type");
        QTest::addColumn<bool>("mouvemente");
        QTest::addColumn<QStringList>("ajoutes");  // account=label
        QTest::addColumn<QStringList>("modifies");
        // Kept apart from the size of `modifies` because C000DUPONT is added and then modified in
        // the same run: it is listed once under `ajoutes` but raises the modified count, giving 2
        // with CEXISTANT0.
        QTest::addColumn<int>("nombre_modifies");
        for (bool s : {false, true}) {
            const QString k = s ? QStringLiteral("serveur, ") : QStringLiteral("fichier, ");
            QTest::newRow(qPrintable(k + "T")) << s << QStringLiteral("T") << true
                << QStringList{"C000DUPONT=DUPONT AUTRE", "F000MARTIN=MARTIN FRERES", "4010000000=FOURNISSEURS DIVERS"}
                << QStringList{"CEXISTANT0=NOUVEAU LIBELLE"} << 2;
            QTest::newRow(qPrintable(k + "C")) << s << QStringLiteral("C") << true
                << QStringList{"C000DUPONT=DUPONT AUTRE"} << QStringList{"CEXISTANT0=NOUVEAU LIBELLE"} << 2;
        }
        // Without the movement condition C00000ZERO comes in as well; the accounts of wrong length
        // and the one flagged 'O' still do not.
        QTest::newRow("T sans mouvement exigé") << false << QStringLiteral("T") << false
            << QStringList{"C000DUPONT=DUPONT AUTRE", "F000MARTIN=MARTIN FRERES", "4010000000=FOURNISSEURS DIVERS",
                           "C00000ZERO=SANS MOUVEMENT"}
            << QStringList{"CEXISTANT0=NOUVEAU LIBELLE"} << 2;
        // An empty type behaves as C, which the dialog tests depend on when they pass no type.
        QTest::newRow("type vide : C") << false << QString() << true << QStringList{"C000DUPONT=DUPONT AUTRE"}
                                       << QStringList{"CEXISTANT0=NOUVEAU LIBELLE"} << 2;
        QTest::newRow("F, drapeau sans effet") << false << QStringLiteral("F") << true
                                               << QStringList{"F000MARTIN=MARTIN FRERES", "F000EXCLU0=EXCLU"} << QStringList{} << 0;
        QTest::newRow("N") << false << QStringLiteral("N") << true << QStringList{"4010000000=FOURNISSEURS DIVERS"}
                           << QStringList{} << 0;
        QTest::newRow("S") << false << QStringLiteral("S") << true << QStringList{} << QStringList{} << 0;
        QTest::newRow("type inconnu") << false << QStringLiteral("X") << true << QStringList{} << QStringList{} << 0;
    }
    void accounts_of_the_chosen_kind()
    {
        QFETCH(bool, sur_serveur);
        QFETCH(QString, type);
        QFETCH(bool, mouvemente);
        QFETCH(QStringList, ajoutes);
        QFETCH(QStringList, modifies);
        QFETCH(int, nombre_modifies);
        if (sur_serveur)
            BESOIN_MARIADB(serveur);
        OK(ouvre(sur_serveur));
        QVERIFY(!ecrit(QStringLiteral("02A241FI.D8T"), fichier_plan(exemple)).isEmpty());
        // Starts from the chart as it stands, so the untouched accounts are checked along with the
        // listed ones. Each "account=label" is cut at its first equals sign.
        QMap<QString, QString> attendu = plan();
        for (const QString& a : ajoutes + modifies)
            attendu.insert(a.section(QLatin1Char('='), 0, 0), a.section(QLatin1Char('='), 1));
        utilisateur u;
        QCOMPARE(importe(u, fichiers_ + QLatin1Char('/'), QStringLiteral("2"), QStringLiteral("24"), type, mouvemente),
                 QStringList{bilan(ajoutes.size(), nombre_modifies)});
        QCOMPARE(plan(), attendu);
        QVERIFY(!QFile::exists(rapport()));
    }

    // The rows fix how the name is built: 2 becomes 02A and 45 becomes 45A, while 123 is used as
    // it is; the year follows exactly as given, two or four digits, then 1FI.D8T.
    void file_name_from_company_number_and_year_data()
    {
        QTest::addColumn<QString>("ns");
        QTest::addColumn<QString>("an");
        QTest::addColumn<QString>("nom");
        QTest::newRow("2, 24") << QStringLiteral("2") << QStringLiteral("24") << QStringLiteral("02A241FI.D8T");
        QTest::newRow("123, 24") << QStringLiteral("123") << QStringLiteral("24") << QStringLiteral("123241FI.D8T");
        QTest::newRow("45, 2023") << QStringLiteral("45") << QStringLiteral("2023") << QStringLiteral("45A20231FI.D8T");
    }
    void file_name_from_company_number_and_year()
    {
        QFETCH(QString, ns);
        QFETCH(QString, an);
        QFETCH(QString, nom);
        OK(ouvre(false));
        QVERIFY(!ecrit(nom, fichier_plan({exemple.at(0)})).isEmpty());
        utilisateur u;
        QCOMPARE(importe(u, fichiers_ + QLatin1Char('/'), ns, an, QStringLiteral("C"), true), QStringList{bilan(1, 0)});
        // Another company number names a file that is not there: nothing.
        utilisateur v;
        const QMap<QString, QString> avant = plan();
        // A missing file is not an error here: the closing message shows two zeros and no report
        // is written.
        QCOMPARE(importe(v, fichiers_ + QLatin1Char('/'), QStringLiteral("7"), an, QStringLiteral("C"), true),
                 QStringList{bilan(0, 0)});
        QCOMPARE(plan(), avant);
        QVERIFY(!QFile::exists(rapport()));
    }

    // An empty path makes the import ask for the file. Cancelling still ends with the closing
    // message at zero, and since the type is empty too, the chosen file is read as type C: one
    // account added, two modified.
    void file_chosen_in_the_dialog()
    {
        OK(ouvre(false));
        const QString chemin = ecrit(QStringLiteral("01A251FI.D8T"), fichier_plan(exemple));
        const QMap<QString, QString> avant = plan();
        utilisateur annule;  // the choice cancelled
        QCOMPARE(importe(annule, QString(), QString(), QString(), QString(), true), QStringList{bilan(0, 0)});
        QVERIFY(annule.dialogue_vu);
        QCOMPARE(plan(), avant);
        utilisateur u;  // as the settings dialog's button calls it
        u.fichier = chemin;
        QCOMPARE(importe(u, QString(), QString(), QString(), QString(), true), QStringList{bilan(1, 2)});
        QVERIFY(u.dialogue_vu);
        QCOMPARE(plan().value(QStringLiteral("C000DUPONT")), QStringLiteral("DUPONT AUTRE"));
        // A type that imports nothing asks for no file.
        utilisateur x;
        x.fichier = chemin;
        const QMap<QString, QString> apres = plan();
        QCOMPARE(importe(x, QString(), QString(), QString(), QStringLiteral("X"), true), QStringList{bilan(0, 0)});
        QVERIFY(!x.dialogue_vu);
        QCOMPARE(plan(), apres);
    }

    // A later record is compared with the label the account had when first met, not with the last
    // one written. With ANCIEN stored, Nouveau twice counts two modifications; Nouveau then Ancien
    // counts one and leaves NOUVEAU, because Ancien equals the first label and is passed over. For
    // a new account the first record plays that part, so Premier, Second, Premier ends on SECOND.
    void later_records_compare_with_the_label_first_known_data()
    {
        QTest::addColumn<QStringList>("libelles");  // successive records of one account
        QTest::addColumn<QString>("compte");
        QTest::addColumn<int>("importes");
        QTest::addColumn<int>("modifies");
        QTest::addColumn<QString>("final");
        // The chart holds CEXISTANT0 = ANCIEN.
        QTest::newRow("existant, deux fois le même nouveau libellé")
            << QStringList{"Nouveau", "Nouveau"} << QStringLiteral("CEXISTANT0") << 0 << 2 << QStringLiteral("NOUVEAU");
        QTest::newRow("existant, nouveau puis ancien")
            << QStringList{"Nouveau", "Ancien"} << QStringLiteral("CEXISTANT0") << 0 << 1 << QStringLiteral("NOUVEAU");
        QTest::newRow("ajouté, puis autre, puis le premier")
            << QStringList{"Premier", "Second", "Premier"} << QStringLiteral("CNEUF00000") << 1 << 1 << QStringLiteral("SECOND");
    }
    void later_records_compare_with_the_label_first_known()
    {
        QFETCH(QStringList, libelles);
        QFETCH(QString, compte);
        QFETCH(int, importes);
        QFETCH(int, modifies);
        QFETCH(QString, final);
        OK(ouvre(false));
        QList<enreg> enregs;
        for (const QString& l : libelles)
            enregs << enreg{compte, l, {1, 0, 0, 0}};
        QVERIFY(!ecrit(QStringLiteral("02A241FI.D8T"), fichier_plan(enregs)).isEmpty());
        QMap<QString, QString> attendu = plan();
        attendu.insert(compte, final);
        utilisateur u;
        QCOMPARE(importe(u, fichiers_ + QLatin1Char('/'), QStringLiteral("2"), QStringLiteral("24"), QStringLiteral("C"), true),
                 QStringList{bilan(importes, modifies)});
        QCOMPARE(plan(), attendu);
    }

    // Control characters of the record file: an account holding one (a C0
    // byte, DEL, an undefined byte read as C1, the soft hyphen, a format
    // character) is not imported and is counted in the closing message; in
    // a label each becomes a blank. Both dossier kinds.
    void control_characters_never_reach_the_chart_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        QTest::newRow("fichier") << false;
        QTest::newRow("serveur") << true;
    }
    void control_characters_never_reach_the_chart()
    {
        QFETCH(bool, sur_serveur);
        if (sur_serveur)
            BESOIN_MARIADB(serveur);
        OK(ouvre(sur_serveur));
        // The accounts with a control character are still ten characters long, so their length
        // alone would not keep them out. In the last label the soft hyphen becomes the blank
        // between the words, while the blank left by the final DEL does not appear in the expected
        // CAFE BAR.
        const QList<enreg> enregs = {
            {QStringLiteral("C00") + QChar(0x01) + QStringLiteral("DUPONT"), QStringLiteral("Un"), {1, 0, 0, 0}},
            {QStringLiteral("C00") + QChar(0x7F) + QStringLiteral("DUPONT"), QStringLiteral("Deux"), {1, 0, 0, 0}},
            {QStringLiteral("C00") + QChar(0x00AD) + QStringLiteral("MARTIN"), QStringLiteral("Trois"), {1, 0, 0, 0}},
            {QStringLiteral("C000DUPONT"), QStringLiteral("Dupont") + QChar(0x1B) + QStringLiteral("Sarl"), {1, 0, 0, 0}},
            {QStringLiteral("C000MARTIN"), QStringLiteral("Café") + QChar(0x00AD) + QStringLiteral("Bar") + QChar(0x7F), {1, 0, 0, 0}},
        };
        QByteArray contenu = fichier_plan(enregs);
        // An undefined byte of Windows-1252 (0x81) inside a fourth account.
        QList<enreg> autre = {{QStringLiteral("C00XDUPONX"), QStringLiteral("Quatre"), {1, 0, 0, 0}}};
        // Byte 0x81 has no character in Windows-1252, so it is put into the finished record
        // directly: the account text starts at 3, so offset 6 is its fourth character, the X.
        QByteArray r = enregistrement(autre.first());
        r[6] = char(0x81);
        contenu += r;
        // The header was written for five records; with the one appended by hand and the header
        // itself the count must be 7, hence size + 2.
        for (int i = 0; i < 4; ++i)
            contenu[12 + i] = char((quint32(enregs.size() + 2) >> (8 * i)) & 0xff);
        QVERIFY(!ecrit(QStringLiteral("02A241FI.D8T"), contenu).isEmpty());
        QMap<QString, QString> attendu = plan();
        attendu.insert(QStringLiteral("C000DUPONT"), QStringLiteral("DUPONT SARL"));
        attendu.insert(QStringLiteral("C000MARTIN"), QStringLiteral("CAFE BAR"));
        utilisateur u;
        QCOMPARE(importe(u, fichiers_ + QLatin1Char('/'), QStringLiteral("2"), QStringLiteral("24"), QStringLiteral("C"), true),
                 QStringList{bilan(2, 0) + QStringLiteral("\r4 cpte(s) non importé(s) (caractère de contrôle dans le compte)")});
        QCOMPARE(plan(), attendu);
        for (auto it = attendu.cbegin(); it != attendu.cend(); ++it)
            QVERIFY(!contient_caractere_controle(it.key() + it.value()));
    }

    // The button is hidden in the dialog but stays wired: click() works on a hidden button, and it
    // must lead to the same import as the call with empty arguments, file dialog included.
    void the_hidden_button_of_the_settings_dialog()
    {
        OK(ouvre(false));
        const QString chemin = ecrit(QStringLiteral("01A251FI.D8T"), fichier_plan(exemple));
        TFmain w({});
        Fmain = &w;
        utilisateur u;
        u.fichier = chemin;
        {
            TOKparametres dialogue(&w);
            auto* bouton = dialogue.findChild<QPushButton*>(QStringLiteral("bouton_pelvo"));
            QVERIFY(bouton);
            QVERIFY(bouton->isHidden());
            bouton->click();
        }
        Fmain = nullptr;
        u.sonde.stop();
        QVERIFY(u.dialogue_vu);
        QCOMPARE(u.messages, QStringList{bilan(1, 2)});
        QCOMPARE(plan().value(QStringLiteral("C000DUPONT")), QStringLiteral("DUPONT AUTRE"));
    }

    // Record numbers count the header as 0. 1078 * 6 + 400 bytes hold the header, records 1 to 5
    // and part of record 6, so the error names record 6; 1078 * 4 bytes stop cleanly after record
    // 3, and record 4, announced by the header, is the one not found. A short header or a wrong
    // stated size is reported on record 0.
    void a_damaged_file_changes_nothing_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        QTest::addColumn<QByteArray>("contenu");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("enreg");
        const QByteArray complet = fichier_plan(exemple);
        QTest::newRow("coupé dans un enregistrement") << false << complet.left(1078 * 6 + 400) << 91 << 6;
        QTest::newRow("coupé dans un enregistrement, serveur") << true << complet.left(1078 * 6 + 400) << 91 << 6;
        QTest::newRow("moins d'enregistrements que l'entête") << false << complet.left(1078 * 4) << 91 << 4;
        QTest::newRow("entête incomplète") << false << complet.left(700) << 91 << 0;
        QTest::newRow("taille d'enregistrement différente") << false << fichier_plan(exemple, 1024) << 1003 << 0;
    }
    void a_damaged_file_changes_nothing()
    {
        QFETCH(bool, sur_serveur);
        QFETCH(QByteArray, contenu);
        QFETCH(int, code);
        QFETCH(int, enreg);
        if (sur_serveur)
            BESOIN_MARIADB(serveur);
        OK(ouvre(sur_serveur));
        const QString chemin = ecrit(QStringLiteral("02A241FI.D8T"), contenu);
        const QMap<QString, QString> avant = plan();
        utilisateur u;
        const QStringList messages = importe(u, fichiers_ + QLatin1Char('/'), QStringLiteral("2"), QStringLiteral("24"),
                                             QStringLiteral("T"), true);
        const QString texte = texte_erreur_fichier(code);
        QCOMPARE(messages, QStringList{QStringLiteral("Erreur ") + QString::number(code) + QLatin1Char(' ') + texte
                                       + QStringLiteral("  Fichier ") + chemin});
        // In the two cut files valid accounts come before the break, so an unchanged chart means
        // that nothing read before the error was kept.
        QCOMPARE(plan(), avant);
        QFile f(rapport());
        QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(rapport()));
        const QStringList lignes = depuis_cp1252(f.readAll()).split(QStringLiteral("\r\n"));
        QCOMPARE(lignes.value(2), QStringLiteral("Erreur ") + QString::number(code) + QLatin1Char(' ') + texte);
        QCOMPARE(lignes.value(4), QStringLiteral("Fichier: ") + chemin);
        QCOMPARE(lignes.value(5), QStringLiteral("Enreg. : ") + QString::number(enreg));
        // The dossier is left usable: a good file imports afterwards.
        ecrit(QStringLiteral("02A241FI.D8T"), fichier_plan(exemple));
        utilisateur v;
        QCOMPARE(importe(v, fichiers_ + QLatin1Char('/'), QStringLiteral("2"), QStringLiteral("24"), QStringLiteral("T"), true),
                 QStringList{bilan(3, 2)});
    }

    void cancel_undoes_the_run_data()
    {
        QTest::addColumn<bool>("sur_serveur");
        QTest::newRow("fichier") << false;
        QTest::newRow("serveur") << true;
    }
    void cancel_undoes_the_run()
    {
        QFETCH(bool, sur_serveur);
        if (sur_serveur)
            BESOIN_MARIADB(serveur);
        OK(ouvre(sur_serveur));
        QList<enreg> beaucoup;
        // Four hundred valid accounts, C000000000 to C000000399, give the progress window time to
        // refresh before the end of the file; a run over too soon would leave the cancel
        // unpressed.
        for (int i = 0; i < 400; ++i)
            beaucoup << enreg{QStringLiteral("C%1").arg(i, 9, 10, QLatin1Char('0')), QStringLiteral("CLIENT %1").arg(i), {1, 0, 0, 0}};
        beaucoup << enreg{QStringLiteral("CEXISTANT0"), QStringLiteral("CHANGE"), {1, 0, 0, 0}};
        ecrit(QStringLiteral("02A241FI.D8T"), fichier_plan(beaucoup));
        const QMap<QString, QString> avant = plan();
        utilisateur u;
        u.annule = true;
        // A cancelled run shows no closing message at all, unlike a cancelled file dialog, and the
        // accounts already handled must not remain in the chart.
        QCOMPARE(importe(u, fichiers_ + QLatin1Char('/'), QStringLiteral("2"), QStringLiteral("24"), QStringLiteral("C"), true),
                 QStringList{});
        QVERIFY(u.annule_presse);
        QCOMPARE(plan(), avant);
        // Without a cancel the same file goes in whole.
        utilisateur v;
        QCOMPARE(importe(v, fichiers_ + QLatin1Char('/'), QStringLiteral("2"), QStringLiteral("24"), QStringLiteral("C"), true),
                 QStringList{bilan(400, 1)});
    }

    // The file is a good one that would otherwise change the chart, so the empty message list and
    // the unchanged chart come from the mode alone: the import stops without telling the user
    // anything. The mode is set only once the main window exists.
    void refused_in_consultation_mode()
    {
        OK(ouvre(false));
        ecrit(QStringLiteral("02A241FI.D8T"), fichier_plan(exemple));
        const QMap<QString, QString> avant = plan();
        utilisateur u;
        TFmain w({});
        Fmain = &w;
        mode_consultation = true;
        w.importplandepuispelvoro(fichiers_ + QLatin1Char('/'), QStringLiteral("2"), QStringLiteral("24"), QStringLiteral("T"), true);
        Fmain = nullptr;
        QVERIFY(u.messages.isEmpty());
        QCOMPARE(plan(), avant);
    }
};

// Provides the QApplication that the windows need. The moc file is included below because the
// class with Q_OBJECT is declared in this source file, not in a header.
QTEST_MAIN(TstImportPelvoro)
#include "tst_import_dossier_pelvoro.moc"

/*
 * Opens a real SQLite dossier for the tests and drives the program's dialogs with simulated keys
 * and clicks. The dossier lives in a temporary directory and goes through the shared DataModule1;
 * its reads and writes find the connection by name, so ouvre has to succeed first. Dialog steps
 * run inside the dialog's own event loop, started by execute_modal, and call the typing and
 * clicking helpers from there.
 */
#include "fenetres_dossier.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QDir>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QToolButton>
#include <QPixmap>
#include <QTest>
#include <QTimer>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QStringList>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "dataset.h"
#include "programme_test.h"

dossier_sqlite::dossier_sqlite() = default;

// Disconnects the base while dir_ still exists, since members are destroyed after this body.
// DataModule1 itself stays allocated and the next ouvre reuses it.
dossier_sqlite::~dossier_sqlite()
{
    if (DataModule1)
        DataModule1->dossier_base_disconnect();
}

// Returns an empty string on success, otherwise the reason for the failure.
QString dossier_sqlite::ouvre(const QString& nom)
{
    if (!dir_.isValid())
        return QStringLiteral("dossier temporaire impossible");
    // The scripts of both kinds (the catalogue's are in "sql/"), without the
    // default chart: a new dossier then gets the one seeded account.
    const QString prog = dir_.filePath(QStringLiteral("programme"));
    copie_scripts(prog, false);
    if (!DataModule1)
        DataModule1 = new TDataModule1(prog);
    const QString emplacement = dir_.filePath(QStringLiteral("dossiers"));
    QDir().mkpath(emplacement);
    const bool ok = DataModule1->dossier_base_connect(nom, emplacement, 0, QString(), QString());
    // Emptied even when the connection failed, so entries logged while opening do not reach a
    // later check.
    liste_erreurs.clear();
    if (!ok)
        return QStringLiteral("dossier_base_connect a échoué");
    return QString();
}

QVariantMap dossier_sqlite::ligne() const
{
    QVariantMap m;
    // With false, a closed connection is not reopened: the query fails and the map comes back
    // empty, as it does for a table without rows.
    QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier, false));
    if (!q.exec(QStringLiteral("select * from identification_societe")) || !q.next())
        return m;
    const QSqlRecord r = q.record();
    for (int i = 0; i < r.count(); ++i)
        m.insert(r.fieldName(i), q.value(i));
    return m;
}

QVariant dossier_sqlite::colonne(const QString& nom) const
{
    return ligne().value(nom);
}

// The keys go into the SQL as they are, so they must be column names; the values are bound. There
// is no where clause, so each row of the table is changed. An empty map makes an invalid statement
// and returns its error text.
QString dossier_sqlite::ecrit(const QVariantMap& valeurs)
{
    QStringList affectations;
    for (auto it = valeurs.cbegin(); it != valeurs.cend(); ++it)
        affectations << it.key() + QStringLiteral("=?");
    QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier, false));
    q.prepare(QStringLiteral("update identification_societe set ") + affectations.join(QLatin1Char(',')));
    // QVariantMap iterates in key order, so both loops agree: {b: 2, a: 1} gives "a=?,b=?" and
    // binds 1, then 2.
    for (const QVariant& v : valeurs)
        q.addBindValue(v);
    if (!q.exec())
        return q.lastError().text();
    DataModule1->reinit_societe();
    return QString();
}

// Unlike ecrit, this does not call reinit_societe after a change.
QString dossier_sqlite::execute(const QString& sql)
{
    QSqlQuery q(QSqlDatabase::database(TDataModule1::UNconnection_dossier, false));
    return q.exec(sql) ? QString() : q.lastError().text();
}

// exec() blocks, so the steps are queued first and start once its event loop runs. They must close
// the dialogue themselves; otherwise the guard ends it after 20 seconds with -1.
int execute_modal(QDialog& dialogue, const std::function<void()>& etapes)
{
    QTimer::singleShot(0, &dialogue, [&dialogue, etapes] {
        if (!QTest::qWaitForWindowExposed(&dialogue))
            qWarning("la fenêtre ne s'est pas affichée");
        etapes();
    });
    QTimer garde;
    garde.setSingleShot(true);
    QObject::connect(&garde, &QTimer::timeout, &dialogue, [&dialogue] {
        if (!dialogue.isVisible())
            return;
        qWarning("fenêtre restée ouverte : fermée par le test");
        // A box left open above it goes first.
        while (QWidget* w = QApplication::activeModalWidget()) {
            if (w == &dialogue)
                break;
            if (auto* d = qobject_cast<QDialog*>(w))
                d->done(-1);
            else
                w->close();
            QCoreApplication::processEvents();
            // A box that refuses to close would be found again forever, so the loop gives up on
            // it.
            if (QApplication::activeModalWidget() == w)
                break;
        }
        dialogue.done(-1);
    });
    garde.start(20000);
    return dialogue.exec();
}

// Returns at once; the text stays empty until the box is answered. The callback shares ownership
// of the string, so it may outlive the returned value.
message_vu attend_message(const QString& bouton)
{
    message_vu m;
    m.texte = std::make_shared<QString>();
    auto texte = m.texte;
    m.reponse = answer_modal(bouton, 0, [texte](QWidget* w) {
        if (auto* boite = qobject_cast<TOKmessage*>(w))
            *texte = boite->message();
        else
            *texte = QStringLiteral("<pas une boîte de message : ") + QString::fromLatin1(w->metaObject()->className())
                     + QLatin1Char('>');
    });
    return m;
}

void tape(QWidget* editeur, const QString& texte)
{
    editeur->setFocus();
    if (auto* ligne = qobject_cast<QLineEdit*>(editeur))
        ligne->selectAll();
    else
        QTest::keyClick(editeur, Qt::Key_A, Qt::ControlModifier);
    // Typing replaces the selection, but an empty text sends no key, so Delete has to clear the
    // field.
    if (texte.isEmpty())
        QTest::keyClick(editeur, Qt::Key_Delete);
    else
        tape_suite(editeur, texte);
}

void tape_suite(QWidget* editeur, const QString& texte)
{
    // For example, é (U+00E9) is sent as key 0xC9, which is Qt::Key_Eacute, with "é" as its text.
    for (const QChar c : texte) {
        // Accented letters come as the key of their upper-case form with
        // the character as text, as a French keyboard sends them.
        if (c.unicode() < 0x80)
            QTest::keyClick(editeur, c.toLatin1());
        else
            QTest::sendKeyEvent(QTest::Click, editeur, Qt::Key(c.toUpper().unicode()), QString(c), Qt::NoModifier);
    }
}

void clique(QAbstractButton* bouton)
{
    QTest::mouseClick(bouton, Qt::LeftButton, Qt::NoModifier, bouton->rect().center());
}

// Lets the caller continue before the click happens, which matters when the click opens a modal
// window that would block it.
void clique_plus_tard(QAbstractButton* bouton)
{
    QPointer<QAbstractButton> p(bouton);
    QTimer::singleShot(0, bouton, [p] {
        if (p)
            clique(p);
    });
}

// Aims at the indicator because a stretched button can be wider than its clickable part, and its
// centre would then miss.
void clique_radio(QRadioButton* bouton)
{
    QStyleOptionButton opt;
    opt.initFrom(bouton);
    const QRect r = bouton->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &opt, bouton);
    QTest::mouseClick(bouton, Qt::LeftButton, Qt::NoModifier, r.center());
}

void clique_case(QCheckBox* cases)
{
    QStyleOptionButton opt;
    opt.initFrom(cases);
    const QRect r = cases->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &opt, cases);
    QTest::mouseClick(cases, Qt::LeftButton, Qt::NoModifier, r.center());
}

// QLineEdit shows its actions as child tool buttons, so the button is found by its default action;
// false means none matched.
bool clique_action(QLineEdit* editeur, QAction* action)
{
    for (QToolButton* b : editeur->findChildren<QToolButton*>()) {
        if (b->defaultAction() == action) {
            QTest::mouseClick(b, Qt::LeftButton);
            return true;
        }
    }
    return false;
}

// The path is relative to the working directory, and a capture of the same name is overwritten. A
// directory that could not be created shows up as false from save.
bool capture(QWidget* fenetre, const QString& nom)
{
    QDir().mkpath(QStringLiteral("screenshots"));
    return fenetre->grab().save(QStringLiteral("screenshots/") + nom + QStringLiteral(".png"), "PNG");
}

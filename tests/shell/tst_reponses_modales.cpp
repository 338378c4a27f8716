// The scripted answers that drive the program's dialogs in the window tests:
// a dialog uncovered when the one above it closes is not taken for the next
// step while the code that opened them goes on, a box shown again is a new
// step, and an uncovered dialog the script expects is answered.
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include "modal.h"

namespace {

// A dialog with one line of text and one button that accepts it.
class boite : public QDialog
{
public:
    explicit boite(const QString& texte, QWidget* parent = nullptr) : QDialog(parent)
    {
        auto* l = new QVBoxLayout(this);
        l->addWidget(new QLabel(texte, this));
        auto* b = new QPushButton(QStringLiteral("OK"), this);
        l->addWidget(b);
        connect(b, &QPushButton::clicked, this, &QDialog::accept);
    }
};

}  // namespace

class TstReponsesModales : public QObject
{
    Q_OBJECT

private slots:
    // "A" opens "B" from its button; once "B" is answered, "A" stays up a
    // while under its own event loop (as a dialog writes its file under a
    // progress window) and closes; then "C" opens. "A" uncovered is the next
    // step only when the script expects it there.
    void dialogue_decouvert_data()
    {
        QTest::addColumn<bool>("attendu_apres");
        QTest::newRow("A uncovered then closed by its code") << false;
        QTest::newRow("A uncovered and answered") << true;
    }
    void dialogue_decouvert()
    {
        QFETCH(bool, attendu_apres);
        boite a(QStringLiteral("Dialogue A"));
        bool c_vue = false;
        auto ouvre_b = [&] {
            boite b(QStringLiteral("Message B"), &a);
            b.exec();
            if (!attendu_apres) {
                QTest::qWait(300);
                a.accept();
            }
        };
        QList<Etape> etapes{{QString(), QStringLiteral("Dialogue A"),
                             [&](QWidget*) {
                                 QTimer::singleShot(0, &a, ouvre_b);
                             }},
                            {QStringLiteral("OK"), QStringLiteral("Message B")}};
        if (attendu_apres)
            etapes << Etape(QStringLiteral("OK"), QStringLiteral("Dialogue A"));
        etapes << Etape(QStringLiteral("OK"), QStringLiteral("Message C"));
        auto r = repond(etapes);
        a.exec();
        boite c(QStringLiteral("Message C"));
        c_vue = c.exec() == QDialog::Accepted;
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
        QVERIFY(c_vue);
    }

    // One box shown twice with two texts answers two steps.
    void boite_montree_deux_fois()
    {
        boite b(QStringLiteral("Première question"));
        auto* texte = b.findChild<QLabel*>();
        auto r = repond({{QStringLiteral("OK"), QStringLiteral("Première question")},
                         {QStringLiteral("OK"), QStringLiteral("Seconde question")}});
        QCOMPARE(b.exec(), int(QDialog::Accepted));
        texte->setText(QStringLiteral("Seconde question"));
        QCOMPARE(b.exec(), int(QDialog::Accepted));
        QVERIFY2(r->ok(), qPrintable(r->bilan()));
    }
};

QTEST_MAIN(TstReponsesModales)
#include "tst_reponses_modales.moc"

/*
 * Provides the date and amount editors of the dialogs and ties editors to the fields of a
 * dataset's current record. Each binding registers one function that shows the field and one that
 * writes it back: relit runs the first when the dataset signals a change, and the editor's own
 * signals run the second through ecrit. The flag relecture_ blocks writing while editors are being
 * filled, and source_ spares the editor being typed in. A write may start an edit or append a
 * record but never posts, which is left to the dataset's user.
 */
#include "champs_lies.h"

#include <QAction>
#include <QButtonGroup>
#include <QCalendarWidget>
#include <QChildEvent>
#include <QComboBox>
#include <QLabel>
#include <QRadioButton>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QGuiApplication>
#include <QScreen>
#include <QStyle>

#include <cmath>

#include "Umain.h"
#include "Uokoption.h"
#include "Utools.h"
#include "validateurs.h"

namespace {

const QString forme_date = QStringLiteral("dd/MM/yyyy");

// An empty text gives false, and so do digits of other scripts, which QChar::isDigit would accept.
bool que_des_chiffres(const QString& t)
{
    for (const QChar c : t)
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    return !t.isEmpty();
}

} // namespace

// ---- editeur_date -----------------------------------------------------------

editeur_date::editeur_date(QWidget* parent) : QLineEdit(parent)
{
    setMaxLength(10);
    // Limits the characters only. Unfinished dates must pass, since a line edit does not signal
    // editingFinished for a text its validator finds unacceptable, and termine depends on that
    // signal.
    setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9/]{0,10}")), this));
    calendrier_ = addAction(style()->standardIcon(QStyle::SP_ArrowDown), QLineEdit::TrailingPosition);
    calendrier_->setObjectName(QStringLiteral("calendrier"));
    calendrier_->setToolTip(QStringLiteral("Calendrier"));
    connect(calendrier_, &QAction::triggered, this, &editeur_date::ouvre_calendrier);
    // textEdited is raised by the user's typing and not by setText, so a date shown by code does
    // not count as a change.
    connect(this, &QLineEdit::textEdited, this, &editeur_date::modifie);
    connect(this, &QLineEdit::editingFinished, this, &editeur_date::termine);
}

// Accepts only a complete dd/MM/yyyy text: "1/2/2024" is too short and "31/02/2024" does not
// exist, and both give an invalid date.
QDate editeur_date::lit(const QString& texte)
{
    const QString t = texte.trimmed();
    if (t.size() != 10)
        return QDate();
    return QDate::fromString(t, forme_date);
}

// Lets a date be typed without slashes, as six or eight digits. The formatted text is kept only if
// it is a real date; otherwise the input comes back untouched for the caller to judge.
QString editeur_date::complete(const QString& texte)
{
    const QString t = texte.trimmed();
    if ((t.size() == 6 || t.size() == 8) && que_des_chiffres(t)) {
        const QString f = formate_date(t, 8);
        if (lit(f).isValid())
            return f;
    }
    return texte;
}

QDate editeur_date::date() const
{
    return lit(text());
}

void editeur_date::setDate(const QDate& d)
{
    setText(d.isValid() ? d.toString(forme_date) : QString());
}

void editeur_date::termine()
{
    const QString c = complete(text());
    if (c != text()) {
        setText(c);
        // Emitted by hand because setText raises no textEdited, and a bound field would miss the
        // completed date.
        emit modifie();
    }
}

void editeur_date::ouvre_calendrier()
{
    auto* cal = new QCalendarWidget(this);
    cal->setObjectName(QStringLiteral("calendrier_popup"));
    cal->setWindowFlags(Qt::Popup);
    // The popup frees itself when closed, so each opening builds a new one.
    cal->setAttribute(Qt::WA_DeleteOnClose);
    cal->setGridVisible(true);
    const QDate d = date();
    cal->setSelectedDate(d.isValid() ? d : QDate::currentDate());
    connect(cal, &QCalendarWidget::clicked, this, [this, cal](const QDate& choisie) {
        setDate(choisie);
        emit modifie();
        cal->close();
        setFocus();
    });
    cal->adjustSize();
    // Places the popup's top left corner at the editor's bottom left corner, in screen
    // coordinates.
    cal->move(mapToGlobal(QPoint(0, height())));
    cal->show();
}

// ---- editeur_montant --------------------------------------------------------

editeur_montant::editeur_montant(QWidget* parent) : QDoubleSpinBox(parent)
{
    setButtonSymbols(QAbstractSpinBox::NoButtons);
    setDecimals(2);
    setRange(-999999999999.99, 999999999999.99);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Unfinished text that fixup does not repair, such as a lone comma, goes back to the previous
    // value.
    setCorrectionMode(QAbstractSpinBox::CorrectToPreviousValue);
}

// Groups the digits by three with a blank, puts a comma before the cents and ends with a blank:
// -1234567.891 gives "-1 234 567,89 ".
QString editeur_montant::formate(double valeur)
{
    const double arrondi = std::round(valeur * 100.0) / 100.0;
    // The sign is read after rounding, so -0.001 gives "0,00 " without a minus.
    const bool negatif = arrondi < 0;
    const QString chiffres = QString::number(std::fabs(arrondi), 'f', 2);
    const int point = chiffres.indexOf(QLatin1Char('.'));
    const QString entier = chiffres.left(point);
    QString groupe;
    for (int i = 0; i < entier.size(); ++i) {
        // A blank goes in when the digits left are a multiple of three: "1234567" gets one before
        // the 2 and one before the 5. Testing i keeps "123456" from starting with a blank.
        if (i > 0 && (entier.size() - i) % 3 == 0)
            groupe += QLatin1Char(' ');
        groupe += entier.at(i);
    }
    return (negatif ? QStringLiteral("-") : QString()) + groupe + QLatin1Char(',') + chiffres.mid(point + 1)
           + QLatin1Char(' ');
}

QString editeur_montant::textFromValue(double value) const
{
    return formate(value);
}

double editeur_montant::valueFromText(const QString& text) const
{
    QString t = text;
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    t.remove(QChar(0x202F));
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    return ok ? v : 0.0;
}

QValidator::State editeur_montant::validate(QString& input, int&) const
{
    QString t = input;
    t.remove(QLatin1Char(' '));
    t.remove(QChar(0x00A0));
    t.remove(QChar(0x202F));
    // Lets the editor be emptied or a minus be typed first; fixup turns either into zero if it is
    // left so.
    if (t.isEmpty() || t == QLatin1String("-"))
        return QValidator::Intermediate;
    static const QRegularExpression forme(QStringLiteral("^-?[0-9]*([,.][0-9]{0,2})?$"));
    // An Invalid answer refuses the keystroke, so a letter or a third decimal cannot be typed.
    if (!forme.match(t).hasMatch())
        return QValidator::Invalid;
    t.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = t.toDouble(&ok);
    // A lone comma fits the pattern but is not yet a number, so typing may go on.
    if (!ok)
        return QValidator::Intermediate;
    return (v >= minimum() && v <= maximum()) ? QValidator::Acceptable : QValidator::Invalid;
}

void editeur_montant::fixup(QString& input) const
{
    QString t = input;
    t.remove(QLatin1Char(' '));
    if (t.isEmpty() || t == QLatin1String("-"))
        input = formate(0.0);
}

// ---- helpers ----------------------------------------------------------------

void force_majuscules(QLineEdit* editeur)
{
    // A line edit holds one validator, so this replaces any set earlier; the editor owns the new
    // one.
    editeur->setValidator(new validateur_majuscules(editeur));
}

void centre_sur_ecran(QWidget* fenetre)
{
    QScreen* ecran = fenetre->screen() ? fenetre->screen() : QGuiApplication::primaryScreen();
    if (!ecran)
        return;
    // The frame geometry includes the title bar, and move also places the frame, so the whole
    // window is centred in the area left free by the taskbar.
    QRect cadre = fenetre->frameGeometry();
    cadre.moveCenter(ecran->availableGeometry().center());
    fenetre->move(cadre.topLeft());
}

void couleur_fenetre_principale(QWidget* fenetre)
{
    if (!Fmain)
        return;
    // Works on a copy of the window's own palette, so only the background colour changes.
    QPalette p = fenetre->palette();
    p.setColor(QPalette::Window, Fmain->palette().color(QPalette::Window));
    fenetre->setPalette(p);
}

void tuiles_visibles(bool visibles)
{
    if (Fmain)
        Fmain->voiemenu(visibles);
}

// ---- lien_champs ------------------------------------------------------------

lien_champs::lien_champs(Dataset* dataset, QObject* parent) : QObject(parent), ds_(dataset)
{
    // Without a dataset the editors can still be bound; they show empty values and write nothing.
    if (!ds_)
        return;
    for (auto signal : {&Dataset::afterScroll, &Dataset::dataChanged, &Dataset::recordChanged, &Dataset::stateChanged})
        connect(ds_, signal, this, &lien_champs::relit);
}

// Registers the pair of functions and shows the field at once. The flag is raised meanwhile
// because filling some editors raises the signal that writes.
void lien_champs::ajoute(QWidget* editeur, const QString& champ, std::function<void()> affiche,
                         std::function<void()> saisit)
{
    liens_.append({editeur, champ, std::move(affiche), std::move(saisit)});
    relecture_ = true;
    liens_.last().affiche();
    relecture_ = false;
}

// Writes one editor's content as if it had just been typed, which serves for a value set by code,
// since setText raises no textEdited.
void lien_champs::saisie(QWidget* editeur)
{
    for (const lien& l : liens_)
        if (l.editeur == editeur)
            l.saisit();
}

void lien_champs::relit()
{
    relecture_ = true;
    // The editor that caused the change is skipped, or its text would be rewritten under the
    // cursor at each keystroke.
    for (const lien& l : liens_)
        if (l.editeur && l.editeur != source_)
            l.affiche();
    relecture_ = false;
}

// Tells whether a field may be written now. A record already in edit or insert is used as it is;
// from browse the current record goes into edit, or a new one is appended if the dataset is empty.
bool lien_champs::prepare_edition()
{
    if (!ds_ || !ds_->active())
        return false;
    switch (ds_->state()) {
    case DatasetState::Edit:
    case DatasetState::Insert:
        return true;
    case DatasetState::Browse:
        return ds_->isEmpty() ? ds_->append() : ds_->edit();
    case DatasetState::Inactive:
        break;
    }
    return false;
}

namespace {

// A value as text, for telling whether an editor changed it: NULL and the
// empty text are the same, a date is compared as a date.
QString forme_valeur(const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return QString();
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    // Fifteen significant digits hide binary rounding noise: 0.1 + 0.2 and 0.3 give the same text.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 15);
    return v.toString();
}

} // namespace

// The common path of all bindings. An invalid value means that the field is to be cleared, and the
// value is dropped if the dataset cannot be put into edit.
void lien_champs::ecrit(QWidget* source, const QString& champ, const QVariant& valeur)
{
    if (relecture_ || !ds_ || !ds_->active())
        return;
    // An editor that gives back the value it shows changes nothing (the
    // record is not put into edit for it).
    {
        Field f = ds_->fieldByName(champ);
        QVariant actuelle = f.value();
        // The field's value is brought to the type of the new one, so that a date or number held
        // in another form is not taken for a change.
        if (valeur.typeId() == QMetaType::QDate && !actuelle.isNull())
            actuelle = f.asDate();
        else if (valeur.typeId() == QMetaType::Double && !actuelle.isNull())
            actuelle = f.asFloat();
        if (forme_valeur(actuelle) == forme_valeur(valeur))
            return;
    }
    // The editor being typed in keeps its text while the dataset changes
    // state and takes the value.
    source_ = source;
    if (prepare_edition()) {
        // Fetched again because prepare_edition may have moved to a new record.
        Field f = ds_->fieldByName(champ);
        if (valeur.isValid())
            f.set(valeur);
        else
            f.clear();
    }
    source_ = nullptr;
}

void lien_champs::lie_texte(QLineEdit* editeur, const QString& champ)
{
    auto saisit = [this, editeur, champ] { ecrit(editeur, champ, editeur->text()); };
    ajoute(
        editeur, champ,
        [this, editeur, champ] {
            const QString v = ds_ && ds_->active() ? ds_->fieldByName(champ).asString() : QString();
            // Setting an equal text would still move the cursor and drop the selection.
            if (editeur->text() != v)
                editeur->setText(v);
        },
        saisit);
    connect(editeur, &QLineEdit::textEdited, this, saisit);
}

void lien_champs::lie_combo(QComboBox* editeur, const QString& champ)
{
    auto saisit = [this, editeur, champ] { ecrit(editeur, champ, editeur->currentText()); };
    ajoute(
        editeur, champ,
        [this, editeur, champ] {
            const QString v = ds_ && ds_->active() ? ds_->fieldByName(champ).asString() : QString();
            // The list's current item follows the text, so that leaving the
            // editor does not choose an item again.
            const int i = editeur->findText(v);
            // Must come before the text is set: a value missing from the list gives index -1,
            // which empties an editable combo, and the next step then puts the value in.
            if (editeur->currentIndex() != i)
                editeur->setCurrentIndex(i);
            if (editeur->currentText() != v)
                editeur->setEditText(v);
        },
        saisit);
    // A combo that is not editable has no line edit, and its choices come through activated alone,
    // which only the user's action raises.
    if (editeur->lineEdit())
        connect(editeur->lineEdit(), &QLineEdit::textEdited, this, saisit);
    connect(editeur, &QComboBox::activated, this, saisit);
}

void lien_champs::lie_date(editeur_date* editeur, const QString& champ)
{
    auto affiche = [this, editeur, champ] {
        const QDate d = ds_ && ds_->active() ? ds_->fieldByName(champ).asDate() : QDate();
        // Two invalid dates compare equal, so the second test is what clears leftover text such as
        // "12/" when the field has no date.
        if (editeur->date() != d || (!d.isValid() && !editeur->text().isEmpty()))
            editeur->setDate(d);
    };
    // Emptying the editor clears the field, but an unfinished date writes nothing, so 01/02/2024
    // reaches the field with its last character.
    auto saisit = [this, editeur, champ] {
        const QString t = editeur->text().trimmed();
        if (t.isEmpty())
            ecrit(editeur, champ, QVariant());
        else if (const QDate d = editeur->date(); d.isValid())
            ecrit(editeur, champ, d);
    };
    ajoute(editeur, champ, affiche, saisit);
    connect(editeur, &editeur_date::modifie, this, saisit);
    // A text left that is no date gives the field's value back.
    connect(editeur, &QLineEdit::editingFinished, this, [this, editeur, affiche] {
        // The editor connected termine to the same signal in its constructor, so it runs first and
        // six or eight digits are already completed when this test is made.
        if (!editeur->text().trimmed().isEmpty() && !editeur->date().isValid()) {
            relecture_ = true;
            affiche();
            relecture_ = false;
        }
    });
}

void lien_champs::lie_montant(QDoubleSpinBox* editeur, const QString& champ)
{
    auto saisit = [this, editeur, champ] { ecrit(editeur, champ, arrondi2(editeur->value())); };
    ajoute(
        editeur, champ,
        [this, editeur, champ] {
            const double v = ds_ && ds_->active() ? ds_->fieldByName(champ).asFloat() : 0.0;
            if (editeur->value() != v)
                editeur->setValue(v);
        },
        saisit);
    // valueChanged is also raised by setValue, so relecture_ is what keeps a displayed amount from
    // being written back.
    connect(editeur, &QDoubleSpinBox::valueChanged, this, saisit);
}

void lien_champs::lie_entier(QLineEdit* editeur, const QString& champ)
{
    editeur->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), editeur));
    auto saisit = [this, editeur, champ] {
        const QString t = editeur->text().trimmed();
        // An empty editor stores NULL and not 0, and the display function likewise shows NULL as
        // an empty text.
        ecrit(editeur, champ, t.isEmpty() ? QVariant() : QVariant(t.toInt()));
    };
    ajoute(
        editeur, champ,
        [this, editeur, champ] {
            QString v;
            if (ds_ && ds_->active() && !ds_->fieldByName(champ).isNull())
                v = QString::number(ds_->fieldByName(champ).asInteger());
            if (editeur->text() != v)
                editeur->setText(v);
        },
        saisit);
    connect(editeur, &QLineEdit::textEdited, this, saisit);
}

// The field holds the index of the chosen button, counted from 0. No choice is -1 in the group and
// NULL in the field, in both directions.
void lien_champs::lie_option(groupe_radio* groupe, const QString& champ)
{
    auto saisit = [this, groupe, champ] {
        const int i = groupe->itemIndex();
        ecrit(groupe, champ, i < 0 ? QVariant() : QVariant(i));
    };
    ajoute(
        groupe, champ,
        [this, groupe, champ] {
            int v = -1;
            if (ds_ && ds_->active() && !ds_->fieldByName(champ).isNull())
                v = ds_->fieldByName(champ).asInteger();
            if (groupe->itemIndex() != v)
                groupe->setItemIndex(v);
        },
        saisit);
    connect(groupe, &groupe_radio::itemClique, this, saisit);
}

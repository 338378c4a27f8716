/*
 * Runs a company wizard over one database row. The constructor takes the widgets from the
 * generated form, wires their signals, binds the company editors to columns and starts a timer
 * that recomputes the two navigation buttons from the current page. Showing the form reloads the
 * row and goes to the company page. Edits stay pending in the table until OK posts them through
 * enregistre; leaving any other way cancels them. Both ways out pass through done, which ends in
 * FormClose. The connection test works on a named connection of its own and leaves the company row
 * alone.
 */
#include "Uformsoc.h"
#include "ui_Uformsoc.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QMouseEvent>
#include <QShowEvent>
#include <QSpinBox>
#include <QSqlDatabase>
#include <QStyle>
#include <QTabWidget>
#include <QTimer>
#include <QValidator>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Utools.h"
#include "Utoolscrypt.h"
#include "champs_lies.h"
#include "dataset.h"

TFormsoc* Formsoc = nullptr;

namespace {

// Page order of PageControl1.
enum { page_identifiant, page_coordonnees, page_juridique, page_dossier, page_comptable, page_export };

// Corrects the typed text instead of refusing it: QLineEdit takes back the input and cursor that
// validate changed, so the state can be Acceptable whatever was typed.
class validateur_identifiant : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override
    {
        const QString avant = input;
        input = TFormsoc::identifiant_saisi(input);
        // The cursor moves back by the number of characters dropped: "AB." with the cursor at 3
        // becomes "AB" with the cursor at 2. identifiant_saisi never lengthens the text, so the
        // difference is not negative, and qMax stops the cursor at 0.
        pos = qMax(0, pos - int(avant.size() - input.size()));
        return Acceptable;
    }
};

// A row being inserted counts as well as one being edited, since both hold pending values that
// must be posted or cancelled.
bool en_edition(const Dataset& ds)
{
    return ds.state() == DatasetState::Edit || ds.state() == DatasetState::Insert;
}

} // namespace

// Works character by character: the listed lower-case accents lose their accent, a to z become
// capitals, the characters in refuses are dropped and the rest passes unchanged. "Société-1" gives
// "SOCIETE1"; a space, a digit, an underscore or "ç" stays as typed.
QString TFormsoc::identifiant_saisi(const QString& texte)
{
    static const QString refuses = QStringLiteral("!#'()*+,-./;?[]^{}~");
    QString r;
    r.reserve(texte.size());
    for (const QChar c : texte) {
        switch (c.unicode()) {
        case u'è':
        case u'é':
        case u'ê':
            r += QLatin1Char('E');
            continue;
        case u'à':
        case u'â':
            r += QLatin1Char('A');
            continue;
        case u'î':
            r += QLatin1Char('I');
            continue;
        case u'ô':
            r += QLatin1Char('O');
            continue;
        default:
            break;
        }
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            r += QChar(c.unicode() - 'a' + 'A');
        else if (!refuses.contains(c))
            r += c;
    }
    return r;
}

// The steps are ordered: widget pointers first, since the wiring uses them, then the timer, and
// FormCreate last because it binds the editors and starts that timer.
TFormsoc::TFormsoc(QWidget* parent) : QDialog(parent), ui(new Ui::TFormsoc)
{
    ui->setupUi(this);
    // These members are second pointers to widgets owned by the dialog's widget tree; nothing here
    // deletes them one by one.
    PageControl1 = ui->PageControl1;
    Pageidentifiant = ui->Pageidentifiant;
    Pagecoordonnees = ui->Pagecoordonnees;
    Pagejuridique = ui->Pagejuridique;
    Pagedossier = ui->Pagedossier;
    Pagecomptable = ui->Pagecomptable;
    Pageexport = ui->Pageexport;
    nomdos = ui->nomdos;
    cxchemin = ui->cxchemin;
    adresse_serveur = ui->adresse_serveur;
    port_serveur = ui->port_serveur;
    utilisateur_serveur = ui->utilisateur_serveur;
    mdp_serveur = ui->mdp_serveur;
    BitBtn3 = ui->BitBtn3;
    RAISON_SOC = ui->RAISON_SOC;
    ADRESSE_1 = ui->ADRESSE_1;
    ADRESSE_2 = ui->ADRESSE_2;
    CODE_POST = ui->CODE_POST;
    VILLE = ui->VILLE;
    PAYS = ui->PAYS;
    TEL = ui->TEL;
    GSM = ui->GSM;
    TELEX = ui->TELEX;
    FAX = ui->FAX;
    EMAIL = ui->EMAIL;
    SITE_WEB = ui->SITE_WEB;
    option07 = ui->option07;
    option08 = ui->option08;
    FORME_JUR = ui->FORME_JUR;
    CAPITAL = ui->CAPITAL;
    REGIME_DEC = ui->REGIME_DEC;
    NUM_CEE = ui->NUM_CEE;
    ACTIVITE = ui->ACTIVITE;
    REPONSABLE = ui->REPONSABLE;
    SIRET = ui->SIRET;
    SIREN = ui->SIREN;
    RC = ui->RC;
    RENS_02 = ui->RENS_02;
    RENS_04 = ui->RENS_04;
    RENS_06 = ui->RENS_06;
    RENS_07 = ui->RENS_07;
    RENS_20 = ui->RENS_20;
    RENS_15 = ui->RENS_15;
    CPTE_TVA_ACH = ui->CPTE_TVA_ACH;
    CPTE_TVA_IMO = ui->CPTE_TVA_IMO;
    CODE_JO = ui->CODE_JO;
    CPTE_TVA_VTE1 = ui->CPTE_TVA_VTE1;
    CPTE_TVA_VTE2 = ui->CPTE_TVA_VTE2;
    CODE_JOVTE = ui->CODE_JOVTE;
    TX_TVA_01 = ui->TX_TVA_01;
    TX_TVA_02 = ui->TX_TVA_02;
    RENS_14 = ui->RENS_14;
    RENS_17 = ui->RENS_17;
    RENS_18 = ui->RENS_18;
    RENS_19 = ui->RENS_19;
    DEBUT_EXER = ui->DEBUT_EXER;
    FIN_EXER = ui->FIN_EXER;
    option09 = ui->option09;
    RENS_17_export = ui->RENS_17_export;
    RENS_18_export = ui->RENS_18_export;
    RENS_16 = ui->RENS_16;
    BitBtn1 = ui->BitBtn1;
    BitBtn6 = ui->BitBtn6;
    // Qt does not count this window when it decides whether the last window has closed, so closing
    // the form cannot end the program by itself.
    setAttribute(Qt::WA_QuitOnClose, false);

    for (QLineEdit* e : {RENS_17, RENS_18, RENS_19, RENS_17_export, RENS_18_export, RENS_16})
        force_majuscules(e);
    nomdos->setValidator(new validateur_identifiant(nomdos));
    // The mask character is given by its Unicode number, and Qt uses it only where the editor's
    // echo mode masks the text.
    for (QLineEdit* e : {RENS_20, RENS_15, mdp_serveur})
        e->setStyleSheet(QStringLiteral("lineedit-password-character: 42;"));

    EMAIL_lien = EMAIL->addAction(style()->standardIcon(QStyle::SP_ArrowRight), QLineEdit::TrailingPosition);
    EMAIL_lien->setObjectName(QStringLiteral("EMAIL_lien"));
    SITE_WEB_lien = SITE_WEB->addAction(style()->standardIcon(QStyle::SP_ArrowRight), QLineEdit::TrailingPosition);
    SITE_WEB_lien->setObjectName(QStringLiteral("SITE_WEB_lien"));
    connect(EMAIL_lien, &QAction::triggered, this, &TFormsoc::ouvre_email);
    connect(SITE_WEB_lien, &QAction::triggered, this, &TFormsoc::ouvre_site);
    // QLineEdit has no double-click signal, so eventFilter watches these two editors for one.
    EMAIL->installEventFilter(this);
    SITE_WEB->installEventFilter(this);

    // The lambda captures e by value, so each folder button fills its own editor. The action is
    // named after that editor, as in RENS_02_choix.
    for (QLineEdit* e : {RENS_02, RENS_04, RENS_06, RENS_07}) {
        QAction* a = e->addAction(style()->standardIcon(QStyle::SP_DirOpenIcon), QLineEdit::TrailingPosition);
        a->setObjectName(e->objectName() + QStringLiteral("_choix"));
        a->setToolTip(QStringLiteral("Choix du répertoire"));
        connect(a, &QAction::triggered, this, [this, e] { choisit_repertoire(e); });
    }

    // The password editors are not among those bound in FormCreate, so typing must itself ask
    // DataSource1 to prepare the edit: BitBtn1Click saves only when the row is in Edit or Insert.
    // The flag lets enregistre tell an editor left alone from one emptied on purpose. textEdited
    // comes from the user's typing, not from setText.
    connect(RENS_20, &QLineEdit::textEdited, this, [this] {
        mdp_principal_saisi_ = true;
        DataSource1->prepare_edition();
    });
    connect(RENS_15, &QLineEdit::textEdited, this, [this] {
        mdp_consultation_saisi_ = true;
        DataSource1->prepare_edition();
    });

    connect(BitBtn1, &QPushButton::clicked, this, &TFormsoc::BitBtn1Click);
    connect(BitBtn6, &QPushButton::clicked, this, &TFormsoc::BitBtn6Click);
    connect(BitBtn3, &QPushButton::clicked, this, &TFormsoc::BitBtn3Click);
    connect(PageControl1, &QTabWidget::currentChanged, this, &TFormsoc::PageControl1Change);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    connect(Timer1, &QTimer::timeout, this, &TFormsoc::Timer1Timer);

    FormCreate();
}

// FormClose also runs here for a form deleted without passing through done; ferme_ makes the call
// harmless after a normal close. The global pointer is cleared only when it designates this form,
// so another instance keeps its own.
TFormsoc::~TFormsoc()
{
    FormClose();
    if (Formsoc == this)
        Formsoc = nullptr;
    delete ui;
}

void TFormsoc::FormCreate()
{
    couleur_fenetre_principale(this);
    // Reset during construction, so a caller has to set creation after building the form.
    creation = false;
    if (DataModule1)
        cxchemin->setText(DataModule1->chemin_dossiers);

    // Without a data module the link gets a null table; the other methods test DataModule1 before
    // they reach the row.
    DataSource1 = new lien_champs(DataModule1 ? DataModule1->UniTable_societe : nullptr, this);
    DataSource1->setObjectName(QStringLiteral("DataSource1"));
    // The widget's object name serves as the column name, so renaming one of these widgets in the
    // form design changes the column it is bound to.
    for (QLineEdit* e : {RAISON_SOC, ADRESSE_1, ADRESSE_2, CODE_POST, VILLE, PAYS, TEL, GSM, TELEX, FAX, EMAIL, SITE_WEB,
                         REGIME_DEC, NUM_CEE, ACTIVITE, REPONSABLE, SIRET, SIREN, RC, RENS_02, RENS_04, RENS_06,
                         RENS_07, CPTE_TVA_ACH, CPTE_TVA_IMO, CODE_JO, CPTE_TVA_VTE1, CPTE_TVA_VTE2, CODE_JOVTE,
                         RENS_14, RENS_17, RENS_18, RENS_19, RENS_16})
        DataSource1->lie_texte(e, e->objectName());
    // The export page shows RENS_17 and RENS_18 a second time. Their editors need other object
    // names, so the column is given explicitly.
    DataSource1->lie_texte(RENS_17_export, QStringLiteral("RENS_17"));
    DataSource1->lie_texte(RENS_18_export, QStringLiteral("RENS_18"));
    DataSource1->lie_option(option07, QStringLiteral("option07"));
    DataSource1->lie_option(option08, QStringLiteral("option08"));
    DataSource1->lie_combo(FORME_JUR, QStringLiteral("FORME_JUR"));
    DataSource1->lie_montant(CAPITAL, QStringLiteral("CAPITAL"));
    DataSource1->lie_montant(TX_TVA_01, QStringLiteral("TX_TVA_01"));
    DataSource1->lie_montant(TX_TVA_02, QStringLiteral("TX_TVA_02"));
    DataSource1->lie_date(DEBUT_EXER, QStringLiteral("DEBUT_EXER"));
    DataSource1->lie_date(FIN_EXER, QStringLiteral("FIN_EXER"));
    DataSource1->lie_entier(option09, QStringLiteral("option09"));

    // Paired with the opposite call in FormClose, which ferme_ limits to one run.
    tuiles_visibles(false);
    Timer1->start();
}

void TFormsoc::showEvent(QShowEvent* event)
{
    // A spontaneous show comes from the window system, for example on restoring a minimised
    // window. It must not reload the row or send the user back to the first page.
    if (!event->spontaneous())
        FormShow();
    QDialog::showEvent(event);
}

void TFormsoc::FormShow()
{
    if (DataModule1) {
        Table& societe = *DataModule1->UniTable_societe;
        if (!societe.active())
            societe.open();
        // Refreshed even when the table was already open, so the editors start from the row as the
        // database has it now.
        societe.refresh();
    }
    PageControl1->tabBar()->show();
    // A hidden tab keeps its index, so the page numbers of the enum still match the tab widget.
    PageControl1->setTabVisible(page_identifiant, false);
    PageControl1->setCurrentIndex(page_coordonnees);
    // Called by hand because currentChanged is not emitted when the page was already current, and
    // the focus would then not be set.
    PageControl1Change(page_coordonnees);
    // Sets the buttons at once instead of leaving them wrong until the first tick.
    Timer1Timer();
}

void TFormsoc::FormClose()
{
    if (ferme_)
        return;
    ferme_ = true;
    Timer1->stop();
    tuiles_visibles(true);
}

void TFormsoc::PageControl1Change(int index)
{
    switch (index) {
    case page_coordonnees:
        RAISON_SOC->setFocus();
        break;
    case page_juridique:
        FORME_JUR->setFocus();
        break;
    case page_dossier:
        RENS_02->setFocus();
        break;
    default:
        break;
    }
}

void TFormsoc::Timer1Timer()
{
    const int page = PageControl1->currentIndex();
    // The identifier page is never shown: the company page is the first.
    BitBtn6->setEnabled(page > page_coordonnees);
    // OK already appears on the accounting page, so the export page is optional and is reached by
    // its tab. A company name made only of spaces keeps OK disabled.
    if (page == page_comptable || page == page_export) {
        BitBtn1->setText(QStringLiteral("OK"));
        BitBtn1->setEnabled(!RAISON_SOC->text().trimmed().isEmpty());
    } else {
        BitBtn1->setText(QStringLiteral("Suivant"));
        BitBtn1->setEnabled(true);
    }
}

void TFormsoc::BitBtn6Click()
{
    const int page = PageControl1->currentIndex();
    // Repeats the timer's test, since the button's state can be one interval old. Index 0 is the
    // hidden page, hence the stop at 1.
    if (page > page_coordonnees)
        PageControl1->setCurrentIndex(page - 1);
}

void TFormsoc::BitBtn1Click()
{
    const int page = PageControl1->currentIndex();
    if (page < page_comptable) {
        PageControl1->setCurrentIndex(page + 1);
        return;
    }
    // The name can be cleared between two ticks while OK is still enabled, so it is tested again
    // here.
    if (RAISON_SOC->text().trimmed().isEmpty()) {
        PageControl1->setCurrentIndex(page_coordonnees);
        affiche_message(QStringLiteral("Raison sociale obligatoire"), true, 0);
        RAISON_SOC->setFocus();
        return;
    }
    // With no pending edit the form closes with result 1 and writes nothing. A failed save keeps
    // it open with the edits still pending, so the user can correct them and press OK again.
    if (DataModule1 && en_edition(*DataModule1->UniTable_societe) && !enregistre())
        return;
    done(1);
}

// Posts the company row: the passwords typed become their hashes, the main
// folder is created, and the company name becomes the dossier's name.
bool TFormsoc::enregistre()
{
    Table& societe = *DataModule1->UniTable_societe;
    try {
        const struct {
            QLineEdit* editeur;
            bool saisi;
            QString colonne;
        } mots_de_passe[] = {{RENS_20, mdp_principal_saisi_, QStringLiteral("RENS_20")},
                             {RENS_15, mdp_consultation_saisi_, QStringLiteral("RENS_15")}};
        for (const auto& m : mots_de_passe) {
            Field f = societe.fieldByName(m.colonne);
            // Typed text is stored as its hash, and an editor typed in and then emptied stores an
            // empty text. If the post fails later the flags stay set, so the next OK hashes the
            // editor's text again and not the hash already in the field.
            if (m.saisi) {
                f.set(m.editeur->text().isEmpty() ? QStringLiteral("") : hache_mot_de_passe(m.editeur->text()));
            } else {
                // A password still stored in clear is stored as its hash.
                const QString stocke = f.asString();
                // Without est_hache an existing hash would be hashed once more at a later save,
                // and the password would no longer match.
                if (!stocke.trimmed().isEmpty() && !est_hache(stocke))
                    f.set(hache_mot_de_passe(stocke));
            }
        }
    } catch (const erreur_crypto& e) {
        affiche_message(QString::fromUtf8(e.what()), true, 0);
        return false;
    }

    const QString rens02 = societe.fieldByName(QStringLiteral("RENS_02")).asString();
    // Done before the post, so a folder that cannot be created leaves the row unsaved. mkpath also
    // succeeds when the folder already exists; an empty path is accepted and creates nothing.
    if (!rens02.isEmpty() && !QDir().mkpath(rens02)) {
        PageControl1->setCurrentIndex(page_dossier);
        affiche_message(QStringLiteral("Création du répertoire impossible :\r") + rens02, true, 0);
        RENS_02->setFocus();
        return false;
    }

    // Read before the row is posted and reloaded, but given to nom_dossier only once the post has
    // succeeded.
    const QString raison = societe.fieldByName(QStringLiteral("RAISON_SOC")).asString();
    if (!societe.post()) {
        affiche_message(societe.lastError(), true, 0);
        return false;
    }
    societe.refresh();
    societe.close();
    societe.open();
    DataModule1->nom_dossier = raison;
    mdp_principal_saisi_ = false;
    mdp_consultation_saisi_ = false;
    return true;
}

// BitBtn1Click passes 1 after its checks and reject passes 2. Any result other than 1 cancels the
// pending row before the dialog is hidden.
void TFormsoc::done(int r)
{
    // Closing without OK drops what was typed.
    if (r != 1 && DataModule1 && en_edition(*DataModule1->UniTable_societe))
        DataModule1->UniTable_societe->cancel();
    QDialog::done(r);
    FormClose();
}

void TFormsoc::reject()
{
    // QDialog's own reject would end with result 0.
    done(2);
}

bool TFormsoc::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == EMAIL)
            ouvre_email();
        else if (watched == SITE_WEB)
            ouvre_site();
    }
    // The double click is not consumed, so the editor still handles it as usual.
    return QDialog::eventFilter(watched, event);
}

void TFormsoc::ouvre_email()
{
    const QString adresse = EMAIL->text().trimmed();
    if (!adresse.isEmpty())
        ouvre_document(this, QStringLiteral("mailto:") + adresse, QString(), QString(), 1, false);
}

void TFormsoc::ouvre_site()
{
    const QString site = SITE_WEB->text().trimmed();
    if (!site.isEmpty())
        ouvre_document(this, QStringLiteral("Http://") + site, QString(), QString(), 1, false);
}

void TFormsoc::choisit_repertoire(QLineEdit* editeur)
{
    const QString choisi =
        QFileDialog::getExistingDirectory(this, QStringLiteral("Choix du répertoire"), editeur->text());
    // A cancelled chooser returns an empty path, and the folder already entered is kept.
    if (choisi.isEmpty())
        return;
    editeur->setText(QDir::fromNativeSeparators(choisi));
    // setText emits no textEdited, so the new folder is handed to DataSource1 explicitly.
    DataSource1->saisie(editeur);
}

void TFormsoc::BitBtn3Click()
{
    const QString nom = TDataModule1::UniConnectionserveur;
    // An existing connection is fetched without opening it; adding it again under the same name
    // would replace it. It is closed before the settings change because they take effect at the
    // next open, and it stays registered, closed, after the test.
    QSqlDatabase db = QSqlDatabase::contains(nom) ? QSqlDatabase::database(nom, false)
                                                  : QSqlDatabase::addDatabase(QStringLiteral("QMYSQL"), nom);
    db.close();
    db.setHostName(adresse_serveur->text());
    db.setPort(port_serveur->value());
    db.setUserName(utilisateur_serveur->text());
    db.setPassword(mdp_serveur->text());
    db.open();
    if (db.isOpen()) {
        affiche_message(QStringLiteral("Serveur ") + adresse_serveur->text() + QStringLiteral(" connecté."), false, 0);
        db.close();
    } else {
        affiche_message(QStringLiteral("Connection impossible avec ces paramêtres."), true, 0);
    }
}

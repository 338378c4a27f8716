// Customer allocation of sales pages and indexing of pages by search words.
//
// Both jobs read the pages once, collect their changes while they walk them
// and write everything at the end in one transaction on the dossier
// connection, every value bound. A cancelled run writes nothing.
#include "Udatamodule1.h"

#include "UOKmessage.h"
#include "Utools.h"
#include "dataset.h"
#include "formprogress.h"
#include "memtable.h"
#include "recherche_clients.h"

#include <QApplication>
#include <QCoreApplication>
#include <QHash>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QVector>

#include <algorithm>

namespace {

using namespace recherche_clients;

// Company identifier of a company without a valid SIRET: matches nothing.
const QString identifiant_invalide = QStringLiteral("##@@");
// Longest index text of a page (width of ENTETE_COL).
constexpr int largeur_index = 250;

// The page text for the customer search.
QString prepare_page_client(lecteur_page& lecteur, int id_batch, int page)
{
    return texte_page_client(lecteur, id_batch, page);
}

// The compact page text of the indexing and its search form.
void prepare_texte_indexation(lecteur_page& lecteur, int id_batch, int page, QString& compact, QString& recherche)
{
    compact = corrige_comptoir(lecteur.texte(id_batch, page, true));
    recherche = forme_recherche(compact);
}

bool est_devis(const QString& ref_document, const QString& recherche)
{
    if (!rogne(ref_document).isEmpty())
        return false;
    const int devis = position(recherche, QStringLiteral("DEV1S"));
    if (devis == 0)
        return false;
    const int facture = position(recherche, QStringLiteral("FACT"));
    const int avoir = position(recherche, QStringLiteral("AV01R"));
    // The quote word must come before any FACT or AV01R. With DEV1S at 12, FACT at 40 and no AV01R
    // the page passes; with FACT at 5 it does not. B0NP0URAC anywhere in the text refuses the
    // page.
    return (facture == 0 || devis < facture) && (avoir == 0 || devis < avoir)
           && !contient(recherche, QStringLiteral("B0NP0URAC"));
}

// A text value as written: a NULL column read as text is written as an
// empty text, like every other text of the page.
QString texte_ecrit(const QString& s)
{
    return s.isNull() ? QStringLiteral("") : s;
}

// One update of the script: a statement and its bound values.
using instruction = BoundStatement;

// Runs the script in one transaction on the dossier connection, through
// `sql`. Empty on success, else the reason (everything rolled back).
QString execute_mises_a_jour(Query& sql, const QVector<instruction>& script)
{
    if (sql.execAll(QList<BoundStatement>(script.cbegin(), script.cend())))
        return QString();
    return sql.lastError();
}

// Batch and page are zero-padded to 6 and 4 digits and joined without a separator: batch 42, page
// 7 gives 0000420007 after the prefix. A longer number is not cut.
QString numero_page(const QString& prefixe, int id_batch, int page)
{
    return prefixe + QStringLiteral("%1").arg(id_batch, 6, 10, QLatin1Char('0'))
           + QStringLiteral("%1").arg(page, 4, 10, QLatin1Char('0'));
}

// The progress window of one run, with the hourglass cursor: modal to the
// window the job was started from, closed (and the cursor restored) when the
// run ends, however it ends.
class progression
{
public:
    // Without a QApplication, as in a console run, nothing is built: fenetre_ stays null and
    // interface_ false, and the other methods cope with that. ferme() undoes what is set up here.
    progression(const QString& ligne1, int maximum)
    {
        if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
            return;
        interface_ = true;
        QApplication::setOverrideCursor(Qt::WaitCursor);
        // The previous global window is remembered so that ferme() can put it back, which lets a
        // run started inside another one leave the outer pointer intact.
        precedente_ = Formprogresswexo;
        QWidget* parent = QApplication::activeModalWidget();
        if (!parent)
            parent = QApplication::activeWindow();
        fenetre_ = new TFormprogresswexo(parent);
        Formprogresswexo = fenetre_;
        fenetre_->setWindowModality(parent ? Qt::WindowModal : Qt::ApplicationModal);
        fenetre_->setWindowTitle(QStringLiteral("Indexation documents en cours"));
        fenetre_->label1->setText(ligne1);
        fenetre_->label2->clear();
        fenetre_->label3->clear();
        fenetre_->ProgressBar1->setRange(1, std::max(1, maximum));
        fenetre_->annule->setVisible(true);
        fenetre_->show();
    }
    ~progression() { ferme(); }

    progression(const progression&) = delete;
    progression& operator=(const progression&) = delete;

    // Processing events here repaints the window and delivers a click on the cancel button, which
    // annulee() can then report. It happens even without a window.
    void etape(int position_barre, const QString& ligne2, const QString& ligne3)
    {
        if (fenetre_) {
            fenetre_->ProgressBar1->setValue(position_barre);
            fenetre_->label2->setText(ligne2);
            fenetre_->label3->setText(ligne3);
        }
        QCoreApplication::processEvents();
    }

    // The QPointer turns null if the window is destroyed elsewhere, for instance with its parent;
    // the run then counts as not cancelled.
    bool annulee() const { return fenetre_ && fenetre_->annulons; }

    // May be called more than once: a completed run calls it before showing its messages, and the
    // destructor calls it again, also when an exception ends the run. Only the first call acts.
    void ferme()
    {
        if (ferme_)
            return;
        ferme_ = true;
        if (fenetre_) {
            delete fenetre_.data();
            Formprogresswexo = precedente_;
        }
        // Override cursors form a stack, so one restore must match the one push of the
        // constructor, and none is due when the constructor returned early.
        if (interface_)
            QApplication::restoreOverrideCursor();
    }

private:
    QPointer<TFormprogresswexo> fenetre_;
    TFormprogresswexo* precedente_ = nullptr;
    bool interface_ = false;
    bool ferme_ = false;
};

// Closes a dataset when the run ends, however it ends.
struct fermeture
{
    Dataset* ds;
    ~fermeture()
    {
        if (ds->active())
            ds->close();
    }
};

} // namespace

// Gives the same page text that the allocation searches, for a single page. It builds a reader for
// this one call, where the batch run keeps one reader for all its pages.
QString TDataModule1::charge_elements_pour_recherche_fournisseur(int xID_BATCH, int xPage_BATCH)
{
    lecteur_page lecteur(UNconnection_dossier);
    return prepare_page_client(lecteur, xID_BATCH, xPage_BATCH);
}

// Looks for the customer of each sales page and stores it. The run loads the company, the customer
// list and the company's own accounts, walks the waiting pages and collects updates in script,
// then executes them together. An xID_BATCH above 0 restricts it to that batch, and xverbose 1
// shows the result in a box. A dataset that fails to open throws erreur_donnees, while a failed
// transaction is only reported.
void TDataModule1::ventilation_clients_batch(int xverbose, int xID_BATCH)
{
    QVector<instruction> script;
    int nb_ventiles = 0;
    int nb_non_trouves = 0;
    int nb_devis = 0;
    ecritev(QStringLiteral("Ventilation client"));

    if (!UniTable_societe->active() && !UniTable_societe->open())
        throw erreur_donnees(UniTable_societe->lastError());
    QString identifiant = garde_chiffres(UniTable_societe->fieldByName(QStringLiteral("SIRET")).asString());
    // A SIRET has 14 digits. Any other length becomes the marker, not an empty text, because the
    // page test below compares the first 9 characters and an empty identifier would equal every
    // blank supplier reference.
    if (identifiant.size() != 14)
        identifiant = identifiant_invalide;
    const QString nom_societe = supprime_blancs(UniTable_societe->fieldByName(QStringLiteral("RAISON_SOC")).asString());
    const QString nom_societe_maj = majuscules(nom_societe);

    // Customer list: the customer accounts of the chart, longest search name
    // first (accounts of equal length in chart order).
    mem_plan_client->close();
    mem_plan_client->emptyTable();
    fermeture fin_clients{mem_plan_client};
    const QVector<client> clients = clients_du_plan(UNconnection_dossier, nom_societe_maj);
    if (!mem_plan_client->open())
        throw erreur_donnees(mem_plan_client->lastError());
    QHash<QString, int> par_compte;
    for (int i = 0; i < clients.size(); ++i) {
        const client& c = clients.at(i);
        mem_plan_client->append();
        mem_plan_client->fieldByName(QStringLiteral("Compte")).set(c.Compte);
        mem_plan_client->fieldByName(QStringLiteral("Libelle")).set(c.Libelle);
        mem_plan_client->fieldByName(QStringLiteral("Librech")).set(c.Librech);
        mem_plan_client->fieldByName(QStringLiteral("LONG")).set(c.LONG);
        if (!mem_plan_client->post())
            throw erreur_donnees(mem_plan_client->lastError());
        // On a repeated account the first entry wins, which in this order is the one with the
        // longest search name; QHash::insert alone would keep the last.
        if (!par_compte.contains(c.Compte))
            par_compte.insert(c.Compte, i);
    }

    // The company's own card: its accounts go into every considered page.
    QStringList comptes_propres;
    if (identifiant != identifiant_invalide) {
        Query cartes;
        cartes.setConnectionName(UNconnection_dossier);
        cartes.setSql(QStringLiteral("select Identification, NUM_ACC1, NUM_ACC2, NUM_ACC3 from parametres_fournisseurs "
                                     "where Identification like :Identification escape '!' order by Identification"));
        // The full SIRET is tried first, then its first 9 digits, the SIREN shared by all
        // establishments of a company: 12345678900012 falls back to 123456789.
        for (const int longueur : {14, 9}) {
            const QString debut = identifiant.left(longueur);
            cartes.setParam(QStringLiteral("Identification"), motif_like_debut(debut));
            if (!cartes.open())
                throw erreur_donnees(cartes.lastError());
            // Only the first row in identification order is considered. Its prefix is compared
            // again in code, so a row that LIKE accepted more loosely is refused.
            if (!cartes.eof() && cartes.field(0).asString().left(longueur) == debut) {
                const QStringList comptes = {cartes.field(1).asString(), cartes.field(2).asString(),
                                             cartes.field(3).asString()};
                // A card whose three accounts are all blank counts as no card, so the shorter
                // prefix still gets its turn.
                if (std::any_of(comptes.cbegin(), comptes.cend(),
                                [](const QString& c) { return !rogne(c).isEmpty(); }))
                    comptes_propres = comptes;
            }
            cartes.close();
            if (!comptes_propres.isEmpty())
                break;
        }
    }

    // The pages still waiting for accounting, only the columns used here.
    Query& pages = *UniQuerybatch_page;
    pages.close();
    // The null test is needed because in SQL a null compared with <> 'O' is not true, and pages
    // without an export mark would drop out.
    QString sql = QStringLiteral("select ID_BATCH, Page_BATCH, CPTE_TTC, REF_fournisseur, REF_document "
                                 "from Batch_numerisation_page where autorise_compta = 'O' "
                                 "and (OK_export_cpta is null or OK_export_cpta <> 'O')");
    if (xID_BATCH > 0) {
        sql += QStringLiteral(" and ID_BATCH = :ID_BATCH");
        pages.setParam(QStringLiteral("ID_BATCH"), xID_BATCH);
    }
    pages.setSql(sql + QStringLiteral(" order by ID_BATCH, Page_BATCH"));
    if (!pages.open())
        throw erreur_donnees(pages.lastError());
    fermeture fin_pages{&pages};

    progression fenetre(QStringLiteral("Ventilation clients"), pages.recordCount() + 5);
    lecteur_page lecteur(UNconnection_dossier);
    int nb_pages = 0;
    for (pages.first(); !pages.eof(); pages.next()) {
        ++nb_pages;
        const int id_batch = pages.fieldByName(QStringLiteral("ID_BATCH")).asInteger();
        const int page = pages.fieldByName(QStringLiteral("Page_BATCH")).asInteger();
        const QString cpte_ttc = pages.fieldByName(QStringLiteral("CPTE_TTC")).asString();
        const QString ref_document = pages.fieldByName(QStringLiteral("REF_document")).asString();
        const QString ref_fournisseur = pages.fieldByName(QStringLiteral("REF_fournisseur")).asString();
        const QVariantMap cle = {{QStringLiteral("ID_BATCH"), id_batch}, {QStringLiteral("Page_BATCH"), page}};
        const QString condition = QStringLiteral(" where ID_BATCH=:ID_BATCH and Page_BATCH=:Page_BATCH");

        // Two things make a page a sales page: its account is a customer account, or its supplier
        // reference begins with the company's own first 9 digits, the company being the issuer.
        // Other pages get no update at all.
        if (compte_client(cpte_ttc) || ref_fournisseur.left(9) == identifiant.left(9)) {
            // The fallback label serves pages with no account or with one missing from the list.
            // libelle_a_ventiler then decides from the label whether the page is searched.
            QString nom_client = QStringLiteral("CLIENT DIVERS");
            if (!cpte_ttc.isEmpty()) {
                const auto it = par_compte.constFind(cpte_ttc);
                if (it != par_compte.constEnd())
                    nom_client = clients.at(*it).Libelle;
            }
            const bool a_chercher = libelle_a_ventiler(nom_client, nom_societe_maj);
            bool devis = false;
            if (a_chercher) {
                const QString brut = prepare_page_client(lecteur, id_batch, page);
                const int limite = limite_recherche(brut);
                const QString recherche = forme_recherche(brut);
                devis = est_devis(ref_document, recherche);
                if (!recherche.isEmpty()) {
                    // The result is an index into clients, negative when nothing matches. A match
                    // whose label is blank is counted as not found, and a page without search text
                    // is counted nowhere.
                    const int i = cherche_client_page(clients, brut, recherche, limite);
                    if (i >= 0 && !rogne(clients.at(i).Libelle).isEmpty()) {
                        ++nb_ventiles;
                        QVariantMap v = cle;
                        v.insert(QStringLiteral("Nom_fournisseur"), rogne(clients.at(i).Libelle.left(50)));
                        v.insert(QStringLiteral("CPTE_TTC"), clients.at(i).Compte);
                        script << instruction{QStringLiteral("update Batch_numerisation_page set "
                                                             "Nom_fournisseur=:Nom_fournisseur, CPTE_TTC=:CPTE_TTC")
                                                  + condition,
                                              v};
                    } else {
                        ++nb_non_trouves;
                    }
                }
            }
            if (!comptes_propres.isEmpty()) {
                QVariantMap v = cle;
                v.insert(QStringLiteral("CPTE_HT"), texte_ecrit(comptes_propres.at(0)));
                v.insert(QStringLiteral("CPTE_AC1"), texte_ecrit(comptes_propres.at(1)));
                v.insert(QStringLiteral("CPTE_AC2"), texte_ecrit(comptes_propres.at(2)));
                script << instruction{QStringLiteral("update Batch_numerisation_page set "
                                                     "CPTE_HT=:CPTE_HT, CPTE_AC1=:CPTE_AC1, CPTE_AC2=:CPTE_AC2")
                                          + condition,
                                      v};
            }
            // This update must follow the customer update in the script: both set CPTE_TTC and the
            // last one wins, so a quote ends with an empty account although the customer name
            // found for it stays. The $$DEVIS reference also makes est_devis answer false on a
            // later run.
            if (devis) {
                ++nb_devis;
                QVariantMap v = cle;
                v.insert(QStringLiteral("REF_document"), QStringLiteral("$$DEVIS"));
                v.insert(QStringLiteral("CPTE_TTC"), QStringLiteral(""));
                script << instruction{QStringLiteral("update Batch_numerisation_page set "
                                                     "REF_document=:REF_document, CPTE_TTC=:CPTE_TTC")
                                          + condition,
                                      v};
            }
        }

        // The window is refreshed on pages 11, 22, 33 and so on, so a cancel click may wait for
        // the next of these pages before it is seen.
        if (nb_pages % 11 == 0)
            fenetre.etape(nb_pages, numero_page(QStringLiteral("Analyse doc N° "), id_batch, page),
                          QString::number(nb_ventiles)
                              + QStringLiteral(" nouvelle(s) facture(s) client(s) ventilée(s)"));
        if (fenetre.annulee())
            return;  // nothing written: the script is dropped
    }
    // Closed before the transaction, so the hourglass and the modal window are gone when a message
    // box appears.
    fenetre.ferme();

    bool echec = false;
    if (!script.isEmpty()) {
        const QString erreur = execute_mises_a_jour(*UniSQL1, script);
        if (erreur.isEmpty()) {
            ecritev(QStringLiteral("Fin ventilation client"));
            if (nb_non_trouves > 0) {
                const QString t = QString::number(nb_non_trouves) + QStringLiteral(" client(s) non trouvé(s)");
                liste_erreurs += t + QStringLiteral("\r\n");
                ecritev(t);
            }
            if (nb_devis > 0) {
                const QString t =
                    QString::number(nb_devis) + QStringLiteral("devis client(s) à la place de facture à controler");
                liste_erreurs += t + QStringLiteral("\r\n");
                ecritev(t);
            }
        } else {
            echec = true;
            if (!mode_tache_de_fond)
                affiche_message(QStringLiteral("Erreur transaction pendant l'afection des comptes clients"), true, 0);
            ecritev(QStringLiteral("ERREUR VALIDATION ventilation client"));
            liste_erreurs += QStringLiteral("VTL CLT non validé, erreur transaction\r\n");
        }
    }

    // After a failed transaction nothing was allocated: no count is claimed.
    if (xverbose == 1 && !echec) {
        if (nb_ventiles == 0)
            affiche_message(QStringLiteral("Pas de nouvelles ventilation client"), false, 0);
        else
            affiche_message(QString::number(nb_ventiles)
                                + QStringLiteral(" ventilation(s) client(s) dans les facture de ventes"),
                            false, 0);
    }
}

// Adds one search word to the ENTETE_COL index of the pages whose text contains it. The walk
// covers all pages, with no accounting filter, and the updates are collected and executed together
// as in the allocation run.
void TDataModule1::indexation_batch(const QString& xcritere, int xverbose)
{
    const QString mot = majuscules(supprime_blancs(xcritere));
    // This second form of the word is compared only with the search form of the page, and mot only
    // with the compact text; the pairs must not be mixed.
    const QString mot_ocr = corrige_lettres_ocr(mot);

    Query& pages = *UniQuerybatch_page;
    pages.close();
    pages.setSql(QStringLiteral("select ID_BATCH, Page_BATCH, ENTETE_COL from Batch_numerisation_page "
                                "order by ID_BATCH, Page_BATCH"));
    if (!pages.open())
        throw erreur_donnees(pages.lastError());
    fermeture fin_pages{&pages};

    progression fenetre(QStringLiteral("Indexation batch"), 205);
    lecteur_page lecteur(UNconnection_dossier);
    QVector<instruction> script;
    int nb_pages = 0;
    int nb_indexees = 0;
    int barre = 0;
    for (pages.first(); !pages.eof(); pages.next()) {
        ++nb_pages;
        // The bar does not measure the total: it climbs to 200, drops to 0 on page 201 and climbs
        // again, below the fixed maximum of 205.
        if (++barre > 200)
            barre = 0;
        const int id_batch = pages.fieldByName(QStringLiteral("ID_BATCH")).asInteger();
        const int page = pages.fieldByName(QStringLiteral("Page_BATCH")).asInteger();
        const QString index = pages.fieldByName(QStringLiteral("ENTETE_COL")).asString();

        // An empty word matches no page, so the page text is not even read.
        if (!mot.isEmpty() && !index.contains(mot)) {
            QString compact;
            QString recherche;
            prepare_texte_indexation(lecteur, id_batch, page, compact, recherche);
            const bool trouve = !compact.isEmpty() && (contient(compact, mot) || contient(recherche, mot_ocr));
            if (trouve) {
                ++nb_indexees;
                QString nouvel_index = index + mot;
                // Words are joined without a separator: LOYER then EAU gives LOYEREAU. From 250
                // characters on, the index is replaced by the new word alone and the older words
                // are dropped: 244 + 5 = 249 is kept, 245 + 5 = 250 starts afresh.
                if (nouvel_index.size() >= largeur_index)
                    nouvel_index = mot.left(largeur_index);
                script << instruction{QStringLiteral("update Batch_numerisation_page set ENTETE_COL=:ENTETE_COL "
                                                     "where ID_BATCH=:ID_BATCH and Page_BATCH=:Page_BATCH"),
                                      {{QStringLiteral("ENTETE_COL"), nouvel_index},
                                       {QStringLiteral("ID_BATCH"), id_batch},
                                       {QStringLiteral("Page_BATCH"), page}}};
            }
        }

        if (nb_pages % 11 == 0)
            fenetre.etape(barre, numero_page(QStringLiteral("Indexation doc N° "), id_batch, page),
                          QString::number(nb_pages) + QStringLiteral(" doc(s) traité(s)"));
        if (fenetre.annulee()) {
            QCoreApplication::processEvents();
            return;  // nothing written: the script is dropped
        }
    }
    // The read query is closed before the same table is updated; the guard then finds it inactive
    // and does nothing.
    pages.close();
    fenetre.ferme();

    bool echec = false;
    // The && keeps an empty script from being executed; that case is not a failure and still gets
    // the message that nothing new was indexed.
    if (!script.isEmpty() && !execute_mises_a_jour(*UniSQL1, script).isEmpty()) {
        echec = true;
        affiche_message(QStringLiteral("Erreur transaction pendant l'indexation des documents"), true, 0);
    }

    // After a failed transaction nothing was indexed: no count is claimed.
    if (xverbose == 1 && !echec) {
        if (nb_indexees == 0)
            affiche_message(QStringLiteral("Pas de nouvelles Indexation"), false, 0);
        else
            affiche_message(QString::number(nb_indexees) + QStringLiteral(" indexation document(s)"), false, 0);
    }
}

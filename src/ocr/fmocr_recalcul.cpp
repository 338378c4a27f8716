// Batch recalculation of the OCR windows: once the user has taught the
// program something about a supplier (a zone template drawn, a card added or
// found for a page), every other page of the open batch profits from it
// without being recognised again. Each page gets, according to its state,
// its supplier name, the supplier's zone template with the VAT assignment,
// or the whole field extraction again on its stored characters.
#include "fmocr_commun.h"

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTableView>
#include <QTimer>
#include <QToolButton>

#include <cmath>
#include <exception>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Uokoption.h"
#include "Utools.h"
#include "dataset.h"
#include "formprogress.h"
#include "memtable.h"
#include "ocr_hote.h"

namespace {

const QString k_page_batch = QStringLiteral("Page_BATCH");
const QString k_ref = QStringLiteral("REF_fournisseur");
const QString k_nom = QStringLiteral("Nom_fournisseur");
const QString k_erreur = QStringLiteral("erreur");

// A step of the run that could not be carried out: the run stops there.
struct echec_recalcul
{
    QString raison;
};

// The analysis of the current page stopped (its characters or rules could
// not be read): the page is left as it was and the run goes on.
struct analyse_arretee
{
};

// The page numbers of batch `id`, in page order: only the key is read.
QList<int> pages_du_batch(const QString& connexion, int id)
{
    QList<int> pages;
    QSqlQuery q(QSqlDatabase::database(connexion, false));
    q.setForwardOnly(true);
    q.prepare(QStringLiteral("SELECT Page_BATCH FROM Batch_numerisation_page WHERE ID_BATCH = ? ORDER BY Page_BATCH"));
    q.addBindValue(id);
    if (!q.exec())
        throw echec_recalcul{q.lastError().text()};
    while (q.next())
        pages << q.value(0).toInt();
    return pages;
}

}  // namespace

void fenetre_ocr::SpeedButton2Click()
{
    if (Timermajfo)
        Timermajfo->start();
}

void fenetre_ocr::SpeedButton6Click()
{
    if (Timermajfo)
        Timermajfo->start();
}

bool fenetre_ocr::carte_avec_modele_zones()
{
    Table* cartes = Cadrefournisseurs1 ? Cadrefournisseurs1->UniTablefournisseur : nullptr;
    if (!cartes || !cartes->active() || cartes->isEmpty())
        return false;
    qint64 somme = 0;
    for (const char* c : {"Num_fact_yb", "Num_fact_w", "HT_yb", "HT_w", "TVA_yb", "TVA_w", "TTC_yb", "TTC_w"})
        somme += cartes->fieldByName(QString::fromLatin1(c)).asLargeInt();
    return somme != 0;
}

void fenetre_ocr::TimermajfoTimer()
{
    if (Timermajfo)
        Timermajfo->stop();
    Table* page = UniTablebatch_page;

    // Body processing: the pages are recognised again from the batch's file.
    // The pages already exported stay; the others go with their characters,
    // ruling lines and body lines, in one transaction, once the file is
    // loaded again and the user agreed.
    if (Checkcompta && !Checkcompta->isChecked()) {
        if (en_traitement || travail_en_cours())
            return;
        if (!UniTablebatch || !UniTablebatch->active() || UniTablebatch->isEmpty())
            return;
        // The questions go through the shared two-choice box; No when
        // nobody can answer (unattended run).
        if (!question_oui_non(QStringLiteral("Les documents non exportés du batch vont être supprimés puis traités à "
                                             "nouveau.\rVoulez vous continuer?")))
            return;
        affiche_liste_totale();
        const QString fichier = UniTablebatch->fieldByName(QStringLiteral("Nom_fichier")).asString();
        if (!ouvrir_document(fichier))
            return;
        {
            travail job(*this);
            en_traitement = true;
            ID_batch_selection = initalise_batch(lnom_fichier);
            if (ID_batch_selection > 0)
                initialise_pages(true, Check2passages && Check2passages->isChecked() ? 1 : 0, true);
            en_traitement = false;
        }
        UniTablebatch->refresh();
        if (page->active())
            page->refresh();
        return;
    }

    const bool tous = question_oui_non(QStringLiteral("Voulez vous recalculer tous les documents non modifiée"));
    affiche_liste_totale();
    jai_ajoute_un_fournisseur = false;

    // A batch run in progress keeps its pages.
    if (en_traitement || travail_en_cours())
        return;

    travail job(*this);
    en_calcul = true;
    en_traitement = true;
    analyses_arretees.clear();
    if (Memo1)
        Memo1->hide();
    QApplication::setOverrideCursor(Qt::WaitCursor);

    const bool batch_actif = UniTablebatch && UniTablebatch->active() && !UniTablebatch->isEmpty() && page &&
                             page->active();
    const int id = batch_actif ? UniTablebatch->fieldByName(QStringLiteral("ID")).asInteger() : 0;
    const QString connexion = page ? page->connectionName() : TDataModule1::UNconnection_dossier;
    QString raison;
    QList<int> pages;
    try {
        if (batch_actif)
            pages = pages_du_batch(connexion, id);
    } catch (const echec_recalcul& e) {
        raison = e.raison;
    }

    // The progress window, shown without blocking; nothing to cancel.
    TFormprogresswexo* progression_precedente = Formprogresswexo;
    auto* progression = new TFormprogresswexo(this);
    Formprogresswexo = progression;
    progression->label1->setText(QStringLiteral("Mise à jour document(s)"));
    progression->ProgressBar1->setRange(1, static_cast<int>(pages.size()) + 10);
    progression->annule->hide();
    progression->setWindowTitle(QStringLiteral("Mise a jour document(s) en cours"));
    progression->label3->setText(tous ? QStringLiteral("Recalcul tous les docs non modifiés")
                                      : QStringLiteral("Recalcul des docs avec erreur(s)"));
    progression->show();

    // The lists stop following the rows while they are rewritten.
    Table* cartes = Cadrefournisseurs1 ? Cadrefournisseurs1->UniTablefournisseur : nullptr;
    QList<Dataset*> figes;
    for (Dataset* d : {static_cast<Dataset*>(cartes), static_cast<Dataset*>(page), static_cast<Dataset*>(tablerow)})
        if (d) {
            d->disableControls();
            figes << d;
        }
    for (QTableView* g : {grillerow, grillepage})
        if (g)
            g->setUpdatesEnabled(false);
    const QVariantList page_courante =
        batch_actif && !page->isEmpty()
            ? QVariantList{page->fieldByName(QStringLiteral("ID_BATCH")).value(), page->fieldByName(k_page_batch).value()}
            : QVariantList();

    // The batch window writes the run in one transaction: a database or
    // engine failure undoes the whole run. A page whose analysis stopped is
    // not a failure of the run: nothing more is done on it (the analysis
    // wrote nothing), the run goes on with the next page and names the pages
    // it skipped once it is over.
    const bool avec_transaction = !politique.tache_de_fond;
    QSqlDatabase db = QSqlDatabase::database(connexion, false);
    bool transaction = false;
    if (raison.isEmpty() && avec_transaction && !pages.isEmpty()) {
        transaction = db.isOpen() && db.transaction();
        if (!transaction)
            raison = db.lastError().text().trimmed().isEmpty() ? QStringLiteral("transaction impossible")
                                                                : db.lastError().text();
    }

    if (raison.isEmpty()) {
        try {
            // The page `p` current in the page table (the extraction may have
            // moved it).
            auto sur_la_page = [&](int p) {
                if (!page->locateKey({id, p}))
                    throw echec_recalcul{QStringLiteral("page ") + QString::number(p) + QStringLiteral(" introuvable")};
            };
            auto poste = [&](int p) {
                if (!page->post()) {
                    const QString e = page->lastError();
                    page->cancel();
                    throw echec_recalcul{QStringLiteral("page ") + QString::number(p) + QStringLiteral(" : ") + e};
                }
                page->refresh();
                sur_la_page(p);
            };
            auto edite = [&](int p) {
                if (!page->edit())
                    throw echec_recalcul{QStringLiteral("page ") + QString::number(p) + QStringLiteral(" : ") +
                                         page->lastError()};
            };
            // The extraction saves the row itself and reports a write it
            // could not make in the table's last error only: the error is
            // cleared before it runs, and a row it left unsaved is saved.
            auto avant_extraction = [&] {
                if (!page->lastError().isEmpty() && page->edit())
                    page->cancel();
            };
            auto apres_extraction = [&](int p) {
                if (page->state() == DatasetState::Edit || page->state() == DatasetState::Insert) {
                    poste(p);
                    return;
                }
                if (!page->lastError().isEmpty())
                    throw echec_recalcul{QStringLiteral("page ") + QString::number(p) + QStringLiteral(" : ") +
                                         page->lastError()};
                sur_la_page(p);
            };
            auto texte = [&](const QString& champ) { return page->fieldByName(champ).asString(); };

            // The supplier's zone template and the VAT assignment on the
            // page's characters; a zero total is stored as null.
            auto applique_modele = [&](int p, int option) {
                recharge_elements();
                sur_la_page(p);
                edite(p);
                const qsizetype arrets = analyses_arretees.size();
                applique_zones_fournisseur(option);
                if (analyses_arretees.size() > arrets) {
                    page->cancel();
                    throw analyse_arretee{};
                }
                affecte_tva();
                for (const char* c :
                     {"Total_accessoire1", "Total_accessoire2", "Total_accessoire3", "Total_TVA", "Total_HT"}) {
                    Field f = page->fieldByName(QString::fromLatin1(c));
                    if (!f.isNull() && std::llround(f.asFloat() * 100.0) == 0)
                        f.clear();
                }
                poste(p);
            };
            auto remplit_nom = [&](int p, const QString& nom) {
                if (!texte(k_nom).isEmpty())
                    return;
                edite(p);
                page->fieldByName(k_nom).set(nom);
                poste(p);
            };
            auto extraction = [&](int p, bool recharge) {
                if (recharge) {
                    recharge_elements();
                    sur_la_page(p);
                }
                avant_extraction();
                const qsizetype arrets = analyses_arretees.size();
                analyse_page(1);
                apres_extraction(p);
                if (analyses_arretees.size() > arrets)
                    throw analyse_arretee{};
            };
            // cherche_fournisseur positions the card table and may add a card
            // from the company directory; the page stays current.
            auto fournisseur = [&](int p) {
                const QString nom = cherche_fournisseur(texte(k_ref));
                sur_la_page(p);
                return nom;
            };

            const QString nouveau = nouveau_fournisseur_avec_siret;
            int n = 0;
            for (const int p : pages) {
                if (!page->locateKey({id, p}))
                    continue;  // removed meanwhile
                const bool autorise = texte(QStringLiteral("autorise_compta")) == QLatin1String("O");
                progression->ProgressBar1->setValue(++n);
                QCoreApplication::processEvents();
                progression->label2->setText(QStringLiteral("Mise a jour doc N° ") + entier_zeros(p, 4));
                sur_la_page(p);
                const bool exporte = texte(QStringLiteral("OK_export_cpta")) == QLatin1String("O");
                if (exporte || !autorise)
                    continue;

                try {
                    // A card just added: only the pages of that supplier, and no
                    // extraction.
                    if (!nouveau.isEmpty()) {
                        if (texte(k_ref).left(5) != nouveau.left(5))
                            continue;
                        const QString nom = fournisseur(p);
                        if (nom.isEmpty())
                            continue;
                        remplit_nom(p, nom);
                        if (!texte(k_nom).trimmed().isEmpty() && carte_avec_modele_zones())
                            applique_modele(p, 1);
                        continue;
                    }

                    // The pages with an error mark first.
                    if (!texte(k_erreur).isEmpty()) {
                        const QString nom = fournisseur(p);
                        if (nom.isEmpty()) {
                            extraction(p, true);
                        } else {
                            remplit_nom(p, nom);
                            if (!texte(k_nom).trimmed().isEmpty()) {
                                bool recharge = true;
                                if (carte_avec_modele_zones()) {
                                    applique_modele(p, 1);
                                    recharge = false;
                                }
                                // The mark as the row now stands.
                                if (texte(k_erreur) == QLatin1String("X"))
                                    extraction(p, recharge);
                            }
                        }
                    }

                    // Then the pages without one, the page just recalculated
                    // included when it has none any more.
                    if (texte(k_erreur).isEmpty()) {
                        const QString nom = fournisseur(p);
                        if (nom.isEmpty())
                            continue;
                        remplit_nom(p, nom);
                        if (!texte(k_nom).trimmed().isEmpty() && carte_avec_modele_zones()) {
                            const int traitee = page->fieldByName(QStringLiteral("traitee")).asInteger();
                            applique_modele(p, tous && traitee < 1 ? 1 : 0);
                            if (tous && traitee == 0)
                                extraction(p, false);
                        }
                    }
                } catch (const analyse_arretee&) {
                    // Nothing more on this page; named at the end of the run.
                    if (page->state() == DatasetState::Edit || page->state() == DatasetState::Insert)
                        page->cancel();
                    if (!page->locateKey({id, p}))
                        page->first();
                }
            }
            if (transaction) {
                if (!db.commit())
                    throw echec_recalcul{db.lastError().text()};
                transaction = false;
            }
        } catch (const echec_recalcul& e) {
            raison = e.raison;
        } catch (const erreur_donnees& e) {
            raison = e.message();
        } catch (const std::exception& e) {
            raison = QString::fromLocal8Bit(e.what());
        } catch (...) {
            raison = QStringLiteral("erreur inconnue");
        }
    }

    if (!raison.isEmpty()) {
        // Nothing of this run is kept (batch window); nobody is told but the
        // error log.
        if (page && (page->state() == DatasetState::Edit || page->state() == DatasetState::Insert))
            page->cancel();
        if (transaction)
            db.rollback();
        if (DataModule1)
            DataModule1->ecriteverreur(QStringLiteral("Recalcul du batch numéro ") + QString::number(id) +
                                       (avec_transaction ? QStringLiteral(" annulé : ") : QStringLiteral(" arrêté : ")) +
                                       raison);
        if (cartes && cartes->active()) {
            if (cartes->state() == DatasetState::Edit || cartes->state() == DatasetState::Insert)
                cartes->cancel();
            cartes->refresh();
        }
        if (page && page->active())
            page->refresh();
    }

    // The display as it was.
    if (page && page->active() && !page_courante.isEmpty() && !page->locateKey(page_courante))
        page->first();
    Formprogresswexo = progression_precedente;
    delete progression;
    en_traitement = false;
    for (Dataset* d : figes)
        d->enableControls();
    for (QTableView* g : {grillerow, grillepage})
        if (g)
            g->setUpdatesEnabled(true);
    nouveau_fournisseur_avec_siret.clear();
    en_calcul = false;
    if (Memo1)
        Memo1->show();
    QApplication::restoreOverrideCursor();
    if (pbImg)
        pbImg->update();

    // The pages skipped because their analysis stopped, once the run kept
    // what it did.
    const QStringList arretees = analyses_arretees;
    analyses_arretees.clear();
    if (raison.isEmpty() && !arretees.isEmpty()) {
        const QString fin = QStringLiteral("Recalcul du batch numéro ") + QString::number(id) + QStringLiteral(" : ") +
                            QString::number(arretees.size()) +
                            QStringLiteral(" document(s) non recalculé(s), analyse arrêtée :\r") +
                            arretees.join(QStringLiteral("\r"));
        if (politique.tache_de_fond) {
            if (DataModule1)
                DataModule1->ecriteverreur(QString(fin).replace(u'\r', u' '));
        } else {
            message(fin);
        }
    }
}

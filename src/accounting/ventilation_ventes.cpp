/*
 * Finds a real customer for sales pages booked to a generic one, and fills empty income accounts
 * from the issuer's card. The calculation loads the customers once, then reads each page, searches
 * its recognised text and collects only the columns to change. The writing step runs after the
 * whole calculation has ended without error or cancel, so a stop halfway leaves the database
 * untouched. Read errors travel as exceptions up to the outer function, which logs them and
 * returns a fixed text.
 */
#include "ventilation_ventes.h"

#include "Udatamodule1.h"
#include "Utools.h"
#include "dataset.h"
#include "memtable.h"
#include "page_compta.h"
#include "recherche_clients.h"
#include "societe_compta.h"

#include <QHash>

#include <optional>

using namespace recherche_clients;

namespace {

// Both cuts are made before comparing with the page, so a name already stored in its cut form is
// not written again.
constexpr int largeur_nom = 50;
constexpr int largeur_compte = 20;
// Company identifier of a company without a valid SIRET: matches nothing.
const QString identifiant_invalide = QStringLiteral("##@@");

// Does nothing when the data module does not exist.
void journal(const QString& texte)
{
    if (DataModule1)
        DataModule1->ecritev(QStringLiteral("Ventilation clients : ") + texte);
}

struct page_vente {
    int ID_BATCH = 0;
    int Page_BATCH = 0;
    QString CPTE_TTC, CPTE_HT, CPTE_AC1, CPTE_AC2, REF_fournisseur, Nom_fournisseur;
};

class lecteur_ventes {
public:
    explicit lecteur_ventes(const QString& connexion) : l_(connexion) {}
    std::optional<page_vente> page(int id_batch, int page_batch)
    {
        const std::optional<page_compta> v = l_.lit(id_batch, page_batch);
        if (!v)
            return std::nullopt;
        page_vente p;
        p.ID_BATCH = id_batch;
        p.Page_BATCH = page_batch;
        p.CPTE_TTC = v->CPTE_TTC;
        p.CPTE_HT = v->CPTE_HT;
        p.CPTE_AC1 = v->CPTE_AC1;
        p.CPTE_AC2 = v->CPTE_AC2;
        p.REF_fournisseur = v->REF_fournisseur;
        p.Nom_fournisseur = v->Nom_fournisseur;
        return p;
    }

private:
    lecteur_page_compta l_;
};

// The three charge or income accounts of the issuer's card: the first card
// (Identification order) whose Identification begins with the identifier,
// taken when it is the identifier or shares its first 9 characters.
class comptes_emetteur {
public:
    explicit comptes_emetteur(const QString& connexion)
    {
        q_.setConnectionName(connexion);
        q_.setSql(QStringLiteral("select Identification, NUM_ACC1, NUM_ACC2, NUM_ACC3 from parametres_fournisseurs "
                                 "where Identification like :Identification escape '!' order by Identification"));
    }
    std::optional<QStringList> comptes(const QString& identifiant)
    {
        // An empty prefix begins every Identification, so the first card of the table would come
        // back.
        if (identifiant.isEmpty())
            return std::nullopt;
        q_.setParam(QStringLiteral("Identification"), motif_like_debut(identifiant));
        if (!q_.open())
            throw erreur_donnees(q_.lastError());
        std::optional<QStringList> r;
        if (!q_.eof()) {
            const QString id = q_.field(0).asString();
            // Only the first row is examined. Identifier 123456789 accepts card 12345678900012,
            // since the first nine characters agree; identifier 1234 finds the same card but is
            // refused, because 123456789 differs from 1234.
            if (id == identifiant || id.left(9) == identifiant.left(9))
                r = QStringList{q_.field(1).asString(), q_.field(2).asString(), q_.field(3).asString()};
        }
        q_.close();
        return r;
    }

private:
    Query q_;
};

// Pads both numbers with zeros: batch 12, page 3 ends in 0000120003. A number wider than its field
// is not cut.
QString numero_doc(int id_batch, int page_batch)
{
    return QStringLiteral("Analyse doc N° ") + QStringLiteral("%1").arg(id_batch, 6, 10, QLatin1Char('0'))
           + QStringLiteral("%1").arg(page_batch, 4, 10, QLatin1Char('0'));
}

} // namespace

plan_ventilation calcule_ventilation(const QString& connexion, const societe_compta& societe,
                                     const QVector<cle_page>& lignes, const suivi_progression& suivi)
{
    plan_ventilation plan;
    QString siret = garde_chiffres(societe.SIRET);
    // An empty SIRET would equal the empty REF_fournisseur of a page without issuer, and that page
    // would pass for one of the company's own sales. The marker prevents this.
    if (siret.size() != 14)
        siret = identifiant_invalide;
    const QString nom_societe_maj = majuscules(supprime_blancs(societe.RAISON_SOC));

    const QVector<client> clients = clients_du_plan(connexion, nom_societe_maj);
    // Maps an account to its index in clients. When an account appears twice the first entry wins,
    // and the list must not change while the indexes are in use.
    QHash<QString, int> par_compte;
    for (int i = 0; i < clients.size(); ++i)
        if (!par_compte.contains(clients.at(i).Compte))
            par_compte.insert(clients.at(i).Compte, i);

    lecteur_ventes pages(connexion);
    lecteur_page caracteres(connexion);
    comptes_emetteur cartes(connexion);
    const int maximum = int(lignes.size()) + 5;
    int fait = 0;
    for (const cle_page& k : lignes) {
        ++fait;
        const std::optional<page_vente> lue = pages.page(k.ID_BATCH, k.Page_BATCH);
        // The first nine digits of a SIRET identify the company and the rest its establishment, so
        // pages issued by another establishment of the company are considered too.
        if (lue && (est_compte_client(lue->CPTE_TTC) || lue->REF_fournisseur.left(9) == siret.left(9))) {
            const page_vente& p = *lue;
            modification_page m{p.ID_BATCH, p.Page_BATCH, {}};

            // An empty account, or one that the customer list does not hold, keeps this generic
            // label and so goes to the search.
            QString libelle = QStringLiteral("CLIENT DIVERS");
            if (!p.CPTE_TTC.isEmpty()) {
                const auto it = par_compte.constFind(p.CPTE_TTC);
                if (it != par_compte.constEnd())
                    libelle = clients.at(*it).Libelle;
            }
            if (libelle_a_ventiler(libelle, nom_societe_maj)) {
                const QString brut = texte_page_client(caracteres, p.ID_BATCH, p.Page_BATCH);
                // The limit is computed on the raw text, and the search receives both that text
                // and its search form.
                const int limite = limite_recherche(brut);
                const QString recherche = forme_recherche(brut);
                if (!recherche.isEmpty()) {
                    const int i = cherche_client_page(clients, brut, recherche, limite);
                    if (i >= 0 && !rogne(clients.at(i).Libelle).isEmpty()) {
                        // This count is not the size of the plan: a page that only receives income
                        // accounts is in the plan but is not counted here.
                        ++plan.nb_ventiles;
                        const QString nom = rogne(clients.at(i).Libelle.left(largeur_nom));
                        const QString compte = clients.at(i).Compte.left(largeur_compte);
                        if (nom != p.Nom_fournisseur)
                            m.colonnes.insert(QStringLiteral("Nom_fournisseur"), nom);
                        if (compte != p.CPTE_TTC)
                            m.colonnes.insert(QStringLiteral("CPTE_TTC"), compte);
                    }
                }
            }

            // One filled account is enough to leave all three alone, so accounts already entered
            // are never mixed with those of the card.
            if (rogne(p.CPTE_HT).isEmpty() && rogne(p.CPTE_AC1).isEmpty() && rogne(p.CPTE_AC2).isEmpty()) {
                const std::optional<QStringList> c = cartes.comptes(p.REF_fournisseur);
                if (c && std::any_of(c->cbegin(), c->cend(), [](const QString& s) { return !s.isEmpty(); })) {
                    const char* colonnes[] = {"CPTE_HT", "CPTE_AC1", "CPTE_AC2"};
                    // NUM_ACC1 goes to CPTE_HT, NUM_ACC2 to CPTE_AC1 and NUM_ACC3 to CPTE_AC2. An
                    // empty card account stays out of the map, so its column is not part of the
                    // UPDATE.
                    for (int j = 0; j < 3; ++j)
                        if (!c->at(j).isEmpty())
                            m.colonnes.insert(QString::fromLatin1(colonnes[j]), c->at(j).left(largeur_compte));
                }
            }
            if (!m.colonnes.isEmpty())
                plan.modifications << m;
        }

        // Skipped rows count too: 25 rows give calls at 11 and 22, with a maximum of 30. Fewer
        // than 11 rows give no call, hence no chance to cancel.
        if (fait % 11 == 0 && suivi
            && !suivi(fait, maximum, numero_doc(k.ID_BATCH, k.Page_BATCH),
                      QString::number(plan.nb_ventiles)
                          + QStringLiteral(" nouvelle(s) facture(s) client(s) ventilée(s)"))) {
            plan.annule = true;
            // Emptied so that a caller who overlooks the cancel flag has nothing to write.
            plan.modifications.clear();
            return plan;
        }
    }
    return plan;
}

resultat_ventilation ventilation_clients(const QString& connexion, int mode, const societe_compta& societe,
                                         const QVector<cle_page>& lignes, const suivi_progression& suivi)
{
    resultat_ventilation r;
    plan_ventilation plan;
    try {
        plan = calcule_ventilation(connexion, societe, lignes, suivi);
    } catch (const erreur_donnees& e) {
        // The database's own message goes to the log only; the caller gets the fixed text.
        journal(e.message());
        r.erreur = erreur_ventilation;
        return r;
    }
    if (plan.annule) {
        r.annule = true;
        return r;
    }
    const QString e = ecrit_plan(connexion, plan.modifications);
    if (!e.isEmpty()) {
        journal(e);
        r.erreur = erreur_ventilation;
        return r;
    }
    // Set after the write succeeded, so a failed or cancelled run reports 0.
    r.nb_ventiles = plan.nb_ventiles;
    if (mode == ventilation_rapport)
        r.message = plan.nb_ventiles == 0
                        ? QStringLiteral("Pas de nouvelles ventilation client")
                        : QString::number(plan.nb_ventiles)
                              + QStringLiteral(" ventilation(s) client(s) dans les facture de ventes");
    return r;
}

#include "affectation_comptable.h"

#include "Udatamodule1.h"
#include "dataset.h"
#include "fiches_tiers.h"
#include "memtable.h"
#include "montant.h"
#include "page_compta.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <optional>

namespace {

void journal(const QString& texte)
{
    if (DataModule1)
        DataModule1->ecritev(QStringLiteral("Affectation comptable : ") + texte);
}

// Widths of the page row's columns that the assignment writes.
constexpr int largeur_nom = 50;
constexpr int largeur_ref = 50;
constexpr int largeur_compte = 20;
constexpr int largeur_marque = 40;

// Reads the pages as every accounting job reads them.
class lecteur_pages {
public:
    explicit lecteur_pages(const QString& connexion) : l_(connexion) {}
    // The page, or nothing when it no longer exists.
    std::optional<page_compta> page(int id_batch, int page_batch) { return l_.lit(id_batch, page_batch); }

private:
    lecteur_page_compta l_;
};

// The key of a page for the duplicate search, empty when the page cannot be
// a duplicate (no total including tax, number, date or counterpart account).
QString cle_doublon(const page_compta& p)
{
    if (p.Total_TTC == 0 || p.REF_document.isEmpty() || !p.Date_document.isValid() || p.CPTE_TTC.isEmpty())
        return QString();
    return p.REF_document + u';' + p.Date_document.toString(Qt::ISODate) + u';' + p.CPTE_TTC;
}

struct entree_doublon {
    int ID_ORIG = 0;
    int PAGE_ORIG = 0;
    centimes Total_TTC = 0;
    int ID_BATCH = 0;  // the last page found to duplicate this entry
    int Page_BATCH = 0;
};

QString marque_doublon(int id_batch, int page_batch)
{
    return QStringLiteral("Doublon %1/%2").arg(id_batch).arg(page_batch);
}

// The page a stored mark names, when it can be read.
std::optional<cle_page> original_marque(const QString& marque)
{
    static const QRegularExpression re(QStringLiteral("Doublon\\s*(\\d+)\\s*/\\s*(\\d+)"));
    const QRegularExpressionMatch m = re.match(marque);
    if (!m.hasMatch())
        return std::nullopt;
    return cle_page{m.captured(1).toInt(), m.captured(2).toInt()};
}

struct comptes {
    QString ht, ac1, ac2, ttc;
};

// The empty accounts filled from the card buffer; the fixed-asset accounts
// replace the account of "Total HT 1" when the amount before tax exceeds
// their threshold (the last one exceeded wins).
void remplit_depuis_fiche(comptes& c, const tampon_tiers& t, centimes total_ht)
{
    if (c.ht.isEmpty())
        c.ht = t.tampcpte_ht;
    const std::pair<const QString*, double> immos[] = {
        {&t.tampcpte_immo, t.tampseuil}, {&t.tampcpte_immo2, t.tampseuil2}, {&t.tampcpte_immo3, t.tampseuil3}};
    for (const auto& [compte, seuil] : immos)
        if (!compte->isEmpty() && total_ht > en_centimes(seuil))
            c.ht = *compte;
    if (c.ac1.isEmpty())
        c.ac1 = t.tampcpte_ac1;
    if (c.ac2.isEmpty())
        c.ac2 = t.tampcpte_ac2;
    if (c.ttc.isEmpty())
        c.ttc = t.tampcpte_tiers;
}

// Sets a column in the change of a page when its new value differs from the
// stored one; an empty value never replaces a stored one.
void change(QVariantMap& colonnes, const QString& colonne, const QString& stocke, const QString& nouveau, int largeur)
{
    const QString v = nouveau.left(largeur);
    if (v.isEmpty() || v == stocke)
        return;
    colonnes.insert(colonne, v);
}

// The same for an account that the card gives: a card without that account
// clears it (the accounts start empty unless the user set them by hand).
void change_compte(QVariantMap& colonnes, const QString& colonne, const QString& stocke, const QString& nouveau)
{
    const QString v = nouveau.isEmpty() ? QStringLiteral("") : nouveau.left(largeur_compte);
    if (v != stocke)
        colonnes.insert(colonne, v);
}

QString numero_doc(int id_batch, int page_batch)
{
    return QStringLiteral("Affectation doc N° ") + QStringLiteral("%1").arg(id_batch, 6, 10, QLatin1Char('0'))
           + QStringLiteral("%1").arg(page_batch, 4, 10, QLatin1Char('0'));
}

} // namespace

plan_affectation calcule_affectation(const QString& connexion, int mode, const QVector<cle_page>& lignes,
                                     const suivi_progression& suivi)
{
    plan_affectation plan;
    fiches_tiers fiches(connexion);
    lecteur_pages lecteur(connexion);
    QHash<QString, entree_doublon> memdoublon;
    const int maximum = int(lignes.size()) + 5;

    QSet<QPair<int, int>> de_la_passe;
    for (const cle_page& k : lignes)
        de_la_passe.insert({k.ID_BATCH, k.Page_BATCH});

    // Marks kept from earlier runs wait until every row of this run is
    // known: their first page is checked in the dossier afterwards.
    struct a_verifier {
        int index;  // in plan.modifications
        page_compta page;
        cle_page original;
    };
    QVector<a_verifier> verifications;

    QSet<QPair<int, int>> vues;
    int fait = 0;
    for (const cle_page& k : lignes) {
        ++fait;
        // A page listed twice is taken once (it would be its own duplicate).
        const bool deja_vue = vues.contains({k.ID_BATCH, k.Page_BATCH});
        vues.insert({k.ID_BATCH, k.Page_BATCH});
        const std::optional<page_compta> lue =
            deja_vue ? std::nullopt : lecteur.page(k.ID_BATCH, k.Page_BATCH);
        if (lue) {
            const page_compta& p = *lue;
            modification_page m{p.ID_BATCH, p.Page_BATCH, {}};

            const bool complete = !p.Nom_fournisseur.isEmpty()
                                  && !(p.CPTE_HT + p.CPTE_AC1 + p.CPTE_AC2).isEmpty() && !p.CPTE_TTC.isEmpty();
            if (mode == affectation_re_affecte_tout || !complete) {
                if (fiches.recherche_fournisseur(p.REF_fournisseur, p.ID_BATCH, p.Page_BATCH)) {
                    const tampon_tiers& t = fiches.tampon();
                    comptes c;
                    if (mode != affectation_re_affecte_tout && p.nbre_erreur_cpta != 0)
                        c = comptes{p.CPTE_HT, p.CPTE_AC1, p.CPTE_AC2, p.CPTE_TTC};
                    remplit_depuis_fiche(c, t, p.Total_HT);
                    const bool par_texte = p.REF_fournisseur.trimmed().isEmpty();
                    if (!par_texte || !t.tampref.isEmpty()) {
                        if (par_texte)
                            change(m.colonnes, QStringLiteral("REF_fournisseur"), p.REF_fournisseur, t.tampref,
                                   largeur_ref);
                        change(m.colonnes, QStringLiteral("Nom_fournisseur"), p.Nom_fournisseur, t.tampnom,
                               largeur_nom);
                        change_compte(m.colonnes, QStringLiteral("CPTE_TTC"), p.CPTE_TTC, c.ttc);
                        change_compte(m.colonnes, QStringLiteral("CPTE_HT"), p.CPTE_HT, c.ht);
                        change_compte(m.colonnes, QStringLiteral("CPTE_AC1"), p.CPTE_AC1, c.ac1);
                        change_compte(m.colonnes, QStringLiteral("CPTE_AC2"), p.CPTE_AC2, c.ac2);
                    }
                }
                // No card: the page keeps what it holds.
            }

            if (est_compte_client(p.CPTE_TTC))
                ++plan.nbclient;

            // Duplicates among the rows of this run, on the values read.
            QString marque;
            const QString cle = cle_doublon(p);
            if (!cle.isEmpty()) {
                auto it = memdoublon.find(cle);
                if (it == memdoublon.end()) {
                    memdoublon.insert(cle, entree_doublon{p.ID_BATCH, p.Page_BATCH, p.Total_TTC, 0, 0});
                } else if (it->Total_TTC == p.Total_TTC) {
                    ++plan.nbdoublon;
                    it->ID_BATCH = p.ID_BATCH;
                    it->Page_BATCH = p.Page_BATCH;
                    marque = marque_doublon(it->ID_ORIG, it->PAGE_ORIG);
                }
            }
            if (!marque.isEmpty()) {
                if (marque != p.REF_COMPTA)
                    m.colonnes.insert(QStringLiteral("REF_COMPTA"), marque.left(largeur_marque));
            } else if (est_doublon(p)) {
                // A mark of an earlier run stays only while its first page,
                // outside this run, still has the same key and total.
                const std::optional<cle_page> o = original_marque(p.REF_COMPTA);
                const bool verifiable = o && !cle.isEmpty() && !(o->ID_BATCH == p.ID_BATCH && o->Page_BATCH == p.Page_BATCH)
                                        && !de_la_passe.contains({o->ID_BATCH, o->Page_BATCH});
                if (verifiable)
                    verifications << a_verifier{int(plan.modifications.size()), p, *o};
                else
                    m.colonnes.insert(QStringLiteral("REF_COMPTA"), QStringLiteral(""));
            }
            plan.modifications << m;
        }

        if (fait % 2 == 0 && suivi
            && !suivi(fait, maximum, numero_doc(k.ID_BATCH, k.Page_BATCH),
                      QStringLiteral("%1 sur %2").arg(fait).arg(maximum))) {
            plan.annule = true;
            plan.modifications.clear();
            return plan;
        }
    }

    for (const a_verifier& v : verifications) {
        const std::optional<page_compta> o = lecteur.page(v.original.ID_BATCH, v.original.Page_BATCH);
        if (!o || cle_doublon(*o) != cle_doublon(v.page) || o->Total_TTC != v.page.Total_TTC)
            plan.modifications[v.index].colonnes.insert(QStringLiteral("REF_COMPTA"), QStringLiteral(""));
    }

    QVector<modification_page> utiles;
    for (const modification_page& m : std::as_const(plan.modifications))
        if (!m.colonnes.isEmpty())
            utiles << m;
    plan.modifications = utiles;
    return plan;
}

resultat_affectation affectation_comptable(const QString& connexion, int mode, const QVector<cle_page>& lignes,
                                           const suivi_progression& suivi)
{
    resultat_affectation r;
    plan_affectation plan;
    try {
        plan = calcule_affectation(connexion, mode, lignes, suivi);
    } catch (const erreur_donnees& e) {
        journal(e.message());
        r.erreur = erreur_affectation;
        return r;
    }
    r.nbdoublon = plan.nbdoublon;
    r.nbclient = plan.nbclient;
    if (plan.annule) {
        r.annule = true;
        return r;
    }
    const QString e = ecrit_plan(connexion, plan.modifications);
    if (!e.isEmpty()) {
        journal(e);
        r.erreur = erreur_affectation;
        return r;
    }
    r.pages_modifiees = int(plan.modifications.size());
    return r;
}

/*
 * Finds the card in `parametres_fournisseurs` that answers a page's identifier or its recognised
 * text, and copies its accounts and thresholds into the card buffer. The search rules are
 * functions working on the interface `source_fournisseurs`; `cartes_sql` answers them with SELECTs
 * and keeps the first card it returned. A lookup therefore has three steps that must stay in
 * order: forget the kept card, run the search, read the kept card. The public methods differ in
 * what they try and what they hand back, but share one buffer and one current card, which the next
 * lookup replaces.
 */
#include "fiches_tiers.h"

#include "Utools_texte.h"
#include "dataset.h"
#include "fournisseurs.h"
#include "memtable.h"
#include "recherche_clients.h"
#include "sources_fournisseurs.h"

#include <QHash>
#include <QStringList>

namespace {

// The columns the lookups and the card buffer read, in this order.
const QString colonnes_carte = QStringLiteral(
    "Identification, Raison_sociale, CLE_PUBLIC, CLE_PRIVE, CL3, NUM_ACC1, NUM_ACC2, NUM_ACC3, NUM_TIERS, "
    "ACC1_immo, ACC1_seuil_immo, ACC1_immo2, ACC1_seuil_immo2, ACC1_immo3, ACC1_seuil_immo3");

// One row read into both forms, the card the search compares and the buffer the window reads, so
// that the card found needs no second SELECT.
struct ligne_carte {
    carte_fournisseur carte;
    tampon_tiers tampon;
};

ligne_carte lit_carte(Dataset& q)
{
    // The positions 0 to 14 are those of `colonnes_carte`: a column added or moved there must be
    // added or moved here too.
    ligne_carte l;
    l.carte.Identification = q.field(0).asString();
    l.carte.Raison_sociale = q.field(1).asString();
    l.carte.CLE_PUBLIC = q.field(2).asString();
    l.carte.CLE_PRIVE = q.field(3).asString();
    l.carte.CL3 = q.field(4).asString();
    tampon_tiers& t = l.tampon;
    // Cut first, trimmed after: leading blanks count in the 50. A name of 3 blanks and 60 letters
    // gives 47 letters.
    t.tampnom = l.carte.Raison_sociale.left(50).trimmed();
    t.tampcpte_ht = q.field(5).asString();
    t.tampcpte_ac1 = q.field(6).asString();
    t.tampcpte_ac2 = q.field(7).asString();
    t.tampcpte_tiers = q.field(8).asString();
    t.tampcpte_immo = q.field(9).asString();
    t.tampseuil = q.field(10).asFloat();
    t.tampcpte_immo2 = q.field(11).asString();
    t.tampseuil2 = q.field(12).asFloat();
    t.tampcpte_immo3 = q.field(13).asString();
    t.tampseuil3 = q.field(14).asFloat();
    return l;
}

// The cards of the dossier as the page analysis' lookups read them, each
// lookup a bound SELECT in Identification order (the order of the card
// table). Remembers the first card a lookup returned since `oublie()`, with
// its buffer columns. Never creates or changes a card.
class cartes_sql : public source_fournisseurs {
public:
    explicit cartes_sql(const QString& connexion) { q_.setConnectionName(connexion); }

    // To be called before each search; otherwise `premiere` keeps the card of the search before.
    void oublie() { trouvee_.reset(); }
    const std::optional<ligne_carte>& trouvee() const { return trouvee_; }

    void annule_edition() override {}

    std::optional<carte_fournisseur> carte(const QString& colonne, const QString& valeur) override
    {
        // A column name cannot be a bound parameter, so it is joined to the statement's text. This
        // list keeps that text to four known names; another name finds nothing and runs no query.
        static const QStringList permises = {QStringLiteral("Identification"), QStringLiteral("CLE_PUBLIC"),
                                             QStringLiteral("CLE_PRIVE"), QStringLiteral("CL3")};
        if (!permises.contains(colonne))
            return std::nullopt;
        q_.setSql(QStringLiteral("select ") + colonnes_carte + QStringLiteral(" from parametres_fournisseurs where ")
                  + colonne + QStringLiteral(" = :valeur order by Identification"));
        q_.setParam(QStringLiteral("valeur"), valeur);
        return premiere([&](const carte_fournisseur& c) {
            const QString& v = colonne == QLatin1String("Identification") ? c.Identification
                               : colonne == QLatin1String("CLE_PUBLIC")   ? c.CLE_PUBLIC
                               : colonne == QLatin1String("CLE_PRIVE")    ? c.CLE_PRIVE
                                                                          : c.CL3;
            return v == valeur;
        });
    }

    std::optional<carte_fournisseur> carte_commencant(const QString& debut) override
    {
        q_.setSql(QStringLiteral("select ") + colonnes_carte
                  + QStringLiteral(" from parametres_fournisseurs where Identification like :debut escape '!' "
                                   "order by Identification"));
        // The pattern has to escape its wildcards with '!', the character the statement declares.
        q_.setParam(QStringLiteral("debut"), motif_like_debut(debut));
        return premiere([&](const carte_fournisseur& c) { return c.Identification.startsWith(debut); });
    }

    void parcourt(const std::function<bool(const carte_fournisseur&)>& f) override
    {
        q_.setSql(QStringLiteral("select ") + colonnes_carte
                  + QStringLiteral(" from parametres_fournisseurs order by Identification"));
        // `f` ends the walk by returning true, and the card it stopped on becomes the remembered
        // one if none was yet.
        premiere(f);
    }

    bool ajoute(const QString&, const QString&, QString* erreur) override
    {
        // A search that asks for a new card gets a refusal with its reason; the caller may pass no
        // place for the text.
        if (erreur)
            *erreur = QStringLiteral("Création de fiche impossible ici");
        return false;
    }

    std::optional<carte_fournisseur> courante() override
    {
        if (trouvee_)
            return trouvee_->carte;
        return std::nullopt;
    }

private:
    // The first row of the open query that `accepte` takes (the database's
    // comparison is checked again, case counting, whatever the collation).
    std::optional<carte_fournisseur> premiere(const std::function<bool(const carte_fournisseur&)>& accepte)
    {
        // A failed query is raised, not returned as "no card", so that the caller can tell the two
        // apart.
        if (!q_.open())
            throw erreur_donnees(q_.lastError());
        std::optional<ligne_carte> r;
        for (q_.first(); !q_.eof(); q_.next()) {
            ligne_carte l = lit_carte(q_);
            if (accepte(l.carte)) {
                r = std::move(l);
                break;
            }
        }
        q_.close();
        if (!r)
            return std::nullopt;
        // Only the first card of a search is kept: when a search makes several lookups, a later
        // one returns its own card but does not replace this one.
        if (!trouvee_)
            trouvee_ = r;
        return r->carte;
    }

    // One query serves all the lookups, so a function passed to `parcourt` must not start another
    // lookup on this source: it would replace the statement being walked.
    Query q_;
    std::optional<ligne_carte> trouvee_;
};

} // namespace

struct fiches_tiers::impl {
    explicit impl(const QString& connexion) : connexion(connexion), cartes(connexion) {}
    QString connexion;
    cartes_sql cartes;
};

fiches_tiers::fiches_tiers(QString connexion) : d_(std::make_unique<impl>(connexion)) {}

// Defined here, where `impl` is complete, as `std::unique_ptr` needs to delete it.
fiches_tiers::~fiches_tiers() = default;

bool fiches_tiers::chaine(const QString& identifiant)
{
    // Emptied before the search, so that a failed lookup, or one ended by an exception, leaves no
    // values of the card before.
    tampon_ = tampon_tiers{};
    courante_.clear();
    // Only a truly empty identifier stops here; one made of blanks still goes through the chain.
    if (identifiant.isEmpty())
        return false;
    // The chain of the page analysis, without its directory: the first card
    // it meets is the page's, whatever name it has.
    d_->cartes.oublie();
    cherche_fournisseur(d_->cartes, nullptr, identifiant);
    const std::optional<ligne_carte>& t = d_->cartes.trouvee();
    if (!t)
        return false;
    tampon_ = t->tampon;
    courante_ = t->carte.Identification;
    return true;
}

// Does not empty the buffer itself: it counts on `chaine` having run just before, as
// `recherche_fournisseur` does.
bool fiches_tiers::texte(int id_batch, int page_batch)
{
    recherche_clients::lecteur_page lecteur(d_->connexion);
    const QString texte = recherche_clients::texte_page_client(lecteur, id_batch, page_batch);
    if (texte.isEmpty())
        return false;
    d_->cartes.oublie();
    const QString id = recherche_fournisseur_par_mot_cle(d_->cartes, texte);
    const std::optional<ligne_carte>& t = d_->cartes.trouvee();
    // The search must name a card and the source must have kept one; the buffer comes from the
    // kept card.
    if (id.isNull() || !t)
        return false;
    tampon_ = t->tampon;
    tampon_.tampref = t->carte.Identification;
    courante_ = t->carte.Identification;
    return true;
}

bool fiches_tiers::recherche_fournisseur(const QString& identifiant, int id_batch, int page_batch)
{
    if (chaine(identifiant))
        return true;
    // An identifier that is filled in but unknown ends the search: "12345" without a card gives
    // false, while "   " goes on to the page's text.
    if (!identifiant.trimmed().isEmpty())
        return false;
    return texte(id_batch, page_batch);
}

QString fiches_tiers::nom_fiche_tiers(const QString& identifiant)
{
    if (!chaine(identifiant))
        return QString();
    const std::optional<ligne_carte>& t = d_->cartes.trouvee();
    // Read from the card and not from `tampnom`, which is cut to 50 characters.
    return t ? t->carte.Raison_sociale : QString();
}

bool fiches_tiers::trouve_fiche_tiers(const QString& identifiant)
{
    return chaine(identifiant);
}

// What the supplier lookup and the zone templates read and write outside the
// page: the dossier's supplier and customer cards (`parametres_fournisseurs`,
// held by the window's card frame) and the common directory of company
// identifiers (`DataModule1.table_siret`, loaded from "sirets.csv"). The OCR
// windows hand the analysis adapters over their own tables, so that a lookup
// leaves the card frame positioned on the card it found; the in-memory ones
// below serve the tests and the tools.
#pragma once

#include <QString>
#include <QVector>

#include <functional>
#include <optional>

// A zone rectangle of a card, in whole millimetres from the page's top-left
// corner: x left edge, y top edge, w right edge (an abscissa), yb bottom edge.
struct zone_carte {
    int x = 0;
    int y = 0;
    int w = 0;
    int yb = 0;
    // A zone is applied only when its right and bottom edges are set.
    bool definie() const { return w != 0 && yb != 0; }
};

// The columns of a card the lookup and the zone templates use.
struct carte_fournisseur {
    QString Identification;
    QString Raison_sociale;
    QString CLE_PUBLIC;
    QString CLE_PRIVE;
    QString CL3;
    zone_carte Num_fact;  // Num_fact_x, Num_fact_y, Num_fact_w, Num_fact_yb
    zone_carte Date;      // Date_x, date_y, date_w, Date_yb
    zone_carte HT;        // HT_x, HT_y, HT_w, HT_yb
    zone_carte ACC1;      // ACC1_x, ...
    zone_carte ACC2;
    zone_carte ACC3;
    zone_carte TVA;
    zone_carte TVA2;  // the VAT of a second rate's line
    zone_carte TTC;
    // The body model of the card: start and end keywords of the body
    // (separated by ";") and the manual limits of the body in mm.
    QString CLE_ENTETE1;
    QString CLE_BASPAGE1;
    int marge_haute = 0;
    int marge_basse = 0;
    int marge_gauche = 0;
    int marge_droite = 0;

    // The card has a zone template: the sum of the bottom and right edges of
    // its number, HT, TVA and TTC zones is not 0.
    bool a_un_modele() const
    {
        return Num_fact.yb + Num_fact.w + HT.yb + HT.w + TVA.yb + TVA.w + TTC.yb + TTC.w != 0;
    }
};

// The card table. Every lookup leaves the table positioned on the card it
// returns; "table order" is the order of the card frame's table.
class source_fournisseurs {
public:
    virtual ~source_fournisseurs() = default;
    // Cancels a pending edit or insert of the card table.
    virtual void annule_edition() = 0;
    // The first card (table order) whose column `colonne` (Identification,
    // CLE_PUBLIC, CLE_PRIVE or CL3) equals `valeur` exactly, case counting.
    virtual std::optional<carte_fournisseur> carte(const QString &colonne, const QString &valeur) = 0;
    // The first card (table order) whose Identification begins with `debut`
    // (case counting; `%` and `_` in `debut` are plain characters).
    virtual std::optional<carte_fournisseur> carte_commencant(const QString &debut) = 0;
    // Reads the cards in table order until `f` returns true; the table is
    // left on that card, or past the last card when none was taken.
    virtual void parcourt(const std::function<bool(const carte_fournisseur &)> &f) = 0;
    // Appends and saves a card with its frame's save rules. False when the
    // save is refused: the insert is cancelled and `erreur` says why.
    virtual bool ajoute(const QString &identification, const QString &raison_sociale, QString *erreur = nullptr) = 0;
    // The card the table is positioned on, when there is one.
    virtual std::optional<carte_fournisseur> courante() = 0;
};

// An entry of the company directory.
struct entree_annuaire {
    QString Libelle;  // company name
    QString CODE;     // its SIRET or SIREN
};

class source_annuaire {
public:
    virtual ~source_annuaire() = default;
    // The first entry (directory order) whose CODE equals `code`.
    virtual std::optional<entree_annuaire> code(const QString &code) = 0;
    // The first entry (directory order) whose CODE begins with `debut`.
    virtual std::optional<entree_annuaire> code_commencant(const QString &debut) = 0;
};

// In-memory cards, in Identification order like the card frame's table, with
// the frame's uniqueness rules on Identification and Raison_sociale.
class fournisseurs_memoire : public source_fournisseurs {
public:
    QVector<carte_fournisseur> cartes;  // kept sorted on Identification by ajoute()
    int position = -1;                  // current card, -1 when none
    bool en_insertion = false;          // an insert was left pending (a refused save)
    int annulations = 0;                // pending edits cancelled

    void annule_edition() override
    {
        if (en_insertion) {
            en_insertion = false;
            ++annulations;
        }
    }
    std::optional<carte_fournisseur> carte(const QString &colonne, const QString &valeur) override
    {
        for (int i = 0; i < cartes.size(); ++i) {
            const carte_fournisseur &c = cartes[i];
            const QString &v = colonne == QLatin1String("Identification") ? c.Identification
                               : colonne == QLatin1String("CLE_PUBLIC")   ? c.CLE_PUBLIC
                               : colonne == QLatin1String("CLE_PRIVE")    ? c.CLE_PRIVE
                                                                          : c.CL3;
            if (v == valeur) {
                position = i;
                return c;
            }
        }
        return std::nullopt;
    }
    std::optional<carte_fournisseur> carte_commencant(const QString &debut) override
    {
        for (int i = 0; i < cartes.size(); ++i)
            if (cartes[i].Identification.startsWith(debut)) {
                position = i;
                return cartes[i];
            }
        return std::nullopt;
    }
    void parcourt(const std::function<bool(const carte_fournisseur &)> &f) override
    {
        for (int i = 0; i < cartes.size(); ++i)
            if (f(cartes[i])) {
                position = i;
                return;
            }
        position = cartes.size();
    }
    bool ajoute(const QString &identification, const QString &raison_sociale, QString *erreur = nullptr) override
    {
        for (const carte_fournisseur &c : cartes) {
            const QString e = c.Identification == identification   ? QStringLiteral("Identification tiers déjà enregistrée")
                              : c.Raison_sociale == raison_sociale ? QStringLiteral("Raison sociale déjà enregistrée")
                                                                   : QString();
            if (!e.isEmpty()) {
                if (erreur)
                    *erreur = e;
                return false;
            }
        }
        carte_fournisseur n;
        n.Identification = identification;
        n.Raison_sociale = raison_sociale;
        int i = 0;
        while (i < cartes.size() && cartes[i].Identification < identification)
            ++i;
        cartes.insert(i, n);
        position = i;
        return true;
    }
    std::optional<carte_fournisseur> courante() override
    {
        if (position < 0 || position >= cartes.size())
            return std::nullopt;
        return cartes[position];
    }
};

class annuaire_memoire : public source_annuaire {
public:
    QVector<entree_annuaire> entrees;
    std::optional<entree_annuaire> code(const QString &c) override
    {
        for (const entree_annuaire &e : entrees)
            if (e.CODE == c)
                return e;
        return std::nullopt;
    }
    std::optional<entree_annuaire> code_commencant(const QString &debut) override
    {
        for (const entree_annuaire &e : entrees)
            if (e.CODE.startsWith(debut))
                return e;
        return std::nullopt;
    }
};

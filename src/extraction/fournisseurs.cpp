#include "fournisseurs.h"
#include "extraction_types.h"

#include "Utools_identifiants.h"
#include "Utools_texte.h"

namespace {

QString nom_de(const std::optional<carte_fournisseur> &c)
{
    return c ? c->Raison_sociale : QString();
}

// The directory entry of an identifier: its exact CODE, else, for a SIREN or
// a SIRET, the first entry whose CODE begins with the SIREN part.
std::optional<entree_annuaire> entree_pour(source_annuaire &annuaire, const QString &identifiant)
{
    if (std::optional<entree_annuaire> e = annuaire.code(identifiant))
        return e;
    if (identifiant.size() == 9 || identifiant.size() == 14) {
        const QString siren = identifiant.left(9);
        std::optional<entree_annuaire> e = annuaire.code_commencant(siren);
        if (e && e->CODE.left(9) == siren)
            return e;
    }
    return std::nullopt;
}

}  // namespace

QString cherche_fournisseur(source_fournisseurs &cartes, source_annuaire *annuaire, const QString &identifiant,
                            QString *erreur)
{
    if (erreur)
        erreur->clear();
    if (identifiant.isEmpty())
        return QString();
    cartes.annule_edition();

    // By identifier, then by the SIREN part.
    std::optional<carte_fournisseur> c = cartes.carte(QStringLiteral("Identification"), identifiant);
    QString nom = nom_de(c);
    if (!c) {
        if (identifiant.size() == 14 && siret_valide(identifiant))
            nom = nom_de(cartes.carte(QStringLiteral("Identification"), identifiant.left(9)));
        else if (identifiant.size() == 9 && siren_valide(identifiant))
            nom = nom_de(cartes.carte_commencant(identifiant));
    }

    // By keyword: the whole identifier.
    for (const char *colonne : {"CLE_PUBLIC", "CLE_PRIVE", "CL3"}) {
        if (!nom.isEmpty())
            break;
        nom = nom_de(cartes.carte(QString::fromLatin1(colonne), identifiant));
    }

    // From the directory: a new card.
    if (nom.isEmpty() && annuaire) {
        const std::optional<entree_annuaire> e = entree_pour(*annuaire, identifiant);
        // An entry without a name would give a card without one.
        if (e && !e->Libelle.trimmed().isEmpty()) {
            // The end of the establishment number keeps the names of the
            // establishments of one company apart (the name is unique).
            const QString raison = texte_largeur(e->Libelle, largeur_nom_annuaire) + u' ' + identifiant.mid(12, 2);
            QString pourquoi;
            if (cartes.ajoute(identifiant, raison, &pourquoi)) {
                nom = e->Libelle;
            } else if (erreur) {
                *erreur = QStringLiteral("Fiche tiers %1 non créée : %2").arg(identifiant, pourquoi);
            }
        }
    }
    return nom.left(largeur_nom_annuaire).trimmed();
}

QString recherche_fournisseur_par_mot_cle(source_fournisseurs &cartes, const QString &texte)
{
    const QString brut = supprime_blancs(texte);
    QString repare = brut;
    repare.replace(u'O', u'0');
    repare.replace(u'L', u'1');

    auto trouve = [&](const QString &cle) {
        if (cle.trimmed().isEmpty())
            return false;
        const QString c = supprime_blancs(cle);
        return contient(brut, c) || contient(repare, c);
    };

    QString resultat;
    cartes.parcourt([&](const carte_fournisseur &c) {
        const QString id = c.Identification.trimmed();
        if (trouve(c.CL3) || trouve(c.CLE_PUBLIC) || trouve(c.CLE_PRIVE)
            || (id.size() == 14 && contient(repare, supprime_blancs(id)))
            || (id.size() == 9 && contient(repare, id))) {
            resultat = c.Identification;
            return true;
        }
        return false;
    });
    return resultat;
}

bool ajout_fournisseur(source_fournisseurs &cartes, source_annuaire *annuaire, const QString &identifiant,
                       const QString &nom, QString *erreur)
{
    if (erreur)
        erreur->clear();
    if (nom.trimmed().isEmpty() || identifiant.trimmed().isEmpty())
        return false;
    // A directory card that could not be saved leaves the name typed to try.
    if (!cherche_fournisseur(cartes, annuaire, identifiant).isEmpty())
        return false;
    QString pourquoi;
    if (!cartes.ajoute(identifiant, nom, &pourquoi)) {
        if (erreur)
            *erreur = QStringLiteral("Fiche tiers %1 non créée : %2").arg(identifiant, pourquoi);
        return false;
    }
    return true;
}

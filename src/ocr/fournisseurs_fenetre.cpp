/*
 * Supplier card lookups work in two stages: a separate SQL query picks the key of the first
 * matching card, then the shared card table is moved to that key and the record is read from it. A
 * successful lookup therefore leaves the table's cursor on the card it returns, which is where the
 * later reads of the current card start from. The directory is only queried, without moving its
 * table. A card's column model is read through a parameterised query and saved together with its
 * margins in one transaction. Failures come back as an empty optional or as false, with a text
 * where the caller asks for one.
 */
#include "fournisseurs_fenetre.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>

#include "Ucadrefournisseurs.h"
#include "Utools_texte.h"
#include "dataset.h"
#include "memtable.h"

namespace {

// The columns of a card a lookup may compare.
bool colonne_de_recherche(const QString& colonne)
{
    // carte() joins the column name to its SQL text, because a placeholder can only stand for a
    // value; this list bounds what may be joined. The comparison is exact, so "cl3" is refused
    // while "CL3" passes.
    for (const char* c : {"Identification", "CLE_PUBLIC", "CLE_PRIVE", "CL3"})
        if (colonne == QLatin1String(c))
            return true;
    return false;
}

// The last two columns hold edges, not sizes: the zone editor stores the right edge in the w
// column and the bottom edge in the yb column. A rectangle from 20,30 to 60,38 mm is read as x=20,
// y=30, w=60, yb=38.
zone_carte zone(Dataset& t, const char* x, const char* y, const char* w, const char* yb)
{
    zone_carte z;
    z.x = t.fieldByName(QString::fromLatin1(x)).asInteger();
    z.y = t.fieldByName(QString::fromLatin1(y)).asInteger();
    z.w = t.fieldByName(QString::fromLatin1(w)).asInteger();
    z.yb = t.fieldByName(QString::fromLatin1(yb)).asInteger();
    return z;
}

// The card under the table's cursor.
carte_fournisseur lit_carte(Dataset& t)
{
    carte_fournisseur c;
    c.Identification = t.fieldByName(QStringLiteral("Identification")).asString();
    c.Raison_sociale = t.fieldByName(QStringLiteral("Raison_sociale")).asString();
    c.CLE_PUBLIC = t.fieldByName(QStringLiteral("CLE_PUBLIC")).asString();
    c.CLE_PRIVE = t.fieldByName(QStringLiteral("CLE_PRIVE")).asString();
    c.CL3 = t.fieldByName(QStringLiteral("CL3")).asString();
    c.Num_fact = zone(t, "Num_fact_x", "Num_fact_y", "Num_fact_w", "Num_fact_yb");
    c.Date = zone(t, "Date_x", "date_y", "date_w", "Date_yb");
    c.HT = zone(t, "HT_x", "HT_y", "HT_w", "HT_yb");
    c.ACC1 = zone(t, "ACC1_x", "ACC1_y", "ACC1_w", "ACC1_yb");
    c.ACC2 = zone(t, "ACC2_x", "ACC2_y", "ACC2_w", "ACC2_yb");
    c.ACC3 = zone(t, "ACC3_x", "ACC3_y", "ACC3_w", "ACC3_yb");
    c.TVA = zone(t, "TVA_x", "TVA_y", "TVA_w", "TVA_yb");
    c.TVA2 = zone(t, "TVA2_x", "TVA2_y", "TVA2_w", "TVA2_yb");
    c.TTC = zone(t, "TTC_x", "TTC_y", "TTC_w", "TTC_yb");
    c.CLE_ENTETE1 = t.fieldByName(QStringLiteral("CLE_ENTETE1")).asString();
    c.CLE_BASPAGE1 = t.fieldByName(QStringLiteral("CLE_BASPAGE1")).asString();
    c.marge_haute = t.fieldByName(QStringLiteral("marge_haute")).asInteger();
    c.marge_basse = t.fieldByName(QStringLiteral("marge_basse")).asInteger();
    c.marge_gauche = t.fieldByName(QStringLiteral("marge_gauche")).asInteger();
    c.marge_droite = t.fieldByName(QStringLiteral("marge_droite")).asInteger();
    return c;
}

// A null column and an empty one give the same empty text, so callers need a single emptiness
// test.
QString texte(const QVariant& v)
{
    return v.isNull() ? QString() : v.toString();
}

}  // namespace

// ---------------------------------------------------------------------------
// Cards

bool cartes_table::ouvre()
{
    if (!table_)
        return false;
    return table_->active() || table_->open();
}

// Ties in the table's own order would leave the choice of a LIMIT 1 query open; the key as last
// criterion settles it. "Raison_sociale" becomes "Raison_sociale, Identification", and a table
// without an order is sorted by the key alone.
QString cartes_table::ordre() const
{
    // The order of the card table, made total by its key.
    QString o = table_ ? table_->orderBy().trimmed() : QString();
    if (o.isEmpty())
        return QStringLiteral("Identification");
    if (!o.contains(QStringLiteral("Identification"), Qt::CaseInsensitive))
        o += QStringLiteral(", Identification");
    return o;
}

// Unsaved input in the table is dropped, not posted. A closed or absent table is left alone.
void cartes_table::annule_edition()
{
    if (!table_ || !table_->active())
        return;
    if (table_->state() == DatasetState::Edit || table_->state() == DatasetState::Insert)
        table_->cancel();
}

// The SQL must hold exactly one placeholder and return the key as its first column. A refused
// query and a search without a match both give nullopt, so the caller cannot tell them apart.
std::optional<QString> cartes_table::premiere_identification(const QString& sql, const QString& valeur)
{
    // The query shares the table's connection but has its own cursor, so a search that finds
    // nothing leaves the card table where it was.
    QSqlQuery q(table_->database());
    q.setForwardOnly(true);
    if (!q.prepare(sql))
        return std::nullopt;
    q.addBindValue(valeur);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return texte(q.value(0));
}

// A key found by SQL that the table cannot locate counts as no card.
std::optional<carte_fournisseur> cartes_table::place(const QString& identification)
{
    if (!table_->locateKey({identification}))
        return std::nullopt;
    return lit_carte(*table_);
}

std::optional<carte_fournisseur> cartes_table::carte(const QString& colonne, const QString& valeur)
{
    // An empty value is refused because it would match the first card whose column is blank. The
    // table is opened last, once the arguments are known to be usable.
    if (!colonne_de_recherche(colonne) || valeur.isEmpty() || !ouvre())
        return std::nullopt;
    const std::optional<QString> id =
        premiere_identification(QStringLiteral("SELECT Identification FROM parametres_fournisseurs WHERE ") + colonne +
                                    QStringLiteral(" = ? ORDER BY ") + ordre() + QStringLiteral(" LIMIT 1"),
                                valeur);
    if (!id)
        return std::nullopt;
    return place(*id);
}

std::optional<carte_fournisseur> cartes_table::carte_commencant(const QString& debut)
{
    // An empty prefix would match any card that has a key.
    if (debut.isEmpty() || !ouvre())
        return std::nullopt;
    // The escape character declared here has to be the one motif_like_debut puts before the
    // wildcards of the prefix; change both together.
    const std::optional<QString> id = premiere_identification(
        QStringLiteral("SELECT Identification FROM parametres_fournisseurs WHERE Identification LIKE ? ESCAPE '!' "
                       "ORDER BY ") +
            ordre() + QStringLiteral(" LIMIT 1"),
        motif_like_debut(debut));
    // Both kinds of dossier compare the pattern with its case; the check
    // keeps that true whatever the connection's settings.
    if (!id || !id->startsWith(debut))
        return std::nullopt;
    return place(*id);
}

// Offers the cards in table order until the callback returns true. The cards passed hold only the
// key, the name and the three lookup keys: zones and margins are not loaded. Afterwards the table
// stands on the accepted card or past the last one, and courante() then returns the full card or
// nothing.
void cartes_table::parcourt(const std::function<bool(const carte_fournisseur&)>& f)
{
    if (!ouvre())
        return;
    // Acceptance has its own flag because the key of an accepted card may be empty text.
    QString trouvee;
    bool prise = false;
    {
        // The inner block destroys the query, and so ends its open read, before the table is
        // moved.
        QSqlQuery q(table_->database());
        q.setForwardOnly(true);
        if (q.exec(QStringLiteral("SELECT Identification, Raison_sociale, CLE_PUBLIC, CLE_PRIVE, CL3 FROM "
                                  "parametres_fournisseurs ORDER BY ") +
                   ordre())) {
            while (q.next()) {
                carte_fournisseur c;
                c.Identification = texte(q.value(0));
                c.Raison_sociale = texte(q.value(1));
                c.CLE_PUBLIC = texte(q.value(2));
                c.CLE_PRIVE = texte(q.value(3));
                c.CL3 = texte(q.value(4));
                if (f(c)) {
                    trouvee = c.Identification;
                    prise = true;
                    break;
                }
            }
        }
    }
    // The grid is not redrawn while the table moves.
    table_->disableControls();
    // If the accepted card cannot be located, the code falls through to the same end position as
    // when no card was accepted. Both exits restore the controls.
    if (prise && table_->locateKey({trouvee})) {
        table_->enableControls();
        return;
    }
    // Past the last card.
    if (table_->last())
        table_->next();
    table_->enableControls();
}

// On success the table stands on the new card. On failure the reason goes to the caller's string,
// if one is given, and to the error callback, if one is set.
bool cartes_table::ajoute(const QString& identification, const QString& raison_sociale, QString* erreur)
{
    QString raison;
    if (!ouvre()) {
        raison = table_ ? table_->lastError() : QStringLiteral("table des fiches absente");
    } else {
        // The new record must not start on top of a pending edit, whose changes are lost here.
        annule_edition();
        if (!table_->append()) {
            raison = table_->lastError();
        } else {
            table_->fieldByName(QStringLiteral("Identification")).set(identification);
            table_->fieldByName(QStringLiteral("Raison_sociale")).set(raison_sociale);
            if (table_->post()) {
                // The reload comes before the move, so that the cursor is placed in the refreshed
                // rows. The result of the move does not alter the return value: the card is
                // already saved.
                table_->refresh();
                table_->locateKey({identification});
                return true;
            }
            raison = table_->lastError();
            // The refused card is not kept pending: the next lookup starts
            // from a table in browse state.
            table_->cancel();
        }
    }
    // A failure without a text from the table still gives the caller and the callback something to
    // show.
    if (raison.trimmed().isEmpty())
        raison = QStringLiteral("enregistrement refusé");
    if (erreur)
        *erreur = raison;
    if (erreurs_)
        erreurs_(QStringLiteral("Fiche fournisseur non créée, identification ") + identification +
                 QStringLiteral(", raison sociale ") + raison_sociale.trimmed() + QStringLiteral(" : ") + raison);
    return false;
}

std::optional<carte_fournisseur> cartes_table::courante()
{
    // The eof test is what makes a walk by parcourt() that accepted no card read as "no current
    // card".
    if (!table_ || !table_->active() || table_->isEmpty() || table_->eof() || table_->recNo() < 0)
        return std::nullopt;
    // A card still being inserted has not been saved yet and does not count as current.
    if (table_->state() == DatasetState::Insert)
        return std::nullopt;
    return lit_carte(*table_);
}

// ---------------------------------------------------------------------------
// Directory

std::optional<entree_annuaire> annuaire_table::cherche(const QString& condition, const QVariantList& valeurs)
{
    // Unlike the card lookups, this one does not open a closed table; it simply finds nothing.
    if (!table_ || !table_->active())
        return std::nullopt;
    QSqlQuery q(table_->database());
    q.setForwardOnly(true);
    // The condition is added after arg() has filled in the table name, so a percent sign in it is
    // not taken for a marker. Rows without a code are left out, and among duplicates the lowest
    // record key wins.
    if (!q.prepare(QStringLiteral("SELECT Libelle, Code FROM \"%1\" WHERE Code IS NOT NULL AND Code <> '' AND ")
                       .arg(table_->tableName()) +
                   condition + QStringLiteral(" ORDER BY ") + MemTable::cle_enregistrement + QStringLiteral(" LIMIT 1")))
        return std::nullopt;
    // Values are bound by position, so their order must follow the question marks of the
    // condition.
    for (const QVariant& v : valeurs)
        q.addBindValue(v);
    if (!q.exec() || !q.next())
        return std::nullopt;
    return entree_annuaire{texte(q.value(0)), texte(q.value(1))};
}

std::optional<entree_annuaire> annuaire_table::code(const QString& c)
{
    if (c.isEmpty())
        return std::nullopt;
    return cherche(QStringLiteral("Code = ?"), {c});
}

// The prefix is compared as plain text, so % and _ in it have no special meaning. For "401" the
// bound values are 3 and "401", and a code such as "401DUP" matches.
std::optional<entree_annuaire> annuaire_table::code_commencant(const QString& debut)
{
    if (debut.isEmpty())
        return std::nullopt;
    // substr compares with the case, as the card lookups do.
    return cherche(QStringLiteral("substr(Code, 1, ?) = ?"), {debut.size(), debut});
}

// ---------------------------------------------------------------------------
// Column models

bool modeles_cadre::colonnes(const QString& id, QVector<colonne_corps>& resultat, QString* erreur)
{
    // Cleared first, so a failure never leaves the columns of a previous card in the result. A
    // card without columns gives true and an empty list.
    resultat.clear();
    Query* q = cadre_ ? cadre_->UniQuerycol : nullptr;
    if (!q) {
        if (erreur)
            *erreur = QStringLiteral("pas de fiches tiers");
        return false;
    }
    // An open query would still hold the rows of the previous card; it is closed so that open()
    // runs with the new parameter.
    if (q->active())
        q->close();
    q->setParam(QStringLiteral("ID_fournisseur"), id);
    if (!q->open()) {
        if (erreur)
            *erreur = q->lastError();
        return false;
    }
    for (bool encore = q->first(); encore && !q->eof(); encore = q->next()) {
        colonne_corps c;
        c.Debut_col = q->fieldByName(QStringLiteral("Debut_col")).asInteger();
        c.Nom_col = q->fieldByName(QStringLiteral("Nom_col")).asString();
        c.type_col = q->fieldByName(QStringLiteral("Type_col")).asInteger();
        resultat << c;
    }
    q->close();
    return true;
}

bool modeles_cadre::enregistre(const QString& id, const modele_carte& v, const QVector<colonne_corps>& colonnes,
                               QString* erreur)
{
    Table* t = cadre_ ? cadre_->UniTablefournisseur : nullptr;
    if (!t || !cadre_->UniQuerydeletecol || !cadre_->UniQueryaddcol) {
        if (erreur)
            *erreur = QStringLiteral("pas de fiches tiers");
        return false;
    }
    // This handle refers to the table's own connection. The delete and insert queries must use
    // that connection too, or the rollback below would not undo them.
    QSqlDatabase db = t->database();
    QString raison;
    // Keeps the reason and returns false, so that each step of the save can stop with a single
    // return.
    auto echoue = [&](const QString& r) {
        raison = r;
        return false;
    };
    auto ecrit = [&]() -> bool {
        if (!t->active() && !t->open())
            return echoue(t->lastError());
        // The table is moved only when it stands on another card; an edit already under way on the
        // right one is kept.
        if (t->isEmpty() || t->fieldByName(QStringLiteral("Identification")).asString() != id) {
            if (!t->locate(QStringLiteral("Identification"), id))
                return echoue(QStringLiteral("Ref emetteur doc non trouvée"));
        }
        // A card already being edited goes straight on, and the post below saves its other pending
        // changes along with the margins.
        if (t->state() == DatasetState::Browse && !t->edit())
            return echoue(t->lastError());
        t->fieldByName(QStringLiteral("CLE_ENTETE1")).set(v.CLE_ENTETE1);
        t->fieldByName(QStringLiteral("CLE_BASPAGE1")).set(v.CLE_BASPAGE1);
        t->fieldByName(QStringLiteral("marge_gauche")).set(v.marge_gauche);
        t->fieldByName(QStringLiteral("marge_droite")).set(v.marge_droite);
        t->fieldByName(QStringLiteral("marge_basse")).set(v.marge_basse);
        t->fieldByName(QStringLiteral("marge_haute")).set(v.marge_haute);
        if (!t->post())
            return echoue(t->lastError());
        // The model is replaced as a whole: old columns go first, then the new ones are inserted
        // in list order. Going from five columns to three leaves three, and an empty list leaves
        // none.
        Query* del = cadre_->UniQuerydeletecol;
        del->setParam(QStringLiteral("ID_fournisseur"), id);
        if (!del->exec())
            return echoue(del->lastError());
        Query* add = cadre_->UniQueryaddcol;
        for (const colonne_corps& c : colonnes) {
            add->setParam(QStringLiteral("ID_fournisseur"), id);
            add->setParam(QStringLiteral("Debut_col"), c.Debut_col);
            add->setParam(QStringLiteral("Nom_col"), c.Nom_col);
            add->setParam(QStringLiteral("Type_col"), c.type_col);
            if (!add->exec())
                return echoue(add->lastError());
        }
        return true;
    };
    // Nothing has been touched yet if the transaction cannot start, so there is nothing to roll
    // back.
    if (!db.transaction()) {
        if (erreur)
            *erreur = db.lastError().text();
        return false;
    }
    bool ok = ecrit();
    // A refused commit is handled like a refused step; its reason is taken before the rollback can
    // replace the connection's last error.
    if (ok && !db.commit()) {
        raison = db.lastError().text();
        ok = false;
    }
    if (!ok) {
        db.rollback();
        // After a failed post the table may still be in edit, which is cancelled. If a later step
        // failed, the post had succeeded and the table may show values the rollback has undone,
        // hence the refresh.
        if (t->state() == DatasetState::Edit || t->state() == DatasetState::Insert)
            t->cancel();
        t->refresh();
        if (erreur)
            *erreur = raison;
    } else if (cadre_->UniTablecol && cadre_->UniTablecol->active()) {
        // The frame's list of the card's columns shows the saved model.
        cadre_->UniTablecol->refresh();
    }
    return ok;
}

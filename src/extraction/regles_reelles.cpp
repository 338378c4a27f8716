#include "regles_reelles.h"
#include "recherche_internes.h"

#include "analyseur_page.h"
#include "candidats_champs.h"
#include "regles_anglais_tableaux.h"
#include "Utools_texte.h"

#include <QHash>

#include <functional>
#include <utility>

namespace {

// The fields a rule may change.
struct valeurs_regle {
    QString lsiret, lsiret2, lfacture, ldate;
    double lht = 0, ltva = 0, lttc = 0;
    bool avoir_titre = false;
};

valeurs_regle lit(const analyseur_page &p)
{
    return {p.lsiret, p.lsiret2, p.lfacture, p.ldate, p.lht, p.ltva, p.lttc, p.avoir_titre};
}

void pose(analyseur_page &p, const valeurs_regle &v)
{
    p.lsiret = v.lsiret;
    p.lsiret2 = v.lsiret2;
    p.lfacture = v.lfacture;
    p.ldate = v.ldate;
    p.lht = v.lht;
    p.ltva = v.ltva;
    p.lttc = v.lttc;
    p.avoir_titre = v.avoir_titre;
}

// What a rule changed becomes a candidate of its source; a value it cleared
// is marked refused by it.
void propose_changements(QVector<candidat_champ> &pool, const valeurs_regle &avant, const valeurs_regle &apres,
                         source_candidat s)
{
    const auto texte = [&](champ_candidat c, const QString &a, const QString &b) {
        if (a == b)
            return;
        if (b.isEmpty())
            candidats::refuse_texte(pool, c, a, s);
        else
            candidats::propose_texte(pool, c, b, s);
    };
    texte(champ_candidat::fournisseur, avant.lsiret, apres.lsiret);
    texte(champ_candidat::numero, avant.lfacture, apres.lfacture);
    texte(champ_candidat::date, avant.ldate, apres.ldate);
    using champs::centimes;
    if (centimes(avant.lht) != centimes(apres.lht) || centimes(avant.ltva) != centimes(apres.ltva)
        || centimes(avant.lttc) != centimes(apres.lttc))
        candidats::propose_totaux(pool, apres.lht, apres.ltva, apres.lttc, s);
    if (apres.avoir_titre && !avant.avoir_titre)
        candidats::propose_avoir(pool, true, s);
}

}  // namespace

void applique_regles_reelles(analyseur_page &page, const QVector<morceau_page> &m,
                             const QVector<regles_pages::rangee> &r)
{
    // The page's cells are read once and handed to every rule. Each rule
    // starts from the searches' values and reads them (a number rule reads
    // the searched supplier identifier to tell its numbers from the
    // customer's); what it changes is its proposal, and the searches'
    // values are put back after it, so no rule reads or overwrites what
    // another proposed and their order does not matter.
    const valeurs_regle recherche = lit(page);
    QVector<candidat_champ> &pool = page.candidats_page;
    const auto passe = [&](source_candidat s, auto &&regle) {
        pose(page, recherche);
        regle();
        propose_changements(pool, recherche, lit(page), s);
    };
    // Each rule file with the source its proposals carry; the same list, in
    // the same order, makes the sequence below.
    const std::pair<source_candidat, std::function<void()>> regles[] = {
        {source_mentions_legales, [&] { regles_mentions_legales(page, m); }},
        {source_avoirs, [&] { regles_avoirs(page, m); }},
        {source_references, [&] { regles_references(page, r); }},
        {source_totaux_scannes, [&] { regles_totaux_scannes(page); }},
        {source_anglais, [&] { regles_anglais(page, r); }},
        {source_numero_possible, [&] { regles_numero_possible(page, r); }},
        {source_tableaux, [&] { regles_tableaux(page, r); }},
        {source_totaux_justes, [&] { regles_totaux_justes(page, r); }},
    };
    for (const auto &[source, regle] : regles)
        passe(source, regle);
    // The printed form of a number read as digits: of the searches' number
    // and of every number a rule proposed.
    QStringList chiffres;
    for (const candidat_champ &c : pool)
        if (c.champ == champ_candidat::numero && !c.texte.isEmpty() && garde_chiffres(c.texte) == c.texte)
            chiffres << c.texte;
    if (!recherche.lfacture.isEmpty() && !chiffres.contains(recherche.lfacture))
        chiffres << recherche.lfacture;
    for (const QString &n : chiffres) {
        valeurs_regle depart = recherche;
        depart.lfacture = n;
        pose(page, depart);
        regles_numero_imprime(page, r);
        if (page.lfacture != n && !page.lfacture.isEmpty())
            candidats::propose_texte(pool, champ_candidat::numero, page.lfacture, source_numero_imprime);
    }
    // One more witness: the rules applied one after another, each reading
    // what the ones before it proposed (a number rule reading the identifier
    // the legal mentions found). Its values are one more source among the
    // others, described and weighed like them.
    pose(page, recherche);
    for (const auto &regle : regles)
        regle.second();
    regles_numero_imprime(page, r);
    const valeurs_regle suite = lit(page);
    propose_changements(pool, recherche, suite, source_suite_regles);
    propose_changements(pool, valeurs_regle{}, suite, source_suite_regles);
    // Each field has its "no value" candidate (the model may answer that the
    // page holds none); where the sequence leaves the field empty, it speaks
    // for that candidate.
    const auto rien = [&](champ_candidat c, bool vide) {
        candidat_champ x;
        x.champ = c;
        x.rien = true;
        if (vide)
            x.sources = 1u << source_suite_regles;
        pool.push_back(x);
    };
    rien(champ_candidat::fournisseur, suite.lsiret.isEmpty());
    rien(champ_candidat::numero, suite.lfacture.isEmpty());
    rien(champ_candidat::date, suite.ldate.isEmpty());
    rien(champ_candidat::totaux,
         champs::centimes(suite.lht) == 0 && champs::centimes(suite.ltva) == 0 && champs::centimes(suite.lttc) == 0);
    pose(page, recherche);
}

QVector<morceau_page> morceaux_page(const analyseur_page &page)
{
    QHash<int, double> y_ligne;
    for (const ligne_page &r : page.tablerow)
        y_ligne.insert(r.row, r.Y_en_MM);
    QVector<morceau_page> r;
    r.reserve(page.tablecells.size());
    for (const cellule_page &c : page.tablecells) {
        if (!y_ligne.contains(c.ID_LIGNE))
            continue;
        morceau_page m;
        m.cellule = int(&c - page.tablecells.constData());
        m.ligne = c.ID_LIGNE;
        m.y_mm = y_ligne.value(c.ID_LIGNE);
        m.x_debut_mm = c.Xmini_dixmm / 10.0;
        m.x_fin_mm = c.Xmaxi_dixmm / 10.0;
        // The parts as the search lines mark them.
        m.corps = true;
        if (m.ligne > page.corpsfin) {
            m.bas_de_page = true;
            m.corps = false;
        }
        if (page.corpsdebut > 1 && m.ligne < page.corpsdebut) {
            m.entete = true;
            m.corps = false;
        }
        if (page.corpsdebut + page.corpsfin == 0)
            m.entete = m.bas_de_page = true;
        m.texte = sans_accents_simple(page.corrige_texte_ocr(c.texte), true).simplified();
        if (!m.texte.isEmpty())
            r << m;
    }
    return r;
}

QVector<int> morceaux_dessous(const QVector<morceau_page> &m, int i, double ecart_mm)
{
    QVector<int> r;
    if (i < 0 || i >= m.size())
        return r;
    int j = i + 1;
    while (j < m.size() && m[j].ligne == m[i].ligne)
        ++j;
    if (j >= m.size() || m[j].y_mm - m[i].y_mm > ecart_mm)
        return r;
    const int ligne = m[j].ligne;
    for (; j < m.size() && m[j].ligne == ligne; ++j)
        if (m[j].x_debut_mm <= m[i].x_fin_mm && m[j].x_fin_mm >= m[i].x_debut_mm)
            r << j;
    return r;
}

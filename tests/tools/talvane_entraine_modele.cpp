// talvane_entraine_modele: builds the extraction chooser's model from
// examples, and measures it by cross-validation.
//
// talvane_entraine_modele caracteres CACHE variees|aveugles [--part K/N]
//   draws the invoices of a drawn set, recognises them as the program does
//   and writes each one's characters and the fields printed on it into
//   CACHE/<set>/<name>.car (the evaluation generator's invoices only with a
//   seed other than the evaluation sample's, from TALVANE_GRAINE_EVALUATION,
//   into CACHE/aveugles-<seed>/); with --part, the K-th of N slices only.
// talvane_entraine_modele entraine SORTIE [EXAMPLES] [--sans G1,G2...]
//   analyses every example page without a model, labels each candidate by
//   the page's truth and writes the model fitted on them to SORTIE; --sans
//   leaves out the real pages of those seller groups. Each drawn page is
//   also learnt, for its seller only, as a dossier that does not know its
//   company, so that the customer's identifiers printed in its block are
//   learnt as not the seller's.
// talvane_entraine_modele valide [EXAMPLES] [--plis N]
//   cross-validation by seller: the real pages' groups are dealt into N folds
//   (5 by default; each group whole in one fold); each fold's pages are
//   analysed with a model fitted on the drawn pages and the other folds, and
//   printed as talvane_extraction_dump prints them.
// talvane_entraine_modele lit MODELE --reelles DB
//   the real pages analysed with the model MODELE, printed the same way.
//
// EXAMPLES: --cache CACHE (the drawn pages' characters) with --ensembles
// variees,aveugles-<seed>,... (the sets of the cache read; all of them
// without it), --reelles DB (a kept
// dossier of the real invoices: the characters the unattended task stored)
// with --verite truth.csv and --groupes groups.csv. Common options: -j N
// (threads), --graine S (the fitting's seed, 1 by default), --tours N (300),
// --profondeur N (the trees' depth, 6), --pas X (the learning rate, 0.1),
// --feuille W, --lambda L, --sous-echantillon F (the trees' regularisation:
// the least weight a leaf holds, 1; the L2 penalty on leaves, 1; the share
// of the examples each tree draws, 1),
// --pieges N (pages placed by hand that hold what is no field, drawn with
// the drawn sets: none by default),
// --objectif rang|logistique (ranking by default), --poids-reelles W (a real page's examples
// weigh W drawn ones'), --seuil S (the score a candidate needs to fill a
// field the searches left empty, in the analyses with a model).
// talvane_entraine_modele couverture EXAMPLES
//   for each field, how many pages' pools hold the right value (the most
//   any chooser can read), and the pages whose pool lacks it.
#include "analyseur_page.h"
#include "candidats_champs.h"
#include "factures_aveugles.h"
#include "factures_variees.h"
#include "modele_choix.h"
#include "pages_dorees.h"
#include "pages_pieges.h"
#include "sources_sql.h"

#include <QDataStream>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHash>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <functional>
#include <map>
#include <thread>

namespace {

QTextStream &sortie()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream &erreurs()
{
    static QTextStream s(stderr);
    return s;
}

QString chiffres(const QString &t)
{
    QString c;
    for (const QChar x : t)
        if (x.isDigit())
            c += x;
    return c;
}

qint64 centimes(double x)
{
    return std::llround(std::fabs(x) * 100.0);
}

// What a page prints, as the scoring of the real invoices reads it.
struct verite {
    QString siren;    // a real page: the seller's 9 digits (empty: the page prints none); a drawn
                      // one: the identifier's digits as the identifier search returns them
    QString numero;   // digits; empty: the page prints none
    QString date;     // DD/MM/YYYY
    double ht = 0, tva = 0, ttc = 0;
    bool avoir = false;
};

// One page to learn from or to read.
struct page_exemple {
    QString nom;
    QString groupe;  // the seller group of a real page; empty for a drawn one
    verite v;
    int batch = 1, page = 1, resolution = 300;
    QVector<element_page> elements;
    QVector<regle_page> regles;
    societe_analyse societe;
    bool vendeur_seul = false;  // only its seller's candidates learnt
};

// The weight of a drawn page's copy without the dossier's company: its
// seller's candidates weigh on trees the other fields share, and the page
// itself is learnt already.
constexpr float poids_sans_societe = 0.25f;

// --- The drawn pages' characters ---------------------------------------

// A drawn page's truth, and the dossier company its invoices are addressed to.
void pose_tiree(page_exemple &p, const verite &v)
{
    p.v = v;
    p.societe.SIREN = factures_variees::siren_client;
    p.societe.SIRET = factures_variees::siret_client;
}

constexpr quint32 magie_cache = 0x54434132;  // "TCA2"

bool ecrit_cache(const QString &chemin, const page_exemple &p)
{
    QDir().mkpath(QFileInfo(chemin).path());
    QFile f(chemin + QStringLiteral(".part"));
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    QDataStream d(&f);
    d.setVersion(QDataStream::Qt_6_4);
    d << magie_cache << p.nom << p.v.siren << p.v.numero << p.v.date << p.v.ht << p.v.tva << p.v.ttc << p.v.avoir
      << p.resolution << p.societe.SIREN << p.societe.SIRET << qint32(p.elements.size());
    for (const element_page &e : p.elements)
        d << qint32(e.ID_nbre) << qint32(e.Ypixel) << qint32(e.Xpixel) << qint32(e.Ydim) << qint32(e.Xdim)
          << qint32(e.Item) << qint32(e.Qualite) << qint32(e.item2) << qint32(e.Qualite2) << qint32(e.item3)
          << qint32(e.Qualite3);
    f.close();
    if (d.status() != QDataStream::Ok)
        return false;
    QFile::remove(chemin);
    return QFile::rename(chemin + QStringLiteral(".part"), chemin);
}

bool lit_cache(const QString &chemin, page_exemple &p)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    QDataStream d(&f);
    d.setVersion(QDataStream::Qt_6_4);
    quint32 magie = 0;
    qint32 n = 0;
    d >> magie;
    if (magie != magie_cache)
        return false;
    d >> p.nom >> p.v.siren >> p.v.numero >> p.v.date >> p.v.ht >> p.v.tva >> p.v.ttc >> p.v.avoir >> p.resolution
        >> p.societe.SIREN >> p.societe.SIRET >> n;
    if (d.status() != QDataStream::Ok || n < 0 || n > 1000000)
        return false;
    p.elements.resize(n);
    for (element_page &e : p.elements) {
        qint32 v[11];
        for (qint32 &x : v)
            d >> x;
        e.ID_BATCH = p.batch;
        e.ID_PAGE = p.page;
        e.ID_nbre = v[0];
        e.Ypixel = v[1];
        e.Xpixel = v[2];
        e.Ydim = v[3];
        e.Xdim = v[4];
        e.Item = v[5];
        e.Qualite = v[6];
        e.item2 = v[7];
        e.Qualite2 = v[8];
        e.item3 = v[9];
        e.Qualite3 = v[10];
    }
    return d.status() == QDataStream::Ok;
}

int caracteres(const QString &cache, const QString &ensemble, int part, int parts)
{
    QVector<factures_variees::attendu> liste;
    std::function<bool(const QString &, const QString &)> ecrit;
    QString dossier;
    if (ensemble == QLatin1String("variees")) {
        liste = factures_variees::factures();
        ecrit = factures_variees::ecrit_pdf;
        dossier = QStringLiteral("variees");
    } else if (ensemble == QLatin1String("aveugles")) {
        if (factures_aveugles::echantillon_evaluation()) {
            erreurs() << "Le tirage de l'échantillon d'évaluation ne s'apprend pas : donner une autre graine "
                         "(TALVANE_GRAINE_EVALUATION).\n";
            return 2;
        }
        liste = factures_aveugles::factures();
        ecrit = factures_aveugles::ecrit_pdf;
        dossier = QStringLiteral("aveugles-%1").arg(factures_aveugles::graine(), 0, 16);
    } else {
        erreurs() << "Ensemble inconnu : " << ensemble << "\n";
        return 2;
    }
    pages_dorees::lecteur l;
    if (!l.erreur().isEmpty()) {
        erreurs() << l.erreur() << "\n";
        return 1;
    }
    QTemporaryDir tmp;
    int faites = 0;
    for (int i = 0; i < liste.size(); ++i) {
        if (i % parts != part)
            continue;
        const factures_variees::attendu &a = liste[i];
        const QString cible = QDir(cache).filePath(dossier + QLatin1Char('/') + a.nom + QStringLiteral(".car"));
        page_exemple deja;
        if (QFileInfo::exists(cible) && lit_cache(cible, deja))
            continue;
        const QString pdf = tmp.filePath(a.nom + QStringLiteral(".pdf"));
        if (!ecrit(a.nom, pdf)) {
            erreurs() << a.nom << " non dessinée\n";
            return 1;
        }
        QString erreur;
        page_exemple p;
        p.nom = a.nom;
        p.elements = l.lit_pdf(pdf, &erreur);
        QFile::remove(pdf);
        if (p.elements.isEmpty())
            erreurs() << a.nom << " : " << erreur << "\n";
        pose_tiree(p, {chiffres(a.lsiret), chiffres(a.lfacture), a.ldate, a.lht, a.ltva, a.lttc, a.avoir});
        if (!ecrit_cache(cible, p)) {
            erreurs() << "Écriture impossible : " << cible << "\n";
            return 1;
        }
        ++faites;
    }
    erreurs() << dossier << " : " << faites << " pages reconnues\n";
    return 0;
}

// The drawn pages of the cache's sets named (every set of the cache when
// none is).
QVector<page_exemple> pages_du_cache(const QString &cache, QStringList ensembles)
{
    if (ensembles.isEmpty())
        ensembles = QDir(cache).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    QStringList fichiers;
    for (const QString &e : ensembles) {
        const QDir d(QDir(cache).filePath(e));
        if (!d.exists())
            erreurs() << "Ensemble absent du cache : " << d.path() << "\n";
        for (const QString &f : d.entryList({QStringLiteral("*.car")}, QDir::Files, QDir::Name))
            fichiers << d.filePath(f);
    }
    QVector<page_exemple> r;
    for (const QString &f : fichiers) {
        page_exemple p;
        if (lit_cache(f, p))
            r << p;
        else
            erreurs() << "Page ignorée (fichier illisible) : " << f << "\n";
    }
    return r;
}

// --- The real pages -------------------------------------------------------

QVector<QStringList> lignes_csv(const QString &chemin, int champs)
{
    QVector<QStringList> r;
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
        return r;
    while (!f.atEnd()) {
        const QString l = QString::fromUtf8(f.readLine()).trimmed();
        if (l.isEmpty() || l.startsWith(u'#'))
            continue;
        const QStringList c = l.split(u';');
        if (c.size() >= champs)
            r << c;
    }
    return r;
}

const QString connexion = QStringLiteral("reelles");

// The first page of each file of the dossier that has a truth.
bool pages_reelles(const QString &base, const QString &fichier_verite, const QString &fichier_groupes,
                   QVector<page_exemple> &r)
{
    QHash<QString, verite> verites;
    for (const QStringList &c : lignes_csv(fichier_verite, 8)) {
        verite v;
        v.siren = chiffres(c[1]).left(9);
        v.numero = chiffres(c[2]);
        const QDate d = QDate::fromString(c[3].trimmed(), QStringLiteral("yyyyMMdd"));
        v.date = d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
        v.ht = c[4].trimmed().toDouble();
        v.tva = c[5].trimmed().toDouble();
        v.ttc = c[6].trimmed().toDouble();
        v.avoir = c[7].trimmed() == QLatin1String("381");
        verites.insert(c[0].trimmed(), v);
    }
    if (verites.isEmpty()) {
        erreurs() << "Vérité illisible ou vide : " << fichier_verite << "\n";
        return false;
    }
    QHash<QString, QString> groupes;
    for (const QStringList &c : lignes_csv(fichier_groupes, 2))
        groupes.insert(c[0].trimmed(), c[1].trimmed());

    bool ok = true;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), connexion);
        db.setDatabaseName(base);
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!QFileInfo(base).isFile() || !db.open()) {
            erreurs() << "Dossier illisible : " << base << "\n";
            ok = false;
        } else {
            pages_sql pages(connexion);
            societe_sql societe(connexion);
            const societe_analyse s = societe.societe();
            QSqlQuery q(db);
            q.exec(QStringLiteral("SELECT b.ID, b.Nom_fichier, p.Resolution_PPP FROM Batch_numerisation b "
                                  "JOIN Batch_numerisation_page p ON p.ID_BATCH = b.ID AND p.Page_BATCH = 1 "
                                  "ORDER BY b.ID"));
            while (q.next()) {
                const QString nom = QFileInfo(q.value(1).toString()).completeBaseName();
                if (!verites.contains(nom))
                    continue;
                page_exemple p;
                p.nom = nom;
                p.groupe = groupes.value(nom, nom);
                p.v = verites.value(nom);
                p.batch = q.value(0).toInt();
                p.page = 1;
                p.resolution = q.value(2).toInt();
                p.societe = s;
                QString erreur;
                if (!pages.elements(p.batch, p.page, p.elements, &erreur) || !pages.regles(p.batch, p.page, p.regles, &erreur)) {
                    erreurs() << "Page " << nom << " illisible : " << erreur << "\n";
                    continue;
                }
                r << p;
            }
            if (r.isEmpty()) {
                erreurs() << "Aucune page du dossier n'a de vérité : " << base << "\n";
                ok = false;
            }
        }
    }
    QSqlDatabase::removeDatabase(connexion);
    return ok;
}

// --- Analysis and labels ----------------------------------------------------

struct lecture {
    QVector<candidat_champ> pool;
    QStringList champs;  // the dump tool's fields
};

QString montant(double x)
{
    return std::llround(x * 100.0) == 0 ? QString() : QString::number(x, 'f', 2);
}

lecture analyse(const page_exemple &p, const choix::modele *m, double seuil = -1e9)
{
    pages_memoire source;
    source.pose_elements(p.batch, p.page, p.elements);
    source.pose_regles(p.batch, p.page, p.regles);
    societe_memoire societe;
    societe.valeurs = p.societe;
    analyseur_page a;
    a.options.fond = true;
    a.options.corps = false;
    a.source = &source;
    a.source_dossier = &societe;
    a.modele_choix = m;
    if (seuil > -1e9)
        a.seuil_choix = float(seuil);
    a.page.ID_BATCH = p.batch;
    a.page.Page_BATCH = p.page;
    a.page.Resolution_PPP = p.resolution;
    a.charge_societe();
    lecture l;
    if (!a.recharge_elements() || !a.recharge_regles())
        return l;
    const resultat_page &r = a.analyse_page(true);
    l.pool = a.candidats_page;
    auto propre = [](QString t) {
        for (QChar &c : t)
            if (c == u';' || c == u'\r' || c == u'\n')
                c = u' ';
        return t;
    };
    l.champs = {propre(r.ligne.REF_fournisseur), propre(a.lfacture), propre(a.ldate), montant(a.lht),
                montant(a.ltva), montant(a.lttc), r.avoir ? QStringLiteral("1") : QStringLiteral("0")};
    return l;
}

bool montant_juste(double vrai, double lu)
{
    return centimes(vrai) == centimes(lu);
}

// A candidate is right when it is what the scoring counts right. The seller
// of a drawn page is its identifier exactly; a real page's truth names the
// SIREN only, and a SIRET of that SIREN, where the pool holds one, is
// preferred to the bare SIREN (`siret_du_siren`), as the drawn pages teach.
bool juste(const candidat_champ &c, const verite &v, bool tiree, bool siret_du_siren)
{
    // "No value" is right where the page has none.
    if (c.rien) {
        switch (c.champ) {
        case champ_candidat::fournisseur:
            return v.siren.isEmpty();
        case champ_candidat::numero:
            return v.numero.isEmpty();
        case champ_candidat::date:
            return v.date.isEmpty();
        case champ_candidat::totaux:
            return centimes(v.ht) == 0 && centimes(v.tva) == 0 && centimes(v.ttc) == 0;
        case champ_candidat::avoir:
            return false;
        }
    }
    switch (c.champ) {
    case champ_candidat::fournisseur:
        if (v.siren.isEmpty())
            return false;
        if (tiree)
            return chiffres(c.texte) == v.siren;
        return chiffres(c.texte).left(9) == v.siren && (!siret_du_siren || chiffres(c.texte).size() == 14);
    case champ_candidat::numero:
        return !v.numero.isEmpty() && chiffres(c.texte) == v.numero;
    case champ_candidat::date:
        return !v.date.isEmpty() && c.texte == v.date;
    case champ_candidat::totaux:
        return montant_juste(v.ht, c.ht) && montant_juste(v.tva, c.tva) && montant_juste(v.ttc, c.ttc);
    case champ_candidat::avoir:
        return c.avoir == v.avoir;
    }
    return false;
}

// Whether the pool of a real page holds a SIRET of the true SIREN.
bool pool_tient_siret(const QVector<candidat_champ> &pool, const verite &v)
{
    for (const candidat_champ &c : pool)
        if (c.champ == champ_candidat::fournisseur && !v.siren.isEmpty() && chiffres(c.texte).size() == 14
            && chiffres(c.texte).left(9) == v.siren)
            return true;
    return false;
}

bool juste(const candidat_champ &c, const page_exemple &p, const QVector<candidat_champ> &pool)
{
    const bool tiree = p.groupe.isEmpty();
    return juste(c, p.v, tiree, !tiree && c.champ == champ_candidat::fournisseur && pool_tient_siret(pool, p.v));
}

// Runs f(i) for i in [0, n) on `fils` threads.
void en_parallele(int n, int fils, const std::function<void(int)> &f)
{
    std::atomic<int> suivant{0};
    std::vector<std::thread> t;
    for (int k = 0; k < qMax(1, fils); ++k)
        t.emplace_back([&] {
            for (int i = suivant++; i < n; i = suivant++)
                f(i);
        });
    for (std::thread &x : t)
        x.join();
}

// The labelled candidates of each page, analysed once without a model.
QVector<QVector<candidat_champ>> pools(const QVector<page_exemple> &pages, int fils)
{
    QVector<QVector<candidat_champ>> r(pages.size());
    en_parallele(int(pages.size()), fils, [&](int i) { r[i] = analyse(pages[i], nullptr).pool; });
    return r;
}

constexpr int fils_ajustement = 4;

struct options {
    QString cache, reelles, verite, groupes;
    QStringList sans;
    QStringList ensembles;  // the cache's sets read (all when empty)
    int plis = 5;
    int fils = int(std::max(1u, std::thread::hardware_concurrency()));
    int graine = 1;
    int tours = 300;
    int profondeur = 6;
    double pas = 0.1;
    bool rangs = true;  // ranking within a page's field: the better cross-validated figure
    double poids_reelles = 1;  // the weight of a real page's examples against a drawn page's
    double seuil = -1e9;       // the analyser's threshold of a field the searches left empty (<= -1e9: its own)
    int pieges = 0;            // pages placed by hand holding what is no field, beside the drawn ones
    choix::regularisation reg;
};

// The examples of the pages kept: one group a page and field, the candidates
// of a group side by side, each labelled 1 when right.
choix::exemples exemples_de(const QVector<page_exemple> &pages, const QVector<QVector<candidat_champ>> &p,
                            const std::function<bool(const page_exemple &)> &garde, bool rangs, double poids_reelles,
                            int *justes = nullptr)
{
    choix::exemples e;
    e.m.colonnes = nb_traits_candidat();
    int trouves = 0;
    for (int i = 0; i < pages.size(); ++i) {
        if (!garde(pages[i]))
            continue;
        const float poids = pages[i].groupe.isEmpty() ? (pages[i].vendeur_seul ? poids_sans_societe : 1.f) : float(poids_reelles);
        const int champs = pages[i].vendeur_seul ? int(champ_candidat::fournisseur) + 1 : 5;
        for (int champ = 0; champ < champs; ++champ) {
            unsigned taille = 0;
            bool un_juste = false;
            for (const candidat_champ &c : p[i]) {
                if (int(c.champ) != champ || c.traits.size() != e.m.colonnes)
                    continue;
                e.m.traits += c.traits;
                const bool j = juste(c, pages[i], p[i]);
                un_juste = un_juste || j;
                e.etiquettes << (j ? 1.f : 0.f);
                if (!rangs)
                    e.poids << poids;
                ++taille;
            }
            if (taille && rangs) {
                e.groupes << taille;
                e.poids << poids;
            }
            trouves += un_juste;
        }
    }
    if (justes)
        *justes = trouves;
    return e;
}

bool ajuste(const QVector<page_exemple> &pages, const QVector<QVector<candidat_champ>> &p,
            const std::function<bool(const page_exemple &)> &garde, const options &o, const QString &chemin)
{
    int justes = 0;
    const choix::exemples e = exemples_de(pages, p, garde, o.rangs, o.poids_reelles, &justes);
    erreurs() << "  " << e.m.lignes() << " candidats, " << justes << " champs dont le pool tient la valeur juste\n";
    QString erreur;
    // The ranking objective draws its pairs thread by thread: the fitting
    // runs on a fixed number of threads whatever -j says, so that the
    // committed model is what any machine rebuilds.
    if (!choix::entraine(e, chemin, o.graine, fils_ajustement, &erreur, o.tours, o.profondeur, o.pas, o.reg)) {
        erreurs() << erreur << "\n";
        return false;
    }
    return true;
}

bool charge_exemples(const options &o, bool reelles_requises, QVector<page_exemple> &pages)
{
    if (!o.cache.isEmpty()) {
        const QVector<page_exemple> tirees = pages_du_cache(o.cache, o.ensembles);
        erreurs() << tirees.size() << " pages tirées lues dans " << o.cache << "\n";
        pages += tirees;
        // Each drawn page once more as a dossier that does not know its
        // company: the customer's identifiers printed in its block are then
        // candidates like any other, and learnt as not the seller's (a
        // marketplace's or a distributor's invoice addressed to another
        // company than the dossier's reads that way). Only the seller is
        // learnt from these copies: the other fields' candidates are the
        // page's own.
        for (const page_exemple &t : tirees) {
            page_exemple c = t;
            c.nom += QStringLiteral("-sans-societe");
            c.societe = {};
            c.vendeur_seul = true;
            pages << c;
        }
        // What is no field (article lines adding up by chance, a telephone,
        // deposits, no number, no totals), placed by hand: no recognition.
        for (const pages_pieges::page &x : pages_pieges::tire(0x5049, o.pieges)) {
            page_exemple p;
            p.nom = x.nom;
            p.elements = pages_pieges::elements(x, p.batch, p.page);
            pose_tiree(p, {x.siren, x.numero, x.date, x.ht, x.tva, x.ttc, false});
            pages << p;
        }
    }
    if (!o.reelles.isEmpty()) {
        QVector<page_exemple> r;
        if (!pages_reelles(o.reelles, o.verite, o.groupes, r))
            return false;
        erreurs() << r.size() << " pages réelles lues dans " << o.reelles << "\n";
        pages += r;
    } else if (reelles_requises) {
        erreurs() << "--reelles DOSSIER.db attendu\n";
        return false;
    }
    if (pages.isEmpty()) {
        erreurs() << "Aucune page d'exemple\n";
        return false;
    }
    return true;
}

void imprime(const page_exemple &p, const lecture &l)
{
    sortie() << p.batch << ";" << p.page << ";" << l.champs.join(u';') << "\n";
}

int entraine(const QString &fichier, const options &o)
{
    QVector<page_exemple> pages;
    if (!charge_exemples(o, false, pages))
        return 1;
    const QVector<QVector<candidat_champ>> p = pools(pages, o.fils);
    const QStringList sans = o.sans;
    if (!ajuste(pages, p, [&sans](const page_exemple &x) { return x.groupe.isEmpty() || !sans.contains(x.groupe); },
                o, fichier))
        return 1;
    erreurs() << "Modèle écrit : " << fichier << "\n";
    return 0;
}

// Each group whole in one fold: the largest groups first, each into the fold
// that holds the fewest pages so far (the lowest fold on a tie), groups of
// one size by name.
QHash<QString, int> plis_des_groupes(const QVector<page_exemple> &pages, int plis)
{
    std::map<QString, int> taille;
    for (const page_exemple &p : pages)
        if (!p.groupe.isEmpty())
            ++taille[p.groupe];
    QVector<QPair<QString, int>> g(taille.begin(), taille.end());
    std::stable_sort(g.begin(), g.end(), [](const auto &a, const auto &b) { return a.second > b.second; });
    QVector<int> rempli(plis, 0);
    QHash<QString, int> r;
    for (const auto &x : g) {
        const int k = int(std::min_element(rempli.begin(), rempli.end()) - rempli.begin());
        r.insert(x.first, k);
        rempli[k] += x.second;
    }
    return r;
}

int valide(const options &o)
{
    if (o.plis < 2) {
        erreurs() << "Au moins 2 plis\n";
        return 2;
    }
    QVector<page_exemple> pages;
    if (!charge_exemples(o, true, pages))
        return 1;
    const QVector<QVector<candidat_champ>> p = pools(pages, o.fils);
    const QHash<QString, int> pli = plis_des_groupes(pages, o.plis);
    QTemporaryDir tmp;
    QVector<lecture> lues(pages.size());
    for (int k = 0; k < o.plis; ++k) {
        QVector<int> du_pli;
        QStringList groupes;
        for (int i = 0; i < pages.size(); ++i)
            if (!pages[i].groupe.isEmpty() && pli.value(pages[i].groupe) == k) {
                du_pli << i;
                if (!groupes.contains(pages[i].groupe))
                    groupes << pages[i].groupe;
            }
        erreurs() << "pli " << k + 1 << "/" << o.plis << " : " << du_pli.size() << " pages de " << groupes.size()
                  << " fournisseurs\n";
        if (du_pli.isEmpty())
            continue;
        const QString chemin = tmp.filePath(QStringLiteral("pli%1.json").arg(k));
        if (!ajuste(pages, p,
                    [&](const page_exemple &x) { return x.groupe.isEmpty() || pli.value(x.groupe) != k; }, o,
                    chemin))
            return 1;
        choix::modele m;
        QString erreur;
        if (!m.charge(chemin, &erreur, nb_traits_candidat())) {
            erreurs() << erreur << "\n";
            return 1;
        }
        en_parallele(int(du_pli.size()), o.fils, [&](int j) { lues[du_pli[j]] = analyse(pages[du_pli[j]], &m, o.seuil); });
    }
    for (int i = 0; i < pages.size(); ++i)
        if (!pages[i].groupe.isEmpty())
            imprime(pages[i], lues[i]);
    sortie().flush();
    return 0;
}

int lit(const QString &fichier, const options &o)
{
    choix::modele m;
    QString erreur;
    if (!m.charge(fichier, &erreur, nb_traits_candidat())) {
        erreurs() << erreur << "\n";
        return 1;
    }
    QVector<page_exemple> pages;
    if (o.reelles.isEmpty()) {
        erreurs() << "--reelles DOSSIER.db attendu\n";
        return 2;
    }
    if (!pages_reelles(o.reelles, o.verite, o.groupes, pages))
        return 1;
    QVector<lecture> lues(pages.size());
    en_parallele(int(pages.size()), o.fils, [&](int i) { lues[i] = analyse(pages[i], &m, o.seuil); });
    for (int i = 0; i < pages.size(); ++i)
        imprime(pages[i], lues[i]);
    sortie().flush();
    return 0;
}

int couverture(const options &o)
{
    QVector<page_exemple> pages;
    if (!charge_exemples(o, false, pages))
        return 1;
    const QVector<QVector<candidat_champ>> p = pools(pages, o.fils);
    const char *noms[] = {"fournisseur", "numero", "date", "totaux", "avoir"};
    int tient[2][5] = {}, total[2][5] = {};
    for (int i = 0; i < pages.size(); ++i) {
        const int reel = pages[i].groupe.isEmpty() ? 0 : 1;
        for (int champ = 0; champ < 5; ++champ) {
            // A field the page prints no value of is right when nothing is chosen.
            if ((champ == 0 && pages[i].v.siren.isEmpty()) || (champ == 1 && pages[i].v.numero.isEmpty()))
                continue;
            bool un = false;
            for (const candidat_champ &c : p[i])
                un = un || (int(c.champ) == champ && juste(c, pages[i], p[i]));
            ++total[reel][champ];
            tient[reel][champ] += un;
            if (!un && reel)
                sortie() << "absent du pool : " << pages[i].nom << " " << noms[champ] << "\n";
        }
    }
    for (int reel : {0, 1}) {
        sortie() << (reel ? "pages réelles :" : "pages tirées :");
        for (int champ = 0; champ < 5; ++champ)
            sortie() << " " << noms[champ] << " " << tient[reel][champ] << "/" << total[reel][champ];
        sortie() << "\n";
    }
    return 0;
}

int usage()
{
    erreurs() << "usage : talvane_entraine_modele caracteres CACHE variees|aveugles [--part K/N]\n"
                 "        talvane_entraine_modele entraine SORTIE [--cache CACHE [--ensembles E,...]] [--reelles DB --verite CSV --groupes CSV] [--sans G,...]\n"
                 "        talvane_entraine_modele valide [--cache CACHE] --reelles DB --verite CSV --groupes CSV [--plis N]\n"
                 "        talvane_entraine_modele lit MODELE --reelles DB --verite CSV\n"
                 "        options : -j N, --graine S, --tours N, --profondeur N, --pas X, --objectif rang|logistique, --poids-reelles W, --pieges N, --seuil S,\n"
                 "                  --feuille W (min_child_weight), --lambda L, --sous-echantillon F\n"
                 "        talvane_entraine_modele couverture --reelles DB --verite CSV : the fields whose pool holds the right value\n";
    return 2;
}

}  // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    const QStringList a = app.arguments().mid(1);
    if (a.isEmpty())
        return usage();
    const QString mode = a[0];
    QStringList positionnels;
    options o;
    int part = 0, parts = 1;
    for (int i = 1; i < a.size(); ++i) {
        auto valeur = [&](QString &v) {
            if (i + 1 >= a.size())
                return false;
            v = a[++i];
            return true;
        };
        auto entier = [&](int &v) {
            QString t;
            bool ok = false;
            if (valeur(t))
                v = t.toInt(&ok);
            return ok;
        };
        QString t;
        const QString &x = a[i];
        bool ok = true;
        if (x == QLatin1String("--cache"))
            ok = valeur(o.cache);
        else if (x == QLatin1String("--reelles"))
            ok = valeur(o.reelles);
        else if (x == QLatin1String("--verite"))
            ok = valeur(o.verite);
        else if (x == QLatin1String("--groupes"))
            ok = valeur(o.groupes);
        else if (x == QLatin1String("--ensembles") && (ok = valeur(t)))
            o.ensembles = t.split(u',', Qt::SkipEmptyParts);
        else if (x == QLatin1String("--sans") && (ok = valeur(t)))
            o.sans = t.split(u',', Qt::SkipEmptyParts);
        else if (x == QLatin1String("--plis"))
            ok = entier(o.plis);
        else if (x == QLatin1String("-j"))
            ok = entier(o.fils) && o.fils > 0;
        else if (x == QLatin1String("--graine"))
            ok = entier(o.graine);
        else if (x == QLatin1String("--tours"))
            ok = entier(o.tours) && o.tours > 0;
        else if (x == QLatin1String("--poids-reelles") && (ok = valeur(t)))
            o.poids_reelles = t.toDouble(&ok);
        else if (x == QLatin1String("--pieges"))
            ok = entier(o.pieges);
        else if (x == QLatin1String("--profondeur"))
            ok = entier(o.profondeur) && o.profondeur > 0;
        else if (x == QLatin1String("--pas") && (ok = valeur(t)))
            ok = (o.pas = t.toDouble(&ok)) > 0 && ok;
        else if (x == QLatin1String("--feuille") && (ok = valeur(t)))
            ok = (o.reg.poids_feuille = t.toDouble(&ok)) >= 0 && ok;
        else if (x == QLatin1String("--lambda") && (ok = valeur(t)))
            ok = (o.reg.lambda = t.toDouble(&ok)) >= 0 && ok;
        else if (x == QLatin1String("--sous-echantillon") && (ok = valeur(t)))
            ok = (o.reg.sous_echantillon = t.toDouble(&ok)) > 0 && o.reg.sous_echantillon <= 1 && ok;
        else if (x == QLatin1String("--seuil") && (ok = valeur(t)))
            o.seuil = t.toDouble(&ok);
        else if (x == QLatin1String("--objectif") && (ok = valeur(t)))
            o.rangs = t != QLatin1String("logistique");
        else if (x == QLatin1String("--part") && (ok = valeur(t))) {
            const QStringList kn = t.split(u'/');
            ok = kn.size() == 2;
            if (ok) {
                part = kn[0].toInt(&ok) - 1;
                parts = ok ? kn[1].toInt(&ok) : 0;
                ok = ok && parts > 0 && part >= 0 && part < parts;
            }
        } else if (x.startsWith(QLatin1String("--")))
            ok = false;
        else
            positionnels << x;
        if (!ok)
            return usage();
    }
    if (mode == QLatin1String("caracteres") && positionnels.size() == 2)
        return caracteres(positionnels[0], positionnels[1], part, parts);
    if (mode == QLatin1String("entraine") && positionnels.size() == 1)
        return entraine(positionnels[0], o);
    if (mode == QLatin1String("valide") && positionnels.isEmpty())
        return valide(o);
    if (mode == QLatin1String("couverture") && positionnels.isEmpty())
        return couverture(o);
    if (mode == QLatin1String("lit") && positionnels.size() == 1)
        return lit(positionnels[0], o);
    return usage();
}

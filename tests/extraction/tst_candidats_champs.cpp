// The candidates of a page's fields: every source proposes into one pool per
// field, each candidate described by general features, and a model fitted
// on drawn pages chooses. Pages are placed by hand (no recognition), drawn
// from a seed in several layouts: a seller, a customer who prints its own
// identifiers, the references and their distractors (customer number, order,
// due date, telephone, IBAN, postcode, page number), article lines and a
// totals block.
#include "analyseur_page.h"
#include "candidats_champs.h"
#include "modele_choix.h"
#include "page_fixture.h"

#include <QDate>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>

using namespace fixture_page;

namespace {

// A SIREN with its check digit (Luhn), from eight digits.
QString siren_de(quint32 graine)
{
    QString d = QString::number(10000000 + graine % 89999999);
    for (int c = 0; c <= 9; ++c) {
        const QString s = d + QString::number(c);
        int somme = 0;
        for (int i = 0; i < 9; ++i) {
            int v = s[i].digitValue() * (i % 2 ? 2 : 1);
            somme += v > 9 ? v - 9 : v;
        }
        if (somme % 10 == 0)
            return s;
    }
    return d + QStringLiteral("0");
}

QString siret_de(const QString &siren, int etablissement)
{
    const QString base = siren + QStringLiteral("%1").arg(etablissement % 10000, 4, 10, QLatin1Char('0'));
    for (int c = 0; c <= 9; ++c) {
        const QString s = base + QString::number(c);
        int somme = 0;
        for (int i = 0; i < 14; ++i) {
            int v = s[i].digitValue() * (i % 2 ? 1 : 2);
            somme += v > 9 ? v - 9 : v;
        }
        if (somme % 10 == 0)
            return s;
    }
    return base + QStringLiteral("0");
}

QString groupe(const QString &chiffres)
{
    QString r;
    for (int i = 0; i < chiffres.size(); ++i) {
        if (i > 0 && i % 3 == 0 && i < 12)
            r += QLatin1Char(' ');
        r += chiffres[i];
    }
    return r;
}

QString montant(long long centimes)
{
    QString e = QString::number(centimes / 100);
    for (int i = int(e.size()) - 3; i > 0; i -= 3)
        e.insert(i, QLatin1Char(' '));
    return e + QStringLiteral(",%1").arg(centimes % 100, 2, 10, QLatin1Char('0'));
}

struct page_tiree {
    QStringList lignes;
    QString siren;          // the seller's
    QString siren_acheteur; // the customer's, the dossier's own company
    QString numero;
    QString date;           // DD/MM/YYYY
    long long ht = 0, tva = 0, ttc = 0;
};

// One invoice drawn from the seed: layouts, label spellings and
// distractors vary with it.
page_tiree tire(quint32 graine)
{
    QRandomGenerator g(graine);
    const auto un = [&g](int n) { return int(g.bounded(n)); };
    page_tiree p;
    p.siren = siren_de(g.generate());
    p.siren_acheteur = siren_de(g.generate());
    const QString siret = siret_de(p.siren, 10 + un(90));
    const QDate jour = QDate(2024, 1, 1).addDays(un(600));
    p.date = jour.toString(QStringLiteral("dd/MM/yyyy"));
    const QStringList prefixes{"FA-", "F", "FAC", "", "2024-", "INV"};
    p.numero = prefixes[un(prefixes.size())] + QString::number(1000 + un(90000));
    QStringList &l = p.lignes;
    const auto a = [&l](double y, double x, const QString &t, double taille = 2.5) {
        l << QStringLiteral("%1, %2, %3: %4").arg(y).arg(x).arg(taille).arg(t);
    };
    // The seller.
    a(15, 15, QStringLiteral("ETABLISSEMENTS VENDEUR %1").arg(un(100)), 4);
    a(22, 15, QStringLiteral("%1 rue des Lilas").arg(1 + un(90)));
    a(27, 15, QStringLiteral("%1 Ville").arg(10000 + un(80000)));
    a(32, 15, QStringLiteral("Tél : 0%1 %2 %3 %4 %5").arg(1 + un(5)).arg(10 + un(89)).arg(10 + un(89)).arg(10 + un(89)).arg(10 + un(89)));
    const bool siret_en_tete = un(2) == 0;
    if (siret_en_tete)
        a(37, 15, QStringLiteral("SIRET : %1").arg(groupe(siret)));
    // The customer, with its own identifiers.
    const int xc = 110 + un(10);
    const QStringList titres{"Client :", "Facturé à :", "Adresse de facturation", ""};
    const QString titre = titres[un(titres.size())];
    double yc = 45 + un(10);
    if (!titre.isEmpty())
        a(yc - 6, xc, titre);
    a(yc, xc, QStringLiteral("SOCIETE ACHETEUSE"));
    a(yc + 5, xc, QStringLiteral("%1 avenue du Port").arg(1 + un(90)));
    a(yc + 10, xc, QStringLiteral("%1 Cité").arg(10000 + un(80000)));
    if (un(2) == 0)
        a(yc + 15, xc, QStringLiteral("SIRET : %1").arg(groupe(siret_de(p.siren_acheteur, 12))));
    else
        a(yc + 15, xc, QStringLiteral("N° TVA : FR%1 %2").arg((12 + 3 * (p.siren_acheteur.toLongLong() % 97)) % 97, 2, 10, QLatin1Char('0')).arg(groupe(p.siren_acheteur)));
    // The references and their distractors, in a column or a row.
    const QStringList libelles_numero{"Facture n° :", "N° facture :", "Facture N°", "Numéro de facture :", "Invoice No."};
    const QStringList libelles_date{"Date :", "Date de facture :", "Date facture", "Le", "Invoice date :"};
    QStringList refs{libelles_numero[un(libelles_numero.size())] + QLatin1Char(' ') + p.numero,
                     libelles_date[un(libelles_date.size())] + QLatin1Char(' ') + p.date};
    QStringList distrait{QStringLiteral("N° client : C%1").arg(100 + un(9000)),
                         QStringLiteral("Commande n° %1").arg(10000 + un(80000)),
                         QStringLiteral("Échéance : %1").arg(jour.addDays(30).toString(QStringLiteral("dd/MM/yyyy"))),
                         QStringLiteral("Bon de livraison %1").arg(100000 + un(800000))};
    for (int i = 0; i < 2; ++i)
        refs.insert(un(int(refs.size()) + 1), distrait.takeAt(un(int(distrait.size()))));
    const double yr = 80 + un(10);
    if (un(2) == 0) {
        a(yr - 8, 15, QStringLiteral("FACTURE"), 4);
        for (int i = 0; i < refs.size(); ++i)
            a(yr + 5 * i, 15, refs[i]);
    } else {
        for (int i = 0; i < refs.size(); ++i)
            a(yr, 15 + 48 * i, refs[i], 2.2);
    }
    // Articles.
    const double y0 = 115;
    a(y0, 15, QStringLiteral("Désignation"));
    a(y0, 110, QStringLiteral("Qté"));
    a(y0, 135, QStringLiteral("P.U. HT"));
    a(y0, 170, QStringLiteral("Montant HT"));
    const int n = 2 + un(4);
    for (int i = 0; i < n; ++i) {
        const int q = 1 + un(9);
        const long long pu = 100 * (1 + un(300)) + 50 * un(2);
        const double y = y0 + 8 + 6 * i;
        a(y, 15, QStringLiteral("Article %1").arg(QChar('A' + i)));
        a(y, 110, QString::number(q));
        a(y, 135, montant(pu));
        a(y, 170, montant(q * pu));
        p.ht += q * pu;
    }
    const int taux[] = {2000, 2000, 1000, 550};
    const int t = taux[un(4)];
    p.tva = std::llround(double(p.ht) * t / 10000.0);
    p.ttc = p.ht + p.tva;
    const QString texte_taux = t == 550 ? QStringLiteral("5,5") : QString::number(t / 100);
    const double yt = 190 + un(20);
    const QStringList libelles_ht{"Total HT", "Montant HT", "Total hors taxes", "Sous-total"};
    const QStringList libelles_ttc{"Total TTC", "Net à payer", "Montant TTC", "Total à payer"};
    if (un(3) > 0) {
        a(yt, 120, libelles_ht[un(libelles_ht.size())]);
        a(yt, 172, montant(p.ht));
        a(yt + 6, 120, QStringLiteral("TVA %1 %").arg(texte_taux));
        a(yt + 6, 172, montant(p.tva));
        a(yt + 12, 120, libelles_ttc[un(libelles_ttc.size())]);
        a(yt + 12, 172, montant(p.ttc));
    } else {
        a(yt, 100, libelles_ht[un(libelles_ht.size())]);
        a(yt, 135, QStringLiteral("TVA %1 %").arg(texte_taux));
        a(yt, 165, libelles_ttc[un(libelles_ttc.size())]);
        a(yt + 6, 100, montant(p.ht));
        a(yt + 6, 135, montant(p.tva));
        a(yt + 6, 165, montant(p.ttc));
    }
    if (un(2) == 0)
        a(yt + 25, 15, QStringLiteral("IBAN FR76 3000 4000 %1 0000 %2 %3").arg(1000 + un(8999)).arg(1000 + un(8999)).arg(100 + un(899)), 2);
    // Legal mentions.
    const QString legal = siret_en_tete ? QStringLiteral("SARL au capital de 10 000 € - RCS Ville %1").arg(groupe(p.siren))
                                        : QStringLiteral("SAS - SIRET %1 - APE 4321A").arg(groupe(siret));
    a(280, 20, legal, 2);
    a(286, 95, QStringLiteral("Page 1/1"), 2);
    return p;
}

// An analyser of the page, its model set.
struct lecture {
    QString siret, numero, date;
    long long ht = 0, tva = 0, ttc = 0;
    QVector<candidat_champ> pool;
};

lecture lit(const QStringList &lignes, const choix::modele *modele, const QString &siren_societe = QString())
{
    page_texte p;
    QString erreur;
    if (!p.depuis(lignes, &erreur))
        qFatal("%s", qPrintable(erreur));
    analyseur_page a;
    a.modele_choix = modele;
    a.options.fond = true;
    a.options.corps = false;
    a.page.Resolution_PPP = 300;
    a.siren_societe = siren_societe;
    if (!siren_societe.isEmpty())
        a.sirens_societe = QStringList{siren_societe};
    a.table_element = p.elements();
    const resultat_page &r = a.analyse_page(true);
    return {r.ligne.REF_fournisseur, a.lfacture, a.ldate, std::llround(std::fabs(a.lht) * 100), std::llround(std::fabs(a.ltva) * 100),
            std::llround(std::fabs(a.lttc) * 100), a.candidats_page};
}

bool juste(const candidat_champ &c, const page_tiree &p)
{
    switch (c.champ) {
    case champ_candidat::fournisseur:
        return c.texte.left(9) == p.siren;
    case champ_candidat::numero:
        return c.texte == p.numero;
    case champ_candidat::date:
        return c.texte == p.date;
    case champ_candidat::totaux:
        return std::llround(c.ht * 100) == p.ht && std::llround(c.tva * 100) == p.tva
               && std::llround(c.ttc * 100) == p.ttc;
    case champ_candidat::avoir:
        return !c.avoir;
    }
    return false;
}

const candidat_champ *cherche(const QVector<candidat_champ> &pool, const page_tiree &p, champ_candidat champ)
{
    for (const candidat_champ &c : pool)
        if (c.champ == champ && juste(c, p))
            return &c;
    return nullptr;
}

// A model fitted on drawn pages of seeds 1000 to 1000 + n.
QString modele_entraine(const QString &dossier, int n)
{
    choix::exemples e;
    e.m.colonnes = nb_traits_candidat();
    for (int s = 0; s < n; ++s) {
        const page_tiree p = tire(1000 + s);
        const lecture l = lit(p.lignes, nullptr, p.siren_acheteur);
        for (const candidat_champ &c : l.pool) {
            e.m.traits += c.traits;
            e.etiquettes << (juste(c, p) ? 1.f : 0.f);
        }
    }
    const QString chemin = dossier + QStringLiteral("/modele.json");
    QString erreur;
    if (!choix::entraine(e, chemin, 7, 2, &erreur, 120))
        qFatal("%s", qPrintable(erreur));
    return chemin;
}

}  // namespace

class tst_candidats_champs : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void propositions_data();
    void propositions();
    void traits();
    void mots_d_avoir_data();
    void mots_d_avoir();
    void libelles_d_une_autre_facture_data();
    void libelles_d_une_autre_facture();
    void choix_par_le_modele();
    void sans_modele();
    void page_vide();
    void pas_un_numero_data();
    void pas_un_numero();
    void dans_le_pool_data();
    void dans_le_pool();
    void articles_sans_totaux();
    void totaux_dans_le_pool_data();
    void totaux_dans_le_pool();
    void entete_de_colonne_data();
    void entete_de_colonne();
    void libelles_en_capitales_data();
    void libelles_en_capitales();
    void echeance_en_lettres_data();
    void echeance_en_lettres();
    void totaux_sans_recherche_data();
    void totaux_sans_recherche();
    void vendeur_au_pied_data();
    void vendeur_au_pied();
    void identite_en_tete_sans_corps_data();
    void identite_en_tete_sans_corps();
    void recus_data();
    void recus();
    void recu_etroit();
    void date_et_heure_data();
    void date_et_heure();
    void date_sur_peu_de_certitude_data();
    void date_sur_peu_de_certitude();
    void champ_laisse_vide_data();
    void champ_laisse_vide();
    void taux_du_lieu_du_vendeur_data();
    void taux_du_lieu_du_vendeur();

private:
    QTemporaryDir dossier;
    choix::modele modele;
};

void tst_candidats_champs::initTestCase()
{
    QVERIFY(dossier.isValid());
    QString erreur;
    QVERIFY2(modele.charge(modele_entraine(dossier.path(), 60), &erreur, nb_traits_candidat()), qPrintable(erreur));
}

void tst_candidats_champs::propositions_data()
{
    QTest::addColumn<quint32>("graine");
    for (quint32 s : {1u, 2u, 3u, 4u, 5u, 6u})
        QTest::newRow(qPrintable(QStringLiteral("drawn page %1").arg(s))) << s;
}

// The page's true values are in their pools, proposed by the generators,
// each described with the field's features; the searches' own values are
// marked as theirs.
void tst_candidats_champs::propositions()
{
    QFETCH(quint32, graine);
    const page_tiree p = tire(graine);
    const lecture l = lit(p.lignes, nullptr, p.siren_acheteur);
    for (champ_candidat champ : {champ_candidat::fournisseur, champ_candidat::numero, champ_candidat::date,
                                 champ_candidat::totaux, champ_candidat::avoir}) {
        const candidat_champ *c = cherche(l.pool, p, champ);
        QVERIFY2(c, qPrintable(QStringLiteral("field %1 missing from its pool").arg(int(champ))));
        QVERIFY(c->sources & (1u << source_generateur));
        QCOMPARE(c->traits.size(), nb_traits_candidat());
        QCOMPARE(c->traits[candidats::trait::champ + int(champ)], 1.f);
    }
    // The searches' values are in the pool under their source (a number
    // read as its figures alone, as the page prints it), and stand without
    // a model.
    static const QRegularExpression pas_chiffre(QStringLiteral("[^0-9]"));
    for (const candidat_champ &c : l.pool) {
        if (!(c.sources & (1u << source_recherche)))
            continue;
        if (c.champ == champ_candidat::numero && c.texte != l.numero)
            QCOMPARE(QString(c.texte).remove(pas_chiffre), QString(l.numero).remove(pas_chiffre));
        if (c.champ == champ_candidat::date)
            QCOMPARE(c.texte, l.date);
    }
    // The customer's identifier is a candidate too, marked as the
    // dossier's own company.
    bool societe = false;
    for (const candidat_champ &c : l.pool)
        if (c.champ == champ_candidat::fournisseur && c.texte.left(9) == p.siren_acheteur)
            societe = c.traits[candidats::trait::societe] == 1.f;
    QVERIFY(societe);
}

// The features of a page placed by hand.
void tst_candidats_champs::traits()
{
    const QStringList lignes{"15, 15, 4: GARAGE DU PONT", "22, 15: SIRET : 732 829 320 00074",
                             "45, 120: Client : SOCIETE CLIENTE", "80, 15: Facture n° : FA-7781",
                             "86, 15: Date : 14/05/2024", "92, 15: Tél : 01 45 67 89 12",
                             "200, 120: Total HT", "200, 172: 400,00", "206, 120: TVA 20 %", "206, 172: 80,00",
                             "212, 120: Total TTC", "212, 172: 480,00"};
    const lecture l = lit(lignes, nullptr, QStringLiteral("732829320"));
    namespace t = candidats::trait;
    bool numero = false, totaux = false, faux = false, siret = false;
    for (const candidat_champ &c : l.pool) {
        if (c.champ == champ_candidat::numero && c.texte == QLatin1String("FA-7781")) {
            numero = true;
            QCOMPARE(c.traits[t::libelle_gauche + candidats::lib_numero], 1.f);
            QCOMPARE(c.traits[t::distance_gauche], 0.f);
            QCOMPARE(c.traits[t::lettres], 2.f);
            QCOMPARE(c.traits[t::chiffres], 4.f);
            QVERIFY(std::fabs(c.traits[t::hauteur] - 1.f) < 0.2f);
            QCOMPARE(c.traits[t::bloc + candidats::bloc_corps] + c.traits[t::bloc + candidats::bloc_entete], 1.f);
        }
        if (c.champ == champ_candidat::totaux && std::llround(c.ttc * 100) == 48000) {
            if (std::llround(c.tva * 100) == 8000) {
                totaux = true;
                QCOMPARE(c.traits[t::exact], 1.f);
                QCOMPARE(c.traits[t::taux_lieu], 1.f);
                QCOMPARE(c.traits[t::taux_imprime], 1.f);
                QCOMPARE(c.traits[t::ht_libelle], float(candidats::lib_ht));
                QCOMPARE(c.traits[t::tva_libelle], float(candidats::lib_tva));
                QCOMPARE(c.traits[t::ttc_libelle], float(candidats::lib_ttc));
                QCOMPARE(c.traits[t::bloc + candidats::bloc_totaux], 1.f);
                QCOMPARE(c.traits[t::ordre], 1.f);
            }
        }
        if (c.champ == champ_candidat::totaux && c.traits[t::exact] == 0.f)
            faux = true;
        if (c.champ == champ_candidat::fournisseur && c.texte == QLatin1String("73282932000074")) {
            siret = true;
            QCOMPARE(c.traits[t::luhn], 1.f);
            QCOMPARE(c.traits[t::siret14], 1.f);
            QCOMPARE(c.traits[t::societe], 1.f);
            QCOMPARE(c.traits[t::libelle_gauche + candidats::lib_identifiant], 1.f);
        }
    }
    QVERIFY(numero);
    QVERIFY(totaux);
    QVERIFY(siret);
    Q_UNUSED(faux);
    // The label classes of the vocabulary, French and English.
    QCOMPARE(candidats::classe_libelle(QStringLiteral("NET A PAYER")), int(candidats::lib_net_a_payer));
    QCOMPARE(candidats::classe_libelle(QStringLiteral("DATE D'ECHEANCE :")), int(candidats::lib_echeance));
    QCOMPARE(candidats::classe_libelle(QStringLiteral("INVOICE NO.")), int(candidats::lib_numero));
    QCOMPARE(candidats::classe_libelle(QStringLiteral("N° CLIENT")), int(candidats::lib_client));
    QCOMPARE(candidats::classe_libelle(QStringLiteral("ACOMPTE VERSE")), int(candidats::lib_acompte));
    QCOMPARE(candidats::classe_libelle(QStringLiteral("SUBTOTAL")), int(candidats::lib_ht));
    QCOMPARE(candidats::classe_libelle(QStringLiteral("COMMANDE N°")), int(candidats::lib_commande));
    QCOMPARE(candidats::classe_libelle(QStringLiteral("ARTICLES EN STOCK")), int(candidats::lib_aucun));
}

// The word of a credit note counts as one; the verb ("reconnaît avoir pris
// connaissance", "certifie avoir reçu") does not.
void tst_candidats_champs::mots_d_avoir_data()
{
    QTest::addColumn<QString>("texte");
    QTest::addColumn<float>("mots");
    QTest::newRow("conditions acknowledged") << "Le client reconnaît avoir pris connaissance des conditions de vente" << 0.f;
    QTest::newRow("sum received") << "Je certifie avoir reçu la somme indiquée" << 0.f;
    QTest::newRow("right to a refund") << "Vous pouvez avoir droit à une réduction" << 0.f;
    QTest::newRow("credit note's title") << "AVOIR N° AV-2024-118" << 1.f;
    QTest::newRow("credit note's amount") << "Montant de l'avoir 120,00" << 1.f;
}

void tst_candidats_champs::mots_d_avoir()
{
    QFETCH(QString, texte);
    QFETCH(float, mots);
    const QStringList lignes{"15, 15, 4: GARAGE DU PONT", "45, 120: Client : SOCIETE CLIENTE",
                             "80, 15: Pièce n° : 7781", "86, 15: Date : 14/05/2024", "200, 120: Total TTC",
                             "200, 172: 480,00", "250, 15, 2: " + texte};
    const lecture l = lit(lignes, nullptr);
    bool vu = false;
    for (const candidat_champ &c : l.pool)
        if (c.champ == champ_candidat::avoir) {
            vu = true;
            QCOMPARE(c.traits[candidats::trait::avoir_mots], mots);
        }
    QVERIFY(vu);
}

// The number or date of the invoice a document refers to is labelled apart
// from the document's own, whatever number sign or connector it holds; the
// document's own labels keep their class.
void tst_candidats_champs::libelles_d_une_autre_facture_data()
{
    QTest::addColumn<QString>("libelle");
    QTest::addColumn<int>("classe");
    QTest::newRow("numéro associé") << QStringLiteral("N° DE FACTURE ASSOCIEE :") << int(candidats::lib_facture_liee);
    QTest::newRow("date associée") << QStringLiteral("DATE DE FACTURE ASSOCIÉE :") << int(candidats::lib_facture_liee);
    QTest::newRow("d'origine") << QStringLiteral("FACTURE D'ORIGINE") << int(candidats::lib_facture_liee);
    QTest::newRow("sur facture n°") << QStringLiteral("AVOIR SUR FACTURE N°") << int(candidats::lib_facture_liee);
    QTest::newRow("réf. facture") << QStringLiteral("REF. FACTURE :") << int(candidats::lib_facture_liee);
    QTest::newRow("anglais") << QStringLiteral("ORIGINAL INVOICE NO.") << int(candidats::lib_facture_liee);
    QTest::newRow("la facture elle-même") << QStringLiteral("FACTURE N°") << int(candidats::lib_numero);
    QTest::newRow("numéro de facture") << QStringLiteral("NUMERO DE FACTURE :") << int(candidats::lib_numero);
    QTest::newRow("avoir") << QStringLiteral("AVOIR N°") << int(candidats::lib_numero);
    QTest::newRow("date de facture") << QStringLiteral("DATE DE FACTURE") << int(candidats::lib_date);
}

void tst_candidats_champs::libelles_d_une_autre_facture()
{
    QFETCH(QString, libelle);
    QFETCH(int, classe);
    QCOMPARE(candidats::classe_libelle(libelle), classe);
}

// A model fitted on drawn pages reads pages of other seeds: each field
// takes its best candidate, the totals as one triple.
void tst_candidats_champs::choix_par_le_modele()
{
    int justes = 0, total = 0;
    for (quint32 s = 1; s <= 20; ++s) {
        const page_tiree p = tire(s);
        const lecture l = lit(p.lignes, &modele, p.siren_acheteur);
        justes += (l.siret.left(9) == p.siren) + (l.numero == p.numero) + (l.date == p.date)
                  + (l.ht == p.ht && l.tva == p.tva && l.ttc == p.ttc);
        total += 4;
        if (qEnvironmentVariableIsSet("TALVANE_TRACE"))
            qInfo() << s << l.siret << p.siren << l.numero << p.numero << l.date << p.date << l.ht << p.ht << l.tva
                    << p.tva << l.ttc << p.ttc;
        // Never the customer, never a triple that does not add up.
        QVERIFY(l.siret.left(9) != p.siren_acheteur);
        QVERIFY(l.ttc == 0 || l.ht + l.tva == l.ttc);
    }
    // The mechanism, not an accuracy figure: most fields of pages it never
    // saw are chosen right.
    QVERIFY2(justes * 10 >= total * 9, qPrintable(QStringLiteral("%1/%2").arg(justes).arg(total)));
}

// Without a model (or with one not loaded), the searches' values stand,
// whatever the rules proposed.
void tst_candidats_champs::sans_modele()
{
    const choix::modele vide;
    for (quint32 s = 1; s <= 5; ++s) {
        const page_tiree p = tire(s);
        const lecture l = lit(p.lignes, nullptr, p.siren_acheteur);
        const lecture m = lit(p.lignes, &vide, p.siren_acheteur);
        QCOMPARE(m.siret, l.siret);
        QCOMPARE(m.numero, l.numero);
        QCOMPARE(m.ttc, l.ttc);
        for (const candidat_champ &c : l.pool) {
            if (!(c.sources & (1u << source_recherche)))
                continue;
            if (c.champ == champ_candidat::fournisseur)
                QCOMPARE(c.texte, l.siret);
            if (c.champ == champ_candidat::numero)
                QCOMPARE(c.texte, l.numero);
            if (c.champ == champ_candidat::date)
                QCOMPARE(c.texte, l.date);
            if (c.champ == champ_candidat::totaux)
                QCOMPARE(std::llround(c.ttc * 100), l.ttc);
        }
    }
}

// An empty page proposes nothing but the credit note's two answers and each
// field's "no value", and chooses nothing.
void tst_candidats_champs::page_vide()
{
    const lecture l = lit({}, &modele);
    int riens = 0;
    for (const candidat_champ &c : l.pool) {
        QVERIFY(c.champ == champ_candidat::avoir || c.rien);
        if (c.rien) {
            ++riens;
            QVERIFY(c.texte.isEmpty());
            QCOMPARE(std::llround(c.ttc * 100), 0);
            QCOMPARE(c.traits.value(candidats::trait::vide), 1.f);
        }
    }
    QCOMPARE(riens, 4);
    QVERIFY(l.siret.isEmpty());
    QVERIFY(l.numero.isEmpty());
    QVERIFY(l.date.isEmpty());
    QCOMPARE(l.ttc, 0);
    QCOMPARE(l.ht, 0);
    const lecture m = lit({"100, 20: Merci de votre visite"}, &modele);
    QVERIFY(m.numero.isEmpty());
    QCOMPARE(m.ttc, 0);
}

void tst_candidats_champs::pas_un_numero_data()
{
    QTest::addColumn<QStringList>("lignes");
    const QStringList tete{"15, 15, 4: BOULANGERIE DU COIN", "22, 15: 12 rue Neuve", "27, 15: 44000 Nantes",
                           "45, 120: Client : SOCIETE CLIENTE", "80, 15: Date : 03/06/2024"};
    const QStringList pied{"200, 120: Total HT", "200, 172: 100,00", "206, 120: TVA 20 %", "206, 172: 20,00",
                           "212, 120: Total TTC", "212, 172: 120,00"};
    QTest::newRow("telephone") << tete + QStringList{"32, 15: Tél : 02 40 12 34 56"} + pied;
    QTest::newRow("IBAN") << tete + pied + QStringList{"250, 15, 2: IBAN FR76 3000 4000 1234 5678 9012 345"};
    QTest::newRow("telephone with its area code in brackets")
        << tete + QStringList{"32, 15: Tél : +33 (0)2 40 12 34 56", "37, 15: Fax : +33 (0)240123457"} + pied;
    QTest::newRow("postcode") << tete + pied;
    QTest::newRow("page number") << tete + pied + QStringList{"286, 95, 2: Page 1/2"};
    QTest::newRow("date") << tete + pied + QStringList{"86, 15: Échéance : 03/07/2024"};
    QTest::newRow("date with dashes, labelled as a reference")
        << tete + pied + QStringList{"86, 15: Réf. : 03-07-2024"};
}

// A page that prints no number of its own stores none: a telephone, an
// IBAN, a postcode, a page number or a date is never taken for one.
void tst_candidats_champs::pas_un_numero()
{
    QFETCH(QStringList, lignes);
    const lecture l = lit(lignes, &modele);
    for (const char *interdit :
         {"0240123456", "02 40 12 34 56", "FR76", "44000", "1/2", "03/07/2024", "03062024", "03-07-2024", "(0)"})
        QVERIFY2(!l.numero.contains(QString::fromLatin1(interdit)) || l.numero.isEmpty(), qPrintable(l.numero));
    QCOMPARE(l.ttc, 12000);
}

void tst_candidats_champs::dans_le_pool_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("numero");  // a number the pool holds ("" : none looked for)
    QTest::addColumn<QString>("absent");  // a number or identifier it must not hold
    QTest::addColumn<qlonglong>("ttc");   // a triple it holds, by its total (0 : none looked for)
    QTest::addColumn<QString>("date");    // a date it holds ("" : none looked for)
    QTest::addColumn<QString>("siren");   // a seller's identifier it holds ("" : none looked for)
    const QStringList tete{"15, 15, 4: ATELIER DU PORT", "45, 120: Client : SOCIETE CLIENTE",
                           "86, 15: Date : 03/06/2024"};
    QTest::newRow("one-figure number after its label")
        << tete + QStringList{"80, 15: Facture n° 7", "120, 15: Quantité 3", "200, 120: Total TTC", "200, 172: 120,00"}
        << "7" << "3" << 0LL << "" << "";
    QTest::newRow("two-figure number in the cell after its label")
        << tete + QStringList{"80, 15: N° de facture", "80, 60: 04", "200, 120: Total TTC", "200, 172: 120,00"}
        << "04" << "" << 0LL << "" << "";
    // The bank details on the left of a footer row, the VAT on its right,
    // the total lost: the VAT is the totals' member, no legal mention.
    QTest::newRow("VAT beside the bank details, total lost")
        << tete + QStringList{"80, 15: Facture n° 5512", "250, 120: Montant hors taxes", "250, 172: 1 000,00",
                              "256, 15, 2: IBAN FR76 3000 4000 1234 5678 9012 345 BIC AGRIFRPP", "256, 120: TVA 20 %",
                              "256, 172: 200,00"}
        << "" << "" << 120000LL << "" << "";
    // A date whose day and month stand in one cell, its year in the next
    // one of the row (a form printing each in its own box).
    const QStringList pied{"80, 15: Facture n° 5512", "200, 120: Total TTC", "200, 172: 120,00"};
    QTest::newRow("date cut after its month")
        << QStringList{"15, 15, 4: ATELIER DU PORT", "22, 110: Lorient, le", "22, 140: 14 Octobre", "22, 168: 2025"} + pied
        << "" << "" << 0LL << "14/10/2025" << "";
    QTest::newRow("date cut before its year, far from its label")
        << QStringList{"15, 15, 4: ATELIER DU PORT", "22, 15: Date de la facture", "22, 120: 1er mars", "22, 142: 2026"} + pied
        << "" << "" << 0LL << "01/03/2026" << "";
    // A number printed in groups of figures after its label; two copies of
    // an identifier printed side by side whose words were lost.
    QTest::newRow("number in groups of figures")
        << tete + QStringList{"80, 15: N° 31 407 226 118", "200, 120: Total TTC", "200, 172: 120,00"}
        << "31407226118" << "" << 0LL << "" << "";
    QTest::newRow("number read as its figures, printed with its separator")
        << tete + QStringList{"80, 15: Facture N° : 2024 - 0118", "200, 120: Total TTC", "200, 172: 120,00"}
        << "2024-0118" << "20240118" << 0LL << "" << "";
    QTest::newRow("number read as its figures, printed so too")
        << tete + QStringList{"80, 15: Facture N° : 2024 - 0118", "90, 15: Référence de paiement 20240118",
                              "200, 120: Total TTC", "200, 172: 120,00"}
        << "20240118" << "" << 0LL << "" << "";
    QTest::newRow("number glued to a table's rule")
        << QStringList{"15, 15, 4: ATELIER DU PORT", "45, 120: Client : SOCIETE CLIENTE", "85, 15: Client N° | Facture N° | Date",
                       "91, 15: 4411 |0072100045 |12/03/2024", "200, 120: Total TTC", "200, 172: 120,00"}
        << "0072100045" << "" << 0LL << "" << "";
    // A number its slashes and brackets join, read with a blank before its
    // bracket: whole, and its part before the blank no number of its own.
    QTest::newRow("number joined by slashes and brackets")
        << tete + QStringList{"80, 15: N° FACTURE", "80, 50: 0/4 (118)0032/007741", "200, 120: Total TTC",
                              "200, 172: 120,00"}
        << "0/4(118)0032/007741" << "0/4" << 0LL << "" << "";
    QTest::newRow("identifier in groups: no group of it a number")
        << tete + QStringList{"80, 15: Facture n° 5512", "83, 15: 732 829 320", "200, 120: Total TTC", "200, 172: 120,00"}
        << "5512" << "829" << 0LL << "" << "732829320";
    QTest::newRow("identifiers side by side")
        << tete + QStringList{"80, 15: Facture n° 5512", "200, 120: Total TTC", "200, 172: 120,00",
                              "280, 20, 2: SIREN RCS 732 829 320 732 829 320 00074 capital 10 000 €"}
        << "" << "" << 0LL << "" << "732829320";
    QTest::newRow("identifiers side by side, no identifier in the account")
        << tete + QStringList{"80, 15: Facture n° 5512", "200, 120: Total TTC", "200, 172: 120,00",
                              "250, 15, 2: IBAN FR76 3000 4000 1234 5678 2012 345",
                              "280, 20, 2: SIREN RCS 732 829 320 732 829 320 00074 capital 10 000 €"}
        << "" << "123456782" << 0LL << "" << "732829320";
}

// What a page prints is in its pools: a number of one or two figures right
// after a number's label (and no bare figure elsewhere), the totals whose
// third member the recognition lost, a date the layout cut in two cells,
// a number printed in groups, identifiers printed side by side.
void tst_candidats_champs::dans_le_pool()
{
    QFETCH(QStringList, lignes);
    QFETCH(QString, numero);
    QFETCH(QString, absent);
    QFETCH(qlonglong, ttc);
    QFETCH(QString, date);
    QFETCH(QString, siren);
    const lecture l = lit(lignes, nullptr);
    bool numero_vu = false, absent_vu = false, triple_vu = false, date_vue = false, siren_vu = false;
    for (const candidat_champ &c : l.pool) {
        if (c.champ == champ_candidat::fournisseur) {
            siren_vu = siren_vu || c.texte == siren;
            absent_vu = absent_vu || (!absent.isEmpty() && c.texte == absent);
        }
        if (c.champ == champ_candidat::date)
            date_vue = date_vue || c.texte == date;
        if (c.champ == champ_candidat::numero) {
            numero_vu = numero_vu || c.texte == numero;
            absent_vu = absent_vu || (!absent.isEmpty() && c.texte == absent);
        }
        if (c.champ == champ_candidat::totaux && !c.rien && std::llround(c.ttc * 100) == ttc)
            triple_vu = true;
    }
    if (!numero.isEmpty())
        QVERIFY2(numero_vu, qPrintable(numero));
    QVERIFY2(!absent_vu, qPrintable(absent));
    if (ttc)
        QVERIFY(triple_vu);
    if (!date.isEmpty())
        QVERIFY2(date_vue, qPrintable(date));
    if (!siren.isEmpty())
        QVERIFY2(siren_vu, qPrintable(siren));
}

// Article lines whose amounts add up by chance (quantity, unit price and
// line amount; a row of HT, VAT and total of one article) are never the
// totals of a page that prints its own.
void tst_candidats_champs::articles_sans_totaux()
{
    const QStringList lignes{"15, 15, 4: MENUISERIE DU LAC", "45, 120: Client : SOCIETE CLIENTE",
                             "80, 15: Facture n° : 5512", "86, 15: Date : 03/06/2024",
                             "110, 15: Désignation", "110, 100: HT", "110, 135: TVA", "110, 170: TTC",
                             "120, 15: Porte", "120, 100: 500,00", "120, 135: 100,00", "120, 170: 600,00",
                             "127, 15: Fenêtre", "127, 100: 250,00", "127, 135: 50,00", "127, 170: 300,00",
                             "200, 120: Total HT", "200, 172: 750,00", "206, 120: TVA 20 %", "206, 172: 150,00",
                             "212, 120: Total TTC", "212, 172: 900,00"};
    const lecture l = lit(lignes, &modele);
    QCOMPARE(l.ht, 75000);
    QCOMPARE(l.tva, 15000);
    QCOMPARE(l.ttc, 90000);
}

void tst_candidats_champs::totaux_dans_le_pool_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<qlonglong>("ht");    // a triple the pool holds (0, 0, 0: none looked for)
    QTest::addColumn<qlonglong>("tva");
    QTest::addColumn<qlonglong>("ttc");
    QTest::addColumn<qlonglong>("pas");   // an amount no triple holds as any member (0: none)
    QTest::addColumn<qlonglong>("pas_tva");  // an amount no triple holds as its VAT (0: none)
    const QStringList tete{"15, 15, 4: ATELIER DU PORT", "45, 120: Client : SOCIETE CLIENTE",
                           "80, 15: Facture n° 5512", "86, 15: Date : 03/06/2024", "120, 15: Désignation",
                           "120, 170: Montant", "128, 15: Développement"};
    const QString franchise = QStringLiteral("280, 20, 2: TVA non applicable, art. 293 B du CGI");
    // A freelancer's whole total, no decimals nor currency, printed larger
    // than its label and on a baseline a few millimetres off it.
    QTest::newRow("whole total beside its label, baseline above")
        << tete + QStringList{"128, 172: 1 750,00", "196, 172, 5: 1750", "200, 120: Net à payer", franchise}
        << 175000LL << 0LL << 175000LL << 0LL << 0LL;
    QTest::newRow("whole total after its label, grouped")
        << tete + QStringList{"200, 120: TOTAL", "200, 172: 2 400", franchise} << 240000LL << 0LL << 240000LL << 0LL
        << 0LL;
    // Whole figures after a quantity's or a count's label, or standing
    // alone, are no amounts.
    QTest::newRow("whole figures of counts and quantities")
        << tete + QStringList{"128, 110: 12", "128, 172: 240,00", "190, 15: Total qté : 12", "195, 15: Nombre de colis",
                              "195, 60: 14", "200, 120: Total", "200, 172: 240,00", "240, 172: 36", franchise}
        << 24000LL << 0LL << 24000LL << 1200LL << 0LL;
    // A VAT printed after its rate alone, no total before tax printed (a
    // subtotal labelled tax included, charges added): the total less the
    // VAT.
    QTest::newRow("VAT after its rate alone, subtotal tax included")
        << tete + QStringList{"120, 110: Qté", "120, 140: P.U.", "128, 110: 1", "128, 140: 30,00", "128, 172: 30,00",
                              "134, 15: Pose", "134, 110: 1", "134, 140: 25,00", "134, 172: 25,00",
                              "200, 120: Sous-total TTC :", "200, 172: 55,00 €", "206, 150: 20,00 %",
                              "206, 172: 10,00 €", "212, 120: Port :", "212, 172: 5,00 €", "218, 120: TOTAL",
                              "218, 172: 60,00 €"}
        << 5000LL << 1000LL << 6000LL << 0LL << 0LL;
    // A discount's rate before the discount names no VAT, even where the
    // discount is by chance that rate of the total less it.
    QTest::newRow("discount after its rate")
        << tete + QStringList{"128, 172: 66,55", "200, 120: Remise", "200, 150: 10 %", "200, 172: 5,50",
                              "206, 120: Total TTC", "206, 172: 60,50", "212, 120: dont TVA 20 %", "212, 172: 10,08"}
        << 5042LL << 1008LL << 6050LL << 0LL << 550LL;
}

// The totals a page prints are in its pool, the page's whole totals and a
// VAT labelled by its rate alone among them, and figures of another kind
// (a quantity, a count, a discount) are no member of them.
void tst_candidats_champs::totaux_dans_le_pool()
{
    QFETCH(QStringList, lignes);
    QFETCH(qlonglong, ht);
    QFETCH(qlonglong, tva);
    QFETCH(qlonglong, ttc);
    QFETCH(qlonglong, pas);
    QFETCH(qlonglong, pas_tva);
    const lecture l = lit(lignes, nullptr);
    bool vu = false;
    for (const candidat_champ &c : l.pool) {
        if (c.champ != champ_candidat::totaux || c.rien)
            continue;
        const long long h = std::llround(c.ht * 100), v = std::llround(c.tva * 100), s = std::llround(c.ttc * 100);
        const QString triple = QStringLiteral("%1/%2/%3").arg(h).arg(v).arg(s);
        if (h == ht && v == tva && s == ttc) {
            vu = true;
            QCOMPARE(c.traits[candidats::trait::ttc_imprime], 1.f);
            QCOMPARE(c.traits[candidats::trait::bloc + candidats::bloc_totaux], 1.f);
            if (tva)
                QCOMPARE(int(c.traits[candidats::trait::tva_libelle]), int(candidats::lib_tva));
            QVERIFY2(c.etiquetes >= 1, qPrintable(triple));
        }
        QVERIFY2(!pas || (h != pas && v != pas && s != pas), qPrintable(triple));
        QVERIFY2(!pas_tva || v != pas_tva, qPrintable(triple));
    }
    if (ttc)
        QVERIFY(vu);
}

void tst_candidats_champs::entete_de_colonne_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<qlonglong>("ttc");  // the total a triple holds
    QTest::addColumn<bool>("etiquete");  // whether a member of it is labelled
    const QStringList tete{"15, 15, 4: ATELIER DES TILLEULS", "45, 120: Client : M. CLIENT", "80, 15: Facture",
                           "86, 15: Date : 03/06/2024", "240, 20: TVA non applicable, art. 293 B du CGI"};
    // One row of values spaced out under its headers, no totals block.
    QTest::newRow("one row, far under its headers")
        << tete + QStringList{"110, 20: Prestation", "110, 90: Prix", "110, 160: Total", "136, 20: Réglage de vélo",
                              "136, 90: 85 €", "136, 160: 85 €"}
        << 8500LL << true;
    // A table's lines under the same headers: no line is labelled a total
    // by the header over its column.
    QTest::newRow("table lines under the headers")
        << tete + QStringList{"110, 20: Prestation", "110, 90: Prix", "110, 160: Total", "136, 20: Réglage de vélo",
                              "136, 90: 85,00", "136, 160: 85,00", "142, 20: Chambre à air", "142, 90: 12,00",
                              "142, 160: 12,00"}
        << 8500LL << false;
    // A header naming no total over the row.
    QTest::newRow("far header naming no total")
        << tete + QStringList{"110, 20: Prestation", "110, 90: Date", "110, 160: Tarif", "136, 20: Réglage de vélo",
                              "136, 90: 03/06/2024", "136, 160: 85,00"}
        << 8500LL << false;
}

// A total under its column's header, with no other amount under it, is
// labelled by it however far the header stands (within a few centimetres);
// a table's lines are not.
void tst_candidats_champs::entete_de_colonne()
{
    QFETCH(QStringList, lignes);
    QFETCH(qlonglong, ttc);
    QFETCH(bool, etiquete);
    const lecture l = lit(lignes, nullptr);
    bool vu = false;
    for (const candidat_champ &c : l.pool)
        if (c.champ == champ_candidat::totaux && !c.rien && std::llround(c.ttc * 100) == ttc
            && std::llround(c.tva * 100) == 0) {
            vu = true;
            QCOMPARE(c.etiquetes >= 1, etiquete);
        }
    QVERIFY(vu);
}

void tst_candidats_champs::libelles_en_capitales_data()
{
    QTest::addColumn<QString>("libelle");
    QTest::addColumn<int>("classe");
    QTest::newRow("total net à payer") << QStringLiteral("TOTAL NET À PAYER") << int(candidats::lib_net_a_payer);
    QTest::newRow("reste à payer") << QStringLiteral("RESTE À PAYER :") << int(candidats::lib_net_a_payer);
    QTest::newRow("montant à régler") << QStringLiteral("MONTANT À RÉGLER") << int(candidats::lib_net_a_payer);
    QTest::newRow("lower case") << QStringLiteral("Total net à payer") << int(candidats::lib_net_a_payer);
}

// A total's label printed in capitals keeps the accent of its capital A
// through the page's reading ("NET À PAYER"): the total is read after a
// net to pay, as in small letters.
void tst_candidats_champs::libelles_en_capitales()
{
    QFETCH(QString, libelle);
    QFETCH(int, classe);
    const QStringList lignes{"15, 15, 4: ATELIER DU PORT", "45, 120: Client : SOCIETE CLIENTE", "80, 15: Facture n° 5512",
                             "86, 15: Date : 03/06/2024", QStringLiteral("200, 110: %1").arg(libelle),
                             "200, 172: 1 750,00", "280, 20, 2: TVA non applicable, art. 293 B du CGI"};
    const lecture l = lit(lignes, nullptr);
    bool vu = false;
    for (const candidat_champ &c : l.pool)
        if (c.champ == champ_candidat::totaux && !c.rien && std::llround(c.ttc * 100) == 175000) {
            vu = true;
            QCOMPARE(int(c.traits[candidats::trait::ttc_libelle]), classe);
        }
    QVERIFY(vu);
}

void tst_candidats_champs::echeance_en_lettres_data()
{
    QTest::addColumn<QStringList>("echeance");
    QTest::addColumn<float>("apres");  // the document date's due date: after it (1), before it (-1), none (0)
    QTest::newRow("in figures") << QStringList{"230, 15: Date limite de paiement : 26/03/2024"} << 1.f;
    QTest::newRow("with the month's name") << QStringList{"230, 15: A régler avant le 26 mars 2024"} << 1.f;
    QTest::newRow("its year in the next cell")
        << QStringList{"230, 15: Date limite de paiement", "230, 70: 26 Mars", "230, 92: 2024"} << 1.f;
    QTest::newRow("before the date") << QStringList{"230, 15: Date limite de paiement : 3 janvier 2024"} << -1.f;
    QTest::newRow("no due date's label") << QStringList{"230, 15: Relevé du 26 mars 2024"} << 0.f;
}

// A due date the page prints after its label, in figures or with its
// month's name, tells whether the document's date falls before it.
void tst_candidats_champs::echeance_en_lettres()
{
    QFETCH(QStringList, echeance);
    QFETCH(float, apres);
    const QStringList lignes = QStringList{"15, 15, 4: ATELIER DU PORT", "22, 110: Lorient, le", "22, 140: 18 février",
                                           "22, 168: 2024", "80, 15: Facture n° 5512", "200, 120: Total TTC",
                                           "200, 172: 120,00"}
                               + echeance;
    const lecture l = lit(lignes, nullptr);
    bool vu = false;
    for (const candidat_champ &c : l.pool)
        if (c.champ == champ_candidat::date && c.texte == QLatin1String("18/02/2024")) {
            vu = true;
            QCOMPARE(c.traits[candidats::trait::echeance_apres], apres);
        }
    QVERIFY(vu);
}

void tst_candidats_champs::totaux_sans_recherche_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<qlonglong>("ht");
    QTest::addColumn<qlonglong>("tva");
    QTest::addColumn<qlonglong>("ttc");
    const QStringList tete{"20, 40, 4: STATION DES PINS", "30, 40: SIRET 732 829 320 00074", "38, 40: Ticket 4471",
                           "44, 40: Date 12/03/2024 08 41"};
    // A receipt printing each total after its label, with a letter or a
    // currency between them, which the searches read nothing from.
    QTest::newRow("receipt, each total after its label")
        << tete + QStringList{"200, 120: Prix HT", "200, 142: c", "200, 172: 12,50", "206, 120: TVA", "206, 132: 120,00",
                              "206, 150: €", "206, 172: 2,50", "212, 120: Prix TTC", "212, 140: euros",
                              "212, 172: 15,00", "222, 120: Paiement carte bancaire"}
        << 1250LL << 250LL << 1500LL;
    // One article line under HT, VAT and total headers, its total printed
    // again after the page's "Net à payer": that line is the totals.
    QTest::newRow("one article line, its total labelled below")
        << tete + QStringList{"70, 40: Article", "70, 100: HT", "70, 125: TVA", "70, 150: TTC", "78, 40: Révision",
                              "78, 100: 500,00", "78, 125: 100,00", "78, 150: 600,00", "180, 100: Net à payer",
                              "180, 150: 600,00", "186, 100: Déjà réglé", "186, 150: 600,00"}
        << 50000LL << 10000LL << 60000LL;
    // Article rows under HT, VAT and total headers, no totals printed: the
    // rows add up, no total is labelled, the page's totals stay empty.
    QTest::newRow("article rows only, no totals printed")
        << tete + QStringList{"70, 40: Article", "70, 100: HT", "70, 125: TVA", "70, 150: TTC", "78, 40: Lavage",
                              "78, 100: 12,50", "78, 125: 2,50", "78, 150: 15,00", "84, 40: Aspirateur",
                              "84, 100: 5,00", "84, 125: 1,00", "84, 150: 6,00"}
        << 0LL << 0LL << 0LL;
}

// Where the searches and the rules find no totals, the chosen triple stands
// only when its members are printed after their own labels (the model the
// program installs).
void tst_candidats_champs::totaux_sans_recherche()
{
    QFETCH(QStringList, lignes);
    QFETCH(qlonglong, ht);
    QFETCH(qlonglong, tva);
    QFETCH(qlonglong, ttc);
    const lecture l = lit(lignes, &choix::modele::installe());
    QCOMPARE(l.ht, ht);
    QCOMPARE(l.tva, tva);
    QCOMPARE(l.ttc, ttc);
}

void tst_candidats_champs::vendeur_au_pied_data()
{
    QTest::addColumn<QStringList>("pied");
    QTest::addColumn<QString>("forme");  // the seller's identifier as the field takes it
    // Invented identifiers: the seller 412 765 836, its customer 520 391 467.
    QTest::newRow("glued SIRET in the legal mentions")
        << QStringList{"280, 20, 2: SARL au capital de 20 000 € - RCS Lyon - SIRET 41276583600017"} << "41276583600017";
    QTest::newRow("only inside the VAT number of the contact line")
        << QStringList{"280, 15, 2: 04 72 11 22 33 contact@atelier.fr www.atelier.fr FR79412765836"} << "412765836";
    QTest::newRow("VAT number in groups, register and capital")
        << QStringList{"276, 20, 2: Atelier du Port / n° TVA : FR 79 412 765 836",
                       "281, 20, 2: R.C.S. Lyon 412 765 836, Société au capital de 8 000 euros"}
        << "412765836";
}

// A customer that prints its SIRET and its VAT number in its block, a seller
// whose identifier stands only in its footer (its SIRET glued, or its SIREN
// only inside its VAT number): the seller's SIREN is in the pool, described
// as printed in the footer, the customer's in its block; the installed model
// takes the seller's, in a dossier that does not know the customer.
void tst_candidats_champs::vendeur_au_pied()
{
    QFETCH(QStringList, pied);
    QFETCH(QString, forme);
    const QStringList lignes = QStringList{"15, 15, 4: ATELIER DU PORT", "22, 15: 3 rue des Lilas", "27, 15: 69006 Lyon",
                                           "45, 115: Facturé à :", "50, 115: SOCIETE CLIENTE", "55, 115: 12 avenue Foch",
                                           "60, 115: 44100 Nantes", "65, 115: SIRET : 52039146700013",
                                           "70, 115: TVA : FR56520391467", "90, 15: Facture n° : FA-2291",
                                           "96, 15: Date : 14/05/2024", "120, 15: Désignation", "120, 170: Montant",
                                           "128, 15: Réglage", "128, 170: 250,00", "200, 120: Total HT",
                                           "200, 172: 250,00", "206, 120: TVA 20 %", "206, 172: 50,00",
                                           "212, 120: Total TTC", "212, 172: 300,00"}
                               + pied;
    namespace t = candidats::trait;
    const lecture l = lit(lignes, nullptr);
    bool vendeur = false, client = false;
    for (const candidat_champ &c : l.pool) {
        if (c.champ != champ_candidat::fournisseur || c.rien)
            continue;
        if (c.texte == QLatin1String("412765836")) {
            vendeur = true;
            QCOMPARE(c.traits[t::imprime], 1.f);
            QVERIFY2(c.traits[t::y_mm] > 270, qPrintable(QString::number(c.traits[t::y_mm])));
            QCOMPARE(c.traits[t::bloc + candidats::bloc_mentions], 1.f);
        }
        if (c.texte == QLatin1String("520391467")) {
            client = true;
            QCOMPARE(c.traits[t::imprime], 1.f);
            QVERIFY(c.traits[t::y_mm] >= 60 && c.traits[t::y_mm] <= 75);
            QCOMPARE(c.traits[t::cle_tva], 1.f);
        }
    }
    QVERIFY(vendeur);
    QVERIFY(client);
    const choix::modele &installe = choix::modele::installe();
    QVERIFY(installe.pret());
    const lecture choisie = lit(lignes, &installe);
    QCOMPARE(choisie.siret, forme);
}

void tst_candidats_champs::identite_en_tete_sans_corps_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("en_tete");  // the SIREN printed at the top with an identifier's label
    QTest::addColumn<QString>("au_pied");  // the one printed in the legal mentions at the foot
    // Invented identifiers: 412 765 836 (41276583600017), 520 391 467
    // (52039146700013). Statements without an article table, where the
    // analysis finds no body: the identity printed at the top (a platform's
    // statement opens with its customer's) is in the letterhead, the legal
    // mentions at the foot in the footer.
    QTest::newRow("SIRET glued under an address, register at the foot")
        << QStringList{"12, 10, 3: Relevé de frais", "22, 10: SARL LE COMPTOIR", "27, 10: 8 rue Neuve 31000 Toulouse",
                       "32, 10: SIREN/SIRET : 52039146700013", "37, 10: N° TVA : FR56520391467",
                       "50, 10: Numéro : RF-2291", "55, 10: Date : 14/05/2024", "80, 120: Total HT 20,00",
                       "86, 120: TVA 20 % 4,00", "92, 120: Total 24,00",
                       "272, 30, 2: Plateforme SAS / 5 rue du Port, 75003 / SIREN : 412765836",
                       "277, 30, 2: R.C.S. Paris 412 765 836, Société au capital de 10 000 euros"}
        << "520391467" << "412765836";
    QTest::newRow("SIRET in groups at the right, VAT number at the foot")
        << QStringList{"15, 120, 3: Facture de commission", "25, 120: ATELIER DES QUAIS", "30, 120: 44000 Nantes",
                       "35, 120: SIRET 520 391 467 00013", "60, 15: Facture n° 7781", "66, 15: Le 02/03/2024",
                       "90, 120: Montant HT 50,00", "96, 120: TVA 10,00", "102, 120: Total TTC 60,00",
                       "280, 20, 2: Société au capital de 8 000 € - RCS Lyon 412 765 836 - TVA FR79412765836"}
        << "520391467" << "412765836";
}

// A page without a body found marks every row as both its letterhead and
// its foot: an identifier printed at the top stands in the letterhead, not
// in the legal mentions of the foot, and the foot's own still does.
void tst_candidats_champs::identite_en_tete_sans_corps()
{
    QFETCH(QStringList, lignes);
    QFETCH(QString, en_tete);
    QFETCH(QString, au_pied);
    namespace t = candidats::trait;
    const lecture l = lit(lignes, nullptr);
    bool haut = false, bas = false;
    for (const candidat_champ &c : l.pool) {
        if (c.champ != champ_candidat::fournisseur || c.rien || c.traits.size() != nb_traits_candidat())
            continue;
        if (c.texte.left(9) == en_tete) {
            haut = true;
            QVERIFY2(c.traits[t::y_mm] < 50, qPrintable(c.texte));
            QCOMPARE(c.traits[t::bloc + candidats::bloc_mentions], 0.f);
        }
        if (c.texte == au_pied) {
            bas = true;
            QVERIFY2(c.traits[t::y_mm] > 270, qPrintable(c.texte));
            QCOMPARE(c.traits[t::bloc + candidats::bloc_mentions], 1.f);
        }
    }
    QVERIFY(haut);
    QVERIFY(bas);
}

void tst_candidats_champs::recus_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("siren");     // a SIREN the pool holds, printed on the page ("": none looked for)
    QTest::addColumn<QString>("pas_siren"); // one it must not hold
    QTest::addColumn<qlonglong>("ht");      // a triple it holds (0, 0, 0: none looked for)
    QTest::addColumn<qlonglong>("tva");
    QTest::addColumn<qlonglong>("ttc");
    QTest::addColumn<qlonglong>("pas_ttc"); // a total no triple with a VAT has
    // Invented values throughout. A receipt printed large (4 mm figures,
    // 2.4 mm wide): the groups of its SIRET stand 5.5 mm apart, each a cell.
    const QString siren = siren_de(4127658);
    const QString siret = siret_de(siren, 1);
    const auto groupes_a = [&](double y, double x, double taille, double ecart, const QString &libelle) {
        QStringList r{QStringLiteral("%1, %2, %3: %4").arg(y).arg(x).arg(taille).arg(libelle)};
        const double l = taille * 0.6;
        x += l * (libelle.size() + 1) + ecart;
        for (const QString &g : {siret.mid(0, 3), siret.mid(3, 3), siret.mid(6, 3), siret.mid(9)}) {
            r << QStringLiteral("%1, %2, %3: %4").arg(y).arg(x).arg(taille).arg(g);
            x += l * g.size() + ecart;
        }
        return r;
    };
    const QStringList corps{"60, 10, 3: 2 CAFE 2,40 4,80", "66, 10, 3: 1 CROISSANT 1,30 1,30",
                            "80, 10, 3: TOTAL 6,10 EUR"};
    QTest::newRow("large print, SIRET groups each a cell")
        << QStringList{"10, 10, 5: BRASSERIE DU QUAI"} + groupes_a(30, 10, 4, 5.5, "SIRET") + corps << siren << ""
        << 0LL << 0LL << 0LL << 0LL;
    QTest::newRow("small print, register number groups each a cell")
        << QStringList{"10, 10, 4: BRASSERIE DU QUAI"} + groupes_a(30, 10, 2.5, 3, "RCS Lyon").mid(0, 4) + corps
        << siren << "" << 0LL << 0LL << 0LL << 0LL;
    // The same figures, a wide gap (a column) between the first two groups
    // and the rest: two numbers, no identifier.
    QTest::newRow("groups a column apart are two numbers")
        << QStringList{"10, 10, 4: BRASSERIE DU QUAI", "30, 10, 3: Table",
                       QStringLiteral("30, 30, 3: %1 %2").arg(siren.left(3), siren.mid(3, 3)),
                       QStringLiteral("30, 80, 3: %1").arg(siren.mid(6))}
               + corps
        << "" << siren << 0LL << 0LL << 0LL << 0LL;
    // A telephone number written in groups spaced as wide: no identifier.
    QTest::newRow("telephone in spaced groups")
        << QStringList{"10, 10, 4: BRASSERIE DU QUAI", "30, 10, 4: Tel", "30, 22, 4: 04", "30, 32, 4: 78",
                       "30, 42, 4: 12", "30, 52, 4: 34", "30, 62, 4: 56"}
               + corps
        << "" << "047812345" << 0LL << 0LL << 0LL << 0LL;
    // A photographed receipt, longer than a sheet: its VAT table one row a
    // rate (rate, base, VAT, total), the page's total their sum.
    const QStringList articles{"40, 10, 3: 2 PLAT DU JOUR 17,50 35,00", "50, 10, 3: 1 DESSERT 15,00 15,00",
                               "60, 10, 3: 3 VIN 10,00 30,00", "70, 10, 3: 1 CAFE 11,00 11,00"};
    QTest::newRow("VAT table of a long receipt")
        << QStringList{"10, 10, 5: BRASSERIE DU QUAI"} + articles
               + QStringList{"330, 10, 3: Total", "330, 60, 3: 91,00", "350, 10, 3: Taux HT TVA TTC",
                             "360, 10, 3: TVA 10", "360, 30, 3: 50,00", "360, 50, 3: 5,00", "360, 70, 3: 55,00",
                             "370, 10, 3: TVA 20", "370, 30, 3: 30,00", "370, 50, 3: 6,00", "370, 70, 3: 36,00",
                             "380, 10, 3: CB 91,00", "420, 10, 3: Merci de votre visite"}
        << "" << "" << 8000LL << 1100LL << 9100LL << 0LL;
    // Its rows without the total printed: nothing is summed.
    QTest::newRow("VAT rows, their sum not printed")
        << QStringList{"10, 10, 5: BRASSERIE DU QUAI"} + articles
               + QStringList{"350, 10, 3: Taux HT TVA TTC", "360, 10, 3: TVA 10", "360, 30, 3: 50,00",
                             "360, 50, 3: 5,00", "360, 70, 3: 55,00", "370, 10, 3: TVA 20", "370, 30, 3: 30,00",
                             "370, 50, 3: 6,00", "370, 70, 3: 36,00", "420, 10, 3: Merci de votre visite"}
        << "" << "" << 0LL << 0LL << 0LL << 9100LL;
    // A ticket's total labelled by a bare "Total" and the VAT it holds.
    QTest::newRow("bare total and the VAT it holds")
        << QStringList{"10, 10, 5: KIOSQUE DE LA GARE", "40, 10, 3: 1 THE 8,80", "60, 10, 3: Total commande 8,80 EUR",
                       "66, 10, 3: Dont TVA 10,00 % 0,80 EUR", "80, 10, 3: CB 8,80 EUR"}
        << "" << "" << 800LL << 80LL << 880LL << 0LL;
    // The same on a ticket paid in cash, the VAT read under the total's
    // label: the cash handed, the change and the total add up, and are no
    // triple.
    QTest::newRow("bare total, cash and change")
        << QStringList{"10, 8, 4: CAFE DES HALLES", "40, 8, 2.5: 2 CREPE 6,00 12,00", "46, 8, 2.5: 1 CIDRE 6,50",
                       "58, 8, 3: TOTAL 18,50", "64, 8, 2.5: dont TVA 20 % 3,08", "74, 8, 2.5: ESPECES 20,00",
                       "80, 8, 2.5: RENDU 1,50"}
        << "" << "" << 1542LL << 308LL << 1850LL << 2000LL;
    // A ticket's VAT table, each rate glued to its label and no percent
    // sign, one VAT amount unreadable: the total before tax and the total
    // printed, the VAT their difference, between the two rates.
    const QStringList deux_taux{"10, 10, 5: CAFE DU CANAL", "30, 10, 3: 1 PLAT 11,00", "36, 10, 3: 1 JUS 4,22",
                                "50, 10, 3: C TVA5.5", "50, 30, 3: 4,00", "50, 50, 3: 0,22", "50, 70, 3: 4,22",
                                "56, 10, 3: TVA10.0", "56, 30, 3: 10,00", "56, 50, 3: g,E e", "56, 70, 3: 11,00",
                                "62, 10, 3: Total HT", "62, 40, 3: 14,00", "70, 10, 3: TOTAL TTC", "70, 40, 3: 15,22"};
    QTest::newRow("VAT rows of two rates, one VAT unread")
        << deux_taux << "" << "" << 1400LL << 122LL << 1522LL << 0LL;
    // One VAT row only: the difference of the two totals, at no rate, is no
    // VAT.
    QTest::newRow("one VAT row, the totals' difference at no rate")
        << QStringList{"10, 10, 5: CAFE DU CANAL", "30, 10, 3: 1 PLAT 11,00", "50, 10, 3: TVA10.0",
                       "50, 30, 3: 10,00", "50, 50, 3: 1,00", "50, 70, 3: 11,00", "62, 10, 3: Total HT",
                       "62, 40, 3: 14,00", "70, 10, 3: TOTAL TTC", "70, 40, 3: 15,22"}
        << "" << "" << 0LL << 0LL << 0LL << 1522LL;
    // The totals of a page whose total before tax, after a discount, lost
    // its label and whose total is unreadable: the VAT printed with its rate
    // under it, to the cent.
    const QStringList sans_libelle{"10, 10, 5: ATELIER DES TOILES", "40, 10, 3: Designation", "40, 160, 3: Montant",
                                   "48, 10, 3: Toile de lin", "48, 160, 3: 150,00", "200, 120, 3: Total HT",
                                   "200, 160, 3: 150,00", "206, 120, 3: Remise", "206, 161.8, 3: 10,00",
                                   "212, 160, 3: 140,00", "218, 120, 3: TVA (20 %)", "218, 161.8, 3: 28,00",
                                   "224, 120, 3: Total TTC", "224, 160, 3: 1#8,0O"};
    QTest::newRow("VAT with its rate under a total before tax that lost its label")
        << sans_libelle << "" << "" << 14000LL << 2800LL << 16800LL << 0LL;
    // The amount above it not at that rate: no triple.
    QTest::newRow("VAT with its rate under an amount at another rate")
        << QStringList(sans_libelle).replaceInStrings(QStringLiteral("140,00"), QStringLiteral("141,00")) << "" << ""
        << 0LL << 0LL << 0LL << 16900LL;
}

// The fields of photographed receipts and small documents are in their
// pools: an identifier whose groups the recognition cut into cells, a VAT
// table summed over its rates, a bare total with the VAT it holds; and
// figures that only stand near each other, a telephone, rows whose sum is
// not printed, are not.
void tst_candidats_champs::recus()
{
    QFETCH(QStringList, lignes);
    QFETCH(QString, siren);
    QFETCH(QString, pas_siren);
    QFETCH(qlonglong, ht);
    QFETCH(qlonglong, tva);
    QFETCH(qlonglong, ttc);
    QFETCH(qlonglong, pas_ttc);
    const lecture l = lit(lignes, nullptr);
    bool siren_vu = false, triple_vu = false;
    for (const candidat_champ &c : l.pool) {
        if (c.rien)
            continue;
        if (c.champ == champ_candidat::fournisseur) {
            QVERIFY2(pas_siren.isEmpty() || !c.texte.startsWith(pas_siren), qPrintable(c.texte));
            if (!siren.isEmpty() && c.texte.left(9) == siren) {
                siren_vu = true;
                QCOMPARE(c.traits[candidats::trait::imprime], 1.f);
            }
        }
        if (c.champ == champ_candidat::totaux) {
            const long long h = std::llround(c.ht * 100), v = std::llround(c.tva * 100), s = std::llround(c.ttc * 100);
            triple_vu = triple_vu || (h == ht && v == tva && s == ttc);
            QVERIFY2(!pas_ttc || s != pas_ttc || v == 0, qPrintable(QStringLiteral("%1/%2/%3").arg(h).arg(v).arg(s)));
        }
    }
    if (!siren.isEmpty())
        QVERIFY2(siren_vu, qPrintable(siren));
    if (ttc)
        QVERIFY(triple_vu);
}

// A ticket 60 mm wide, where every amount is one a triple may hold (invented
// values): its article amounts add up by chance at 20 % (10,00 + 2,00 =
// 12,00) and a payment repeats the total; the installed model takes the
// total and the VAT it holds.
void tst_candidats_champs::recu_etroit()
{
    const QStringList lignes{"10, 8, 4: CAFE DES HALLES", "18, 8, 2.5: 3 place du Marche",
                             "24, 8, 2.5: Le 14/05/2024 12 31", "40, 8, 2.5: 1 MENU 12,00",
                             "46, 8, 2.5: 1 BOISSON 2,00", "52, 8, 2.5: 1 DESSERT 10,00",
                             "64, 8, 3: TOTAL TTC 24,00", "70, 8, 2.5: dont TVA 10 % 2,18", "80, 8, 2.5: CB 24,00"};
    const lecture l = lit(lignes, &choix::modele::installe());
    QCOMPARE(l.ttc, 2400);
    QCOMPARE(l.tva, 218);
    QCOMPARE(l.ht, 2182);
}

// A date printed with the time of the sale beside it, as a receipt prints
// its moment (invented values): in its cell, in the cells after it, before
// it; an amount, a time a column away or a date alone are not.
void tst_candidats_champs::date_et_heure_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("date");
    QTest::addColumn<float>("heure");
    const QStringList tete{"10, 8, 4: CAFE DES HALLES", "16, 8, 2.5: 3 place du Marche"};
    const QStringList pied{"40, 8, 2.5: 1 MENU 12,00", "50, 8, 3: TOTAL TTC 12,00", "56, 8, 2.5: dont TVA 10 % 1,09"};
    QTest::newRow("time after it in its cell") << tete + QStringList{"24, 8, 2.5: Le 14/05/2024 12:31"} + pied
                                               << "14/05/2024" << 1.f;
    QTest::newRow("hours, minutes, seconds each a cell")
        << tete + QStringList{"24, 8, 2.5: 14-05-2024", "24, 30, 2.5: 18", "24, 36, 2.5: 49", "24, 42, 2.5: 07"} + pied
        << "14/05/2024" << 1.f;
    QTest::newRow("time before it") << tete + QStringList{"24, 8, 2.5: 09h05 le 3 mars 2024"} + pied
                                    << "03/03/2024" << 1.f;
    QTest::newRow("amount after it") << tete + QStringList{"24, 8, 2.5: 14/05/2024", "24, 40, 2.5: 12,50"} + pied
                                     << "14/05/2024" << 0.f;
    QTest::newRow("figures a column away")
        << tete + QStringList{"24, 8, 2.5: Date : 14/05/2024", "24, 150, 2.5: 12 31"} + pied << "14/05/2024" << 0.f;
    QTest::newRow("date alone") << tete + QStringList{"24, 8, 2.5: Date : 14/05/2024", "30, 8, 2.5: Table 12"} + pied
                                << "14/05/2024" << 0.f;
}

void tst_candidats_champs::date_et_heure()
{
    QFETCH(QStringList, lignes);
    QFETCH(QString, date);
    QFETCH(float, heure);
    const lecture l = lit(lignes, nullptr);
    bool vue = false;
    for (const candidat_champ &c : l.pool)
        if (c.champ == champ_candidat::date && !c.rien && c.texte == date) {
            vue = true;
            QCOMPARE(c.traits[candidats::trait::date_heure], heure);
        }
    QVERIFY2(vue, qPrintable(date));
}

void tst_candidats_champs::date_sur_peu_de_certitude_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("date");
    const QStringList tete{"10, 30, 4: LE PETIT COMPTOIR", "16, 30, 2.5: 12 rue des Lilas 31000 Toulouse"};
    const QStringList articles{"40, 30, 2.5: 2 CAFE 4,40", "46, 30, 2.5: 1 CROISSANT 1,30", "60, 30, 3: TOTAL 5,70",
                               "66, 30, 2.5: CB 5,70"};
    QTest::newRow("at the foot of a long ticket") << tete + articles + QStringList{"190, 30, 2.5: 03/02/2024 08:14:55"}
                                                  << "03/02/2024";
    QTest::newRow("split over the cells of a low row")
        << tete + articles + QStringList{"200, 30, 2.5: 9 octobre", "200, 52, 2.5: 2023", "200, 70, 2.5: 14h05"}
        << "09/10/2023";
    // Bad input: nothing that reads as a date, nothing chosen.
    QTest::newRow("no date printed") << tete + articles << QString();
}

// A model unsure of every candidate (one score for all, under the certainty
// a number the searches left empty asks) still gives the page the date it
// prints, since a date's pool holds only dates beside its "no value"
// candidate; the number the searches left empty stays empty.
void tst_candidats_champs::date_sur_peu_de_certitude()
{
    QFETCH(QStringList, lignes);
    QFETCH(QString, date);
    choix::exemples e;
    e.m.colonnes = nb_traits_candidat();
    for (int i = 0; i < 100; ++i) {
        QVector<float> ligne(e.m.colonnes, 0.f);
        // The fields' "no value" candidates, rarer right still.
        const bool refus = i >= 50;
        ligne[candidats::trait::vide] = refus ? 1.f : 0.f;
        e.m.traits += ligne;
        e.etiquettes << (i % (refus ? 25 : 5) == 0 ? 1.f : 0.f);
    }
    const QString chemin = dossier.path() + QStringLiteral("/incertain.json");
    QString erreur;
    QVERIFY2(choix::entraine(e, chemin, 7, 1, &erreur, 120), qPrintable(erreur));
    choix::modele incertain;
    QVERIFY2(incertain.charge(chemin, &erreur, nb_traits_candidat()), qPrintable(erreur));

    page_texte p;
    QVERIFY2(p.depuis(lignes, &erreur), qPrintable(erreur));
    const analyseur_page a_defaut;
    const auto analyse = [&](float seuil_date) {
        analyseur_page a;
        a.modele_choix = &incertain;
        a.options.fond = true;
        a.options.corps = false;
        a.page.Resolution_PPP = 300;
        a.seuil_choix_formes = seuil_date;
        a.table_element = p.elements();
        a.analyse_page(true);
        QVERIFY(!a.scores_candidats.isEmpty());
        for (int i = 0; i < a.candidats_page.size(); ++i)
            if (!a.candidats_page[i].rien)
                QVERIFY2(a.scores_candidats[i] > 0.1f && a.scores_candidats[i] < 0.3f,
                         qPrintable(QString::number(a.scores_candidats[i])));
        QCOMPARE(a.ldate, seuil_date < a_defaut.seuil_choix ? date : QString());
        QVERIFY(a.lfacture.isEmpty());
    };
    analyse(a_defaut.seuil_choix_formes);
    // Asked the number's certainty, the same page keeps no date: no search
    // found it.
    analyse(a_defaut.seuil_choix);
}

void tst_candidats_champs::champ_laisse_vide_data()
{
    QTest::addColumn<QStringList>("lignes");
    QTest::addColumn<QString>("siret");  // the seller's identifier the field takes ("": none)
    QTest::addColumn<QString>("date");
    // Invented values. The searches read neither a bare SIREN in groups
    // under the seller's address nor a date with dashes printed small on
    // the right; the pool holds both, and the model ranks them above the
    // "no value" candidates without being sure of them.
    const QStringList corps{"120, 15: Désignation", "120, 170: Montant", "128, 15: Réglage", "128, 170: 250,00",
                            "200, 120: Total HT", "200, 172: 250,00", "206, 120: TVA 20 %", "206, 172: 50,00",
                            "212, 120: Total TTC", "212, 172: 300,00"};
    const QStringList haut{"15, 15, 4: ATELIER DU PORT", "22, 15: 3 rue des Lilas", "27, 15: 69006 Lyon",
                           "50, 115: SOCIETE CLIENTE", "55, 115: 44100 Nantes", "80, 15: Facture n° FA-2291"};
    QTest::newRow("bare SIREN in groups under the address")
        << haut + QStringList{"40, 15: 412 765 836", "86, 15: 14.05.24"} + corps << "412765836" << "14/05/2024";
    QTest::newRow("date with dashes printed small on the right")
        << haut + QStringList{"33, 15: 41276583600017", "100, 150, 2: 14-05-2024"} + corps << "41276583600017"
        << "14/05/2024";
    // The same pages without the identifier: the seller stays empty.
    QTest::newRow("no identifier printed") << haut + QStringList{"100, 150, 2: 14-05-2024"} + corps << ""
                                           << "14/05/2024";
}

// A seller's identifier or a date the searches left empty is taken from
// the pool when the installed model ranks it above the field's "no value"
// candidate, though below the sureness a document's number needs; a page
// without an identifier keeps the seller empty.
void tst_candidats_champs::champ_laisse_vide()
{
    QFETCH(QStringList, lignes);
    QFETCH(QString, siret);
    QFETCH(QString, date);
    const choix::modele &installe = choix::modele::installe();
    QVERIFY(installe.pret());
    const lecture l = lit(lignes, &installe);
    QCOMPARE(l.siret, siret);
    QCOMPARE(l.date, date);
}

void tst_candidats_champs::taux_du_lieu_du_vendeur_data()
{
    QTest::addColumn<QStringList>("tete");
    QTest::addColumn<QString>("taux");
    QTest::addColumn<qint64>("tva");
    QTest::addColumn<float>("du_lieu");
    const QString vendeur_sans_adresse = QStringLiteral("15, 15, 4: ATELIER DES CIMES");
    const QString vendeur_metropole = QStringLiteral("21, 15: 8 rue des Forges 38000 Grenoble");
    const QString vendeur_outre_mer = QStringLiteral("21, 15: 8 rue des Forges 97200 Fort-de-France");
    const QStringList client_outre_mer{"50, 120: SARL LES BALISIERS", "55, 120: 4 allee des Flamboyants",
                                       "60, 120: 97410 Saint-Pierre"};
    const QStringList client_metropole{"50, 120: SARL LES BALISIERS", "55, 120: 4 allee des Flamboyants",
                                       "60, 120: 69003 Lyon"};
    // The customer's address alone is overseas: the seller's mainland rates stand.
    QTest::newRow("seller's address not printed, customer overseas, 20 %")
        << QStringList{vendeur_sans_adresse} + client_outre_mer << "20 %" << qint64(8000) << 1.f;
    QTest::newRow("mainland seller, customer overseas, 20 %")
        << QStringList{vendeur_sans_adresse, vendeur_metropole} + client_outre_mer << "20 %" << qint64(8000) << 1.f;
    QTest::newRow("seller's address not printed, customer overseas, 8.5 %")
        << QStringList{vendeur_sans_adresse} + client_outre_mer << "8,5 %" << qint64(3400) << 1.f;
    // The seller overseas: its own rates alone are those of the place.
    QTest::newRow("seller overseas, 8.5 %")
        << QStringList{vendeur_sans_adresse, vendeur_outre_mer} + client_metropole << "8,5 %" << qint64(3400) << 1.f;
    QTest::newRow("seller overseas, 20 %")
        << QStringList{vendeur_sans_adresse, vendeur_outre_mer} + client_metropole << "20 %" << qint64(8000) << 0.f;
}

// Whether a triple adds up at a rate of the document's place is judged by
// the seller's place, not by a customer's address in its block.
void tst_candidats_champs::taux_du_lieu_du_vendeur()
{
    QFETCH(QStringList, tete);
    QFETCH(QString, taux);
    QFETCH(qint64, tva);
    QFETCH(float, du_lieu);
    const QString ttc = QLocale(QLocale::French).toString((40000 + tva) / 100.0, 'f', 2).remove(QChar(0x202F)).remove(u' ');
    const QStringList lignes = tete
                               + QStringList{"80, 15: Facture n° : FA-7781", "86, 15: Date : 14/05/2024",
                                             "200, 120: Total HT", "200, 172: 400,00", "206, 120: TVA " + taux,
                                             "206, 172: " + QLocale(QLocale::French).toString(tva / 100.0, 'f', 2),
                                             "212, 120: Total TTC", "212, 172: " + ttc};
    const lecture l = lit(lignes, nullptr);
    bool vu = false;
    for (const candidat_champ &c : l.pool)
        if (c.champ == champ_candidat::totaux && !c.rien && std::llround(c.ht * 100) == 40000
            && std::llround(c.tva * 100) == tva && std::llround(c.ttc * 100) == 40000 + tva) {
            vu = true;
            QCOMPARE(c.traits[candidats::trait::taux_lieu], du_lieu);
        }
    QVERIFY(vu);
}

QTEST_GUILESS_MAIN(tst_candidats_champs)
#include "tst_candidats_champs.moc"

// The batch recalculation of the OCR windows ("Recalcul"), driven as the user
// does: a batch of page rows prepared in a dossier file or a database of the
// test server, the characters of real invoice pages drawn, rendered at 300
// DPI and read by the build's NSOCR engine, supplier cards with a zone
// template set on the characters' real positions; then the button, the
// question answered, and the rows read back with SQL.

#include "tst_batch_outils.h"

#include <QCheckBox>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QTableView>
#include <QToolButton>

#include <cmath>

#include "dataset.h"
#include "dossier_pages.h"
#include "fmocr_batch.h"
#include "fmocr_engine.h"
#include "formprogress.h"
#include "mariadb_test.h"
#include "pages_dorees.h"
#include "reponse_question.h"

using pages_test::cols;

namespace {

const QString question_recalcul = QStringLiteral("Voulez vous recalculer tous les documents non modifiée");

// The company of the dossier: none of the invoices is its own.
const QString siret_dossier = QStringLiteral("35600000000048");

// The supplier of the invoice "totaux_en_colonnes" and its card.
const QString siret_martin = QStringLiteral("44306184100047");
const QString nom_martin = QStringLiteral("ATELIER MARTIN CARTE");

// The characters the recognition stored for each golden page used here.
QHash<QString, QVector<element_page>>& caracteres_lus()
{
    static QHash<QString, QVector<element_page>> lus;
    return lus;
}

// Millimetres of a pixel position as the windows measure it (300 DPI).
int mm(int pixels)
{
    const double v = pixels / (300 / 25.4);
    const int t = static_cast<int>(v);
    return v - t > 0.6 ? t + 1 : t;
}

// A zone drawn around the last occurrence of `motif` among the characters
// (in reading order): left edge on its first character, top and bottom a
// millimetre beyond its characters. Empty when it is not on the page.
struct zone
{
    int x = 0, y = 0, w = 0, yb = 0;
    bool vide() const { return w == 0; }
};

zone zone_autour(const QVector<element_page>& e, const QRegularExpression& motif)
{
    QString texte;
    for (const element_page& c : e)
        texte += QChar(static_cast<char16_t>(c.item_final() & 0xFFFF));
    zone z;
    QRegularExpressionMatchIterator it = motif.globalMatch(texte);
    QRegularExpressionMatch m;
    while (it.hasNext())
        m = it.next();
    if (!m.hasMatch())
        return z;
    int gauche = INT_MAX, droite = 0, haut = INT_MAX, bas = 0;
    for (int i = static_cast<int>(m.capturedStart()); i < m.capturedEnd(); ++i) {
        const element_page& c = e[i];
        if (c.Xpixel == 0)
            continue;
        gauche = qMin(gauche, mm(c.Xpixel));
        droite = qMax(droite, mm(c.Xpixel));
        haut = qMin(haut, mm(c.Ypixel));
        bas = qMax(bas, mm(c.Ypixel + c.Ydim));
    }
    z.x = gauche;
    z.w = droite + 1;
    z.y = haut - 1;
    z.yb = bas + 1;
    return z;
}

// One page row as text, every column but the preview.
QString texte_page(int id, int page)
{
    QStringList l;
    for (const QVariantMap& m : batch_test::lignes(
             QStringLiteral("select * from Batch_numerisation_page where ID_BATCH = ? and Page_BATCH = ?"), {id, page}))
        for (auto it = m.cbegin(); it != m.cend(); ++it)
            if (it.key().compare(QLatin1String("Document"), Qt::CaseInsensitive) != 0)
                l << it.key() + QLatin1Char('=') +
                         (it.value().isNull() ? QStringLiteral("<NULL>") : it.value().toString());
    return l.join(QLatin1Char('|'));
}

QStringList lignes_batch(int id)
{
    QStringList r;
    for (int p : batch_test::pages_du_batch(id))
        r << texte_page(id, p);
    return r;
}

double montant(const QString& texte)
{
    return texte.toDouble();
}

// The rows of a case on both dossier kinds, in the batch window and in the
// background one: "serveur" and "fond", then what `autres` adds; the names
// end with `suite`.
void sortes_et_fenetres(const char* suite, const std::function<void(QTestData&)>& autres = {})
{
    for (const bool fond : {false, true})
        for (const bool serveur : {false, true}) {
            QTestData& d = QTest::addRow("%s%s%s", serveur ? "serveur" : "fichier", fond ? ", tâche de fond" : "", suite);
            d << serveur << fond;
            if (autres)
                autres(d);
        }
}

}  // namespace

class tst_recalcul : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void selon_la_reponse_data();
    void selon_la_reponse();
    void nouvelle_carte_data();
    void nouvelle_carte();
    void modele_sur_la_page_suivante_data();
    void modele_sur_la_page_suivante();
    void pendant_un_traitement();
    void base_en_echec_data();
    void base_en_echec();
    void analyse_arretee();
    void traitement_du_corps();

private:
    // The dossier (file, or a database of the test server) with the work
    // period 2024, the program folder seeing the build's engines, a scan
    // folder, and batch `id_` of `pages` pages.
    QString prepare(bool serveur, int pages = 8);
    // A page row of the batch: an invoice page of 2480 x 3508 pixels at 300
    // DPI allowed for accounting, never saved by hand, with `champs` on top,
    // and the characters of the golden page `doree` when one is named.
    QString page(int p, const QVariantMap& champs, const QString& doree = QString());
    // A supplier card, with its zone template columns.
    QString carte(const QString& identification, const QString& nom, const QVariantMap& zones = {});
    // The zone template of Martin's card: the number, the amount of the
    // invoice's first line as the HT and, as the amount added to the HT, the
    // amount of its second line.
    QVariantMap zones_martin() const;

    // Opens the batch window on the batch, runs `avant`, presses "Recalcul",
    // answers the question with `reponse` and, once the run is over, runs
    // `apres`.
    void recalcule_batch(const QString& reponse, const std::function<void(fenetre_ocr&)>& avant = {},
                         const std::function<void(fenetre_ocr&)>& apres = {});
    // On a window placed on the batch: runs `avant`, starts the run with
    // `bouton`, answers the question and, once the run is over, runs `apres`.
    void lance_recalcul(fenetre_ocr& w, const QString& reponse, const std::function<void()>& bouton,
                        const std::function<void(fenetre_ocr&)>& avant, const std::function<void(fenetre_ocr&)>& apres);
    // The same in the background window (never shown).
    void recalcule_fond(const QString& reponse, const std::function<void(fenetre_ocr&)>& avant = {},
                        const std::function<void(fenetre_ocr&)>& apres = {});
    void recalcule(bool fond, const QString& reponse, const std::function<void(fenetre_ocr&)>& avant = {},
                   const std::function<void(fenetre_ocr&)>& apres = {})
    {
        if (fond)
            recalcule_fond(reponse, avant, apres);
        else
            recalcule_batch(reponse, avant, apres);
    }
    // The run's end as the user sees it: nothing left frozen or busy.
    static void verifie_affichage(fenetre_ocr& w);

    QString v(int p, const QString& colonne) const { return dossier_->valeur(id_, p, colonne); }

    serveur_mariadb serveur_{QStringLiteral("tst_recalcul")};
    std::unique_ptr<pages_test::Dossier> dossier_;
    ocr_hote_simple hote_;
    QString scans_;
    int id_ = 0;
    QStringList questions_;
};

void tst_recalcul::initTestCase()
{
    serveur_.connecte();
    hote_ocr = &hote_;
    if (!OKmessage)
        OKmessage = new TOKmessage();
    pages_dorees::lecteur lecteur;
    QVERIFY2(lecteur.erreur().isEmpty(), qPrintable(lecteur.erreur()));
    QTemporaryDir dir;
    for (const char* nom : {"totaux_en_colonnes", "deux_taux", "bloc_bas_droite"}) {
        const QString pdf = dir.filePath(QString::fromLatin1(nom) + QStringLiteral(".pdf"));
        QVERIFY(pages_dorees::ecrit_pdf(QString::fromLatin1(nom), pdf));
        QString erreur;
        const QVector<element_page> e = lecteur.lit_pdf(pdf, &erreur);
        QVERIFY2(e.size() > 100, qPrintable(erreur));
        caracteres_lus().insert(QString::fromLatin1(nom), e);
    }
}

void tst_recalcul::init()
{
    liste_erreurs.clear();
    questions_.clear();
}

void tst_recalcul::cleanup()
{
    dossier_.reset();
    serveur_.supprime_bases();
    QCOMPARE(Formprogresswexo, nullptr);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
}

void tst_recalcul::cleanupTestCase()
{
    serveur_.deconnecte();
    if (hote_ocr == &hote_)
        hote_ocr = nullptr;
    delete fmWait;
    fmWait = nullptr;
}

QString tst_recalcul::prepare(bool serveur, int pages)
{
    dossier_ = std::make_unique<pages_test::Dossier>();
    QString e = dossier_->ouvre(serveur ? &serveur_ : nullptr);
    if (!e.isEmpty())
        return e;
    const QString prog = DataModule1->chemin_prog;
    if (!QFile::link(QStringLiteral(TALVANE_APP_DIR "/bin_64"), prog + QStringLiteral("/bin_64")))
        return QStringLiteral("lien vers bin_64 impossible");
    scans_ = QFileInfo(prog).absolutePath() + QStringLiteral("/scans");
    QDir().mkpath(scans_);
    e = dossier_->execute(QStringLiteral("update identification_societe set RENS_02 = ?, PER_DEBUT = ?, PER_FIN = ?"),
                          {scans_, QStringLiteral("2024-01-01"), QStringLiteral("2024-12-31")});
    if (!e.isEmpty())
        return e;
    e = dossier_->societe(siret_dossier, QStringLiteral("DUPONT SA"));
    if (!e.isEmpty())
        return e;
    id_ = batch_test::ajoute_batch(QStringLiteral("recalcul.pdf"), pages);
    return id_ > 0 ? QString() : QStringLiteral("batch non écrit");
}

QString tst_recalcul::page(int p, const QVariantMap& champs, const QString& doree)
{
    QVariantMap m = champs;
    if (!m.contains(QStringLiteral("traitee")))
        m.insert(QStringLiteral("traitee"), 0);
    QString e = batch_test::ajoute_page(id_, p, m);
    if (!e.isEmpty() || doree.isEmpty())
        return e;
    const QVector<element_page> elements = caracteres_lus().value(doree);
    if (elements.isEmpty())
        return QStringLiteral("page dorée inconnue : ") + doree;
    return dossier_->elements(id_, p, elements);
}

QString tst_recalcul::carte(const QString& identification, const QString& nom, const QVariantMap& zones)
{
    QStringList noms{QStringLiteral("Identification"), QStringLiteral("Raison_sociale")};
    QVariantList valeurs{identification, nom};
    for (auto it = zones.cbegin(); it != zones.cend(); ++it) {
        noms << it.key();
        valeurs << it.value();
    }
    return dossier_->execute(QStringLiteral("insert into parametres_fournisseurs (") + noms.join(QLatin1Char(',')) +
                                 QStringLiteral(") values (") +
                                 QStringList(noms.size(), QStringLiteral("?")).join(QLatin1Char(',')) +
                                 QLatin1Char(')'),
                             valeurs);
}

QVariantMap tst_recalcul::zones_martin() const
{
    const QVector<element_page>& e = caracteres_lus().value(QStringLiteral("totaux_en_colonnes"));
    const zone numero = zone_autour(e, QRegularExpression(QStringLiteral("88001")));
    // "Réparation portail 2 300,00 600,00" and "Déplacement 1 240,00 240,00":
    // the lines' amounts, the last ones.
    const zone ht = zone_autour(e, QRegularExpression(QStringLiteral("600[,.]00")));
    const zone acc3 = zone_autour(e, QRegularExpression(QStringLiteral("240[,.]00")));
    if (numero.vide() || ht.vide() || acc3.vide())
        return {};
    return cols({{QStringLiteral("Num_fact_x"), numero.x},
                 {QStringLiteral("Num_fact_y"), numero.y},
                 {QStringLiteral("Num_fact_w"), numero.w},
                 {QStringLiteral("Num_fact_yb"), numero.yb},
                 {QStringLiteral("HT_x"), ht.x},
                 {QStringLiteral("HT_y"), ht.y},
                 {QStringLiteral("HT_w"), ht.w},
                 {QStringLiteral("HT_yb"), ht.yb},
                 {QStringLiteral("ACC3_x"), acc3.x},
                 {QStringLiteral("ACC3_y"), acc3.y},
                 {QStringLiteral("ACC3_w"), acc3.w},
                 {QStringLiteral("ACC3_yb"), acc3.yb}});
}

void tst_recalcul::verifie_affichage(fenetre_ocr& w)
{
    QVERIFY(!w.en_traitement);
    QVERIFY(!w.en_calcul);
    QVERIFY(!w.travail_en_cours());
    QVERIFY(!w.Memo1->isHidden());
    QVERIFY(!w.UniTablebatch_page->controlsDisabled());
    QVERIFY(!w.Cadrefournisseurs1->UniTablefournisseur->controlsDisabled());
    QVERIFY(w.grillepage->updatesEnabled());
    QVERIFY(w.grillerow->updatesEnabled());
    QCOMPARE(Formprogresswexo, nullptr);
    QCOMPARE(QApplication::overrideCursor(), nullptr);
    QVERIFY(w.nouveau_fournisseur_avec_siret.isEmpty());
    QCOMPARE(w.UniTablebatch_page->state(), DatasetState::Browse);
}

void tst_recalcul::lance_recalcul(fenetre_ocr& w, const QString& reponse, const std::function<void()>& bouton,
                                  const std::function<void(fenetre_ocr&)>& avant,
                                  const std::function<void(fenetre_ocr&)>& apres)
{
    if (avant)
        avant(w);
    reponse_question rep(reponse, QStringLiteral("Voulez vous recalculer tous les documents"));
    bouton();
    QTRY_VERIFY(!rep.textes.isEmpty());
    QVERIFY2(rep.erreurs.isEmpty(), qPrintable(rep.erreurs.join(QLatin1Char('|'))));
    questions_ << rep.textes;
    QTRY_VERIFY(!w.Timermajfo->isActive() && !w.travail_en_cours() && !w.en_calcul);
    if (apres)
        apres(w);
}

void tst_recalcul::recalcule_batch(const QString& reponse, const std::function<void(fenetre_ocr&)>& avant,
                                   const std::function<void(fenetre_ocr&)>& apres)
{
    TfmVURK_batch w;
    QVERIFY2(w.okinit, "moteur NSOCR introuvable");
    pages_test::Repondeur messages;
    bool fini = false;
    const int r = execute_modal(w, [&] {
        QTRY_VERIFY(w.UniTablebatch->active());
        QVERIFY(w.UniTablebatch->locate(QStringLiteral("ID"), id_));
        lance_recalcul(w, reponse, [&] { clique(w.SpeedButton2); }, avant, apres);
        if (QTest::currentTestFailed())
            return;
        fini = true;
        w.close();
    });
    QVERIFY(r != -1);
    QVERIFY(fini);
}

void tst_recalcul::recalcule_fond(const QString& reponse, const std::function<void(fenetre_ocr&)>& avant,
                                  const std::function<void(fenetre_ocr&)>& apres)
{
    TfmVURK_engine w;
    QVERIFY2(w.okinit, "moteur NSOCR introuvable");
    QVERIFY(w.ouvrir_batch());
    QVERIFY(w.UniTablebatch->locate(QStringLiteral("ID"), id_));
    lance_recalcul(w, reponse, [&] { w.SpeedButton2Click(); }, avant, apres);
    w.fermer_batch();
}

// Exported pages and pages not allowed for accounting stay as they are; the
// pages with an error mark are recalculated whatever the answer; "Yes" also
// reruns the whole extraction on the pages never saved by hand whose
// supplier has a zone template, "No" lets the template fill only what they
// lack; a page saved by hand keeps its fields.
void tst_recalcul::selon_la_reponse_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::addColumn<bool>("tous");
    QTest::newRow("fichier, non") << false << false;
    QTest::newRow("fichier, oui") << false << true;
    QTest::newRow("serveur, non") << true << false;
    QTest::newRow("serveur, oui") << true << true;
}

void tst_recalcul::selon_la_reponse()
{
    QFETCH(bool, serveur);
    QFETCH(bool, tous);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    OK(prepare(serveur, 7));
    const QVariantMap zones = zones_martin();
    QVERIFY(!zones.isEmpty());
    OK(carte(siret_martin, nom_martin, zones));
    OK(carte(QStringLiteral("FOURNX"), QStringLiteral("FOURNISSEUR X")));
    const QString doree = QStringLiteral("totaux_en_colonnes");
    // Without a number: marked in error.
    const QVariantMap a_recalculer = cols({{QStringLiteral("REF_fournisseur"), siret_martin}});
    // Complete and balanced, with a short number the zone reads longer.
    const QVariantMap complete = cols({{QStringLiteral("REF_fournisseur"), siret_martin},
                                       {QStringLiteral("REF_document"), QStringLiteral("A1")},
                                       {QStringLiteral("Date_document"), QStringLiteral("2024-05-10")},
                                       {QStringLiteral("Total_HT"), 100.0},
                                       {QStringLiteral("Total_TVA"), 20.0},
                                       {QStringLiteral("Total_TTC"), 120.0}});
    auto avec = [](QVariantMap m, const QString& c, const QVariant& v) {
        m.insert(c, v);
        return m;
    };
    OK(page(1, avec(a_recalculer, QStringLiteral("OK_export_cpta"), QStringLiteral("O")), doree));
    OK(page(2, avec(a_recalculer, QStringLiteral("autorise_compta"), QStringLiteral("N")), doree));
    OK(page(3, a_recalculer, doree));
    OK(page(4, complete, doree));
    OK(page(5, avec(complete, QStringLiteral("traitee"), 1), doree));
    // A supplier without a template: its name only.
    OK(page(6, avec(avec(complete, QStringLiteral("REF_fournisseur"), QStringLiteral("FOURNX")),
                    QStringLiteral("REF_document"), QStringLiteral("ANCIEN")),
            doree));
    // An unknown supplier in error: the extraction finds the page's fields.
    OK(page(7, cols({{QStringLiteral("Total_TTC"), 0.0}}), QStringLiteral("deux_taux")));
    const QString page1 = texte_page(id_, 1), page2 = texte_page(id_, 2);

    pages_test::Observateur vues;
    int courante = 0;
    // What the window is like while the progress window shows.
    QTimer guet;
    guet.setInterval(0);
    QStringList pendant;
    recalcule_batch(tous ? QStringLiteral("Yes") : QStringLiteral("No"),
                    [&](fenetre_ocr& w) {
                        QVERIFY(w.UniTablebatch_page->locate(QStringLiteral("Page_BATCH"), 2));
                        QObject::connect(&guet, &QTimer::timeout, [&] {
                            if (!Formprogresswexo || !Formprogresswexo->isVisible())
                                return;
                            const QCursor* c = QApplication::overrideCursor();
                            const QString etat =
                                QStringLiteral("traitement %1 calcul %2 memo %3 sablier %4 table %5 grille %6 "
                                               "commandes %7")
                                    .arg(w.en_traitement)
                                    .arg(w.en_calcul)
                                    .arg(w.Memo1->isHidden() ? QStringLiteral("cache") : QStringLiteral("visible"))
                                    .arg(c && c->shape() == Qt::WaitCursor)
                                    .arg(w.UniTablebatch_page->controlsDisabled() ? QStringLiteral("figee")
                                                                                    : QStringLiteral("suit"))
                                    .arg(w.grillepage->updatesEnabled() ? QStringLiteral("suit")
                                                                        : QStringLiteral("figee"))
                                    .arg(w.SpeedButton2->isEnabled() ? QStringLiteral("actives")
                                                                     : QStringLiteral("inactives"));
                            if (!pendant.contains(etat))
                                pendant << etat;
                        });
                        guet.start();
                    },
                    [&](fenetre_ocr& w) {
                        verifie_affichage(w);
                        courante = w.UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger();
                    });
    QCOMPARE(courante, 2);
    QCOMPARE(questions_, QStringList{question_recalcul});
    guet.stop();
    QCOMPARE(pendant, QStringList{QStringLiteral("traitement 1 calcul 1 memo cache sablier 1 table figee grille figee "
                                                 "commandes inactives")});

    // The progress window.
    QVERIFY(!vues.vues.isEmpty());
    const pages_test::Vue& vue = vues.vues.last();
    QCOMPARE(vue.titre, QStringLiteral("Mise a jour document(s) en cours"));
    QCOMPARE(vue.ligne1, QStringLiteral("Mise à jour document(s)"));
    QCOMPARE(vue.ligne3, tous ? QStringLiteral("Recalcul tous les docs non modifiés")
                              : QStringLiteral("Recalcul des docs avec erreur(s)"));
    QCOMPARE(vue.minimum, 1);
    QCOMPARE(vue.maximum, 7 + 10);
    QCOMPARE(vue.valeur, 7);
    QVERIFY(!vue.annule_visible);
    QStringList vus;
    for (const pages_test::Vue& x : vues.vues)
        if (!x.ligne2.isEmpty() && !vus.contains(x.ligne2))
            vus << x.ligne2;
    QVERIFY2(vus.contains(QStringLiteral("Mise a jour doc N° 0003")), qPrintable(vus.join(QLatin1Char('|'))));

    // Exported, not allowed: untouched.
    QCOMPARE(texte_page(id_, 1), page1);
    QCOMPARE(texte_page(id_, 2), page2);

    // The page in error: its supplier's name, its template, its extraction.
    QCOMPARE(v(3, QStringLiteral("Nom_fournisseur")), nom_martin);
    QCOMPARE(v(3, QStringLiteral("REF_document")), QStringLiteral("88001"));
    QCOMPARE(v(3, QStringLiteral("Date_document")), QStringLiteral("2024-02-02"));
    QCOMPARE(montant(v(3, QStringLiteral("Total_TTC"))), 1008.0);
    QCOMPARE(montant(v(3, QStringLiteral("Total_TVA"))), 168.0);
    // The zones' HT, the first line's amount with the second's added, is the
    // HT read on the page.
    QCOMPARE(montant(v(3, QStringLiteral("Total_HT"))), 600.0 + 240.0);
    QCOMPARE(v(3, QStringLiteral("traitee")), QStringLiteral("0"));

    // The complete page never saved by hand.
    QCOMPARE(v(4, QStringLiteral("Nom_fournisseur")), nom_martin);
    QCOMPARE(v(4, QStringLiteral("REF_document")), QStringLiteral("88001"));
    if (tous) {
        QCOMPARE(v(4, QStringLiteral("Date_document")), QStringLiteral("2024-02-02"));
        QCOMPARE(montant(v(4, QStringLiteral("Total_TTC"))), 1008.0);
        QCOMPARE(montant(v(4, QStringLiteral("Total_HT"))), 840.0);
    } else {
        QCOMPARE(v(4, QStringLiteral("Date_document")), QStringLiteral("2024-05-10"));
        QCOMPARE(montant(v(4, QStringLiteral("Total_TTC"))), 120.0);
        QCOMPARE(montant(v(4, QStringLiteral("Total_HT"))), 100.0);
    }
    // Saved by hand: the template fills, nothing is extracted again.
    QCOMPARE(v(5, QStringLiteral("Nom_fournisseur")), nom_martin);
    QCOMPARE(v(5, QStringLiteral("REF_document")), QStringLiteral("88001"));
    QCOMPARE(v(5, QStringLiteral("Date_document")), QStringLiteral("2024-05-10"));
    QCOMPARE(montant(v(5, QStringLiteral("Total_TTC"))), 120.0);
    QCOMPARE(montant(v(5, QStringLiteral("Total_HT"))), 100.0);
    QCOMPARE(v(5, QStringLiteral("traitee")), QStringLiteral("1"));
    // No template: the name.
    QCOMPARE(v(6, QStringLiteral("Nom_fournisseur")), QStringLiteral("FOURNISSEUR X"));
    QCOMPARE(v(6, QStringLiteral("REF_document")), QStringLiteral("ANCIEN"));
    QCOMPARE(montant(v(6, QStringLiteral("Total_TTC"))), 120.0);
    // The unknown supplier's page read again.
    QCOMPARE(v(7, QStringLiteral("REF_document")), QStringLiteral("4501"));
    QCOMPARE(montant(v(7, QStringLiteral("Total_TTC"))), 345.5);
    QVERIFY2(v(7, QStringLiteral("REF_fournisseur")).startsWith(QStringLiteral("552100554")),
             qPrintable(v(7, QStringLiteral("REF_fournisseur"))));
}

// A card just added from the page list: only the pages whose identifier
// starts like it are looked at; they get the name and the template, never the
// extraction; a zero total is stored as null; the identifier is consumed.
void tst_recalcul::nouvelle_carte_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::addColumn<bool>("fond");
    QTest::newRow("fichier") << false << false;
    QTest::newRow("serveur") << true << false;
    QTest::newRow("fichier, tâche de fond") << false << true;
}

void tst_recalcul::nouvelle_carte()
{
    QFETCH(bool, serveur);
    QFETCH(bool, fond);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    OK(prepare(serveur, 5));
    OK(carte(siret_martin, nom_martin, zones_martin()));
    OK(carte(QStringLiteral("4430Y"), QStringLiteral("CARTE Y")));
    const QString doree = QStringLiteral("totaux_en_colonnes");
    OK(page(1, cols({{QStringLiteral("REF_fournisseur"), siret_martin},
                     {QStringLiteral("Total_accessoire1"), 0.0},
                     {QStringLiteral("Total_accessoire2"), 0.0},
                     {QStringLiteral("Total_TVA"), 0.0}}),
            doree));
    // Starts like the card, but no card has it.
    OK(page(2, cols({{QStringLiteral("REF_fournisseur"), QStringLiteral("44306999999999")}}), doree));
    // Another supplier, in error.
    OK(page(3, cols({{QStringLiteral("REF_fournisseur"), QString()}}), QStringLiteral("deux_taux")));
    OK(page(4, cols({{QStringLiteral("REF_fournisseur"), siret_martin}, {QStringLiteral("OK_export_cpta"), QStringLiteral("O")}}),
            doree));
    // A card of its own, whose identifier starts with the same 4 characters
    // only.
    OK(page(5, cols({{QStringLiteral("REF_fournisseur"), QStringLiteral("4430Y")}}), doree));
    const QString page2 = texte_page(id_, 2), page3 = texte_page(id_, 3), page4 = texte_page(id_, 4),
                  page5 = texte_page(id_, 5);

    QString reste = QStringLiteral("?");
    recalcule(fond, QStringLiteral("Yes"),
              [&](fenetre_ocr& w) { w.nouveau_fournisseur_avec_siret = QStringLiteral("44306184100047"); },
              [&](fenetre_ocr& w) { reste = w.nouveau_fournisseur_avec_siret; });
    QCOMPARE(reste, QString());
    QCOMPARE(v(1, QStringLiteral("Nom_fournisseur")), nom_martin);
    QCOMPARE(v(1, QStringLiteral("REF_document")), QStringLiteral("88001"));
    // The zones' HT fills the empty HT.
    QCOMPARE(montant(v(1, QStringLiteral("Total_HT"))), 600.0 + 240.0);
    // No extraction: the date and the TTC the template has no zone for stay
    // empty.
    QCOMPARE(v(1, QStringLiteral("Date_document")), QStringLiteral("<NULL>"));
    QCOMPARE(v(1, QStringLiteral("Total_TTC")), QStringLiteral("<NULL>"));
    for (const char* c : {"Total_accessoire1", "Total_accessoire2", "Total_TVA"})
        QCOMPARE(v(1, QString::fromLatin1(c)), QStringLiteral("<NULL>"));
    QCOMPARE(texte_page(id_, 2), page2);
    QCOMPARE(texte_page(id_, 3), page3);
    QCOMPARE(texte_page(id_, 4), page4);
    QCOMPARE(texte_page(id_, 5), page5);
}

// The zone template set on one page's text fills the next page of the
// supplier; the amount of the zone added to the HT counts once, however
// often the recalculation runs.
void tst_recalcul::modele_sur_la_page_suivante_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::addColumn<bool>("fond");
    sortes_et_fenetres("");
}

void tst_recalcul::modele_sur_la_page_suivante()
{
    QFETCH(bool, serveur);
    QFETCH(bool, fond);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    OK(prepare(serveur, 2));
    // The card first without a template; page 1 reviewed by hand.
    OK(carte(siret_martin, nom_martin));
    const QString doree = QStringLiteral("totaux_en_colonnes");
    OK(page(1, cols({{QStringLiteral("REF_fournisseur"), siret_martin},
                     {QStringLiteral("Nom_fournisseur"), nom_martin},
                     {QStringLiteral("REF_document"), QStringLiteral("88001")},
                     {QStringLiteral("Date_document"), QStringLiteral("2024-02-02")},
                     {QStringLiteral("Total_HT"), 1080.0},
                     {QStringLiteral("Total_TVA"), 168.0},
                     {QStringLiteral("Total_TTC"), 1248.0},
                     {QStringLiteral("traitee"), 1}}),
            doree));
    OK(page(2, cols({{QStringLiteral("REF_fournisseur"), siret_martin}}), doree));
    // The zones as the user draws them on page 1.
    const QVariantMap zones = zones_martin();
    QVERIFY(!zones.isEmpty());
    QStringList affectations;
    QVariantList valeurs;
    for (auto it = zones.cbegin(); it != zones.cend(); ++it) {
        affectations << it.key() + QStringLiteral(" = ?");
        valeurs << it.value();
    }
    valeurs << siret_martin;
    OK(dossier_->execute(QStringLiteral("update parametres_fournisseurs set ") +
                             affectations.join(QStringLiteral(", ")) + QStringLiteral(" where Identification = ?"),
                         valeurs));

    for (int tour = 1; tour <= 2; ++tour) {
        recalcule(fond, QStringLiteral("No"));
        QCOMPARE(v(2, QStringLiteral("Nom_fournisseur")), nom_martin);
        QCOMPARE(v(2, QStringLiteral("REF_document")), QStringLiteral("88001"));
        QCOMPARE(montant(v(2, QStringLiteral("Total_HT"))), 600.0 + 240.0);
        QCOMPARE(montant(v(2, QStringLiteral("Total_TTC"))), 1008.0);
        // Page 1 balanced with the same amount: its numbers stay.
        QCOMPARE(montant(v(1, QStringLiteral("Total_HT"))), 1080.0);
    }
}

// While a batch run writes the pages, the question is asked and nothing else
// happens.
void tst_recalcul::pendant_un_traitement()
{
    OK(prepare(false, 2));
    OK(carte(siret_martin, nom_martin, zones_martin()));
    OK(page(1, cols({{QStringLiteral("REF_fournisseur"), siret_martin}}), QStringLiteral("totaux_en_colonnes")));
    OK(page(2, cols({{QStringLiteral("REF_fournisseur"), QString()}}), QStringLiteral("deux_taux")));
    const QStringList avant = lignes_batch(id_);
    pages_test::Observateur vues;
    bool toujours = false;
    recalcule_batch(QStringLiteral("Yes"), [](fenetre_ocr& w) { w.en_traitement = true; },
                    [&](fenetre_ocr& w) {
                        toujours = w.en_traitement;
                        w.en_traitement = false;
                        // The button of the result page starts the same run.
                        QVERIFY(!w.Timermajfo->isActive());
                        w.SpeedButton6->click();
                        QVERIFY(w.Timermajfo->isActive());
                        w.Timermajfo->stop();
                    });
    QCOMPARE(questions_.size(), 1);
    QVERIFY(toujours);
    QVERIFY(vues.vues.isEmpty());
    QCOMPARE(lignes_batch(id_), avant);
}

// A database that refuses a write in the middle of the run: the batch window
// keeps nothing of the run and says nothing, the background window keeps the
// rows written before; the display is restored either way.
void tst_recalcul::base_en_echec_data()
{
    QTest::addColumn<bool>("serveur");
    QTest::addColumn<bool>("fond");
    // The write refused: any write of the page, or only the extraction's
    // (the totals it reads), which the extraction saves itself.
    QTest::addColumn<bool>("extraction");
    for (const bool extraction : {false, true})
        sortes_et_fenetres(extraction ? ", extraction" : "", [=](QTestData& d) { d << extraction; });
}

void tst_recalcul::base_en_echec()
{
    QFETCH(bool, serveur);
    QFETCH(bool, fond);
    QFETCH(bool, extraction);
    if (serveur)
        BESOIN_MARIADB(serveur_);
    OK(prepare(serveur, 3));
    OK(carte(siret_martin, nom_martin, zones_martin()));
    for (int p = 1; p <= 3; ++p)
        OK(page(p, cols({{QStringLiteral("REF_fournisseur"), siret_martin}}), QStringLiteral("totaux_en_colonnes")));
    // The third page cannot be written any more.
    const QString condition = extraction ? QStringLiteral("NEW.Page_BATCH = 3 and NEW.Total_TTC is not null")
                                         : QStringLiteral("NEW.Page_BATCH = 3");
    OK(dossier_->execute(
        serveur ? QStringLiteral("create trigger refus_page before update on Batch_numerisation_page for each row "
                                 "begin if %1 then signal sqlstate '45000' set message_text = "
                                 "'page refusée'; end if; end")
                      .arg(condition)
                : QStringLiteral("create trigger refus_page before update on Batch_numerisation_page "
                                 "when %1 begin select raise(abort, 'page refusée'); end")
                      .arg(condition)));
    const QStringList avant = lignes_batch(id_);
    batch_test::repondeur_messages boites;
    int courante = 0;
    recalcule(fond, QStringLiteral("No"),
              [](fenetre_ocr& w) { QVERIFY(w.UniTablebatch_page->locate(QStringLiteral("Page_BATCH"), 2)); },
              [&](fenetre_ocr& w) {
                  verifie_affichage(w);
                  courante = w.UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger();
                  // The table shows what is stored.
                  QCOMPARE(w.UniTablebatch_page->fieldByName(QStringLiteral("REF_document")).asString(),
                           v(2, QStringLiteral("REF_document")) == QLatin1String("<NULL>")
                               ? QString()
                               : v(2, QStringLiteral("REF_document")));
              });
    QCOMPARE(courante, 2);
    QVERIFY2(boites.textes.isEmpty(), qPrintable(boites.textes.join(QLatin1Char('|'))));
    const QStringList apres = lignes_batch(id_);
    QCOMPARE(apres.size(), 3);
    QCOMPARE(v(3, QStringLiteral("Total_TTC")), QStringLiteral("<NULL>"));
    if (fond) {
        // Each row was final as soon as it was written.
        QCOMPARE(v(1, QStringLiteral("REF_document")), QStringLiteral("88001"));
        QCOMPARE(montant(v(2, QStringLiteral("Total_TTC"))), 1008.0);
        if (!extraction)
            QCOMPARE(apres[2], avant[2]);
    } else {
        QCOMPARE(apres, avant);
    }
    QFile log(nom_log_erreurs + QStringLiteral(".log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString erreurs = QString::fromUtf8(log.readAll());
    QVERIFY2(erreurs.contains(QStringLiteral("Recalcul du batch numéro %1").arg(id_)), qPrintable(erreurs));
}

// A page whose characters cannot be read: its analysis stops, the run leaves
// the page as it was and goes on with the others, keeps what it did and, at
// its end, names the page it skipped with the reason.
void tst_recalcul::analyse_arretee()
{
    OK(prepare(false, 3));
    OK(carte(siret_martin, nom_martin, zones_martin()));
    for (int p = 1; p <= 3; ++p)
        OK(page(p, cols({{QStringLiteral("REF_fournisseur"), siret_martin}, {QStringLiteral("Nom_fournisseur"), nom_martin}}),
                QStringLiteral("totaux_en_colonnes")));
    const QString page2 = texte_page(id_, 2);
    batch_test::repondeur_messages boites;
    recalcule_batch(
        QStringLiteral("Yes"),
        [](fenetre_ocr&) {
            // The characters of page 2 no longer read (a value the database
            // refuses to compute on that page only).
            DataModule1->UniQueryget_element->setSql(QStringLiteral(
                "select * from Batch_numerisation_element where ID_BATCH=:ID_BATCH and ID_PAGE=:ID_PAGE "
                "and json(ID_PAGE || case when ID_PAGE = 2 then 'x' else '' end) is not null"));
        },
        [](fenetre_ocr& w) { verifie_affichage(w); });
    // The other pages were recalculated and kept.
    QCOMPARE(v(1, QStringLiteral("REF_document")), QStringLiteral("88001"));
    QCOMPARE(v(3, QStringLiteral("REF_document")), QStringLiteral("88001"));
    QCOMPARE(montant(v(3, QStringLiteral("Total_TTC"))), 1008.0);
    // Page 2 as it was.
    QCOMPARE(texte_page(id_, 2), page2);
    // The end of the run names it.
    const QString fin = QStringLiteral("Recalcul du batch numéro %1 : 1 document(s) non recalculé(s), analyse arrêtée :\r"
                                       "Lecture des caractères de la page impossible, batch numéro %1 page 2 : ")
                            .arg(id_);
    QVERIFY2(!boites.textes.isEmpty() && boites.textes.last().startsWith(fin),
             qPrintable(boites.textes.join(QLatin1Char('|'))));
    QCOMPARE(boites.textes.last().count(QStringLiteral("batch numéro")), 2);
    QFile log(nom_log_erreurs + QStringLiteral(".log"));
    QVERIFY(log.open(QIODevice::ReadOnly));
    const QString erreurs = QString::fromUtf8(log.readAll());
    QVERIFY2(erreurs.contains(QStringLiteral("Lecture des caractères de la page impossible, batch numéro %1 page 2").arg(id_)),
             qPrintable(erreurs));
    QVERIFY2(!erreurs.contains(QStringLiteral("Recalcul du batch numéro %1 annulé").arg(id_)), qPrintable(erreurs));
}

// With the invoice body processed, the recalculation recognises the batch's
// file again: it asks first, and the pages already exported stay with their
// characters, ruling lines and body lines.
void tst_recalcul::traitement_du_corps()
{
    OK(prepare(false, 2));
    // The batch's file, two invoice pages (written once it is needed).
    const QString fichier = QStringLiteral("recalcul.pdf");
    OK(page(1, cols({{QStringLiteral("OK_export_cpta"), QStringLiteral("O")},
                     {QStringLiteral("REF_document"), QStringLiteral("EXPORTEE")}}),
            QStringLiteral("bloc_bas_droite")));
    OK(page(2, cols({{QStringLiteral("REF_document"), QStringLiteral("ANCIENNE")}}), QStringLiteral("deux_taux")));
    for (int p = 1; p <= 2; ++p) {
        OK(dossier_->execute(QStringLiteral("insert into Batch_numerisation_page_ligne (ID_BATCH, ID_Page, ID_ligne, "
                                            "X1pixel, X2pixel, Y1pixel, Y2pixel) values (?, ?, 999, 1, 2, 3, 4)"),
                             {id_, p}));
        OK(dossier_->execute(QStringLiteral("insert into Batch_numerisation_page_detail (ID_BATCH, ID_Page, ID_ligne) "
                                            "values (?, ?, 999)"),
                             {id_, p}));
    }
    auto compte = [&](const QString& table, const QString& colonne, int p, const QString& condition = QString()) {
        return batch_test::valeur(QStringLiteral("select count(*) from ") + table +
                                      QStringLiteral(" where ID_BATCH = ? and ") + colonne + QStringLiteral(" = ?") +
                                      condition,
                                  {id_, p})
            .toInt();
    };
    const QString page1 = texte_page(id_, 1);
    const int caracteres1 = compte(QStringLiteral("Batch_numerisation_element"), QStringLiteral("ID_PAGE"), 1);
    const int caracteres2 = compte(QStringLiteral("Batch_numerisation_element"), QStringLiteral("ID_PAGE"), 2);
    const QStringList avant = lignes_batch(id_);
    const QString confirmation = QStringLiteral("Les documents non exportés du batch vont être supprimés");

    // "No"; "Yes" with the batch's file missing; "Yes" with the file there.
    for (const auto& [oui, present] : {std::pair{false, false}, std::pair{true, false}, std::pair{true, true}}) {
        if (present)
            OK(batch_test::ecrit_pdf(scans_ + QLatin1Char('/') + fichier, 2));
        TfmVURK_batch w;
        QVERIFY2(w.okinit, "moteur NSOCR introuvable");
        batch_test::repondeur_messages boites;
        bool fini = false;
        execute_modal(w, [&] {
            QTRY_VERIFY(w.UniTablebatch->active());
            QVERIFY(w.UniTablebatch->locate(QStringLiteral("ID"), id_));
            w.Checkcompta->setChecked(false);
            w.Check2passages->setChecked(false);
            reponse_question rep(oui ? QStringLiteral("Yes") : QStringLiteral("No"),
                                 QStringLiteral("Les documents non exportés du batch"));
            clique(w.SpeedButton2);
            QTRY_VERIFY(!rep.textes.isEmpty());
            QVERIFY2(rep.erreurs.isEmpty(), qPrintable(rep.erreurs.join(QLatin1Char('|'))));
            QVERIFY2(texte_affiche(rep.textes.first()).contains(confirmation), qPrintable(rep.textes.first()));
            QTRY_VERIFY_WITH_TIMEOUT(!w.Timermajfo->isActive() && !w.travail_en_cours() && !w.en_traitement, 120000);
            fini = true;
            w.close();
        });
        QVERIFY(fini);
        if (!present) {
            // Nothing is removed when the pages cannot be read again.
            QCOMPARE(lignes_batch(id_), avant);
            QCOMPARE(boites.textes, oui ? QStringList{QStringLiteral("Batch recalcul.pdf inexistant!")} : QStringList());
            continue;
        }
        QVERIFY2(boites.textes.contains(QStringLiteral("Importation batch terminé 1 page(s) traitée(s)")),
                 qPrintable(boites.textes.join(QLatin1Char('|'))));
    }
    // The exported page and what goes with it.
    QCOMPARE(texte_page(id_, 1), page1);
    QCOMPARE(compte(QStringLiteral("Batch_numerisation_element"), QStringLiteral("ID_PAGE"), 1), caracteres1);
    QCOMPARE(compte(QStringLiteral("Batch_numerisation_page_ligne"), QStringLiteral("ID_Page"), 1,
                    QStringLiteral(" and ID_ligne = 999")),
             1);
    QCOMPARE(compte(QStringLiteral("Batch_numerisation_page_detail"), QStringLiteral("ID_Page"), 1), 1);
    // The other page recognised again from the file.
    QCOMPARE(batch_test::pages_du_batch(id_), (QList<int>{1, 2}));
    QVERIFY(v(2, QStringLiteral("REF_document")) != QLatin1String("ANCIENNE"));
    QCOMPARE(compte(QStringLiteral("Batch_numerisation_page_ligne"), QStringLiteral("ID_Page"), 2,
                    QStringLiteral(" and ID_ligne = 999")),
             0);
    QCOMPARE(compte(QStringLiteral("Batch_numerisation_page_detail"), QStringLiteral("ID_Page"), 2,
                    QStringLiteral(" and ID_ligne = 999")),
             0);
    const int relus = compte(QStringLiteral("Batch_numerisation_element"), QStringLiteral("ID_PAGE"), 2);
    QVERIFY2(relus > 50 && relus != caracteres2, qPrintable(QString::number(relus)));
}

QTEST_MAIN(tst_recalcul)
#include "tst_recalcul.moc"

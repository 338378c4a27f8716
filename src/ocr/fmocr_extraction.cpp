// What the OCR windows offer the field extraction: unit conversions at the
// page resolution, the text of a zone, the document model, and the entry
// points of the page analysis. The analysis itself is the extraction's
// analyser, one per window; the members below hand it the window's page and
// write what it found into the page row.
#include "fmocr_batch.h"
#include "fmocr_engine.h"

#include <QApplication>
#include <QCheckBox>
#include <QDate>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSpinBox>
#include <QSqlError>
#include <QSqlQuery>
#include <QTabWidget>
#include <QTableView>
#include <QToolButton>

#include <cmath>
#include <cstring>
#include <optional>

#include "Uokoption.h"
#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Utools_nombres.h"
#include "analyse_fenetre.h"
#include "lecteur_pages.h"
#include "prevision_passage.h"
#include "dataset.h"
#include "gridmodel.h"
#include "memtable.h"
#include "unites_page.h"

namespace {

// What the batch window shows of a run: the raw text and the search lines in
// their memos, the wait cursor, the messages in the shared message box.
class observateur_batch : public observateur_analyse
{
public:
    explicit observateur_batch(fenetre_ocr& f) : f_(f) {}
    ~observateur_batch() override
    {
        while (attentes_-- > 0)
            QApplication::restoreOverrideCursor();
    }
    void message(const QString& texte) override { f_.message(texte); }
    // A fault the analysis went past (a card that could not be saved): the
    // error log, never a question in the middle of a run.
    void erreur(const QString& texte) override
    {
        if (DataModule1)
            DataModule1->ecriteverreur(texte);
    }
    void curseur_attente(bool attente) override
    {
        if (attente) {
            QApplication::setOverrideCursor(Qt::WaitCursor);
            ++attentes_;
        } else if (attentes_ > 0) {
            QApplication::restoreOverrideCursor();
            --attentes_;
        }
    }
    void texte_brut(const QStringList& lignes) override
    {
        if (f_.Memobrut)
            f_.Memobrut->setPlainText(lignes.join(QLatin1Char('\n')));
    }
    void lignes_recherche(const QStringList& lignes) override
    {
        if (f_.Memo1)
            f_.Memo1->setPlainText(lignes.join(QLatin1Char('\n')));
    }
    void resultat(const QString& label, const QString& texte) override
    {
        if (QLabel* l = f_.label_resultat(label))
            l->setText(texte);
    }
    // The shared two-choice box: "Non" when it is closed otherwise.
    bool question(const QString& texte) override { return question_oui_non(texte); }

private:
    fenetre_ocr& f_;
    int attentes_ = 0;
};

// The background window shows nothing: a message of the analysis becomes a
// line of the error log.
class observateur_fond : public observateur_analyse
{
public:
    void message(const QString& texte) override
    {
        if (DataModule1)
            DataModule1->ecriteverreur(QStringLiteral("Analyse de la page : ") + texte);
    }
    void erreur(const QString& texte) override
    {
        if (DataModule1)
            DataModule1->ecriteverreur(texte);
    }
};

std::optional<double> total(Dataset& t, const char* nom)
{
    const Field f = t.fieldByName(QString::fromLatin1(nom));
    if (!f.isValid() || f.isNull())
        return std::nullopt;
    return f.asFloat();
}

bool memes_montants(const std::optional<double>& a, const std::optional<double>& b)
{
    if (a.has_value() != b.has_value())
        return false;
    return !a || arrondi2(*a) == arrondi2(*b);
}

}  // namespace

// ---------------------------------------------------------------------------
// The window's analyser

analyseur_fenetre::analyseur_fenetre(fenetre_ocr& fenetre)
    : pages(TDataModule1::UNconnection_dossier), societe(TDataModule1::UNconnection_dossier),
      lignes(TDataModule1::UNconnection_dossier), fenetre_(fenetre)
{
}

analyseur_fenetre::~analyseur_fenetre() = default;

void analyseur_fenetre::init_modele()
{
    analyseur_page::init_modele();
    fenetre_.montre_modele_corps();
}

void analyseur_fenetre::chargons_modele(int option, const QString& identifiant)
{
    analyseur_page::chargons_modele(option, identifiant);
    fenetre_.montre_modele_corps();
}

QString analyseur_fenetre::recherche_fournisseur_par_mot_cle(const QString& texte)
{
    const QString trouve = analyseur_page::recherche_fournisseur_par_mot_cle(texte);
    const QString propre = siren_societe.trimmed();
    if (!lsiret.isEmpty() && !propre.isEmpty() && trouve.trimmed().left(9) == propre &&
        lsiret.left(9) != propre)
        return QString();
    return trouve;
}

bool analyseur_fenetre::lit_elements_fenetre(QString* erreur)
{
    table_element.clear();
    auto echec = [erreur](const QString& texte) {
        if (erreur)
            *erreur = texte;
        return false;
    };
    MemTable* t = fenetre_.table_element;
    if (!t || !t->active())
        return echec(QStringLiteral("table des caractères fermée"));
    if (!fenetre_.erreur_elements.isEmpty())
        return echec(fenetre_.erreur_elements);
    QSqlQuery q(t->database());
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("SELECT ID_nbre, Ypixel, Xpixel, Ydim, Xdim, Item, Qualite, item2, Qualite2, item3, "
                               "Qualite3 FROM \"%1\" ORDER BY ID_nbre, RecId")
                    .arg(t->tableName())))
        return echec(q.lastError().text());
    while (q.next()) {
        element_page e;
        e.ID_BATCH = page.ID_BATCH;
        e.ID_PAGE = page.Page_BATCH;
        e.ID_nbre = q.value(0).toInt();
        e.Ypixel = q.value(1).toInt();
        e.Xpixel = q.value(2).toInt();
        e.Ydim = q.value(3).toInt();
        e.Xdim = q.value(4).toInt();
        e.Item = q.value(5).toInt();
        e.Qualite = q.value(6).toInt();
        e.item2 = q.value(7).toInt();
        e.Qualite2 = q.value(8).toInt();
        e.item3 = q.value(9).toInt();
        e.Qualite3 = q.value(10).toInt();
        table_element << e;
    }
    return true;
}

// ---------------------------------------------------------------------------
// Units

int fenetre_ocr::resolution_page()
{
    int ligne = 0;
    if (UniTablebatch_page && UniTablebatch_page->active() && !UniTablebatch_page->isEmpty())
        ligne = UniTablebatch_page->fieldByName(QStringLiteral("Resolution_PPP")).asInteger();
    return unites::resolution_page(document.resolution, ligne);
}

int fenetre_ocr::pixel_en_mm(int x)
{
    return unites::pixel_en_mm(x, resolution_page());
}

int fenetre_ocr::pixel_en_dixmm(int x)
{
    return unites::pixel_en_dixmm(x, resolution_page());
}

// ---------------------------------------------------------------------------
// The analyser, its sources and the page row

analyseur_fenetre& fenetre_ocr::analyseur_pret()
{
    if (!analyseur)
        analyseur = std::make_shared<analyseur_fenetre>(*this);
    analyseur_fenetre& a = *analyseur;
    if (!a.vue) {
        if (politique.tache_de_fond)
            a.vue = std::make_unique<observateur_fond>();
        else
            a.vue = std::make_unique<observateur_batch>(*this);
    }
    a.observateur = a.vue.get();
    a.source = &a.pages;
    a.source_dossier = &a.societe;
    MemTable* filtres = DataModule1 ? DataModule1->dxMemfiltres : nullptr;
    a.filtres = filtres ? std::make_unique<corrections_table>(filtres) : nullptr;
    a.source_filtres = a.filtres.get();
    // The card frame's table, whichever frame the window holds.
    Table* cartes = Cadrefournisseurs1 ? Cadrefournisseurs1->UniTablefournisseur : nullptr;
    // A card that cannot be saved is reported by the analysis itself,
    // through the observer.
    a.cartes = std::make_unique<cartes_table>(cartes);
    a.repertoire = std::make_unique<annuaire_table>(DataModule1 ? DataModule1->table_siret : nullptr);
    a.source_cartes = a.cartes.get();
    a.source_repertoire = a.repertoire.get();
    // The column models through the card frame's queries, the body lines on
    // the dossier connection (batch window only).
    if (!a.modeles)
        a.modeles = std::make_unique<modeles_cadre>(Cadrefournisseurs1);
    a.source_modeles = politique.tache_de_fond ? nullptr : a.modeles.get();
    a.source_lignes = politique.tache_de_fond ? nullptr : &a.lignes;
    a.first_ypos = first_ypos;

    a.options.fond = politique.tache_de_fond;
    a.options.corps = !politique.tache_de_fond && Checkcompta && !Checkcompta->isChecked();
    // The company's own SIREN; a company row without it (the main window
    // fills it from the SIRET when it opens a dossier) gives its SIRET's
    // first 9 digits.
    const societe_analyse soc = a.societe.societe();
    a.siren_societe = !soc.SIREN.isEmpty() ? soc.SIREN : soc.SIRET.size() >= 9 ? soc.SIRET.left(9) : QString();
    a.sirens_societe = sirens_de_societe(soc);
    a.per_debut = per_debut.isEmpty() ? soc.PER_DEBUT : per_debut;
    a.per_fin = per_fin.isEmpty() ? soc.PER_FIN : per_fin;
    a.Pos_debut_recherche_totaux_en_mm = Pos_debut_recherche_totaux_en_mm;
    a.cest_le_deuxieme_passage = cest_le_deuxieme_passage;
    // One resolution for the window and its analysis.
    a.resolution_partagee = &document.resolution;
    a.page = page_fenetre();
    a.jai_affecte_la_tva = jai_affecte_la_tva;
    return a;
}

std::shared_ptr<const contexte_prevision> fenetre_ocr::contexte_prevision_courant()
{
    const reglages_lecture r = reglages_courants();
    // Pages kept out of the accounts are never read again.
    if (!r.seconde_lecture || (Checkcompta && !Checkcompta->isChecked()))
        return nullptr;
    analyseur_fenetre& a = analyseur_pret();
    auto c = std::make_shared<contexte_prevision>();
    c->siren_societe = a.siren_societe;
    c->sirens_societe = a.sirens_societe;
    c->per_debut = a.per_debut;
    c->per_fin = a.per_fin;
    c->Pos_debut_recherche_totaux_en_mm = a.Pos_debut_recherche_totaux_en_mm;
    if (a.source_filtres)
        c->corrections = a.source_filtres->corrections();
    return c;
}

page_courante fenetre_ocr::page_fenetre()
{
    page_courante p;
    Table* t = UniTablebatch_page;
    p.presente = t && t->active() && (t->state() == DatasetState::Insert || !t->isEmpty());
    if (!p.presente)
        return p;
    p.ID_BATCH = t->fieldByName(QStringLiteral("ID_BATCH")).asInteger();
    p.Page_BATCH = t->fieldByName(QStringLiteral("Page_BATCH")).asInteger();
    p.Resolution_PPP = t->fieldByName(QStringLiteral("Resolution_PPP")).asInteger();
    p.etat = t->state() == DatasetState::Edit     ? etat_ligne_page::edition
             : t->state() == DatasetState::Insert ? etat_ligne_page::insertion
                                                  : etat_ligne_page::consultation;
    valeurs_page& l = p.ligne;
    auto texte = [t](const char* nom) { return t->fieldByName(QString::fromLatin1(nom)).asString(); };
    l.autorise_compta = texte("autorise_compta");
    l.option1 = texte("option1");
    l.Total_TTC = total(*t, "Total_TTC");
    l.Total_HT = total(*t, "Total_HT");
    l.Total_TVA = total(*t, "Total_TVA");
    l.Total_accessoire1 = total(*t, "Total_accessoire1");
    l.Total_accessoire2 = total(*t, "Total_accessoire2");
    l.Total_accessoire3 = total(*t, "Total_accessoire3");
    const QDate d = t->fieldByName(QStringLiteral("Date_document")).asDate();
    l.Date_document = d.isValid() ? d.toString(QStringLiteral("dd/MM/yyyy")) : QString();
    l.REF_document = texte("REF_document");
    l.REF_fournisseur = texte("REF_fournisseur");
    l.Nom_fournisseur = texte("Nom_fournisseur");
    return p;
}

bool fenetre_ocr::ecrit_champs_page(const valeurs_page& l, const valeurs_page& avant)
{
    Table* t = UniTablebatch_page;
    auto ecrit_texte = [t](const char* nom, const QString& v, const QString& ancien) {
        if (v != ancien)
            t->fieldByName(QString::fromLatin1(nom)).set(v);
    };
    auto ecrit_total = [t](const char* nom, const std::optional<double>& v, const std::optional<double>& ancien) {
        if (memes_montants(v, ancien))
            return;
        Field f = t->fieldByName(QString::fromLatin1(nom));
        if (v)
            f.set(arrondi2(*v));
        else
            f.clear();
    };
    ecrit_texte("autorise_compta", l.autorise_compta, avant.autorise_compta);
    ecrit_texte("option1", l.option1, avant.option1);
    ecrit_total("Total_TTC", l.Total_TTC, avant.Total_TTC);
    ecrit_total("Total_HT", l.Total_HT, avant.Total_HT);
    ecrit_total("Total_TVA", l.Total_TVA, avant.Total_TVA);
    ecrit_total("Total_accessoire1", l.Total_accessoire1, avant.Total_accessoire1);
    ecrit_total("Total_accessoire2", l.Total_accessoire2, avant.Total_accessoire2);
    ecrit_total("Total_accessoire3", l.Total_accessoire3, avant.Total_accessoire3);
    if (l.Date_document != avant.Date_document) {
        Field f = t->fieldByName(QStringLiteral("Date_document"));
        if (l.Date_document.trimmed().isEmpty()) {
            f.clear();
        } else if (QDate::fromString(l.Date_document, QStringLiteral("dd/MM/yyyy")).isValid()) {
            f.set(l.Date_document);
        } else if (DataModule1) {
            // A date that does not exist is not written: the row keeps its
            // date and is saved with the other fields.
            DataModule1->ecriteverreur(QStringLiteral("Date de document invalide ignorée, batch numéro ") +
                                       t->fieldByName(QStringLiteral("ID_BATCH")).asString() + QStringLiteral(" page ") +
                                       t->fieldByName(QStringLiteral("Page_BATCH")).asString() + QStringLiteral(" : ") +
                                       l.Date_document);
        }
    }
    ecrit_texte("REF_document", l.REF_document, avant.REF_document);
    ecrit_texte("REF_fournisseur", l.REF_fournisseur, avant.REF_fournisseur);
    ecrit_texte("Nom_fournisseur", l.Nom_fournisseur, avant.Nom_fournisseur);
    return t->lastError().isEmpty();
}

void fenetre_ocr::copie_resultats(const analyseur_fenetre& a)
{
    lsiret = a.lsiret;
    lsiret2 = a.lsiret2;
    lfacture = a.lfacture;
    ldate = a.ldate;
    lht = a.lht;
    ltva = a.ltva;
    lttc = a.lttc;
    texte_total_du_scan = a.texte_total_du_scan;
    texte_brut = a.texte_brut;
    texte_net = a.texte_net;
    bastext = a.bastext;
    basnet = a.basnet;
    yrow = a.yrow;
    jai_affecte_la_tva = a.jai_affecte_la_tva;
    std::memset(vlinecorps, 0, sizeof(vlinecorps));
    nbvlinecorps = 0;
    for (const regle_page& r : a.vlinecorps) {
        if (nbvlinecorps >= MAX_REGLES || nbvlinecorps >= a.nbvlinecorps)
            break;
        int* v = vlinecorps[++nbvlinecorps];
        for (int i = 0; i < CHAMPS_REGLE; ++i)
            v[i + 1] = r.v[i];
    }
}

QLabel* fenetre_ocr::label_resultat(const QString& nom) const
{
    const std::pair<const char*, QLabel*> labels[] = {{"lasiret", lasiret}, {"lafacture", lafacture},
                                                      {"ladate", ladate},   {"laht", laht},
                                                      {"latva", latva},     {"lattc", lattc}};
    for (const auto& [n, l] : labels)
        if (nom == QLatin1String(n))
            return l;
    return nullptr;
}

bool fenetre_ocr::remplit_tablerow(const analyseur_fenetre& a)
{
    if (!tablerow) {
        QVector<ColonneMem> colonnes;
        auto colonne = [&colonnes](const char* nom, QMetaType::Type type, int largeur = 0) {
            colonnes.append(ColonneMem{QString::fromLatin1(nom), type, largeur, QVariant(), QString()});
        };
        colonne("row", QMetaType::Int);
        colonne("type", QMetaType::QString, 4);
        colonne("xmaxi", QMetaType::Int);
        colonne("xmini", QMetaType::Int);
        colonne("partie", QMetaType::QString, 20);
        colonne("nbre_date", QMetaType::Int);
        colonne("nbre_nombre", QMetaType::Int);
        colonne("nbre_alpha", QMetaType::Int);
        colonne("nbre_reference", QMetaType::Int);
        colonne("y", QMetaType::Int);
        colonne("nbre_col", QMetaType::Int);
        colonne("texte", QMetaType::QString, 255);
        colonne("ypixel", QMetaType::Int);
        colonne("xpixel", QMetaType::Int);
        colonne("Y_en_MM", QMetaType::Double);
        colonne("X_mini_en_MM", QMetaType::Double);
        colonne("X_maxi_en_MM", QMetaType::Double);
        for (int i = 1; i <= 17; ++i)
            colonnes.append(ColonneMem{QStringLiteral("COL%1").arg(i, 2, 10, QLatin1Char('0')), QMetaType::QString,
                                       80, QVariant(), QString()});
        tablerow = new MemTable(colonnes, this);
        tablerow->setObjectName(QStringLiteral("tablerow"));
        tablerow->setOrderBy(QStringLiteral("row"));
        if (grillerow) {
            // Read-only view of the rows, in row order.
            // Only the part of a row can be edited (batch window).
            DatasetModel* modele = cree_modele_grillerow();
            modele->setColumns({QStringLiteral("row"), QStringLiteral("type"), QStringLiteral("partie"),
                                QStringLiteral("texte"), QStringLiteral("Y_en_MM"), QStringLiteral("X_mini_en_MM"),
                                QStringLiteral("X_maxi_en_MM"), QStringLiteral("nbre_col"), QStringLiteral("ypixel"),
                                QStringLiteral("xpixel")});
            DataSourcerow = modele;
            grillerow->setModel(modele);
            modele->attachView(grillerow);
            grillerow->setSelectionBehavior(QAbstractItemView::SelectRows);
            grillerow->verticalHeader()->hide();
        }
    }

    // Every row of the run in one batch insert of one transaction.
    const QStringList noms = tablerow->noms_colonnes();
    QVector<QVariantList> valeurs(noms.size());
    for (QVariantList& v : valeurs)
        v.reserve(a.tablerow.size());
    for (const ligne_page& l : a.tablerow) {
        const QVariant c[] = {l.row,         l.type,          l.xmaxi,      l.xmini,         l.partie,
                              l.nbre_date,   l.nbre_nombre,   l.nbre_alpha, l.nbre_reference, l.y,
                              l.nbre_col,    l.texte,         l.ypixel,     l.xpixel,        l.Y_en_MM,
                              l.X_mini_en_MM, l.X_maxi_en_MM};
        constexpr int n = sizeof(c) / sizeof(c[0]);
        for (int i = 0; i < n; ++i)
            valeurs[i] << c[i];
        for (int i = 0; i < 17 && n + i < valeurs.size(); ++i)
            valeurs[n + i] << l.COL[i];
    }
    if (tablerow->active())
        tablerow->close();
    tablerow->emptyTable();
    bool ok = true;
    if (!a.tablerow.isEmpty()) {
        QSqlDatabase db = tablerow->database();
        QStringList colonnes, marques;
        for (const QString& c : noms) {
            colonnes << QLatin1Char('"') + c + QLatin1Char('"');
            marques << QStringLiteral("?");
        }
        db.transaction();
        QSqlQuery q(db);
        ok = q.prepare(QStringLiteral("INSERT INTO \"%1\" (%2) VALUES (%3)")
                           .arg(tablerow->tableName(), colonnes.join(QStringLiteral(", ")),
                                marques.join(QStringLiteral(", "))));
        if (ok) {
            for (const QVariantList& v : valeurs)
                q.addBindValue(v);
            ok = q.execBatch();
        }
        QString erreur = q.lastError().text();
        if (ok) {
            ok = db.commit();
            erreur = db.lastError().text();
        }
        if (!ok) {
            db.rollback();
            if (DataModule1)
                DataModule1->ecriteverreur(QStringLiteral("Lignes de la page non chargées : ") + erreur);
        }
    }
    if (!tablerow->open()) {
        if (DataModule1)
            DataModule1->ecriteverreur(QStringLiteral("Lignes de la page non chargées : ") + tablerow->lastError());
        return false;
    }
    return ok;
}

void fenetre_ocr::marque_regles_page()
{
    regles_ID_BATCH = 0;
    regles_Page_BATCH = 0;
    if (UniTablebatch_page && UniTablebatch_page->active() && !UniTablebatch_page->isEmpty()) {
        regles_ID_BATCH = UniTablebatch_page->fieldByName(QStringLiteral("ID_BATCH")).asInteger();
        regles_Page_BATCH = UniTablebatch_page->fieldByName(QStringLiteral("Page_BATCH")).asInteger();
    }
}

void fenetre_ocr::analyse_page(int option)
{
    // A run writes the page row, whose refresh moves the page list: the
    // list's own reaction must not start a second run meanwhile.
    if (en_analyse)
        return;
    en_analyse = true;
    struct fin_analyse {
        bool& b;
        ~fin_analyse() { b = false; }
    } fin{en_analyse};

    analyseur_fenetre& a = analyseur_pret();
    const bool edition = option == 1;
    if (!lit_elements(a))
        return;
    if (edition) {
        // The rules detected by this page's recognition, else the page's
        // stored rules: never those of another page.
        if (a.page.presente && regles_ID_BATCH == a.page.ID_BATCH && regles_Page_BATCH == a.page.Page_BATCH &&
            regles_ID_BATCH != 0) {
            a.vline.clear();
            a.nbvline = 0;
            for (int e = 1; e <= nbvline && e <= MAX_REGLES; ++e) {
                regle_page r;
                for (int i = 0; i < CHAMPS_REGLE; ++i)
                    r.v[i] = vline[e][i + 1];
                a.vline << r;
                ++a.nbvline;
            }
        } else {
            // Rules that cannot be read are not taken for a page without
            // rules: the page is not analysed.
            QString erreur;
            if (!a.recharge_regles(&erreur)) {
                signale_echec_analyse(QStringLiteral("Lecture des lignes de la page impossible, batch numéro ") +
                                          QString::number(a.page.ID_BATCH) + QStringLiteral(" page ") +
                                          QString::number(a.page.Page_BATCH) + QStringLiteral(" : ") + erreur,
                                      true);
                return;
            }
        }
        a.regles_ID_BATCH = a.page.ID_BATCH;
        a.regles_Page_BATCH = a.page.Page_BATCH;
    } else {
        a.regles_ID_BATCH = 0;
        a.regles_Page_BATCH = 0;
    }

    const valeurs_page avant = a.page.ligne;
    const resultat_page r = a.analyse_page(edition);
    a.dernier_ID_BATCH = a.page.ID_BATCH;
    a.dernier_Page_BATCH = a.page.Page_BATCH;
    a.derniere_analyse = true;
    copie_resultats(a);
    if (!politique.tache_de_fond) {
        remplit_tablerow(a);
        affiche_corps();
    }
    if (!r.ecrit || !a.page.presente)
        return;

    Table* t = UniTablebatch_page;
    const QString page_texte = QStringLiteral("batch numéro ") + QString::number(a.page.ID_BATCH) +
                               QStringLiteral(" page ") + QString::number(a.page.Page_BATCH);
    if (r.edition_ouverte) {
        if (t->state() == DatasetState::Browse && !t->edit()) {
            signale_echec_analyse(QStringLiteral("Page non modifiable, ") + page_texte + QStringLiteral(" : ") +
                                      t->lastError(),
                                  true);
            return;
        }
        ecrit_champs_page(r.ligne, avant);
        if (!t->post()) {
            const QString erreur = t->lastError();
            t->cancel();
            signale_echec_analyse(QStringLiteral("Champs de la page non enregistrés, ") + page_texte +
                                      QStringLiteral(" : ") + erreur,
                                  true);
            return;
        }
        t->refresh();
    } else {
        // The row is being edited by its owner, who saves it.
        ecrit_champs_page(r.ligne, avant);
    }
}

// ---------------------------------------------------------------------------
// Supplier lookups, zones, VAT

QString fenetre_ocr::cherche_fournisseur(const QString& identifiant)
{
    analyseur_fenetre& a = analyseur_pret();
    return a.cherche_fournisseur(identifiant);
}

bool fenetre_ocr::ajout_fournisseur(const QString& identifiant, const QString& nom)
{
    return analyseur_pret().ajout_fournisseur(identifiant, nom);
}

// The zone template and the VAT assignment outside a run (the
// recalculation, the zone editor): the page is analysed again without
// writing, on its own characters, so that the zones and the totals are this
// page's; the fields then go into the edit of the page row its caller
// opened, which they do not save.
bool fenetre_ocr::lit_elements(analyseur_fenetre& a)
{
    QString erreur;
    if (a.lit_elements_fenetre(&erreur))
        return true;
    // A load that failed was already shown by the load itself.
    const bool deja_montre = !erreur_elements.isEmpty();
    signale_echec_analyse(QStringLiteral("Lecture des caractères de la page impossible, batch numéro ") +
                              QString::number(a.page.ID_BATCH) + QStringLiteral(" page ") +
                              QString::number(a.page.Page_BATCH) + QStringLiteral(" : ") + erreur,
                          !deja_montre);
    return false;
}

void fenetre_ocr::signale_echec_analyse(const QString& texte, bool montrer)
{
    if (DataModule1)
        DataModule1->ecriteverreur(texte);
    // A recalculation of the batch skips the page and names it, with the
    // other pages it skipped, once the run is over; the background window
    // shows nothing.
    if (en_calcul)
        analyses_arretees << texte;
    else if (montrer && !politique.tache_de_fond)
        message(texte);
}

bool fenetre_ocr::analyse_hors_edition(analyseur_fenetre& a)
{
    if (!a.page.presente || !lit_elements(a))
        return false;
    a.analyse_page(false);
    a.dernier_ID_BATCH = a.page.ID_BATCH;
    a.dernier_Page_BATCH = a.page.Page_BATCH;
    a.derniere_analyse = true;
    a.resultat.ligne = a.page.ligne;
    return true;
}

void fenetre_ocr::applique_zones_fournisseur(int option)
{
    analyseur_fenetre& a = analyseur_pret();
    if (!analyse_hors_edition(a))
        return;
    const valeurs_page avant = a.page.ligne;
    a.applique_zones_fournisseur(option == 1);
    jai_affecte_la_tva = a.jai_affecte_la_tva;
    if (UniTablebatch_page->state() == DatasetState::Browse && !UniTablebatch_page->edit())
        return;
    ecrit_champs_page(a.resultat.ligne, avant);
}

void fenetre_ocr::affecte_tva()
{
    analyseur_fenetre& a = analyseur_pret();
    if (!analyse_hors_edition(a))
        return;
    // The run starts afresh; the window's flag says whether the zones just
    // applied gave the VAT.
    a.jai_affecte_la_tva = jai_affecte_la_tva;
    const valeurs_page avant = a.page.ligne;
    a.affecte_tva();
    jai_affecte_la_tva = a.jai_affecte_la_tva;
    if (UniTablebatch_page->state() == DatasetState::Browse && !UniTablebatch_page->edit())
        return;
    ecrit_champs_page(a.resultat.ligne, avant);
}

QString fenetre_ocr::texte_dans_zone(int left, int top, int right, int bottom)
{
    analyseur_fenetre& a = analyseur_pret();
    if (!lit_elements(a))
        return QString();
    return a.texte_dans_zone(left, top, right, bottom);
}

std::optional<double> fenetre_ocr::ht_hors_acc3()
{
    if (!UniTablebatch_page || !UniTablebatch_page->active() || UniTablebatch_page->isEmpty())
        return 0.0;
    analyseur_fenetre& a = analyseur_pret();
    // The field search of this page is what the amount falls back on: the
    // page is analysed again (without writing) when the last run was on
    // another page.
    if (!a.derniere_analyse || a.dernier_ID_BATCH != a.page.ID_BATCH || a.dernier_Page_BATCH != a.page.Page_BATCH) {
        recharge_elements();
        analyse_page(0);
    }
    analyseur_fenetre& b = analyseur_pret();
    if (!lit_elements(b))
        return std::nullopt;
    return b.ht_hors_acc3();
}

// ---------------------------------------------------------------------------
// Callers: the raw result of the page

void fenetre_ocr::branche_extraction()
{
    if (AdvGlowButton2)
        connect(AdvGlowButton2, &QToolButton::clicked, this, [this] { AdvGlowButton2Click(); });
    if (AdvGlowButton1)
        connect(AdvGlowButton1, &QToolButton::clicked, this, [this] {
            if (cxPageControldetail && cxTabSheet3)
                cxPageControldetail->setCurrentWidget(cxTabSheet3);
        });
}

void fenetre_ocr::AdvGlowButton2Click()
{
    recharge_page();
    analyse_page(0);
    // The raw result alone: the body tabs are left out.
    if (cxPageControl2)
        for (const char* onglet : {"tabprevisualisation", "tabparametrage"})
            if (QWidget* w = cxPageControl2->findChild<QWidget*>(QString::fromLatin1(onglet)))
                cxPageControl2->setTabVisible(cxPageControl2->indexOf(w), false);
    if (Panel15)
        Panel15->hide();
    if (cxPageControldetail && cxTabSheet4)
        cxPageControldetail->setCurrentWidget(cxTabSheet4);
}

void TfmVURK_batch::analyse_page(int option)
{
    fenetre_ocr::analyse_page(option);
}

void TfmVURK_engine::analyse_page(int option)
{
    fenetre_ocr::analyse_page(option);
}

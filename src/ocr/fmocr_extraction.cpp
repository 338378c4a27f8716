// What the OCR windows offer the field extraction: unit conversions at the
// page resolution, the text of a zone, the document model, and the entry
// points of the page analysis (filled by the extraction).
#include "fmocr_batch.h"
#include "fmocr_engine.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSpinBox>
#include <QSqlQuery>

#include "dataset.h"
#include "memtable.h"

namespace {

// Truncated, plus one when the fractional part exceeds 0.6.
int arrondi_mesure(double v)
{
    const int t = static_cast<int>(v);
    return v - t > 0.6 ? t + 1 : t;
}

}  // namespace

int fenetre_ocr::resolution_page()
{
    if (document.resolution == 0) {
        int r = 0;
        if (UniTablebatch_page && UniTablebatch_page->active() && !UniTablebatch_page->isEmpty())
            r = UniTablebatch_page->fieldByName(QStringLiteral("Resolution_PPP")).asInteger();
        document.resolution = r == 0 ? 300 : r;
    }
    return document.resolution;
}

int fenetre_ocr::pixel_en_mm(int x)
{
    if (x < 0)
        x = 0;
    return arrondi_mesure(x / (resolution_page() / 25.4));
}

int fenetre_ocr::pixel_en_dixmm(int x)
{
    return arrondi_mesure(x / (resolution_page() / 25.4) * 10.0);
}

QString fenetre_ocr::texte_dans_zone(int left, int top, int right, int bottom)
{
    QString texte;
    if (!table_element || !table_element->active())
        return texte;
    QSqlQuery q(table_element->database());
    if (!q.exec(QStringLiteral("SELECT Xpixel, Ypixel, Ydim, Item, Qualite, item2, Qualite2 FROM \"%1\" ORDER BY ID_nbre")
                    .arg(table_element->tableName())))
        return texte;
    while (q.next()) {
        const int x = pixel_en_mm(q.value(0).toInt());
        const int haut = pixel_en_mm(q.value(1).toInt());
        const int bas = pixel_en_mm(q.value(1).toInt() + q.value(2).toInt());
        if (haut < top || haut > bottom || bas < top || bas > bottom || x < left || x > right)
            continue;
        const int item = q.value(4).toInt() < q.value(6).toInt() ? q.value(5).toInt() : q.value(3).toInt();
        texte += QChar(static_cast<char16_t>(item & 0xFFFF));
    }
    return texte;
}

void fenetre_ocr::init_modele()
{
    modele_document = modele_page();
    for (int i = 1; i <= MAX_COLONNES; ++i) {
        nom_col[i] = QStringLiteral("Col ") + QString::number(i).rightJustified(2, QLatin1Char('0'));
        type_col[i] = 0;
    }
    for (QSpinBox* s : {cxeditcorpsdebut, cxeditcorpsfin, cxeditmargegauche})
        if (s)
            s->setValue(0);
    for (QLineEdit* e : {editmotsclesdebut, editmotsclesfin})
        if (e)
            e->clear();
}

void fenetre_ocr::charge_modele(const QString& identifiant)
{
    if (Checkcompta->isChecked())
        return;
    init_modele();
    // The supplier's column model is read by the invoice-body analysis.
    Q_UNUSED(identifiant);
}

// The page analysis proper belongs to the field extraction; until it is
// plugged in, a page keeps the fields its processing wrote.
void fenetre_ocr::analyse_page(int option)
{
    Q_UNUSED(option);
}

void fenetre_ocr::affecte_tva() {}

void fenetre_ocr::applique_zones_fournisseur(int option)
{
    Q_UNUSED(option);
}

QString fenetre_ocr::cherche_fournisseur(const QString& identifiant)
{
    Q_UNUSED(identifiant);
    return QString();
}

bool fenetre_ocr::ajout_fournisseur(const QString& identifiant, const QString& nom)
{
    Q_UNUSED(identifiant);
    Q_UNUSED(nom);
    return false;
}

double fenetre_ocr::ht_hors_acc3()
{
    if (!UniTablebatch_page || !UniTablebatch_page->active() || UniTablebatch_page->isEmpty())
        return 0;
    return UniTablebatch_page->fieldByName(QStringLiteral("Total_HT")).asFloat();
}

void TfmVURK_batch::analyse_page(int option)
{
    fenetre_ocr::analyse_page(option);
}

void TfmVURK_engine::analyse_page(int option)
{
    fenetre_ocr::analyse_page(option);
}

// The zone editor of the batch window: a rectangle drawn with the mouse over
// the page image is converted to page millimetres, its text is shown in the
// zone dialog, and the field the user chooses receives it: the zone goes into
// the supplier's card (so that the recalculation applies it to the other
// pages of the supplier) and the text read into the current page.
#include "fmocr_commun.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTimer>

#include <cmath>
#include <functional>

#include "UOKmessage.h"
#include "Udatamodule1.h"
#include "Uokparametragezone.h"
#include "Utools.h"
#include "dataset.h"
#include "groupe_radio.h"

namespace {

// Card columns of the zones, by dialog item (left, top, right edge, bottom
// edge, in millimetres).
const char* const colonnes_zone[8][4] = {
    {"Num_fact_x", "Num_fact_y", "Num_fact_w", "Num_fact_yb"},
    {"Date_x", "date_y", "date_w", "Date_yb"},
    {"HT_x", "HT_y", "HT_w", "HT_yb"},
    {"ACC1_x", "ACC1_y", "ACC1_w", "ACC1_yb"},
    {"ACC2_x", "ACC2_y", "ACC2_w", "ACC2_yb"},
    {"TVA_x", "TVA_y", "TVA_w", "TVA_yb"},
    {"TTC_x", "TTC_y", "TTC_w", "TTC_yb"},
    {"ACC3_x", "ACC3_y", "ACC3_w", "ACC3_yb"},
};

// Page field of the amount items 2 to 6.
const char* const champs_montant[7] = {nullptr, nullptr, "Total_HT", "Total_accessoire1", "Total_accessoire2",
                                       "Total_TVA", "Total_TTC"};

constexpr int largeur_cle_public = 150;

double au_centime(double v)
{
    return std::round(v * 100.0) / 100.0;
}

QString millimetres(int v)
{
    return reel_en_texte(v, 12, 0).trimmed();
}

}  // namespace

void fenetre_ocr::pbImgMouseDown(Qt::MouseButton bouton, int X, int Y)
{
    if (bouton != Qt::LeftButton || Dwn)
        return;
    Dwn = true;
    const int x = qBound(0, X, pbImg->width());
    const int y = qBound(0, Y, pbImg->height());
    Frame = QRect(QPoint(x, y), QPoint(x, y));
    showdoc();
}

void fenetre_ocr::pbImgMouseMove(int X, int Y)
{
    if (!Dwn)
        return;
    Frame.setRight(qBound(0, X, pbImg->width()));
    Frame.setBottom(qBound(0, Y, pbImg->height()));
    showdoc();
}

void fenetre_ocr::pbImgMouseUp(Qt::MouseButton bouton, int X, int Y)
{
    Q_UNUSED(bouton);
    Q_UNUSED(X);
    Q_UNUSED(Y);
    if (!Dwn)
        return;
    Dwn = false;

    // A band too small, or drawn up or to the left, selects nothing.
    if (Frame.right() - Frame.left() + 1 < 12 || Frame.bottom() - Frame.top() + 1 < 7) {
        showdoc();
        return;
    }
    Table* page = UniTablebatch_page;
    if (!page || !page->active() || page->isEmpty()) {
        showdoc();
        return;
    }
    if (page->fieldByName(QStringLiteral("Nom_fournisseur")).asString().trimmed().isEmpty()) {
        affiche_message(QStringLiteral("Ref emetteur doc obligatoire pour tout paramêtrage"), true, 0);
        showdoc();
        return;
    }
    // Also puts the card table on the supplier's card.
    const QString nom = cherche_fournisseur(page->fieldByName(QStringLiteral("REF_fournisseur")).asString());
    if (nom.trimmed().isEmpty()) {
        showdoc();
        return;
    }
    recharge_elements();

    // Paint-box pixels -> page pixels -> millimetres at the page resolution.
    // Without a drawn preview (no scale) there is nothing to convert.
    if (K <= 0 || kky <= 0) {
        showdoc();
        return;
    }
    auto en_pixels = [this](int v) { return static_cast<int>(v / kky / K); };
    const int pl = en_pixels(Frame.left()), pt = en_pixels(Frame.top());
    const int pr = en_pixels(Frame.right()), pb = en_pixels(Frame.bottom());
    const int left = pixel_en_mm(pl), top = pixel_en_mm(pt), right = pixel_en_mm(pr), bottom = pixel_en_mm(pb);

    TOKparametragezones dialogue(this);
    OKparametragezones = &dialogue;
    dialogue.setWindowTitle(QStringLiteral("Paramétrage zones document ") + nom);
    dialogue.cxMemo1->setPlainText(texte_dans_zone(left, top, right, bottom));
    dialogue.cxlhmm->setText(millimetres(left) + QStringLiteral(" X ") + millimetres(top));
    dialogue.cxrhmm->setText(millimetres(right) + QStringLiteral(" X ") + millimetres(top));
    dialogue.cxlbmm->setText(millimetres(left) + QStringLiteral(" X ") + millimetres(bottom));
    dialogue.cxrbmm->setText(millimetres(right) + QStringLiteral(" X ") + millimetres(bottom));
    dialogue.Label1->setText(QStringLiteral("%1x%2x%3x%4").arg(pl).arg(pt).arg(pr).arg(pb));
    if (dialogue.exec() != 1) {
        OKparametragezones = nullptr;
        showdoc();
        return;
    }
    OKparametragezones = nullptr;
    const int item = dialogue.cxRadioGroup1->itemIndex();
    const QString memo = dialogue.cxMemo1->toPlainText();

    // The card: the zone's rectangle, or the secondary key.
    Table* carte = Cadrefournisseurs1 ? Cadrefournisseurs1->UniTablefournisseur : nullptr;
    bool carte_enregistree = false;
    auto ecrit_carte = [&](const std::function<void()>& valeurs) {
        if (!carte || !carte->active() || carte->isEmpty() || !carte->edit())
            return;
        valeurs();
        if (!carte->post()) {
            const QString erreur = carte->lastError();
            carte->cancel();
            affiche_message(QStringLiteral("Enregistrement de la zone impossible : ") + erreur, true, 0);
            return;
        }
        carte->refresh();
        carte_enregistree = true;
    };
    if (item >= 0 && item <= 7) {
        ecrit_carte([&] {
            const int bords[4] = {left, top, right, bottom};
            for (int i = 0; i < 4; ++i)
                carte->fieldByName(QString::fromLatin1(colonnes_zone[item][i])).set(bords[i]);
        });
    } else if (item == 8) {
        ecrit_carte([&] {
            carte->fieldByName(QStringLiteral("CLE_PUBLIC")).set(memo.trimmed().left(largeur_cle_public));
        });
    }

    // The page: written outside the page list's rules, then saved.
    auto ecrit_page = [&](const std::function<void()>& valeurs) {
        en_traitement = true;
        if (page->edit()) {
            valeurs();
            if (page->post()) {
                page->refresh();
            } else {
                const QString erreur = page->lastError();
                page->cancel();
                affiche_message(erreur, true, 0);
            }
        }
        en_traitement = false;
    };
    if (item == 0) {
        const QString t = garde_alphanum(memo);
        if (!t.isEmpty() && page->fieldByName(QStringLiteral("REF_document")).asString().trimmed().isEmpty())
            ecrit_page([&] { page->fieldByName(QStringLiteral("REF_document")).set(t); });
    } else if (item == 1) {
        const Field date = page->fieldByName(QStringLiteral("Date_document"));
        const bool date_vide = date.isNull() || date.asString().trimmed().isEmpty();
        if (!garde_alphanum(memo).isEmpty() && date_vide) {
            const QString lue = extrait_date(memo);
            if (!lue.isEmpty())
                ecrit_page([&] { page->fieldByName(QStringLiteral("Date_document")).set(lue); });
        }
    } else if (item >= 2 && item <= 7) {
        double N = au_centime(evalue_expression(nettoie_montant_ocr(memo)));
        if (std::fabs(N) > 0) {
            const QString option1 = page->fieldByName(QStringLiteral("option1")).asString();
            if (option1.startsWith(QLatin1String("AV")) || option1.startsWith(QLatin1String("VA")))
                N = -std::fabs(N);
            if (item <= 6) {
                ecrit_page([&] { page->fieldByName(QString::fromLatin1(champs_montant[item])).set(N); });
            } else {
                // The cumulated zone is added to the HT read without it, so
                // that it counts once however often the zones are applied.
                // Unread characters give no HT to add to: nothing is written.
                if (const std::optional<double> base = ht_hors_acc3()) {
                    const double ht = au_centime(*base + N);
                    ecrit_page([&] { page->fieldByName(QStringLiteral("Total_HT")).set(ht); });
                }
            }
        }
    }

    if (carte_enregistree && Timermajfo)
        Timermajfo->start();
    showdoc();
}

#include "fmocr_engine.h"

TfmVURK_engine* fmVURK_engine = nullptr;

TAdvTaskDialog::TAdvTaskDialog(QWidget* parent) : QMessageBox(parent) {}
void TAdvTaskDialog::Execute(const QString& texte) { messages_vus << texte; }
politique_ocr TfmVURK_engine::politique_engine()
{
    politique_ocr p;
    p.tache_de_fond = true;
    p.limite_conversion = 21000000;
    p.corps_facture = false;
    p.vide_resultat_brut = false;
    p.efface_comptes = false;
    return p;
}
TfmVURK_engine::TfmVURK_engine(QWidget* parent) : fenetre_ocr(politique_engine(), QStringLiteral("fmVURK_engine"), parent) {}
TfmVURK_engine::~TfmVURK_engine() = default;
void TfmVURK_engine::TimercloseTimer() {}
void TfmVURK_engine::ShowError(const QString&, int) {}
void TfmVURK_engine::politique_arret(const QStringList&, bool, const QString&) {}
void TfmVURK_engine::analyse_page(int) {}

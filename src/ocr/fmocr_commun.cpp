#include "fmocr_commun.h"

#include <QCoreApplication>

#include "Udatamodule1.h"

QString fenetre_ocr::adresse_ghostscript;

fenetre_ocr::fenetre_ocr(const politique_ocr& p, const QString& nom_objet, QWidget* parent)
    : QDialog(parent), politique(p)
{
    setObjectName(nom_objet);
}
fenetre_ocr::~fenetre_ocr() = default;
bool TOpenDialog::Execute(QWidget*) { return false; }
QString fenetre_ocr::edition() const { return moteur_ocr == 1 ? QStringLiteral("PRO") : QStringLiteral("STANDARD"); }
void fenetre_ocr::config_options() {}
void fenetre_ocr::ShowError(const QString&, int) {}
void fenetre_ocr::ShowHelp(const QString&) {}
bool fenetre_ocr::ouvrir_batch() { return false; }
bool fenetre_ocr::fermer_batch() { return false; }
void fenetre_ocr::politique_arret(const QStringList&, bool, const QString&) {}
void fenetre_ocr::message(const QString&) {}
bool fenetre_ocr::ouvrir_document(const QString&) { return false; }
QString fenetre_ocr::prepare_fichier_image(const QString& name) { return name; }
QString fenetre_ocr::rendu_pdf_tiff(const QString&, const QString&) { return QString(); }
void fenetre_ocr::charge_resultats_ocr(int) {}
void fenetre_ocr::stocke_elements() {}
void fenetre_ocr::recharge_elements() {}
void fenetre_ocr::recharge_page() {}
void fenetre_ocr::table_elementCalcFields(Dataset&) {}
bool fenetre_ocr::IsImgLoaded() { return false; }
void fenetre_ocr::traitement_image_initial(int) {}
void fenetre_ocr::detecte_lignes_verticales() {}
bool fenetre_ocr::fusionne_regle_verticale(int, int, int, int) { return false; }
void fenetre_ocr::traitement_ocr() {}
void fenetre_ocr::reconnaissance_nsocr() {}
void fenetre_ocr::transym() {}
QString fenetre_ocr::fichier_bitmap_travail() const { return QString(); }
int fenetre_ocr::pixel_en_mm(int) { return 0; }
int fenetre_ocr::pixel_en_dixmm(int) { return 0; }
QString fenetre_ocr::texte_dans_zone(int, int, int, int) { return QString(); }
void fenetre_ocr::analyse_page(int) {}
void fenetre_ocr::affecte_tva() {}
void fenetre_ocr::applique_zones_fournisseur(int) {}
QString fenetre_ocr::cherche_fournisseur(const QString&) { return QString(); }
bool fenetre_ocr::ajout_fournisseur(const QString&, const QString&) { return false; }
void fenetre_ocr::charge_modele(const QString&) {}
void fenetre_ocr::init_modele() {}
void fenetre_ocr::charge_parametres() {}
void fenetre_ocr::affiche_onglets() {}
fenetre_ocr::travail::travail(fenetre_ocr& f) : f_(f) {}
fenetre_ocr::travail::~travail() {}
void fenetre_ocr::done(int r) { QDialog::done(r); }
void fenetre_ocr::FormCreate() {}
void fenetre_ocr::FormShow() {}
void fenetre_ocr::FormResize() {}
void fenetre_ocr::FormClose() {}
void fenetre_ocr::showEvent(QShowEvent* e) { QDialog::showEvent(e); }
void fenetre_ocr::resizeEvent(QResizeEvent* e) { QDialog::resizeEvent(e); }
void fenetre_ocr::closeEvent(QCloseEvent* e) { QDialog::closeEvent(e); }
QString dossier_programme_ocr() { return QCoreApplication::applicationDirPath(); }
QString code_hex(int err) { return QString::number(static_cast<quint32>(err), 16).toUpper().rightJustified(8, QLatin1Char('0')); }

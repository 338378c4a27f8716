#include "lance_export.h"

#include "export_ascii.h"
#include "export_cegid.h"
#include "export_fec.h"
#include "export_inforce_cogilog.h"
#include "export_quadratus.h"
#include "export_sage.h"
#include "fichier_export.h"

#include "ecriture_sure.h"

#include <QDir>
#include <QFileInfo>

namespace {

issue_export echec(const QString& message)
{
    issue_export r;
    r.alerte = true;
    r.message = message;
    return r;
}

}  // namespace

QStringList dossiers_absents(const QString& dossier)
{
    QStringList r;
    QDir d(QDir::cleanPath(dossier));
    while (!d.exists()) {
        r.append(d.absolutePath());
        if (!d.cdUp())
            break;
    }
    return r;
}

writer_export writer_de_format(int index)
{
    switch (index) {
    case export_index_ciel: return &export_ciel;
    case export_index_point_virgule: return &export_point_virgule;
    case export_index_eic: return &export_eic;
    case export_index_quadra: return &export_quadra;
    case export_index_sage_pnm: return &export_sage_pnm_0;
    case export_index_inforce: return &export_inforce;
    case export_index_cogilog: return &export_cogilog;
    case export_index_cegid: return &export_cegid;
    case export_index_sage_pnm_401_411: return &export_sage_pnm_1;
    case export_index_simili_fec: return &export_simili_fec_0;
    case export_index_simili_fec_6: return &export_simili_fec_1;
    case export_index_simili_fec_8: return &export_simili_fec_2;
    case export_index_simili_fec_10: return &export_simili_fec_3;
    default: return nullptr;
    }
}

QString controle_ventilation(const table_ecritures& table)
{
    if (table.nombre_lignes_en_erreur() > 0)
        return QStringLiteral("Export impossible") + u'\r' + QStringLiteral("Toutes les écritures doivent êtres ventilées");
    return QString();
}

issue_export lance_export(int index, const table_ecritures& table, const contexte_export& ctx,
                          images_export* images)
{
    const QString garde = controle_ventilation(table);
    if (!garde.isEmpty())
        return echec(garde);
    if (ctx.fichier.trimmed().isEmpty())
        return echec(QStringLiteral("Nom de fichier d'exportation obligatoire!"));
    const writer_export writer = writer_de_format(index);
    if (!writer) {
        const QString libelle = index >= 0 && index < nombre_formats_export()
                                    ? QString::fromUtf8(format_export_index(index).libelle)
                                    : QString::number(index);
        return echec(QStringLiteral("Format d'exportation non disponible : ") + libelle);
    }

    const sortie_export sortie = writer(table, ctx);
    if (!sortie.refus.isEmpty())
        return echec(sortie.refus);
    if (sortie.nbl < 1)
        return echec(QStringLiteral("Pas de nouvelle exportation!"));

    // Every page file takes its place in the folder of the export file.
    const QString dossier = QDir::cleanPath(QFileInfo(ctx.fichier).absolutePath());
    for (const travail_image& t : sortie.images)
        if (QFileInfo(QDir::cleanPath(QFileInfo(t.chemin).absoluteFilePath())).absolutePath() != dossier)
            return echec(QStringLiteral("Export impossible : le fichier ") + t.chemin
                         + QStringLiteral(" sortirait du dossier d'exportation ") + dossier);

    const bool avec_images = !sortie.images.isEmpty();
    if (avec_images) {
        if (!images)
            return echec(QStringLiteral("Export des images des documents impossible : pages du dossier inaccessibles")
                         + u'\r' + QStringLiteral("Pas de nouvelle exportation!"));
        const QString m = images->prepare(sortie.images);
        if (!m.isEmpty()) {
            images->abandonne();
            return echec(m + u'\r' + QStringLiteral("Pas de nouvelle exportation!"));
        }
    }

    // The export file is made aside too, then every file is put in place
    // at once: on any failure the earlier export file and page files stay
    // as they were, and the folders this export made go again.
    const QStringList dossiers_crees = dossiers_absents(dossier);
    auto abandonne = [&] {
        if (avec_images)
            images->abandonne();
        for (const QString& d : dossiers_crees)
            QDir().rmdir(d);  // only when empty
    };
    QString provisoire;
    const issue_fichier f = prepare_fichier_export(ctx.fichier, sortie.lignes, sortie.cree_dossier, provisoire);
    if (!f.ecrit) {
        abandonne();
        return echec(QStringLiteral("Ecriture du fichier d'exportation impossible") + u'\r' + ctx.fichier + u'\r'
                     + f.erreur + u'\r' + QStringLiteral("Pas de nouvelle exportation!"));
    }
    QStringList fichiers_images;
    {
        pose_fichiers pose;
        if (avec_images) {
            for (const auto& [fait, cible] : images->prets()) {
                pose.ajoute(fait, cible);
                fichiers_images.append(cible);
            }
        }
        pose.ajoute(provisoire, QFileInfo(ctx.fichier).absoluteFilePath());
        const issue_ecriture e = pose.pose();
        if (!e.ecrit) {
            abandonne();
            return echec(QStringLiteral("Ecriture du fichier impossible : ") + e.erreur + u'\r'
                         + QStringLiteral("Pas de nouvelle exportation!"));
        }
    }
    if (avec_images)
        images->abandonne();  // what is left of the work folder

    // The files written beside the export file (the chart of SAGE) do not
    // undo the export when they fail: the message says so.
    QString suite;
    for (const fichier_joint& j : sortie.joints) {
        const issue_fichier fj = ecrit_fichier_export(j.chemin, j.lignes, sortie.cree_dossier);
        if (!fj.ecrit)
            suite += QStringLiteral("Fichier non écrit : ") + j.chemin + u'\r' + fj.erreur + u'\r';
    }

    issue_export r;
    r.reussi = true;
    r.nbl = sortie.nbl;
    r.images = fichiers_images;
    r.message = titre_export(index, ctx.fichier) + QStringLiteral("Export écritures effectué.") + u'\r' + suite;
    return r;
}

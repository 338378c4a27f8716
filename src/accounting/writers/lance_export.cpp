#include "lance_export.h"

#include "export_ascii.h"
#include "export_cegid.h"
#include "export_fec.h"
#include "export_inforce_cogilog.h"
#include "export_quadratus.h"
#include "export_sage.h"
#include "fichier_export.h"

#include "ecriture_sure.h"
#include "pose_journal.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>

namespace {

issue_export echec(const QString& message)
{
    issue_export r;
    r.alerte = true;
    r.message = message;
    return r;
}

}  // namespace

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
                          images_export* images, registre_poses* registre)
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

    // No file is written twice, and no file of the program itself is
    // written over, whatever its name.
    QStringList cibles{QFileInfo(ctx.fichier).absoluteFilePath()};
    for (const fichier_joint& j : sortie.joints)
        cibles.append(QFileInfo(j.chemin).absoluteFilePath());
    for (const travail_image& t : sortie.images)
        cibles.append(QFileInfo(t.chemin).absoluteFilePath());
    for (const QString& c : std::as_const(cibles)) {
        if (cibles.count(c) > 1)
            return echec(QStringLiteral("Export impossible : le fichier ") + c
                         + QStringLiteral(" serait écrit deux fois par cet export.") + u'\r'
                         + QStringLiteral("Choisissez un autre nom de fichier."));
        // A symbolic link (the user's link to a copy kept elsewhere) is
        // never written through nor replaced.
        QString m = ctx.refuse_cible ? ctx.refuse_cible(c) : QString();
        if (m.isEmpty())
            m = refus_lien(c);
        if (!m.isEmpty())
            return echec(m + u'\r' + QStringLiteral("Pas de nouvelle exportation!"));
    }

    const bool avec_images = !sortie.images.isEmpty();
    if (avec_images && !images)
        return echec(QStringLiteral("Export des images des documents impossible : pages du dossier inaccessibles")
                     + u'\r' + QStringLiteral("Pas de nouvelle exportation!"));
    const QString entete = QStringLiteral("Ecriture du fichier d'exportation impossible") + u'\r' + ctx.fichier + u'\r';
    if (!sortie.cree_dossier && !QFileInfo(dossier).isDir())
        return echec(entete + QStringLiteral("Dossier inexistant : ") + dossier + u'\r'
                     + QStringLiteral("Pas de nouvelle exportation!"));

    // Every file of the export (the page files, the files beside it, the
    // export file) is made in the work folder of one placing, then they take
    // their places together: on any failure, and after a crash at any
    // moment, the earlier export file and its page files are as they were.
    //
    // The record of the placing in the dossier goes once its work folder is
    // gone (the files placed, or the placing given up with nothing left of
    // it); a work folder that stays (an earlier file that could not be put
    // back) keeps its record for the dossier's next opening. Made before the
    // placing, the guard runs after the placing's own end.
    QString travail_note;
    const auto fin_du_registre = qScopeGuard([&] {
        if (registre && !travail_note.isEmpty() && !QFileInfo::exists(travail_note))
            registre->efface();
    });
    chantier_pose chantier;
    const QString ouverture = chantier.ouvre(dossier, registre ? registre->connus() : QStringList());
    if (!ouverture.isEmpty())
        return echec(entete + ouverture + u'\r' + QStringLiteral("Pas de nouvelle exportation!"));
    if (registre) {
        const QString m = registre->note(chantier.travail(), QFileInfo(ctx.fichier).absoluteFilePath(),
                                         chantier.reprise().regles);
        if (!m.isEmpty())
            return echec(QStringLiteral("Export impossible : l'export ne peut être noté dans le dossier") + u'\r' + m
                         + u'\r' + QStringLiteral("Pas de nouvelle exportation!"));
        travail_note = chantier.travail();
        chantier.quand_termine([registre] { registre->terminee(); });
    }
    if (avec_images) {
        images->dans_chantier(&chantier);
        const QString m = images->prepare(sortie.images);
        if (!m.isEmpty()) {
            images->abandonne();
            return echec(m + u'\r' + QStringLiteral("Pas de nouvelle exportation!"));
        }
    }
    QString fait;
    const issue_fichier f = prepare_fichier_export(chantier, ctx.fichier, sortie.lignes, fait);
    if (!f.ecrit) {
        if (avec_images)
            images->abandonne();
        return echec(entete + f.erreur + u'\r' + QStringLiteral("Pas de nouvelle exportation!"));
    }
    // The files written beside the export file (the chart of SAGE) are part
    // of the export: without them there is no export.
    QVector<std::pair<QString, QString>> joints;
    for (const fichier_joint& j : sortie.joints) {
        QString fait_joint;
        const issue_fichier fj = prepare_fichier_export(chantier, j.chemin, j.lignes, fait_joint);
        if (!fj.ecrit) {
            if (avec_images)
                images->abandonne();
            return echec(QStringLiteral("Ecriture du fichier impossible") + u'\r' + j.chemin + u'\r' + fj.erreur
                         + u'\r' + QStringLiteral("Pas de nouvelle exportation!"));
        }
        joints.append({fait_joint, QFileInfo(j.chemin).absoluteFilePath()});
    }

    QStringList fichiers_images;
    if (avec_images) {
        for (const auto& [fait_image, cible] : images->prets()) {
            chantier.ajoute(fait_image, cible);
            fichiers_images.append(cible);
        }
    }
    for (const auto& [fait_joint, cible] : std::as_const(joints))
        chantier.ajoute(fait_joint, cible);
    chantier.ajoute(fait, QFileInfo(ctx.fichier).absoluteFilePath());
    const issue_ecriture e = chantier.pose();
    if (avec_images)
        images->abandonne();
    if (!e.ecrit)
        return echec(QStringLiteral("Ecriture du fichier impossible : ") + e.erreur + u'\r'
                     + QStringLiteral("Pas de nouvelle exportation!"));

    issue_export r;
    r.reussi = true;
    r.nbl = sortie.nbl;
    r.images = fichiers_images;
    r.message = titre_export(index, ctx.fichier) + QStringLiteral("Export écritures effectué.") + u'\r';
    // The earlier files that an export cut short in this folder had kept,
    // set aside because a later export took their names: the user is told
    // where they are.
    for (const QString& c : chantier.reprise().conserves)
        r.message += c + u'\r';
    return r;
}

#include "lance_export.h"

#include "export_ascii.h"
#include "fichier_export.h"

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
    default: return nullptr;
    }
}

QString controle_ventilation(const table_ecritures& table)
{
    if (table.nombre_lignes_en_erreur() > 0)
        return QStringLiteral("Export impossible") + u'\r' + QStringLiteral("Toutes les écritures doivent êtres ventilées");
    return QString();
}

issue_export lance_export(int index, const table_ecritures& table, const contexte_export& ctx)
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

    const issue_fichier f = ecrit_fichier_export(ctx.fichier, sortie.lignes);
    if (!f.ecrit)
        return echec(QStringLiteral("Ecriture du fichier d'exportation impossible") + u'\r' + ctx.fichier + u'\r'
                     + f.erreur + u'\r' + QStringLiteral("Pas de nouvelle exportation!"));

    issue_export r;
    r.reussi = true;
    r.nbl = sortie.nbl;
    r.message = titre_export(index, ctx.fichier) + QStringLiteral("Export écritures effectué.") + u'\r';
    return r;
}

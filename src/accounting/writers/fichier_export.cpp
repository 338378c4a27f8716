#include "fichier_export.h"

#include "cp1252.h"
#include "ecriture_sure.h"

#include <QDir>
#include <QFileInfo>

issue_fichier prepare_fichier_export(const QString& chemin, const QStringList& lignes, bool cree_dossier,
                                     QString& provisoire)
{
    issue_fichier r;
    provisoire.clear();
    if (chemin.trimmed().isEmpty()) {
        r.erreur = QStringLiteral("Nom de fichier d'exportation obligatoire!");
        return r;
    }
    if (lignes.isEmpty()) {
        r.erreur = QStringLiteral("Pas de nouvelle exportation!");
        return r;
    }
    const QFileInfo info(chemin);
    if (!cree_dossier && !info.absoluteDir().exists()) {
        r.erreur = QStringLiteral("Dossier inexistant : ") + info.absolutePath();
        return r;
    }
    if (!QDir().mkpath(info.absolutePath())) {
        r.erreur = QStringLiteral("Création du dossier impossible : ") + info.absolutePath();
        return r;
    }

    QString texte;
    qsizetype taille = 0;
    for (const QString& l : lignes)
        taille += l.size() + 2;
    texte.reserve(taille);
    for (const QString& l : lignes) {
        texte += l;
        texte += QLatin1String("\r\n");
    }
    const QByteArray octets = vers_cp1252(texte);
    const issue_ecriture e = ecrit_fichier_provisoire(info.absoluteFilePath(), octets, provisoire);
    if (!e.ecrit) {
        r.erreur = e.erreur;
        return r;
    }
    r.ecrit = true;
    r.octets = octets.size();
    return r;
}

issue_fichier ecrit_fichier_export(const QString& chemin, const QStringList& lignes, bool cree_dossier)
{
    QString provisoire;
    issue_fichier r = prepare_fichier_export(chemin, lignes, cree_dossier, provisoire);
    if (!r.ecrit)
        return r;
    pose_fichiers pose;
    pose.ajoute(provisoire, QFileInfo(chemin).absoluteFilePath());
    const issue_ecriture e = pose.pose();
    if (!e.ecrit) {
        r.ecrit = false;
        r.erreur = e.erreur;
    }
    return r;
}

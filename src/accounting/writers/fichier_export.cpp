#include "fichier_export.h"

#include "cp1252.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

issue_fichier ecrit_fichier_export(const QString& chemin, const QStringList& lignes, bool cree_dossier)
{
    issue_fichier r;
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

    QSaveFile f(chemin);
    if (!f.open(QIODevice::WriteOnly)) {
        r.erreur = f.errorString();
        return r;
    }
    if (f.write(octets) != octets.size()) {
        r.erreur = f.errorString();
        f.cancelWriting();
        return r;
    }
    if (!f.commit()) {
        r.erreur = f.errorString();
        return r;
    }
    r.ecrit = true;
    r.octets = octets.size();
    return r;
}

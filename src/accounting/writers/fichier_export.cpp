/*
 * Turns a list of records into Windows-1252 bytes, writes them under a provisional path, then has
 * a placing bring that file to its final name. prepare_fichier_export does the checks, the
 * encoding and the provisional write, and needs a `chantier` that is already open.
 * ecrit_fichier_export opens one itself, calls the former, registers the result with ajoute and
 * runs pose. A failure comes back as text in `erreur` with `ecrit` false.
 */
#include "fichier_export.h"

#include "cp1252.h"
#include "ecriture_sure.h"
#include "pose_journal.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>

issue_fichier prepare_fichier_export(chantier_pose& chantier, const QString& chemin, const QStringList& lignes,
                                     QString& fait)
{
    issue_fichier r;
    fait.clear();
    if (chemin.trimmed().isEmpty()) {
        r.erreur = QStringLiteral("Nom de fichier d'exportation obligatoire!");
        return r;
    }
    if (lignes.isEmpty()) {
        r.erreur = QStringLiteral("Pas de nouvelle exportation!");
        return r;
    }
    if (!chantier.ouvert()) {
        r.erreur = raison_systeme(ENOENT);
        return r;
    }

    QString texte;
    qsizetype taille = 0;
    // Two more characters per record for its CR LF: two records of 199 characters reserve 402, so
    // the text is built without growing.
    for (const QString& l : lignes)
        taille += l.size() + 2;
    texte.reserve(taille);
    for (const QString& l : lignes) {
        texte += l;
        texte += QLatin1String("\r\n");
    }
    const QByteArray octets = vers_cp1252(texte);
    // Each file in a folder of its own: two files of one export never meet.
    int numero = 0;
    const QString dossier = chantier.sous_dossier(numero);
    // An empty name means there is no sub-folder to write in; `numero` then holds the system error
    // that raison_systeme puts into words.
    if (dossier.isEmpty()) {
        r.erreur = raison_systeme(numero);
        return r;
    }
    const issue_ecriture e = ecrit_fichier_provisoire(dossier + u'/' + QFileInfo(chemin).fileName(), octets, fait);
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
    issue_fichier r;
    const QFileInfo info(chemin);
    if (!chemin.trimmed().isEmpty() && !cree_dossier && !info.absoluteDir().exists()) {
        r.erreur = QStringLiteral("Dossier inexistant : ") + info.absolutePath();
        return r;
    }
    chantier_pose chantier;
    // With a blank name or no records the placing stays closed: prepare_fichier_export refuses
    // both before it looks at `chantier`, and its message is the one returned.
    if (!chemin.trimmed().isEmpty() && !lignes.isEmpty()) {
        const QString m = chantier.ouvre(info.absolutePath());
        if (!m.isEmpty()) {
            r.erreur = m;
            return r;
        }
    }
    QString fait;
    r = prepare_fichier_export(chantier, chemin, lignes, fait);
    if (!r.ecrit)
        return r;
    chantier.ajoute(fait, info.absoluteFilePath());
    const issue_ecriture e = chantier.pose();
    // `octets` keeps the prepared size even when the placing fails, so callers must go by `ecrit`.
    if (!e.ecrit) {
        r.ecrit = false;
        r.erreur = e.erreur;
    }
    return r;
}

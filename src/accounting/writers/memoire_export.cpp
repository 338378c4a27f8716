/*
 * Keeps the last export folder and layout index in two one-line files of a dossier, and at the
 * dossier's opening settles the exports a crash stopped. Reads go through premiere_ligne and
 * writes through ecrit_ligne. File names are joined to folders by plain concatenation, so a folder
 * passed in must already end with "/".
 */
#include "memoire_export.h"

#include "ecriture_sure.h"
#include "pose_journal.h"

#include <QDir>
#include <QFile>

namespace {

const QString fichier_chemin = QStringLiteral("chemin_export.param");
const QString fichier_type = QStringLiteral("type_export.param");

bool premiere_ligne(const QString& chemin, QString& ligne)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return false;
    // Cuts at the first line feed and drops the carriage return before it: "2\r\n" gives "2". A
    // file without a line feed is taken whole.
    const QByteArray tout = f.readAll();
    qsizetype fin = tout.indexOf('\n');
    QByteArray premiere = fin < 0 ? tout : tout.left(fin);
    if (premiere.endsWith('\r'))
        premiere.chop(1);
    ligne = QString::fromUtf8(premiere);
    return true;
}

bool ecrit_ligne(const QString& chemin, const QString& ligne)
{
    return ecrit_fichier_sur(chemin, ligne.toUtf8() + "\r\n").ecrit;
}

}  // namespace

QString dossier_principal(const societe_compta& societe)
{
    QString d = societe.RENS_02.trimmed();
    if (!d.endsWith(u'/'))
        d += u'/';
    return d;
}

QString lit_chemin_export(const QString& dossier)
{
    QString ligne;
    if (!premiere_ligne(dossier + fichier_chemin, ligne))
        return QString();
    return ligne.trimmed();
}

int lit_type_export(const QString& dossier)
{
    QString ligne;
    if (!premiere_ligne(dossier + fichier_type, ligne))
        return -1;
    bool ok = false;
    const int v = ligne.trimmed().toInt(&ok);
    if (!ok || v < 0 || v > 8)
        return 0;
    return v;
}

QString partie_dossier(const QString& chemin)
{
    const qsizetype i = chemin.lastIndexOf(u'/');
    return i < 0 ? QString() : chemin.left(i + 1);
}

bool ecrit_memoires_export(const QString& dossier, const QString& dossier_export, int index)
{
    // Both files are written before the results are combined, so a failure on the first does not
    // skip the second.
    const bool chemin = ecrit_ligne(dossier + fichier_chemin, partie_dossier(dossier_export));
    const bool type = ecrit_ligne(dossier + fichier_type, QString::number(index));
    return chemin && type;
}

reprise_poses reprend_exports_du_dossier(const societe_compta& societe, const QStringList& connus)
{
    reprise_poses r;
    // Without this test an empty RENS_02 would become "/" in dossier_principal, and the root
    // folder would be searched.
    if (societe.RENS_02.trimmed().isEmpty())
        return r;
    const QString principal = dossier_principal(societe);
    QStringList dossiers{principal};
    const QString chemin = lit_chemin_export(principal);
    // Cleaned paths are compared so that one folder, written with and without its last "/", is not
    // handled twice.
    if (!chemin.isEmpty() && QDir::cleanPath(chemin) != QDir::cleanPath(principal))
        dossiers.append(chemin);
    for (const QString& d : std::as_const(dossiers))
        ajoute_reprise(r, reprend_poses_interrompues(d, connus, true));
    return r;
}

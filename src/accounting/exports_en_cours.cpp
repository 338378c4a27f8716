#include "exports_en_cours.h"

#include "memoire_export.h"
#include "pose_journal.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QSysInfo>
#include <QVariant>
#include <QVector>

#include <algorithm>

#include <sys/stat.h>

namespace {

QString raison(const QSqlQuery& q)
{
    const QString t = q.lastError().text().trimmed();
    return t.isEmpty() ? QStringLiteral("erreur inconnue") : t;
}

bool existe(const QString& chemin)
{
    struct stat st {};
    return ::lstat(QFile::encodeName(chemin).constData(), &st) == 0;
}

QString poste()
{
    return QSysInfo::machineHostName();
}

// A work folder's name as the placing gives it: one name, no path.
bool nom_de_travail_valide(const QString& nom)
{
    return !nom.isEmpty() && !nom.contains(u'/') && nom != QLatin1String(".") && nom != QLatin1String("..")
           && nom_de_travail(nom);
}

}  // namespace

QString registre_poses_dossier::note(const QString& travail, const QString& fichier)
{
    const QFileInfo f(travail);
    m_dossier = QDir::cleanPath(f.absolutePath());
    m_travail = f.fileName();
    if (!m_db.isValid() || !m_db.isOpen()) {
        m_travail.clear();
        return QStringLiteral("dossier fermé");
    }
    // The placings cut short in this folder that the opening of this one
    // has just settled: their records go, their work folders being gone
    // (only those of this workstation, where the same path is this folder).
    {
        QSqlQuery q(m_db);
        q.setForwardOnly(true);
        QVariantList reglees;
        if (q.prepare(QStringLiteral("select ID, Travail, Poste from exports_en_cours where Dossier_pose = ?"))) {
            q.addBindValue(m_dossier);
            if (q.exec())
                while (q.next())
                    if (q.value(1).toString() != m_travail
                        && q.value(2).toString().compare(poste(), Qt::CaseInsensitive) == 0
                        && nom_de_travail_valide(q.value(1).toString())
                        && !existe(m_dossier + u'/' + q.value(1).toString()))
                        reglees << q.value(0);
        }
        for (const QVariant& id : std::as_const(reglees)) {
            QSqlQuery d(m_db);
            if (d.prepare(QStringLiteral("delete from exports_en_cours where ID = ?"))) {
                d.addBindValue(id);
                d.exec();
            }
        }
    }
    QSqlQuery q(m_db);
    if (!q.prepare(QStringLiteral("insert into exports_en_cours (Dossier_pose, Travail, Fichier_export, Poste, "
                                  "Processus, Debut, Termine) values (?, ?, ?, ?, ?, ?, 0)"))) {
        m_travail.clear();
        return raison(q);
    }
    q.addBindValue(m_dossier);
    q.addBindValue(m_travail);
    q.addBindValue(fichier);
    q.addBindValue(poste());
    q.addBindValue(QCoreApplication::applicationPid());
    q.addBindValue(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    if (!q.exec()) {
        m_travail.clear();
        return raison(q);
    }
    return QString();
}

void registre_poses_dossier::terminee()
{
    if (m_travail.isEmpty())
        return;
    // Without this note, a crash before the record goes leaves a record
    // that the opening clears without a word: the files are whole either way.
    QSqlQuery q(m_db);
    if (q.prepare(QStringLiteral("update exports_en_cours set Termine = 1 where Dossier_pose = ? and Travail = ?"))) {
        q.addBindValue(m_dossier);
        q.addBindValue(m_travail);
        q.exec();
    }
}

void registre_poses_dossier::efface()
{
    if (m_travail.isEmpty())
        return;
    // A record left by a failed delete names a work folder that is gone:
    // the next opening clears it.
    QSqlQuery q(m_db);
    if (q.prepare(QStringLiteral("delete from exports_en_cours where Dossier_pose = ? and Travail = ?"))) {
        q.addBindValue(m_dossier);
        q.addBindValue(m_travail);
        q.exec();
    }
    m_travail.clear();
}

QString reprise_exports::message() const
{
    QStringList lignes;
    for (const QString& f : annules)
        lignes << QStringLiteral("Export interrompu annulé, fichiers d'avant l'export conservés : ") + f;
    for (const QString& f : termines)
        lignes << QStringLiteral("Export interrompu terminé, nouveaux fichiers en place (documents non marqués "
                                 "exportés) : ")
                      + f;
    for (const QString& c : conserves)
        lignes << QStringLiteral("Un export plus récent a pris la place de l'export interrompu : ") + c;
    if (autres_annules > 0)
        lignes << QString::number(autres_annules)
                      + QStringLiteral(" autre(s) export(s) interrompu(s) annulé(s) : fichiers précédents remis en place");
    for (const QString& e : erreurs)
        lignes << QStringLiteral("Reprise d'un export interrompu impossible : ") + e;
    if (lignes.isEmpty())
        return QString();
    return QStringLiteral("Exports interrompus repris à l'ouverture du dossier :") + u'\r' + lignes.join(u'\r');
}

reprise_exports reprend_exports_en_cours(const QSqlDatabase& db, const societe_compta& societe)
{
    reprise_exports r;
    struct ligne {
        QVariant id;
        QString dossier, travail, fichier, poste;
        bool termine = false;
    };
    QVector<ligne> lignes;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("select ID, Dossier_pose, Travail, Fichier_export, Poste, Termine "
                                      "from exports_en_cours order by ID"))
            || !q.exec()) {
            r.erreurs << QStringLiteral("lecture des exports en cours du dossier : ") + raison(q);
        } else {
            while (q.next())
                lignes.append({q.value(0), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                               q.value(4).toString(), q.value(5).toInt() != 0});
        }
    }
    auto efface = [&db](const QVariant& id) {
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("delete from exports_en_cours where ID = ?")))
            return raison(q);
        q.addBindValue(id);
        return q.exec() ? QString() : raison(q);
    };

    QStringList dossiers;  // the folders settled, in the order met
    for (const ligne& l : std::as_const(lignes)) {
        const QString nom = l.fichier.isEmpty() ? l.dossier : l.fichier;
        if (!nom_de_travail_valide(l.travail) || !QDir::isAbsolutePath(l.dossier)) {
            // No placing writes such a row: it names nothing to settle.
            efface(l.id);
            continue;
        }
        if (!QFileInfo(l.dossier).isDir()) {
            r.inaccessibles << nom;
            continue;
        }
        const QString dossier = QDir::cleanPath(l.dossier);
        const QString travail = dossier + u'/' + l.travail;
        const bool present = existe(travail);
        if (!present && l.poste.compare(poste(), Qt::CaseInsensitive) != 0) {
            // Gone from here, made on another workstation: the same path
            // may name another folder here, and that workstation's own
            // opening clears the record.
            continue;
        }
        const reprise_poses p = reprend_pose_interrompue(travail);
        r.conserves += p.conserves;
        if (present && existe(travail)) {
            // A running export holds it, or it could not be settled.
            for (const QString& e : p.erreurs)
                r.erreurs << nom + QStringLiteral(" : ") + e;
            continue;
        }
        if (p.terminees > 0 || (!present && l.termine))
            r.termines << nom;
        else if (p.annulees > 0 || p.nettoyes > 0)
            r.annules << nom;
        const QString e = efface(l.id);
        if (!e.isEmpty())
            r.erreurs << nom + QStringLiteral(" : suppression de la note de l'export impossible : ") + e;
        if (!dossiers.contains(dossier))
            dossiers << dossier;
    }
    // The temporary files and the other work folders the program left in
    // those folders, then the folders earlier versions settled.
    auto ajoute = [&r](const reprise_poses& p) {
        r.annules += p.exports_annules;
        r.termines += p.exports_termines;
        r.autres_annules += std::max(0, p.annulees - int(p.exports_annules.size()));
        r.conserves += p.conserves;
        r.erreurs += p.erreurs;
    };
    for (const QString& d : std::as_const(dossiers))
        ajoute(reprend_poses_interrompues(d));
    ajoute(reprend_exports_du_dossier(societe));
    return r;
}

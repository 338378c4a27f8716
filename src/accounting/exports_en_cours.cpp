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

QStringList registre_poses_dossier::connus()
{
    QStringList r;
    QSqlQuery q(m_db);
    q.setForwardOnly(true);
    if (m_db.isValid() && m_db.isOpen() && q.prepare(QStringLiteral("select Travail from exports_en_cours"))
        && q.exec())
        while (q.next())
            if (nom_de_travail_valide(q.value(0).toString()))
                r << q.value(0).toString();
    return r;
}

QString registre_poses_dossier::note(const QString& travail, const QString& fichier, const QStringList& regles)
{
    const QFileInfo f(travail);
    m_dossier = QDir::cleanPath(f.absolutePath());
    m_travail = f.fileName();
    if (!m_db.isValid() || !m_db.isOpen()) {
        m_travail.clear();
        return QStringLiteral("dossier fermé");
    }
    // The placings cut short in this folder that the opening of this one
    // has just settled: their work folders are gone, their records go.
    for (const QString& nom : regles) {
        QSqlQuery d(m_db);
        if (d.prepare(QStringLiteral("delete from exports_en_cours where Dossier_pose = ? and Travail = ?"))) {
            d.addBindValue(m_dossier);
            d.addBindValue(nom);
            d.exec();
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
    auto ajoute = [&lignes](const QString& l) {
        if (!lignes.contains(l))
            lignes << l;
    };
    for (const QString& f : annules)
        ajoute(QStringLiteral("Export interrompu annulé, fichiers d'avant l'export conservés : ") + f);
    for (const QString& f : termines)
        ajoute(QStringLiteral("Export interrompu terminé, nouveaux fichiers en place (documents non marqués "
                              "exportés) : ")
               + f);
    for (const QString& c : remplaces + conserves)
        ajoute(QStringLiteral("Un export plus récent a pris la place de l'export interrompu : ") + c);
    if (autres_annules > 0)
        ajoute(QString::number(autres_annules)
               + QStringLiteral(" autre(s) export(s) interrompu(s) annulé(s) : fichiers précédents remis en place"));
    for (const QString& l : laisses)
        ajoute(QStringLiteral("Export interrompu laissé tel quel : ") + l);
    for (const QString& e : en_attente)
        ajoute(QStringLiteral("Export interrompu non repris : ") + e
               + QStringLiteral(" : sera repris quand le dossier sera accessible"));
    for (const QString& e : erreurs)
        ajoute(QStringLiteral("Reprise d'un export interrompu impossible : ") + e);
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
    QStringList connus;
    {
        QSqlQuery q(db);
        q.setForwardOnly(true);
        if (!q.prepare(QStringLiteral("select ID, Dossier_pose, Travail, Fichier_export, Poste, Termine "
                                      "from exports_en_cours order by ID"))
            || !q.exec()) {
            r.erreurs << QStringLiteral("lecture des exports en cours du dossier : ") + raison(q);
        } else {
            while (q.next()) {
                lignes.append({q.value(0), q.value(1).toString(), q.value(2).toString(), q.value(3).toString(),
                               q.value(4).toString(), q.value(5).toInt() != 0});
                if (nom_de_travail_valide(lignes.last().travail))
                    connus << lignes.last().travail;
            }
        }
    }
    auto efface = [&db](const QVariant& id) {
        QSqlQuery q(db);
        if (!q.prepare(QStringLiteral("delete from exports_en_cours where ID = ?")))
            return raison(q);
        q.addBindValue(id);
        return q.exec() ? QString() : raison(q);
    };
    auto ajoute = [&r](const reprise_poses& p) {
        r.annules += p.exports_annules;
        r.termines += p.exports_termines;
        r.remplaces += p.exports_remplaces;
        r.autres_annules += std::max(0, p.annulees - int(p.exports_annules.size()));
        r.conserves += p.conserves;
        r.laisses += p.laisses;
        r.en_attente += p.en_attente;
        r.erreurs += p.erreurs;
    };

    QStringList dossiers;  // the folders settled, in the order met
    for (const ligne& l : std::as_const(lignes)) {
        const QString nom = l.fichier.isEmpty() ? l.dossier : l.fichier;
        auto oublie = [&] {
            if (const QString e = efface(l.id); !e.isEmpty())
                r.erreurs << nom + QStringLiteral(" : suppression de la note de l'export impossible : ") + e;
        };
        if (!nom_de_travail_valide(l.travail) || !QDir::isAbsolutePath(l.dossier)) {
            // No placing writes such a row: it names nothing to settle.
            oublie();
            continue;
        }
        if (!QFileInfo(l.dossier).isDir()) {
            r.en_attente << nom + QStringLiteral(" : dossier inaccessible");
            continue;
        }
        const QString dossier = QDir::cleanPath(l.dossier);
        if (!existe(dossier + u'/' + l.travail)) {
            // Gone from here, made on another workstation: the same path
            // may name another folder here, and that workstation's own
            // opening clears the record.
            if (l.poste.compare(poste(), Qt::CaseInsensitive) != 0)
                continue;
            // A folder seen empty is a disk not plugged in as often as a
            // folder emptied: a placing not known to be over waits for it.
            if (!l.termine && QDir(dossier).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
                r.en_attente << nom + QStringLiteral(" : dossier vide (disque non branché ?)");
                continue;
            }
            if (l.termine)
                r.termines << nom;
            oublie();
            continue;
        }
        const reprise_poses p = reprend_pose_interrompue(dossier, l.travail);
        ajoute(p);
        if (!p.regles.contains(l.travail))
            continue;  // a running export holds it, or it could not be settled: it is named, its record stays
        if (p.nettoyes > 0)
            r.annules << nom;
        else if (p.terminees > 0 && p.exports_termines.isEmpty())
            r.termines << nom;
        oublie();
        if (!dossiers.contains(dossier))
            dossiers << dossier;
    }
    // The other work folders of this dossier left in those folders, then
    // the folders earlier versions settled.
    for (const QString& d : std::as_const(dossiers))
        ajoute(reprend_poses_interrompues(d, connus));
    ajoute(reprend_exports_du_dossier(societe, connus));
    return r;
}

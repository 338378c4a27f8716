// What the tests of a cut export look at: the entries of a folder byte for
// byte (hidden ones included), a folder put back as it was, the real export
// program (tests/tools/talvane_export_coupure) run and killed at a step of
// its placing, and the comparison of a folder with the new set of files.
// Shared by the crash tests of the export and of the dossier's opening.
#pragma once

#include "Updf.h"
#include "dossier_pages.h"
#include "export_coupure.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QMap>
#include <QPainter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlQuery>
#include <QStringList>

#include <utility>

namespace export_test {

// A page preview: `variante` moves its black square.
inline QByteArray apercu(int page, int variante)
{
    QImage image(200 + 10 * page, 300, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(20 + 30 * variante, 20, 50, 50 + page, Qt::black);
    p.end();
    QByteArray jpeg;
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG", 85);
    return jpeg;
}

// Batch 12, pages 1 to 8 with their previews of `variante`; with `liees`
// page 3 takes the two pages before it and page 5 the page after it.
inline QString remplit_pages(pages_test::Dossier& d, int variante, bool liees)
{
    for (int p = 1; p <= 8; ++p) {
        const int n = !liees ? 0 : p == 3 ? 2 : p == 5 ? -1 : 0;
        QString e = d.execute(QStringLiteral("delete from Batch_numerisation_page where ID_BATCH = 12 and Page_BATCH = ?"),
                              {p});
        if (e.isEmpty())
            e = d.page(12, p, pages_test::cols({{"Document", apercu(p, variante)}, {"Page_document", n}}), QString());
        if (!e.isEmpty())
            return e;
    }
    return QString();
}

using etat_disque = QMap<QString, QByteArray>;
inline const QByteArray marque_dossier = "<dossier>";

// Every entry under a folder, hidden ones included, with the bytes of each
// file.
inline etat_disque etat(const QString& racine, const QString& sous = QString())
{
    etat_disque r;
    const QDir d(racine + u'/' + sous);
    for (const QFileInfo& f : d.entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name)) {
        const QString nom = sous.isEmpty() ? f.fileName() : sous + u'/' + f.fileName();
        if (f.isDir()) {
            r.insert(nom + u'/', marque_dossier);
            r.insert(etat(racine, nom));
        } else {
            r.insert(nom, lit(f.absoluteFilePath()));
        }
    }
    return r;
}

// Puts a folder back as `e` describes it.
inline bool restaure(const QString& racine, const etat_disque& e)
{
    if (!QDir(racine).removeRecursively() || !QDir().mkpath(racine))
        return false;
    for (auto it = e.constBegin(); it != e.constEnd(); ++it) {
        const QString chemin = racine + u'/' + it.key();
        if (it.value() == marque_dossier) {
            if (!QDir().mkpath(chemin))
                return false;
            continue;
        }
        QDir().mkpath(QFileInfo(chemin).absolutePath());
        QFile f(chemin);
        if (!f.open(QIODevice::WriteOnly) || f.write(it.value()) != it.value().size())
            return false;
    }
    return true;
}

// The names of the work folders the dossier records for its placings: the
// only ones its settling touches.
inline QStringList travaux_notes(const QSqlDatabase& db)
{
    QStringList r;
    QSqlQuery q(db);
    if (q.exec(QStringLiteral("select Travail from exports_en_cours")))
        while (q.next())
            r << q.value(0).toString();
    return r;
}

// A hidden entry, or one inside a hidden folder.
inline bool cache(const QString& nom)
{
    for (const QString& partie : nom.split(u'/', Qt::SkipEmptyParts))
        if (partie.startsWith(u'.'))
            return true;
    return false;
}

struct resultat_export {
    bool tue = false;
    int code = -1;
    QString sortie;
};

// The environment of the export program: the placing's test switches
// given (stop at step `arret`, pause at step `pause`, no hard links), every
// other one of them removed.
inline QProcessEnvironment environnement_pose(int arret, bool sans_liens, int pause = 0)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    const std::pair<const char*, int> switches[] = {{"TALVANE_TEST_ARRET_POSE", arret},
                                                    {"TALVANE_TEST_PAUSE_POSE", pause},
                                                    {"TALVANE_TEST_SANS_LIEN_POSE", sans_liens ? 1 : 0}};
    for (const auto& [nom, valeur] : switches) {
        if (valeur > 0)
            env.insert(QString::fromLatin1(nom), QString::number(valeur));
        else
            env.remove(QString::fromLatin1(nom));
    }
    return env;
}

// Runs the export program `programme` on `dossier` (a dossier file, or
// "mysql:" and a database of the test server), killed at step `arret` of
// its placing when it is above 0; with `sans_liens` its disk has no hard
// links.
inline resultat_export lance_programme(const QString& programme, const QString& dossier, int index,
                                       const QString& fichier, centimes montant, int arret, bool sans_liens = false)
{
    QProcess p;
    p.setProcessEnvironment(environnement_pose(arret, sans_liens));
    p.start(programme, {dossier, QString::number(index), fichier, QString::number(montant)});
    resultat_export r;
    if (!p.waitForFinished(120000)) {
        p.kill();
        p.waitForFinished();
        r.sortie = QStringLiteral("<délai dépassé>");
        return r;
    }
    r.tue = p.exitStatus() == QProcess::CrashExit;
    r.code = p.exitCode();
    r.sortie = QString::fromUtf8(p.readAllStandardOutput());
    return r;
}

// What a folder holds after the new export, `nouveau` (made once by an
// export that ran to its end from `ancien` in `racine_ref`): the same
// names, the export file `relatif` of the new export byte for byte, each
// page file of the new export a new PDF of the new page count, every other
// file as it was. Empty when it does, else what differs.
inline QString ecart_nouveau(const QString& racine, const etat_disque& e, const QString& racine_ref,
                             const etat_disque& ancien, const etat_disque& nouveau, const QString& relatif)
{
    if (e.keys() != nouveau.keys())
        return QStringLiteral("names: ") + e.keys().join(u' ') + QStringLiteral(" / ") + nouveau.keys().join(u' ');
    for (auto it = nouveau.constBegin(); it != nouveau.constEnd(); ++it) {
        const QString& n = it.key();
        const QByteArray& ref = it.value();
        if (ref == marque_dossier)
            continue;
        if (n == relatif || (ancien.contains(n) && ancien.value(n) == ref)) {
            if (e.value(n) != ref)
                return n + QStringLiteral(" differs");
            continue;
        }
        if (ancien.contains(n) && e.value(n) == ancien.value(n))
            return n + QStringLiteral(" is still the earlier file");
        const int pages = nombre_pages_pdf(racine + u'/' + n, false);
        if (pages < 1 || pages != nombre_pages_pdf(racine_ref + u'/' + n, false))
            return n + QStringLiteral(" is no whole new page file");
    }
    return QString();
}

}  // namespace export_test

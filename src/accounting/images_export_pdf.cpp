#include "images_export_pdf.h"

#include "exports_en_cours.h"

#include "Updf.h"
#include "ecriture_sure.h"
#include "fichiers_programme.h"
#include "memtable.h"
#include "pose_journal.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QSqlError>
#include <QSqlQuery>
#include <QVariant>


namespace {

QString nom_page(int batch, int page)
{
    return QStringLiteral("N° import ") + QString::number(batch) + QStringLiteral(" page ") + QString::number(page);
}

// A file to make: the pages whose images it holds, in order.
struct fichier_a_faire {
    QString chemin;
    int batch = 0;
    QVector<int> pages;
    int principale = 0;
};

}  // namespace

source_images source_images_dossier(const QSqlDatabase& db)
{
    return [db](int batch, int numero) {
        image_page r;
        QSqlQuery q(db);
        q.setForwardOnly(true);
        q.prepare(QStringLiteral("select Document, Page_document from Batch_numerisation_page "
                                 "where ID_BATCH = :b and Page_BATCH = :p"));
        q.bindValue(QStringLiteral(":b"), batch);
        q.bindValue(QStringLiteral(":p"), numero);
        if (q.exec() && q.next()) {
            r.trouvee = true;
            r.Document = q.value(0).toByteArray();
            r.Page_document = q.value(1).toInt();
        }
        return r;
    };
}

QVector<ligne_plan> lit_plan_export(const QSqlDatabase& db)
{
    QVector<ligne_plan> plan;
    QSqlQuery q(db);
    q.setForwardOnly(true);
    if (!q.exec(QStringLiteral("select Compte, Libelle from Plan_comptable2014 order by Compte")))
        throw erreur_donnees(q.lastError().text());
    while (q.next())
        plan.append({q.value(0).toString(), q.value(1).toString()});
    // A read that stops part way is no whole chart.
    if (q.lastError().isValid())
        throw erreur_donnees(q.lastError().text());
    return plan;
}

QVector<int> pages_du_document(int page, int Page_document)
{
    QVector<int> r;
    const int premiere = Page_document > 0 ? page - Page_document : page;
    const int derniere = Page_document > 0 ? page : page - Page_document;
    for (int q = qMax(1, premiere); q <= derniere; ++q)
        r.append(q);
    if (r.isEmpty())
        r.append(page);
    return r;
}

QString fichier_page_liee(const travail_image& t, int page)
{
    const QString dossier = QFileInfo(t.chemin).absolutePath();
    switch (t.nommage) {
    case nommage_pages::quatre_chiffres:
        return dossier + u'/' + zeros_largeur(t.ID_BATCH, 4) + zeros_largeur(page, 4) + QStringLiteral(".PDF");
    case nommage_pages::prefixe_6_5:
        return fichier_page_pdf(dossier + u'/', t.prefixe, t.ID_BATCH, page);
    }
    return QString();
}

images_export_pdf::images_export_pdf(source_images source) : m_source(std::move(source)) {}

images_export_pdf::~images_export_pdf() = default;

images_export_pdf::etat_page images_export_pdf::page(int batch, int numero)
{
    const auto cle = std::make_pair(batch, numero);
    auto it = m_pages.constFind(cle);
    if (it == m_pages.constEnd()) {
        const image_page p = m_source ? m_source(batch, numero) : image_page();
        it = m_pages.insert(cle, {p.trouvee, !p.Document.isEmpty(), p.Page_document});
    }
    return *it;
}

QString images_export_pdf::prepare(const QVector<travail_image>& travaux)
{
    // A new export: the files of an earlier one stay where they are.
    m_prets.clear();
    m_pages.clear();
    if (travaux.isEmpty())
        return QString();

    // Every page an entry row names must have its image: its record names
    // the file.
    QStringList absentes;
    for (const travail_image& t : travaux) {
        const etat_page p = page(t.ID_BATCH, t.Page_BATCH);
        if (!p.trouvee || !p.image)
            absentes.append(nom_page(t.ID_BATCH, t.Page_BATCH));
    }
    if (!absentes.isEmpty()) {
        const int montrees = qMin(int(absentes.size()), 10);
        QString m = QStringLiteral("Export impossible : image du document absente du dossier pour ")
                    + QString::number(absentes.size()) + QStringLiteral(" page(s)");
        for (int i = 0; i < montrees; ++i)
            m += u'\r' + absentes.at(i);
        if (absentes.size() > montrees)
            m += QStringLiteral("\r...");
        return m;
    }

    // The files to make: the file each record names holds the document; the
    // further pages get one-page files unless a record names that file too.
    QMap<QString, fichier_a_faire> fichiers;
    QVector<fichier_a_faire> pages_seules;
    for (const travail_image& t : travaux) {
        const etat_page p = page(t.ID_BATCH, t.Page_BATCH);
        fichier_a_faire f;
        f.chemin = QFileInfo(t.chemin).absoluteFilePath();
        f.batch = t.ID_BATCH;
        f.principale = t.Page_BATCH;
        for (int q : pages_du_document(t.Page_BATCH, p.Page_document)) {
            if (q != t.Page_BATCH) {
                const etat_page liee = page(t.ID_BATCH, q);
                if (!liee.trouvee || !liee.image)
                    continue;  // a linked page without image is left out
                if (t.nommage == nommage_pages::quatre_chiffres && q > 9999)
                    continue;  // no 4-digit name for it; it is in the document all the same
                pages_seules.append({QFileInfo(fichier_page_liee(t, q)).absoluteFilePath(), t.ID_BATCH, {q}, q});
            }
            f.pages.append(q);
        }
        fichiers.insert(f.chemin, f);
    }
    for (const fichier_a_faire& f : std::as_const(pages_seules))
        if (!fichiers.contains(f.chemin))
            fichiers.insert(f.chemin, f);

    // Everything is made in the work folder of the placing, inside the
    // export folder, so that putting a file in place is a rename on the
    // same disk.
    if (!m_chantier || !m_chantier->ouvert())
        return QStringLiteral("Export des images des documents impossible : dossier de travail absent");

    for (const fichier_a_faire& f : std::as_const(fichiers)) {
        // One folder per file: the merge takes the page files it finds.
        int numero = 0;
        const QString dossier_fichier = m_chantier->sous_dossier(numero);
        if (dossier_fichier.isEmpty()) {
            abandonne();
            return QStringLiteral("Ecriture impossible dans le dossier ") + QFileInfo(f.chemin).absolutePath()
                   + QStringLiteral(" : ") + raison_systeme(numero);
        }
        const QString sous = dossier_fichier + u'/';
        for (int q : f.pages) {
            const QString jpg = fichier_page_pdf(sous, QString(), f.batch, q).chopped(4) + QStringLiteral(".jpg");
            const QByteArray image = m_source ? m_source(f.batch, q).Document : QByteArray();
            // One message for the export: the reason of the conversion,
            // shown once by the caller with the page it concerns.
            QString erreur;
            const QString pdf = image.isEmpty() ? jpg : image_en_pdf_sans_message(image, jpg, erreur);
            if (pdf == jpg || !QFileInfo(pdf).isFile()) {
                abandonne();
                QString m = QStringLiteral("Conversion en PDF impossible : image du ") + nom_page(f.batch, q);
                if (!erreur.isEmpty())
                    m += u'\r' + erreur;
                return m;
            }
        }
        const QString fait = fichier_page_pdf(sous, QString(), f.batch, f.principale);
        QString raison;
        if (f.pages.size() > 1) {
            const int span = f.pages.first() < f.principale ? f.principale - f.pages.first()
                                                            : f.principale - f.pages.last();
            fusion_pages_pdf(span, f.batch, f.principale, sous, QString(), &raison);
        }
        if (nombre_pages_pdf(fait, false) != f.pages.size()) {
            abandonne();
            QString m = QStringLiteral("Fusion des pages impossible : document du ") + nom_page(f.batch, f.principale);
            if (!raison.isEmpty())
                m += u'\r' + raison;
            return m;
        }
        m_prets.append({fait, f.chemin});
    }
    return QString();
}

QVector<std::pair<QString, QString>> images_export_pdf::prets() const
{
    return m_prets;
}

void images_export_pdf::abandonne()
{
    // The files made stay in the work folder, which goes with its placing.
    m_prets.clear();
}

issue_export lance_export_dossier(int index, const table_ecritures& table, contexte_export ctx,
                                  const QSqlDatabase& db)
{
    if (index == export_index_sage_pnm || index == export_index_sage_pnm_401_411) {
        // The chart file beside the entries lists every account: without the
        // chart there is nothing whole to write.
        try {
            ctx.plan = lit_plan_export(db);
        } catch (const erreur_donnees& e) {
            issue_export r;
            r.alerte = true;
            r.message = QStringLiteral("Lecture du plan comptable impossible") + u'\r' + e.message() + u'\r'
                        + QStringLiteral("Pas de nouvelle exportation!");
            return r;
        }
    }
    // No export file, chart or page file over a file of the program itself.
    if (!ctx.refuse_cible)
        ctx.refuse_cible = [](const QString& chemin) { return refus_fichier_programme(chemin); };
    images_export_pdf images(source_images_dossier(db));
    // The placing is recorded in the dossier, for the opening of any
    // workstation to settle it after a crash.
    registre_poses_dossier registre(db);
    return lance_export(index, table, ctx, &images, &registre);
}

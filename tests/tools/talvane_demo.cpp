// The demonstration's helper (scripts/demo.sh), built with the tests:
//   talvane_demo dossier PROGRAMME NOM SCANS   creates the SQLite dossier NOM in
//       the program folder PROGRAMME through the data module, as the catalogue
//       window does, with a company SIRET and SCANS as its watched folder;
//   talvane_demo factures SCANS                writes three French invoices
//       (one page each) into SCANS;
//   talvane_demo contenu FICHIER.db            prints what the dossier holds:
//       batches, pages, characters per page and the page fields;
//   talvane_demo ecritures PROGRAMME NOM SORTIE  goes on with the accounting
//       road on the dossier NOM as a bookkeeper would: the journals and VAT
//       accounts of the company, an account on each supplier card, then the
//       program's own account assignment, entry generation and writers, which
//       write the CIEL and FEC-like files into SORTIE; prints their first
//       lines.
#include "Udatamodule1.h"
#include "Utools.h"
#include "affectation_comptable.h"
#include "cp1252.h"
#include "dataset.h"
#include "format_export.h"
#include "generation_ecritures.h"
#include "images_export_pdf.h"
#include "lectures_generation.h"
#include "plan_pages.h"
#include "societe_compta.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

#include <cstdio>

namespace {

// Made on first use and then shared by every caller. Standard output and standard error are
// buffered separately, so text sent to both may not reach a console in the order it was written;
// main flushes them at the end.
QTextStream& sortie()
{
    static QTextStream s(stdout);
    return s;
}

QTextStream& erreur()
{
    static QTextStream s(stderr);
    return s;
}

// ---- the dossier ---------------------------------------------------------------

int cree_dossier(const QString& programme, const QString& nom, const QString& scans)
{
    // Makes missing parent folders too, and does nothing harmful when the folder is already there.
    QDir().mkpath(scans);
    // Nobody answers: the chart question takes its default (the supplied chart).
    mode_tache_de_fond = true;
    // Both log names are set before the data module is built, so that its messages go to this
    // run's own files. They carry no extension: the error message below adds .log itself.
    nom_log_histo = QDir(programme).filePath(QStringLiteral("creation_dossier"));
    nom_log_erreurs = nom_log_histo + QStringLiteral("_erreurs");
    int rc = 0;
    {
        // The inner block ends the data module's life before the background mode is switched back,
        // so its destructor still runs with nobody to ask.
        TDataModule1 dm(programme);
        DataModule1 = &dm;
        // The same call opens an existing dossier in ecritures. When it fails, the disconnect
        // below is skipped and the command ends with code 1.
        if (!dm.dossier_base_connect(nom, dm.chemin_dossiers, 0, QString(), QString())) {
            erreur() << "Création du dossier " << nom << " impossible (voir " << nom_log_erreurs << ".log)\n";
            rc = 1;
        } else {
            Table* societe = dm.UniTable_societe;
            if (!societe->active())
                societe->open();
            societe->edit();
            societe->fieldByName(QStringLiteral("RAISON_SOC")).set(QStringLiteral("DEMO CONSEIL SAS"));
            societe->fieldByName(QStringLiteral("SIRET")).set(QStringLiteral("38472915800012"));
            // Stored as an absolute path, so the watched folder stays the same whatever directory
            // a later program starts from.
            societe->fieldByName(QStringLiteral("RENS_07")).set(QDir(scans).absolutePath());
            // A refused post is reported with the table's own reason, and the edit is cancelled
            // before the base is disconnected. Either way control reaches the disconnect.
            if (!societe->post()) {
                erreur() << "Fiche société non enregistrée : " << societe->lastError() << "\n";
                societe->cancel();
                rc = 1;
            } else {
                sortie() << "Dossier " << nom << " : " << dm.chemin_dossiers << nom << ".db\n"
                         << "  société DEMO CONSEIL SAS, SIRET 38472915800012, dossier surveillé " << scans << "\n";
            }
            dm.dossier_base_disconnect();
        }
        // The global pointer is cleared while dm still exists, since dm is destroyed at the
        // closing brace and the pointer would otherwise outlive it.
        DataModule1 = nullptr;
    }
    mode_tache_de_fond = false;
    return rc;
}

// ---- the invoices --------------------------------------------------------------

struct ligne_facture
{
    QString designation;
    int quantite;
    double prix;  // unit price before VAT
};

// Everything but the lines is text printed exactly as given, with no date or number parsing. The
// siret has a second use: ecritures compares it with the supplier reference stored for a page to
// find the supplier's name.
struct facture
{
    QString fichier;
    QString fournisseur;
    QString adresse;
    QString ville;
    QString siret;
    QString numero;
    QString date;
    QList<ligne_facture> lignes;
};

// Writes an amount the French way, with two decimals, a comma and a space between thousands.
// QString::number ignores the default locale set in main, so the comma has to be put in by hand.
QString montant(double v)
{
    QString t = QString::number(v, 'f', 2);
    t.replace(QLatin1Char('.'), QLatin1Char(','));
    const qsizetype virgule = t.indexOf(QLatin1Char(','));
    // Works leftwards from the comma, so an inserted space never shifts a position still to come.
    // For 1234567,89 the comma is at 7 and spaces go in at 4, then 1, giving 1 234 567,89. With
    // 849,00 the first position is 0 and the loop stops, so no space leads the number.
    for (qsizetype i = virgule - 3; i > 0; i -= 3)
        t.insert(i, QLatin1Char(' '));
    return t;
}

// One A4 page at 300 dots per inch, in millimetres.
bool ecrit_facture(const QString& dossier, const facture& f)
{
    const QString chemin = QDir(dossier).filePath(f.fichier);
    // Page size, margins and resolution are set before the painter starts on the writer. With zero
    // margins the painter's origin is the corner of the sheet, so the millimetre positions below
    // are measured from the paper's edge.
    QPdfWriter w(chemin);
    w.setPageSize(QPageSize(QPageSize::A4));
    w.setPageMargins(QMarginsF(0, 0, 0, 0));
    w.setResolution(300);
    w.setCreator(QStringLiteral("talvane_demo"));
    QPainter p(&w);
    // Device dots per millimetre, about 11.81 at this resolution. It must follow the value given
    // to setResolution, or the whole layout changes scale.
    const double mm = 300.0 / 25.4;
    // Draws one line of text at a position in millimetres. For left alignment x is the left edge;
    // for right alignment it is the right edge, which lets the amounts of a column end on the same
    // line. The text is centred vertically in a box running from 0.5 to 0.7 mm per point around y,
    // so an 11 point text sits about 1.1 mm below y.
    auto texte = [&](double x, double y, const QString& t, int points, bool gras = false,
                     Qt::Alignment a = Qt::AlignLeft) {
        QFont police(QStringLiteral("DejaVu Sans"));
        police.setPointSizeF(points);
        police.setBold(gras);
        p.setFont(police);
        const QRectF r(x * mm, y * mm - points * 0.5 * mm, 90 * mm, points * 1.2 * mm);
        // The box is moved 90 mm to the left so that it ends at x. A right-aligned text at 195
        // therefore occupies 105 to 195 mm.
        if (a & Qt::AlignRight)
            p.drawText(QRectF(r.left() - 90 * mm, r.top(), 90 * mm, r.height()), Qt::AlignRight | Qt::AlignVCenter, t);
        else
            p.drawText(r, Qt::AlignLeft | Qt::AlignVCenter, t);
    };
    // A PDF page has no background of its own, so the white is painted first, under everything
    // else.
    p.fillRect(QRectF(0, 0, 210 * mm, 297 * mm), Qt::white);
    p.setPen(Qt::black);

    texte(15, 20, f.fournisseur, 16, true);
    texte(15, 28, f.adresse, 11);
    texte(15, 34, f.ville, 11);
    texte(15, 40, QStringLiteral("SIRET : ") + f.siret, 11);

    texte(120, 58, QStringLiteral("DEMO CONSEIL SAS"), 11, true);
    texte(120, 64, QStringLiteral("4 place du Marché"), 11);
    texte(120, 70, QStringLiteral("21000 Dijon"), 11);

    texte(15, 88, QStringLiteral("FACTURE N° ") + f.numero, 16, true);
    texte(15, 97, QStringLiteral("Date : ") + f.date, 12);

    // The body: a ruled table of the lines.
    const double haut = 110;
    p.setPen(QPen(Qt::black, 0.3 * mm));
    p.drawLine(QPointF(15 * mm, haut * mm), QPointF(195 * mm, haut * mm));
    texte(15, haut + 5, QStringLiteral("Désignation"), 11, true);
    texte(135, haut + 5, QStringLiteral("Qté"), 11, true, Qt::AlignRight);
    texte(165, haut + 5, QStringLiteral("P.U. HT"), 11, true, Qt::AlignRight);
    texte(195, haut + 5, QStringLiteral("Montant HT"), 11, true, Qt::AlignRight);
    p.drawLine(QPointF(15 * mm, (haut + 10) * mm), QPointF(195 * mm, (haut + 10) * mm));
    double ht = 0;
    double y = haut + 17;
    // Each line takes 8 mm, starting at 127. No second page is ever started: with n lines the
    // Total TTC lands at 151 + 8n mm, so 175 for three lines, and a list of 15 would run into the
    // payment notice at 270.
    for (const ligne_facture& l : f.lignes) {
        const double total = l.quantite * l.prix;
        ht += total;
        texte(15, y, l.designation, 11);
        texte(135, y, QString::number(l.quantite), 11, false, Qt::AlignRight);
        texte(165, y, montant(l.prix), 11, false, Qt::AlignRight);
        texte(195, y, montant(total), 11, false, Qt::AlignRight);
        y += 8;
    }
    p.drawLine(QPointF(15 * mm, (y - 2) * mm), QPointF(195 * mm, (y - 2) * mm));

    // ht * 20 is the tax in cents, rounded to a whole number and then brought back to euros. The
    // stationery invoice adds 98.00, 39.00 and 114.00 to make 251.00, which gives 5020 cents, so
    // 50.20 of tax and 301.20 in all. The tax is worked out once on the total, not line by line.
    const double tva = qRound(ht * 20.0) / 100.0;  // 20 %, to the cent
    const double ttc = ht + tva;
    y += 8;
    texte(120, y, QStringLiteral("Total HT"), 12);
    texte(195, y, montant(ht) + QStringLiteral(" €"), 12, false, Qt::AlignRight);
    texte(120, y + 8, QStringLiteral("TVA 20 %"), 12);
    texte(195, y + 8, montant(tva) + QStringLiteral(" €"), 12, false, Qt::AlignRight);
    texte(120, y + 16, QStringLiteral("Total TTC"), 12, true);
    texte(195, y + 16, montant(ttc) + QStringLiteral(" €"), 12, true, Qt::AlignRight);

    texte(15, 270, QStringLiteral("Paiement à 30 jours. Pas d'escompte pour paiement anticipé."), 9);
    // Ending the painter completes the PDF. This has to come before the file date is changed,
    // because a later write would renew that date.
    const bool ok = p.end();
    if (ok) {
        // Older than the 2 seconds a scanner may still be writing.
        QFile fichier(chemin);
        // setFileTime needs an open file. ReadWrite keeps the finished content, whereas opening
        // for writing only would empty it.
        if (fichier.open(QIODevice::ReadWrite)) {
            fichier.setFileTime(QDateTime::currentDateTime().addSecs(-60), QFileDevice::FileModificationTime);
            fichier.close();
        }
        sortie() << "  " << f.fichier << " : facture " << f.numero << " du " << f.date << ", " << f.fournisseur
                 << " (SIRET " << f.siret << "), HT " << montant(ht) << ", TVA " << montant(tva) << ", TTC "
                 << montant(ttc) << "\n";
    }
    return ok;
}

QList<facture> factures_demo()
{
    return {
        {QStringLiteral("facture_papeterie.pdf"), QStringLiteral("PAPETERIE DU CENTRE SARL"),
         QStringLiteral("12 rue des Lilas"), QStringLiteral("69003 Lyon"), QStringLiteral("41234567000019"),
         QStringLiteral("FA2026-0142"), QStringLiteral("12/03/2026"),
         {{QStringLiteral("Ramettes papier A4 80 g"), 20, 4.90},
          {QStringLiteral("Classeurs à levier"), 12, 3.25},
          {QStringLiteral("Cartouches d'encre noire"), 4, 28.50}}},
        {QStringLiteral("facture_informatique.pdf"), QStringLiteral("ALPES INFORMATIQUE SAS"),
         QStringLiteral("5 avenue de la Gare"), QStringLiteral("38000 Grenoble"), QStringLiteral("51298765200017"),
         QStringLiteral("2026-0387"), QStringLiteral("05/04/2026"),
         {{QStringLiteral("Ordinateur portable 14 pouces"), 1, 849.00},
          {QStringLiteral("Station d'accueil USB-C"), 1, 129.00},
          {QStringLiteral("Installation et paramétrage"), 2, 65.00}}},
        {QStringLiteral("facture_nettoyage.pdf"), QStringLiteral("NET PRO SERVICES"),
         QStringLiteral("28 boulevard Voltaire"), QStringLiteral("75011 Paris"), QStringLiteral("79345612000013"),
         QStringLiteral("NP-5521"), QStringLiteral("30/04/2026"),
         {{QStringLiteral("Entretien des bureaux avril"), 1, 420.00},
          {QStringLiteral("Nettoyage des vitres"), 1, 95.00}}},
    };
}

// Stops at the first invoice that can't be written and returns 1; the ones already written stay in
// the folder.
int ecrit_factures(const QString& scans)
{
    QDir().mkpath(scans);
    const QList<facture> factures = factures_demo();
    sortie() << "Factures déposées dans " << scans << " :\n";
    for (const facture& f : factures) {
        if (!ecrit_facture(scans, f)) {
            erreur() << "Facture " << f.fichier << " non écrite\n";
            return 1;
        }
    }
    return 0;
}

// ---- what was stored -----------------------------------------------------------

QString valeur(const QVariant& v)
{
    // Null, empty and blank values all show as (vide), while a stored zero shows as 0. The listing
    // can thus tell a field that was not filled from one that holds zero.
    if (v.isNull())
        return QStringLiteral("(vide)");
    const QString t = v.toString().trimmed();
    return t.isEmpty() ? QStringLiteral("(vide)") : t;
}

int montre_contenu(const QString& fichier)
{
    // Tested before any connection is made, so a wrong path gets a plain message instead of a
    // database error.
    if (!QFileInfo(fichier).isFile()) {
        erreur() << "Dossier introuvable : " << fichier << "\n";
        return 1;
    }
    int rc = 0;
    {
        // The connection has its own name, so it doesn't replace the default one. The handle and
        // its queries live inside this block because Qt requires them to be gone before
        // removeDatabase is called.
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("demo"));
        db.setDatabaseName(fichier);
        // Connection options count only when set before open. Read-only means that looking at a
        // dossier can't alter it or create an empty one.
        db.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY"));
        if (!db.open()) {
            erreur() << "Ouverture de " << fichier << " impossible : " << db.lastError().text() << "\n";
            rc = 1;
        } else {
            QSqlQuery b(db);
            b.exec(QStringLiteral("select ID, Nom_fichier, Nbre_pages_doc, Date_import from Batch_numerisation order by ID"));
            int n = 0;
            sortie() << "Batchs :\n";
            while (b.next()) {
                ++n;
                sortie() << "  batch " << b.value(0).toInt() << " : " << QFileInfo(b.value(1).toString()).fileName()
                         << ", " << valeur(b.value(2)) << " page(s), importé le " << valeur(b.value(3)) << "\n";
            }
            if (n == 0)
                sortie() << "  aucun\n";

            QSqlQuery p(db);
            // The subquery counts the character rows of each page, so a page without any still
            // appears, with 0. The columns are read by position below, the count being number 9: a
            // change in the select list must be carried over there.
            p.exec(QStringLiteral(
                "select p.ID_BATCH, p.Page_BATCH, p.REF_fournisseur, p.Nom_fournisseur, p.REF_document, "
                "p.Date_document, p.Total_HT, p.Total_TVA, p.Total_TTC, "
                "(select count(*) from Batch_numerisation_element e "
                " where e.ID_BATCH = p.ID_BATCH and e.ID_PAGE = p.Page_BATCH) "
                "from Batch_numerisation_page p order by p.ID_BATCH, p.Page_BATCH"));
            sortie() << "Pages :\n";
            int pages = 0;
            while (p.next()) {
                ++pages;
                const int id = p.value(0).toInt();
                const int page = p.value(1).toInt();
                sortie() << "  batch " << id << " page " << page << " : " << p.value(9).toInt() << " caractères\n"
                         << "    REF_fournisseur " << valeur(p.value(2)) << " (" << valeur(p.value(3)) << ")\n"
                         << "    REF_document    " << valeur(p.value(4)) << "\n"
                         << "    Date_document   " << valeur(p.value(5)) << "\n"
                         << "    Total_HT        " << valeur(p.value(6)) << "\n"
                         << "    Total_TVA       " << valeur(p.value(7)) << "\n"
                         << "    Total_TTC       " << valeur(p.value(8)) << "\n";
                // The first recognised lines, in reading order.
                QSqlQuery e(db);
                // One row holds one character, so the order by ID_nbre is what makes the text
                // readable.
                e.prepare(QStringLiteral("select Item from Batch_numerisation_element "
                                         "where ID_BATCH = ? and ID_PAGE = ? order by ID_nbre"));
                e.addBindValue(id);
                e.addBindValue(page);
                e.exec();
                QString texte;
                // Stops after the fourth line break, so a long page is not read through for a
                // short preview. Blank lines count towards the four but are not printed.
                while (e.next() && texte.count(QLatin1Char('\n')) < 4) {
                    // Item is a character code, and 13 marks the end of a line. The codes 65, 13,
                    // 66 give A and B on two lines.
                    const int c = e.value(0).toInt();
                    texte += c == 13 ? QChar(u'\n') : QChar(c);
                }
                for (const QString& l : texte.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
                    sortie() << "    | " << l << "\n";
            }
            if (pages == 0)
                sortie() << "  aucune\n";
        }
        db.close();
    }
    // Runs after the block above, when no handle or query uses the connection any more, and also
    // when the opening failed.
    QSqlDatabase::removeDatabase(QStringLiteral("demo"));
    return rc;
}

// ---- the accounting road ---------------------------------------------------------

// Runs one bound statement; the database's reason when it fails.
QString execute(const QSqlDatabase& db, const QString& sql, const QVariantList& valeurs)
{
    // The values are bound in the order of the question marks, so the list must match the
    // statement in order and number. Success gives an empty string, which is what callers test.
    QSqlQuery q(db);
    q.prepare(sql);
    for (const QVariant& v : valeurs)
        q.addBindValue(v);
    return q.exec() ? QString() : q.lastError().text();
}

int ecritures(const QString& programme, const QString& nom, const QString& dossier_sortie)
{
    // The globals are set in the same order as in cree_dossier: background mode, log names, data
    // module, then the pointer to it.
    mode_tache_de_fond = true;
    nom_log_histo = QDir(programme).filePath(QStringLiteral("ecritures_demo"));
    nom_log_erreurs = nom_log_histo + QStringLiteral("_erreurs");
    int rc = 0;
    TDataModule1 dm(programme);
    DataModule1 = &dm;
    // Reports a failure and records it in rc without leaving the function. The later stages test
    // rc, so they are skipped while the disconnect and the reset of the globals still take place.
    auto echec = [&](const QString& texte) {
        erreur() << texte << "\n";
        rc = 1;
    };
    if (!dm.dossier_base_connect(nom, dm.chemin_dossiers, 0, QString(), QString())) {
        echec(QStringLiteral("Ouverture du dossier ") + nom + QStringLiteral(" impossible"));
    } else {
        const QString connexion = TDataModule1::UNconnection_dossier;
        const QSqlDatabase db = QSqlDatabase::database(connexion);
        QDir().mkpath(dossier_sortie);
        // The folder goes into the company's RENS_02 and later into the export file names, so both
        // use the same absolute path.
        const QString sortie_abs = QDir(dossier_sortie).absolutePath();

        // The company's accounting settings, as typed in its form.
        QString e = execute(db,
                            QStringLiteral("update identification_societe set CODE_JO=?, CODE_JOVTE=?, CPTE_TVA_ACH=?, "
                                           "CPTE_TVA_VTE1=?, CPTE_TVA_VTE2=?, CPTE_TVA_IMO=?, TX_TVA_01=?, TX_TVA_02=?, "
                                           "RENS_16=?, RENS_02=?, PER_DEBUT=?, PER_FIN=?, DEBUT_EXER=?, FIN_EXER=?"),
                            {QStringLiteral("HA"), QStringLiteral("VT"), QStringLiteral("44566000"),
                             QStringLiteral("44571200"), QStringLiteral("44571055"), QStringLiteral("44562000"), 20.0,
                             5.5, QStringLiteral("DM"), sortie_abs, QStringLiteral("2026-01-01"),
                             QStringLiteral("2026-12-31"), QStringLiteral("2026-01-01"), QStringLiteral("2026-12-31")});
        if (!e.isEmpty())
            echec(QStringLiteral("Fiche société non enregistrée : ") + e);
        // The update above went straight to the database, past the data module. This comes after
        // it and before UniTable_societe is read for the generation.
        dm.reinit_societe();

        // Every supplier the pages name gets a card with its charge account
        // and its own supplier account in the chart.
        QVector<cle_page> lignes;
        QSqlQuery p(db);
        p.exec(QStringLiteral("select ID_BATCH, Page_BATCH, REF_fournisseur, Nom_fournisseur "
                              "from Batch_numerisation_page order by ID_BATCH, Page_BATCH"));
        int n = 0;
        // A failure recorded earlier, even in the company settings, keeps the loop from starting;
        // one on a card ends it at the next turn.
        while (rc == 0 && p.next()) {
            // The page is noted before its supplier is looked at, so a page without a supplier
            // reference still goes through assignment and generation, only without a card made
            // here.
            lignes.append({p.value(0).toInt(), p.value(1).toInt()});
            const QString id = p.value(2).toString().trimmed();
            if (id.isEmpty())
                continue;
            // The number is padded to three digits, giving F001DEMO, then F002DEMO. It moves on
            // with each page that names a supplier.
            const QString compte = QStringLiteral("F%1").arg(++n, 3, 10, QLatin1Char('0')) + QStringLiteral("DEMO");
            QSqlQuery c(db);
            c.prepare(QStringLiteral("select Raison_sociale, NUM_ACC1 from parametres_fournisseurs where Identification = ?"));
            c.addBindValue(id);
            if (!c.exec()) {
                echec(QStringLiteral("Fiches tiers illisibles : ") + c.lastError().text());
                break;
            }
            // The name the bookkeeper reads on the invoice.
            QString raison = p.value(3).toString().trimmed();
            for (const facture& f : factures_demo())
                if (f.siret == id)
                    raison = f.fournisseur;
            if (raison.isEmpty())
                raison = QStringLiteral("FOURNISSEUR ") + id;
            // A missing card is created. One without a charge account is completed, keeping its
            // own name if it has one. A card that already has a charge account is left alone, so
            // an earlier choice survives a second run.
            if (!c.next())
                e = execute(db, QStringLiteral("insert into parametres_fournisseurs (Identification, Raison_sociale, "
                                               "NUM_ACC1, NUM_TIERS) values (?, ?, ?, ?)"),
                            {id, raison, QStringLiteral("6064000000"), compte});
            else if (c.value(1).toString().trimmed().isEmpty())
                e = execute(db, QStringLiteral("update parametres_fournisseurs set Raison_sociale=?, NUM_ACC1=?, "
                                               "NUM_TIERS=? where Identification = ?"),
                            {c.value(0).toString().trimmed().isEmpty() ? raison : c.value(0).toString(),
                             QStringLiteral("6064000000"), compte, id});
            // An account already in the chart keeps its label, thanks to insert or ignore. The
            // label is cut to 50 characters.
            if (e.isEmpty())
                e = execute(db, QStringLiteral("insert or ignore into Plan_comptable2014 (Compte, Libelle) values (?, ?)"),
                            {compte, raison.left(50)});
            if (!e.isEmpty())
                echec(QStringLiteral("Fiche tiers non enregistrée : ") + e);
        }
        // The cards written above share this one charge account, so it is added to the chart once,
        // after the loop.
        execute(db, QStringLiteral("insert or ignore into Plan_comptable2014 (Compte, Libelle) values (?, ?)"),
                {QStringLiteral("6064000000"), QStringLiteral("Fournitures administratives")});

        // The program's own road: assignment, generation, writers.
        table_ecritures table;
        if (rc == 0) {
            // Only the error is taken from the result. The pages are then read again through the
            // connection, so the reading has to come after the assignment.
            const resultat_affectation a = affectation_comptable(connexion, affectation_normale, lignes);
            if (!a.erreur.isEmpty())
                echec(a.erreur);
        }
        if (rc == 0) {
            try {
                lecteur_page_compta lecteur(connexion);
                QVector<page_compta> pages;
                // A page for which the reader returns nothing is left out, so the number of pages
                // printed below can be smaller than the number assigned.
                for (const cle_page& c : lignes)
                    if (const std::optional<page_compta> pc = lecteur.lit(c.ID_BATCH, c.Page_BATCH))
                        pages.append(*pc);
                Table* t = dm.UniTable_societe;
                const societe_compta societe =
                    lit_societe_compta([t](const QString& champ) { return t->fieldByName(champ).value(); });
                const plan_dossier plan(connexion);
                const fiches_memoire fiches = lit_fiches_immobilisations(connexion, pages);
                // The period is given as day/month/year, unlike the year-first dates stored in the
                // company record, but covers the same year 2026. The entries are collected in
                // table, which the listing and both exports then use.
                const resultat_generation r = generation_ecritures(
                    pages, societe, {QStringLiteral("01/01/2026"), QStringLiteral("31/12/2026")}, plan, fiches, table);
                sortie() << "Génération : " << pages.size() << " page(s), " << r.pieces << " pièce(s), "
                         << r.nouvelles_lignes << " écriture(s), " << r.nberror << " faute(s)\n";
                // A message may hold several lines separated by carriage returns, which would
                // overwrite each other on a console; they are joined with a slash instead.
                for (const QString& m : r.messages())
                    sortie() << "  " << QString(m).replace(u'\r', QStringLiteral(" / ")) << "\n";
                // An entry is shown on one side only: D with the debit when it is not zero,
                // otherwise C with the credit.
                for (const ligne_ecriture& l : table)
                    sortie() << "  pièce " << l.Piece << " " << l.JO << " " << l.REF_PIECE << " "
                             << l.COMPTE.leftJustified(12) << " " << l.LIBELLE.leftJustified(30) << " "
                             << (l.DEBIT ? QStringLiteral("D ") + texte_point(l.DEBIT)
                                         : QStringLiteral("C ") + texte_point(l.CREDIT))
                             << (l.Lib_cpte.isEmpty() ? QString() : QStringLiteral("  ") + l.Lib_cpte) << "\n";
                // No entries counts as a failure, and setting rc here also keeps the export loop
                // from writing files.
                if (table.isEmpty())
                    echec(QStringLiteral("Aucune écriture générée"));

                // The CIEL file comes first, and a failure there prevents the second export.
                for (int index : {int(export_index_ciel), int(export_index_simili_fec)}) {
                    if (rc != 0)
                        break;
                    contexte_export ctx;
                    ctx.societe = societe;
                    // The time is taken once per export, so the file name and the context given to
                    // the writer agree.
                    ctx.heure = heure_export();
                    ctx.fichier = nom_fichier_export(
                        index, sortie_abs + u'/',
                        nom_base_export(QStringLiteral("01/01/2026"), QStringLiteral("31/12/2026")), ctx.heure,
                        societe);
                    const issue_export x = lance_export_dossier(index, table, ctx, db);
                    // The writer's message is printed before success is tested, so its reason is
                    // visible when the export fails.
                    sortie() << "\n" << QString(x.message).replace(u'\r', u' ').trimmed() << "\n";
                    if (!x.reussi) {
                        echec(QStringLiteral("Export non écrit"));
                        break;
                    }
                    sortie() << "  fichier : " << QFileInfo(ctx.fichier).fileName() << "\n";
                    QFile f(ctx.fichier);
                    if (!f.open(QIODevice::ReadOnly)) {
                        echec(QStringLiteral("Fichier illisible : ") + ctx.fichier);
                        break;
                    }
                    // The bytes are decoded from code page 1252 before splitting, so accents
                    // display correctly. Skipping empty parts drops the piece after the last line
                    // end, which would otherwise add one to the count of records.
                    const QStringList enregistrements =
                        depuis_cp1252(f.readAll()).split(QStringLiteral("\r\n"), Qt::SkipEmptyParts);
                    // At most six records are shown, with tabs turned into bars so that the
                    // columns can be told apart.
                    for (int i = 0; i < enregistrements.size() && i < 6; ++i)
                        sortie() << "  | " << QString(enregistrements.at(i)).replace(u'\t', QStringLiteral(" | "))
                                 << "\n";
                    sortie() << "  (" << enregistrements.size() << " enregistrement(s))\n";
                }
            } catch (const std::exception& x) {
                echec(QStringLiteral("Lecture du dossier impossible : ") + QString::fromUtf8(x.what()));
            }
        }
        dm.dossier_base_disconnect();
    }
    DataModule1 = nullptr;
    mode_tache_de_fond = false;
    return rc;
}

int usage()
{
    erreur() << "usage : talvane_demo dossier PROGRAMME NOM SCANS | factures SCANS | contenu FICHIER.db"
                " | ecritures PROGRAMME NOM SORTIE\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    // No display is needed: the invoices are drawn off screen.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The platform is chosen while this object is built, so the variable must be set before it.
    // The application object is also needed for the fonts used to draw the invoices.
    QApplication app(argc, argv);
    QLocale::setDefault(QLocale(QLocale::French, QLocale::France));
    const QStringList a = app.arguments().mid(1);
    // The exit code is 0 for success, 1 when a command fails and 2 for a wrong call. Each command
    // wants its exact number of arguments, so a path with spaces must be quoted.
    int rc = 2;
    if (a.size() == 4 && a.at(0) == QLatin1String("dossier"))
        rc = cree_dossier(a.at(1), a.at(2), a.at(3));
    else if (a.size() == 2 && a.at(0) == QLatin1String("factures"))
        rc = ecrit_factures(a.at(1));
    else if (a.size() == 2 && a.at(0) == QLatin1String("contenu"))
        rc = montre_contenu(a.at(1));
    else if (a.size() == 4 && a.at(0) == QLatin1String("ecritures"))
        rc = ecritures(a.at(1), a.at(2), a.at(3));
    else
        rc = usage();
    sortie().flush();
    erreur().flush();
    return rc;
}

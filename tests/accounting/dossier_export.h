// A dossier for the export layouts, shared by the export benchmark and the
// test of all the layouts: purchases, sales, credit notes, two VAT rates,
// exempt amounts, fixed assets, several suppliers and customers (names with
// accents, separators and characters Windows-1252 lacks), every account in
// the chart with its label plus accounts no entry uses, and every page
// stored with its JPEG preview, some documents spread over two or three
// linked pages. The pages become the entry table of March 2024 as the
// entries view receives it, and what a structural check of the written files
// may expect of them.
#pragma once

#include "compta_fixtures.h"
#include "controle_export.h"
#include "dossier_pages.h"
#include "format_export.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QRandomGenerator>

namespace dossier_export {

// A page preview: an A4 page at 100 dots per inch with the page's numbers
// drawn as bars.
inline QByteArray apercu(int batch, int page)
{
    QImage image(827, 1169, QImage::Format_Grayscale8);
    image.fill(255);
    image.setDotsPerMeterX(3937);
    image.setDotsPerMeterY(3937);
    QPainter p(&image);
    p.fillRect(60, 60, 300, 40, Qt::black);
    p.fillRect(60, 140 + (page % 20) * 40, 200 + (batch % 7) * 50, 20, Qt::black);
    p.end();
    QByteArray jpeg;
    QBuffer b(&jpeg);
    b.open(QIODevice::WriteOnly);
    image.save(&b, "JPEG", 80);
    return jpeg;
}

struct jeu {
    table_ecritures table;
    contexte_export ctx;
    controle_export::attentes attentes;
    int pages = 0;          // page rows stored
    int documents = 0;      // pages that give a piece
    int pages_liees = 0;    // further pages of multi-page documents
    int achats = 0, ventes = 0, avoirs = 0, immobilisations = 0;
    int pieces_fautives = 0;  // pieces left out because a line is in error
};

struct tiers {
    const char* compte;
    const char* libelle;  // label in the chart
    const char* nom;      // name on the invoices
    const char* siret;
};

inline QString texte(const char* t)
{
    return QString::fromUtf8(t);
}

// Fills an open dossier with `nombre` documents and builds the table and
// the export context for the export time `heure`. Empty on success.
inline QString remplit(pages_test::Dossier& d, int nombre, const QDateTime& heure, jeu& j)
{
    static const tiers fournisseurs[] = {
        {"FDUPONT000", "Dupont SA", "DUPONT SA", "38012986600021"},
        {"FMARTIN000", "Martin et fils", "Martin & Fils", "55210055400013"},
        {"FLEROY0000", "Établissements Leroy", "Leroy; Dépôt Été", "40483304800022"},
        {"FOMEGA0000", "Omega œuvres", "Ωmega Œuvres 😀", "44306184100047"},
    };
    static const tiers clients[] = {
        {"CDUPONT000", "Dupont client", "DUPONT CLIENT", "73282932000074"},
        {"CBERNARD00", "Bernard & Cie", "Bernard\tCie", "32929193700012"},
        {"CPETIT0000", "Petit Hôtel", "Petit Hôtel «Été»", "34196367200019"},
        // Alike in its first characters to DUPONT.
        {"CDUPONTFIL", "Dupont fils", "DUPONT FILS", "35600000000048"},
    };
    static const std::pair<const char*, const char*> generaux[] = {
        {"2183000000", "Matériel de bureau et informatique"},
        {"4456200000", "TVA sur immobilisations"},
        {"4456600000", "TVA déductible"},
        {"4457110000", "TVA collectée 20%"},
        {"4457120000", "TVA collectée 5,5%"},
        {"5120000000", "Banque"},
        {"5300000000", "Caisse"},
        {"6060000000", "Achats non stockés"},
        {"6070000000", "Achats de marchandises"},
        {"6110000000", "Sous-traitance générale"},
        {"7060000000", "Prestations de services"},
        {"7061000000", "Prestations à taux réduit"},
        {"7070000000", "Ventes exonérées"},
    };

    plan_memoire plan;
    int comptes = 0;
    auto ajoute_compte = [&](const QString& c, const QString& l) {
        plan.ajoute(c, l);
        ++comptes;
        return d.compte(c, l);
    };
    for (const auto& [c, l] : generaux)
        if (const QString e = ajoute_compte(texte(c), texte(l)); !e.isEmpty())
            return e;
    for (const tiers& t : fournisseurs)
        if (const QString e = ajoute_compte(texte(t.compte), texte(t.libelle)); !e.isEmpty())
            return e;
    for (const tiers& t : clients)
        if (const QString e = ajoute_compte(texte(t.compte), texte(t.libelle)); !e.isEmpty())
            return e;

    societe_compta societe = societe_test();
    societe.DEBUT_EXER = QStringLiteral("01/01/2024");
    societe.FIN_EXER = QStringLiteral("31/12/2024");
    societe.option09 = 1;
    societe.RENS_14 = QStringLiteral("CENTRE1");
    societe.RENS_19 = QStringLiteral("BENCH");

    QRandomGenerator g(2024);
    QVector<page_compta> pages;
    // At least four batches, of at most about 700 pages each.
    const int lots = qMax(4, (nombre + 499) / 500);
    QVector<int> suivante(lots + 1, 1);  // next page number of each batch
    QHash<std::pair<int, int>, int> taille;  // pages of each document
    for (int i = 0; i < nombre; ++i) {
        const int batch = 1 + i % lots;
        // A document of one page, of two (the page after it linked) or of
        // three (the two pages before it linked).
        const int n = i % 5 == 1 ? 2 : i % 7 == 3 ? 3 : 1;
        const int premiere = suivante[batch];
        suivante[batch] += n;
        const int page = n == 3 ? premiere + 2 : premiere;
        const int Page_document = n == 1 ? 0 : n == 2 ? -1 : 2;

        page_compta p;
        p.ID_BATCH = batch;
        p.Page_BATCH = page;
        p.Page_document = Page_document;
        p.Date_document = QDate(2024, 3, 1 + int(g.bounded(31)));
        p.REF_document = QStringLiteral("F%1").arg(1000 + i);
        p.autorise_compta = QStringLiteral("O");
        p.OK_export_cpta = QStringLiteral("N");
        p.option1 = QStringLiteral("FA");
        const centimes ht = 1000 + centimes(g.bounded(500000));
        const int genre = i % 6;
        const bool vente = genre == 2 || genre == 3 || (genre == 4 && i % 12 == 4);
        const tiers& t = vente ? clients[i % 4] : fournisseurs[i % 4];
        p.CPTE_TTC = texte(t.compte);
        p.Nom_fournisseur = texte(t.nom);
        p.REF_fournisseur = texte(t.siret);
        if (vente) {
            ++j.ventes;
            p.CPTE_HT = QStringLiteral("7060000000");
            p.CPTE_AC1 = QStringLiteral("7061000000");
            p.CPTE_AC2 = QStringLiteral("7070000000");
            p.Total_HT = ht;
            if (genre == 3)
                p.Total_accessoire2 = 500 + centimes(g.bounded(20000));
            else
                p.Total_accessoire1 = g.bounded(2) ? 200 + centimes(g.bounded(80000)) : 0;
            p.Total_TVA = part_taux(p.Total_HT, 20.0) + part_taux(p.Total_accessoire1, 5.5);
        } else if (genre == 5) {
            ++j.immobilisations;
            p.option1 = QStringLiteral("IMMO");
            p.CPTE_HT = QStringLiteral("2183000000");
            p.Total_HT = ht * 3;
            p.Total_TVA = part_taux(p.Total_HT, 20.0);
        } else {
            ++j.achats;
            p.CPTE_HT = QStringLiteral("6060000000");
            p.CPTE_AC1 = QStringLiteral("6070000000");
            p.CPTE_AC2 = QStringLiteral("6110000000");
            p.Total_HT = ht;
            if (genre == 1) {
                p.Total_accessoire1 = 300 + centimes(g.bounded(40000));
                p.Total_accessoire2 = 100 + centimes(g.bounded(10000));
            }
            p.Total_TVA = part_taux(p.Total_HT, 20.0) + part_taux(p.Total_accessoire1, 5.5);
        }
        p.Total_TTC = total_hors_taxes(p) + total_taxes(p);
        if (genre == 4) {
            // A credit note: every total negative.
            ++j.avoirs;
            p.option1 = QStringLiteral("AV");
            p.Total_HT = -p.Total_HT;
            p.Total_accessoire1 = -p.Total_accessoire1;
            p.Total_accessoire2 = -p.Total_accessoire2;
            p.Total_TVA = -p.Total_TVA;
            p.Total_TTC = -p.Total_TTC;
        }
        pages.append(p);
        taille.insert({batch, page}, n);

        for (int q = premiere; q < premiere + n; ++q) {
            QVariantMap c = pages_test::cols({{"Document", apercu(batch, q)}, {"Page_document", q == page ? Page_document : 0}});
            if (q == page) {
                c.insert(QStringLiteral("REF_fournisseur"), p.REF_fournisseur);
                c.insert(QStringLiteral("Nom_fournisseur"), p.Nom_fournisseur);
                c.insert(QStringLiteral("REF_document"), p.REF_document);
                c.insert(QStringLiteral("Date_document"), p.Date_document);
                c.insert(QStringLiteral("Total_HT"), en_euros(p.Total_HT));
                c.insert(QStringLiteral("Total_accessoire1"), en_euros(p.Total_accessoire1));
                c.insert(QStringLiteral("Total_accessoire2"), en_euros(p.Total_accessoire2));
                c.insert(QStringLiteral("Total_TVA"), en_euros(p.Total_TVA));
                c.insert(QStringLiteral("Total_TTC"), en_euros(p.Total_TTC));
                c.insert(QStringLiteral("option1"), p.option1);
                c.insert(QStringLiteral("CPTE_HT"), p.CPTE_HT);
                c.insert(QStringLiteral("CPTE_AC1"), p.CPTE_AC1);
                c.insert(QStringLiteral("CPTE_AC2"), p.CPTE_AC2);
                c.insert(QStringLiteral("CPTE_TTC"), p.CPTE_TTC);
            } else {
                c.insert(QStringLiteral("autorise_compta"), QStringLiteral("N"));
                ++j.pages_liees;
            }
            if (const QString e = d.page(batch, q, c, QString()); !e.isEmpty())
                return e;
            ++j.pages;
        }
    }
    j.documents = int(pages.size());

    table_ecritures generee;
    const resultat_generation res =
        generation_ecritures(pages, societe, periode_mars(), plan, fiches_memoire(), generee);
    if (!res.message_reglages.isEmpty())
        return res.message_reglages;
    // The entries view lets only a table without faulty lines through.
    QMap<int, bool> en_erreur;
    for (const ligne_ecriture& l : generee)
        en_erreur[l.Piece] = en_erreur.value(l.Piece) || l.Erreur > 0;
    j.table.vide();
    for (const ligne_ecriture& l : generee)
        if (!en_erreur.value(l.Piece))
            j.table.ajoute(l);
    for (auto it = en_erreur.cbegin(); it != en_erreur.cend(); ++it)
        j.pieces_fautives += it.value() ? 1 : 0;

    j.ctx = contexte_export();
    j.ctx.societe = societe;
    j.ctx.heure = heure;

    j.attentes = controle_export::attentes();
    j.attentes.lignes = j.table.size();
    j.attentes.comptes_plan = comptes;
    j.attentes.jour_export = heure.date();
    j.attentes.heure_export = heure;
    const QString prefixe = societe.RENS_16.left(2);
    for (auto it = taille.cbegin(); it != taille.cend(); ++it) {
        const auto [batch, page] = it.key();
        j.attentes.pages_pdf.insert(QString::asprintf("%04d%04d.PDF", batch, page), it.value());
        j.attentes.pages_pdf.insert(prefixe + QString::asprintf("%06d%05d.PDF", batch, page), it.value());
    }
    return QString();
}

// The stem of the export names of the period.
inline QString nom_base()
{
    return nom_base_export(QStringLiteral("01/03/2024"), QStringLiteral("31/03/2024"));
}

// The folder of a layout in a folder of layouts: its index on two digits.
inline QString dossier_format(const QString& sortie, int index)
{
    return QDir(sortie).absolutePath() + QStringLiteral("/%1/").arg(index, 2, 10, QLatin1Char('0'));
}

}  // namespace dossier_export

/*
 * Turns accounting pages into entry lines, one piece for each page that can be booked. The run
 * checks and normalises the company settings, then takes the pages in order: prevoit_piece decides
 * the journal, accounts, sides and amounts, and ajoute_ligne_ecriture numbers each planned line,
 * labels it and counts its faults. The counters in etat_run last for the whole run, except the
 * line count of the piece, which restarts at each page. Progress is reported after each page, and
 * a refusal to go on empties the table.
 */
#include "generation_ecritures.h"

#include "Utools_dates.h"
#include "Utools_identifiants.h"
#include "Utools_texte.h"

namespace {

// The fixed width lets dates be compared as plain text: 5 March 2024 gives 20240305. An invalid
// date gives an empty text, which prevoit_piece refuses to book.
QString aaaammjj(const QDate& d)
{
    if (!d.isValid())
        return QString();
    return QString::asprintf("%04d%02d%02d", d.year(), d.month(), d.day());
}

// The counters of one run, shared by the line writer.
struct etat_run {
    int piece = 0;
    int lignes_piece = 0;
    int nouvelles_lignes = 0;
    // Counts lines, whereas nberror counts faults. Each line counted here also adds a fault, so
    // nberror is never the smaller, and the messages can subtract one from the other.
    int non_ventilees = 0;
    int nberror = 0;
};

// What the line writer needs of the row being booked.
struct contexte_ligne {
    // The page and the prefix are held by reference, so a context must not outlive the page row or
    // the run's settings.
    const page_compta& page;
    centimes ecart;          // page difference, signed
    const QString& prefixe;  // piece-reference prefix (2 characters)
};

// Appends one entry line of the current piece.
void ajoute_ligne_ecriture(table_ecritures& table, etat_run& etat, const contexte_ligne& ctx,
                           const plan_libelles& plan, const QString& compte_donne, centimes debit,
                           centimes credit, const QString& journal, int nombre_lignes)
{
    // A piece takes its number only when its first line is written, so pages that give no line
    // leave no gap in the numbering.
    if (etat.lignes_piece == 0)
        ++etat.piece;
    ++etat.lignes_piece;
    ++etat.nouvelles_lignes;
    int fautes = 0;

    QString compte = normalise_compte(compte_donne.trimmed());

    ligne_ecriture l;
    l.NUM_IMPORT = ctx.page.ID_BATCH;
    l.NUM_PAGE = ctx.page.Page_BATCH;
    l.Piece = etat.piece;
    l.lip = etat.lignes_piece;
    l.JO = journal.left(6);

    // A page whose totals do not add up books nothing on a real account.
    const bool desequilibre = ctx.ecart != 0;
    // An empty account is enough to have the line counted as unassigned just below; its amounts
    // are still written.
    if (desequilibre)
        compte.clear();
    if (compte.isEmpty() || compte == QLatin1String(compte_attente_tva_vente)
        || compte == QLatin1String(compte_attente_vente)) {
        ++fautes;
        ++etat.non_ventilees;
    }

    l.Devise = QStringLiteral("E");
    // Only the leading letter is replaced, so CDUPONT becomes 411DUPONT and FDUPONT becomes
    // 401DUPONT; other accounts keep the same text in both columns.
    QString numerique = compte;
    if (compte.startsWith(u'C'))
        numerique = QStringLiteral("411") + compte.mid(1);
    else if (compte.startsWith(u'F'))
        numerique = QStringLiteral("401") + compte.mid(1);
    l.COMPTE = supprime_zeros_auxiliaire(compte).left(20);
    l.COMPTE_NUM = supprime_zeros_auxiliaire(numerique).left(20);

    l.DATE_ECRIT = ctx.page.Date_document;
    l.REF_PIECE = (ctx.prefixe + texte_zeros(QString::number(ctx.page.ID_BATCH), 6)
                   + texte_zeros(QString::number(ctx.page.Page_BATCH), 5))
                      .left(20);

    const qsizetype longueur_ref = ctx.page.REF_document.size();
    // The name gives up room as the document number grows, so that name, colon and number stay
    // within 25 characters for numbers of up to 10: 19 + 1 + 5, 18 + 1 + 6, 16 + 1 + 8, 14 + 1 +
    // 10. Longer numbers go past 25, up to the final cut at 60.
    int n = 14;
    if (longueur_ref <= 5)
        n = 19;
    else if (longueur_ref == 6)
        n = 18;
    else if (longueur_ref == 7)
        n = 17;
    else if (longueur_ref == 8)
        n = 16;
    l.LIBELLE = (ctx.page.Nom_fournisseur.left(n) + u':' + ctx.page.REF_document).left(60);

    // The line keeps only the net amount, on the side its sign calls for. This is what books a
    // part whose sign is opposite to its piece: a planned debit of -500 becomes a credit of 500.
    const centimes v = debit - credit;
    if (v > 0)
        l.DEBIT = v;
    else if (v < 0)
        l.CREDIT = -v;

    if (debit == 0 && credit == 0)
        ++fautes;
    if (debit != 0 && credit != 0)
        ++fautes;
    if (l.LIBELLE.isEmpty())
        ++fautes;
    if (!l.DATE_ECRIT.isValid())
        ++fautes;

    if (!compte.isEmpty()) {
        QString libelle;
        // The chart holds accounts in their 10-character form; an auxiliary
        // account may also be stored as booked, without its final zeros.
        if (plan.libelle(compte, libelle) || plan.libelle(l.COMPTE, libelle))
            l.Lib_cpte = sans_accents_etendu(libelle, true);
    }
    // These marks replace a label found in the chart. The unbalanced page is tested first because
    // its account was cleared above and can no longer match a waiting account.
    if (desequilibre)
        l.Lib_cpte = QLatin1String(marque_piece_non_equilibree);
    else if (compte == QLatin1String(compte_attente_tva_vente))
        l.Lib_cpte = QLatin1String(marque_tva_vente_non_conforme);
    else if (compte == QLatin1String(compte_attente_vente))
        l.Lib_cpte = QLatin1String(marque_compte_exo_vide);
    l.Lib_cpte = l.Lib_cpte.left(45);

    if (fautes > 0)
        l.Erreur = fautes;
    etat.nberror += fautes;
    l.nbre_ligne = nombre_lignes;
    table.ajoute(l);
}

// Adds the difference to the VAT part of larger absolute value (the first
// one when they are equal), so that the two parts make the VAT total.
void repartit_ecart_tva(centimes tva, centimes& v1, centimes& v2)
{
    // Two zero parts mean that no split by rate was retained; the VAT then stays in its single
    // total.
    if (v1 == 0 && v2 == 0)
        return;
    // With a VAT of 2001 and parts of 1500 and 500, the difference of 1 goes to the first part,
    // giving 1501 and 500.
    const centimes d = tva - v1 - v2;
    if (valeur_absolue(v1) >= valeur_absolue(v2))
        v1 += d;
    else
        v2 += d;
}

}  // namespace

bool plan_memoire::libelle(const QString& compte, QString& libelle) const
{
    // On a miss the caller's text is left untouched, so a second lookup can follow with the same
    // variable.
    const auto it = m_plan.constFind(compte);
    if (it == m_plan.cend())
        return false;
    libelle = it.value();
    return true;
}

fiche_immo lit_fiche_immo(const lecteur_champ& champ)
{
    auto texte = [&](const char* nom) {
        const QVariant v = champ(QString::fromLatin1(nom));
        // A null account reads as empty, which makes prevoit_piece ignore that pair whatever its
        // threshold.
        return v.isNull() ? QString() : v.toString();
    };
    auto seuil = [&](const char* nom) { return en_centimes(champ(QString::fromLatin1(nom))); };
    fiche_immo f;
    f.ACC1_immo = texte("ACC1_immo");
    f.ACC1_seuil_immo = seuil("ACC1_seuil_immo");
    f.ACC1_immo2 = texte("ACC1_immo2");
    f.ACC1_seuil_immo2 = seuil("ACC1_seuil_immo2");
    f.ACC1_immo3 = texte("ACC1_immo3");
    f.ACC1_seuil_immo3 = seuil("ACC1_seuil_immo3");
    return f;
}

bool fiches_memoire::fiche(const QString& identification, fiche_immo& f) const
{
    const auto it = m_fiches.constFind(identification);
    if (it == m_fiches.cend())
        return false;
    f = it.value();
    return true;
}

QString texte_enregistrements_traites(int numero, int total)
{
    return QString::number(numero) + QStringLiteral(" enregistrement(s) traités sur ") + QString::number(total);
}

QString texte_nouvelles_ecritures(int nouvelles_lignes)
{
    return QString::number(nouvelles_lignes) + QStringLiteral(" nouvelle(s) écriture(s) comptable(s) ");
}

QStringList resultat_generation::messages() const
{
    QStringList r;
    switch (fin) {
    case fin_generation::reglages_refuses:
        r << message_reglages;
        return r;
    case fin_generation::interrompue:
        r << QStringLiteral("Opération interrompue par l'utilisateur");
        return r;
    case fin_generation::terminee:
        break;
    }
    // A run without new lines gives this message alone; the number of duplicates is then not
    // mentioned.
    if (nouvelles_lignes == 0) {
        r << QStringLiteral("Pas de nouvelles écritures générées");
        return r;
    }
    if (nberror > 0) {
        QString m = QStringLiteral("ATTENTION") + u'\r';
        if (lignes_non_ventilees > 0)
            m += QString::number(lignes_non_ventilees) + QStringLiteral(" écriture(s) comptables non ventilé(s) ")
                 + u'\r';
        // Each unassigned line already accounts for one fault, so the remainder is the other
        // faults: 5 faults with 3 unassigned lines report 2 here.
        if (nberror > lignes_non_ventilees)
            m += QString::number(nberror - lignes_non_ventilees)
                 + QStringLiteral("Problème(s) dans ligne(s) d'' écriture(s)");
        r << m;
    }
    if (ynbdoublon > 0)
        r << QString::number(ynbdoublon) + QStringLiteral(" doublon(s) non exportable(s))");
    return r;
}

namespace {

// The settings of a run, trimmed and normalised once.
struct reglages_run {
    QString journal_achat;
    QString journal_vente;
    QString tva_achat;
    QString tva_vente1;
    QString tva_vente2;
    QString tva_immo;
    QString prefixe;
    bool tva_incluse = false;
    double taux1 = 0;
    double taux2 = 0;
    QString debut;  // YYYYMMDD
    QString fin;
};

reglages_run prepare_reglages(const societe_compta& s, const periode_generation& periode)
{
    reglages_run r;
    r.journal_achat = s.CODE_JO.trimmed();
    r.journal_vente = s.CODE_JOVTE.trimmed();
    r.tva_achat = normalise_compte(s.CPTE_TVA_ACH.trimmed());
    r.tva_vente1 = normalise_compte(s.CPTE_TVA_VTE1.trimmed());
    r.tva_vente2 = normalise_compte(s.CPTE_TVA_VTE2.trimmed());
    r.tva_immo = normalise_compte(s.CPTE_TVA_IMO.trimmed());
    r.prefixe = prefixe_piece(s.RENS_16);
    // Both options must be on; either one alone leaves the VAT on its own line.
    r.tva_incluse = s.option07 + s.option08 == 2;
    r.taux1 = s.TX_TVA_01;
    r.taux2 = s.TX_TVA_02;
    // The bounds take the same YYYYMMDD form as the page date, which prevoit_piece compares with
    // them as text.
    r.debut = date_aaaammjj(periode.date_debut, 8);
    r.fin = date_aaaammjj(periode.date_fin, 8);
    return r;
}

// A line of a piece before it is written.
struct ligne_prevue {
    QString compte;
    centimes debit = 0;
    centimes credit = 0;
};

// The piece a page gives: no line when the page is not to be booked.
struct piece_prevue {
    QString journal;
    QVector<ligne_prevue> lignes;
};

// Accounts, sides and amounts of the piece of one page (not a duplicate).
piece_prevue prevoit_piece(const page_compta& p, const reglages_run& r, const fiches_immobilisations& fiches)
{
    // Amounts are first handled with the signs of the page, then all reversed for a customer page,
    // so one sign rule serves purchases and sales. The returned piece has no lines when the page
    // fails the eligibility test.
    piece_prevue piece;
    centimes ttc = p.Total_TTC;
    centimes ht = p.Total_HT;
    centimes ht2 = p.Total_accessoire1;
    centimes htexo = p.Total_accessoire2;
    centimes tva = total_taxes(p);

    // This comes before the threshold and sale tests, which then see the amount with its VAT:
    // 10000 and 2000 become 12000 and 0. A sale is therefore treated below as one without VAT.
    if (r.tva_incluse) {
        ht += tva;
        tva = 0;
    }

    // A supplier card may send an amount above a threshold to a fixed-asset
    // account; a later pair overrides an earlier one.
    QString compte_ht = p.CPTE_HT.trimmed();
    fiche_immo f;
    if (!p.REF_fournisseur.trimmed().isEmpty() && fiches.fiche(p.REF_fournisseur, f)) {
        const QString comptes[3] = {f.ACC1_immo.trimmed(), f.ACC1_immo2.trimmed(), f.ACC1_immo3.trimmed()};
        const centimes seuils[3] = {f.ACC1_seuil_immo, f.ACC1_seuil_immo2, f.ACC1_seuil_immo3};
        // The amount must exceed the threshold: with thresholds of 50000 and 100000, an amount of
        // exactly 100000 takes the first account.
        for (int k = 0; k < 3; ++k)
            if (!comptes[k].isEmpty() && ht > seuils[k])
                compte_ht = comptes[k];
    }

    QString compte_tva = r.tva_achat;
    QString compte_tva2;
    centimes v1 = 0;
    centimes v2 = 0;
    bool tva_conforme = true;
    piece.journal = r.journal_achat;

    const bool vente = est_compte_client(p.CPTE_TTC);
    // Both conditions are needed for the sales journal and sales VAT accounts. A customer page
    // booked to another class keeps the purchase journal and VAT account, but its amounts are
    // still reversed below.
    if (vente && compte_ht.startsWith(u'7')) {
        piece.journal = r.journal_vente;
        compte_tva = r.tva_vente1;
        compte_tva2 = r.tva_vente2;
        if (tva == 0) {
            // A sale without VAT goes to the page's second accessory account, or to a waiting
            // account when that one is empty; the line writer counts the waiting account as a
            // fault.
            const QString exo = p.CPTE_AC2.trimmed();
            compte_ht = exo.isEmpty() ? QString::fromLatin1(compte_attente_vente) : exo;
        } else {
            // The first rate is tried on the main amount and the second on the first accessory
            // amount, with a tolerance of 2 centimes for rounding: parts of 2000 and 500 are
            // accepted for a VAT of 2502 but not for 2503.
            v1 = part_taux(ht, r.taux1);
            v2 = part_taux(ht2, r.taux2);
            if (valeur_absolue(tva - v1 - v2) > 2) {
                v1 = 0;
                v2 = 0;
                tva_conforme = false;
            }
            if (!tva_conforme) {
                // The whole amount at the second rate.
                v2 = part_taux(ht, r.taux2);
                // This test is tighter than the one above: a difference of 1 centime passes, 2 do
                // not. When it passes, the main amount moves to the first accessory account if the
                // page has one.
                if (valeur_absolue(tva - v2) < 2) {
                    const QString ac1 = p.CPTE_AC1.trimmed();
                    if (ac1.isEmpty()) {
                        compte_ht = QString::fromLatin1(compte_attente_vente);
                        tva_conforme = false;
                    } else {
                        compte_ht = ac1;
                        tva_conforme = true;
                    }
                } else {
                    // Neither split fits, so the VAT stays whole and tva_conforme remains false.
                    v1 = 0;
                    v2 = 0;
                }
            }
        }
    }
    if (vente) {
        repartit_ecart_tva(tva, v1, v2);
        // From here an ordinary sale has a negative total: 12000 becomes -12000, which puts the
        // customer on the debit side and the parts on the credit side.
        ttc = -ttc;
        ht = -ht;
        ht2 = -ht2;
        htexo = -htexo;
        tva = -tva;
        v1 = -v1;
        v2 = -v2;
    } else if (compte_ht.startsWith(u'2')) {
        // The account is tested after the card's thresholds, so a class 2 account brought in by
        // the supplier card also selects the fixed-asset VAT account.
        compte_tva = r.tva_immo;
    }

    const QString date = aaaammjj(p.Date_document);
    // Both ends of the period are included. The three amounts before tax are tested by their sum,
    // so parts that cancel out prevent booking even when the total is not zero.
    const bool eligible = !date.isEmpty() && date >= r.debut && date <= r.fin && !p.CPTE_TTC.trimmed().isEmpty()
                          && !compte_ht.isEmpty() && ttc != 0 && ht + ht2 + htexo != 0
                          && p.autorise_compta.trimmed() == QLatin1String("O");
    if (!eligible)
        return piece;

    if (compte_tva.startsWith(QLatin1String("4457"))) {
        // The two parts replace the total.
        if (v1 + v2 != 0)
            tva = 0;
        // The line writer recognises this waiting account, counts the line as unassigned and
        // labels it as non-conforming VAT.
        if (!tva_conforme)
            compte_tva = QString::fromLatin1(compte_attente_tva_vente);
    }

    // The counterpart against the total, then each part with its own sign,
    // so that the piece balances whatever the signs of its parts.
    if (ttc > 0)
        piece.lignes.append({p.CPTE_TTC, 0, ttc});
    else
        piece.lignes.append({p.CPTE_TTC, -ttc, 0});
    // Zero parts give no line. The side follows the sign of the page total, not that of the part:
    // with a total of 12000, a part of -500 is planned as a debit of -500, and the line writer
    // turns it into a credit of 500.
    auto partie = [&](const QString& compte, centimes montant) {
        if (montant == 0)
            return;
        if (ttc > 0)
            piece.lignes.append({compte, montant, 0});
        else
            piece.lignes.append({compte, 0, -montant});
    };
    partie(compte_ht, ht);
    partie(p.CPTE_AC1, ht2);
    partie(p.CPTE_AC2, htexo);
    partie(compte_tva, tva);
    partie(compte_tva, v1);
    partie(compte_tva2, v2);
    return piece;
}

}  // namespace

resultat_generation generation_ecritures(const QVector<page_compta>& pages, const societe_compta& societe,
                                         const periode_generation& periode, const plan_libelles& plan,
                                         const fiches_immobilisations& fiches, table_ecritures& table,
                                         suivi_generation* suivi)
{
    resultat_generation res;
    res.message_reglages = controle_reglages_generation(societe);
    // Refused settings end the run before the table is cleared, so its earlier lines stay in
    // place.
    if (!res.message_reglages.isEmpty()) {
        res.fin = fin_generation::reglages_refuses;
        return res;
    }

    table.vide();
    etat_run etat;
    const reglages_run reglages = prepare_reglages(societe, periode);
    const int total = int(pages.size());

    for (int i = 0; i < total; ++i) {
        const page_compta& p = pages.at(i);
        if (est_doublon(p)) {
            ++res.ynbdoublon;
        } else {
            const piece_prevue piece = prevoit_piece(p, reglages, fiches);
            // Without this reset the next page would go on with the previous piece's number and
            // line count.
            etat.lignes_piece = 0;
            // The difference is computed once for the page and applies to each of its lines, so an
            // unbalanced page loses its account on the whole piece, counterpart included.
            const contexte_ligne ctx{p, ecart_page(p), reglages.prefixe};
            const int n = int(piece.lignes.size());
            for (int k = 0; k < n; ++k) {
                const ligne_prevue& l = piece.lignes.at(k);
                // Only the counterpart line, written first, carries the number of lines in the
                // piece.
                ajoute_ligne_ecriture(table, etat, ctx, plan, l.compte, l.debit, l.credit, piece.journal,
                                      k == 0 ? n : 0);
            }
        }

        // Called for duplicates and unbooked pages too, with a zero-based position. After an
        // interruption the faults counted so far are returned, but the piece and line totals are
        // not filled in.
        if (suivi && !suivi->avance(i, total, etat.nouvelles_lignes)) {
            table.vide();
            res.fin = fin_generation::interrompue;
            res.nberror = etat.nberror;
            return res;
        }
    }

    res.fin = fin_generation::terminee;
    res.nberror = etat.nberror;
    res.pieces = etat.piece;
    res.nouvelles_lignes = etat.nouvelles_lignes;
    res.lignes_non_ventilees = etat.non_ventilees;
    return res;
}

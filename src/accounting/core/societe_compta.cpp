/*
 * Reads the company's accounting settings, checks those the entry generation depends on, and
 * derives from them the collective accounts, the folder code and the piece prefix. The reading
 * keeps texts as they are stored, blanks included, so each function here trims what it tests. The
 * check corrects nothing: it returns a message, and an empty one means the settings passed.
 */
#include "societe_compta.h"

#include "Utools_dates.h"

#include "page_compta.h"

#include "Utools_texte.h"

namespace {

QString fin_non_conforme()
{
    return QStringLiteral(" non conforme ou non parametré dans IDENTIFICATION SOCIETE");
}

// The setting is kept only when it begins with the expected prefix, otherwise the default takes
// its place. The result is exactly the asked width: at width 8, "411" is filled to "41100000", and
// a longer account loses its last characters.
QString collectif(const QString& rens, QLatin1String prefixe, QLatin1String defaut, int largeur)
{
    const QString r = rens.trimmed();
    const QString base = r.startsWith(prefixe) ? r : QString(defaut);
    return base.leftJustified(largeur, u'0', true);
}

}  // namespace

QString controle_reglages_generation(const societe_compta& s)
{
    // The checks stop at the first failure, so only one setting is reported at a time, journals
    // before VAT accounts.
    if (s.CODE_JO.trimmed().isEmpty())
        return QStringLiteral("Code journal d'achat non paramêtré dans IDENTIFICATION SOCIETE");
    if (s.CODE_JOVTE.trimmed().isEmpty())
        return QStringLiteral("Code journal de VTE non paramêtré dans IDENTIFICATION SOCIETE");
    const QString vte1 = s.CPTE_TVA_VTE1.trimmed();
    // This test also catches an empty account, since an empty text does not begin with the prefix.
    // Only the beginning is checked, not the length or whether the account exists.
    if (!vte1.startsWith(QLatin1String("4457")))
        return QStringLiteral("Compte TVA VTE 1 ") + vte1 + fin_non_conforme();
    const QString vte2 = s.CPTE_TVA_VTE2.trimmed();
    if (!vte2.startsWith(QLatin1String("4457")))
        return QStringLiteral("Compte TVA VTE 2 ") + vte2 + fin_non_conforme();
    const QString ach = s.CPTE_TVA_ACH.trimmed();
    if (!ach.startsWith(QLatin1String("44566")))
        return QStringLiteral("Compte TVA achat ") + ach + fin_non_conforme();
    const QString imo = s.CPTE_TVA_IMO.trimmed();
    if (!imo.startsWith(QLatin1String("44562")))
        return QStringLiteral("Compte TVA immo ") + imo + fin_non_conforme();
    return QString();
}

QString collectif_clients(const societe_compta& s, int largeur)
{
    // A supplier account such as "401000" entered here by mistake is ignored and gives the 411
    // default.
    return collectif(s.RENS_18, QLatin1String("41"), QLatin1String("411"), largeur);
}

QString collectif_fournisseurs(const societe_compta& s, int largeur)
{
    return collectif(s.RENS_17, QLatin1String("40"), QLatin1String("401"), largeur);
}

QString code_dossier(const societe_compta& s)
{
    // The setting wins when it holds more than blanks; otherwise the code comes from the company
    // name, whose blanks are removed before the width is applied.
    if (!s.RENS_19.trimmed().isEmpty())
        return texte_largeur(s.RENS_19, 5);
    return texte_largeur(supprime_blancs(s.RAISON_SOC), 5);
}

societe_compta lit_societe_compta(const std::function<QVariant(const QString& nom)>& champ)
{
    auto texte = [&](const char* nom) {
        const QVariant v = champ(QString::fromLatin1(nom));
        return v.isNull() ? QString() : v.toString();
    };
    auto entier = [&](const char* nom) {
        bool ok = false;
        const int i = champ(QString::fromLatin1(nom)).toInt(&ok);
        return ok ? i : 0;
    };
    // The second attempt handles a rate typed with a comma: "5,5" fails the first conversion, then
    // reads as 5.5. Text that fails both gives 0, the same as a rate of zero.
    auto reel = [&](const char* nom) {
        const QVariant v = champ(QString::fromLatin1(nom));
        bool ok = false;
        double d = v.toDouble(&ok);
        if (!ok)
            d = v.toString().trimmed().replace(u',', u'.').toDouble(&ok);
        return ok ? d : 0.0;
    };
    // The period and fiscal-year dates travel as texts dd/mm/yyyy.
    auto date = [&](const char* nom) { return date_colonne_jma(champ(QString::fromLatin1(nom))); };
    societe_compta s;
    s.RAISON_SOC = texte("RAISON_SOC");
    s.SIRET = texte("SIRET");
    s.PER_DEBUT = date("PER_DEBUT");
    s.PER_FIN = date("PER_FIN");
    s.DEBUT_EXER = date("DEBUT_EXER");
    s.FIN_EXER = date("FIN_EXER");
    s.option07 = entier("option07");
    s.option08 = entier("option08");
    s.option09 = entier("option09");
    s.TX_TVA_01 = reel("TX_TVA_01");
    s.TX_TVA_02 = reel("TX_TVA_02");
    s.CPTE_TVA_VTE1 = texte("CPTE_TVA_VTE1");
    s.CPTE_TVA_VTE2 = texte("CPTE_TVA_VTE2");
    s.CPTE_TVA_ACH = texte("CPTE_TVA_ACH");
    s.CPTE_TVA_IMO = texte("CPTE_TVA_IMO");
    s.CODE_JO = texte("CODE_JO");
    s.CODE_JOVTE = texte("CODE_JOVTE");
    s.RENS_02 = texte("RENS_02");
    s.RENS_04 = texte("RENS_04");
    s.RENS_14 = texte("RENS_14");
    s.RENS_16 = texte("RENS_16");
    s.RENS_17 = texte("RENS_17");
    s.RENS_18 = texte("RENS_18");
    s.RENS_19 = texte("RENS_19");
    return s;
}

QString prefixe_piece(const QString& RENS_16)
{
    // Trimming comes first so that leading blanks do not use up the two characters: "  ABC" gives
    // "AB". A shorter setting is returned as it is, without padding.
    return RENS_16.trimmed().left(2);
}

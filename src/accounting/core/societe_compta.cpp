#include "societe_compta.h"

#include "Utools_texte.h"

namespace {

QString fin_non_conforme()
{
    return QStringLiteral(" non conforme ou non parametré dans IDENTIFICATION SOCIETE");
}

QString collectif(const QString& rens, QLatin1String prefixe, QLatin1String defaut, int largeur)
{
    const QString r = rens.trimmed();
    const QString base = r.startsWith(prefixe) ? r : QString(defaut);
    return base.leftJustified(largeur, u'0', true);
}

}  // namespace

QString controle_reglages_generation(const societe_compta& s)
{
    if (s.CODE_JO.trimmed().isEmpty())
        return QStringLiteral("Code journal d'achat non paramêtré dans IDENTIFICATION SOCIETE");
    if (s.CODE_JOVTE.trimmed().isEmpty())
        return QStringLiteral("Code journal de VTE non paramêtré dans IDENTIFICATION SOCIETE");
    const QString vte1 = s.CPTE_TVA_VTE1.trimmed();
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
    return collectif(s.RENS_18, QLatin1String("41"), QLatin1String("411"), largeur);
}

QString collectif_fournisseurs(const societe_compta& s, int largeur)
{
    return collectif(s.RENS_17, QLatin1String("40"), QLatin1String("401"), largeur);
}

QString code_dossier(const societe_compta& s)
{
    if (!s.RENS_19.trimmed().isEmpty())
        return texte_largeur(s.RENS_19, 5);
    return texte_largeur(supprime_blancs(s.RAISON_SOC), 5);
}

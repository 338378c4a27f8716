#include "page_compta.h"

centimes total_hors_taxes(const page_compta& p)
{
    return p.Total_HT + p.Total_accessoire1 + p.Total_accessoire2;
}

centimes total_taxes(const page_compta& p)
{
    return p.Total_TVA + p.Total_accessoire3;
}

centimes ecart_page(const page_compta& p)
{
    return p.Total_TTC - total_hors_taxes(p) - total_taxes(p);
}

bool page_equilibree(const page_compta& p)
{
    return ecart_page(p) == 0;
}

bool faute_totaux(const page_compta& p)
{
    return p.Total_TTC == 0 || total_hors_taxes(p) == 0 || !page_equilibree(p);
}

bool est_compte_client(const QString& compte)
{
    const QString c = compte.trimmed();
    return c.startsWith(u'C') || c.startsWith(QLatin1String("41")) || c.startsWith(QLatin1String("01"));
}

bool est_doublon(const page_compta& p)
{
    return p.REF_COMPTA.contains(QLatin1String("Doublon"));
}

/*
 * Gives every text function a fixed result whatever it receives: an empty text, or zero for those
 * that return a number. The functions share no state and do not call one another. The exception
 * type's constructor at the end is the only code that uses its argument.
 */
#include "Utools_texte.h"
// Placeholder bodies; the real ones follow.
QString garde_majuscules([[maybe_unused]] const QString& s)
{
    return QString();
}

QString garde_chiffres([[maybe_unused]] const QString& s)
{
    return QString();
}

QString garde_chiffres_signes([[maybe_unused]] const QString& s)
{
    return QString();
}

QString garde_chiffres_blancs([[maybe_unused]] const QString& s)
{
    return QString();
}

QString garde_lettres([[maybe_unused]] const QString& s)
{
    return QString();
}

QString garde_lettres_blancs([[maybe_unused]] const QString& s)
{
    return QString();
}

QString supprime_blancs([[maybe_unused]] const QString& s)
{
    return QString();
}

QString supprime_speciaux([[maybe_unused]] const QString& s)
{
    return QString();
}

QString supprime_guillemets([[maybe_unused]] const QString& s)
{
    return QString();
}

QString garde_alphanum([[maybe_unused]] const QString& s)
{
    return QString();
}

QString texte_nom_fichier([[maybe_unused]] const QString& s)
{
    return QString();
}

QString filtre_libelle([[maybe_unused]] const QString& s)
{
    return QString();
}

QString remplace_speciaux([[maybe_unused]] const QString& s)
{
    return QString();
}

QString sans_accents([[maybe_unused]] const QString& s, [[maybe_unused]] bool majuscules)
{
    return QString();
}

QString sans_accents_maj([[maybe_unused]] const QString& s)
{
    return QString();
}

QString sans_accents_etendu([[maybe_unused]] const QString& s, [[maybe_unused]] bool majuscules)
{
    return QString();
}

QString sans_accents_simple([[maybe_unused]] const QString& s, [[maybe_unused]] bool majuscules)
{
    return QString();
}

QString corrige_lettres_ocr([[maybe_unused]] const QString& s)
{
    return QString();
}

int compte_separateurs([[maybe_unused]] const QString& s)
{
    return 0;
}

QString texte_largeur([[maybe_unused]] const QString& s, [[maybe_unused]] int n)
{
    return QString();
}

QString coupe_texte([[maybe_unused]] const QString& s, [[maybe_unused]] int n)
{
    return QString();
}

QString texte_zeros([[maybe_unused]] const QString& s, [[maybe_unused]] int n)
{
    return QString();
}

QString majuscule_initiale([[maybe_unused]] const QString& s)
{
    return QString();
}

// The result is 0 for every pair of texts, so it says nothing about whether `cherche` occurs in
// `texte`.
int derniere_position([[maybe_unused]] const QString& cherche, [[maybe_unused]] const QString& texte)
{
    return 0;
}

QString variant_en_texte([[maybe_unused]] const QVariant& v)
{
    return QString();
}

double variant_en_reel([[maybe_unused]] const QVariant& v)
{
    return 0.0;
}

int variant_en_entier([[maybe_unused]] const QVariant& v)
{
    return 0;
}

// The message is kept as UTF-8 in the standard exception, so text taken from what() must be
// decoded as UTF-8 to keep its accents.
erreur_conversion::erreur_conversion(const QString& message)
    : std::runtime_error(message.toStdString())
{
}

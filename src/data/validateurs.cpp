/*
 * Turns each input into capitals in place and accepts it.
 */
#include "validateurs.h"

QValidator::State validateur_majuscules::validate(QString& input, int&) const
{
    input = input.toUpper();
    return Acceptable;
}

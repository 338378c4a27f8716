// Input rules shared by the editors of the windows.
#pragma once

#include <QValidator>

// Upper case as the user types or pastes: every text is accepted, in capitals.
class validateur_majuscules : public QValidator
{
public:
    using QValidator::QValidator;
    State validate(QString& input, int& pos) const override;
};

// Date and time functions: dates travel as texts in a few fixed shapes
// (DDMMYY, DDMMYYYY, DD/MM/YY, DD/MM/YYYY, YYYYMMDD).
#pragma once

#include <QString>

// Clock texts.
QString date_du_jour();   // today as YYYYMMDD
QString annee_du_jour();  // the current year, four digits
QString mois_du_jour();   // the current month, two digits
QString heure_hhmm();     // the current time as HHMM
QString heure_hhmmss();   // the current time as HHMMSS

// Date and time functions: dates travel as texts in a few fixed shapes
// (DDMMYY, DDMMYYYY, DD/MM/YY, DD/MM/YYYY, YYYYMMDD).
//
// Two-digit years take the century 20 when they sort below "40" (00 to 39)
// and 19 otherwise. No function raises: where no date can be built the result
// is the empty text (or false).
#pragma once

#include <QString>
#include <QDate>
#include <QVariant>

// True for an acceptable invoice date: exactly 8 digits read as DDMMYYYY, a
// year from 2007 to 2499, a month 1-12, a day within the month (29 for
// February at this stage), and the text itself accepted as a French short
// date (day/month/year separated by "/", real calendar, leap years included).
bool date_valide(const QString& date);

// YYYYMMDD of a trimmed DDMMYY, DDMMYYYY or DD/MM/YYYY text (chosen by its
// length: 6, 8 or 10); empty for any other length. Callers pass mode 8.
QString date_aaaammjj(const QString& date, int mode = 8);

// DDMMYYYY of a 6-character DDMMYY text; any other text is returned unchanged.
QString siecle_jjmmaa(const QString& date);

// Mode 8: DD/MM/YYYY from DDMMYYYY, DD/MM/YYYY or DDMMYY, empty otherwise.
// Mode 4: DDMMYY from DD/MM/YYYY, DDMMYYYY or DDMMYY. Lengths are those of the
// trimmed text, pieces are taken from the text as given. Any other mode gives
// the empty text.
QString formate_date(const QString& date, int mode);

// DD/MM/YYYY of a YYYYMMDD text, empty unless the trimmed text has 8 characters.
QString date_jjmmaaaa(const QString& aaaammjj);

// DD/MM/YYYY of a valid date found in a line of OCR text (digits only, or a
// day and a year around a French or Spanish month name), or empty.
QString extrait_date(const QString& texte);

// DD/MM/YYYY of a valid date written with the name of month 1-12 (upper case,
// without accents) in the text, or empty.
QString cherche_mois_fr(const QString& texte, int mois);
QString cherche_mois_es(const QString& texte, int mois);

// Clock texts.
QString date_du_jour();   // today as YYYYMMDD
QString annee_du_jour();  // the current year, four digits
QString mois_du_jour();   // the current month, two digits
QString heure_hhmm();     // the current time as HHMM
QString heure_hhmmss();   // the current time as HHMMSS

// The date read from a date column (a QDate, a QDateTime, or a text
// "yyyy-MM-dd[...]" or "dd/MM/yyyy[...]"); invalid for a null or no date.
QDate date_colonne(const QVariant& valeur);

// DD/MM/YYYY of the value read from a date column (a QDate, a QDateTime, or a
// text "yyyy-MM-dd[...]" or "dd/MM/yyyy[...]"); empty for a null or no date.
// The one reading of the company row's period and fiscal-year dates.
QString date_colonne_jma(const QVariant& valeur);

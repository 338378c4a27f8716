// What the page analysis reads outside the page itself: the stored
// characters and ruling lines of a page, the user's OCR word corrections and
// the dossier's company values. The OCR windows and the tools hand the
// analysis one implementation of each; the in-memory ones below serve the
// tests and the benchmarks.
#pragma once

#include "extraction_types.h"

#include <QHash>
#include <QPair>
#include <QString>
#include <QVector>

// One OCR word correction (a row of the corrections table, in table order).
struct correction_ocr {
    QString Mot_a_corriger;
    QString Correction;
    bool Debut_ligne = false;  // only at the start of the text
};

// The stored characters and ruling lines of a page. A failed read returns
// false and leaves a reason in `erreur`.
class source_page {
public:
    virtual ~source_page() = default;
    // The characters of the page in reading order (ID_nbre).
    virtual bool elements(int id_batch, int id_page, QVector<element_page> &resultat, QString *erreur = nullptr) = 0;
    // The page's ruling lines in table order: X1, X2, Y1, Y2 in pixels in
    // v[0..3] and X1, X2, Y1, Y2 in tenths of millimetres in v[9..12].
    virtual bool regles(int id_batch, int id_page, QVector<regle_page> &resultat, QString *erreur = nullptr) = 0;
};

// The user's and the system's word corrections, read at every analysis.
class source_corrections {
public:
    virtual ~source_corrections() = default;
    virtual QVector<correction_ocr> corrections() = 0;
};

// The dossier's company values the analysis needs; dates as DD/MM/YYYY.
struct societe_analyse {
    QString SIREN;      // empty when the company has none
    QString SIRET;
    QString NUM_CEE;    // its intra-community VAT number
    QString PER_DEBUT;  // work period
    QString PER_FIN;
};

// The SIRENs the company row names, its own first: the SIREN, the SIRET's
// first nine digits and the nine digits of its VAT number ("FR" and a key of
// two before them); each at most once, a value without its nine digits left
// out.
inline QStringList sirens_de_societe(const societe_analyse &s)
{
    QStringList r;
    auto ajoute = [&r](const QString &siren) {
        if (siren.size() == 9 && !r.contains(siren))
            r << siren;
    };
    auto chiffres = [](const QString &t) {
        QString c;
        for (const QChar x : t)
            if (x.isDigit())
                c += x;
        return c;
    };
    const QString siren = chiffres(s.SIREN), siret = chiffres(s.SIRET), tva = chiffres(s.NUM_CEE);
    ajoute(siren.left(9));
    ajoute(siret.left(9));
    if (tva.size() == 11)
        ajoute(tva.mid(2));
    return r;
}

class source_societe {
public:
    virtual ~source_societe() = default;
    virtual societe_analyse societe() = 0;
};

// In-memory pages: characters and ruling lines per (batch, page).
class pages_memoire : public source_page {
public:
    void pose_elements(int id_batch, int id_page, const QVector<element_page> &e) { elements_[{id_batch, id_page}] = e; }
    void pose_regles(int id_batch, int id_page, const QVector<regle_page> &r) { regles_[{id_batch, id_page}] = r; }
    // A read that fails, to test what the callers do then.
    bool en_panne = false;

    bool elements(int id_batch, int id_page, QVector<element_page> &resultat, QString *erreur = nullptr) override
    {
        if (en_panne) {
            if (erreur)
                *erreur = QStringLiteral("lecture impossible");
            return false;
        }
        resultat = elements_.value({id_batch, id_page});
        return true;
    }
    bool regles(int id_batch, int id_page, QVector<regle_page> &resultat, QString *erreur = nullptr) override
    {
        if (en_panne) {
            if (erreur)
                *erreur = QStringLiteral("lecture impossible");
            return false;
        }
        resultat = regles_.value({id_batch, id_page});
        return true;
    }

private:
    QHash<QPair<int, int>, QVector<element_page>> elements_;
    QHash<QPair<int, int>, QVector<regle_page>> regles_;
};

class corrections_memoire : public source_corrections {
public:
    QVector<correction_ocr> liste;
    QVector<correction_ocr> corrections() override { return liste; }
};

class societe_memoire : public source_societe {
public:
    societe_analyse valeurs;
    societe_analyse societe() override { return valeurs; }
};

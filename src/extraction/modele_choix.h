// The chooser of the field extraction: a gradient-boosted tree model that
// scores the candidates every source proposed for a field of a page. Its file
// is installed with the program and read once; without it, the field
// searches' own values stand.
#pragma once

#include <QString>
#include <QVector>

#include <memory>

namespace choix {

// Rows of numeric features, row after row (`colonnes` values a row).
struct matrice {
    QVector<float> traits;
    int colonnes = 0;
    int lignes() const { return colonnes > 0 ? int(traits.size() / colonnes) : 0; }
};

class modele {
public:
    modele();
    ~modele();
    modele(const modele &) = delete;
    modele &operator=(const modele &) = delete;

    // Reads a model file. A missing, truncated or unreadable file is refused
    // with a French message naming it; the model then stays unloaded.
    bool charge(const QString &chemin, QString *erreur = nullptr);
    bool pret() const;
    // The number of features a row must hold (0 when unloaded).
    int colonnes() const;
    // One score a row, higher is likelier right; empty when unloaded or when
    // the rows do not have the model's width.
    QVector<float> scores(const matrice &m) const;

    // The model installed with the program, read on first use (once per
    // process); a failure is written once to the error log.
    static const modele &installe();
    // Where the installed model is looked for.
    static QString chemin_installe();

private:
    struct impl;
    std::unique_ptr<impl> d;
};

// Training examples: each row labelled 1 (the truth) or 0, and the group
// (page and field) it belongs to, rows of a group side by side.
struct exemples {
    matrice m;
    QVector<float> etiquettes;
    QVector<unsigned> groupes;  // sizes of consecutive groups
};

// Fits a model on the examples with a fixed seed and writes it to `sortie`.
bool entraine(const exemples &e, const QString &sortie, int graine, int fils, QString *erreur = nullptr);

}  // namespace choix

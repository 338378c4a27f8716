// The chooser of the field extraction: a gradient-boosted tree model that
// scores the candidates every source proposed for a field of a page. Its file
// is installed with the program and read once; without it, the field
// searches' own values stand.
#pragma once

#include <QString>
#include <QVector>

#include <functional>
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
    // with a French message naming it; the model then stays unloaded. With
    // `largeur` > 0, a model whose rows hold another number of features is
    // refused too.
    bool charge(const QString &chemin, QString *erreur = nullptr, int largeur = 0);
    bool pret() const;
    // The number of features a row must hold (0 when unloaded).
    int colonnes() const;
    // One score a row, higher is likelier right; empty when unloaded or when
    // the rows do not have the model's width.
    QVector<float> scores(const matrice &m) const;

    // The model installed with the program, read on first use (once per
    // process); a failure is written once to the error log.
    static const modele &installe();
    // Where the installed model is looked for: modele/choix_champs.json in
    // the program's folder.
    static QString chemin_installe();
    // Where the failure to read the installed model is written (the
    // program's error log); a failure met before a writer is given is handed
    // to it when it is given. Without one, it goes to the standard error.
    static void journal(std::function<void(const QString &)> ecrit);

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
    QVector<float> poids;       // empty: every example weighs 1; else one a group, or one a row without groups
};

// Fits a model on the examples with a fixed seed and writes it to `sortie`
// (a ".json" or ".ubj" name picks the format): a ranking objective within
// the groups when groups are given, a logistic one otherwise. The same
// examples, seed and number of threads give the same file (the ranking's
// pairs are drawn thread by thread).
// The trees' regularisation: the least weight of examples a leaf holds, the
// L2 penalty on the leaves' values, the share of the examples each tree draws.
struct regularisation {
    double poids_feuille = 1;
    double lambda = 1;
    double sous_echantillon = 1;
};

bool entraine(const exemples &e, const QString &sortie, int graine, int fils, QString *erreur = nullptr,
              int tours = 300, int profondeur = 6, double pas = 0.1, const regularisation &r = {});

}  // namespace choix

// The chooser's model over XGBoost's C API: one booster, read once and then
// only predicted with, behind a mutex so that analyses on several threads may
// share it.
#include "modele_choix.h"

#include "candidats_champs.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <xgboost/c_api.h>

#include <cmath>
#include <limits>
#include <mutex>

namespace choix {

namespace {

// XGBoost writes its warnings on the standard error; the program reports its
// own refusals, so the library says nothing.
void silence_xgboost()
{
    // Both windows of use, charge and entraine, call this first; the once flag makes later calls
    // cost nothing. The empty callback swallows the library's log text.
    static std::once_flag une_fois;
    std::call_once(une_fois, [] {
        XGBSetGlobalConfig("{\"verbosity\": 0}");
        XGBRegisterLogCallback([](const char *) {});
    });
}

QString message_illisible(const QString &chemin, const QString &raison)
{
    return QStringLiteral("Modèle d'extraction illisible : %1 : %2").arg(QDir::toNativeSeparators(chemin), raison);
}

// A DMatrix that frees itself.
struct matrice_xgb {
    // Stays null until cree succeeds, so the destructor frees only a matrix that exists. Two
    // copies would free the same handle twice: pass it by reference.
    DMatrixHandle h = nullptr;
    ~matrice_xgb()
    {
        if (h)
            XGDMatrixFree(h);
    }
    // Reads the traits row after row, so they must hold lines times columns floats; scores and
    // entraine check that product beforehand. NaN marks a missing value. Call it once per object,
    // as a second call would overwrite h without freeing it.
    bool cree(const matrice &m)
    {
        return XGDMatrixCreateFromMat(m.traits.constData(), bst_ulong(m.lignes()), bst_ulong(m.colonnes),
                                      std::numeric_limits<float>::quiet_NaN(), &h)
               == 0;
    }
};

// XGBoost's reader of its binary models (UBJSON) reads past the end of a cut
// file: a file is walked here first, each length checked against what the
// file holds. Whether the whole file is one complete value.
class lecteur_ubj {
public:
    // Keeps a reference, so the bytes must outlive the reader.
    explicit lecteur_ubj(const QByteArray &octets) : o(octets) {}
    bool complet()
    {
        // Bytes left over after the root value make the file incomplete too, hence the test on the
        // final position.
        char m = 0;
        return octet(m) && valeur(m, 0) && i == o.size();
    }

private:
    const QByteArray &o;
    // Next byte to read, kept between 0 and o.size(); every other method relies on that bound.
    qsizetype i = 0;

    bool octet(char &c)
    {
        if (i >= o.size())
            return false;
        c = o.at(i++);
        return true;
    }
    bool saute(qint64 n)
    {
        // Compared with what remains rather than by adding n to i, so a huge length cannot
        // overflow the sum.
        if (n < 0 || n > o.size() - i)
            return false;
        i += n;
        return true;
    }
    // The size of a value of type `m` written without its marker; -1 for a
    // type of no fixed size.
    static int taille(char m)
    {
        switch (m) {
        case 'Z': case 'N': case 'T': case 'F': return 0;
        case 'i': case 'U': case 'C': return 1;
        case 'I': return 2;
        case 'l': case 'd': return 4;
        case 'L': case 'D': return 8;
        default: return -1;
        }
    }
    bool entier(char m, qint64 &n)
    {
        // Only integer markers are accepted: a float's size is known but cannot serve as a length.
        // Bytes are big-endian: after 'I', 01 2C gives 300; after 'i', FF gives -1, whereas after
        // 'U' it gives 255.
        const int t = (m == 'i' || m == 'U' || m == 'I' || m == 'l' || m == 'L') ? taille(m) : -1;
        if (t <= 0 || o.size() - i < t)
            return false;
        quint64 v = 0;
        for (int k = 0; k < t; ++k)
            v = (v << 8) | quint8(o.at(i++));
        if (m == 'i')
            n = qint8(v);
        else if (m == 'I')
            n = qint16(v);
        else if (m == 'l')
            n = qint32(v);
        else
            n = qint64(v);
        return true;
    }
    bool longueur(qint64 &n)
    {
        char m = 0;
        return octet(m) && entier(m, n) && n >= 0;
    }
    // The marker m has already been consumed. Texts carry a length, containers recurse, and other
    // types are skipped by size. The limit of 64 nested containers bounds the recursion on a
    // damaged file.
    bool valeur(char m, int profondeur)
    {
        if (m == 'S' || m == 'H') {
            qint64 n = 0;
            return longueur(n) && saute(n);
        }
        if (m == '[' || m == '{')
            return profondeur < 64 && conteneur(m == '{', profondeur + 1);
        const int t = taille(m);
        return t >= 0 && saute(t);
    }
    // Starts just after the opening bracket. An optional '$' gives one type for all the values and
    // an optional '#' gives their count; a type without a count is refused.
    bool conteneur(bool objet, int profondeur)
    {
        char type = 0;
        qint64 compte = -1;
        if (i < o.size() && o.at(i) == '$') {
            ++i;
            if (!octet(type) || i >= o.size() || o.at(i) != '#')
                return false;
        }
        if (i < o.size() && o.at(i) == '#') {
            ++i;
            if (!longueur(compte))
                return false;
        }
        if (compte >= 0) {
            const int t = type ? taille(type) : -1;
            // An array of fixed-size values is skipped in one step. Dividing the remainder avoids
            // overflowing the product: 1000 values of type 'd' need 1000 <= remainder / 4, so at
            // least 4000 bytes. Types of size 0 occupy no bytes and must not reach the division.
            if (!objet && t >= 0)
                return t == 0 || compte <= (o.size() - i) / t ? saute(compte * t) : false;
            // A counted container has no closing bracket: the count alone ends it. An object gives
            // a key before each value, and the marker is read only when no shared type was
            // declared.
            for (qint64 k = 0; k < compte; ++k) {
                qint64 n = 0;
                char m = type;
                if (objet && !(longueur(n) && saute(n)))
                    return false;
                if (!type && !octet(m))
                    return false;
                if (!valeur(m, profondeur))
                    return false;
            }
            return true;
        }
        for (;;) {
            char m = 0;
            if (!octet(m))
                return false;
            if (m == (objet ? '}' : ']'))
                return true;
            if (objet) {
                // The byte just tested against '}' was the marker of the key's length, so it is
                // given back for longueur to read. A key has no 'S' marker of its own.
                --i;
                qint64 n = 0;
                if (!(longueur(n) && saute(n) && octet(m)))
                    return false;
            }
            if (!valeur(m, profondeur))
                return false;
        }
    }
};

struct booster_xgb {
    BoosterHandle h = nullptr;
    ~booster_xgb()
    {
        if (h)
            XGBoosterFree(h);
    }
};

// Where a load failure is reported. verrou guards both the writer and the message waiting for one.
struct journal_installe {
    std::mutex verrou;
    std::function<void(const QString &)> ecrit;
    QString en_attente;
};

journal_installe &journal_du_modele()
{
    static journal_installe j;
    return j;
}

void signale(const QString &message)
{
    journal_installe &j = journal_du_modele();
    // Held while the writer runs, so the writer must not call modele::journal itself: the mutex is
    // not recursive.
    std::lock_guard<std::mutex> garde(j.verrou);
    if (j.ecrit) {
        j.ecrit(message);
        return;
    }
    // No writer yet: the message is kept for journal to deliver, replacing an earlier one, and
    // also goes to the standard error.
    j.en_attente = message;
    fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

// A null booster with 0 columns means no model is loaded. The mutex is mutable because the const
// methods lock it too.
struct modele::impl {
    booster_xgb booster;
    int colonnes = 0;
    mutable std::mutex verrou;
};

modele::modele() : d(std::make_unique<impl>()) {}

modele::~modele() = default;

bool modele::charge(const QString &chemin, QString *erreur, int largeur)
{
    silence_xgboost();
    auto refuse = [&](const QString &raison) {
        if (erreur)
            *erreur = message_illisible(chemin, raison);
        return false;
    };
    std::lock_guard<std::mutex> garde(d->verrou);
    // The former model goes before any check, so a refused file leaves the object empty, with pret
    // false, rather than still using the old model.
    if (d->booster.h) {
        XGBoosterFree(d->booster.h);
        d->booster.h = nullptr;
    }
    d->colonnes = 0;

    const QFileInfo info(chemin);
    if (!info.exists())
        return refuse(QStringLiteral("fichier absent"));
    if (!info.isFile())
        return refuse(QStringLiteral("ce n'est pas un fichier"));
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return refuse(QStringLiteral("lecture impossible (%1)").arg(f.errorString()));
    if (f.size() == 0)
        return refuse(QStringLiteral("fichier vide"));
    // Only the .ubj suffix gets the walk; a file with another suffix, such as the installed .json,
    // goes straight to XGBoost's loader.
    if (info.suffix().compare(QLatin1String("ubj"), Qt::CaseInsensitive) == 0) {
        const QByteArray octets = f.readAll();
        if (octets.size() != f.size() || !lecteur_ubj(octets).complet())
            return refuse(QStringLiteral("fichier tronqué, endommagé ou d'un autre format"));
    }
    f.close();

    // Loaded and tested apart from d->booster: each refusal below frees it on return.
    booster_xgb b;
    if (XGBoosterCreate(nullptr, 0, &b.h) != 0)
        return refuse(QStringLiteral("modèle non créé"));
    if (XGBoosterLoadModel(b.h, QFile::encodeName(chemin).constData()) != 0)
        return refuse(QStringLiteral("fichier tronqué, endommagé ou d'un autre format"));
    int arbres = 0;
    if (XGBoosterBoostedRounds(b.h, &arbres) != 0 || arbres <= 0)
        return refuse(QStringLiteral("le modèle ne contient aucun arbre"));
    bst_ulong n = 0;
    if (XGBoosterGetNumFeature(b.h, &n) != 0 || n == 0)
        return refuse(QStringLiteral("nombre de traits inconnu"));
    // A largeur of 0 or less skips this check. A mismatch is refused because the scores would be
    // computed from traits in the wrong places.
    if (largeur > 0 && int(n) != largeur)
        return refuse(QStringLiteral("le modèle attend %1 traits par candidat, l'analyse en donne %2").arg(n).arg(largeur));
    // The analysis runs beside the recognition pool: one thread a prediction.
    if (XGBoosterSetParam(b.h, "nthread", "1") != 0)
        return refuse(QStringLiteral("modèle non paramétré"));
    // A file that loads but cannot predict (a cut tree list) is refused now,
    // not at the first page.
    matrice essai;
    // One row of zeros must give exactly one finite score, which also refuses a model with several
    // outputs per row.
    essai.colonnes = int(n);
    essai.traits.fill(0.f, int(n));
    matrice_xgb m;
    bst_ulong longueur = 0;
    const float *sortie = nullptr;
    if (!m.cree(essai) || XGBoosterPredict(b.h, m.h, 0, 0, 0, &longueur, &sortie) != 0 || longueur != 1
        || !std::isfinite(sortie[0]))
        return refuse(QStringLiteral("le modèle ne calcule pas de score"));

    // d->booster.h was null, so b takes the null and its destructor frees nothing.
    std::swap(d->booster.h, b.h);
    d->colonnes = int(n);
    return true;
}

bool modele::pret() const
{
    std::lock_guard<std::mutex> garde(d->verrou);
    return d->booster.h != nullptr;
}

int modele::colonnes() const
{
    std::lock_guard<std::mutex> garde(d->verrou);
    return d->colonnes;
}

// One score per row, in row order. An empty result means no score could be given: no model, no
// rows, another width or a failed prediction. The lock covers the whole prediction.
QVector<float> modele::scores(const matrice &m) const
{
    std::lock_guard<std::mutex> garde(d->verrou);
    if (!d->booster.h || m.colonnes != d->colonnes || m.lignes() == 0
        || qsizetype(m.lignes()) * m.colonnes != m.traits.size())
        return {};
    matrice_xgb dm;
    if (!dm.cree(m))
        return {};
    bst_ulong longueur = 0;
    const float *sortie = nullptr;
    // The three zeros ask for the normal output, from all the trees, outside training.
    if (XGBoosterPredict(d->booster.h, dm.h, 0, 0, 0, &longueur, &sortie) != 0 || int(longueur) != m.lignes())
        return {};
    // sortie points into memory that XGBoost owns and reuses, so the values are copied before the
    // lock is released.
    return QVector<float>(sortie, sortie + longueur);
}

QString modele::chemin_installe()
{
    // Relative to the program's folder, not to the current directory.
    return QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("modele/choix_champs.json"));
}

const modele &modele::installe()
{
    // Never destroyed: at the process' exit XGBoost's own state may be gone
    // before a static booster would be freed.
    static modele *m = new modele;
    static std::once_flag une_fois;
    // The load is tried once per process, and other threads wait for it. After a failure the
    // reference returned is to an empty model, whose scores are empty.
    std::call_once(une_fois, [] {
        QString erreur;
        if (!m->charge(chemin_installe(), &erreur, nb_traits_candidat()))
            signale(erreur + QStringLiteral(" ; les valeurs des recherches de champs sont gardées"));
    });
    return *m;
}

void modele::journal(std::function<void(const QString &)> ecrit)
{
    journal_installe &j = journal_du_modele();
    std::lock_guard<std::mutex> garde(j.verrou);
    j.ecrit = std::move(ecrit);
    // Delivers a message signalled before the writer was installed, then forgets it so that a
    // later writer does not get it again. An empty function removes the writer.
    if (j.ecrit && !j.en_attente.isEmpty()) {
        j.ecrit(j.en_attente);
        j.en_attente.clear();
    }
}

bool entraine(const exemples &e, const QString &sortie, int graine, int fils, QString *erreur, int tours,
              int profondeur, double pas, const regularisation &r)
{
    silence_xgboost();
    auto echec = [&](const QString &raison) {
        if (erreur)
            *erreur = QStringLiteral("Modèle d'extraction non écrit : %1 : %2").arg(QDir::toNativeSeparators(sortie), raison);
        return false;
    };
    const int lignes = e.m.lignes();
    if (lignes == 0 || e.m.colonnes <= 0 || qsizetype(lignes) * e.m.colonnes != e.m.traits.size())
        return echec(QStringLiteral("aucun exemple"));
    if (e.etiquettes.size() != lignes)
        return echec(QStringLiteral("une étiquette par exemple attendue"));
    // With groups the model learns to order the candidates inside each group; without them it
    // classifies each example on its own.
    const bool rangs = !e.groupes.isEmpty();
    if (rangs) {
        // Groups are consecutive runs of rows: sizes 3, 2 and 4 cover exactly 9 examples.
        qint64 somme = 0;
        for (unsigned g : e.groupes)
            somme += g;
        if (somme != lignes)
            return echec(QStringLiteral("les groupes ne couvrent pas les exemples"));
    }

    // In ranking, a weight applies to a whole group: 9 examples in 3 groups take 3 weights, not 9.
    if (!e.poids.isEmpty() && e.poids.size() != (rangs ? e.groupes.size() : lignes))
        return echec(QStringLiteral("un poids par groupe ou par exemple attendu"));

    matrice_xgb dm;
    if (!dm.cree(e.m))
        return echec(QStringLiteral("matrice non créée"));
    if (XGDMatrixSetFloatInfo(dm.h, "label", e.etiquettes.constData(), bst_ulong(lignes)) != 0)
        return echec(QStringLiteral("étiquettes refusées"));
    if (rangs && XGDMatrixSetUIntInfo(dm.h, "group", e.groupes.constData(), bst_ulong(e.groupes.size())) != 0)
        return echec(QStringLiteral("groupes refusés"));
    if (!e.poids.isEmpty() && XGDMatrixSetFloatInfo(dm.h, "weight", e.poids.constData(), bst_ulong(e.poids.size())) != 0)
        return echec(QStringLiteral("poids refusés"));

    booster_xgb b;
    if (XGBoosterCreate(&dm.h, 1, &b.h) != 0)
        return echec(QStringLiteral("modèle non créé"));
    const QByteArray g = QByteArray::number(graine);
    const QByteArray n = QByteArray::number(qMax(1, fils));
    // Out-of-range settings are brought back rather than refused: a depth of 20 becomes 16, a
    // subsample of 0 becomes 0.05. QByteArray::number writes a decimal point whatever the locale,
    // as XGBoost expects.
    const QList<QPair<const char *, QByteArray>> parametres = {
        {"objective", rangs ? "rank:pairwise" : "binary:logistic"},
        {"seed", g},
        {"nthread", n},
        {"tree_method", "hist"},
        {"max_depth", QByteArray::number(qBound(1, profondeur, 16))},
        {"eta", QByteArray::number(pas, 'g', 6)},
        {"min_child_weight", QByteArray::number(qMax(0.0, r.poids_feuille), 'g', 6)},
        {"lambda", QByteArray::number(qMax(0.0, r.lambda), 'g', 6)},
        {"subsample", QByteArray::number(qBound(0.05, r.sous_echantillon, 1.0), 'g', 6)},
        {"colsample_bytree", "1"},
        {"verbosity", "0"},
    };
    for (const auto &p : parametres)
        if (XGBoosterSetParam(b.h, p.first, p.second.constData()) != 0)
            return echec(QStringLiteral("paramètre %1 refusé").arg(QString::fromLatin1(p.first)));
    for (int i = 0; i < tours; ++i)
        if (XGBoosterUpdateOneIter(b.h, i, dm.h) != 0)
            return echec(QStringLiteral("apprentissage interrompu"));
    // The result is not tested here: if the folder is lacking, the save below fails and reports
    // it.
    QDir().mkpath(QFileInfo(sortie).absolutePath());
    // XGBoost chooses the format from the suffix of sortie, .json or .ubj for instance.
    if (XGBoosterSaveModel(b.h, QFile::encodeName(sortie).constData()) != 0 || !QFileInfo(sortie).isFile())
        return echec(QStringLiteral("écriture impossible"));
    return true;
}

}  // namespace choix

#include "lecture_anticipee.h"
#include "prevision_passage.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <poppler-qt6.h>
#include <tiffio.h>

#include <atomic>
#include <chrono>
#include <cstdio>

#include <sys/stat.h>

#include "ecriture_sure.h"
#include "nsocr_binding.h"
#include "pdf_repare.h"
#include "rendu_pages.h"

namespace {

std::atomic<lecture_anticipee*> courante_{nullptr};

// What tells one state of a file from another without reading it.
struct etat_fichier
{
    bool existe = false;
    qint64 taille = -1;
    qint64 date_ns = -1;
    quint64 inode = 0;
    quint64 peripherique = 0;
    bool operator==(const etat_fichier&) const = default;
};

etat_fichier etat_de(const QString& chemin)
{
    etat_fichier e;
    struct stat s{};
    if (::stat(QFile::encodeName(chemin).constData(), &s) != 0 || !S_ISREG(s.st_mode))
        return e;
    e.existe = true;
    e.taille = s.st_size;
    e.date_ns = qint64(s.st_mtim.tv_sec) * 1000000000 + s.st_mtim.tv_nsec;
    e.inode = s.st_ino;
    e.peripherique = s.st_dev;
    return e;
}

QByteArray empreinte(const QByteArray& octets)
{
    return QCryptographicHash::hash(octets, QCryptographicHash::Sha256);
}

QByteArray empreinte_fichier(const QString& chemin)
{
    QFile f(chemin);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!h.addData(&f))
        return QByteArray();
    return h.result();
}

}  // namespace

struct lecture_anticipee::page
{
    enum etat_t { a_rendre, en_rendu, rendue, en_lecture, lue, prise, liberee, refusee };
    etat_t etat = a_rendre;
    QString fichier;  // the page as a one-page TIFF
    QString refus;    // why it is not drawn
    double t_rendu = 0;
    std::unique_ptr<page_lue> lecture;
    bool liberer_apres = false;  // let go while its reading runs: let go once read
    // Its second reading, asked for by the page loop while it holds the page.
    enum relecture_t { sans, demandee, en_relecture, relue };
    relecture_t relecture = sans;
    bool d_avance = false;  // read again by an idle engine before the loop asked
    reglages_lecture reglages_relecture;
    std::unique_ptr<page_lue> seconde;
    bool en_vol() const { return etat == en_lecture || etat == lue || etat == prise; }
};

struct lecture_anticipee::document
{
    enum etat_t { a_preparer, en_preparation, pret, echec };
    etat_t etat = a_preparer;
    QString origine;   // in the watched folder; empty: read where the task put it
    QString source;    // the file read: the private copy, or the file at its turn
    QString place;     // where the task put it at its turn
    QString dossier;   // work folder of the document
    etat_fichier vu;   // the file as it was copied
    QByteArray empreinte;
    bool adopte = false;
    bool abandonne = false;
    int utilisateurs = 0;  // jobs running on its files
    std::vector<page> pages;
    int rendues = 0;       // pages drawn or refused
    bool assemblage = false;
    QString tiff;          // every page in one TIFF, once written
    QString tiff_place;    // where it went at its turn
    QMap<int, QString> refusees;
};

struct lecture_anticipee::travail
{
    enum genre_t { aucun, preparer, rendre, lire, relire, assembler };
    genre_t genre = aucun;
    std::shared_ptr<document> d;
    int i = 0;
    int generation = 0;
};

// ---------------------------------------------------------------------------
// The pages of the document of the turn, for the window's page loop.

class source_anticipee : public source_pages
{
public:
    source_anticipee(lecture_anticipee& l, std::shared_ptr<lecture_anticipee::document> d)
        : l_(l), d_(std::move(d))
    {
    }
    ~source_anticipee() override
    {
        {
            std::lock_guard<std::mutex> garde(l_.verrou_);
            if (!d_->abandonne)
                l_.abandonne(d_);
        }
        l_.change_.notify_all();
        l_.enleve_dossiers();
    }
    bool prevue(int p) const override
    {
        std::lock_guard<std::mutex> garde(l_.verrou_);
        const lecture_anticipee::page* pg = page_de(p);
        return pg && d_->etat == lecture_anticipee::document::pret && pg->etat != lecture_anticipee::page::refusee;
    }
    bool prete(int p) override
    {
        std::lock_guard<std::mutex> garde(l_.verrou_);
        const lecture_anticipee::page* pg = page_de(p);
        if (!pg)
            return true;
        const auto e = pg->etat;
        return e == lecture_anticipee::page::lue || e == lecture_anticipee::page::prise ||
               e == lecture_anticipee::page::liberee || d_->abandonne ||
               d_->etat != lecture_anticipee::document::pret || !lecteur_possible();
    }
    int progression(int) override { return 0; }
    std::unique_ptr<page_lue> prend(int p) override
    {
        std::unique_ptr<page_lue> r;
        {
            std::lock_guard<std::mutex> garde(l_.verrou_);
            lecture_anticipee::page* pg = page_de(p);
            if (!pg)
                return r;
            if (pg->etat == lecture_anticipee::page::lue)
                r = std::move(pg->lecture);
            if (pg->etat != lecture_anticipee::page::liberee && pg->etat != lecture_anticipee::page::refusee &&
                pg->etat != lecture_anticipee::page::en_lecture)
                pg->etat = lecture_anticipee::page::prise;
        }
        l_.change_.notify_all();
        return r;
    }
    void libere(int p) override
    {
        {
            std::lock_guard<std::mutex> garde(l_.verrou_);
            lecture_anticipee::page* pg = page_de(p);
            if (!pg)
                return;
            if (pg->etat == lecture_anticipee::page::en_lecture) {
                pg->liberer_apres = true;
            } else if (pg->etat != lecture_anticipee::page::refusee) {
                pg->etat = lecture_anticipee::page::liberee;
                pg->lecture.reset();
            }
            pg->seconde.reset();
        }
        l_.change_.notify_all();
    }
    void reprend_apres(int, const reglages_lecture& reglages) override
    {
        {
            std::lock_guard<std::mutex> garde(l_.verrou_);
            l_.reglages_ = reglages;
            ++l_.generation_;
            l_.oublie_lectures();
        }
        l_.change_.notify_all();
    }
    bool meme_lecture(const reglages_lecture& reglages) const override
    {
        std::lock_guard<std::mutex> garde(l_.verrou_);
        return ::meme_lecture(l_.reglages_, reglages);
    }
    bool relit(int p, const reglages_lecture& reglages) override
    {
        {
            std::lock_guard<std::mutex> garde(l_.verrou_);
            lecture_anticipee::page* trouvee = page_de(p);
            if (!trouvee || d_->abandonne || d_->etat != lecture_anticipee::document::pret || !lecteur_possible())
                return false;
            lecture_anticipee::page& pg = *trouvee;
            if (pg.fichier.isEmpty() || pg.etat == lecture_anticipee::page::refusee ||
                pg.etat == lecture_anticipee::page::liberee)
                return false;
            const bool meme = meme_seconde_lecture(pg.reglages_relecture, reglages);
            if (pg.relecture == lecture_anticipee::page::relue && pg.d_avance && meme) {
                // Already read again while an engine was idle.
                pg.d_avance = false;
                return true;
            }
            if (pg.relecture == lecture_anticipee::page::en_relecture) {
                pg.d_avance = false;
                return meme;
            }
            pg.seconde.reset();
            pg.d_avance = false;
            pg.reglages_relecture = reglages;
            pg.relecture = lecture_anticipee::page::demandee;
        }
        l_.change_.notify_all();
        return true;
    }
    bool relue(int p) override
    {
        std::lock_guard<std::mutex> garde(l_.verrou_);
        const lecture_anticipee::page* pg = page_de(p);
        if (!pg)
            return true;
        const auto r = pg->relecture;
        return r == lecture_anticipee::page::relue || r == lecture_anticipee::page::sans || d_->abandonne ||
               !lecteur_possible();
    }
    std::unique_ptr<page_lue> prend_relue(int p) override
    {
        std::lock_guard<std::mutex> garde(l_.verrou_);
        lecture_anticipee::page* pg = page_de(p);
        if (!pg || pg->relecture != lecture_anticipee::page::relue)
            return nullptr;
        pg->relecture = lecture_anticipee::page::sans;
        return std::move(pg->seconde);
    }

private:
    // Page p of the document (from 1), null past its pages (under the lock).
    lecture_anticipee::page* page_de(int p) const
    {
        return p >= 1 && p <= int(d_->pages.size()) ? &d_->pages[size_t(p - 1)] : nullptr;
    }
    // A worker has, or may still get, an engine (under the lock).
    bool lecteur_possible() const
    {
        return l_.nsocr_ != nullptr && !(l_.demarres_ >= l_.moteurs_ && l_.lecteurs_ == 0);
    }

    lecture_anticipee& l_;
    std::shared_ptr<lecture_anticipee::document> d_;
};

// ---------------------------------------------------------------------------

lecture_anticipee::lecture_anticipee(const QString& traites, int moteurs, qint64 limite_taille)
    : dossier_(QDir(traites).filePath(QStringLiteral(".talvane lecture en avance"))), moteurs_(qMax(1, moteurs)),
      limite_taille_(limite_taille)
{
    QDir(dossier_).removeRecursively();
    QDir().mkpath(dossier_);
    courante_ = this;
    // No reading ahead: the window reads its documents itself.
    if (moteurs < 1)
        return;
    // The workers draw from the start; they recognise once the window has
    // given them its engines. A single engine would stand idle while its
    // pages are drawn: one more worker only draws, beside it.
    // One more reads the second passes.
    const int travailleurs = (moteurs_ == 1 ? 2 : moteurs_) + 1;
    relecteur_ = travailleurs - 1;
    threads_.reserve(size_t(travailleurs));
    for (int i = 0; i < travailleurs; ++i)
        threads_.emplace_back([this, i] { travaille(i); });
}

lecture_anticipee::~lecture_anticipee()
{
    lecture_anticipee* moi = this;
    courante_.compare_exchange_strong(moi, nullptr);
    desarme();
    {
        std::lock_guard<std::mutex> garde(verrou_);
        fin_ = true;
    }
    change_.notify_all();
    for (std::thread& t : threads_)
        t.join();
    {
        std::lock_guard<std::mutex> garde(verrou_);
        while (!documents_.empty())
            abandonne(documents_.front());
    }
    QDir(dossier_).removeRecursively();
    if (!dossier_bitmaps_.isEmpty())
        QDir(dossier_bitmaps_).removeRecursively();
}

QStringList lecture_anticipee::pdf_du_dossier(const QString& dossier)
{
    QStringList r;
    for (const QFileInfo& fi : QDir(dossier).entryInfoList({QStringLiteral("*.pdf")}, QDir::Files,
                                                           QDir::Name | QDir::IgnoreCase)) {
        if (!fi.fileName().startsWith(QLatin1Char('.')))
            r << fi.absoluteFilePath();
    }
    return r;
}

lecture_anticipee* lecture_anticipee::courante()
{
    return courante_;
}

bool lecture_anticipee::armee() const
{
    std::lock_guard<std::mutex> garde(verrou_);
    return nsocr_ != nullptr;
}

void lecture_anticipee::arme(NsocrLibrary& nsocr, TOCR4* tocr, const reglages_lecture& reglages, int limite_ms,
                             std::shared_ptr<const contexte_prevision> prevision)
{
    if (reglages.tocr && dossier_bitmaps_.isEmpty()) {
        // The TOCR work bitmaps of the workers, in a folder only this user reads.
        QTemporaryDir dossier(QDir::tempPath() + QStringLiteral("/talvane_tocr_XXXXXX"));
        if (dossier.isValid()) {
            dossier.setAutoRemove(false);
            dossier_bitmaps_ = dossier.path();
            QFile::setPermissions(dossier_bitmaps_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    {
        std::lock_guard<std::mutex> garde(verrou_);
        if (nsocr_ || threads_.empty())
            return;
        nsocr_ = &nsocr;
        tocr_ = tocr;
        prevision_ = std::move(prevision);
        if (!::meme_lecture(reglages_, reglages)) {
            reglages_ = reglages;
            ++generation_;
            oublie_lectures();
        }
        limite_ms_ = limite_ms;
        ++armement_;
        demarres_ = 0;
    }
    change_.notify_all();
}

void lecture_anticipee::desarme(const NsocrLibrary* nsocr)
{
    {
        std::unique_lock<std::mutex> garde(verrou_);
        if (!nsocr_ || (nsocr && nsocr != nsocr_))
            return;
        nsocr_ = nullptr;
        ++armement_;
        change_.notify_all();
        // Every engine of the workers released (a page being read is
        // finished first) before the library may go.
        change_.wait(garde, [this] { return moteurs_vivants_ == 0; });
        tocr_ = nullptr;
        demarres_ = 0;
    }
    change_.notify_all();
    enleve_dossiers();
}

void lecture_anticipee::prevoit(const QStringList& fichiers)
{
    {
        std::lock_guard<std::mutex> garde(verrou_);
        std::deque<std::shared_ptr<document>> ordre;
        std::vector<std::shared_ptr<document>> anciens;
        for (const auto& d : documents_) {
            if (d->adopte)
                ordre.push_back(d);
            else
                anciens.push_back(d);
        }
        for (const QString& f : fichiers) {
            std::shared_ptr<document> d;
            for (auto& a : anciens) {
                if (a && a->origine == f) {
                    d = a;
                    a.reset();
                    break;
                }
            }
            if (!d) {
                d = std::make_shared<document>();
                d->origine = f;
                d->dossier = QDir(dossier_).filePath(QString::number(++compteur_));
            }
            ordre.push_back(d);
        }
        documents_ = ordre;
        // The files that are no longer there, or no longer ready.
        for (auto& a : anciens) {
            if (a) {
                documents_.push_back(a);
                abandonne(a);
            }
        }
    }
    change_.notify_all();
    enleve_dossiers();
}

void lecture_anticipee::tour(const QString& pris, const QString& place)
{
    std::shared_ptr<document> d;
    {
        std::unique_lock<std::mutex> garde(verrou_);
        // What was left of the previous turn.
        for (size_t i = 0; i < documents_.size();) {
            if (documents_[i]->adopte)
                abandonne(documents_[i]);
            else
                ++i;
        }
        for (const auto& a : documents_)
            if (a->origine == pris)
                d = a;
        // Its copy is being made: a moment.
        if (d)
            change_.wait(garde, [&] { return d->etat != document::en_preparation || d->abandonne; });
        if (d && d->etat == document::a_preparer) {
            // Not begun: read where it now lies.
            d->origine.clear();
            d->source = place;
        }
    }
    change_.notify_all();
    if (d && !d->origine.isEmpty()) {
        // Read ahead: still the very file that was read?
        bool meme = false;
        {
            std::lock_guard<std::mutex> garde(verrou_);
            meme = d->etat == document::pret && !d->abandonne;
        }
        if (meme) {
            etat_fichier maintenant = etat_de(place);
            meme = maintenant == d->vu && empreinte_fichier(place) == d->empreinte;
        }
        std::lock_guard<std::mutex> garde(verrou_);
        if (!meme) {
            if (d->etat == document::pret || d->etat == document::echec)
                ++relus_;
            if (!d->abandonne)
                abandonne(d);
            d.reset();
        } else {
            ++adoptes_;
        }
    }
    {
        std::lock_guard<std::mutex> garde(verrou_);
        if (!d) {
            d = std::make_shared<document>();
            d->source = place;
            d->dossier = QDir(dossier_).filePath(QString::number(++compteur_));
        }
        d->adopte = true;
        d->place = place;
        // The document of the turn comes first.
        for (auto it = documents_.begin(); it != documents_.end(); ++it) {
            if (*it == d) {
                documents_.erase(it);
                break;
            }
        }
        documents_.push_front(d);
    }
    change_.notify_all();
    enleve_dossiers();
}

bool lecture_anticipee::fournit_tiff(const QString& pdf, const QString& tiff, QMap<int, QString>& refusees)
{
    std::shared_ptr<document> d;
    std::unique_lock<std::mutex> garde(verrou_);
    for (const auto& a : documents_)
        if (a->adopte && a->place == pdf)
            d = a;
    if (!d || !nsocr_)
        return false;
    auto fini = [&] { return !d->tiff.isEmpty() || d->etat == document::echec || d->abandonne || !nsocr_; };
    while (!fini()) {
        garde.unlock();
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        garde.lock();
        if (fini())
            break;
        change_.wait_for(garde, std::chrono::milliseconds(5));
    }
    if (d->tiff.isEmpty() || d->etat == document::echec || d->abandonne)
        return false;
    const QString pose = d->tiff;
    garde.unlock();
    // Readable by every workstation, as the other page images; rename(2)
    // replaces the target in one step.
    QFile::setPermissions(pose, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                                    QFileDevice::WriteUser | QFileDevice::ReadGroup | QFileDevice::ReadOther);
    if (std::rename(QFile::encodeName(pose).constData(), QFile::encodeName(tiff).constData()) != 0)
        return false;
    garde.lock();
    d->tiff.clear();
    d->tiff_place = tiff;
    refusees = d->refusees;
    return true;
}

std::unique_ptr<source_pages> lecture_anticipee::pages(const QString& tiff, const reglages_lecture& reglages)
{
    std::shared_ptr<document> d;
    {
        std::lock_guard<std::mutex> garde(verrou_);
        for (const auto& a : documents_)
            if (a->adopte && !a->tiff_place.isEmpty() && a->tiff_place == tiff)
                d = a;
        if (!d || d->etat != document::pret)
            return nullptr;
        if (!::meme_lecture(reglages_, reglages)) {
            // Read with other settings: read again with the window's.
            reglages_ = reglages;
            ++generation_;
            oublie_lectures();
        }
    }
    change_.notify_all();
    return std::make_unique<source_anticipee>(*this, d);
}

int lecture_anticipee::pic_en_vol() const
{
    std::lock_guard<std::mutex> garde(verrou_);
    return pic_en_vol_;
}

int lecture_anticipee::documents_adoptes() const
{
    std::lock_guard<std::mutex> garde(verrou_);
    return adoptes_;
}

int lecture_anticipee::documents_relus() const
{
    std::lock_guard<std::mutex> garde(verrou_);
    return relus_;
}

void lecture_anticipee::abandonne(std::shared_ptr<document> d)
{
    d->abandonne = true;
    for (page& p : d->pages) {
        p.lecture.reset();
        p.seconde.reset();
    }
    for (auto it = documents_.begin(); it != documents_.end(); ++it) {
        if (*it == d) {
            documents_.erase(it);
            break;
        }
    }
    if (d->utilisateurs == 0)
        a_enlever_ << d->dossier;
}

void lecture_anticipee::enleve_dossiers()
{
    QStringList dossiers;
    {
        std::lock_guard<std::mutex> garde(verrou_);
        dossiers.swap(a_enlever_);
    }
    for (const QString& d : dossiers)
        QDir(d).removeRecursively();
}

void lecture_anticipee::oublie_lectures()
{
    for (const auto& d : documents_)
        for (page& p : d->pages) {
            if (p.etat == page::lue) {
                p.lecture.reset();
                p.etat = page::rendue;
            }
            if (p.d_avance && p.relecture == page::relue) {
                p.seconde.reset();
                p.relecture = page::sans;
                p.d_avance = false;
            }
        }
}

// A second reading the page loop asks for; else, with `probables`, the
// second reading of a page read by TOCR that the loop has not taken yet: one
// whose first reading looks like one the loop will read again, or one of the
// next `d_avance` pages (the one the loop holds first), in case its fields
// look wrong.
bool lecture_anticipee::choisit_relecture(travail& t, bool probables, int d_avance)
{
    for (const auto& d : documents_) {
        if (!d->adopte || d->abandonne)
            continue;
        for (size_t i = 0; i < d->pages.size(); ++i) {
            page& p = d->pages[i];
            if (p.relecture != page::demandee)
                continue;
            p.relecture = page::en_relecture;
            t.genre = travail::relire;
            t.d = d;
            t.i = int(i);
            ++d->utilisateurs;
            return true;
        }
    }
    if (!reglages_.tocr || !reglages_.seconde_lecture || !probables)
        return false;
    auto relit_d_avance = [&](const std::shared_ptr<document>& d, size_t i) {
        page& p = d->pages[i];
        p.relecture = page::en_relecture;
        p.d_avance = true;
        p.reglages_relecture = reglages_seconde(reglages_);
        t.genre = travail::relire;
        t.d = d;
        t.i = int(i);
        t.generation = generation_;
        ++d->utilisateurs;
        return true;
    };
    auto a_relire = [](const page& p) {
        return p.etat == page::lue && p.relecture == page::sans && p.lecture && p.lecture->lue && !p.fichier.isEmpty();
    };
    // A page whose first reading looks like one the loop will read again.
    for (const auto& d : documents_) {
        if (d->abandonne || d->etat != document::pret)
            continue;
        for (size_t i = 0; i < d->pages.size(); ++i)
            if (a_relire(d->pages[i]) && d->pages[i].lecture->seconde_probable)
                return relit_d_avance(d, i);
    }
    // Where the first readings are guessed, the other pages are read again
    // only when the loop asks: every core goes to the readings it waits for.
    if (d_avance <= 0 || prevision_)
        return false;
    int rang = 0;
    for (const auto& d : documents_) {
        if (d->abandonne || d->etat != document::pret)
            continue;
        for (size_t i = 0; i < d->pages.size() && rang < d_avance; ++i) {
            page& p = d->pages[i];
            if (p.etat == page::liberee || p.etat == page::refusee)
                continue;
            ++rang;
            if (a_relire(p))
                return relit_d_avance(d, i);
        }
    }
    return false;
}

// How many of the pages not yet stored may be recognised. When the page
// loop may ask for second readings it holds a page while one is made: the
// engines then go on with as many pages again (two at least) instead of
// waiting with it.
int lecture_anticipee::fenetre_lecture() const
{
    return reglages_.tocr && reglages_.seconde_lecture ? moteurs_ + qMax(moteurs_, 2) : moteurs_;
}

// The next job, in the order of the turns: the pages of the first document
// first, a page recognised before a later one is drawn. Only the first
// pages not yet stored (`fenetre_lecture`) may be recognised, taken in page
// order, so the page the window waits for always finds an engine first; the
// other documents are drawn at most `moteurs_` pages further.
bool lecture_anticipee::choisit(travail& t, bool lecteur)
{
    // A second reading the page loop waits for comes before anything, when
    // the instance that reads them is busy (free, it takes it itself and
    // this one goes on with the first readings).
    if (lecteur && !relecteur_attend_ && choisit_relecture(t, false, 0))
        return true;
    const int lecture = fenetre_lecture();
    const int rendu = lecture + moteurs_;
    int rang = 0;
    bool premier = true;
    for (const auto& d : documents_) {
        if (d->etat == document::echec)
            continue;
        if (d->etat == document::a_preparer) {
            if (!premier && rang >= rendu)
                return false;
            d->etat = document::en_preparation;
            t.genre = travail::preparer;
            t.d = d;
            ++d->utilisateurs;
            return true;
        }
        if (d->etat == document::en_preparation)
            return false;
        if (!d->assemblage && d->rendues == int(d->pages.size())) {
            d->assemblage = true;
            t.genre = travail::assembler;
            t.d = d;
            ++d->utilisateurs;
            return true;
        }
        for (size_t i = 0; i < d->pages.size(); ++i) {
            page& p = d->pages[i];
            if (p.etat == page::liberee || p.etat == page::refusee)
                continue;
            if (p.etat == page::rendue && lecteur && rang < lecture) {
                p.etat = page::en_lecture;
                t.genre = travail::lire;
                t.d = d;
                t.i = int(i);
                t.generation = generation_;
                ++d->utilisateurs;
                int vol = 0;
                for (const auto& e : documents_)
                    for (const page& q : e->pages)
                        vol += q.en_vol() ? 1 : 0;
                pic_en_vol_ = qMax(pic_en_vol_, vol);
                return true;
            }
            if (p.etat == page::a_rendre && (premier || rang < rendu)) {
                p.etat = page::en_rendu;
                t.genre = travail::rendre;
                t.d = d;
                t.i = int(i);
                ++d->utilisateurs;
                return true;
            }
            ++rang;
        }
        premier = false;
    }
    // An engine with nothing to read reads again ahead a page it may have
    // to read again anyway.
    return lecteur && choisit_relecture(t, true, lecture);
}

void lecture_anticipee::travaille(int numero)
{
    // The workers past the engines' count only draw.
    const bool relecteur = numero == relecteur_;
    const bool lecteur = numero < moteurs_ || relecteur;
    reglages_lecture reglages;
    std::unique_ptr<moteur_travail> m;
    int armement_vu = 0;  // the arming the worker's engine belongs to (or was tried for)
    std::unique_ptr<Poppler::Document> pdf;
    QString pdf_ouvert;
    for (;;) {
        travail t;
        NsocrLibrary* nsocr = nullptr;
        int generation_reglages = 0;
        bool creer = false, liberer = false;
        {
            std::unique_lock<std::mutex> garde(verrou_);
            change_.wait(garde, [&] {
                if (fin_)
                    return true;
                liberer = m && (!nsocr_ || armement_vu != armement_);
                creer = lecteur && !m && nsocr_ && armement_vu != armement_;
                if (liberer || creer)
                    return true;
                if (relecteur) {
                    relecteur_attend_ = m && !choisit_relecture(t, true, 3);
                    return m && !relecteur_attend_;
                }
                return choisit(t, m != nullptr);
            });
            if (liberer) {
                // released below, outside the lock
            } else if (creer) {
                armement_vu = armement_;
                nsocr = nsocr_;
                reglages = reglages_;
                generation_reglages = generation_;
                ++moteurs_vivants_;
            } else if (t.genre == travail::aucun) {
                break;
            } else if (t.genre == travail::lire && m->generation != generation_) {
                reglages = reglages_;
                m->generation = generation_;
                m->applique(reglages);
            }
        }
        if (liberer) {
            m.reset();
            std::lock_guard<std::mutex> garde(verrou_);
            if (relecteur)
                relecteur_attend_ = false;
            --moteurs_vivants_;
            --lecteurs_;
            change_.notify_all();
            continue;
        }
        if (creer) {
            QString bitmap;
            if (!dossier_bitmaps_.isEmpty()) {
                const QString dossier = dossier_bitmaps_ + QStringLiteral("/%1").arg(numero);
                QDir().mkpath(dossier);
                bitmap = dossier + QLatin1Char('/') + reglages.nom_bitmap;
            }
            auto nouveau = std::make_unique<moteur_travail>(*nsocr, bitmap);
            const bool pret = nouveau->cree(reglages, limite_ms_);
            if (!pret)
                nouveau.reset();
            std::lock_guard<std::mutex> garde(verrou_);
            ++demarres_;
            if (pret) {
                m = std::move(nouveau);
                m->generation = generation_reglages;
                ++lecteurs_;
            } else {
                --moteurs_vivants_;
            }
            change_.notify_all();
            continue;
        }
        document& d = *t.d;
        switch (t.genre) {
        case travail::preparer:
            prepare(d);
            break;
        case travail::rendre:
            rend(d, t.i, pdf, pdf_ouvert);
            break;
        case travail::assembler:
            assemble(d);
            break;
        case travail::lire: {
            QString fichier;
            double t_rendu = 0;
            std::shared_ptr<const contexte_prevision> prevision;
            {
                std::lock_guard<std::mutex> garde(verrou_);
                fichier = d.pages[size_t(t.i)].fichier;
                t_rendu = d.pages[size_t(t.i)].t_rendu;
                prevision = prevision_;
            }
            std::unique_ptr<page_lue> r;
            if (m->charge(fichier)) {
                reglages_lecture lr = reglages;
                lr.document = fichier;
                r = lit_page_moteur(*m, tocr_, 0, t.i + 1, lr);
                r->t_rendu += t_rendu;
                if (prevision && reglages.tocr && reglages.seconde_lecture)
                    r->seconde_probable = seconde_probable(*r, *prevision);
            }
            std::lock_guard<std::mutex> garde(verrou_);
            page& p = d.pages[size_t(t.i)];
            if (d.abandonne || p.liberer_apres) {
                p.etat = page::liberee;
            } else if (t.generation != generation_) {
                // Settings changed meanwhile: read again.
                p.etat = page::rendue;
            } else {
                p.lecture = std::move(r);
                p.etat = page::lue;
            }
            break;
        }
        case travail::relire: {
            QString fichier;
            reglages_lecture pour;
            {
                std::lock_guard<std::mutex> garde(verrou_);
                fichier = d.pages[size_t(t.i)].fichier;
                pour = d.pages[size_t(t.i)].reglages_relecture;
            }
            std::unique_ptr<page_lue> r;
            if (m->charge(fichier)) {
                reglages_lecture tient = reglages;
                tient.document = fichier;
                r = relit_page_moteur(*m, tocr_, 0, t.i + 1, pour, tient);
            }
            std::lock_guard<std::mutex> garde(verrou_);
            page& p = d.pages[size_t(t.i)];
            if (p.relecture == page::en_relecture) {
                if (d.abandonne || (p.d_avance && t.generation != generation_)) {
                    p.relecture = page::sans;
                    p.d_avance = false;
                } else {
                    p.seconde = std::move(r);
                    p.relecture = page::relue;
                }
            }
            break;
        }
        case travail::aucun:
            break;
        }
        {
            std::lock_guard<std::mutex> garde(verrou_);
            if (--d.utilisateurs == 0 && d.abandonne)
                a_enlever_ << d.dossier;
        }
        change_.notify_all();
        enleve_dossiers();
    }
    if (m) {
        m.reset();
        std::lock_guard<std::mutex> garde(verrou_);
        --moteurs_vivants_;
        --lecteurs_;
    }
    if (relecteur) {
        std::lock_guard<std::mutex> garde(verrou_);
        relecteur_attend_ = false;
    }
    change_.notify_all();
}

// The document's copy, its digest and its pages. A file that changes while
// it is copied, or that is too large to be converted, is left to its turn.
void lecture_anticipee::prepare(document& d)
{
    QString origine, source;
    {
        std::lock_guard<std::mutex> garde(verrou_);
        origine = d.origine;
        source = d.source;
    }
    bool ok = true;
    etat_fichier vu;
    QByteArray digest;
    QDir().mkpath(d.dossier);
    if (!origine.isEmpty()) {
        vu = etat_de(origine);
        ok = vu.existe && vu.taille <= limite_taille_;
        QByteArray octets;
        if (ok) {
            QFile f(origine);
            ok = f.open(QIODevice::ReadOnly);
            if (ok)
                octets = f.readAll();
            ok = ok && octets.size() == vu.taille && etat_de(origine) == vu;
        }
        if (ok) {
            digest = empreinte(octets);
            source = QDir(d.dossier).filePath(QStringLiteral("document.pdf"));
            QFile copie(source);
            ok = copie.open(QIODevice::WriteOnly) && copie.write(octets) == octets.size();
        }
    } else {
        // Read where the task put it; a file the window reads as PDF is not drawn.
        const etat_fichier e = etat_de(source);
        ok = e.existe && e.taille <= limite_taille_;
    }
    int pages = 0;
    if (ok) {
        std::unique_ptr<Poppler::Document> doc = rendu_tiff::ouvre_pdf(source);
        ok = doc && !doc->isLocked();
        if (ok)
            pages = doc->numPages();
        ok = ok && pages >= 1;
        // A document whose pages the repairing reading counts otherwise is
        // drawn by the window from its repaired copy.
        if (ok) {
            const lecture_pdf lecture = lit_pdf_repare(source);
            ok = lecture.pages < 0 || lecture.pages == pages;
        }
    }
    std::lock_guard<std::mutex> garde(verrou_);
    d.vu = vu;
    d.empreinte = digest;
    d.source = source;
    if (ok) {
        d.pages.resize(size_t(pages));
        d.etat = document::pret;
    } else {
        d.etat = document::echec;
    }
}

void lecture_anticipee::rend(document& d, int i, std::unique_ptr<Poppler::Document>& pdf, QString& pdf_ouvert)
{
    QString source, cle;
    int pages = 0;
    {
        std::lock_guard<std::mutex> garde(verrou_);
        source = d.source;
        // The document kept open serves the same document only: a later
        // file of the same name (read where it lies) is opened anew.
        cle = d.dossier + QLatin1Char('\n') + source;
        pages = int(d.pages.size());
    }
    QElapsedTimer montre;
    montre.start();
    if (pdf_ouvert != cle) {
        pdf = rendu_tiff::ouvre_pdf(source);
        pdf_ouvert = cle;
    }
    QImage image;
    QString refus = pdf ? rendu_tiff::rend_page(*pdf, i, image) : QStringLiteral("!document PDF illisible");
    QString fichier;
    bool echec = refus.startsWith(QLatin1Char('!'));
    if (refus.isEmpty()) {
        fichier = QDir(d.dossier).filePath(QStringLiteral("page_%1.tiff").arg(i));
        TIFF* p = TIFFOpen(QFile::encodeName(fichier).constData(), "w");
        const bool ok = p && rendu_tiff::ecrit_page_grise(p, image, i, pages);
        if (p)
            TIFFClose(p);
        echec = !ok;
    }
    const double secondes = montre.nsecsElapsed() / 1e9;
    std::lock_guard<std::mutex> garde(verrou_);
    page& pg = d.pages[size_t(i)];
    pg.t_rendu = secondes;
    if (echec) {
        // The window converts it and says why.
        d.etat = document::echec;
        pg.etat = page::refusee;
    } else if (!refus.isEmpty()) {
        pg.refus = refus;
        pg.etat = page::refusee;
    } else {
        pg.fichier = fichier;
        pg.etat = page::rendue;
    }
    ++d.rendues;
}

// Every page in one TIFF, in page order, a page that could not be drawn
// keeping its place; on the disk before the window takes it.
void lecture_anticipee::assemble(document& d)
{
    std::vector<std::pair<QString, QString>> pages;
    {
        std::lock_guard<std::mutex> garde(verrou_);
        if (d.etat != document::pret)
            return;
        for (const page& p : d.pages)
            pages.emplace_back(p.fichier, p.refus);
    }
    const QString chemin = QDir(d.dossier).filePath(QStringLiteral("document.tiff"));
    QMap<int, QString> refusees;
    bool ok = false;
    if (TIFF* t = TIFFOpen(QFile::encodeName(chemin).constData(), "w")) {
        ok = true;
        const int n = int(pages.size());
        for (int i = 0; ok && i < n; ++i) {
            if (!pages[size_t(i)].second.isEmpty()) {
                refusees.insert(i + 1, pages[size_t(i)].second);
                ok = rendu_tiff::ecrit_page_vide(t, i, n);
            } else {
                ok = rendu_tiff::copie_page_tiff(pages[size_t(i)].first, t);
            }
        }
        TIFFClose(t);
    }
    ok = ok && synchronise_fichier(chemin).ecrit;
    std::lock_guard<std::mutex> garde(verrou_);
    if (ok) {
        d.tiff = chemin;
        d.refusees = refusees;
    } else {
        d.etat = document::echec;
    }
}

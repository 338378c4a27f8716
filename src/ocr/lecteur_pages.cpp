/*
 * Reads the pages of one document on several worker threads and hands them to a page loop by page
 * number. Workers share one mutex-guarded state: under it travaille() picks a task, then reads
 * outside it on its own engine handles and files the result under the mutex again. The loop polls
 * prete(), takes with prend(), may ask for a second reading through relit(), relue() and
 * prend_relue(), and ends with libere(), which opens a place for another page. A generation
 * number, raised at each change of settings, tells stale readings from current ones.
 */
#include "lecteur_pages.h"
#include "prevision_passage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include "bitmap_travail.h"
#include "nsocr_binding.h"

namespace {

// An engine count usable as a loop bound: an error code or a negative value becomes 0, so the loop
// does not run.
int nombre_ok(int n)
{
    return nsocr_error(n) || n < 0 ? 0 : n;
}

// The reading of `page` taken out of `lectures`; null when there is none.
std::unique_ptr<page_lue> retire(std::map<int, std::unique_ptr<page_lue>>& lectures, int page)
{
    // find() rather than operator[]: the latter would insert a null entry, which prete() and
    // relue() would count as a finished reading.
    const auto it = lectures.find(page);
    if (it == lectures.end())
        return nullptr;
    std::unique_ptr<page_lue> r = std::move(it->second);
    lectures.erase(it);
    return r;
}

}  // namespace

moteur_travail::moteur_travail(NsocrLibrary& nsocr, const QString& bitmap) : ns(nsocr), bitmap(bitmap) {}

// Handles go in the reverse order of their creation. A handle still at 0 was never created, so an
// engine whose cree() stopped halfway is released correctly too.
moteur_travail::~moteur_travail()
{
    if (img) {
        ns.Img_Unload(img);
        ns.Img_Destroy(img);
    }
    if (ocr)
        ns.Ocr_Destroy(ocr);
    if (cfg)
        ns.Cfg_Destroy(cfg);
}

// Stops at the first object that cannot be created; those already made are left for the
// destructor.
bool moteur_travail::cree(const reglages_lecture& r, int limite_ms)
{
    if (nsocr_error(ns.Cfg_Create(cfg)) || cfg == 0)
        return false;
    ns.Cfg_LoadOptions(cfg, QStringLiteral("Config.dat"));
    // Set after the options file, so where both name an option the value of `r` stands. The time
    // limit comes last for the same reason.
    applique(r);
    if (limite_ms > 0)
        ns.Cfg_SetOption(cfg, 0, QStringLiteral("Main/TimeLimit"), QString::number(limite_ms));
    if (nsocr_error(ns.Ocr_Create(cfg, ocr)) || ocr == 0)
        return false;
    return !nsocr_error(ns.Img_Create(ocr, img)) && img != 0;
}

bool moteur_travail::demarre(const reglages_lecture& r, int limite_ms)
{
    return cree(r, limite_ms) && charge(r.document);
}

bool moteur_travail::charge(const QString& document)
{
    if (charge_ == document)
        return true;
    // Forgotten before the load: after a failure the next call with the same name tries again
    // instead of taking the document as held.
    charge_.clear();
    if (nsocr_error(ns.Img_LoadFile(img, document)))
        return false;
    charge_ = document;
    return true;
}

// Set in list order, so the later of two entries for one path wins. An option not in the list
// keeps the value it had.
void moteur_travail::applique(const reglages_lecture& r)
{
    for (const auto& [chemin, valeur] : r.options)
        ns.Cfg_SetOption(cfg, 0, chemin, valeur);
}

// Compares just what an NSOCR second reading depends on. The document is left out because
// relit_page_moteur() replaces it by the one the engine holds; a request for TOCR is never served
// by such a reading.
bool meme_seconde_lecture(const reglages_lecture& faite, const reglages_lecture& voulue)
{
    return faite.options == voulue.options && faite.marge_mm == voulue.marge_mm && !voulue.tocr;
}

reglages_lecture reglages_seconde(const reglages_lecture& r)
{
    reglages_lecture s = r;
    s.tocr = false;
    s.seconde_lecture = false;
    return s;
}

// The copy takes the document of `a`, then the default comparison covers the other fields,
// including one added to the struct later.
bool meme_lecture(const reglages_lecture& a, const reglages_lecture& b)
{
    reglages_lecture c = b;
    c.document = a.document;
    return a == c;
}

// Fewer than one engine counts as one. With 4 engines, 8 pages may be in flight when TOCR pages
// can be read again, else 4. fenetre_ is computed from moteurs_, which must stay declared before
// it.
lecteur_pages::lecteur_pages(NsocrLibrary& nsocr, TOCR4* tocr, const reglages_lecture& reglages, int moteurs,
                             const QVector<int>& pages, int limite_ms,
                             std::shared_ptr<const contexte_prevision> prevision)
    : nsocr_(nsocr), tocr_(tocr), moteurs_(qMax(1, moteurs)),
      fenetre_(reglages.tocr && reglages.seconde_lecture ? 2 * moteurs_ : moteurs_), limite_ms_(limite_ms),
      pages_(pages), reglages_(reglages), prevision_(std::move(prevision))
{
    // Done before the threads start, since they read dossier_bitmaps_ without the lock. If the
    // folder cannot be made the path stays empty, and pages that need a work bitmap end with an
    // entry in echecs_tocr.
    if (reglages.tocr) {
        // The work bitmaps of the workers, in a folder only this user reads.
        QTemporaryDir dossier(QDir::tempPath() + QStringLiteral("/talvane_tocr_XXXXXX"));
        if (dossier.isValid()) {
            // The local object would otherwise delete the folder at the end of this block; the
            // destructor of the reader removes it instead.
            dossier.setAutoRemove(false);
            dossier_bitmaps_ = dossier.path();
            QFile::setPermissions(dossier_bitmaps_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
    }
    // No more threads than pages, but at least one even for an empty list.
    const int n = qMin<int>(moteurs_, qMax<int>(1, pages_.size()));
    threads_.reserve(n);
    for (int i = 0; i < n; ++i)
        threads_.emplace_back([this, i] { travaille(i); });
    // Workers that are not needed for so few pages count as started.
    std::lock_guard<std::mutex> garde(verrou_);
    // With 4 engines and 2 pages, 2 threads start and 2 are added here, so `demarres_ >= moteurs_`
    // holds once both have tried. Without it the loop would never learn that no worker is left.
    // Added rather than assigned, because the threads may already have counted themselves.
    demarres_ += moteurs_ - n;
}

lecteur_pages::~lecteur_pages()
{
    {
        // Set under the lock, so that a worker between its test and its wait cannot miss the
        // wake-up.
        std::lock_guard<std::mutex> garde(verrou_);
        arret_ = true;
    }
    change_.notify_all();
    for (std::thread& t : threads_)
        t.join();
    // After the joins, because until then a worker may still be writing its bitmap.
    if (!dossier_bitmaps_.isEmpty())
        QDir(dossier_bitmaps_).removeRecursively();
}

bool lecteur_pages::prevue(int page) const
{
    return pages_.contains(page);
}

bool lecteur_pages::prete(int page)
{
    std::lock_guard<std::mutex> garde(verrou_);
    // The second half is true without a result, and prend() then gives null. While some worker has
    // still to try its start it stays false, so a slow start is not taken for a failure.
    return lues_.count(page) > 0 || (demarres_ >= moteurs_ && actifs_ == 0);
}

bool lecteur_pages::en_echec()
{
    std::lock_guard<std::mutex> garde(verrou_);
    return demarres_ >= moteurs_ && actifs_ == 0 && lues_.empty();
}

int lecteur_pages::progression(int page)
{
    int img = 0;
    {
        // The handle is copied under the lock and the engine asked outside it, so the workers are
        // not held up. A page nobody is reading gives 0.
        std::lock_guard<std::mutex> garde(verrou_);
        const auto it = progression_.find(page);
        if (it != progression_.end())
            img = it->second;
    }
    if (img == 0)
        return 0;
    const int p = nsocr_.Img_OCR(img, 0, 0, OCRFLAG_GETPROGRESS);
    return nsocr_error(p) ? 0 : qBound(0, p, 100);
}

std::unique_ptr<page_lue> lecteur_pages::prend(int page)
{
    std::lock_guard<std::mutex> garde(verrou_);
    // The entry is removed but the place in flight is kept, so one reading can be taken once.
    return retire(lues_, page);
}

void lecteur_pages::libere(int page)
{
    {
        std::lock_guard<std::mutex> garde(verrou_);
        // A second reading made ahead is useless once the page is let go, and is dropped even when
        // the page is not in flight.
        d_avance_.erase(page);
        const auto it = std::find(pris_.begin(), pris_.end(), page);
        // Leaving here makes a repeated call harmless: en_vol_ goes down once for each entry of
        // pris_.
        if (it == pris_.end())
            return;
        pris_.erase(it);
        --en_vol_;
    }
    change_.notify_all();
}

// One of the next pages read by TOCR, not yet taken, whose second reading
// an engine may make ahead: with `probables`, the first of those whose
// first reading looks like one the loop will read again; else, for an idle
// engine, one of the next two the loop will take.
int lecteur_pages::page_a_relire_d_avance(bool probables) const
{
    // Where the first readings are guessed, the other pages are read again
    // only when the loop asks: every core goes to the readings it waits for.
    if (!reglages_.tocr || !reglages_.seconde_lecture || (!probables && prevision_))
        return 0;
    // Counts the waiting pages in page order, including those already read again. With 4, 5 and 6
    // waiting and 4 done, 5 is chosen; once 5 is done too, 6 is not offered until the loop takes
    // 4.
    int rang = 0;
    for (const auto& [page, lue] : lues_) {
        if (!probables && ++rang > 2)
            break;
        // A page already read ahead or being read so is skipped, else two engines would do the
        // same work.
        if (lue && lue->lue && (!probables || lue->seconde_probable) && d_avance_.count(page) == 0 &&
            en_avance_.count(page) == 0)
            return page;
    }
    return 0;
}

void lecteur_pages::reprend_apres(int page, const reglages_lecture& reglages)
{
    {
        std::lock_guard<std::mutex> garde(verrou_);
        reglages_ = reglages;
        // Workers notice the new number at their next turn and apply the new options. A first
        // reading under way is dropped when it ends, since it began under the old number.
        ++generation_;
        d_avance_.clear();
        for (auto it = lues_.begin(); it != lues_.end();) {
            if (it->first > page) {
                // The entry in pris_ and the count en_vol_ must fall together, or places in the
                // window would be lost.
                pris_.erase(std::remove(pris_.begin(), pris_.end(), it->first), pris_.end());
                --en_vol_;
                it = lues_.erase(it);
            } else {
                ++it;
            }
        }
        // With pages 3, 4, 5, 6 and `page` 4, the index is 1 and suivante_ becomes 2: page 5 is
        // the next one started. A page outside the list leaves the position as it is.
        const int index = pages_.indexOf(page);
        suivante_ = index < 0 ? suivante_ : index + 1;
    }
    change_.notify_all();
}

// A request ends in one of three ways: a matching reading made ahead is handed over at once, one
// under way is marked as wanted, or the page is queued. On false nothing is queued, and waiting on
// relue() would be pointless.
bool lecteur_pages::relit(int page, const reglages_lecture& reglages)
{
    {
        std::lock_guard<std::mutex> garde(verrou_);
        if (arret_ || !pages_.contains(page) || (demarres_ >= moteurs_ && actifs_ == 0))
            return false;
        // An older second reading left here would make relue() true before the new one is done.
        relues_.erase(page);
        // What a reading ahead is made with serves what the loop asks for.
        const bool comme_d_avance = meme_seconde_lecture(reglages_seconde(reglages_), reglages);
        const auto fait = d_avance_.find(page);
        if (fait != d_avance_.end() && fait->second.first == generation_ && comme_d_avance) {
            // Already read again while an engine was idle.
            relues_[page] = std::move(fait->second.second);
            d_avance_.erase(fait);
            return true;
        }
        if (fait != d_avance_.end())
            d_avance_.erase(fait);
        // A reading ahead under way counts only when it was begun with
        // today's settings: begun before they changed, it is let go when it
        // ends and the page is read again.
        const auto en_cours = en_avance_.find(page);
        if (en_cours != en_avance_.end() && en_cours->second.generation == generation_ && comme_d_avance) {
            // From now on the worker delivers it to relues_, even if the settings change before it
            // ends.
            en_cours->second.voulue = true;
            return true;
        }
        // The settings travel with the request, so a later change does not alter it.
        relectures_.emplace_back(page, reglages);
    }
    change_.notify_all();
    return true;
}

bool lecteur_pages::relue(int page)
{
    std::lock_guard<std::mutex> garde(verrou_);
    return relues_.count(page) > 0 || (demarres_ >= moteurs_ && actifs_ == 0);
}

std::unique_ptr<page_lue> lecteur_pages::prend_relue(int page)
{
    std::lock_guard<std::mutex> garde(verrou_);
    return retire(relues_, page);
}

// Body of one worker. `numero` serves only to give it a bitmap folder of its own, since the file
// name is the same for all of them.
void lecteur_pages::travaille(int numero)
{
    reglages_lecture reglages;
    int generation_lue = 0;
    {
        // Settings and generation are copied together: a change made while the engine starts is
        // then seen at the first turn of the loop.
        std::lock_guard<std::mutex> garde(verrou_);
        reglages = reglages_;
        generation_lue = generation_;
    }
    QString bitmap;
    if (!dossier_bitmaps_.isEmpty()) {
        const QString dossier = dossier_bitmaps_ + QStringLiteral("/%1").arg(numero);
        QDir().mkpath(dossier);
        bitmap = dossier + QLatin1Char('/') + reglages.nom_bitmap;
    }
    moteur_travail m(nsocr_, bitmap);
    // Outside the lock, so the workers start their engines and load the document side by side.
    const bool pret = m.demarre(reglages, limite_ms_);
    {
        std::lock_guard<std::mutex> garde(verrou_);
        // Counted even after a failed start, and in the same locked block as actifs_: otherwise
        // prete() could see all workers tried and none active while one is about to begin.
        ++demarres_;
        if (pret)
            ++actifs_;
        m.generation = generation_lue;
    }
    change_.notify_all();
    if (!pret)
        return;
    for (;;) {
        int page = 0;
        int generation = 0;
        std::unique_ptr<reglages_lecture> seconde;
        bool d_avance = false;
        {
            std::unique_lock<std::mutex> garde(verrou_);
            // The conditions here must cover the branches below; one missing here would leave its
            // work waiting for an unrelated wake-up.
            change_.wait(garde, [this] {
                return arret_ || !relectures_.empty() || (suivante_ < pages_.size() && en_vol_ < fenetre_) ||
                       page_a_relire_d_avance(false) != 0 || page_a_relire_d_avance(true) != 0;
            });
            // Leaving the block releases this lock, so the one taken after the loop does not block
            // on it.
            if (arret_)
                break;
            generation = generation_;
            if (m.generation != generation) {
                reglages = reglages_;
                m.generation = generation;
                // Only the options change: the image keeps the document loaded at the start.
                m.applique(reglages);
            }
            const bool premiere = suivante_ < pages_.size() && en_vol_ < fenetre_;
            // Stays 0 while a request is queued or a first reading can begin, which gives those
            // two the priority.
            const int probable = relectures_.empty() && !premiere ? page_a_relire_d_avance(true) : 0;
            if (!relectures_.empty()) {
                // A second reading first: the page loop waits for it.
                page = relectures_.front().first;
                seconde = std::make_unique<reglages_lecture>(relectures_.front().second);
                relectures_.pop_front();
            } else if (probable != 0) {
                // Else, once no page is left to read first, one the loop
                // will most likely wait for.
                page = probable;
                seconde = std::make_unique<reglages_lecture>(reglages_seconde(reglages_));
                // Recorded before the lock is released: other workers then skip the page, and
                // relit() can find the reading under way.
                en_avance_[page] = {generation, false};
                d_avance = true;
            } else if (premiere) {
                // Advanced under the lock, so two workers cannot take the same position in the
                // list.
                page = pages_.at(suivante_++);
                ++en_vol_;
                pic_en_vol_ = qMax(pic_en_vol_, en_vol_);
                pris_.push_back(page);
                progression_[page] = m.img;
            } else {
                // Nothing else to read: the second reading of a page the
                // loop has not reached, in case its fields look wrong.
                page = page_a_relire_d_avance(false);
                seconde = std::make_unique<reglages_lecture>(reglages_seconde(reglages_));
                en_avance_[page] = {generation, false};
                d_avance = true;
            }
        }
        if (seconde) {
            // Page numbers count from 1, the engine's index from 0: page 3 is index 2. `reglages`
            // are the options the engine holds now and gets back afterwards.
            std::unique_ptr<page_lue> r = relit_page_moteur(m, tocr_, page - 1, page, *seconde, reglages);
            {
                std::lock_guard<std::mutex> garde(verrou_);
                if (d_avance) {
                    // Read only now, because relit() may have set it during the reading.
                    const bool voulue = en_avance_[page].voulue;
                    en_avance_.erase(page);
                    if (arret_) {
                    } else if (voulue) {
                        // The loop waits for this one, so it is delivered without comparing
                        // generations.
                        relues_[page] = std::move(r);
                    } else if (generation == generation_ &&
                               std::find(pris_.begin(), pris_.end(), page) != pris_.end()) {
                        d_avance_[page] = {generation, std::move(r)};
                    }
                } else if (!arret_) {
                    relues_[page] = std::move(r);
                }
            }
            change_.notify_all();
            continue;
        }
        std::unique_ptr<page_lue> r = lit_page_moteur(m, tocr_, page - 1, page, reglages);
        // Worked out before the page enters lues_, where the other workers look at it, and outside
        // the lock so that they need not wait for the analysis.
        if (prevision_ && reglages.tocr && reglages.seconde_lecture)
            r->seconde_probable = seconde_probable(*r, *prevision_);
        {
            std::lock_guard<std::mutex> garde(verrou_);
            progression_.erase(page);
            if (arret_ || generation != generation_) {
                // Read with settings that changed meanwhile: read again.
                const auto it = std::find(pris_.begin(), pris_.end(), page);
                // If page 7 was being read when reprend_apres(6) came, another worker may have
                // taken 7 again, and pris_ holds it twice. Just one entry and one place are given
                // back here.
                if (it != pris_.end()) {
                    pris_.erase(it);
                    --en_vol_;
                }
            } else {
                lues_[page] = std::move(r);
            }
        }
        change_.notify_all();
    }
    std::lock_guard<std::mutex> garde(verrou_);
    // The wait loop is left only on a stop, so a worker that started stays counted until then.
    --actifs_;
    change_.notify_all();
}

// Reads with other options and puts the former ones back, so that the engine again matches the
// generation noted in `m`. Option lists that are equal, order included, cost no call.
std::unique_ptr<page_lue> relit_page_moteur(moteur_travail& m, TOCR4* tocr, int index, int page,
                                            const reglages_lecture& pour, const reglages_lecture& tient)
{
    reglages_lecture r = pour;
    r.document = tient.document;
    const bool autres = r.options != tient.options;
    if (autres)
        m.applique(r);
    std::unique_ptr<page_lue> lue = lit_page_moteur(m, tocr, index, page, r, true);
    if (autres)
        m.applique(tient);
    return lue;
}

// Never returns null: failures are recorded in the result, and an early return leaves the later
// fields at their defaults. mesuree, tentee and lue tell how far the reading went.
std::unique_ptr<page_lue> lit_page_moteur(moteur_travail& m, TOCR4* tocr_, int index, int page,
                                          const reglages_lecture& reglages, bool seconde)
{
    auto r = std::make_unique<page_lue>();
    r->page = page;
    NsocrLibrary& ns = m.ns;
    QElapsedTimer montre;
    montre.start();
    // The page, prepared up to zoning and measured, as the window does it.
    int code = ns.Img_SetPage(m.img, index);
    r->t_rendu = montre.nsecsElapsed() / 1e9;
    // Restarted so that t_rendu covers the page selection alone and t_reconnaissance all that
    // follows.
    montre.restart();
    if (nsocr_error(code)) {
        r->erreurs_preparation << erreur_moteur{QStringLiteral("Img_SetPage"), code};
        return r;
    }
    int w = 0, h = 0;
    ns.Img_GetSize(m.img, w, h);
    code = ns.Img_OCR(m.img, OCRSTEP_FIRST, OCRSTEP_ZONING - 1, OCRFLAG_THISTHREAD);
    if (nsocr_error(code)) {
        r->erreurs_preparation << erreur_moteur{QStringLiteral("Img_OCR: OCRSTEP_FIRST...OCRSTEP_ZONING-1"), code};
        r->t_reconnaissance = montre.nsecsElapsed() / 1e9;
        return r;
    }
    code = ns.Img_GetSkewAngle(m.img);
    // A failed angle is reported but does not stop the page, which goes on with an angle of 0.
    if (nsocr_error(code))
        r->erreurs_preparation << erreur_moteur{QStringLiteral("Img_GetSkewAngle"), code};
    else
        r->inclinaison = code;
    // Asked again because the preparation may have changed the image; these are the dimensions
    // kept.
    ns.Img_GetSize(m.img, w, h);
    r->resolution = ns.Img_GetProperty(m.img, 1);
    // Values from 291 to 309 count as 300: 299 becomes 300, while 290 and 310 stay as they are.
    if (r->resolution > 290 && r->resolution < 310)
        r->resolution = 300;
    r->largeur = w;
    r->hauteur = h;
    // Set before the size test, so a refused page still carries its dimensions; it is recognisable
    // by tentee left false.
    r->mesuree = true;
    if (w <= 0 || h <= 0 || w < fenetre_ocr::cote_min_page || h < fenetre_ocr::cote_min_page ||
        w > fenetre_ocr::cote_max_page || h > fenetre_ocr::cote_max_page) {
        // No page to recognise: the window refuses it.
        r->t_reconnaissance = montre.nsecsElapsed() / 1e9;
        return r;
    }
    // Its pixel lines, for the ruling lines.
    const int n = seconde ? 0 : ns.Img_GetPixLineCnt(m.img);
    if (nsocr_error(n)) {
        r->erreur_compte_lignes = true;
        r->erreur_lignes = erreur_moteur{QStringLiteral("Img_GetPixLineCnt"), n};
    } else {
        for (int i = 0; i < n; ++i) {
            ligne_pixels_page l{};
            const int e = ns.Img_GetPixLine(m.img, i, l.X1, l.Y1, l.X2, l.Y2, l.largeur);
            if (nsocr_error(e)) {
                r->erreur_lignes = erreur_moteur{QStringLiteral("Img_GetPixLine"), e};
                // The lines read before the failure are kept.
                break;
            }
            r->lignes << l;
        }
    }
    // Its preview.
    if (!seconde) {
        const QSize apercu = fenetre_ocr::taille_apercu(w, h);
        r->apercu = QImage(apercu, QImage::Format_Grayscale8);
        // A new QImage has undefined pixels; 255 is white in this format.
        r->apercu.fill(255);
        ns.Img_DrawToDC(m.img, r->apercu, 0, 0, apercu.width(), apercu.height(), 0);
        r->apercu_jpeg = fenetre_ocr::jpeg_apercu(r->apercu);
    }
    // Its recognition.
    r->tentee = true;
    if (!reglages.tocr) {
        // Without its file the page ends as tried but not read, with no engine error recorded.
        if (!QFileInfo(reglages.document).isFile()) {
            r->t_reconnaissance = montre.nsecsElapsed() / 1e9;
            return r;
        }
        // Zoning then starts without the blocks of an earlier recognition of this image.
        ns.Img_DeleteAllBlocks(m.img);
        // Zoning runs alone first, because the block types can be changed only once the blocks
        // exist and must be changed before recognition.
        code = ns.Img_OCR(m.img, OCRSTEP_ZONING, OCRSTEP_ZONING, OCRFLAG_THISTHREAD);
        if (nsocr_error(code)) {
            r->erreurs_reconnaissance << erreur_moteur{QStringLiteral("Img_OCR: OCRSTEP_ZONING"), code};
        } else {
            const int blocs = nombre_ok(ns.Img_GetBlockCnt(m.img));
            for (int i = 0; i < blocs; ++i) {
                int blk = 0;
                if (nsocr_error(ns.Img_GetBlock(m.img, i, blk)))
                    continue;
                if (ns.Blk_GetType(blk) == BT_PICTURE)
                    ns.Blk_SetType(blk, BT_TEXT);
            }
            code = ns.Img_OCR(m.img, OCRSTEP_ZONING, OCRSTEP_LAST, OCRFLAG_THISTHREAD);
            if (nsocr_error(code)) {
                r->erreurs_reconnaissance << erreur_moteur{QStringLiteral("Ocr_OcrImg"), code};
            } else {
                // A negative margin counts as 0.
                lit_caracteres_nsocr(ns, m.img, qMax(0, reglages.marge_mm), r->items, r->numitems, r->texte);
                r->lue = true;
            }
        }
    } else if (tocr_ && tocr_->IsDllLoaded()) {
        // Upper case makes the test below ignore case. It looks anywhere in the path, so
        // `scan.tiff` passes as `.TIF`.
        const QString majuscule = reglages.document.toUpper();
        QString entree;
        int page_job = index;
        bool bitmap = false;
        if (reglages.tocr_options.deux_phases ||
            (!majuscule.contains(QLatin1String(".TIF")) && !majuscule.contains(QLatin1String(".BMP")))) {
            bitmap = true;
            // The work bitmap holds this page alone, so the job asks for its first page and not
            // for `index`.
            page_job = 0;
            QImage travail;
            // If the bitmap cannot be written, `entree` stays empty and the test below reports the
            // page under the document's name.
            if (!m.bitmap.isEmpty() && ecrit_bitmap_page(ns, m.img, travail, m.bitmap))
                entree = m.bitmap;
        } else {
            entree = reglages.document;
        }
        if (entree.isEmpty() || !QFileInfo(entree).isFile()) {
            r->echecs_tocr << erreur_moteur{QStringLiteral("fichier de la page illisible ") +
                                                (entree.isEmpty() ? reglages.document : entree),
                                            0};
        } else {
            r->lue = job_tocr(
                *tocr_, entree, page_job, reglages.tocr_options, r->entete, r->brut, r->items, r->numitems,
                r->resultat_tocr,
                [&r](const QString& etape, int c) { r->echecs_tocr << erreur_moteur{etape, c}; }, [] {});
        }
        // Removed after the job has read it, so the next page cannot pick up this one's image. The
        // flag protects the document itself, which is `entree` in the other case.
        if (bitmap && !entree.isEmpty())
            QFile::remove(entree);
    }
    r->t_reconnaissance = montre.nsecsElapsed() / 1e9;
    return r;
}

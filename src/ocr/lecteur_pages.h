// Pages of a batch recognised by several engine instances at once. Each
// worker thread owns its own NSOCR configuration, recognizer and image (and
// its own TOCR job and work bitmap): nothing is shared with the window but
// the loaded libraries, which are read only. A worker prepares a page,
// measures it, draws its preview, reads its ruling lines and recognises it;
// the window then stores and analyses the pages in page order, as the
// serial loop does, from what the workers read. At most `moteurs` pages are
// in flight (taken by a worker and not yet stored by the window), twice as
// many on the TOCR edition, whose page loop holds a page while it is read
// again.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVector>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "TOCRDllDYNAMIQUE.h"
#include "fmocr_commun.h"

class NsocrLibrary;
struct contexte_prevision;

// What a worker needs to read the pages of a run like the window would.
struct reglages_lecture
{
    QString document;                                   // the file the engines load
    QVector<std::pair<QString, QString>> options;       // NSOCR options, in the order they are set
    int marge_mm = 0;                                   // left margin of the doubtful characters
    bool tocr = false;                                  // recognised by TOCR, else NSOCR
    options_tocr tocr_options;
    QString nom_bitmap;                                 // file name of the TOCR work bitmap
    bool seconde_lecture = false;                       // a page read by TOCR may be read again by NSOCR
    bool operator==(const reglages_lecture&) const = default;
};

// A second reading made with `faite` serves one asked for with `voulue`.
bool meme_seconde_lecture(const reglages_lecture& faite, const reglages_lecture& voulue);
// The settings of the second reading of a page read with `r`: NSOCR.
reglages_lecture reglages_seconde(const reglages_lecture& r);

// An engine call that failed, reported by the window as its own.
struct erreur_moteur
{
    QString fonction;
    int code = 0;
};

// What a worker read of one page.
struct page_lue
{
    int page = 0;
    // Preparation: the page selected, prepared up to zoning, measured.
    QVector<erreur_moteur> erreurs_preparation;  // in the order the window reports them
    bool mesuree = false;                        // the geometry below is known
    int resolution = 0, inclinaison = 0, largeur = 0, hauteur = 0;
    // Pixel lines, for the ruling lines; an error of the count or of a line
    // stops the reading as the window's own detection stops.
    QVector<ligne_pixels_page> lignes;
    erreur_moteur erreur_lignes;                 // code 0: none
    bool erreur_compte_lignes = false;           // the count itself failed
    QImage apercu;                               // a third of the page, grey
    QByteArray apercu_jpeg;                      // as stored
    // Recognition.
    bool tentee = false;                         // the recognition was started
    bool lue = false;                            // and gave a result
    QVector<erreur_moteur> erreurs_reconnaissance;
    QVector<erreur_moteur> echecs_tocr;          // failed steps of the TOCR job
    QVector<TTOCRResultsItem> items;
    int numitems = 0;
    QString texte;                               // the page's text (NSOCR)
    TTOCRResultsHeader entete{};
    T_ByteArray brut;
    bool resultat_tocr = false;                  // a TOCR result came back
    // Its first reading, analysed on the engine's thread, looks like one the
    // page loop will read again (TOCR edition): its second reading is made
    // ahead before the other pages'.
    bool seconde_probable = false;
    // Times, seconds.
    double t_rendu = 0, t_reconnaissance = 0;
};

// The engine objects of one worker thread, created, used and released on
// that thread: its own NSOCR configuration, recognizer and image.
class moteur_travail
{
public:
    moteur_travail(NsocrLibrary& nsocr, const QString& bitmap);
    ~moteur_travail();
    moteur_travail(const moteur_travail&) = delete;
    moteur_travail& operator=(const moteur_travail&) = delete;

    // The window's own options file and options, then the document.
    bool demarre(const reglages_lecture& r, int limite_ms);
    // The objects and options, without a document.
    bool cree(const reglages_lecture& r, int limite_ms);
    // Another document in the image object.
    bool charge(const QString& document);
    void applique(const reglages_lecture& r);

    NsocrLibrary& ns;
    QString bitmap;
    int cfg = 0, ocr = 0, img = 0;
    int generation = 0;
    QString charge_;  // the document the image object holds
};

// Page `page` of the run read on the worker's engine: the page at `index`
// (from 0) of the document the image object holds, which is
// `reglages.document`, prepared, measured, its lines, preview and
// recognition, as the window's own reading gives them. A second reading
// (`seconde`) is the page prepared and recognised again only: its lines and
// preview are those of the first.
std::unique_ptr<page_lue> lit_page_moteur(moteur_travail& m, TOCR4* tocr, int index, int page,
                                          const reglages_lecture& reglages, bool seconde = false);
// The worker's engine reads a second reading with `pour` (its NSOCR options
// set when they differ from those it holds); `tient` are given back after.
std::unique_ptr<page_lue> relit_page_moteur(moteur_travail& m, TOCR4* tocr, int index, int page,
                                            const reglages_lecture& pour, const reglages_lecture& tient);

// Where the page loop of a window takes the pages read by other engine
// instances: the pages of one document (lecteur_pages) or the pages of the
// scan-folder task read ahead across its files (lecture_anticipee).
class source_pages
{
public:
    virtual ~source_pages() = default;
    // The page is in this run's list.
    virtual bool prevue(int page) const = 0;
    // Its reading is done (or no worker is left to read it).
    virtual bool prete(int page) = 0;
    // Progress of the page being waited for (0 to 100).
    virtual int progression(int page) = 0;
    // The page's reading, once `prete`; null when no worker read it. The
    // page stays in flight until `libere`.
    virtual std::unique_ptr<page_lue> prend(int page) = 0;
    // The page is stored: a worker may take the next one.
    virtual void libere(int page) = 0;
    // The window's settings changed (a second pass changes them): the pages
    // after `page` are read again with the new ones, or by the window.
    virtual void reprend_apres(int page, const reglages_lecture& reglages) = 0;
    // The settings the pages are read with (the document aside).
    virtual bool meme_lecture(const reglages_lecture& reglages) const = 0;
    // The page, taken and not yet let go, read again with `reglages` (its
    // second pass) by the next engine instance that is free, before any
    // page not yet begun; the other pages go on meanwhile. False when no
    // instance can read it (the window reads it itself).
    virtual bool relit(int page, const reglages_lecture& reglages) = 0;
    // That second reading is done (or no worker is left to do it).
    virtual bool relue(int page) = 0;
    // The second reading, once `relue`; null when no worker did it.
    virtual std::unique_ptr<page_lue> prend_relue(int page) = 0;
};

// The same reading settings, whatever document each one names.
bool meme_lecture(const reglages_lecture& a, const reglages_lecture& b);

class lecteur_pages : public source_pages
{
public:
    // Starts `moteurs` workers on `pages` (in that order). The NSOCR engine
    // must be initialised; `tocr` may be null (STANDARD edition).
    // `prevision`: what the first readings are analysed with, to tell the
    // pages whose second reading to make first (none: no guess).
    lecteur_pages(NsocrLibrary& nsocr, TOCR4* tocr, const reglages_lecture& reglages, int moteurs,
                  const QVector<int>& pages, int limite_ms,
                  std::shared_ptr<const contexte_prevision> prevision = nullptr);
    // Stops the workers: pages not started are dropped, pages being read
    // are finished and dropped, the engines released, the threads joined.
    ~lecteur_pages() override;
    lecteur_pages(const lecteur_pages&) = delete;
    lecteur_pages& operator=(const lecteur_pages&) = delete;

    // The page is in this run's list.
    bool prevue(int page) const override;
    // Its reading is done (or no worker is left to read it).
    bool prete(int page) override;
    // No worker could start: the window reads the pages itself.
    bool en_echec();
    // Progress of the page being waited for (0 to 100).
    int progression(int page) override;
    // The page's reading, once `prete`; null when no worker read it. The
    // page stays in flight until `libere`.
    std::unique_ptr<page_lue> prend(int page) override;
    // The page is stored: a worker may take the next one.
    void libere(int page) override;
    // The window's settings changed (a second pass changes them): the pages
    // after `page` are read again with the new ones.
    void reprend_apres(int page, const reglages_lecture& reglages) override;
    bool meme_lecture(const reglages_lecture& reglages) const override { return reglages == reglages_; }
    bool relit(int page, const reglages_lecture& reglages) override;
    bool relue(int page) override;
    std::unique_ptr<page_lue> prend_relue(int page) override;
    const reglages_lecture& reglages() const { return reglages_; }
    // Most pages in flight at once, for the benchmarks.
    int pic_en_vol() const { return pic_en_vol_; }

private:
    void travaille(int numero);

    NsocrLibrary& nsocr_;
    TOCR4* tocr_;
    const int moteurs_;
    // Pages in flight at most: twice the engines when the page loop may
    // hold one for its second reading, so that the others go on meanwhile.
    const int fenetre_;
    const int limite_ms_;
    QVector<int> pages_;
    QString dossier_bitmaps_;

    std::mutex verrou_;
    std::condition_variable change_;
    reglages_lecture reglages_;           // guarded by verrou_
    int generation_ = 0;                  // of reglages_
    int suivante_ = 0;                    // index in pages_ of the next page to start
    int en_vol_ = 0;
    int pic_en_vol_ = 0;
    int actifs_ = 0;                      // workers that started
    int demarres_ = 0;                    // workers that tried to start
    bool arret_ = false;
    std::map<int, std::unique_ptr<page_lue>> lues_;
    std::deque<std::pair<int, reglages_lecture>> relectures_;  // second readings asked for, in order
    std::map<int, std::unique_ptr<page_lue>> relues_;
    // Second readings an engine left idle made ahead, before the page loop
    // asks for them (settings of their generation); pages being read so.
    std::map<int, std::pair<int, std::unique_ptr<page_lue>>> d_avance_;
    // Second readings ahead under way: the settings' generation they began
    // under, and whether the loop asked for them meanwhile.
    struct lecture_en_avance {
        int generation = 0;
        bool voulue = false;
    };
    std::map<int, lecture_en_avance> en_avance_;
    // Under verrou_; 0: none. With `probables`, any page read and not taken
    // whose second reading looks wanted; else one of the next two.
    int page_a_relire_d_avance(bool probables) const;
    std::shared_ptr<const contexte_prevision> prevision_;
    std::map<int, int> progression_;      // page being read -> image handle of its worker
    std::vector<int> pris_;               // pages in flight
    std::vector<std::thread> threads_;
};

// The scan-folder task reads ahead: while the background window stores one
// file, engine instances of their own already render and recognise the
// pages of the next files of the watched folder, in name order. The files
// themselves stay where they are: each is read from a private copy, and the
// task still takes, stores, logs and moves them one at a time. At its turn a
// file is compared with the copy that was read (inode, size, modification
// time and content digest); a file changed since is read again as if it had
// never been seen. The document of the turn renders its pages on every
// engine at once and each page is recognised as soon as it is drawn.
//
// At most `moteurs` pages are in flight (being recognised, or recognised and
// not yet stored by the window), twice as many (and two more at least) on
// the TOCR edition, whose page loop holds a page while it is read again; at
// most `moteurs` are recognised at once; rendering runs at most `moteurs`
// pages ahead of the pages that may be recognised, except for the document
// of the turn, which the window waits for whole. The second passes of the
// TOCR edition (a page whose fields look wrong read again with NSOCR) are
// read by one more engine instance of its own, at once, while the others go
// on. Each first reading is analysed on its engine's thread: a page that
// looks like one the page loop will read again is read again ahead, before
// any other page, by that instance or the next one with nothing left to
// read. Without that guess (a window that gives none), the instance of the
// second passes reads again ahead the next pages read by TOCR when it has
// none to read, so that the second pass the page loop asks for is often
// ready.
#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>

#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "lecteur_pages.h"

class NsocrLibrary;
class TOCR4;
namespace Poppler {
class Document;
}

class lecture_anticipee
{
public:
    // `traites`: the "TRAITES" folder of the watched folder. The work files
    // are kept in a hidden folder inside it (a rendered TIFF then takes its
    // place beside its document by a rename); the folder a killed run left
    // is removed first. The object is the run's reading ahead until it goes.
    // `moteurs`: pages recognised at once (0: none is read ahead, the window
    // reads its documents itself; 1: one recognition at a time, the next
    // pages drawn meanwhile); `limite_taille`: the largest PDF that is
    // converted (a larger one is read by the engine as a PDF).
    lecture_anticipee(const QString& traites, int moteurs, qint64 limite_taille);
    ~lecture_anticipee();
    lecture_anticipee(const lecture_anticipee&) = delete;
    lecture_anticipee& operator=(const lecture_anticipee&) = delete;

    // The reading ahead of the scan-folder run in progress; null outside one.
    static lecture_anticipee* courante();
    // The PDF files of a watched folder in name order, case ignored, hidden
    // ones left out: what may be read ahead before its turn.
    static QStringList pdf_du_dossier(const QString& dossier);

    // The files of the watched folder after the one taken now, in the order
    // they will be taken; they are read from copies, even before they are
    // no longer being written (their turn compares them with what was
    // read). Files no longer listed are forgotten.
    void prevoit(const QStringList& fichiers);
    // The task took the file `pris` of the watched folder; it is now at
    // `place`. What was read of it ahead is kept when the file is still the
    // one read; the files before it are forgotten.
    void tour(const QString& pris, const QString& place);

    // The engines of the background window: each worker makes its own
    // engine instance on them and recognises the pages it drew. Until then
    // the workers only copy and draw.
    bool armee() const;
    // `prevision`: what the first readings of the TOCR edition are analysed
    // with, to tell the pages whose second reading to make first.
    void arme(NsocrLibrary& nsocr, TOCR4* tocr, const reglages_lecture& reglages, int limite_ms,
              std::shared_ptr<const contexte_prevision> prevision = nullptr);
    // Every worker releases its engine instance (a page being read is
    // finished first) before it returns; only when they run on `nsocr`,
    // when given. The workers go on drawing.
    void desarme(const NsocrLibrary* nsocr = nullptr);

    // The pages of `pdf`, the document of this turn, as one multi-page TIFF
    // put at `tiff`, with the pages that could not be drawn. False when the
    // document was not read here (the window converts it itself).
    bool fournit_tiff(const QString& pdf, const QString& tiff, QMap<int, QString>& refusees);
    // The recognised pages of the document loaded from `tiff`, when they
    // were read with the same settings; null otherwise.
    std::unique_ptr<source_pages> pages(const QString& tiff, const reglages_lecture& reglages);

    // For the tests and the benchmarks.
    int pic_en_vol() const;
    int documents_adoptes() const;  // turns served from what was read ahead
    int documents_relus() const;    // turns whose file had changed since

    struct document;
    struct page;

private:
    friend class source_anticipee;
    struct travail;
    void travaille(int numero);
    bool choisit(travail& t, bool lecteur);
    int fenetre_lecture() const;  // under verrou_
    bool choisit_relecture(travail& t, bool probables, int d_avance);
    void prepare(document& d);
    void rend(document& d, int i, std::unique_ptr<Poppler::Document>& pdf, QString& pdf_ouvert);
    void assemble(document& d);
    void abandonne(std::shared_ptr<document> d);  // under verrou_ (a copy: it leaves the list)
    void enleve_dossiers();                               // outside verrou_
    void oublie_lectures();                               // under verrou_

    QString dossier_;
    QString dossier_bitmaps_;
    int compteur_ = 0;

    mutable std::mutex verrou_;
    std::condition_variable change_;
    std::deque<std::shared_ptr<document>> documents_;  // in the order of the turns, adopted first
    QStringList a_enlever_;                              // work folders no worker uses any more
    NsocrLibrary* nsocr_ = nullptr;
    TOCR4* tocr_ = nullptr;
    reglages_lecture reglages_;
    std::shared_ptr<const contexte_prevision> prevision_;
    int generation_ = 0;
    const int moteurs_;
    int relecteur_ = -1;  // the worker that reads the second passes (and nothing else)
    bool relecteur_attend_ = false;  // it has its engine and nothing to read
    int limite_ms_ = 0;
    const qint64 limite_taille_;
    bool fin_ = false;
    int armement_ = 0;         // counts the armings and disarmings
    int moteurs_vivants_ = 0;  // engine instances of the workers not yet released
    int en_vol_ = 0;
    int pic_en_vol_ = 0;
    int demarres_ = 0;  // workers that tried to create their engine
    int lecteurs_ = 0;  // workers with an engine
    int adoptes_ = 0;
    int relus_ = 0;
    std::vector<std::thread> threads_;
};

// Finding and binding the engine libraries: the upward search of the program
// folder, the options file beside the library, the thread limit set before
// loading, and the TOCR binding with and without its library.
//
// This test runs in its own process: once a library is loaded, the loader
// would answer its plain name from memory.

#include "TOCRDllDYNAMIQUE.h"
#include "nsocr_binding.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <cstdlib>

namespace {

QString built_nsocr() { return QStringLiteral(TALVANE_APP_DIR "/bin_64/libNSOCR.so"); }
QString built_tocr() { return QStringLiteral(TALVANE_APP_DIR "/bin/libTOCR.so"); }

}  // namespace

class tst_engine_search : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void searchPaths_data();
    void searchPaths();
    void foundAboveProgramFolder();
    void optionsFileBesideLibrary();
    void tocrWithoutLibrary();
    void tocrLoadedOnce();
    void tocrEntryPointsMissing();
    void tocrFoundInBin();

private:
    QTemporaryDir tmp_;
};

void tst_engine_search::initTestCase() {
    QVERIFY2(QFile::exists(built_nsocr()), "libNSOCR.so is built into the program folder");
    QVERIFY2(QFile::exists(built_tocr()), "libTOCR.so is built into the program folder");
    QVERIFY(tmp_.isValid());
    ::unsetenv("OMP_THREAD_LIMIT");
}

void tst_engine_search::searchPaths_data() {
    QTest::addColumn<QString>("start");
    QTest::addColumn<QString>("sub");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("three folders below the root")
        << "/a/b/c" << "bin_64"
        << QStringList{"/a/b/c/bin_64/libNSOCR.so", "/a/b/bin_64/libNSOCR.so", "/a/bin_64/libNSOCR.so",
                       "/bin_64/libNSOCR.so"};
    QTest::newRow("trailing slash and dots") << "/a/./b/../c/" << "bin"
                                             << QStringList{"/a/c/bin/libNSOCR.so", "/a/bin/libNSOCR.so",
                                                            "/bin/libNSOCR.so"};
    QTest::newRow("the root itself") << "/" << "bin_64" << QStringList{"/bin_64/libNSOCR.so"};
}

void tst_engine_search::searchPaths() {
    QFETCH(QString, start);
    QFETCH(QString, sub);
    QFETCH(QStringList, expected);
    QCOMPARE(engine_search_paths(start, sub, QStringLiteral("libNSOCR.so")), expected);
}

// The library lies only in <tmp>/bin_64 and the program in <tmp>/x/y/z: the
// plain name fails, then the program folder and its two parents, and the
// fourth try finds it.
void tst_engine_search::foundAboveProgramFolder() {
    const QString root = tmp_.path();
    QVERIFY(QDir().mkpath(root + "/bin_64"));
    QVERIFY(QDir().mkpath(root + "/x/y/z"));
    QVERIFY(QFile::copy(built_nsocr(), root + "/bin_64/libNSOCR.so"));

    {
        NsocrLibrary plain;
        QVERIFY2(!plain.load(QString::fromLatin1(NSOCR_LIBRARY_NAME)),
                 "the plain name must not be found by the loader in this test");
        QVERIFY(!plain.isLoaded());
        QString version;
        QCOMPARE(plain.Engine_GetVersion(version), NSOCR_ERROR_NOT_LOADED);
        int cfg = 7;
        QCOMPARE(plain.Cfg_Create(cfg), NSOCR_ERROR_NOT_LOADED);
        QCOMPARE(cfg, 0);
    }

    const QStringList tried = engine_search_paths(root + "/x/y/z", QStringLiteral("bin_64"),
                                                  QStringLiteral("libNSOCR.so"));
    QCOMPARE(tried.indexOf(root + "/bin_64/libNSOCR.so"), 3);

    NsocrLibrary lib;
    QVERIFY(lib.locate(root + "/x/y/z"));
    QCOMPARE(lib.loadedName(), root + "/bin_64/libNSOCR.so");
    // The thread limit of the recognizer's OpenMP runtime is set before loading.
    QCOMPARE(qgetenv("OMP_THREAD_LIMIT"), QByteArray("1"));
    QString version;
    QVERIFY(lib.Engine_GetVersion(version) > 0);
    QVERIFY2(version.contains(QLatin1String("Tesseract")), qPrintable(version));
}

// "Config.dat" is looked for beside the library that was loaded.
void tst_engine_search::optionsFileBesideLibrary() {
    const QString root = tmp_.path();
    NsocrLibrary lib(root + "/bin_64/libNSOCR.so");
    QVERIFY(lib.isLoaded());
    QCOMPARE(lib.Engine_Initialize(), 0);
    int cfg = 0;
    QCOMPARE(lib.Cfg_Create(cfg), 0);
    QVERIFY(cfg > 0 && cfg < NSOCR_ERROR_FIRST);
    QCOMPARE(lib.Cfg_LoadOptions(cfg, QStringLiteral("Config.dat")), NSOCR_ERROR_FILE);
    QVERIFY(QFile::copy(QStringLiteral(TALVANE_APP_DIR "/bin_64/Config.dat"), root + "/bin_64/Config.dat"));
    QCOMPARE(lib.Cfg_LoadOptions(cfg, QStringLiteral("Config.dat")), 0);

    // An option line the engine cannot take makes the file unreadable as a whole.
    QFile bad(root + "/bad.dat");
    QVERIFY(bad.open(QIODevice::WriteOnly));
    bad.write("[ImgAlizer]\nScaleFactor=1,0\n");
    bad.close();
    QCOMPARE(lib.Cfg_LoadOptions(cfg, root + "/bad.dat"), NSOCR_ERROR_FILE);
    QCOMPARE(lib.Cfg_Destroy(cfg), 0);
    QCOMPARE(lib.Cfg_Destroy(cfg), NSOCR_ERROR_BAD_HANDLE);
    QCOMPARE(lib.Engine_Uninitialize(), 0);
}

// Without its library the binding exists, says so, and every method answers 0
// without doing anything.
void tst_engine_search::tocrWithoutLibrary() {
    TOCR4 tocr(tmp_.path() + "/nowhere/libTOCR.so");
    QVERIFY(!tocr.IsDllLoaded());
    QVERIFY(tocr.hlib == nullptr);
    std::int32_t job = -5, status = -5, mode = -5, size = -5, any = -5, pages = -5, orientation = -5;
    float progress = -5.0f;
    TTOCRJobInfo info{};
    char msg[256] = "unchanged";
    void* p1 = nullptr;
    void* p2 = nullptr;
    std::int32_t slot_info[16] = {};
    QCOMPARE(tocr.TOCRSetErrorMode(-1, 1), 0);
    QCOMPARE(tocr.TOCRInitialise(job), 0);
    QCOMPARE(job, -5);   // nothing was called
    QCOMPARE(tocr.TOCRDoJob(0, info), 0);
    QCOMPARE(tocr.TOCRWaitForJob(0, status), 0);
    QCOMPARE(status, -5);
    QCOMPARE(tocr.TOCRGetJobResults(0, size, nullptr), 0);
    QCOMPARE(size, -5);
    QCOMPARE(tocr.TOCRGetJobResultsEx(0, 0, size, nullptr), 0);
    QCOMPARE(tocr.TOCRShutdown(0), 0);
    QCOMPARE(tocr.TOCRGetErrorMode(-1, mode), 0);
    QCOMPARE(tocr.TOCRGetJobDBInfo(slot_info), 0);
    QCOMPARE(tocr.TOCRConvertTIFFtoDIB(0, "a.tif", "a.bmp", 0), 0);
    QCOMPARE(tocr.TOCRConvertFormat(0, p1, 0, p2, 0, 0), 0);
    QCOMPARE(tocr.TOCRGetJobStatus(0, status), 0);
    QCOMPARE(tocr.TOCRGetJobStatusEx(0, status, progress, orientation), 0);
    QCOMPARE(tocr.TOCRGetJobStatusMsg(0, msg), 0);
    QCOMPARE(QByteArray(msg), QByteArray("unchanged"));
    QCOMPARE(tocr.TOCRWaitForAnyJob(any, job), 0);
    QCOMPARE(tocr.TOCRGetNumPages(0, "a.tif", 0, pages), 0);
    QCOMPARE(tocr.TOCRRotateMonoBitmap(p1, 1, 1, 0), 0);
    QCOMPARE(pages, -5);
}

// A second load on a loaded instance answers True and keeps the first library.
void tst_engine_search::tocrLoadedOnce() {
    TOCR4 tocr(built_tocr());
    QVERIFY(tocr.IsDllLoaded());
    void* const first = tocr.hlib;
    QVERIFY(tocr.p_TOCRInitialise && tocr.p_TOCRDoJob && tocr.p_TOCRRotateMonoBitmap);
    QVERIFY(tocr.TryLoadDLL(tmp_.path() + "/nowhere/libTOCR.so"));
    QVERIFY(tocr.TryLoadDLL(QString()));
    QCOMPARE(tocr.hlib, first);
    std::int32_t job = -1;
    QCOMPARE(tocr.TOCRInitialise(job), 0);
    QVERIFY(job >= 0);
    QCOMPARE(tocr.TOCRShutdown(job), 0);
}

// A library without the TOCR entry points loads, and each method answers 0.
void tst_engine_search::tocrEntryPointsMissing() {
    TOCR4 tocr(tmp_.path() + "/bin_64/libNSOCR.so");
    QVERIFY(tocr.IsDllLoaded());
    QVERIFY(tocr.p_TOCRInitialise == nullptr);
    QVERIFY(tocr.p_TOCRGetJobResults == nullptr);
    std::int32_t job = -5, size = -5;
    QCOMPARE(tocr.TOCRInitialise(job), 0);
    QCOMPARE(job, -5);
    QCOMPARE(tocr.TOCRGetJobResults(0, size, nullptr), 0);
    QCOMPARE(size, -5);
}

// Not on the loader's path: found in "bin" of the program folder.
void tst_engine_search::tocrFoundInBin() {
    TOCR4 tocr;
    QVERIFY(!tocr.IsDllLoaded());
    QVERIFY(locate_tocr(tocr, QStringLiteral(TALVANE_APP_DIR)));
    QVERIFY(tocr.IsDllLoaded());
    QVERIFY(tocr.p_TOCRWaitForJob != nullptr);
}

QTEST_GUILESS_MAIN(tst_engine_search)
#include "tst_engine_search.moc"

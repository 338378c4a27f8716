// The program block: the application, its four run-wide objects, the message loop.
#include "Udatamodule1.h"
#include "Umain.h"
#include "Uokdialogtimer.h"
#include "fmWaitU.h"
#include "modele_choix.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QMessageBox>
#include <QSocketNotifier>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>
#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {

int signal_fds[2] = {-1, -1};

void on_signal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(signal_fds[0], &c, 1);
}

// A termination request (SIGTERM, SIGINT, SIGHUP) closes the main window
// through its normal close path, so the logs get their end lines and the
// dossier is closed.
void close_on_termination_signals()
{
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signal_fds) != 0)
        return;
    auto* notifier = new QSocketNotifier(signal_fds[1], QSocketNotifier::Read, qApp);
    QObject::connect(notifier, &QSocketNotifier::activated, qApp, [notifier] {
        char c;
        [[maybe_unused]] const ssize_t n = ::read(signal_fds[1], &c, 1);
        notifier->setEnabled(false);
        if (Fmain)
            Fmain->close();
        else
            QApplication::quit();
    });
    struct sigaction sa = {};
    sa.sa_handler = on_signal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int s : {SIGTERM, SIGINT, SIGHUP})
        sigaction(s, &sa, nullptr);
}

// The message of the exception being handled.
QString cause_exception()
{
    try {
        throw;
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    } catch (...) {
        return QStringLiteral("erreur inconnue");
    }
}

// An error that no window handled ends the program cleanly: it is caught
// where the event was delivered, logged, and the main window closes as it
// does for the user (scan task stopped, dossier closed, logs written).
void erreur_non_traitee(const QString& cause)
{
    if (Fmain) {
        Fmain->arret_sur_erreur(cause);
        return;
    }
    if (DataModule1)
        DataModule1->ecriteverreur(QStringLiteral("Erreur pendant traitement : ") + cause);
    else
        qCritical("%s", qPrintable(cause));
    QCoreApplication::exit(1);
}

class TApplication : public QApplication
{
public:
    using QApplication::QApplication;
    bool notify(QObject* receiver, QEvent* event) override
    {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            erreur_non_traitee(cause_exception());
            return false;
        }
    }
};

// The pages read hold images of 1 to 35 MB, made and dropped by the
// dozen for each page by the engines. Left to itself, the allocator hands
// each one back to the system when it is freed and takes fresh pages for
// the next, whose first writes fault one by one, each fault flushing the
// address translations of every processor the program's threads run on:
// a good part of the time of a page. Blocks up to 32 MB are taken from the
// heap instead, and up to 256 MB of free heap are kept for the next ones;
// the heaps of the reading threads, 64 MB each, are kept as well once empty
// (a heap keeps a pad of 64 MB at its top).
void keep_freed_memory()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 256 * 1024 * 1024);
    mallopt(M_TOP_PAD, 64 * 1024 * 1024);
#endif
}

} // namespace

int main(int argc, char** argv)
{
    keep_freed_memory();
    TApplication app(argc, argv);
    app.setApplicationName(QStringLiteral("TALVANE"));
    app.setApplicationDisplayName(QStringLiteral("TALVANE"));
    const QLocale francais(QLocale::French, QLocale::France);
    QLocale::setDefault(francais);
    // The platform's own texts (standard buttons, editors) in French.
    QTranslator qt_fr;
    if (qt_fr.load(francais, QStringLiteral("qtbase"), QStringLiteral("_"),
                   QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        app.installTranslator(&qt_fr);
    close_on_termination_signals();

    QStringList arguments = app.arguments();
    arguments.removeFirst();

    Fmain = new TFmain(arguments);
    try {
        DataModule1 = new TDataModule1();
    } catch (const std::exception& e) {
        // Without its catalogue the program cannot open any dossier.
        const QString texte = QString::fromUtf8(e.what());
        if (QGuiApplication::platformName() == QLatin1String("offscreen"))
            qCritical("%s", qPrintable(texte));
        else
            QMessageBox::critical(nullptr, QStringLiteral("TALVANE"), texte);
        delete Fmain;
        return 1;
    }
    // The extraction's model is read once, now: a missing or damaged file
    // goes to the error log, and the field searches' values stand.
    choix::modele::journal([](const QString& message) {
        if (DataModule1)
            DataModule1->ecriteverreur(message);
    });
    choix::modele::installe();
    fmWait = new TfmWait();
    OKdialogtimer = new TOKdialogtimer();

    Fmain->showMaximized();
    int rc = app.exec();
    if (Fmain && Fmain->fin_en_erreur())
        rc = 1;

    delete OKdialogtimer;
    OKdialogtimer = nullptr;
    delete fmWait;
    fmWait = nullptr;
    delete Fmain;
    delete DataModule1;
    return rc;
}

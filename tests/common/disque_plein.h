// A small disk that fills up: a tmpfs of a few hundred kilobytes mounted on
// a private folder, which `remplit` then fills to its last byte, so that any
// new byte a program writes there fails as on a full disk. Mounting needs
// the rights to do it; where they are missing, `raison` says so and the test
// skips with it.
#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

class disque_plein
{
public:
    // Mounted on `point` when given (an empty folder), else on a folder of
    // its own.
    explicit disque_plein(int kilo_octets = 512, const QString& point = QString())
    {
        if (point.isEmpty() && !dir_.isValid()) {
            raison_ = QStringLiteral("no temporary folder");
            return;
        }
        point_ = point.isEmpty() ? dir_.filePath(QStringLiteral("disque")) : point;
        QDir().mkpath(point_);
        const QByteArray options = "size=" + QByteArray::number(kilo_octets) + "k,mode=0755";
        if (::mount("tmpfs", QFile::encodeName(point_).constData(), "tmpfs", 0, options.constData()) != 0) {
            raison_ = QStringLiteral("no tmpfs can be mounted here (") + QString::fromLocal8Bit(std::strerror(errno))
                      + QStringLiteral("): the full-disk case is not tried");
            return;
        }
        monte_ = true;
    }
    ~disque_plein()
    {
        if (monte_)
            ::umount2(QFile::encodeName(point_).constData(), MNT_DETACH);
    }
    disque_plein(const disque_plein&) = delete;
    disque_plein& operator=(const disque_plein&) = delete;

    bool pret() const { return monte_; }
    QString raison() const { return raison_; }
    QString chemin() const { return point_; }
    // The file that takes the free room, hidden from the listings a test
    // compares (it lies outside the folders under test).
    QString remplissage() const { return point_ + QStringLiteral("/.remplissage"); }

    // Takes every free byte; empty on success.
    QString remplit()
    {
        const int fd = ::open(QFile::encodeName(remplissage()).constData(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        if (fd < 0)
            return QStringLiteral("filler: ") + QString::fromLocal8Bit(std::strerror(errno));
        const QByteArray bloc(65536, 'x');
        for (qsizetype taille : {qsizetype(65536), qsizetype(4096), qsizetype(1)}) {
            while (::write(fd, bloc.constData(), size_t(taille)) == taille) {
            }
        }
        const int e = errno;
        ::close(fd);
        if (e != ENOSPC)
            return QStringLiteral("the disk did not fill: ") + QString::fromLocal8Bit(std::strerror(e));
        return QString();
    }

    // Gives the room back.
    void libere() { QFile::remove(remplissage()); }

private:
    QTemporaryDir dir_;
    QString point_;
    QString raison_;
    bool monte_ = false;
};

#define BESOIN_DISQUE_PLEIN(d)            \
    do {                                   \
        if (!(d).pret())                   \
            QSKIP(qPrintable((d).raison())); \
    } while (0)

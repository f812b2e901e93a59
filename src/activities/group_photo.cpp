#include "activities/group_photo.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>
#include <QTemporaryFile>
#include <unistd.h>

using namespace Qt::StringLiterals;

QString group_photo_name(qint64 msecs)
{
    return u"OC-合影-%1-%2.png"_s.arg(msecs / 1000).arg(msecs % 1000, 3, 10, QChar(u'0'));
}

QString write_group_photo(const QImage& image, const QString& dir, qint64 msecs)
{
    if (image.isNull())
        return {};
    QByteArray png;
    {
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "png");
        if (!writer.write(image))
            return {};
    }
    QTemporaryFile part(QDir(dir).filePath(u"OC-合影-XXXXXX.part"_s));
    if (!part.open())
        return {};
    bool ok = part.write(png) == png.size();
    ok = part.flush() && ok;
    ok = ::fsync(part.handle()) == 0 && ok;
    // A temporary file is private to its owner; a photo is an ordinary file.
    ok = part.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup |
                             QFileDevice::ReadOther) && ok;
    if (!ok)
        return {};
    // QFile::rename refuses an existing target, atomically where the system
    // can, so an earlier photo is never replaced.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        const QString target = QDir(dir).filePath(group_photo_name(msecs + attempt));
        if (QFileInfo::exists(target))
            continue;
        if (part.rename(target)) {
            part.setAutoRemove(false);
            return QFileInfo(target).absoluteFilePath();
        }
        if (!QFileInfo::exists(target))
            return {};
    }
    return {};
}

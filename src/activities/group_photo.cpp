/*
 * Encodes the image to PNG in memory before handing the bytes over, so a failed encode returns an
 * empty text without a file having been started.
 */
#include "activities/group_photo.h"

#include "recipe/new_file.h"

#include <QBuffer>
#include <QImageWriter>

using namespace Qt::StringLiterals;

QString group_photo_name(qint64 msecs)
{
    // 5042 gives 5-042; without the zero padding it would read 5-42.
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
    return write_new_file(dir, png, [msecs](int attempt) { return group_photo_name(msecs + attempt); });
}

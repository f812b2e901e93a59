#pragma once

#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QRandomGenerator>
#include <algorithm>
#include <functional>

// Best of `runs` in milliseconds: the least disturbed measurement.
inline double best_ms(int runs, const std::function<void()>& work)
{
    double best = 1e300;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        work();
        best = std::min(best, t.nsecsElapsed() / 1e6);
    }
    return best;
}

// A PNG of noise just under the 32 MiB file limit: noise does not compress,
// so the file is about as large as its pixels.
inline QByteArray noise_png_near_limit()
{
    const int w = 2800, h = 2880;
    QImage image(w, h, QImage::Format_ARGB32);
    QRandomGenerator rng(1);
    for (int y = 0; y < h; ++y)
        rng.fillRange(reinterpret_cast<quint32*>(image.scanLine(y)), w);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG", 100);
    return bytes;
}

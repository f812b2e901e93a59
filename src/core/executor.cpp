#include "core/executor.h"

namespace executor {

namespace {

struct FilePool : QThreadPool {
    FilePool()
    {
        setMaxThreadCount(1);
        setObjectName(QStringLiteral("file lane"));
    }
};

struct PixelPool : QThreadPool {
    PixelPool() { setObjectName(QStringLiteral("pixel pool")); }
};

} // namespace

QThreadPool& file_pool()
{
    static FilePool pool;
    return pool;
}

QThreadPool& pixel_pool()
{
    static PixelPool pool;
    return pool;
}

void settle()
{
    // A pixel job may queue a file job and the other way round; go round
    // until neither has anything left.
    do {
        file_pool().waitForDone();
        pixel_pool().waitForDone();
    } while (!file_pool().waitForDone(0) || !pixel_pool().waitForDone(0));
}

} // namespace executor

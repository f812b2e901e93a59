#include "render/shared_work.h"

#include "core/executor.h"

// Below this many pixels the helpers cost more than they save.
constexpr long long SHARED_PIXELS = 1LL << 17;

void share_rows(long long pixels, const std::function<void(int, int)>& work)
{
    share_work(pixels >= SHARED_PIXELS, work);
}

void share_work(bool worth_sharing, const std::function<void(int, int)>& work)
{
    const int helpers = worth_sharing ? executor::helpers() : 0;
    const int parts = helpers == 0 ? 1 : 2 * (helpers + 1);
    executor::fan_out(parts, helpers, [&](int part) { work(part, parts); });
}

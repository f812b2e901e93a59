#pragma once

#include <functional>

// Runs work(part, parts) for every part of a job cut into `parts`, on the
// calling thread and a few helpers on the executor's pixel pool, and returns
// once every part is done. The helpers and the caller claim the parts in
// turn, so a helper the pool has not started yet holds nothing up: the caller
// does what is left itself (and a pixel job may share its work).
// Callers cut their job so that no two parts write the same memory. When
// `worth_sharing` is false the caller does it all as work(0, 1).
void share_work(bool worth_sharing, const std::function<void(int part, int parts)>& work);

// Jobs over the rows of an image are cut in bands of SHARED_BAND rows,
// every parts-th band to a part; no two parts share a row, and each row is
// computed as a single pass would compute it.
constexpr long long SHARED_BAND = 16;
inline bool in_part(long long row, int part, int parts)
{
    return (row / SHARED_BAND) % parts == part;
}
// share_work for a job over `pixels` pixels, shared once there are enough
// of them to be worth the helpers.
void share_rows(long long pixels, const std::function<void(int part, int parts)>& work);

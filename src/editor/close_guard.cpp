/*
 * Turns a close request into close, wait or ask, and lets the last pending write settle a waiting
 * close.
 */
#include "editor/close_guard.h"

CloseGuard::Answer CloseGuard::request(bool writing, bool unsaved)
{
    if (writing) {
        close_when_written_ = true;
        return Answer::WaitForWrites;
    }
    if (would_ask(unsaved)) {
        asking_ = true;
        return Answer::Ask;
    }
    return Answer::Close;
}

void CloseGuard::close_after_save()
{
    asking_ = false;
    // An earlier failure left set here would veto this close even if the save succeeds.
    failed_ = false;
    close_when_written_ = true;
}

void CloseGuard::discard()
{
    asking_ = false;
    discard_ = true;
}

bool CloseGuard::written(bool ok, bool still_writing)
{
    // Sticky across writes: a failure followed by a successful last write still returns false.
    failed_ = failed_ || !ok;
    if (still_writing || !close_when_written_)
        return false;
    close_when_written_ = false;
    const bool failed = failed_;
    failed_ = false;
    // A failed write keeps the window open, its message in the label.
    return !failed;
}

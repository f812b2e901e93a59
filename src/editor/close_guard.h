#pragma once

// When the window may close: never while writes it asked for are still
// pending or their failure unseen, and not over unsaved changes unless the
// user chose to drop them. No widgets: the window asks it and acts.
class CloseGuard {
public:
    enum class Answer { Close, WaitForWrites, Ask };
    // A close was asked for, with writes pending or not and the look
    // different from the last saved one or not.
    Answer request(bool writing, bool unsaved);
    // The user chose "保存": close once the save is written.
    void close_after_save();
    // The user chose "不保存": later requests close over unsaved changes.
    void discard() { discard_ = true; }
    // After each write; true when the window should close now.
    bool written(bool ok, bool still_writing);

private:
    bool discard_ = false;
    // A close waits for the writes under way; set again by each failure.
    bool close_when_written_ = false;
    bool failed_ = false;
};

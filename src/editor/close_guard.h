#pragma once

// What a desktop logout lets the window do; the app hands on the session
// manager's own calls, the tests their own.
class LogoutSession {
public:
    virtual ~LogoutSession() = default;
    // Asks for leave to ask the user; false when the session refuses it.
    virtual bool allows_interaction() = 0;
    // The user has answered: others may ask theirs.
    virtual void release() = 0;
    // The logout stops.
    virtual void cancel() = 0;
};

// When the window may close: never while writes it asked for are still
// pending or their failure unseen, and not over unsaved changes unless the
// user chose to drop them. No widgets: the window asks it and acts.
//
// From the moment a close asks about unsaved changes until it is answered,
// and while an agreed close waits for its writes, the look must stay as the
// user was asked about it, and imports are refused (`asking`, `closing`).
class CloseGuard {
public:
    enum class Answer { Close, WaitForWrites, Ask };
    // A close was asked for, with writes pending or not and the look
    // different from the last saved one or not.
    Answer request(bool writing, bool unsaved);
    // The user chose "保存": close once the save is written.
    void close_after_save();
    // The user chose "不保存": later requests close over unsaved changes.
    void discard();
    // Whether the question would be asked over a look saved or not.
    bool would_ask(bool unsaved) const { return unsaved && !discard_; }
    // The question is open (a logout asks it itself), and was closed: by
    // "取消", or after either answer above.
    void ask() { asking_ = true; }
    void answered() { asking_ = false; }
    // After each write; true when the window should close now.
    bool written(bool ok, bool still_writing);

    // The question about unsaved changes is open.
    bool asking() const { return asking_; }
    // A close is agreed and waits for the writes under way.
    bool closing() const { return close_when_written_; }

private:
    bool discard_ = false;
    bool asking_ = false;
    // A close waits for the writes under way; set again by each failure.
    bool close_when_written_ = false;
    bool failed_ = false;
};

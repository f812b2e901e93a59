#pragma once

#include "core/executor.h"
#include "core/file_writer.h"

#include <QFuture>
#include <functional>
#include <memory>
#include <utility>

// One result made on the file lane. The thread that asked for it hears of it
// through `ready`, queued, or, when it cannot go on without it, waits for it
// with take(). The result is handed over once. `ready` never runs once the
// result was taken, another was asked for, or this is gone, so an owner may
// go before the writer does.
template <class T>
class Awaited {
public:
    Awaited() = default;
    Awaited(const Awaited&) = delete;
    Awaited& operator=(const Awaited&) = delete;
    ~Awaited() { drop(); }

    // Makes the result with `make` on the file lane, in order with the
    // writer's writes; `ready` runs afterwards on the interface thread while
    // the writer lives, unless the result was taken before. A result still
    // pending is dropped.
    void start(FileWriter& writer, std::function<T()> make, std::function<void()> ready)
    {
        drop();
        auto state = std::make_shared<State>();
        state->made = executor::in_order(std::move(make));
        state_ = state;
        executor::then(state->made, &writer, [state, ready = std::move(ready)](const T&) {
            if (!state->dropped && ready)
                ready();
        });
    }
    bool pending() const { return bool(state_); }
    // Forgets the result on its way, if any; nothing is pending afterwards.
    void drop()
    {
        if (state_)
            std::exchange(state_, nullptr)->dropped = true;
    }
    // Waits for the result and hands it over; nothing is pending afterwards.
    // Only while pending().
    T take()
    {
        const std::shared_ptr<State> state = std::exchange(state_, nullptr);
        state->dropped = true;
        return state->made.result();
    }

private:
    struct State {
        QFuture<T> made;
        // Read and written on the asking thread only.
        bool dropped = false;
    };
    std::shared_ptr<State> state_;
};

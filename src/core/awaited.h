#pragma once

#include "core/file_writer.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// One result made on a writer's thread. The thread that asked for it hears
// of it through `ready`, queued, or, when it cannot go on without it, waits
// for it with take(). The result is handed over once. `ready` never runs
// once the result was taken, another was asked for, or this is gone, so an
// owner may go before the writer does.
template <class T>
class Awaited {
public:
    Awaited() = default;
    Awaited(const Awaited&) = delete;
    Awaited& operator=(const Awaited&) = delete;
    ~Awaited() { drop(); }

    // Makes the result with `make` beside the interface thread, in order with
    // the writer's writes; `ready` runs afterwards on the thread the writer
    // belongs to, unless the result was taken before. A result still pending
    // is dropped.
    void start(FileWriter& writer, std::function<T()> make, std::function<void()> ready)
    {
        drop();
        auto state = std::make_shared<State>();
        state_ = state;
        writer.run(
            [state, make = std::move(make)] {
                T value = make();
                {
                    const std::lock_guard lock(state->mutex);
                    state->value = std::move(value);
                }
                state->made.notify_all();
            },
            [state, ready = std::move(ready)] {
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
        std::unique_lock lock(state->mutex);
        state->made.wait(lock, [&] { return state->value.has_value(); });
        return std::move(*state->value);
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable made;
        std::optional<T> value;
        // Read and written on the asking thread only.
        bool dropped = false;
    };
    std::shared_ptr<State> state_;
};

#pragma once

#include "editor/file_writer.h"

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

// One result made on a writer's thread. The thread that asked for it hears
// of it through `ready`, queued, or, when it cannot go on without it, waits
// for it with take(). The result is handed over once.
template <class T>
class Awaited {
public:
    // Makes the result with `make` beside the interface thread, in order with
    // the writer's writes; `ready` runs afterwards on the thread the writer
    // belongs to, unless the result was taken before. A result still pending
    // is dropped.
    void start(FileWriter& writer, std::function<T()> make, std::function<void()> ready)
    {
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
            [this, state, ready = std::move(ready)] {
                if (state_ == state && ready)
                    ready();
            });
    }
    bool pending() const { return bool(state_); }
    // Waits for the result and hands it over; nothing is pending afterwards.
    // Only while pending().
    T take()
    {
        const std::shared_ptr<State> state = std::exchange(state_, nullptr);
        std::unique_lock lock(state->mutex);
        state->made.wait(lock, [&] { return state->value.has_value(); });
        return std::move(*state->value);
    }

private:
    struct State {
        std::mutex mutex;
        std::condition_variable made;
        std::optional<T> value;
    };
    std::shared_ptr<State> state_;
};

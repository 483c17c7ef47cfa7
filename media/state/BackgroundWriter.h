#pragma once
// A writer thread with one request slot, shared by the save-state writer and
// the cartridge-save writer. A request is submitted with its promise and
// answered through the future; a second request while one is held or being
// written is refused with std::logic_error; the busy flag is cleared before
// the promise is kept, so the caller that has just received a result may
// submit again at once; a held request is always served, also when the
// writer is stopping. The thread runs at background priority through the
// platform's hooks (none on a platform without them).

#include <condition_variable>
#include <exception>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

namespace qira::state {

// How the writer thread enters and leaves background priority. `enter`
// answers whether background mode was entered (and so must be left).
struct BackgroundMode {
    bool (*enter)() = nullptr;
    void (*leave)() = nullptr;
};

template <class Request, class Result>
class BackgroundWriter {
public:
    using Serve = std::function<Result(Request&)>;

    struct Texts {
        const char* stopping;
        const char* busy;
    };

    BackgroundWriter(Serve serve, BackgroundMode mode, Texts texts)
        : serve_(std::move(serve)), mode_(mode), texts_(texts) {}
    ~BackgroundWriter() { stop(); }
    BackgroundWriter(const BackgroundWriter&) = delete;
    BackgroundWriter& operator=(const BackgroundWriter&) = delete;

    // Starts the thread that runs run().
    void start() {
        if (!thread_.joinable()) thread_ = std::thread([this] { run(); });
    }

    std::future<Result> submit(Request request) {
        Held held{std::move(request), std::promise<Result>{}};
        std::future<Result> future = held.promise.get_future();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (stopping_) throw std::logic_error(texts_.stopping);
            if (busy_ || slot_) throw std::logic_error(texts_.busy);
            slot_.emplace(std::move(held));
            busy_ = true;
        }
        wake_.notify_one();
        return future;
    }

    // The thread body.
    void run() {
        const bool background = mode_.enter != nullptr && mode_.enter();
        for (;;) {
            std::unique_lock<std::mutex> lock(mutex_);
            wake_.wait(lock, [this] { return slot_.has_value() || stopping_; });
            if (!slot_) break;
            Held held = std::move(*slot_);
            slot_.reset();
            lock.unlock();
            serveOne(held);
        }
        if (background && mode_.leave != nullptr) mode_.leave();
    }

    // Sets stopping and wakes the thread: it serves a request still held,
    // then ends. Later submits are refused.
    void requestStop() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_one();
    }

    // requestStop, then joins the thread and drops a request still held
    // (only when the thread never ran; its future then reports a broken
    // promise).
    void stop() {
        requestStop();
        if (thread_.joinable()) thread_.join();
        std::lock_guard<std::mutex> lock(mutex_);
        slot_.reset();
    }

    bool busy() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return busy_;
    }

private:
    struct Held {
        Request request;
        std::promise<Result> promise;
    };

    void serveOne(Held& held) {
        std::optional<Result> result;
        std::exception_ptr failure;
        try {
            result.emplace(serve_(held.request));
        } catch (...) {
            failure = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            busy_ = false;
        }
        if (failure) {
            held.promise.set_exception(failure);
        } else {
            held.promise.set_value(std::move(*result));
        }
    }

    Serve serve_;
    BackgroundMode mode_;
    Texts texts_;
    mutable std::mutex mutex_;
    std::condition_variable wake_;
    std::optional<Held> slot_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread thread_;
};

}  // namespace qira::state

#ifndef VELMORA_SUPPORT_ORDERED_PIPELINE_H_
#define VELMORA_SUPPORT_ORDERED_PIPELINE_H_

#include <pthread.h>

#include <condition_variable>
#include <csignal>
#include <cstddef>
#include <deque>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include "support/cleanup_signals.h"

/// Items of work done on worker threads and retired in the order they were
/// submitted: the one way the program works in parallel. The caller decides
/// how much may be in flight (it retires the oldest before submitting more),
/// may help with the queued work while it waits, and gets back what an
/// item's work threw when it retires that item. The workers are joined when
/// the pipeline dies; work not yet started is then dropped.
///
/// Workers block the cleanup signals (support/cleanup_signals.h), so that the thread that set up
/// their handlers (removing temporary files) is the one they interrupt.
template <class Item>
class OrderedPipeline {
  public:
    /// Starts `threads` workers that run `work` on each item. A thread that
    /// cannot start leaves fewer; with none, items are worked on at submit.
    OrderedPipeline(unsigned threads, std::function<void(Item&)> work, bool callerHelps)
        : work_(std::move(work)), callerHelps_(callerHelps) {
        try {
            workers_.reserve(threads);
            for (unsigned i = 0; i < threads; ++i) workers_.emplace_back([this] { run(); });
        } catch (const std::system_error&) {
        } catch (const std::bad_alloc&) {
        }
    }

    ~OrderedPipeline() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            closing_ = true;
            queue_.clear();
        }
        wake_.notify_all();
        for (auto& worker : workers_) worker.join();
    }

    OrderedPipeline(const OrderedPipeline&) = delete;
    OrderedPipeline& operator=(const OrderedPipeline&) = delete;

    void submit(std::unique_ptr<Item> item) {
        auto slot = std::make_unique<Slot>();
        slot->item = std::move(item);
        Slot* const raw = slot.get();
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slots_.push_back(std::move(slot));
            if (!workers_.empty()) queue_.push_back(raw);
        }
        if (workers_.empty()) return runSlot(*raw);
        wake_.notify_one();
    }

    /// Items submitted and not yet retired.
    std::size_t inFlight() const { return slots_.size(); }

    /// Waits for the oldest item, working on queued ones meanwhile if the
    /// caller helps, and hands it back; throws again what its work threw.
    std::unique_ptr<Item> retireOldest() {
        std::unique_lock<std::mutex> lock(mutex_);
        Slot& slot = *slots_.front();
        while (!slot.done) {
            if (callerHelps_ && !queue_.empty()) {
                Slot* next = queue_.front();
                queue_.pop_front();
                lock.unlock();
                runSlot(*next);
                lock.lock();
                continue;
            }
            done_.wait(lock);
        }
        std::unique_ptr<Slot> retired = std::move(slots_.front());
        slots_.pop_front();
        lock.unlock();
        if (retired->error) std::rethrow_exception(retired->error);
        return std::move(retired->item);
    }

  private:
    struct Slot {
        std::unique_ptr<Item> item;
        bool done = false;
        std::exception_ptr error;
    };

    void run() {
        blockCleanupSignalsInThisThread();
        for (;;) {
            Slot* slot = nullptr;
            {
                std::unique_lock<std::mutex> lock(mutex_);
                wake_.wait(lock, [&] { return closing_ || !queue_.empty(); });
                if (queue_.empty()) return;
                slot = queue_.front();
                queue_.pop_front();
            }
            runSlot(*slot);
        }
    }

    void runSlot(Slot& slot) {
        std::exception_ptr error;
        try {
            work_(*slot.item);
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard<std::mutex> lock(mutex_);
            slot.error = error;
            slot.done = true;
        }
        done_.notify_all();
    }

    std::function<void(Item&)> work_;
    bool callerHelps_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable done_;
    std::deque<std::unique_ptr<Slot>> slots_;  // in submission order
    std::deque<Slot*> queue_;                  // not yet started
    bool closing_ = false;
    std::vector<std::thread> workers_;  // last: started once the rest is ready
};

#endif  // VELMORA_SUPPORT_ORDERED_PIPELINE_H_

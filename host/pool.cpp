/*
 * Runs queued tasks on a fixed set of threads; a mutex guards the queue and the stop flag, and a
 * condition variable wakes idle workers.
 */
#include "host/pool.h"

#include <algorithm>
#include <atomic>

namespace host {

WorkerPool::WorkerPool(int threads) {
    for (int i = 0; i < std::max(1, threads); ++i)
        threads_.emplace_back([this] {
            for (;;) {
                std::function<void()> task;
                {
                    std::unique_lock<std::mutex> lock(m_);
                    cv_.wait(lock, [this] { return stop_ || !queue_.empty(); });
                    if (queue_.empty()) return;  // stopping, and nothing left to run
                    task = std::move(queue_.front());
                    queue_.pop_front();
                }
                // Runs outside the lock, so other workers can take tasks and Submit does not wait.
                task();
            }
        });
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard<std::mutex> lock(m_);
        // Set under the lock, so a worker between testing the condition and sleeping cannot miss
        // the wake-up.
        stop_ = true;
    }
    cv_.notify_all();
    for (std::thread &t : threads_) t.join();
}

void WorkerPool::Submit(std::function<void()> task) {
    {
        std::lock_guard<std::mutex> lock(m_);
        queue_.push_back(std::move(task));
    }
    cv_.notify_one();
}

void ParallelFor(int threads, int tasks, const std::function<void(int)> &body) {
    if (tasks <= 0) return;
    // More workers than tasks would idle: 8 threads for 3 tasks gives 3.
    const int n = std::max(1, std::min(threads, tasks));
    std::atomic<int> next{0};
    // Declared after the counter, so it is destroyed first and the workers are joined while the
    // counter still exists.
    WorkerPool pool(n);
    // One draining task per worker; the pool's destructor waits for them.
    for (int i = 0; i < n; ++i)
        pool.Submit([&] {
            for (int t = next++; t < tasks; t = next++) body(t);
        });
}

}  // namespace host

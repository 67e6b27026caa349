// The one pool of worker threads the host uses: render queues frames on it,
// the contact sheet runs its thumbnails through ParallelFor.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace host {

class WorkerPool {
public:
    // Starts `threads` workers (at least one).
    explicit WorkerPool(int threads);
    WorkerPool(const WorkerPool &) = delete;
    WorkerPool &operator=(const WorkerPool &) = delete;
    // Runs what is queued, then joins the workers.
    ~WorkerPool();

    // Queues `task`; tasks start in the order queued. A task must not throw.
    void Submit(std::function<void()> task);
    int Size() const { return int(threads_.size()); }

private:
    std::mutex m_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> queue_;
    bool stop_ = false;
    std::vector<std::thread> threads_;
};

// Calls body(i) for every i in 0 ... tasks-1 on up to `threads` workers and
// returns when all have run. body must not throw.
void ParallelFor(int threads, int tasks, const std::function<void(int)> &body);

}  // namespace host

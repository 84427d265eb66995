#pragma once

#include <pthread.h>

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace talven::render {

/// Runs tasks on at most `threads` threads: the calling thread and up to `threads - 1` workers,
/// each started only once a task is queued that no idle worker would take (a pool that gets
/// little work starts few threads). A thread that waits for tasks runs queued ones meanwhile,
/// so a task may itself wait for tasks without tying up the pool. With one thread every task
/// runs on the caller, when waited for.
class TaskPool {
 public:
  /// A task started on the pool, done once its function returned.
  class Task;

  explicit TaskPool(int threads);
  ~TaskPool();
  TaskPool(const TaskPool&) = delete;
  TaskPool& operator=(const TaskPool&) = delete;

  /// The most threads the pool runs tasks on, the caller's included.
  int threads() const { return threads_; }
  /// Queues `run`; it must not throw.
  std::shared_ptr<Task> Start(std::function<void()> run);
  /// Runs `run` on the calling thread at once, for work that would leave the workers idle
  /// anyway; returns it as a task that is done.
  std::shared_ptr<Task> RunHere(const std::function<void()>& run);
  /// Whether `task` is done, without waiting.
  bool Done(const std::shared_ptr<Task>& task);
  /// Returns once `task` is done, running queued tasks until then.
  void Wait(const std::shared_ptr<Task>& task);
  /// Returns once `task` is done, leaving queued tasks to the workers, so that the caller is
  /// free to start more work the moment `task` is done. A pool that could start no worker runs
  /// them in the caller, as Wait does.
  void WaitOnly(const std::shared_ptr<Task>& task);
  /// Calls `run(0)` to `run(count - 1)` on the pool and returns once all returned.
  void ForEach(int count, const std::function<void(int)>& run);

  /// The number of threads a pool should have by default: the processors this process may use.
  static int DefaultThreads();

 private:
  /// A worker's life: runs queued tasks of `pool` until it goes.
  static void* WorkerMain(void* pool);
  void WorkerLoop();
  /// Starts a worker when a queued task would otherwise wait for one. `mutex_` is held.
  void AddWorkerIfNeeded();
  /// Runs one queued task; false when none is queued. `lock` is held on entry and on return.
  bool RunOne(std::unique_lock<std::mutex>& lock);

  std::mutex mutex_;
  std::condition_variable queued_;    // idle workers wait here for a task
  std::condition_variable finished_;  // threads in Wait wait here for a task to be done
  std::deque<std::shared_ptr<Task>> queue_;
  bool stopping_ = false;
  const int threads_;
  size_t idle_ = 0;     // workers waiting for a task
  size_t waiting_ = 0;  // threads in Wait
  std::vector<pthread_t> workers_;
  char* stacks_ = nullptr;  // the workers' stacks, once the first is started
};

class TaskPool::Task {
 private:
  friend class TaskPool;
  std::function<void()> run_;
  bool done_ = false;
};

}  // namespace talven::render

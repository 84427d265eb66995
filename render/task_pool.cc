#include "render/task_pool.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>

#include <algorithm>
#include <exception>
#include <utility>

namespace talven::render {

TaskPool::TaskPool(int threads) : threads_(std::max(threads, 1)) {}

void TaskPool::AddWorkerIfNeeded() {
  if (stopping_ || queue_.size() <= idle_ || workers_.size() + 1 >= static_cast<size_t>(threads_)) {
    return;
  }
  // The workers take no signal sent to the process (a stop, a resize): those go to the thread
  // that made the pool, whose handlers and held signals decide what happens to its files. Only
  // the faults a worker itself causes still reach it. A new thread starts with its maker's mask.
  sigset_t all;
  sigfillset(&all);
  for (int fault : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
    sigdelset(&all, fault);
  }
  sigset_t previous;
  pthread_sigmask(SIG_BLOCK, &all, &previous);
  try {
    workers_.emplace_back([this] { WorkerLoop(); });
  } catch (const std::exception&) {
    // No thread to be had: the threads that wait for the task run it.
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

TaskPool::~TaskPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (std::thread& worker : workers_) worker.join();
  // Tasks still queued were never waited for: nothing needs them.
}

std::shared_ptr<TaskPool::Task> TaskPool::Start(std::function<void()> run) {
  auto task = std::make_shared<Task>();
  task->run_ = std::move(run);
  bool wake_waiter = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue_.push_back(task);
    AddWorkerIfNeeded();
    // With no worker free, a thread that waits for a task may run this one meanwhile.
    wake_waiter = idle_ == 0 && waiting_ > 0;
  }
  queued_.notify_one();
  if (wake_waiter) finished_.notify_one();
  return task;
}

bool TaskPool::RunOne(std::unique_lock<std::mutex>& lock) {
  if (queue_.empty()) return false;
  std::shared_ptr<Task> task = std::move(queue_.front());
  queue_.pop_front();
  lock.unlock();
  task->run_();
  task->run_ = nullptr;
  lock.lock();
  task->done_ = true;
  if (waiting_ > 0) finished_.notify_all();
  return true;
}

bool TaskPool::Done(const std::shared_ptr<Task>& task) {
  std::lock_guard<std::mutex> lock(mutex_);
  return task->done_;
}

void TaskPool::Wait(const std::shared_ptr<Task>& task) {
  std::unique_lock<std::mutex> lock(mutex_);
  ++waiting_;
  while (!task->done_) {
    if (!RunOne(lock)) finished_.wait(lock);
  }
  --waiting_;
}

void TaskPool::ForEach(int count, const std::function<void(int)>& run) {
  std::vector<std::shared_ptr<Task>> tasks;
  tasks.reserve(static_cast<size_t>(std::max(count, 0)));
  try {
    for (int i = 0; i < count; ++i) tasks.push_back(Start([&run, i] { run(i); }));
  } catch (...) {
    for (const auto& task : tasks) Wait(task);  // they use `run`: none may outlive this call
    throw;
  }
  for (const auto& task : tasks) Wait(task);
}

void TaskPool::WorkerLoop() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stopping_) {
    if (RunOne(lock)) continue;
    ++idle_;
    queued_.wait(lock);
    --idle_;
  }
}

int TaskPool::DefaultThreads() {
  cpu_set_t set;
  CPU_ZERO(&set);
  if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
  return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace talven::render

#include "render/task_pool.h"

#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <thread>
#include <utility>

namespace talven::render {

namespace {

/// The stack of each worker, its lowest page a guard.
constexpr size_t kStackBytes = 8 << 20;

}  // namespace

TaskPool::TaskPool(int threads) : threads_(std::max(threads, 1)) {}

void TaskPool::AddWorkerIfNeeded() {
  if (stopping_ || queue_.size() <= idle_ || workers_.size() + 1 >= static_cast<size_t>(threads_)) {
    return;
  }
  // The workers' stacks are the pool's own, in one mapping made once: a thread that ends then
  // neither gives its stack back nor clears it, each of which would interrupt every processor
  // running another thread of the process, one thread after another.
  const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  if (stacks_ == nullptr) {
    void* stacks = mmap(nullptr, kStackBytes * static_cast<size_t>(threads_ - 1),
                        PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (stacks == MAP_FAILED) return;  // the threads that wait for a task run it
    stacks_ = static_cast<char*>(stacks);
  }
  char* stack = stacks_ + kStackBytes * workers_.size();
  if (mprotect(stack, page, PROT_NONE) != 0) return;
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return;
  const bool ready = pthread_attr_setstack(&attributes, stack + page, kStackBytes - page) == 0;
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
  pthread_t worker;
  // Without a thread, the threads that wait for the task run it.
  if (ready && pthread_create(&worker, &attributes, WorkerMain, this) == 0) {
    workers_.push_back(worker);
  }
  pthread_sigmask(SIG_SETMASK, &previous, nullptr);
  pthread_attr_destroy(&attributes);
}

TaskPool::~TaskPool() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  queued_.notify_all();
  for (const pthread_t worker : workers_) pthread_join(worker, nullptr);
  // Tasks still queued were never waited for: nothing needs them.
  if (stacks_ != nullptr) munmap(stacks_, kStackBytes * static_cast<size_t>(threads_ - 1));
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

std::shared_ptr<TaskPool::Task> TaskPool::RunHere(const std::function<void()>& run) {
  run();
  auto task = std::make_shared<Task>();
  task->done_ = true;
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

void TaskPool::WaitOnly(const std::shared_ptr<Task>& task) {
  std::unique_lock<std::mutex> lock(mutex_);
  ++waiting_;
  while (!task->done_) {
    if (!workers_.empty() || !RunOne(lock)) finished_.wait(lock);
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

void* TaskPool::WorkerMain(void* pool) {
  static_cast<TaskPool*>(pool)->WorkerLoop();
  return nullptr;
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

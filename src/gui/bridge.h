// Carries calls from the batch thread to the window thread: a posted task runs there later;
// a call waits on the batch thread until the window thread has answered it (at once from a
// modal dialog, or later, as for a key press).
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace varnoke::gui {

using Task = std::function<void()>;
// Runs a task on the window thread, later, in the order posted; callable from any thread.
using Poster = std::function<void(Task)>;

namespace bridge_detail {

// What the bridge and the answers still on their way share; outlives the bridge.
struct Core {
  std::mutex mutex;
  std::condition_variable answered;
  bool closed = false;
  unsigned cancellations = 0;  // grows at each CancelWaiting
};

template <class T>
struct Call {
  std::optional<T> answer;
  bool done = false;
};

}  // namespace bridge_detail

// The window thread's handle on one call: sends its answer once. Copies share the call.
template <class T>
class Reply {
 public:
  Reply(std::shared_ptr<bridge_detail::Core> core, std::shared_ptr<bridge_detail::Call<T>> call)
      : core_(std::move(core)), call_(std::move(call)) {}
  // Gives the waiting call its answer; later answers, and answers to a call that was
  // cancelled, are dropped.
  void Send(T answer) const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    if (call_->done) return;
    call_->answer = std::move(answer);
    call_->done = true;
    core_->answered.notify_all();
  }
  // True while the call still waits for its answer.
  bool Pending() const {
    std::lock_guard<std::mutex> lock(core_->mutex);
    return !call_->done;
  }

 private:
  std::shared_ptr<bridge_detail::Core> core_;
  std::shared_ptr<bridge_detail::Call<T>> call_;
};

class Bridge {
 public:
  explicit Bridge(Poster post)
      : post_(std::move(post)), core_(std::make_shared<bridge_detail::Core>()) {}
  Bridge(const Bridge&) = delete;
  Bridge& operator=(const Bridge&) = delete;

  // Runs task on the window thread; a task that comes after Close is dropped there.
  void Post(Task task) {
    std::shared_ptr<bridge_detail::Core> core = core_;
    post_([core, task = std::move(task)] {
      {
        std::lock_guard<std::mutex> lock(core->mutex);
        if (core->closed) return;
      }
      task();
    });
  }

  // From the batch thread: runs ask on the window thread with a reply and waits for it. The
  // answer; nothing when the call was cancelled or the bridge closed before it came. Never
  // call it on the window thread: it would wait for itself.
  template <class T>
  std::optional<T> Call(std::function<void(Reply<T>)> ask) {
    auto call = std::make_shared<bridge_detail::Call<T>>();
    unsigned cancellations;
    {
      std::lock_guard<std::mutex> lock(core_->mutex);
      if (core_->closed) return std::nullopt;
      cancellations = core_->cancellations;
    }
    Reply<T> reply(core_, call);
    Post([ask = std::move(ask), reply] { ask(reply); });
    std::unique_lock<std::mutex> lock(core_->mutex);
    core_->answered.wait(
        lock, [&] { return call->done || core_->closed || core_->cancellations != cancellations; });
    call->done = true;  // an answer that comes later is dropped
    return std::move(call->answer);
  }

  // Every call waiting now returns nothing at once (a stop ends a wait for a key).
  void CancelWaiting() {
    std::lock_guard<std::mutex> lock(core_->mutex);
    ++core_->cancellations;
    core_->answered.notify_all();
  }

  // The window is going: waiting and later calls return nothing, posted tasks are dropped.
  void Close() {
    std::lock_guard<std::mutex> lock(core_->mutex);
    core_->closed = true;
    core_->answered.notify_all();
  }

 private:
  Poster post_;
  std::shared_ptr<bridge_detail::Core> core_;
};

}  // namespace varnoke::gui

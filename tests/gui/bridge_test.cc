// The bridge between the batch thread and the window thread.
#include "gui/bridge.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "fake_window.h"

namespace varnoke::gui {
namespace {

using testing::TaskQueue;

// Call blocks the batch thread until a reply is sent, so the test's own thread has to run the
// queue, which makes it the window thread here.
TEST(BridgeTest, CallRunsOnTheWindowThreadAndWaitsForTheAnswer) {
  TaskQueue queue;
  Bridge bridge(queue.MakePoster());
  std::thread::id asked_on;
  // Plain, unlike returned: the batch thread writes it and this thread reads it only after the
  // join.
  std::optional<int> got;
  std::atomic<bool> returned{false};
  std::thread batch([&] {
    got = bridge.Call<int>([&](Reply<int> reply) {
      asked_on = std::this_thread::get_id();
      reply.Send(42);
      reply.Send(7);  // a second answer is dropped
    });
    returned = true;
  });
  ASSERT_TRUE(queue.RunUntil([&] { return returned.load(); }));
  batch.join();
  EXPECT_EQ(asked_on, std::this_thread::get_id());
  EXPECT_EQ(got, 42);
}

TEST(BridgeTest, AnswerMayComeLaterFromAnotherTask) {
  TaskQueue queue;
  Bridge bridge(queue.MakePoster());
  // Keeping a copy of the reply lets the asking task end while the call stays open. Only this
  // thread touches held, since the task that sets it runs inside RunUntil.
  std::optional<Reply<bool>> held;
  std::atomic<bool> returned{false};
  std::optional<bool> got;
  std::thread batch([&] {
    got = bridge.Call<bool>([&](Reply<bool> reply) { held = reply; });
    returned = true;
  });
  ASSERT_TRUE(queue.RunUntil([&] { return held.has_value(); }));
  EXPECT_TRUE(held->Pending());
  EXPECT_FALSE(returned.load());  // still waiting: nobody answered
  held->Send(true);
  batch.join();
  EXPECT_EQ(got, true);
  EXPECT_FALSE(held->Pending());
}

TEST(BridgeTest, CancelWaitingAndCloseEndTheWaitWithNoAnswer) {
  for (bool close : {false, true}) {
    TaskQueue queue;
    Bridge bridge(queue.MakePoster());
    std::optional<Reply<int>> held;
    std::atomic<bool> returned{false};
    // Starts as 1, so that nullopt afterwards can only have come from Call.
    std::optional<int> got = 1;
    std::thread batch([&] {
      got = bridge.Call<int>([&](Reply<int> reply) { held = reply; });
      returned = true;
    });
    // The ask must have run before the wait is ended, or held would have no reply to test below.
    ASSERT_TRUE(queue.RunUntil([&] { return held.has_value(); }));
    if (close) {
      bridge.Close();
    } else {
      bridge.CancelWaiting();
    }
    batch.join();
    EXPECT_EQ(got, std::nullopt) << close;
    EXPECT_FALSE(held->Pending()) << close;
    held->Send(5);  // too late: dropped, nothing breaks
    if (close) {
      // After Close, calls return at once and posted tasks are dropped.
      EXPECT_EQ(bridge.Call<int>([](Reply<int> reply) { reply.Send(1); }), std::nullopt);
      bool ran = false;
      bridge.Post([&] { ran = true; });
      // Put into the queue past the bridge, so RunPending has a task to run whatever the bridge
      // did with its own.
      queue.MakePoster()([] {});
      queue.RunPending();
      EXPECT_FALSE(ran);
    } else {
      // A cancel ends only the calls waiting then: the next one is answered.
      std::optional<int> next;
      std::atomic<bool> done{false};
      // Call blocks, so it needs a thread of its own while this one runs the queue.
      std::thread again([&] {
        next = bridge.Call<int>([](Reply<int> reply) { reply.Send(9); });
        done = true;
      });
      ASSERT_TRUE(queue.RunUntil([&] { return done.load(); }));
      again.join();
      EXPECT_EQ(next, 9);
    }
  }
}

}  // namespace
}  // namespace varnoke::gui

/*
 * Tests the thread layer: starting threads from a record or from a function and argument, joining
 * and closing a batch of records, a settable event, a mutex, and sleep. A thread's record is
 * filled by ht_begin_thread, later passed to ht_wait_multi_thread to join and to ht_close_handle
 * to release. Each call here returns 0 on success and HT_ERROR on bad input, except the ht_cs_
 * mutex calls, whose success values are checked one by one below.
 */
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>

#include "core/OS_Thread.h"

namespace {

// counter is shared by every thread, while ran belongs to one slot, so a missing or doubled run
// shows up separately.
struct Slot {
    std::atomic<int>* counter;
    int ran;
};

// Each thread writes only its own slot's ran, so that field is a plain int. The shared counter
// needs the atomic fetch_add.
void mark_slot(void* arg)
{
    auto* slot = static_cast<Slot*>(arg);
    slot->ran = 1;
    slot->counter->fetch_add(1);
}

TEST(OsThread, StartsAndJoinsSixteenThreads)
{
    std::atomic<int> counter{0};
    std::array<Slot, HT_MAX_THREADS> slots{};
    std::array<CTHREAD_STRUCT_tag, HT_MAX_THREADS> records{};
    for (int i = 0; i < HT_MAX_THREADS; ++i) {
        slots[i] = Slot{&counter, 0};
        // A nonzero status before the start, so the check after it shows that ht_begin_thread
        // wrote 0.
        records[i].dwStatus = 0xFFFFFFFFU;
        // Even records are filled by hand and started with the one-argument form. Odd records use
        // the three-argument form, so both ways of starting are covered.
        if (i % 2 == 0) {
            records[i].lpStartFunc = mark_slot;
            records[i].lpArg = &slots[i];
            ASSERT_EQ(ht_begin_thread(&records[i]), 0);
        } else {
            ASSERT_EQ(ht_begin_thread(&records[i], mark_slot, &slots[i]), 0);
        }
        EXPECT_EQ(records[i].dwStatus, 0U);
    }
    EXPECT_EQ(ht_wait_multi_thread(records.data(), HT_MAX_THREADS), 0);
    // The count matches the number of records only if every start function ran exactly once before
    // the join returned.
    EXPECT_EQ(counter.load(), HT_MAX_THREADS);
    for (const Slot& s : slots) {
        EXPECT_EQ(s.ran, 1);
    }
    EXPECT_EQ(ht_close_handle(records.data(), HT_MAX_THREADS), 0);
    // Joining again does not touch the finished threads.
    EXPECT_EQ(ht_wait_multi_thread(records.data(), HT_MAX_THREADS), 0);
}

TEST(OsThread, RejectsBadRecordsAndCounts)
{
    CTHREAD_STRUCT_tag record{};
    EXPECT_EQ(ht_begin_thread(nullptr), HT_ERROR);
    // A zeroed record has no start function, so it is refused like a null record.
    EXPECT_EQ(ht_begin_thread(&record), HT_ERROR);  // no start function
    EXPECT_EQ(ht_begin_thread(nullptr, mark_slot, nullptr), HT_ERROR);

    std::array<CTHREAD_STRUCT_tag, 17> records{};
    // The array has 17 records, so a refusal of 17 comes from the count check itself, not from a
    // short array.
    for (int count : {0, -1, 17}) {
        EXPECT_EQ(ht_wait_multi_thread(records.data(), count), HT_ERROR) << count;
        EXPECT_EQ(ht_close_handle(records.data(), count), HT_ERROR) << count;
    }
    EXPECT_EQ(ht_wait_multi_thread(nullptr, 1), HT_ERROR);
    EXPECT_EQ(ht_close_handle(nullptr, 1), HT_ERROR);
    // Records whose thread never started are skipped by the join.
    EXPECT_EQ(ht_wait_multi_thread(records.data(), 16), 0);
    // Closing a record whose thread never started still succeeds.
    EXPECT_EQ(ht_close_handle(records.data(), 1), 0);
}

// woke is atomic because the main thread reads it while the waiting thread may be writing it.
struct EventArg {
    CEVENT* event;
    std::atomic<int> woke{0};
};

// Blocks on the event, then marks woke. The join below cannot return until the event has been set.
void wait_for_event(void* arg)
{
    auto* a = static_cast<EventArg*>(arg);
    ht_wait_single_thread(a->event);
    a->woke = 1;
}

TEST(OsThread, EventReleasesWaiter)
{
    CEVENT event{};
    // A nonzero state before init shows that ht_init_event clears it to 0.
    event.state = 7;
    ASSERT_EQ(ht_init_event(&event), 0);
    EXPECT_EQ(event.state, 0);

    EventArg arg;
    arg.event = &event;
    CTHREAD_STRUCT_tag record{};
    ASSERT_EQ(ht_begin_thread(&record, wait_for_event, &arg), 0);
    // The pause gives the thread time to reach its wait, so woke still 0 means it has not passed
    // the event yet.
    ht_sleep(5);
    EXPECT_EQ(arg.woke.load(), 0);
    EXPECT_EQ(ht_set_event(&event), 0);
    EXPECT_EQ(ht_wait_multi_thread(&record, 1), 0);
    EXPECT_EQ(arg.woke.load(), 1);
    // Waking the waiter does not clear the event; only ht_reset_event returns it to 0.
    EXPECT_EQ(event.state, 1);  // left set
    EXPECT_EQ(ht_wait_single_thread(&event), 0);  // already set: no wait
    EXPECT_EQ(ht_reset_event(&event), 0);
    EXPECT_EQ(event.state, 0);

    EXPECT_EQ(ht_init_event(nullptr), HT_ERROR);
    EXPECT_EQ(ht_set_event(nullptr), HT_ERROR);
    EXPECT_EQ(ht_reset_event(nullptr), HT_ERROR);
    EXPECT_EQ(ht_wait_single_thread(nullptr), HT_ERROR);
    // The event's mutex and condition are released directly with pthread calls after their last
    // use.
    pthread_mutex_destroy(&event.mutex);
    pthread_cond_destroy(&event.cond);
}

struct CounterArg {
    pthread_mutex_t* mutex;
    long* value;
};

// 10000 unlocked-looking increments of a plain long under the mutex. With four threads any lost
// update leaves the total below 40000.
void add_under_mutex(void* arg)
{
    auto* a = static_cast<CounterArg*>(arg);
    for (int i = 0; i < 10000; ++i) {
        ht_cs_enter(a->mutex);
        ++*a->value;
        ht_cs_leave(a->mutex);
    }
}

TEST(OsThread, MutexSerialisesUpdates)
{
    pthread_mutex_t mutex;
    // The mutex calls report success with 1 and a null mutex with 0 or 1, unlike the 0-on-success
    // calls above.
    EXPECT_EQ(ht_cs_init(nullptr), 0);
    ASSERT_EQ(ht_cs_init(&mutex), 1);
    long value = 0;
    CounterArg arg{&mutex, &value};
    std::array<CTHREAD_STRUCT_tag, 4> records{};
    for (auto& r : records) {
        ASSERT_EQ(ht_begin_thread(&r, add_under_mutex, &arg), 0);
    }
    EXPECT_EQ(ht_wait_multi_thread(records.data(), 4), 0);
    EXPECT_EQ(value, 40000);
    EXPECT_EQ(ht_cs_enter(nullptr), 1);
    EXPECT_EQ(ht_cs_leave(nullptr), 1);
    EXPECT_EQ(ht_cs_delete(&mutex), 0);
}

TEST(OsThread, SleepWaitsAtLeastTheTime)
{
    const auto start = std::chrono::steady_clock::now();
    // Only a lower bound is checked, measured on the monotonic clock, since a sleep may overrun.
    ht_sleep(20);
    const auto elapsed = std::chrono::steady_clock::now() - start;
    EXPECT_GE(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count(), 20);
}

}  // namespace

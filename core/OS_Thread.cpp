/*
 * Starts worker threads from records that hold their start function and argument, builds events
 * from a flag guarded by a mutex and a condition variable, and treats critical sections as plain
 * mutexes. A record started by ht_begin_thread is later joined by ht_wait_multi_thread, which uses
 * bJoinable to skip records that never started. ht_init_event must run before any set, reset or
 * wait on the event.
 */
#include "core/OS_Thread.h"

#include <cerrno>
#include <cstring>
#include <ctime>

namespace {

// The record itself is the pthread argument, so it must stay at the same address until the thread
// has finished.
void* thread_entry_point(void* param)
{
    auto* record = static_cast<CTHREAD_STRUCT_tag*>(param);
    record->lpStartFunc(record->lpArg);
    return nullptr;
}

bool valid_thread_array(const CTHREAD_STRUCT_tag* records, int count)
{
    return records != nullptr && count >= 1 && count <= HT_MAX_THREADS;
}

}  // namespace

int ht_begin_thread(CTHREAD_STRUCT_tag* record)
{
    if (record == nullptr || record->lpStartFunc == nullptr) {
        return HT_ERROR;
    }
    record->dwStatus = 0;
    // Cleared before creation, so a failed pthread_create leaves the record marked as not
    // joinable.
    record->bJoinable = false;
    if (pthread_create(&record->hThread, nullptr, thread_entry_point, record) != 0) {
        return HT_ERROR;
    }
    record->bJoinable = true;
    return HT_OK;
}

int ht_begin_thread(CTHREAD_STRUCT_tag* record, LPHT_THREAD_FUNC func, void* arg)
{
    if (record == nullptr) {
        return HT_ERROR;
    }
    record->lpStartFunc = func;
    record->lpArg = arg;
    return ht_begin_thread(record);
}

int ht_wait_multi_thread(CTHREAD_STRUCT_tag* records, int count)
{
    if (!valid_thread_array(records, count)) {
        return HT_ERROR;
    }
    for (int i = 0; i < count; ++i) {
        if (records[i].bJoinable) {
            pthread_join(records[i].hThread, nullptr);
            records[i].bJoinable = false;
        }
    }
    return HT_OK;
}

int ht_close_handle(CTHREAD_STRUCT_tag* records, int count)
{
    return valid_thread_array(records, count) ? HT_OK : HT_ERROR;
}

int ht_init_event(CEVENT* event)
{
    if (event == nullptr) {
        return HT_ERROR;
    }
    event->state = 0;
    pthread_mutex_init(&event->mutex, nullptr);
    pthread_cond_init(&event->cond, nullptr);
    return HT_OK;
}

int ht_set_event(CEVENT* event)
{
    if (event == nullptr) {
        return HT_ERROR;
    }
    pthread_mutex_lock(&event->mutex);
    event->state = 1;
    pthread_mutex_unlock(&event->mutex);
    // The signal wakes at most one waiter; because the state stays 1 until reset, later waiters
    // return at once.
    pthread_cond_signal(&event->cond);
    return HT_OK;
}

int ht_reset_event(CEVENT* event)
{
    if (event == nullptr) {
        return HT_ERROR;
    }
    event->state = 0;
    return HT_OK;
}

int ht_wait_single_thread(CEVENT* event)
{
    if (event == nullptr) {
        return HT_ERROR;
    }
    pthread_mutex_lock(&event->mutex);
    // Looping rechecks the flag after a spurious wake-up.
    while (event->state != 1) {
        pthread_cond_wait(&event->cond, &event->mutex);
    }
    pthread_mutex_unlock(&event->mutex);
    return HT_OK;
}

int ht_cs_init(pthread_mutex_t* mutex)
{
    if (mutex == nullptr) {
        return 0;
    }
    std::memset(static_cast<void*>(mutex), 0, sizeof(*mutex));
    return pthread_mutex_init(mutex, nullptr) == 0 ? 1 : 0;
}

int ht_cs_delete(pthread_mutex_t* mutex)
{
    if (mutex == nullptr) {
        return EINVAL;
    }
    return pthread_mutex_destroy(mutex);
}

int ht_cs_enter(pthread_mutex_t* mutex)
{
    if (mutex != nullptr) {
        pthread_mutex_lock(mutex);
    }
    return 1;
}

int ht_cs_leave(pthread_mutex_t* mutex)
{
    if (mutex != nullptr) {
        pthread_mutex_unlock(mutex);
    }
    return 1;
}

void ht_sleep(unsigned int ms)
{
    timespec req{};
    req.tv_sec = static_cast<time_t>(ms / 1000U);
    req.tv_nsec = static_cast<long>(ms % 1000U) * 1000000L;
    // nanosleep writes the remaining time back into req, so an interrupted sleep resumes for only
    // what is left; for example, 1500 ms becomes 1 s plus 500000000 ns.
    while (nanosleep(&req, &req) != 0 && errno == EINTR) {
    }
}

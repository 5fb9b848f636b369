// Happens-before hints for ThreadSanitizer where a hand-off goes through Qt's own (uninstrumented)
// locks, such as posting an event to the main thread. Empty in every other build.
#pragma once

#if defined(__SANITIZE_THREAD__)
#define QB_TSAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define QB_TSAN 1
#endif
#endif

#ifdef QB_TSAN
extern "C" void __tsan_acquire(void *addr);
extern "C" void __tsan_release(void *addr);
#define QB_TSAN_RELEASE(addr) __tsan_release(const_cast<void *>(static_cast<const void *>(addr)))
#define QB_TSAN_ACQUIRE(addr) __tsan_acquire(const_cast<void *>(static_cast<const void *>(addr)))
#else
#define QB_TSAN_RELEASE(addr) ((void)0)
#define QB_TSAN_ACQUIRE(addr) ((void)0)
#endif

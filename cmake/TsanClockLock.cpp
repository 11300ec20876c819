// ThreadSanitizer builds only. The sanitizer runtimes of this toolchain do not intercept
// pthread_mutex_clocklock, which the standard library's timed mutexes use for their steady-clock
// waits, so every such lock would look unlocked at its unlock. This turns the call into the
// intercepted pthread_mutex_timedlock on the realtime clock with the same remaining time.
#include <pthread.h>
#include <time.h>

extern "C" int pthread_mutex_clocklock(pthread_mutex_t* mutex, clockid_t clock,
                                       const struct timespec* deadline) {
  timespec now{};
  clock_gettime(clock, &now);
  timespec realtime{};
  clock_gettime(CLOCK_REALTIME, &realtime);
  long long nanoseconds = (deadline->tv_sec - now.tv_sec) * 1000000000LL + (deadline->tv_nsec - now.tv_nsec);
  if (nanoseconds < 0) nanoseconds = 0;
  nanoseconds += realtime.tv_nsec;
  timespec realDeadline{};
  realDeadline.tv_sec = realtime.tv_sec + time_t(nanoseconds / 1000000000LL);
  realDeadline.tv_nsec = long(nanoseconds % 1000000000LL);
  return pthread_mutex_timedlock(mutex, &realDeadline);
}

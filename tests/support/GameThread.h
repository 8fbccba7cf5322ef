#ifndef MEADOW_TESTS_SUPPORT_GAMETHREAD_H
#define MEADOW_TESTS_SUPPORT_GAMETHREAD_H

// Which thread is the game's. The seams serve the game's thread and pass the calls of SDL's own
// threads (timer, audio) on to the library untouched; every seam asks this one rule. Inline: the
// clock seam asks on every clock reading, and what it costs counts as the stand-in's.
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

using GameThreadRule = bool (*)();

namespace gameThread {

// The default: the thread that runs main, the one whose thread id is the process id. Each thread
// finds out once.
inline bool runsMain() {
    thread_local const bool main = syscall(SYS_gettid) == getpid();
    return main;
}

inline std::atomic<GameThreadRule> rule{nullptr};  // nullptr: runsMain

}  // namespace gameThread

// Whether the calling thread is the game's, by the rule in force.
inline bool onGameThread() {
    const GameThreadRule rule = gameThread::rule.load(std::memory_order_relaxed);
    return rule != nullptr ? rule() : gameThread::runsMain();
}

// Replaces the rule; nullptr restores the default.
inline void setGameThreadRule(GameThreadRule rule) {
    gameThread::rule.store(rule, std::memory_order_relaxed);
}

#endif

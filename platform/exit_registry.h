#pragma once
// The objects of one kind that an exit handler must end when the process exits without
// unwinding the stack (a library calls exit while threads of ours still run). Exit handlers run
// in the reverse order of their registration: arm the list only after everything whose own exit
// handler must run later (a library loaded, another list armed) exists.

#include <cstdlib>
#include <mutex>
#include <set>

namespace orvo::platform {

// One list per kind of object; at exit, End is called on every object still listed, under the
// list's lock (an object leaving waits for that to finish).
template <class T, void (T::*End)()>
class ExitRegistry {
 public:
  // Registers the exit handler on the first call; whether it is registered.
  static bool ArmAtExit() {
    static const bool armed = std::atexit(&EndAll) == 0;
    return armed;
  }

  static void Add(T* object) {
    ExitRegistry& registry = Get();
    std::lock_guard guard(registry.m_lock);
    registry.m_live.insert(object);
  }

  // Call first thing in the object's destructor: the exit handler never reaches an object
  // that is going.
  static void Remove(T* object) {
    ExitRegistry& registry = Get();
    std::lock_guard guard(registry.m_lock);
    registry.m_live.erase(object);
  }

 private:
  // Never destroyed: the exit handler may run after other objects of static storage are gone.
  static ExitRegistry& Get() {
    static ExitRegistry* registry = new ExitRegistry;
    return *registry;
  }

  static void EndAll() {
    ExitRegistry& registry = Get();
    std::lock_guard guard(registry.m_lock);
    for (T* object : registry.m_live) (object->*End)();
  }

  std::mutex m_lock;
  std::set<T*> m_live;
};

}  // namespace orvo::platform

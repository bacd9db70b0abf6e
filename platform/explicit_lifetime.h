// A process-wide value whose end the program chooses, never the exit: room
// for one T with static storage that is made on first use (or by Begin) and
// ended by End, in the order the run's clean-up calls them. The holder
// itself is trivially destructible, so the exit destroys nothing: a T that
// gives back system resources is never ended after the tables that hold
// them are gone. A value never ended is left to the process's end as it is.
#pragma once

#include <new>
#include <utility>

template <class T>
class ExplicitLifetime {
 public:
  constexpr ExplicitLifetime() = default;
  ExplicitLifetime(const ExplicitLifetime&) = delete;
  ExplicitLifetime& operator=(const ExplicitLifetime&) = delete;

  // Ends the value held, if any, and makes a new one from `args`.
  template <class... Args>
  T& Begin(Args&&... args) {
    End();
    T* made = new (storage_) T(std::forward<Args>(args)...);
    live_ = true;
    return *made;
  }
  // Ends the value held now (its destructor runs); nothing when none is.
  void End() {
    if (!live_) return;
    live_ = false;
    Value()->~T();
  }
  // True between the value's making and its end.
  bool active() const { return live_; }
  // The value; a default-made one when none is held.
  T& operator*() { return *Held(); }
  T* operator->() { return Held(); }

 private:
  T* Held() {
    if (!live_) Begin();
    return Value();
  }
  T* Value() { return std::launder(reinterpret_cast<T*>(storage_)); }

  alignas(T) unsigned char storage_[sizeof(T)] = {};
  bool live_ = false;
};

// The seam that keeps modal parts of the windows testable: an Override puts
// another implementation of a service (message boxes, the file dialogs, the
// print dialog) in force for its lifetime; tests record instead of blocking.
#pragma once

namespace platform {

template <class Service>
class Override {
 public:
  explicit Override(Service& service) : previous_(Slot()) { Slot() = &service; }
  Override(const Override&) = delete;
  Override& operator=(const Override&) = delete;
  ~Override() { Slot() = previous_; }

  // The service put in force, or nullptr.
  static Service* Active() { return Slot(); }

 private:
  static Service*& Slot() {
    static Service* slot = nullptr;
    return slot;
  }
  Service* previous_;
};

}  // namespace platform

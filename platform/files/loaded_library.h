#pragma once

#include <initializer_list>
#include <string>
#include <vector>

namespace talven::files {

/// Shared libraries loaded on demand for the life of the process (never unloaded, so the
/// functions taken from them stay valid), and their functions found by name. A library the
/// machine lacks is a message, never a failure to start.
class LoadedLibraries {
 public:
  /// Loads each of `sonames` ("libcups.so.2"), known in messages as `shown` ("libcups"); false
  /// with "SHOWN could not be loaded: REASON" in `*failure` when one cannot be.
  bool Load(std::initializer_list<const char*> sonames, std::string shown, std::string* failure);

  /// Sets `*function` to the function `name` of the first library that has it; false with
  /// "SHOWN lacks NAME" in `*failure` when none has.
  template <typename Function>
  bool Find(const char* name, Function** function, std::string* failure) const {
    *function = reinterpret_cast<Function*>(Symbol(name));
    if (*function == nullptr) *failure = shown_ + " lacks " + name;
    return *function != nullptr;
  }

 private:
  void* Symbol(const char* name) const;

  std::vector<void*> libraries_;
  std::string shown_;
};

}  // namespace talven::files

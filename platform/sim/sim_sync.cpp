// Simulated named kernel objects: mutexes. A name stands for one object
// while a handle to it is open; the last CloseHandle takes the name away.
// Each creation is logged as "CreateMutexA <name>", so that a test sees
// where in the program's run it came.
#include <map>
#include <string>

#include "platform/sim/sim_kernel.h"

namespace {

// Open handles per name.
std::map<std::string, int>& Names() {
  static std::map<std::string, int> names;
  return names;
}

// A mutex; one without a name ("") is nobody else's.
struct SimMutex : SimObject {
  explicit SimMutex(std::string n) : name(std::move(n)) {
    if (!name.empty()) ++Names()[name];
  }
  ~SimMutex() override {
    if (!name.empty() && --Names()[name] == 0) Names().erase(name);
  }
  std::string name;
};

}  // namespace

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL, LPCSTR name) {
  const std::string text = name ? name : "";
  sim::detail::LogEvent("CreateMutexA " + (name ? text : std::string("NULL")));
  const bool global = text.rfind("Global\\", 0) == 0;
  const std::string rest = global ? text.substr(7) : text;
  if ((global && !sim::CurrentConfig().globalNamespace) || rest.find('\\') != std::string::npos) {
    SetLastError(ERROR_PATH_NOT_FOUND);
    return nullptr;
  }
  const bool exists = !text.empty() && Names().count(text) != 0;
  HANDLE handle = sim::detail::AddHandle(new SimMutex(text));
  SetLastError(exists ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
  const std::string text = name ? name : "";
  if (text.empty() || Names().count(text) == 0) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  SetLastError(ERROR_SUCCESS);
  return sim::detail::AddHandle(new SimMutex(text));
}

// Functions of kernel32 that only some systems have, looked up at run time.
#pragma once

#include "platform/win.h"

// kernel32's export `name` cast to the function type Proc, or nullptr when
// this system has no such export. kernel32 is mapped into every process
// before its first instruction runs: asking for it loads nothing.
template <class Proc>
Proc KernelProc(const char* name) {
  const HMODULE kernel = GetModuleHandleA("kernel32.dll");
  if (kernel == nullptr) return nullptr;
  return reinterpret_cast<Proc>(reinterpret_cast<void*>(GetProcAddress(kernel, name)));
}

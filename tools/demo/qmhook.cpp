// QMHOOK.DLL, the demo product's library: tells its version. The main
// executable loads it from beside itself and records what it answered.
#include <windows.h>

extern "C" __declspec(dllexport) const char* QmVersion() { return "Quelmar! hook 1.0"; }

BOOL WINAPI DllMain(HINSTANCE, DWORD, LPVOID) { return TRUE; }

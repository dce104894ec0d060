// include/dlfcn.h on the Windows API.
#include <windows.h>

#include <string>

#include "platform/windows/include/dlfcn.h"

namespace {

// Kept per thread and outside the functions, because dlerror hands out a pointer into it; the text
// stands until the thread's next failure replaces it.
thread_local std::string lastError;
// Backs dli_fname, so a thread's next successful dladdr replaces the path that an earlier one
// returned.
thread_local std::string loadedFrom;
thread_local bool errorPending = false;

void Failed(const char* what) {
  lastError = std::string(what) + ": Windows error " + std::to_string(GetLastError());
  errorPending = true;
}

std::wstring Wide(const char* text) {
  // The length -1 makes the count include the terminating zero: "abc" gives n = 4, and the final
  // resize to 3 drops the zero again.
  const int n = MultiByteToWideChar(CP_UTF8, 0, text, -1, nullptr, 0);
  if (n <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text, -1, wide.data(), n);
  wide.resize(static_cast<std::size_t>(n - 1));
  return wide;
}

std::string Narrow(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return {};
  std::string narrow(static_cast<std::size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text, -1, narrow.data(), n, nullptr, nullptr);
  narrow.resize(static_cast<std::size_t>(n - 1));
  return narrow;
}

}  // namespace

extern "C" {

void* dlopen(const char* file, int) {
  HMODULE module = LoadLibraryW(Wide(file).c_str());
  if (!module) Failed(file);
  return reinterpret_cast<void*>(module);
}

void* dlsym(void* handle, const char* name) {
  FARPROC address = GetProcAddress(static_cast<HMODULE>(handle), name);
  if (!address) Failed(name);
  return reinterpret_cast<void*>(address);
}

int dlclose(void* handle) {
  return FreeLibrary(static_cast<HMODULE>(handle)) ? 0 : -1;
}

char* dlerror(void) {
  // A failure is reported once: a second call without a new failure returns null.
  if (!errorPending) return nullptr;
  errorPending = false;
  return lastError.data();
}

int dladdr(const void* address, Dl_info* info) {
  HMODULE module = nullptr;
  // The module is found from an address inside it, and its reference count stays as it was, so
  // there is nothing to release afterwards.
  if (!GetModuleHandleExW(
          GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
          static_cast<LPCWSTR>(address), &module)) {
    return 0;
  }
  wchar_t path[MAX_PATH * 4];
  const DWORD n = GetModuleFileNameW(module, path, static_cast<DWORD>(std::size(path)));
  // A path that does not fit is cut and n is then the buffer's size, so reaching that size counts
  // as failure.
  if (n == 0 || n >= std::size(path)) return 0;
  loadedFrom = Narrow(path);
  *info = {loadedFrom.c_str(), reinterpret_cast<void*>(module), nullptr, nullptr};
  return 1;
}

}  // extern "C"

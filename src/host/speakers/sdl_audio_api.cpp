// Finding SDL's audio calls in the program itself or in the loaded library.
#include "host/speakers/sdl_audio_api.h"

#include <dlfcn.h>

namespace host {

namespace {

constexpr const char* kLibrary = "libSDL2-2.0.so.0";

template <typename Function>
bool find(void* where, const char* name, Function& function, std::string& missing) {
  // The dlsym result is cast to the member's own pointer type, and it is null when the symbol is
  // absent.
  function = reinterpret_cast<Function>(::dlsym(where, name));
  // Only the first missing name is kept, but every later name is still looked up.
  if (function == nullptr && missing.empty()) missing = name;
  return function != nullptr;
}

// Every call from `where`; the name of the first one missing otherwise.
std::string resolve(void* where, SdlAudioApi& api) {
  std::string missing;
  find(where, "SDL_InitSubSystem", api.InitSubSystem, missing);
  find(where, "SDL_QuitSubSystem", api.QuitSubSystem, missing);
  find(where, "SDL_GetError", api.GetError, missing);
  find(where, "SDL_OpenAudioDevice", api.OpenAudioDevice, missing);
  find(where, "SDL_CloseAudioDevice", api.CloseAudioDevice, missing);
  find(where, "SDL_PauseAudioDevice", api.PauseAudioDevice, missing);
  find(where, "SDL_QueueAudio", api.QueueAudio, missing);
  find(where, "SDL_GetQueuedAudioSize", api.GetQueuedAudioSize, missing);
  find(where, "SDL_NewAudioStream", api.NewAudioStream, missing);
  find(where, "SDL_FreeAudioStream", api.FreeAudioStream, missing);
  find(where, "SDL_AudioStreamPut", api.AudioStreamPut, missing);
  find(where, "SDL_AudioStreamGet", api.AudioStreamGet, missing);
  find(where, "SDL_AudioStreamFlush", api.AudioStreamFlush, missing);
  find(where, "SDL_AudioStreamClear", api.AudioStreamClear, missing);
  find(where, "SDL_AudioStreamAvailable", api.AudioStreamAvailable, missing);
  return missing;
}

struct Found {
  SdlAudioApi api;
  std::string why;  // empty when every call was found
};

Found find_sdl() {
  Found found;
  // RTLD_DEFAULT searches what the process has already loaded. The lookup is used only when every
  // call is found there.
  if (resolve(RTLD_DEFAULT, found.api).empty()) return found;
  // The library stays loaded until the program ends.
  void* library = ::dlopen(kLibrary, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) {
    const char* error = ::dlerror();
    // dlerror can return null, so a message naming the library stands in for it.
    found.why = error != nullptr ? error : std::string("cannot load ") + kLibrary;
    return found;
  }
  // The second resolve assigns every member again, overwriting anything left from the first
  // attempt.
  if (const std::string missing = resolve(library, found.api); !missing.empty()) {
    found.why = std::string(kLibrary) + " has no " + missing;
  }
  return found;
}

}  // namespace

const SdlAudioApi* sdl_audio_api(std::string& why) {
  // As a function-local static, find_sdl runs once, and every later call reuses its result,
  // failure included.
  static const Found found = find_sdl();
  why = found.why;
  // A failed lookup gives nullptr, with the reason left in `why`.
  return found.why.empty() ? &found.api : nullptr;
}

}  // namespace host

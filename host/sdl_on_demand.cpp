// The SDL2 functions the host calls, each passed on to the library, which is
// loaded the first time one of them is called. Linked at start-up, SDL2 brings
// about fifty libraries (X11, Wayland, PulseAudio and theirs) that the dynamic
// linker loads and relocates before the first line of the host runs, for runs
// that never open a window or the speakers. Without the library, every call
// fails as SDL's own would, and the error says why.
#include <SDL.h>
#include <dlfcn.h>

#include <string>

namespace {

// The outcome of the one attempt to load SDL2. A null handle means that it failed, and error then
// holds the text SDL_GetError gives out.
struct SdlLibrary {
  void* handle = nullptr;
  std::string error;
};

// The load runs in the initialiser of a static, so it happens once, at the first wrapper called. A
// failure is remembered too: nothing tries again later in the process. The handle is never closed,
// which keeps the function pointers held by the wrappers valid.
const SdlLibrary& Library() {
  static const SdlLibrary library = [] {
    SdlLibrary loaded;
    // RTLD_NOW binds the library's functions here, so one that cannot be bound fails the load with
    // a reason instead of ending the process at a later call. RTLD_LOCAL keeps SDL's names out of
    // the global scope, where this file defines functions of the same names.
    loaded.handle = dlopen("libSDL2-2.0.so.0", RTLD_NOW | RTLD_LOCAL);
    if (!loaded.handle) {
      // dlerror forgets its message once read, so it is called once and the text copied.
      const char* why = dlerror();
      loaded.error = std::string("SDL2 cannot be loaded: ") + (why ? why : "not found");
    }
    return loaded;
  }();
  return library;
}

// Finds one SDL function by name. The result is null both when the library did not load and when
// it lacks that function, as an older SDL2 may; the wrappers treat the two alike. Searching
// through the handle finds SDL's own function, not the wrapper of the same name.
template <typename Function>
Function* Resolve(const char* name) {
  const SdlLibrary& library = Library();
  return library.handle ? reinterpret_cast<Function*>(dlsym(library.handle, name)) : nullptr;
}

}  // namespace

// `failed` is what the function returns when SDL reports a failure.
#define TOVEK_SDL_CALL(result, name, parameters, arguments, failed) \
  extern "C" result SDLCALL name parameters {                       \
    static auto* const real = Resolve<decltype(name)>(#name);       \
    if (!real) return failed;                                       \
    return real arguments;                                          \
  }
// For functions without a result: with nothing to pass the call on to, it does nothing. As in the
// macro above, the pointer is a static of each wrapper, so the lookup happens at the first call
// only, and a null is kept as well. decltype(name) takes the type that SDL.h declares.
#define TOVEK_SDL_VOID_CALL(name, parameters, arguments)      \
  extern "C" void SDLCALL name parameters {                   \
    static auto* const real = Resolve<decltype(name)>(#name); \
    if (real) real arguments;                                 \
  }

// Written out because its fallback is no constant: without the library it returns the reason the
// load failed. That pointer stays valid, as the string belongs to the static in Library.
extern "C" const char* SDLCALL SDL_GetError(void) {
  static auto* const real = Resolve<decltype(SDL_GetError)>("SDL_GetError");
  return real ? real() : Library().error.c_str();
}

// The last argument must be what the caller reads as failure, and that differs by function: -1 for
// SDL_InitSubSystem, null for SDL_CreateWindow, 0 for SDL_OpenAudioDevice. SDL_PollEvent needs 0,
// no event; with -1 a loop that drains events would never end.
TOVEK_SDL_CALL(int, SDL_InitSubSystem, (Uint32 flags), (flags), -1)
TOVEK_SDL_CALL(Uint32, SDL_WasInit, (Uint32 flags), (flags), 0)
TOVEK_SDL_VOID_CALL(SDL_QuitSubSystem, (Uint32 flags), (flags))
TOVEK_SDL_VOID_CALL(SDL_Quit, (void), ())
TOVEK_SDL_CALL(const char*, SDL_GetCurrentVideoDriver, (void), (), nullptr)

TOVEK_SDL_CALL(SDL_Window*, SDL_CreateWindow,
               (const char* title, int x, int y, int w, int h, Uint32 flags),
               (title, x, y, w, h, flags), nullptr)
TOVEK_SDL_VOID_CALL(SDL_DestroyWindow, (SDL_Window * window), (window))
TOVEK_SDL_CALL(Uint32, SDL_GetWindowFlags, (SDL_Window * window), (window), 0)
TOVEK_SDL_CALL(const char*, SDL_GetWindowTitle, (SDL_Window * window), (window), "")
TOVEK_SDL_VOID_CALL(SDL_SetWindowTitle, (SDL_Window * window, const char* title), (window, title))
TOVEK_SDL_VOID_CALL(SDL_SetWindowSize, (SDL_Window * window, int w, int h), (window, w, h))
TOVEK_SDL_CALL(int, SDL_SetWindowFullscreen, (SDL_Window * window, Uint32 flags), (window, flags),
               -1)
TOVEK_SDL_CALL(int, SDL_ShowCursor, (int toggle), (toggle), -1)

TOVEK_SDL_CALL(SDL_Renderer*, SDL_CreateRenderer, (SDL_Window * window, int index, Uint32 flags),
               (window, index, flags), nullptr)
TOVEK_SDL_VOID_CALL(SDL_DestroyRenderer, (SDL_Renderer * renderer), (renderer))
TOVEK_SDL_CALL(int, SDL_GetRendererInfo, (SDL_Renderer * renderer, SDL_RendererInfo* info),
               (renderer, info), -1)
TOVEK_SDL_CALL(int, SDL_GetRendererOutputSize, (SDL_Renderer * renderer, int* w, int* h),
               (renderer, w, h), -1)
TOVEK_SDL_CALL(int, SDL_SetRenderDrawColor,
               (SDL_Renderer * renderer, Uint8 r, Uint8 g, Uint8 b, Uint8 a),
               (renderer, r, g, b, a), -1)
TOVEK_SDL_CALL(int, SDL_RenderClear, (SDL_Renderer * renderer), (renderer), -1)
TOVEK_SDL_CALL(int, SDL_RenderCopy,
               (SDL_Renderer * renderer, SDL_Texture* texture, const SDL_Rect* from,
                const SDL_Rect* to),
               (renderer, texture, from, to), -1)
TOVEK_SDL_VOID_CALL(SDL_RenderPresent, (SDL_Renderer * renderer), (renderer))
TOVEK_SDL_CALL(int, SDL_RenderReadPixels,
               (SDL_Renderer * renderer, const SDL_Rect* rect, Uint32 format, void* pixels,
                int pitch),
               (renderer, rect, format, pixels, pitch), -1)

TOVEK_SDL_CALL(SDL_Texture*, SDL_CreateTexture,
               (SDL_Renderer * renderer, Uint32 format, int access, int w, int h),
               (renderer, format, access, w, h), nullptr)
TOVEK_SDL_VOID_CALL(SDL_DestroyTexture, (SDL_Texture * texture), (texture))
TOVEK_SDL_CALL(int, SDL_UpdateTexture,
               (SDL_Texture * texture, const SDL_Rect* rect, const void* pixels, int pitch),
               (texture, rect, pixels, pitch), -1)
TOVEK_SDL_CALL(int, SDL_LockTexture,
               (SDL_Texture * texture, const SDL_Rect* rect, void** pixels, int* pitch),
               (texture, rect, pixels, pitch), -1)
TOVEK_SDL_VOID_CALL(SDL_UnlockTexture, (SDL_Texture * texture), (texture))
TOVEK_SDL_CALL(int, SDL_SetTextureBlendMode, (SDL_Texture * texture, SDL_BlendMode mode),
               (texture, mode), -1)
TOVEK_SDL_CALL(int, SDL_SetTextureScaleMode, (SDL_Texture * texture, SDL_ScaleMode mode),
               (texture, mode), -1)

TOVEK_SDL_CALL(int, SDL_PollEvent, (SDL_Event * event), (event), 0)
TOVEK_SDL_CALL(int, SDL_WaitEventTimeout, (SDL_Event * event, int timeout), (event, timeout), 0)
TOVEK_SDL_CALL(int, SDL_PushEvent, (SDL_Event * event), (event), -1)
TOVEK_SDL_CALL(int, SDL_PeepEvents,
               (SDL_Event * events, int count, SDL_eventaction action, Uint32 minType,
                Uint32 maxType),
               (events, count, action, minType, maxType), -1)
TOVEK_SDL_VOID_CALL(SDL_PumpEvents, (void), ())
TOVEK_SDL_VOID_CALL(SDL_FlushEvents, (Uint32 minType, Uint32 maxType), (minType, maxType))
TOVEK_SDL_CALL(Uint32, SDL_RegisterEvents, (int count), (count), Uint32(-1))
TOVEK_SDL_VOID_CALL(SDL_StartTextInput, (void), ())
TOVEK_SDL_CALL(SDL_Keymod, SDL_GetModState, (void), (), KMOD_NONE)

TOVEK_SDL_CALL(SDL_AudioDeviceID, SDL_OpenAudioDevice,
               (const char* device, int capture, const SDL_AudioSpec* desired,
                SDL_AudioSpec* obtained, int allowedChanges),
               (device, capture, desired, obtained, allowedChanges), 0)
TOVEK_SDL_VOID_CALL(SDL_CloseAudioDevice, (SDL_AudioDeviceID device), (device))
TOVEK_SDL_VOID_CALL(SDL_PauseAudioDevice, (SDL_AudioDeviceID device, int pause), (device, pause))
TOVEK_SDL_VOID_CALL(SDL_LockAudioDevice, (SDL_AudioDeviceID device), (device))
TOVEK_SDL_VOID_CALL(SDL_UnlockAudioDevice, (SDL_AudioDeviceID device), (device))

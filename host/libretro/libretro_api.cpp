// The libretro API's entry points, each handed to the one Core.
#include <libretro.h>

#include "host/libretro/core.h"

namespace {

// Built on the first call from whichever entry point comes first. Frontends hand over the
// environment callback before retro_init, so the object cannot wait for that.
host::Core& TheCore() {
  static host::Core core;
  return core;
}

}  // namespace

RETRO_API void retro_set_environment(retro_environment_t environment) {
  TheCore().setEnvironment(environment);
}
RETRO_API void retro_set_video_refresh(retro_video_refresh_t video) {
  TheCore().setVideo(video);
}
// Sound goes out through the batch callback alone, so this one is not kept.
RETRO_API void retro_set_audio_sample(retro_audio_sample_t) {}
RETRO_API void retro_set_audio_sample_batch(retro_audio_sample_batch_t audio) {
  TheCore().setAudioBatch(audio);
}
RETRO_API void retro_set_input_poll(retro_input_poll_t poll) {
  TheCore().setInputPoll(poll);
}
RETRO_API void retro_set_input_state(retro_input_state_t state) {
  TheCore().setInputState(state);
}

RETRO_API void retro_init(void) {}
// The Core object outlives this call. A frontend normally unloads the game first, so unloadGame
// has to cope with a second call.
RETRO_API void retro_deinit(void) {
  TheCore().unloadGame();
}
RETRO_API unsigned retro_api_version(void) {
  return RETRO_API_VERSION;
}

// Asked of the class, not the object, since a frontend may want this before retro_init.
RETRO_API void retro_get_system_info(retro_system_info* info) {
  host::Core::SystemInfo(*info);
}
RETRO_API void retro_get_system_av_info(retro_system_av_info* info) {
  TheCore().avInfo(*info);
}
RETRO_API void retro_set_controller_port_device(unsigned port, unsigned device) {
  TheCore().setControllerPortDevice(port, device);
}

RETRO_API void retro_reset(void) {
  TheCore().reset();
}
RETRO_API void retro_run(void) {
  TheCore().run();
}

RETRO_API size_t retro_serialize_size(void) {
  return host::Core::SerializeSize();
}
RETRO_API bool retro_serialize(void* data, size_t size) {
  return TheCore().serialize(data, size);
}
RETRO_API bool retro_unserialize(const void* data, size_t size) {
  return TheCore().unserialize(data, size);
}
RETRO_API void retro_cheat_reset(void) {}
RETRO_API void retro_cheat_set(unsigned, bool, const char*) {}

// The game info is ignored, so a null pointer or a given file makes no difference.
RETRO_API bool retro_load_game(const retro_game_info*) {
  return TheCore().loadGame();
}
// Refuses every special game type.
RETRO_API bool retro_load_game_special(unsigned, const retro_game_info*, size_t) {
  return false;
}
RETRO_API void retro_unload_game(void) {
  TheCore().unloadGame();
}
RETRO_API unsigned retro_get_region(void) {
  return RETRO_REGION_NTSC;
}
// Null here and size 0 below, for every memory id, tell the frontend there is no memory to save or
// inspect; states go through retro_serialize.
RETRO_API void* retro_get_memory_data(unsigned) {
  return nullptr;
}
RETRO_API size_t retro_get_memory_size(unsigned) {
  return 0;
}

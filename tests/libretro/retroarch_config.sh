# Sourced by the scripts that run the core in RetroArch (the test and the run-ahead benchmark).
#
# retroarch_base_config CORE FOLDER prints the configuration they share: no sound device, no
# GameMode, the GL video driver, nothing saved on exit, the core's options in FOLDER/options.opt,
# the log in FOLDER/logs, FOLDER/system as the system folder, and the core's own folder for the
# core and its info file (without its info file RetroArch offers no run-ahead: it reads there
# that the core's states are deterministic).
retroarch_base_config() {
  cat <<CFG
audio_driver = "null"
audio_enable = "false"
gamemode_enable = "false"
video_driver = "gl"
config_save_on_exit = "false"
global_core_options = "true"
core_options_path = "$2/options.opt"
log_dir = "$2/logs"
load_dummy_on_core_shutdown = "false"
system_directory = "$2/system"
libretro_directory = "$(dirname "$1")"
libretro_info_path = "$(dirname "$1")"
core_info_cache_enable = "false"
CFG
}

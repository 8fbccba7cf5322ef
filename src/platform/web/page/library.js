// Emscripten's JavaScript library functions that SDL 2's WebAudio code calls from its inline
// JavaScript, where the linker cannot see them: asked for here so that they are included.
mergeInto(LibraryManager.library, {
  meadow_sdl2_audio_needs__deps: ["$autoResumeAudioContext", "$dynCall"],
  meadow_sdl2_audio_needs: function () {},
});

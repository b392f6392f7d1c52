// The page's side of the show's sound output (linked with --js-library): blocks of 16-bit stereo
// handed over by the show are played through the page's AudioContext (Module.ruloAudioContext) at the
// context times the show chose; the show reads the context's clock and the latency the page counts.

mergeInto(LibraryManager.library, {
  $RuloAudio: {
    context: null,
    // The sources scheduled and not yet ended (library objects are written out as literals: no Set).
    playing: [],
    // Seconds between the context's clock and the listener, as the page counts them.
    latency: 0,
  },

  // The latency counted is the context's baseLatency alone, read once: the engine works it out itself.
  // outputLatency, and getOutputTimestamp, which Firefox answers through it, are never asked. Until it
  // has a figure, Firefox answers them by asking its audio process while it holds its audio graph's lock,
  // which can wait for good on its audio threads: the page froze within seconds of Play in most runs while
  // every frame read it, and still in one run of four that read it once, a second after the device had
  // started. What the device adds (25 to 50 ms in Firefox here) goes uncounted: the music reaches the ear
  // that much later than the show expects, against a page that can stop for good.
  rulo_audio_open__deps: ['$RuloAudio'],
  rulo_audio_open: function() {
    var context = Module['ruloAudioContext'];
    if (!context || typeof context.createBufferSource !== 'function') return 0;
    RuloAudio.context = context;
    var base = typeof context.baseLatency === 'number' && context.baseLatency > 0 ? context.baseLatency : 0;
    RuloAudio.latency = base;
    // For the page and its tests.
    Module['ruloAudioLatency'] = { seconds: base, source: 'base' };
    return 1;
  },
  rulo_audio_time__deps: ['$RuloAudio'],
  rulo_audio_time: function() { return RuloAudio.context ? RuloAudio.context.currentTime : 0; },
  rulo_audio_latency__deps: ['$RuloAudio'],
  rulo_audio_latency: function() { return RuloAudio.latency; },
  rulo_audio_play__deps: ['$RuloAudio'],
  rulo_audio_play: function(samples, frames, rate, when) {
    var context = RuloAudio.context;
    if (!context) return;
    // A buffer at the show's rate: a context at another rate resamples it, and the times hold.
    var buffer = context.createBuffer(2, frames, rate);
    var left = buffer.getChannelData(0), right = buffer.getChannelData(1);
    var base = samples >> 1;
    for (var i = 0; i < frames; ++i) {
      left[i] = HEAP16[base + 2 * i] / 32768;
      right[i] = HEAP16[base + 2 * i + 1] / 32768;
    }
    var source = context.createBufferSource();
    source.buffer = buffer;
    source.connect(context.destination);
    source.onended = function() {
      var index = RuloAudio.playing.indexOf(source);
      if (index >= 0) RuloAudio.playing.splice(index, 1);
      source.disconnect();
    };
    RuloAudio.playing.push(source);
    source.start(when);
  },
  rulo_audio_close__deps: ['$RuloAudio'],
  rulo_audio_close: function() {
    RuloAudio.playing.forEach(function(source) {
      try { source.stop(); } catch (e) {}
    });
    RuloAudio.playing = [];
  },
});

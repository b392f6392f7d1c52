// The page's side of the show's platform layer (linked with --js-library): the canvas and its WebGL
// context, keys, full screen, the message overlay, the end of the run and the animation-frame loop.
// The page hands in Module.canvas, Module.ruloMessage and Module.ruloEnded (see web/CMakeLists.txt), and
// reads Module.ruloTransport for its video bar (src/platform/web/WebHostTransport.cpp steers the show).

mergeInto(LibraryManager.library, {
  $RuloPage__deps: ['$GL'],
  $RuloPage__postset: 'RuloPage.keepDiagnostics(); Module["ruloPrepareContext"] = RuloPage.prepareContext;',
  $RuloPage: {
    keys: [],
    // The show's last "rulo_p: ..." line on stderr: the cause of a failure that brings no message of
    // its own, which the page's box then names (its console is out of the viewer's sight).
    lastDiagnostic: '',
    keepDiagnostics: function() {
      var print = err;
      err = function(text) {
        if (typeof text === 'string' && text.indexOf('rulo_p: ') === 0) RuloPage.lastDiagnostic = text.slice(8);
        return print.apply(null, arguments);
      };
    },
    listening: false,
    running: false,
    context: 0,
    // KeyboardEvent.code to PC set-1 scan codes (extended flag dropped), as the desktop maps its keys.
    scanCodes: {
      Escape: 1, Digit1: 2, Digit2: 3, Digit3: 4, Digit4: 5, Digit5: 6, Digit6: 7, Digit7: 8, Digit8: 9,
      Digit9: 10, Digit0: 11, Minus: 12, Equal: 13, Backspace: 14, Tab: 15, KeyQ: 16, KeyW: 17, KeyE: 18,
      KeyR: 19, KeyT: 20, KeyY: 21, KeyU: 22, KeyI: 23, KeyO: 24, KeyP: 25, BracketLeft: 26,
      BracketRight: 27, Enter: 28, NumpadEnter: 28, ControlLeft: 29, ControlRight: 29, KeyA: 30, KeyS: 31,
      KeyD: 32, KeyF: 33, KeyG: 34, KeyH: 35, KeyJ: 36, KeyK: 37, KeyL: 38, Semicolon: 39, Quote: 40,
      Backquote: 41, ShiftLeft: 42, Backslash: 43, KeyZ: 44, KeyX: 45, KeyC: 46, KeyV: 47, KeyB: 48,
      KeyN: 49, KeyM: 50, Comma: 51, Period: 52, Slash: 53, ShiftRight: 54, AltLeft: 56, AltRight: 56,
      Space: 57, CapsLock: 58, F1: 59, F2: 60, F3: 61, F4: 62, F5: 63, F6: 64, F7: 65, F8: 66, F9: 67,
      F10: 68, F11: 87, F12: 88, ArrowUp: 72, ArrowLeft: 75, ArrowRight: 77, ArrowDown: 80,
      // The keys that steer the show (Home, Page Up, Page Down) and the numeric pad, which shares their
      // codes whatever Num Lock says, as on the desktop.
      Home: 71, PageUp: 73, End: 79, PageDown: 81, Insert: 82, Delete: 83, NumpadDivide: 53,
      NumpadMultiply: 55, Numpad7: 71, Numpad8: 72, Numpad9: 73, NumpadSubtract: 74, Numpad4: 75, Numpad5: 76,
      Numpad6: 77, NumpadAdd: 78, Numpad1: 79, Numpad2: 80, Numpad3: 81, Numpad0: 82, NumpadDecimal: 83,
    },
    // Milliseconds spent this frame in the WebGL calls that hand the browser work to draw or wait for
    // it to finish a frame, where an engine may hold the page until its drawing catches up (WebKit's
    // draws wait 10 to 30 ms at a time on llvmpipe): the browser's share of a frame, not the show's.
    drawingMs: 0,
    timeDrawing: function(gl) {
      ['drawElements', 'drawArrays', 'clear', 'bufferData', 'bufferSubData', 'texImage2D', 'readPixels']
        .forEach(function(name) {
          var call = gl[name];
          gl[name] = function() {
            var began = performance.now();
            try {
              return call.apply(gl, arguments);
            } finally {
              RuloPage.drawingMs += performance.now() - began;
            }
          };
        });
    },
    // Made before Play (Module.ruloPrepareContext), with the drawing buffer at the canvas's laid-out size,
    // which the show takes when it is not given one: a buffer resized under a live context is made anew
    // (20 ms and more in WebKit), which the click would otherwise spend.
    prepareContext: function() {
      var canvas = RuloPage.canvas(), scale = window.devicePixelRatio || 1;
      var width = Math.round(canvas.clientWidth * scale), height = Math.round(canvas.clientHeight * scale);
      if (!RuloPage.context && width > 0 && height > 0) {
        canvas.width = width;
        canvas.height = height;
      }
      return !!RuloPage.openContext();
    },
    // The page's one WebGL context (WebGL 1 with alpha and depth, no antialiasing), made once; 0 when
    // the browser gives none. The page may make it before Play (Module.ruloPrepareContext): making it
    // takes tens of milliseconds that the click would otherwise spend.
    openContext: function() {
      if (RuloPage.context) return RuloPage.context;
      var attributes = {
        alpha: true, depth: true, stencil: false, antialias: false, premultipliedAlpha: true,
        preserveDrawingBuffer: false, majorVersion: 1, minorVersion: 0, enableExtensionsByDefault: 0,
      };
      var handle = 0;
      try {
        handle = GL.createContext(RuloPage.canvas(), attributes);
      } catch (e) {
        handle = 0;
      }
      if (!handle) return 0;
      RuloPage.context = handle;
      RuloPage.timeDrawing(GL.getContext(handle).GLctx);
      // A context the browser takes back (a graphics reset, its memory wanted elsewhere) never draws
      // again: the frames stop and the page is told, which says so and offers to play again.
      RuloPage.canvas().addEventListener('webglcontextlost', function(event) {
        event.preventDefault();
        RuloPage.running = false;
        if (typeof Module['ruloContextLost'] === 'function') Module['ruloContextLost']();
      });
      return handle;
    },
    canvas: function() {
      var canvas = Module['canvas'];
      if (!canvas) throw new Error('rulo_p: the page gave the show no canvas (Module.canvas)');
      return canvas;
    },
  },

  rulo_canvas_wanted_width__deps: ['$RuloPage'],
  rulo_canvas_wanted_width: function() {
    var canvas = RuloPage.canvas();
    return Math.round(canvas.clientWidth * (window.devicePixelRatio || 1));
  },
  rulo_canvas_wanted_height__deps: ['$RuloPage'],
  rulo_canvas_wanted_height: function() {
    var canvas = RuloPage.canvas();
    return Math.round(canvas.clientHeight * (window.devicePixelRatio || 1));
  },
  rulo_canvas_width__deps: ['$RuloPage'],
  rulo_canvas_width: function() { return RuloPage.canvas().width; },
  rulo_canvas_height__deps: ['$RuloPage'],
  rulo_canvas_height: function() { return RuloPage.canvas().height; },
  rulo_canvas_set_size__deps: ['$RuloPage'],
  rulo_canvas_set_size: function(width, height) {
    var canvas = RuloPage.canvas();
    if (canvas.width !== width) canvas.width = width;
    if (canvas.height !== height) canvas.height = height;
  },

  // 0: a WebGL 1 context with alpha and depth, no antialiasing, current, with 32-bit indices;
  // 1: no WebGL; 2: no OES_element_index_uint. One context for the page's life: a second open reuses it.
  rulo_gl_open__deps: ['$RuloPage', '$GL'],
  rulo_gl_open: function() {
    if (!RuloPage.openContext()) return 1;
    GL.makeContextCurrent(RuloPage.context);
    return GLctx.getExtension('OES_element_index_uint') ? 0 : 2;
  },

  rulo_fullscreen__deps: ['$RuloPage'],
  rulo_fullscreen: function(on) {
    var canvas = RuloPage.canvas();
    if (on) {
      if (document.fullscreenElement || !canvas.requestFullscreen) return;
      // Allowed only while the click that started the show still counts; otherwise the page's own
      // button is there.
      canvas.requestFullscreen().catch(function(e) {
        err('rulo_p: fullscreen=true: the browser refused full screen (' + e.message + '); the page\'s button asks again');
      });
    } else if (document.fullscreenElement && document.exitFullscreen) {
      document.exitFullscreen().catch(function() {});
    }
  },

  rulo_keys_listen__deps: ['$RuloPage'],
  rulo_keys_listen: function() {
    if (RuloPage.listening) return;
    RuloPage.listening = true;
    var listener = function(event) {
      var code = RuloPage.scanCodes[event.code];
      if (!code) return;
      RuloPage.keys.push(code | (event.type === 'keydown' ? 256 : 0) | (event.repeat ? 512 : 0));
    };
    window.addEventListener('keydown', listener);
    window.addEventListener('keyup', listener);
  },
  rulo_key_next__deps: ['$RuloPage'],
  rulo_key_next: function() {
    return RuloPage.keys.length ? RuloPage.keys.shift() : -1;
  },

  rulo_last_diagnostic__deps: ['$RuloPage'],
  rulo_last_diagnostic: function() { return allocateUTF8(RuloPage.lastDiagnostic); },

  rulo_has_message: function() { return typeof Module['ruloMessage'] === 'function' ? 1 : 0; },
  rulo_message: function(text, caption, flags) {
    Module['ruloMessage'](UTF8ToString(text), UTF8ToString(caption), flags >>> 0);
  },
  rulo_start_progress: function(share) {
    if (typeof Module['ruloStartProgress'] === 'function') Module['ruloStartProgress'](share);
  },
  // Once a frame of a steerable show: where it is, for the page's video bar, which reads it in its own
  // animation frames (`frames` counts the reports). One object for the run, its numbers overwritten:
  // nothing is made per frame.
  rulo_transport_report: function(positionMs, paused, seeking) {
    var state = Module['ruloTransport'];
    if (!state) state = Module['ruloTransport'] = { positionMs: 0, paused: false, seeking: false, frames: 0 };
    state.positionMs = positionMs;
    state.paused = paused !== 0;
    state.seeking = seeking !== 0;
    state.frames++;
  },
  rulo_ended: function(status) {
    if (typeof Module['ruloEnded'] === 'function') Module['ruloEnded'](status);
  },

  // One frame per animation frame while tick() returns non-zero. A frame that ends the run at once
  // (Escape) drops its stack by throwing 'unwind', which ends the loop quietly here.
  rulo_run_frames__deps: ['$RuloPage'],
  rulo_run_frames: function(tick) {
    RuloPage.running = true;
    // The longest of the show's frames, in ms (Module.ruloLongestFrameMs): what the show holds the
    // page's thread for, apart from the browser's own work around it, which no engine but Chromium
    // tells a page; and the longest of their own shares (Module.ruloLongestOwnMs), without the time
    // the frame's WebGL calls held it.
    Module['ruloLongestFrameMs'] = 0;
    Module['ruloLongestOwnMs'] = 0;
    var frame = function() {
      if (!RuloPage.running) return;
      var more = 0;
      var began = performance.now();
      RuloPage.drawingMs = 0;
      try {
        more = {{{ makeDynCall('i', 'tick') }}}();
      } catch (e) {
        if (e === 'unwind') return;
        RuloPage.running = false;
        throw e;
      } finally {
        var took = performance.now() - began;
        Module['ruloLongestFrameMs'] = Math.max(Module['ruloLongestFrameMs'], took);
        Module['ruloLongestOwnMs'] = Math.max(Module['ruloLongestOwnMs'], took - RuloPage.drawingMs);
      }
      if (more && RuloPage.running) requestAnimationFrame(frame);
    };
    requestAnimationFrame(frame);
  },
  rulo_stop_frames__deps: ['$RuloPage'],
  rulo_stop_frames: function() { RuloPage.running = false; },
  rulo_unwind: function() { throw 'unwind'; },
});

// Init scripts for runs of the Lounge: a controllable gamepad list in place of navigator.getGamepads, and a
// count of started sound sources.

/** window.__pads holds plain pads; window.__setPad(index, pressedButtons, axes) replaces one, as a pad connecting would. */
export function padStub() {
  window.__pads = [];
  const button = (pressed) => ({ pressed, touched: pressed, value: pressed ? 1 : 0 });
  window.__setPad = (
    index,
    pressed = [],
    axes = [0, 0, 0, 0],
    id = 'Xbox Wireless Controller (STANDARD GAMEPAD Vendor: 045e Product: 02fd)',
  ) => {
    window.__pads[index] = {
      index,
      id,
      mapping: 'standard',
      connected: true,
      timestamp: performance.now(),
      axes,
      buttons: Array.from({ length: 17 }, (_, i) => button(pressed.includes(i))),
    };
    window.dispatchEvent(new Event('gamepadconnected'));
  };
  Object.defineProperty(Navigator.prototype, 'getGamepads', {
    configurable: true,
    value: () => Array.from({ length: 4 }, (_, i) => window.__pads[i] ?? null),
  });
}

export function soundSpy() {
  window.__soundStarts = 0;
  const start = AudioBufferSourceNode.prototype.start;
  AudioBufferSourceNode.prototype.start = function (...args) {
    window.__soundStarts += 1;
    return start.apply(this, args);
  };
}

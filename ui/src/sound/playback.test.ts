import { afterEach, describe, expect, it } from 'vitest';
import { withFakeAudio as withFake } from '../testing/fakeAudio';
import { playSound, prepareSounds, resetSounds, setSoundVolume } from './playback';

afterEach(() => resetSounds());

describe('sound playback', () => {
  it('three "move" requests within 30 ms of audio time start one source; the gaps are per sound', () => {
    const audio = withFake();
    prepareSounds('glass');
    for (const t of [0, 0.015, 0.03]) {
      audio.currentTime = t;
      playSound('move');
    }
    expect(audio.started).toBe(1);
    playSound('back');
    expect(audio.started).toBe(2);
    audio.currentTime = 0.04;
    playSound('move');
    expect(audio.started).toBe(3);
    audio.currentTime = 0.1;
    playSound('switch');
    audio.currentTime = 0.169;
    playSound('switch');
    expect(audio.started).toBe(4);
    expect(audio.resumed).toBe(1);
  });

  it('renders a set once, and again only for another set; the gain follows the volume', () => {
    const audio = withFake();
    setSoundVolume(0.3);
    prepareSounds('wood');
    prepareSounds('wood');
    expect(audio.buffers).toBe(5);
    expect(audio.gainNode.gain.value).toBe(0.3);
    prepareSounds('air');
    expect(audio.buffers).toBe(10);
    setSoundVolume(1);
    expect(audio.gainNode.gain.value).toBe(1);
  });

  it('at volume 0 the sounds are prepared but nothing plays', () => {
    const audio = withFake();
    setSoundVolume(0);
    prepareSounds('wood');
    playSound('open');
    expect(audio.buffers).toBe(5);
    expect(audio.started).toBe(0);
  });

  it('without Web Audio every call is silent and nothing throws', () => {
    resetSounds(() => null);
    expect(() => {
      prepareSounds('wood');
      setSoundVolume(1);
      playSound('confirm');
    }).not.toThrow();
    // jsdom itself has no AudioContext: the page's own factory finds none.
    resetSounds();
    expect(() => {
      prepareSounds('air');
      playSound('move');
    }).not.toThrow();
  });
});

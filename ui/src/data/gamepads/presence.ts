/**
 * Whether a game controller may be connected, as the program's device watch tells it: read once, then
 * followed through the program's event. The page listens for pads only while one may be there, since the
 * web engine polls the pads many times a second while a page listens.
 */
import { subscribe } from '../../platform/ipc';
import { call } from '../call';

export const GAMEPADS_PRESENCE_EVENT = 'gamepads://presence';

/**
 * Calls back with the presence as soon as it is known and on every change; returns the stop function. A
 * read that fails counts as present, so a program without the watch gets the pad input it had before.
 */
export function watchGamepadPresence(handler: (present: boolean) => void): () => void {
  let stopped = false;
  // An event that arrives first is newer than the read's answer.
  let heard = false;
  const stopEvents = subscribe<boolean>(GAMEPADS_PRESENCE_EVENT, (present) => {
    heard = true;
    handler(present !== false);
  });
  const answer = (present: boolean) => {
    if (!stopped && !heard) handler(present);
  };
  call('gamepads_present').then(answer, () => answer(true));
  return () => {
    stopped = true;
    stopEvents();
  };
}
